// The statistics, unique-value and attribute-table operations of a raster band, as functions
// over what the band holds, so that the band's interface operations only forward to them.
#pragma once

#include <string_view>

#include "com/com_ptr.h"
#include "com/variant.h"
#include "host/statistics.h"
#include "host/table.h"
#include "host/unique_values.h"
#include "server/locks.h"
#include "win/thread_annotations.h"

namespace vexo {

/// What a band holds of its statistics. Guarded by StatisticsLock: the functions below take it.
struct BandStatisticsState {
  ComPtr<IStatisticsAccumulator> accumulator GUARDED_BY(StatisticsLock);
  ComPtr<IUniqueValues> unique_values GUARDED_BY(StatisticsLock);
  ComPtr<ITable> attribute_table GUARDED_BY(StatisticsLock);
  bool attribute_table_flag GUARDED_BY(StatisticsLock) = false;
};

/// What a band is: its workspace (the netCDF workspace of its dataset), its dataset (answering
/// IDataset, whose full name is a raster dataset name, and INetCDFRasterDataset), its index in
/// the dataset and its name ("SelfBand", "Band_1", ...). The pointers are the band's own, not
/// counted here; either may be null for a band that was never initialised.
struct BandIdentity {
  IUnknown* workspace = nullptr;
  IUnknown* dataset = nullptr;
  LONG band_index = 0;
  std::u16string_view band_name;
};

/// Band statistics modes.
inline constexpr LONG kStatisticsMode = 1;
inline constexpr LONG kUniqueValuesMode = 2;

/// Scans the band's slice under StatisticsLock and keeps the new accumulator and unique values.
/// S_OK at once when mode 1 finds an accumulator held or mode 2 unique values held, and when
/// mode 2 meets floating-point values (which keep no unique values; nothing is released then).
/// E_FAIL without workspace or dataset, for another mode, a dataset without a raster view, an
/// unknown variable or a view whose x, y or band dimension is not among the variable's own;
/// the held objects are kept then. Otherwise both held objects are released and rebuilt, S_OK
/// also after a cancel (the values seen so far count as present); the creation code of a host
/// object that cannot be made.
[[nodiscard]] HRESULT ComputeBandStatistics(BandStatisticsState& held, const BandIdentity& band, LONG mode);

/// The attribute table of unique values: a new table named `band_name` in a new in-memory
/// workspace "MemWS", with the fields "OID" (object id), "Value" and "Count" (32-bit integers),
/// one row per value in ascending order, the row's position as its object id. Null when there
/// are no values or a step fails (no partial table is handed out).
[[nodiscard]] ComPtr<ITable> BuildAttributeTable(IUniqueValues* unique_values, std::u16string_view band_name);

/// Runs the unique-value scan and keeps the attribute table of its values (with the flag set);
/// keeps nothing when the scan fails or finds no value. Under StatisticsLock.
void BuildBandAttributeTable(BandStatisticsState& held, const BandIdentity& band);

// ---- the band's operations (IRasterBand, IRasterBandImpl) ----

/// VARIANT_TRUE when an accumulator is held. E_POINTER.
HRESULT BandHasStatistics(BandStatisticsState& held, VARIANT_BOOL* has);
/// A new host statistics object (IRasterStatistics, handed out as IUnknown; the caller owns it)
/// with the figures of the held accumulator, computed first when none is held; S_OK with null
/// when none can be computed. E_POINTER; the creation code of the statistics object.
HRESULT BandGetStatistics(BandStatisticsState& held, const BandIdentity& band, IUnknown** statistics);
/// Runs the statistics scan. Always S_OK.
HRESULT BandComputeStatisticsAndHistogram(BandStatisticsState& held, const BandIdentity& band);
/// Sets the attribute-table flag unless the band's values are text or floating point (the
/// effective type NC_CHAR, NC_FLOAT, NC_DOUBLE or NC_STRING) and answers it; a band without a
/// dataset or workspace has no table. E_POINTER, else S_OK.
HRESULT BandHasAttributeTable(BandStatisticsState& held, const BandIdentity& band, VARIANT_BOOL* has);
/// The held attribute table (the caller owns the reference), built first when the flag is set
/// and none is held. E_POINTER; E_FAIL without a table.
HRESULT BandGetAttributeTable(BandStatisticsState& held, const BandIdentity& band, ITable** table);
/// VARIANT_TRUE when unique values are held or the unique-value scan makes them. E_POINTER.
HRESULT BandHasUniqueValues(BandStatisticsState& held, const BandIdentity& band, VARIANT_BOOL* has);
/// The held unique values (the caller owns the reference), scanned first when none are held;
/// null for floating-point values or a failed scan. E_POINTER, else S_OK.
HRESULT BandComputeUniqueValues(BandStatisticsState& held, const BandIdentity& band, IUniqueValues** unique_values);

/// InitializeBand's first step: drops the attribute table and the unique values and clears the
/// flag. Takes no lock: only for a band no other thread can reach yet.
void ResetBandStatistics(BandStatisticsState& held) NO_THREAD_SAFETY_ANALYSIS;
/// The band's destruction: deletes the held attribute table from its in-memory workspace when
/// the table allows it, then releases everything. Takes no lock (the band is unreachable then,
/// and may be destroyed under a later lock of the lock order).
void ReleaseBandStatistics(BandStatisticsState& held) NO_THREAD_SAFETY_ANALYSIS;

}  // namespace vexo
