// The in-memory point feature class: shapes with Z and M kept beside the other fields (also a
// field whose name the coordinate columns would take), searches by where clause, object ids
// and window, and deletion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/features.h"
#include "host/query_filter.h"
#include "memory_table_fixture.h"

namespace {
using namespace nimbara::test;

// Uses EXPECT because ASSERT only compiles in functions returning void. A failed create can
// therefore return null, so callers check the pointer before using it.
ComPtr<IFeatureClass> NewPoints(IFeatureWorkspace* workspace, IFields* fields, const char16_t* shape = u"Shape") {
  ComPtr<IFeatureClass> points;
  EXPECT_EQ(workspace->CreateFeatureClass(qm::BString(u"pts").get(), fields, nullptr, nullptr, 1,
                                          qm::BString(shape).get(), qm::BString(u"").get(), points.put()),
            S_OK);
  return points;
}

ComPtr<IFields> PointFields() {
  ComPtr<IFields> fields = MakeFields({{u"FID", platform::kFieldTypeObjectId, false},
                                       {u"Shape", platform::kFieldTypeGeometry},
                                       {u"Shape_X", platform::kFieldTypeDouble},
                                       {u"v", platform::kFieldTypeInteger}});
  // FieldSpec has no place for a geometry definition, so it is set here after the collection is
  // built.
  ComPtr<IGeometryDefEdit> definition;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_GeometryDef, definition.put()), S_OK);
  definition->put_GeometryType(platform::kGeometryPoint);
  definition->put_HasZ(VARIANT_TRUE);
  definition->put_HasM(VARIANT_TRUE);
  ComPtr<IField> shape;
  // Index 1 is Shape in the list above. The edit relies on get_Field handing out the collection's
  // own field object, not a copy.
  fields->get_Field(1, shape.put());
  EXPECT_EQ(shape.As<IFieldEdit>()->putref_GeometryDef(definition.As<IGeometryDef>().get()), S_OK);
  return fields;
}

// Builds one comparable line: id, then coordinates or (none), then fields 2 and 3. Id 1 at (1, 2)
// with z 3, m 4 and values 11 and 10 gives "1 (1 2 3 4) 11 10".
std::string Text(IFeature* feature) {
  LONG oid = 0;
  feature->get_OID(&oid);
  std::string out = std::to_string(oid);
  ComPtr<IGeometry> shape;
  feature->get_Shape(shape.put());
  if (const auto point = shape.As<IPoint>()) {
    double x = 0, y = 0, z = 0, m = 0;
    point->QueryCoords(&x, &y);
    point->get_Z(&z);
    point->get_M(&m);
    char buffer[80];
    std::snprintf(buffer, sizeof(buffer), " (%g %g %g %g)", x, y, z, m);
    out += buffer;
  } else {
    out += " (none)";
  }
  for (LONG field : {2, 3}) {
    qm::Variant value;
    feature->get_Value(field, &value);
    // A double is cut to an int so that 11.0 prints as 11. Types other than double and long print
    // as null, as does a field that the sub-fields leave out.
    out += value.vt == VT_R8 ? " " + std::to_string(static_cast<int>(value.dblVal))
           : value.vt == VT_I4 ? " " + std::to_string(value.lVal)
                               : " null";
  }
  return out;
}

std::vector<std::string> Search(IFeatureClass* points, IQueryFilter* filter) {
  std::vector<std::string> out;
  ComPtr<IFeatureCursor> cursor;
  EXPECT_EQ(points->Search(filter, VARIANT_FALSE, cursor.put()), S_OK);
  // A null cursor after a failed search skips the loop, so the caller gets an empty list.
  for (; cursor;) {
    ComPtr<IFeature> feature;
    if (cursor->NextFeature(feature.put()) != S_OK) break;
    out.push_back(Text(feature.get()));
  }
  return out;
}

TEST(MemoryFeatureClass, KeepsShapesBesideTheFieldsAndSearchesThem) {
  const ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  const ComPtr<IFeatureClass> points = NewPoints(workspace.get(), PointFields().get());
  ASSERT_TRUE(points);
  {
    // Cursor and buffer end with this block, so both are released before the searches read the
    // rows.
    ComPtr<IFeatureCursor> insert;
    ComPtr<IFeatureBuffer> buffer;
    ASSERT_EQ(points->Insert(VARIANT_TRUE, insert.put()), S_OK);
    ASSERT_EQ(points->CreateFeatureBuffer(buffer.put()), S_OK);
    ComPtr<IPoint> point;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_Point, point.put()), S_OK);
    const struct {
      double x, y, z, m;
      bool shape;
      int v;
    } rows[] = {{1, 2, 3, 4, true, 10}, {5, 6, 7, 8, true, 20}, {0, 0, 0, 0, false, 30}, {-1, 2.5, 0, -2, true, 40}};
    for (const auto& row : rows) {
      // One point object serves all rows. The different coordinates read back later show that a
      // stored row does not follow the point when it moves.
      point->PutCoords(row.x, row.y);
      point->put_Z(row.z);
      point->put_M(row.m);
      // Null for the third row has to remove the shape that the second row left in the reused
      // buffer.
      ASSERT_EQ(buffer->putref_Shape(row.shape ? point.As<IGeometry>().get() : nullptr), S_OK);
      // Shape_X gets v + 1, so the first row holds 11 there while its point has x = 1; mixing up
      // the two would show.
      ASSERT_EQ(buffer->put_Value(2, qm::Variant::R8(row.v + 1)), S_OK) << "the field named like a column";
      ASSERT_EQ(buffer->put_Value(3, qm::Variant::I4(row.v)), S_OK);
      qm::Variant oid;
      ASSERT_EQ(insert->InsertFeature(buffer.get(), &oid), S_OK);
    }
    EXPECT_EQ(buffer->putref_Shape(nullptr), S_OK) << "null clears the shape";
  }
  EXPECT_EQ(Search(points.get(), nullptr),
            std::vector<std::string>({"1 (1 2 3 4) 11 10", "2 (5 6 7 8) 21 20", "3 (none) 31 30", "4 (-1 2.5 0 -2) 41 40"}));

  ComPtr<IQueryFilter> filter;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()), S_OK);
  ComPtr<IEnvelope> box;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_Envelope, box.put()), S_OK);
  // The box spans x from -1 to 1 and y from 2 to 2.5. Points (1, 2) and (-1, 2.5) lie on its
  // corners and match, while (5, 6) lies outside.
  box->PutCoords(-1, 2, 1, 2.5);
  ASSERT_EQ(filter.As<ISpatialFilterGeometry>()->putref_Geometry(box.get()), S_OK);
  EXPECT_EQ(Search(points.get(), filter.get()), std::vector<std::string>({"1 (1 2 3 4) 11 10", "4 (-1 2.5 0 -2) 41 40"}))
      << "bounds included; no shape is nowhere";
  // The clause works together with the box still set on the filter: row 1 fails with v = 10, rows
  // 2 and 3 pass the clause but not the box, and row 4 passes both.
  filter->put_WhereClause(qm::BString(u"v > 10").get());
  filter->put_SubFields(qm::BString(u"FID, v").get());
  EXPECT_EQ(Search(points.get(), filter.get()), std::vector<std::string>({"4 (-1 2.5 0 -2) null 40"}))
      << "the shape comes with any sub-fields";
  EXPECT_EQ(filter.As<ISpatialFilterGeometry>()->put_SpatialRel(2), E_NOTIMPL);
  LONG restriction = 0;
  filter.As<ISpatialFilter>()->get_SpatialRestriction(&restriction);
  EXPECT_EQ(restriction, 1) << "a geometry restricts the rows";

  EXPECT_EQ(points.As<IDataset>()->Delete(), S_OK);
  ComPtr<IFeatureCursor> cursor;
  // Called directly, since the Search helper expects success.
  EXPECT_EQ(points->Search(filter.get(), VARIANT_FALSE, cursor.put()), E_FAIL);
}

TEST(MemoryFeatureClass, FeaturesHandOutTheirRowsWideObjectIds) {
  const ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  const ComPtr<IFeatureClass> points = NewPoints(workspace.get(), PointFields().get());
  ASSERT_TRUE(points);
  // One id that fits 32 bits and 2^31, the first that does not.
  const std::vector<LONGLONG> given = {7, 1LL << 31};
  {
    ComPtr<IFeatureCursor> insert;
    ComPtr<IFeatureBuffer> buffer;
    ASSERT_EQ(points->Insert(VARIANT_FALSE, insert.put()), S_OK);
    ASSERT_EQ(points->CreateFeatureBuffer(buffer.put()), S_OK);
    for (LONGLONG id : given) {
      ASSERT_EQ(buffer->put_Value(0, qm::Variant::I8(id)), S_OK);
      qm::Variant oid;
      ASSERT_EQ(insert->InsertFeature(buffer.get(), &oid), S_OK);
      EXPECT_EQ(oid.vt, id == 7 ? VT_I4 : VT_I8);
    }
  }
  ComPtr<IFeatureCursor> cursor;
  ASSERT_EQ(points->Search(nullptr, VARIANT_FALSE, cursor.put()), S_OK);
  std::vector<LONGLONG> wide;
  for (ComPtr<IFeature> feature; cursor->NextFeature(feature.put()) == S_OK;) {
    LONGLONG id = -1;
    ASSERT_EQ(feature.As<IRowObjectId64>()->get_OID64(&id), S_OK);
    wide.push_back(id);
    // Starts at -1 so that the 0 expected for the wide id proves the failing call wrote to its
    // output.
    LONG narrow = -1;
    EXPECT_EQ(feature->get_OID(&narrow), id == 7 ? S_OK : E_FAIL);
    EXPECT_EQ(narrow, id == 7 ? 7 : 0);
  }
  EXPECT_EQ(wide, given);
  ComPtr<IFeature> feature;
  ASSERT_EQ(points->GetFeature(1LL << 31, feature.put()), S_OK);
  LONGLONG id = -1;
  EXPECT_EQ(feature.As<IRowObjectId64>()->get_OID64(&id), S_OK);
  EXPECT_EQ(id, 1LL << 31);
}

TEST(MemoryFeatureClass, RefusesFieldsWithoutTheirShapeField) {
  const ComPtr<IFeatureWorkspace> workspace = NewWorkspace();
  const ComPtr<IFields> no_geometry =
      MakeFields({{u"FID", platform::kFieldTypeObjectId, false}, {u"Shape", platform::kFieldTypeDouble}});
  // The first pair has a geometry field but names one that does not exist; the second names an
  // existing field that holds doubles. Both must be refused, so CreateFeatureClass is called
  // without the helper, which expects S_OK.
  for (const auto& [fields, shape] : {std::pair{PointFields(), u"Geometry"}, std::pair{no_geometry, u"Shape"}}) {
    ComPtr<IFeatureClass> points;
    EXPECT_EQ(workspace->CreateFeatureClass(qm::BString(u"p").get(), fields.get(), nullptr, nullptr, 1,
                                            qm::BString(shape).get(), nullptr, points.put()),
              E_INVALIDARG);
    EXPECT_FALSE(points);
  }
}

}  // namespace
