// Test builds only: a view over the list storage of selections, as the feature-class and table
// names keep them, so that the view definition's list rules are tested before those names.
#ifdef NIMBARA_TEST_API

#include "host/md_views.h"
#include "nimbara/testing.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "views/md_view_definition.h"

namespace vexo {
namespace {

// Implements a view object that stands in for either a feature-class view or a table view, with
// the kind fixed at construction. The dimension selections and the nine view operations come from
// the base MDViewDefinition. This class adds the variable and row-dimension lists and the four
// coordinate names, and GetFreeDimensions calls back into FreeDimensionsVariable and RoleTest to
// read them. The factory at the end hands the object out as IMDDatasetView, from which a caller
// queries the interface of its kind.
constexpr LONG kFeatureView = 2;

HRESULT GiveText(const qm::String& text, BSTR* out) {
  InitOut(out);
  *out = text.AllocBstr();
  return *out ? S_OK : E_OUTOFMEMORY;
}

class ListPolicyView final : public Unknown,
                             public MDViewDefinition<ListPolicyView, SelectionList>,
                             public Exposed<ListPolicyView, IMDFeatureClassView>,
                             public Exposed<ListPolicyView, IMDTableView> {
 public:
  ListPolicyView(IUnknown* outer, LONG kind, IWorkspaceName* workspace_name) : Unknown(outer), kind_(kind) {
    // Assigned in the body because the member belongs to the base template, which an initializer
    // list here cannot reach. With a null name, every operation that opens the workspace answers
    // E_FAIL.
    workspace_name_ = ComPtr<IWorkspaceName>(workspace_name);
  }

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (iid == IMDDatasetView::iid) return Hand(static_cast<IMDDatasetView*>(this), ppv);
    // The class implements both view interfaces but admits to only one: kind 2 answers
    // IMDFeatureClassView, and every other kind answers IMDTableView.
    if (kind_ == kFeatureView && iid == IMDFeatureClassView::iid)
      return Hand(static_cast<IMDFeatureClassView*>(this), ppv);
    if (kind_ != kFeatureView && iid == IMDTableView::iid) return Hand(static_cast<IMDTableView*>(this), ppv);
    return Unknown::InternalQueryInterface(iid, ppv);
  }

  // IMDFeatureClassView and IMDTableView
  HRESULT get_Variables(IStringArray** variables) override { return variables_.CopyTo(variables); }
  HRESULT put_Variables(IStringArray* variables) override {
    // Holds a reference to the caller's array, not a copy, so elements the caller adds later are
    // seen by the next GetFreeDimensions.
    variables_ = ComPtr<IStringArray>(variables);
    return S_OK;
  }
  HRESULT get_RowDimensions(IStringArray** dimensions) override { return rows_.CopyTo(dimensions); }
  HRESULT put_RowDimensions(IStringArray* dimensions) override {
    rows_ = ComPtr<IStringArray>(dimensions);
    return S_OK;
  }
  HRESULT get_XName(BSTR* name) override { return Boundary([&] { return GiveText(x_, name); }); }
  HRESULT put_XName(BSTR name) override { return Set(name, x_); }
  HRESULT get_YName(BSTR* name) override { return Boundary([&] { return GiveText(y_, name); }); }
  HRESULT put_YName(BSTR name) override { return Set(name, y_); }
  HRESULT get_ZName(BSTR* name) override { return Boundary([&] { return GiveText(z_, name); }); }
  HRESULT put_ZName(BSTR name) override { return Set(name, z_); }
  HRESULT get_MName(BSTR* name) override { return Boundary([&] { return GiveText(m_, name); }); }
  HRESULT put_MName(BSTR name) override { return Set(name, m_); }

  // For the view definition: the first variable counts, and a dimension has a role when it is
  // a row dimension or, in a feature-class view, one of the coordinate names.
  qm::String FreeDimensionsVariable() const {
    const std::vector<std::u16string> variables = NameListElements(variables_.get());
    return variables.empty() ? qm::String() : qm::String(variables.front());
  }
  // With kind 2, x_ "lon" and row dimension "time", a variable over time, lat, lon leaves only lat
  // free; as a table view it leaves lat and lon, because the coordinate names are then ignored.
  auto RoleTest() const {
    ComPtr<INetCDFUtilImpl> util;
    ThrowIfFailed(CreateNetCDFUtil(util));
    // The utility is captured by value so it outlives this method, while the view is captured as a
    // bare pointer: the callable must not outlast the view.
    return [this, util](std::u16string_view dimension) {
      if (kind_ == kFeatureView) {
        for (const qm::String* name : {&x_, &y_, &z_, &m_})
          if (name->EqualsNoCase(dimension)) return true;
      }
      qm::BString text(dimension);
      VARIANT_BOOL found = VARIANT_FALSE;
      // A failed lookup throws instead of counting as no role; the Boundary in GetFreeDimensions
      // turns it into that call's result.
      ThrowIfFailed(util->FindFieldIndex(text.get(), rows_.get(), &found));
      return found == VARIANT_TRUE;
    };
  }

 private:
  // Private, so the object ends only through its reference count.
  ~ListPolicyView() override = default;

  static HRESULT Set(BSTR text, qm::String& into) {
    return Boundary([&]() -> HRESULT {
      into = qm::String::FromBstr(text);
      return S_OK;
    });
  }

  LONG kind_;
  ComPtr<IStringArray> variables_;
  ComPtr<IStringArray> rows_;
  qm::String x_, y_, z_, m_;
};

}  // namespace
}  // namespace vexo

namespace vexo::testing {
IMDDatasetView* CreateListPolicyView(LONG kind, IWorkspaceName* workspace_name) {
  try {
    auto view = MakeInternal<ListPolicyView>(kind, workspace_name);
    IMDDatasetView* out = nullptr;
    // This query takes the reference the caller receives and must release; the local pointer drops
    // its own on return.
    view->NonDelegatingUnknown()->QueryInterface(IMDDatasetView::iid, reinterpret_cast<void**>(&out));
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
}  // namespace vexo::testing

#endif  // NIMBARA_TEST_API
