// The dataset operations of the in-memory catalog and mosaic: each tells its name and type;
// nothing calls the others, which answer E_NOTIMPL.
#pragma once

#include "host/names.h"
#include "host/raster_dataset.h"
#include "host/workspace.h"

namespace platform {

class DatasetOperations : public IDataset {
 public:
  HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Subsets(IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(BSTR, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }

 protected:
  ~DatasetOperations() = default;
};

/// Raster information only: the block operations answer E_NOTIMPL.
class RasterInfoBlocks : public IRawBlocks {
 public:
  HRESULT CreatePixelBlock(IPnt*, IPixelBlock**) override { return E_NOTIMPL; }
  HRESULT ReadBlock(LONG, LONG, LONG, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT WriteBlock(LONG, LONG, LONG, IPixelBlock*) override { return E_NOTIMPL; }
  HRESULT Flush() override { return E_NOTIMPL; }

 protected:
  ~RasterInfoBlocks() = default;
};

}  // namespace platform
