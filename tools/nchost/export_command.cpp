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
#include "export_shared.h"
#include "raster_statistics.h"

namespace {

using nchost::Fail;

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

}  // namespace

int Export(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error)) return Fail(error, 2);
  if (nchost::SameFile(options.path, options.out)) return Fail("--out names the file exported from: " + options.out);
  const ComPtr<IDataset> dataset = OpenRasterView(options.path, options.variable, options.selections, error);
  if (!dataset) return Fail(error);

  // The variable text of a view may carry its extent mode after the name ("sst = 1").
  std::u16string variable = nchost::ViewText(dataset.get(), &IMDRasterDatasetView::get_Variable);
  variable = variable.substr(0, variable.find_first_of(u" \t="));
  const std::u16string x = nchost::ViewText(dataset.get(), &IMDRasterDatasetView::get_XDimension);
  const std::u16string y = nchost::ViewText(dataset.get(), &IMDRasterDatasetView::get_YDimension);
  const std::u16string band = nchost::ViewText(dataset.get(), &IMDRasterDatasetView::get_BandDimension);
  if (variable.empty() || x.empty() || y.empty()) return Fail("the raster view names no variable, x or y");

  const int code = nchost::RunExport(options.out, options.deflate, [&](INetCDFWorkspaceImpl* impl) {
    const auto info = nchost::Strings({variable, nchost::SourceUnits(dataset.get(), variable)});
    const auto names = nchost::Strings({x, y, band});
    return impl->ExportRaster(dataset.get(), info.get(), names.get());
  });
  if (code != 0) return code;
  std::printf("exported %s to %s\n", qm::Utf16ToUtf8(variable).c_str(), options.out.c_str());
  return 0;
}
