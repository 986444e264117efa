/*
 * Scans a raster band for its statistics and unique values on demand, keeps the results in a
 * BandStatisticsState and turns the unique values into an in-memory table. The getters look at the
 * held state first and reach ComputeBandStatistics when the wanted object is missing; that
 * function plans and runs the scan and replaces both results together. The attribute table is a
 * second stage over the unique values, and its getter builds one when the flag has been set, as
 * BandHasAttributeTable does. StatisticsLock is taken again by nested calls on the same thread, so
 * it has to stay re-entrant.
 */
#include "raster/band_statistics_ops.h"

#include <netcdf.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/md_views.h"
#include "host/memory_workspace.h"
#include "host/names.h"
#include "host/uid.h"
#include "host/workspace.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "raster/band_statistics.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {
namespace {

// The class id of the attribute table's rows.
constexpr CLSID kAttributeRowClass = make_guid("{F94F7533-9FDF-11D0-BEC7-00805F7C4268}");

// The band's dataset's full name: the raster dataset name that carries the band's view.
ComPtr<IName> DatasetFullName(IUnknown* dataset) {
  ComPtr<IName> name;
  // Null stands for both a dataset without IDataset and a name that cannot be had; the callers
  // treat either as a band that cannot be scanned.
  auto as_dataset = QueryAs<IDataset>(dataset);
  if (!as_dataset || FAILED(as_dataset->get_FullName(name.put()))) return nullptr;
  return name;
}

struct AttributeField {
  const char16_t* name;
  LONG type;
  bool required;  // the object id must be present in every row
};
// The names here must match those BuildAttributeTable looks up: without "Value" or "Count" it
// gives no table, while a missing "OID" just leaves that column unset.
constexpr AttributeField kAttributeFields[] = {
    {u"OID", platform::kFieldTypeObjectId, true},
    {u"Value", platform::kFieldTypeInteger, false},
    {u"Count", platform::kFieldTypeInteger, false},
};

ComPtr<IFields> AttributeFields() {
  auto fields = NewHostObject<IFieldsEdit>(CLSID_Fields);
  for (const AttributeField& row : kAttributeFields) {
    auto field = NewHostObject<IFieldEdit>(CLSID_Field);
    qm::BString name(row.name);
    ThrowIfFailed(field->put_Name(name.get()));
    ThrowIfFailed(field->put_Type(row.type));
    // Four bytes, the size of the 32-bit integers that PutValue stores.
    ThrowIfFailed(field->put_Length(4));
    ThrowIfFailed(field->put_IsNullable(VARIANT_FALSE));
    if (row.required) ThrowIfFailed(field->put_IsRequired(VARIANT_TRUE));
    // The field is filled through its edit interface but added through IField, so the same object
    // is asked for its other interface.
    auto as_field = QueryAs<IField>(field.get());
    if (!as_field) ThrowHr(E_FAIL);
    ThrowIfFailed(fields->AddField(as_field.get()));
  }
  auto as_fields = QueryAs<IFields>(fields.get());
  if (!as_fields) ThrowHr(E_FAIL);
  return as_fields;
}

// A new empty table in a new in-memory workspace "MemWS" (every band has a workspace of its own).
ComPtr<ITable> NewAttributeTable(std::u16string_view band_name) {
  ComPtr<IFields> fields = AttributeFields();
  auto row_class = NewHostObject<IUID>(CLSID_UID);
  ThrowIfFailed(row_class->put_Value(qm::Variant::Text(GuidToText(kAttributeRowClass))));

  auto factory = NewHostObject<IWorkspaceFactory>(CLSID_MemoryWorkspaceFactory);
  qm::BString parent(u""), workspace_text(u"MemWS");
  ComPtr<IWorkspaceName> workspace_name;
  ThrowIfFailed(factory->Create(parent.get(), workspace_text.get(), nullptr, 0, workspace_name.put()));
  auto opener = QueryAs<IName>(workspace_name.get());
  ComPtr<IUnknown> opened;
  // Create gives just a name for the workspace; opening that name gives the object that can create
  // tables.
  if (!opener || FAILED(opener->OpenDataset(opened.put()))) ThrowHr(E_FAIL);
  auto workspace = QueryAs<IFeatureWorkspace>(opened.get());
  if (!workspace) ThrowHr(E_FAIL);
  qm::BString table_name(band_name), keyword(u"");
  ComPtr<ITable> table;
  ThrowIfFailed(workspace->CreateTable(table_name.get(), fields.get(), row_class.get(), nullptr, keyword.get(),
                                       table.put()));
  if (!table) ThrowHr(E_FAIL);
  return table;
}

// Gives -1 both for a failed lookup and for an unknown name, so callers test for a negative index
// instead of handling an error.
LONG FieldIndex(ITable* table, const char16_t* name) {
  qm::BString text(name);
  LONG index = -1;
  if (FAILED(table->FindField(text.get(), &index))) return -1;
  return index;
}

void PutValue(IRowBuffer* buffer, LONG field, LONG value) {
  ThrowIfFailed(buffer->put_Value(field, qm::Variant::I4(value)));
}

}  // namespace

ComPtr<ITable> BuildAttributeTable(IUniqueValues* unique_values, std::u16string_view band_name) {
  // Set as the last step inside the boundary. The boundary's result is dropped, so any early
  // return or thrown failure shows to the caller as this pointer still being null.
  ComPtr<ITable> built;
  (void)Boundary([&]() -> HRESULT {
    if (unique_values == nullptr) return E_FAIL;
    LONG n = 0;
    ThrowIfFailed(unique_values->get_Count(&n));
    if (n <= 0) return S_OK;  // a band without any value has no attribute table
    std::vector<std::pair<int32_t, LONG>> rows;
    rows.reserve(static_cast<size_t>(n));
    for (LONG i = 0; i < n; ++i) {
      qm::Variant value;
      LONG count = 0;
      ThrowIfFailed(unique_values->get_UniqueValue(i, &value));
      // The table stores 32-bit integers, so the value is changed in place to VT_I4. One that does
      // not fit, such as an unsigned 3000000000, fails here and the whole table is given up.
      ThrowIfFailed(VariantChangeTypeEx(&value, &value, LOCALE_USER_DEFAULT, 0, VT_I4));
      ThrowIfFailed(unique_values->get_UniqueCount(i, &count));
      rows.emplace_back(value.lVal, count);
    }
    // Pairs sort by value first, which fixes both row order and object ids: value 7 counted twice
    // and value 3 counted five times become row 0 with (3, 5) and row 1 with (7, 2).
    std::sort(rows.begin(), rows.end());

    ComPtr<ITable> table = NewAttributeTable(band_name);
    ComPtr<ICursor> cursor;
    ComPtr<IRowBuffer> buffer;
    ThrowIfFailed(table->OpenInsertCursor(VARIANT_FALSE, cursor.put()));
    ThrowIfFailed(table->CreateRowBuffer(buffer.put()));
    if (!cursor || !buffer) return E_FAIL;
    // Positions are looked up by name in the created table, not assumed to follow the order in
    // which the fields were added.
    const LONG oid_field = FieldIndex(table.get(), u"OID");
    const LONG value_field = FieldIndex(table.get(), u"Value");
    const LONG count_field = FieldIndex(table.get(), u"Count");
    if (value_field < 0 || count_field < 0) return E_FAIL;
    // One row buffer serves all rows; Value and Count are overwritten before each insert, so
    // nothing of the previous row remains in them.
    for (size_t position = 0; position < rows.size(); ++position) {
      if (oid_field >= 0) PutValue(buffer.get(), oid_field, static_cast<LONG>(position));
      PutValue(buffer.get(), value_field, rows[position].first);
      PutValue(buffer.get(), count_field, rows[position].second);
      qm::Variant oid;
      ThrowIfFailed(cursor->InsertRow(buffer.get(), &oid));  // a refused row leaves no table
    }
    // Flushed before the table is handed out, so that a failure to write pending rows also ends in
    // no table.
    ThrowIfFailed(cursor->Flush());
    built = std::move(table);
    return S_OK;
  });
  return built;
}

HRESULT ComputeBandStatistics(BandStatisticsState& held, const BandIdentity& band, LONG mode) {
  return Boundary([&]() -> HRESULT {
    CriticalSectionLock lock(StatisticsLock);
    // The held result answers before the band is looked at, so a repeated call costs no scan. The
    // test is per mode: a unique-values request with just an accumulator held still scans, and
    // replaces that accumulator too.
    if (mode == kUniqueValuesMode && held.unique_values) return S_OK;
    if (mode == kStatisticsMode && held.accumulator) return S_OK;
    NetCDFWorkspace* workspace = AsNetCDFWorkspace(band.workspace);
    if (workspace == nullptr || (mode != kStatisticsMode && mode != kUniqueValuesMode)) return E_FAIL;
    ComPtr<IName> name = DatasetFullName(band.dataset);
    if (!name) return E_FAIL;
    BandView view;
    if (FAILED(ReadBandView(name.get(), view))) return E_FAIL;

    // Everything that can refuse the scan comes before the held objects are released, so that
    // a refused or pointless scan leaves the statistics readers hold.
    BandScanPlan plan;
    const HRESULT prepared = PrepareBandScan(*workspace, view, band.band_index, plan);
    if (FAILED(prepared)) return prepared;
    // This S_OK leaves unique_values null, so callers have to test the pointer as well as the
    // code.
    if (mode == kUniqueValuesMode && !plan.KeepsUniqueValues()) return S_OK;  // floating point: none to find

    held.unique_values.reset();
    held.accumulator.reset();
    BandScanResult result;
    const HRESULT scanned = RunBandScan(*workspace, plan, result);
    // Both results are taken over before the scan's code is returned, so whatever the scan left in
    // them is held even when that code is a failure.
    held.accumulator = std::move(result.accumulator);
    held.unique_values = std::move(result.unique_values);
    return scanned;
  });
}

void BuildBandAttributeTable(BandStatisticsState& held, const BandIdentity& band) {
  CriticalSectionLock lock(StatisticsLock);
  // Success alone does not prove there are values, hence the second test. The lock is held from
  // the scan through the build, so another thread cannot replace the values in between.
  if (FAILED(ComputeBandStatistics(held, band, kUniqueValuesMode)) || !held.unique_values) return;
  ComPtr<ITable> table = BuildAttributeTable(held.unique_values.get(), band.band_name);
  if (!table) return;
  held.attribute_table = std::move(table);
  held.attribute_table_flag = true;
}

HRESULT BandHasStatistics(BandStatisticsState& held, VARIANT_BOOL* has) {
  return Boundary([&]() -> HRESULT {
    CheckOut(has);
    CriticalSectionLock lock(StatisticsLock);
    *has = held.accumulator ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT BandGetStatistics(BandStatisticsState& held, const BandIdentity& band, IUnknown** statistics) {
  return Boundary([&]() -> HRESULT {
    InitOut(statistics);
    // A counted reference of its own keeps the accumulator alive after the lock is left, even if
    // another thread's scan releases the held one meanwhile.
    ComPtr<IStatisticsAccumulator> accumulator;
    {
      CriticalSectionLock lock(StatisticsLock);
      if (!held.accumulator) (void)BandComputeStatisticsAndHistogram(held, band);
      accumulator = held.accumulator;
    }
    if (!accumulator) return S_OK;
    // The accumulator is never fed again once a scan has ended: its figures can be read
    // outside the lock.
    auto results = QueryAs<IStatisticsResults>(accumulator.get());
    if (!results) return E_FAIL;
    double minimum = 0, maximum = 0, mean = 0, deviation = 0;
    // All four figures are read before the result object is made, so a failure in any of them
    // leaves the caller's pointer null.
    ThrowIfFailed(results->get_Minimum(&minimum));
    ThrowIfFailed(results->get_Maximum(&maximum));
    ThrowIfFailed(results->get_Mean(&mean));
    ThrowIfFailed(results->get_StandardDeviation(&deviation));
    auto figures = NewHostObject<IRasterStatistics>(CLSID_RasterStatistics);
    (void)figures->put_Minimum(minimum);
    (void)figures->put_Maximum(maximum);
    (void)figures->put_Mean(mean);
    (void)figures->put_StandardDeviation(deviation);
    (void)figures->put_IsValid(VARIANT_TRUE);
    *statistics = figures.Detach();
    return S_OK;
  });
}

HRESULT BandComputeStatisticsAndHistogram(BandStatisticsState& held, const BandIdentity& band) {
  (void)ComputeBandStatistics(held, band, kStatisticsMode);  // get_Statistics tells whether figures exist
  return S_OK;
}

HRESULT BandHasAttributeTable(BandStatisticsState& held, const BandIdentity& band, VARIANT_BOOL* has) {
  return Boundary([&]() -> HRESULT {
    CheckOut(has);
    *has = VARIANT_FALSE;
    CriticalSectionLock lock(StatisticsLock);
    auto workspace = QueryAs<INetCDFWorkspaceImpl>(band.workspace);
    ComPtr<IName> name = QueryAs<INetCDFRasterDataset>(band.dataset) ? DatasetFullName(band.dataset) : nullptr;
    auto view = QueryAs<IMDRasterDatasetView>(name.get());
    qm::BString variable;
    if (!workspace || !view || FAILED(view->get_Variable(variable.put()))) {
      held.attribute_table_flag = false;  // a band that was never initialised has no table
      return S_OK;
    }
    // The answer rests on the type alone and starts no scan. The flag starts as true and is
    // cleared for text and floating point, so a type that cannot be determined leaves it set.
    held.attribute_table_flag = true;
    LONG type = 0;
    qm::Variant scale, offset;
    VARIANT_BOOL has_scale_offset = VARIANT_FALSE;
    if (workspace->GetEffectiveType(variable.get(), &type, &scale, &offset, &has_scale_offset) == S_OK &&
        (type == NC_CHAR || type == NC_FLOAT || type == NC_DOUBLE || type == NC_STRING))
      held.attribute_table_flag = false;
    *has = held.attribute_table_flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT BandGetAttributeTable(BandStatisticsState& held, const BandIdentity& band, ITable** table) {
  return Boundary([&]() -> HRESULT {
    InitOut(table);
    CriticalSectionLock lock(StatisticsLock);
    // With the flag clear no build is tried, and a band without a held table answers E_FAIL. A
    // build that finds no values ends the same way.
    if (held.attribute_table_flag && !held.attribute_table) BuildBandAttributeTable(held, band);
    if (!held.attribute_table) return E_FAIL;
    return held.attribute_table.CopyTo(table);
  });
}

HRESULT BandHasUniqueValues(BandStatisticsState& held, const BandIdentity& band, VARIANT_BOOL* has) {
  return Boundary([&]() -> HRESULT {
    CheckOut(has);
    *has = VARIANT_FALSE;
    ComPtr<IUniqueValues> values;
    // No lock is taken here because the callee takes it; the reference it returns serves just for
    // the null test and is released on return.
    ThrowIfFailed(BandComputeUniqueValues(held, band, values.put()));
    *has = values ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT BandComputeUniqueValues(BandStatisticsState& held, const BandIdentity& band, IUniqueValues** unique_values) {
  return Boundary([&]() -> HRESULT {
    InitOut(unique_values);
    CriticalSectionLock lock(StatisticsLock);
    if (!held.unique_values) (void)ComputeBandStatistics(held, band, kUniqueValuesMode);  // none after a failure
    return held.unique_values.CopyTo(unique_values);
  });
}

// The accumulator is left as it is, so statistics held before the call are still answered
// afterwards.
void ResetBandStatistics(BandStatisticsState& held) {
  held.attribute_table.reset();
  held.unique_values.reset();
  held.attribute_table_flag = false;
}

void ReleaseBandStatistics(BandStatisticsState& held) {
  if (held.attribute_table) {
    // The table lives in an in-memory workspace: its rows go with the band.
    auto dataset = QueryAs<IDataset>(held.attribute_table.get());
    VARIANT_BOOL can_delete = VARIANT_FALSE;
    if (dataset && SUCCEEDED(dataset->CanDelete(&can_delete)) && can_delete == VARIANT_TRUE) (void)dataset->Delete();
  }
  held.accumulator.reset();
  held.attribute_table.reset();
  held.unique_values.reset();
  held.attribute_table_flag = false;
}

}  // namespace vexo
