// The values of a dimension as texts and lists: a variable's values (dates for time units) or
// the indices of a bare dimension.
#include <charconv>
#include <string>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "units/date_text.h"
#include "values/stored_read.h"

namespace vexo {
namespace {

// Appends the decimal text of each k in first..last followed by the separator; the text of
// `first` also goes to `first_text`. Its size comes from a dimension length, so the text is
// checked against the memory budget first (the longest number has 11 characters).
void AppendNumberedList(int64_t first, int64_t last, std::u16string_view separator, std::u16string& all,
                        std::u16string& first_text) {
  if (first > last) return;
  const uint64_t items = static_cast<uint64_t>(last - first) + 1;
  CheckReadBudget(items, (11 + separator.size()) * sizeof(char16_t));
  for (int64_t k = first; k <= last; ++k) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, k);
    (void)ec;  // 24 characters hold every 64-bit number
    const std::u16string text(digits, end);
    if (k == first) first_text = text;
    all += text;
    all += separator;
  }
}

HRESULT HandOutText(const std::u16string& text, BSTR* out) {
  *out = SysAllocString(std::u16string_view(text));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The variable's values and their texts; E_FAIL when either cannot be had.
HRESULT ValuesAndTexts(NetCDFUtil& util, INetCDFWorkspace* ws, BSTR name, ComPtr<IVariantArray>& values,
                       ComPtr<IStringArray>& texts) {
  if (FAILED(ws->GetVariableValues(name, values.put())) || !values) return E_FAIL;
  ComPtr<IUnknown> list;
  if (FAILED(FormatTimeValues(util, ws, name, values.get(), list.put())) || !list) return E_FAIL;
  texts = QueryAs<IStringArray>(list.get());
  return texts ? S_OK : E_FAIL;
}

// The stored type id of a variable; 0 for an unknown name or a workspace of another kind.
LONG VariableTypeOf(INetCDFWorkspace* ws, BSTR name) {
  LONG type = 0;
  if (ComPtr<INetCDFWorkspaceImpl> impl = QueryAs<INetCDFWorkspaceImpl>(ws)) (void)impl->GetVariableType(name, &type);
  return type;
}

HRESULT ValueList(NetCDFUtil& util, INetCDFWorkspace* ws, BSTR name, bool variables_only, IVariantArray** values,
                  IStringArray** texts) {
  InitOut(values);
  InitOut(texts);
  if (ws == nullptr) return E_FAIL;
  if (variables_only && VariableTypeOf(ws, name) == 0) return S_OK;
  ComPtr<IVariantArray> value_list;
  ComPtr<IStringArray> text_list;
  const HRESULT hr = ValuesAndTexts(util, ws, name, value_list, text_list);
  if (FAILED(hr)) return hr;
  *values = value_list.Detach();
  *texts = text_list.Detach();
  return S_OK;
}

}  // namespace

/// The values of a variable (dates for time units), or the indices 0..n-1 of a bare dimension,
/// each followed by the separator, and the first of them. E_FAIL for a null ws, a name that is
/// neither, or values or texts that cannot be had; the texts stay null then.
HRESULT NetCDFUtil::GetDimensionValueText(INetCDFWorkspace* ws, BSTR name, BSTR separator, BSTR* all, BSTR* first) {
  return Boundary([&]() -> HRESULT {
    InitOut(all);
    InitOut(first);
    if (ws == nullptr) return E_FAIL;
    std::u16string all_text, first_text;
    if (VariableTypeOf(ws, name) != 0) {
      ComPtr<IVariantArray> values;
      ComPtr<IStringArray> texts;
      const HRESULT hr = ValuesAndTexts(*this, ws, name, values, texts);
      if (FAILED(hr)) return hr;
      LONG n = 0;
      ThrowIfFailed(texts->get_Count(&n));
      for (LONG i = 0; i < n; ++i) {
        qm::BString text;
        ThrowIfFailed(texts->get_Element(i, text.put()));
        if (i == 0) first_text = text.view();
        all_text += text.view();
        all_text += BstrView(separator);
      }
    } else {
      // A bare dimension: its indices. A name that is no dimension either has no size.
      ULONG n = 0;
      const HRESULT hr = ws->GetSize(name, &n);
      if (FAILED(hr)) return hr;
      AppendNumberedList(0, static_cast<int64_t>(n) - 1, BstrView(separator), all_text, first_text);
    }
    ThrowIfFailed(HandOutText(all_text, all));
    return HandOutText(first_text, first);
  });
}

/// The decimal numbers first..last, each followed by the separator, and the text of the first
/// (both empty when first > last). S_OK; E_OUTOFMEMORY for a text beyond the memory budget.
HRESULT NetCDFUtil::FormatNumberedList(LONG first, LONG last, BSTR separator, BSTR* all, BSTR* first_text) {
  return Boundary([&]() -> HRESULT {
    InitOut(all);
    InitOut(first_text);
    std::u16string all_text, first_number;
    AppendNumberedList(first, last, BstrView(separator), all_text, first_number);
    ThrowIfFailed(HandOutText(all_text, all));
    return HandOutText(first_number, first_text);
  });
}

/// All values of a variable and their texts (dates for time units), both owned by the caller;
/// S_OK with both null for a name that is no variable. E_FAIL for a null ws or values or texts
/// that cannot be had.
HRESULT NetCDFUtil::GetValueList(INetCDFWorkspace* ws, BSTR variable, IVariantArray** values, IStringArray** texts) {
  return Boundary([&] { return ValueList(*this, ws, variable, true, values, texts); });
}

/// GetValueList without the variable test: a bare dimension gives its indices.
HRESULT NetCDFUtil::GetNamedValueList(INetCDFWorkspace* ws, BSTR name, IVariantArray** values, IStringArray** texts) {
  return Boundary([&] { return ValueList(*this, ws, name, false, values, texts); });
}

}  // namespace vexo
