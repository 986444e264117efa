// Module-wide state: the live-object counter, the module handle and the resource module.
#pragma once

#include "com/types.h"

namespace vexo {
/// Live framework objects plus server locks; changed only by interlocked operations.
extern volatile LONG ModuleObjectCount;
/// The module's own handle, kept at load.
extern HMODULE ModuleHandle;
/// Where string resources come from: the localized resource module, else the module.
extern HMODULE ResourceModule;
}  // namespace vexo
