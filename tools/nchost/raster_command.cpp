// nchost raster FILE [VARIABLE] [--band DIM] [--select DIM=INDEX ...] [--block X,Y,W,H] [--ascii]
// [--stats] [--table]: opens the default raster view of a file (or the view of VARIABLE, with DIM
// as its band dimension, the given dimension selections and index 0 of every other dimension)
// as the host would, prints its geometry, extent, cell size, spatial reference, pixel type,
// no-data value and bands, then reads a block (the whole raster by default) of every band and
// prints its minimum, maximum, mean and no-data count; with --ascii a small block also prints
// its values. --stats prints, in place of the block's figures, the statistics every band
// computes of itself, with the scan's progress when standard error is a terminal, and its
// number of unique values; --table prints every band's attribute table.
#include "raster_command.h"

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "com/safearray.h"
#include "command_support.h"
#include "gridkit/raster_band_interfaces.h"
#include "gridkit/raster_interfaces.h"
#include "host/arrays.h"
#include "host/coordinate_systems.h"
#include "host/md_views.h"
#include "host/names.h"
#include "host/pixel_block.h"
#include "host/point.h"
#include "host/progress.h"
#include "host/property_set.h"
#include "host/raster_dataset.h"
#include "host/unique_values.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "raster_statistics.h"

namespace {

using nchost::OpenWorkspace;

// Passed to OpenDefaultView, FindDefaultVariable and FindXYCoordinates alike, so that the default
// view, the variable chosen for it and its x and y all answer for the same kind of view.
constexpr LONG kRasterView = 1;
// The largest block whose values --ascii prints.
constexpr LONG kAsciiLimit = 40;

using nchost::Contains;
using nchost::ErrorCode;
using nchost::Fail;
using nchost::Number;
using nchost::Texts;

// One DIM=INDEX pair. The index is kept as given: it is compared with the dimension's size only
// through the view, in OpenRaster.
struct Selection {
  std::string dimension;
  LONG index;
};

// What to open and what to print. ParseOptions fills it from the command line and OpenRasterView
// by hand, so the defaults must stand for "not asked for". The block's x, y, width and height mean
// something only when has_block is true.
struct Options {
  std::string path;
  std::string variable;
  std::string band;  // the view's band dimension; none when empty
  std::vector<Selection> selections;
  bool has_block = false;
  double x = 0, y = 0;
  LONG width = 0, height = 0;
  bool ascii = false;
  bool stats = false;
  bool table = false;
};

// Fills `options` from left to right and stops at the first argument it cannot take, with `error`
// set and the options before it already stored. The caller uses `options` only after true.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  if (args.empty()) {
    error = "raster needs a file";
    return false;
  }
  // The first argument is the path whatever it looks like; options are recognised from the second
  // one on.
  options.path = args[0];
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--ascii") {
      options.ascii = true;
    } else if (arg == "--stats") {
      options.stats = true;
    } else if (arg == "--table") {
      options.table = true;
    } else if (arg == "--band" && i + 1 < args.size() && options.band.empty()) {
      // The increment takes the value along with its option, so the loop does not see it as an
      // argument of its own. The test on options.band lets one band dimension through: a second
      // --band ends as an unknown argument.
      options.band = args[++i];
    } else if (arg == "--select" && i + 1 < args.size()) {
      const std::string& pair = args[++i];
      Selection selection{};
      if (!nchost::ParseSelection(pair, selection.dimension, selection.index)) {
        error = "--select wants DIM=INDEX, not " + pair;
        return false;
      }
      // Selections add up in the order given, and OpenRaster applies them in that order, so for a
      // dimension named twice the later index is set last.
      options.selections.push_back(std::move(selection));
    } else if (arg == "--block" && i + 1 < args.size()) {
      double x = 0, y = 0;
      long w = 0, h = 0;
      // The sizes are read as long and compared with the largest LONG before the casts below
      // narrow them. The corner is read as double, so "1.5,0,10,5" is a block 10 wide and 5 high
      // at x 1.5, while "0,0,10" gives three values and is turned down.
      if (std::sscanf(args[++i].c_str(), "%lf,%lf,%ld,%ld", &x, &y, &w, &h) != 4 || w <= 0 || h <= 0 ||
          w > std::numeric_limits<LONG>::max() || h > std::numeric_limits<LONG>::max()) {
        error = "--block wants X,Y,W,H with a positive width and height";
        return false;
      }
      options.has_block = true;
      options.x = x;
      options.y = y;
      options.width = static_cast<LONG>(w);
      options.height = static_cast<LONG>(h);
    } else if (options.variable.empty() && arg.rfind("--", 0) != 0) {
      // The first bare word after the path is the variable. In "a.nc temp wind" temp is stored and
      // wind goes to the branch below, as the variable is no longer empty.
      options.variable = arg;
    } else {
      // Also reached by an option whose value is absent: a closing "--select" fails the test on
      // args.size() and is reported as an unknown argument.
      error = "unknown argument " + arg;
      return false;
    }
  }
  return true;
}

// A no-data value as a user reads it: the type's lowest value, which the module gives a band
// whose variable names no fill, says so; other numbers in full.
std::string NoDataText(const VARIANT& value) {
  // An empty variant means that the band has no such value, and must be caught before the
  // conversion below could turn it into an empty text.
  if (value.vt == VT_EMPTY) return "(none)";
  if (value.vt == VT_R8) return value.dblVal == -DBL_MAX ? "none (-DBL_MAX)" : Number(value.dblVal);
  if (value.vt == VT_R4) return value.fltVal == -FLT_MAX ? "none (-FLT_MAX)" : Number(value.fltVal);
  // Integer types go through the automation library's own conversion to text: a VT_I2 of -9999
  // comes out as "-9999".
  qm::Variant text;
  if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)) || text.vt != VT_BSTR) return "(not a number)";
  return qm::Utf16ToUtf8(BstrView(text.bstrVal));
}

// The name of a pixel type number, by its place in the table: 3 gives "unsigned 8-bit" and 9
// "float". The bound in the return must move with the table when a name is added.
const char* PixelTypeName(LONG type) {
  static const char* const kNames[] = {"1-bit",         "2-bit",           "4-bit",         "unsigned 8-bit",
                                       "signed 8-bit",  "unsigned 16-bit", "signed 16-bit", "unsigned 32-bit",
                                       "signed 32-bit", "float",           "double"};
  return type >= 0 && type <= 10 ? kNames[type] : "unknown";
}

// The workspace opened through the host's factory, so that the names made from it reopen it.
// The raster dataset of the options' view; an empty pointer and a message on failure.
ComPtr<IDataset> OpenRaster(IWorkspace* workspace, const Options& options, std::string& error) {
  // Two interfaces of the one workspace: `impl` finds and opens default views, `queries` lists
  // variables, dimensions and sizes.
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(workspace);
  const auto queries = QueryAs<INetCDFWorkspace>(workspace);
  ComPtr<IDataset> dataset;
  // With nothing named the workspace can open its default view itself. A variable, a band or a
  // selection each need the longer way below, where a dataset name is built, filled and opened.
  if (options.variable.empty() && options.selections.empty() && options.band.empty()) {
    const HRESULT hr = impl->OpenDefaultView(kRasterView, dataset.put());
    if (SUCCEEDED(hr)) return dataset;
    // The default view failed: looking for its variable tells a file that has none from one whose
    // variable was found but would not open, and each gets its own message.
    qm::BString variable;
    ComPtr<IStringArray> roles, others;
    if (SUCCEEDED(impl->FindDefaultVariable(kRasterView, variable.put(), roles.put(), others.put())))
      error = "the default raster view, of " + variable.ToUtf8() + ", cannot be opened (error " + ErrorCode(hr) + ")";
    else
      error = "the file has no default raster view";
    return nullptr;
  }
  qm::BString variable;
  std::vector<std::string> x_y, others;
  // A band or a selection without a variable applies to the default variable. Its roles supply x
  // and y, the first two texts in that order, and the rest of its dimensions come in the other
  // list.
  if (options.variable.empty()) {
    ComPtr<IStringArray> roles, other_list;
    if (FAILED(impl->FindDefaultVariable(kRasterView, variable.put(), roles.put(), other_list.put()))) {
      error = "the file has no default raster view";
      return nullptr;
    }
    x_y = Texts(roles.get());
    others = Texts(other_list.get());
  } else {
    ComPtr<IStringArray> variables;
    // The name is looked up in the file's own list first, so a misspelt variable is reported as
    // such and not as one without x and y.
    if (FAILED(queries->GetVariableNames(variables.put())) || !Contains(Texts(variables.get()), options.variable)) {
      error = "no variable " + options.variable;
      return nullptr;
    }
    variable = qm::BString(qm::Utf8ToUtf16(options.variable));
    ComPtr<IStringArray> dimensions;
    qm::BString x, y;
    if (FAILED(queries->GetVariableDimensions(variable.get(), dimensions.put())) ||
        FAILED(impl->FindXYCoordinates(variable.get(), dimensions.get(), kRasterView, x.put(), y.put()))) {
      error = options.variable + " has no x and y to make a raster of";
      return nullptr;
    }
    // The x and y found here take the place of the default variable's roles; whatever else the
    // variable has goes to `others`. For temp(time, level, lat, lon) with x lon and y lat,
    // `others` becomes time and level.
    x_y = {x.ToUtf8(), y.ToUtf8()};
    for (const std::string& name : Texts(dimensions.get()))
      if (name != x_y[0] && name != x_y[1]) others.push_back(name);
  }
  // A band or selection of a dimension the variable lacks would be dropped without a word.
  ComPtr<IStringArray> dimension_list;
  (void)queries->GetVariableDimensions(variable.get(), dimension_list.put());
  // Both ways above have set `variable` by now, so the check covers the default variable as well
  // as a named one.
  const std::vector<std::string> dimensions = Texts(dimension_list.get());
  std::vector<std::string> named;
  if (!options.band.empty()) named.push_back(options.band);
  for (const Selection& s : options.selections) named.push_back(s.dimension);
  // For temp(time, lat, lon), "--select tme=3" stops here with "temp has no dimension tme". The
  // band is checked before the selections, so its message comes first when both are wrong.
  for (const std::string& dimension : named) {
    if (!Contains(dimensions, dimension)) {
      error = variable.ToUtf8() + " has no dimension " + dimension;
      return nullptr;
    }
  }
  // The view is described by a name object: variable, dimensions, workspace and selections are all
  // set on it before OpenDataset is called at the end, which makes the dataset from them.
  ComPtr<IMDRasterDatasetView> name;
  ComPtr<IName> workspace_name;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFRasterDatasetName, name.put())) ||
      FAILED(QueryAs<IDataset>(workspace)->get_FullName(workspace_name.put()))) {
    error = "no raster name can be made";
    return nullptr;
  }
  name->put_Variable(variable.get());
  name->put_XDimension(qm::BString(qm::Utf8ToUtf16(x_y[0])).get());
  name->put_YDimension(qm::BString(qm::Utf8ToUtf16(x_y[1])).get());
  // Left unset when no band was asked for. The loop over `others` then fixes that dimension at
  // index 0 like the rest.
  if (!options.band.empty()) name->put_BandDimension(qm::BString(qm::Utf8ToUtf16(options.band)).get());
  // The name refers to the workspace by the workspace's own name, taken above through
  // get_FullName, and not by the open workspace pointer.
  QueryAs<IDatasetName>(name.get())->putref_WorkspaceName(workspace_name.As<IWorkspaceName>().get());
  // The dataset name is the variable's with a suffix: temp becomes temp_View.
  QueryAs<IDatasetName>(name.get())->put_Name(qm::BString(std::u16string(variable.view()) + u"_View").get());
  const auto selections = name.As<IMDDatasetView>();
  // Index 0 goes to every remaining dimension but the band dimension, which has to stay free to
  // give the bands. This comes before the user's selections, which would otherwise be overwritten
  // with 0. With others time and level, "--band level --select time=3" sets time to 0, skips
  // level, then sets time to 3.
  for (const std::string& other : others)
    if (other != options.band) selections->SelectDimensionIndex(qm::BString(qm::Utf8ToUtf16(other)).get(), 0);
  for (const Selection& s : options.selections) {
    const qm::BString dimension(qm::Utf8ToUtf16(s.dimension));
    if (FAILED(selections->SelectDimensionIndex(dimension.get(), s.index))) {
      error = "the dimension " + s.dimension + " cannot be selected";
      return nullptr;
    }
    // The view keeps an index inside its dimension: the user hears which one is shown.
    LONG kept = s.index;
    // `kept` starts as the index asked for, so nothing is printed unless the view reports another
    // one. If time has 12 steps and the view turns 20 into 11, the line reads "time has 12 steps:
    // the index 20 was clamped to 11". This is a notice: the view is still opened.
    if (SUCCEEDED(selections->GetSelectedIndex(dimension.get(), &kept)) && kept != s.index) {
      ULONG steps = 0;
      (void)queries->GetSize(dimension.get(), &steps);
      std::fprintf(stderr, "nchost: %s has %lu steps: the index %ld was clamped to %ld\n", s.dimension.c_str(),
                   static_cast<unsigned long>(steps), static_cast<long>(s.index), static_cast<long>(kept));
    }
  }
  ComPtr<IUnknown> opened;
  const HRESULT hr = name.As<IName>()->OpenDataset(opened.put());
  // Success without an object counts as a failure too, since the result is queried for IDataset
  // next.
  if (FAILED(hr) || !opened) {
    error = "the view cannot be opened as a raster";
    return nullptr;
  }
  return opened.As<IDataset>();
}

// Prints what the dataset says of itself without reading a pixel. The extent line is left out when
// there is none, whereas a missing cell size or spatial reference is printed as such.
void PrintGeometry(IDataset* dataset) {
  const auto props = QueryAs<INetCDFRasterPropsPS>(dataset);
  LONG columns = 0, rows = 0, pixel_type = 0;
  props->get_Width(&columns);
  props->get_Height(&rows);
  props->get_PixelType(&pixel_type);
  qm::BString name;
  dataset->get_Name(name.put());
  std::printf("raster %s\n", name.ToUtf8().c_str());
  std::printf("  columns %d, rows %d\n", columns, rows);
  ComPtr<IEnvelope> extent;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  if (SUCCEEDED(props->get_Extent(extent.put())) && extent &&
      SUCCEEDED(extent->QueryCoords(&xmin, &ymin, &xmax, &ymax)))
    std::printf("  extent %.9g %.9g %.9g %.9g\n", xmin, ymin, xmax, ymax);
  double cx = 0, cy = 0;
  if (SUCCEEDED(props->GetCellSizeXY(&cx, &cy)))
    std::printf("  cell size %.9g %.9g\n", cx, cy);
  else
    std::printf("  cell size (none)\n");
  ComPtr<ISpatialReference> reference;
  qm::BString text;
  if (SUCCEEDED(props->get_SpatialReference(reference.put())) && reference) {
    // The reference is exported as text only if it offers that interface. Otherwise `text` stays
    // empty and the line below says "(unknown)", as it does when there is no reference at all.
    if (const auto exported = QueryAs<IProjectionTextExport>(reference.get()))
      exported->ExportToText(text.put(), nullptr);
  }
  std::printf("  spatial reference %s\n", text.IsEmpty() ? "(unknown)" : text.ToUtf8().c_str());
  std::printf("  pixel type %d (%s)\n", pixel_type, PixelTypeName(pixel_type));
}

// Running figures of one block. The infinities let the first value replace both minimum and
// maximum without a special case; they are still there when no value was counted, so `values` must
// be checked before minimum, maximum or mean is used.
struct BandFigures {
  double minimum = std::numeric_limits<double>::infinity();
  double maximum = -std::numeric_limits<double>::infinity();
  double sum = 0;
  long long values = 0;
  long long no_data = 0;
};

// Walks a block row by row, T being the element type of `pixels`, and adds each cell to `f`. The
// mask holds one byte a cell, zero for no data, and is read with the same index as the pixels, so
// it must cover the same cells.
template <class T>
void Accumulate(const SAFEARRAY* pixels, const SAFEARRAY* mask, BandFigures& f, bool ascii) {
  // Bound 0 is the width and bound 1 the height, with the cells of a row next to each other: in a
  // block 4 wide, row 2 and column 1 is element 2 * 4 + 1 = 9.
  const size_t width = pixels->rgsabound[0].cElements, height = pixels->rgsabound[1].cElements;
  const auto* data = static_cast<const T*>(pixels->pvData);
  const auto* valid = static_cast<const uint8_t*>(mask->pvData);
  for (size_t r = 0; r < height; ++r) {
    for (size_t c = 0; c < width; ++c) {
      const size_t i = r * width + c;
      const double v = static_cast<double>(data[i]);
      if (ascii) {
        // A masked cell prints as a dot, so the fill value behind it does not pass for a reading.
        // The first cell of a row carries the indent, the others one space.
        if (valid[i])
          std::printf("%s%.9g", c ? " " : "    ", v);
        else
          std::printf("%s.", c ? " " : "    ");
      }
      // NaN counts as no data even where the mask calls the cell valid: a single one added to the
      // sum would make the mean NaN.
      if (!valid[i] || std::isnan(v)) {
        ++f.no_data;
        continue;
      }
      f.minimum = std::min(f.minimum, v);
      f.maximum = std::max(f.maximum, v);
      f.sum += v;
      ++f.values;
    }
    if (ascii) std::printf("\n");
  }
}

// Picks the Accumulate that matches the element type of the block's first plane. False when pixels
// or mask cannot be had, or when the element type is not one of the eight below.
bool Figures(IPixelBlock3* block, BandFigures& f, bool ascii) {
  // Plain VARIANTs and not qm::Variant, whose destructor would free arrays that belong to the
  // block. The pointers are good only while the block lives.
  VARIANT pixels, mask;  // the block's own arrays
  if (FAILED(block->get_PixelData(0, &pixels)) || FAILED(block->get_NoDataMask(0, &mask)) || !pixels.parray ||
      !mask.parray)
    return false;
  // The mask drops the array flag and leaves the element type: VT_ARRAY | VT_R4 becomes VT_R4.
  // Reading through another type would use the wrong element size.
  switch (pixels.vt & VT_TYPEMASK) {
    case VT_UI1:
      Accumulate<uint8_t>(pixels.parray, mask.parray, f, ascii);
      return true;
    case VT_I1:
      Accumulate<int8_t>(pixels.parray, mask.parray, f, ascii);
      return true;
    case VT_UI2:
      Accumulate<uint16_t>(pixels.parray, mask.parray, f, ascii);
      return true;
    case VT_I2:
      Accumulate<int16_t>(pixels.parray, mask.parray, f, ascii);
      return true;
    case VT_UI4:
      Accumulate<uint32_t>(pixels.parray, mask.parray, f, ascii);
      return true;
    case VT_I4:
      Accumulate<int32_t>(pixels.parray, mask.parray, f, ascii);
      return true;
    case VT_R4:
      Accumulate<float>(pixels.parray, mask.parray, f, ascii);
      return true;
    case VT_R8:
      Accumulate<double>(pixels.parray, mask.parray, f, ascii);
      return true;
    default:
      return false;
  }
}

// Reads the same block from every band and prints its figures. A block that cannot be made or has
// no usable pixels ends the command; a read that fails is noted under its band and the next band
// is tried.
int ReadBands(IDataset* dataset, const Options& options) {
  const auto props = QueryAs<INetCDFRasterPropsPS>(dataset);
  const auto bands = QueryAs<IRasterBandCollection>(dataset);
  LONG columns = 0, rows = 0, count = 0;
  props->get_Width(&columns);
  props->get_Height(&rows);
  bands->get_Count(&count);
  // Without --block the block starts at 0, 0 and has the raster's own width and height.
  const double x = options.has_block ? options.x : 0, y = options.has_block ? options.y : 0;
  const LONG width = options.has_block ? options.width : columns, height = options.has_block ? options.height : rows;
  std::printf("  bands %d\n", count);
  std::printf("  block %.9g %.9g %d %d\n", x, y, width, height);
  // Both sides must fit the limit: 40 by 40 cells are printed, 41 by 1 are not. A larger block
  // still gets its figures.
  const bool ascii = options.ascii && width <= kAsciiLimit && height <= kAsciiLimit;
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IRasterBand> band;
    bands->Item(i, band.put());
    qm::BString band_name;
    band->get_Bandname(band_name.put());
    qm::Variant no_data;
    // Asked of the band and not of the dataset, so each band shows its own value.
    band.As<IRasterProps>()->get_NoDataValue(&no_data);
    std::printf("  band %s: no-data %s\n", band_name.ToUtf8().c_str(), NoDataText(no_data).c_str());
    ComPtr<IPnt> size, top_left;
    qm::QmCreateInstance(CLSID_Pnt, size.put());
    qm::QmCreateInstance(CLSID_Pnt, top_left.put());
    // The size travels as a point, width in x and height in y. The corner is a second point,
    // handed to Read and not to CreatePixelBlock.
    size->SetCoords(width, height);
    top_left->SetCoords(x, y);
    const auto pixels = band.As<IRawPixels>();
    ComPtr<IPixelBlock> block;
    if (FAILED(pixels->CreatePixelBlock(size.get(), block.put())) || !block)
      return Fail("no pixel block of that size can be made");
    const HRESULT read = pixels->Read(top_left.get(), block.get());
    if (FAILED(read)) {
      std::printf("    the read failed (0x%08X)\n", static_cast<unsigned>(read));
      continue;
    }
    // Fresh for each band, so no figure carries over from the one before.
    BandFigures f;
    // Called with --stats as well, since it is also what prints the cells for --ascii.
    if (!Figures(block.As<IPixelBlock3>().get(), f, ascii)) return Fail("the block holds no pixels");
    if (options.stats) continue;  // the band's own statistics follow: the figures are printed once
    // Guards the division for the mean and keeps the starting infinities from being printed when
    // every cell is no data.
    if (f.values > 0)
      std::printf("    minimum %s, maximum %s, mean %s, no-data cells %lld\n", Number(f.minimum).c_str(),
                  Number(f.maximum).c_str(), Number(f.sum / static_cast<double>(f.values)).c_str(), f.no_data);
    else
      std::printf("    no values, no-data cells %lld\n", f.no_data);
  }
  return 0;
}

// The band's own statistics (with --stats) and attribute table (with --table), the scans'
// progress drawn from the workspace's progress tracker. 0, or 1 when a band gave none.
int PrintBandAnswers(IDataset* dataset, const Options& options) {
  // Neither answer asked for: the workspace is left without a tracker and nothing is scanned.
  if (!options.stats && !options.table) return 0;
  ComPtr<IWorkspace> workspace;
  ComPtr<ITrackCancel> tracker;
  if (FAILED(dataset->get_Workspace(workspace.put())) || !workspace ||
      FAILED(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put())) || !tracker)
    return Fail("the raster's workspace takes no progress tracker");
  const auto impl = QueryAs<INetCDFWorkspaceImpl>(workspace.get());
  // The tracker has to be in place before the first band is asked, as the scans report through it.
  // Past this point the function runs on to the call that takes it away again, with no return in
  // between.
  if (!impl || FAILED(impl->putref_ProgressTracker(tracker.get())))
    return Fail("the raster's workspace takes no progress tracker");
  int code = 0;
  {
    // A bar redrawn with carriage returns only where it is seen; in a file or a pipe it is noise.
    std::optional<nchost::TerminalProgress> progress;
    // Stays empty when standard error is no terminal; the tracker is set all the same. The braces
    // end the bar's life, and with it its observer, before the tracker is removed from the
    // workspace.
    if (::isatty(::fileno(stderr))) progress.emplace(tracker.get());
    const auto bands = QueryAs<IRasterBandCollection>(dataset);
    LONG count = 0;
    if (bands) bands->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
      ComPtr<IRasterBand> band;
      if (FAILED(bands->Item(i, band.put())) || !band) {
        // Failures are gathered with |= and the loop goes on, so one bad band does not keep the
        // others from being printed.
        code |= Fail("band " + std::to_string(i) + " cannot be had");
        continue;
      }
      qm::BString band_name;
      band->get_Bandname(band_name.put());
      const std::string name = "band " + band_name.ToUtf8();
      if (options.stats) {
        ComPtr<IUniqueValues> unique;  // none for floating-point values
        // The result is not checked: if no unique values come back the pointer stays null, and
        // PrintBandStatistics leaves their number out.
        if (const auto impl_band = band.As<IRasterBandImpl>()) impl_band->ComputeUniqueValues(unique.put());
        code |= nchost::PrintBandStatistics(stdout, name, band.get(), unique.get());
      }
      if (options.table) code |= nchost::PrintAttributeTable(stdout, name, band.get());
    }
  }
  (void)impl->putref_ProgressTracker(nullptr);
  return code;
}

}  // namespace

// Puts the caller's values into Options and takes the same way as the command, with no band
// dimension set. An index the view changes is therefore still told on standard error, although the
// view is opened.
ComPtr<IDataset> OpenRasterView(const std::string& path, const std::string& variable,
                                const std::vector<std::pair<std::string, LONG>>& selections, std::string& error) {
  Options options;
  options.path = path;
  options.variable = variable;
  for (const auto& [dimension, index] : selections) options.selections.push_back({dimension, index});
  const ComPtr<IWorkspace> workspace = OpenWorkspace(path);
  if (!workspace) {
    error = path + " could not be opened as a workspace";
    return nullptr;
  }
  return OpenRaster(workspace.get(), options, error);
}

// Arguments are checked before the file is touched, and the file before the workspace is opened,
// so the message names the earliest thing that went wrong. Geometry, blocks and the bands' own
// answers follow in that order.
int Raster(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) return Fail(error);
  if (const std::string problem = nchost::FileProblem(options.path); !problem.empty()) return Fail(problem);
  const ComPtr<IWorkspace> workspace = OpenWorkspace(options.path);
  if (!workspace) return Fail(nchost::NotNetCDF(options.path));
  const ComPtr<IDataset> dataset = OpenRaster(workspace.get(), options, error);
  if (!dataset) return Fail(error);
  PrintGeometry(dataset.get());
  const int code = ReadBands(dataset.get(), options);
  // A failure while reading blocks ends the command here, before any scan for statistics or tables
  // is started.
  if (code != 0) return code;
  std::fflush(stdout);  // the progress goes to standard error: the lines keep their order
  return PrintBandAnswers(dataset.get(), options);
}
