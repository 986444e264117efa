// Guard: the stand-in's calls run their body and answer running out of memory instead of
// letting std::bad_alloc leave a C-style entry point.
#pragma once

#include <new>

#include "com/types.h"

namespace platform {

/// What `body` answers; E_OUTOFMEMORY when it runs out of memory.
template <class F>
HRESULT Guard(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

/// As Guard, for a call that answers `failed` on any failure (0 for the Win32 text calls).
template <class R, class F>
R GuardOr(R failed, F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return failed;
  }
}

}  // namespace platform
