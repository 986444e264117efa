/*
 * Parses unit texts with UDUNITS-2 and converts between calendar dates and values in units such as
 * "days since 1990-01-01". Init opens a session, Scan fills a Unit, and IsTime, Calendar,
 * InvCalendar and Print then work from it; outside a session they refuse. Term ends the session
 * but keeps the loaded database, so units scanned earlier can be used again after the next Init.
 * One mutex guards the library, the session flag and the printed text.
 */
#include "udunits/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <udunits2.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::udunits {

// Owns one parsed ut_unit; copying is deleted because two owners would free it twice. The
// destructor takes no lock, so whoever destroys a Handle must hold Mutex().
struct Unit::Handle {
  explicit Handle(ut_unit* u) : unit(u) {}
  ~Handle() { ut_free(unit); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ut_unit* unit;
};

namespace {

// UDUNITS-2 keeps global parser state: every call into it runs under this mutex.
std::mutex& Mutex() {
  // Never deleted, so a Unit destroyed during static destruction can still lock it.
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Loaded once and kept for the life of the process.
struct Database {
  ut_system* system = nullptr;
  ut_unit* second = nullptr;
  ut_unit* encoded_origin = nullptr;  // seconds since UDUNITS-2's own time origin
};
Database g_database;
bool g_in_session = false;
// Backs the pointer that Print hands out.
std::string g_printed;

bool Load() {
  if (g_database.system != nullptr) return true;
  // The library's default handler writes its messages to stderr; ut_ignore silences them for the
  // whole process.
  ut_set_error_message_handler(ut_ignore);
  ut_system* system = ut_read_xml(nullptr);
  if (system == nullptr) return false;
  ut_unit* second = ut_get_unit_by_name(system, "second");
  ut_unit* origin = second ? ut_offset_by_time(second, ut_encode_time(2001, 1, 1, 0, 0, 0.0)) : nullptr;
  // Covers a missing second as well as a failed offset. g_database is assigned only after both
  // succeed, so a failed load leaves it empty and the next Init tries again.
  if (origin == nullptr) {
    ut_free(second);
    ut_free_system(system);
    return false;
  }
  g_database = Database{system, second, origin};
  return true;
}

bool IsReadableFile(const char* path) {
  if (path == nullptr) return false;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Opening a directory for reading also succeeds, so the type is checked too, on the descriptor
  // just opened.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The definition-style print with names; empty when UDUNITS-2 cannot print the unit.
std::string Format(const ut_unit* unit) {
  char buffer[512];
  // ASCII is tried first, then UTF-8 for units that ASCII cannot print. A result of 512 bytes or
  // more did not fit the buffer and is refused like an error.
  for (const unsigned encoding : {unsigned{UT_ASCII}, unsigned{UT_UTF8}}) {
    const int n = ut_format(unit, buffer, sizeof buffer, UT_NAMES | UT_DEFINITION | encoding);
    if (n >= 0 && static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  }
  return {};
}

// The leading number of a print ("0.3048 meter" gives 0.3048), 1 when it starts otherwise.
double LeadingFactor(std::string_view print) {
  double factor = 1.0;
  const auto [end, error] = std::from_chars(print.data(), print.data() + print.size(), factor);
  // The number must end at a blank or at the end of the text: "12 meter" gives 12, while "12x" and
  // "meter" give 1.
  if (error != std::errc() || (end != print.data() + print.size() && !IsBlank(*end))) return 1.0;
  return factor;
}

// A timestamp unit ("days since 1990-01-01") is visited as one; nothing else is.
ut_status VisitNothing(const ut_unit*, void*) { return UT_SUCCESS; }
ut_status VisitProduct(const ut_unit*, int, const ut_unit* const*, const int*, void*) { return UT_SUCCESS; }
ut_status VisitGalilean(const ut_unit*, double, const ut_unit*, double, void*) { return UT_SUCCESS; }
ut_status VisitTimestamp(const ut_unit*, const ut_unit*, double, void* found) {
  *static_cast<bool*>(found) = true;
  return UT_SUCCESS;
}
ut_status VisitLogarithmic(const ut_unit*, double, const ut_unit*, void*) { return UT_SUCCESS; }

bool IsTimestamp(const ut_unit* unit) {
  // The callbacks match ut_visitor's fields by position, so their order matters. Only
  // VisitTimestamp writes to found.
  ut_visitor visitor{VisitNothing, VisitProduct, VisitGalilean, VisitTimestamp, VisitLogarithmic};
  bool found = false;
  return ut_accept_visitor(unit, &visitor, &found) == UT_SUCCESS && found;
}

// One conversion between a time unit with a reference date and UDUNITS-2's encoded time.
bool Convert(const ut_unit* from, const ut_unit* to, double value, double* out) {
  cv_converter* converter = ut_get_converter(const_cast<ut_unit*>(from), const_cast<ut_unit*>(to));
  if (converter == nullptr) return false;
  *out = cv_convert_double(converter, value);
  cv_free(converter);
  return true;
}

// The caller must hold Mutex(). The session is tested first, so a closed one is reported even for
// an empty unit.
int CheckTimeUnit(const Unit& unit) {
  if (!g_in_session) return kNoSession;
  if (unit.handle() == nullptr || unit.hasorigin == 0) return kNoOrigin;
  return kOk;
}

}  // namespace

Unit::Unit() = default;
Unit::~Unit() {
  if (handle_) {
    // Freeing a unit is a call into UDUNITS-2 and needs the lock; an empty Unit skips it.
    std::lock_guard lock(Mutex());
    handle_.reset();
  }
}

int Init(const char* table_path) {
  std::lock_guard lock(Mutex());
  if (!Load()) return kNoDatabase;
  if (!IsReadableFile(table_path)) return kNoTable;
  // Reached only when both checks pass, so a failed Init leaves an open session open. Sessions are
  // not counted: one Term ends them however many times Init ran.
  g_in_session = true;
  return kOk;
}

int Scan(const char* text, Unit* unit) {
  if (text == nullptr || unit == nullptr) return kUnknownUnit;
  std::lock_guard lock(Mutex());
  if (!g_in_session) return kNoSession;
  const std::string trimmed(Trimmed(text));
  ut_unit* parsed = ut_parse(g_database.system, trimmed.c_str(), UT_UTF8);
  if (parsed == nullptr) return kUnknownUnit;
  // Frees any earlier handle under the lock already held. A text that fails to parse has returned
  // above, leaving the unit unchanged.
  unit->handle_ = std::make_unique<Unit::Handle>(parsed);
  unit->factor = LeadingFactor(Format(parsed));
  unit->hasorigin = IsTimestamp(parsed) ? 1 : 0;
  return kOk;
}

int IsTime(const Unit& unit) {
  std::lock_guard lock(Mutex());
  if (!g_in_session || unit.handle() == nullptr) return 0;
  if (unit.hasorigin != 0) return 1;
  return ut_are_convertible(unit.handle()->unit, g_database.second) != 0 ? 1 : 0;
}

int Calendar(double value, const Unit& unit, int* year, int* month, int* day, int* hour, int* minute, float* second) {
  if (!year || !month || !day || !hour || !minute || !second) return kBadValue;
  std::lock_guard lock(Mutex());
  if (const int status = CheckTimeUnit(unit); status != kOk) return status;
  if (!std::isfinite(value)) return kBadValue;
  double encoded = 0.0;
  if (!Convert(unit.handle()->unit, g_database.encoded_origin, value, &encoded)) return kNoOrigin;
  // A finite value can still overflow in the scaling: 1e308 days is more seconds than a double can
  // hold.
  if (!std::isfinite(encoded)) return kBadValue;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0.0, resolution = 0.0;
  // For "days since 2001-01-01", 1.5 has become 129600 seconds and decodes to 2 January 2001,
  // 12:00. The results go to locals first, so the caller's variables change only on success.
  ut_decode_time(encoded, &y, &mo, &d, &h, &mi, &s, &resolution);
  *year = y;
  *month = mo;
  *day = d;
  *hour = h;
  *minute = mi;
  *second = static_cast<float>(s);
  return kOk;
}

int InvCalendar(int year, int month, int day, int hour, int minute, double second, const Unit& unit, double* value) {
  if (value == nullptr) return kBadValue;
  std::lock_guard lock(Mutex());
  if (const int status = CheckTimeUnit(unit); status != kOk) return status;
  if (!std::isfinite(second)) return kBadValue;
  const double encoded = ut_encode_time(year, month, day, hour, minute, second);
  // The reverse of Calendar: 2 January 2001, 12:00 gives 1.5 in "days since 2001-01-01".
  return Convert(g_database.encoded_origin, unit.handle()->unit, encoded, value) ? kOk : kNoOrigin;
}

int Print(const Unit& unit, char** text) {
  std::lock_guard lock(Mutex());
  if (!g_in_session) return kNoSession;
  if (unit.handle() == nullptr || text == nullptr) return kUnknownUnit;
  // Replaces the text of the previous Print even when this one fails, so earlier pointers must not
  // be used afterwards. The string keeps ownership; the caller must not free it.
  g_printed = Format(unit.handle()->unit);
  if (g_printed.empty()) return kUnknownUnit;
  *text = g_printed.data();
  return kOk;
}

int Term() {
  std::lock_guard lock(Mutex());
  g_in_session = false;
  g_printed.clear();
  return kOk;
}

}  // namespace platform::udunits
