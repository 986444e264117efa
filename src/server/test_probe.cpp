// Test-only framework object (see nimbara/testing.h).
#include "nimbara/testing.h"
#include "server/unknown.h"

#ifdef NIMBARA_TEST_API
namespace vexo {
namespace {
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

IUnknown* testing::CreateReentrantProbe(int* destroyed) {
  return MakeInternal<ReentrantProbe>(destroyed).Detach()->NonDelegatingUnknown();
}
}  // namespace vexo
#endif
