// BasicDataset: the IDataset answers the gridkit bases give alike. The raster band and raster
// dataset bases each answer the name, the browse name, the type and the workspace themselves;
// what neither does (full name, category, subsets, property set, copy, delete, rename) answers
// E_NOTIMPL, with a null out where there is one.
#pragma once

#include "com/types.h"
#include "host/workspace.h"

namespace gridkit {

class NIMBARA_PLATFORM_API BasicDataset : public IDataset {
 public:
  HRESULT get_FullName(IName** name) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** subsets) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(BSTR name) override;

 protected:
  BasicDataset() = default;
  ~BasicDataset() = default;
};

}  // namespace gridkit
