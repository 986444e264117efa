#include "workspace/view_cache.h"

#include "com/destroying_count.h"

namespace vexo {

bool ViewCache::IsAlive(const Entry& entry) {
  if (entry.object == nullptr) return true;  // nothing but the pointer itself tells
  const LONG count = entry.object->RefCount();
  return count > 0 && static_cast<ULONG>(count) < kDestroyingRefCount;
}

ComPtr<IDataset> ViewCache::Find(const std::u16string& key) {
  const auto found = entries_.find(key);
  if (found == entries_.end()) return nullptr;
  const Entry& entry = found->second;
  if (entry.object == nullptr) return ComPtr<IDataset>(entry.dataset);
  // The reference is taken only from a count that is neither 0 nor the being-destroyed value:
  // the destructor of a dying object waits for NetCDFAccessLock before it removes its entry.
  if (!entry.object->TryAddRef()) return nullptr;
  return ComPtr<IDataset>::Attach(entry.dataset);
}

bool ViewCache::Add(const std::u16string& key, IDataset* dataset, Unknown* object) {
  const auto [position, inserted] = entries_.try_emplace(key, Entry{dataset, object});
  if (inserted) return true;
  if (IsAlive(position->second)) return false;
  position->second = Entry{dataset, object};  // the dying object's own removal then finds another
  return true;
}

void ViewCache::Remove(const std::u16string& key) noexcept { entries_.erase(key); }

void ViewCache::RemoveIfListed(const std::u16string& key, const Unknown* object) noexcept {
  const auto found = entries_.find(key);
  if (found != entries_.end() && found->second.object == object) entries_.erase(found);
  // AddView may have listed the object under other keys as well: none of them may outlive it.
  std::erase_if(entries_, [object](const auto& entry) { return entry.second.object == object; });
}

Unknown* ModuleObjectOf(IDataset* dataset) {
  Unknown* object = dynamic_cast<Unknown*>(dataset);
  // An aggregated object's references go to its outer object, whose count is not its own.
  if (object == nullptr || object->ControllingUnknown() != object->NonDelegatingUnknown()) return nullptr;
  return object;
}

}  // namespace vexo
