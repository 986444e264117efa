// The host's raster catalog: a table of rasters whose raster field holds each item, and a small
// in-memory catalog for tests and tools.
#pragma once

#include "com/com_ptr.h"
#include "host/fields.h"
#include "host/raster_dataset.h"
#include "host/table.h"

/// What makes a table a raster catalog: which of its fields holds the rasters.
struct IRasterCatalog : IUnknown {
  static constexpr IID iid = make_guid("{BA56286B-9344-4E5C-8EEE-119583764885}");
  /// The index of the raster field in the catalog's fields. E_POINTER.
  virtual HRESULT get_RasterFieldIndex(LONG* index) = 0;  // 1

 protected:
  ~IRasterCatalog() = default;
};

namespace platform {
/// A catalog without rows answering IRasterCatalog (`raster_field_index`), ITable (its fields:
/// FindField and get_Fields; the rest E_NOTIMPL) and IGeoDataset (`reference` as the catalog's
/// own spatial reference, which may be null; no extent). Null only when memory runs out.
NIMBARA_PLATFORM_API ComPtr<IRasterCatalog> MakeRasterCatalog(ComPtr<IFields> fields, LONG raster_field_index,
                                                              ComPtr<ISpatialReference> reference);
}  // namespace platform
