// The pixel-block read's rules beyond plain values: planes and their band indices, blocks
// partly and wholly off the raster, a slice read that fails, a band kept after its dataset, the
// view envelope and a selected y, NaN no-data values, conversions into other block types, and the
// slice copy's own refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <netcdf>
#include <vector>

#include "host/raster_dataset.h"
#include "raster_fixture.h"

#ifdef NIMBARA_HAVE_HDF5
#include <hdf5.h>
#endif

namespace {

using namespace nimbara::test;

// Three bands of 3 rows (y increasing, so the top row is the last y) and 4 columns; each cell
// holds 100 * band + 10 * y + x, except two fill cells of band 1.
constexpr const char* kBands = R"(netcdf bands {
dimensions: band = 3 ; y = 3 ; x = 4 ;
variables:
  int band(band) ; double y(y) ; double x(x) ;
  short v(band, y, x) ; v:_FillValue = -1s ;
  double d(y, x) ;
  float nan_fill(y, x) ; nan_fill:_FillValue = NaNf ;
data:
  band = 0, 1, 2 ; y = 0, 1, 2 ; x = 0, 1, 2, 3 ;
  v = 0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23,
      100, -1, 102, 103, 110, 111, 112, 113, 120, 121, 122, -1,
      200, 201, 202, 203, 210, 211, 212, 213, 220, 221, 222, 223 ;
  d = 3.9, -3.9, -1.5, 0, 1, 2, 3, 4, 5, 6, 7, 8 ;
  nan_fill = 1, NaNf, 3, 4, 5, 6, 7, NaNf, 9, 10, 11, 12 ;
}
)";

// Opens v with its band dimension, so dataset_ is a raster of 3 bands, 3 rows and 4 columns. Tests
// that need d or nan_fill open a second dataset on the same file.
class PixelBlockRead : public ::testing::Test {
 protected:
  void SetUp() override {
    Ncgen(kBands, dir_ / "bands.nc");
    file_ = OpenThroughFactory(dir_ / "bands.nc");
    ASSERT_TRUE(file_.workspace);
    dataset_ = OpenRaster(file_, ViewRequest(u"v", u"x", u"y", u"band"));
    ASSERT_TRUE(dataset_);
  }
  // The cell value of band b at raster row r (top row first) and column c.
  static double Cell(int b, int r, int c) {
    // y is stored upward while raster rows count downward, so row 0 is y = 2: Cell(1, 0, 0) is 100
    // + 20 + 0 = 120.
    const int y = 2 - r;
    // These two cells would otherwise hold 101 and 123. They return -1, the stored _FillValue,
    // which the tests also take as the sign of a masked cell.
    if ((b == 1 && y == 0 && c == 1) || (b == 1 && y == 2 && c == 3)) return -1;
    return 100 * b + 10 * y + c;
  }
  HRESULT ReadThroughWorkspace(const std::vector<LONG>& bands, double x, double y, IPixelBlock3* block) {
    // Copied because the call takes a pointer to non-const. It is given no length, so the vector
    // needs one entry for each plane of the block.
    std::vector<LONG> indices = bands;
    return file_.impl->ReadPixelBlock(dataset_.As<INetCDFRasterDataset>().get(), indices.data(), Point(x, y).get(),
                                      block);
  }

  TempDir dir_;
  OpenedFile file_;
  ComPtr<IDataset> dataset_;
};

TEST_F(PixelBlockRead, PlanesReadTheBandsTheirIndicesName) {
  // With three planes, -1, -1, 0 reads bands 0, 1 and 0: the negative entries fall back to the
  // plane number and the last names band 0 outright. In the third row 5 lies beyond the three
  // bands, so plane 0 is left alone while plane 1 still reads band 1.
  const struct {
    const char* label;
    std::vector<LONG> indices;
    std::vector<int> bands;  // per plane; -1: no band there
  } rows[] = {
      {"one index per plane, in any order", {2, 0}, {2, 0}},
      {"a negative index reads the plane's own number", {-1, -1, 0}, {0, 1, 0}},
      {"an index beyond the band dimension reads nothing", {5, 1}, {-1, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto block = NewBlock(static_cast<LONG>(row.indices.size()), 4, 3, 6);
    // 77 is no cell value of v, so a plane that still holds it was not written. The mask is
    // checked as well, since a plane left alone must not count as data.
    for (LONG p = 0; p < static_cast<LONG>(row.indices.size()); ++p) FillPlane<int16_t>(block.get(), p, 77);
    EXPECT_EQ(ReadThroughWorkspace(row.indices, 0, 0, block.get()), S_OK);
    for (size_t p = 0; p < row.bands.size(); ++p) {
      SCOPED_TRACE("plane " + std::to_string(p));
      const auto values = PlaneValues(block.get(), static_cast<LONG>(p));
      const auto mask = PlaneMask(block.get(), static_cast<LONG>(p));
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
          const size_t i = static_cast<size_t>(r * 4 + c);
          if (row.bands[p] < 0) {
            EXPECT_EQ(values[i], 77) << "the plane keeps what it held";
            EXPECT_EQ(mask[i], 0) << "and none of it shows as data";
            continue;
          }
          const double expected = Cell(row.bands[p], r, c);
          EXPECT_EQ(values[i], expected);
          EXPECT_EQ(mask[i], expected == -1 ? 0 : 1);
        }
      }
    }
  }
}

TEST_F(PixelBlockRead, ABandReadsPlanesWithoutAnEntryByTheirNumber) {
  const auto block = NewBlock(2, 4, 3, 6);
  // The band passes one index, its own. Plane 0 starts with 200 + 20 = 220 from band 2; plane 1
  // has no entry and starts with 100 + 20 = 120 from band 1.
  ASSERT_EQ(ReadBand(dataset_.get(), 2, 0, 0, block.get()), S_OK);
  EXPECT_EQ(PlaneValues(block.get(), 0)[0], Cell(2, 0, 0)) << "the band's own index";
  EXPECT_EQ(PlaneValues(block.get(), 1)[0], Cell(1, 0, 0)) << "a second plane: the band of its number";
}

TEST_F(PixelBlockRead, BlocksOffTheRaster) {
  // A block is placed by its top-left corner in raster cells, and the corner may be negative. At
  // (-2, -1) with 4 by 3 cells, block column 2 of row 1 is raster cell (0, 0), and 2 by 2 cells
  // get data. At (2, 2) the overlap is two cells of the bottom row, holding 2 and 3.
  const struct {
    const char* label;
    double x, y;
    LONG width, height;
  } rows[] = {
      {"wholly right of the raster", 4, 0, 2, 2}, {"wholly below the raster", 0, 3, 2, 2},
      {"wholly left of the raster", -3, 0, 2, 2}, {"wholly above the raster", 0, -10, 2, 3},
      {"partly left and above", -2, -1, 4, 3},    {"partly right and below", 2, 2, 4, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto block = NewBlock(1, row.width, row.height, 6);
    FillPlane<int16_t>(block.get(), 0, 77);
    EXPECT_EQ(ReadBand(dataset_.get(), 0, row.x, row.y, block.get()), S_OK);
    const auto values = PlaneValues(block.get(), 0);
    const auto mask = PlaneMask(block.get(), 0);
    for (LONG r = 0; r < row.height; ++r) {
      for (LONG c = 0; c < row.width; ++c) {
        const size_t i = static_cast<size_t>(r * row.width + c);
        const int column = static_cast<int>(row.x) + c, raster_row = static_cast<int>(row.y) + r;
        if (column < 0 || raster_row < 0 || column >= 4 || raster_row >= 3) {
          EXPECT_EQ(values[i], 77) << "off the raster the block keeps its values";
          EXPECT_EQ(mask[i], 0);
        } else {
          EXPECT_EQ(values[i], Cell(0, raster_row, column));
          EXPECT_EQ(mask[i], 1);
        }
      }
    }
  }
}

TEST_F(PixelBlockRead, EveryBandKeepsTheBlocksNoDataValue) {
  // The fill -1 in the block's type, on the block and on every band of the dataset.
  const auto expect_no_data = [this](IPixelBlock3* block, VARTYPE type) {
    // Collects four values, the block's and one from each of the three bands, although a read goes
    // through a single band: the bands that took no part in the read have to change too.
    std::vector<qm::Variant> values(1);
    EXPECT_EQ(block->get_NoDataValue(&values[0]), S_OK);
    for (LONG b = 0; b < 3; ++b) {
      values.emplace_back();
      EXPECT_EQ(BandOf(dataset_.get(), b).As<IRasterProps>()->get_NoDataValue(&values.back()), S_OK);
    }
    for (const qm::Variant& value : values) {
      EXPECT_EQ(value.vt, type);
      qm::Variant number;
      ASSERT_EQ(VariantChangeType(&number, &value, 0, VT_R8), S_OK);
      EXPECT_EQ(number.dblVal, -1.0);
    }
  };
  const auto floats = NewBlock(1, 4, 3, 9);
  ASSERT_EQ(ReadBand(dataset_.get(), 1, 0, 0, floats.get()), S_OK);
  expect_no_data(floats.get(), VT_R4);
  EXPECT_EQ(PlaneValues(floats.get(), 0)[0 * 4 + 1], Cell(1, 0, 1)) << "a short read into a float block";
  EXPECT_EQ(PlaneValues(floats.get(), 0)[2 * 4 + 1], -1) << "the fill cell holds the block's no-data value";

  SCOPED_TRACE("a block with no cell on the raster sets them too");
  const auto doubles = NewBlock(1, 4, 3, 10);
  ASSERT_EQ(ReadBand(dataset_.get(), 1, 100, 100, doubles.get()), S_OK);
  expect_no_data(doubles.get(), VT_R8);

  SCOPED_TRACE("a band given another value in between, of the same type or not, has the block's again");
  // 7.0 has the block's type with another number, and -1.0f has the right number in another type.
  // Both must be overwritten, so comparing the type alone or the number alone is not enough to
  // skip the write.
  for (const qm::Variant& other : {qm::Variant::R8(7.0), qm::Variant::R4(-1.0f)}) {
    ASSERT_EQ(BandOf(dataset_.get(), 2).As<IRasterProps>()->put_NoDataValue(other), S_OK);
    ASSERT_EQ(ReadBand(dataset_.get(), 0, 0, 0, doubles.get()), S_OK);
    expect_no_data(doubles.get(), VT_R8);
  }
  // The reverse direction: the bands hold VT_R8 and the read goes into the float block, so the
  // number stays -1 and the type has to return to VT_R4.
  ASSERT_EQ(BandOf(dataset_.get(), 0).As<IRasterProps>()->put_NoDataValue(qm::Variant::R8(-1.0)), S_OK);
  ASSERT_EQ(ReadBand(dataset_.get(), 0, 0, 0, floats.get()), S_OK);
  expect_no_data(floats.get(), VT_R4);
}

TEST_F(PixelBlockRead, DoublesIntoIntegerBlocks) {
  const auto doubles = OpenRaster(file_, ViewRequest(u"d", u"x", u"y"));
  ASSERT_TRUE(doubles);
  // d holds 3.9, -3.9, -1.5, 0 at y = 0, the bottom row, and truncation gives 3, -3, -1, 0. In the
  // unsigned block the truncated negatives wrap modulo 4294967296: -3 becomes 4294967293 and -1
  // becomes 4294967295.
  const struct {
    const char* label;
    LONG pixel_type;
    std::vector<double> top_row;  // y = 2 comes first
    std::vector<double> bottom_row;
  } rows[] = {
      {"signed 16-bit: truncated toward zero", 6, {5, 6, 7, 8}, {3, -3, -1, 0}},
      {"unsigned 32-bit: -1.5 wraps", 7, {5, 6, 7, 8}, {3, 4294967293.0, 4294967295.0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto block = NewBlock(1, 4, 3, row.pixel_type);
    ASSERT_EQ(ReadBand(doubles.get(), 0, 0, 0, block.get()), S_OK);
    const auto values = PlaneValues(block.get(), 0);
    EXPECT_EQ(std::vector<double>(values.begin(), values.begin() + 4), row.top_row);
    EXPECT_EQ(std::vector<double>(values.begin() + 8, values.end()), row.bottom_row);
  }
}

TEST_F(PixelBlockRead, ANaNFillValueKeepsNaNCellsAsNoData) {
  const auto floats = OpenRaster(file_, ViewRequest(u"nan_fill", u"x", u"y"));
  ASSERT_TRUE(floats);
  const auto block = NewBlock(1, 4, 3, 9);
  ASSERT_EQ(ReadBand(floats.get(), 0, 0, 0, block.get()), S_OK);
  const auto values = PlaneValues(block.get(), 0);
  const auto mask = PlaneMask(block.get(), 0);
  // NaN equals nothing, itself included, so comparing cells with the fill value by == would miss
  // them. The two cells are y = 0, x = 1 in the bottom row and y = 1, x = 3 in the middle one.
  EXPECT_TRUE(std::isnan(values[2 * 4 + 1]));
  EXPECT_EQ(mask[2 * 4 + 1], 0);
  EXPECT_TRUE(std::isnan(values[1 * 4 + 3]));
  EXPECT_EQ(mask[1 * 4 + 3], 0);
  EXPECT_EQ(values[2 * 4 + 0], 1);
  EXPECT_EQ(mask[2 * 4 + 0], 1);
}

TEST_F(PixelBlockRead, ASelectedYIsReadWholeAndFlipped) {
  // The envelope takes the geometry from the coordinate values inside it, so the selection of y
  // does not reach the geometry; the rows still run over the whole of y.
  const auto selected =
      OpenRaster(file_, ViewRequest(u"v", u"x", u"y", u"band", {{u"y", 1}}, Envelope(-0.5, -0.5, 3.5, 2.5)));
  ASSERT_TRUE(selected);
  const auto block = NewBlock(1, 4, 3, 6);
  ASSERT_EQ(ReadBand(selected.get(), 0, 0, 0, block.get()), S_OK);
  const auto values = PlaneValues(block.get(), 0);
  // Row r is y = 2 - r in spite of the selection y = 1, which taken alone would give the single
  // row 10 to 13.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(values[static_cast<size_t>(r * 4 + c)], Cell(0, r, c));
}

TEST_F(PixelBlockRead, TheViewEnvelopeReachesThePixels) {
  // x 0..3 and y 0..2: the envelope covers x 1 and 2 and y 1 and 2.
  const auto limited = OpenRaster(file_, ViewRequest(u"v", u"x", u"y", u"band", {}, Envelope(0.5, 0.5, 2.5, 2.5)));
  ASSERT_TRUE(limited);
  const GeometryFigures g = GeometryOf(limited.get());
  ASSERT_EQ(g.columns, 2);
  ASSERT_EQ(g.rows, 2);
  const auto block = NewBlock(1, 2, 2, 6);
  ASSERT_EQ(ReadBand(limited.get(), 2, 0, 0, block.get()), S_OK);
  // y increases: the top row is y = 2, then y = 1; columns x = 1, 2.
  EXPECT_EQ(PlaneValues(block.get(), 0), (std::vector<double>{221, 222, 211, 212}));
  // Starting at cell (1, 1) leaves one cell inside, x = 2 and y = 1, which is 212. The file has
  // 213, 202 and 203 for the other three places, but they lie outside the envelope, so the new
  // block keeps its zeros there and the mask shows 0.
  const auto beyond = NewBlock(1, 2, 2, 6);
  ASSERT_EQ(ReadBand(limited.get(), 2, 1, 1, beyond.get()), S_OK);
  EXPECT_EQ(PlaneValues(beyond.get(), 0), (std::vector<double>{212, 0, 0, 0})) << "clipped to the envelope's cells";
  EXPECT_EQ(PlaneMask(beyond.get(), 0), (std::vector<uint8_t>{1, 0, 0, 0}));
}

// A dataset's reads are its own workspace's: another workspace that reads it (straight, or
// through a host raster made from it) works from its own file and leaves the dataset's reads
// as they were.
TEST_F(PixelBlockRead, AnotherWorkspacesReadLeavesTheDatasetsOwnReadsAlone) {
  // The same view in another file: another fill value, other values, one row fewer.
  Ncgen(R"(netcdf other {
dimensions: band = 3 ; y = 2 ; x = 4 ;
variables: int band(band) ; double y(y) ; double x(x) ; short v(band, y, x) ; v:_FillValue = -2s ;
data: band = 0, 1, 2 ; y = 0, 1 ; x = 0, 1, 2, 3 ; v = 500, -1, 502, 503, 510, 511, 512, 513, -2, -2, -2, -2,
  -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2 ;
}
)",
        dir_ / "other.nc");
  // -1 is the fill value of dataset_ but an ordinary value in this file, whose own fill is -2. If
  // the other file's state reached the reads of dataset_, its values from 500 up, its two rows or
  // its fill value would show in the checks.
  const OpenedFile other = OpenThroughFactory(dir_ / "other.nc");
  ASSERT_TRUE(other.workspace);
  const ComPtr<IDataset> other_dataset = OpenRaster(other, ViewRequest(u"v", u"x", u"y", u"band"));
  ASSERT_TRUE(other_dataset);
  auto expect_own_pixels = [&](const char* when) {
    SCOPED_TRACE(when);
    for (LONG b = 0; b < 3; ++b) {
      const auto block = NewBlock(1, 4, 3, 6);
      FillPlane<int16_t>(block.get(), 0, 77);
      ASSERT_EQ(ReadBand(dataset_.get(), b, 0, 0, block.get()), S_OK);
      const auto values = PlaneValues(block.get(), 0);
      const auto mask = PlaneMask(block.get(), 0);
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
          const size_t i = static_cast<size_t>(r * 4 + c);
          EXPECT_EQ(values[i], Cell(b, r, c)) << "band " << b << " row " << r << " column " << c;
          EXPECT_EQ(mask[i], Cell(b, r, c) == -1 ? 0 : 1) << "band " << b << " row " << r << " column " << c;
        }
      }
    }
  };
  const struct {
    const char* label;
    std::function<HRESULT(IPixelBlock3*)> read;
  } roads[] = {
      {"the other workspace's ReadPixelBlock",
       [&](IPixelBlock3* block) {
         LONG indices[] = {0, 1, 2};  // one per plane
         return other.impl->ReadPixelBlock(dataset_.As<INetCDFRasterDataset>().get(), indices, Point(0, 0).get(),
                                           block);
       }},
      {"the other dataset's ReadRasterBlock with a raster made from this one",
       [&](IPixelBlock3* block) {
         ComPtr<IUnknown> raster;
         EXPECT_EQ(dataset_.As<IRasterDataset>()->CreateDefaultRaster(raster.put()), S_OK);
         return other_dataset.As<IRasterDataset3>()->ReadRasterBlock(Point(0, 0).get(), raster.get(), block);
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.label);
    // This read settles dataset_ in its own workspace, so that the foreign read has something to
    // disturb.
    expect_own_pixels("before");
    ComPtr<IName> name;
    ASSERT_EQ(dataset_->get_FullName(name.put()), S_OK);  // a new name: the read plan is worked out again
    const auto block = NewBlock(3, 4, 3, 6);
    (void)road.read(block.get());  // what the other file gives is not this test's concern
    expect_own_pixels("after");
  }
}

TEST_F(PixelBlockRead, ABandKeptAfterItsDatasetReadsNothing) {
  ComPtr<IRasterBand> band = BandOf(dataset_.get(), 0);
  // The fixture's reference is the last one to the dataset, as the band does not keep it alive.
  // The band stays a valid object and has to answer with a failure once its owner is gone.
  dataset_.reset();
  const auto block = NewBlock(1, 4, 3, 6);
  EXPECT_EQ(band.As<IRawPixels>()->Read(Point(0, 0).get(), block.get()), E_FAIL) << "without a dataset";
  qm::BString name;
  EXPECT_EQ(band.As<IRasterDataset>()->get_CompleteName(name.put()), E_FAIL);
  ComPtr<IRasterDataset> owner;
  EXPECT_EQ(band->get_RasterDataset(owner.put()), E_FAIL);
  EXPECT_EQ(owner.get(), nullptr);
}

TEST_F(PixelBlockRead, BadArguments) {
  const auto block = NewBlock(1, 4, 3, 6);
  LONG index = 0;
  const auto marker = dataset_.As<INetCDFRasterDataset>();
  EXPECT_EQ(file_.impl->ReadPixelBlock(nullptr, &index, Point(0, 0).get(), block.get()), E_FAIL);
  EXPECT_EQ(file_.impl->ReadPixelBlock(marker.get(), &index, nullptr, block.get()), E_FAIL);
  EXPECT_EQ(file_.impl->ReadPixelBlock(marker.get(), &index, Point(0, 0).get(), nullptr), E_FAIL);
  // NaN names no cell, and converting it to an integer is undefined behaviour in C++, so it has to
  // be refused before such a conversion.
  EXPECT_EQ(file_.impl->ReadPixelBlock(marker.get(), &index, Point(NAN, 0).get(), block.get()), E_FAIL);
}

// Tiles of a classic file are served from the rows the first tile of their band read across
// the whole width: a file replaced while the workspace was disconnected is read anew, and so
// is a dataset set up again.
TEST(PixelBlockReadKeptRows, TilesAfterADisconnectReadTheFileAsItIsNow) {
  // The width holds three tiles of 64 columns, at 0, 64 and 128, with 8 columns left over, so the
  // rows read for one tile can serve the others.
  constexpr size_t kRows = 128, kColumns = 200;
  TempDir dir;
  const fs::path path = dir / "classic.nc";
  auto write = [&](float version) {
    // The file is closed when this object leaves scope at the end of the lambda, so the cells are
    // written out before the workspace reads them.
    netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::classic);
    const auto y = file.addDim("y", kRows);
    const auto x = file.addDim("x", kColumns);
    std::vector<double> ys(kRows), xs(kColumns);
    // y falls from 90 to -37, so the top raster row is the first stored row and the expected
    // values need no flip.
    for (size_t i = 0; i < kRows; ++i) ys[i] = 90.0 - static_cast<double>(i);
    for (size_t i = 0; i < kColumns; ++i) xs[i] = static_cast<double>(i);
    file.addVar("y", netCDF::ncDouble, y).putVar(ys.data());
    file.addVar("x", netCDF::ncDouble, x).putVar(xs.data());
    std::vector<float> cells(kRows * kColumns);
    // The last cell index is 128 * 200 - 1 = 25599, below 100000, so the versions share no value.
    // The largest cell, 325599, is still exact in a float, which lets the tiles be compared for
    // equality.
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = version * 100000.0f + static_cast<float>(i);
    file.addVar("v", netCDF::ncFloat, {y, x}).putVar(cells.data());
  };
  write(1.0f);
  OpenedFile file = OpenThroughFactory(path);
  ASSERT_TRUE(file.workspace);
  const auto dataset = OpenRaster(file, ViewRequest(u"v", u"x", u"y"));
  ASSERT_TRUE(dataset);
  // The tile of 64 x 64 cells at column `column` of the top band, as the file holds it.
  auto expect_tile = [&](LONG column, float version) {
    SCOPED_TRACE("the tile at column " + std::to_string(column) + ", version " + std::to_string(version));
    const auto block = NewBlock(1, 64, 64, PixelTypeOf(dataset.get()));
    ASSERT_EQ(ReadBand(dataset.get(), 0, column, 0, block.get()), S_OK);
    const std::vector<double> values = PlaneValues(block.get(), 0);
    for (size_t r = 0; r < 64; ++r)
      for (size_t c = 0; c < 64; ++c)
        ASSERT_EQ(values[r * 64 + c], version * 100000.0 + static_cast<double>(r * kColumns + c + column));
  };
  expect_tile(0, 1.0f);
  expect_tile(64, 1.0f);
  const auto connection = QueryAs<IWorkspaceConnection>(file.workspace.get());
  ASSERT_TRUE(connection);
  ASSERT_EQ(connection->Disconnect(), S_OK);
  write(2.0f);
  // Column 128 was not read before, while column 0 was read from version 1, so the pair catches
  // rows kept over the disconnect.
  expect_tile(128, 2.0f);  // the read connects again
  expect_tile(0, 2.0f);

  ASSERT_EQ(connection->Disconnect(), S_OK);
  write(3.0f);
  // Here the workspace is connected by hand, so the next read need not connect and cannot rely on
  // doing so to drop old rows. Column 64 was last read on its own from version 1.
  ASSERT_EQ(connection->Connect(), S_OK);
  ASSERT_EQ(QueryAs<IRasterDataset3>(dataset.get())->Reinitialize(), S_OK);
  expect_tile(64, 3.0f);
}

TEST(SliceCopy, RefusalsAndLayouts) {
  // A slice of 2 rows and 3 columns (y first): 1 2 3 / 4 5 6, where 5 is the no-data value.
  const std::vector<double> values = {1, 2, 3, 4, 5, 6};
  // The sizes follow the stored order, and the positions say which of the two axes is x and which
  // is y. With sizes 3 and 2 and x at position 0, the stored pairs 1 2, 3 4 and 5 6 are columns,
  // so the rows read 1 3 5 and 2 4 6. The slice's no-data value 5 turns into the block's -9.
  // Refused rows expect zeros, because a refusal writes no cell.
  const struct {
    const char* label;
    LONG block_type;
    int32_t first_size, second_size, x_position, y_position;
    bool flip;
    HRESULT hr;
    std::vector<double> block;
  } rows[] = {
      {"rows as stored", NC_SHORT, 2, 3, 1, 0, false, S_OK, {1, 2, 3, 4, -9, 6}},
      {"flipped", NC_SHORT, 2, 3, 1, 0, true, S_OK, {4, -9, 6, 1, 2, 3}},
      {"x stored first: transposed", NC_SHORT, 3, 2, 0, 1, false, S_OK, {1, 3, -9, 2, 4, 6}},
      {"transposed and flipped", NC_SHORT, 3, 2, 0, 1, true, S_OK, {2, 4, 6, 1, 3, -9}},
      {"block type 0", 0, 2, 3, 1, 0, false, E_FAIL, {0, 0, 0, 0, 0, 0}},
      {"x position 2", NC_SHORT, 2, 3, 2, 0, false, E_FAIL, {0, 0, 0, 0, 0, 0}},
      {"a block type of another size than the block's", NC_INT, 2, 3, 1, 0, false, E_FAIL, {0, 0, 0, 0, 0, 0}},
      {"a slice larger than what was read", NC_SHORT, 3, 3, 1, 0, false, E_FAIL, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto block = NewBlock(1, 3, 2, 6);
    EXPECT_EQ(vexo::testing::CopySliceToPlane(block.get(), 0, NC_DOUBLE, values, 5, row.block_type, row.first_size,
                                              row.second_size, row.x_position, row.y_position, row.flip, -9),
              row.hr);
    EXPECT_EQ(PlaneValues(block.get(), 0), row.block);
    if (row.hr == S_OK) {
      // One cell is masked, the one holding -9. A new S_OK row needs a -9 in its block, or find
      // returns the end and the index becomes 6, past the mask.
      std::vector<uint8_t> mask(6, 1);
      const auto found = std::find(row.block.begin(), row.block.end(), -9);
      mask[static_cast<size_t>(found - row.block.begin())] = 0;
      EXPECT_EQ(PlaneMask(block.get(), 0), mask);
    }
  }
}

#ifdef NIMBARA_HAVE_HDF5
// The file address of the chunk of a netCDF-4 variable that starts at `origin`.
haddr_t ChunkAddress(const fs::path& file, const char* variable, const std::vector<hsize_t>& origin) {
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  const hid_t d = H5Dopen2(f, variable, H5P_DEFAULT);
  unsigned filter_mask = 0;
  // Stays undefined if the lookup fails. The HDF5 results are not examined here, so the caller has
  // to check the address before using it.
  haddr_t address = HADDR_UNDEF;
  hsize_t size = 0;
  // The origin is counted in elements, not chunks, with one entry per dimension: {1, 0, 0} is the
  // first cell of band 1.
  H5Dget_chunk_info_by_coord(d, origin.data(), &filter_mask, &address, &size);
  H5Dclose(d);
  H5Fclose(f);
  return address;
}

TEST(PixelBlockReadFailure, ADamagedChunkFailsItsPlaneOnly) {
  TempDir dir;
  const fs::path path = dir / "deflated.nc";
  {
    netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const auto band = file.addDim("band", 3), y = file.addDim("y", 16), x = file.addDim("x", 16);
    netCDF::NcVar v = file.addVar("v", netCDF::ncFloat, {band, y, x});
    // One chunk per band, so damage to a single chunk touches a single plane.
    std::vector<size_t> chunks = {1, 16, 16};
    v.setChunking(netCDF::NcVar::nc_CHUNKED, chunks);
    // Deflate is what turns the damage into a read error; an unfiltered chunk would just read back
    // other numbers.
    v.setCompression(false, true, 1);
    std::vector<float> data(3 * 16 * 16);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<float>(i);
    v.putVar(data.data());
  }
  const haddr_t address = ChunkAddress(path, "v", {1, 0, 0});
  ASSERT_NE(address, HADDR_UNDEF);
  {
    // Opening for both input and output keeps the existing contents, so four bytes change in place
    // and the rest of the file stays readable.
    std::fstream damaged(path, std::ios::in | std::ios::out | std::ios::binary);
    damaged.seekp(static_cast<std::streamoff>(address));
    const char garbage[4] = {'\xff', '\xff', '\xff', '\xff'};  // no zlib header: the chunk cannot inflate
    damaged.write(garbage, sizeof(garbage));
  }
  OpenedFile file = OpenThroughFactory(path);
  const auto dataset = OpenRaster(file, ViewRequest(u"v", u"x", u"y", u"band"));
  ASSERT_TRUE(dataset) << "the file opens";
  const auto block = NewBlock(3, 16, 16, 9);
  std::vector<LONG> indices = {0, 1, 2};
  // The answer is a failure although planes 0 and 2 are filled: the read goes on past the failed
  // plane, so the masks tell what arrived.
  const HRESULT hr = file.impl->ReadPixelBlock(dataset.As<INetCDFRasterDataset>().get(), indices.data(),
                                               Point(0, 0).get(), block.get());
  EXPECT_TRUE(FAILED(hr)) << "the failing plane's answer";
  EXPECT_EQ(PlaneMask(block.get(), 1), std::vector<uint8_t>(256, 0)) << "nothing of the failed plane shows as data";
  // y has no coordinate variable: the raster's top row is its last y index.
  EXPECT_EQ(PlaneValues(block.get(), 0)[0], 15 * 16) << "the planes before are read";
  // Cells count up by 256 per band, so band 2 begins at 512 and its last row at 512 + 240 = 752.
  EXPECT_EQ(PlaneValues(block.get(), 2)[0], 2 * 256 + 15 * 16) << "and the planes after";
  EXPECT_EQ(PlaneMask(block.get(), 2), std::vector<uint8_t>(256, 1));
}
#endif

}  // namespace
