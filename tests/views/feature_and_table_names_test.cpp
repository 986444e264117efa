// NetCDFFeatureClassName and NetCDFTableName through their COM surface: their interfaces in
// order, texts and arrays with their setters' differing rules, the answers of their name,
// metadata and persistence interfaces, and opening (which the workspace's OpenView answers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/table.h"
#include "host/metadata.h"
#include "host/persist.h"
#include "view_fixture.h"

namespace {

using namespace nimbara::test;

// Both classes must answer this interface as well. It is kept out of the NameClass tables and
// added to the list by the interface test.
constexpr IID kClassIdInterface = make_guid("{9F9650F1-5F49-4041-BA0F-D10BAFF1D7BC}");

// A failed creation is recorded but does not stop the test, since EXPECT is not fatal, and the
// returned pointer is then null.
ComPtr<IUnknown> NewName(REFCLSID clsid) {
  ComPtr<IUnknown> name;
  EXPECT_EQ(qm::QmCreateInstance(clsid, name.put()), S_OK);
  return name;
}

// Takes the getter as a member pointer so that one helper reads both name and category. The
// interface returned by QueryAs is a temporary that lives until the end of the full expression,
// long enough for the call; the BString owns the text it receives. A null and an empty BSTR both
// come back as "" and cannot be told apart here.
std::string Text(IUnknown* name, HRESULT (IDatasetName::*get)(BSTR*)) {
  qm::BString text;
  EXPECT_EQ((QueryAs<IDatasetName>(name).get()->*get)(text.put()), S_OK);
  return text.ToUtf8();
}

// What sets the two classes apart. The tests named FeatureAndTableNames run the same checks over
// both rows and branch on type, or on the interface an object answers, where the behaviour
// differs.
struct NameClass {
  const char* label;
  CLSID clsid;
  LONG type;
  std::vector<IID> interfaces;  // in the order the query tests them
  IID absent;                   // the other list view's interface
};

// The rows differ in the name interface and the view interface, and the absent entry of each row
// is the view interface of the other. A class that answered both would fail the interface test.
const NameClass kClasses[] = {
    {"feature class",
     CLSID_NetCDFFeatureClassName,
     5,
     {IName::iid, IDatasetName::iid, IFeatureClassName::iid, IMDDatasetView::iid, IMDFeatureClassView::iid,
      IMetadata::iid, IMetadataEdit::iid, IPersistStream::iid, IPersist::iid, IDocumentVersionSupport::iid},
     IMDTableView::iid},
    {"table",
     CLSID_NetCDFTableName,
     10,
     {IName::iid, IDatasetName::iid, ITableName::iid, IMDDatasetView::iid, IMDTableView::iid, IMetadata::iid,
      IMetadataEdit::iid, IPersistStream::iid, IPersist::iid, IDocumentVersionSupport::iid},
     IMDFeatureClassView::iid},
};

// COM requires that a query for IUnknown gives the same pointer from whichever interface it
// starts. Comparing that pointer with name shows that the sub-objects share one identity and are
// not separate objects.
TEST(FeatureAndTableNames, AnswerTheirInterfacesOnOneObject) {
  for (const NameClass& c : kClasses) {
    SCOPED_TRACE(c.label);
    auto name = NewName(c.clsid);
    ASSERT_TRUE(name);
    std::vector<IID> all = c.interfaces;
    all.push_back(kClassIdInterface);
    for (const IID& iid : all) {
      ComPtr<IUnknown> itf;
      ASSERT_EQ(name->QueryInterface(iid, itf.put_void()), S_OK) << qm::Utf16ToUtf8(GuidToText(iid));
      EXPECT_EQ(QueryAs<IUnknown>(itf.get()).get(), name.get()) << "one object behind every interface";
    }
    // Raw pointers are used because the addresses themselves are compared: IPersistStream derives
    // from IPersist, so one sub-object can serve both. Each successful query adds a reference,
    // which is why both are released by hand. The cast holds for any COM interface, as they all
    // begin with the IUnknown methods.
    void* persist = nullptr;
    void* persist_stream = nullptr;
    name->QueryInterface(IPersist::iid, &persist);
    name->QueryInterface(IPersistStream::iid, &persist_stream);
    EXPECT_EQ(persist, persist_stream) << "IPersist is the persistence sub-object";
    static_cast<IUnknown*>(persist)->Release();
    static_cast<IUnknown*>(persist_stream)->Release();
    // A refused query must also set its out pointer to null, because callers may look at the
    // pointer and not at the result. The raster interfaces belong to the third kind of name and
    // must not be answered here.
    for (const IID& absent : {c.absent, IMDRasterDatasetView::iid, IRasterDatasetName::iid, ISupportErrorInfo::iid}) {
      ComPtr<IUnknown> none;
      EXPECT_EQ(name->QueryInterface(absent, none.put_void()), E_NOINTERFACE);
      EXPECT_EQ(none.get(), nullptr);
    }
    CLSID clsid = GUID_NULL;
    // The class id has to be the one the object was created with, since a stream's reader uses it
    // to create the object again before calling Load.
    EXPECT_EQ(name.As<IPersistStream>()->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(clsid == c.clsid);
  }
}

TEST(FeatureAndTableNames, ANewNameAndItsTexts) {
  for (const NameClass& c : kClasses) {
    SCOPED_TRACE(c.label);
    auto name = NewName(c.clsid);
    auto dataset_name = name.As<IDatasetName>();
    LONG type = 0;
    EXPECT_EQ(dataset_name->get_Type(&type), S_OK);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(Text(name.get(), &IDatasetName::get_Category), "");
    EXPECT_EQ(Text(name.get(), &IDatasetName::get_Name), "");
    // The text starts non-empty so that the null afterwards is the getter's doing. It is checked
    // as a pointer because ToUtf8 would not tell null from empty.
    qm::BString text(u"stale");
    EXPECT_EQ(name.As<IName>()->get_NameString(text.put()), S_OK);
    EXPECT_EQ(text.get(), nullptr) << "an empty name string is a null string";
    EXPECT_EQ(name.As<IName>()->put_NameString(nullptr), E_POINTER);

    // The degree sign and the dash lie outside ASCII, so a text narrowed somewhere between setter
    // and getter would come back changed.
    ASSERT_EQ(dataset_name->put_Name(Bstr(u"view°").get()), S_OK);
    ASSERT_EQ(dataset_name->put_Category(Bstr(u"netCDF").get()), S_OK);
    ASSERT_EQ(name.As<IName>()->put_NameString(Bstr(u"Zeit – Wind").get()), S_OK);
    EXPECT_EQ(Text(name.get(), &IDatasetName::get_Name), "view°");
    EXPECT_EQ(Text(name.get(), &IDatasetName::get_Category), "netCDF");
    EXPECT_EQ(name.As<IName>()->get_NameString(text.put()), S_OK);
    EXPECT_EQ(text.ToUtf8(), "Zeit – Wind");

    ComPtr<IEnumDatasetName> subsets;
    EXPECT_EQ(dataset_name->get_SubsetNames(subsets.put()), E_NOTIMPL);
    ComPtr<IWorkspaceName> workspace;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, workspace.put()), S_OK);
    ComPtr<IWorkspaceName> got;
    // Having no workspace name is a valid state and not an error: the getter answers S_OK with
    // null. After putref the same pointer comes back, not a copy, and putting null returns the
    // object to the first state.
    EXPECT_EQ(dataset_name->get_WorkspaceName(got.put()), S_OK);
    EXPECT_EQ(got.get(), nullptr);
    ASSERT_EQ(dataset_name->putref_WorkspaceName(workspace.get()), S_OK);
    EXPECT_EQ(dataset_name->get_WorkspaceName(got.put()), S_OK);
    EXPECT_EQ(got.get(), workspace.get());
    ASSERT_EQ(dataset_name->putref_WorkspaceName(nullptr), S_OK);
    EXPECT_EQ(dataset_name->get_WorkspaceName(got.put()), S_OK);
    EXPECT_EQ(got.get(), nullptr);

    auto metadata = name.As<IMetadata>();
    // Metadata is refused in both directions, and the getter still leaves its out pointer null.
    // The start value 5 of the flag below is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so
    // it shows whether the getter writes at all.
    ComPtr<IPropertySet> set;
    EXPECT_EQ(metadata->get_Metadata(set.put()), E_NOTIMPL);
    EXPECT_EQ(set.get(), nullptr);
    EXPECT_EQ(metadata->put_Metadata(nullptr), E_NOTIMPL);
    EXPECT_EQ(metadata->Synchronize(0, 0), E_NOTIMPL);
    VARIANT_BOOL can = 5;
    EXPECT_EQ(name.As<IMetadataEdit>()->get_CanEditMetadata(&can), S_OK);
    EXPECT_EQ(can, VARIANT_FALSE);

    auto persist = name.As<IPersistStream>();
    // For IsDirty, S_OK means that there are changes to save and S_FALSE that there are none; a
    // new name counts as changed. The size starts at 777 to show that GetSizeMax really writes its
    // 0.
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ULARGE_INTEGER size{777};
    EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
    EXPECT_EQ(size.QuadPart, 0u) << "a defined value";
    EXPECT_EQ(persist->Load(nullptr), E_POINTER);
    EXPECT_EQ(persist->Save(nullptr, TRUE), E_POINTER);
    auto versions = name.As<IDocumentVersionSupport>();
    ComPtr<IUnknown> object = name;
    // Success with a null object: a caller has to test the pointer, not just the result code.
    EXPECT_EQ(versions->GetSupportedObject(6, object.put()), S_OK);
    EXPECT_EQ(object.get(), nullptr);
  }
}

// These names have no workspace, so queries such as GetSelectedValue and GetFreeDimensions would
// answer E_FAIL if they got that far. E_POINTER therefore also shows that the argument is checked
// before the file is needed.
TEST(FeatureAndTableNames, EveryOutPointerIsChecked) {
  for (const NameClass& c : kClasses) {
    SCOPED_TRACE(c.label);
    auto name = NewName(c.clsid);
    auto dataset_name = name.As<IDatasetName>();
    EXPECT_EQ(name.As<IName>()->get_NameString(nullptr), E_POINTER);
    EXPECT_EQ(name.As<IName>()->OpenDataset(nullptr), E_POINTER);
    EXPECT_EQ(dataset_name->get_Name(nullptr), E_POINTER);
    EXPECT_EQ(dataset_name->get_Type(nullptr), E_POINTER);
    EXPECT_EQ(dataset_name->get_Category(nullptr), E_POINTER);
    EXPECT_EQ(dataset_name->get_WorkspaceName(nullptr), E_POINTER);
    EXPECT_EQ(name.As<IMetadata>()->get_Metadata(nullptr), E_POINTER);
    EXPECT_EQ(name.As<IMetadataEdit>()->get_CanEditMetadata(nullptr), E_POINTER);
    EXPECT_EQ(name.As<IPersistStream>()->GetClassID(nullptr), E_POINTER);
    EXPECT_EQ(name.As<IPersistStream>()->GetSizeMax(nullptr), E_POINTER);
    EXPECT_EQ(name.As<IDocumentVersionSupport>()->SupportsDocumentVersion(2, nullptr), E_POINTER);
    EXPECT_EQ(name.As<IDocumentVersionSupport>()->GetSupportedObject(2, nullptr), E_POINTER);
    auto view = name.As<IMDDatasetView>();
    EXPECT_EQ(view->GetSelectedIndex(Bstr(u"t").get(), nullptr), E_POINTER);
    EXPECT_EQ(view->GetSelectedDimensionNames(nullptr), E_POINTER);
    EXPECT_EQ(view->GetSelectedIndices(nullptr), E_POINTER);
    EXPECT_EQ(view->GetSelectedValues(nullptr), E_POINTER);
    EXPECT_EQ(view->GetFreeDimensions(nullptr), E_POINTER);
    EXPECT_EQ(view->GetSelectedValue(Bstr(u"t").get(), nullptr), E_POINTER);
    // As gives a null pointer for an interface the object lacks, so the table takes this branch
    // and the feature class the next one.
    if (auto table = name.As<IMDTableView>()) {
      EXPECT_EQ(table->get_Variables(nullptr), E_POINTER);
      EXPECT_EQ(table->get_RowDimensions(nullptr), E_POINTER);
    }
    if (auto features = name.As<IMDFeatureClassView>()) {
      EXPECT_EQ(features->get_Variables(nullptr), E_POINTER);
      EXPECT_EQ(features->get_RowDimensions(nullptr), E_POINTER);
      for (auto get : {&IMDFeatureClassView::get_XName, &IMDFeatureClassView::get_YName,
                       &IMDFeatureClassView::get_ZName, &IMDFeatureClassView::get_MName})
        EXPECT_EQ((features.get()->*get)(nullptr), E_POINTER);
      auto feature_name = name.As<IFeatureClassName>();
      EXPECT_EQ(feature_name->get_FeatureType(nullptr), E_POINTER);
      EXPECT_EQ(feature_name->get_ShapeType(nullptr), E_POINTER);
      EXPECT_EQ(feature_name->get_ShapeFieldName(nullptr), E_POINTER);
      EXPECT_EQ(feature_name->get_FeatureDatasetName(nullptr), E_POINTER);
    }
  }
}

TEST(FeatureClassName, ShapeAnswersCoordinatesAndItsArrays) {
  auto name = NewName(CLSID_NetCDFFeatureClassName);
  auto feature_name = name.As<IFeatureClassName>();
  LONG code = 0;
  EXPECT_EQ(feature_name->get_FeatureType(&code), S_OK);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(feature_name->get_ShapeType(&code), S_OK);
  EXPECT_EQ(code, 1);
  // The setters refuse the value and must not keep it either, which the second read of the code
  // confirms: it is still 1, not 7.
  EXPECT_EQ(feature_name->put_FeatureType(7), E_NOTIMPL);
  EXPECT_EQ(feature_name->put_ShapeType(7), E_NOTIMPL);
  EXPECT_EQ(feature_name->putref_FeatureDatasetName(nullptr), E_NOTIMPL);
  EXPECT_EQ(feature_name->get_FeatureType(&code), S_OK);
  EXPECT_EQ(code, 1) << "the codes change only by Load";
  // Not to be confused with the feature type above: this is the dataset type, 5 for a feature
  // class and 10 for a table.
  LONG type = 0;
  EXPECT_EQ(name.As<IDatasetName>()->get_Type(&type), S_OK);
  EXPECT_EQ(type, 5);
  qm::BString shape;
  EXPECT_EQ(feature_name->get_ShapeFieldName(shape.put()), S_OK);
  EXPECT_EQ(shape.ToUtf8(), "Shape");
  EXPECT_EQ(feature_name->put_ShapeFieldName(Bstr(u"Geometrie").get()), S_OK);
  EXPECT_EQ(feature_name->get_ShapeFieldName(shape.put()), S_OK);
  EXPECT_EQ(shape.ToUtf8(), "Geometrie");
  ComPtr<IUnknown> dataset_name = name;
  // S_FALSE passes the SUCCEEDED test, so a caller that checks nothing else would go on with a
  // null pointer.
  EXPECT_EQ(feature_name->get_FeatureDatasetName(dataset_name.put()), S_FALSE);
  EXPECT_EQ(dataset_name.get(), nullptr);

  auto view = name.As<IMDFeatureClassView>();
  // Each row expects an empty text before its own setter runs. Four different texts are used, so a
  // setter that wrote into the field of a later row would be noticed there.
  const struct {
    HRESULT (IMDFeatureClassView::*put)(BSTR);
    HRESULT (IMDFeatureClassView::*get)(BSTR*);
    std::u16string text;
  } coordinates[] = {{&IMDFeatureClassView::put_XName, &IMDFeatureClassView::get_XName, u"lon"},
                     {&IMDFeatureClassView::put_YName, &IMDFeatureClassView::get_YName, u"lat"},
                     {&IMDFeatureClassView::put_ZName, &IMDFeatureClassView::get_ZName, u"Tiefe°"},
                     {&IMDFeatureClassView::put_MName, &IMDFeatureClassView::get_MName, u"m"}};
  for (const auto& row : coordinates) {
    qm::BString got;
    EXPECT_EQ((view.get()->*row.get)(got.put()), S_OK);
    EXPECT_EQ(got.view(), u"");
    EXPECT_EQ((view.get()->*row.put)(Bstr(row.text).get()), S_OK);
    EXPECT_EQ((view.get()->*row.get)(got.put()), S_OK);
    EXPECT_EQ(got.view(), row.text);
  }

  // Both array properties of the feature class follow the same rule, so the pairs of setter and
  // getter run through one body. The getter hands back the very pointer that was put, and null
  // while nothing has been set.
  for (auto [put, get] :
       {std::pair{&IMDFeatureClassView::put_Variables, &IMDFeatureClassView::get_Variables},
        std::pair{&IMDFeatureClassView::put_RowDimensions, &IMDFeatureClassView::get_RowDimensions}}) {
    ComPtr<IStringArray> got;
    EXPECT_EQ((view.get()->*get)(got.put()), S_OK);
    EXPECT_EQ(got.get(), nullptr);
    auto list = StringList({u"sst", u"wind"});
    EXPECT_EQ((view.get()->*put)(list.get()), S_OK);
    EXPECT_EQ((view.get()->*get)(got.put()), S_OK);
    EXPECT_EQ(got.get(), list.get());
    EXPECT_EQ((view.get()->*put)(nullptr), S_OK);
    EXPECT_EQ((view.get()->*get)(got.put()), S_OK);
    EXPECT_EQ(got.get(), list.get()) << "a null argument keeps the array";
    // The argument is queried: something that is no string array keeps nothing.
    ComPtr<ILongArray> longs;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_LongArray, longs.put()), S_OK);
    // The cast hands over an object that is no string array. This works as long as the setter does
    // nothing with it but QueryInterface, which sits at the same place in every COM interface. The
    // query fails and the earlier list is dropped, so a wrong object empties the property while a
    // null argument leaves it alone.
    EXPECT_EQ((view.get()->*put)(reinterpret_cast<IStringArray*>(longs.get())), S_OK);
    EXPECT_EQ((view.get()->*get)(got.put()), S_OK);
    EXPECT_EQ(got.get(), nullptr);
  }
}

// The opposite of the feature class's rule for null: here it removes the array. Code that handles
// both kinds of view cannot rely on one way of clearing the variables or row dimensions.
TEST(TableName, ItsSettersKeepThePointerAsGivenAndNullClears) {
  auto name = NewName(CLSID_NetCDFTableName);
  auto view = name.As<IMDTableView>();
  for (auto [put, get] : {std::pair{&IMDTableView::put_Variables, &IMDTableView::get_Variables},
                          std::pair{&IMDTableView::put_RowDimensions, &IMDTableView::get_RowDimensions}}) {
    ComPtr<IStringArray> got;
    EXPECT_EQ((view.get()->*get)(got.put()), S_OK);
    EXPECT_EQ(got.get(), nullptr) << "a new name has no arrays";
    auto list = StringList({u"time", u"lat"});
    EXPECT_EQ((view.get()->*put)(list.get()), S_OK);
    EXPECT_EQ((view.get()->*get)(got.put()), S_OK);
    EXPECT_EQ(got.get(), list.get());
    EXPECT_EQ((view.get()->*put)(nullptr), S_OK);
    EXPECT_EQ((view.get()->*get)(got.put()), S_OK);
    EXPECT_EQ(got.get(), nullptr) << "null clears";
  }
}

TEST(FeatureAndTableNames, OpeningGoesToOpenViewAndDisconnectsTheWorkspace) {
  TempDir dir;
  Ncgen(
      "netcdf t { dimensions: time = 2 ; lat = 2 ; lon = 3 ; variables: float lat(lat) ; float lon(lon) ; "
      "float sst(time, lat, lon) ; }",
      dir / "t.nc");
  OpenedFile file = OpenThroughFactory(dir / "t.nc");
  ASSERT_TRUE(file.name);
  for (const NameClass& c : kClasses) {
    SCOPED_TRACE(c.label);
    // Without a workspace name there is nothing to ask for the view, so opening fails and the out
    // pointer stays null. The named object below is what reaches the workspace.
    auto unnamed = NewName(c.clsid);
    ComPtr<IUnknown> dataset;
    EXPECT_EQ(unnamed.As<IName>()->OpenDataset(dataset.put()), E_FAIL) << "no workspace name";
    EXPECT_EQ(dataset.get(), nullptr);

    // Maps the dataset type to ListView's kind: 5 gives 2, the feature class, and 10 gives 3, the
    // table. The two then need different settings: the feature class gets x and y names, the table
    // a row dimension.
    auto name = ListView(c.type == 5 ? 2 : 3, file.name.get());
    ASSERT_TRUE(name);
    name.As<IDatasetName>()->put_Name(Bstr(u"sst_View").get());
    if (auto features = name.As<IMDFeatureClassView>()) {
      features->put_Variables(StringList({u"sst"}).get());
      features->put_XName(Bstr(u"lon").get());
      features->put_YName(Bstr(u"lat").get());
    } else {
      name.As<IMDTableView>()->put_Variables(StringList({u"sst"}).get());
      name.As<IMDTableView>()->put_RowDimensions(StringList({u"time"}).get());
    }
    // Connected explicitly before the open, so that the disconnected state found at the end must
    // come from OpenDataset and not from a workspace that was never connected.
    QueryAs<IWorkspaceConnection>(file.workspace.get())->Connect();
    if (c.type == 5) {
      EXPECT_EQ(name.As<IName>()->OpenDataset(dataset.put()), S_OK) << "OpenView's answer";
      EXPECT_NE(dataset.get(), nullptr);
      dataset.reset();
    } else {
      EXPECT_EQ(name.As<IName>()->OpenDataset(dataset.put()), S_OK) << "the table view OpenView opens";
      EXPECT_TRUE(QueryAs<ITable>(dataset.get()));
      dataset.reset();
    }
    // Starts as VARIANT_TRUE so that a call that wrote nothing would fail the check. The dataset
    // has been released by now, and the workspace is expected to be disconnected all the same.
    VARIANT_BOOL connected = VARIANT_TRUE;
    QueryAs<IWorkspaceConnection>(file.workspace.get())->IsConnected(&connected);
    EXPECT_EQ(connected, VARIANT_FALSE) << "the open disconnects the workspace whatever the outcome";
  }
}

TEST(FeatureAndTableNames, SelectedValuesAndFreeDimensionsWithoutAWorkspaceFail) {
  for (const NameClass& c : kClasses) {
    SCOPED_TRACE(c.label);
    // The temporary name goes away at the end of this statement, and the view's reference alone
    // keeps the object alive.
    auto view = NewName(c.clsid).As<IMDDatasetView>();
    qm::Variant value;
    EXPECT_EQ(view->GetSelectedValue(Bstr(u"time").get(), &value), E_FAIL);
    ComPtr<IStringArray> free;
    EXPECT_EQ(view->GetFreeDimensions(free.put()), E_FAIL);
    EXPECT_EQ(view->SelectDimensionIndex(Bstr(u"time").get(), 1), E_FAIL);
    // Reading an index looks at the stored selections alone, so it succeeds without a workspace.
    // The start value 9 makes sure that the -1 was written, and the -1 shows that the refused
    // selection of time left nothing behind.
    LONG index = 9;
    EXPECT_EQ(view->GetSelectedIndex(Bstr(u"time").get(), &index), S_OK);
    EXPECT_EQ(index, -1);
  }
}

}  // namespace
