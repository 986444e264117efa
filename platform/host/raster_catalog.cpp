/*
 * Describes a raster catalog by three values fixed at construction: its fields, the index of the
 * raster field and a spatial reference. Callers reach it through IRasterCatalog, ITable or
 * IGeoDataset, and the table side answers only questions about fields, since there are no rows
 * behind it. Nothing changes the values after construction, so the methods read them without a
 * lock.
 */
#include "host/raster_catalog.h"

#include "com/object.h"

namespace {

class RasterCatalog final : public platform::Object<IRasterCatalog, ITable, IGeoDataset> {
 public:
  // The index is stored as given and not compared with the fields, so the caller has to pass one
  // that fits them.
  RasterCatalog(ComPtr<IFields> fields, LONG raster_field_index, ComPtr<ISpatialReference> reference)
      : fields_(std::move(fields)), raster_field_index_(raster_field_index), reference_(std::move(reference)) {}

  HRESULT get_RasterFieldIndex(LONG* index) override {
    if (index == nullptr) return E_POINTER;
    *index = raster_field_index_;
    return S_OK;
  }

  HRESULT FindField(BSTR name, LONG* index) override {
    if (index == nullptr) return E_POINTER;
    *index = -1;
    // The -1 written above is the answer for a catalog made without fields, and it comes with
    // S_OK. With fields, their own lookup decides both the index and the result.
    return fields_ ? fields_->FindField(name, index) : S_OK;
  }
  HRESULT get_Fields(IFields** fields) override {
    if (fields == nullptr) return E_POINTER;
    return fields_.CopyTo(fields);
  }
  // From here to SelectRows the operations answer E_NOTIMPL and leave their out parameters
  // untouched, so a caller must look at the result before using any of them.
  HRESULT get_Indexes(IIndexes**) override { return E_NOTIMPL; }
  HRESULT AddField(IField*) override { return E_NOTIMPL; }
  HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
  HRESULT AddIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_OIDFieldName(BSTR*) override { return E_NOTIMPL; }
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
  HRESULT CountRows(IQueryFilter*, LONGLONG*) override { return E_NOTIMPL; }
  HRESULT SearchRows(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT OpenUpdateCursor(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT OpenInsertCursor(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT SelectRows(IQueryFilter*, LONG, LONG, IWorkspace*, ISelectionSet**) override { return E_NOTIMPL; }

  HRESULT get_SpatialReference(ISpatialReference** reference) override {
    if (reference == nullptr) return E_POINTER;
    return reference_.CopyTo(reference);
  }
  // Like the row operations, this does not write its out parameter.
  HRESULT get_Extent(IEnvelope**) override { return E_NOTIMPL; }

 protected:
  // ITable derives from IClass, but the base's id is not in the class's interface list, so it is
  // answered here. The cast goes through ITable so that the pointer is that of the ITable part;
  // other ids give null.
  void* QueryOther(REFIID iid) override {
    return iid == IClass::iid ? static_cast<IClass*>(static_cast<ITable*>(this)) : nullptr;
  }

 private:
  // May be null; FindField allows for that.
  ComPtr<IFields> fields_;
  LONG raster_field_index_;
  ComPtr<ISpatialReference> reference_;
};

}  // namespace

namespace platform {
ComPtr<IRasterCatalog> MakeRasterCatalog(ComPtr<IFields> fields, LONG raster_field_index,
                                         ComPtr<ISpatialReference> reference) {
  // The smart pointers are moved along, so the references the caller passed in end up in the
  // catalog.
  return MakeObject<IRasterCatalog, RasterCatalog>(std::move(fields), raster_field_index, std::move(reference));
}
}  // namespace platform
