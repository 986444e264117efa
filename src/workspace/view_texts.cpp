/*
 * Splits and joins the "variable = mode" text and copies a raster view's four text fields through
 * its COM getters and setters. VariableNameOf and ParseVariableText both cut their items with
 * ItemAt, so they agree on where a variable's name ends. Reading goes on past a failed getter and
 * keeps the first failure's code, while writing stops at the first failed setter and leaves the
 * fields before it already written.
 */
#include "workspace/view_texts.h"

namespace vexo {
namespace {

constexpr std::u16string_view kVariableTextDelimiters = u"\t= ";

// The item of `text` that begins at or after `from`; `end` is set past it.
std::u16string_view ItemAt(std::u16string_view text, size_t from, size_t& end) {
  // In "\tTemp = 2" the first call finds begin 1 and end 5 ("Temp"); a second call from 5 finds
  // begin 8 and runs to the text's end at 9 ("2").
  const size_t begin = text.find_first_not_of(kVariableTextDelimiters, from);
  if (begin == std::u16string_view::npos) {
    end = text.size();
    return {};
  }
  end = text.find_first_of(kVariableTextDelimiters, begin);
  if (end == std::u16string_view::npos) end = text.size();
  return text.substr(begin, end - begin);
}

HRESULT Read(IMDRasterDatasetView* view, HRESULT (IMDRasterDatasetView::*getter)(BSTR*), std::u16string& field,
             HRESULT& first_failure) {
  qm::BString text;
  const HRESULT hr = (view->*getter)(text.put());
  if (FAILED(hr)) {
    field.clear();
    if (SUCCEEDED(first_failure)) first_failure = hr;
  } else {
    field.assign(text.view());
  }
  return first_failure;
}

}  // namespace

std::u16string_view VariableNameOf(std::u16string_view text) {
  size_t end = 0;
  return ItemAt(text, 0, end);
}

VariableText ParseVariableText(std::u16string_view text) {
  VariableText split;
  size_t end = 0;
  split.variable = qm::String(ItemAt(text, 0, end));
  // `from` is taken by value, so the same variable can serve as the starting point and as the new
  // end.
  const std::u16string_view mode = ItemAt(text, end, end);
  if (!mode.empty()) split.extent_mode = static_cast<int16_t>(qm::String(mode).ToLong());
  return split;
}

std::u16string FormatVariableText(std::u16string_view variable, int16_t extent_mode) {
  return std::u16string(variable) + u" = " + qm::Utf8ToUtf16(std::to_string(extent_mode));
}

HRESULT ReadRasterView(IMDRasterDatasetView* view, RasterViewFields& fields) {
  if (view == nullptr) return E_POINTER;
  HRESULT first_failure = S_OK;
  Read(view, &IMDRasterDatasetView::get_Variable, fields.variable, first_failure);
  Read(view, &IMDRasterDatasetView::get_XDimension, fields.x_name, first_failure);
  Read(view, &IMDRasterDatasetView::get_YDimension, fields.y_name, first_failure);
  return Read(view, &IMDRasterDatasetView::get_BandDimension, fields.band_dimension, first_failure);
}

HRESULT WriteRasterView(IMDRasterDatasetView* view, const RasterViewFields& fields) {
  if (view == nullptr) return E_POINTER;
  const std::pair<HRESULT (IMDRasterDatasetView::*)(BSTR), const std::u16string*> setters[] = {
      {&IMDRasterDatasetView::put_Variable, &fields.variable},
      {&IMDRasterDatasetView::put_XDimension, &fields.x_name},
      {&IMDRasterDatasetView::put_YDimension, &fields.y_name},
      {&IMDRasterDatasetView::put_BandDimension, &fields.band_dimension},
  };
  for (const auto& [setter, field] : setters) {
    // The temporary BSTR lives until the end of this statement, so the setter can use it during
    // the call only.
    const HRESULT hr = (view->*setter)(qm::BString(*field).get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace vexo
