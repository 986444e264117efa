// The selections of a view: one selected index per dimension, in two storage policies. The
// feature-class and table names keep a list whose names match without regard to case; the
// raster name keeps a map with exact UTF-8 keys. Both keep insertion order, so names, values,
// indices, view names and saved streams always list the selections in the same order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qmbase/string.h"
#include "qmbase/string_array.h"
#include "server/base_array.h"

namespace vexo {

/// The feature-class and table names' storage: a name list and a parallel index list in
/// insertion order; names match without regard to case, and a replaced entry keeps the
/// spelling it was first selected with.
class SelectionList {
 public:
  /// The index a selection stores, in 64-bit arithmetic (a size of 0 has no last index; an
  /// unknown size clamps at 0 only): size - 1 when the index exceeds size - 1, else the
  /// larger of the index and 0.
  static int64_t Clamp(int64_t index, std::optional<int64_t> size) {
    if (size && index > *size - 1) return *size - 1;
    return std::max<int64_t>(index, 0);
  }

  std::optional<LONG> Find(std::u16string_view name) const {
    const std::optional<size_t> at = Position(name);
    if (!at) return std::nullopt;
    return indices_[static_cast<int32_t>(*at)];
  }

  /// Replaces the index of a selected name or appends the pair; std::bad_alloc when the lists
  /// cannot grow.
  void Set(std::u16string_view name, LONG index) {
    if (const std::optional<size_t> at = Position(name)) {
      indices_[static_cast<int32_t>(*at)] = index;
      return;
    }
    if (!indices_.Add(index)) throw std::bad_alloc();
    try {
      names_.Add(qm::String(name));
    } catch (...) {
      indices_.Remove(-1);  // the two lists stay parallel
      throw;
    }
  }

  /// Calls `visit(std::u16string_view name, LONG index)` for every selection in order.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (size_t i = 0; i < names_.Count(); ++i) visit(names_[i].view(), indices_[static_cast<int32_t>(i)]);
  }

  size_t Count() const { return names_.Count(); }

  /// Empties both lists and frees the index list's storage.
  void Clear() {
    names_.Clear();
    indices_.RemoveAll();
  }

 private:
  std::optional<size_t> Position(std::u16string_view name) const {
    for (size_t i = 0; i < names_.Count(); ++i)
      if (names_[i].EqualsNoCase(name)) return i;
    return std::nullopt;
  }

  qm::StringArray names_;
  BaseArray<LONG> indices_;  // room for 16 from the start
};

/// The raster name's storage: UTF-8 keys matched byte for byte, in insertion order (so a
/// dimension "Time" and one "TIME" are two selections).
class SelectionMap {
 public:
  /// As SelectionList::Clamp, by another rule that gives the same for every size of 1 or
  /// more: m = the larger of the index and 0; size - 1 when m is not below the size, else m.
  static int64_t Clamp(int64_t index, std::optional<int64_t> size) {
    const int64_t m = std::max<int64_t>(index, 0);
    if (size && m >= *size) return *size - 1;
    return m;
  }

  std::optional<LONG> Find(std::u16string_view name) const {
    const std::string key = qm::Utf16ToUtf8(name);
    for (const auto& [k, index] : entries_)
      if (k == key) return index;
    return std::nullopt;
  }

  void Set(std::u16string_view name, LONG index) {
    std::string key = qm::Utf16ToUtf8(name);
    for (auto& [k, stored] : entries_) {
      if (k == key) {
        stored = index;
        return;
      }
    }
    entries_.emplace_back(std::move(key), index);
  }

  /// Calls `visit(std::u16string_view name, LONG index)` for every selection in order, the
  /// names converted back from UTF-8.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (const auto& [key, index] : entries_) {
      const std::u16string name = qm::Utf8ToUtf16(key);
      visit(std::u16string_view(name), index);
    }
  }

  size_t Count() const { return entries_.size(); }

  void Clear() {
    entries_.clear();
    entries_.shrink_to_fit();
  }

 private:
  std::vector<std::pair<std::string, LONG>> entries_;
};

}  // namespace vexo
