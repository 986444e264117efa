// Test-only framework object (see nimbara/testing.h).
#include "nimbara/testing.h"
#include "server/unknown.h"

#ifdef NIMBARA_TEST_API
namespace vexo {
namespace {
// Takes and drops a reference to itself inside its destructor. Unknown::Release has set the count
// to kDestroying by then, so the pair moves it from 1 << 30 up by one and back, never to zero, and
// the destructor is not entered again. The counter therefore rises once per object.
class ReentrantProbe final : public Unknown {
 public:
  ReentrantProbe(IUnknown* outer, int* destroyed) : Unknown(outer), destroyed_(destroyed) {}

 private:
  ~ReentrantProbe() override {
    NonDelegatingUnknown()->AddRef();
    NonDelegatingUnknown()->Release();
    ++*destroyed_;
  }
  int* destroyed_;
};
}  // namespace

// Detach passes the reference to the caller, who must release it. The int behind destroyed must
// outlive the object, as the destructor writes to it.
IUnknown* testing::CreateReentrantProbe(int* destroyed) {
  return MakeInternal<ReentrantProbe>(destroyed).Detach()->NonDelegatingUnknown();
}
}  // namespace vexo
#endif

#ifdef NIMBARA_TEST_API
#include "host/workspace.h"
#include "server/enumerators.h"

namespace vexo::testing {
// The result carries the reference added by QueryInterface, which the caller must release.
IEnumDataset* MakeDatasetEnumerator(const std::vector<IDataset*>& items) {
  IEnumDataset* out = nullptr;
  MakeInternal<SimpleEnumerator2<IEnumDataset, IDataset>>(items)->NonDelegatingUnknown()->QueryInterface(IEnumDataset::iid,
                                                                                 reinterpret_cast<void**>(&out));
  return out;
}
IEnumRelationshipClass* MakeEmptyRelationshipEnumerator() {
  IEnumRelationshipClass* out = nullptr;
  MakeInternal<EmptyEnum<IEnumRelationshipClass, IRelationshipClass>>()->NonDelegatingUnknown()->QueryInterface(
      IEnumRelationshipClass::iid, reinterpret_cast<void**>(&out));
  return out;
}
IEnumBSTR* MakeStringEnumerator(const std::vector<std::u16string>& texts) {
  auto enumerator = MakeInternal<EnumBSTR>();
  for (const auto& text : texts) enumerator->Append(SysAllocString(std::u16string_view(text)));
  IEnumBSTR* out = nullptr;
  enumerator->NonDelegatingUnknown()->QueryInterface(IEnumBSTR::iid, reinterpret_cast<void**>(&out));
  return out;
}
}  // namespace vexo::testing
#endif
