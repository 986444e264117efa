// RecordViewName: what the feature-class and table names share beyond the view definition:
// IName, IDatasetName, IMetadata and IMetadataEdit, IDocumentVersionSupport, IPersistStream but
// for the record itself (Load and Save stay with the owner), the variables and row dimensions,
// and the interfaces the owner's query answers. The owner gives `kDatasetIid`, the interface
// OpenDataset asks of the opened view, and `kDatasetType`, its dataset type.
#pragma once

#include <vector>

#include "com/com_ptr.h"
#include "host/md_views.h"
#include "host/metadata.h"
#include "host/names.h"
#include "host/persist.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/unknown.h"
#include "views/dimension_selection.h"
#include "views/md_view_definition.h"
#include "views/name_stream.h"

namespace vexo {

inline HRESULT GiveLong(LONG value, LONG* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

template <class Owner>
class RecordViewName : public Exposed<Owner, IName>,
                       public Exposed<Owner, IDatasetName>,
                       public MDViewDefinition<Owner, SelectionList>,
                       public Exposed<Owner, IMetadata>,
                       public Exposed<Owner, IMetadataEdit>,
                       public Exposed<Owner, IPersistStream>,
                       public Exposed<Owner, IDocumentVersionSupport> {
 public:
  // ---- IName ----
  /// E_POINTER for a null text.
  HRESULT put_NameString(BSTR text) override {
    if (text == nullptr) return E_POINTER;
    return Boundary([&] { return TakeNameText(text, this->name_string_); });
  }
  /// The name string; S_OK and a null string when it is empty; E_POINTER.
  HRESULT get_NameString(BSTR* text) override {
    return Boundary([&]() -> HRESULT {
      InitOut(text);
      if (this->name_string_.IsEmpty()) return S_OK;
      return GiveNameText(this->name_string_, text);
    });
  }
  /// The dataset of the view, through the workspace's OpenView; the workspace is disconnected
  /// afterwards. E_POINTER; E_FAIL without a workspace; otherwise OpenView's code.
  HRESULT OpenDataset(IUnknown** dataset) override { return this->OpenViewDataset(Owner::kDatasetIid, dataset); }

  // ---- IDatasetName ----
  HRESULT get_Name(BSTR* name) override {
    return Boundary([&] { return GiveNameText(this->view_name_, name); });
  }
  HRESULT put_Name(BSTR name) override {
    return Boundary([&] { return TakeNameText(name, this->view_name_); });
  }
  /// The owner's dataset type; E_POINTER.
  HRESULT get_Type(LONG* type) override { return GiveLong(Owner::kDatasetType, type); }
  HRESULT get_Category(BSTR* category) override {
    return Boundary([&] { return GiveNameText(this->category_, category); });
  }
  HRESULT put_Category(BSTR category) override {
    return Boundary([&] { return TakeNameText(category, this->category_); });
  }
  /// The stored workspace name with one more reference (null when none); S_OK, E_POINTER.
  HRESULT get_WorkspaceName(IWorkspaceName** name) override {
    if (name == nullptr) return E_POINTER;
    *name = ComPtr<IWorkspaceName>(this->workspace_name_).Detach();
    return S_OK;
  }
  /// Keeps a reference (null forgets the kept one); S_OK.
  HRESULT putref_WorkspaceName(IWorkspaceName* name) override {
    this->workspace_name_ = ComPtr<IWorkspaceName>(name);
    return S_OK;
  }
  HRESULT get_SubsetNames(IEnumDatasetName**) override { return E_NOTIMPL; }

  // ---- IMetadata, IMetadataEdit ----
  /// No metadata: E_NOTIMPL with a null set; E_POINTER.
  HRESULT get_Metadata(IPropertySet** metadata) override {
    if (metadata == nullptr) return E_POINTER;
    *metadata = nullptr;
    return E_NOTIMPL;
  }
  HRESULT put_Metadata(IPropertySet*) override { return E_NOTIMPL; }
  HRESULT Synchronize(LONG, LONG) override { return E_NOTIMPL; }
  /// VARIANT_FALSE; E_POINTER.
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override {
    if (can == nullptr) return E_POINTER;
    *can = VARIANT_FALSE;
    return S_OK;
  }

  // ---- IPersistStream, but for the record ----
  HRESULT IsDirty() override { return S_OK; }
  /// Writes 0 (no bound is known); E_POINTER.
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
    if (size == nullptr) return E_POINTER;
    size->QuadPart = 0;
    return S_OK;
  }

  // ---- IDocumentVersionSupport ----
  /// VARIANT_TRUE from document version 2 on; E_POINTER.
  HRESULT SupportsDocumentVersion(LONG version, VARIANT_BOOL* supported) override {
    if (supported == nullptr) return E_POINTER;
    *supported = version >= kFirstSupportedDocumentVersion ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  /// No conversion is offered: a null object and S_OK; E_POINTER.
  HRESULT GetSupportedObject(LONG, IUnknown** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    return S_OK;
  }

  // ---- for the view definition ----
  /// GetFreeDimensions lists the dimensions of the first variable (none without variables).
  qm::String FreeDimensionsVariable() const {
    const std::vector<std::u16string> variables = NameListElements(variables_.get());
    return variables.empty() ? qm::String() : qm::String(variables.front());
  }

 protected:
  RecordViewName() = default;
  ~RecordViewName() = default;

  /// The interface `iid` names among those both names answer and the owner's own two (its
  /// kind's name and view interfaces); null for any other.
  template <class KindName, class KindView>
  IUnknown* RecordViewInterface(REFIID iid) {
    Owner* owner = static_cast<Owner*>(this);
    if (iid == IName::iid) return static_cast<IName*>(owner);
    if (iid == IDatasetName::iid) return static_cast<IDatasetName*>(owner);
    if (iid == KindName::iid) return static_cast<KindName*>(owner);
    if (iid == IMDDatasetView::iid) return static_cast<IMDDatasetView*>(owner);
    if (iid == KindView::iid) return static_cast<KindView*>(owner);
    if (iid == IMetadata::iid) return static_cast<IMetadata*>(owner);
    if (iid == IMetadataEdit::iid) return static_cast<IMetadataEdit*>(owner);
    if (iid == IPersistStream::iid || iid == IPersist::iid) return static_cast<IPersistStream*>(owner);
    if (iid == IDocumentVersionSupport::iid) return static_cast<IDocumentVersionSupport*>(owner);
    return nullptr;
  }

  /// The records both names keep after their texts: the workspace name, the variables, the
  /// row dimensions and the selections. `hr` is the code so far: a failed one writes nothing.
  HRESULT SaveViewRecords(IStream* stream, HRESULT hr) const {
    if (SUCCEEDED(hr)) hr = qm::SaveObject(this->workspace_name_.get(), stream, 1);
    if (SUCCEEDED(hr)) hr = qm::SaveObject(variables_.get(), stream, 1);
    if (SUCCEEDED(hr)) hr = qm::SaveObject(row_dimensions_.get(), stream, 1);
    if (SUCCEEDED(hr)) hr = SaveSelections(stream, this->selections_);
    return hr;
  }
  /// Reads what SaveViewRecords writes; the code of the first failing read (the members read
  /// before it keep what was read).
  HRESULT LoadViewRecords(IStream* stream) {
    HRESULT hr = S_OK;
    if (FAILED(hr = LoadMember(stream, this->workspace_name_))) return hr;
    if (FAILED(hr = LoadMember(stream, variables_))) return hr;
    if (FAILED(hr = LoadMember(stream, row_dimensions_))) return hr;
    std::vector<std::pair<std::u16string, LONG>> pairs;
    if (FAILED(hr = LoadSelections(stream, pairs))) return hr;
    for (const auto& [name, index] : pairs) this->selections_.Set(name, index);
    return S_OK;
  }

  ComPtr<IStringArray> variables_;
  ComPtr<IStringArray> row_dimensions_;
};

}  // namespace vexo
