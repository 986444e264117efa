// The module's string table (the texts other code loads by number).
#pragma once

#include "win/module.h"

namespace vexo {
enum StringId : UINT {
  IDS_WORKSPACE_CATEGORY = 622,
  IDS_RASTER_BAND_CATEGORY = 633,
  IDS_RASTER_DATASET_CATEGORY = 634,
  IDS_TABLE_CATEGORY = 635,
  IDS_FEATURE_CLASS_CATEGORY = 637,
};

inline constexpr platform::StringResource kStringTable[] = {
    {IDS_WORKSPACE_CATEGORY, u"NetCDF Workspace"},
    {IDS_RASTER_BAND_CATEGORY, u"NetCDF Raster Band"},
    {IDS_RASTER_DATASET_CATEGORY, u"NetCDF Raster Dataset"},
    {IDS_TABLE_CATEGORY, u"NetCDF Table"},
    {IDS_FEATURE_CLASS_CATEGORY, u"NetCDF Feature Class"},
};

/// A string resource from the resource module (empty when it has none).
std::u16string LoadResourceText(UINT id);
}  // namespace vexo
