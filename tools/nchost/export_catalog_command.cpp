// nchost export catalog: every slice of a variable along one dimension is a raster view of its
// own, an item of an in-memory raster catalog whose one field holds the slice's value of that
// dimension (its coordinate value, else its index); the catalog goes to the catalog export of
// a new workspace at OUT, which lays the items on that dimension again.
#include "export_catalog_command.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "export_shared.h"
#include "host/fields.h"
#include "host/memory_catalog.h"
#include "host/property_set.h"
#include "nimbara/clsids.h"
#include "raster_command.h"
#include "raster_statistics.h"

namespace {

using nchost::Fail;

struct Options {
  std::string path, variable, along, out;
  LONG deflate = 0;
};

// The first argument is the command word, the next two are positional and options start at the
// fourth. A repeated --along or --out, or an option at the end without its value, matches no
// branch and is reported as unknown. A repeated --deflate is accepted and the last level counts.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  if (args.size() < 3) {
    error = "export catalog needs a file and a variable";
    return false;
  }
  options.path = args[1];
  options.variable = args[2];
  for (size_t i = 3; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--along" && i + 1 < args.size() && options.along.empty()) {
      options.along = args[++i];
    } else if (arg == "--out" && i + 1 < args.size() && options.out.empty()) {
      options.out = args[++i];
    } else if (arg == "--deflate" && i + 1 < args.size()) {
      const std::string& level = args[++i];
      char* end = nullptr;
      const long value = std::strtol(level.c_str(), &end, 10);
      // The empty text needs its own test, because strtol then leaves end on the terminator just
      // as it does after a complete number. "5x" fails on the x and "10" on the range.
      if (level.empty() || *end != '\0' || value < 0 || value > 9) {
        error = "--deflate wants a level from 0 to 9, not " + level;
        return false;
      }
      options.deflate = static_cast<LONG>(value);
    } else {
      error = "unknown argument " + arg;
      return false;
    }
  }
  if (options.along.empty()) {
    error = "export catalog needs --along DIM";
    return false;
  }
  if (options.out.empty()) {
    error = "export catalog needs --out OUT.nc";
    return false;
  }
  return true;
}

/// The catalog field type of a dimension's values.
LONG FieldTypeOf(VARTYPE vt) {
  switch (vt) {
    case VT_DATE:
      return platform::kFieldTypeDate;
    case VT_BSTR:
      return platform::kFieldTypeString;
    case VT_R4:
      return platform::kFieldTypeSingle;
    case VT_R8:
      return platform::kFieldTypeDouble;
    // The three narrow types share the small integer field. Types not named in this switch, VT_I4
    // among them, take the integer field of the default case.
    case VT_I2:
    case VT_I1:
    case VT_UI1:
      return platform::kFieldTypeSmallInteger;
    default:
      return platform::kFieldTypeInteger;
  }
}

}  // namespace

// One view is opened first to learn the names of the variable, x and y, and to check the
// dimension. Then one view per slice is collected in the catalog, and only after all of them have
// opened does the export begin, so a slice that fails to open leaves OUT untouched.
int ExportCatalog(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) return Fail(error, 2);
  if (nchost::SameFile(options.path, options.out)) return Fail("--out names the file exported from: " + options.out);

  // The view without a selection of its own names x and y, which cannot be the items' dimension.
  const ComPtr<IDataset> first = OpenRasterView(options.path, options.variable, {}, error);
  if (!first) return Fail(error);
  std::u16string variable = nchost::ViewText(first.get(), &IMDRasterDatasetView::get_Variable);
  // "sst = 1" is cut at position 3. A name without a separator gives npos, which keeps the whole
  // text.
  variable = variable.substr(0, variable.find_first_of(u" \t="));
  const std::u16string x = nchost::ViewText(first.get(), &IMDRasterDatasetView::get_XDimension);
  const std::u16string y = nchost::ViewText(first.get(), &IMDRasterDatasetView::get_YDimension);
  const std::u16string along = qm::Utf8ToUtf16(options.along);
  if (variable.empty() || x.empty() || y.empty()) return Fail("the raster view names no variable, x or y");
  if (along == x || along == y) return Fail("--along names the raster's x or y: " + options.along);
  ComPtr<IWorkspace> source;
  if (FAILED(first->get_Workspace(source.put())) || !source) return Fail(options.path + " has no workspace");
  const auto queries = QueryAs<INetCDFWorkspace>(source.get());
  ComPtr<IStringArray> dimensions;
  bool listed = false;
  if (queries && SUCCEEDED(queries->GetVariableDimensions(qm::BString(variable).get(), dimensions.put())) &&
      dimensions) {
    LONG count = 0;
    dimensions->get_Count(&count);
    for (LONG i = 0; i < count && !listed; ++i) {
      qm::BString name;
      dimensions->get_Element(i, name.put());
      // A null string is tested before it is compared. The loop stops at the first match.
      listed = name.get() != nullptr && name.view() == along;
    }
  }
  ULONG size = 0;
  // A null queries leaves listed false, so the short circuit keeps GetSize, and the uses of
  // queries in the loop below, from dereferencing null.
  if (!listed || FAILED(queries->GetSize(qm::BString(along).get(), &size)))
    return Fail(options.variable + " does not lie along " + options.along);

  // One item per slice, its field the slice's value of the dimension.
  platform::MemoryCatalogSpec spec;
  // The reference is optional: when the view offers none, the catalog is made without it.
  if (const auto geo = first.As<IGeoDataset>()) (void)geo->get_SpatialReference(spec.reference.put());
  for (ULONG i = 0; i < size; ++i) {
    // Each view fixes the dimension at index i and keeps the variable's x and y.
    const ComPtr<IDataset> slice =
        OpenRasterView(options.path, options.variable, {{options.along, static_cast<LONG>(i)}}, error);
    if (!slice) return Fail(error);
    qm::Variant value;
    if (FAILED(queries->GetValueByIndex(qm::BString(along).get(), static_cast<LONG>(i), &value)) ||
        value.vt == VT_EMPTY || value.vt == VT_NULL)
      value = qm::Variant::I4(static_cast<int32_t>(i));  // a dimension without a coordinate variable
    // Row identifiers start at 1, so slice 0 becomes row 1. The row holds its own pointer to the
    // slice, which keeps the view alive after this pass of the loop.
    spec.rows.push_back(
        platform::CatalogRow{static_cast<int64_t>(i) + 1, {std::move(value)}, ComPtr<IUnknown>(slice.get())});
  }
  // This must follow the loop, since the field type is taken from the first row's value. A
  // dimension of size zero has no rows and gets an integer field.
  spec.fields = {{along, spec.rows.empty() ? platform::kFieldTypeInteger : FieldTypeOf(spec.rows[0].values[0].vt)}};
  ComPtr<IUnknown> catalog;
  if (FAILED(platform::CreateMemoryCatalog(spec, catalog.put()))) return Fail("no catalog can be made of the slices");
  // A date field is given empty units; other types carry the dimension's units attribute, or an
  // empty text when it has none.
  const std::u16string along_units =
      spec.fields[0].type == platform::kFieldTypeDate ? std::u16string() : nchost::SourceUnits(first.get(), along);

  // The body captures locals by reference, which works because RunExport calls it before
  // returning. The third name, where the raster export passes its band dimension, is empty here.
  const int code = nchost::RunExport(options.out, options.deflate, [&](INetCDFWorkspaceImpl* impl) {
    const auto info = nchost::Strings({variable, nchost::SourceUnits(first.get(), variable)});
    const auto names = nchost::Strings({x, y, u""});
    const auto fields = nchost::Strings({along});
    const auto units = nchost::Strings({along_units});
    return impl->ExportRasterCatalog(QueryAs<IDataset>(catalog.get()).get(), info.get(), names.get(), fields.get(),
                                     units.get());
  });
  // RunExport has already printed the reason, so only the code is passed on.
  if (code != 0) return code;
  std::printf("exported %s along %s to %s\n", qm::Utf16ToUtf8(variable).c_str(), options.along.c_str(),
              options.out.c_str());
  return 0;
}
