// What the mosaic export asks of the stand-in when it places an item: the envelope's
// intersection and the coordinate systems' transformation query.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/geometry.h"
#include "host/transformation_query.h"
#include "qmbase/create_instance.h"
#include "support/reference_systems.h"

namespace {

using nimbara::test::kUtm32NText;
using nimbara::test::kWgs84Text;
using nimbara::test::ReferenceFromText;

// Envelopes and coordinate systems are built in memory, and the answers they give each other are
// compared with tables. The Envelope helper makes the operands for both tests: a NaN xmin leaves
// the new envelope without coordinates, which is how the tables express an empty one. Intersect
// changes the envelope it is called on, so the first test builds a fresh pair for each row. The
// second test asks one system about another and checks both the result code and the kind.
ComPtr<IEnvelope> Envelope(double xmin, double ymin, double xmax, double ymax) {
  ComPtr<IEnvelope> envelope;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_Envelope, envelope.put()), S_OK);
  if (!std::isnan(xmin)) {
    EXPECT_EQ(envelope->PutCoords(xmin, ymin, xmax, ymax), S_OK);
  }
  return envelope;
}

TEST(EnvelopeIntersect, KeepsTheSharedPartOrBecomesEmpty) {
  const double nan = std::nan("");
  struct Case {
    const char* label;
    std::vector<double> a, b;  // xmin, ymin, xmax, ymax (NaN: empty)
    std::vector<double> want;  // empty: the result is empty
  };
  // The result takes the larger minimum and the smaller maximum per axis. Over the left and top
  // edges: max(0, -5) = 0, max(0, 8) = 8, min(10, 3) = 3, min(10, 12) = 10. Touching edges give a
  // result of zero width, x from 10 to 10, which still does not count as empty.
  const std::vector<Case> cases = {
      {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
      {"over the left and top edges", {0, 0, 10, 10}, {-5, 8, 3, 12}, {0, 8, 3, 10}},
      {"over every edge", {0, 0, 10, 10}, {-1, -1, 11, 11}, {0, 0, 10, 10}},
      {"touching at the right edge", {0, 0, 10, 10}, {10, 2, 12, 4}, {10, 2, 10, 4}},
      {"apart in x", {0, 0, 10, 10}, {11, 0, 12, 10}, {}},
      {"apart in y", {0, 0, 10, 10}, {0, -3, 10, -1}, {}},
      {"the other empty", {0, 0, 10, 10}, {nan, nan, nan, nan}, {}},
      {"this one empty", {nan, nan, nan, nan}, {0, 0, 10, 10}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto a = Envelope(c.a[0], c.a[1], c.a[2], c.a[3]);
    const auto b = Envelope(c.b[0], c.b[1], c.b[2], c.b[3]);
    ASSERT_EQ(a->Intersect(b.get()), S_OK);
    VARIANT_BOOL empty = VARIANT_FALSE;
    ASSERT_EQ(a->get_IsEmpty(&empty), S_OK);
    EXPECT_EQ(empty != VARIANT_FALSE, c.want.empty());
    if (c.want.empty()) continue;
    std::vector<double> got(4);
    ASSERT_EQ(a->QueryCoords(&got[0], &got[1], &got[2], &got[3]), S_OK);
    // Exact comparison of doubles works here because the coordinates are small whole numbers that
    // are picked, not computed.
    EXPECT_EQ(got, c.want);
    double b_xmin = 0;
    b->get_XMin(&b_xmin);
    EXPECT_EQ(b_xmin, c.b[0]) << "the other envelope is not changed";
  }
  EXPECT_EQ(Envelope(0, 0, 1, 1)->Intersect(nullptr), E_POINTER);
}

TEST(TransformationQuery, NoneForTheSameSystemAProjectionOtherwise) {
  const auto geographic = ReferenceFromText(kWgs84Text);
  const auto again = ReferenceFromText(kWgs84Text);
  const auto projected = ReferenceFromText(kUtm32NText);
  ComPtr<IUnknown> unknown_object;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, unknown_object.put()), S_OK);
  const auto unknown = QueryAs<ISpatialReference>(unknown_object.get());
  ASSERT_TRUE(geographic && again && projected && unknown);
  const auto extent = Envelope(0, 0, 1, 1);
  // The rows borrow plain pointers, so the smart pointers above must outlive the table.
  struct Case {
    const char* label;
    ISpatialReference *self, *other;
    HRESULT hr;
    LONG kind;  // the answer (the preset 4 where the query fails)
  };
  // The system asked is the target and the other one is the source: "geographic into projected"
  // calls the projected system and passes the geographic one. Two separate objects made from the
  // same text count as the same system.
  const std::vector<Case> cases = {
      {"the same object", geographic.get(), geographic.get(), S_OK, kTransformationKindNone},
      {"the same text", geographic.get(), again.get(), S_OK, kTransformationKindNone},
      {"geographic into projected", projected.get(), geographic.get(), S_OK, kTransformationKindProject},
      {"projected into geographic", geographic.get(), projected.get(), S_OK, kTransformationKindProject},
      {"from the unknown system", projected.get(), unknown.get(), E_FAIL, kTransformationKindProject},
      {"into the unknown system", unknown.get(), geographic.get(), E_FAIL, kTransformationKindProject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto query = QueryAs<ITransformationQuery>(c.self);
    ASSERT_TRUE(query);
    // Set anew for each row. The failing rows expect this value to survive the call, while the
    // rows for equal systems show that a successful query overwrites it.
    LONG kind = kTransformationKindProject;
    EXPECT_EQ(query->QueryTransformationKind(extent.get(), c.other, &kind), c.hr);
    EXPECT_EQ(kind, c.kind);
  }
  const auto query = QueryAs<ITransformationQuery>(projected.get());
  LONG kind = 0;
  EXPECT_EQ(query->QueryTransformationKind(nullptr, geographic.get(), &kind), S_OK) << "no extent is needed";
  EXPECT_EQ(query->QueryTransformationKind(extent.get(), nullptr, &kind), E_POINTER);
  EXPECT_EQ(query->QueryTransformationKind(extent.get(), geographic.get(), nullptr), E_POINTER);
}

}  // namespace
