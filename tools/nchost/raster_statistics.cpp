/*
 * Draws a progress bar from a tracker's events and prints a band's statistics and its attribute
 * table. TerminalProgress registers an observer that passes each event to State::Hear, which
 * updates the shared state under a mutex and draws or closes the bar line. The two print functions
 * do not touch that state: they query the band, write to the stream they are given, and return 0
 * or what Fail returns.
 */
#include "raster_statistics.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "com/com_ptr.h"
#include "command_support.h"
#include "gridkit/raster_interfaces.h"
#include "host/progress.h"
#include "host/statistics.h"
#include "host/table.h"
#include "host/unique_values.h"
#include "qmbase/string.h"

namespace nchost {

// Held by the TerminalProgress and by the observer's function together, so it lives as long as
// either needs it. Draw and EndLine expect the caller to hold the mutex.
struct TerminalProgress::State {
  std::mutex mutex;
  std::FILE* out = stderr;
  std::string message;
  LONG minimum = 0;
  LONG maximum = 100;
  bool shown = false;
  bool drawing = false;   // a bar line is open
  bool finished = false;  // the bar reached its end since it was shown
  int drawn_percent = -1;

  void Draw(LONG position) {
    // Counted in double, so a wide range cannot overflow LONG. The added 1 puts the full bar one
    // past the maximum: in a range of 0 to 9, position 5 is 5 / 10, or 50%, and position 10 is
    // 100%. A maximum below the minimum gives a span of 0 or less and counts as done.
    const double span = static_cast<double>(maximum) - static_cast<double>(minimum) + 1.0;
    const double done = span > 0 ? (static_cast<double>(position) - static_cast<double>(minimum)) / span : 1.0;
    const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100.0);
    // Positions that do not change the whole percent cost no output. Once finished, the bar stays
    // closed until the next kShow.
    if (finished || (drawing && percent == drawn_percent)) return;
    constexpr int kWidth = 40;
    // 49% fills 49 * 40 / 100 = 19 places and leaves 21 dots.
    const int filled = percent * kWidth / 100;
    std::fprintf(out, "\r%s [%s%s] %3d%%", message.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), percent);
    std::fflush(out);
    drawing = true;
    drawn_percent = percent;
    if (percent == 100) {
      // The work may leave its progressor shown: what is printed next starts a line of its own.
      finished = true;
      EndLine();
    }
  }
  // Does nothing when no line is open, so kHide and the destructor may both call it after a bar
  // that has already ended.
  void EndLine() {
    if (!drawing) return;
    std::fputc('\n', out);
    std::fflush(out);
    drawing = false;
    drawn_percent = -1;
  }
  void Hear(const platform::ProgressEvent& e) {
    using Event = platform::ProgressEvent;
    std::lock_guard lock(mutex);
    switch (e.kind) {
      case Event::kMessage:
        // Only stored: the new text appears with the next draw.
        message = qm::Utf16ToUtf8(e.text);
        break;
      case Event::kMinRange:
        minimum = e.number;
        break;
      case Event::kMaxRange:
        maximum = e.number;
        break;
      case Event::kShow:
        shown = true;
        // Lets the same tracker show a new bar for the next scan.
        finished = false;
        Draw(minimum);
        break;
      case Event::kHide:
        shown = false;
        EndLine();
        break;
      case Event::kPosition:
        // Positions that arrive before kShow or after kHide are not drawn.
        if (shown) Draw(e.number);
        break;
      default:
        break;
    }
  }
};

TerminalProgress::TerminalProgress(IUnknown* tracker, std::FILE* out)
    : tracker_(tracker), state_(std::make_shared<State>()) {
  state_->out = out;
  // The observer captures this copy and not `this`, so an event does not depend on the
  // TerminalProgress object itself.
  std::shared_ptr<State> state = state_;
  (void)platform::SetProgressObserver(tracker_, [state](const platform::ProgressEvent& e) { state->Hear(e); });
}

TerminalProgress::~TerminalProgress() {
  (void)platform::SetProgressObserver(tracker_, nullptr);
  // Waits for an event still being handled before the open line is closed.
  std::lock_guard lock(state_->mutex);
  state_->EndLine();
}

// Collects every figure before printing, so a failure leaves no half line on `out`. The number of
// unique values is added only when it can be had.
int PrintBandStatistics(std::FILE* out, const std::string& name, IRasterBand* band, IUniqueValues* unique_values) {
  ComPtr<IUnknown> object;
  if (band == nullptr || FAILED(band->get_Statistics(object.put())) || !object)
    return Fail(name + " has no statistics");
  auto statistics = QueryAs<IRasterStatistics>(object.get());
  double minimum = 0, maximum = 0, mean = 0, deviation = 0;
  if (!statistics || FAILED(statistics->get_Minimum(&minimum)) || FAILED(statistics->get_Maximum(&maximum)) ||
      FAILED(statistics->get_Mean(&mean)) || FAILED(statistics->get_StandardDeviation(&deviation)))
    return Fail(name + " has no statistics");
  std::string line = name + ": minimum " + Number(minimum) + " maximum " + Number(maximum) + " mean " + Number(mean) +
                     " standard deviation " + Number(deviation);
  LONG count = 0;
  if (unique_values != nullptr && SUCCEEDED(unique_values->get_Count(&count)))
    line += " unique values " + std::to_string(count);
  std::fprintf(out, "%s\n", line.c_str());
  return 0;
}

int PrintAttributeTable(std::FILE* out, const std::string& name, IRasterBand* band) {
  VARIANT_BOOL has = VARIANT_FALSE;
  ComPtr<ITable> table;
  if (band == nullptr || FAILED(band->HasAttributeTable(&has)) || has != VARIANT_TRUE ||
      FAILED(band->GetAttributeTable(table.put())) || !table)
    return Fail(name + " has no attribute table");
  LONG fields[3] = {-1, -1, -1};
  const char16_t* names[3] = {u"OID", u"Value", u"Count"};
  for (int i = 0; i < 3; ++i) {
    qm::BString text(names[i]);
    // The index is checked as well as the result, for a search that succeeds but leaves -1.
    if (FAILED(table->FindField(text.get(), &fields[i])) || fields[i] < 0)
      return Fail(name + "'s attribute table has no field " + qm::Utf16ToUtf8(names[i]));
  }
  LONGLONG rows = 0;
  if (FAILED(table->CountRows(nullptr, &rows))) return Fail(name + "'s attribute table cannot be read");
  std::fprintf(out, "%s attribute table\nOID Value Count\n", name.c_str());
  // The row count serves as the limit of the object ids, so the table's ids must run from 0
  // without gaps. The heading is already out by now: a row that fails ends the table after the
  // rows printed so far.
  for (LONGLONG oid = 0; oid < rows; ++oid) {
    ComPtr<IRow> row;
    if (FAILED(table->GetRowByOID(oid, row.put())) || !row) return Fail(name + "'s attribute table cannot be read");
    std::string line;
    for (LONG field : fields) {
      qm::Variant value;
      // Converted in place to a 32-bit integer; a value that does not fit fails the conversion and
      // ends the table.
      if (FAILED(row->get_Value(field, &value)) || FAILED(VariantChangeType(&value, &value, 0, VT_I4)))
        return Fail(name + "'s attribute table cannot be read");
      line += (line.empty() ? "" : " ") + std::to_string(value.lVal);
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
  return 0;
}

}  // namespace nchost
