/*
 * Lays the rows of a host table out as netCDF dimensions, coordinate variables and data variables.
 * WriteTable checks the row count, settles the dimension fields and collects one ValueSet for
 * each, then handles the variable fields one at a time through a shared grid that
 * UpdateVariableValues fills and WriteFieldValues writes. `sets` and `dimensions` run parallel to
 * `dim_fields`, and that order fixes both the grid's layout and the variables' shape. All record
 * dimensions must exist before the first data variable, because each one spans them all.
 */
#include "export/table_export.h"

#include <netcdf.h>

#include <memory>
#include <netcdf>
#include <new>
#include <string>
#include <vector>

#include "crs/cf_writers.h"
#include "export/catalog_parts.h"
#include "export/record_dimensions.h"
#include "export/export_file.h"
#include "export/value_grids.h"
#include "host/arrays.h"
#include "host/query_filter.h"
#include "host/table.h"
#include "qmbase/create_instance.h"
#include "qmbase/vexo_services.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/type_maps.h"

namespace vexo {

namespace {

constexpr char16_t kRecordId[] = u"RecordID";
// Must name the same epoch as LinearDayNumber, which produces the stored day numbers; changing one
// alone would shift every exported date.
constexpr char kDateUnits[] = "days since 1899-12-30";

struct FieldType {
  LONG type_id = 0;
  bool date = false;
};

// Both outputs start at zero and the call's result is dropped, so a failed lookup that writes
// nothing reads as type 0, which the dimension loop refuses.
FieldType TypeOf(ITable* table, std::u16string_view name) {
  LONG type_id = 0;
  LONG date_flag = 0;
  (void)FieldTypeToNcType(table, qm::BString(name).get(), &type_id, &date_flag);  // an unknown name: type 0
  return {type_id, date_flag != 0};
}

// long_name, standard_name, units when not empty, and missing_value in the variable's type.
void WriteFieldAttributes(const NetCDFWorkspace& workspace, const netCDF::NcVar& variable, const std::string& name,
                          const std::string& units, LONG type_id) {
  PutNameAttributes(workspace, variable, name, units);
  WriteMissingValue(workspace, variable, type_id);
}

// The steps after the file exists; the file is closed by the caller whatever this answers.
HRESULT WriteTable(NetCDFWorkspace& workspace, netCDF::NcFile& file, IUnknown* source, IStringArray* var_fields,
                   IStringArray* var_units, IStringArray* dim_fields, IStringArray* dim_units) {
  const ComPtr<ITable> table = QueryAs<ITable>(source);
  if (!table) return E_FAIL;

  ComPtr<IQueryFilter> filter;
  if (FAILED(qm::QmCreateInstance(CLSID_QueryFilter, filter.put())) || !filter) return E_FAIL;
  LONGLONG row_count = 0;
  if (FAILED(table->CountRows(filter.get(), &row_count))) return E_FAIL;
  // 2147483647 rows pass and 2147483648 are logged and refused. The test comes before any
  // definition, since the count later becomes a dimension length, where a negative number would
  // turn into a huge one.
  if (row_count < 0 || row_count > std::numeric_limits<int32_t>::max()) {
    VEXOConversionLog::LogCountConversionError(row_count);
    return kRecordCountOutOfRange;
  }

  const LONG variable_count = StringCount(var_fields);
  qm::BString oid_name;
  (void)table->get_OIDFieldName(oid_name.put());
  bool defaulted = false;
  if (StringCount(dim_fields) == 0) {
    // The caller's arrays keep these entries: a second export with them lays the records on
    // the object ids given explicitly.
    qm::BString empty(u"");
    (void)dim_fields->Add(oid_name.get());
    (void)dim_units->Add(empty.get());
    defaulted = true;
  }
  const LONG dimension_count = StringCount(dim_fields);
  // Also true when the caller names the object-id field as the only dimension; that dimension
  // still gets a coordinate variable below, unlike the defaulted one. With two or more dimension
  // fields, records are placed by rank even if one of them is the object id.
  const bool record_number_layout =
      dimension_count == 1 && qm::EqualsNoCase(StringElement(dim_fields, 0), oid_name.view());

  std::vector<ValueSet> sets(static_cast<size_t>(dimension_count));
  std::vector<netCDF::NcDim> dimensions;
  for (LONG i = 0; i < dimension_count; ++i) {
    const std::u16string field = StringElement(dim_fields, i);
    // Only the name in the file changes to RecordID; the values are still read under the host's
    // own field name.
    const std::u16string name = qm::EqualsNoCase(field, oid_name.view()) ? std::u16string(kRecordId) : field;
    const std::string name_utf8 = qm::Utf16ToUtf8(name);
    ValueSet& set = sets[static_cast<size_t>(i)];
    // The defaulted dimension has the row count as its length and no coordinate variable. That
    // length equals the cell count UpdateVariableValues uses in the record-number layout.
    if (defaulted) {
      // Nothing reads this set in the record-number layout.
      (void)CollectObjectIds(table.get(), set);
      dimensions.push_back(file.addDim(name_utf8, static_cast<size_t>(row_count)));
      continue;
    }
    const FieldType type = TypeOf(table.get(), field);
    // Type 0 has no netCDF counterpart, and text gives no numbers to rank, so neither can form a
    // dimension.
    if (type.type_id == 0 || type.type_id == NC_CHAR) return E_FAIL;
    // Day numbers are days since 1899-12-30 whatever units the caller gave.
    const std::string units = type.date ? std::string(kDateUnits) : qm::Utf16ToUtf8(StringElement(dim_units, i));
    // The set must be finished before addDim, because its size becomes the dimension's length:
    // field values 3, 1, 3 give length 2 and coordinate values 1, 3.
    if (FAILED(CollectFieldValues(table.get(), field, set))) return E_FAIL;
    dimensions.push_back(file.addDim(name_utf8, set.Size()));
    // A netCDF coordinate variable is recognised by sharing its dimension's name, hence the same
    // `name_utf8` for both.
    const netCDF::NcVar coordinate = file.addVar(name_utf8, netCDF::NcType(type.type_id), dimensions.back());
    WriteFieldAttributes(workspace, coordinate, name_utf8, units, type.type_id);
    if (FAILED(WriteOrderedValues(set, coordinate, type.type_id))) return E_FAIL;
  }

  std::vector<qm::Variant> grid;
  for (LONG j = 0; j < variable_count; ++j) {
    const std::u16string field = StringElement(var_fields, j);
    const std::string name_utf8 = qm::Utf16ToUtf8(field);
    const FieldType type = TypeOf(table.get(), field);
    const std::string units = type.date ? std::string(kDateUnits) : qm::Utf16ToUtf8(StringElement(var_units, j));
    int32_t text_width = 0;
    // The read comes before addVar because the length dimension of a text variable needs
    // `text_width`, known only once every row has been read.
    if (FAILED(UpdateVariableValues(workspace, table.get(), dim_fields, field, type.type_id, sets, grid,
                                    record_number_layout, &text_width)))
      return E_FAIL;
    // A copy, so that the length dimension of one text variable does not carry over to the next
    // variable.
    std::vector<netCDF::NcDim> over = dimensions;
    // The length goes last, where WriteFieldValues expects it: 4 records whose longest text has 7
    // bytes give a 4 by 7 variable.
    if (type.type_id == NC_CHAR) over.push_back(file.addDim(name_utf8 + "_len", static_cast<size_t>(text_width)));
    const netCDF::NcVar variable = file.addVar(name_utf8, netCDF::NcType(type.type_id), over);
    WriteFieldAttributes(workspace, variable, name_utf8, units, type.type_id);
    if (FAILED(WriteFieldValues(workspace, variable, grid))) return E_FAIL;
    // UpdateVariableValues can answer S_FALSE, which is no failure, with the grid untouched;
    // emptying it here keeps one field's values out of the next variable.
    grid.clear();
  }
  return S_OK;
}

}  // namespace

// Null arguments are refused before WriteExportFile runs, so such a call leaves an existing file
// at the path alone.
HRESULT ExportTable(NetCDFWorkspace& workspace, IUnknown* table, IStringArray* var_fields, IStringArray* var_units,
                    IStringArray* dim_fields, IStringArray* dim_units) {
  if (table == nullptr || var_fields == nullptr || var_units == nullptr || dim_fields == nullptr ||
      dim_units == nullptr)
    return E_FAIL;
  return WriteExportFile(workspace, [&](netCDF::NcFile& file) {
    return WriteTable(workspace, file, table, var_fields, var_units, dim_fields, dim_units);
  });
}

}  // namespace vexo
