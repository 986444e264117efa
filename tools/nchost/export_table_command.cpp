#include "export_table_command.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/progress.h"
#include "host/property_set.h"
#include "host/table.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "raster_statistics.h"
#include "table_command.h"

namespace {

namespace fs = std::filesystem;

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "nchost: %s\n", message.c_str());
  return code;
}

using nchost::List;
using nchost::Split;

// Every field of the table but its object id.
std::vector<std::string> FieldsButObjectId(ITable* table) {
  std::vector<std::string> names;
  qm::BString oid_name;
  table->get_OIDFieldName(oid_name.put());
  ComPtr<IFields> fields;
  table->get_Fields(fields.put());
  LONG count = 0;
  if (fields) fields->get_FieldCount(&count);
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IField> field;
    qm::BString name;
    if (FAILED(fields->get_Field(i, field.put())) || !field || FAILED(field->get_Name(name.put()))) continue;
    if (!qm::EqualsNoCase(name.view(), oid_name.view())) names.push_back(name.ToUtf8());
  }
  return names;
}

// The same file, also when one of the two does not exist yet.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
  return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnTableExportInterrupt(int) { interrupted = 1; }

// While it lives, Ctrl-C cancels through the tracker: the handler only marks the signal, and
// a watcher thread makes the tracker's Cancel call outside it.
class InterruptCancels {
 public:
  explicit InterruptCancels(ITrackCancel* tracker) : tracker_(tracker) {
    interrupted = 0;
    previous_ = std::signal(SIGINT, OnTableExportInterrupt);
    watcher_ = std::thread([this] {
      while (!done_.load()) {
        if (interrupted) {
          (void)tracker_->Cancel();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~InterruptCancels() {
    done_ = true;
    watcher_.join();
    std::signal(SIGINT, previous_);
  }
  InterruptCancels(const InterruptCancels&) = delete;
  InterruptCancels& operator=(const InterruptCancels&) = delete;
  bool Interrupted() const { return interrupted != 0; }

 private:
  ITrackCancel* tracker_;
  std::atomic<bool> done_{false};
  std::thread watcher_;
  void (*previous_)(int) = SIG_DFL;
};

}  // namespace

int ExportTable(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "table") return Fail("export knows the kind table", 2);
  std::vector<std::string> view_args, dims, vars;
  std::string out;
  bool has_vars = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--out" && i + 1 < args.size()) {
      out = args[++i];
    } else if (arg == "--dims" && i + 1 < args.size()) {
      dims = Split(args[++i]);
    } else if (arg == "--vars" && i + 1 < args.size()) {
      vars = Split(args[++i]);
      has_vars = true;
    } else if (arg == "--where" || arg == "--head") {
      return Fail("export takes no " + arg, 2);
    } else {
      view_args.push_back(arg);
    }
  }
  if (view_args.empty()) return Fail("export table needs a file", 2);
  if (out.empty()) return Fail("export needs --out OUT.nc", 2);
  if (SameFile(out, view_args[0])) return Fail("--out names the file being exported: " + out, 2);

  ComPtr<IWorkspace> source;
  std::string error;
  bool usage = false;
  const ComPtr<ITable> table = OpenTableView(view_args, source, error, usage);
  if (!table) return Fail(error, usage ? 2 : 1);
  if (!has_vars) vars = FieldsButObjectId(table.get());

  // The output's workspace: its path names the new file; it is never connected.
  ComPtr<IWorkspaceConnection> connection;
  ComPtr<IPropertySet> properties;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspace, connection.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put())))
    return Fail("the netCDF module could not be loaded");
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(out)));
  if (FAILED(connection->put_ConnectionProperties(properties.get()))) return Fail("cannot export to " + out);
  const auto impl = connection.As<INetCDFWorkspaceImpl>();
  ComPtr<ITrackCancel> tracker;
  if (!impl || FAILED(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put())) ||
      FAILED(impl->putref_ProgressTracker(tracker.get())))
    return Fail("the workspace takes no progress tracker");

  const ComPtr<IStringArray> var_fields = List(vars), var_units = List({}), dim_fields = List(dims),
                             dim_units = List({});
  HRESULT hr = E_FAIL;
  bool cancelled = false;
  {
    nchost::TerminalProgress progress(tracker.get());
    InterruptCancels interrupt(tracker.get());
    hr = impl->ExportTable(table.get(), var_fields.get(), var_units.get(), dim_fields.get(), dim_units.get());
    cancelled = interrupt.Interrupted();
  }
  (void)impl->putref_ProgressTracker(nullptr);
  if (FAILED(hr)) {
    std::error_code ignored;
    const std::string held = fs::exists(out, ignored) ? "; " + out + " holds what was written" : "";
    return Fail(std::string(cancelled ? "the export failed (cancelled)" : "the export failed") + held);
  }
  std::string over;
  for (const std::string& d : dims) over += (over.empty() ? "" : ",") + d;
  std::printf("wrote %s: %zu variables over %s\n", out.c_str(), vars.size(), over.empty() ? "RecordID" : over.c_str());
  return 0;
}
