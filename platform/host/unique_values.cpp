/*
 * Counts how often each integer occurs and serves the distinct values by index. AddValue feeds a
 * hash map, keeps the bounds as it goes and marks the sorted copy stale; the next indexed read
 * rebuilds that copy under a mutex, and later reads use it without locking. Additions must not
 * overlap with reads, because AddValue changes the map without taking the mutex.
 */
#include "host/unique_values.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "com/object.h"
#include "qmbase/create_instance.h"

namespace {
class UniqueValues final : public platform::Object<IUniqueValues> {
 public:
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT AddValue(LONG value, LONG count) override {
    // A count of 0 is accepted and still enters the value as a distinct one.
    if (count < 0) return E_INVALIDARG;
    // Rasters hold runs of one value: the run goes on without a lookup.
    if (last_count_ == nullptr || value != last_value_) {
      try {
        // An existing count is left as it is, so a value that returns goes on from its total: the
        // run 5, 5, 7, 5 takes three lookups.
        last_count_ = &counts_.try_emplace(value, 0).first->second;
      } catch (const std::bad_alloc&) {
        last_count_ = nullptr;
        return E_OUTOFMEMORY;
      }
      last_value_ = value;
      minimum_ = std::min(minimum_, value);
      maximum_ = std::max(maximum_, value);
    }
    *last_count_ += count;
    ordered_.store(false, std::memory_order_relaxed);
    return S_OK;
  }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }

  HRESULT get_UniqueValue(LONG index, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    const Entry* entry = nullptr;
    if (HRESULT hr = At(index, entry); FAILED(hr)) return hr;
    value->vt = VT_I4;
    value->lVal = entry->first;
    return S_OK;
  }
  HRESULT get_UniqueCount(LONG index, LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    const Entry* entry = nullptr;
    if (HRESULT hr = At(index, entry); FAILED(hr)) return hr;
    return Fit(entry->second, count);
  }
  HRESULT get_Count(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return Fit(static_cast<int64_t>(counts_.size()), count);
  }
  HRESULT get_Minimum(LONG* value) override { return GiveBound(minimum_, value); }
  HRESULT get_Maximum(LONG* value) override { return GiveBound(maximum_, value); }

 private:
  using Entry = std::pair<LONG, int64_t>;

  static HRESULT Fit(int64_t n, LONG* out) {
    if (n > std::numeric_limits<LONG>::max()) return DISP_E_OVERFLOW;
    *out = static_cast<LONG>(n);
    return S_OK;
  }
  // With no values the bounds still hold their inverted starting limits, hence the 0.
  HRESULT GiveBound(LONG bound, LONG* out) const {
    if (out == nullptr) return E_POINTER;
    *out = counts_.empty() ? 0 : bound;
    return S_OK;
  }

  // The entry at `index` of the ordered list, which is built once after the last addition.
  HRESULT At(LONG index, const Entry*& entry) {
    // The acquire pairs with the release below: a reader that sees true also sees the finished,
    // sorted list.
    if (!ordered_.load(std::memory_order_acquire)) {
      std::lock_guard lock(order_mutex_);
      // Another reader may have built the list while this one waited for the mutex.
      if (!ordered_.load(std::memory_order_relaxed)) {
        try {
          ordered_values_.assign(counts_.begin(), counts_.end());
        } catch (const std::bad_alloc&) {
          // The flag stays false, so the next read tries again.
          ordered_values_.clear();
          return E_OUTOFMEMORY;
        }
        std::sort(ordered_values_.begin(), ordered_values_.end());
        ordered_.store(true, std::memory_order_release);
      }
    }
    if (index < 0 || static_cast<size_t>(index) >= ordered_values_.size()) return E_INVALIDARG;
    entry = &ordered_values_[static_cast<size_t>(index)];
    return S_OK;
  }

  std::unordered_map<LONG, int64_t> counts_;
  // Equals a possible value from the start, so it counts only while last_count_ is set: a first
  // AddValue(0, n) must still create its entry.
  LONG last_value_ = 0;
  int64_t* last_count_ = nullptr;  // the count of last_value_ (map nodes do not move)
  LONG minimum_ = std::numeric_limits<LONG>::max();
  LONG maximum_ = std::numeric_limits<LONG>::min();

  // Starts true because the empty list already matches the empty map.
  std::atomic<bool> ordered_{true};
  std::mutex order_mutex_;
  std::vector<Entry> ordered_values_;
};

HRESULT CreateUniqueValues(REFIID iid, void** ppv) { return platform::CreateObject<UniqueValues>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_UniqueValues, CreateUniqueValues);
}  // namespace
