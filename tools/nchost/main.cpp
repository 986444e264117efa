// nchost: the smallest host of the module. It registers the module as the host's installer
// would, creates the module's objects by class id through the platform, and shows what they
// answer. It holds no logic of the module.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/safearray.h"
#include "host/property_set.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "win/registry.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: nchost describe FILE\n");
  return 2;
}

std::string LoadedModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&DllGetClassObject), &info) == 0 || !info.dli_fname) return "";
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

// Registers the loaded module unless the registry already names this very file.
bool EnsureRegistered() {
  std::u16string registered;
  const std::u16string key = u"CLSID\\" + GuidToText(CLSID_NetCDFMetadataExtractor) + u"\\InprocServer32";
  if (platform::ReadRegistryText(HKEY_CLASSES_ROOT, key, u"", registered) &&
      qm::Utf16ToUtf8(registered) == LoadedModulePath())
    return true;
  return SUCCEEDED(vexoDllRegisterServer());
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "nchost: %s\n", message.c_str());
  return 1;
}

int Describe(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail("cannot open " + path + ": no such file");
  if (S_ISDIR(st.st_mode)) return Fail("cannot open " + path + ": it is a directory");
  if (::access(path.c_str(), R_OK) != 0) return Fail("cannot open " + path + ": permission denied");
  if (!EnsureRegistered()) return Fail("the netCDF module could not be registered");

  ComPtr<INetCDFMetadataExtractor> extractor;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFMetadataExtractor, extractor.put())))
    return Fail("the netCDF module could not be loaded");
  qm::BString wide(qm::Utf8ToUtf16(path));
  if (FAILED(extractor->OpenFile(wide.get()))) return Fail(path + " is not a readable netCDF file");
  ComPtr<IPropertySet> summary;
  if (FAILED(extractor->GetVariableSummary(summary.put()))) return Fail("cannot read the variables of " + path);

  qm::Variant names, values;
  if (FAILED(summary->GetAllProperties(&names, &values))) return Fail("cannot read the variables of " + path);
  LONG upper = -1;
  SafeArrayGetUBound(names.parray, 1, &upper);
  std::printf("%s\n", path.c_str());
  std::printf("  data variables: %d\n", static_cast<int>(upper + 1));
  for (LONG i = 0; i <= upper; ++i) {
    qm::Variant name, value;
    SafeArrayGetElement(names.parray, &i, &name);
    SafeArrayGetElement(values.parray, &i, &value);
    const std::string text = qm::Utf16ToUtf8(BstrView(value.bstrVal));
    std::printf("  %s: %s\n", qm::Utf16ToUtf8(BstrView(name.bstrVal)).c_str(), text.empty() ? "(untitled)" : text.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "describe" && argc == 3) return Describe(argv[2]);
  return Usage();
}
