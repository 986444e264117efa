// The module's raster of a benchmark file: the view (v over lon and lat, time as the band
// dimension) opened as the host opens a raster name, and its bands.
#pragma once

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "gridkit/raster_interfaces.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace nimbara::bench {

struct ModuleRaster {
  ComPtr<IWorkspace> workspace;
  ComPtr<IUnknown> dataset;
  std::vector<ComPtr<IRasterBand>> bands;
};

/// False when the module's objects cannot be made or the view does not open.
inline bool OpenModuleRaster(const std::string& path, ModuleRaster& raster) {
  vexoDllRegisterServer();
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put())))
    return false;
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(path)));
  if (FAILED(factory->Open(properties.get(), raster.workspace.put()))) return false;
  ComPtr<IName> workspace_name;
  ComPtr<IMDRasterDatasetView> name;
  if (FAILED(QueryAs<IDataset>(raster.workspace.get())->get_FullName(workspace_name.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_NetCDFRasterDatasetName, name.put())))
    return false;
  name->put_Variable(qm::BString(u"v").get());
  name->put_XDimension(qm::BString(u"lon").get());
  name->put_YDimension(qm::BString(u"lat").get());
  name->put_BandDimension(qm::BString(u"time").get());
  QueryAs<IDatasetName>(name.get())->putref_WorkspaceName(workspace_name.As<IWorkspaceName>().get());
  if (FAILED(name.As<IName>()->OpenDataset(raster.dataset.put())) || !raster.dataset) return false;
  const auto collection = raster.dataset.As<IRasterBandCollection>();
  LONG count = 0;
  collection->get_Count(&count);
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IRasterBand> band;
    collection->Item(i, band.put());
    raster.bands.push_back(band);
  }
  return !raster.bands.empty();
}

}  // namespace nimbara::bench
