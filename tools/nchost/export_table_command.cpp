/*
 * Exports the records of a table view or a point feature view into a new netCDF file. Both entry
 * points run the same steps: ParseRecordOptions takes the export's own options out of the
 * arguments and leaves the rest for the view opener, the field lists get their defaults from the
 * opened view, and WriteRecords runs the export call it is given as a lambda. RecordOptions
 * carries the state between the steps, so its defaults must be filled in before the string arrays
 * are built from it. A nonzero code from a step ends the run and becomes the exit code.
 */
#include "export_table_command.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "com/com_ptr.h"
#include "command_support.h"
#include "export_shared.h"
#include "host/arrays.h"
#include "host/progress.h"
#include "host/property_set.h"
#include "host/features.h"
#include "host/table.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "points_command.h"
#include "raster_statistics.h"
#include "table_command.h"

namespace {

namespace fs = std::filesystem;

using nchost::Fail;

using nchost::List;
using nchost::Split;

// Every field of the table but its object id and those named in `left_out` (without regard to
// case).
std::vector<std::string> FieldsButObjectId(ITable* table, const std::vector<std::string>& left_out) {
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
    // A field that cannot be fetched or named is skipped, so the result can be shorter than the
    // table's field count.
    if (FAILED(fields->get_Field(i, field.put())) || !field || FAILED(field->get_Name(name.put()))) continue;
    bool kept = !qm::EqualsNoCase(name.view(), oid_name.view());
    for (const std::string& other : left_out) kept = kept && !qm::EqualsNoCase(name.view(), qm::Utf8ToUtf16(other));
    if (kept) names.push_back(name.ToUtf8());
  }
  return names;
}

// What an export of records takes besides the view's own arguments.
struct RecordOptions {
  std::vector<std::string> view_args, dims, vars, coords;
  std::string out;
  // Tells a --vars that was given from one that was not; only the latter lets the callers fill
  // `vars` with the default fields.
  bool has_vars = false;
};

// 0, or the exit code of a refused argument (its line printed).
int ParseRecordOptions(const std::vector<std::string>& args, const std::string& kind, RecordOptions& o) {
  // Starts at 1 because args[0] is the kind. An option that lacks its value fails the `i + 1` test
  // and falls through to `view_args`, where the view's own parser has to deal with it.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--out" && i + 1 < args.size()) {
      o.out = args[++i];
    } else if (arg == "--dims" && i + 1 < args.size()) {
      o.dims = Split(args[++i]);
    } else if (arg == "--vars" && i + 1 < args.size()) {
      o.vars = Split(args[++i]);
      o.has_vars = true;
    } else if (kind == "points" && arg == "--coords" && i + 1 < args.size()) {
      // Recognised for points alone; with a table, --coords goes on to the view's parser like
      // other view arguments.
      o.coords = Split(args[++i]);
    } else if (arg == "--where" || arg == "--head" || arg == "--bbox") {
      // Refused here because the parser behind OpenPointsView would accept these and then ignore
      // them, and the export would write the whole view without a word.
      return Fail("export takes no " + arg, 2);
    } else {
      o.view_args.push_back(arg);
    }
  }
  if (o.view_args.empty()) return Fail("export " + kind + " needs a file", 2);
  if (o.out.empty()) return Fail("export needs --out OUT.nc", 2);
  // Needs the emptiness check above, since it reads `view_args[0]` as the source file.
  if (nchost::SameFile(o.out, o.view_args[0])) return Fail("--out names the file being exported: " + o.out, 2);
  if (kind == "points" && !o.coords.empty() && (o.coords.size() < 2 || o.coords.size() > 4))
    return Fail("--coords wants X,Y[,Z[,M]]", 2);
  return 0;
}

// Writes OUT through a new workspace at its path (never connected) with `write`, the progress
// on the terminal and Ctrl-C cancelling at the next continue query; 0, or 1 with the failure's
// line.
template <class Write>
int WriteRecords(const std::string& out, Write&& write) {
  ComPtr<IWorkspaceConnection> connection;
  ComPtr<IPropertySet> properties;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspace, connection.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put())))
    return Fail("the netCDF module could not be loaded");
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(out)));
  if (FAILED(connection->put_ConnectionProperties(properties.get()))) return Fail("cannot export to " + out);
  const auto impl = connection.As<INetCDFWorkspaceImpl>();
  ComPtr<IUnknown> tracker;
  if (!impl || FAILED(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put())) ||
      FAILED(impl->putref_ProgressTracker(
          platform::MakeObject<ITrackCancel, nchost::InterruptibleTracker>(tracker).get())))
    return Fail("the workspace takes no progress tracker");
  HRESULT hr = E_FAIL;
  bool cancelled = false;
  {
    // The scope ends the progress display and the interrupt mark before the tracker is taken off
    // the workspace. The interrupt state is therefore copied into `cancelled` while the mark still
    // exists.
    nchost::TerminalProgress progress(tracker.get());
    const nchost::InterruptMark interrupt;
    hr = write(impl.get());
    cancelled = interrupt.Interrupted();
  }
  (void)impl->putref_ProgressTracker(nullptr);
  if (FAILED(hr)) {
    std::error_code ignored;
    // The error_code overload keeps a failing existence check from throwing; such a failure counts
    // as no file, and the message then ends without the suffix.
    const std::string held = fs::exists(out, ignored) ? "; " + out + " holds what was written" : "";
    return Fail(std::string(cancelled ? "the export failed (cancelled)" : "the export failed") + held);
  }
  return 0;
}

// Reads the options after the defaults are filled in, so the count covers default fields too. With
// dims time and station it prints "over time,station"; with none, "over RecordID".
void PrintWritten(const RecordOptions& o) {
  std::string over;
  for (const std::string& d : o.dims) over += (over.empty() ? "" : ",") + d;
  std::printf("wrote %s: %zu variables over %s\n", o.out.c_str(), o.vars.size(), over.empty() ? "RecordID" : over.c_str());
}

}  // namespace

int ExportTable(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "table") return Fail("export knows the kind table", 2);
  RecordOptions o;
  if (const int refused = ParseRecordOptions(args, "table", o)) return refused;

  ComPtr<IWorkspace> source;
  std::string error;
  bool usage = false;
  const ComPtr<ITable> table = OpenTableView(o.view_args, source, error, usage);
  // `usage` separates arguments the view does not take (exit code 2) from a view that could not be
  // opened (exit code 1).
  if (!table) return Fail(error, usage ? 2 : 1);
  if (!o.has_vars) o.vars = FieldsButObjectId(table.get(), {});

  const ComPtr<IStringArray> var_fields = List(o.vars), var_units = List({}), dim_fields = List(o.dims),
                             dim_units = List({});
  // Capturing by reference is enough: WriteRecords calls the lambda before it returns, while the
  // arrays and the table are still alive.
  const int code = WriteRecords(o.out, [&](INetCDFWorkspaceImpl* impl) {
    return impl->ExportTable(table.get(), var_fields.get(), var_units.get(), dim_fields.get(), dim_units.get());
  });
  if (code == 0) PrintWritten(o);
  return code;
}

int ExportPoints(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "points") return Fail("export knows the kind points", 2);
  RecordOptions o;
  if (const int refused = ParseRecordOptions(args, "points", o)) return refused;

  ComPtr<IWorkspace> source;
  std::string error;
  bool usage = false;
  const ComPtr<IFeatureClass> features = OpenPointsView(o.view_args, source, error, usage);
  if (!features) return Fail(error, usage ? 2 : 1);
  if (o.coords.empty()) o.coords = {"x", "y", "z", "m"};
  // Pads a shorter --coords with empty names, so "lon,lat" becomes lon, lat and two empty entries,
  // and the list handed to the export has four places.
  o.coords.resize(4);
  if (!o.has_vars) {
    // The shape is written as the coordinates, and a field named like one of them would take
    // its name.
    qm::BString shape;
    features->get_ShapeFieldName(shape.put());
    // Copied after the padding, so names given through --coords are left out as well as the
    // default ones.
    std::vector<std::string> left_out = o.coords;
    left_out.push_back(shape.ToUtf8());
    o.vars = FieldsButObjectId(QueryAs<ITable>(features.get()).get(), left_out);
  }

  const ComPtr<IStringArray> var_fields = List(o.vars), var_units = List({}), coord_names = List(o.coords),
                             coord_units = List({}), dim_fields = List(o.dims), dim_units = List({});
  const int code = WriteRecords(o.out, [&](INetCDFWorkspaceImpl* impl) {
    return impl->ExportFeatureClass(features.get(), var_fields.get(), var_units.get(), coord_names.get(),
                                    coord_units.get(), dim_fields.get(), dim_units.get());
  });
  if (code == 0) PrintWritten(o);
  return code;
}
