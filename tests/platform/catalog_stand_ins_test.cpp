// The raster catalog and table sort stand-ins: rows with their items, 64-bit ids and values;
// rows sorted on a field list, any number of times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/bstr.h"
#include "host/memory_catalog.h"
#include "host/memory_raster.h"
#include "host/table_sort.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

using platform::CatalogRow;
using platform::MemoryCatalogSpec;

// Creation is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value; after a failure the caller gets whatever the pointer holds.
ComPtr<IUnknown> Catalog(const MemoryCatalogSpec& spec) {
  ComPtr<IUnknown> catalog;
  EXPECT_EQ(platform::CreateMemoryCatalog(spec, catalog.put()), S_OK);
  return catalog;
}

/// The object ids of the rows a cursor hands out, in order.
std::vector<int64_t> IdsOf(ICursor* cursor) {
  std::vector<int64_t> ids;
  for (;;) {
    ComPtr<IRow> row;
    // The end of the rows is S_FALSE with no row. Any other result is reported as a failure but
    // ends the loop as well, so a cursor that keeps failing cannot hang the test.
    const HRESULT hr = cursor->NextRow(row.put());
    if (hr != S_OK) {
      EXPECT_EQ(hr, S_FALSE);
      EXPECT_FALSE(row);
      break;
    }
    LONGLONG id = 0;
    // Read through the 64-bit interface, as get_OID fails for ids that do not fit a LONG.
    EXPECT_EQ(row.As<IRowObjectId64>()->get_OID64(&id), S_OK);
    ids.push_back(id);
  }
  return ids;
}

TEST(MemoryCatalog, RowsCarryTheirIdsValuesAndItems) {
  ComPtr<IUnknown> raster;
  ASSERT_EQ(platform::CreateMemoryRaster({}, raster.put()), S_OK);
  MemoryCatalogSpec spec;
  spec.fields = {{u"YEAR", platform::kFieldTypeInteger}, {u"NAME", platform::kFieldTypeString}};
  // The first row is complete. The second one is the edge case in three ways: its id is 2^33 =
  // 8589934592, it has one value for two fields, and it has no raster.
  spec.rows.push_back(CatalogRow{7, {qm::Variant::I4(2000), qm::Variant::Text(u"a")}, raster});
  spec.rows.push_back(CatalogRow{int64_t{1} << 33, {qm::Variant::I4(2001)}, nullptr});
  const auto catalog = Catalog(spec);

  const auto table = QueryAs<ITable>(catalog.get());
  ASSERT_TRUE(table);
  LONG raster_field = -1;
  ASSERT_EQ(QueryAs<IRasterCatalog>(catalog.get())->get_RasterFieldIndex(&raster_field), S_OK);
  // The fields of the spec follow the raster field: with that at index 1, YEAR is 2 and NAME is 3,
  // the indexes used below.
  EXPECT_EQ(raster_field, 1);
  qm::BString oid_name;
  ASSERT_EQ(table->get_OIDFieldName(oid_name.put()), S_OK);
  EXPECT_EQ(oid_name.view(), u"OBJECTID");
  LONG type = 0;
  ASSERT_EQ(QueryAs<IDataset>(catalog.get())->get_Type(&type), S_OK);
  EXPECT_EQ(type, platform::kDatasetTypeRasterCatalog);
  LONG year = -1;
  // The field was declared as "YEAR"; the lookup disregards case.
  ASSERT_EQ(table->FindField(qm::BString(u"year").get(), &year), S_OK);
  EXPECT_EQ(year, 2);

  ComPtr<ICursor> cursor;
  ASSERT_EQ(table->SearchRows(nullptr, VARIANT_FALSE, cursor.put()), S_OK);
  ComPtr<IRow> first, second;
  ASSERT_EQ(cursor->NextRow(first.put()), S_OK);
  ASSERT_EQ(cursor->NextRow(second.put()), S_OK);
  LONG oid = 0;
  EXPECT_EQ(first->get_OID(&oid), S_OK);
  EXPECT_EQ(oid, 7);
  EXPECT_EQ(second->get_OID(&oid), E_FAIL);  // beyond 32 bits
  LONGLONG wide = 0;
  ASSERT_EQ(second.As<IRowObjectId64>()->get_OID64(&wide), S_OK);
  EXPECT_EQ(wide, int64_t{1} << 33);

  qm::Variant value;
  ASSERT_EQ(first->get_Value(3, &value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(BstrView(value.bstrVal), u"a");
  qm::Variant missing;
  ASSERT_EQ(second->get_Value(3, &missing), S_OK);
  EXPECT_EQ(missing.vt, VT_NULL);  // a row's list shorter than the fields

  ComPtr<IRasterDataset> item;
  ASSERT_EQ(first.As<IRasterCatalogItem>()->get_RasterDataset(item.put()), S_OK);
  EXPECT_TRUE(item);
  ComPtr<IRasterDataset> none;
  // A row without a raster is no error: the call succeeds and gives null, so a caller has to test
  // the pointer and not only the result.
  ASSERT_EQ(second.As<IRasterCatalogItem>()->get_RasterDataset(none.put()), S_OK);
  EXPECT_FALSE(none);

  // The failure set in the spec does not stop the catalog from being created, which Catalog
  // checks; it comes out only when the rows are searched, and then no cursor is handed out.
  MemoryCatalogSpec failing = spec;
  failing.search_result = E_UNEXPECTED;
  ComPtr<ICursor> refused;
  EXPECT_EQ(QueryAs<ITable>(Catalog(failing).get())->SearchRows(nullptr, VARIANT_FALSE, refused.put()), E_UNEXPECTED);
  EXPECT_FALSE(refused);
}

// Ascending, the first listed field most significant; nulls first; texts without regard to
// case; dates in time order; equal rows in storage order.
TEST(TableSort, OrdersRowsOnTheListedFields) {
  MemoryCatalogSpec spec;
  spec.fields = {
      {u"A", platform::kFieldTypeInteger}, {u"B", platform::kFieldTypeString}, {u"D", platform::kFieldTypeDate}};
  auto row = [](int64_t id, qm::Variant a, qm::Variant b, qm::Variant d) {
    return CatalogRow{id, {std::move(a), std::move(b), std::move(d)}, nullptr};
  };
  // Stored in the order of their ids, so that ties are easy to see: texts 4 and 6 differ only in
  // case, and rows 1 and 5 share both A and D.
  spec.rows = {
      row(1, qm::Variant::I4(2), qm::Variant::Text(u"beta"), qm::Variant::Date(3.5)),
      row(2, qm::Variant::I4(1), qm::Variant::Text(u"Gamma"), qm::Variant::Date(-1.5)),
      row(3, qm::Variant::Null(), qm::Variant::Text(u"alpha"), qm::Variant::Null()),
      row(4, qm::Variant::I4(1), qm::Variant::Text(u"ALPHA"), qm::Variant::Date(2.0)),
      row(5, qm::Variant::I4(2), qm::Variant::Null(), qm::Variant::Date(3.5)),
      row(6, qm::Variant::I4(1), qm::Variant::Text(u"alpha"), qm::Variant::Date(-1.25)),
  };
  // The catalog returned by Catalog is a temporary; from here on this interface pointer is the
  // reference that keeps it alive for all the cases.
  const auto table = QueryAs<ITable>(Catalog(spec).get());
  struct Case {
    std::u16string fields;
    std::vector<int64_t> ids;
  };
  // Traced for "A, B": row 3 has a null A and comes first. Among A = 1, rows 4 and 6 are equal
  // texts and keep storage order, then comes 2 with "Gamma". Among A = 2, the null B of row 5 goes
  // before "beta" of row 1. That gives 3, 4, 6, 2, 5, 1.
  const std::vector<Case> cases = {
      {u"A, B", {3, 4, 6, 2, 5, 1}},
      {u"B", {5, 3, 4, 6, 1, 2}},
      {u"D,A", {3, 6, 2, 4, 1, 5}},       // 1899-12-29 06:00 (-1.25) before 12:00 (-1.5)
      {u"a , NOPE", {3, 2, 4, 6, 1, 5}},  // names without regard to case; a missing field sorts nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields.begin(), c.fields.end()));
    ComPtr<ITableSort> sort;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_TableSort, sort.put()), S_OK);
    ComPtr<ICursor> early;
    EXPECT_EQ(sort->get_Rows(early.put()), E_FAIL);  // before sorting
    // This refusal must not spoil the object: the same one is given its fields and table next and
    // then sorts.
    EXPECT_EQ(sort->Sort(nullptr), E_FAIL);          // without a table
    ASSERT_EQ(sort->put_Fields(qm::BString(c.fields).get()), S_OK);
    ASSERT_EQ(sort->putref_Table(table.get()), S_OK);
    ASSERT_EQ(sort->Sort(nullptr), S_OK);
    // Each get_Rows must start again at the first row. If the sorter handed out one shared cursor,
    // the second pass would find it used up and get no ids.
    for (int pass = 0; pass < 2; ++pass) {
      ComPtr<ICursor> rows;
      ASSERT_EQ(sort->get_Rows(rows.put()), S_OK);
      EXPECT_EQ(IdsOf(rows.get()), c.ids) << "pass " << pass;
    }
  }
}

TEST(TableSort, HandsOnTheTablesSearchFailure) {
  MemoryCatalogSpec spec;
  spec.search_result = E_ACCESSDENIED;
  const auto table = QueryAs<ITable>(Catalog(spec).get());
  ComPtr<ITableSort> sort;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_TableSort, sort.put()), S_OK);
  ASSERT_EQ(sort->put_Fields(qm::BString(u"OBJECTID").get()), S_OK);
  ASSERT_EQ(sort->putref_Table(table.get()), S_OK);
  // The table's own code has to come through unchanged. A sort without a table gives E_FAIL, so a
  // general failure code here would hide the difference.
  EXPECT_EQ(sort->Sort(nullptr), E_ACCESSDENIED);
}

}  // namespace
