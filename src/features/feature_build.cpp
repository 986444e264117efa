// Set-up and building of point feature views. Every column of a view (X, Y, Z, M, each row
// dimension and each variable) is planned once: where each of its dimensions takes its index
// in a cell (the cell's index along the first variable's dimension of the same name, else the
// dimension's selected index or 0), and how its values are read (SliceIndexer for the
// selections, the cell columns of the table views for the values, so that packed and no-data
// values follow the one unpacking rule everywhere). The buffered insertion reads each column
// once; the row-by-row one reads one element per cell; both give the same points.
#include <netcdf.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "features/feature_view.h"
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
#include "tables/table_build.h"
#include "units/netcdf_util.h"
#include "values/memory_budget.h"
#include "values/typed_read.h"
#include "workspace/display_text.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/value_read.h"

namespace vexo {
namespace {

constexpr HRESULT kCountOutOfRange = static_cast<HRESULT>(0x80040959);
constexpr char16_t kScratchName[] = u"ncfeat";
constexpr char16_t kInsertingFeatures[] = u"Inserting features...";
constexpr LONG kGeometryField = 7;

enum class Role { kX, kY, kZ, kM, kRowDimension, kVariable };

// The first variable's dimensions: what a cell iterates.
struct CellSpace {
  std::vector<std::u16string> names;
  std::vector<size_t> extent;
  std::vector<bool> fixed_mask;  // set: not iterated
  std::vector<size_t> fixed_index;
  std::vector<size_t> radices;  // extent where iterated, 0 elsewhere
  uint64_t cells = 1;
};

// One column and where each of its dimensions takes its index.
struct Column {
  Role role = Role::kVariable;
  std::u16string name;
  bool skip = false;
  LONG field = -1;    // in the scratch class; -1: nothing written
  bool bare = false;  // a dimension without variable
  bool is_text = false;
  netCDF::NcVar variable;
  std::unique_ptr<CellColumn> cells;  // null: every cell is null
  struct Axis {
    int position = -1;  // in the first variable's dimensions
    bool iterated = false;
    size_t fixed = 0;
    size_t size = 0;
    size_t stride = 0;  // into the buffered hyperslab
  };
  std::vector<Axis> axes;
  size_t text_length = 0;
  ComPtr<IPropertySet> time;
  LastConversion last_date;
};

struct Plan {
  FeatureView& view;
  NetCDFWorkspace* workspace = nullptr;
  ComPtr<INetCDFWorkspaceImpl> impl;
  std::vector<std::u16string> selection_names;
  CellSpace space;
  std::vector<Column> columns;  // X, Y, [Z], [M], row dimensions, variables
  explicit Plan(FeatureView& v) : view(v) {}
};

size_t SelectedIndexOf(const Plan& plan, std::u16string_view dimension) {
  size_t index = 0;
  for (size_t j = 0; j < plan.selection_names.size(); ++j) {
    LONG value = 0;
    if (qm::EqualsNoCase(plan.selection_names[j], dimension) && plan.view.selection_indices &&
        SUCCEEDED(plan.view.selection_indices->get_Element(static_cast<LONG>(j), &value)) && value >= 0)
      index = static_cast<size_t>(value);
  }
  return index;
}

Column::Axis AxisOf(const Plan& plan, std::u16string_view dimension, size_t size) {
  Column::Axis axis;
  axis.size = size;
  for (size_t p = 0; p < plan.space.names.size(); ++p) {
    if (!qm::EqualsNoCase(plan.space.names[p], dimension)) continue;
    axis.position = static_cast<int>(p);
    axis.iterated = !plan.space.fixed_mask[p];
    axis.fixed = plan.space.fixed_index[p];
    return axis;
  }
  axis.fixed = std::min(SelectedIndexOf(plan, dimension), size == 0 ? 0 : size - 1);
  return axis;
}

// The index of a column's dimensions in the cell whose first-variable indices are `cell`.
void IndexOf(const Column& column, const std::vector<size_t>& cell, std::vector<size_t>& index) {
  index.resize(column.axes.size());
  for (size_t k = 0; k < index.size(); ++k)
    index[k] = column.axes[k].iterated ? cell[static_cast<size_t>(column.axes[k].position)] : column.axes[k].fixed;
}

// Missing and fill values and the packing of a variable, for its unpacking.
UnpackParameters UnpackOf(Plan& plan, std::u16string_view name, bool with_nodata, LONG& effective_type) {
  qm::BString text(name);
  qm::Variant missing, fill, scale, offset;
  VARIANT_BOOL missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE, has_scale = VARIANT_FALSE;
  if (!with_nodata || FAILED(plan.impl->GetMissingValues(text.get(), &missing, &fill, &missing_valid, &fill_valid)))
    missing_valid = fill_valid = VARIANT_FALSE;
  if (missing_valid == VARIANT_FALSE) missing = qm::Variant();
  if (fill_valid == VARIANT_FALSE) fill = qm::Variant();
  if (FAILED(plan.impl->GetEffectiveType(text.get(), &effective_type, &scale, &offset, &has_scale)))
    has_scale = VARIANT_FALSE;
  return UnpackParametersOf(missing, fill, scale, offset, has_scale);
}

// The plan of one column. E_FAIL for a name that is neither variable nor (for coordinates and
// row dimensions) dimension.
HRESULT PlanColumn(Plan& plan, Column& column) {
  column.variable = plan.workspace->LookupVariable(column.name);
  if (column.variable.isNull()) {
    if (column.role == Role::kVariable) return E_FAIL;
    const netCDF::NcDim dimension = plan.workspace->LookupDimension(column.name);
    if (dimension.isNull()) return E_FAIL;
    column.bare = true;
    column.axes.push_back(AxisOf(plan, column.name, dimension.getSize()));
    return S_OK;
  }
  const int stored = column.variable.getType().getId();
  const int dimensions = column.variable.getDimCount();
  column.is_text = stored == NC_CHAR;
  const int indexed = column.is_text ? dimensions - 1 : dimensions;
  for (int k = 0; k < indexed; ++k) {
    const netCDF::NcDim dim = column.variable.getDim(k);
    column.axes.push_back(AxisOf(plan, qm::Utf8ToUtf16(dim.getName()), dim.getSize()));
  }
  if (column.is_text) {
    if (dimensions < 2) return S_OK;  // one string for the whole view: its cells are empty text
    column.text_length = column.variable.getDim(dimensions - 1).getSize();
  }
  LONG effective = stored;
  switch (column.role) {
    case Role::kX:
    case Role::kY:
    case Role::kZ:
    case Role::kM: {
      // Coordinates are unpacked; for X and Y a NaN or no-data value is no place, Z and M are
      // written as read (no no-data test).
      if (stored == NC_CHAR || stored == NC_STRING) return E_FAIL;
      const bool location = column.role == Role::kX || column.role == Role::kY;
      column.cells = MakeNumberColumn(stored, NC_DOUBLE, UnpackOf(plan, column.name, location, effective), true);
      return S_OK;
    }
    case Role::kRowDimension: {
      qm::BString text(column.name);
      (void)plan.impl->GetTimeProperties(text.get(), column.time.put());  // null: no times
      if (stored != NC_CHAR && stored != NC_STRING)
        column.cells = MakeNumberColumn(stored, stored, UnpackParameters{}, false);
      return S_OK;
    }
    case Role::kVariable: {
      qm::BString text(column.name);
      (void)plan.impl->GetTimeProperties(text.get(), column.time.put());
      if (stored == NC_CHAR || stored == NC_STRING) {
        column.cells = MakeTextColumn(stored);
        return S_OK;
      }
      const UnpackParameters unpack = UnpackOf(plan, column.name, true, effective);
      column.cells = MakeNumberColumn(stored, effective, unpack, true);
      return S_OK;
    }
  }
  return S_OK;
}

// The first variable's cells. E_FAIL without variables or dimensions; kCountOutOfRange beyond
// 2^31 - 1 cells.
HRESULT PlanCellSpace(Plan& plan) {
  const std::vector<std::u16string> variables = NameListElements(plan.view.variables.get());
  if (variables.empty()) return E_FAIL;
  const SliceIndexer indexer(plan.view.workspace.get(), plan.view.row_dimensions.get(),
                             plan.view.selection_names.get(), plan.view.selection_indices.get());
  qm::BString name(variables.front());
  ComPtr<IStringArray> dimensions;
  if (FAILED(plan.view.workspace->GetVariableDimensions(name.get(), dimensions.put())) || !dimensions) return E_FAIL;
  CellSpace& space = plan.space;
  space.names = NameListElements(dimensions.get());
  const size_t n = std::max<size_t>(space.names.size(), 1);
  std::vector<size_t> start(n, 0);
  space.extent.assign(n, 1);
  space.fixed_mask.assign(n, true);
  space.fixed_index.assign(n, 0);
  if (FAILED(indexer.SetupSliceDimensionsNonEmpty(variables.front(), start, space.extent, space.fixed_mask,
                                                  space.fixed_index)))
    return E_FAIL;
  space.radices.assign(n, 0);
  std::vector<size_t> iterated;
  for (size_t k = 0; k < n; ++k) {
    if (space.fixed_mask[k]) continue;
    space.radices[k] = space.extent[k];
    iterated.push_back(space.extent[k]);
  }
  const std::optional<uint64_t> cells = CheckedProduct(iterated);
  if (!cells || *cells > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    VEXOConversionLog::LogCountConversionError(
        static_cast<long long>(std::min<uint64_t>(cells.value_or(INT64_MAX), INT64_MAX)));
    return kCountOutOfRange;
  }
  space.cells = *cells;
  return S_OK;
}

HRESULT StartPlan(Plan& plan) {
  if (!plan.view.workspace) return E_FAIL;
  plan.workspace = AsNetCDFWorkspace(plan.view.workspace.get());
  plan.impl = plan.view.workspace.As<INetCDFWorkspaceImpl>();
  if (plan.workspace == nullptr || !plan.impl) return E_FAIL;
  plan.selection_names = NameListElements(plan.view.selection_names.get());
  return PlanCellSpace(plan);
}

// The range of a coordinate over the view: a variable's qualifying values (NaN and no-data
// left out; -DBL_MAX .. +DBL_MAX when none qualifies), a bare dimension's 0 .. size - 1, where
// its points lie. False when the coordinate cannot be read.
bool ComputeValueRange(Plan& plan, Column& column, double& minimum, double& maximum) {
  minimum = -std::numeric_limits<double>::max();
  maximum = std::numeric_limits<double>::max();
  if (column.bare) {
    if (column.axes.empty() || column.axes[0].size == 0) return true;
    minimum = 0;
    maximum = static_cast<double>(column.axes[0].size - 1);
    return true;
  }
  if (!column.cells) return false;
  // The variable's own dimensions and those not selected are taken whole.
  std::vector<size_t> start, count;
  const std::string own = column.variable.getName();
  for (int k = 0; k < column.variable.getDimCount(); ++k) {
    const netCDF::NcDim dim = column.variable.getDim(k);
    const std::u16string name = qm::Utf8ToUtf16(dim.getName());
    size_t first = 0, size = dim.getSize();
    if (dim.getName() != own) {
      for (size_t j = 0; j < plan.selection_names.size(); ++j) {
        LONG value = 0;
        if (!qm::EqualsNoCase(plan.selection_names[j], name)) continue;
        if (plan.view.selection_indices &&
            SUCCEEDED(plan.view.selection_indices->get_Element(static_cast<LONG>(j), &value)) && value >= 0)
          first = std::min(static_cast<size_t>(value), size == 0 ? 0 : size - 1);
        size = std::min<size_t>(size, 1);
        break;
      }
    }
    start.push_back(first);
    count.push_back(size);
  }
  const std::optional<uint64_t> total = CheckedProduct(count);
  if (!total || *total == 0 || !FitsMemoryBudget(*total, column.cells->BytesEach())) return false;
  if (!column.cells->ReadAll(column.variable, start, count)) return false;
  bool first = true;
  for (size_t i = 0; i < column.cells->Size(); ++i) {
    const qm::Variant value = column.cells->Cell(i);
    if (value.vt != VT_R8 || std::isnan(value.dblVal)) continue;
    if (first) {
      minimum = maximum = value.dblVal;
      first = false;
    } else {
      minimum = std::min(minimum, value.dblVal);
      maximum = std::max(maximum, value.dblVal);
    }
  }
  return true;
}

template <class T>
ComPtr<T> NewObject(REFCLSID clsid) {
  return NewHostArray<T>(clsid);
}

// The fields: object id, shape (a point, with Z and M as the view has them), one per row
// dimension and one per variable; a repeated name keeps its first field. The spatial
// reference's XY origin moves to the extent's lower left corner before the shape takes it.
HRESULT BuildFeatureFields(FeatureView& view, double x_minimum, double y_minimum) {
  if (!view.workspace) return E_FAIL;
  const auto impl = view.workspace.As<INetCDFWorkspaceImpl>();
  if (!impl) return E_FAIL;
  const std::vector<std::u16string> rows = NameListElements(view.row_dimensions.get());
  const std::vector<std::u16string> variables = NameListElements(view.variables.get());
  auto edit = NewObject<IFieldsEdit>(CLSID_Fields);
  const auto fields = edit.As<IFields>();
  if (!fields) return E_FAIL;
  view.field_skipped.assign(rows.size() + variables.size() + 2, false);

  auto oid = NewObject<IFieldEdit>(CLSID_Field);
  ThrowIfFailed(oid->put_Name(qm::BString(view.oid_field_name).get()));
  ThrowIfFailed(oid->put_Type(platform::kFieldTypeObjectId));
  ThrowIfFailed(oid->put_IsNullable(VARIANT_FALSE));
  ThrowIfFailed(oid->put_IsRequired(VARIANT_TRUE));
  ThrowIfFailed(edit->AddField(oid.As<IField>().get()));

  view.has_z = !view.z_name.empty();
  view.has_m = !view.m_name.empty();
  auto definition = NewObject<IGeometryDefEdit>(CLSID_GeometryDef);
  ThrowIfFailed(definition->put_GeometryType(platform::kGeometryPoint));
  ThrowIfFailed(definition->put_HasM(view.has_m ? VARIANT_TRUE : VARIANT_FALSE));
  ThrowIfFailed(definition->put_HasZ(view.has_z ? VARIANT_TRUE : VARIANT_FALSE));
  ThrowIfFailed(definition->put_GridCount(1));
  double x_origin = 0, y_origin = 0, third = 0;
  if (view.spatial_reference && SUCCEEDED(view.spatial_reference->GetXYOrigin(&x_origin, &y_origin, &third)))
    (void)view.spatial_reference->SetXYOrigin(x_minimum, y_minimum, third);  // a setting, not enforced
  ThrowIfFailed(definition->putref_SpatialReference(view.spatial_reference.get()));

  view.extent = NewObject<IEnvelope>(CLSID_Envelope);
  ThrowIfFailed(view.extent->SetEmpty());
  ThrowIfFailed(view.extent->putref_SpatialReference(view.spatial_reference.get()));

  auto shape = NewObject<IFieldEdit>(CLSID_Field);
  ThrowIfFailed(shape->put_Name(qm::BString(view.shape_field_name).get()));
  ThrowIfFailed(shape->put_AliasName(qm::BString(view.shape_field_name).get()));
  ThrowIfFailed(shape->put_Type(kGeometryField));
  ThrowIfFailed(shape->putref_GeometryDef(definition.As<IGeometryDef>().get()));
  ThrowIfFailed(shape->put_Length(0));
  ThrowIfFailed(shape->put_IsNullable(VARIANT_TRUE));
  ThrowIfFailed(shape->put_IsEditable(VARIANT_TRUE));
  ThrowIfFailed(shape->put_IsRequired(VARIANT_TRUE));
  ThrowIfFailed(edit->AddField(shape.As<IField>().get()));

  AddRowAndVariableFields(impl.get(), edit.get(), fields.get(), rows, variables, view.field_skipped, 2);
  view.fields = fields;
  return S_OK;
}

HRESULT CreateScratchFeatureClass(FeatureView& view) {
  ComPtr<IFeatureWorkspace> creator;
  HRESULT hr = NewScratchWorkspace(creator);
  if (FAILED(hr)) return hr;
  view.scratch.reset();
  qm::BString name(kScratchName), shape(view.shape_field_name), keyword(u"");
  hr = creator->CreateFeatureClass(name.get(), view.fields.get(), nullptr, nullptr, 1, shape.get(), keyword.get(),
                                   view.scratch.put());
  if (FAILED(hr)) return hr;
  return view.scratch ? S_OK : E_FAIL;
}

void DeleteScratch(FeatureView& view) {
  if (view.scratch) {
    if (const auto dataset = view.scratch.As<IDataset>()) (void)dataset->Delete();  // the points go with it
  }
  view.scratch.reset();
}

// Every column of the view, planned; the coordinates first.
HRESULT PlanColumns(Plan& plan) {
  const std::vector<std::u16string> rows = NameListElements(plan.view.row_dimensions.get());
  const std::vector<std::u16string> variables = NameListElements(plan.view.variables.get());
  auto add = [&](Role role, const std::u16string& name, size_t planned) {
    Column column;
    column.role = role;
    column.name = name;
    column.skip = planned < plan.view.field_skipped.size() && plan.view.field_skipped[planned];
    plan.columns.push_back(std::move(column));
  };
  add(Role::kX, plan.view.x_name, 1);
  add(Role::kY, plan.view.y_name, 1);
  if (!plan.view.z_name.empty()) add(Role::kZ, plan.view.z_name, 1);
  if (!plan.view.m_name.empty()) add(Role::kM, plan.view.m_name, 1);
  for (size_t j = 0; j < rows.size(); ++j) add(Role::kRowDimension, rows[j], j + 2);
  for (size_t i = 0; i < variables.size(); ++i) add(Role::kVariable, variables[i], rows.size() + i + 2);
  for (Column& column : plan.columns) {
    if (column.skip) continue;
    const HRESULT hr = PlanColumn(plan, column);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Reads every column whole. False when they do not fit the memory budget or a read fails.
bool ReadColumns(Plan& plan) {
  uint64_t bytes = 0;
  std::vector<std::pair<std::vector<size_t>, std::vector<size_t>>> slabs(plan.columns.size());
  for (size_t c = 0; c < plan.columns.size(); ++c) {
    Column& column = plan.columns[c];
    if (column.skip || column.bare || !column.cells) continue;
    auto& [start, count] = slabs[c];
    std::vector<size_t> counts;
    for (const Column::Axis& axis : column.axes) {
      start.push_back(axis.iterated ? 0 : axis.fixed);
      count.push_back(axis.iterated ? axis.size : 1);
    }
    size_t stride = 1;
    for (size_t k = column.axes.size(); k-- > 0;) {
      column.axes[k].stride = stride;
      stride *= count[k];
    }
    const std::optional<uint64_t> cells = CheckedProduct(count);
    const uint64_t each = column.cells->BytesEach() * (column.is_text ? column.text_length + 1 : 1);
    if (column.is_text) {
      start.push_back(0);
      count.push_back(column.text_length);
    }
    if (!cells || !FitsMemoryBudget(*cells, each)) return false;
    bytes += *cells * each;
    if (!FitsMemoryBudget(bytes, 1)) return false;
  }
  for (size_t c = 0; c < plan.columns.size(); ++c) {
    Column& column = plan.columns[c];
    if (column.skip || column.bare || !column.cells) continue;
    if (!column.cells->ReadAll(column.variable, slabs[c].first, slabs[c].second)) return false;
  }
  return true;
}

// Walks the cells: `cell_of` gives a column's value at a cell (S_OK, or a read's failure).
template <class CellOf>
HRESULT InsertFeatures(Plan& plan, CellOf&& cell_of) {
  ComPtr<IFeatureCursor> cursor;
  ComPtr<IFeatureBuffer> buffer;
  if (FAILED(plan.view.scratch->Insert(VARIANT_TRUE, cursor.put())) || !cursor ||
      FAILED(plan.view.scratch->CreateFeatureBuffer(buffer.put())) || !buffer)
    return E_FAIL;
  for (Column& column : plan.columns) {
    if (column.skip || column.role == Role::kX || column.role == Role::kY || column.role == Role::kZ ||
        column.role == Role::kM)
      continue;
    qm::BString field(column.name);
    if (FAILED(plan.view.scratch->FindField(field.get(), &column.field))) column.field = -1;
  }
  ComPtr<IPoint> point = NewObject<IPoint>(CLSID_Point);
  const auto z_aware = point.As<IZAware>();
  const auto m_aware = point.As<IMAware>();
  if (!z_aware || !m_aware) return E_FAIL;
  (void)m_aware->put_MAware(plan.view.has_m ? VARIANT_TRUE : VARIANT_FALSE);
  (void)z_aware->put_ZAware(plan.view.has_z ? VARIANT_TRUE : VARIANT_FALSE);
  ComPtr<INetCDFUtilImpl> util;
  ThrowIfFailed(CreateNetCDFUtil(util));

  const int32_t cells = static_cast<int32_t>(plan.space.cells);
  StepProgress progress(plan.impl.get());
  progress.Start(kInsertingFeatures, cells);
  std::vector<size_t> cell(plan.space.extent.size(), 0);
  std::vector<size_t> index;
  size_t variable_count = 0;
  for (const Column& column : plan.columns) variable_count += column.role == Role::kVariable ? 1 : 0;
  std::vector<qm::Variant> values(plan.columns.size());
  auto failed = [&](HRESULT hr) {
    progress.Close();
    DeleteScratch(plan.view);
    return hr;
  };
  for (int32_t r = 0; r < cells; ++r) {
    if (!progress.Continue(r)) {
      DeleteScratch(plan.view);
      return E_ABORT;
    }
    SliceIndexer::RowToIndices(r, plan.space.radices, cell, plan.space.fixed_index);
    size_t nulls = 0;
    double xyzm[4] = {std::nan(""), std::nan(""), std::nan(""), std::nan("")};
    for (size_t c = 0; c < plan.columns.size(); ++c) {
      Column& column = plan.columns[c];
      qm::Variant& value = values[c];
      value = qm::Variant::Null();
      if (column.skip) continue;
      IndexOf(column, cell, index);
      if (column.bare) {
        const size_t at = index.empty() ? 0 : index[0];
        // A bare axis places the point at its 0-based index; a bare row dimension counts from 1.
        value = column.role == Role::kRowDimension ? qm::Variant::I4(static_cast<int32_t>(at + 1))
                                                   : qm::Variant::R8(static_cast<double>(at));
      } else if (column.cells) {
        const HRESULT hr = cell_of(column, index, value);
        if (FAILED(hr)) return failed(hr);
      } else if (column.is_text) {
        value = qm::Variant::Text(u"");
      }
      if (column.role == Role::kVariable && value.vt == VT_NULL) ++nulls;
      if (column.time && value.vt != VT_NULL) {
        if (column.last_date.Holds(value)) {
          value = column.last_date.Result();
        } else {
          const VARTYPE vt = value.vt;
          const LONGLONG bits = value.llVal;
          qm::Variant date;
          (void)util->ValueToDate(column.time.get(), value, &date);  // no date: the number stays
          if (date.vt != VT_EMPTY) value = std::move(date);
          column.last_date.Keep(vt, bits, value);
        }
      }
      const int axis = column.role == Role::kX   ? 0
                       : column.role == Role::kY ? 1
                       : column.role == Role::kZ ? 2
                       : column.role == Role::kM ? 3
                                                 : -1;
      if (axis >= 0 && value.vt == VT_R8) xyzm[axis] = value.dblVal;
    }
    // No point where every variable is null, or where x or y names no place.
    if (nulls >= variable_count || std::isnan(xyzm[0]) || std::isnan(xyzm[1])) continue;
    for (size_t c = 0; c < plan.columns.size(); ++c) {
      const Column& column = plan.columns[c];
      if (column.skip || column.field < 0) continue;
      const HRESULT put = buffer->put_Value(column.field, values[c]);
      if (FAILED(put)) return failed(put);
    }
    (void)point->PutCoords(xyzm[0], xyzm[1]);
    if (plan.view.has_z) (void)point->put_Z(xyzm[2]);
    if (plan.view.has_m) (void)point->put_M(xyzm[3]);
    HRESULT hr = buffer->putref_Shape(point.As<IGeometry>().get());
    qm::Variant oid;
    if (SUCCEEDED(hr)) hr = cursor->InsertFeature(buffer.get(), &oid);
    if (FAILED(hr)) return failed(hr);
  }
  progress.Close();
  return S_OK;
}

// The buffered insertion: S_FALSE, nothing inserted, when the columns cannot be held.
HRESULT InsertFeaturesBuffered(Plan& plan) {
  if (!ReadColumns(plan)) return S_FALSE;
  return InsertFeatures(plan, [](const Column& column, const std::vector<size_t>& index, qm::Variant& value) {
    size_t offset = 0;
    for (size_t k = 0; k < index.size(); ++k)
      if (column.axes[k].iterated) offset += index[k] * column.axes[k].stride;
    value = offset < column.cells->Size() ? column.cells->Cell(offset) : qm::Variant::Null();
    return S_OK;
  });
}

// The row-by-row insertion: one read per element. A variable's cell that cannot be read is
// null; a coordinate or a text that cannot be read ends the build with E_FAIL.
HRESULT InsertFeaturesOneByOne(Plan& plan) {
  std::vector<size_t> at;
  return InsertFeatures(plan,
                        [&](const Column& column, const std::vector<size_t>& index, qm::Variant& value) -> HRESULT {
                          at = index;
                          if (column.is_text) at.push_back(0);
                          if (!column.cells->ReadOne(column.variable, at))
                            return column.role == Role::kVariable && !column.is_text ? S_OK : E_FAIL;
                          value = column.cells->Cell(0);
                          return S_OK;
                        });
}

}  // namespace

HRESULT InitializeFeatureView(FeatureView& view) {
  return Boundary([&]() -> HRESULT {
    CriticalSectionLock access(NetCDFAccessLock);
    CriticalSectionLock lock(FeatureClassLock);
    Plan plan(view);
    HRESULT hr = StartPlan(plan);
    if (FAILED(hr)) return hr;
    double range[4][2] = {};
    const std::u16string* names[4] = {&view.x_name, &view.y_name, &view.z_name, &view.m_name};
    auto axis_range = [&](int axis) -> HRESULT {
      Column column;
      // Planned as a location: every axis's range leaves its no-data values out.
      column.role = Role::kX;
      column.name = *names[axis];
      if (FAILED(PlanColumn(plan, column))) return E_FAIL;
      return ComputeValueRange(plan, column, range[axis][0], range[axis][1]) ? S_OK : E_FAIL;
    };
    if (FAILED(hr = axis_range(0)) || FAILED(hr = axis_range(1))) return hr;
    if (FAILED(hr = BuildFeatureFields(view, range[0][0], range[1][0]))) return hr;
    if (view.has_z && FAILED(hr = axis_range(2))) return hr;
    if (view.has_m && FAILED(hr = axis_range(3))) return hr;
    ThrowIfFailed(view.extent->PutCoords(range[0][0], range[1][0], range[0][1], range[1][1]));
    if (const auto z = view.extent.As<IZAware>())
      ThrowIfFailed(z->put_ZAware(view.has_z ? VARIANT_TRUE : VARIANT_FALSE));
    if (const auto m = view.extent.As<IMAware>())
      ThrowIfFailed(m->put_MAware(view.has_m ? VARIANT_TRUE : VARIANT_FALSE));
    if (view.has_z) ThrowIfFailed(view.extent->PutZCoords(range[2][0], range[2][1]));
    if (view.has_m) ThrowIfFailed(view.extent->PutMCoords(range[3][0], range[3][1]));
    hr = CreateScratchFeatureClass(view);
    return FAILED(hr) ? hr : (view.scratch ? S_OK : E_FAIL);
  });
}

int32_t CountFeatures(FeatureView& view) {
  int32_t result = 0;
  (void)Boundary([&]() -> HRESULT {
    CriticalSectionLock access(NetCDFAccessLock);
    CriticalSectionLock lock(FeatureClassLock);
    Plan plan(view);
    if (FAILED(StartPlan(plan))) return E_FAIL;
    Column column;
    column.name = NameListElements(view.variables.get()).front();
    column.variable = plan.workspace->LookupVariable(column.name);
    if (column.variable.isNull()) return E_FAIL;
    const int stored = column.variable.getType().getId();
    if (stored == NC_CHAR || stored == NC_STRING) {
      result = static_cast<int32_t>(plan.space.cells);
      return S_OK;
    }
    // The stored values against the no-data pair: a NaN cell counts.
    qm::BString name(column.name);
    qm::Variant missing, fill;
    VARIANT_BOOL missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE;
    if (FAILED(plan.impl->GetMissingValues(name.get(), &missing, &fill, &missing_valid, &fill_valid)))
      missing_valid = fill_valid = VARIANT_FALSE;
    const double nodata[2] = {VariantToDoubleOrZero(missing), VariantToDoubleOrZero(fill)};
    const bool valid[2] = {missing_valid != VARIANT_FALSE, fill_valid != VARIANT_FALSE};
    std::vector<size_t> start, count;
    for (size_t k = 0;
         k < plan.space.extent.size() && k < static_cast<size_t>(std::max(column.variable.getDimCount(), 1)); ++k) {
      start.push_back(plan.space.fixed_mask[k] ? plan.space.fixed_index[k] : 0);
      count.push_back(plan.space.fixed_mask[k] ? 1 : plan.space.extent[k]);
    }
    if (column.variable.getDimCount() == 0) start.clear(), count.clear();
    const auto cells = MakeNumberColumn(stored, NC_DOUBLE, UnpackParameters{}, false);
    if (!cells || !FitsMemoryBudget(plan.space.cells, cells->BytesEach()) ||
        !cells->ReadAll(column.variable, start, count))
      return E_FAIL;
    int64_t n = 0;
    for (size_t i = 0; i < cells->Size(); ++i) {
      const qm::Variant value = cells->Cell(i);
      const double v = value.vt == VT_R8 ? value.dblVal : std::nan("");
      if ((valid[0] && v == nodata[0]) || (valid[1] && v == nodata[1])) continue;
      ++n;
    }
    result = static_cast<int32_t>(n);
    return S_OK;
  });
  return result;
}

HRESULT BuildFeatures(FeatureView& view, FeatureInsertion insertion) {
  return Boundary([&]() -> HRESULT {
    CriticalSectionLock access(NetCDFAccessLock);
    CriticalSectionLock lock(FeatureClassLock);
    Plan plan(view);
    HRESULT hr = StartPlan(plan);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = PlanColumns(plan))) return hr;
    if (!view.scratch) {
      if (FAILED(hr = CreateScratchFeatureClass(view))) return hr;
    }
    if (insertion == FeatureInsertion::kBufferedFirst) {
      hr = InsertFeaturesBuffered(plan);
      if (hr != S_FALSE) return hr;
    }
    return InsertFeaturesOneByOne(plan);
  });
}

}  // namespace vexo
