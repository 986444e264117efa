// nchost: the smallest host of the module. It registers the module as the host's installer
// would, creates the module's objects by class id through the platform, and shows what they
// answer. It holds no logic of the module.
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "com/safearray.h"
#include "command_support.h"
#include "describe_crs.h"
#include "describe_geometry.h"
#include "describe_time.h"
#include "export_command.h"
#include "export_table_command.h"
#include "host/arrays.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "export_catalog_command.h"
#include "points_command.h"
#include "raster_command.h"
#include "table_command.h"
#include "views_command.h"
#include "win/registry.h"

namespace {

using nchost::Fail;

// Finds the shared object that holds DllGetClassObject by asking the dynamic linker for that
// address. The path is resolved through symbolic links where possible and otherwise returned as
// the linker reports it; an empty string means the lookup failed.
std::string LoadedModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&DllGetClassObject), &info) == 0 || !info.dli_fname) return "";
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

// Registers the loaded module unless the registry already names this very file.
bool EnsureRegistered() {
  std::u16string registered;
  // The module is looked up under one of its classes, and the extractor's entry stands for the
  // whole registration. A missing entry, or one with another path, leads to registering again
  // below, so a module that was moved or rebuilt elsewhere is picked up.
  const std::u16string key = u"CLSID\\" + GuidToText(CLSID_NetCDFMetadataExtractor) + u"\\InprocServer32";
  if (platform::ReadRegistryText(HKEY_CLASSES_ROOT, key, u"", registered) &&
      qm::Utf16ToUtf8(registered) == LoadedModulePath())
    return true;
  return SUCCEEDED(vexoDllRegisterServer());
}

// Maps a netCDF type number to its name by position, so the order of the names must not change: 5
// gives "float" and 12 "string". The range test guards the array, and numbers outside 0 to 12 come
// out as "user-defined".
const char* TypeName(LONG type) {
  static const char* const kNames[] = {"none",  "byte",   "char", "short", "int",    "float", "double",
                                       "ubyte", "ushort", "uint", "int64", "uint64", "string"};
  return type >= 0 && type <= 12 ? kNames[type] : "user-defined";
}

std::string Text(BSTR text) { return qm::Utf16ToUtf8(BstrView(text)); }

// Every variable of the file through a workspace: type, dimensions with their lengths, units.
int ListVariables(const std::string& path) {
  // The file is opened by setting its path as the DATABASE property and then connecting; Connect
  // has to come after the properties.
  ComPtr<IPropertySet> properties;
  ComPtr<IWorkspaceConnection> connection;
  if (FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspace, connection.put())))
    return Fail("the netCDF module could not be loaded");
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(path)));
  if (FAILED(connection->put_ConnectionProperties(properties.get())) || FAILED(connection->Connect()))
    return Fail(nchost::NotNetCDF(path));
  // Two interfaces of the same connected object: the first answers the queries for names,
  // dimensions and attributes, the second gives the type codes.
  auto workspace = connection.As<INetCDFWorkspace>();
  auto impl = connection.As<INetCDFWorkspaceImpl>();
  ComPtr<IStringArray> variables;
  if (!workspace || !impl || FAILED(workspace->GetVariableNames(variables.put())))
    return Fail("cannot read the variables of " + path);
  LONG count = 0;
  variables->get_Count(&count);
  std::printf("  variables: %d\n", static_cast<int>(count));
  for (LONG i = 0; i < count; ++i) {
    qm::BString name;
    variables->get_Element(i, name.put());
    // Starts at 0, which TypeName prints as "none", so the line stays well defined if no type is
    // delivered.
    LONG type = 0;
    impl->GetVariableType(name.get(), &type);
    std::string dimensions;
    ComPtr<IStringArray> dims;
    // Builds text such as "time=12, lat=180". If the dimensions cannot be read, the parentheses
    // stay empty and the variable is still listed.
    if (SUCCEEDED(workspace->GetVariableDimensions(name.get(), dims.put()))) {
      LONG n = 0;
      dims->get_Count(&n);
      for (LONG d = 0; d < n; ++d) {
        qm::BString dim;
        dims->get_Element(d, dim.put());
        ULONG length = 0;
        workspace->GetSize(dim.get(), &length);
        dimensions += (d ? ", " : "") + Text(dim.get()) + "=" + std::to_string(length);
      }
    }
    qm::Variant units;
    qm::BString units_name(u"units");
    std::string units_text;
    // Only a text attribute counts as units; a missing or numeric one leaves the text empty, and
    // the label is then dropped from the line as well.
    if (SUCCEEDED(workspace->GetAttributeValue(name.get(), units_name.get(), 0, &units)) && units.vt == VT_BSTR)
      units_text = Text(units.bstrVal);
    std::printf("  %s %s(%s)%s%s\n", TypeName(type), Text(name.get()).c_str(), dimensions.c_str(),
                units_text.empty() ? "" : "  units: ", units_text.c_str());
    // Called after the variable's own line has been printed, so that whatever these print about
    // the variable follows it.
    DescribeCoordinateSystem(workspace.get(), name.get());
    DescribeTime(workspace.get(), impl.get(), name.get());
    DescribeRasterGeometry(workspace.get(), impl.get(), name.get());
  }
  return 0;
}

// Works in two passes over the file: the metadata extractor gives the titles of the data
// variables, then ListVariables opens the file again as a workspace for the details. The exit code
// of a full run is that of the second pass.
int Describe(const std::string& path) {
  if (const std::string problem = nchost::FileProblem(path); !problem.empty()) return Fail(problem);

  ComPtr<INetCDFMetadataExtractor> extractor;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFMetadataExtractor, extractor.put())))
    return Fail("the netCDF module could not be loaded");
  qm::BString wide(qm::Utf8ToUtf16(path));
  if (FAILED(extractor->OpenFile(wide.get()))) return Fail(nchost::NotNetCDF(path));
  ComPtr<IPropertySet> summary;
  if (FAILED(extractor->GetVariableSummary(summary.put()))) return Fail("cannot read the variables of " + path);

  qm::Variant names, values;
  if (FAILED(summary->GetAllProperties(&names, &values))) return Fail("cannot read the variables of " + path);
  // Starts at -1 so that without a bound the count comes to 0 and the loop does not run. An upper
  // bound of 4 means five variables, at indices 0 to 4.
  LONG upper = -1;
  SafeArrayGetUBound(names.parray, 1, &upper);
  std::printf("%s\n", path.c_str());
  std::printf("  data variables: %d\n", static_cast<int>(upper + 1));
  for (LONG i = 0; i <= upper; ++i) {
    qm::Variant name, value;
    // Names and values are parallel arrays: the same index gives a variable and its title.
    SafeArrayGetElement(names.parray, &i, &name);
    SafeArrayGetElement(values.parray, &i, &value);
    const std::string text = qm::Utf16ToUtf8(BstrView(value.bstrVal));
    std::printf("  %s: %s\n", qm::Utf16ToUtf8(BstrView(name.bstrVal)).c_str(),
                text.empty() ? "(untitled)" : text.c_str());
  }
  return ListVariables(path);
}

// ---- the commands and their usage --------------------------------------------------------------

struct Option {
  // Help text only. The options are parsed by the commands themselves, so a change to an option
  // there has to be repeated in this table.
  const char* form;
  const char* text;
};

// A row of the command table. It drives three things: matching the name in main, checking the
// number of arguments before `run` is called, and printing the usage.
struct Command {
  const char* name;
  const char* arguments;  // after the command's name
  const char* text;       // what it does
  std::vector<Option> options;
  size_t least, most;  // how many arguments it takes (options and their values included)
  int (*run)(const std::vector<std::string>& arguments);
};

// Declared ahead because of a cycle: RunViews prints its usage from the table, and the table holds
// the address of RunViews.
const std::vector<Command>& Commands();
void PrintCommand(std::FILE* out, const Command& command);

// Reading the first argument is in bounds because the row's `least` is 1 and main checks the count
// before calling this.
int RunDescribe(const std::vector<std::string>& arguments) { return Describe(arguments[0]); }
int RunViews(const std::vector<std::string>& arguments) {
  // A result of 2 means the arguments were not accepted, and the usage is then added on standard
  // error; other results pass through unchanged.
  const int done = ViewsCommand(arguments);
  if (done != 2) return done;
  std::fprintf(stderr, "usage:\n");
  // Picks the row by position, so "views" must stay the second row of the table; a row inserted
  // before it would make this print another command's usage.
  PrintCommand(stderr, Commands()[1]);
  return 2;
}
int RunRaster(const std::vector<std::string>& arguments) { return Raster(arguments); }
int RunTable(const std::vector<std::string>& arguments) { return Table(arguments); }
int RunPoints(const std::vector<std::string>& arguments) { return Points(arguments); }
// Chooses the export by its first word and passes the arguments on with that word still in front.
// Whatever is not table, catalog or points goes to Export, which thus also receives unknown kinds.
int RunExport(const std::vector<std::string>& arguments) {
  if (arguments[0] == "table") return ExportTable(arguments);
  if (arguments[0] == "catalog") return ExportCatalog(arguments);
  if (arguments[0] == "points") return ExportPoints(arguments);
  return Export(arguments);
}

// The largest size_t: no argument count exceeds it, so a row with this as `most` has no upper
// limit.
constexpr size_t kAny = static_cast<size_t>(-1);

// One row a command: a new command is a new row.
const std::vector<Command>& Commands() {
  // Built on the first call and kept until the program ends, so references to its rows stay valid.
  static const std::vector<Command> commands = {
      {"describe",
       "FILE",
       "the summary of a file and every variable of it: type, dimensions, units; for time variables "
       "their first and last dates and calendar; for grids their coordinate system and raster geometry",
       {},
       1,
       1,
       RunDescribe},
      {"views",
       "FILE [--save F [--document-version N]] | --load F",
       "the default raster, feature-class and table views of a file: variable, x, y and other "
       "dimensions, the raster view's slice count and view name, and whether each view opens",
       {{"--save F", "also keep the default views in the views document F (their name streams)"},
        {"--document-version N", "the host document version the names are saved for (default 6)"},
        {"--load F", "show the views kept in the views document F instead of reading a file"}},
       1,
       5,
       RunViews},
      {"raster",
       "FILE [VARIABLE] [OPTIONS]",
       "a variable (the default raster variable when none is named) opened as a raster: geometry, "
       "extent, cell size, spatial reference, pixel type, bands; then a block of every band read, with "
       "its minimum, maximum, mean and no-data cells; every other dimension at index 0",
       {{"--band DIM", "the dimension whose indices become the bands"},
        {"--select DIM=INDEX", "show index INDEX of dimension DIM (repeatable); an index past the end is clamped"},
        {"--block X,Y,W,H", "the block to read: its top-left column and row, its width and height (default: all)"},
        {"--ascii", "also print the values of a block of at most 40 x 40 cells"},
        {"--stats",
         "every band's own statistics (with unique values) in place of the block's figures, "
         "with a progress bar on a terminal"},
        {"--table", "every band's attribute table (bands of integer values)"}},
       1,
       kAny,
       RunRaster},
      {"table",
       "FILE [VARIABLE ...] [OPTIONS]",
       "a table view of a file (the default one, or that of the VARIABLEs) built as the host builds it, "
       "with its progress: its fields, its row count, the rows a where clause selects and the first of them",
       {{"--rows DIM,...", "the row dimensions (default: every dimension of the first variable)"},
        {"--select DIM=INDEX", "show index INDEX of dimension DIM (repeatable); every other dimension at index 0"},
        {"--where CLAUSE", "an SQL where clause over the fields, as the host's query filter takes it"},
        {"--head N", "print the first N selected rows (default 10)"}},
       1,
       kAny,
       RunTable},
      {"points",
       "FILE [VARIABLE ...] [OPTIONS]",
       "a feature view of a file (the default one, or that of the VARIABLEs) opened as a point feature class: "
       "its count, extent, spatial reference and fields, and the points a where clause and a box let through",
       {{"--x X --y Y", "the coordinate variables of the points (with --z Z and --m M for heights and measures)"},
        {"--rows DIM,...", "the row dimensions of the view"},
        {"--select DIM=INDEX", "show index INDEX of dimension DIM (repeatable); every other dimension at index 0"},
        {"--where CLAUSE", "an SQL where clause over the fields"},
        {"--bbox XMIN,YMIN,XMAX,YMAX", "only the points inside this box"},
        {"--head N", "print the first N points (default 10)"}},
       1,
       kAny,
       RunPoints},
      {"export",
       "raster FILE [VARIABLE] [OPTIONS] --out OUT.nc | table FILE [VARIABLE ...] [OPTIONS] --out OUT.nc | "
       "catalog FILE VARIABLE --along DIM [--deflate N] --out OUT.nc | points FILE [VARIABLE ...] [OPTIONS] --out OUT.nc",
       "a raster view (every band), a table view, a feature view, or a raster view's slices along DIM as the items "
       "of a raster catalog, written as a new CF netCDF-4 file, with its progress; Ctrl-C cancels and leaves what "
       "was written",
       {{"--select DIM=INDEX", "show index INDEX of dimension DIM (repeatable); every other dimension at index 0"},
        {"--deflate N", "raster, catalog: compress the data variable at deflate level N (1 to 9)"},
        {"--along DIM", "catalog: the dimension whose slices become the catalog's items"},
        {"--rows DIM,...", "table: the row dimensions of the view (default: every dimension of the first variable)"},
        {"--dims F,...", "table: the fields that become the file's record dimensions (default: one RecordID)"},
        {"--vars F,...", "table: the fields written as data variables (default: every field)"},
        {"--x X --y Y", "points: the coordinate variables of the view (with --z Z and --m M); --rows, --dims "
                        "and --vars as for a table"},
        {"--coords X,Y,Z,M", "points: the names of the written coordinates (default x,y,z,m; fields of those "
                             "names are left out of the default --vars)"},
        {"--out OUT.nc", "the file to write (replaced when it exists; never the file read)"}},
       2,
       kAny,
       RunExport},
  };
  return commands;
}

// Prints `text` in lines of at most 80 characters: the first after `lead`, the others indented
// to the same column.
void PrintWrapped(std::FILE* out, const std::string& lead, std::string_view text) {
  // The width includes the lead. With a lead of 27 columns, 53 are left for text.
  constexpr size_t kWidth = 80;
  std::string line = lead;
  bool first_word = true;
  while (!text.empty()) {
    const size_t space = text.find(' ');
    // Without a further space, substr takes the whole remainder, and the next line then empties
    // `text` to end the loop.
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // The 1 is the space before the word: a line of 74 characters still takes a word of 5 (80 in
    // all), while one of 6 moves down. The first word of a line is not tested, so a word wider
    // than the line is printed whole instead of looping forever.
    if (!first_word && line.size() + 1 + word.size() > kWidth) {
      std::fprintf(out, "%s\n", line.c_str());
      line.assign(lead.size(), ' ');
      first_word = true;
    }
    if (!first_word) line += ' ';
    line += word;
    first_word = false;
  }
  // Prints the last line, which the loop leaves pending; for an empty text this is the lead alone.
  std::fprintf(out, "%s\n", line.c_str());
}

void PrintCommand(std::FILE* out, const Command& command) {
  std::fprintf(out, "  nchost %s %s\n", command.name, command.arguments);
  PrintWrapped(out, "      ", command.text);
  for (const Option& option : command.options) {
    std::string lead = std::string("      ") + option.form;
    // Aligns the descriptions at column 27 and keeps at least one space after a longer form.
    // "--rows DIM,..." takes 20 characters with its indent and is padded to 27; "--bbox
    // XMIN,YMIN,XMAX,YMAX" takes 32, so its text starts after 33.
    lead.resize(std::max<size_t>(lead.size() + 1, 27), ' ');
    PrintWrapped(out, lead, option.text);
  }
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: nchost COMMAND ARGUMENTS\n\ncommands:\n");
  for (const Command& command : Commands()) PrintCommand(out, command);
  // Help has no row in the table because main answers it before looking for a command.
  std::fprintf(out, "  nchost help, nchost --help, nchost -h\n");
  PrintWrapped(out, "      ", "this text; nchost COMMAND --help prints the usage of one command");
}

// Used for the first argument only. After a command the bare word "help" is not special, so a file
// of that name can still be given.
bool IsHelp(std::string_view argument) { return argument == "--help" || argument == "-h" || argument == "help"; }

}  // namespace

int main(int argc, char** argv) {
  // Usage printed because of a mistake goes to standard error with code 2; usage that was asked
  // for goes to standard output with code 0.
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (IsHelp(name)) {
    PrintUsage(stdout);
    return 0;
  }
  // With a command and nothing after it, both pointers are equal and the list is empty.
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  for (const Command& command : Commands()) {
    if (name != command.name) continue;
    // Looked for before the count is checked and before registration, so "nchost export --help"
    // works although export needs two arguments, and asking for help does not touch the registry.
    for (const std::string& argument : arguments) {
      if (argument == "--help" || argument == "-h") {
        PrintCommand(stdout, command);
        return 0;
      }
    }
    if (arguments.size() < command.least || arguments.size() > command.most) {
      std::fprintf(stderr, "usage:\n");
      PrintCommand(stderr, command);
      return 2;
    }
    // Must come before `run`, since the commands create the module's objects by class id and need
    // its registration for that.
    if (!EnsureRegistered()) return Fail("the netCDF module could not be registered");
    return command.run(arguments);
  }
  std::fprintf(stderr, "nchost: no command %s\n\n", name.c_str());
  PrintUsage(stderr);
  return 2;
}
