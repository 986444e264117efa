// The workspace's OpenView, its view cache (AddView, RemoveView and the destructors' own
// removal) and OpenDefaultView: where a view definition becomes a dataset, and where a view
// opened twice while its dataset lives hands out the same object.
#include <string>
#include <utility>

#include "com/number_text.h"
#include "host/md_views.h"
#include "qmbase/create_instance.h"
#include "features/open_feature_view.h"
#include "raster/raster_band.h"
#include "raster/raster_dataset.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/host_lists.h"
#include "server/locks.h"
#include "tables/netcdf_table.h"
#include "units/netcdf_util.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/view_kinds.h"
#include "workspace/view_texts.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

// Separates the parts a cache key adds to the view name (a character no name holds).
constexpr char16_t kKeySeparator = u'\x1f';

// The variables and row dimensions of a table view, for its cache key.
std::u16string TableViewText(IMDTableView* view) {
  std::u16string text = u"view=";
  ComPtr<IStringArray> variables, rows;
  (void)view->get_Variables(variables.put());  // a list it cannot give adds nothing
  (void)view->get_RowDimensions(rows.put());
  for (const std::u16string& variable : NameListElements(variables.get())) text += variable + u",";
  text += u";";
  for (const std::u16string& row : NameListElements(rows.get())) text += row + u",";
  return text;
}

}  // namespace

// ---- the view cache ---------------------------------------------------------------------------

/// Lists `dataset` under the lower-cased key. S_OK when it was added or the key lists a live
/// object already (which is kept); S_FALSE when the entry could not be allocated; E_POINTER for
/// a null dataset. Takes NetCDFAccessLock.
HRESULT NetCDFWorkspace::AddView(BSTR key, IDataset* dataset) {
  return Boundary([&]() -> HRESULT {
    if (dataset == nullptr) return E_POINTER;
    const std::u16string lowered = qm::ToLowerAscii(BstrView(key));
    CriticalSectionLock lock(NetCDFAccessLock);
    try {
      (void)view_cache_.Add(lowered, dataset, ModuleObjectOf(dataset));  // a live entry is kept
    } catch (const std::bad_alloc&) {
      return S_FALSE;
    }
    return S_OK;
  });
}

/// Drops the entry of the lower-cased key; S_OK, also when there is none. Takes
/// NetCDFAccessLock.
HRESULT NetCDFWorkspace::RemoveView(BSTR key) {
  return Boundary([&]() -> HRESULT {
    const std::u16string lowered = qm::ToLowerAscii(BstrView(key));
    CriticalSectionLock lock(NetCDFAccessLock);
    view_cache_.Remove(lowered);
    return S_OK;
  });
}

void NetCDFWorkspace::RemoveViewOf(const std::u16string& key, const Unknown* object) noexcept {
  CriticalSectionLock lock(NetCDFAccessLock);
  // The key is the one this object was listed under, lower-cased already.
  view_cache_.RemoveIfListed(key, object);
}

namespace {

// The variable text of a raster view: the variable and the extent mode.
VariableText VariableTextOf(IMDRasterDatasetViewImpl* raster_impl) {
  qm::BString text;
  if (FAILED(raster_impl->get_VariableText(text.put()))) return {};
  return ParseVariableText(text.view());
}

// The cache key of a raster view (lower-cased): the view name, and what the view name leaves
// out but still makes another dataset: the view envelope, the extent mode, and for an address
// whose view name comes from its constraint the variable and role dimensions.
std::u16string RasterViewKey(const std::u16string& view_name, const RasterViewFields& fields,
                             IMDRasterDatasetViewImpl* raster_impl, const VariableText& variable_text,
                             bool constrained) {
  std::u16string key = view_name;
  ComPtr<IUnknown> object;
  if (raster_impl && SUCCEEDED(raster_impl->get_ViewObject(object.put())) && object) {
    if (const auto envelope = object.As<IEnvelope>()) {
      double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
      if (SUCCEEDED(envelope->QueryCoords(&xmin, &ymin, &xmax, &ymax)))
        key += kKeySeparator + (u"envelope=" + platform::FormatShortest(xmin) + u"," + platform::FormatShortest(ymin) +
                                u"," + platform::FormatShortest(xmax) + u"," + platform::FormatShortest(ymax));
    }
  }
  if (variable_text.extent_mode != 0)
    key += kKeySeparator + (u"mode=" + qm::Utf8ToUtf16(std::to_string(variable_text.extent_mode)));
  if (constrained)
    key += kKeySeparator + (u"view=" + fields.variable + u"," + fields.x_name + u"," + fields.y_name + u"," +
                            fields.band_dimension);
  return qm::ToLowerAscii(key);
}

// A new raster dataset of the view, set up under RasterOpenLock (held for this call). E_FAIL
// for a view without the module's view interface; the set-up's code. `made` is the dataset
// only on success; a failed one is never listed.
HRESULT SetUpRasterView(NetCDFWorkspace& workspace, BSTR name, IMDDatasetView* view, const RasterViewFields& fields,
                        IMDRasterDatasetViewImpl* raster_impl, const VariableText& variable_text,
                        const std::u16string& key, ComPtr<NetCDFRasterDataset>& made) {
  ComPtr<NetCDFRasterDataset> dataset = MakeInternal<NetCDFRasterDataset>();
  CriticalSectionLock open(RasterOpenLock);
  if (raster_impl == nullptr) return E_FAIL;
  // The view: variable and extent mode, roles, y direction, envelope and selections.
  RasterViewDefinition definition;
  definition.variable = variable_text.variable;
  definition.extent_mode = variable_text.extent_mode;
  definition.x_name = fields.x_name;
  definition.y_name = fields.y_name;
  definition.band_dimension = fields.band_dimension;
  ComPtr<INetCDFUtilImpl> util;
  if (SUCCEEDED(CreateNetCDFUtil(util))) {
    qm::BString y_name(definition.y_name.view());
    // A failure leaves the flag as the utility sets it (an unknown y axis counts as increasing).
    (void)util->IsAxisIncreasing(static_cast<INetCDFWorkspace*>(&workspace), y_name.get(), &definition.view_flag);
  }
  util.reset();
  ComPtr<IUnknown> object;
  if (SUCCEEDED(raster_impl->get_ViewObject(object.put())) && object) definition.view_envelope = object.As<IEnvelope>();
  ThrowIfFailed(view->GetSelectedDimensionNames(definition.selection_names.put()));
  ThrowIfFailed(view->GetSelectedIndices(definition.selection_indices.put()));

  // The variable's first no-data value, every band's no-data value once it is set up.
  qm::BString variable(definition.variable.view());
  qm::Variant missing, fill;
  VARIANT_BOOL missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE;
  (void)workspace.GetMissingValues(variable.get(), &missing, &fill, &missing_valid, &fill_valid);  // empty when absent

  // Name, key and the set-up.
  definition.name = qm::String::FromBstr(name);
  definition.view_key = key;
  dataset->SetView(static_cast<INetCDFWorkspace*>(&workspace), std::move(definition));
  const HRESULT set_up = dataset->InitializeRasterDataset();
  if (FAILED(set_up)) return set_up;
  dataset->SetBandNoData(missing);
  made = std::move(dataset);
  return S_OK;
}

}  // namespace

// ---- OpenView ---------------------------------------------------------------------------------

/// The dataset of a view: the cached one while it lives, else a new one of the view's kind set
/// up from the view. Holds NetCDFAccessLock for the whole call, RasterOpenLock around a raster's
/// set-up. E_FAIL for a null view, a view of no kind, a raster view without the module's view
/// interface; E_POINTER for a null result; the connect's, the set-up's or the cache's code;
/// E_NOTIMPL for feature-class views. A table view is built by OpenTableView. The caller owns the dataset; it is null after
/// every failure.
HRESULT NetCDFWorkspace::OpenView(BSTR name, IMDDatasetView* view, IDataset** dataset) {
  return Boundary([&]() -> HRESULT {
    CriticalSectionLock lock(NetCDFAccessLock);
    if (dataset != nullptr) *dataset = nullptr;  // also when the view is missing
    if (view == nullptr) return E_FAIL;
    InitOut(dataset);
    const HRESULT connected = EnsureConnected();
    if (FAILED(connected)) return connected;

    const auto raster = QueryAs<IMDRasterDatasetView>(view);
    const auto raster_impl = QueryAs<IMDRasterDatasetViewImpl>(view);
    const auto feature = QueryAs<IMDFeatureClassView>(view);
    const auto table = QueryAs<IMDTableView>(view);

    qm::BString built;
    (void)BuildViewName(view, name, built.put());  // never fails; a missing part is left out
    const std::u16string view_name = qm::ToLowerAscii(built.view());

    // The cache key: the view name, and what the view name leaves out of a raster view but
    // still makes another dataset (the extent mode, the view envelope, and for an address
    // whose view name comes from its constraint the variable and role dimensions).
    std::u16string key = view_name;
    VariableText variable_text;
    RasterViewFields raster_fields;
    if (!raster && feature) {
      VARIANT_BOOL constrained = VARIANT_FALSE;
      HasUrlConstraint(&constrained);
      key = FeatureViewKey(view_name, feature.get(), constrained == VARIANT_TRUE);
    }
    if (raster) {
      if (raster_impl) variable_text = VariableTextOf(raster_impl.get());
      (void)ReadRasterView(raster.get(), raster_fields);  // a field whose getter fails stays empty
      VARIANT_BOOL constrained = VARIANT_FALSE;
      HasUrlConstraint(&constrained);
      key = RasterViewKey(key, raster_fields, raster_impl.get(), variable_text, constrained == VARIANT_TRUE);
    } else if (table) {
      // A table view can have the view name of a raster view; for an address the view name
      // names only its variable.
      key += kKeySeparator + std::u16string(u"kind=table");
      VARIANT_BOOL constrained = VARIANT_FALSE;
      HasUrlConstraint(&constrained);
      if (constrained == VARIANT_TRUE) key += kKeySeparator + TableViewText(table.get());
      key = qm::ToLowerAscii(key);
    }

    if (ComPtr<IDataset> cached = view_cache_.Find(key)) {
      *dataset = cached.Detach();
      return S_OK;
    }
    {
      StateLock state(state_mutex_);
      view_name_ = view_name;
    }
    if (raster) {
      ComPtr<NetCDFRasterDataset> made;
      const HRESULT set_up =
          SetUpRasterView(*this, name, view, raster_fields, raster_impl.get(), variable_text, key, made);
      if (FAILED(set_up)) return set_up;

      // Listed, and handed out with the construction's reference.
      HRESULT listed = S_OK;
      auto* as_dataset = static_cast<IDataset*>(made.get());
      try {
        (void)view_cache_.Add(key, as_dataset, made.get());  // OpenView found no live entry under the lock
      } catch (const std::bad_alloc&) {
        listed = S_FALSE;
      }
      as_dataset->AddRef();
      *dataset = as_dataset;
      return listed;
    }
    if (feature) {
      OpenedFeatureView opened;
      const HRESULT set_up = OpenFeatureView(static_cast<INetCDFWorkspace*>(this), view, feature.get(),
                                             qm::String::FromBstr(name).str(), key, opened);
      if (FAILED(set_up)) return set_up;
      HRESULT listed = S_OK;
      try {
        (void)view_cache_.Add(key, opened.dataset.get(), opened.object);  // OpenView found no live entry under the lock
      } catch (const std::bad_alloc&) {
        listed = S_FALSE;
      }
      *dataset = opened.dataset.Detach();
      return listed;
    }
    if (table) return OpenTableView(static_cast<INetCDFWorkspace*>(this), name, view, key, dataset);
    return E_FAIL;
  });
}

// ---- OpenDefaultView --------------------------------------------------------------------------

namespace {

// A new name of the default view's kind filled from the default variable and its roles, as its
// IMDDatasetView; null for a kind without a default view or roles too few for it.
ComPtr<IMDDatasetView> DefaultViewName(LONG kind, BSTR variable, IStringArray* roles) {
  const std::vector<std::u16string> role_names = NameListElements(roles);
  if (kind == kRasterView) {
    if (role_names.size() < 3) return nullptr;
    ComPtr<IMDRasterDatasetView> raster;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_NetCDFRasterDatasetName, raster.put()));
    if (!raster) return nullptr;
    ThrowIfFailed(raster->put_Variable(variable));
    ThrowIfFailed(raster->put_XDimension(qm::BString(role_names[0]).get()));
    ThrowIfFailed(raster->put_YDimension(qm::BString(role_names[1]).get()));
    ThrowIfFailed(raster->put_BandDimension(qm::BString(role_names[2]).get()));
    return raster.As<IMDDatasetView>();
  }
  if (kind != kFeatureView && kind != kTableView) return nullptr;
  ComPtr<IStringArray> variables = NewNameList();
  AddName(variables.get(), BstrView(variable));
  if (kind == kFeatureView) {
    if (role_names.size() < 2) return nullptr;
    ComPtr<IMDFeatureClassView> features;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_NetCDFFeatureClassName, features.put()));
    if (!features) return nullptr;
    ThrowIfFailed(features->put_Variables(variables.get()));
    ThrowIfFailed(features->put_XName(qm::BString(role_names[0]).get()));
    ThrowIfFailed(features->put_YName(qm::BString(role_names[1]).get()));
    return features.As<IMDDatasetView>();
  }
  ComPtr<IMDTableView> table;
  ThrowIfFailed(qm::QmCreateInstance(CLSID_NetCDFTableName, table.put()));
  if (!table) return nullptr;
  ThrowIfFailed(table->put_Variables(variables.get()));
  ThrowIfFailed(table->put_RowDimensions(roles));
  return table.As<IMDDatasetView>();
}

}  // namespace

/// Opens the default view of a kind as the view "<variable>_View": kind 1, the first variable
/// that suits a raster, its x and y, and index 0 of every other dimension; kind 2, the first
/// variable that suits points, its X and Y coordinates and index 0 of each of its coordinate
/// variables; kind 3, the first variable with dimensions, one row per index combination of
/// them. E_POINTER; E_FAIL when no variable suits or the kind is unknown; otherwise
/// OpenView's answer.
HRESULT NetCDFWorkspace::OpenDefaultView(LONG kind, IDataset** dataset) {
  return Boundary([&]() -> HRESULT {
    InitOut(dataset);
    if (kind != kRasterView && kind != kFeatureView && kind != kTableView) return E_FAIL;
    qm::BString variable;
    ComPtr<IStringArray> roles, others;
    if (FAILED(FindDefaultVariable(kind, variable.put(), roles.put(), others.put())) || !roles) return E_FAIL;
    const ComPtr<IMDDatasetView> view = DefaultViewName(kind, variable.get(), roles.get());
    if (!view) return E_FAIL;

    ComPtr<IName> own_name;
    ThrowIfFailed(get_FullName(own_name.put()));
    const auto workspace_name = own_name.As<IWorkspaceName>();
    const auto dataset_name = view.As<IDatasetName>();
    if (!workspace_name || !dataset_name) return E_FAIL;
    ThrowIfFailed(dataset_name->putref_WorkspaceName(workspace_name.get()));

    // A table view has no others (null), so it selects nothing.
    for (const std::u16string& other : NameListElements(others.get()))
      ThrowIfFailed(view->SelectDimensionIndex(qm::BString(other).get(), 0));
    qm::BString view_name(std::u16string(variable.view()) + u"_View");
    return OpenView(view_name.get(), view.get(), dataset);
  });
}

}  // namespace vexo
