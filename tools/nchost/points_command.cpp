// nchost points: opens the default feature view of a file (or the view of the named variables
// at X and Y, with Z and M, over the given row dimensions and selections) as the host would,
// prints its count, extent, spatial reference and fields, builds its points with the progress
// on the terminal, and prints the points a where clause and a box let through: object id, x,
// y, z, m and every field.
#include "points_command.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "com/com_ptr.h"
#include "command_support.h"
#include "host/arrays.h"
#include "host/coordinate_systems.h"
#include "host/features.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/progress.h"
#include "host/property_set.h"
#include "host/query_filter.h"
#include "host/raster_dataset.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "raster_statistics.h"
#include "table_command.h"

namespace {

using nchost::List;
using nchost::Split;
using nchost::OpenWorkspace;
using nchost::Texts;

// The view kind handed to the workspace when it is asked for its default view, default variable or
// X and Y coordinates; the three calls must agree on it.
constexpr LONG kFeatureView = 2;

using nchost::Fail;

// What the command line asked for. Empty strings and lists mean "not given"; OpenPoints later
// fills in the variables, coordinates and rows that are still open, so after it they describe the
// view that was built.
struct Options {
  std::string path;
  std::vector<std::string> variables;
  std::string x, y, z, m;
  std::vector<std::string> rows;
  // Kept apart from `rows` so that a given --rows is respected whatever it splits into, and the
  // default is worked out only without one.
  bool has_rows = false;
  std::vector<std::pair<std::string, LONG>> selections;
  std::string where;
  bool has_box = false;
  double box[4] = {};
  long head = 10;  // as the help says
};

// Fills `o` from the arguments, the file first. On false, `error` holds the message and `o` may be
// partly filled, so it should not be used.
bool Parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  if (args.empty()) {
    error = "points needs a file";
    return false;
  }
  o.path = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Options with a value are matched only if something follows them. A trailing "--rows"
    // therefore drops to the last branch and is reported as an unknown argument.
    const bool more = i + 1 < args.size();
    // The nested conditional selects one of the four strings to assign to, so these options share
    // a single branch.
    if (more && (arg == "--x" || arg == "--y" || arg == "--z" || arg == "--m")) {
      (arg == "--x" ? o.x : arg == "--y" ? o.y : arg == "--z" ? o.z : o.m) = args[++i];
    } else if (more && arg == "--rows") {
      o.rows = Split(args[++i]);
      o.has_rows = true;
    } else if (more && arg == "--where") {
      o.where = args[++i];
    } else if (more && arg == "--select") {
      const std::string& pair = args[++i];
      std::string dimension;
      LONG index = 0;
      if (!nchost::ParseSelection(pair, dimension, index)) {
        error = "--select wants DIM=INDEX, not " + pair;
        return false;
      }
      // Selections are kept in the order given and repeats are not merged; OpenPoints applies them
      // one after another.
      o.selections.emplace_back(std::move(dimension), index);
    } else if (more && arg == "--bbox") {
      if (std::sscanf(args[++i].c_str(), "%lf,%lf,%lf,%lf", &o.box[0], &o.box[1], &o.box[2], &o.box[3]) != 4) {
        error = "--bbox wants XMIN,YMIN,XMAX,YMAX";
        return false;
      }
      o.has_box = true;
    } else if (more && arg == "--head") {
      char* end = nullptr;
      o.head = std::strtol(args[++i].c_str(), &end, 10);
      // `end` must have reached the end of the text, so "5x" is refused; a negative count is
      // refused too, while 0 is allowed and prints no points.
      if (end == nullptr || *end != '\0' || o.head < 0) {
        error = "--head wants a count";
        return false;
      }
    } else if (arg.rfind("--", 0) != 0) {
      o.variables.push_back(arg);
    } else {
      error = "unknown argument " + arg;
      return false;
    }
  }
  if (o.x.empty() != o.y.empty()) {
    error = "--x and --y go together";
    return false;
  }
  // Selections are missing from this test on purpose of the flow below: with --select alone,
  // OpenPoints looks up the default variable itself. Coordinates or rows without variables have no
  // such route.
  if (o.variables.empty() && (!o.x.empty() || o.has_rows || !o.z.empty() || !o.m.empty())) {
    error = "a view of named coordinates needs its variables";
    return false;
  }
  return true;
}

// The result is mostly used as a temporary whose pointer goes straight into a call; it lives until
// that full statement ends, so the pointer must not be stored.
qm::BString Wide(const std::string& text) { return qm::BString(qm::Utf8ToUtf16(text)); }

// The feature class of the options' view; null and a message on failure.
ComPtr<IFeatureClass> OpenPoints(IWorkspace* workspace, Options& o, std::string& error) {
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(workspace);
  const auto queries = QueryAs<INetCDFWorkspace>(workspace);
  // With neither variables nor selections, the workspace opens its default view itself and nothing
  // in the options is filled in.
  if (o.variables.empty() && o.selections.empty()) {
    ComPtr<IDataset> dataset;
    if (FAILED(impl->OpenDefaultView(kFeatureView, dataset.put())) || !dataset) {
      error = "the file has no default feature view";
      return nullptr;
    }
    return dataset.As<IFeatureClass>();
  }
  // Selections cannot be applied to a view the workspace has already opened here, so the default
  // variable is looked up and a view is built around it like one the user named.
  if (o.variables.empty()) {
    qm::BString variable;
    ComPtr<IStringArray> roles, others;
    if (FAILED(impl->FindDefaultVariable(kFeatureView, variable.put(), roles.put(), others.put()))) {
      error = "the file has no default feature view";
      return nullptr;
    }
    o.variables = {variable.ToUtf8()};
  }
  // The first variable decides for the whole view: its dimensions give the default rows, its
  // coordinates the default X and Y, and its name the name of the view.
  qm::BString first = Wide(o.variables.front());
  ComPtr<IStringArray> dimensions;
  if (FAILED(queries->GetVariableDimensions(first.get(), dimensions.put())) || !dimensions) {
    error = o.variables.front() + " is no variable of the file";
    return nullptr;
  }
  if (o.x.empty()) {
    qm::BString x, y;
    if (FAILED(impl->FindXYCoordinates(first.get(), dimensions.get(), kFeatureView, x.put(), y.put()))) {
      error = o.variables.front() + " has no X and Y coordinates; name them with --x and --y";
      return nullptr;
    }
    o.x = x.ToUtf8();
    o.y = y.ToUtf8();
  }
  if (!o.has_rows) {
    // Every dimension of the first variable that is not selected.
    for (const std::string& name : Texts(dimensions.get())) {
      // With dimensions time, lat and lon and "--select time=3", the rows become lat and lon. The
      // comparison is exact, so a dimension name in other case does not count as selected here.
      bool selected = false;
      for (const auto& [dimension, index] : o.selections) selected = selected || dimension == name;
      if (!selected) o.rows.push_back(name);
    }
  }
  ComPtr<IMDFeatureClassView> view;
  ComPtr<IName> workspace_name;
  // The view is described by a name object, which also needs the name of the workspace it belongs
  // to before it can open the dataset.
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFFeatureClassName, view.put())) ||
      FAILED(QueryAs<IDataset>(workspace)->get_FullName(workspace_name.put()))) {
    error = "no feature-class name can be made";
    return nullptr;
  }
  view->put_Variables(List(o.variables).get());
  view->put_XName(Wide(o.x).get());
  view->put_YName(Wide(o.y).get());
  view->put_RowDimensions(List(o.rows).get());
  // Z and M are passed even when not given; they are then empty text.
  view->put_ZName(Wide(o.z).get());
  view->put_MName(Wide(o.m).get());
  const auto dataset_name = view.As<IDatasetName>();
  dataset_name->putref_WorkspaceName(workspace_name.As<IWorkspaceName>().get());
  // For the variable temp the view is called temp_View.
  dataset_name->put_Name(Wide(o.variables.front() + "_View").get());
  const auto selections = view.As<IMDDatasetView>();
  for (const auto& [dimension, index] : o.selections) {
    // The selections have to be set before OpenDataset below, which opens the view as described up
    // to that point.
    if (FAILED(selections->SelectDimensionIndex(Wide(dimension).get(), index))) {
      error = "the dimension " + dimension + " cannot be selected";
      return nullptr;
    }
  }
  ComPtr<IUnknown> opened;
  if (FAILED(view.As<IName>()->OpenDataset(opened.put())) || !opened) {
    error = "the view cannot be opened as points";
    return nullptr;
  }
  return opened.As<IFeatureClass>();
}

// Ten significant digits without trailing zeros: 0.5 stays "0.5", and 12345678901.5 becomes
// "1.23456789e+10". The longest such text fits the buffer easily.
std::string G(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%.10g", value);
  return buffer;
}

// Reads the union member that matches the variant's type tag; reading another one would give
// meaningless values. Null and empty both print as "null".
std::string ValueText(const VARIANT& v) {
  switch (v.vt) {
    case VT_NULL:
    case VT_EMPTY:
      return "null";
    case VT_I2:
      return std::to_string(v.iVal);
    case VT_I4:
      return std::to_string(v.lVal);
    case VT_I8:
      return std::to_string(v.llVal);
    case VT_UI8:
      return std::to_string(v.ullVal);
    case VT_R4:
      // The float is widened to double before formatting, so a stored 0.1 shows as 0.1000000015.
      return G(v.fltVal);
    case VT_R8:
      return G(v.dblVal);
    case VT_BSTR:
      return qm::Utf16ToUtf8(BstrView(v.bstrVal));
    default: {
      // Types without a case of their own are converted to text by the platform; "?" marks a value
      // that cannot be converted.
      qm::Variant text;
      if (SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR))) return qm::Utf16ToUtf8(BstrView(text.bstrVal));
      return "?";
    }
  }
}

void PrintHeader(IFeatureClass* features) {
  qm::BString name;
  QueryAs<IDataset>(features)->get_Name(name.put());
  std::printf("points %s\n", name.ToUtf8().c_str());
  LONGLONG count = 0;
  // The null filter asks for the count of the whole view, so it does not reflect --where or
  // --bbox.
  features->FeatureCount(nullptr, &count);
  std::printf("  count %lld\n", static_cast<long long>(count));
  const auto geo = QueryAs<IGeoDataset>(features);
  ComPtr<IEnvelope> extent;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  // The calls are chained so that the extent line is left out as soon as one fails, instead of
  // showing the zeros set above.
  if (SUCCEEDED(geo->get_Extent(extent.put())) && extent && SUCCEEDED(extent->QueryCoords(&xmin, &ymin, &xmax, &ymax)))
    std::printf("  extent %s %s %s %s\n", G(xmin).c_str(), G(ymin).c_str(), G(xmax).c_str(), G(ymax).c_str());
  ComPtr<ISpatialReference> reference;
  qm::BString text;
  if (SUCCEEDED(geo->get_SpatialReference(reference.put())) && reference) {
    if (const auto exported = QueryAs<IProjectionTextExport>(reference.get()))
      exported->ExportToText(text.put(), nullptr);
  }
  // An absent reference and one that yields no text both end up here as "(unknown)".
  std::printf("  spatial reference %s\n", text.IsEmpty() ? "(unknown)" : text.ToUtf8().c_str());
  ComPtr<IFields> fields;
  features->get_Fields(fields.put());
  LONG n = 0;
  if (fields) fields->get_FieldCount(&n);
  std::printf("  fields");
  for (LONG i = 0; i < n; ++i) {
    ComPtr<IField> field;
    qm::BString field_name;
    LONG type = 0;
    if (FAILED(fields->get_Field(i, field.put()))) continue;
    field->get_Name(field_name.put());
    field->get_Type(&type);
    std::printf(" %s(%d)", field_name.ToUtf8().c_str(), type);
  }
  std::printf("\n");
}

}  // namespace

int Points(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!Parse(args, options, error)) return Fail(error);
  const ComPtr<IWorkspace> workspace = OpenWorkspace(options.path);
  if (!workspace) return Fail("the file cannot be opened as a netCDF workspace");
  const ComPtr<IFeatureClass> features = OpenPoints(workspace.get(), options, error);
  if (!features) return Fail(error);
  // Printed before the search, so the description of the view appears even if the where clause or
  // the box is refused later.
  PrintHeader(features.get());

  ComPtr<ITrackCancel> tracker;
  // The tracker is set on the workspace, not on the feature class, and has to be there before
  // Search for its progress to be shown.
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(workspace.get());
  if (FAILED(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put())) || !impl ||
      FAILED(impl->putref_ProgressTracker(tracker.get())))
    return Fail("the workspace takes no progress tracker");
  ComPtr<IQueryFilter> filter;
  if (FAILED(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()))) return Fail("no query filter can be made");
  if (!options.where.empty()) filter->put_WhereClause(Wide(options.where).get());
  if (options.has_box) {
    ComPtr<IEnvelope> box;
    if (FAILED(qm::QmCreateInstance(CLSID_Envelope, box.put()))) return Fail("no envelope can be made");
    box->PutCoords(options.box[0], options.box[1], options.box[2], options.box[3]);
    // The box goes in through a second interface of the same filter object, so the where clause
    // and the box act together in one search.
    if (FAILED(filter.As<ISpatialFilterGeometry>()->putref_Geometry(box.get()))) return Fail("the box is refused");
  }
  ComPtr<IFeatureCursor> cursor;
  HRESULT hr = S_OK;
  {
    // A bar redrawn with carriage returns only where it is seen; in a file or a pipe it is noise.
    std::optional<nchost::TerminalProgress> progress;
    if (::isatty(::fileno(stderr))) progress.emplace(tracker.get());
    hr = features->Search(filter.get(), VARIANT_TRUE, cursor.put());
  }
  // Runs before the result is checked, so the tracker is taken off after a failed search too. The
  // progress display has already ended with the scope above.
  impl->putref_ProgressTracker(nullptr);
  if (FAILED(hr) || !cursor) return Fail("the search fails (a variable the file lacks, or a where clause the store does not take?)");

  ComPtr<IFields> fields;
  features->get_Fields(fields.put());
  LONG field_count = 0;
  fields->get_FieldCount(&field_count);
  std::printf("FID x y z m");
  // The fixed columns FID, x, y, z and m take the place of fields 0 and 1, so the named columns
  // start at 2. The loop that prints the values must start at the same index, or values and
  // headings shift apart.
  for (LONG i = 2; i < field_count; ++i) {
    ComPtr<IField> field;
    qm::BString name;
    if (SUCCEEDED(fields->get_Field(i, field.put()))) field->get_Name(name.put());
    std::printf(" %s", name.ToUtf8().c_str());
  }
  std::printf("\n");
  long printed = 0;
  for (;;) {
    // Tested before the next feature is fetched, so no point is read beyond the limit; a head of 0
    // leaves just the heading line.
    if (printed >= options.head) break;
    ComPtr<IFeature> feature;
    // A result other than S_OK ends the listing, and the exit code is still 0.
    if (cursor->NextFeature(feature.put()) != S_OK || !feature) break;
    LONG oid = 0;
    feature->get_OID(&oid);
    // Declared inside the loop, so a point without a shape prints zeros and not the coordinates of
    // the point before it.
    double x = 0, y = 0, z = 0, m = 0;
    ComPtr<IGeometry> shape;
    if (SUCCEEDED(feature->get_Shape(shape.put())) && shape) {
      const auto point = shape.As<IPoint>();
      point->QueryCoords(&x, &y);
      point->get_Z(&z);
      point->get_M(&m);
    }
    std::printf("%d %s %s %s %s", oid, G(x).c_str(), G(y).c_str(), G(z).c_str(), G(m).c_str());
    for (LONG i = 2; i < field_count; ++i) {
      qm::Variant value;
      feature->get_Value(i, &value);
      std::printf(" %s", ValueText(value).c_str());
    }
    std::printf("\n");
    ++printed;
  }
  return 0;
}

// Gives the export the same view that Points would show, without printing or searching. `usage` is
// true if the arguments were refused and false if the file or view could not be opened; `error`
// has the message in either case. The workspace is handed to the caller, who holds it alongside
// the features while they are in use.
ComPtr<IFeatureClass> OpenPointsView(const std::vector<std::string>& args, ComPtr<IWorkspace>& workspace,
                                     std::string& error, bool& usage) {
  Options options;
  usage = !Parse(args, options, error);
  if (usage) return nullptr;
  workspace = OpenWorkspace(options.path);
  if (!workspace) {
    error = "the file cannot be opened as a netCDF workspace";
    return nullptr;
  }
  // Where clause, box and head are parsed but not passed on, as the returned view is unfiltered.
  return OpenPoints(workspace.get(), options, error);
}
