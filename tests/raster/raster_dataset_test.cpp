// NetCDFRasterDataset's own answers: identity and interfaces, names, file statistics, the
// re-initialisation, the band list, the spacing flag, and the block read of a host raster made
// from it; and the band enumerator in both modes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gridkit/raster_band_interfaces.h"
#include "host/dataset_file_stat.h"
#include "host/metadata.h"
#include "host/native_type.h"
#include "raster_fixture.h"

namespace {

using namespace nimbara::test;

// The stored numbers tell their own cell: v is 100 * band + 10 * y + x, so 120 is band 1, y = 2, x
// = 0. The axis u steps by 1 and then by 2, which makes it the only uneven one, and w lies on it.
// The fill value -1 is not among the data, so a masked cell in these tests comes from elsewhere.
constexpr const char* kFile = R"(netcdf grid {
dimensions: band = 2 ; y = 3 ; x = 4 ; u = 3 ;
variables:
  double y(y) ; double x(x) ; double u(u) ;
  short v(band, y, x) ; v:_FillValue = -1s ;
  float w(u, x) ;
data:
  y = 0, 1, 2 ; x = 0, 1, 2, 3 ; u = 0, 1, 3 ;
  v = 0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23,
      100, 101, 102, 103, 110, 111, 112, 113, 120, 121, 122, 123 ;
  w = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ;
}
)";

// Each test gets a folder, a file and an open view of its own, so a test may add bands or remove
// the file without touching the others. Members are destroyed in reverse order: the dataset goes
// before the workspace it was opened from, and the folder goes last.
class RasterDatasetTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the bodies use dataset_ without
  // checking it again. The view's name T comes back in the complete name.
  void SetUp() override {
    Ncgen(kFile, dir_ / "grid.nc");
    file_ = OpenThroughFactory(dir_ / "grid.nc");
    ASSERT_TRUE(file_.workspace);
    dataset_ = OpenRaster(file_, ViewRequest(u"v", u"x", u"y", u"band", {}, nullptr, u"T"));
    ASSERT_TRUE(dataset_);
  }
  // Takes the string by reference because callers write Text(call(text.put()), text): both
  // arguments mean the same object, and it is read only in here, after the call has filled it. A
  // copy could be made before the call.
  std::string Text(HRESULT hr, const qm::BString& text) {
    EXPECT_EQ(hr, S_OK);
    return text.ToUtf8();
  }

  TempDir dir_;
  OpenedFile file_;
  ComPtr<IDataset> dataset_;
};

TEST_F(RasterDatasetTest, AnswersItsInterfacesAndItsErrorSource) {
  const IID answered[] = {IRasterDataset::iid,
                          IRasterDataset2::iid,
                          IRasterDataset3::iid,
                          IDataset::iid,
                          IGeoDataset::iid,
                          IGeoDataset2::iid,
                          IRasterBandCollection::iid,
                          ISaveAs::iid,
                          ISaveAs2::iid,
                          ISaveAsImpl::iid,
                          IRasterPyramid::iid,
                          IRasterPyramid4::iid,
                          INativeTypeInfo::iid,
                          IMetadata::iid,
                          IMetadataEdit::iid,
                          IGeoDatasetSchemaEdit::iid,
                          IGeoDatasetSchemaEdit2::iid,
                          IDatasetFileStat::iid,
                          IDatasetFileStat2::iid,
                          IDatasetFileStat3::iid,
                          IRasterKeyProperties::iid,
                          INetCDFRasterDataset::iid,
                          INetCDFRasterPropsPS::iid,
                          INetCDFRasterDatasetImpl::iid,
                          IRawBlocks::iid,
                          ISupportErrorInfo::iid};
  // COM lets an object answer its interfaces through different pointers, but a query for IUnknown
  // must give one and the same pointer from each of them. That pointer is the object's identity
  // and is what the loop compares.
  ComPtr<IUnknown> identity;
  ASSERT_EQ(dataset_->QueryInterface(IUnknown::iid, identity.put_void()), S_OK);
  for (const IID& iid : answered) {
    ComPtr<IUnknown> itf;
    EXPECT_EQ(dataset_->QueryInterface(iid, itf.put_void()), S_OK) << qm::Utf16ToUtf8(GuidToText(iid));
    ComPtr<IUnknown> same;
    // A refused interface has been reported by the line above; the check lets the loop go on to
    // the next id instead of calling through null.
    if (itf) {
      itf->QueryInterface(IUnknown::iid, same.put_void());
      EXPECT_EQ(same.get(), identity.get()) << "one object behind every interface";
    }
  }
}

TEST_F(RasterDatasetTest, NamesTextsAndAnswersOfItsOwn) {
  qm::BString text;
  EXPECT_EQ(Text(dataset_->get_Category(text.put()), text), "NetCDF Raster Dataset");
  const auto raster = dataset_.As<IRasterDataset>();
  EXPECT_EQ(Text(raster->get_Format(text.put()), text), "NetCDF");
  EXPECT_EQ(Text(raster->get_CompressionType(text.put()), text), "None");
  // The complete name treats the file as a folder that holds the view: the path of grid.nc with T
  // appended.
  EXPECT_EQ(Text(raster->get_CompleteName(text.put()), text), (dir_ / "grid.nc" / "T").string());
  // Starts as the opposite of the first answer expected, so a CanCopy that wrote nothing would
  // fail the test.
  VARIANT_BOOL can = VARIANT_TRUE;
  EXPECT_EQ(dataset_->CanCopy(&can), S_OK);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(dataset_->CanDelete(&can), S_OK);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(dataset_->CanRename(&can), S_OK);
  EXPECT_EQ(can, VARIANT_FALSE);
  EXPECT_EQ(dataset_->Delete(), E_NOTIMPL);
  // The two edit interfaces answer differently: the spatial reference may be altered, the metadata
  // may not. The TRUE left here also shows that the next call writes its FALSE.
  EXPECT_EQ(dataset_.As<IGeoDatasetSchemaEdit>()->get_CanAlterSpatialReference(&can), S_OK);
  EXPECT_EQ(can, VARIANT_TRUE);
  EXPECT_EQ(dataset_.As<IMetadataEdit>()->get_CanEditMetadata(&can), S_OK);
  EXPECT_EQ(can, VARIANT_FALSE);
  ComPtr<IPropertySet> properties;
  ASSERT_EQ(dataset_->get_PropertySet(properties.put()), S_OK);
  qm::Variant kind;
  ASSERT_EQ(properties->GetProperty(Bstr(u"KIND").get(), &kind), S_OK);
  EXPECT_EQ(BstrView(kind.bstrVal), u"IMAGE");
  ComPtr<IWorkspace> workspace;
  ASSERT_EQ(dataset_->get_Workspace(workspace.put()), S_OK);
  EXPECT_TRUE(workspace);
}

// Bands count from 0, and an index outside the list is no error: -1 and 2, one step beyond either
// end of the two bands, give S_FALSE and no band. A caller must compare with S_OK, because
// SUCCEEDED lets S_FALSE through.
TEST_F(RasterDatasetTest, BandsByIndex) {
  const auto impl = dataset_.As<INetCDFRasterDatasetImpl>();
  const struct {
    LONG index;
    HRESULT hr;
  } rows[] = {{-1, S_FALSE}, {0, S_OK}, {1, S_OK}, {2, S_FALSE}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    ComPtr<INetCDFRasterBand> band;
    EXPECT_EQ(impl->GetBand(row.index, band.put()), row.hr);
    // The pointer has to agree with the answer: set with S_OK, null with S_FALSE.
    EXPECT_EQ(static_cast<bool>(band), row.hr == S_OK);
  }
  EXPECT_EQ(impl->GetBand(0, nullptr), E_POINTER);
  ComPtr<INetCDFRasterBand> added;
  // An added band joins the list that the collection interface counts, so the two bands of the
  // file become 3.
  ASSERT_EQ(impl->AddBand(Bstr(u"Extra").get(), added.put()), S_OK);
  EXPECT_TRUE(added);
  LONG count = 0;
  QueryAs<IRasterBandCollection>(dataset_.get())->get_Count(&count);
  EXPECT_EQ(count, 3);
}

TEST_F(RasterDatasetTest, FileStatisticsOfAViewWithoutAFileOfItsOwn) {
  const auto stat = dataset_.As<IDatasetFileStat3>();
  // The results start at 1, which no answer below equals, so each expected 0 or -1 proves that the
  // call wrote it.
  LONG time = 1, mode = 1, size = 1;
  LONGLONG time64 = 1, size64 = 1;
  EXPECT_EQ(stat->StatTime(0, &time), S_OK);
  EXPECT_EQ(time, 0);
  EXPECT_EQ(stat->StatTime64(1, &time64), S_OK);
  EXPECT_EQ(time64, 0);
  EXPECT_EQ(stat->StatMode(&mode), S_OK);
  EXPECT_EQ(mode, 0);
  // The full name's answers: the view has no file of its own, so its size is unknown (-1),
  // in both widths.
  EXPECT_EQ(stat->StatSize64(&size64), S_OK);
  EXPECT_EQ(size64, -1);
  EXPECT_EQ(stat->StatSize(&size), S_OK);
  EXPECT_EQ(size, -1);
  // The calls run while the table is being filled, before the first check; the label tells which
  // one gave a wrong answer.
  const struct {
    const char* label;
    HRESULT hr;
  } nulls[] = {
      {"StatTime", stat->StatTime(0, nullptr)},  {"StatTime64", stat->StatTime64(0, nullptr)},
      {"StatMode", stat->StatMode(nullptr)},     {"StatSize", stat->StatSize(nullptr)},
      {"StatSize64", stat->StatSize64(nullptr)},
  };
  for (const auto& row : nulls) EXPECT_EQ(row.hr, E_POINTER) << row.label;
}

// Opening the view is one set-up and the two calls add two more. Were each to append its no-data
// value, the default raster would have three to answer; it must still give the single short -1,
// the _FillValue of v.
TEST_F(RasterDatasetTest, ReinitializeAnswersItsSetUpAndKeepsOneNoDataValue) {
  const auto raster = dataset_.As<IRasterDataset3>();
  ASSERT_EQ(raster->Reinitialize(), S_OK);
  ASSERT_EQ(raster->Reinitialize(), S_OK);
  ComPtr<IUnknown> made;
  ASSERT_EQ(raster->CreateDefaultRaster(made.put()), S_OK);
  qm::Variant no_data;
  ASSERT_EQ(QueryAs<IRasterProps>(made.get())->get_NoDataValue(&no_data), S_OK);
  EXPECT_EQ(no_data.vt, VT_I2) << "one value, not one more per set-up";
  EXPECT_EQ(no_data.iVal, -1);

  // A file that is gone: the set-up fails, and so does Reinitialize.
  ASSERT_EQ(QueryAs<IWorkspaceConnection>(file_.workspace.get())->Disconnect(), S_OK);
  ASSERT_EQ(std::remove((dir_ / "grid.nc").c_str()), 0);
  EXPECT_TRUE(FAILED(raster->Reinitialize()));
}

// One uneven axis is enough to set the flag. In the first view x = 0, 1, 2, 3 and y = 0, 1, 2 both
// step by 1, giving 0; in the second u = 0, 1, 3 steps by 1 and 2, giving 1 although x is even.
// The second view also brings its envelope, half a unit beyond the coordinates 0 to 3 on each
// side.
TEST_F(RasterDatasetTest, TheSpacingFlagOfEachAxis) {
  const struct {
    const char* label;
    ViewRequest view;
    int16_t irregular;
  } rows[] = {
      {"both axes even", ViewRequest(u"v", u"x", u"y", u"band"), 0},
      {"only y uneven", ViewRequest(u"w", u"x", u"u", u"", {}, Envelope(-0.5, -0.5, 3.5, 3.5)), 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto dataset = OpenRaster(file_, row.view);
    ASSERT_TRUE(dataset);
    // Neither 0 nor 1, so an answer that was not written cannot pass for either row.
    int16_t irregular = -1;
    ASSERT_EQ(QueryAs<INetCDFRasterPropsPS>(dataset.get())->get_IsIrregular(&irregular), S_OK);
    EXPECT_EQ(irregular, row.irregular);
  }
}

TEST_F(RasterDatasetTest, AHostRasterOfTheDatasetReadsThroughIt) {
  ComPtr<IUnknown> made;
  ASSERT_EQ(dataset_.As<IRasterDataset>()->CreateDefaultRaster(made.put()), S_OK);
  const auto pixels = QueryAs<IRawPixels>(made.get());
  ComPtr<IPixelBlock> block;
  // Only the width of 4 and the height of 3 are asked for; the two planes checked below come from
  // the raster, one for each band.
  ASSERT_EQ(pixels->CreatePixelBlock(Point(4, 3).get(), block.put()), S_OK);
  ASSERT_EQ(pixels->Read(Point(0, 0).get(), block.get()), S_OK);
  const auto block3 = block.As<IPixelBlock3>();
  LONG planes = 0;
  block->get_Planes(&planes);
  ASSERT_EQ(planes, 2);
  // The file stores y upwards, while rows in a block run from the top down. Row 0 is therefore y =
  // 2, and the first cell of plane 1 is v(1, 2, 0) = 120 and not 100.
  EXPECT_EQ(PlaneValues(block3.get(), 1)[0], 120) << "the second band, top row first";

  // A raster no-data value of its own masks the cells that hold it.
  ASSERT_EQ(QueryAs<IRasterProps>(made.get())->put_NoDataValue(qm::Variant::I2(121)), S_OK);
  ASSERT_EQ(pixels->Read(Point(0, 0).get(), block.get()), S_OK);
  EXPECT_EQ(PlaneMask(block3.get(), 1)[1], 0);
  EXPECT_EQ(PlaneMask(block3.get(), 1)[0], 1);

  // The point and the block are of the kind that served above; with null as the second argument
  // the dataset's own block read answers E_FAIL.
  EXPECT_EQ(dataset_.As<IRasterDataset3>()->ReadRasterBlock(Point(0, 0).get(), nullptr, block.get()), E_FAIL);
}

// The dataset is made from its class id alone and never goes through OpenView, so it has neither a
// view nor a workspace. What depends on them has to answer E_FAIL instead of following a null
// pointer.
TEST(RasterDatasetWithoutView, AnswersAsADatasetWithoutAWorkspace) {
  ComPtr<IDataset> dataset;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFRasterDataset, dataset.put()), S_OK);
  ComPtr<IName> name;
  EXPECT_EQ(dataset->get_FullName(name.put()), E_FAIL);
  ComPtr<IWorkspace> workspace;
  EXPECT_EQ(dataset->get_Workspace(workspace.put()), E_FAIL);
  const auto block = NewBlock(1, 1, 1, 9);
  EXPECT_EQ(dataset.As<IRasterDataset3>()->ReadRasterBlock(Point(0, 0).get(), nullptr, block.get()), E_FAIL);
  EXPECT_EQ(dataset.As<IRasterDataset3>()->Reinitialize(), E_FAIL);
  ComPtr<IUnknown> info;
  EXPECT_EQ(QueryAs<INetCDFRasterPropsPS>(dataset.get())->get_RasterInfo(info.put()), E_FAIL) << "none is held";
  dataset.reset();  // goes without touching any view cache
}

TEST_F(RasterDatasetTest, TheBandsOwnNamesAndAnswers) {
  // Index 1 is the second band, and names count from 1, hence Band_2 in the texts below.
  const auto band = BandOf(dataset_.get(), 1);
  qm::BString complete;
  ASSERT_EQ(dataset_.As<IRasterDataset>()->get_CompleteName(complete.put()), S_OK);
  // The band's texts are built around the dataset's complete name, which holds a temporary path,
  // so it is asked for and not written out. It appears in three forms: followed by the band in
  // brackets, joined to it by a backslash, and placed after it in the name string.
  const std::string c = complete.ToUtf8();
  qm::BString text;
  EXPECT_EQ(Text(band.As<IRasterDataset>()->get_CompleteName(text.put()), text), c + "(Band_2)");
  ComPtr<IName> name;
  ASSERT_EQ(band.As<IDataset>()->get_FullName(name.put()), S_OK);
  ComPtr<IName> again;
  ASSERT_EQ(band.As<IDataset>()->get_FullName(again.put()), S_OK);
  EXPECT_EQ(again.get(), name.get()) << "one name object, kept";
  EXPECT_EQ(Text(name.As<IDatasetName>()->get_Name(text.put()), text), c + "\\Band_2");
  EXPECT_EQ(Text(name->get_NameString(text.put()), text), "Raster Band: Band_2 " + c);
  EXPECT_EQ(Text(name.As<IDatasetName>()->get_Category(text.put()), text), "NetCDF Raster Band");
  ComPtr<IUnknown> opened;
  ASSERT_EQ(name->OpenDataset(opened.put()), S_OK) << "the band name opens its band";
  // The very band that gave the name comes back, not a second object for the same data.
  EXPECT_EQ(QueryAs<IRasterBand>(opened.get()).get(), band.get());

  const auto props = band.As<IRasterProps>();
  // A text is refused. A double is kept as it came, type included: -9999 returns as VT_R8 although
  // v holds shorts.
  EXPECT_EQ(props->put_NoDataValue(qm::Variant::Text(u"x")), E_INVALIDARG);
  ASSERT_EQ(props->put_NoDataValue(qm::Variant::R8(-9999)), S_OK);
  qm::Variant no_data;
  ASSERT_EQ(props->get_NoDataValue(&no_data), S_OK);
  EXPECT_EQ(no_data.vt, VT_R8);
  EXPECT_EQ(no_data.dblVal, -9999);

  VARIANT_BOOL has = VARIANT_TRUE;
  EXPECT_EQ(band.As<IRasterBandImpl>()->HasHistogram(&has), S_OK);
  EXPECT_EQ(has, VARIANT_FALSE);
  ComPtr<IUnknown> histogram;
  // Having no histogram is not a failure: the call gives S_OK with a null pointer, so a caller
  // must test the pointer.
  EXPECT_EQ(band->get_Histogram(histogram.put()), S_OK);
  EXPECT_EQ(histogram.get(), nullptr);
  // A band refuses in other codes than its dataset, which answers CanDelete with S_OK and FALSE,
  // and Delete with E_NOTIMPL.
  EXPECT_EQ(band.As<IDataset>()->CanDelete(&has), S_FALSE);
  EXPECT_EQ(band.As<IDataset>()->Delete(), E_FAIL);
  ComPtr<ISupportErrorInfo> error_info;
  // The dataset does answer this interface, so the two lists of interfaces must not be taken for
  // the same.
  EXPECT_EQ(band->QueryInterface(ISupportErrorInfo::iid, error_info.put_void()), E_NOINTERFACE);
  ComPtr<IRasterDataset> owner;
  ASSERT_EQ(band->get_RasterDataset(owner.put()), S_OK);
  EXPECT_TRUE(owner);
}

// The first argument picks the mode, 1 for names and 0 for datasets, over the same dataset name
// and the same pairs of dataset and band. Each mode answers just one of the two enumerator
// interfaces, so a caller finds out by asking which kind it holds.
TEST(BandNameEnumerator, NamesAndDatasetsModes) {
  TempDir dir;
  Ncgen(kFile, dir / "grid.nc");
  OpenedFile file = OpenThroughFactory(dir / "grid.nc");
  const auto name = RasterNameOf(file.name.get(), ViewRequest(u"v", u"x", u"y", u"band", {}, nullptr, u"T"));
  const auto dataset_name = name.As<IDatasetName>();
  const std::vector<std::pair<std::u16string, std::u16string>> entries = {{u"T", u"Band_1"}, {u"T", u"Band_2"}};

  // Attach takes over the reference that the maker hands out; adding another would keep the
  // enumerator alive after the test.
  const auto names = ComPtr<IUnknown>::Attach(vexo::testing::MakeBandNameEnumerator(1, dataset_name.get(), entries));
  ASSERT_TRUE(names);
  EXPECT_FALSE(names.As<IEnumDataset>()) << "the names mode answers names only";
  const auto name_enum = names.As<IEnumDatasetName>();
  ComPtr<IDatasetName> band_name;
  ASSERT_EQ(name_enum->Next(band_name.put()), S_OK);
  qm::BString text;
  band_name.As<IName>()->get_NameString(text.put());
  EXPECT_EQ(text.view(), u"RASTER: Workspace = ; RasterDataset = T\\Band_1;") << "no workspace object is held";

  const auto datasets = ComPtr<IUnknown>::Attach(vexo::testing::MakeBandNameEnumerator(0, dataset_name.get(), entries));
  EXPECT_FALSE(datasets.As<IEnumDatasetName>()) << "the datasets mode answers datasets only";
  const auto dataset_enum = datasets.As<IEnumDataset>();
  std::vector<std::string> opened;
  ComPtr<IDataset> band;
  // The loop ends at the first answer other than S_OK, so a band that fails to open shows as a
  // list that is too short.
  while (dataset_enum->Next(band.put()) == S_OK) {
    band->get_Name(text.put());
    opened.push_back(text.ToUtf8());
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"Band_1", "Band_2"}));
  // The enumerator already stands at its end here: the null argument is reported ahead of the end
  // of the list.
  EXPECT_EQ(dataset_enum->Next(nullptr), E_POINTER);
}

}  // namespace
