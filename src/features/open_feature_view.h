// OpenView's feature-class branch: a NetCDFFeatureClass made from a feature view, set up,
// its spatial reference fitted to its extent, counted and listed in the view cache.
#pragma once

#include <string>

#include "host/md_views.h"
#include "host/workspace.h"
#include "com/com_ptr.h"
#include "nimbara/interfaces.h"
#include "server/unknown.h"

namespace vexo {

/// The cache key of a feature view: the view name and its kind, and for an address (whose
/// view name comes from its constraint) the coordinates, variables and row dimensions.
std::u16string FeatureViewKey(const std::u16string& view_name, IMDFeatureClassView* view, bool constrained);

/// A new feature class of the view, named `name` and known under `key`, set up, its spatial
/// reference fitted to its extent and counted, for the caller to list in its view cache: its
/// IDataset with the construction's reference, and the object behind it. The caller holds
/// NetCDFAccessLock. The set-up's code when it fails (nothing made).
struct OpenedFeatureView {
  ComPtr<IDataset> dataset;
  Unknown* object = nullptr;
};
HRESULT OpenFeatureView(INetCDFWorkspace* workspace, IMDDatasetView* view, IMDFeatureClassView* feature,
                        std::u16string name, const std::u16string& key, OpenedFeatureView& opened);

}  // namespace vexo
