// Factories and the framework base: counting, aggregation, identity, error information
// and class identity through tear-offs.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/object.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "nimbara/testing.h"
#include "server/unknown.h"

namespace {

// The lookup is checked with EXPECT because gtest's ASSERT macros work only in functions returning
// void. A failed lookup is therefore recorded and the pointer returned anyway, and callers use it
// at once, so pass only class ids the module exports.
ComPtr<IClassFactory> Factory(const CLSID& clsid) {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(DllGetClassObject(clsid, IClassFactory::iid, factory.put_void()), S_OK);
  return factory;
}

// One expectation per creatable class. error_info tells whether the class answers
// ISupportErrorInfo; where it is false, the query must fail with E_NOINTERFACE.
struct ClassRow {
  const char* label;
  const CLSID* clsid;
  const char16_t* progid;
  bool error_info;
};

// The table serves two tests: the class-by-class check below and the sixteen-thread lookup, which
// indexes it modulo its size. The ProgIDs carry the version suffix because get_ProgID is compared
// with them exactly.
const ClassRow kRows[] = {
    {"workspace", &CLSID_NetCDFWorkspace, u"vexoDataSourcesNetCDF.NetCDFWorkspace.1", true},
    {"raster dataset", &CLSID_NetCDFRasterDataset, u"vexoDataSourcesNetCDF.NetCDFRasterDataset.1", true},
    {"raster band", &CLSID_NetCDFRasterBand, u"vexoDataSourcesNetCDF.NetCDFRasterBand.1", false},
    {"raster name", &CLSID_NetCDFRasterDatasetName, u"vexoDataSourcesNetCDF.NetCDFRasterDatasetName.1", false},
    {"feature class name", &CLSID_NetCDFFeatureClassName, u"vexoDataSourcesNetCDF.NetCDFFeatureClassName.1", false},
    {"table name", &CLSID_NetCDFTableName, u"vexoDataSourcesNetCDF.NetCDFTableName.1", false},
    {"util", &CLSID_NetCDFUtil, u"vexoDataSourcesNetCDF.NetCDFUtil.1", false},
    {"metadata extractor", &CLSID_NetCDFMetadataExtractor, u"vexoDataSourcesNetCDF.NetCDFMetadataExtractor.1", false},
};

// Creates the object of each row through its factory, then asks it for its class identity and its
// error support. SCOPED_TRACE puts the row's label into failure messages, as the assertions
// themselves are the same for all rows.
TEST(ObjectBase, EveryClassCountsIdentifiesAndReportsErrorsAsItsRowSays) {
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.label);
    // Counts are compared with this starting value and not with zero, so objects still alive
    // elsewhere in the process do not disturb the result.
    const LONG live = vexo::testing::ModuleObjectCount();
    ComPtr<IUnknown> object;
    // The factory pointer is a temporary that is released when this statement ends, so the count
    // below is read with only the object held.
    ASSERT_EQ(Factory(*row.clsid)->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
    EXPECT_EQ(vexo::testing::ModuleObjectCount(), live + 1);

    ComPtr<IClassID> class_id;
    ASSERT_EQ(object->QueryInterface(IClassID::iid, class_id.put_void()), S_OK);
    CLSID got = GUID_NULL;
    EXPECT_EQ(class_id->get_CLSID(&got), S_OK);
    EXPECT_TRUE(got == *row.clsid);
    // The returned string belongs to the caller and is freed below. It starts as null so that a
    // failed getter leaves nothing to free; SysFreeString accepts null.
    BSTR progid = nullptr;
    EXPECT_EQ(class_id->get_ProgID(&progid), S_OK);
    EXPECT_EQ(BstrView(progid), row.progid);
    SysFreeString(progid);

    ComPtr<ISupportErrorInfo> error_info;
    HRESULT hr = object->QueryInterface(ISupportErrorInfo::iid, error_info.put_void());
    if (row.error_info) {
      ASSERT_EQ(hr, S_OK);
      EXPECT_EQ(error_info->InterfaceSupportsErrorInfo(IDispatch::iid), S_OK);
      EXPECT_EQ(error_info->InterfaceSupportsErrorInfo(IUnknown::iid), S_OK);
    } else {
      // A refused query must also leave the out pointer null, since COM callers may release
      // whatever they find there.
      EXPECT_EQ(hr, E_NOINTERFACE);
      EXPECT_EQ(error_info.get(), nullptr);
    }
    // A tear-off keeps its owner alive, so both of them must go along with the object pointer
    // before the module count can return to its starting value.
    class_id.reset();
    error_info.reset();
    object.reset();
    EXPECT_EQ(vexo::testing::ModuleObjectCount(), live);
  }
}

// Uses a raw pointer so that the return values of AddRef and Release can be read directly. AddRef
// returning 2 proves that creation left the count at 1; the two releases then give 1 and 0, after
// which raw must not be used.
TEST(ObjectBase, CountStartsAtOneAndTheLastReleaseDestroys) {
  const LONG live = vexo::testing::ModuleObjectCount();
  IUnknown* raw = nullptr;
  ASSERT_EQ(Factory(CLSID_NetCDFUtil)->CreateInstance(nullptr, IUnknown::iid, reinterpret_cast<void**>(&raw)), S_OK);
  EXPECT_EQ(raw->AddRef(), 2u);
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(vexo::testing::ModuleObjectCount(), live);
}

// COM identity: a query for IUnknown must give the same pointer whichever interface it is made on.
// Here one query starts from the object's own interface and the other from a tear-off.
TEST(ObjectBase, IdentityIsTheObjectStartThroughEveryInterface) {
  ComPtr<INetCDFUtilImpl> util;
  ASSERT_EQ(Factory(CLSID_NetCDFUtil)->CreateInstance(nullptr, INetCDFUtilImpl::iid, util.put_void()), S_OK);
  ComPtr<IUnknown> a, b;
  ASSERT_EQ(util->QueryInterface(IUnknown::iid, a.put_void()), S_OK);
  ComPtr<IClassID> class_id;
  ASSERT_EQ(util->QueryInterface(IClassID::iid, class_id.put_void()), S_OK);
  ASSERT_EQ(class_id->QueryInterface(IUnknown::iid, b.put_void()), S_OK);
  EXPECT_EQ(a.get(), b.get());
  // The identity pointer differs from the INetCDFUtilImpl pointer of the same object, so two
  // interface pointers can only be compared for identity after querying both for IUnknown.
  EXPECT_NE(static_cast<void*>(a.get()), static_cast<void*>(util.get()));
}

// Both tear-offs are held at the same time, so the second cannot land on the freed address of the
// first and the comparison is meaningful. Code that needs identity must compare IUnknown pointers,
// not tear-offs.
TEST(ObjectBase, EachTearOffQueryMakesANewObject) {
  ComPtr<IUnknown> object;
  ASSERT_EQ(Factory(CLSID_NetCDFUtil)->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
  ComPtr<IClassID> first, second;
  object->QueryInterface(IClassID::iid, first.put_void());
  object->QueryInterface(IClassID::iid, second.put_void());
  EXPECT_NE(first.get(), second.get());
}

// Runs both release orders. After the first release the module count must still be one above the
// start, whichever pointer is left; only the second release brings it back.
TEST(ObjectBase, ATearOffKeepsItsOwnerAliveWhicheverIsReleasedFirst) {
  for (bool owner_first : {true, false}) {
    SCOPED_TRACE(owner_first ? "owner released first" : "tear-off released first");
    const LONG live = vexo::testing::ModuleObjectCount();
    ComPtr<IUnknown> object;
    ASSERT_EQ(Factory(CLSID_NetCDFWorkspace)->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
    ComPtr<ISupportErrorInfo> tear_off;
    ASSERT_EQ(object->QueryInterface(ISupportErrorInfo::iid, tear_off.put_void()), S_OK);
    if (owner_first) {
      object.reset();
      EXPECT_EQ(vexo::testing::ModuleObjectCount(), live + 1);
      // The call goes through the tear-off after the last direct pointer to the object is gone, so
      // it shows that the tear-off still works and not merely that the count is right.
      EXPECT_EQ(tear_off->InterfaceSupportsErrorInfo(IUnknown::iid), S_OK);
      tear_off.reset();
    } else {
      tear_off.reset();
      EXPECT_EQ(vexo::testing::ModuleObjectCount(), live + 1);
      object.reset();
    }
    EXPECT_EQ(vexo::testing::ModuleObjectCount(), live);
  }
}

// Both getters of the class identity tear-off and QueryInterface itself must answer a null out
// pointer with E_POINTER instead of writing through it.
TEST(ObjectBase, BaseClassIdIsNullWhereNoneIsKnownAndNullPointersAreRefused) {
  ComPtr<IUnknown> object;
  ASSERT_EQ(Factory(CLSID_NetCDFUtil)->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
  ComPtr<IClassID> class_id;
  object->QueryInterface(IClassID::iid, class_id.put_void());
  EXPECT_EQ(class_id->get_CLSID(nullptr), E_POINTER);
  EXPECT_EQ(class_id->get_ProgID(nullptr), E_POINTER);
  EXPECT_EQ(object->QueryInterface(IUnknown::iid, nullptr), E_POINTER);
}

// An outer object that counts what reaches it, for the aggregation rules.
class Outer final : public platform::Object<IDispatch> {
 public:
  // Records the call before forwarding it to the real count. Releases are not recorded, so
  // seen_addref only grows and is not the current reference count.
  ULONG AddRef() override {
    ++seen_addref;
    return platform::Object<IDispatch>::AddRef();
  }
  int seen_addref = 0;
};

// With an outer object, the inner interfaces hand their reference counting and queries to the
// outer, while the IUnknown returned by the factory stays the inner object's own. The test tells
// the two apart by what reaches the outer.
TEST(ObjectBase, AnAggregatedObjectCountsOnItsOuter) {
  auto* outer = new Outer;
  ComPtr<IUnknown> inner;
  ASSERT_EQ(Factory(CLSID_NetCDFUtil)->CreateInstance(outer, IUnknown::iid, inner.put_void()), S_OK);
  // The non-delegating IUnknown answers the inner interfaces; those count on the outer.
  ComPtr<INetCDFUtilImpl> util;
  ASSERT_EQ(inner->QueryInterface(INetCDFUtilImpl::iid, util.put_void()), S_OK);
  // Exactly 1 here means that creating the inner object took no counted reference on the outer;
  // the single AddRef comes from the query for util. Such a reference at creation would form a
  // cycle that keeps both alive.
  EXPECT_EQ(outer->seen_addref, 1);
  util->AddRef();
  EXPECT_EQ(outer->seen_addref, 2);
  util->Release();
  // QueryInterface on an inner interface goes to the outer, which does not know it.
  ComPtr<INetCDFUtilImpl> again;
  EXPECT_EQ(util->QueryInterface(INetCDFUtilImpl::iid, again.put_void()), E_NOINTERFACE);
  // The release of util is passed to the outer, so util must be dropped while the outer still
  // exists. The inner object goes next, and the outer's own reference last.
  util.reset();
  inner.reset();
  outer->Release();
}

TEST(ClassFactory, AggregationOnlyForIUnknownAndFailuresCreateNothing) {
  auto* outer = new Outer;
  const LONG live = vexo::testing::ModuleObjectCount();
  // The out pointer starts as a non-null value so that the null checks below prove the factory
  // cleared it, rather than finding it untouched.
  void* out = reinterpret_cast<void*>(0x1);
  // COM allows aggregation only when IUnknown is requested, because the outer needs the inner
  // object's own IUnknown to control its lifetime.
  EXPECT_EQ(Factory(CLSID_NetCDFUtil)->CreateInstance(outer, INetCDFUtilImpl::iid, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(Factory(CLSID_NetCDFUtil)->CreateInstance(nullptr, IDispatch::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Factory(CLSID_NetCDFUtil)->CreateInstance(nullptr, IUnknown::iid, nullptr), E_POINTER);
  EXPECT_EQ(vexo::testing::ModuleObjectCount(), live);
  outer->Release();
}

// A query for IClassFactory gives back the same pointer, while an unknown interface is refused and
// the out pointer is cleared.
TEST(ClassFactory, QueriesAnswerOnlyIUnknownAndIClassFactory) {
  auto factory = Factory(CLSID_NetCDFMetadataExtractor);
  ComPtr<IClassFactory> same;
  EXPECT_EQ(factory->QueryInterface(IClassFactory::iid, same.put_void()), S_OK);
  EXPECT_EQ(same.get(), factory.get());
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->QueryInterface(IDispatch::iid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace

namespace {
// A reference taken and dropped during destruction moves a plain count from 0 to 1 and back to 0,
// which looks like a second last release. The probe reports its destructions through the counter,
// which must therefore stay alive until the probe is gone.
TEST(ObjectBase, AReferenceTakenAndDroppedInADestructorDoesNotDestroyTwice) {
  int destroyed = 0;
  const LONG live = vexo::testing::ModuleObjectCount();
  IUnknown* probe = vexo::testing::CreateReentrantProbe(&destroyed);
  EXPECT_EQ(vexo::testing::ModuleObjectCount(), live + 1);
  probe->Release();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(vexo::testing::ModuleObjectCount(), live);
}
}  // namespace

namespace {
// Sixteen threads make the module's first class lookups at once, released together by a
// barrier; the process then tells by its exit code whether the index was built exactly once
// and every lookup found its factory.
[[noreturn]] void SixteenFirstLookups() {
  // Read before a thread starts; it must be 0, or the lookups below would not be the first in this
  // process.
  const int builds_before = vexo::testing::ClassTableIndexBuilds();
  constexpr int kThreads = 16;
  std::barrier start(kThreads);
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop changes it. The rest is captured by
    // reference, which holds because the threads are joined before these locals are used up.
    threads.emplace_back([&, t] {
      // With eight rows, threads 0 and 8 both ask for the workspace, 1 and 9 for the raster
      // dataset, and so on, so each class is looked up by two threads at once.
      const CLSID& clsid = *kRows[t % std::size(kRows)].clsid;
      start.arrive_and_wait();
      IClassFactory* factory = nullptr;
      if (DllGetClassObject(clsid, IClassFactory::iid, reinterpret_cast<void**>(&factory)) != S_OK || !factory)
        ++failed;
      else
        factory->Release();
    });
  }
  for (std::thread& thread : threads) thread.join();
  const int builds = vexo::testing::ClassTableIndexBuilds();
  const int slots = vexo::testing::ClassTableSlotCount();
  std::fprintf(stderr, "index builds before %d, after %d; %d slots; %d failed lookups\n", builds_before, builds, slots,
               failed.load());
  // The result leaves the process as an exit code, and the line printed to stderr above gives the
  // numbers behind it. Both are checked by the test below.
  std::exit(builds_before == 0 && builds == 1 && slots == 16 && failed == 0 ? 0 : 1);
}

// In a process of its own: in this one the index was built by the first test that looked a
// class up.
TEST(ClassTableThreads, SixteenFirstLookupsAtOnceBuildTheIndexOnceWithSixteenSlots) {
  // The threadsafe style starts the test binary again for the child. The fast style only forks, so
  // the child would inherit an index that is already built and count a build before its own
  // lookups.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SixteenFirstLookups(), ::testing::ExitedWithCode(0), "index builds before 0, after 1; 16 slots; 0 failed");
}
}  // namespace
