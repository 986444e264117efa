// Numbers in the C form for the duration of a scope, on the calling thread only.
//
// netCDF file opens and UDUNITS sessions parse and print numbers through the C library;
// they must see '.' as the decimal point whatever the user's locale is. The process locale
// is never changed (setlocale is process-wide and races between threads): the scope
// installs, for this thread, a copy of the thread's current locale whose LC_NUMERIC is
// "C", and puts the previous one back on every path out.
#pragma once

#include <locale.h>

namespace vexo {

class CLocaleScope {
 public:
  CLocaleScope();
  ~CLocaleScope();
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_ = nullptr;
};

}  // namespace vexo
