// Gridkit's raster functions (comparing no-data values, masking a block, the spatial domain of
// an extent) and the host's raster information and sized pixel blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/safearray.h"
#include "gridkit/raster_functions.h"
#include "host/coordinate_systems.h"
#include "host/raster.h"
#include "host/raster_info.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// Runs the raster functions over tables of small inputs and compares the results with counts and
// masks worked out by hand. For the masking test one helper builds a block whose planes hold the
// same cells and another copies out a plane's mask, where 0 marks a no-data cell and 1 any other.
// The array helper turns plain doubles into a SAFEARRAY of variants, the form that gives each
// plane its own no-data value.
qm::Variant Array(const std::vector<double>& values) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(values.size()));
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    qm::Variant v = qm::Variant::R8(values[static_cast<size_t>(i)]);
    // SafeArrayPutElement copies the variant, so v may go away at the end of the round.
    SafeArrayPutElement(array, &i, &v);
  }
  qm::Variant out;
  out.vt = VT_ARRAY | VT_VARIANT;
  // Setting vt and parray together hands the array over to out; the caller gets it with the
  // variant.
  out.parray = array;
  return out;
}

// A nonzero result means the values differ. Numbers compare by value, so a short -1 equals a
// double -1, and NaN matches NaN although == would deny it. Empty matches null but not 0, text is
// not converted, and an array of one element equals that bare number.
TEST(GridkitCompareNoData, SameValuesWhateverTheirTypes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* label;
    qm::Variant a, b;
    bool differ;
  } rows[] = {
      {"the same number in two types", qm::Variant::I2(-1), qm::Variant::R8(-1), false},
      {"two numbers", qm::Variant::R4(1.5f), qm::Variant::R8(2.5), true},
      {"NaN and NaN", qm::Variant::R8(nan), qm::Variant::R4(std::numeric_limits<float>::quiet_NaN()), false},
      {"two empty values", qm::Variant(), qm::Variant::Null(), false},
      {"empty and a number", qm::Variant(), qm::Variant::I4(0), true},
      {"a text is no number", qm::Variant::Text(u"1"), qm::Variant::I4(1), true},
      {"arrays element by element", Array({1, 2}), Array({1, 2}), false},
      {"arrays of other lengths", Array({1, 2}), Array({1}), true},
      {"an array and a number", Array({1}), qm::Variant::R8(1), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(gridkit::CompareNoData(row.a, row.b) != 0, row.differ);
  }
}

// Makes a block one row high with a column per cell. The cells are copied straight into the array
// get_PixelData returns and are not put back, so this relies on that array being the block's own
// storage.
ComPtr<IPixelBlock3> ShortBlock(const std::vector<int16_t>& cells, LONG planes) {
  ComPtr<IPixelBlockSetup> setup;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PixelBlock, setup.put()), S_OK);
  EXPECT_EQ(setup->Initialize(planes, static_cast<LONG>(cells.size()), 1, 6), S_OK);
  const auto block = setup.As<IPixelBlock3>();
  for (LONG p = 0; p < planes; ++p) {
    VARIANT data;
    block->get_PixelData(p, &data);
    std::copy(cells.begin(), cells.end(), static_cast<int16_t*>(data.parray->pvData));
  }
  return block;
}

std::vector<uint8_t> Mask(IPixelBlock3* block, LONG plane) {
  VARIANT mask;
  block->get_NoDataMask(plane, &mask);
  const auto* cells = static_cast<const uint8_t*>(mask.parray->pvData);
  return std::vector<uint8_t>(cells, cells + mask.parray->rgsabound[0].cElements);
}

// Both planes hold 3, 7, 5, 7, and the result counts the cells marked. The value 7 hits cells 1
// and 3 in two planes, giving 4. With {3, 7} plane 0 loses cell 0 and plane 1 loses cells 1 and 3,
// giving 3. A short can never equal 7.5, so nothing is marked.
TEST(GridkitMask, MarksTheCellsThatHoldTheNoDataValue) {
  const struct {
    const char* label;
    qm::Variant no_data;
    LONG marked;
    std::vector<uint8_t> plane0, plane1;
  } rows[] = {
      {"one value for every plane", qm::Variant::R8(7), 4, {1, 0, 1, 0}, {1, 0, 1, 0}},
      {"one value per plane", Array({3, 7}), 3, {0, 1, 1, 1}, {1, 0, 1, 0}},
      {"a value the pixels cannot hold", qm::Variant::R8(7.5), 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {"an empty value", qm::Variant(), 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto block = ShortBlock({3, 7, 5, 7}, 2);
    EXPECT_EQ(gridkit::Mask(row.no_data, block.get()), row.marked);
    EXPECT_EQ(Mask(block.get(), 0), row.plane0);
    EXPECT_EQ(Mask(block.get(), 1), row.plane1);
  }
  // -1 reports a failure, as distinct from 0 marked cells: first there is no block, then the
  // no-data value is text.
  EXPECT_EQ(gridkit::Mask(qm::Variant::R8(1), nullptr), -1);
  EXPECT_EQ(gridkit::Mask(qm::Variant::Text(u"7"), ShortBlock({7}, 1).get()), -1);
}

TEST(GridkitSpatialDomain, TheDomainOfAnExtent) {
  ComPtr<ISpatialReference> reference;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, reference.put()), S_OK);
  ComPtr<IEnvelope> extent;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Envelope, extent.put()), S_OK);
  EXPECT_EQ(gridkit::InitializeSpatialDomain(reference.get(), extent.get()), S_OK) << "an empty extent: nothing";
  double d[4] = {};
  // S_FALSE tells that no domain is set, so the empty extent left the reference alone.
  EXPECT_EQ(reference->GetDomain(&d[0], &d[1], &d[2], &d[3]), S_FALSE);
  // The corners go in as xmin, ymin, xmax, ymax, so -1, -2, 3, 4 comes back regrouped as -1, 3,
  // -2, 4.
  extent->PutCoords(-1, -2, 3, 4);
  EXPECT_EQ(gridkit::InitializeSpatialDomain(reference.get(), extent.get()), S_OK);
  EXPECT_EQ(reference->GetDomain(&d[0], &d[1], &d[2], &d[3]), S_OK);
  EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{-1, 3, -2, 4})) << "x range, then y range";
  EXPECT_EQ(gridkit::InitializeSpatialDomain(nullptr, extent.get()), S_OK);
}

TEST(HostRasterInfo, KeepsItsSpatialReferenceAndExtent) {
  ComPtr<IRasterInfo2> info;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_RasterInfo, info.put()), S_OK);
  ComPtr<IEnvelope> extent, got_extent;
  ComPtr<ISpatialReference> reference, got_reference;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Envelope, extent.put()), S_OK);
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, reference.put()), S_OK);
  EXPECT_EQ(info->get_Extent(got_extent.put()), S_OK);
  EXPECT_EQ(got_extent.get(), nullptr);
  info->putref_Extent(extent.get());
  info->putref_SpatialReference(reference.get());
  EXPECT_EQ(info->get_Extent(got_extent.put()), S_OK);
  // The same object is expected back: the information holds a reference, not a copy.
  EXPECT_EQ(got_extent.get(), extent.get());
  EXPECT_EQ(info->get_SpatialReference(got_reference.put()), S_OK);
  EXPECT_EQ(got_reference.get(), reference.get());
  EXPECT_TRUE(info.As<IRasterInfo>()) << "answered under both interfaces";
  EXPECT_EQ(info->get_Extent(nullptr), E_POINTER);
}

TEST(HostSizedPixelBlock, TakesItsSizeFromAPoint) {
  ComPtr<IPnt> size;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Pnt, size.put()), S_OK);
  const struct {
    const char* label;
    double x, y;
    HRESULT hr;
  } rows[] = {
      {"a size", 5, 3, S_OK},
      {"a negative size", -1, 3, E_INVALIDARG},
      {"no number", std::numeric_limits<double>::quiet_NaN(), 3, E_INVALIDARG},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    size->SetCoords(row.x, row.y);
    ComPtr<IPixelBlock> block;
    EXPECT_EQ(platform::CreateSizedPixelBlock(2, size.get(), 9, block.put()), row.hr);
    // A refused size yields no block to ask, so the remaining checks apply to the good row, 5 by 3
    // with 2 planes.
    if (row.hr != S_OK) continue;
    LONG width = 0, height = 0, planes = 0;
    block->get_Width(&width);
    block->get_Height(&height);
    block->get_Planes(&planes);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(planes, 2);
  }
}

}  // namespace
