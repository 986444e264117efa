// Helpers of the view tests: a workspace opened through the host's factory (so that the names'
// workspace names open that very workspace again), its workspace name, raster names,
// feature-class and table names over it, and the selections of a view as texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "com/object.h"
#include "host/arrays.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "nimbara/testing.h"
#include "qmbase/create_instance.h"
#include "support/test_support.h"
#include "workspace/list_helpers.h"

namespace nimbara::test {

/// A workspace kept open for a test and the workspace name that opens it again.
struct OpenedFile {
  ComPtr<IWorkspace> workspace;
  ComPtr<IWorkspaceName> name;
  ComPtr<INetCDFWorkspace> queries;
  ComPtr<INetCDFWorkspaceImpl> impl;
};

inline OpenedFile OpenThroughFactory(const std::u16string& database) {
  OpenedFile opened;
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put()), S_OK);
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PropertySet, properties.put()), S_OK);
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(database));
  EXPECT_EQ(factory->Open(properties.get(), opened.workspace.put()), S_OK);
  if (!opened.workspace) return opened;
  ComPtr<IName> full;
  EXPECT_EQ(QueryAs<IDataset>(opened.workspace.get())->get_FullName(full.put()), S_OK);
  opened.name = full.As<IWorkspaceName>();
  opened.queries = opened.workspace.As<INetCDFWorkspace>();
  opened.impl = opened.workspace.As<INetCDFWorkspaceImpl>();
  return opened;
}

inline OpenedFile OpenThroughFactory(const fs::path& path) { return OpenThroughFactory(qm::Utf8ToUtf16(path.string())); }

/// A new raster name created by class id, with these texts (the workspace name may be null).
inline ComPtr<IMDRasterDatasetView> RasterName(IWorkspaceName* workspace, const std::u16string& variable,
                                              const std::u16string& x, const std::u16string& y,
                                              const std::u16string& band = u"") {
  ComPtr<IMDRasterDatasetView> raster;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_NetCDFRasterDatasetName, raster.put()), S_OK);
  if (!raster) return raster;
  raster->put_Variable(Bstr(variable).get());
  raster->put_XDimension(Bstr(x).get());
  raster->put_YDimension(Bstr(y).get());
  raster->put_BandDimension(Bstr(band).get());
  if (workspace) QueryAs<IDatasetName>(raster.get())->putref_WorkspaceName(workspace);
  return raster;
}

/// A new name of the kinds that keep selections in a list (2 feature class, 3 table) over the
/// workspace of `workspace` (which may be null), as its IMDDatasetView.
inline ComPtr<IMDDatasetView> ListView(LONG kind, IWorkspaceName* workspace) {
  ComPtr<IMDDatasetView> view;
  EXPECT_EQ(qm::QmCreateInstance(kind == 2 ? CLSID_NetCDFFeatureClassName : CLSID_NetCDFTableName, view.put()), S_OK);
  if (view && workspace) QueryAs<IDatasetName>(view.get())->putref_WorkspaceName(workspace);
  return view;
}

inline ComPtr<IStringArray> StringList(const std::vector<std::u16string>& texts) {
  ComPtr<IStringArray> list;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_StringArray, list.put()), S_OK);
  for (const auto& text : texts) list->Add(Bstr(text).get());
  return list;
}

inline std::vector<LONG> Longs(ILongArray* list) {
  std::vector<LONG> out;
  LONG count = 0;
  if (list == nullptr || FAILED(list->get_Count(&count))) return out;
  for (LONG i = 0; i < count; ++i) {
    LONG value = 0;
    list->get_Element(i, &value);
    out.push_back(value);
  }
  return out;
}

/// The selected names and indices of a view, as "name=index" texts in the view's order.
inline std::vector<std::string> Selections(IMDDatasetView* view) {
  ComPtr<IStringArray> names;
  ComPtr<ILongArray> indices;
  EXPECT_EQ(view->GetSelectedDimensionNames(names.put()), S_OK);
  EXPECT_EQ(view->GetSelectedIndices(indices.put()), S_OK);
  const std::vector<std::string> n = Names(names.get());
  const std::vector<LONG> i = Longs(indices.get());
  EXPECT_EQ(n.size(), i.size());
  std::vector<std::string> out;
  for (size_t k = 0; k < n.size() && k < i.size(); ++k) out.push_back(n[k] + "=" + std::to_string(i[k]));
  return out;
}

/// A view that is none of the three kinds: it hands out fixed selections (name, index) and
/// answers E_NOTIMPL to everything else.
class BareView final : public platform::Object<IMDDatasetView> {
 public:
  explicit BareView(std::vector<std::pair<std::u16string, LONG>> selections = {})
      : selections_(std::move(selections)) {}
  HRESULT SelectDimensionValue(BSTR, VARIANT) override { return E_NOTIMPL; }
  HRESULT SelectDimensionIndex(BSTR, LONG) override { return E_NOTIMPL; }
  HRESULT GetSelectedValue(BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetSelectedIndex(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT GetSelectedDimensionNames(IStringArray** names) override {
    std::vector<std::u16string> texts;
    for (const auto& selection : selections_) texts.push_back(selection.first);
    *names = StringList(texts).Detach();
    return S_OK;
  }
  HRESULT GetSelectedValues(IVariantArray**) override { return E_NOTIMPL; }
  HRESULT GetSelectedIndices(ILongArray** indices) override {
    if (FAILED(qm::QmCreateInstance(CLSID_LongArray, indices))) return E_FAIL;
    for (const auto& selection : selections_) (*indices)->Add(selection.second);
    return S_OK;
  }
  HRESULT ClearSelections() override { return E_NOTIMPL; }
  HRESULT GetFreeDimensions(IStringArray**) override { return E_NOTIMPL; }

 private:
  std::vector<std::pair<std::u16string, LONG>> selections_;
};

}  // namespace nimbara::test
