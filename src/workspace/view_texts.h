// A text getter of a view read as a text, for the workspace's operations on view definitions.
#pragma once

#include <string>

#include "com/types.h"
#include "qmbase/string.h"

namespace vexo {

/// The text `getter` gives of `view`; an empty text when it fails.
template <class View>
std::u16string TextOf(View* view, HRESULT (View::*getter)(BSTR*)) {
  qm::BString text;
  if (FAILED((view->*getter)(text.put()))) return {};
  return std::u16string(text.view());
}

}  // namespace vexo
