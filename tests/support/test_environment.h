// The environment every test binary starts from, whatever the machine or the user set: a
// fixed time zone and locale, the tool and data paths of the build, no registry file, no
// proxy, and a fresh home folder, so that no user setting reaches a test.
#pragma once

namespace nimbara::test {

/// Sets the test environment; called first by main() of every test binary (test_main.cpp).
/// NIMBARA_REGISTRY_FILE is removed (tests use the in-memory registry); the proxy variables
/// are removed and NO_PROXY names the loopback addresses of the test servers; HOME is a
/// new empty folder, removed at exit (a test binary started by a test shares its starter's),
/// so netCDF-C reads no user's .ncrc or .dodsrc and curl no .netrc. Tool and data paths keep
/// a value the caller set.
void ResetEnvironment();

}  // namespace nimbara::test
