// nchost export raster FILE [VARIABLE] [--select DIM=INDEX ...] [--deflate N] --out OUT.nc:
// opens the raster view as `nchost raster` does (every band of its band dimension) and hands it
// to the workspace's raster export of a new workspace at OUT, with the source variable's units,
// the deflate level and the progress drawn on the terminal. Ctrl-C asks the export to stop at its next block; nchost then
// says that the export failed and that OUT holds what was written.
#include "export_command.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "com/object.h"
#include "host/arrays.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/progress.h"
#include "host/property_set.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "raster_command.h"
#include "raster_statistics.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) { interrupted = 1; }

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "nchost: %s\n", message.c_str());
  return code;
}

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

struct Options {
  std::string path;
  std::string variable;
  std::vector<std::pair<std::string, LONG>> selections;
  LONG deflate = 0;
  std::string out;
};

bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  if (args.empty() || args[0] != "raster") {
    error = "export wants raster";
    return false;
  }
  if (args.size() < 2) {
    error = "export raster needs a file";
    return false;
  }
  options.path = args[1];
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    char* end = nullptr;
    if (arg == "--select" && i + 1 < args.size()) {
      const std::string& pair = args[++i];
      const size_t equals = pair.find('=');
      const long index = equals == std::string::npos ? 0 : std::strtol(pair.c_str() + equals + 1, &end, 10);
      if (equals == std::string::npos || equals == 0 || end == nullptr || *end != '\0' || end == pair.c_str() + equals + 1) {
        error = "--select wants DIM=INDEX, not " + pair;
        return false;
      }
      options.selections.emplace_back(pair.substr(0, equals), static_cast<LONG>(index));
    } else if (arg == "--deflate" && i + 1 < args.size()) {
      const std::string& level = args[++i];
      const long value = std::strtol(level.c_str(), &end, 10);
      if (level.empty() || *end != '\0' || value < 0 || value > 9) {
        error = "--deflate wants a level from 0 to 9, not " + level;
        return false;
      }
      options.deflate = static_cast<LONG>(value);
    } else if (arg == "--out" && i + 1 < args.size() && options.out.empty()) {
      options.out = args[++i];
    } else if (options.variable.empty() && arg.rfind("--", 0) != 0) {
      options.variable = arg;
    } else {
      error = "unknown argument " + arg;
      return false;
    }
  }
  if (options.out.empty()) {
    error = "export raster needs --out OUT.nc";
    return false;
  }
  return true;
}

// Whether OUT names the source: the export replaces its file before the view reads its pixels.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  const auto ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

std::u16string ViewText(IDataset* dataset, HRESULT (IMDRasterDatasetView::*get)(BSTR*)) {
  ComPtr<IName> name;
  if (FAILED(dataset->get_FullName(name.put())) || !name) return u"";
  const auto view = name.As<IMDRasterDatasetView>();
  qm::BString text;
  if (!view || FAILED((view.get()->*get)(text.put())) || text.get() == nullptr) return u"";
  return std::u16string(BstrView(text.get()));
}

// The units attribute of the source variable, which the export gives its data variable.
std::u16string SourceUnits(IDataset* dataset, const std::u16string& variable) {
  ComPtr<IWorkspace> workspace;
  if (FAILED(dataset->get_Workspace(workspace.put())) || !workspace) return u"";
  const auto queries = QueryAs<INetCDFWorkspace>(workspace.get());
  qm::Variant units;
  if (!queries || FAILED(queries->GetAttributeValue(qm::BString(variable).get(), qm::BString(std::u16string_view(u"units")).get(), 0, &units)) ||
      units.vt != VT_BSTR || units.bstrVal == nullptr)
    return u"";
  return std::u16string(BstrView(units.bstrVal));
}

ComPtr<IStringArray> Strings(const std::vector<std::u16string>& texts) {
  ComPtr<IStringArray> array;
  if (FAILED(qm::QmCreateInstance(CLSID_StringArray, array.put()))) return nullptr;
  for (const auto& t : texts) array->Add(qm::BString(t).get());
  return array;
}

}  // namespace

int Export(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) return Fail(error, 2);
  if (SameFile(options.path, options.out)) return Fail("--out names the file exported from: " + options.out);
  const ComPtr<IDataset> dataset = OpenRasterView(options.path, options.variable, options.selections, error);
  if (!dataset) return Fail(error);

  // The variable text of a view may carry its extent mode after the name ("sst = 1").
  std::u16string variable = ViewText(dataset.get(), &IMDRasterDatasetView::get_Variable);
  variable = variable.substr(0, variable.find_first_of(u" \t="));
  const std::u16string x = ViewText(dataset.get(), &IMDRasterDatasetView::get_XDimension);
  const std::u16string y = ViewText(dataset.get(), &IMDRasterDatasetView::get_YDimension);
  const std::u16string band = ViewText(dataset.get(), &IMDRasterDatasetView::get_BandDimension);
  if (variable.empty() || x.empty() || y.empty()) return Fail("the raster view names no variable, x or y");

  ComPtr<IWorkspaceConnection> target;
  ComPtr<IPropertySet> properties;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspace, target.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put())))
    return Fail("the netCDF module could not be loaded");
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(options.out)));
  if (FAILED(target->put_ConnectionProperties(properties.get()))) return Fail("no workspace can be made at " + options.out);
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(target.get());
  ComPtr<IUnknown> tracker;
  if (!impl || FAILED(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put())))
    return Fail("the netCDF module could not be loaded");
  const auto front = platform::MakeObject<ITrackCancel, InterruptibleTracker>(tracker);
  (void)impl->put_CompressionLevel(options.deflate);
  (void)impl->putref_ProgressTracker(front.get());

  HRESULT hr = S_OK;
  struct sigaction action {}, previous {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  interrupted = 0;
  sigaction(SIGINT, &action, &previous);
  {
    nchost::TerminalProgress progress(tracker.get());
    const auto info = Strings({variable, SourceUnits(dataset.get(), variable)});
    const auto names = Strings({x, y, band});
    hr = impl->ExportRaster(dataset.get(), info.get(), names.get());
  }
  sigaction(SIGINT, &previous, nullptr);
  if (FAILED(hr)) {
    std::fprintf(stderr, "nchost: the export %s (0x%08X); %s holds what was written\n",
                 interrupted != 0 ? "was cancelled" : "failed", static_cast<unsigned>(hr), options.out.c_str());
    return 1;
  }
  std::printf("exported %s to %s\n", qm::Utf16ToUtf8(variable).c_str(), options.out.c_str());
  return 0;
}
