// The stand-in's projection text: what it writes reads back to the same system, for every
// projection and for names with quotes and brackets; damaged texts are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "com/com_ptr.h"
#include "host/coordinate_systems.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

// The projections the round trip runs through. Each code has to be one that CreateProjection can
// make, since Awkward uses the result at once.
constexpr LONG kCodes[] = {43007, 43032, 43033, 43020, 43050, 43051, 43026, 43006, 43041, 43049, 43034, 43004};

ComPtr<ISpatialReferenceFactory> Factory() {
  ComPtr<ISpatialReferenceFactory> factory;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_SpatialReferenceFactory, factory.put()), S_OK);
  return factory;
}

// Exports the system as text and copies it into a string of its own, because the BString frees its
// buffer on return. The second argument of the export may be null.
std::u16string TextOf(IUnknown* reference) {
  qm::BString text;
  EXPECT_EQ(QueryAs<IProjectionTextExport>(reference)->ExportToText(text.put(), nullptr), S_OK);
  return std::u16string(text.view());
}

// What a projected system is compared by. The default equality also compares the order of the
// parameters, and it compares doubles with ==, without a tolerance. Under == the values -0.0 and
// 0.0 are equal, so a lost sign does not show here and the round-trip test looks at it separately.
struct Snapshot {
  std::u16string name, projection, unit;
  double meters = 0.0;
  std::vector<std::pair<std::u16string, double>> parameters;
  bool operator==(const Snapshot&) const = default;
};

// Reads name, projection, unit and parameters through the interfaces, so that a written and a
// reread system can be compared by value.
Snapshot SnapshotOf(IUnknown* reference) {
  Snapshot s;
  const auto projected = QueryAs<IProjectedCoordinateSystem>(reference);
  EXPECT_TRUE(projected);
  // EXPECT does not stop the function, so a reference that is no projected system has to leave
  // here, before the null pointer is used.
  if (!projected) return s;
  qm::BString name, projection_name, unit_name;
  projected->get_Name(name.put());
  ComPtr<IProjection> projection;
  projected->get_Projection(projection.put());
  projection->get_Name(projection_name.put());
  ComPtr<ILinearUnit> unit;
  projected->get_LinearUnit(unit.put());
  unit->get_Name(unit_name.put());
  unit->get_MetersPerUnit(&s.meters);
  // All slots start as null. A projection with fewer parameters leaves the rest null, and those
  // are skipped.
  IProjectionParameter* slots[kProjectionParameterSlots] = {};
  projected->GetParameters(slots);
  for (IProjectionParameter* slot : slots) {
    if (!slot) continue;
    // Attach takes over the reference that GetParameters handed out without adding another, so it
    // is released at the end of each pass.
    const auto parameter = ComPtr<IProjectionParameter>::Attach(slot);
    qm::BString parameter_name;
    double value = 0.0;
    parameter->get_Name(parameter_name.put());
    parameter->get_Value(&value);
    s.parameters.emplace_back(std::u16string(parameter_name.view()), value);
  }
  s.name = std::u16string(name.view());
  s.projection = std::u16string(projection_name.view());
  s.unit = std::u16string(unit_name.view());
  return s;
}

/// A projected system of `code` with awkward names and values that have no short decimal form.
ComPtr<IProjectedCoordinateSystem> Awkward(LONG code, const std::u16string& name, const std::u16string& unit_name) {
  const auto factory = Factory();
  ComPtr<IGeographicCoordinateSystem> geographic;
  ComPtr<IProjection> projection;
  factory->CreateGeographicCoordinateSystem(4326, geographic.put());
  factory->CreateProjection(code, projection.put());
  ComPtr<ILinearUnitEdit> unit;
  qm::QmCreateInstance(CLSID_LinearUnit, unit.put());
  EXPECT_EQ(unit->Define(qm::BString(unit_name).get(), nullptr, nullptr, nullptr, 0.30480060960121924), S_OK);
  IProjectionParameter* slots[kProjectionParameterSlots] = {};
  // Define takes the default parameters in these slots; the setters further down then replace
  // their values.
  projection->GetDefaultParameters(slots);
  ComPtr<IProjectedCoordinateSystemEdit> edit;
  qm::QmCreateInstance(CLSID_ProjectedCoordinateSystem, edit.put());
  EXPECT_EQ(edit->Define(qm::BString(name).get(), nullptr, nullptr, nullptr, nullptr, geographic.get(),
                         unit.As<ILinearUnit>().get(), projection.get(), slots),
            S_OK);
  // Gives back the references from GetDefaultParameters. It has to come after Define, which still
  // reads the slots.
  for (IProjectionParameter* slot : slots) ComPtr<IProjectionParameter>::Attach(slot).reset();
  // The values strain the number format: 0.1 + 0.2 is 0.30000000000000004 and needs 17 digits,
  // 1e300 needs an exponent, -5e-324 is the negative double closest to zero, and -0.0 differs from
  // 0.0 by its sign alone.
  const auto setters = edit.As<IProjectedCoordinateSystemParameters>();
  // Every setter; those of parameters the projection lacks change nothing.
  (void)setters->put_CentralMeridian(VARIANT_FALSE, -1.0 / 3.0);
  (void)setters->put_LatitudeOfOrigin(0.1 + 0.2);
  (void)setters->put_FalseEasting(1e300);
  (void)setters->put_FalseNorthing(-5e-324);
  (void)setters->put_StandardParallel1(29.999999999999996);
  (void)setters->put_StandardParallel2(-0.0);
  (void)setters->put_ScaleFactor(0.99960000000000004);
  (void)setters->put_LongitudeOfCenter(180.0);
  (void)setters->put_LatitudeOfCenter(-89.99999999999999);
  (void)edit.As<IProjectedCoordinateSystemHeight>()->put_Height(35786000.123456789);
  return edit.As<IProjectedCoordinateSystem>();
}

// Writes each of the 12 projections with each of the 7 name pairs, 84 systems in all, reads the
// text back and compares the two systems by their values and by their text.
TEST(Wkt1, EveryProjectionReadsBackToTheSameSystem) {
  // The names hold the characters the text itself is built from. The longest one is made of quotes
  // alone, so the length limit must apply to the name itself and not to its quoted form in the
  // text.
  const struct {
    const char* label;
    std::u16string name, unit;
  } names[] = {
      {"plain names", u"Plain", u"m"},
      {"quotes", u"say \"hi\"", u"\"ft\""},
      {"brackets and commas", u"PROJCS[\"x\",1]]", u"UNIT[,]"},
      {"only a quote", u"\"", u"\"\""},
      {"empty names", u"", u""},
      {"the longest names", std::u16string(kMaxSpatialReferenceName, u'"'),
       std::u16string(kMaxSpatialReferenceName, u'n')},
      {"non-ASCII", u"Gau\u00df\u2013Kr\u00fcger", u"m\u00e8tre"},
  };
  const auto factory = Factory();
  for (const LONG code : kCodes) {
    for (const auto& n : names) {
      SCOPED_TRACE(testing::Message() << code << " " << n.label);
      const auto written = Awkward(code, n.name, n.unit);
      const std::u16string text = TextOf(written.get());
      ComPtr<ISpatialReference> read;
      LONG characters = 0;
      // Fatal, because the system read is used in the lines below.
      ASSERT_EQ(factory->CreateFromText(qm::BString(text).get(), read.put(), &characters), S_OK)
          << qm::Utf16ToUtf8(text);
      // The reader reports how far it got; here it must have used the whole text.
      EXPECT_EQ(characters, static_cast<LONG>(text.size()));
      const Snapshot before = SnapshotOf(written.get()), after = SnapshotOf(read.get());
      EXPECT_EQ(after, before);
      // Compares with the name given at the start. The two snapshots could agree on a name that
      // was already damaged when the system was defined.
      EXPECT_EQ(after.name, n.name);
      EXPECT_EQ(TextOf(read.get()), text);
      // Negative zero keeps its sign through the text.
      for (const auto& [parameter, value] : after.parameters) {
        // Projections without a second standard parallel have no such entry and are passed over.
        // Snapshot equality cannot see this sign.
        if (parameter == u"Standard_Parallel_2") {
          EXPECT_TRUE(std::signbit(value));
        }
      }
    }
  }
}

TEST(Wkt1, TheGeographicSystemReadsBack) {
  const auto factory = Factory();
  ComPtr<IGeographicCoordinateSystem> geographic;
  ASSERT_EQ(factory->CreateGeographicCoordinateSystem(4326, geographic.put()), S_OK);
  const std::u16string text = TextOf(geographic.get());
  // Pins the written form exactly: no blanks between the parts, and whole numbers without a
  // decimal point. The same text is the starting point for the damaged geographic rows in the last
  // test.
  EXPECT_EQ(qm::Utf16ToUtf8(text),
            "GEOGCS[\"GCS_WGS_1984\",DATUM[\"WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
            "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]");
  ComPtr<ISpatialReference> read;
  // The character count is optional: null is accepted for it.
  ASSERT_EQ(factory->CreateFromText(qm::BString(text).get(), read.put(), nullptr), S_OK);
  const auto back = read.As<IGeographicCoordinateSystem>();
  ASSERT_TRUE(back);
  qm::BString name;
  back->get_Name(name.put());
  EXPECT_EQ(name.view(), u"GCS_WGS_1984");
  EXPECT_EQ(TextOf(read.get()), text);
}

// Replaces the first match alone. A piece that is not found is reported by name, so a change in
// the written form shows up here and not as a damaged row that was unexpectedly read.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Wkt1, DamagedTextsAreRefused) {
  // Awkward supplies the values that the rows below look for in the text, such as False_Easting
  // with 1e+300 and the unit "m" with 0.30480060960121924. Changing them there means changing the
  // rows as well.
  const std::string good = qm::Utf16ToUtf8(TextOf(Awkward(43020, u"Lcc", u"m").get()));
  const std::string geographic =
      "GEOGCS[\"GCS_WGS_1984\",DATUM[\"WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
      "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]";
  std::string many_parameters = good;
  // Each pass puts one more parameter before the unit. As many are added as there are slots, on
  // top of those the projection already has, so the total is too large. The names P0, P1 and so on
  // differ, so this is not refused as a repeated parameter.
  for (int i = 0; i < kProjectionParameterSlots; ++i)
    many_parameters =
        Replace(many_parameters, ",UNIT[\"m\"", ",PARAMETER[\"P" + std::to_string(i) + "\",1],UNIT[\"m\"");
  // Each row spoils an otherwise good text in one way, so a refusal can be traced to that damage.
  // The format is strict: even a trailing blank, a newline or a blank after a comma is refused.
  const struct {
    const char* label;
    std::string text;
  } rows[] = {
      {"empty", ""},
      {"a word", "PROJCS"},
      {"the last bracket missing", good.substr(0, good.size() - 1)},
      {"one bracket too many", good + "]"},
      {"a bracket missing inside", Replace(good, "SPHEROID[", "SPHEROID")},
      {"a trailing blank", good + " "},
      {"a blank inside", Replace(good, ",UNIT[\"m\"", ", UNIT[\"m\"")},
      {"a trailing newline", geographic + "\n"},
      {"a second system", geographic + geographic},
      {"an unknown keyword", Replace(good, "PROJCS[", "PROJCRS[")},
      {"a keyword in small letters", Replace(good, "PROJECTION[", "projection[")},
      {"an added keyword", Replace(good, ",UNIT[\"m\"", ",AUTHORITY[\"EPSG\",3035],UNIT[\"m\"")},
      {"an unknown projection", Replace(good, "PROJECTION[\"Lambert_Conformal_Conic\"]", "PROJECTION[\"Sinusoidal\"]")},
      {"a parameter without its number",
       Replace(good, "PARAMETER[\"False_Easting\",1e+300]", "PARAMETER[\"False_Easting\"]")},
      {"a parameter with an empty number",
       Replace(good, "PARAMETER[\"False_Easting\",1e+300]", "PARAMETER[\"False_Easting\",]")},
      {"a spheroid with one number", Replace(geographic, "6378137,298.257223563", "6378137")},
      {"a number with a unit", Replace(geographic, "6378137,", "6378137m,")},
      {"two points in a number", Replace(geographic, "298.257223563", "298.257.223563")},
      {"NaN", Replace(geographic, "PRIMEM[\"Greenwich\",0]", "PRIMEM[\"Greenwich\",nan]")},
      {"infinity", Replace(geographic, "PRIMEM[\"Greenwich\",0]", "PRIMEM[\"Greenwich\",inf]")},
      {"a number beyond the doubles", Replace(geographic, "PRIMEM[\"Greenwich\",0]", "PRIMEM[\"Greenwich\",1e999]")},
      {"a zero spheroid", Replace(geographic, "6378137,", "0,")},
      {"a zero linear unit", Replace(good, "UNIT[\"m\",0.30480060960121924]", "UNIT[\"m\",0]")},
      {"a negative angular unit", Replace(geographic, "0.017453292519943295", "-0.017453292519943295")},
      {"an unquoted name", Replace(geographic, "\"Greenwich\"", "Greenwich")},
      {"an unclosed name", "GEOGCS[\"GCS_WGS_1984"},
      {"a single quote inside a name", Replace(geographic, "\"Greenwich\"", "\"Green\"wich\"")},
      {"an over-long name",
       Replace(geographic, "\"Greenwich\"", "\"" + std::string(kMaxSpatialReferenceName + 1, 'g') + "\"")},
      {"a parameter twice", Replace(good, ",UNIT[\"m\"", ",PARAMETER[\"False_Easting\",1],UNIT[\"m\"")},
      {"more parameters than slots", many_parameters},
      {"a parameter without a name", Replace(good, ",UNIT[\"m\"", ",PARAMETER[\"\",1],UNIT[\"m\"")},
      {"no unit", Replace(good, ",UNIT[\"m\",0.30480060960121924]]", "]")},
  };
  const auto factory = Factory();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    ComPtr<ISpatialReference> read;
    // Starting at -1 shows that a refusal writes 0 itself. No object may come back either, even
    // when the damage lies near the end of the text.
    LONG characters = -1;
    EXPECT_EQ(factory->CreateFromText(qm::BString(qm::Utf8ToUtf16(row.text)).get(), read.put(), &characters),
              E_INVALIDARG)
        << row.text;
    EXPECT_FALSE(read);
    EXPECT_EQ(characters, 0);
  }
  // The text they were made from is read.
  ComPtr<ISpatialReference> read;
  // The control: the same text without damage is accepted, so the refusals above do not come from
  // the base text.
  EXPECT_EQ(factory->CreateFromText(qm::BString(qm::Utf8ToUtf16(good)).get(), read.put(), nullptr), S_OK);
  // A missing place for the result gives E_POINTER even though the text is good, while a null text
  // is refused with E_INVALIDARG, just as an empty one is.
  EXPECT_EQ(factory->CreateFromText(qm::BString(qm::Utf8ToUtf16(good)).get(), nullptr, nullptr), E_POINTER);
  EXPECT_EQ(factory->CreateFromText(nullptr, read.put(), nullptr), E_INVALIDARG);
}

}  // namespace
