// nchost raster ... --stats and --table: a band's statistics with the scan's progress drawn on
// the terminal, and a band's attribute table.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "com/types.h"

struct IRasterBand;
struct IUniqueValues;
struct IUnknown;

namespace nchost {

/// Draws what the progress object `tracker` (of the host's cancel-tracker class, the one the
/// workspace is given with putref_ProgressTracker) hears: the step progressor's message and a
/// bar of its position between its minimum and maximum, on `out`, while this object lives.
class TerminalProgress {
 public:
  explicit TerminalProgress(IUnknown* tracker, std::FILE* out = stderr);
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  struct State;

 private:
  IUnknown* tracker_;  // the caller keeps it alive
  std::shared_ptr<State> state_;
};

/// Prints one line for the band named `name`: its minimum, maximum, mean and standard deviation
/// (get_Statistics, which computes them on the first call) and, when `unique_values` is not null,
/// the number of unique values. 0, or 1 with a line on standard error when the band gives no
/// statistics.
int PrintBandStatistics(std::FILE* out, const std::string& name, IRasterBand* band, IUniqueValues* unique_values);

/// Prints the attribute table of the band named `name` (HasAttributeTable, then
/// GetAttributeTable): a header line "OID Value Count" and one line per row. 0, or 1 with a line
/// on standard error when the band has no attribute table (floating-point or text values, or no
/// value at all).
int PrintAttributeTable(std::FILE* out, const std::string& name, IRasterBand* band);

}  // namespace nchost
