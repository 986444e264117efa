// The dimension value lists that a workspace keeps for the catalog and mosaic exports: entries
// in first-seen order with the lists' equality, nulls as entries of their own, rows beyond 32
// bits left out, the lists kept from one collection to the next, and their coordinate writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <netcdf>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "export/catalog_fixture.h"
#include "host/arrays.h"
#include "host/table_sort.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "qmbase/utf.h"
#include "qmbase/vexo_services.h"

namespace {

using namespace nimbara::test;
using platform::CatalogField;
using platform::CatalogRow;
using platform::MemoryCatalogSpec;

/// An entry as a short text: its VARTYPE and value.
std::string Describe(const VARIANT& v) {
  char number[64] = {};
  switch (v.vt) {
    case VT_EMPTY:
      return "EMPTY";
    case VT_NULL:
      return "NULL";
    case VT_I2:
      return "I2 " + std::to_string(v.iVal);
    case VT_I4:
      return "I4 " + std::to_string(v.lVal);
    case VT_R4:
      std::snprintf(number, sizeof number, "R4 %g", static_cast<double>(v.fltVal));
      return number;
    case VT_R8:
      std::snprintf(number, sizeof number, "R8 %g", v.dblVal);
      return number;
    case VT_DATE:
      std::snprintf(number, sizeof number, "DATE %g", v.date);
      return number;
    case VT_BSTR:
      return "BSTR " + qm::Utf16ToUtf8(BstrView(v.bstrVal));
    default:
      return "VT " + std::to_string(v.vt);
  }
}

/// The entries of list `index` of the workspace, through GetDimensionValues.
std::vector<std::string> EntriesOf(IUnknown* workspace, int32_t index) {
  ComPtr<IUnknown> values;
  EXPECT_EQ(vexo::testing::GetDimensionValues(workspace, index, values.put()), S_OK);
  const auto array = values.As<IVariantArray>();
  std::vector<std::string> out;
  if (!array) return out;
  LONG n = 0;
  array->get_Count(&n);
  for (LONG i = 0; i < n; ++i) {
    qm::Variant v;
    array->get_Element(i, &v);
    out.push_back(Describe(v));
  }
  return out;
}

/// A table sort over the catalog's rows in object-id order, so that the rows arrive as listed.
ComPtr<IUnknown> SortByObjectId(IUnknown* catalog) {
  ComPtr<ITableSort> sort;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_TableSort, sort.put()), S_OK);
  EXPECT_EQ(sort->put_Fields(qm::BString(u"OBJECTID").get()), S_OK);
  EXPECT_EQ(sort->putref_Table(QueryAs<ITable>(catalog).get()), S_OK);
  EXPECT_EQ(sort->Sort(nullptr), S_OK);
  return sort.As<IUnknown>();
}

std::vector<std::u16string> NamesOf(const std::vector<CatalogField>& fields) {
  std::vector<std::u16string> names;
  for (const CatalogField& f : fields) names.push_back(f.name);
  return names;
}

TEST(DimensionValues, CollectedInFirstSeenOrder) {
  using platform::kFieldTypeDate;
  using platform::kFieldTypeDouble;
  using platform::kFieldTypeInteger;
  using platform::kFieldTypeSingle;
  using platform::kFieldTypeSmallInteger;
  using platform::kFieldTypeString;
  const auto I = [](int v) { return qm::Variant::I4(v); };
  const qm::Variant null = qm::Variant::Null();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* label;
    std::vector<CatalogField> fields;
    std::vector<std::vector<qm::Variant>> rows;  // in object-id order
    std::vector<std::vector<std::string>> lists;
    std::vector<std::u16string> listed;  // the dimension fields; the catalog's fields when empty
  };
  const std::vector<Case> cases = {
      {"no sorting, no repeats",
       {{u"k", kFieldTypeInteger}},
       {{I(3)}, {I(1)}, {I(3)}, {I(2)}},
       {{"I4 3", "I4 1", "I4 2"}},
       {}},
      {"texts without regard to case, the first one kept",
       {{u"name", kFieldTypeString}},
       {{qm::Variant::Text(u"Abc")}, {qm::Variant::Text(u"aBC")}, {qm::Variant::Text(u"x")}},
       {{"BSTR Abc", "BSTR x"}},
       {}},
      {"a NaN equals nothing, not even a NaN",
       {{u"d", kFieldTypeDouble}},
       {{qm::Variant::R8(nan)}, {qm::Variant::R8(nan)}, {qm::Variant::R8(1.5)}, {qm::Variant::R8(1.5)}},
       {{"R8 nan", "R8 nan", "R8 1.5"}},
       {}},
      {"nulls of numeric fields hold the no-data value, one entry per null row, which a later value matches",
       {{u"i", kFieldTypeInteger}, {u"s", kFieldTypeSmallInteger}, {u"f", kFieldTypeSingle}, {u"d", kFieldTypeDouble}},
       {{null, null, null, null},
        {null, null, null, null},
        {I(-9999), qm::Variant::I2(-9999), qm::Variant::R4(-9999.0f), qm::Variant::R8(-9999.0)},
        {I(5), qm::Variant::I2(5), qm::Variant::R4(0.5f), qm::Variant::R8(0.25)}},
       {{"I4 -9999", "I4 -9999", "I4 5"},
        {"I2 -9999", "I2 -9999", "I2 5"},
        {"R4 -9999", "R4 -9999", "R4 0.5"},
        {"R8 -9999", "R8 -9999", "R8 0.25"}},
       {}},
      {"nulls of date and text fields stay null, one per row",
       {{u"day", kFieldTypeDate}, {u"name", kFieldTypeString}},
       {{null, null}, {null, null}, {qm::Variant::Date(1.5), qm::Variant::Text(u"a")}},
       {{"NULL", "NULL", "DATE 1.5"}, {"NULL", "NULL", "BSTR a"}},
       {}},
      {"dates by value, before 1899-12-30 too",
       {{u"day", kFieldTypeDate}},
       {{qm::Variant::Date(-0.75)}, {qm::Variant::Date(2.25)}, {qm::Variant::Date(-0.75)}},
       {{"DATE -0.75", "DATE 2.25"}},
       {}},
      {"a field the rows lack: an empty entry per row",
       {{u"k", kFieldTypeInteger}},
       {{I(1)}, {I(1)}},
       {{"EMPTY", "EMPTY"}},
       {u"absent"}},
      {"an empty field list: no lists", {{u"k", kFieldTypeInteger}}, {{I(1)}}, {}, {u"-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryCatalogSpec spec;
    spec.fields = c.fields;
    int64_t oid = 1;
    for (const auto& values : c.rows) spec.rows.push_back(CatalogRow{oid++, values, nullptr});
    const auto catalog = MemoryCatalog(spec);
    const auto ws = NewWorkspace(fs::path("unused.nc"));
    std::vector<std::u16string> listed = c.listed.empty() ? NamesOf(c.fields) : c.listed;
    if (listed == std::vector<std::u16string>{u"-"}) listed.clear();
    ASSERT_EQ(
        vexo::testing::CollectDimensionValues(ws.get(), SortByObjectId(catalog.get()).get(), Strings(listed).get()),
        S_OK);
    for (size_t i = 0; i < c.lists.size(); ++i) {
      EXPECT_EQ(EntriesOf(ws.get(), static_cast<int32_t>(i)), c.lists[i]) << "list " << i;
      EXPECT_EQ(vexo::testing::GetDimensionValueCount(ws.get(), static_cast<int32_t>(i)),
                static_cast<int32_t>(c.lists[i].size()));
    }
    // Beyond the lists: no entries and no array.
    const auto beyond = static_cast<int32_t>(c.lists.size());
    EXPECT_EQ(vexo::testing::GetDimensionValueCount(ws.get(), beyond), 0);
    EXPECT_EQ(vexo::testing::GetDimensionValueCount(ws.get(), -1), 0);
    ComPtr<IUnknown> none;
    EXPECT_EQ(vexo::testing::GetDimensionValues(ws.get(), beyond, none.put()), E_INVALIDARG);
    EXPECT_FALSE(none);
  }
}

// A row whose object id does not fit 32 bits is logged and adds nothing to any list.
TEST(DimensionValues, RowsBeyondThirtyTwoBitsAddNothing) {
  MemoryCatalogSpec spec;
  spec.fields = {{u"k", platform::kFieldTypeInteger}};
  spec.rows = {CatalogRow{1, {qm::Variant::I4(7)}, nullptr},
               CatalogRow{int64_t{1} << 31, {qm::Variant::I4(8)}, nullptr},
               CatalogRow{-(int64_t{1} << 31), {qm::Variant::I4(9)}, nullptr}};
  const auto catalog = MemoryCatalog(spec);
  const auto ws = NewWorkspace(fs::path("unused.nc"));
  VEXOConversionLog::ClearEntries();
  ASSERT_EQ(vexo::testing::CollectDimensionValues(ws.get(), SortByObjectId(catalog.get()).get(), Strings({u"k"}).get()),
            S_OK);
  EXPECT_EQ(EntriesOf(ws.get(), 0), (std::vector<std::string>{"I4 9", "I4 7"}));  // -2^31 fits
  EXPECT_EQ(VEXOConversionLog::Entries(), std::vector<std::u16string>{u"OID 2147483648"});
}

// The workspace keeps the lists of its last collection: a failed collection leaves them, a new
// one replaces them, ClearDimensionValues empties every list, and an export leaves its own.
TEST(DimensionValues, KeptByTheWorkspaceUntilTheNextCollection) {
  MemoryCatalogSpec spec;
  spec.fields = {{u"a", platform::kFieldTypeInteger}, {u"b", platform::kFieldTypeInteger}};
  spec.rows = {CatalogRow{1, {qm::Variant::I4(1), qm::Variant::I4(10)}, nullptr},
               CatalogRow{2, {qm::Variant::I4(2), qm::Variant::I4(10)}, nullptr}};
  const auto catalog = MemoryCatalog(spec);
  const auto ws = NewWorkspace(fs::path("unused.nc"));
  ASSERT_EQ(
      vexo::testing::CollectDimensionValues(ws.get(), SortByObjectId(catalog.get()).get(), Strings({u"a", u"b"}).get()),
      S_OK);
  EXPECT_EQ(vexo::testing::GetDimensionValueCount(ws.get(), 0), 2);
  EXPECT_EQ(vexo::testing::GetDimensionValueCount(ws.get(), 1), 1);

  // Without a source, or from a sort that has no rows yet, nothing changes.
  ComPtr<IUnknown> unsorted;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_TableSort, unsorted.put()), S_OK);
  EXPECT_EQ(vexo::testing::CollectDimensionValues(ws.get(), nullptr, Strings({u"b"}).get()), E_FAIL);
  EXPECT_EQ(vexo::testing::CollectDimensionValues(ws.get(), unsorted.get(), Strings({u"b"}).get()), E_FAIL);
  EXPECT_EQ(EntriesOf(ws.get(), 0), (std::vector<std::string>{"I4 1", "I4 2"}));

  ASSERT_EQ(vexo::testing::CollectDimensionValues(ws.get(), SortByObjectId(catalog.get()).get(), Strings({u"b"}).get()),
            S_OK);
  EXPECT_EQ(EntriesOf(ws.get(), 0), std::vector<std::string>{"I4 10"});
  EXPECT_EQ(vexo::testing::GetDimensionValueCount(ws.get(), 1), 0);

  vexo::testing::ClearDimensionValues(ws.get());
  EXPECT_EQ(vexo::testing::GetDimensionValueCount(ws.get(), 0), 0);
  EXPECT_EQ(EntriesOf(ws.get(), 0), std::vector<std::string>{});

  // An export's lists stay in its workspace after the call.
  TempDir dir;
  MemoryCatalogSpec items = spec;
  for (CatalogRow& row : items.rows) row.raster = MemoryRaster(ItemSpec(static_cast<int>(row.oid)));
  const auto exporting = NewWorkspace(dir / "out.nc");
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(exporting.get());
  ASSERT_EQ(
      impl->ExportRasterCatalog(QueryAs<IDataset>(MemoryCatalog(items).get()).get(), Strings({u"grid"}).get(),
                                Strings({u"x", u"y"}).get(), Strings({u"b", u"a"}).get(), Strings({u"", u""}).get()),
      S_OK);
  EXPECT_EQ(EntriesOf(exporting.get(), 0), std::vector<std::string>{"I4 10"});
  EXPECT_EQ(EntriesOf(exporting.get(), 1), (std::vector<std::string>{"I4 1", "I4 2"}));
}

// One value per entry in the variable's own type: nulls, empty values and texts of no number
// become the no-data value in that type (or the empty text), dates their linear day number,
// integers outside the type the no-data value; null arguments and a variable of another length are
// refused.
TEST(DimensionValues, WrittenOneValuePerEntryInTheVariablesType) {
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  TempDir dir;
  const fs::path path = dir / "values.nc";
  ComPtr<IVariantArray> values;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_VariantArray, values.put()), S_OK);
  for (const qm::Variant& v : {qm::Variant::I2(3), qm::Variant::Null(), qm::Variant::Date(-1.25), qm::Variant::R8(1e6),
                               qm::Variant::Text(u"x"), qm::Variant()})
    ASSERT_EQ(values->Add(v), S_OK);
  {
    netCDF::NcFile file(path.string(), netCDF::NcFile::replace, netCDF::NcFile::nc4);
    const netCDF::NcDim dim = file.addDim("n", 6);
    const netCDF::NcDim other = file.addDim("m", 2);
    const auto write = [&](IVariantArray* array, const char* name, const netCDF::NcType& type,
                           const netCDF::NcDim& over) {
      return vexo::testing::WriteVariantValues(array, file.addVar(name, type, over), -9999.0);
    };
    ASSERT_EQ(write(values.get(), "d", netCDF::ncDouble, dim), S_OK);
    ASSERT_EQ(write(values.get(), "s", netCDF::ncShort, dim), S_OK);
    ASSERT_EQ(write(values.get(), "b", netCDF::ncByte, dim), S_OK);
    ASSERT_EQ(write(values.get(), "t", netCDF::ncString, dim), S_OK);
    EXPECT_EQ(write(values.get(), "m", netCDF::ncDouble, other), E_FAIL);
    EXPECT_EQ(write(values.get(), "c", netCDF::ncChar, dim), E_FAIL);
    EXPECT_EQ(write(nullptr, "z", netCDF::ncDouble, dim), E_FAIL);
    EXPECT_EQ(vexo::testing::WriteVariantValues(values.get(), netCDF::NcVar(), -9999.0), E_FAIL);
  }
  const Json dump = DumpOf(path);
  EXPECT_EQ(VariableOf(dump, "d").at("values"), Json({3.0, -9999.0, -0.75, 1e6, -9999.0, -9999.0}));
  EXPECT_EQ(VariableOf(dump, "s").at("values"), Json({3, -9999, 0, -9999, -9999, -9999}));
  // In a byte the no-data value is narrowed as the writers narrow missing_value: -9999 is -15.
  EXPECT_EQ(VariableOf(dump, "b").at("values"), Json({3, -15, 0, -15, -15, -15}));
  const std::string texts = Ncdump(path, "-v t");
  // ncdump shows the empty text, which is also the string fill, as "_".
  EXPECT_NE(texts.find("t = _, _, _, _, \"x\", _ ;"), std::string::npos) << texts;
}

}  // namespace
