#include "server/c_locale_scope.h"

#include <cstring>
#include <string>

namespace vexo {
namespace {
// One derived locale per thread, made again when the thread's base locale changes.
struct Cached {
  locale_t base = nullptr;
  std::string global_name;  // for the global locale, which setlocale may change under us
  locale_t derived = nullptr;
  ~Cached() {
    if (derived) freelocale(derived);
  }
};
thread_local Cached t_cache;

locale_t NumericC(locale_t base) {
  std::string name;
  if (base == LC_GLOBAL_LOCALE) {
    const char* current = setlocale(LC_ALL, nullptr);
    name = current ? current : "";
  }
  if (t_cache.derived && t_cache.base == base && t_cache.global_name == name) return t_cache.derived;
  locale_t copy = duplocale(base);
  if (copy == nullptr) return nullptr;
  locale_t derived = newlocale(LC_NUMERIC_MASK, "C", copy);
  if (derived == nullptr) {
    freelocale(copy);
    return nullptr;
  }
  if (t_cache.derived) freelocale(t_cache.derived);
  t_cache.base = base;
  t_cache.global_name = name;
  t_cache.derived = derived;
  return derived;
}
}  // namespace

CLocaleScope::CLocaleScope() {
  locale_t current = uselocale(nullptr);
  if (current == t_cache.derived && current != nullptr) return;  // nested: already in the C form
  if (locale_t numeric = NumericC(current)) previous_ = uselocale(numeric);
}

CLocaleScope::~CLocaleScope() {
  if (previous_) uselocale(previous_);
}

}  // namespace vexo
