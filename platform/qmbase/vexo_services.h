// Small Qmbase services: localized resource modules, the side-by-side installation
// record, and the usage-event log.
#pragma once

#include <string>
#include <vector>

#include "com/types.h"

class NIMBARA_PLATFORM_API VEXOLocale {
 public:
  /// The localized resource library of `module`: NIMBARA_LOCALIZED_RESOURCES when it names
  /// a loadable file, else "<module without .so>.<locale>.so" beside the module (locale from
  /// the user-locale profile). Null when there is none; the caller frees it.
  static HMODULE LoadLocalizedRes(HMODULE module);
};

class NIMBARA_PLATFORM_API VEXOSxS {
 public:
  struct Installation {
    std::u16string first;   // e.g. the product key name
    std::u16string second;  // e.g. its version
  };
  static bool GetCurrentInstallation(Installation& out);
  static bool InstallUsesVersionedRegKeys();
  /// Tests: the record the two calls above answer.
  static void SetCurrentInstallation(const Installation& installation, bool versioned_keys);
};

class NIMBARA_PLATFORM_API VEXOUserExperienceLog {
 public:
  static void LogDatabaseConnectEvent(const char16_t* text);
  /// Tests: the texts logged so far, oldest first.
  static std::vector<std::u16string> Events();
  static void ClearEvents();
};

/// The log of values that did not fit the 32 bits a caller hands on: an object id or a row
/// count. Each entry is "OID <value>" or "count <value>".
class NIMBARA_PLATFORM_API VEXOConversionLog {
 public:
  static void LogOIDConversionError(long long value);
  static void LogCountConversionError(long long value);
  /// Tests: the entries logged so far, oldest first.
  static std::vector<std::u16string> Entries();
  static void ClearEntries();
};
