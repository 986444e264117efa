// The wide-text functions of the host's C runtime that the module calls.
#pragma once

#include "com/types.h"

/// Renames (or moves) the file `from` to `to`: 0 on success, -1 with errno otherwise.
/// As on the host, an existing `to` is never replaced: the call fails with EACCES. A null
/// argument gives EINVAL; a text that cannot name a file (an unpaired surrogate) ENOENT.
NIMBARA_PLATFORM_API int _wrename(const char16_t* from, const char16_t* to);
