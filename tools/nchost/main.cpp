// nchost: the smallest host of the module. It registers the module as the host's installer
// would, creates the module's objects by class id through the platform, and shows what they
// answer. It holds no logic of the module.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "describe_geometry.h"
#include "com/safearray.h"
#include "describe_crs.h"
#include "describe_time.h"
#include "host/arrays.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "points_command.h"
#include "raster_command.h"
#include "views_command.h"
#include "win/registry.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: nchost describe FILE | views FILE [--save F [--document-version N]] | views --load F | raster FILE [VARIABLE] [--band DIM] [--select DIM=INDEX ...] [--block X,Y,W,H] [--ascii] [--stats] [--table] | points FILE [VARIABLE ...] [--x X --y Y [--z Z] [--m M]] [--rows DIM,...] [--select DIM=INDEX ...] [--where CLAUSE] [--bbox XMIN,YMIN,XMAX,YMAX] [--head N]\n");
  return 2;
}

std::string LoadedModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&DllGetClassObject), &info) == 0 || !info.dli_fname) return "";
  char resolved[PATH_MAX];
  return ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

// Registers the loaded module unless the registry already names this very file.
bool EnsureRegistered() {
  std::u16string registered;
  const std::u16string key = u"CLSID\\" + GuidToText(CLSID_NetCDFMetadataExtractor) + u"\\InprocServer32";
  if (platform::ReadRegistryText(HKEY_CLASSES_ROOT, key, u"", registered) &&
      qm::Utf16ToUtf8(registered) == LoadedModulePath())
    return true;
  return SUCCEEDED(vexoDllRegisterServer());
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "nchost: %s\n", message.c_str());
  return 1;
}

const char* TypeName(LONG type) {
  static const char* const kNames[] = {"none",   "byte",   "char",   "short", "int",    "float", "double",
                                       "ubyte",  "ushort", "uint",   "int64", "uint64", "string"};
  return type >= 0 && type <= 12 ? kNames[type] : "user-defined";
}

std::string Text(BSTR text) { return qm::Utf16ToUtf8(BstrView(text)); }

// Every variable of the file through a workspace: type, dimensions with their lengths, units.
int ListVariables(const std::string& path) {
  ComPtr<IPropertySet> properties;
  ComPtr<IWorkspaceConnection> connection;
  if (FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspace, connection.put())))
    return Fail("the netCDF module could not be loaded");
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(path)));
  if (FAILED(connection->put_ConnectionProperties(properties.get())) || FAILED(connection->Connect()))
    return Fail(path + " could not be opened as a workspace");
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
    LONG type = 0;
    impl->GetVariableType(name.get(), &type);
    std::string dimensions;
    ComPtr<IStringArray> dims;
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
    if (SUCCEEDED(workspace->GetAttributeValue(name.get(), units_name.get(), 0, &units)) && units.vt == VT_BSTR)
      units_text = Text(units.bstrVal);
    std::printf("  %s %s(%s)%s%s\n", TypeName(type), Text(name.get()).c_str(), dimensions.c_str(),
                units_text.empty() ? "" : "  units: ", units_text.c_str());
    DescribeCoordinateSystem(workspace.get(), name.get());
    DescribeTime(workspace.get(), impl.get(), name.get());
    DescribeRasterGeometry(workspace.get(), impl.get(), name.get());
  }
  return 0;
}

int Describe(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail("cannot open " + path + ": no such file");
  if (S_ISDIR(st.st_mode)) return Fail("cannot open " + path + ": it is a directory");
  if (::access(path.c_str(), R_OK) != 0) return Fail("cannot open " + path + ": permission denied");
  if (!EnsureRegistered()) return Fail("the netCDF module could not be registered");

  ComPtr<INetCDFMetadataExtractor> extractor;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFMetadataExtractor, extractor.put())))
    return Fail("the netCDF module could not be loaded");
  qm::BString wide(qm::Utf8ToUtf16(path));
  if (FAILED(extractor->OpenFile(wide.get()))) return Fail(path + " is not a readable netCDF file");
  ComPtr<IPropertySet> summary;
  if (FAILED(extractor->GetVariableSummary(summary.put()))) return Fail("cannot read the variables of " + path);

  qm::Variant names, values;
  if (FAILED(summary->GetAllProperties(&names, &values))) return Fail("cannot read the variables of " + path);
  LONG upper = -1;
  SafeArrayGetUBound(names.parray, 1, &upper);
  std::printf("%s\n", path.c_str());
  std::printf("  data variables: %d\n", static_cast<int>(upper + 1));
  for (LONG i = 0; i <= upper; ++i) {
    qm::Variant name, value;
    SafeArrayGetElement(names.parray, &i, &name);
    SafeArrayGetElement(values.parray, &i, &value);
    const std::string text = qm::Utf16ToUtf8(BstrView(value.bstrVal));
    std::printf("  %s: %s\n", qm::Utf16ToUtf8(BstrView(name.bstrVal)).c_str(), text.empty() ? "(untitled)" : text.c_str());
  }
  return ListVariables(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "describe" && argc == 3) return Describe(argv[2]);
  if (command == "views" && argc >= 3) {
    if (!EnsureRegistered()) return Fail("the netCDF module could not be registered");
    const int done = ViewsCommand(std::vector<std::string>(argv + 2, argv + argc));
    return done == 2 ? Usage() : done;
  }
  if (command == "points" && argc >= 3) return EnsureRegistered() ? Points(std::vector<std::string>(argv + 2, argv + argc)) : Fail("the netCDF module could not be registered");
  if (command == "raster" && argc >= 3) return EnsureRegistered() ? Raster(std::vector<std::string>(argv + 2, argv + argc)) : Fail("the netCDF module could not be registered");
  return Usage();
}
