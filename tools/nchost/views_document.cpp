/*
 * Saves a file's default raster, feature-class and table views as name objects in one small
 * document, and prints such a document back. SaveViews opens the file, has DefaultName fill a name
 * for each entry of kKinds, and streams the names behind a short header into memory before
 * anything reaches the disk. LoadViews reads header and records in the same order and hands the
 * names to PrintName once all of them have loaded. The two sides must change together: field
 * order, field widths, classes and number of names written have to match what loading accepts.
 */
#include "views_document.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/stream.h"
#include "command_support.h"
#include "host/arrays.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/persist.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/stream.h"
#include "qmbase/string.h"

namespace {

// The document: an int32 format, the int32 document version, an int32 count of names and the
// names as object records (docs/format/name-streams.md).
constexpr int32_t kDocumentFormat = 1;
// SaveViews writes at most one name for each entry of kKinds, so a fourth kind needs a higher
// limit here, or LoadViews would refuse the documents that hold it.
constexpr int32_t kMostNames = 3;
// A views document holds three small names; a bigger file is none.
constexpr std::streamsize kLargestDocument = 16 * 1024 * 1024;

// The same classes as in kKinds, handed to LoadObject for each record. A kind added there belongs
// here too.
constexpr CLSID kNameClasses[] = {CLSID_NetCDFRasterDatasetName, CLSID_NetCDFFeatureClassName, CLSID_NetCDFTableName};

// kind is the number FindDefaultVariable takes, and clsid the name class that DefaultName creates.
// PrintName goes the other way, from a name's clsid to its label.
struct Kind {
  LONG kind;
  CLSID clsid;
  const char* label;
};
// The order of the entries is the order of the records in a saved document.
constexpr Kind kKinds[] = {{1, CLSID_NetCDFRasterDatasetName, "raster"},
                           {2, CLSID_NetCDFFeatureClassName, "feature class"},
                           {3, CLSID_NetCDFTableName, "table"}};

using nchost::Fail;

// The result is a temporary that lives to the end of the full expression, so its get() can be
// passed straight to a call but must not be kept.
qm::BString Text(const std::u16string& text) { return qm::BString(text); }

// A null list, or one that does not tell its count, gives an empty vector. An element that cannot
// be read is left out, while an empty one is kept.
std::vector<std::u16string> Elements(IStringArray* list) {
  std::vector<std::u16string> out;
  LONG count = 0;
  if (list == nullptr || FAILED(list->get_Count(&count))) return out;
  for (LONG i = 0; i < count; ++i) {
    qm::BString item;
    if (SUCCEEDED(list->get_Element(i, item.put()))) out.emplace_back(item.view());
  }
  return out;
}

// An empty text is shown as (none) in its place, so that the roles lon, lat and an empty band
// print as "lon, lat, (none)". An empty list prints as a single (none).
std::string Joined(const std::vector<std::u16string>& texts) {
  std::string out;
  for (const auto& text : texts) out += (out.empty() ? "" : ", ") + (text.empty() ? "(none)" : qm::Utf16ToUtf8(text));
  return out.empty() ? "(none)" : out;
}

// The default name of a kind filled as the default view is: the variable, its roles, the
// workspace name and index 0 of every other dimension; null when the file has none.
ComPtr<IUnknown> DefaultName(INetCDFWorkspaceImpl* impl, IWorkspaceName* workspace_name, const Kind& kind) {
  qm::BString variable;
  ComPtr<IStringArray> roles, others;
  if (FAILED(impl->FindDefaultVariable(kind.kind, variable.put(), roles.put(), others.put())) || !roles) return nullptr;
  const std::vector<std::u16string> role_names = Elements(roles.get());
  ComPtr<IUnknown> name;
  if (FAILED(qm::QmCreateInstance(kind.clsid, name.put())) || !name) return nullptr;
  ComPtr<IStringArray> variables;
  if (FAILED(qm::QmCreateInstance(CLSID_StringArray, variables.put()))) return nullptr;
  variables->Add(variable.get());
  // The branch is chosen by the interface the new object offers, not by kind.kind. The raster and
  // feature branches check that there are enough roles before indexing them; too few give null,
  // and SaveViews then skips the kind without a message.
  if (const auto raster = name.As<IMDRasterDatasetView>()) {
    // Roles 0, 1 and 2 are x, y and band. An empty band text still counts as a role, so a raster
    // without a band passes as long as the list has its third element.
    if (role_names.size() < 3) return nullptr;
    raster->put_Variable(variable.get());
    raster->put_XDimension(Text(role_names[0]).get());
    raster->put_YDimension(Text(role_names[1]).get());
    raster->put_BandDimension(Text(role_names[2]).get());
  } else if (const auto features = name.As<IMDFeatureClassView>()) {
    if (role_names.size() < 2) return nullptr;
    features->put_Variables(variables.get());
    features->put_XName(Text(role_names[0]).get());
    features->put_YName(Text(role_names[1]).get());
  } else if (const auto table = name.As<IMDTableView>()) {
    table->put_Variables(variables.get());
    // The list goes in as it came: for a table the roles are the row dimensions themselves, in
    // order and of any number.
    table->put_RowDimensions(roles.get());
  }
  const auto dataset_name = name.As<IDatasetName>();
  dataset_name->put_Name(Text(std::u16string(variable.view()) + u"_View").get());
  dataset_name->putref_WorkspaceName(workspace_name);
  const auto view = name.As<IMDDatasetView>();
  // The others are the dimensions that have no role in the view, so each is pinned to its first
  // index.
  for (const std::u16string& other : Elements(others.get())) view->SelectDimensionIndex(Text(other).get(), 0);
  return name;
}

// Asks for the three view interfaces in turn, and the first that answers decides which getters
// fill variables and roles. If none does, both lists stay empty and print as (none).
void PrintName(IUnknown* name) {
  CLSID clsid = GUID_NULL;
  QueryAs<IPersist>(name)->GetClassID(&clsid);
  // Kept as the label when the class is not in kKinds.
  const char* label = "view";
  for (const Kind& kind : kKinds)
    if (kind.clsid == clsid) label = kind.label;
  qm::BString view_name;
  QueryAs<IDatasetName>(name)->get_Name(view_name.put());
  std::printf("  %s: %s\n", label, view_name.ToUtf8().c_str());

  std::vector<std::u16string> variables, roles;
  if (const auto raster = QueryAs<IMDRasterDatasetView>(name)) {
    qm::BString variable, x, y, band;
    raster->get_Variable(variable.put());
    raster->get_XDimension(x.put());
    raster->get_YDimension(y.put());
    raster->get_BandDimension(band.put());
    variables = {std::u16string(variable.view())};
    roles = {std::u16string(x.view()), std::u16string(y.view()), std::u16string(band.view())};
  } else if (const auto features = QueryAs<IMDFeatureClassView>(name)) {
    ComPtr<IStringArray> list;
    features->get_Variables(list.put());
    variables = Elements(list.get());
    qm::BString x, y;
    features->get_XName(x.put());
    features->get_YName(y.put());
    roles = {std::u16string(x.view()), std::u16string(y.view())};
  } else if (const auto table = QueryAs<IMDTableView>(name)) {
    ComPtr<IStringArray> list, rows;
    table->get_Variables(list.put());
    table->get_RowDimensions(rows.put());
    variables = Elements(list.get());
    roles = Elements(rows.get());
  }
  std::printf("    variables: %s\n", Joined(variables).c_str());
  std::printf("    roles: %s\n", Joined(roles).c_str());

  const auto view = QueryAs<IMDDatasetView>(name);
  ComPtr<IStringArray> selected;
  ComPtr<ILongArray> indices;
  std::string selections;
  if (view && SUCCEEDED(view->GetSelectedDimensionNames(selected.put())) &&
      SUCCEEDED(view->GetSelectedIndices(indices.put()))) {
    const std::vector<std::u16string> names = Elements(selected.get());
    // Names and indices are parallel lists: the index at position i belongs to the name at
    // position i. Names time and level with indices 0 and 4 print as "time=0, level=4".
    for (size_t i = 0; i < names.size(); ++i) {
      LONG index = 0;
      indices->get_Element(static_cast<LONG>(i), &index);
      selections += (selections.empty() ? "" : ", ") + qm::Utf16ToUtf8(names[i]) + "=" + std::to_string(index);
    }
  }
  std::printf("    selections: %s\n", selections.empty() ? "(none)" : selections.c_str());

  ComPtr<IWorkspaceName> workspace;
  qm::BString path;
  if (SUCCEEDED(QueryAs<IDatasetName>(name)->get_WorkspaceName(workspace.put())) && workspace)
    workspace->get_PathName(path.put());
  // path is still empty when the name carries no workspace name, and that case prints as (none).
  std::printf("    workspace: %s\n", path.IsEmpty() ? "(none)" : path.ToUtf8().c_str());
}

}  // namespace

// Takes the options that follow the file. --save is required and must name a document, while
// --document-version may be left out and then keeps the default of ViewsSaveRequest. Anything
// else, or an option without its value, gives nullopt.
std::optional<ViewsSaveRequest> ParseViewsSave(const std::vector<std::string>& options) {
  ViewsSaveRequest request;
  bool saved = false;
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--save" && i + 1 < options.size()) {
      request.document = options[++i];
      saved = true;
    } else if (options[i] == "--document-version" && i + 1 < options.size()) {
      const std::string& text = options[++i];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), request.document_version);
      // The number has to use up the whole text: 10 passes, 10x stops before the x and is refused.
      // Empty text and a number too large for the field come back as an error.
      if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!saved || request.document.empty()) return std::nullopt;
  return request;
}

// Saving no view at all is still a success: the document then has a count of 0, which LoadViews
// prints as "no views".
int SaveViews(const std::string& path, const ViewsSaveRequest& request) {
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put())))
    return Fail("the netCDF module could not be loaded");
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(path)));
  ComPtr<IWorkspace> workspace;
  if (FAILED(factory->Open(properties.get(), workspace.put())) || !workspace)
    return Fail(path + " is not a readable netCDF file");
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(workspace.get());
  ComPtr<IName> full_name;
  if (!impl || FAILED(QueryAs<IDataset>(workspace.get())->get_FullName(full_name.put())) || !full_name)
    return Fail("the netCDF module could not be loaded");
  const auto workspace_name = full_name.As<IWorkspaceName>();

  std::vector<ComPtr<IUnknown>> names;
  // The names are collected before the stream is started, because their count is written ahead of
  // them and is known only after the unsupported ones have dropped out.
  for (const Kind& kind : kKinds) {
    ComPtr<IUnknown> name = DefaultName(impl.get(), workspace_name.get(), kind);
    if (!name) continue;
    // Starts as false, so a name that does not offer IDocumentVersionSupport is left out as well.
    VARIANT_BOOL supported = VARIANT_FALSE;
    if (const auto versions = name.As<IDocumentVersionSupport>())
      versions->SupportsDocumentVersion(request.document_version, &supported);
    if (supported != VARIANT_TRUE) {
      std::printf("%s view left out: document version %d cannot keep it\n", kind.label, request.document_version);
      continue;
    }
    names.push_back(name);
  }

  platform::MemoryStreamOptions options;
  // The version the names were asked about, the one the stream carries and the one in the header
  // must be the same, so all three come from the request.
  options.document_version = request.document_version;
  const ComPtr<IStream> stream = platform::CreateMemoryStream({}, options);
  HRESULT hr = qm::QmStreamWrite(stream.get(), kDocumentFormat);
  // The casts fix the width of the fields: LoadViews reads each as an int32_t, and names.size() is
  // a size_t, wider on 64-bit platforms.
  if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream.get(), static_cast<int32_t>(request.document_version));
  if (SUCCEEDED(hr)) hr = qm::QmStreamWrite(stream.get(), static_cast<int32_t>(names.size()));
  // After the first failure hr stays failed, so the remaining names are passed over and no file is
  // written.
  for (const auto& name : names)
    if (SUCCEEDED(hr)) hr = qm::SaveObject(name.get(), stream.get(), 1);
  if (FAILED(hr)) return Fail("the views could not be saved");
  const std::vector<uint8_t> bytes = platform::MemoryStreamBytes(stream.get());
  // Written beside the document and renamed over it, so a failed write leaves an older document whole.
  const std::string partial = request.document + ".partial";
  std::ofstream out(partial, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closed before the state is tested, because buffered bytes may reach the disk only now and a
  // failure to write them shows up in out.
  out.close();
  std::error_code renamed;
  if (out) std::filesystem::rename(partial, request.document, renamed);
  if (!out || renamed) {
    // The removal has an error code of its own, which is dropped: the message is about the
    // document, whether or not the partial file could be deleted.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return Fail("cannot write " + request.document);
  }
  std::printf("saved %zu views to %s (document version %d)\n", names.size(), request.document.c_str(),
              request.document_version);
  return 0;
}

int LoadViews(const std::string& document) {
  std::ifstream in(document, std::ios::binary);
  if (!in) return Fail("cannot open " + document);
  std::vector<uint8_t> bytes;
  char piece[64 * 1024];
  // The last read usually comes up short and fails, but gcount still tells how much it brought. A
  // file of 100 KiB gives one piece of 64 KiB and one of 36 KiB; the read after that brings
  // nothing and ends the loop.
  while (in.read(piece, sizeof(piece)) || in.gcount() > 0) {
    bytes.insert(bytes.end(), piece, piece + in.gcount());
    // Checked after each piece, so reading stops at most one piece past the limit. A file of
    // exactly 16 MiB still passes.
    if (static_cast<std::streamsize>(bytes.size()) > kLargestDocument) return Fail(document + " is no views document");
  }
  const ComPtr<IStream> stream = platform::CreateMemoryStream(std::move(bytes));
  int32_t format = 0, document_version = 0, count = 0;
  // The || chain reads the fields in the order SaveViews wrote them and stops at the first that
  // fails. The count is bounded before the loop uses it, so -1 and 4 are both refused.
  if (FAILED(qm::QmStreamRead(stream.get(), &format)) || format != kDocumentFormat ||
      FAILED(qm::QmStreamRead(stream.get(), &document_version)) || FAILED(qm::QmStreamRead(stream.get(), &count)) ||
      count < 0 || count > kMostNames)
    return Fail(document + " is no views document");
  std::vector<ComPtr<IName>> names;
  for (int32_t i = 0; i < count; ++i) {
    ComPtr<IName> name;
    // One bad record ends the load, since the next record begins where this one stops. The message
    // counts the views from 1.
    if (FAILED(qm::LoadObject(name.put_void(), IName::iid, stream.get(), nullptr, kNameClasses)) || !name)
      return Fail(document + " is damaged: view " + std::to_string(i + 1) + " does not load");
    names.push_back(name);
  }
  // A document must end with its last record. If the stream cannot tell how much is left, that is
  // taken as nothing left.
  if (qm::QmStreamBytesLeft(stream.get()).value_or(0) != 0)
    return Fail(document + " is damaged: bytes after its views");
  // Printing starts only after the whole document has been accepted, so a damaged one gives an
  // error and no partial list.
  std::printf("%s (document version %d)\n", document.c_str(), document_version);
  if (names.empty()) std::printf("  no views\n");
  for (const auto& name : names) PrintName(name.get());
  return 0;
}
