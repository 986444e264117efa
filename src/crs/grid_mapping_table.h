// The grid-mapping table: the one vocabulary between CF grid_mapping names and attributes
// and the host's projections and their parameters, and the small operations around it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "com/com_ptr.h"
#include "com/variant.h"
#include "host/arrays.h"
#include "host/coordinate_systems.h"
#include "qmbase/string.h"

namespace vexo {

/// One row: a CF grid_mapping_name, the host projection name and its factory code as text.
/// Which of a grid mapping's projections a row stands for, where one grid mapping has several.
enum class MappingForm : uint8_t {
  kOnly,         ///< the grid mapping's one projection
  kNorthPole,    ///< a standard parallel, the origin not at the south pole
  kSouthPole,    ///< a standard parallel, the origin at latitude -90
  kScaleFactor,  ///< a scale factor at the origin instead of a standard parallel
};

struct GridMappingRow {
  const char16_t* grid_mapping_name;
  const char16_t* projection_name;
  const char16_t* factory_code;
  MappingForm form = MappingForm::kOnly;
  /// The projection holds only with a scale factor of 1 at the origin: with another the host
  /// cannot draw the grid mapping.
  bool unit_scale_only = false;
};

/// One parameter triple: the CF attribute, the host projection parameter it feeds, its default.
struct GridMappingParameter {
  const char16_t* cf_attribute;
  const char16_t* projection_parameter;
  const char16_t* default_text;
};

inline constexpr int kGridMappingRowCount = 14;
inline constexpr int kGridMappingParameterCount = 65;

/// The fourteen rows in their fixed order (the order decides which row a lookup finds).
std::span<const GridMappingRow> GridMappingTable();
/// The triples of one row (0 to 13), in stored order.
std::span<const GridMappingParameter> GridMappingParameters(int row);
/// The first row of `grid_mapping_name` (case ignored), of `form` when one is given; null when
/// the table has none.
const GridMappingRow* FindGridMappingRow(std::u16string_view grid_mapping_name,
                                         std::optional<MappingForm> form = std::nullopt);

/// In the grid-mapping lookups a text of fewer than two characters counts as empty.
inline bool IsEmptyName(std::u16string_view text) { return text.size() < 2; }

/// The first row (0 to 13) whose grid_mapping_name and projection name equal the two names
/// without regard to case; nothing when either name counts as empty or no row matches.
std::optional<int> FindProjectionRow(std::u16string_view grid_mapping_name, std::u16string_view projection_name);

/// The row FindProjectionRow finds, as a new host string array the caller owns: the row's three texts
/// as the table spells them, then each triple's CF attribute, projection parameter and default.
/// E_POINTER for a null out; S_OK and no array when either name counts as empty; E_FAIL when no
/// row matches; the creation failure of the string array (E_OUTOFMEMORY when it gives none).
[[nodiscard]] HRESULT GetProjectionRow(std::u16string_view grid_mapping_name, std::u16string_view projection_name,
                                       IStringArray** row);

/// The CF grid_mapping_name of a host projection: the first row whose non-empty projection
/// name equals `projection_name` without regard to case gives its name and found = 1 (empty
/// and 0 otherwise). With a projected system and the name "stereographic", the name becomes
/// "stereographic", or "polar_stereographic" when its Latitude_Of_Origin is exactly 90.
/// std::bad_alloc escapes when no parameter array can be had for that test.
void ProjectionToGridMapping(IProjectedCoordinateSystem* projected, std::u16string_view projection_name,
                             qm::String& grid_mapping_name, int32_t& found);

/// Releases the parameter in every one of the 24 slots that is not null and frees the array
/// (allocated on the process heap). Returns 0.
int ReleaseParameterArray(IProjectionParameter** parameters);

/// The one owner of a parameter array: 24 zeroed slots on the process heap, released with
/// ReleaseParameterArray when the owner goes.
class ParameterArray {
 public:
  ParameterArray();  ///< throws std::bad_alloc when the heap has no room
  ~ParameterArray();
  ParameterArray(const ParameterArray&) = delete;
  ParameterArray& operator=(const ParameterArray&) = delete;
  IProjectionParameter** get() const { return slots_; }
  IProjectionParameter* operator[](int slot) const { return slots_[slot]; }

 private:
  IProjectionParameter** slots_;
};

}  // namespace vexo
