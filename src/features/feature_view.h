// The state of a point feature view and the operations that set it up and build its points:
// InitializeFeatureView (coordinate ranges, fields, extent, an empty scratch class "ncfeat"),
// CountFeatures (the count reported before any point exists) and BuildFeatures (every point
// into the scratch class, on the first search).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/features.h"
#include "host/fields.h"
#include "nimbara/interfaces.h"

namespace vexo {

struct FeatureView {
  // The view, copied from the view object at open.
  ComPtr<INetCDFWorkspace> workspace;
  ComPtr<IStringArray> variables;
  ComPtr<IStringArray> row_dimensions;
  ComPtr<IStringArray> selection_names;
  ComPtr<ILongArray> selection_indices;
  std::u16string x_name, y_name, z_name, m_name;
  std::u16string oid_field_name = u"FID";
  std::u16string shape_field_name = u"Shape";
  ComPtr<ISpatialReference> spatial_reference;

  // What the set-up makes.
  ComPtr<IFields> fields;
  /// One flag per planned field (object id, shape, row dimensions, variables): set when the
  /// name already had a field.
  std::vector<bool> field_skipped;
  ComPtr<IEnvelope> extent;
  bool has_z = false, has_m = false;
  ComPtr<IFeatureClass> scratch;
};

/// How the points are inserted: buffered first (the default), or row by row only.
enum class FeatureInsertion { kBufferedFirst, kRowByRow };

/// Ranges of X, Y (and Z, M), the fields, the extent and an empty scratch class. Takes
/// NetCDFAccessLock, then FeatureClassLock. E_FAIL without a workspace, for an axis that is
/// neither variable nor dimension, an empty selection of a coordinate, or no scratch class;
/// 0x80040959 when the view holds more than 2^31 - 1 cells.
[[nodiscard]] HRESULT InitializeFeatureView(FeatureView& view);

/// The first variable's cells in the view that are neither its missing_value nor its
/// _FillValue (a NaN cell counts); 0 on every failure.
int32_t CountFeatures(FeatureView& view);

/// Every point into the scratch class (a new one when the last build removed it). Takes
/// NetCDFAccessLock, then FeatureClassLock. S_OK; E_FAIL for a view the file does not hold;
/// E_ABORT when the tracker cancels; a refused value's or insert's code; after any failure the
/// scratch class is gone or empty, so the next build starts again.
[[nodiscard]] HRESULT BuildFeatures(FeatureView& view, FeatureInsertion insertion = FeatureInsertion::kBufferedFirst);

}  // namespace vexo
