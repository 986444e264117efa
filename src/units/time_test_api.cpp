// The test interface of the time, calendar and date-text code (test builds only).
#ifdef NIMBARA_TEST_API
#include "com/com_ptr.h"
#include "nimbara/testing.h"
#include "server/boundary.h"
#include "units/calendar.h"
#include "units/date_text.h"
#include "units/netcdf_util.h"

namespace vexo::testing {
namespace {
// Empty when the object does not offer the interface. Callers keep the result in a local, which
// holds a reference while they use the object.
ComPtr<INetCDFUtilImpl> UtilOf(IUnknown* util) { return QueryAs<INetCDFUtilImpl>(util); }
}  // namespace

// The vexo:: qualifier is needed: without it the name would find this wrapper itself and recurse
// without end.
int32_t CalendarFlagsOf(std::u16string_view calendar) { return vexo::CalendarFlagsOf(calendar); }

bool ValueToCalendar(int32_t flags, std::string_view units, double value, CalendarDate* date) {
  return vexo::ValueToCalendar(flags, units, value, date);
}

bool CalendarToValue(int32_t flags, const CalendarDate& date, std::string_view units, double* value) {
  return vexo::CalendarToValue(flags, date, units, value);
}

void ParseDate(std::u16string_view text, DateFields* fields) {
  // A null fields skips the parse altogether.
  if (fields) *fields = vexo::ParseDate(text);
}

HRESULT FormatDate(IUnknown* util, IPropertySet* time_description, VARIANT* value, BSTR units, BSTR* text) {
  const auto impl = UtilOf(util);
  if (!impl) return E_INVALIDARG;
  // The cast down to NetCDFUtil is not checked at run time, so util must really be a NetCDFUtil
  // and not another implementation of the interface.
  return Boundary(
      [&] { return vexo::FormatDate(*static_cast<NetCDFUtil*>(impl.get()), time_description, value, units, text); });
}

HRESULT FormatTimeValues(IUnknown* util, INetCDFWorkspace* ws, BSTR variable, IVariantArray* values, IUnknown** texts) {
  const auto impl = UtilOf(util);
  if (!impl) return E_INVALIDARG;
  return Boundary(
      [&] { return vexo::FormatTimeValues(*static_cast<NetCDFUtil*>(impl.get()), ws, variable, values, texts); });
}

// An empty result has two meanings: util lacks the interface, or the object has no table path yet.
std::u16string UnitTablePath(IUnknown* util) {
  const auto impl = UtilOf(util);
  return impl ? static_cast<NetCDFUtil*>(impl.get())->UnitTablePath().str() : std::u16string();
}

}  // namespace vexo::testing
#endif
