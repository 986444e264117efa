/*
 * Holds a variant and two flags that are read back as they were set, and registers the class for
 * creation by CLSID_WorkspaceProperty. The three are independent: the read-only flag is
 * information for the caller and does not block put_PropertyValue.
 */
#include "com/object.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
// One answer about what a workspace can do: a value and two flags (empty, false, false).
class WorkspaceProperty final : public platform::Object<IWorkspaceProperty> {
 public:
  HRESULT get_PropertyValue(VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    // VariantCopy clears its destination first, so the caller's uninitialized memory must be made
    // a valid empty variant before it.
    VariantInit(value);
    return VariantCopy(value, &value_);
  }
  HRESULT put_PropertyValue(VARIANT value) override {
    // Copied into a local so that a failed copy keeps the old value.
    qm::Variant copy;
    HRESULT hr = VariantCopy(&copy, &value);
    if (FAILED(hr)) return hr;
    value_ = std::move(copy);
    return S_OK;
  }
  HRESULT get_IsReadOnly(VARIANT_BOOL* read_only) override { return Give(read_only_, read_only); }
  HRESULT put_IsReadOnly(VARIANT_BOOL read_only) override {
    // Any nonzero input counts as true: 1 is read back as VARIANT_TRUE, which is -1.
    read_only_ = read_only != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_IsSupported(VARIANT_BOOL* supported) override { return Give(supported_, supported); }
  HRESULT put_IsSupported(VARIANT_BOOL supported) override {
    supported_ = supported != VARIANT_FALSE;
    return S_OK;
  }

 private:
  static HRESULT Give(bool flag, VARIANT_BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  qm::Variant value_;
  bool read_only_ = false;
  bool supported_ = false;
};

HRESULT CreateWorkspaceProperty(REFIID iid, void** ppv) { return platform::CreateObject<WorkspaceProperty>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_WorkspaceProperty, CreateWorkspaceProperty);
}  // namespace
