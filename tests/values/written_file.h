// Reading back a file the writers wrote, through the independent references: netCDF4-python
// (tests/workspace/netcdf_dump.py, masking and scaling off) for values and attributes, and
// ncdump for declared types.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "support/test_support.h"

namespace nimbara::test {

using Json = nlohmann::json;

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

/// The file as netcdf_dump.py prints it (null, and a failed expectation, when it cannot run).
inline Json DumpOf(const fs::path& file) {
  const char* sources = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const fs::path script = fs::path(sources ? sources : ".") / "workspace" / "netcdf_dump.py";
  int code = -1;
  const std::string output =
      RunCommand(Python3() + " " + ShellQuote(script.string()) + " " + ShellQuote(file.string()) + " 100000", &code);
  EXPECT_EQ(code, 0) << "the reference dump failed on " << file;
  if (code != 0) return Json();
  return Json::parse(output);
}

/// One variable of a dump (null when the dump has none of that name).
inline Json VariableOf(const Json& dump, const std::string& name) {
  if (dump.is_object())
    for (const Json& v : dump.at("variables"))
      if (v.at("name") == name) return v;
  return Json();
}

/// One attribute of a dumped variable (null when it has none of that name).
inline Json AttributeOf(const Json& variable, const std::string& name) {
  if (variable.is_object())
    for (const Json& a : variable.at("attributes"))
      if (a.at("name") == name) return a;
  return Json();
}

/// `ncdump` with its options on the file; the output.
inline std::string Ncdump(const fs::path& file, const std::string& options = "-h") {
  const char* ncdump = std::getenv("NIMBARA_NCDUMP");
  int code = -1;
  const std::string out =
      RunCommand(std::string(ncdump && *ncdump ? ncdump : "ncdump") + " " + options + " " + ShellQuote(file.string()),
                 &code);
  EXPECT_EQ(code, 0) << "ncdump failed on " << file;
  return out;
}

/// An expected stored value: an exact integer of either sign, or a floating value (NaN
/// matches NaN).
struct Num {
  enum Kind { kSigned, kUnsigned, kFloating } kind;
  int64_t i = 0;
  uint64_t u = 0;
  double f = 0.0;
};
inline Num I(int64_t v) { return {Num::kSigned, v, 0, 0.0}; }
inline Num U(uint64_t v) { return {Num::kUnsigned, 0, v, 0.0}; }
inline Num F(double v) { return {Num::kFloating, 0, 0, v}; }

inline std::string Text(const Num& n) {
  switch (n.kind) {
    case Num::kSigned:
      return std::to_string(n.i);
    case Num::kUnsigned:
      return std::to_string(n.u);
    default: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.17g", n.f);
      return buffer;
    }
  }
}

/// True when a dumped number (NaN and the infinities are texts in the dump) is `want`.
inline bool Matches(const Json& got, const Num& want) {
  if (want.kind == Num::kFloating) {
    double value = 0.0;
    if (got.is_string()) {
      const std::string text = got;
      value = text == "NaN" ? std::nan("") : text == "-Infinity" ? -INFINITY : INFINITY;
    } else if (got.is_number()) {
      value = got.get<double>();
    } else {
      return false;
    }
    return std::isnan(want.f) ? std::isnan(value) : value == want.f;
  }
  if (!got.is_number_integer()) return false;
  if (want.kind == Num::kUnsigned) return got.is_number_unsigned() && got.get<uint64_t>() == want.u;
  if (got.is_number_unsigned() && got.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
  return got.get<int64_t>() == want.i;
}

}  // namespace nimbara::test
