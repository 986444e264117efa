// MDViewDefinition: what the three name classes share of a view definition (view name, name
// string, category, workspace name and the dimension selections) and the nine operations of
// IMDDatasetView over it. `Selections` is SelectionList (feature-class and table names) or
// SelectionMap (the raster name). The owner class gives, through two members:
//   qm::String FreeDimensionsVariable() - the variable whose dimensions GetFreeDimensions lists;
//   auto RoleTest()                      - a callable telling whether a dimension has a role.
// Every operation that needs the workspace opens it anew through the workspace name and
// releases it before it returns; the name objects take no lock of their own.
#pragma once

#include <optional>

#include "com/com_ptr.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/workspace.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/unknown.h"
#include "views/dimension_selection.h"
#include "server/host_lists.h"

namespace vexo {

template <class Owner, class Selections>
class MDViewDefinition : public Exposed<Owner, IMDDatasetView> {
 public:
  /// Selects the index at which the dimension's coordinate variable holds `value`: the
  /// result of SelectDimensionIndex; E_FAIL when the value is not found (nothing changes);
  /// E_FAIL without a workspace.
  HRESULT SelectDimensionValue(BSTR dimension, VARIANT value) override {
    return Boundary([&]() -> HRESULT {
      ComPtr<INetCDFWorkspace> workspace;
      const HRESULT opened = OpenNetCDFWorkspace(workspace.put());
      if (FAILED(opened)) return opened;
      qm::Variant copy(value);  // the caller's VARIANT is never changed
      LONG index = -1;
      if (FAILED(workspace->GetValueIndex(dimension, &copy, &index))) return E_FAIL;
      workspace.reset();
      return static_cast<IMDDatasetView*>(this)->SelectDimensionIndex(dimension, index);
    });
  }

  /// Selects `index`, clamped into the dimension (at 0 only when its size cannot be had), and
  /// replaces an earlier selection of the dimension. E_FAIL for an empty name or without a
  /// workspace; nothing changes then.
  HRESULT SelectDimensionIndex(BSTR dimension, LONG index) override {
    return Boundary([&]() -> HRESULT {
      if (BstrView(dimension).empty()) return E_FAIL;
      ComPtr<INetCDFWorkspace> workspace;
      const HRESULT opened = OpenNetCDFWorkspace(workspace.put());
      if (FAILED(opened)) return opened;
      ULONG size = 0;
      std::optional<int64_t> known;
      if (SUCCEEDED(workspace->GetSize(dimension, &size))) known = size;
      selections_.Set(BstrView(dimension), static_cast<LONG>(Selections::Clamp(index, known)));
      return S_OK;
    });
  }

  /// The coordinate value at the selected index (GetValue's answer; E_FAIL for a dimension
  /// without a selection); E_POINTER; E_FAIL without a workspace. The caller owns the value.
  HRESULT GetSelectedValue(BSTR dimension, VARIANT* value) override {
    return Boundary([&]() -> HRESULT {
      CheckOut(value);
      VariantInit(value);
      const LONG index = selections_.Find(BstrView(dimension)).value_or(-1);
      ComPtr<INetCDFWorkspace> workspace;
      const HRESULT opened = OpenNetCDFWorkspace(workspace.put());
      if (FAILED(opened)) return opened;
      return workspace->GetValue(index, dimension, value);
    });
  }

  /// The selected index, -1 when the dimension has none; S_OK, E_POINTER.
  HRESULT GetSelectedIndex(BSTR dimension, LONG* index) override {
    return Boundary([&]() -> HRESULT {
      CheckOut(index);
      *index = selections_.Find(BstrView(dimension)).value_or(-1);
      return S_OK;
    });
  }

  /// The selected dimensions in storage order, in a new string array the caller owns;
  /// E_POINTER, or the failure of creating the array.
  HRESULT GetSelectedDimensionNames(IStringArray** names) override {
    return Boundary([&]() -> HRESULT {
      InitOut(names);
      ComPtr<IStringArray> list = NewNameList();
      selections_.ForEach([&](std::u16string_view name, LONG) { AddName(list.get(), name); });
      return HandOutAs(list, names);
    });
  }

  /// The value of every selection whose GetValue succeeds, in storage order (so it may be
  /// shorter than the selections); E_POINTER; E_FAIL without a workspace.
  HRESULT GetSelectedValues(IVariantArray** values) override {
    return Boundary([&]() -> HRESULT {
      InitOut(values);
      ComPtr<INetCDFWorkspace> workspace;
      const HRESULT opened = OpenNetCDFWorkspace(workspace.put());
      if (FAILED(opened)) return opened;
      ComPtr<IVariantArray> list = NewVariantArray();
      selections_.ForEach([&](std::u16string_view name, LONG index) {
        qm::BString dimension(name);
        qm::Variant value;
        if (SUCCEEDED(workspace->GetValue(index, dimension.get(), &value))) ThrowIfFailed(list->Add(value));
      });
      return HandOutAs(list, values);
    });
  }

  /// The selected indices in storage order, in a new long array the caller owns.
  HRESULT GetSelectedIndices(ILongArray** indices) override {
    return Boundary([&]() -> HRESULT {
      InitOut(indices);
      ComPtr<ILongArray> list = NewLongArray();
      selections_.ForEach([&](std::u16string_view, LONG index) { ThrowIfFailed(list->Add(index)); });
      return HandOutAs(list, indices);
    });
  }

  /// Drops every selection; S_OK.
  HRESULT ClearSelections() override {
    selections_.Clear();
    return S_OK;
  }

  /// The dimensions of the view's variable that have no role, in the variable's order
  /// (selected ones included); E_POINTER; E_FAIL without a workspace or when the variable's
  /// dimensions cannot be had.
  HRESULT GetFreeDimensions(IStringArray** names) override {
    return Boundary([&]() -> HRESULT {
      InitOut(names);
      ComPtr<INetCDFWorkspace> workspace;
      const HRESULT opened = OpenNetCDFWorkspace(workspace.put());
      if (FAILED(opened)) return opened;
      Owner& owner = *static_cast<Owner*>(this);
      qm::BString variable(owner.FreeDimensionsVariable().view());
      ComPtr<IStringArray> dimensions;
      if (FAILED(workspace->GetVariableDimensions(variable.get(), dimensions.put())) || !dimensions) return E_FAIL;
      auto has_role = owner.RoleTest();
      ComPtr<IStringArray> free = NewNameList();
      for (const std::u16string& dimension : NameListElements(dimensions.get()))
        if (!has_role(dimension)) AddName(free.get(), dimension);
      return HandOutAs(free, names);
    });
  }

 protected:
  MDViewDefinition() = default;
  ~MDViewDefinition() = default;

  /// The view's workspace: its workspace name opened through IName. E_POINTER; E_FAIL when no
  /// workspace name is stored, when it does not open or opens to no netCDF workspace (the
  /// out pointer is then null).
  HRESULT OpenNetCDFWorkspace(INetCDFWorkspace** workspace) {
    return Boundary([&]() -> HRESULT {
      InitOut(workspace);
      if (!workspace_name_) return E_FAIL;
      const ComPtr<IName> name = workspace_name_.template As<IName>();
      ComPtr<IUnknown> opened;
      if (!name || FAILED(name->OpenDataset(opened.put())) || !opened) return E_FAIL;
      if (FAILED(opened->QueryInterface(INetCDFWorkspace::iid, reinterpret_cast<void**>(workspace))) ||
          *workspace == nullptr) {
        *workspace = nullptr;
        return E_FAIL;
      }
      return S_OK;
    });
  }

  /// The open operation of the name classes: the workspace's dataset of the class's dataset
  /// interface `dataset_iid` when its (always empty) list holds one, else the workspace's
  /// OpenView of this view; the workspace is disconnected afterwards whatever the outcome.
  /// E_POINTER; E_FAIL without a workspace; otherwise the code of OpenView (or of a failing
  /// dataset enumeration). The caller owns the dataset.
  HRESULT OpenViewDataset(REFIID dataset_iid, IUnknown** dataset) {
    return Boundary([&]() -> HRESULT {
      InitOut(dataset);
      ComPtr<INetCDFWorkspace> workspace;
      const HRESULT opened = OpenNetCDFWorkspace(workspace.put());
      if (FAILED(opened)) return opened;
      // Disconnects on every path: the opened dataset reconnects its workspace on demand.
      struct Disconnect {
        ComPtr<IWorkspaceConnection> connection;
        ~Disconnect() {
          if (connection) connection->Disconnect();
        }
      } disconnect{workspace.template As<IWorkspaceConnection>()};

      ComPtr<IUnknown> found;
      if (const auto host_workspace = workspace.template As<IWorkspace>()) {
        ComPtr<IEnumDataset> datasets;
        if (SUCCEEDED(host_workspace->get_Datasets(kListedDatasetType, datasets.put())) && datasets) {
          datasets->Reset();
          ComPtr<IDataset> first;
          const HRESULT next = datasets->Next(first.put());
          if (FAILED(next)) return next;
          ComPtr<IUnknown> of_class;
          if (first && SUCCEEDED(first->QueryInterface(dataset_iid, of_class.put_void())) && of_class)
            found = QueryAs<IUnknown>(first.get());
        }
      }
      HRESULT hr = S_OK;
      if (!found) {
        const auto md_workspace = workspace.template As<IMDWorkspace>();
        if (!md_workspace) return E_FAIL;
        ComPtr<IDataset> view;
        qm::BString name(view_name_.view());
        hr = md_workspace->OpenView(name.get(), static_cast<IMDDatasetView*>(this), view.put());
        if (SUCCEEDED(hr) && view) found = view.template As<IUnknown>();
      }
      if (FAILED(hr) || !found) return hr;
      *dataset = found.Detach();
      return hr;
    });
  }

  qm::String view_name_;    // the name handed to OpenView
  qm::String name_string_;  // IName's text
  qm::String category_;
  ComPtr<IWorkspaceName> workspace_name_;
  Selections selections_;

 private:
  // The dataset type whose list the open operation asks for first.
  static constexpr LONG kListedDatasetType = 10;
};

}  // namespace vexo
