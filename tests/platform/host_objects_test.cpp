// The host objects the netCDF workspace calls: the workspace factory and its cache of live
// workspaces, workspace names, data elements, workspace properties and the message service.
// The netCDF workspace itself comes from the module, which this binary does not load; a
// fake answers its class id here.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/object.h"
#include "host/data_elements.h"
#include "host/messages.h"
#include "host/names.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "host/workspace_factory.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
// Exercises the host objects through their COM interfaces, with a fake workspace registered under
// the class id below. An open passes a property set to the factory, which returns the listed live
// workspace with the same database text or creates and connects a new one. The listing does not
// keep a workspace alive: the last outside release destroys it, and its destructor tells the
// factory, which drops the entry. After each fixture test no fake may be alive or still listed.
// Recorded messages and data element calls outlive a test, so the tests that count them clear them
// first.
constexpr CLSID kNetCDFWorkspaceClsid = make_guid("{434116CC-611E-44BE-A194-E4594C2FC926}");

// Constructed minus destroyed fakes; atomic because the threaded test creates and releases them on
// several threads at once.
std::atomic<int> g_fakes_alive{0};
// Runs inside a fake's destructor, before it tells its factory (tests of the dying object).
std::function<void(IWorkspaceFactory*, const std::u16string&)> g_on_destroy;

ComPtr<IPropertySet> Properties(std::u16string_view database) {
  ComPtr<IPropertySet> set;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PropertySet, set.put()), S_OK);
  qm::BString name(u"DATABASE");
  set->SetProperty(name.get(), qm::Variant::Text(database));
  return set;
}

// No set, no such key and a value that is not text all give the same marker, which the fake treats
// as a set without a database.
std::u16string Database(IPropertySet* set) {
  qm::BString name(u"DATABASE");
  qm::Variant value;
  if (!set || FAILED(set->GetProperty(name.get(), &value)) || value.vt != VT_BSTR) return u"<none>";
  return std::u16string(BstrView(value.bstrVal));
}

// Behaves as the netCDF workspace does towards its factory: keeps a copy of the
// properties, hands out copies, fails to connect to a "missing" file and tells its factory
// when it goes away.
class FakeWorkspace final : public platform::Object<IWorkspace, IWorkspaceConnection> {
 public:
  FakeWorkspace() { ++g_fakes_alive; }

  HRESULT get_ConnectionProperties(IPropertySet** properties) override {
    if (!properties) return E_POINTER;
    *properties = nullptr;
    ComPtr<IClone> twin;
    // Before put_ConnectionProperties there is nothing to copy, and the call fails with the out
    // pointer already null. Otherwise the caller gets a fresh clone, so changing it cannot alter
    // this workspace.
    if (!properties_ || FAILED(properties_.As<IClone>()->Clone(twin.put()))) return E_FAIL;
    return twin->QueryInterface(IPropertySet::iid, reinterpret_cast<void**>(properties));
  }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override { return factory_.CopyTo(factory); }
  HRESULT get_Datasets(LONG, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_PathName(BSTR* path) override {
    *path = SysAllocString(std::u16string_view(database_));
    return S_OK;
  }
  HRESULT get_WorkspaceType(LONG*) override { return E_NOTIMPL; }
  HRESULT IsDirectory(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Exists(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }

  HRESULT Connect() override {
    // A path containing this word plays the file that cannot be opened, as in /data/missing.nc.
    if (database_.find(u"missing") != std::u16string::npos) return E_FAIL;
    connected_ = true;
    return S_OK;
  }
  HRESULT CreateWorkspaceFile() override { return E_NOTIMPL; }
  HRESULT Disconnect() override { return E_NOTIMPL; }
  HRESULT IsConnected(VARIANT_BOOL* connected) override {
    *connected = connected_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetConnectionPropertyInfo(IUnknown**, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_ConnectionProperties(IPropertySet* properties) override {
    ComPtr<IClone> twin;
    // The set is cloned so that later edits by the caller have no effect here. It must be non-null
    // and support IClone, as the result of the query is used at once.
    if (FAILED(QueryAs<IClone>(properties)->Clone(twin.put()))) return E_FAIL;
    properties_ = twin.As<IPropertySet>();
    database_ = Database(properties_.get());
    return database_ == u"<none>" ? E_FAIL : S_OK;
  }
  HRESULT putref_WorkspaceFactory(IWorkspaceFactory* factory) override {
    // A strong reference: it keeps the factory alive until this workspace has told it of its end.
    factory_ = ComPtr<IWorkspaceFactory>(factory);
    return S_OK;
  }
  HRESULT Refresh() override { return S_OK; }

 private:
  // Private because the object goes away through its last Release, not by a direct delete. The
  // order matters: the hook runs while the factory still lists this workspace, the notification
  // then lets it drop the entry, and the members, factory_ among them, are destroyed after the
  // body ends.
  ~FakeWorkspace() override {
    if (g_on_destroy) g_on_destroy(factory_.get(), database_);
    if (auto notify = factory_.As<IWorkspaceFactoryNotify>()) notify->WorkspaceReleased(this);
    --g_fakes_alive;
  }

  ComPtr<IPropertySet> properties_;
  ComPtr<IWorkspaceFactory> factory_;
  std::u16string database_;
  bool connected_ = false;
};

HRESULT CreateFakeWorkspace(REFIID iid, void** ppv) { return platform::CreateObject<FakeWorkspace>(iid, ppv); }
// Initialised before the tests run, so the class id is already answered when a fixture opens a
// workspace.
const bool fake_registered = qm::RegisterHostClass(kNetCDFWorkspaceClsid, CreateFakeWorkspace);

class HostObjects : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory_.put()), S_OK); }
  // Runs after the test body's local pointers are gone, so whatever is still alive or listed here
  // was leaked. The hook is cleared first because it may refer to locals of the finished body.
  void TearDown() override {
    g_on_destroy = nullptr;
    factory_ = nullptr;
    EXPECT_EQ(g_fakes_alive.load(), 0) << "a workspace was leaked";
    EXPECT_EQ(platform::LiveWorkspaceCount(), 0u) << "a dead workspace is still listed";
  }

  ComPtr<IWorkspace> Open(std::u16string_view database, IWorkspaceFactory* factory = nullptr) {
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ((factory ? factory : factory_.get())->Open(Properties(database).get(), workspace.put()), S_OK);
    return workspace;
  }

  ComPtr<IWorkspaceFactory> factory_;
};

// The database text is compared exactly, so case and whatever follows '?' matter: T[0] and T[1]
// are two workspaces, and a bare trailing '?' is enough to make another one.
TEST_F(HostObjects, FactoryHandsOutTheLiveWorkspaceOfTheSameDatabaseText) {
  struct Case {
    const char* label;
    std::u16string first;
    std::u16string second;
    bool same;
  };
  const Case cases[] = {
      {"same path", u"/data/a.nc", u"/data/a.nc", true},
      {"path differing in case", u"/data/a.nc", u"/data/A.nc", false},
      {"same address with its constraint", u"http://h/x.nc?T[0]", u"http://h/x.nc?T[0]", true},
      {"addresses differing only after '?'", u"http://h/x.nc?T[0]", u"http://h/x.nc?T[1]", false},
      {"address with and without constraint", u"http://h/x.nc?", u"http://h/x.nc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The creation count runs on across cases, so its growth is compared: 1 when the second open
    // reuses the first workspace, 2 when it does not. Both pointers die at the end of the round,
    // so the live count starts from zero again.
    const long created = qm::CreationCount(kNetCDFWorkspaceClsid);
    ComPtr<IWorkspace> first = Open(c.first);
    ComPtr<IWorkspace> second = Open(c.second);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first.get() == second.get(), c.same);
    EXPECT_EQ(qm::CreationCount(kNetCDFWorkspaceClsid) - created, c.same ? 1 : 2);
    EXPECT_EQ(platform::LiveWorkspaceCount(), c.same ? 1u : 2u);
    qm::BString path;
    second->get_PathName(path.put());
    EXPECT_EQ(path.view(), c.second);
    // The workspace was connected and knows its factory.
    VARIANT_BOOL connected = VARIANT_FALSE;
    second.As<IWorkspaceConnection>()->IsConnected(&connected);
    EXPECT_EQ(connected, VARIANT_TRUE);
    ComPtr<IWorkspaceFactory> owner;
    second->get_WorkspaceFactory(owner.put());
    EXPECT_EQ(owner.get(), factory_.get());
  }
  // Another factory object shares the record.
  ComPtr<IWorkspaceFactory> other;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, other.put()), S_OK);
  ComPtr<IWorkspace> mine = Open(u"/data/shared.nc");
  // The list of live workspaces is shared between factory objects, so a second factory finds what
  // the first opened.
  EXPECT_EQ(Open(u"/data/shared.nc", other.get()).get(), mine.get());
}

TEST_F(HostObjects, FactoryKeepsNothingOfAFailedOpen) {
  ComPtr<IWorkspace> workspace;
  // The fake is created and then refuses to connect. The factory must let go of it and list
  // nothing, or a later open of this path could return an unconnected workspace.
  EXPECT_EQ(factory_->Open(Properties(u"/data/missing.nc").get(), workspace.put()), E_FAIL);
  EXPECT_EQ(workspace.get(), nullptr);
  EXPECT_EQ(platform::LiveWorkspaceCount(), 0u);

  ComPtr<IPropertySet> numeric;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PropertySet, numeric.put()), S_OK);
  qm::BString name(u"DATABASE");
  // A number under DATABASE is not converted to text, so this set names no database and the open
  // fails.
  numeric->SetProperty(name.get(), qm::Variant::I4(7));
  EXPECT_EQ(factory_->Open(numeric.get(), workspace.put()), E_FAIL);

  EXPECT_EQ(factory_->Open(nullptr, workspace.put()), E_POINTER);
  EXPECT_EQ(factory_->Open(numeric.get(), nullptr), E_POINTER);
  // Makes creation of the workspace itself fail; the factory passes that code on unchanged. The
  // injection is cleared afterwards so that later opens are not affected.
  qm::InjectCreateFailure(kNetCDFWorkspaceClsid, E_OUTOFMEMORY);
  EXPECT_EQ(factory_->Open(Properties(u"/data/a.nc").get(), workspace.put()), E_OUTOFMEMORY);
  qm::ClearInjectedFailures();
  EXPECT_EQ(workspace.get(), nullptr);
}

TEST_F(HostObjects, ReleasedWorkspaceIsNoLongerHandedOut) {
  ComPtr<IWorkspace> first = Open(u"/data/a.nc");
  ComPtr<IWorkspace> keep = Open(u"/data/b.nc");
  ComPtr<IWorkspaceFactoryNotify> notify = factory_.As<IWorkspaceFactoryNotify>();
  ASSERT_TRUE(notify);
  // A workspace that lives on keeps its entry (a view of it going away says so too).
  EXPECT_EQ(notify->WorkspaceReleased(first.get()), S_OK);
  EXPECT_EQ(notify->WorkspaceReleased(nullptr), E_POINTER);
  EXPECT_EQ(platform::LiveWorkspaceCount(), 2u);
  // Getting the same object back proves that the notice about a living workspace removed nothing.
  EXPECT_EQ(Open(u"/data/a.nc").get(), first.get());

  // Its own destruction drops it, and nothing else.
  first = nullptr;
  EXPECT_EQ(platform::LiveWorkspaceCount(), 1u);
  ComPtr<IWorkspace> again = Open(u"/data/a.nc");
  EXPECT_TRUE(again);
  EXPECT_EQ(Open(u"/data/b.nc").get(), keep.get());
}

// Covers the moment between the last release and the notification, when the list still has an
// entry for an object whose destructor is running. An open in that moment must create a new
// workspace, since a reference taken on the old one would soon point to freed memory.
TEST_F(HostObjects, WorkspaceBeingDestroyedIsNotHandedOut) {
  ComPtr<IWorkspace> successor;
  IWorkspace* dying = nullptr;
  g_on_destroy = [&](IWorkspaceFactory* factory, const std::u16string& database) {
    // Acts a single time and for this one database, so the end of another workspace starts no
    // further open.
    if (database != u"/data/a.nc" || successor) return;
    // The dying workspace is still listed: its notification comes after this.
    EXPECT_EQ(factory->Open(Properties(database).get(), successor.put()), S_OK);
  };
  ComPtr<IWorkspace> first = Open(u"/data/a.nc");
  dying = first.get();
  first = nullptr;
  ASSERT_TRUE(successor);
  // The address is a fair test of identity because the successor was created while the old
  // object's memory was still in use.
  EXPECT_NE(successor.get(), dying);
  // Both workspaces had the same text, so the late notification has to remove the entry of the
  // dying object and spare the successor's. The reopen below confirms which one is left.
  EXPECT_EQ(platform::LiveWorkspaceCount(), 1u);
  EXPECT_EQ(Open(u"/data/a.nc").get(), successor.get());
  // The hook refers to locals of this body, and successor is released when the body ends, so the
  // hook must be gone by then.
  g_on_destroy = nullptr;
}

using HostObjectsThreads = HostObjects;

TEST_F(HostObjectsThreads, OpensAndLastReleasesOnManyThreadsShareOneRecord) {
  // Every thread opens and drops the same few files, so workspaces die on one thread while
  // another looks them up.
  constexpr int kThreads = 8;
  constexpr int kRounds = 300;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Odd t takes one text and even t the other, so four threads compete for each database and
      // make 4 x 300 = 1200 opens of it.
      const std::u16string database = t % 2 ? u"/data/even.nc" : u"/data/odd.nc";
      for (int i = 0; i < kRounds; ++i) {
        // Declared inside the loop so that its release comes before the next open, which lets a
        // workspace die and be created again many times.
        ComPtr<IWorkspace> workspace;
        if (factory_->Open(Properties(database).get(), workspace.put()) != S_OK || !workspace) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

// The properties given to Setup take precedence: path.nc is passed as well, yet props.nc is
// opened. The path serves when there are no properties.
TEST_F(HostObjects, WorkspaceNameOpensFromItsPropertiesOrItsPath) {
  ComPtr<IWorkspaceNameSetup> setup;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, setup.put()), S_OK);
  ComPtr<IPropertySet> props = Properties(u"/data/props.nc");
  qm::BString path(u"/data/path.nc");
  ASSERT_EQ(setup->Setup(path.get(), props.get(), factory_.get()), S_OK);
  // The name keeps a copy: later changes of the caller's set do not reach it.
  qm::BString key(u"DATABASE");
  props->SetProperty(key.get(), qm::Variant::Text(u"/data/changed.nc"));

  ComPtr<IName> name = setup.As<IName>();
  ComPtr<IUnknown> opened;
  ASSERT_EQ(name->OpenDataset(opened.put()), S_OK);
  ComPtr<IWorkspace> workspace = opened.As<IWorkspace>();
  ASSERT_TRUE(workspace);
  qm::BString opened_path;
  workspace->get_PathName(opened_path.put());
  EXPECT_EQ(opened_path.view(), u"/data/props.nc");
  ComPtr<IWorkspaceFactory> used;
  workspace->get_WorkspaceFactory(used.put());
  EXPECT_EQ(used.get(), factory_.get());

  ComPtr<IWorkspaceName> workspace_name = setup.As<IWorkspaceName>();
  ComPtr<IPropertySet> copy;
  ASSERT_EQ(workspace_name->get_ConnectionProperties(copy.put()), S_OK);
  EXPECT_EQ(Database(copy.get()), u"/data/props.nc");
  // Equal text in a different object: the name hands out a copy, not the caller's set.
  EXPECT_NE(copy.get(), props.get());

  // Without properties and factory: a new factory, "DATABASE" = the path.
  ComPtr<IWorkspaceNameSetup> bare;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, bare.put()), S_OK);
  ASSERT_EQ(bare->Setup(path.get(), nullptr, nullptr), S_OK);
  const long factories = qm::CreationCount(CLSID_NetCDFWorkspaceFactory);
  ComPtr<IUnknown> from_path;
  ASSERT_EQ(bare.As<IName>()->OpenDataset(from_path.put()), S_OK);
  EXPECT_EQ(qm::CreationCount(CLSID_NetCDFWorkspaceFactory) - factories, 1);
  qm::BString from_path_text;
  from_path.As<IWorkspace>()->get_PathName(from_path_text.put());
  EXPECT_EQ(from_path_text.view(), u"/data/path.nc");
  ComPtr<IPropertySet> none;
  EXPECT_EQ(bare.As<IWorkspaceName>()->get_ConnectionProperties(none.put()), S_OK);
  EXPECT_EQ(none.get(), nullptr);

  // A failed open hands out nothing.
  qm::BString missing(u"/data/missing.nc");
  bare->Setup(missing.get(), nullptr, nullptr);
  // from_path held a workspace until now, so the null checked next shows that no old result is
  // left behind.
  EXPECT_EQ(bare.As<IName>()->OpenDataset(from_path.put()), E_FAIL);
  EXPECT_EQ(from_path.get(), nullptr);
}

TEST_F(HostObjects, WorkspaceNameTextsAndNullOuts) {
  ComPtr<IWorkspaceName> name;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, name.put()), S_OK);
  ComPtr<IName> as_name = name.As<IName>();
  qm::BString text(u"NetCDF Workspace = /data/a.nc;"), browse(u"a"), path(u"/data/a.nc");
  as_name->put_NameString(text.get());
  name->put_BrowseName(browse.get());
  name->put_PathName(path.get());
  struct Case {
    const char* label;
    std::function<HRESULT(BSTR*)> get;
    std::u16string expected;
  };
  const Case cases[] = {
      {"name string", [&](BSTR* out) { return as_name->get_NameString(out); }, u"NetCDF Workspace = /data/a.nc;"},
      {"browse name", [&](BSTR* out) { return name->get_BrowseName(out); }, u"a"},
      {"path", [&](BSTR* out) { return name->get_PathName(out); }, u"/data/a.nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    qm::BString got;
    EXPECT_EQ(c.get(got.put()), S_OK);
    EXPECT_EQ(got.view(), c.expected);
    EXPECT_EQ(c.get(nullptr), E_POINTER);
  }
  EXPECT_EQ(name->get_ConnectionProperties(nullptr), E_POINTER);
  EXPECT_EQ(name->get_WorkspaceFactory(nullptr), E_POINTER);
  EXPECT_EQ(as_name->OpenDataset(nullptr), E_POINTER);
}

// Just enough of a dataset to have a name; the rest of the interface answers E_NOTIMPL.
class FakeDataset final : public platform::Object<IDataset> {
 public:
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(u"temperature");
    return S_OK;
  }
  HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Subsets(IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(BSTR, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }
};

TEST_F(HostObjects, DataElementsNameTheirWorkspaceOrObjectAndAreRecorded) {
  platform::ClearRecordedDataElementCalls();
  ComPtr<IDataElementsBuilder> builder;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_DataElementsBuilder, builder.put()), S_OK);
  ComPtr<IWorkspace> workspace = Open(u"/data/a.nc");
  ComPtr<IDataset> dataset = platform::MakeObject<IDataset, FakeDataset>();
  // An object that is no dataset, for the case where the element gets an empty name and the call
  // still succeeds.
  ComPtr<IPropertySet> no_dataset = Properties(u"x");
  struct Case {
    const char* label;
    std::function<HRESULT(IUnknown**)> call;
    std::u16string name;
  };
  const Case cases[] = {
      {"workspace elements",
       [&](IUnknown** out) { return builder->BuildWorkspaceElements(workspace.get(), nullptr, out); }, u"/data/a.nc"},
      {"object with a name", [&](IUnknown** out) { return builder->BuildObjectElement(dataset.get(), nullptr, out); },
       u"temperature"},
      {"object without one",
       [&](IUnknown** out) { return builder->BuildObjectElement(no_dataset.get(), nullptr, out); }, u""},
      {"workspace elements, extended",
       [&](IUnknown** out) { return builder->BuildWorkspaceElementsEx(workspace.get(), nullptr, out); }, u"/data/a.nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IUnknown> element;
    ASSERT_EQ(c.call(element.put()), S_OK);
    ComPtr<IDataElement> data_element = element.As<IDataElement>();
    ASSERT_TRUE(data_element);
    qm::BString name;
    EXPECT_EQ(data_element->get_Name(name.put()), S_OK);
    EXPECT_EQ(name.view(), c.name);
    // This second call fails but is recorded as well, which accounts for the pairs in the expected
    // list.
    EXPECT_EQ(c.call(nullptr), E_POINTER);
  }
  EXPECT_EQ(builder->Reserved3(), E_NOTIMPL);
  EXPECT_EQ(builder->Reserved4(), E_NOTIMPL);
  EXPECT_EQ(builder->Reserved5(), E_NOTIMPL);
  // The numbers follow the order of the calls. Each of the four cases leaves two entries, and both
  // object cases record 2, hence 1, 1, 2, 2, 2, 2, 6, 6. The reserved calls add 3, 4 and 5
  // although they return E_NOTIMPL.
  EXPECT_EQ(platform::RecordedDataElementCalls(), (std::vector<int>{1, 1, 2, 2, 2, 2, 6, 6, 3, 4, 5}));
}

TEST_F(HostObjects, WorkspacePropertyDefaultsAndOwnsItsValue) {
  ComPtr<IWorkspaceProperty> property;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceProperty, property.put()), S_OK);
  VARIANT_BOOL read_only = VARIANT_TRUE, supported = VARIANT_TRUE;
  qm::Variant value = qm::Variant::I4(3);
  EXPECT_EQ(property->get_PropertyValue(&value), S_OK);
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_EQ(property->get_IsReadOnly(&read_only), S_OK);
  EXPECT_EQ(property->get_IsSupported(&supported), S_OK);
  EXPECT_EQ(read_only, VARIANT_FALSE);
  EXPECT_EQ(supported, VARIANT_FALSE);

  property->put_IsReadOnly(VARIANT_TRUE);
  property->put_IsSupported(VARIANT_TRUE);
  {
    // text is destroyed at the end of this block, so reading its value afterwards works only if
    // the property made its own copy.
    qm::Variant text = qm::Variant::Text(u"kept");
    EXPECT_EQ(property->put_PropertyValue(text), S_OK);
  }
  qm::Variant back;
  EXPECT_EQ(property->get_PropertyValue(&back), S_OK);
  ASSERT_EQ(back.vt, VT_BSTR);
  EXPECT_EQ(BstrView(back.bstrVal), u"kept");
  property->get_IsReadOnly(&read_only);
  property->get_IsSupported(&supported);
  EXPECT_EQ(read_only, VARIANT_TRUE);
  EXPECT_EQ(supported, VARIANT_TRUE);
  EXPECT_EQ(property->get_PropertyValue(nullptr), E_POINTER);
  EXPECT_EQ(property->get_IsSupported(nullptr), E_POINTER);
}

// A message is recorded whatever object comes with it, but fills an auxiliary object just when one
// is passed. Of the four, 2073 and 2076 carry aux, 2074 carries null and 2075 an object of another
// kind, which is ignored without an error. So aux ends with two entries, numbered from 0.
TEST_F(HostObjects, MessageServiceRecordsAndFillsTheAuxiliaryObject) {
  platform::ClearRecordedMessages();
  ComPtr<IMessageService> service;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_MessageService, service.put()), S_OK);
  ComPtr<IAuxObject> aux;
  ASSERT_EQ(platform::CreateAuxObject(aux.put()), S_OK);
  qm::BString first(u"nosuchvar"), second(u"other"), third(u"third");
  EXPECT_EQ(service->AddMessage(100, 2073, first.get(), aux.get()), S_OK);
  EXPECT_EQ(service->AddMessage(100, 2074, second.get(), nullptr), S_OK);
  ComPtr<IPropertySet> not_aux = Properties(u"x");
  EXPECT_EQ(service->AddMessage(100, 2075, third.get(), not_aux.get()), S_OK);
  EXPECT_EQ(service->AddMessage(100, 2076, third.get(), aux.get()), S_OK);
  EXPECT_EQ(service->Reserved1(), E_NOTIMPL);

  const std::vector<platform::RecordedMessage> recorded = platform::RecordedMessages();
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(recorded[0].category, 100);
  EXPECT_EQ(recorded[0].code, 2073);
  EXPECT_EQ(recorded[0].text, u"nosuchvar");
  EXPECT_EQ(recorded[2].code, 2075);

  LONG count = 0;
  aux->get_EntryCount(&count);
  ASSERT_EQ(count, 2);
  struct Expected {
    LONG code;
    std::u16string text;
  };
  const Expected entries[] = {{2073, u"nosuchvar"}, {2076, u"third"}};
  for (LONG i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    LONG code = 0;
    qm::BString text;
    EXPECT_EQ(aux->GetEntry(i, &code, text.put()), S_OK);
    EXPECT_EQ(code, entries[i].code);
    EXPECT_EQ(text.view(), entries[i].text);
  }
  // Set to 7 so that the 0 expected after the refused index shows the out value being cleared.
  // With two entries, 2 is the first index past the end.
  LONG code = 7;
  qm::BString text;
  EXPECT_EQ(aux->GetEntry(2, &code, text.put()), E_INVALIDARG);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text.get(), nullptr);
  EXPECT_EQ(aux->GetEntry(0, nullptr, text.put()), E_POINTER);
  platform::ClearRecordedMessages();
}

}  // namespace
