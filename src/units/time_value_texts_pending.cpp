// The date texts of value lists belong to the time and calendar side of NetCDFUtil; until it
// is in this build the value lists of variables have no texts to give.
#include "units/time_value_texts.h"

namespace vexo {

HRESULT FormatTimeValues(NetCDFUtil&, INetCDFWorkspace*, BSTR, IVariantArray*, IUnknown** texts) {
  if (texts != nullptr) *texts = nullptr;
  return E_NOTIMPL;
}

}  // namespace vexo
