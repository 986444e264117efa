// The point feature classes of the in-memory workspace (inside the platform only).
#pragma once

#include <memory>
#include <string_view>

#include "host/features.h"
#include "host/memory_table.h"

namespace platform::memory {

/// A new empty point feature class of `workspace` in `storage`: its shape field (named
/// `shape_field`, type 7) is kept as four double columns x, y, z and m beside the other
/// fields. E_INVALIDARG when `fields` has no such shape field; otherwise as CreateTable.
[[nodiscard]] HRESULT CreateFeatureClass(const ComPtr<IWorkspace>& workspace, const std::shared_ptr<Storage>& storage,
                                         std::u16string_view name, IFields* fields, std::u16string_view shape_field,
                                         IFeatureClass** feature_class);

}  // namespace platform::memory
