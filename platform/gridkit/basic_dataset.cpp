/*
 * Refuses the dataset calls defined here: those that hand out a pointer pass the caller's out
 * parameter to NotImplemented, the others return E_NOTIMPL directly and change nothing.
 */
#include "gridkit/basic_dataset.h"

#include "host/out_values.h"

namespace gridkit {

using platform::NotImplemented;

HRESULT BasicDataset::get_FullName(IName** name) { return NotImplemented(name); }
HRESULT BasicDataset::get_Category(BSTR* category) { return NotImplemented(category); }
HRESULT BasicDataset::get_Subsets(IEnumDataset** subsets) { return NotImplemented(subsets); }
HRESULT BasicDataset::get_PropertySet(IPropertySet** properties) { return NotImplemented(properties); }
// The flag stays unwritten, here and in CanDelete and CanRename, so a caller must check the
// HRESULT before reading it.
HRESULT BasicDataset::CanCopy(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicDataset::Copy(BSTR, IWorkspace*, IDataset** copy) { return NotImplemented(copy); }
HRESULT BasicDataset::CanDelete(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicDataset::Delete() { return E_NOTIMPL; }
HRESULT BasicDataset::CanRename(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT BasicDataset::Rename(BSTR) { return E_NOTIMPL; }

}  // namespace gridkit
