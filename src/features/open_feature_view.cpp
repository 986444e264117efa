#include "features/open_feature_view.h"

#include <cmath>
#include <string>

#include "features/feature_class.h"
#include "host/coordinate_systems.h"
#include "host/spatial_reference_settings.h"
#include "server/boundary.h"
#include "server/host_lists.h"

namespace vexo {
namespace {

constexpr char16_t kKeySeparator = u'\x1f';

// The view's own lists are copied, so that a later change of the view object changes nothing.
ComPtr<IStringArray> CopyNames(IStringArray* list) {
  if (list == nullptr) return nullptr;
  ComPtr<IStringArray> copy = NewNameList();
  for (const std::u16string& name : NameListElements(list)) AddName(copy.get(), name);
  return copy;
}

ComPtr<ILongArray> CopyLongs(ILongArray* list) {
  if (list == nullptr) return nullptr;
  ComPtr<ILongArray> copy = NewLongArray();
  LONG count = 0;
  ThrowIfFailed(list->get_Count(&count));
  for (LONG i = 0; i < count; ++i) {
    LONG value = 0;
    ThrowIfFailed(list->get_Element(i, &value));
    ThrowIfFailed(copy->Add(value));
  }
  return copy;
}

std::u16string Text(HRESULT (IMDFeatureClassView::*getter)(BSTR*), IMDFeatureClassView* view) {
  qm::BString text;
  if (FAILED((view->*getter)(text.put()))) return {};
  return std::u16string(text.view());
}

std::u16string Joined(IStringArray* list) {
  std::u16string out;
  for (const std::u16string& name : NameListElements(list)) out += name + u",";
  return out;
}

// The spatial reference fitted to the class's extent: a geographic system whose extent reaches
// past -180 or 180 is told that extent; a system without the host's switches, or an unknown
// one, takes as its domain the extent grown by twice its width and height; any other takes
// its default XY settings, and those of M and Z when the class has them. An extent that is not
// finite (an axis without a qualifying value) is told to nothing and grows nothing.
void FitSpatialReference(ISpatialReference* reference, IEnvelope* extent, bool has_z, bool has_m) {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  if (FAILED(extent->QueryCoords(&xmin, &ymin, &xmax, &ymax))) return;
  const double w = xmax - xmin, h = ymax - ymin;
  const bool finite = std::isfinite(xmin) && std::isfinite(ymin) && std::isfinite(xmax) && std::isfinite(ymax) &&
                      std::isfinite(w) && std::isfinite(h);
  if (const auto geographic = QueryAs<IGeographicExtent>(reference); geographic && finite) {
    // By the share of the width beyond +-180; a zero width has none to share, only its place.
    const bool beyond = w > 0 ? (xmin + 180) / (xmin - xmax) > 0.0001 || (xmax - 180) / w > 0.0001
                              : xmin < -180 || xmax > 180;
    if (beyond) {
      WKSEnvelope used{};
      if (SUCCEEDED(extent->QueryWKSCoords(&used))) (void)geographic->SetUsedExtent(&used);
    }
  }
  const auto switches = QueryAs<ISpatialReferenceSwitches>(reference);
  if (switches) (void)switches->SetSwitch4(VARIANT_TRUE);
  if (!switches || QueryAs<IUnknownCoordinateSystem>(reference)) {
    if (finite && std::isfinite(xmin - 2 * w) && std::isfinite(xmax + 2 * w) && std::isfinite(ymin - 2 * h) &&
        std::isfinite(ymax + 2 * h))
      (void)reference->SetDomain(xmin - 2 * w, xmax + 2 * w, ymin - 2 * h, ymax + 2 * h);  // recorded, not enforced
    return;
  }
  if (const auto xy = QueryAs<ISpatialReferenceXYDefaults>(reference)) (void)xy->SetXYDefaults();
  if (const auto zm = QueryAs<ISpatialReferenceZMDefaults>(reference)) {
    (void)zm->SetAllDefaults();
    if (has_m) (void)zm->SetMDefaults();
    if (has_z) (void)zm->SetZDefaults();
  }
}

}  // namespace

std::u16string FeatureViewKey(const std::u16string& view_name, IMDFeatureClassView* view, bool constrained) {
  std::u16string key = view_name + kKeySeparator + u"kind=2";
  if (constrained) {
    ComPtr<IStringArray> variables, rows;
    (void)view->get_Variables(variables.put());
    (void)view->get_RowDimensions(rows.put());
    key += kKeySeparator + (u"view=" + Text(&IMDFeatureClassView::get_XName, view) + u"," +
                            Text(&IMDFeatureClassView::get_YName, view) + u"," +
                            Text(&IMDFeatureClassView::get_ZName, view) + u"," +
                            Text(&IMDFeatureClassView::get_MName, view) + u";" + Joined(variables.get()) + u";" +
                            Joined(rows.get()));
  }
  return qm::ToLowerAscii(key);
}

HRESULT OpenFeatureView(INetCDFWorkspace* workspace, IMDDatasetView* view, IMDFeatureClassView* feature,
                        std::u16string name, const std::u16string& key, OpenedFeatureView& opened) {
  ComPtr<NetCDFFeatureClass> made = MakeInternal<NetCDFFeatureClass>();
  ThrowIfFailed(made->AddConnectionPoint(make_guid("{E53AFB0E-E6D4-11D2-9F29-00C04F6BC979}")));
  ThrowIfFailed(made->AddConnectionPoint(make_guid("{F1E8911B-6BC5-11D3-A021-00C04F6BDF0E}")));
  FeatureView& state = made->View();
  state.workspace = ComPtr<INetCDFWorkspace>(workspace);
  ComPtr<IStringArray> variables, rows, selected;
  ComPtr<ILongArray> indices;
  ThrowIfFailed(feature->get_Variables(variables.put()));
  state.variables = CopyNames(variables.get());
  state.x_name = Text(&IMDFeatureClassView::get_XName, feature);
  state.y_name = Text(&IMDFeatureClassView::get_YName, feature);
  ThrowIfFailed(feature->get_RowDimensions(rows.put()));
  state.row_dimensions = CopyNames(rows.get());
  state.z_name = Text(&IMDFeatureClassView::get_ZName, feature);
  state.m_name = Text(&IMDFeatureClassView::get_MName, feature);
  ThrowIfFailed(view->GetSelectedDimensionNames(selected.put()));
  ThrowIfFailed(view->GetSelectedIndices(indices.put()));
  state.selection_names = CopyNames(selected.get());
  state.selection_indices = CopyLongs(indices.get());

  const std::vector<std::u16string> names = NameListElements(state.variables.get());
  qm::BString first(names.empty() ? std::u16string() : names.front());
  qm::BString x(state.x_name), y(state.y_name);
  (void)workspace->GetSpatialReference(first.get(), x.get(), y.get(), state.spatial_reference.put());  // none: null
  if (const auto switches = QueryAs<ISpatialReferenceSwitches>(state.spatial_reference.get()))
    (void)switches->SetSwitch2(VARIANT_FALSE);
  made->SetNames(std::move(name), key);

  const HRESULT set_up = InitializeFeatureView(state);
  if (FAILED(set_up)) return set_up;
  if (state.spatial_reference && state.extent) {
    FitSpatialReference(state.spatial_reference.get(), state.extent.get(), state.has_z, state.has_m);
    ThrowIfFailed(state.extent->putref_SpatialReference(state.spatial_reference.get()));
  }
  made->SetFeatureCount(CountFeatures(state));

  opened.object = made.get();
  opened.dataset = ComPtr<IDataset>(static_cast<IDataset*>(made.get()));
  return S_OK;
}

}  // namespace vexo
