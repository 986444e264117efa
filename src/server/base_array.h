// BaseArray<T>: the framework's growable array of plain elements on the process heap,
// with its own growth and shrink rules. It never adds or releases references.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "win/heap.h"

namespace vexo {

template <class T>
class BaseArray {
  static_assert(std::is_trivially_copyable_v<T>, "BaseArray holds plain values");

 public:
  /// Owns a first buffer of 64 bytes; std::bad_alloc when the heap gives none.
  BaseArray() : heap_(GetProcessHeap()) {
    data_ = static_cast<T*>(HeapAlloc(heap_, 0, kBlock));
    if (data_ == nullptr) throw std::bad_alloc();
    reserved_ = static_cast<int32_t>(kBlock / sizeof(T));
  }
  /// A non-owning array over a caller's buffer of `reserved` elements.
  BaseArray(T* buffer, int32_t reserved) : heap_(GetProcessHeap()), data_(buffer), reserved_(reserved), owns_(false) {}
  BaseArray(const BaseArray&) = delete;
  BaseArray& operator=(const BaseArray&) = delete;
  ~BaseArray() { FreeStorage(); }

  /// Appends; false when the heap gives no memory or a non-owning array is full.
  bool Add(const T& element) {
    if (count_ < 0) throw std::out_of_range("value outside of BaseArray bounds");
    if (count_ > 0) {
      if (reserved_ > count_ && data_ != nullptr) {
        data_[count_++] = element;
        return true;
      }
      if (!owns_) return false;
      return Grow(element);
    }
    if (!owns_) {
      if (reserved_ < 1) throw "Reserved is less than elements";
      data_[0] = element;
      count_ = 1;
      return true;
    }
    if (reserved_ < 1) {
      if (data_ != nullptr) HeapFree(heap_, 0, data_);
      data_ = static_cast<T*>(HeapAlloc(heap_, 0, kBlock));
      if (data_ == nullptr) {
        reserved_ = 0;
        return false;
      }
      reserved_ = static_cast<int32_t>(kBlock / sizeof(T));
    }
    data_[0] = element;
    count_ = 1;
    return true;
  }

  /// Removes the element at `index`, or the last one for a negative index; the buffer
  /// shrinks when much of it is unused. False only when the shrink cannot allocate (the
  /// element is removed all the same).
  bool Remove(int32_t index) {
    if (index < 0) index = count_ - 1;
    if (count_ == 0 || data_ == nullptr) throw "Cannot call Remove on empty BaseArray";
    if (index > count_ - 1 || index < 0) throw std::out_of_range("value outside of BaseArray bounds");
    std::memmove(data_ + index, data_ + index + 1, static_cast<size_t>(count_ - index - 1) * sizeof(T));
    --count_;
    if (!owns_) return true;
    if (count_ + 64 >= reserved_ || count_ * 3 / 2 >= reserved_) return true;
    const int64_t unrounded = static_cast<int64_t>(count_ + 1) * static_cast<int64_t>(sizeof(T));
    const int64_t unit = count_ <= 64 ? 64 : 1024;
    int64_t bytes = (unrounded + unit - 1) / unit * unit;
    if (bytes >= kLimit) bytes = unrounded;
    T* fresh = static_cast<T*>(HeapAlloc(heap_, 0, static_cast<size_t>(bytes)));
    if (fresh == nullptr) return false;
    std::memcpy(fresh, data_, static_cast<size_t>(count_) * sizeof(T));
    HeapFree(heap_, 0, data_);
    data_ = fresh;
    reserved_ = static_cast<int32_t>(bytes / static_cast<int64_t>(sizeof(T)));
    return true;
  }

  /// Frees the buffer when owned; the array is left empty, owning, without a buffer.
  void RemoveAll() {
    FreeStorage();
    owns_ = true;
    data_ = nullptr;
    count_ = 0;
    reserved_ = 0;
  }

  void FreeStorage() {
    if (owns_ && data_ != nullptr) {
      HeapFree(heap_, 0, data_);
      data_ = nullptr;
    }
  }

  T& operator[](int32_t i) { return data_[i]; }
  const T& operator[](int32_t i) const { return data_[i]; }
  int32_t Count() const { return count_; }
  int32_t Reserved() const { return reserved_; }
  T* Data() const { return data_; }
  bool Owns() const { return owns_; }

 private:
  static constexpr size_t kBlock = 64;
  static constexpr int64_t kLimit = int64_t{1} << 31;

  bool Grow(const T& element) {
    const int64_t size = static_cast<int64_t>(sizeof(T));
    int64_t bytes = static_cast<int64_t>(reserved_ + 1) * 3 / 2 * size;
    if (bytes < static_cast<int64_t>(kBlock)) bytes = kBlock;
    const int64_t minimum = (static_cast<int64_t>(reserved_) + 2) * size;
    if (bytes < minimum || bytes >= kLimit) {
      bytes = minimum;
      if (bytes >= kLimit) return false;
    }
    T* fresh = static_cast<T*>(HeapAlloc(heap_, 0, static_cast<size_t>(bytes)));
    if (fresh == nullptr) return false;
    std::memcpy(fresh, data_, static_cast<size_t>(count_) * sizeof(T));
    fresh[count_] = element;
    HeapFree(heap_, 0, data_);
    data_ = fresh;
    reserved_ = static_cast<int32_t>(bytes / size);
    ++count_;
    return true;
  }

  HANDLE heap_;
  T* data_ = nullptr;
  int32_t count_ = 0;
  int32_t reserved_ = 0;
  bool owns_ = true;
};

}  // namespace vexo
