// Stands in for a localized resource library: it registers a string table of its own.
#include "win/module.h"

namespace {
const platform::StringResource kTable[] = {
    {622, u"NetCDF-Arbeitsbereich"},
    {634, u"NetCDF-Rasterdatensatz"},
};

struct Attach {
  Attach() { platform::RegisterStringTable(platform::ModuleFromAddress(&kTable), kTable, std::size(kTable)); }
  ~Attach() { platform::UnregisterStringTable(platform::ModuleFromAddress(&kTable)); }
} attach;
}  // namespace
