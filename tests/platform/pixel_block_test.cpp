// The host's pixel block (planes, masks, no-data, the two-dimensional arrays it hands out)
// and the host point that carries the top-left cell of a block read.
#include "host/pixel_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "com/com_ptr.h"
#include "com/safearray.h"
#include "host/point.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// Blocks are created through the set-up interface, given a shape once, and then examined through
// the reading interface of the same object. Planes and masks come out as two-dimensional arrays
// whose first dimension is x, and several tests look at their raw memory to pin down layout and
// sharing. A separate test checks the array functions themselves with lower bounds other than
// zero, since the block tests build on that addressing. The point test stands alone and checks
// stored coordinates.
ComPtr<IPixelBlock3> NewBlock(LONG planes, LONG width, LONG height, LONG pixel_type) {
  ComPtr<IPixelBlockSetup> setup;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PixelBlock, setup.put()), S_OK);
  // The failed expectation above does not end this helper, so it returns null here and callers
  // assert on the block before using it.
  if (!setup) return nullptr;
  EXPECT_EQ(setup->Initialize(planes, width, height, pixel_type), S_OK);
  return setup.As<IPixelBlock3>();
}

// Dimensions count from 1. The preset -99 matches no bound the tests expect, so a call that fails
// without writing also fails the caller's comparison.
LONG Bound(SAFEARRAY* array, UINT dim, bool upper) {
  LONG bound = -99;
  EXPECT_EQ(upper ? SafeArrayGetUBound(array, dim, &bound) : SafeArrayGetLBound(array, dim, &bound), S_OK);
  return bound;
}

TEST(PixelBlock, EveryPixelTypeGivesPlanesAndMasksOfTheBlocksShape) {
  struct Case {
    LONG pixel_type;
    VARTYPE element;
    LONG bytes;
  };
  // The types narrower than eight bits still take one byte per cell and are not packed, so their
  // arrays have the same element type as the 8-bit one.
  const Case cases[] = {
      {platform::kPixelTypeU1, VT_UI1, 1},    {platform::kPixelTypeU2, VT_UI1, 1},
      {platform::kPixelTypeU4, VT_UI1, 1},    {platform::kPixelTypeU8, VT_UI1, 1},
      {platform::kPixelTypeS8, VT_I1, 1},     {platform::kPixelTypeU16, VT_UI2, 2},
      {platform::kPixelTypeS16, VT_I2, 2},    {platform::kPixelTypeU32, VT_UI4, 4},
      {platform::kPixelTypeS32, VT_I4, 4},    {platform::kPixelTypeFloat, VT_R4, 4},
      {platform::kPixelTypeDouble, VT_R8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pixel type " + std::to_string(c.pixel_type));
    ComPtr<IPixelBlock3> block = NewBlock(2, 3, 2, c.pixel_type);
    ASSERT_TRUE(block);
    LONG width = 0, height = 0, planes = 0, type = -1, bytes = 0;
    EXPECT_EQ(block->get_Width(&width), S_OK);
    EXPECT_EQ(block->get_Height(&height), S_OK);
    EXPECT_EQ(block->get_Planes(&planes), S_OK);
    EXPECT_EQ(block->get_BytesPerPixel(&bytes), S_OK);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(planes, 2);
    EXPECT_EQ(bytes, c.bytes);
    for (LONG plane = 0; plane < 2; ++plane) {
      EXPECT_EQ(block->get_PixelType(plane, &type), S_OK);
      EXPECT_EQ(type, c.pixel_type);

      qm::Variant pixels, mask;
      ASSERT_EQ(block->get_PixelData(plane, &pixels), S_OK);
      ASSERT_EQ(block->get_NoDataMask(plane, &mask), S_OK);
      EXPECT_EQ(pixels.vt, VT_ARRAY | c.element);
      EXPECT_EQ(mask.vt, VT_ARRAY | VT_UI1);
      // Array bounds are inclusive: a width of 3 gives x from 0 to 2, and a height of 2 gives y
      // from 0 to 1.
      for (SAFEARRAY* array : {pixels.parray, mask.parray}) {
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(SafeArrayGetDim(array), 2u);
        EXPECT_EQ(Bound(array, 1, false), 0);
        EXPECT_EQ(Bound(array, 1, true), 2);  // x: the width
        EXPECT_EQ(Bound(array, 2, false), 0);
        EXPECT_EQ(Bound(array, 2, true), 1);  // y: the height
      }
      EXPECT_EQ(pixels.parray->cbElements, static_cast<ULONG>(c.bytes));
      const auto* pixel_bytes = static_cast<const unsigned char*>(pixels.parray->pvData);
      const auto* mask_bytes = static_cast<const unsigned char*>(mask.parray->pvData);
      // The shape 3 x 2 has 6 cells, so a plane of doubles is checked over 48 bytes. The mask has
      // one byte per cell whatever the pixel type.
      for (size_t i = 0; i < 6 * static_cast<size_t>(c.bytes); ++i) EXPECT_EQ(pixel_bytes[i], 0);
      for (size_t i = 0; i < 6; ++i) EXPECT_EQ(mask_bytes[i], 1) << "a new block's cells are valid";
    }
  }
}

// Writing through an array from get_PixelData or get_NoDataMask changes the block itself. The
// inner scope ends the first variants, so the later reads show that the block still holds the
// arrays and the edits.
TEST(PixelBlock, PlanesAreHandedOutInPlaceAndOutliveTheCallersVariant) {
  ComPtr<IPixelBlock3> block = NewBlock(2, 4, 3, platform::kPixelTypeS16);
  ASSERT_TRUE(block);
  SAFEARRAY* first_array = nullptr;
  {
    qm::Variant pixels;
    ASSERT_EQ(block->get_PixelData(1, &pixels), S_OK);
    first_array = pixels.parray;
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(pixels.parray, &data), S_OK);
    auto* cells = static_cast<int16_t*>(data);
    for (int i = 0; i < 12; ++i) cells[i] = static_cast<int16_t>(100 + i);  // row after row, x fastest
    EXPECT_EQ(SafeArrayUnaccessData(pixels.parray), S_OK);

    qm::Variant mask;
    ASSERT_EQ(block->get_NoDataMask(1, &mask), S_OK);
    // With a width of 4, byte 5 is the cell x 1, y 1. Zero marks it as not valid.
    static_cast<unsigned char*>(mask.parray->pvData)[5] = 0;
  }  // the caller's VARIANTs are cleared here; the arrays stay the block's

  qm::Variant again, mask, other_plane;
  ASSERT_EQ(block->get_PixelData(1, &again), S_OK);
  ASSERT_EQ(block->get_NoDataMask(1, &mask), S_OK);
  ASSERT_EQ(block->get_PixelData(0, &other_plane), S_OK);
  // Only the address is compared. The pointer was saved from a variant that no longer exists, so
  // it must not be followed.
  EXPECT_EQ(again.parray, first_array) << "no copy per read";
  EXPECT_NE(other_plane.parray, first_array);
  // Element (x 1, y 2) is cell 2 * width + 1 of the data.
  LONG indices[2] = {1, 2};
  int16_t value = 0;
  ASSERT_EQ(SafeArrayGetElement(again.parray, indices, &value), S_OK);
  EXPECT_EQ(value, 109);
  EXPECT_EQ(static_cast<unsigned char*>(mask.parray->pvData)[5], 0);
  EXPECT_EQ(static_cast<int16_t*>(other_plane.parray->pvData)[9], 0) << "planes are separate";

  // A caller's copy is its own.
  qm::Variant copy(again);
  ASSERT_NE(copy.parray, again.parray);
  static_cast<int16_t*>(copy.parray->pvData)[0] = -5;
  EXPECT_EQ(static_cast<int16_t*>(again.parray->pvData)[0], 100);
}

TEST(PixelBlock, RefusesBadShapesPlanesAndOuts) {
  ComPtr<IPixelBlockSetup> setup;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PixelBlock, setup.put()), S_OK);
  ComPtr<IPixelBlock3> block = setup.As<IPixelBlock3>();
  ASSERT_TRUE(block);

  // Before the set-up the block has no plane.
  LONG width = -1, planes = -1, bytes = -1, type = 0;
  EXPECT_EQ(block->get_Width(&width), S_OK);
  EXPECT_EQ(block->get_Planes(&planes), S_OK);
  EXPECT_EQ(block->get_BytesPerPixel(&bytes), S_OK);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(planes, 0);
  EXPECT_EQ(bytes, 0);
  qm::Variant pixels;
  EXPECT_EQ(block->get_PixelData(0, &pixels), E_INVALIDARG);
  EXPECT_EQ(pixels.vt, VT_EMPTY);

  struct Shape {
    const char* label;
    LONG planes, width, height, pixel_type;
    HRESULT expected;
  };
  // The size rows need arithmetic wider than 32 bits: 70000 x 70000 is 4,900,000,000 cells, above
  // the 32-bit limit of 4,294,967,295. The last row goes past 64 bits as well, so a plain product
  // would wrap before it could be compared. Rows without cells but with very many planes are
  // refused too, as each plane needs its own arrays.
  const Shape shapes[] = {
      {"no plane", 0, 4, 4, 3, E_INVALIDARG},
      {"negative width", 1, -1, 4, 3, E_INVALIDARG},
      {"negative height", 1, 4, -1, 3, E_INVALIDARG},
      {"pixel type below the table", 1, 4, 4, -1, E_INVALIDARG},
      {"pixel type beyond the table", 1, 4, 4, 11, E_INVALIDARG},
      {"more cells than an array holds", 1, 70000, 70000, 10, E_OUTOFMEMORY},
      {"planes near 2^31", 2147483647, 1, 1, 3, E_OUTOFMEMORY},
      {"2^24 planes of one cell, beyond 4 GiB with their arrays", 1 << 24, 1, 1, 3, E_OUTOFMEMORY},
      {"planes near 2^31 without cells", 2147483647, 0, 0, 3, E_OUTOFMEMORY},
      {"planes x cells beyond 64 bits", 2147483647, 2147483647, 2147483647, 10, E_OUTOFMEMORY},
  };
  // All rows use the same object. A refused set-up must leave it as new, or the valid Initialize
  // after the loop would be turned down.
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.label);
    EXPECT_EQ(setup->Initialize(s.planes, s.width, s.height, s.pixel_type), s.expected);
    EXPECT_EQ(block->get_Planes(&planes), S_OK);
    EXPECT_EQ(planes, 0) << "a refused set-up leaves no plane";
  }

  ASSERT_EQ(setup->Initialize(1, 0, 5, platform::kPixelTypeFloat), S_OK) << "an empty plane is a shape";
  // A block takes its shape once. The second call fails although its arguments are valid, and the
  // width stays 0 from the first.
  EXPECT_EQ(setup->Initialize(1, 2, 2, platform::kPixelTypeFloat), E_UNEXPECTED);
  EXPECT_EQ(block->get_Width(&width), S_OK);
  EXPECT_EQ(width, 0);

  struct Plane {
    LONG plane;
    HRESULT expected;
  };
  // The order matters for the type check: the valid plane 0 leaves a real pixel type in the shared
  // variable, so the -1 seen for plane 1 was written by the failing call.
  for (const Plane& p : {Plane{-1, E_INVALIDARG}, Plane{0, S_OK}, Plane{1, E_INVALIDARG}}) {
    SCOPED_TRACE("plane " + std::to_string(p.plane));
    qm::Variant data, mask;
    EXPECT_EQ(block->get_PixelType(p.plane, &type), p.expected);
    EXPECT_EQ(block->get_PixelData(p.plane, &data), p.expected);
    EXPECT_EQ(block->get_NoDataMask(p.plane, &mask), p.expected);
    if (FAILED(p.expected)) {
      EXPECT_EQ(type, -1);
      EXPECT_EQ(data.vt, VT_EMPTY);
      EXPECT_EQ(mask.vt, VT_EMPTY);
    }
  }

  // These run on a block that is set up and with a valid plane number, so the null pointer is the
  // only reason to fail.
  EXPECT_EQ(block->get_Width(nullptr), E_POINTER);
  EXPECT_EQ(block->get_Height(nullptr), E_POINTER);
  EXPECT_EQ(block->get_Planes(nullptr), E_POINTER);
  EXPECT_EQ(block->get_PixelType(0, nullptr), E_POINTER);
  EXPECT_EQ(block->get_BytesPerPixel(nullptr), E_POINTER);
  EXPECT_EQ(block->get_PixelData(0, nullptr), E_POINTER);
  EXPECT_EQ(block->get_NoDataMask(0, nullptr), E_POINTER);
  EXPECT_EQ(block->get_NoDataValue(nullptr), E_POINTER);
}

TEST(PixelBlock, KeepsACopyOfItsNoDataValue) {
  ComPtr<IPixelBlock3> block = NewBlock(1, 2, 2, platform::kPixelTypeFloat);
  ASSERT_TRUE(block);
  qm::Variant value;
  ASSERT_EQ(block->get_NoDataValue(&value), S_OK);
  EXPECT_EQ(value.vt, VT_EMPTY);

  // The no-data value is kept in the type it is given, not converted to the block's pixel type:
  // this float block returns text as text and, further down, a double as a double.
  qm::Variant given = qm::Variant::Text(u"-9999");
  ASSERT_EQ(block->put_NoDataValue(given), S_OK);
  given = qm::Variant::R4(1.0f);  // the caller's value changes, the block's stays
  value.Clear();
  ASSERT_EQ(block->get_NoDataValue(&value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(BstrView(value.bstrVal), u"-9999");

  ASSERT_EQ(block->put_NoDataValue(qm::Variant::R8(-3.5)), S_OK);
  // Releases the string from the previous read before the variable is used as an out parameter
  // again.
  value.Clear();
  ASSERT_EQ(block->get_NoDataValue(&value), S_OK);
  ASSERT_EQ(value.vt, VT_R8);
  EXPECT_EQ(value.dblVal, -3.5);
}

// The shape is set through one interface and read through the two others, which shows that they
// share state. Asking for IUnknown from different interfaces must give the same pointer, the COM
// rule for telling whether two pointers mean one object.
TEST(PixelBlock, AnswersItsThreeInterfacesAsOneObject) {
  ComPtr<IPixelBlock> block;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PixelBlock, block.put()), S_OK);
  ComPtr<IPixelBlock3> block3 = block.As<IPixelBlock3>();
  ComPtr<IPixelBlockSetup> setup = block.As<IPixelBlockSetup>();
  ASSERT_TRUE(block3);
  ASSERT_TRUE(setup);
  ASSERT_EQ(setup->Initialize(3, 5, 7, platform::kPixelTypeU8), S_OK);
  LONG planes = 0, height = 0;
  EXPECT_EQ(block->get_Planes(&planes), S_OK);
  EXPECT_EQ(block3->get_Height(&height), S_OK);
  EXPECT_EQ(planes, 3);
  EXPECT_EQ(height, 7);
  EXPECT_EQ(block3.As<IPixelBlock>().get(), block.get());
  EXPECT_EQ(block.As<IUnknown>().get(), setup.As<IUnknown>().get());
}

TEST(TwoDimensionalSafeArray, AddressesElementsWithTheFirstDimensionFastest) {
  // Each bound is an element count followed by the lower bound, so {3, 1} runs from 1 to 3 and {2,
  // -1} from -1 to 0.
  SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, -1}};  // x 1..3, y -1..0
  SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(array, nullptr);
  for (LONG y = -1; y <= 0; ++y) {
    for (LONG x = 1; x <= 3; ++x) {
      LONG indices[2] = {x, y};
      // The value encodes its position: x 1, y 0 holds 10 * 1 + 1 = 11. Its place in memory is (x
      // - 1) + 3 * (y + 1) = 3, which is the data[3] checked below.
      LONG value = 10 * (y + 1) + x;
      ASSERT_EQ(SafeArrayPutElement(array, indices, &value), S_OK);
    }
  }
  const auto* data = static_cast<const LONG*>(array->pvData);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[2], 3);
  EXPECT_EQ(data[3], 11);
  EXPECT_EQ(data[5], 13);

  struct Index {
    LONG x, y;
  };
  // Each pair is one step outside a single bound while the other index is valid, so both ends of
  // both dimensions are tested.
  for (const Index& bad : {Index{0, 0}, Index{4, 0}, Index{1, -2}, Index{1, 1}}) {
    SCOPED_TRACE(std::to_string(bad.x) + "," + std::to_string(bad.y));
    LONG indices[2] = {bad.x, bad.y};
    LONG value = 0;
    EXPECT_EQ(SafeArrayGetElement(array, indices, &value), DISP_E_BADINDEX);
  }
  LONG bound = 0;
  EXPECT_EQ(SafeArrayGetUBound(array, 2, &bound), S_OK);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(SafeArrayGetUBound(array, 3, &bound), DISP_E_BADINDEX);

  // The copy keeps the lower bounds as well as the data, and it is a separate array, so both have
  // to be destroyed.
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(SafeArrayGetDim(copy), 2u);
  EXPECT_EQ(SafeArrayGetLBound(copy, 2, &bound), S_OK);
  EXPECT_EQ(bound, -1);
  EXPECT_EQ(std::memcmp(copy->pvData, array->pvData, 6 * sizeof(LONG)), 0);
  EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);

  // Creation is refused for three dimensions even at one element each, so callers have to be ready
  // for a null array.
  SAFEARRAYBOUND three[3] = {{1, 0}, {1, 0}, {1, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_I4, 3, three), nullptr);
}

TEST(Pnt, HoldsTheCoordinatesItIsGiven) {
  ComPtr<IPnt> point;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Pnt, point.put()), S_OK);
  double x = -1, y = -1;
  ASSERT_EQ(point->QueryCoords(&x, &y), S_OK);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);

  // SetCoords and the single setters write the same pair of values: what one stores, the getters
  // and QueryCoords both return. The numbers are exact in binary, so they can be compared with ==.
  ASSERT_EQ(point->SetCoords(-2.75, 355.5), S_OK);
  EXPECT_EQ(point->get_X(&x), S_OK);
  EXPECT_EQ(point->get_Y(&y), S_OK);
  EXPECT_EQ(x, -2.75);
  EXPECT_EQ(y, 355.5);
  ASSERT_EQ(point->put_X(7.0), S_OK);
  ASSERT_EQ(point->put_Y(-0.5), S_OK);
  ASSERT_EQ(point->QueryCoords(&x, &y), S_OK);
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(y, -0.5);

  EXPECT_EQ(point->get_X(nullptr), E_POINTER);
  EXPECT_EQ(point->get_Y(nullptr), E_POINTER);
  // QueryCoords needs both pointers. One valid pointer is not enough, whichever of the two is
  // null.
  EXPECT_EQ(point->QueryCoords(&x, nullptr), E_POINTER);
  EXPECT_EQ(point->QueryCoords(nullptr, &y), E_POINTER);
}

}  // namespace
