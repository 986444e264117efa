// The module's exported entry points, reached as the host reaches them: through the
// dynamic loader.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "nimbara/clsids.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using NoArgFn = HRESULT (*)();

const CLSID* const kAllClasses[] = {&CLSID_NetCDFWorkspace,         &CLSID_NetCDFRasterDataset,
                                    &CLSID_NetCDFRasterBand,        &CLSID_NetCDFRasterDatasetName,
                                    &CLSID_NetCDFFeatureClassName,  &CLSID_NetCDFTableName,
                                    &CLSID_NetCDFUtil,              &CLSID_NetCDFMetadataExtractor};

// Finds the module that is already loaded, opens it again by path and looks up its entry points by
// name, so the tests depend on the exported symbols and not on link-time binding.
class EntryPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    Dl_info info{};
    // This test binary links the module; its path is where the loader found it.
    void* linked = ::dlsym(RTLD_DEFAULT, "DllGetClassObject");
    ASSERT_NE(linked, nullptr);
    ASSERT_NE(::dladdr(linked, &info), 0);
    // Opening a library that is already loaded returns the same instance with one more loader
    // reference. The tests therefore share the module's counters and factories with the rest of
    // the process, and TearDown gives that reference back.
    module_ = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << ::dlerror();
    get_class_object_ = reinterpret_cast<GetClassObjectFn>(::dlsym(module_, "DllGetClassObject"));
    can_unload_ = reinterpret_cast<NoArgFn>(::dlsym(module_, "DllCanUnloadNow"));
    register_ = reinterpret_cast<NoArgFn>(::dlsym(module_, "DllRegisterServer"));
    unregister_ = reinterpret_cast<NoArgFn>(::dlsym(module_, "DllUnregisterServer"));
    // A fatal failure here keeps the test bodies from calling through a null function pointer.
    ASSERT_TRUE(get_class_object_ && can_unload_ && register_ && unregister_);
    EXPECT_NE(::dlsym(module_, "vexoDllRegisterServer"), nullptr);
    EXPECT_NE(::dlsym(module_, "vexoDllUnregisterServer"), nullptr);
  }
  void TearDown() override {
    // TearDown also runs after SetUp stopped early, when there may be no handle to close.
    if (module_) ::dlclose(module_);
  }

  void* module_ = nullptr;
  GetClassObjectFn get_class_object_ = nullptr;
  NoArgFn can_unload_ = nullptr;
  NoArgFn register_ = nullptr;
  NoArgFn unregister_ = nullptr;
};

TEST_F(EntryPoints, OnlyTheSixEntryPointsAreExported) {
  // This is a mangled C++ name. It exists inside the module, so a null answer shows that internal
  // symbols stay out of the dynamic symbol table.
  EXPECT_EQ(::dlsym(module_, "_ZN4vexo17ModuleObjectCountE"), nullptr);
  EXPECT_EQ(::dlsym(module_, "DllMain"), nullptr);
}

TEST_F(EntryPoints, EveryClassHasOneFactory) {
  for (const CLSID* clsid : kAllClasses) {
    SCOPED_TRACE(GuidToNarrowText(*clsid));
    ComPtr<IClassFactory> first, second;
    ASSERT_EQ(get_class_object_(*clsid, IClassFactory::iid, first.put_void()), S_OK);
    ASSERT_EQ(get_class_object_(*clsid, IUnknown::iid, second.put_void()), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(first.get()), static_cast<IUnknown*>(second.get()));
    // Each call handed out one more reference: the row's, ours two.
    EXPECT_EQ(first->AddRef(), 4u);
    first->Release();
  }
}

TEST_F(EntryPoints, UnknownClassesAndInterfaces) {
  constexpr CLSID kStranger = make_guid("{11111111-2222-3333-4444-555555555555}");
  // A non-null start value proves that the call itself clears the output on failure.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(get_class_object_(kStranger, IClassFactory::iid, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(get_class_object_(CLSID_NetCDFUtil, IDispatch::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(get_class_object_(CLSID_NetCDFUtil, IClassFactory::iid, nullptr), E_POINTER);
}

TEST_F(EntryPoints, CanUnloadFollowsObjectsAndServerLocks) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(get_class_object_(CLSID_NetCDFUtil, IClassFactory::iid, factory.put_void()), S_OK);
  EXPECT_EQ(can_unload_(), S_OK) << "factories themselves are not counted";

  ComPtr<IUnknown> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
  // S_FALSE is a success code as well, so the answers have to be compared exactly; a SUCCEEDED
  // test could not tell busy from free.
  EXPECT_EQ(can_unload_(), S_FALSE);
  object.reset();
  EXPECT_EQ(can_unload_(), S_OK);

  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(can_unload_(), S_FALSE);
  // Each lock needs its matching unlock, or the module would stay marked as in use for the tests
  // that follow in this process.
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(can_unload_(), S_OK);
}

TEST_F(EntryPoints, StandardRegistrationWritesNothing) {
  // The registry may already hold entries from other tests, so the comparison is with a snapshot
  // and not with an empty tree.
  const auto before = platform::DumpRegistry(HKEY_CLASSES_ROOT);
  EXPECT_EQ(register_(), S_OK);
  EXPECT_EQ(unregister_(), S_OK);
  EXPECT_EQ(platform::DumpRegistry(HKEY_CLASSES_ROOT), before);
}

}  // namespace
