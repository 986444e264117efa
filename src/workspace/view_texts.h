// The texts of view definitions: a getter read as a text, the raster view's four fields, and
// its variable text "variable = mode", which one codec writes and reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "com/types.h"
#include "host/md_views.h"
#include "qmbase/string.h"

namespace vexo {

/// The text `getter` gives of `view`; an empty text when it fails.
template <class View>
std::u16string TextOf(View* view, HRESULT (View::*getter)(BSTR*)) {
  qm::BString text;
  if (FAILED((view->*getter)(text.put()))) return {};
  return std::u16string(text.view());
}

/// A raster view's variable text: the variable and where its coordinate values lie in their
/// cells (the extent mode).
struct VariableText {
  qm::String variable;
  int16_t extent_mode = 0;
};

/// The variable of a variable text: its first item, the text being cut at tabs, '=' and blanks
/// (leading delimiters passed over); empty when it has none.
std::u16string_view VariableNameOf(std::u16string_view text);

/// A variable text read: the variable, and the second item, when there is one, as a number kept
/// in 16 bits (0 when it is none).
VariableText ParseVariableText(std::u16string_view text);

/// The variable text that ParseVariableText reads back: "variable = mode".
std::u16string FormatVariableText(std::u16string_view variable, int16_t extent_mode);

/// The four fields of a raster view definition.
struct RasterViewFields {
  std::u16string variable;
  std::u16string x_name;
  std::u16string y_name;
  std::u16string band_dimension;
};

/// Reads the four fields of `view`. A getter that fails leaves its field empty; the answer is
/// the first failure's code, S_OK when none failed.
HRESULT ReadRasterView(IMDRasterDatasetView* view, RasterViewFields& fields);

/// Writes the four fields through the view's setters, stopping at the first failure, whose
/// code is the answer.
HRESULT WriteRasterView(IMDRasterDatasetView* view, const RasterViewFields& fields);

}  // namespace vexo
