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

struct IMDDatasetView;
struct IWorkspaceName;
namespace vexo::testing {
/// A view whose selections are kept as the feature-class and table names keep them (a list,
/// names matched without regard to case): of the feature-class kind (2, answering
/// IMDFeatureClassView) or the table kind (3, IMDTableView), over the workspace of
/// `workspace_name`. The caller owns the reference (null when it cannot be made).
NIMBARA_TEST_EXPORT IMDDatasetView* CreateListPolicyView(LONG kind, IWorkspaceName* workspace_name);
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
