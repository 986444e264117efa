// Where a dimension stands in a variable, whether a name is an auxiliary coordinate, and the
// type a scale_factor gives unpacked values, asked of NetCDFUtil by its class id.
#include <gtest/gtest.h>
#include <netcdf.h>

#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

// Each variable is there for a case below. The coordinates of temp name ghost, which is neither a
// variable nor a dimension; those of obs have two blanks between lat and lon; plain has a
// dimension but no such attribute, and scalar has neither. As coordinates, lat and lon hold 3 * 4
// = 12 values and height holds 5.
const char* kCoordinates = R"(netcdf coords {
dimensions: time = 2 ; y = 3 ; x = 4 ; station = 5 ;
variables:
  float temp(time, y, x) ; temp:coordinates = "lat lon ghost" ;
  float obs(time, station) ; obs:coordinates = "lat  lon height" ;
  float lat(y, x) ;
  float lon(y, x) ;
  float height(station) ;
  int plain(station) ;
  double scalar ;
}
)";

class CoordinateUtils : public ::testing::Test {
 protected:
  // The file must be generated before Connected opens it. The connection is a local, so after
  // SetUp the fixture itself holds only the workspace.
  void SetUp() override {
    ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util_.put_void()), S_OK);
    Ncgen(kCoordinates, dir_ / "coords.nc");
    auto connection = Connected(dir_ / "coords.nc");
    ws_ = QueryAs<INetCDFWorkspace>(connection.get());
    ASSERT_TRUE(ws_);
  }

  // Members are destroyed in reverse order, so the workspace is released before the folder with
  // its file is removed.
  TempDir dir_;
  ComPtr<INetCDFUtilImpl> util_;
  ComPtr<INetCDFWorkspace> ws_;
};

// Without coordinates the index is a position among the variable's own dimensions and the size is
// that dimension's length; a name not found there is still S_OK, with -1 and 0. With coordinates
// the attribute is searched as well, and the size is then the number of values in the named
// coordinate variable.
TEST_F(CoordinateUtils, DimensionIndicesComeFromTheVariableThenItsCoordinates) {
  struct Case {
    const char16_t* variable;
    const char16_t* dimension;
    VARIANT_BOOL use_coordinates;
    HRESULT hr;
    LONG index;
    LONG size;
  };
  // The attribute of obs splits at single blanks into "lat", "", "lon" and "height", so lon has
  // index 2 and height 3. The index and the size can succeed apart: ghost keeps its index 2
  // although the call fails and the size is 0. An unknown name gives E_FAIL when there is a
  // coordinates attribute to search, but S_FALSE when there is none.
  const Case cases[] = {
      {u"temp", u"y", VARIANT_FALSE, S_OK, 1, 3},
      {u"temp", u"X", VARIANT_FALSE, S_OK, 2, 4},  // without regard to case
      {u"temp", u"time", VARIANT_TRUE, S_OK, 0, 2},
      {u"temp", u"station", VARIANT_FALSE, S_OK, -1, 0},
      {u"temp", u"lat", VARIANT_FALSE, S_OK, -1, 0},
      // Positions in the attribute count every item between single blanks.
      {u"temp", u"lat", VARIANT_TRUE, S_OK, 0, 12},
      {u"obs", u"lon", VARIANT_TRUE, S_OK, 2, 12},
      {u"obs", u"LON", VARIANT_TRUE, E_FAIL, 2, 0},  // found, but its size is asked by the name as given
      {u"obs", u"height", VARIANT_TRUE, S_OK, 3, 5},
      {u"temp", u"ghost", VARIANT_TRUE, E_FAIL, 2, 0},  // listed, but its size cannot be had
      {u"obs", u"nosuch", VARIANT_TRUE, E_FAIL, -1, 0},
      {u"plain", u"x", VARIANT_TRUE, S_FALSE, -1, 0},  // no coordinates attribute
      {u"scalar", u"x", VARIANT_FALSE, S_OK, -1, 0},
      {u"nosuch", u"x", VARIANT_FALSE, E_FAIL, -1, 0},
      {u"", u"x", VARIANT_FALSE, E_FAIL, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.variable) + " " + qm::Utf16ToUtf8(c.dimension));
    auto variable = Bstr(std::u16string_view(c.variable));
    auto dimension = Bstr(std::u16string_view(c.dimension));
    // No row expects 77, so both outputs must be written by every call, including those that fail.
    LONG index = 77, size = 77;
    EXPECT_EQ(util_->GetDimensionIndex(ws_.get(), variable.get(), dimension.get(), c.use_coordinates, &index, &size),
              c.hr);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(size, c.size);
  }
  auto temp = Bstr(u"temp");
  auto y = Bstr(u"y");
  LONG index = 77, size = 77;
  // A null workspace fails too, but only after the outputs are set to -1 and 0. A null index
  // pointer gets a code of its own, E_POINTER.
  EXPECT_EQ(util_->GetDimensionIndex(nullptr, temp.get(), y.get(), VARIANT_FALSE, &index, &size), E_FAIL);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(util_->GetDimensionIndex(ws_.get(), temp.get(), y.get(), VARIANT_FALSE, nullptr, &size), E_POINTER);
}

// The attributes of all variables count: height is listed by obs alone. A listed name need not
// exist as a variable, so ghost qualifies. The name must equal one whole item, which rules out
// "lat lon", and the empty name is not listed even though the double blank in obs leaves an empty
// item.
TEST_F(CoordinateUtils, ANameIsListedWhenSomeVariablesCoordinatesNameIt) {
  const std::pair<const char16_t*, VARIANT_BOOL> cases[] = {
      {u"lat", VARIANT_TRUE}, {u"LON", VARIANT_TRUE},   {u"height", VARIANT_TRUE}, {u"ghost", VARIANT_TRUE},
      {u"x", VARIANT_FALSE},  {u"temp", VARIANT_FALSE}, {u"", VARIANT_FALSE},      {u"lat lon", VARIANT_FALSE},
  };
  for (const auto& [name, listed] : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(name));
    auto text = Bstr(std::u16string_view(name));
    // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an answer left unwritten would fail
    // the comparison.
    VARIANT_BOOL answer = 5;
    EXPECT_EQ(util_->IsListedCoordinate(ws_.get(), text.get(), &answer), S_OK);
    EXPECT_EQ(answer, listed);
  }
  auto lat = Bstr(u"lat");
  // Starts as true so that the false has to be written. Unlike GetDimensionIndex, this call treats
  // a null workspace as success with a negative answer.
  VARIANT_BOOL answer = VARIANT_TRUE;
  EXPECT_EQ(util_->IsListedCoordinate(nullptr, lat.get(), &answer), S_OK);
  EXPECT_EQ(answer, VARIANT_FALSE);
  EXPECT_EQ(util_->IsListedCoordinate(ws_.get(), lat.get(), nullptr), E_POINTER);
}

// Only the variant's type decides, not its value. Integer and floating types map to the netCDF
// type of the same width and sign; text, an empty variant, a date and a boolean leave the
// variable's own type, here NC_USHORT.
TEST(ScaledValueType, TheScalesVartypeChoosesTheType) {
  ComPtr<INetCDFUtilImpl> util;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util.put_void()), S_OK);
  const std::pair<qm::Variant, LONG> cases[] = {
      {qm::Variant::I1(1), NC_BYTE},     {qm::Variant::UI1(1), NC_UBYTE},      {qm::Variant::I2(1), NC_SHORT},
      {qm::Variant::UI2(1), NC_USHORT},  {qm::Variant::I4(1), NC_INT},         {qm::Variant::UI4(1), NC_UINT},
      {qm::Variant::I8(1), NC_INT64},    {qm::Variant::UI8(1), NC_UINT64},     {qm::Variant::R4(1), NC_FLOAT},
      {qm::Variant::R8(1), NC_DOUBLE},   {qm::Variant::Text(u"1"), NC_USHORT}, {qm::Variant(), NC_USHORT},
      {qm::Variant::Date(1), NC_USHORT}, {qm::Variant::Bool(true), NC_USHORT},
  };
  for (const auto& [scale, type] : cases) {
    SCOPED_TRACE(scale.vt);
    qm::Variant copy(scale);
    LONG answer = -1;
    EXPECT_EQ(util->ScaledValueType(NC_USHORT, &copy, &answer), S_OK);
    EXPECT_EQ(answer, type);
  }
  LONG answer = -1;
  // Without a scale the type passes through unchanged.
  EXPECT_EQ(util->ScaledValueType(NC_SHORT, nullptr, &answer), S_OK);
  EXPECT_EQ(answer, NC_SHORT);
  qm::Variant scale = qm::Variant::R4(1);
  EXPECT_EQ(util->ScaledValueType(NC_SHORT, &scale, nullptr), E_POINTER);
}

}  // namespace
