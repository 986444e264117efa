/*
 * Opens a netCDF file's variables as a table and prints the table's fields, row counts and leading
 * rows. ParseOptions turns the arguments into Options, and OpenView turns those into a dataset:
 * either the workspace's own default view or one opened from a name that TableName fills. Table
 * and OpenTableView share that path; the first goes on to print, the second hands the view to its
 * caller. Errors travel back as text in `error`, and the caller's workspace pointer is filled on
 * the way.
 */
#include "table_command.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "com/object.h"
#include "command_support.h"
#include "host/arrays.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/progress.h"
#include "host/property_set.h"
#include "host/query_filter.h"
#include "host/table.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "raster_statistics.h"

namespace {

using nchost::OpenWorkspace;
using nchost::Texts;

using nchost::List;
using nchost::Split;

// Passed to both FindDefaultVariable and OpenDefaultView, so the variable looked up and the view
// opened are of the same kind.
constexpr LONG kTableView = 3;

using nchost::Fail;

// has_rows tells a given --rows from an absent one, which the list alone could not if it came out
// empty. where and head matter only to Table; OpenView does not read them.
struct Options {
  std::string path;
  std::vector<std::string> variables;
  std::vector<std::string> rows;
  bool has_rows = false;
  std::vector<std::pair<std::string, LONG>> selections;
  std::string where;
  long head = 10;
};

// Walks the arguments once; an option takes its value by advancing i. An option in last place has
// no value, fails its own test and ends as an unknown argument. For `f.nc temp --rows time --head
// 5`, path is f.nc, variables holds temp, rows comes from time and head is 5. A repeated --rows,
// --where or --head keeps the last value, while each --select adds one more selection.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  if (args.empty()) {
    error = "table needs a file";
    return false;
  }
  options.path = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--rows" && i + 1 < args.size()) {
      options.rows = Split(args[++i]);
      options.has_rows = true;
    } else if (arg == "--where" && i + 1 < args.size()) {
      options.where = args[++i];
    } else if (arg == "--head" && i + 1 < args.size()) {
      char* end = nullptr;
      options.head = std::strtol(args[++i].c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so 12x leaves end on the x and is
      // refused. -1 is refused for its sign; 0 passes and lists no rows.
      if (end == nullptr || *end != '\0' || options.head < 0) {
        error = "--head wants a number of rows";
        return false;
      }
    } else if (arg == "--select" && i + 1 < args.size()) {
      const std::string& pair = args[++i];
      std::string dimension;
      LONG index = 0;
      if (!nchost::ParseSelection(pair, dimension, index)) {
        error = "--select wants DIM=INDEX, not " + pair;
        return false;
      }
      options.selections.emplace_back(std::move(dimension), index);
    } else if (arg.rfind("--", 0) != 0) {
      // The search is pinned to position 0, so a name with -- further in still counts as a
      // variable.
      options.variables.push_back(arg);
    } else {
      error = "unknown argument " + arg;
      return false;
    }
  }
  return true;
}

// A table name over the workspace, made by class id as the host makes one, for the given
// variables, row dimensions and selections; null when the module offers none.
ComPtr<IName> TableName(IWorkspace* workspace, const std::string& name, const std::vector<std::string>& variables,
                        const std::vector<std::string>& rows,
                        const std::vector<std::pair<std::string, LONG>>& selections) {
  ComPtr<IName> workspace_full_name;
  ComPtr<IDatasetName> dataset_name;
  if (FAILED(QueryAs<IDataset>(workspace)->get_FullName(workspace_full_name.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_NetCDFTableName, dataset_name.put())))
    return nullptr;
  const auto workspace_name = workspace_full_name.As<IWorkspaceName>();
  // table_view and view are further interfaces of the object behind dataset_name, so what is set
  // through any of the three ends up in the name returned.
  const auto table_view = dataset_name.As<IMDTableView>();
  const auto view = dataset_name.As<IMDDatasetView>();
  if (!workspace_name || !table_view || !view) return nullptr;
  dataset_name->putref_WorkspaceName(workspace_name.get());
  dataset_name->put_Name(qm::BString(qm::Utf8ToUtf16(name)).get());
  table_view->put_Variables(List(variables).get());
  table_view->put_RowDimensions(List(rows).get());
  // The name keeps each index within its dimension, as for any view the host fills.
  for (const auto& [dimension, index] : selections)
    view->SelectDimensionIndex(qm::BString(qm::Utf8ToUtf16(dimension)).get(), index);
  return dataset_name.As<IName>();
}

std::string CellText(const VARIANT& value) {
  // Tested before the conversion, which would turn an empty value into an empty text and fail on a
  // null one, printing it as a question mark.
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return "null";
  qm::Variant text;
  if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)) || text.vt != VT_BSTR) return "?";
  return qm::Utf16ToUtf8(BstrView(text.bstrVal));
}

// A number without a case, such as 7, is not an error: the field is still listed, as "other".
const char* FieldTypeName(LONG type) {
  switch (type) {
    case 0:
      return "small integer";
    case 1:
      return "integer";
    case 2:
      return "single";
    case 3:
      return "double";
    case 4:
      return "text";
    case 5:
      return "date";
    case 6:
      return "object id";
    case 13:
      return "big integer";
    default:
      return "other";
  }
}

// The view that the options name, built with its progress on the terminal.
ComPtr<IDataset> OpenView(const Options& options, ComPtr<IWorkspace>& workspace, std::string& error) {
  // Stored in the caller's pointer, so the workspace stays referenced after this function returns
  // the dataset.
  workspace = OpenWorkspace(options.path);
  if (!workspace) {
    error = "cannot open " + options.path;
    return nullptr;
  }
  const auto impl = workspace.As<INetCDFWorkspaceImpl>();
  const auto queries = workspace.As<INetCDFWorkspace>();

  // The view: the default one's variable and row dimensions, or the given ones.
  std::vector<std::string> variables = options.variables, rows = options.rows;
  // Decided before the empty lists are filled below, since afterwards they no longer show what was
  // given. --where does not count here: it filters the rows of a view and leaves the view itself
  // alone.
  const bool default_view = variables.empty() && !options.has_rows && options.selections.empty();
  // With --rows alone, the default variable is laid over the given dimensions; with --select
  // alone, its default roles become the row dimensions.
  if (variables.empty()) {
    qm::BString variable;
    ComPtr<IStringArray> roles, others;
    if (FAILED(impl->FindDefaultVariable(kTableView, variable.put(), roles.put(), others.put()))) {
      error = "the file has no default table view";
      return nullptr;
    }
    variables = {variable.ToUtf8()};
    if (!options.has_rows) rows = Texts(roles.get());
  } else if (!options.has_rows) {
    ComPtr<IStringArray> dimensions;
    if (FAILED(queries->GetVariableDimensions(qm::BString(qm::Utf8ToUtf16(variables[0])).get(), dimensions.put()))) {
      error = variables[0] + " is no variable of the file";
      return nullptr;
    }
    rows = Texts(dimensions.get());
  }
  ComPtr<IName> view_name;
  if (!default_view) {
    // For a first variable temp the view is named temp_Table, however many variables follow.
    view_name = TableName(workspace.get(), variables[0] + "_Table", variables, rows, options.selections);
    if (!view_name) {
      error = "the module offers no table name";
      return nullptr;
    }
  }

  // Declared outside the block below because TerminalProgress keeps only a raw pointer to it: the
  // tracker must still exist when the progress object is destroyed.
  ComPtr<IUnknown> tracker;
  if (FAILED(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put())) ||
      FAILED(impl->putref_ProgressTracker(tracker.get()))) {
    error = "the workspace takes no progress tracker";
    return nullptr;
  }
  ComPtr<IDataset> dataset;
  HRESULT hr = E_FAIL;
  {
    // Lives just for the opening, so the drawing ends before the tracker is detached and before a
    // caller prints anything.
    nchost::TerminalProgress progress(tracker.get());
    if (default_view) {
      hr = impl->OpenDefaultView(kTableView, dataset.put());
    } else {
      ComPtr<IUnknown> opened;
      hr = view_name->OpenDataset(opened.put());
      dataset = QueryAs<IDataset>(opened.get());
    }
  }
  (void)impl->putref_ProgressTracker(nullptr);  // the table is built; nothing else reports
  // A success code is not enough: the dataset must also offer ITable, which both callers ask for
  // next.
  if (FAILED(hr) || !dataset.As<ITable>()) {
    error = "the view cannot be opened as a table";
    return nullptr;
  }
  return dataset;
}

}  // namespace

// usage is settled before the file is touched, so a null result with usage false means that the
// opening failed. --where and --head are parsed here too but do not change the view.
ComPtr<ITable> OpenTableView(const std::vector<std::string>& args, ComPtr<IWorkspace>& workspace, std::string& error,
                             bool& usage) {
  Options options;
  usage = !ParseOptions(args, options, error);
  if (usage) return nullptr;
  return OpenView(options, workspace, error).As<ITable>();
}

// Prints nothing of its own until the view is open. A refused clause shows up later, when the
// fields and the full row count are already out.
int Table(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) return Fail(error, 2);
  ComPtr<IWorkspace> workspace;
  const ComPtr<IDataset> dataset = OpenView(options, workspace, error);
  if (!dataset) return Fail(error);
  const auto table = dataset.As<ITable>();
  HRESULT hr = S_OK;

  qm::BString name;
  dataset->get_Name(name.put());
  std::printf("table %s\n", name.ToUtf8().c_str());
  ComPtr<IFields> fields;
  table->get_Fields(fields.put());
  LONG field_count = 0;
  if (fields) fields->get_FieldCount(&field_count);
  std::string header;
  for (LONG i = 0; i < field_count; ++i) {
    ComPtr<IField> field;
    fields->get_Field(i, field.put());
    qm::BString field_name;
    LONG type = 0;
    field->get_Name(field_name.put());
    field->get_Type(&type);
    std::printf("  field %s (%s)\n", field_name.ToUtf8().c_str(), FieldTypeName(type));
    // Collected here but printed after the counts, right above the rows. The cells below are
    // joined in the same field order with the same separator.
    header += (i ? " | " : "") + field_name.ToUtf8();
  }
  LONGLONG count = 0;
  table->CountRows(nullptr, &count);
  std::printf("  rows %lld\n", static_cast<long long>(count));

  // Made even without --where, because the search below takes the filter in both cases; its clause
  // is then the empty text.
  ComPtr<IQueryFilter> filter;
  if (FAILED(qm::QmCreateInstance(CLSID_QueryFilter, filter.put()))) return Fail("no query filter can be made");
  filter->put_WhereClause(qm::BString(qm::Utf8ToUtf16(options.where)).get());
  if (!options.where.empty()) {
    LONGLONG selected = 0;
    // Counting first also brings out a clause that the table refuses before the header line is
    // printed.
    hr = table->CountRows(filter.get(), &selected);
    if (FAILED(hr)) return Fail("the where clause is refused: " + options.where);
    std::printf("  rows where %s: %lld\n", options.where.c_str(), static_cast<long long>(selected));
  }
  ComPtr<ICursor> cursor;
  if (FAILED(table->SearchRows(filter.get(), VARIANT_TRUE, cursor.put()))) return Fail("the rows cannot be searched");
  std::printf("%s\n", header.c_str());
  for (long shown = 0; shown < options.head; ++shown) {
    ComPtr<IRow> row;
    // Compared with S_OK because S_FALSE is a success code as well and would pass a SUCCEEDED
    // test. A table with fewer rows than head ends the listing here.
    if (cursor->NextRow(row.put()) != S_OK) break;
    std::string line;
    for (LONG i = 0; i < field_count; ++i) {
      qm::Variant value;
      row->get_Value(i, &value);
      line += (i ? " | " : "") + CellText(value);
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
