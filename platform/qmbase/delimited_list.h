// DelimitedList: a text cut into items at any of a set of delimiter characters.
#pragma once

#include <cstddef>
#include <string_view>

#include "qmbase/string.h"
#include "qmbase/string_array.h"

namespace qm {

class NIMBARA_PLATFORM_API DelimitedList {
 public:
  /// Cuts `text` at every character that occurs in `delimiters`: a non-empty text with n
  /// delimiters gives n + 1 items, an empty text gives none. `trim_blanks` removes spaces
  /// and tabs from both ends of each item; `skip_empty` then drops the items that are empty,
  /// so "a  b" cut at " " gives "a", "", "b" without it and "a", "b" with it.
  DelimitedList(std::u16string_view text, std::u16string_view delimiters, bool trim_blanks, bool skip_empty);

  size_t Count() const { return items_.Count(); }
  bool IsEmpty() const { return items_.IsEmpty(); }
  /// Unchecked access; `index` must be below Count().
  const String& operator[](size_t index) const { return items_[index]; }
  /// Checked access: std::out_of_range for an index at or beyond Count().
  const String& At(size_t index) const { return items_.At(index); }
  const StringArray& Items() const { return items_; }

  StringArray::const_iterator begin() const { return items_.begin(); }
  StringArray::const_iterator end() const { return items_.end(); }

 private:
  StringArray items_;
};

}  // namespace qm
