// An in-memory raster catalog for tests and tools: a table whose rows carry their items (raster
// datasets), their object ids at 64 bits and their field values, with the row interfaces the
// catalog and mosaic exports read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/raster_catalog.h"
#include "host/raster_dataset.h"
#include "host/spatial_reference.h"
#include "host/table.h"
#include "qmbase/string.h"

/// A catalog row as an item of the catalog: the raster dataset it holds.
struct IRasterCatalogItem : IUnknown {
  static constexpr IID iid = make_guid("{5B0C9E41-7A33-4C2E-9D18-6F4E2B7A0C55}");
  /// A new reference to the item's raster dataset (IRasterDataset and the rest of the
  /// dataset's interfaces); null with S_OK when the row holds none. E_POINTER.
  virtual HRESULT get_RasterDataset(IRasterDataset** dataset) = 0;  // 1

 protected:
  ~IRasterCatalogItem() = default;
};

namespace platform {

/// The host's dataset type codes of a raster catalog and of a mosaic dataset.
inline constexpr LONG kDatasetTypeRasterCatalog = 18;
inline constexpr LONG kDatasetTypeMosaicDataset = 29;
/// The host's field type of a raster field.
inline constexpr LONG kFieldTypeRaster = 9;

struct CatalogField {
  std::u16string name;
  LONG type = kFieldTypeInteger;
};

struct CatalogRow {
  int64_t oid = 0;
  /// One value per field of the catalog's description, in order (a shorter list reads VT_NULL for the rest).
  std::vector<qm::Variant> values;
  /// The item's raster dataset; null for a row without one.
  ComPtr<IUnknown> raster;
};

/// What an in-memory catalog is made of. Its fields: the object-id field (index 0), the raster
/// field "Raster" (index 1), then `fields`.
struct MemoryCatalogSpec {
  std::u16string name = u"catalog";
  std::u16string oid_field = u"OBJECTID";
  std::vector<CatalogField> fields;
  /// Rows in storage order, which is the order of an unsorted search.
  std::vector<CatalogRow> rows;
  ComPtr<ISpatialReference> reference;
  LONG dataset_type = kDatasetTypeRasterCatalog;
  /// What a search answers instead of a cursor (S_OK: a cursor over the rows).
  HRESULT search_result = S_OK;
};

/// A new catalog answering IRasterCatalog (its raster field's geometry definition holds
/// `reference`), ITable (fields, the object-id field name, searches
/// and counts without a filter; the rest E_NOTIMPL), IGeoDataset (the spatial reference; no
/// extent) and IDataset (name and type). Its rows answer IRow (a 32-bit get_OID fails with
/// E_FAIL for an id beyond that range), IRowObjectId64 and IRasterCatalogItem. E_POINTER;
/// E_INVALIDARG for a field without a name or a name used twice; E_OUTOFMEMORY.
NIMBARA_PLATFORM_API HRESULT CreateMemoryCatalog(const MemoryCatalogSpec& spec, IUnknown** catalog);

}  // namespace platform
