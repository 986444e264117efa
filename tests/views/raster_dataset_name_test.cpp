// NetCDFRasterDatasetName through its COM surface: its interfaces, texts, the variable text and
// its split, the view envelope and flag, the plain copy for the host, persistence answers,
// opening, and the cache of the file's times, size and mode with its refresh rules.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "host/dataset_file_stat.h"
#include "host/geometry.h"
#include "host/metadata.h"
#include "host/native_type.h"
#include "host/persist.h"
#include "host/raster_dataset.h"
#include "view_fixture.h"

namespace {

using namespace nimbara::test;

// The check is an EXPECT because a function that returns a value can't use gtest's ASSERT macros,
// which expand to a bare return. A failed create is therefore reported here, while the calling
// test runs on with the pointer it got.
ComPtr<IUnknown> NewName() {
  ComPtr<IUnknown> name;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_NetCDFRasterDatasetName, name.put()), S_OK);
  return name;
}

// COM guarantees that asking one object for IUnknown gives the same pointer every time, whichever
// interface is asked. Two pointers of different interface types can differ in address and still
// belong to one object, so tests compare objects through this helper instead of comparing the
// pointers directly.
ComPtr<IUnknown> Identity(IUnknown* object) { return QueryAs<IUnknown>(object); }

TEST(RasterDatasetName, AnswersEveryInterfaceOfItsClassOnOneObject) {
  auto name = NewName();
  const struct {
    const char* label;
    IID iid;
  } interfaces[] = {
      {"IName", IName::iid},
      {"IDatasetName", IDatasetName::iid},
      {"IPersistStream", IPersistStream::iid},
      {"IPersist", IPersist::iid},
      {"IMDDatasetView", IMDDatasetView::iid},
      {"IMDRasterDatasetView", IMDRasterDatasetView::iid},
      {"IMDRasterDatasetViewImpl", IMDRasterDatasetViewImpl::iid},
      {"IRasterDatasetName", IRasterDatasetName::iid},
      {"IRasterDatasetNameImpl", IRasterDatasetNameImpl::iid},
      {"IMetadata", IMetadata::iid},
      {"IMetadataEdit", IMetadataEdit::iid},
      {"INativeTypeInfo", INativeTypeInfo::iid},
      {"IDatasetNameFileStat3", IDatasetNameFileStat3::iid},
      {"IDatasetNameFileStat2", IDatasetNameFileStat2::iid},
      {"IDatasetNameFileStat", IDatasetNameFileStat::iid},
      {"IDatasetNameFileSize", IDatasetNameFileSize::iid},
      {"IDocumentVersionSupport", IDocumentVersionSupport::iid},
      {"IClassID (the framework's)", make_guid("{9F9650F1-5F49-4041-BA0F-D10BAFF1D7BC}")},
  };
  for (const auto& row : interfaces) {
    SCOPED_TRACE(row.label);
    ComPtr<IUnknown> itf;
    ASSERT_EQ(name->QueryInterface(row.iid, itf.put_void()), S_OK);
    // The pointer kept from creation must itself be the object's IUnknown identity for this
    // comparison to hold.
    EXPECT_EQ(Identity(itf.get()).get(), name.get()) << "one object behind every interface";
  }
  // One sub-object serves the persistence pair and the three file-stat generations.
  void* persist = nullptr;
  // Raw void pointers keep the exact addresses that QueryInterface hands out, which is what this
  // part compares. Each successful query adds a reference that no smart pointer owns here, so each
  // must be released by hand. The cast back from void* works because a COM interface begins with
  // the IUnknown methods.
  void* persist_stream = nullptr;
  name->QueryInterface(IPersist::iid, &persist);
  name->QueryInterface(IPersistStream::iid, &persist_stream);
  EXPECT_EQ(persist, persist_stream);
  static_cast<IUnknown*>(persist)->Release();
  static_cast<IUnknown*>(persist_stream)->Release();
  void* stat[3] = {};
  name->QueryInterface(IDatasetNameFileStat::iid, &stat[0]);
  name->QueryInterface(IDatasetNameFileStat2::iid, &stat[1]);
  name->QueryInterface(IDatasetNameFileStat3::iid, &stat[2]);
  EXPECT_EQ(stat[0], stat[2]);
  EXPECT_EQ(stat[1], stat[2]);
  for (void* p : stat) static_cast<IUnknown*>(p)->Release();

  // The set is also fixed from the other side: error info, automation and the feature class and
  // table views must be refused, so that a host asking for them can tell this name from the other
  // kinds.
  for (const IID& absent : {ISupportErrorInfo::iid, IDispatch::iid, IMDFeatureClassView::iid, IMDTableView::iid}) {
    ComPtr<IUnknown> none;
    EXPECT_EQ(name->QueryInterface(absent, none.put_void()), E_NOINTERFACE);
    EXPECT_EQ(none.get(), nullptr);
  }
}

TEST(RasterDatasetName, TextsAreKeptAndHandedOutAsNewStrings) {
  auto name = NewName();
  auto dataset_name = name.As<IDatasetName>();
  auto as_name = name.As<IName>();
  auto view = name.As<IMDRasterDatasetView>();
  auto impl = name.As<IRasterDatasetNameImpl>();
  using Getter = std::function<HRESULT(BSTR*)>;
  using Setter = std::function<HRESULT(BSTR)>;
  // Each row pairs a getter with its setter, so one loop puts all seven texts through the same
  // contract. The lambdas capture the interface pointers above by reference, so those must stay
  // alive as long as the table is used.
  const struct {
    const char* label;
    Getter get;
    Setter put;
  } texts[] = {
      {"view name", [&](BSTR* t) { return dataset_name->get_Name(t); }, [&](BSTR t) { return dataset_name->put_Name(t); }},
      {"category", [&](BSTR* t) { return dataset_name->get_Category(t); },
       [&](BSTR t) { return dataset_name->put_Category(t); }},
      {"name string", [&](BSTR* t) { return as_name->get_NameString(t); },
       [&](BSTR t) { return as_name->put_NameString(t); }},
      {"x dimension", [&](BSTR* t) { return view->get_XDimension(t); }, [&](BSTR t) { return view->put_XDimension(t); }},
      {"y dimension", [&](BSTR* t) { return view->get_YDimension(t); }, [&](BSTR t) { return view->put_YDimension(t); }},
      {"band dimension", [&](BSTR* t) { return view->get_BandDimension(t); },
       [&](BSTR t) { return view->put_BandDimension(t); }},
      {"implementation text", [&](BSTR* t) { return impl->get_NameImplText(t); },
       [&](BSTR t) { return impl->put_NameImplText(t); }},
  };
  // All rows work on one object, and each text is read before it is written. If two texts shared
  // storage, the later row would find the string put by the earlier one instead of an empty text.
  for (const auto& row : texts) {
    SCOPED_TRACE(row.label);
    qm::BString text;
    ASSERT_EQ(row.get(text.put()), S_OK);
    EXPECT_NE(text.get(), nullptr) << "an empty text is still a string";
    EXPECT_TRUE(text.IsEmpty());
    qm::BString given(u"Ünïcode text");
    ASSERT_EQ(row.put(given.get()), S_OK);
    ASSERT_EQ(row.get(text.put()), S_OK);
    EXPECT_EQ(text.view(), u"Ünïcode text");
    // A BSTR passed in stays the caller's and one handed out becomes the caller's to free. Equal
    // pointers would mean that two owners free the same string.
    EXPECT_NE(text.get(), given.get()) << "a copy";
    EXPECT_EQ(row.get(nullptr), E_POINTER);
  }
  EXPECT_EQ(as_name->put_NameString(nullptr), E_POINTER);

  LONG type = 0;
  EXPECT_EQ(dataset_name->get_Type(&type), S_OK);
  EXPECT_EQ(type, 12);
  EXPECT_EQ(dataset_name->get_Type(nullptr), E_POINTER);
}

// Blank, tab and equals sign all separate tokens, and leading ones are skipped. In " \t=sst" the
// first three characters are passed over and the token runs to the end, giving "sst"; in "sst = 1"
// it stops at the first blank. Text made of separators alone yields an empty variable, not an
// error.
TEST(RasterDatasetName, TheVariableIsTheFirstTokenOfTheVariableText) {
  const struct {
    const char* label;
    std::u16string text;
    std::u16string variable;
  } rows[] = {
      {"a tab and more", u"precip\tmm", u"precip"},
      {"an equals sign and the extent mode", u"sst = 1", u"sst"},
      {"no blanks around the equals sign", u"sst=1", u"sst"},
      {"a blank", u"sst 1", u"sst"},
      {"separators first", u" \t=sst", u"sst"},
      {"the name alone", u"sst", u"sst"},
      {"only separators", u" = ", u""},
      {"empty", u"", u""},
  };
  // One name serves all rows, so each put must replace the text before it. The last row shows that
  // an empty text clears the " = " left by the row above.
  auto name = NewName();
  auto view = name.As<IMDRasterDatasetView>();
  auto impl = name.As<IMDRasterDatasetViewImpl>();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The temporary string is gone at the end of this statement, so the reads below work only if
    // the name has made its own copy.
    ASSERT_EQ(view->put_Variable(Bstr(row.text).get()), S_OK);
    qm::BString variable, whole;
    ASSERT_EQ(view->get_Variable(variable.put()), S_OK);
    EXPECT_EQ(variable.view(), row.variable);
    ASSERT_EQ(impl->get_VariableText(whole.put()), S_OK);
    EXPECT_EQ(whole.view(), row.text) << "the whole text, separators included";
  }
  EXPECT_EQ(view->get_Variable(nullptr), E_POINTER);
  EXPECT_EQ(impl->get_VariableText(nullptr), E_POINTER);
}

TEST(RasterDatasetName, ViewEnvelopeAndViewFlag) {
  auto name = NewName();
  auto impl = name.As<IMDRasterDatasetViewImpl>();
  ComPtr<IUnknown> got;
  ASSERT_EQ(impl->get_ViewObject(got.put()), S_OK);
  EXPECT_EQ(got.get(), nullptr) << "no envelope yet";
  EXPECT_EQ(impl->get_ViewObject(nullptr), E_POINTER);

  ComPtr<IEnvelope> envelope;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Envelope, envelope.put()), S_OK);
  envelope->PutCoords(1, 2, 3, 4);
  ASSERT_EQ(impl->putref_ViewObject(envelope.get()), S_OK);
  ASSERT_EQ(impl->get_ViewObject(got.put()), S_OK);
  // The getter returns an IUnknown and the test holds an IEnvelope, so both go through Identity
  // before they are compared.
  EXPECT_EQ(Identity(got.get()).get(), Identity(envelope.get()).get()) << "the envelope itself, not a copy";
  EXPECT_EQ(impl->putref_ViewObject(nullptr), S_OK);
  ASSERT_EQ(impl->get_ViewObject(got.put()), S_OK);
  EXPECT_EQ(Identity(got.get()).get(), Identity(envelope.get()).get()) << "null keeps the envelope set before";
  // The two ways of passing no envelope differ: null is ignored, while an object of another kind
  // clears what was stored. Both return S_OK, so a caller can't tell from the result which one
  // happened.
  ASSERT_EQ(impl->putref_ViewObject(StringList({u"no envelope"}).get()), S_OK);
  ASSERT_EQ(impl->get_ViewObject(got.put()), S_OK);
  EXPECT_EQ(got.get(), nullptr) << "an object that is no envelope replaces it with nothing";

  // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that returns S_OK without
  // writing the flag fails the comparison.
  VARIANT_BOOL flag = 5;
  ASSERT_EQ(impl->get_ViewFlag(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  ASSERT_EQ(impl->put_ViewFlag(VARIANT_TRUE), S_OK);
  ASSERT_EQ(impl->get_ViewFlag(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(impl->get_ViewFlag(nullptr), E_POINTER);
}

TEST(RasterDatasetName, PersistenceVersionsAndMetadataAnswers) {
  auto name = NewName();
  auto persist = name.As<IPersistStream>();
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_NetCDFRasterDatasetName);
  EXPECT_EQ(persist->GetClassID(nullptr), E_POINTER);
  // By the IPersistStream contract S_OK means changed since the last save and S_FALSE means
  // unchanged, so even a new name reports that it needs saving.
  EXPECT_EQ(persist->IsDirty(), S_OK);
  ULARGE_INTEGER size{12345};
  EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, 0u) << "a defined value";
  EXPECT_EQ(persist->GetSizeMax(nullptr), E_POINTER);

  auto versions = name.As<IDocumentVersionSupport>();
  // The limit lies between 1 and 2: every version tried below it, zero and negative ones included,
  // is unsupported, yet the call itself still succeeds.
  const struct {
    LONG version;
    VARIANT_BOOL supported;
  } rows[] = {{-1, VARIANT_FALSE}, {0, VARIANT_FALSE}, {1, VARIANT_FALSE}, {2, VARIANT_TRUE}, {3, VARIANT_TRUE}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.version);
    VARIANT_BOOL supported = 5;
    EXPECT_EQ(versions->SupportsDocumentVersion(row.version, &supported), S_OK);
    EXPECT_EQ(supported, row.supported);
    // The pointer starts out holding the name, so the null seen after the call is not merely its
    // initial value.
    ComPtr<IUnknown> object = name;
    EXPECT_EQ(versions->GetSupportedObject(row.version, object.put()), S_OK);
    EXPECT_EQ(object.get(), nullptr) << "no conversion is offered";
  }
  EXPECT_EQ(versions->SupportsDocumentVersion(2, nullptr), E_POINTER);
  EXPECT_EQ(versions->GetSupportedObject(2, nullptr), E_POINTER);

  // The metadata interfaces can be queried but do no work. get_Metadata still checks its out
  // pointer first, so null gives E_POINTER and not E_NOTIMPL; put_Metadata gives E_NOTIMPL even
  // for null.
  auto metadata = name.As<IMetadata>();
  ComPtr<IPropertySet> set;
  EXPECT_EQ(metadata->get_Metadata(set.put()), E_NOTIMPL);
  EXPECT_EQ(set.get(), nullptr);
  EXPECT_EQ(metadata->get_Metadata(nullptr), E_POINTER);
  EXPECT_EQ(metadata->put_Metadata(nullptr), E_NOTIMPL);
  EXPECT_EQ(metadata->Synchronize(0, 0), E_NOTIMPL);
  VARIANT_BOOL can = 5;
  EXPECT_EQ(name.As<IMetadataEdit>()->get_CanEditMetadata(&can), S_OK);
  EXPECT_EQ(can, VARIANT_FALSE);

  auto impl = name.As<IRasterDatasetNameImpl>();
  EXPECT_EQ(impl->Reserved4(), S_OK);
  EXPECT_EQ(impl->Reserved5(), S_OK);
  LONG value = 0;
  EXPECT_EQ(impl->Reserved6(&value), S_OK);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(impl->Reserved6(nullptr), E_POINTER);
}

TEST(RasterDatasetName, WorkspaceNameIsKeptAsGiven) {
  auto name = NewName();
  auto dataset_name = name.As<IDatasetName>();
  ComPtr<IWorkspaceName> got;
  ASSERT_EQ(dataset_name->get_WorkspaceName(got.put()), S_OK);
  EXPECT_EQ(got.get(), nullptr);
  EXPECT_EQ(dataset_name->get_WorkspaceName(nullptr), E_POINTER);
  ComPtr<IWorkspaceName> workspace;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, workspace.put()), S_OK);
  ASSERT_EQ(dataset_name->putref_WorkspaceName(workspace.get()), S_OK);
  ASSERT_EQ(dataset_name->get_WorkspaceName(got.put()), S_OK);
  EXPECT_EQ(got.get(), workspace.get());
  // Null clears the workspace name here, unlike putref_ViewObject, where null leaves the stored
  // envelope in place.
  ASSERT_EQ(dataset_name->putref_WorkspaceName(nullptr), S_OK);
  ASSERT_EQ(dataset_name->get_WorkspaceName(got.put()), S_OK);
  EXPECT_EQ(got.get(), nullptr);
}

TEST(RasterDatasetName, OpeningHandsOutTheRasterAndLeavesTheWorkspaceDisconnected) {
  TempDir dir;
  Ncgen("netcdf t { dimensions: y = 2 ; x = 3 ; variables: float v(y, x) ; }", dir / "t.nc");
  OpenedFile file = OpenThroughFactory(dir / "t.nc");
  ASSERT_TRUE(file.name);

  auto unnamed = NewName();
  ComPtr<IUnknown> dataset;
  EXPECT_EQ(unnamed.As<IName>()->OpenDataset(dataset.put()), E_FAIL) << "no workspace name";
  EXPECT_EQ(dataset.get(), nullptr);
  // This name has no workspace name either, so E_POINTER instead of E_FAIL shows that the out
  // pointer is checked before the workspace.
  EXPECT_EQ(unnamed.As<IName>()->OpenDataset(nullptr), E_POINTER);

  auto raster = RasterName(file.name.get(), u"v", u"x", u"y");
  auto as_name = raster.As<IName>();
  EXPECT_EQ(as_name->OpenDataset(dataset.put()), S_OK);
  EXPECT_TRUE(QueryAs<IRasterDataset>(dataset.get())) << "a raster dataset";
  // The result of IsConnected is not checked, so the flag starts as VARIANT_TRUE: a call that
  // wrote nothing would then fail the expectation below.
  VARIANT_BOOL connected = VARIANT_TRUE;
  QueryAs<IWorkspaceConnection>(file.workspace.get())->IsConnected(&connected);
  EXPECT_EQ(connected, VARIANT_FALSE) << "the open disconnects the workspace whatever the outcome";

  // The sentinel's address only supplies a non-null start value and is not dereferenced. It shows
  // that the call sets the out pointer to null even when it returns an error.
  int sentinel = 0;
  auto* type = reinterpret_cast<INativeType*>(&sentinel);  // the host's type has no declaration here
  EXPECT_EQ(raster.As<INativeTypeInfo>()->get_NativeType(&type), E_NOTIMPL) << "the dataset's answer";
  EXPECT_EQ(type, nullptr);
  EXPECT_EQ(raster.As<INativeTypeInfo>()->get_NativeType(nullptr), E_POINTER);
  EXPECT_EQ(raster.As<IDatasetName>()->get_SubsetNames(nullptr), E_POINTER);
}

// The variable has a time dimension beside x and y, so the two Select calls name a dimension that
// the file really had. Their E_FAIL then comes from the workspace that can't be opened, not from
// an unknown dimension.
TEST(RasterDatasetName, AViewWhoseWorkspaceDoesNotOpenFails) {
  TempDir dir;
  Ncgen("netcdf t { dimensions: time = 2 ; y = 2 ; x = 3 ; variables: float v(time, y, x) ; }", dir / "t.nc");
  ComPtr<IWorkspaceName> workspace;
  {
    // The inner scope ends the opened file's lifetime before the file is removed. Only the
    // workspace name is carried out of it, so what follows has to open the workspace anew.
    OpenedFile file = OpenThroughFactory(dir / "t.nc");
    ASSERT_TRUE(file.name);
    workspace = file.name;
  }
  fs::remove(dir / "t.nc");
  auto raster = RasterName(workspace.get(), u"v", u"x", u"y");
  ComPtr<IUnknown> dataset;
  EXPECT_EQ(raster.As<IName>()->OpenDataset(dataset.put()), E_FAIL);
  EXPECT_EQ(dataset.get(), nullptr);
  int sentinel = 0;
  auto* type = reinterpret_cast<INativeType*>(&sentinel);
  // The result separates two cases: E_FAIL means the dataset could not be opened, while the
  // E_NOTIMPL in the test above is the opened dataset's own answer passed on.
  EXPECT_EQ(raster.As<INativeTypeInfo>()->get_NativeType(&type), E_FAIL);
  EXPECT_EQ(type, nullptr);
  auto view = raster.As<IMDDatasetView>();
  EXPECT_EQ(view->SelectDimensionIndex(Bstr(u"time").get(), 1), E_FAIL);
  EXPECT_EQ(view->SelectDimensionValue(Bstr(u"time").get(), qm::Variant::R8(1.0)), E_FAIL);
}

// The workspace name has no path, so the copy must be made without opening anything. Name,
// category, name string, implementation text and workspace name carry over; the variable and
// dimensions have no place in the result, which lacks the view interface.
TEST(RasterDatasetName, PlainRasterDatasetNameCopiesTheNameButNotTheView) {
  ComPtr<IWorkspaceName> workspace;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, workspace.put()), S_OK);
  auto raster = RasterName(workspace.get(), u"sst", u"lon", u"lat");
  auto name = raster.As<IDatasetName>();
  name->put_Name(Bstr(u"view1").get());
  name->put_Category(Bstr(u"NetCDF Raster Dataset").get());
  raster.As<IName>()->put_NameString(Bstr(u"NetCDF Raster: Workspace = a.nc; RasterDataset = view1;").get());
  raster.As<IRasterDatasetNameImpl>()->put_NameImplText(Bstr(u"impl").get());

  ComPtr<IName> plain;
  ASSERT_EQ(raster.As<IRasterDatasetNameImpl>()->MakePlainRasterDatasetName(plain.put()), S_OK);
  ASSERT_TRUE(plain);
  auto plain_name = plain.As<IDatasetName>();
  // The getters' results are not checked. The four expected texts all differ, so one left over
  // from the getter before would not pass.
  qm::BString text;
  plain_name->get_Name(text.put());
  EXPECT_EQ(text.view(), u"view1");
  plain_name->get_Category(text.put());
  EXPECT_EQ(text.view(), u"NetCDF Raster Dataset");
  plain->get_NameString(text.put());
  EXPECT_EQ(text.view(), u"NetCDF Raster: Workspace = a.nc; RasterDataset = view1;");
  plain.As<IRasterDatasetNameImpl>()->get_NameImplText(text.put());
  EXPECT_EQ(text.view(), u"impl");
  ComPtr<IWorkspaceName> plain_workspace;
  plain_name->get_WorkspaceName(plain_workspace.put());
  EXPECT_EQ(plain_workspace.get(), workspace.get());
  LONG mode = -5;
  plain.As<IRasterDatasetNameMode>()->get_Mode(&mode);
  EXPECT_EQ(mode, 0);
  EXPECT_FALSE(plain.As<IMDRasterDatasetView>()) << "the host's own name, without the view";

  EXPECT_EQ(raster.As<IRasterDatasetNameImpl>()->MakePlainRasterDatasetName(nullptr), E_POINTER);
  // The injected E_OUTOFMEMORY reaches the caller as E_FAIL, so the cause of a failed create is
  // not passed on. Only an EXPECT stands between injecting and clearing, because an ASSERT could
  // return early and leave the failure set for whatever runs next.
  qm::InjectCreateFailure(CLSID_RasterDatasetName, E_OUTOFMEMORY);
  ComPtr<IName> none;
  EXPECT_EQ(raster.As<IRasterDatasetNameImpl>()->MakePlainRasterDatasetName(none.put()), E_FAIL);
  qm::ClearInjectedFailures();
  EXPECT_EQ(none.get(), nullptr);
}

// ---- the file-stat cache ------------------------------------------------------------------------

class RasterNameFileStat : public ::testing::Test {
 protected:
  // Modification and access time are given different values so that the two kinds can't be mixed
  // up unnoticed. They are set after the write, which would otherwise replace the modification
  // time. The ten bytes are not NetCDF data: these tests read the file's status and don't open the
  // dataset.
  void SetUp() override {
    file_ = dir_ / "view.nc";
    Write(file_, "0123456789");
    SetTimes(file_, 1000000000, 1200000000);
    ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, workspace_.put()), S_OK);
    // The workspace name's path is a directory; the name's view name is a file in it.
    workspace_->put_PathName(Bstr(dir_.path().string()).get());
    raster_ = RasterName(workspace_.get(), u"v", u"x", u"y");
    raster_.As<IDatasetName>()->put_Name(Bstr(u"view.nc").get());
    stat_ = raster_.As<IDatasetNameFileStat3>();
    ASSERT_TRUE(stat_);
  }

  // The stream is a temporary, so it is flushed and closed when the statement ends and the size on
  // disk is right for the next call. Opening it truncates the file, so a shorter text makes the
  // file smaller.
  static void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  static void SetTimes(const fs::path& path, time_t modified, time_t accessed) {
    // utimensat takes the access time first and the modification time second, the reverse of this
    // helper's parameters.
    struct timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  // The status change time can't be set through utimensat; the system moves it whenever the file
  // changes. Tests therefore read the real value and compare with that instead of a constant.
  static int64_t StatusChange(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ctim.tv_sec;
  }
  // This and the two helpers below go through the cache: a call may read the file and store what
  // it finds, so where a test places them matters.
  LONGLONG Time64(LONG kind) {
    LONGLONG time = 0;
    EXPECT_EQ(stat_->get_FileTime64(kind, &time), S_OK);
    return time;
  }
  LONGLONG Size64() {
    LONGLONG size = 0;
    EXPECT_EQ(stat_->get_FileSize64(&size), S_OK);
    return size;
  }
  LONG Mode() {
    LONG mode = 0;
    EXPECT_EQ(stat_->get_FileMode(&mode), S_OK);
    return mode;
  }

  // Members are destroyed in reverse order, so the names are released before the directory object
  // goes.
  TempDir dir_;
  fs::path file_;
  ComPtr<IWorkspaceName> workspace_;
  ComPtr<IMDRasterDatasetView> raster_;
  ComPtr<IDatasetNameFileStat3> stat_;
};

TEST_F(RasterNameFileStat, TimesSizeAndModeOfTheViewsFile) {
  EXPECT_EQ(Time64(0), 1000000000) << "kind 0: the last modification";
  EXPECT_EQ(Time64(1), 1200000000) << "kind 1: the last access";
  EXPECT_EQ(Time64(2), StatusChange(file_)) << "kind 2: the last status change";
  // A kind outside 0 to 2 is no error: the call returns S_OK with 0, which differs from the -1
  // that stands for an unknown time.
  EXPECT_EQ(Time64(3), 0) << "another kind";
  EXPECT_EQ(Time64(-1), 0);
  ULONG low = 0;
  EXPECT_EQ(stat_->get_FileTime(0, &low), S_OK);
  EXPECT_EQ(low, 1000000000u);
  EXPECT_EQ(Size64(), 10);
  ULONG size = 0;
  EXPECT_EQ(stat_->get_FileSize(&size), S_OK);
  EXPECT_EQ(size, 10u);
  LONGLONG through_size = 0;
  EXPECT_EQ(raster_.As<IDatasetNameFileSize>()->get_FileSize64(&through_size), S_OK);
  EXPECT_EQ(through_size, 10);
  // The mode is a sum of 4 for reading and 2 for writing, so a read-only file gives 4.
  EXPECT_EQ(Mode(), 6) << "read and write";

  // The unary plus turns each captureless lambda into a plain function pointer. Without it every
  // lambda would have a type of its own and the braced list could not be deduced.
  for (auto* null_out : {+[](IDatasetNameFileStat3* s) { return s->get_FileTime(0, nullptr); },
                         +[](IDatasetNameFileStat3* s) { return s->get_FileTime64(0, nullptr); },
                         +[](IDatasetNameFileStat3* s) { return s->get_FileSize(nullptr); },
                         +[](IDatasetNameFileStat3* s) { return s->get_FileSize64(nullptr); },
                         +[](IDatasetNameFileStat3* s) { return s->get_FileMode(nullptr); }})
    EXPECT_EQ(null_out(stat_.get()), E_POINTER);
}

TEST_F(RasterNameFileStat, KnownValuesAreKeptUntilUpdatedOrForgotten) {
  ASSERT_EQ(Time64(0), 1000000000);
  ASSERT_EQ(Size64(), 10);
  ASSERT_EQ(Mode(), 6);
  // The file grows from 10 to 16 bytes and gets new times, but nothing tells the name, so the
  // stored values must still come back.
  Write(file_, "0123456789abcdef");
  SetTimes(file_, 1100000000, 1300000000);
  EXPECT_EQ(Time64(0), 1000000000) << "cached";
  EXPECT_EQ(Size64(), 10) << "cached";

  // Only kind 1 is made unknown, yet asking for kind 0 reads the file again, since one unknown
  // time makes all three stale. That reading also replaces the known size 10 with 16, although
  // nobody reset the size.
  EXPECT_EQ(stat_->put_FileTime64(1, -1), S_OK);  // one unknown time: the status is read again
  EXPECT_EQ(Time64(0), 1100000000);
  EXPECT_EQ(Time64(1), 1300000000);
  EXPECT_EQ(Size64(), 16) << "a reading stores every value";
  Write(file_, "01234567");
  EXPECT_EQ(Size64(), 16) << "cached";
  EXPECT_EQ(stat_->put_FileSize64(-1), S_OK);
  EXPECT_EQ(Size64(), 8);

  Write(file_, "0123");
  SetTimes(file_, 1150000000, 1350000000);
  // No value is unknown at this point, so an ordinary get would answer from the cache;
  // UpdateFileStat reads the file regardless.
  EXPECT_EQ(stat_->UpdateFileStat(), S_OK);
  EXPECT_EQ(Time64(0), 1150000000);
  EXPECT_EQ(Size64(), 4);

  // Stored values: 32-bit ones sign-extended, other kinds ignored.
  EXPECT_EQ(stat_->put_FileTime(0, -2), S_OK);
  // With all three times stored, none is unknown and the reads below stay in the cache. The put
  // for kind 3 returns S_OK but must not disturb the others.
  EXPECT_EQ(stat_->put_FileTime(1, 5), S_OK);
  EXPECT_EQ(stat_->put_FileTime(2, 7), S_OK);
  EXPECT_EQ(stat_->put_FileTime(3, 9), S_OK);
  // Only exactly -1 means unknown, not any negative value. Had the 32-bit -2 been widened without
  // its sign, this would read 4294967294.
  EXPECT_EQ(Time64(0), -2) << "a stored time before 1970 is no unknown time";
  EXPECT_EQ(Time64(2), 7);
  ULONG low = 0;
  EXPECT_EQ(stat_->get_FileTime(0, &low), S_OK);
  EXPECT_EQ(low, 0xFFFFFFFEu);
  // The value needs 33 bits, so get_FileTime drops the leading 1 and returns S_OK without
  // reporting the loss; callers that need the full time use get_FileTime64.
  EXPECT_EQ(stat_->put_FileTime64(2, 0x123456789LL), S_OK);
  EXPECT_EQ(stat_->get_FileTime(2, &low), S_OK);
  EXPECT_EQ(low, 0x23456789u) << "the low 32 bits";
  EXPECT_EQ(stat_->put_FileSize(-2), S_OK);
  EXPECT_EQ(Size64(), -2);
  EXPECT_EQ(stat_->put_FileMode(4), S_OK);
  // The stored mode wins over the file, which is still writable and would read as 6.
  EXPECT_EQ(Mode(), 4);
  EXPECT_EQ(stat_->put_FileMode(0), S_OK);
  EXPECT_EQ(Mode(), 6) << "mode 0 is unknown: read again";
}

TEST_F(RasterNameFileStat, AMissingFileIsUnknownAndLookedForAgain) {
  // The name is changed before any value is read, so nothing about view.nc has been cached yet.
  raster_.As<IDatasetName>()->put_Name(Bstr(u"later.nc").get());
  EXPECT_EQ(Time64(0), -1);
  EXPECT_EQ(Size64(), -1) << "never a cached size 0";
  EXPECT_EQ(Mode(), 0);
  ULONG size = 0;
  EXPECT_EQ(stat_->get_FileSize(&size), S_OK);
  // The unknown size -1 is cut to its low 32 bits, so callers of the 32-bit getter see 0xFFFFFFFF
  // together with S_OK.
  EXPECT_EQ(size, 0xFFFFFFFFu);

  // The failed lookups must not be remembered as answers: the file is found once it exists,
  // without an UpdateFileStat or a put in between.
  Write(dir_ / "later.nc", "abc");
  EXPECT_EQ(Size64(), 3) << "an unknown size is read again";
  EXPECT_GT(Time64(0), 0);
  EXPECT_EQ(Mode(), 6);
}

TEST_F(RasterNameFileStat, OnlyAWorkspaceOnFilesHasAFileToRead) {
  // view.nc still exists in the directory, so the unknown values come from the workspace type
  // alone. UpdateFileStat also returns S_OK with nothing to read, so its result does not show
  // whether values were found.
  ASSERT_EQ(workspace_->put_Type(1), S_OK);
  EXPECT_EQ(Size64(), -1);
  EXPECT_EQ(Time64(0), -1);
  EXPECT_EQ(Mode(), 0);
  EXPECT_EQ(stat_->UpdateFileStat(), S_OK);
  EXPECT_EQ(Size64(), -1);

  // The temporary name is released at the end of this statement; the reference held by the stat
  // interface keeps the object alive.
  auto unnamed = NewName().As<IDatasetNameFileStat3>();
  LONGLONG value = 0;
  EXPECT_EQ(unnamed->get_FileSize64(&value), S_OK);
  EXPECT_EQ(value, -1) << "no workspace name";
}

TEST_F(RasterNameFileStat, AReadOnlyFileHasMode4) {
  if (::geteuid() == 0) GTEST_SKIP() << "every file is writable for root";
  // The permission is changed before the first Mode call, because a 6 read earlier would be cached
  // and returned again.
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  EXPECT_EQ(Mode(), 4);
}

}  // namespace
