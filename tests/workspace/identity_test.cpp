// The workspace as the host's workspace and dataset: texts, codes, names, lists, and
// deleting or renaming its file.
#include <fstream>
#include <netcdf>

#include <gtest/gtest.h>

#include "host/names.h"
#include "nimbara/testing.h"
#include "server/critical_section_lock.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Checks the workspace object as the host sees it, through several COM interfaces queried from one
// object: what is set through one interface, such as the browse name or a new path, must show
// through the others. Some tests only name a path and need no file there; those that open, delete
// or rename generate files in a TempDir. The two texts here differ in their variable, first or
// second, so a lookup by name tells which file is being read. The last test covers the enumerators
// by themselves.
const char* kOne = "netcdf one { dimensions: x = 1 ; variables: int first(x) ; }";
const char* kTwo = "netcdf two { dimensions: x = 1 ; variables: int second(x) ; }";

TEST(Identity, TextsAndCodesOfANewWorkspace) {
  auto ws = NewWorkspace(u"/data/sample.nc");
  auto workspace = QueryAs<IWorkspace>(ws.get());
  auto dataset = QueryAs<IDataset>(ws.get());
  ASSERT_TRUE(workspace && dataset);

  // Starts at a value that neither call should return, so the 0 below is a real answer.
  LONG type = -1;
  EXPECT_EQ(workspace->get_WorkspaceType(&type), S_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(dataset->get_Type(&type), S_OK);
  EXPECT_EQ(type, 2);
  qm::BString text;
  EXPECT_EQ(dataset->get_Category(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"NetCDF Workspace");
  EXPECT_EQ(dataset->get_Name(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"/data/sample.nc");

  EXPECT_EQ(dataset->get_BrowseName(text.put()), S_OK);
  EXPECT_EQ(text.view(), u"/data/sample.nc");
  dataset->put_BrowseName(Bstr(std::u16string(u"Sample")).get());
  dataset->get_BrowseName(text.put());
  EXPECT_EQ(text.view(), u"Sample");
  // An empty browse name clears the one set before, and the path is shown again.
  dataset->put_BrowseName(Bstr(std::u16string(u"")).get());
  dataset->get_BrowseName(text.put());
  EXPECT_EQ(text.view(), u"/data/sample.nc");

  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_EQ(workspace->IsDirectory(&flag), E_FAIL) << "not connected";
  // The flag was true before the call: even a failed IsDirectory must write false, so a caller
  // that ignores the result reads no stale true.
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(dataset->CanCopy(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(dataset->CanDelete(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(dataset->CanRename(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);

  ComPtr<IWorkspace> none;
  // Unsupported members answer E_NOTIMPL, while asking this workspace for its factory gives
  // E_FAIL.
  EXPECT_EQ(dataset->get_Workspace(none.put()), E_NOTIMPL);
  ComPtr<IPropertySet> no_set;
  EXPECT_EQ(dataset->get_PropertySet(no_set.put()), E_NOTIMPL);
  ComPtr<IDataset> no_copy;
  EXPECT_EQ(dataset->Copy(nullptr, nullptr, no_copy.put()), E_NOTIMPL);
  EXPECT_EQ(workspace->ExecuteSQL(nullptr), E_NOTIMPL);
  ComPtr<IWorkspaceFactory> factory;
  EXPECT_EQ(workspace->get_WorkspaceFactory(factory.put()), E_FAIL);

  // Null out pointers.
  EXPECT_EQ(workspace->get_PathName(nullptr), E_POINTER);
  EXPECT_EQ(dataset->get_Category(nullptr), E_POINTER);
  EXPECT_EQ(dataset->get_FullName(nullptr), E_POINTER);
  EXPECT_EQ(workspace->get_Datasets(1, nullptr), E_POINTER);
}

TEST(Identity, TheQueryOrderAndTheSharedDataElementsInterface) {
  auto ws = NewWorkspace(u"/data/sample.nc");
  ComPtr<IUnknown> a, b;
  ASSERT_EQ(ws->QueryInterface(IWorkspaceDataElements::iid, a.put_void()), S_OK);
  ASSERT_EQ(ws->QueryInterface(IWorkspaceDataElements2::iid, b.put_void()), S_OK);
  // COM promises one fixed pointer per object only for IUnknown. Equal pointers for these two
  // identifiers are a further rule kept here: one interface serves both.
  EXPECT_EQ(a.get(), b.get());
  // One ComPtr<IUnknown> type can hold each of these, since COM interfaces derive from IUnknown;
  // only the answer of the query matters.
  for (const IID* iid : {&IWorkspace::iid, &IWorkspaceConnection::iid, &INetCDFWorkspace::iid, &IMDWorkspace::iid,
                         &IMDWorkspaceImpl::iid, &INetCDFWorkspaceImpl::iid, &IDataset::iid,
                         &IWorkspaceProperties::iid, &ISQLSyntax::iid, &ISupportErrorInfo::iid}) {
    ComPtr<IUnknown> itf;
    EXPECT_EQ(ws->QueryInterface(*iid, itf.put_void()), S_OK) << GuidToNarrowText(*iid);
  }
}

TEST(Identity, DatasetListsAreEmptyForEveryType) {
  auto ws = NewWorkspace(u"/data/sample.nc");
  auto workspace = QueryAs<IWorkspace>(ws.get());
  // Whatever number is asked for, -1 and 100 included, the answer is an enumerator that is empty,
  // not an error or a null list.
  for (LONG type : {-1, 0, 1, 3, 5, 10, 12, 13, 14, 100}) {
    SCOPED_TRACE(type);
    ComPtr<IEnumDataset> datasets;
    ASSERT_EQ(workspace->get_Datasets(type, datasets.put()), S_OK);
    ComPtr<IDataset> item;
    EXPECT_EQ(datasets->Next(item.put()), S_FALSE);
    EXPECT_EQ(item.get(), nullptr);
    ComPtr<IEnumDatasetName> names;
    ASSERT_EQ(workspace->get_DatasetNames(type, names.put()), S_OK);
    ComPtr<IDatasetName> name;
    EXPECT_EQ(names->Next(name.put()), S_FALSE);
  }
  ComPtr<IEnumDataset> subsets;
  ASSERT_EQ(QueryAs<IDataset>(ws.get())->get_Subsets(subsets.put()), S_OK);
  ComPtr<IDataset> item;
  EXPECT_EQ(subsets->Next(item.put()), S_FALSE);
}

TEST(Identity, TheFullNameIsAWorkspaceNameThatOpensThisWorkspace) {
  TempDir dir;
  Ncgen(kOne, dir / "one.nc");
  ComPtr<IWorkspaceFactory> factory;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put()), S_OK);
  ComPtr<IWorkspace> opened;
  // Opened through the factory, and kept alive by this pointer, so that opening the name below can
  // find the workspace already in use.
  ASSERT_EQ(factory->Open(DatabaseProperties(qm::Utf8ToUtf16((dir / "one.nc").string())).get(), opened.put()), S_OK);
  auto dataset = QueryAs<IDataset>(opened.get());
  // Set before the name is taken, because the name object is expected to carry the browse name
  // along.
  dataset->put_BrowseName(Bstr(std::u16string(u"One")).get());

  ComPtr<IName> name;
  ASSERT_EQ(dataset->get_FullName(name.put()), S_OK);
  qm::BString text;
  name->get_NameString(text.put());
  // The category text, an equals sign, the path and a closing semicolon make up the name string.
  EXPECT_EQ(text.ToUtf8(), "NetCDF Workspace = " + (dir / "one.nc").string() + ";");
  auto workspace_name = name.As<IWorkspaceName>();
  ASSERT_TRUE(workspace_name);
  workspace_name->get_BrowseName(text.put());
  EXPECT_EQ(text.view(), u"One");

  ComPtr<IUnknown> again;
  ASSERT_EQ(name->OpenDataset(again.put()), S_OK);
  // Both sides are asked for IUnknown first, as only that pointer identifies a COM object; other
  // interface pointers may differ for the same object.
  EXPECT_EQ(QueryAs<IUnknown>(again.get()).get(), QueryAs<IUnknown>(opened.get()).get()) << "the live workspace";
}

TEST(Identity, TwoConstraintsOnOneAddressAreTwoWorkspaces) {
  TempDir dir;
  Ncgen(kOne, dir / "one.nc");
  // The opener ignores the address and opens the local file, so no network is needed and the
  // content is the same each time. Whether two opens share a workspace then depends on the address
  // text alone.
  vexo::testing::SetFileOpenerForTesting([&](const std::string&) {
    return std::make_unique<netCDF::NcFile>((dir / "one.nc").string(), netCDF::NcFile::read);
  });
  ComPtr<IWorkspaceFactory> factory;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put()), S_OK);
  ComPtr<IWorkspace> a, b, a_again;
  // The addresses differ only in the last digit of the constraint. Since a is still held when its
  // address is opened again, the third open must return the same object, not a new one.
  ASSERT_EQ(factory->Open(DatabaseProperties(u"http://data.invalid/x.nc?first[0:1:0]").get(), a.put()), S_OK);
  ASSERT_EQ(factory->Open(DatabaseProperties(u"http://data.invalid/x.nc?first[0:1:1]").get(), b.put()), S_OK);
  ASSERT_EQ(factory->Open(DatabaseProperties(u"http://data.invalid/x.nc?first[0:1:0]").get(), a_again.put()), S_OK);
  // Put back once the opens are done: the lambda refers to dir, which ends with this test.
  vexo::testing::SetFileOpenerForTesting(nullptr);
  EXPECT_NE(QueryAs<IUnknown>(a.get()).get(), QueryAs<IUnknown>(b.get()).get());
  EXPECT_EQ(QueryAs<IUnknown>(a.get()).get(), QueryAs<IUnknown>(a_again.get()).get());
}

TEST(Identity, DeleteDisconnectsAndRemovesTheFile) {
  TempDir dir;
  Ncgen(kOne, dir / "one.nc");
  auto ws = Connected(dir / "one.nc");
  EXPECT_EQ(QueryAs<IDataset>(ws.get())->Delete(), S_OK);
  EXPECT_FALSE(fs::exists(dir / "one.nc"));
  VARIANT_BOOL connected = VARIANT_TRUE;
  ws->IsConnected(&connected);
  EXPECT_EQ(connected, VARIANT_FALSE);
  EXPECT_EQ(vexo::testing::ListingFile(ws.get()), nullptr) << "no file left open";
  // With the file gone, a second Delete fails instead of passing as already done.
  EXPECT_EQ(QueryAs<IDataset>(ws.get())->Delete(), E_FAIL) << "nothing to delete";
}

TEST(Identity, RenameMovesTheFileAndLaterQueriesReadTheRenamedFile) {
  TempDir dir;
  Ncgen(kOne, dir / "one.nc");
  Ncgen(kTwo, dir / "two.nc");
  fs::create_directory(dir / "elsewhere");
  auto ws = Connected(dir / "one.nc");
  auto dataset = QueryAs<IDataset>(ws.get());
  // The target is in another directory, so the rename has to move the file and not just change its
  // last name part.
  const std::string target = (dir / "elsewhere" / "renamed.nc").string();
  ASSERT_EQ(dataset->Rename(Bstr(target).get()), S_OK);
  EXPECT_TRUE(fs::exists(target));
  EXPECT_FALSE(fs::exists(dir / "one.nc"));
  EXPECT_EQ(PathOf(ws.get()), target);
  ComPtr<IPropertySet> properties;
  QueryAs<IWorkspace>(ws.get())->get_ConnectionProperties(properties.put());
  qm::Variant database;
  properties->GetProperty(Bstr(std::u16string(u"DATABASE")).get(), &database);
  // The connection properties must follow the rename too, or a workspace opened from them would
  // look at the old place.
  EXPECT_EQ(Utf8(database.bstrVal), target);

  // A file now at the old place is not what the workspace reads.
  fs::copy_file(dir / "two.nc", dir / "one.nc");
  // Connects while another file sits at the old path, so a path remembered from before the rename
  // would open the wrong one.
  ASSERT_EQ(ws->Connect(), S_OK);
  {
    // Holds the netCDF access lock for the whole block, so it covers both the lookup and the use
    // of the variable it returns.
    vexo::CriticalSectionLock lock(*vexo::testing::Lock("NetCDFAccessLock"));
    // Only the renamed file has the variable first; the copy at the old path has second.
    EXPECT_FALSE(vexo::testing::LookupVariable(ws.get(), u"first").isNull());
  }
  EXPECT_EQ(dataset->Rename(nullptr), E_POINTER);
  EXPECT_EQ(dataset->Rename(Bstr((dir / "missing" / "x.nc").string()).get()), E_FAIL);
  // A rename that fails, here because the target directory does not exist, leaves the path as it
  // was.
  EXPECT_EQ(PathOf(ws.get()), target);
}

TEST(Enumerators, SimpleEmptyAndStringEnumerators) {
  TempDir dir;
  Ncgen(kOne, dir / "one.nc");
  auto a = QueryAs<IDataset>(NewWorkspace(u"/a.nc").get());
  auto b = QueryAs<IDataset>(NewWorkspace(u"/b.nc").get());
  // Attach takes over the reference the maker returns without adding one, so the enumerator is
  // released once.
  auto datasets = ComPtr<IEnumDataset>::Attach(vexo::testing::MakeDatasetEnumerator({a.get(), b.get()}));
  // The second pass shows that Reset after the end starts again at the first item.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ComPtr<IDataset> item;
    ASSERT_EQ(datasets->Next(item.put()), S_OK);
    EXPECT_EQ(item.get(), a.get());
    ASSERT_EQ(datasets->Next(item.put()), S_OK);
    EXPECT_EQ(item.get(), b.get());
    EXPECT_EQ(datasets->Next(item.put()), S_FALSE);
    EXPECT_EQ(item.get(), nullptr);
    EXPECT_EQ(datasets->Reset(), S_OK);
  }
  EXPECT_EQ(datasets->Next(nullptr), E_POINTER);

  auto empty = ComPtr<IEnumRelationshipClass>::Attach(vexo::testing::MakeEmptyRelationshipEnumerator());
  EXPECT_EQ(empty->Next(nullptr), E_POINTER);
  // A non-null start value proves that Next writes null at the end. It is a raw pointer because a
  // smart pointer would try to release this made-up address.
  IRelationshipClass* nothing = reinterpret_cast<IRelationshipClass*>(0x1);
  EXPECT_EQ(empty->Next(&nothing), S_FALSE);
  EXPECT_EQ(nothing, nullptr);

  auto strings = ComPtr<IEnumBSTR>::Attach(vexo::testing::MakeStringEnumerator({u"alpha", u"beta"}));
  BSTR first = nullptr;
  ASSERT_EQ(strings->Next(&first), S_OK);
  SysFreeString(first);  // a copy: the enumerator's own text stays
  strings->Reset();
  qm::BString again;
  ASSERT_EQ(strings->Next(again.put()), S_OK);
  // The caller freed the first text before the reset. Reading alpha again shows that each Next
  // hands out a string of its own.
  EXPECT_EQ(again.view(), u"alpha");
  ASSERT_EQ(strings->Next(again.put()), S_OK);
  EXPECT_EQ(again.view(), u"beta");
  EXPECT_EQ(strings->Next(again.put()), S_FALSE);
  EXPECT_EQ(again.get(), nullptr);
}

}  // namespace
