// nchost views FILE: the default raster, feature-class and table variables of a file with
// their x, y and other dimensions, and for the raster view, filled as the host fills a default
// view, its slice count (before the other dimensions are selected) and its view name (with each
// other dimension at index 0); for each kind, whether its default view opens.
#include "views_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "command_support.h"
#include "host/arrays.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "views_document.h"

namespace {

constexpr LONG kRasterView = 1;
constexpr LONG kFeatureView = 2;
constexpr LONG kTableView = 3;

using nchost::Fail;
using nchost::Texts;

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined.empty() ? "(none)" : joined;
}

// The raster view as a default view is filled: variable, x, y, no band, the workspace's name.
void ShowRasterView(IWorkspace* workspace, INetCDFWorkspaceImpl* impl, const std::string& variable,
                    const std::vector<std::string>& roles, const std::vector<std::string>& others) {
  ComPtr<IMDRasterDatasetView> raster;
  ComPtr<IName> full_name;
  auto dataset = QueryAs<IDataset>(workspace);
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFRasterDatasetName, raster.put())) || !dataset ||
      FAILED(dataset->get_FullName(full_name.put()))) {
    std::printf("    (no raster view can be made)\n");
    return;
  }
  auto text = [](const std::string& utf8) { return qm::BString(qm::Utf8ToUtf16(utf8)); };
  raster->put_Variable(text(variable).get());
  raster->put_XDimension(text(roles[0]).get());
  raster->put_YDimension(text(roles[1]).get());
  raster->put_BandDimension(text(roles.size() > 2 ? roles[2] : "").get());
  QueryAs<IDatasetName>(raster.get())->putref_WorkspaceName(QueryAs<IWorkspaceName>(full_name.get()).get());
  auto view = QueryAs<IMDDatasetView>(raster.get());

  LONG slices = 0;
  if (SUCCEEDED(impl->GetSliceCount(view.get(), &slices)))
    std::printf("    slices: %d\n", static_cast<int>(slices));
  else
    std::printf("    slices: (not counted)\n");
  for (const std::string& other : others) view->SelectDimensionIndex(text(other).get(), 0);
  qm::BString name;
  if (SUCCEEDED(impl->BuildViewName(view.get(), text(variable + "_View").get(), name.put())))
    std::printf("    view name: %s\n", name.ToUtf8().c_str());
}

// Whether the default view of a kind opens, as `nchost raster FILE` opens the raster one.
void ShowWhetherItOpens(INetCDFWorkspaceImpl* impl, LONG kind) {
  ComPtr<IDataset> dataset;
  const HRESULT hr = impl->OpenDefaultView(kind, dataset.put());
  if (SUCCEEDED(hr) && dataset)
    std::printf("    opens: yes\n");
  else if (hr == E_NOTIMPL)
    std::printf("    opens: no (the module does not open this kind of view)\n");
  else
    std::printf("    opens: no (error %s)\n", nchost::ErrorCode(hr).c_str());
}

void ShowDefault(IWorkspace* workspace, INetCDFWorkspaceImpl* impl, LONG kind, const char* label) {
  qm::BString variable;
  ComPtr<IStringArray> roles, others;
  if (FAILED(impl->FindDefaultVariable(kind, variable.put(), roles.put(), others.put()))) {
    std::printf("  %s: none\n", label);
    return;
  }
  const std::vector<std::string> role_names = Texts(roles.get());
  const std::vector<std::string> other_names = Texts(others.get());
  std::printf("  %s: %s\n", label, variable.ToUtf8().c_str());
  if (kind == kTableView) {
    std::printf("    dimensions: %s\n", Joined(role_names).c_str());
  } else {
    std::printf("    x: %s  y: %s  others: %s\n", role_names.size() > 0 ? role_names[0].c_str() : "",
                role_names.size() > 1 ? role_names[1].c_str() : "", Joined(other_names).c_str());
    if (kind == kRasterView && role_names.size() >= 2)
      ShowRasterView(workspace, impl, variable.ToUtf8(), role_names, other_names);
  }
  ShowWhetherItOpens(impl, kind);
}

}  // namespace

int Views(const std::string& path) {
  if (const std::string problem = nchost::FileProblem(path); !problem.empty()) return Fail(problem);

  // Through the host's workspace factory, so that the view's workspace name opens this very
  // workspace again instead of a new one.
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put())))
    return Fail("the netCDF module could not be loaded");
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(path)));
  ComPtr<IWorkspace> workspace;
  if (FAILED(factory->Open(properties.get(), workspace.put())) || !workspace) return Fail(nchost::NotNetCDF(path));
  auto impl = QueryAs<INetCDFWorkspaceImpl>(workspace.get());
  if (!impl) return Fail("the netCDF module could not be loaded");

  std::printf("%s\n", path.c_str());
  ShowDefault(workspace.get(), impl.get(), kRasterView, "raster");
  ShowDefault(workspace.get(), impl.get(), kFeatureView, "feature class");
  ShowDefault(workspace.get(), impl.get(), kTableView, "table");
  return 0;
}

int ViewsCommand(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "--load") return LoadViews(args[1]);
  if (args.empty()) return 2;
  if (args.size() == 1) return Views(args[0]);
  const std::optional<ViewsSaveRequest> save = ParseViewsSave(std::vector<std::string>(args.begin() + 1, args.end()));
  if (!save) return 2;
  const int shown = Views(args[0]);
  return shown != 0 ? shown : SaveViews(args[0], *save);
}
