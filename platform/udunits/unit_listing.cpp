// The host's listing of a version-1 unit table: every definition line starts with a unit name,
// then its plural flag (P: the plural adds an s; S: it does not) and, except for a base unit,
// its definition. '#' starts a comment; blank lines are skipped.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "udunits/units.h"

namespace {

struct Entry {
  std::string name;
  bool plural = false;
  bool base = false;
};

struct Listing {
  std::mutex mutex;
  std::vector<Entry> entries;
  size_t next = 0;
};

Listing& State() {
  static auto* listing = new Listing;
  return *listing;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The blank-separated words of a line before its comment.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  const size_t end = std::min(line.find('#'), line.size());
  size_t i = 0;
  while (i < end) {
    while (i < end && IsBlank(line[i])) ++i;
    const size_t begin = i;
    while (i < end && !IsBlank(line[i])) ++i;
    if (i > begin) words.emplace_back(line, begin, i - begin);
  }
  return words;
}

}  // namespace

int VEXO_OpenUnits(const char* table_path) {
  if (table_path == nullptr) return 1;
  std::ifstream in(table_path, std::ios::binary);
  if (!in) return 1;
  std::vector<Entry> entries;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    entries.push_back(Entry{words[0], words.size() > 1 && words[1] == "P", words.size() <= 2});
  }
  if (in.bad()) return 1;
  Listing& listing = State();
  std::lock_guard lock(listing.mutex);
  listing.entries = std::move(entries);
  listing.next = 0;
  return 0;
}

int VEXO_ScanUnit(char* name, int size, int* plural, int* base) {
  Listing& listing = State();
  std::lock_guard lock(listing.mutex);
  if (name == nullptr || size <= 0 || listing.next >= listing.entries.size()) return 1;
  const Entry& entry = listing.entries[listing.next++];
  const size_t n = std::min(entry.name.size(), static_cast<size_t>(size) - 1);
  std::memcpy(name, entry.name.data(), n);
  name[n] = '\0';
  if (plural) *plural = entry.plural ? 1 : 0;
  if (base) *base = entry.base ? 1 : 0;
  return 0;
}

void VEXO_CloseUnits() {
  Listing& listing = State();
  std::lock_guard lock(listing.mutex);
  listing.entries.clear();
  listing.next = 0;
}
