// User-locale profiles for the platform tests, and a guard that restores the profile.
#pragma once

#include "win/locale_profile.h"

namespace test_profiles {

/// A German-style profile: d.M.yyyy, HH:mm:ss without markers, ',' as the decimal separator.
inline platform::UserLocaleProfile German() {
  platform::UserLocaleProfile p;
  p.name = "de-DE";
  p.lcid = 0x0407;
  p.short_date = u"d.M.yyyy";
  p.time_format = u"HH:mm:ss";
  p.am = u"";
  p.pm = u"";
  p.decimal_separator = u',';
  p.thousands_separator = u'.';
  p.date_order = platform::DateOrder::kDayMonthYear;
  return p;
}

/// Installs a profile for one scope and puts the previous one back.
class ScopedUserLocale {
 public:
  explicit ScopedUserLocale(const platform::UserLocaleProfile& profile) : saved_(platform::UserLocale()) {
    platform::SetUserLocale(profile);
  }
  ~ScopedUserLocale() { platform::SetUserLocale(saved_); }
  ScopedUserLocale(const ScopedUserLocale&) = delete;
  ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

 private:
  platform::UserLocaleProfile saved_;
};

}  // namespace test_profiles
