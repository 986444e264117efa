// The reference count of an object that is being destroyed, shared by the module's framework
// base and the platform's objects.
#pragma once

#include "com/types.h"

/// The last Release sets an object's count to this before it destroys the object, so that
/// AddRef/Release pairs made during destruction never bring the count to zero again. A cache
/// that holds objects without a reference (the host's workspace factory) takes a count at or
/// above it, seen after its own AddRef, as an object that is already going away.
inline constexpr ULONG kDestroyingRefCount = 1u << 30;
