// OpenView's feature-class branch: a NetCDFFeatureClass made from a feature view, set up,
// its spatial reference fitted to its extent, counted and listed in the view cache.
#pragma once

#include <functional>
#include <string>

#include "host/md_views.h"
#include "host/workspace.h"
#include "nimbara/interfaces.h"
#include "server/unknown.h"

namespace vexo {

/// The cache key of a feature view: the view name and its kind, and for an address (whose
/// view name comes from its constraint) the coordinates, variables and row dimensions.
std::u16string FeatureViewKey(const std::u16string& view_name, IMDFeatureClassView* view, bool constrained);

/// Opens the view as a feature class named `name` under `key`; `list` puts it into the view
/// cache (false: the entry could not be stored, S_FALSE). The caller holds NetCDFAccessLock.
/// The set-up's code when it fails (nothing listed).
HRESULT OpenFeatureView(INetCDFWorkspace* workspace, IMDDatasetView* view, IMDFeatureClassView* feature,
                        std::u16string name, const std::u16string& key,
                        const std::function<bool(IDataset*, Unknown*)>& list, IDataset** dataset);

}  // namespace vexo
