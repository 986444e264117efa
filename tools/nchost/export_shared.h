// What the export commands share: Ctrl-C turned into a cancel at the next continue query, the
// view's names and units.
#pragma once

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "com/object.h"
#include "command_support.h"
#include "host/arrays.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/progress.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "raster_statistics.h"

namespace nchost {

inline volatile std::sig_atomic_t interrupted = 0;
extern "C" inline void OnInterrupt(int) { interrupted = 1; }

// While it lives, Ctrl-C only marks `interrupted` (cleared as it starts); the handler before
// it comes back after.
class InterruptMark {
 public:
  InterruptMark() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    interrupted = 0;
    sigaction(SIGINT, &action, &previous_);
  }
  ~InterruptMark() { sigaction(SIGINT, &previous_, nullptr); }
  InterruptMark(const InterruptMark&) = delete;
  InterruptMark& operator=(const InterruptMark&) = delete;
  bool Interrupted() const { return interrupted != 0; }

 private:
  struct sigaction previous_ {};
};

// The host's tracker with Ctrl-C in front: a continue query after an interrupt cancels it.
// Every other call goes to the host's object, whose observer draws the progress.
class InterruptibleTracker final : public platform::Object<ITrackCancel, IStepProgressor> {
 public:
  explicit InterruptibleTracker(ComPtr<IUnknown> inner)
      : cancel_(inner.As<ITrackCancel>()), progressor_(inner.As<IStepProgressor>()) {}

  HRESULT Cancel() override { return cancel_->Cancel(); }
  HRESULT Close() override { return cancel_->Close(); }
  HRESULT Continue(VARIANT_BOOL* go_on) override {
    if (interrupted != 0) (void)cancel_->Cancel();
    return cancel_->Continue(go_on);
  }
  HRESULT put_MinRange(LONG v) override { return progressor_->put_MinRange(v); }
  HRESULT get_MinRange(LONG* v) override { return progressor_->get_MinRange(v); }
  HRESULT put_MaxRange(LONG v) override { return progressor_->put_MaxRange(v); }
  HRESULT get_MaxRange(LONG* v) override { return progressor_->get_MaxRange(v); }
  HRESULT put_StepValue(LONG v) override { return progressor_->put_StepValue(v); }
  HRESULT get_StepValue(LONG* v) override { return progressor_->get_StepValue(v); }
  HRESULT put_Position(LONG v) override { return progressor_->put_Position(v); }
  HRESULT get_Position(LONG* v) override { return progressor_->get_Position(v); }
  HRESULT put_Message(BSTR m) override { return progressor_->put_Message(m); }
  HRESULT get_Message(BSTR* m) override { return progressor_->get_Message(m); }
  HRESULT Show() override { return progressor_->Show(); }
  HRESULT Hide() override { return progressor_->Hide(); }

 private:
  ComPtr<ITrackCancel> cancel_;
  ComPtr<IStepProgressor> progressor_;
};

inline std::u16string ViewText(IDataset* dataset, HRESULT (IMDRasterDatasetView::*get)(BSTR*)) {
  ComPtr<IName> name;
  if (FAILED(dataset->get_FullName(name.put())) || !name) return u"";
  const auto view = name.As<IMDRasterDatasetView>();
  qm::BString text;
  if (!view || FAILED((view.get()->*get)(text.put())) || text.get() == nullptr) return u"";
  return std::u16string(BstrView(text.get()));
}

// The units attribute of the source variable, which the export gives its data variable.
inline std::u16string SourceUnits(IDataset* dataset, const std::u16string& variable) {
  ComPtr<IWorkspace> workspace;
  if (FAILED(dataset->get_Workspace(workspace.put())) || !workspace) return u"";
  const auto queries = QueryAs<INetCDFWorkspace>(workspace.get());
  qm::Variant units;
  if (!queries ||
      FAILED(queries->GetAttributeValue(qm::BString(variable).get(), qm::BString(std::u16string_view(u"units")).get(),
                                        0, &units)) ||
      units.vt != VT_BSTR || units.bstrVal == nullptr)
    return u"";
  return std::u16string(BstrView(units.bstrVal));
}

inline ComPtr<IStringArray> Strings(const std::vector<std::u16string>& texts) {
  ComPtr<IStringArray> array;
  if (FAILED(qm::QmCreateInstance(CLSID_StringArray, array.put()))) return nullptr;
  for (const auto& t : texts) array->Add(qm::BString(t).get());
  return array;
}

/// Runs `body` on the export interface of a new workspace at `out` with that deflate level,
/// the progress drawn on the terminal and Ctrl-C cancelling at the next continue query. 0 when
/// the body succeeded; 1 with a line on standard error (that OUT holds what was written)
/// otherwise.
inline int RunExport(const std::string& out, LONG deflate, const std::function<HRESULT(INetCDFWorkspaceImpl*)>& body) {
  ComPtr<IWorkspaceConnection> target;
  ComPtr<IPropertySet> properties;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspace, target.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put()))) {
    std::fprintf(stderr, "nchost: the netCDF module could not be loaded\n");
    return 1;
  }
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(out)));
  if (FAILED(target->put_ConnectionProperties(properties.get()))) {
    std::fprintf(stderr, "nchost: no workspace can be made at %s\n", out.c_str());
    return 1;
  }
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(target.get());
  ComPtr<IUnknown> tracker;
  if (!impl || FAILED(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put()))) {
    std::fprintf(stderr, "nchost: the netCDF module could not be loaded\n");
    return 1;
  }
  const auto front = platform::MakeObject<ITrackCancel, InterruptibleTracker>(tracker);
  (void)impl->put_CompressionLevel(deflate);
  (void)impl->putref_ProgressTracker(front.get());

  HRESULT hr = S_OK;
  bool cancelled = false;
  {
    const InterruptMark interrupt;
    TerminalProgress progress(tracker.get());
    hr = body(impl.get());
    cancelled = interrupt.Interrupted();
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "nchost: the export %s (0x%08X); %s holds what was written\n",
                 cancelled ? "was cancelled" : "failed", static_cast<unsigned>(hr), out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace nchost
