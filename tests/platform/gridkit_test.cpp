// Gridkit's text-to-number function.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "gridkit/to_double.h"

namespace {

TEST(GridkitToDouble, TheLeadingNumberInTheCLocale) {
  const struct {
    std::u16string text;
    double expected;
  } rows[] = {
      {u"1.0 m", 1.0}, {u"1000 m", 1000.0}, {u"0.3048 m", 0.3048}, {u"  2.5e3x", 2500.0},
      {u"-1.5", -1.5}, {u"+3", 3.0},        {u"1e", 1.0},          {u"m", 0.0},
      {u"", 0.0},      {u". m", 0.0},       {u"1,5", 1.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
    EXPECT_EQ(gridkit::ToDouble(row.text), row.expected);
  }
}

TEST(GridkitToDouble, WhateverTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
  EXPECT_EQ(gridkit::ToDouble(u"2.5 km"), 2.5);
  EXPECT_EQ(gridkit::ToDouble(u"2,5 km"), 2.0);
  // The locale is process-wide, so later tests need the old one back.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
