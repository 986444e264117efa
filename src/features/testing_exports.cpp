// Test builds only: the test interface of the feature views.
#ifdef NIMBARA_TEST_API

#include "features/feature_class.h"
#include "nimbara/testing.h"

namespace vexo::testing {
namespace {
// The returned pointer is borrowed: the reference taken here ends on return, so it lives only as
// long as the caller's own.
NetCDFFeatureClass* Own(IUnknown* feature_class) {
  const auto dataset = QueryAs<IDataset>(feature_class);
  return dataset ? dynamic_cast<NetCDFFeatureClass*>(dataset.get()) : nullptr;
}
}  // namespace

// Detach passes a reference to the caller, who must release it.
IUnknown* FeatureScratch(IUnknown* feature_class) {
  NetCDFFeatureClass* own = Own(feature_class);
  return own && own->View().scratch ? own->View().scratch.As<IUnknown>().Detach() : nullptr;
}

HRESULT RebuildFeatures(IUnknown* feature_class, bool row_by_row, IUnknown** scratch) {
  if (scratch == nullptr) return E_POINTER;
  *scratch = nullptr;
  NetCDFFeatureClass* own = Own(feature_class);
  if (own == nullptr) return E_INVALIDARG;
  FeatureView copy = own->View();
  // Dropping the copied pointer makes the build start a new scratch class, so the feature class
  // keeps its own untouched; other interface pointers stay shared.
  copy.scratch.reset();
  const HRESULT hr = BuildFeatures(copy, row_by_row ? FeatureInsertion::kRowByRow : FeatureInsertion::kBufferedFirst);
  // After a failed build the output stays null.
  if (SUCCEEDED(hr) && copy.scratch) *scratch = copy.scratch.As<IUnknown>().Detach();
  return hr;
}

}  // namespace vexo::testing

#endif  // NIMBARA_TEST_API
