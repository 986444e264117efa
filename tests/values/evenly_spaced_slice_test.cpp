// The exact spacing test behind IsIrregularlySpaced: each run along the last dimension of a
// coordinate variable, read as stored, must step by its first difference exactly.
#include <gtest/gtest.h>

#include "workspace/raster_geometry_helpers.h"

namespace {

using namespace nimbara::test;

// The last dimension forms the runs. In rows_each_even the steps are 0.5 and 0.25, so rows may
// differ from each other, and the drop from 1 to 0 between rows doesn't count. later_plane_uneven
// has even rows in its first plane and uneven ones in its second.
const char* kRuns = R"(netcdf runs {
dimensions:
  zero = 0 ; one = 1 ; two = 2 ; four = 4 ; three = 3 ; rows = 2 ; planes = 2 ; width = 3 ;
variables:
  double empty(zero) ;
  double single(one) ;
  double pair(two) ;
  int even(four) ;
  int doubled(four) ;
  double tenths(three) ;
  float halves(three) ;
  uint falling(three) ;
  int falling_int(three) ;
  int64 falling_long(three) ;
  float with_nan(three) ;
  byte extremes(three) ;
  byte bytes(three) ;
  ubyte ubytes(three) ;
  char text(three) ;
  string names(three) ;
  short packed(three) ; packed:scale_factor = 0.1f ;
  double rows_each_even(rows, three) ;
  double second_row_uneven(rows, three) ;
  double later_plane_uneven(planes, rows, three) ;
  double scalar ;
data:
  single = 1 ;
  pair = 0, 10 ;
  even = 0, 1, 2, 3 ;
  doubled = 0, 1, 2, 4 ;
  tenths = 0.1, 0.2, 0.3 ;
  halves = 0.5, 1.0, 1.5 ;
  falling = 10, 9, 8 ;
  falling_int = 10, 9, 8 ;
  falling_long = -9223372036854775807, 0, 9223372036854775807 ;
  with_nan = 0, NaN, 2 ;
  extremes = -128, 0, 127 ;
  bytes = -3, -1, 1 ;
  ubytes = 250, 251, 252 ;
  text = "abc" ;
  names = "a", "b", "c" ;
  packed = 1, 2, 3 ;
  rows_each_even = 0, 0.5, 1, 0, 0.25, 0.5 ;
  second_row_uneven = 0, 1, 2, 0, 1, 3 ;
  later_plane_uneven = 0, 1, 2, 0, 2, 4, 0, 1, 5, 0, 1, 7 ;
  scalar = 1 ;
}
)";

TEST(SpacingTest, EachRunMustStepByItsFirstDifferenceExactly) {
  TempDir dir;
  // dir is declared first and so outlives the workspace that has its file open.
  auto ws = WorkspaceOver(dir, kRuns);
  struct Case {
    const char16_t* name;
    HRESULT hr;
    VARIANT_BOOL irregular;
  };
  // With fewer than three values there is at most one difference, so nothing can deviate from it.
  // The steps of falling_long are both 2^63 - 1 and still fit in 64 bits. A NaN makes its
  // differences unequal to everything. Text and strings count as irregular without regard to their
  // characters. A scalar has no last dimension and gives S_FALSE, as does an unknown name.
  const Case cases[] = {
      {u"empty", S_OK, VARIANT_FALSE},
      {u"single", S_OK, VARIANT_FALSE},
      {u"pair", S_OK, VARIANT_FALSE},
      {u"even", S_OK, VARIANT_FALSE},
      {u"doubled", S_OK, VARIANT_TRUE},
      {u"tenths", S_OK, VARIANT_TRUE},  // 0.2 - 0.1 and 0.3 - 0.2 differ as doubles
      {u"halves", S_OK, VARIANT_FALSE},
      {u"falling", S_OK, VARIANT_FALSE},  // unsigned differences wrap alike
      {u"falling_int", S_OK, VARIANT_FALSE},
      {u"falling_long", S_OK, VARIANT_FALSE},
      {u"with_nan", S_OK, VARIANT_TRUE},
      {u"extremes", S_OK, VARIANT_TRUE},  // 128 and 127: no wrap-around in 8 bits
      {u"bytes", S_OK, VARIANT_FALSE},
      {u"ubytes", S_OK, VARIANT_FALSE},
      {u"text", S_OK, VARIANT_TRUE},
      {u"names", S_OK, VARIANT_TRUE},
      {u"packed", S_OK, VARIANT_FALSE},  // the stored values, unscaled
      {u"rows_each_even", S_OK, VARIANT_FALSE},
      {u"second_row_uneven", S_OK, VARIANT_TRUE},
      {u"later_plane_uneven", S_OK, VARIANT_FALSE},  // only the rows of the first plane are tested
      {u"scalar", S_FALSE, VARIANT_FALSE},
      {u"absent", S_FALSE, VARIANT_FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qm::Utf16ToUtf8(c.name));
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a match proves that the method
    // wrote the flag, in the S_FALSE rows too.
    VARIANT_BOOL irregular = 7;
    EXPECT_EQ(ws->IsIrregularlySpaced(Bstr(std::u16string_view(c.name)).get(), &irregular), c.hr);
    EXPECT_EQ(irregular, c.irregular);
  }
  // The name is a good one, so the null output alone causes the error.
  EXPECT_EQ(ws->IsIrregularlySpaced(Bstr(u"even").get(), nullptr), E_POINTER);
}

}  // namespace
