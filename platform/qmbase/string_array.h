// StringArray: the framework's ordered list of texts.
#pragma once

#include <cstddef>
#include <vector>

#include "qmbase/string.h"

namespace qm {

class NIMBARA_PLATFORM_API StringArray {
 public:
  using const_iterator = std::vector<String>::const_iterator;

  /// Appends a copy of `text` at the end.
  void Add(const String& text);
  size_t Count() const { return items_.size(); }
  bool IsEmpty() const { return items_.empty(); }
  /// Unchecked access; `index` must be below Count().
  const String& operator[](size_t index) const { return items_[index]; }
  String& operator[](size_t index) { return items_[index]; }
  /// Checked access: std::out_of_range for an index at or beyond Count().
  const String& At(size_t index) const;
  String& At(size_t index);
  void Clear() { items_.clear(); }

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

 private:
  std::vector<String> items_;
};

}  // namespace qm
