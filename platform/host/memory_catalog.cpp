/*
 * Serves a raster catalog from memory as a table that can be read but not changed.
 * CreateMemoryCatalog copies the caller's spec into one shared block, builds the matching field
 * collection and then passes the block on as const. SearchRows gives a cursor over that block and
 * NextRow gives row objects that refer to it by position. Catalog, cursors and rows each share
 * ownership of the block, so a row stays usable after its cursor and catalog are released. Columns
 * have a fixed order, object id, raster, then the spec's fields, and the code that builds the
 * fields must agree with the code that reads values.
 */
#include "host/memory_catalog.h"

#include <limits>
#include <memory>
#include <new>

#include "com/bstr.h"
#include "com/object.h"
#include "host/dataset_operations.h"
#include "host/fields.h"
#include "host/names.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"

namespace {

using platform::CatalogRow;

/// What the catalog and its rows and cursors share.
struct CatalogData {
  // A copy, so later changes to the caller's spec object don't reach the catalog.
  platform::MemoryCatalogSpec spec;
  // Set once, before any catalog object exists, which is why the methods below use it without a
  // null check.
  ComPtr<IFields> fields;
};

// One row, held as a position in the shared block and not as a copy. The block's rows don't change
// after creation, so the position stays valid.
class CatalogRowObject final : public platform::Object<IRow, IRowObjectId64, IRasterCatalogItem> {
 public:
  CatalogRowObject(std::shared_ptr<const CatalogData> data, size_t index) : data_(std::move(data)), index_(index) {}

  HRESULT get_Value(LONG index, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    // Treats the out VARIANT as uninitialized: old contents are overwritten, not released, so the
    // caller must pass a cleared one. It also leaves VT_EMPTY as the answer for the raster column.
    VariantInit(value);
    const CatalogRow& row = Row();
    if (index == 0) {
      // The id is handed out as a 32-bit value when it fits and as a 64-bit one otherwise:
      // 2147483647 gives I4, 2147483648 gives I8. Callers must handle both types.
      qm::Variant id = row.oid >= std::numeric_limits<LONG>::min() && row.oid <= std::numeric_limits<LONG>::max()
                           ? qm::Variant::I4(static_cast<int32_t>(row.oid))
                           : qm::Variant::I8(row.oid);
      id.DetachTo(value);
      return S_OK;
    }
    // The 2 stands for the object id and raster columns. With two spec fields the count is 4:
    // indexes 2 and 3 read values[0] and values[1], and 4 is refused.
    const LONG count = static_cast<LONG>(data_->spec.fields.size()) + 2;
    if (index < 0 || index >= count) return E_INVALIDARG;
    if (index == 1) return S_OK;  // the raster field's value is the item, handed out by get_RasterDataset
    const size_t at = static_cast<size_t>(index - 2);
    // A row may list fewer values than the spec has fields. With three fields and one value, index
    // 3 maps to values[1], which is absent, and reads as null instead of failing.
    if (at >= row.values.size()) {
      value->vt = VT_NULL;
      return S_OK;
    }
    // The caller gets its own copy and must clear it.
    return VariantCopy(value, &row.values[at]);
  }
  HRESULT put_Value(LONG, VARIANT) override { return E_NOTIMPL; }
  HRESULT get_Fields(IFields** fields) override {
    if (fields == nullptr) return E_POINTER;
    return data_->fields.CopyTo(fields);
  }
  HRESULT get_OID(LONG* oid) override {
    if (oid == nullptr) return E_POINTER;
    *oid = 0;
    const int64_t id = Row().oid;
    // An id too large for LONG fails, with 0 in the out value, instead of being cut down to a
    // wrong id. get_OID64 returns such ids.
    if (id < std::numeric_limits<LONG>::min() || id > std::numeric_limits<LONG>::max()) return E_FAIL;
    *oid = static_cast<LONG>(id);
    return S_OK;
  }
  HRESULT get_Table(ITable**) override { return E_NOTIMPL; }

  HRESULT get_OID64(LONGLONG* oid) override {
    if (oid == nullptr) return E_POINTER;
    *oid = Row().oid;
    return S_OK;
  }

  HRESULT get_RasterDataset(IRasterDataset** dataset) override {
    if (dataset == nullptr) return E_POINTER;
    *dataset = nullptr;
    const auto& raster = Row().raster;
    // A row without a raster is not an error, so callers must test the pointer as well as the
    // result.
    if (!raster) return S_OK;
    return raster->QueryInterface(IRasterDataset::iid, reinterpret_cast<void**>(dataset));
  }

 private:
  // No bounds check here: NextRow creates rows just for positions below the row count.
  const CatalogRow& Row() const { return data_->spec.rows[index_]; }
  std::shared_ptr<const CatalogData> data_;
  size_t index_;
};

/// The rows in storage order, each handed out as a new row object.
class CatalogCursor final : public platform::Object<ICursor> {
 public:
  explicit CatalogCursor(std::shared_ptr<const CatalogData> data) : data_(std::move(data)) {}

  HRESULT get_Fields(IFields** fields) override {
    if (fields == nullptr) return E_POINTER;
    return data_->fields.CopyTo(fields);
  }
  HRESULT FindField(BSTR name, LONG* index) override {
    if (index == nullptr) return E_POINTER;
    return data_->fields->FindField(name, index);
  }
  HRESULT NextRow(IRow** row) override {
    if (row == nullptr) return E_POINTER;
    *row = nullptr;
    // The end is S_FALSE with a null row. SUCCEEDED accepts S_FALSE, so a loop must test for S_OK
    // or look at the pointer.
    if (next_ >= data_->spec.rows.size()) return S_FALSE;
    return platform::CreateObject<CatalogRowObject>(IRow::iid, reinterpret_cast<void**>(row), data_, next_++);
  }
  HRESULT UpdateRow(IRow*) override { return E_NOTIMPL; }
  HRESULT DeleteRow() override { return E_NOTIMPL; }
  HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT Flush() override { return E_NOTIMPL; }

 private:
  std::shared_ptr<const CatalogData> data_;
  // Moves forward only; a second pass needs a new cursor from SearchRows.
  size_t next_ = 0;
};

class MemoryCatalog final : public platform::Object<IRasterCatalog, ITable, IGeoDataset, platform::DatasetOperations> {
 public:
  explicit MemoryCatalog(std::shared_ptr<const CatalogData> data) : data_(std::move(data)) {}

  // Column 1 because CreateMemoryCatalog adds the raster field second; changing the order there
  // means changing this and CatalogRowObject::get_Value.
  HRESULT get_RasterFieldIndex(LONG* index) override {
    if (index == nullptr) return E_POINTER;
    *index = 1;
    return S_OK;
  }

  HRESULT FindField(BSTR name, LONG* index) override {
    if (index == nullptr) return E_POINTER;
    return data_->fields->FindField(name, index);
  }
  HRESULT get_Fields(IFields** fields) override {
    if (fields == nullptr) return E_POINTER;
    return data_->fields.CopyTo(fields);
  }
  HRESULT get_Indexes(IIndexes**) override { return E_NOTIMPL; }
  HRESULT AddField(IField*) override { return E_NOTIMPL; }
  HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
  HRESULT AddIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL* has) override {
    if (has == nullptr) return E_POINTER;
    *has = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT get_OIDFieldName(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = SysAllocString(std::u16string_view(data_->spec.oid_field));
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT get_CLSID(IUID**) override { return E_NOTIMPL; }
  HRESULT get_ExtensionClassID(IUID**) override { return E_NOTIMPL; }
  HRESULT get_Extension(IUnknown**) override { return E_NOTIMPL; }
  HRESULT get_ExtensionProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT CreateRow(IRow**) override { return E_NOTIMPL; }
  HRESULT GetRowByOID(LONGLONG, IRow**) override { return E_NOTIMPL; }
  HRESULT GetRowsByOIDs(VARIANT, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT CreateRowBuffer(IRowBuffer**) override { return E_NOTIMPL; }
  HRESULT UpdateSearchedRows(IQueryFilter*, IRowBuffer*) override { return E_NOTIMPL; }
  HRESULT DeleteSearchedRows(IQueryFilter*) override { return E_NOTIMPL; }
  HRESULT CountRows(IQueryFilter* filter, LONGLONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    // A filter is refused outright, so a caller never mistakes the full count for a filtered one.
    if (filter != nullptr) return E_NOTIMPL;
    *count = static_cast<LONGLONG>(data_->spec.rows.size());
    return S_OK;
  }
  HRESULT SearchRows(IQueryFilter* filter, VARIANT_BOOL, ICursor** cursor) override {
    if (cursor == nullptr) return E_POINTER;
    *cursor = nullptr;
    if (filter != nullptr) return E_NOTIMPL;  // the exports search every row
    // Lets a spec make the search fail: a failure code set there is returned as it is, with a null
    // cursor. Any success code goes on to a normal cursor.
    if (FAILED(data_->spec.search_result)) return data_->spec.search_result;
    return platform::CreateObject<CatalogCursor>(ICursor::iid, reinterpret_cast<void**>(cursor), data_);
  }
  HRESULT OpenUpdateCursor(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT OpenInsertCursor(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT SelectRows(IQueryFilter*, LONG, LONG, IWorkspace*, ISelectionSet**) override { return E_NOTIMPL; }

  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    if (reference == nullptr) return E_POINTER;
    return data_->spec.reference.CopyTo(reference);
  }
  HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }

  HRESULT get_Name(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = SysAllocString(std::u16string_view(data_->spec.name));
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT get_Type(LONG* type) override {
    if (type == nullptr) return E_POINTER;
    *type = data_->spec.dataset_type;
    return S_OK;
  }

 protected:
  void* QueryOther(REFIID iid) override {
    // IClass is a base of ITable but isn't in the class's interface list, so it is answered here.
    // The cast must end at IClass*, because the pointer loses its type on return and is then used
    // as that interface.
    return iid == IClass::iid ? static_cast<IClass*>(static_cast<ITable*>(this)) : nullptr;
  }

 private:
  std::shared_ptr<const CatalogData> data_;
};

// Creates a field by class id, describes it and appends it to the collection. The first failing
// step ends the work with its code, and the smart pointers release what was made so far.
HRESULT AddField(IFieldsEdit* fields, std::u16string_view name, LONG type, ISpatialReference* reference = nullptr) {
  ComPtr<IFieldEdit> field;
  HRESULT hr = qm::QmCreateInstance(CLSID_Field, field.put());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = field->put_Name(qm::BString(name).get())) || FAILED(hr = field->put_Type(type))) return hr;
  if (reference != nullptr) {
    // The raster field's geometry definition carries the catalog's spatial reference.
    ComPtr<IGeometryDefEdit> definition;
    // The temporary from QueryAs lives until the whole condition has been evaluated, and the field
    // keeps its own reference by then.
    if (FAILED(hr = qm::QmCreateInstance(CLSID_GeometryDef, definition.put())) ||
        FAILED(hr = definition->putref_SpatialReference(reference)) ||
        FAILED(hr = field->putref_GeometryDef(QueryAs<IGeometryDef>(definition.get()).get())))
      return hr;
  }
  // The collection refuses a name it already holds, ignoring case, so a spec field named "raster"
  // makes the whole catalog fail with E_INVALIDARG.
  return fields->AddField(QueryAs<IField>(field.get()).get());
}

}  // namespace

namespace platform {

HRESULT CreateMemoryCatalog(const MemoryCatalogSpec& spec, IUnknown** catalog) {
  if (catalog == nullptr) return E_POINTER;
  *catalog = nullptr;
  // Not const yet, since the field collection is still to be stored in it.
  auto data = std::shared_ptr<CatalogData>(new (std::nothrow) CatalogData{spec, nullptr});
  if (!data) return E_OUTOFMEMORY;
  ComPtr<IFieldsEdit> fields;
  HRESULT hr = qm::QmCreateInstance(CLSID_Fields, fields.put());
  if (FAILED(hr)) return hr;
  // These calls fix the column order: object id at 0, raster at 1, and the spec's field i at i +
  // 2.
  if (FAILED(hr = AddField(fields.get(), spec.oid_field, kFieldTypeObjectId))) return hr;
  if (FAILED(hr = AddField(fields.get(), u"Raster", kFieldTypeRaster, spec.reference.get()))) return hr;
  for (const CatalogField& field : spec.fields) {
    if (FAILED(hr = AddField(fields.get(), field.name, field.type))) return hr;
  }
  data->fields = QueryAs<IFields>(fields.get());
  // Answers IUnknown; the caller queries it for the table, catalog or dataset interface it needs.
  return CreateObject<MemoryCatalog>(IUnknown::iid, reinterpret_cast<void**>(catalog),
                                     std::shared_ptr<const CatalogData>(std::move(data)));
}

}  // namespace platform
