// The spatial references' settings: each host call at the position its callers use, the
// values a new system holds and what each setter records, and equality through the clone
// interface (same kind, text and settings).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/coordinate_systems.h"
#include "host/geometry.h"
#include "host/property_set.h"
#include "host/spatial_reference_comparison.h"
#include "host/spatial_reference_settings.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// The position of an interface operation after the three of IUnknown, from its member
// pointer: in the Itanium C++ ABI a virtual member's pointer holds one plus the byte offset of
// its slot, and an interface's first three slots are IUnknown's.
template <class I, class M>
int PositionOf(M I::*method) {
  // This mirrors the two words of a member function pointer in that ABI: the function or slot
  // value, then the adjustment to the object pointer. Only the first word is used.
  struct {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  } representation{};
  // The build stops on a platform whose member pointers have another size, where the layout above
  // could not apply.
  static_assert(sizeof(method) == sizeof(representation));
  // The language has no cast from a member pointer to an integer, so its bytes are copied out.
  std::memcpy(&representation, &method, sizeof(representation));
  // Slot offsets are multiples of the pointer size, so one plus an offset leaves a remainder of 1.
  // Another remainder means the value is not a slot offset, and the position computed from it
  // would be meaningless.
  EXPECT_EQ(representation.pointer % sizeof(void*), 1u) << "not a virtual operation";
  // Positions count from 1. With 8-byte pointers, the first operation after the three inherited
  // ones is in slot 3 at offset 24 and its pointer holds 25; (25 - 1) / 8 - 2 gives 1, as expected
  // for IClone::Clone.
  return static_cast<int>((representation.pointer - 1) / sizeof(void*)) - 2;
}

TEST(SpatialReferenceSettings, EachCallSitsAtItsPosition) {
  // Adding, removing or moving a virtual operation in one of these interfaces shifts those after
  // it, and a row here then fails. Such a change would also break a caller that uses the fixed
  // position.
  const struct {
    const char* label;
    int position;
    int expected;
  } rows[] = {
      {"(a) switch", PositionOf(&ISpatialReferenceSwitches::SetSwitch2), 2},
      {"(b) used extent", PositionOf(&IGeographicExtent::SetUsedExtent), 39},
      {"(c) switch", PositionOf(&ISpatialReferenceSwitches::SetSwitch4), 4},
      {"(d) domain", PositionOf(&ISpatialReference::SetDomain), 20},
      {"(e) corners", PositionOf(&IEnvelope::QueryCoords), 56},
      {"(f) WKS corners", PositionOf(&IEnvelope::QueryWKSCoords), 53},
      {"(g) XY defaults", PositionOf(&ISpatialReferenceXYDefaults::SetXYDefaults), 1},
      {"(h) all defaults", PositionOf(&ISpatialReferenceZMDefaults::SetAllDefaults), 1},
      {"(i) M defaults", PositionOf(&ISpatialReferenceZMDefaults::SetMDefaults), 9},
      {"(j) Z defaults", PositionOf(&ISpatialReferenceZMDefaults::SetZDefaults), 5},
      {"(k) envelope's reference", PositionOf(&IEnvelope::putref_SpatialReference), 4},
      {"clone", PositionOf(&IClone::Clone), 1},
      {"equality", PositionOf(&IClone::Equals), 2},
  };
  for (const auto& row : rows) EXPECT_EQ(row.position, row.expected) << row.label;
}

ComPtr<ISpatialReference> Unknown() {
  ComPtr<ISpatialReference> made;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, made.put()), S_OK);
  return made;
}

ComPtr<ISpatialReference> Geographic() {
  ComPtr<ISpatialReferenceFactory> factory;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_SpatialReferenceFactory, factory.put()), S_OK);
  ComPtr<IGeographicCoordinateSystem> geographic;
  EXPECT_EQ(factory->CreateGeographicCoordinateSystem(4326, geographic.put()), S_OK);
  // The returned pointer has its own reference, so the system outlives the factory and the local
  // interface pointer.
  return QueryAs<ISpatialReference>(geographic.get());
}

TEST(SpatialReferenceSettings, ANewSystemsValuesAndWhatEachSetterRecords) {
  const ComPtr<ISpatialReference> reference = Geographic();
  ASSERT_TRUE(reference);
  EXPECT_TRUE(reference.As<IGeographicExtent>()) << "the geographic system answers the used extent";
  EXPECT_FALSE(Unknown().As<IGeographicExtent>());
  // The presets of -1 match no default, so a getter that writes nothing is noticed. A new system
  // has an origin of 0, 0 with a third value of 1, and 0, 1 for both Z and M.
  double v[3] = {-1, -1, -1};
  EXPECT_EQ(reference->GetXYOrigin(&v[0], &v[1], &v[2]), S_OK);
  EXPECT_EQ(std::vector<double>(v, v + 3), std::vector<double>({0, 0, 1}));
  EXPECT_EQ(reference->GetZSettings(&v[0], &v[1]), S_OK);
  EXPECT_EQ(std::vector<double>(v, v + 2), std::vector<double>({0, 1}));
  EXPECT_EQ(reference->GetMSettings(&v[0], &v[1]), S_OK);
  EXPECT_EQ(std::vector<double>(v, v + 2), std::vector<double>({0, 1}));
  EXPECT_EQ(reference->GetXYOrigin(&v[0], nullptr, &v[2]), E_POINTER);
  EXPECT_EQ(reference->GetZSettings(nullptr, &v[1]), E_POINTER);
  EXPECT_EQ(reference->ReservedReference12(), E_NOTIMPL);

  // These values differ from the defaults, and within each call they differ from one another, so
  // swapped arguments or mixed-up settings would show when read back.
  EXPECT_EQ(reference->SetXYOrigin(-180.5, -90, 1e-9), S_OK);
  EXPECT_EQ(reference->SetZSettings(-100, 0.001), S_OK);
  EXPECT_EQ(reference->SetMSettings(2, 3), S_OK);
  EXPECT_EQ(reference->SetSettingPair1(4, 5), S_OK);
  EXPECT_EQ(reference->SetDomain(-1, 1, -2, 2), S_OK);
  EXPECT_EQ(reference->GetXYOrigin(&v[0], &v[1], &v[2]), S_OK);
  EXPECT_EQ(std::vector<double>(v, v + 3), std::vector<double>({-180.5, -90, 1e-9}));
  EXPECT_EQ(reference->GetZSettings(&v[0], &v[1]), S_OK);
  EXPECT_EQ(std::vector<double>(v, v + 2), std::vector<double>({-100, 0.001}));
  EXPECT_EQ(reference->GetMSettings(&v[0], &v[1]), S_OK);
  EXPECT_EQ(std::vector<double>(v, v + 2), std::vector<double>({2, 3}));
  // The record has an entry for each setter call above, in call order, and none for the getters.
  // Numbers are written so that close doubles stay distinct: 1e-9 appears as
  // 1.0000000000000001e-09, its form at 17 significant digits.
  EXPECT_EQ(platform::RecordedSettings(reference.get()),
            std::vector<std::string>({"xyorigin -180.5 -90 1.0000000000000001e-09", "zsettings -100 0.001",
                                      "msettings 2 3", "pair1 4 5", "domain -1 1 -2 2"}));
}

bool Equal(ISpatialReference* a, ISpatialReference* b) {
  // Starting from true means that an Equals call that writes nothing fails the checks that expect
  // a difference.
  VARIANT_BOOL equal = VARIANT_TRUE;
  EXPECT_EQ(QueryAs<IClone>(a)->Equals(QueryAs<IClone>(b).get(), &equal), S_OK);
  // VARIANT_TRUE is -1 and not 1, so the test is against VARIANT_FALSE.
  return equal != VARIANT_FALSE;
}

TEST(SpatialReferenceSettings, EqualityIsKindTextAndEverySetting) {
  using Change = std::function<void(ISpatialReference*)>;
  // Three rows change a single number from its default to show that it counts: only the third
  // origin value, only the second Z value and only the first M value, where (0, 1) becomes (1, 1).
  const struct {
    const char* label;
    Change change;
  } rows[] = {
      {"domain", [](ISpatialReference* r) { r->SetDomain(0, 1, 0, 1); }},
      {"first pair", [](ISpatialReference* r) { r->SetSettingPair1(1, 1); }},
      {"second pair", [](ISpatialReference* r) { r->SetSettingPair2(1, 1); }},
      {"XY origin's third value", [](ISpatialReference* r) { r->SetXYOrigin(0, 0, 2); }},
      {"Z settings", [](ISpatialReference* r) { r->SetZSettings(0, 2); }},
      {"M settings", [](ISpatialReference* r) { r->SetMSettings(1, 1); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // A new pair for each row keeps the change of one row from hiding or causing a difference in
    // the next.
    const ComPtr<ISpatialReference> a = Geographic(), b = Geographic();
    EXPECT_TRUE(Equal(a.get(), b.get()));
    row.change(a.get());
    EXPECT_FALSE(Equal(a.get(), b.get()));
    // The changed system is asked first and then the unchanged one, since equality has to give the
    // same answer from both sides.
    EXPECT_FALSE(Equal(b.get(), a.get()));
    // Making the same change on the other side restores equality, so it is the values that are
    // compared and not whether a system was ever changed.
    row.change(b.get());
    EXPECT_TRUE(Equal(a.get(), b.get()));
  }
  const ComPtr<ISpatialReference> geographic = Geographic(), unknown = Unknown(), unknown2 = Unknown();
  EXPECT_TRUE(Equal(geographic.get(), geographic.get()));
  EXPECT_TRUE(Equal(unknown.get(), unknown2.get()));
  EXPECT_FALSE(Equal(geographic.get(), unknown.get())) << "another kind";

  // Two projected systems that differ in one parameter differ in their text.
  ComPtr<ISpatialReferenceFactory> factory;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_SpatialReferenceFactory, factory.put()), S_OK);
  // The geographic system's own exported text is nested in the projected one, so the factory reads
  // back exactly what the export writes.
  auto projected = [&](double central_meridian) {
    qm::BString geographic_text;
    EXPECT_EQ(QueryAs<IProjectionTextExport>(geographic.get())->ExportToText(geographic_text.put(), nullptr), S_OK);
    // The cast to int makes 9.0 appear as 9, where std::to_string of a double would give 9.000000.
    // Meridians passed here must therefore be whole degrees.
    const std::u16string text = u"PROJCS[\"T\"," + std::u16string(geographic_text.view()) +
                                u",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"Central_Meridian\"," +
                                qm::Utf8ToUtf16(std::to_string(static_cast<int>(central_meridian))) +
                                u"],UNIT[\"Meter\",1]]";
    ComPtr<ISpatialReference> made;
    EXPECT_EQ(factory->CreateFromText(qm::BString(text).get(), made.put(), nullptr), S_OK);
    return made;
  };
  // The first two are separate objects read from the same text, so their equality cannot come from
  // comparing pointers.
  const ComPtr<ISpatialReference> nine = projected(9), nine_again = projected(9), fifteen = projected(15);
  ASSERT_TRUE(nine && nine_again && fifteen);
  EXPECT_TRUE(Equal(nine.get(), nine_again.get()));
  EXPECT_FALSE(Equal(nine.get(), fifteen.get()));

  VARIANT_BOOL equal = VARIANT_TRUE;
  // A property set also answers IClone, so it can be passed to Equals without being a spatial
  // reference. The expected result is a plain false and not an error.
  ComPtr<IPropertySet> not_a_reference;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PropertySet, not_a_reference.put()), S_OK);
  EXPECT_EQ(QueryAs<IClone>(geographic.get())->Equals(QueryAs<IClone>(not_a_reference.get()).get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_FALSE);
  // A null other object is also simply unequal. Only a null place for the answer is an error, as
  // the last check shows.
  EXPECT_EQ(QueryAs<IClone>(geographic.get())->Equals(nullptr, &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_FALSE);
  EXPECT_EQ(QueryAs<IClone>(geographic.get())->Equals(nullptr, nullptr), E_POINTER);
}

// The comparisons look at what the systems are, not at their settings.
TEST(SpatialReferenceComparison, KindAndTextWhateverTheSettings) {
  ComPtr<ISpatialReferenceFactory> factory;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_SpatialReferenceFactory, factory.put()), S_OK);
  const ComPtr<ISpatialReference> geographic = Geographic(), other_settings = Geographic(), unknown = Unknown();
  // This origin would make the two systems unequal through IClone, while the comparison below must
  // still call them the same.
  ASSERT_EQ(other_settings->SetXYOrigin(5, 5, 10), S_OK);
  qm::BString geographic_text;
  ASSERT_EQ(QueryAs<IProjectionTextExport>(geographic.get())->ExportToText(geographic_text.put(), nullptr), S_OK);
  const std::u16string utm_text = u"PROJCS[\"T\"," + std::u16string(geographic_text.view()) +
                                  u",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"Central_Meridian\",9],"
                                  u"UNIT[\"Meter\",1]]";
  ComPtr<ISpatialReference> utm, utm_other_settings;
  ASSERT_EQ(factory->CreateFromText(qm::BString(utm_text).get(), utm.put(), nullptr), S_OK);
  ASSERT_EQ(factory->CreateFromText(qm::BString(utm_text).get(), utm_other_settings.put(), nullptr), S_OK);
  ASSERT_EQ(utm_other_settings->SetZSettings(1, 2), S_OK);

  // The answer starts as true, so a call that leaves it unwritten fails the checks that expect
  // false.
  auto same = [](ISpatialReference* a, ISpatialReference* b) {
    VARIANT_BOOL answer = VARIANT_TRUE;
    EXPECT_EQ(QueryAs<ISpatialReferenceComparison>(a)->IsSameSystem(b, 0, &answer), S_OK);
    return answer == VARIANT_TRUE;
  };
  // The first argument must be a projected system, because other kinds do not answer this
  // interface and the query would give a null pointer. The second may be of another kind, which
  // compares as false.
  auto same_projected = [](ISpatialReference* a, ISpatialReference* b) {
    VARIANT_BOOL answer = VARIANT_TRUE;
    EXPECT_EQ(QueryAs<IProjectedComparison>(a)->IsSameProjectedSystem(b, &answer), S_OK);
    return answer == VARIANT_TRUE;
  };
  EXPECT_TRUE(same(geographic.get(), other_settings.get()));
  EXPECT_TRUE(same(utm.get(), utm_other_settings.get()));
  EXPECT_TRUE(same_projected(utm.get(), utm_other_settings.get()));
  EXPECT_FALSE(same(geographic.get(), utm.get()));
  EXPECT_FALSE(same(geographic.get(), unknown.get()));
  EXPECT_FALSE(same(geographic.get(), nullptr));
  EXPECT_FALSE(same_projected(utm.get(), geographic.get()));
  EXPECT_FALSE(QueryAs<IProjectedComparison>(geographic.get())) << "only projected systems compare as projected";
  EXPECT_EQ(QueryAs<ISpatialReferenceComparison>(geographic.get())->IsSameSystem(utm.get(), 0, nullptr), E_POINTER);
}

}  // namespace
