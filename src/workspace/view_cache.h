// ViewCache: the workspace's map of open views, from a view key to the dataset object opened
// for it. The cache holds no reference; an object's destructor removes its own entry. So that
// a final release on one thread and a cache hit on another never meet in freed memory, a hit
// takes its reference only while the object's count shows it alive, and a removal by an object
// removes the entry only while it still lists that object. Every operation runs under
// NetCDFAccessLock.
#pragma once

#include <string>
#include <unordered_map>

#include "com/com_ptr.h"
#include "host/workspace.h"
#include "server/locks.h"
#include "server/unknown.h"
#include "win/thread_annotations.h"

namespace vexo {

class ViewCache {
 public:
  /// The object listed under `key` with a new reference; null when none is listed or the
  /// listed one is being destroyed.
  ComPtr<IDataset> Find(const std::u16string& key) REQUIRES(NetCDFAccessLock);

  /// Lists `dataset` under `key`. An entry whose object lives is kept (false: the new pointer
  /// is not stored); one whose object is being destroyed is replaced. `object` is the module
  /// object behind `dataset` whose count vouches for it, or null for an object of another
  /// kind, which a hit then counts through the dataset pointer itself. Throws std::bad_alloc.
  bool Add(const std::u16string& key, IDataset* dataset, Unknown* object) REQUIRES(NetCDFAccessLock);

  /// Drops the entry of `key` when there is one.
  void Remove(const std::u16string& key) noexcept REQUIRES(NetCDFAccessLock);

  /// Drops the entry of `key` only while it lists `object`, and every other entry that lists
  /// `object` (a destructor's own removal: no entry outlives its object).
  void RemoveIfListed(const std::u16string& key, const Unknown* object) noexcept REQUIRES(NetCDFAccessLock);

  /// Number of entries (for tests).
  size_t Size() const REQUIRES(NetCDFAccessLock) { return entries_.size(); }

 private:
  struct Entry {
    IDataset* dataset;  // not counted
    Unknown* object;    // not counted; null for objects of other kinds
  };
  static bool IsAlive(const Entry& entry);

  std::unordered_map<std::u16string, Entry> entries_ GUARDED_BY(NetCDFAccessLock);
};

/// The module object behind a dataset pointer, or null when it is none of the module's (or an
/// aggregated one, whose references its outer object counts).
Unknown* ModuleObjectOf(IDataset* dataset);

}  // namespace vexo
