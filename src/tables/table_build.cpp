#include "tables/table_build.h"

#include <netcdf.h>

#include <limits>
#include <memory>
#include <utility>

#include "host/memory_workspace.h"
#include "host/names.h"
#include "host/property_set.h"
#include "qmbase/vexo_services.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/host_lists.h"
#include "server/locks.h"
#include "tables/cell_values.h"
#include "tables/step_progress.h"
#include "tables/slice_indexer.h"
#include "units/netcdf_util.h"
#include "values/memory_budget.h"
#include "values/typed_read.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/value_read.h"

namespace vexo {
namespace {

constexpr HRESULT kCountOutOfRange = static_cast<HRESULT>(0x80040959);
constexpr char16_t kScratchTableName[] = u"nctab";
constexpr char16_t kInsertingRows[] = u"Inserting rows...";

// Host objects made by class id, a failed creation thrown with its code.
template <class T>
ComPtr<T> NewObject(REFCLSID clsid) {
  return NewHostArray<T>(clsid);
}

// The dimensions of the first variable: what a row iterates and where each other column
// finds its index.
struct FirstVariable {
  std::vector<std::u16string> names;
  std::vector<size_t> extent;
  std::vector<bool> fixed_mask;  // set: not iterated
  std::vector<size_t> fixed_index;
  std::vector<size_t> radices;  // extent where iterated, 0 (take the fixed index) elsewhere
};

// One column of the table: a row dimension or a variable, and how its cells are found.
struct ColumnPlan {
  std::u16string name;
  bool skip = false;
  bool coordinate = false;  // a row dimension's column
  LONG field = -1;          // in the scratch table; -1: no field, nothing written
  bool bare = false;        // a row dimension without variable: the 1-based index
  bool is_text = false;     // NC_CHAR: the last dimension is read whole
  netCDF::NcVar variable;
  std::unique_ptr<CellColumn> column;  // null: every cell is null
  // Per indexed dimension (a text's last one excluded):
  std::vector<int> first_position;  // in the first variable's dimensions, -1 when it lacks it
  std::vector<bool> iterated;
  std::vector<size_t> fixed;  // the index of a dimension that is not iterated
  std::vector<size_t> sizes;
  std::vector<size_t> strides;  // into the buffered hyperslab
  size_t text_length = 0;
  ComPtr<IPropertySet> time;
  LastConversion last_date;
};

size_t SelectedIndex(const std::vector<std::u16string>& names, ILongArray* indices, std::u16string_view dimension) {
  size_t index = 0;
  for (size_t j = 0; j < names.size(); ++j) {
    if (!qm::EqualsNoCase(names[j], dimension)) continue;
    LONG value = 0;
    if (indices && SUCCEEDED(indices->get_Element(static_cast<LONG>(j), &value)) && value >= 0)
      index = static_cast<size_t>(value);
  }
  return index;
}

// Where a column's dimension takes its index: the row's index along the first variable's
// dimension of that name, else its selected index or 0.
void PlaceDimension(ColumnPlan& plan, const FirstVariable& first, std::u16string_view dimension, size_t size,
                    const std::vector<std::u16string>& selection_names, ILongArray* selection_indices) {
  int position = -1;
  for (size_t p = 0; p < first.names.size(); ++p) {
    if (qm::EqualsNoCase(first.names[p], dimension)) {
      position = static_cast<int>(p);
      break;
    }
  }
  plan.first_position.push_back(position);
  plan.sizes.push_back(size);
  if (position >= 0) {
    plan.iterated.push_back(!first.fixed_mask[static_cast<size_t>(position)]);
    plan.fixed.push_back(first.fixed_index[static_cast<size_t>(position)]);
  } else {
    plan.iterated.push_back(false);
    plan.fixed.push_back(SelectedIndex(selection_names, selection_indices, dimension));
  }
}

// The index of every indexed dimension of a column for the row whose first-variable indices
// are `row`.
void ColumnIndex(const ColumnPlan& plan, const std::vector<size_t>& row, std::vector<size_t>& index) {
  index.resize(plan.first_position.size());
  for (size_t k = 0; k < index.size(); ++k)
    index[k] = plan.iterated[k] ? row[static_cast<size_t>(plan.first_position[k])] : plan.fixed[k];
}

// Everything one build prepares.
struct Build {
  Build(const TableSource& s, TableRows& r) : source(s), rows(r) {}
  const TableSource& source;
  TableRows& rows;
  NetCDFWorkspace* workspace = nullptr;
  ComPtr<INetCDFWorkspaceImpl> impl;
  ComPtr<INetCDFUtilImpl> util;
  FirstVariable first;
  std::vector<ColumnPlan> columns;  // row dimensions, then variables
  int32_t row_count = 0;
  ComPtr<ICursor> cursor;
  ComPtr<IRowBuffer> buffer;
};

void DeleteScratch(TableRows& rows) {
  if (rows.scratch) {
    if (const auto dataset = rows.scratch.As<IDataset>()) (void)dataset->Delete();  // the rows go with the table
  }
  rows.scratch.reset();
}

// The value of a cell: null, the column's cell, or for a time column its date.
qm::Variant CellValue(Build& build, ColumnPlan& plan, size_t offset) {
  if (!plan.column || offset >= plan.column->Size()) return qm::Variant::Null();
  qm::Variant value = plan.column->Cell(offset);
  if (!plan.time || value.vt == VT_NULL) return value;
  if (plan.last_date.Holds(value)) return plan.last_date.Result();
  const VARTYPE vt = value.vt;
  const LONGLONG bits = value.llVal;
  qm::Variant date;
  // A value that names no date the field can hold is null: kept as a number it would read as
  // another date, or be refused and end the build.
  (void)build.util->ValueToDate(plan.time.get(), value, &date);
  value = date.vt == VT_DATE ? std::move(date) : qm::Variant::Null();
  plan.last_date.Keep(vt, bits, value);
  return value;
}

qm::Variant BareValue(const ColumnPlan& plan, const std::vector<size_t>& row) {
  std::vector<size_t> index;
  ColumnIndex(plan, row, index);
  const size_t one_based = index.empty() ? 1 : index[0] + 1;
  return qm::Variant::I4(static_cast<int32_t>(one_based));
}

// Sets the values of one row into the buffer and inserts it; a refused call's code.
template <class CellOf>
HRESULT InsertRow(Build& build, const std::vector<size_t>& row, CellOf&& cell_of) {
  for (ColumnPlan& plan : build.columns) {
    if (plan.skip || plan.field < 0) continue;
    qm::Variant value;
    if (plan.bare) {
      value = BareValue(plan, row);
    } else {
      const HRESULT hr = cell_of(plan, value);
      if (FAILED(hr)) return hr;
    }
    const HRESULT put = build.buffer->put_Value(plan.field, value);
    if (FAILED(put)) return put;
  }
  qm::Variant oid;
  return build.cursor->InsertRow(build.buffer.get(), &oid);
}

// The rows: `prepare` reads what the insertion holds, `cell_of` gives each cell.
template <class CellOf>
HRESULT InsertRows(Build& build, bool close_at_end, CellOf&& cell_of) {
  StepProgress progress(build.impl.get());
  progress.Start(kInsertingRows, build.row_count);
  std::vector<size_t> row(build.first.extent.size(), 0);
  int32_t inserted = 0;
  for (int32_t r = 0; r < build.row_count; ++r) {
    if (!progress.Continue(r)) {
      DeleteScratch(build.rows);
      return E_ABORT;
    }
    SliceIndexer::RowToIndices(r, build.first.radices, row, build.first.fixed_index);
    const HRESULT hr =
        InsertRow(build, row, [&](ColumnPlan& plan, qm::Variant& value) { return cell_of(plan, row, value); });
    if (FAILED(hr)) {
      progress.Close();
      DeleteScratch(build.rows);
      return hr;
    }
    ++inserted;
  }
  build.rows.row_count = inserted;
  if (close_at_end) progress.Close();
  return S_OK;
}

// The buffered insertion: every column read once. S_FALSE, nothing inserted, when the columns
// do not fit the memory budget or a read fails.
HRESULT InsertRowsBuffered(Build& build) {
  uint64_t bytes = 0;
  std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>> slabs(build.columns.size());
  for (size_t c = 0; c < build.columns.size(); ++c) {
    ColumnPlan& plan = build.columns[c];
    if (plan.skip || plan.bare || !plan.column) continue;
    auto& [start, count] = slabs[c];
    for (size_t k = 0; k < plan.sizes.size(); ++k) {
      start.push_back(plan.iterated[k] ? 0 : plan.fixed[k]);
      count.push_back(plan.iterated[k] ? plan.sizes[k] : 1);
    }
    plan.strides.assign(count.size(), 0);
    SliceIndexer::ComputeStrides(count, {}, plan.strides);
    const std::optional<uint64_t> cells = CheckedProduct(count);
    const uint64_t each = plan.column->BytesEach() * (plan.is_text ? plan.text_length + 1 : 1);
    if (plan.is_text) {
      start.push_back(0);
      count.push_back(plan.text_length);
    }
    if (!cells || !FitsMemoryBudget(*cells, each)) return S_FALSE;
    bytes += *cells * each;
    if (!FitsMemoryBudget(bytes, 1)) return S_FALSE;
  }
  for (size_t c = 0; c < build.columns.size(); ++c) {
    ColumnPlan& plan = build.columns[c];
    if (plan.skip || plan.bare || !plan.column) continue;
    if (!plan.column->ReadAll(plan.variable, slabs[c].first, slabs[c].second)) return S_FALSE;
  }
  std::vector<size_t> index;
  return InsertRows(build, false, [&](ColumnPlan& plan, const std::vector<size_t>& row, qm::Variant& value) {
    ColumnIndex(plan, row, index);
    size_t offset = 0;
    for (size_t k = 0; k < index.size(); ++k)
      if (plan.iterated[k]) offset += index[k] * plan.strides[k];
    value = CellValue(build, plan, offset);
    return S_OK;
  });
}

// The row-by-row insertion: one read per cell. A variable's cell that cannot be read is null;
// a coordinate or text that cannot be read ends the insertion with E_FAIL.
HRESULT InsertRowsOneByOne(Build& build) {
  std::vector<size_t> index;
  return InsertRows(build, true, [&](ColumnPlan& plan, const std::vector<size_t>& row, qm::Variant& value) -> HRESULT {
    value = qm::Variant::Null();
    if (!plan.column) return S_OK;
    ColumnIndex(plan, row, index);
    if (plan.is_text) index.push_back(0);
    if (!plan.column->ReadOne(plan.variable, index)) {
      if (plan.coordinate || plan.is_text) {
        DeleteScratch(build.rows);
        return E_FAIL;
      }
      return S_OK;
    }
    value = CellValue(build, plan, 0);
    return S_OK;
  });
}

// A column's plan from its variable (or, for a row dimension without one, its dimension).
HRESULT PlanColumn(Build& build, ColumnPlan& plan, const std::vector<std::u16string>& selection_names) {
  const bool coordinate = plan.coordinate;
  NetCDFWorkspace& workspace = *build.workspace;
  ILongArray* selection_indices = build.source.selection_indices.get();
  plan.variable = workspace.LookupVariable(plan.name);
  if (plan.variable.isNull()) {
    if (!coordinate) return E_FAIL;  // a view variable the file lacks
    const netCDF::NcDim dimension = workspace.LookupDimension(plan.name);
    if (dimension.isNull()) return E_FAIL;
    plan.bare = true;
    PlaceDimension(plan, build.first, plan.name, dimension.getSize(), selection_names, selection_indices);
    return S_OK;
  }
  qm::BString name(plan.name);
  (void)build.impl->GetTimeProperties(name.get(), plan.time.put());  // S_FALSE and null: no times
  const int stored_type = plan.variable.getType().getId();
  const int dimensions = plan.variable.getDimCount();
  plan.is_text = stored_type == NC_CHAR;
  const int indexed = plan.is_text ? dimensions - 1 : dimensions;
  for (int k = 0; k < indexed; ++k) {
    const netCDF::NcDim dim = plan.variable.getDim(k);
    PlaceDimension(plan, build.first, qm::Utf8ToUtf16(dim.getName()), dim.getSize(), selection_names,
                   selection_indices);
  }
  if (plan.is_text) {
    // A text over one dimension holds one string, not one per row: its cells are null.
    if (dimensions < 2) return S_OK;
    plan.text_length = plan.variable.getDim(dimensions - 1).getSize();
  }
  if (coordinate) {
    // Coordinates are written as stored: no fill, missing value or scale; texts are null.
    if (stored_type != NC_CHAR && stored_type != NC_STRING)
      plan.column = MakeNumberColumn(stored_type, stored_type, UnpackParameters{}, false);
    return S_OK;
  }
  if (stored_type == NC_CHAR || stored_type == NC_STRING) {
    plan.column = MakeTextColumn(stored_type);
    return S_OK;
  }
  // A no-data value counts only when the variable has it (a 64-bit variable has none).
  qm::Variant missing, fill, scale, offset;
  VARIANT_BOOL missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE, has_scale = VARIANT_FALSE;
  if (FAILED(build.impl->GetMissingValues(name.get(), &missing, &fill, &missing_valid, &fill_valid))) {
    missing_valid = fill_valid = VARIANT_FALSE;
  }
  if (missing_valid == VARIANT_FALSE) missing = qm::Variant();
  if (fill_valid == VARIANT_FALSE) fill = qm::Variant();
  LONG effective_type = stored_type;
  if (FAILED(build.impl->GetEffectiveType(name.get(), &effective_type, &scale, &offset, &has_scale)))
    effective_type = stored_type;
  const UnpackParameters unpack = UnpackParametersOf(missing, fill, scale, offset, has_scale);
  plan.column = MakeNumberColumn(stored_type, effective_type, unpack, true);
  return S_OK;
}

HRESULT CreateScratchTable(Build& build) {
  ComPtr<IFeatureWorkspace> creator;
  HRESULT hr = NewScratchWorkspace(creator);
  if (FAILED(hr)) return hr;
  build.rows.scratch.reset();
  qm::BString table_name(kScratchTableName), keyword(u"");
  hr = creator->CreateTable(table_name.get(), build.rows.fields.get(), nullptr, nullptr, keyword.get(),
                            build.rows.scratch.put());
  if (FAILED(hr)) return hr;
  if (!build.rows.scratch) return E_FAIL;
  if (FAILED(build.rows.scratch->OpenInsertCursor(VARIANT_TRUE, build.cursor.put())) || !build.cursor ||
      FAILED(build.rows.scratch->CreateRowBuffer(build.buffer.put())) || !build.buffer)
    return E_FAIL;
  for (ColumnPlan& plan : build.columns) {
    if (plan.skip) continue;
    qm::BString field(plan.name);
    if (FAILED(build.rows.scratch->FindField(field.get(), &plan.field))) plan.field = -1;
  }
  return S_OK;
}

}  // namespace

HRESULT NewScratchWorkspace(ComPtr<IFeatureWorkspace>& workspace) {
  workspace.reset();
  auto factory = NewObject<IWorkspaceFactory>(CLSID_MemoryWorkspaceFactory);
  const auto naming = factory.As<IWorkspaceFactoryNaming>();
  if (!naming) return E_FAIL;
  qm::BString workspace_text;
  ThrowIfFailed(naming->GetNewName(workspace_text.put()));
  ComPtr<IWorkspaceName> workspace_name;
  HRESULT hr = factory->Create(nullptr, workspace_text.get(), nullptr, 0, workspace_name.put());
  if (FAILED(hr)) return hr;
  const auto opener = QueryAs<IName>(workspace_name.get());
  ComPtr<IUnknown> opened;
  if (!opener || FAILED(hr = opener->OpenDataset(opened.put())) || !opened) return FAILED(hr) ? hr : E_FAIL;
  workspace = opened.As<IFeatureWorkspace>();
  return workspace ? S_OK : E_FAIL;
}

void AddRowAndVariableFields(INetCDFWorkspaceImpl* impl, IFieldsEdit* edit, IFields* fields,
                             const std::vector<std::u16string>& row_names,
                             const std::vector<std::u16string>& variable_names, std::vector<bool>& skip,
                             size_t position) {
  for (const auto* names : {&row_names, &variable_names}) {
    for (const std::u16string& name : *names) {
      qm::BString text(name);
      LONG found = -1;
      if (SUCCEEDED(fields->FindField(text.get(), &found)) && found >= 0) {
        skip[position++] = true;
        continue;
      }
      ComPtr<IField> field;
      // A field that cannot be made is left out; its column gets no value.
      if (SUCCEEDED(impl->CreateField(text.get(), field.put())) && field) (void)edit->AddField(field.get());
      ++position;
    }
  }
}

HRESULT BuildTableFields(const TableSource& source, TableRows& rows) {
  return Boundary([&]() -> HRESULT {
    if (!source.workspace) return E_FAIL;
    const std::vector<std::u16string> row_names = NameListElements(source.row_dimensions.get());
    const std::vector<std::u16string> variable_names = NameListElements(source.variables.get());
    rows.skip.assign(1 + row_names.size() + variable_names.size(), false);
    auto edit = NewObject<IFieldsEdit>(CLSID_Fields);
    const auto fields = edit.As<IFields>();
    const auto impl = source.workspace.As<INetCDFWorkspaceImpl>();
    if (!fields || !impl) return E_FAIL;

    auto oid = NewObject<IFieldEdit>(CLSID_Field);
    qm::BString oid_name(source.oid_field_name);
    ThrowIfFailed(oid->put_Name(oid_name.get()));
    ThrowIfFailed(oid->put_Type(platform::kFieldTypeObjectId));
    ThrowIfFailed(oid->put_Length(4));
    ThrowIfFailed(oid->put_IsNullable(VARIANT_FALSE));
    ThrowIfFailed(oid->put_IsRequired(VARIANT_TRUE));
    ThrowIfFailed(edit->AddField(oid.As<IField>().get()));

    AddRowAndVariableFields(impl.get(), edit.get(), fields.get(), row_names, variable_names, rows.skip, 1);
    rows.fields = fields;
    return S_OK;
  });
}

HRESULT BuildTableRows(const TableSource& source, TableRows& rows, RowInsertion insertion) {
  return Boundary([&]() -> HRESULT {
    CriticalSectionLock lock(TableLock);
    if (!source.workspace) return E_FAIL;
    Build build(source, rows);
    build.workspace = AsNetCDFWorkspace(source.workspace.get());
    build.impl = source.workspace.As<INetCDFWorkspaceImpl>();
    if (build.workspace == nullptr || !build.impl) return E_FAIL;
    ThrowIfFailed(CreateNetCDFUtil(build.util));
    const SliceIndexer indexer(source.workspace.get(), source.row_dimensions.get(), source.selection_names.get(),
                               source.selection_indices.get());
    (void)BuildTableFields(source, rows);  // fails only without a workspace

    const std::vector<std::u16string> row_names = NameListElements(source.row_dimensions.get());
    const std::vector<std::u16string> variable_names = NameListElements(source.variables.get());
    if (variable_names.empty()) return E_FAIL;
    const std::vector<std::u16string> selection_names = NameListElements(source.selection_names.get());

    // The first variable: its extents give the rows.
    FirstVariable& first = build.first;
    {
      qm::BString name(variable_names.front());
      ComPtr<IStringArray> dimensions;
      if (FAILED(source.workspace->GetVariableDimensions(name.get(), dimensions.put())) || !dimensions) return E_FAIL;
      first.names = NameListElements(dimensions.get());
      // A text's rows are its strings: every dimension but the one of its characters (the
      // workspace lists only the first).
      const netCDF::NcVar first_variable = build.workspace->LookupVariable(variable_names.front());
      const bool text =
          !first_variable.isNull() && first_variable.getType().getId() == NC_CHAR && first_variable.getDimCount() >= 2;
      if (text) {
        first.names.clear();
        for (int k = 0; k + 1 < first_variable.getDimCount(); ++k)
          first.names.push_back(qm::Utf8ToUtf16(first_variable.getDim(k).getName()));
      }
      const size_t n = std::max<size_t>(first.names.size(), 1);
      std::vector<size_t> start(n, 0);
      first.extent.assign(n, 1);
      first.fixed_mask.assign(n, true);
      first.fixed_index.assign(n, 0);
      const HRESULT set_up =
          text ? indexer.SetupNamedDimensions(first.names, start, first.extent, first.fixed_mask, first.fixed_index)
               : indexer.SetupSliceDimensionsNonEmpty(variable_names.front(), start, first.extent, first.fixed_mask,
                                                      first.fixed_index);
      if (FAILED(set_up)) return E_FAIL;
      uint64_t count = 1;
      first.radices.assign(n, 0);
      for (size_t k = 0; k < n; ++k) {
        if (first.fixed_mask[k]) continue;
        first.radices[k] = first.extent[k];
        const std::optional<uint64_t> product =
            CheckedProduct(std::vector<size_t>{static_cast<size_t>(count), first.extent[k]});
        count = product.value_or(std::numeric_limits<uint64_t>::max());
      }
      if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        VEXOConversionLog::LogCountConversionError(static_cast<long long>(std::min<uint64_t>(count, INT64_MAX)));
        return kCountOutOfRange;
      }
      build.row_count = static_cast<int32_t>(count);
    }

    build.columns.resize(row_names.size() + variable_names.size());
    for (size_t c = 0; c < build.columns.size(); ++c) {
      ColumnPlan& plan = build.columns[c];
      plan.coordinate = c < row_names.size();
      plan.name = plan.coordinate ? row_names[c] : variable_names[c - row_names.size()];
      plan.skip = c + 1 < rows.skip.size() && rows.skip[c + 1];
      if (plan.skip) continue;
      const HRESULT planned = PlanColumn(build, plan, selection_names);
      if (FAILED(planned)) return planned;
    }

    HRESULT hr = CreateScratchTable(build);
    if (FAILED(hr)) return hr;
    if (insertion == RowInsertion::kBufferedFirst) {
      hr = InsertRowsBuffered(build);
      if (hr != S_FALSE) return hr;
    }
    return InsertRowsOneByOne(build);
  });
}

}  // namespace vexo
