// The module's small test interface: internal state that no COM path shows, exported only
// in builds with NIMBARA_TEST_API.
#pragma once

#include <string>

#include "com/types.h"

#ifdef NIMBARA_TEST_API
#define NIMBARA_TEST_EXPORT __attribute__((visibility("default")))
#else
#define NIMBARA_TEST_EXPORT
#endif

struct CRITICAL_SECTION;

namespace vexo::testing {
NIMBARA_TEST_EXPORT LONG ModuleObjectCount();
/// Slot count of the class-table index after it is built (0 when linear lookups are used).
NIMBARA_TEST_EXPORT int ClassTableSlotCount();
/// How many times the index was built (once per process).
NIMBARA_TEST_EXPORT int ClassTableIndexBuilds();
/// A string resource of the module, as its category texts are loaded.
NIMBARA_TEST_EXPORT std::u16string LoadResourceString(UINT id);
/// True when the resource module is a localized library, not the module itself.
NIMBARA_TEST_EXPORT bool UsesLocalizedResources();
/// The module's process-wide locks by name ("NetCDFAccessLock", ...); null for other names.
NIMBARA_TEST_EXPORT CRITICAL_SECTION* Lock(const char* name);
NIMBARA_TEST_EXPORT CRITICAL_SECTION* ClassTableSection();
}  // namespace vexo::testing

struct IUnknown;
namespace vexo::testing {
/// A framework object whose destructor takes and drops a reference to itself (as cleanup
/// code that hands the object around may do); `destroyed` counts its destructions.
NIMBARA_TEST_EXPORT IUnknown* CreateReentrantProbe(int* destroyed);
}  // namespace vexo::testing

#include <vector>
struct IDataset;
struct IEnumDataset;
struct IEnumRelationshipClass;
struct IEnumBSTR;
namespace vexo::testing {
/// The framework's enumerators, over what a test hands them.
NIMBARA_TEST_EXPORT IEnumDataset* MakeDatasetEnumerator(const std::vector<IDataset*>& items);
NIMBARA_TEST_EXPORT IEnumRelationshipClass* MakeEmptyRelationshipEnumerator();
NIMBARA_TEST_EXPORT IEnumBSTR* MakeStringEnumerator(const std::vector<std::u16string>& texts);
}  // namespace vexo::testing

#include <cstdint>
namespace vexo::testing {
/// Lowers (or, with 0, restores) the memory budget of reads sized from a file.
NIMBARA_TEST_EXPORT void SetMemoryBudget(uint64_t bytes);
NIMBARA_TEST_EXPORT uint64_t MemoryBudget();
}  // namespace vexo::testing

#include <string_view>
struct IStringArray;
struct IProjectedCoordinateSystem;
struct IProjectionParameter;
namespace vexo::testing {
/// What ClassifyCoordinateVariables finds for a data variable of a workspace of this module
/// (kind 1 projected, 2 geographic, 3 neither).
struct CoordinateClassification {
  int32_t kind;
  std::u16string grid_mapping_variable;
  std::u16string grid_mapping_name;
  std::u16string projection_name;
};
NIMBARA_TEST_EXPORT CoordinateClassification ClassifyCoordinateVariables(IUnknown* workspace,
                                                                         std::u16string_view variable,
                                                                         std::u16string_view x_name,
                                                                         std::u16string_view y_name);
/// The grid-mapping table's row lookup, its reverse lookup (`found` gets the flag) and the
/// release of a parameter array allocated on the process heap.
NIMBARA_TEST_EXPORT HRESULT GetProjectionRow(std::u16string_view grid_mapping_name, std::u16string_view projection_name,
                                             IStringArray** row);
NIMBARA_TEST_EXPORT std::u16string ProjectionToGridMapping(IProjectedCoordinateSystem* projected,
                                                           std::u16string_view projection_name, int32_t* found);
NIMBARA_TEST_EXPORT int ReleaseParameterArray(IProjectionParameter** parameters);
}  // namespace vexo::testing

struct VARIANT;
struct IPropertySet;
struct INetCDFWorkspace;
struct IVariantArray;
namespace vexo {
struct CalendarDate;
struct DateFields;
}  // namespace vexo
namespace vexo::testing {
/// The calendar arithmetic of time coordinates (flag words as the calendar table gives them).
NIMBARA_TEST_EXPORT int32_t CalendarFlagsOf(std::u16string_view calendar);
NIMBARA_TEST_EXPORT bool ValueToCalendar(int32_t flags, std::string_view units, double value,
                                         vexo::CalendarDate* date);
NIMBARA_TEST_EXPORT bool CalendarToValue(int32_t flags, const vexo::CalendarDate& date, std::string_view units,
                                         double* value);
/// Date texts: reading one in the user's date order, and writing a stored value as one.
NIMBARA_TEST_EXPORT void ParseDate(std::u16string_view text, vexo::DateFields* fields);
NIMBARA_TEST_EXPORT HRESULT FormatDate(IUnknown* util, IPropertySet* time_description, VARIANT* value, BSTR units,
                                       BSTR* text);
NIMBARA_TEST_EXPORT HRESULT FormatTimeValues(IUnknown* util, INetCDFWorkspace* ws, BSTR variable,
                                             IVariantArray* values, IUnknown** texts);
/// The unit-table path of a NetCDFUtil ("" before its first UDUNITS operation).
NIMBARA_TEST_EXPORT std::u16string UnitTablePath(IUnknown* util);
}  // namespace vexo::testing

#include "com/guid.h"
struct IConnectionPointContainer;
namespace vexo::testing {
/// A framework connection-point container with one point per outgoing interface, in that
/// order; the caller owns the reference (null when it cannot be made).
NIMBARA_TEST_EXPORT IConnectionPointContainer* CreateConnectionPointContainer(const std::vector<GUID>& outgoing);
}  // namespace vexo::testing

// ---- internal functions the tests reach -----------------------------------------------------
// Thin wrappers over the module's internal functions (declared in src/), so that the module
// exports nothing but its entry points and these vexo::testing names. Each wrapper answers
// exactly what the internal function it names answers; its contract is the one of that
// function. Element-typed reads have one wrapper per element type the module reads.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

struct GUID;
struct VARIANT;
struct IClass;
struct IVariantArray;
namespace netCDF {
class NcDim;
class NcFile;
class NcVar;
}  // namespace netCDF
namespace vexo {
enum class TimeUnitCode : int32_t;
struct CalendarDate;
struct UnpackParameters;
}  // namespace vexo

namespace vexo::testing {
// Registration (src/server/registration.h).
NIMBARA_TEST_EXPORT int GuidToString(const GUID& guid, char16_t* buffer);
NIMBARA_TEST_EXPORT bool MapVersionedRegistryPath(const char16_t* path, char16_t* buffer, DWORD size);

// The typed-read adapter (src/values/typed_read.h); T is one of char, int8_t, uint8_t,
// int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double.
NIMBARA_TEST_EXPORT std::optional<uint64_t> CheckedProduct(std::span<const size_t> extents);
template <class T>
NIMBARA_TEST_EXPORT void ReadHyperslab(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                       const std::vector<size_t>& count, std::vector<T>& buffer);
template <class T>
NIMBARA_TEST_EXPORT T ReadElement(const netCDF::NcVar& variable, const std::vector<size_t>& index);
template <class T>
NIMBARA_TEST_EXPORT void ReadVariable(const netCDF::NcVar& variable, std::vector<T>& buffer);

// The values of GetVariableValues (src/values/read_values_to_array.h); T is every element
// type above but char.
template <class T>
NIMBARA_TEST_EXPORT HRESULT ReadValuesToArray(const netCDF::NcVar& variable, const std::vector<size_t>& start,
                                              const std::vector<size_t>& count, std::vector<T>& buffer, int32_t n,
                                              int32_t first, int32_t last, double first_nodata, double second_nodata,
                                              double scale, double offset, bool apply, IVariantArray** result);
NIMBARA_TEST_EXPORT HRESULT ReadValuesToArrayByType(int stored_type, int effective_type, const netCDF::NcVar& variable,
                                                    const std::vector<size_t>& start, const std::vector<size_t>& count,
                                                    int32_t n, int32_t first, int32_t last, double first_nodata,
                                                    double second_nodata, double scale, double offset, bool apply,
                                                    IVariantArray** result);

// Time units (src/units/time_units.h).
NIMBARA_TEST_EXPORT bool ParseTimeUnits(int32_t flags, std::string_view units, TimeUnitCode* code,
                                        CalendarDate* reference);

// One stored value and the effective type (src/workspace/value_read.h).
NIMBARA_TEST_EXPORT LONG EffectiveTypeId(LONG stored_type, const VARIANT& scale, bool has_scale_offset);
NIMBARA_TEST_EXPORT UnpackParameters UnpackParametersOf(const VARIANT& missing_value, const VARIANT& fill_value,
                                                        const VARIANT& scale, const VARIANT& offset,
                                                        VARIANT_BOOL has_scale_offset);
NIMBARA_TEST_EXPORT HRESULT ReadValueAsVariant(const netCDF::NcVar& variable, const std::vector<size_t>& index,
                                               const UnpackParameters& unpack, LONG effective_type, VARIANT* value);

// VARIANTs as text and numbers (src/workspace/display_text.h).
NIMBARA_TEST_EXPORT HRESULT VariantToDisplayText(VARIANT* destination, VARIANT* source, LCID unused, VARTYPE target);
inline HRESULT VariantToDisplayText(VARIANT* destination, VARIANT* source, VARTYPE target) {
  return VariantToDisplayText(destination, source, 0, target);
}
NIMBARA_TEST_EXPORT std::optional<double> NumericValue(const VARIANT& value);
NIMBARA_TEST_EXPORT double VariantToDoubleOrMax(const VARIANT* value);
NIMBARA_TEST_EXPORT double VariantToDoubleOrZero(const VARIANT& value);
NIMBARA_TEST_EXPORT void ConvertStringVariant(const VARIANT& source, VARTYPE target, VARIANT* destination);
NIMBARA_TEST_EXPORT std::optional<double> TextAttributeNumber(std::u16string_view text);
NIMBARA_TEST_EXPORT std::optional<double> TextAttributeNumber(std::string_view utf8);

// The type maps (src/workspace/type_maps.h).
NIMBARA_TEST_EXPORT bool NcTypeToPixelType(LONG type_id, LONG* pixel_type);
NIMBARA_TEST_EXPORT LONG PixelTypeToNcType(LONG pixel_type);
NIMBARA_TEST_EXPORT VARTYPE PixelTypeToVariantType(LONG pixel_type);
NIMBARA_TEST_EXPORT HRESULT DefaultNoDataForPixelType(LONG pixel_type, VARIANT* value);
NIMBARA_TEST_EXPORT LONG VariantTypeToNcType(const VARIANT& value);
NIMBARA_TEST_EXPORT LONG ScaledTypeId(LONG default_type, VARTYPE scale_type);
NIMBARA_TEST_EXPORT HRESULT FieldTypeToNcType(IClass* owner, BSTR field_name, LONG* type_id, LONG* date_flag);

// The workspace's own members (src/workspace/netcdf_workspace.h). `workspace` is a
// NetCDFWorkspace of this module (any of its interfaces); another object throws
// std::invalid_argument. netCDF objects are used only under NetCDFAccessLock.
NIMBARA_TEST_EXPORT netCDF::NcVar LookupVariable(IUnknown* workspace, std::u16string_view name);
NIMBARA_TEST_EXPORT netCDF::NcDim LookupDimension(IUnknown* workspace, std::u16string_view name);
NIMBARA_TEST_EXPORT netCDF::NcFile* ListingFile(IUnknown* workspace);
/// The path and the second path, as the workspace keeps them.
NIMBARA_TEST_EXPORT std::u16string WorkspacePath(IUnknown* workspace);
NIMBARA_TEST_EXPORT std::u16string WorkspaceSecondPath(IUnknown* workspace);
NIMBARA_TEST_EXPORT LONG DeflateLevel(IUnknown* workspace);
NIMBARA_TEST_EXPORT HRESULT GetDimensionLengths(IUnknown* workspace, std::u16string_view variable,
                                                std::vector<size_t>& lengths);
/// The internal form of the hyperslab read.
NIMBARA_TEST_EXPORT HRESULT ReadWorkspaceHyperslab(IUnknown* workspace, std::u16string_view variable,
                                                   const std::vector<size_t>& start, const std::vector<size_t>& count,
                                                   IVariantArray** values);
/// Replaces how every workspace opens files (null restores netCDF-C++4's open).
using NcFileOpener = std::function<std::unique_ptr<netCDF::NcFile>(const std::string& utf8_path)>;
NIMBARA_TEST_EXPORT void SetFileOpenerForTesting(NcFileOpener opener);
}  // namespace vexo::testing

struct IRasterBand;
struct IUniqueValues;
namespace vexo::testing {
/// A band whose statistics operations (IRasterBand's HasAttributeTable, HasStatistics,
/// get_Statistics, ComputeStatisticsAndHistogram, GetAttributeTable and those below) forward to
/// the module's band-statistics functions as a raster band's do; its other operations answer
/// E_NOTIMPL. `workspace` is the band's netCDF workspace, `dataset` answers IDataset (whose full
/// name is a raster dataset name) and INetCDFRasterDataset; both may be null. The caller owns
/// the reference (null when it cannot be made).
NIMBARA_TEST_EXPORT IRasterBand* CreateStatisticsBand(IUnknown* workspace, IUnknown* dataset, LONG band_index,
                                                      std::u16string_view band_name);
/// The scan of such a band, or of a raster band of the module, in a mode (1 statistics, 2
/// unique values) as the band runs it.
NIMBARA_TEST_EXPORT HRESULT BandComputeStatistics(IUnknown* band, LONG mode);
/// The unique-value operations of either kind of band.
NIMBARA_TEST_EXPORT HRESULT BandHasUniqueValues(IUnknown* band, VARIANT_BOOL* has);
NIMBARA_TEST_EXPORT HRESULT BandComputeUniqueValues(IUnknown* band, IUniqueValues** unique_values);
/// What the band's set-up drops: its attribute table and unique values (such a band only: a
/// raster band is set up once, before anyone holds it).
NIMBARA_TEST_EXPORT HRESULT ResetBandStatistics(IUnknown* band);
}  // namespace vexo::testing

namespace vexo::testing {
/// The module's check of a local path before netCDF-C may open it: 0 openable, 1 not a
/// regular file, 2 unreadable, 3 a damaged classic-family header.
NIMBARA_TEST_EXPORT int CheckLocalFile(const std::string& native_path);
/// netCDF-C's HTTP connect and transfer timeouts (seconds) for later opens of addresses,
/// where the user's netCDF-C configuration does not set them; 0 and 0 restore the defaults.
NIMBARA_TEST_EXPORT void SetHttpTimeouts(int connect_seconds, int transfer_seconds);
}  // namespace vexo::testing

struct IPixelBlock3;
namespace vexo::testing {
/// The slice copy of a pixel-block read into plane `plane` of `block`: `values`, each narrowed
/// into the element type of `effective_type` (a netCDF type id) as a slice stored in that type
/// whose no-data value is `first_no_data`, written in `block_type` (a netCDF type id) with the
/// sizes of the slice's two dimensions, the positions of x and y among them and the flip, cells
/// that hold no data receiving `block_no_data`. The copy's answer.
NIMBARA_TEST_EXPORT HRESULT CopySliceToPlane(IPixelBlock3* block, LONG plane, LONG effective_type,
                                             const std::vector<double>& values, double first_no_data, LONG block_type,
                                             int32_t first_size, int32_t second_size, int32_t x_position,
                                             int32_t y_position, bool flip, double block_no_data);
}  // namespace vexo::testing

#include <utility>
struct IDatasetName;
namespace vexo::testing {
/// The band-name enumerator of raster dataset names in `mode` (0 datasets, else names) over
/// `dataset_name`, with one band entry "dataset\band" per pair; the caller owns the reference.
NIMBARA_TEST_EXPORT IUnknown* MakeBandNameEnumerator(
    LONG mode, IDatasetName* dataset_name, const std::vector<std::pair<std::u16string, std::u16string>>& entries);
}  // namespace vexo::testing

namespace qm {
class Variant;
}  // namespace qm
namespace vexo::testing {
// The typed writers (src/values/write_pixel_buffer.h, put_field_values.h). The pixel writers
// get their own deep copy of `no_data`, as the exports hand one. S is one of uint8_t, int8_t,
// int16_t, uint16_t, int32_t, uint32_t, float, double; T one of uint16_t, int32_t, uint32_t,
// int64_t, uint64_t, float, double.
template <class S>
NIMBARA_TEST_EXPORT bool WritePixelBuffer(const S* pixels, int32_t n, const VARIANT& no_data,
                                          const netCDF::NcVar& variable, int32_t type_id,
                                          const std::vector<size_t>& start, const std::vector<size_t>& count);
NIMBARA_TEST_EXPORT bool WritePixelBufferOfPixelType(int32_t pixel_type, const void* pixels, int32_t n,
                                                     const VARIANT& no_data, const netCDF::NcVar& variable,
                                                     int32_t type_id, const std::vector<size_t>& start,
                                                     const std::vector<size_t>& count);
template <class T>
NIMBARA_TEST_EXPORT HRESULT PutFieldValues(const std::vector<qm::Variant>& values, std::vector<T>& buffer,
                                           const netCDF::NcVar& variable, const std::vector<size_t>& count, T fill);
}  // namespace vexo::testing

struct ITable;
struct IStringArray;
struct ILongArray;
namespace vexo::testing {
/// The slice indexer's arithmetic (see src/tables/slice_indexer.h).
NIMBARA_TEST_EXPORT void ComputeStrides(const std::vector<size_t>& sizes, const std::vector<bool>& mask,
                                        std::vector<size_t>& strides);
NIMBARA_TEST_EXPORT int64_t LinearOffset(const std::vector<size_t>& index, const std::vector<size_t>& strides);
NIMBARA_TEST_EXPORT void RowToIndices(int64_t row, const std::vector<size_t>& sizes, std::vector<size_t>& indices,
                                      const std::vector<size_t>& fixed_index);
NIMBARA_TEST_EXPORT bool NextIndex(const std::vector<size_t>& limits, std::vector<size_t>& index, int32_t n);
NIMBARA_TEST_EXPORT void MapNamesToIndices(IStringArray* list, IStringArray* names, std::vector<size_t>& out);
/// The slice set-up of `variable` for a view over `workspace` (the non-empty form when
/// `non_empty`); the vectors are sized by the caller.
NIMBARA_TEST_EXPORT HRESULT SetupSliceDimensions(IUnknown* workspace, IStringArray* row_dimensions,
                                                 IStringArray* selection_names, ILongArray* selection_indices,
                                                 std::u16string_view variable, bool non_empty,
                                                 std::vector<size_t>& start, std::vector<size_t>& count,
                                                 std::vector<bool>& mask, std::vector<size_t>& fixed_index);
/// Builds the rows of a table view (under NetCDFAccessLock) and hands out its scratch table
/// and row count; `row_by_row` skips the buffered insertion. The build's answer.
NIMBARA_TEST_EXPORT HRESULT BuildTable(IUnknown* workspace, IStringArray* variables, IStringArray* row_dimensions,
                                       IStringArray* selection_names, ILongArray* selection_indices, bool row_by_row,
                                       ITable** scratch, int32_t* row_count);

/// The scratch class of a feature class opened by the module, with a new reference (null
/// when it has none).
NIMBARA_TEST_EXPORT IUnknown* FeatureScratch(IUnknown* feature_class);
/// Builds the points of a feature class's view once more into a new scratch class, which is
/// handed out; `row_by_row` skips the buffered insertion. The build's answer.
NIMBARA_TEST_EXPORT HRESULT RebuildFeatures(IUnknown* feature_class, bool row_by_row, IUnknown** scratch);
}  // namespace vexo::testing

namespace netCDF {
class NcGroup;
}  // namespace netCDF
namespace qm {
class BString;
}  // namespace qm
struct ISpatialReference;
struct IGeoDataset;
namespace vexo::testing {
// The CF writers (src/crs/cf_writers.h); `workspace` is a NetCDFWorkspace of this module (its
// attribute names and export no-data value), another object throws std::invalid_argument.
NIMBARA_TEST_EXPORT double ExportNoDataValue(IUnknown* workspace);
NIMBARA_TEST_EXPORT HRESULT WriteCoordinateAttributes(IUnknown* workspace, const netCDF::NcGroup& group,
                                                      const netCDF::NcVar& variable, std::u16string_view name,
                                                      std::u16string_view units, std::u16string_view x_name,
                                                      std::u16string_view y_name, ISpatialReference* reference,
                                                      int32_t kind);
NIMBARA_TEST_EXPORT HRESULT WriteRasterCoordinateAttributes(IUnknown* workspace, const netCDF::NcGroup& group,
                                                            const netCDF::NcVar& data, const netCDF::NcVar& x,
                                                            const netCDF::NcVar& y, IGeoDataset* source,
                                                            int32_t* georeferenced, ISpatialReference** reference);
NIMBARA_TEST_EXPORT void WriteGridMappingParameters(const netCDF::NcVar& mapping,
                                                    std::u16string_view grid_mapping_name,
                                                    std::u16string_view projection_name,
                                                    IProjectedCoordinateSystem* projected);
NIMBARA_TEST_EXPORT void WriteMissingValue(IUnknown* workspace, const netCDF::NcVar& variable, int32_t type_id);
NIMBARA_TEST_EXPORT void GetCoordinateUnitName(ISpatialReference* reference, qm::BString& unit_name);
}  // namespace vexo::testing

namespace vexo::testing {
// The export frame (src/export/export_file.h) on a NetCDFWorkspace of this module (another
// object throws std::invalid_argument): creates the file, writes the global attributes and
// closes it again.
NIMBARA_TEST_EXPORT HRESULT CreateExportFile(IUnknown* workspace);

// The record writers of the exports (src/export/record_dimensions.h, value_grids.h); `workspace`
// is a NetCDFWorkspace of this module, another object throws std::invalid_argument.
/// The finished value set of a field (CollectFieldValues, or CollectObjectIds for an empty name).
NIMBARA_TEST_EXPORT HRESULT CollectRecordValues(IUnknown* source, std::u16string_view field,
                                                std::vector<double>& values);
/// UpdateVariableValues over value sets collected from the dimension fields of `dim_fields`.
NIMBARA_TEST_EXPORT HRESULT UpdateVariableValues(IUnknown* workspace, IUnknown* source, IStringArray* dim_fields,
                                                 std::u16string_view field, int32_t type_id,
                                                 bool record_number_layout, std::vector<qm::Variant>& grid,
                                                 int32_t* text_width);
NIMBARA_TEST_EXPORT HRESULT WriteFieldValues(IUnknown* workspace, const netCDF::NcVar& variable,
                                             std::vector<qm::Variant>& grid);
}  // namespace vexo::testing

namespace vexo::testing {
// The catalog export's pieces (src/export/catalog_export.h, dimension_values.h).
NIMBARA_TEST_EXPORT void AxisUnitsForNames(const std::string& x_name, const std::string& y_name,
                                           std::string& x_units, std::string& y_units);
/// Writes under NetCDFAccessLock; library errors come back as E_FAIL.
NIMBARA_TEST_EXPORT HRESULT WriteVariantValues(IVariantArray* values, const netCDF::NcVar& variable, double no_data);
// The dimension value lists of `workspace`, a NetCDFWorkspace of this module (another object
// throws std::invalid_argument); `sort` is a host table sort (ITableSort).
NIMBARA_TEST_EXPORT HRESULT CollectDimensionValues(IUnknown* workspace, IUnknown* sort, IStringArray* fields);
NIMBARA_TEST_EXPORT int32_t GetDimensionValueCount(IUnknown* workspace, int32_t index);
NIMBARA_TEST_EXPORT HRESULT GetDimensionValues(IUnknown* workspace, int32_t index, IUnknown** values);
NIMBARA_TEST_EXPORT void ClearDimensionValues(IUnknown* workspace);
}  // namespace vexo::testing

namespace vexo::testing {
// The mosaic export's pieces (src/export/mosaic_export.h). The prefill writes under
// NetCDFAccessLock; library errors come back as E_FAIL.
NIMBARA_TEST_EXPORT HRESULT FillVariableWithNoData(const netCDF::NcVar& data, int pixel_type, const VARIANT& no_data,
                                                   bool has_band_dimension, std::vector<size_t>& count);
NIMBARA_TEST_EXPORT bool SpatialReferencesEqual(ISpatialReference* a, ISpatialReference* b);
}  // namespace vexo::testing
