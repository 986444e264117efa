// The grid-mapping table (fourteen rows, sixty-five parameter triples) and the operations
// that read it: one row as a string array, a projection back to its CF name, and the
// release of a parameter array.
#include "crs/grid_mapping_table.h"

#include <array>
#include <new>

#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "server/host_lists.h"
#include "win/heap.h"

namespace vexo {
namespace {

// Keeps grid mappings, projections and parameter triples in three constant arrays tied together by
// position: a row's index picks its count, and the counts before it add up to where its triples
// start. Lookups scan from the top and take the first match, so row order is part of the
// behaviour. GetProjectionRow copies one row with its triples into a host string array.
// ProjectionToGridMapping goes the other way and, for the projection name two grid mappings share,
// reads the system's live parameters through ParameterArray.
constexpr std::array<GridMappingRow, kGridMappingRowCount> kRows = {{
    {u"albers_conical_equal_area", u"Albers", u"43007"},
    {u"azimuthal_equidistant", u"Azimuthal_Equidistant", u"43032"},
    {u"lambert_azimuthal_equal_area", u"Lambert_Azimuthal_Equal_Area", u"43033"},
    {u"lambert_conformal_conic", u"Lambert_Conformal_Conic", u"43020"},
    {u"polar_stereographic", u"Stereographic_North_Pole", u"43050", MappingForm::kNorthPole},
    {u"polar_stereographic", u"Stereographic_South_Pole", u"43051", MappingForm::kSouthPole},
    {u"polar_stereographic", u"Stereographic", u"43026", MappingForm::kScaleFactor},
    {u"stereographic", u"Stereographic", u"43026"},
    {u"transverse_mercator", u"Transverse_Mercator", u"43006"},
    {u"orthographic", u"Orthographic", u"43041"},
    {u"vertical_perspective", u"Vertical_Near_Side_Perspective", u"43049"},
    {u"lambert_cylindrical_equal_area", u"Cylindrical_Equal_Area", u"43034", MappingForm::kOnly, true},
    {u"mercator", u"Mercator", u"43004", MappingForm::kOnly, true},
    {u"rotated_latitude_longitude", u"", u""},
}};

// Triples per row, in the order of kRows. A triple added to a row must raise its entry here, or
// the rows after it would start one triple too early.
constexpr std::array<int32_t, kGridMappingRowCount> kCounts = {6, 4, 4, 6, 5, 5, 5, 5, 5, 4, 5, 4, 4, 3};

// Stored flat, grouped in row order. Where standard_parallel appears twice in a row, one CF
// attribute feeds both parallels, and the spatial reference reader takes its second value for
// Standard_Parallel_2. Defaults stay text because GetProjectionRow hands them out as strings.
constexpr std::array<GridMappingParameter, kGridMappingParameterCount> kParameters = {{
    // 0 albers_conical_equal_area
    {u"longitude_of_central_meridian", u"Central_Meridian", u"0.0"},
    {u"latitude_of_projection_origin", u"Latitude_Of_Origin", u"0.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    {u"standard_parallel", u"Standard_Parallel_1", u"0.0"},
    {u"standard_parallel", u"Standard_Parallel_2", u"0.0"},
    // 1 azimuthal_equidistant
    {u"longitude_of_projection_origin", u"Central_Meridian", u"0.0"},
    {u"latitude_of_projection_origin", u"Latitude_Of_Origin", u"0.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 2 lambert_azimuthal_equal_area
    {u"longitude_of_projection_origin", u"Central_Meridian", u"0.0"},
    {u"latitude_of_projection_origin", u"Latitude_Of_Origin", u"0.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 3 lambert_conformal_conic
    {u"longitude_of_central_meridian", u"Central_Meridian", u"0.0"},
    {u"latitude_of_projection_origin", u"Latitude_Of_Origin", u"0.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    {u"standard_parallel", u"Standard_Parallel_1", u"0.0"},
    {u"standard_parallel", u"Standard_Parallel_2", u"0.0"},
    // 4 polar_stereographic, north pole
    {u"straight_vertical_longitude_from_pole", u"Central_Meridian", u"0.0"},
    {u"latitude_of_projection_origin", u"Latitude_Of_Origin", u"0.0"},
    {u"standard_parallel", u"Standard_Parallel_1", u"0.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 5 polar_stereographic, south pole
    {u"straight_vertical_longitude_from_pole", u"Central_Meridian", u"0.0"},
    {u"latitude_of_projection_origin", u"Latitude_Of_Origin", u"0.0"},
    {u"standard_parallel", u"Standard_Parallel_1", u"0.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 6 polar_stereographic with a scale factor
    {u"straight_vertical_longitude_from_pole", u"Central_Meridian", u"0.0"},
    {u"latitude_of_projection_origin", u"Latitude_Of_Origin", u"90.0"},
    {u"scale_factor_at_projection_origin", u"Scale_Factor", u"1.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 7 stereographic
    {u"longitude_of_projection_origin", u"Central_Meridian", u"0.0"},
    {u"latitude_of_projection_origin", u"Latitude_Of_Origin", u"0.0"},
    {u"scale_factor_at_projection_origin", u"Scale_Factor", u"1.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 8 transverse_mercator
    {u"longitude_of_central_meridian", u"Central_Meridian", u"0.0"},
    {u"latitude_of_projection_origin", u"Latitude_Of_Origin", u"0.0"},
    {u"scale_factor_at_central_meridian", u"Scale_Factor", u"1.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 9 orthographic
    {u"longitude_of_projection_origin", u"Longitude_Of_Center", u"0.0"},
    {u"latitude_of_projection_origin", u"Latitude_Of_Center", u"0.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 10 vertical_perspective (latitude before longitude)
    {u"latitude_of_projection_origin", u"Latitude_Of_Center", u"0.0"},
    {u"longitude_of_projection_origin", u"Longitude_Of_Center", u"0.0"},
    {u"perspective_point_height", u"Height", u"0.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 11 lambert_cylindrical_equal_area
    {u"longitude_of_central_meridian", u"Central_Meridian", u"0.0"},
    {u"standard_parallel", u"Standard_Parallel_1", u"0.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 12 mercator
    {u"longitude_of_projection_origin", u"Central_Meridian", u"0.0"},
    {u"standard_parallel", u"Standard_Parallel_1", u"0.0"},
    {u"false_easting", u"False_Easting", u"0.0"},
    {u"false_northing", u"False_Northing", u"0.0"},
    // 13 rotated_latitude_longitude
    {u"grid_north_pole_latitude", u"<NA>", u"<NA>"},
    {u"grid_north_pole_longitude", u"<NA>", u"<NA>"},
    {u"north_pole_grid_longitude", u"<NA>", u"<NA>"},
}};

/// Index of a row's first triple: the sum of the counts of the rows before it.
constexpr int FirstTriple(int row) {
  // FirstTriple(2) is 6 + 4 = 10, the first lambert_azimuthal_equal_area triple; passing the row
  // count gives the total.
  int first = 0;
  for (int r = 0; r < row; ++r) first += kCounts[static_cast<size_t>(r)];
  return first;
}
static_assert(FirstTriple(kGridMappingRowCount) == kGridMappingParameterCount);
// Rows 0 to 7 hold 6 + 4 + 4 + 6 + 5 + 5 + 5 + 5 = 40 triples, so transverse_mercator starts at
// index 40. This pins a boundary inside the list, which the total alone does not.
static_assert(FirstTriple(8) == 40);

constexpr std::u16string_view kLatitudeOfOriginParameter = u"Latitude_Of_Origin";

/// True when a Latitude_Of_Origin among the system's parameters is exactly 90.
bool HasNorthPoleOrigin(IProjectedCoordinateSystem* projected) {
  // Owns the slots and whatever references GetParameters puts in them, so each return below
  // releases them.
  ParameterArray parameters;
  if (FAILED(projected->GetParameters(parameters.get()))) return false;
  // The first null slot ends the scan, as parameters are taken to fill the array from the front.
  for (int slot = 0; slot < kProjectionParameterSlots && parameters[slot]; ++slot) {
    qm::BString name;
    double value = 0.0;
    // The value is read only once the name matches, and a failed read just moves on to the next
    // slot. The comparison has no tolerance: 89.9 or -90 does not count.
    if (SUCCEEDED(parameters[slot]->get_Name(name.put())) &&
        qm::EqualsNoCase(name.view(), kLatitudeOfOriginParameter) && SUCCEEDED(parameters[slot]->get_Value(&value)) &&
        value == 90.0)
      return true;
  }
  return false;
}

}  // namespace

std::span<const GridMappingRow> GridMappingTable() { return kRows; }

const GridMappingRow* FindGridMappingRow(std::u16string_view grid_mapping_name, std::optional<MappingForm> form) {
  // Without a form, polar_stereographic yields its north-pole row, the first of three; with
  // kScaleFactor it yields row 6. A form the grid mapping lacks yields null.
  for (const GridMappingRow& row : kRows)
    if (qm::EqualsNoCase(row.grid_mapping_name, grid_mapping_name) && (!form || row.form == *form)) return &row;
  return nullptr;
}

std::span<const GridMappingParameter> GridMappingParameters(int row) {
  // The row is not range-checked, so callers must pass 0 to 13. Row 13 gives the three triples
  // from index 62.
  return std::span<const GridMappingParameter>(kParameters)
      .subspan(static_cast<size_t>(FirstTriple(row)), static_cast<size_t>(kCounts[static_cast<size_t>(row)]));
}

std::optional<int> FindProjectionRow(std::u16string_view grid_mapping_name, std::u16string_view projection_name) {
  // Without this test an empty projection name would match the rotated-pole row, whose projection
  // name is empty too.
  if (IsEmptyName(grid_mapping_name) || IsEmptyName(projection_name)) return std::nullopt;
  for (int r = 0; r < kGridMappingRowCount; ++r) {
    const GridMappingRow& entry = kRows[static_cast<size_t>(r)];
    // Both names are needed because "Stereographic" stands in two rows: with polar_stereographic
    // it finds row 6, with stereographic row 7.
    if (qm::EqualsNoCase(entry.grid_mapping_name, grid_mapping_name) &&
        qm::EqualsNoCase(entry.projection_name, projection_name))
      return r;
  }
  return std::nullopt;
}

HRESULT GetProjectionRow(std::u16string_view grid_mapping_name, std::u16string_view projection_name,
                         IStringArray** row) {
  return Boundary([&]() -> HRESULT {
    InitOut(row);
    // Tested before the lookup, which would also find nothing and turn this into E_FAIL. Callers
    // must therefore check the array as well as the result; the spatial reference reader carries
    // on without a row in this case.
    if (IsEmptyName(grid_mapping_name) || IsEmptyName(projection_name)) return S_OK;
    const std::optional<int> r = FindProjectionRow(grid_mapping_name, projection_name);
    if (!r) return E_FAIL;
    const GridMappingRow& entry = kRows[static_cast<size_t>(*r)];
    // Held here until every text has been added, so an early return releases it and the caller
    // never gets a half-filled array.
    ComPtr<IStringArray> array;
    const HRESULT created = qm::QmCreateInstance(CLSID_StringArray, array.put());
    if (FAILED(created)) return created;
    if (!array) return E_OUTOFMEMORY;
    // The positions are a contract with the spatial reference reader, which takes the factory code
    // from index 2.
    AddName(array.get(), entry.grid_mapping_name);
    AddName(array.get(), entry.projection_name);
    AddName(array.get(), entry.factory_code);
    // Triples start at index 3, so parameter names sit at 4, 7, 10 and so on, with the CF
    // attribute just before and the default just after. An Albers row makes 3 + 6 * 3 = 21 texts.
    for (const GridMappingParameter& triple : GridMappingParameters(*r)) {
      AddName(array.get(), triple.cf_attribute);
      AddName(array.get(), triple.projection_parameter);
      AddName(array.get(), triple.default_text);
    }
    *row = array.Detach();
    return S_OK;
  });
}

void ProjectionToGridMapping(IProjectedCoordinateSystem* projected, std::u16string_view projection_name,
                             qm::String& grid_mapping_name, int32_t& found) {
  // Both results are reset first, so no earlier content survives when nothing matches.
  grid_mapping_name.Clear();
  found = 0;
  for (const GridMappingRow& entry : kRows) {
    // An empty projection name is no projection: it never finds the rotated-pole row.
    if (IsEmptyName(entry.projection_name) || !qm::EqualsNoCase(entry.projection_name, projection_name)) continue;
    grid_mapping_name = qm::String(entry.grid_mapping_name);
    found = 1;
    // Stopping here lets the earlier row win: "Stereographic" gives polar_stereographic from row
    // 6, not stereographic from row 7.
    break;
  }
  // Only the shared name needs a closer look. Without a projected system the polar_stereographic
  // found above stands.
  if (found == 0 || projected == nullptr || !qm::EqualsNoCase(projection_name, u"stereographic")) return;
  grid_mapping_name = qm::String(u"stereographic");
  // A system whose parameters cannot be read stays stereographic, since the test then answers
  // false.
  if (HasNorthPoleOrigin(projected)) grid_mapping_name = qm::String(u"polar_stereographic");
}

int ReleaseParameterArray(IProjectionParameter** parameters) {
  if (parameters == nullptr) return 0;
  // Goes through all the slots, even past a null one, so the block must have the full slot count
  // and its unused slots must be null.
  for (int slot = 0; slot < kProjectionParameterSlots; ++slot) {
    // Each filled slot holds one reference; adopting it releases it.
    const auto owned = ComPtr<IProjectionParameter>::Attach(parameters[slot]);
  }
  // Comes after the loop, which still reads the slots. The caller's pointer is dangling from here
  // on.
  HeapFree(GetProcessHeap(), 0, parameters);
  return 0;
}

// The zeroing matters: the destructor adopts every slot, so one never filled must read as null and
// not as a stray pointer.
ParameterArray::ParameterArray()
    : slots_(static_cast<IProjectionParameter**>(
          HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(IProjectionParameter*) * kProjectionParameterSlots))) {
  // HeapAlloc reports failure here by returning null. Throwing from the constructor means no
  // object exists and the destructor does not run.
  if (slots_ == nullptr) throw std::bad_alloc();
}

// Copying is deleted, so the slots are released once. Code that uses get() must not free the array
// itself.
ParameterArray::~ParameterArray() { (void)ReleaseParameterArray(slots_); }

}  // namespace vexo
