/*
 * Prints the span of a time variable from its first and last stored values, together with its
 * calendar. The module's time properties decide whether the variable counts as time at all, and
 * the values are read only after that and after its size is known.
 */
#include "describe_time.h"

#include <cstdio>
#include <string>

#include "com/com_ptr.h"
#include "com/dates.h"
#include "host/property_set.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"

namespace {

// A value as the module hands it out: a date as "YYYY-MM-DD hh:mm:ss[.mmm]", anything else as
// the host's text of it, marked as no date.
std::string ValueText(const VARIANT& value) {
  SYSTEMTIME t{};
  // The type is tested before the date member is read. A date that cannot be converted falls
  // through to the plain text form below.
  if (value.vt == VT_DATE && VariantTimeToSystemTime(value.date, &t)) {
    char buffer[40];
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
                          t.wMinute, t.wSecond);
    // The fraction starts at the old terminator: "2001-02-03 04:05:06" has 19 characters, and 250
    // milliseconds append ".250" to make 23.
    if (t.wMilliseconds != 0)
      std::snprintf(buffer + n, sizeof buffer - static_cast<size_t>(n), ".%03d", t.wMilliseconds);
    return buffer;
  }
  qm::Variant text;
  if (SUCCEEDED(VariantChangeTypeEx(&text, &value, LOCALE_USER_DEFAULT, 0, VT_BSTR)) && text.vt == VT_BSTR)
    return qm::Utf16ToUtf8(BstrView(text.bstrVal)) + " (no date)";
  return "(no value)";
}

}  // namespace

void DescribeTime(INetCDFWorkspace* workspace, INetCDFWorkspaceImpl* impl, BSTR variable) {
  ComPtr<IPropertySet> description;
  // Any answer but S_OK ends here, including success codes such as S_FALSE.
  if (impl->GetTimeProperties(variable, description.put()) != S_OK || !description) return;
  LONG count = 0;
  // An empty variable must stop here, as its last index would be -1. With a single value, first
  // and last are the same element.
  if (FAILED(impl->GetVariableSize(variable, &count)) || count <= 0) return;
  qm::Variant first, last;
  workspace->GetValue(0, variable, &first);
  workspace->GetValue(count - 1, variable, &last);
  qm::BString key(u"calendar");
  qm::Variant calendar;
  // This text stands unless the property is found and is a string.
  std::string calendar_text = "standard (none given)";
  if (SUCCEEDED(description->GetProperty(key.get(), &calendar)) && calendar.vt == VT_BSTR)
    calendar_text = qm::Utf16ToUtf8(BstrView(calendar.bstrVal));
  std::printf("    first: %s  last: %s  calendar: %s\n", ValueText(first).c_str(), ValueText(last).c_str(),
              calendar_text.c_str());
}
