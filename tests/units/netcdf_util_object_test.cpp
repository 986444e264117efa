// The NetCDFUtil object as the module's own code reaches it: by class id through the
// framework's creation function, which finds the registered module.
#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "server/unknown.h"

namespace {

TEST(NetCDFUtilObject, IsCreatedByClassIdAndAnswersItsInterfaces) {
  // The count is taken first and compared as a difference, so objects that were alive before the
  // test do not matter.
  const LONG live = vexo::testing::ModuleObjectCount();
  ComPtr<IUnknown> object;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, IUnknown::iid, object.put_void()), S_OK);
  EXPECT_EQ(vexo::testing::ModuleObjectCount(), live + 1);

  ComPtr<INetCDFUtilImpl> util;
  ASSERT_EQ(object->QueryInterface(INetCDFUtilImpl::iid, util.put_void()), S_OK);
  // AddRef returns the new count. The Release that follows must balance it, or the object would
  // outlive the three resets and the last check would find one object too many.
  EXPECT_EQ(util->AddRef(), 3u);  // object, util, and this one
  util->Release();

  ComPtr<IClassID> class_id;
  ASSERT_EQ(util->QueryInterface(IClassID::iid, class_id.put_void()), S_OK);
  CLSID got{};
  EXPECT_EQ(class_id->get_CLSID(&got), S_OK);
  EXPECT_TRUE(got == CLSID_NetCDFUtil);

  ComPtr<ISupportErrorInfo> error_info;
  EXPECT_EQ(util->QueryInterface(ISupportErrorInfo::iid, error_info.put_void()), E_NOINTERFACE);

  EXPECT_EQ(util->Reserved1(), E_NOTIMPL);
  EXPECT_EQ(util->Reserved2(), E_NOTIMPL);
  EXPECT_EQ(util->Reserved10(), E_NOTIMPL);

  // Each of the three pointers holds a reference, so the object goes away only when the last one
  // is reset.
  class_id.reset();
  util.reset();
  object.reset();
  EXPECT_EQ(vexo::testing::ModuleObjectCount(), live);
}

TEST(NetCDFUtilObject, AskingForTheInterfaceDirectlyWorksAndFailedCreationsLeaveNull) {
  ComPtr<INetCDFUtilImpl> util;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, util.put()), S_OK);
  EXPECT_NE(util.get(), nullptr);

  // The injected failure has to be cleared at the end, or later creations of this class could fail
  // as well.
  qm::InjectCreateFailure(CLSID_NetCDFUtil, E_OUTOFMEMORY);
  // A non-null start value shows that a failed creation overwrites the pointer with null. It is
  // compared but never dereferenced.
  INetCDFUtilImpl* raw = reinterpret_cast<INetCDFUtilImpl*>(0x1);
  EXPECT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, &raw), E_OUTOFMEMORY);
  EXPECT_EQ(raw, nullptr);
  qm::ClearInjectedFailures();
}

}  // namespace
