// The host's band statistics: the accumulator a scan feeds, the statistics object a band
// hands out, and the unique values with their counts.
#include "host/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "com/com_ptr.h"
#include "host/unique_values.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
// Drives three COM classes through their public interfaces only, so every check rests on return
// codes and values read back. Small helpers create an object and copy its whole state into plain
// structs, Figures for an accumulator and ValueCount rows for unique values, which the tests then
// compare with hand-worked or separately computed figures. The helpers report failures without
// stopping, so each test checks the pointer it gets before going on. Output variables mostly start
// at a value the right answer cannot have, so that a getter which writes nothing is noticed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// May return null: the ASSERT_ macros need a function returning void, so a failure here is only
// recorded and the caller must test the pointer itself.
ComPtr<IStatisticsAccumulator> NewAccumulator() {
  ComPtr<IStatisticsAccumulator> accumulator;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_StatisticsAccumulator, accumulator.put()), S_OK);
  if (accumulator) {
    EXPECT_EQ(accumulator->Initialize(-1), S_OK);
  }
  return accumulator;
}

// The count starts at -1, which no accumulator should report, so a failed read cannot pass for an
// empty one whose count is 0.
struct Figures {
  LONGLONG count = -1;
  double minimum = 0, maximum = 0, mean = 0, deviation = 0;
};

// The figures come from a second interface on the same object, so reading neither ends nor copies
// the accumulation. If that interface is lacking, the defaults come back with a count of -1.
Figures Read(IStatisticsAccumulator* accumulator) {
  Figures f;
  ComPtr<IStatisticsResults> results = QueryAs<IStatisticsResults>(accumulator);
  EXPECT_TRUE(results);
  if (!results) return f;
  EXPECT_EQ(results->get_Count(&f.count), S_OK);
  EXPECT_EQ(results->get_Minimum(&f.minimum), S_OK);
  EXPECT_EQ(results->get_Maximum(&f.maximum), S_OK);
  EXPECT_EQ(results->get_Mean(&f.mean), S_OK);
  EXPECT_EQ(results->get_StandardDeviation(&f.deviation), S_OK);
  return f;
}

TEST(StatisticsAccumulator, GivesTheFourFiguresOfWhatItWasFed) {
  struct Case {
    const char* label;
    std::vector<double> values;
    LONGLONG count;
    double minimum, maximum, mean, deviation;  // population deviation
  };
  // Worked deviations: 4, 1, 3, 2 have mean 2.5 and squared distances 2.25 + 2.25 + 0.25 + 0.25 =
  // 5, and 5 / 4 gives 1.25 under the root. For 0 and three times 1e6 the mean is 7.5e5 and the
  // squares add up to 7.5e11, a quarter of which is 1.875e11. NaN inputs return S_OK but do not
  // raise the count.
  const Case cases[] = {
      {"one value", {5.0}, 1, 5.0, 5.0, 5.0, 0.0},
      {"four values", {4.0, 1.0, 3.0, 2.0}, 4, 1.0, 4.0, 2.5, std::sqrt(1.25)},
      {"negative values", {-10.0, -30.0}, 2, -30.0, -10.0, -20.0, 10.0},
      {"NaN is no value", {kNaN, 2.0, kNaN, 4.0}, 2, 2.0, 4.0, 3.0, 1.0},
      {"a first value far from the rest", {0.0, 1e6, 1e6, 1e6}, 4, 0.0, 1e6, 7.5e5, std::sqrt(1.875e11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IStatisticsAccumulator> accumulator = NewAccumulator();
    ASSERT_TRUE(accumulator);
    for (double v : c.values) ASSERT_EQ(accumulator->AddValue(v), S_OK);
    const Figures f = Read(accumulator.get());
    EXPECT_EQ(f.count, c.count);
    // The extremes are picked from the inputs and not computed, so they must match exactly, while
    // the mean and the deviation may carry rounding.
    EXPECT_EQ(f.minimum, c.minimum);
    EXPECT_EQ(f.maximum, c.maximum);
    EXPECT_DOUBLE_EQ(f.mean, c.mean);
    // The tolerance is absolute up to a deviation of 1 and relative above it, so the case with
    // deviation 0 still has some room.
    EXPECT_NEAR(f.deviation, c.deviation, 1e-12 * std::max(1.0, c.deviation));
  }
}

TEST(StatisticsAccumulator, KeepsItsDigitsForManyValuesFarFromZero) {
  // The reference is the two-pass mean and deviation in extended precision. Ten million
  // values near 1e6 take a sum of squares past 2^53, where it loses the deviation entirely.
  struct Case {
    const char* label;
    int64_t count;
    // Values are generated by index instead of stored, because the reference walks them twice and
    // the largest cases have ten million.
    std::function<double(int64_t)> value;
  };
  // Steps of 0.25 are exact in a double at these sizes, so the inputs add no rounding of their
  // own. In the first case the offsets run from 0 to 1.75 in equal numbers, giving a mean of 1e6 +
  // 0.875 and a deviation of about 0.573. The last case has 3077 values, -1, 0 and 1 in turn.
  const Case cases[] = {
      {"eight values a quarter apart near 1e6", 10'000'000,
       [](int64_t i) { return 1e6 + 0.25 * static_cast<double>(i % 8); }},
      {"the same near -1e9", 10'000'000, [](int64_t i) { return -1e9 + 0.25 * static_cast<double>(i % 8); }},
      {"a ramp across many blocks", 300'001, [](int64_t i) { return 1e6 + 0.25 * static_cast<double>(i); }},
      {"a first value far from the rest", 5'001,
       [](int64_t i) { return i == 0 ? 0.0 : 1e6 + 0.25 * static_cast<double>(i % 8); }},
      {"a short last block", 3 * 1024 + 5, [](int64_t i) { return static_cast<double>(i % 3) - 1.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IStatisticsAccumulator> accumulator = NewAccumulator();
    ASSERT_TRUE(accumulator);
    long double sum = 0;
    // Seeding both extremes with the first value relies on each case having at least one. Starting
    // at 0 would give a wrong minimum for values near 1e6.
    double minimum = c.value(0), maximum = c.value(0);
    for (int64_t i = 0; i < c.count; ++i) {
      const double v = c.value(i);
      accumulator->AddValue(v);
      sum += v;
      minimum = std::min(minimum, v);
      maximum = std::max(maximum, v);
    }
    const long double mean = sum / static_cast<long double>(c.count);
    long double squares = 0;
    // The second pass needs the finished mean, so it cannot be merged into the loop that feeds the
    // accumulator.
    for (int64_t i = 0; i < c.count; ++i) {
      const long double d = static_cast<long double>(c.value(i)) - mean;
      squares += d * d;
    }
    const double deviation = static_cast<double>(std::sqrt(squares / static_cast<long double>(c.count)));

    const Figures f = Read(accumulator.get());
    EXPECT_EQ(f.count, c.count);
    EXPECT_EQ(f.minimum, minimum);
    EXPECT_EQ(f.maximum, maximum);
    // At a mean near -1e9 this allows an error of 1e-3, and near 1e6 one of 1e-6. The deviation
    // below is held far tighter: where it is under 1, the error may be 1e-9 at most.
    EXPECT_NEAR(f.mean, static_cast<double>(mean), 1e-12 * std::max(1.0L, std::fabs(mean)));
    EXPECT_NEAR(f.deviation, deviation, 1e-9 * std::max(1.0, deviation));
  }
}

TEST(StatisticsAccumulator, ReadingInBetweenChangesNothing) {
  ComPtr<IStatisticsAccumulator> once = NewAccumulator();
  ComPtr<IStatisticsAccumulator> watched = NewAccumulator();
  ASSERT_TRUE(once);
  ASSERT_TRUE(watched);
  for (int i = 0; i < 5000; ++i) {
    // The drift of 0.001 per step is not exact in binary, so the sums round. A read that regrouped
    // the pending values would be likely to shift the last digits of the result.
    const double v = 1e6 + 0.5 * (i % 7) - 0.001 * i;
    once->AddValue(v);
    watched->AddValue(v);
    // Eight reads take place, at 0, 700 and so on up to 4900.
    if (i % 700 == 0) (void)Read(watched.get());
  }
  const Figures a = Read(once.get()), b = Read(watched.get());
  EXPECT_EQ(a.count, b.count);
  // Exact equality is intended: both objects got the same values in the same order, so a read that
  // disturbs the running state in any bit is a failure.
  EXPECT_EQ(a.mean, b.mean);
  EXPECT_EQ(a.deviation, b.deviation);
}

TEST(StatisticsAccumulator, StartsEmptyAndInitializeClearsIt) {
  ComPtr<IStatisticsAccumulator> accumulator;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_StatisticsAccumulator, accumulator.put()), S_OK);
  // Initialize has deliberately not been called yet, which is why NewAccumulator is not used: a
  // newly created object must already read as empty.
  Figures f = Read(accumulator.get());
  EXPECT_EQ(f.count, 0);
  // No values means NaN and not 0, and since NaN equals nothing, not even itself, the test needs
  // isnan.
  EXPECT_TRUE(std::isnan(f.minimum));
  EXPECT_TRUE(std::isnan(f.maximum));
  EXPECT_TRUE(std::isnan(f.mean));
  EXPECT_TRUE(std::isnan(f.deviation));

  accumulator->AddValue(100.0);
  accumulator->AddValue(300.0);
  ASSERT_EQ(accumulator->Initialize(1000), S_OK);
  EXPECT_EQ(Read(accumulator.get()).count, 0);
  // A single value below the earlier 100 and 300 shows up leftovers: a maximum that survived
  // Initialize would still read 300, and an old sum would spoil the mean.
  accumulator->AddValue(-1.0);
  f = Read(accumulator.get());
  EXPECT_EQ(f.count, 1);
  EXPECT_EQ(f.minimum, -1.0);
  EXPECT_EQ(f.maximum, -1.0);
  EXPECT_EQ(f.mean, -1.0);
  EXPECT_EQ(f.deviation, 0.0);

  EXPECT_EQ(accumulator->Reserved2(), E_NOTIMPL);
  EXPECT_EQ(accumulator->Reserved3(), E_NOTIMPL);
  ComPtr<IStatisticsResults> results = accumulator.As<IStatisticsResults>();
  ASSERT_TRUE(results);
  EXPECT_EQ(results->Reserved4(), E_NOTIMPL);
  EXPECT_EQ(results->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(results->get_Minimum(nullptr), E_POINTER);
  EXPECT_EQ(results->get_Maximum(nullptr), E_POINTER);
  EXPECT_EQ(results->get_Mean(nullptr), E_POINTER);
  EXPECT_EQ(results->get_StandardDeviation(nullptr), E_POINTER);
}

TEST(RasterStatistics, HoldsTheFiguresAndTheValidFlagItIsGiven) {
  ComPtr<IRasterStatistics> statistics;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_RasterStatistics, statistics.put()), S_OK);
  // Starts as true so that the false read next must have been written by the getter.
  VARIANT_BOOL valid = VARIANT_TRUE;
  ASSERT_EQ(statistics->get_IsValid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_FALSE);

  // Pairs each setter with its getter as member function pointers, so one loop puts the four
  // properties through the same steps.
  struct Figure {
    const char* label;
    HRESULT (IRasterStatistics::*put)(double);
    HRESULT (IRasterStatistics::*get)(double*);
    double value;
  };
  const Figure figures[] = {
      {"minimum", &IRasterStatistics::put_Minimum, &IRasterStatistics::get_Minimum, -3.5},
      {"maximum", &IRasterStatistics::put_Maximum, &IRasterStatistics::get_Maximum, 1e300},
      {"mean", &IRasterStatistics::put_Mean, &IRasterStatistics::get_Mean, 0.125},
      {"deviation", &IRasterStatistics::put_StandardDeviation, &IRasterStatistics::get_StandardDeviation, 7.0},
  };
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.label);
    double value = -1;
    EXPECT_EQ((statistics.get()->*f.get)(&value), S_OK);
    // Each property must still be 0 when its turn comes, after the earlier rows have stored
    // theirs. A setter writing to the wrong field, say the minimum of -3.5 into the mean, is
    // caught here.
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ((statistics.get()->*f.put)(f.value), S_OK);
    EXPECT_EQ((statistics.get()->*f.get)(&value), S_OK);
    EXPECT_EQ(value, f.value);
    EXPECT_EQ((statistics.get()->*f.get)(nullptr), E_POINTER);
  }
  // Any nonzero input should come back as VARIANT_TRUE, which is -1, so the 1 given here must not
  // be returned as it is.
  ASSERT_EQ(statistics->put_IsValid(1), S_OK);
  ASSERT_EQ(statistics->get_IsValid(&valid), S_OK);
  EXPECT_EQ(valid, VARIANT_TRUE);
  EXPECT_EQ(statistics->get_IsValid(nullptr), E_POINTER);
  EXPECT_EQ(statistics->Reserved9(), E_NOTIMPL);
  EXPECT_EQ(statistics->Reserved10(), E_NOTIMPL);
}

ComPtr<IUniqueValues> NewUniqueValues() {
  ComPtr<IUniqueValues> values;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_UniqueValues, values.put()), S_OK);
  return values;
}

// The defaulted comparison lets whole vectors be compared in one check, and the test library finds
// PrintTo by argument lookup to print readable pairs when they differ.
struct ValueCount {
  LONG value;
  LONG count;
  friend bool operator==(const ValueCount&, const ValueCount&) = default;
  friend void PrintTo(const ValueCount& v, std::ostream* os) { *os << "(" << v.value << ", " << v.count << ")"; }
};

// Every value with its count, read by index.
std::vector<ValueCount> ReadAll(IUniqueValues* values) {
  std::vector<ValueCount> all;
  LONG n = -1;
  EXPECT_EQ(values->get_Count(&n), S_OK);
  // If get_Count fails, n stays -1 and the loop does not run. The rows keep index order, so
  // comparing the result also checks the sorting.
  for (LONG i = 0; i < n; ++i) {
    qm::Variant value;
    LONG count = -1;
    EXPECT_EQ(values->get_UniqueValue(i, &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(values->get_UniqueCount(i, &count), S_OK);
    all.push_back({value.lVal, count});
  }
  return all;
}

TEST(UniqueValues, CountsEachValueAndListsThemInAscendingOrder) {
  struct Case {
    const char* label;
    std::vector<LONG> cells;  // each added with a count of 1
    std::vector<ValueCount> expected;
    LONG minimum, maximum;
  };
  std::vector<LONG> example;  // 7 in 40 cells, -2 in 3, 5 in 1, interleaved
  for (int i = 0; i < 40; ++i) {
    example.push_back(7);
    if (i % 14 == 3) example.push_back(-2);  // at 3, 17 and 31
  }
  example.push_back(5);
  // In the case of returning runs, 3 occurs 3 + 1 times and 1 occurs 1 + 2 times, so separate runs
  // of a value must be merged. The 32-bit extremes would break an ordering that subtracts one
  // value from the other, as the difference overflows.
  const Case cases[] = {
      {"none", {}, {}, 0, 0},
      {"the attribute-table example", example, {{-2, 3}, {5, 1}, {7, 40}}, -2, 7},
      {"runs that come back", {3, 3, 3, 1, 3, 1, 1}, {{1, 3}, {3, 4}}, 1, 3},
      {"one value", {0, 0, 0}, {{0, 3}}, 0, 0},
      {"the 32-bit extremes",
       {INT32_MAX, INT32_MIN, INT32_MAX},
       {{INT32_MIN, 1}, {INT32_MAX, 2}},
       INT32_MIN,
       INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ComPtr<IUniqueValues> values = NewUniqueValues();
    ASSERT_TRUE(values);
    for (LONG cell : c.cells) ASSERT_EQ(values->AddValue(cell, 1), S_OK);
    EXPECT_EQ(ReadAll(values.get()), c.expected);
    // With nothing added, both getters still succeed and must write 0 over the -1.
    LONG minimum = -1, maximum = -1;
    EXPECT_EQ(values->get_Minimum(&minimum), S_OK);
    EXPECT_EQ(values->get_Maximum(&maximum), S_OK);
    EXPECT_EQ(minimum, c.minimum);
    EXPECT_EQ(maximum, c.maximum);
  }
}

TEST(UniqueValues, AddingAfterReadingOrdersTheValuesAgain) {
  ComPtr<IUniqueValues> values = NewUniqueValues();
  ASSERT_TRUE(values);
  values->AddValue(10, 2);
  values->AddValue(20, 1);
  EXPECT_EQ(ReadAll(values.get()), (std::vector<ValueCount>{{10, 2}, {20, 1}}));
  // The new smallest value moves 10 from index 0 to index 1, so an index is good only until the
  // next value is added.
  values->AddValue(-5, 7);
  values->AddValue(20, 0);  // a count of 0 adds no cell
  EXPECT_EQ(ReadAll(values.get()), (std::vector<ValueCount>{{-5, 7}, {10, 2}, {20, 1}}));
}

TEST(UniqueValues, RefusesBadIndicesCountsAndOuts) {
  ComPtr<IUniqueValues> values = NewUniqueValues();
  ASSERT_TRUE(values);
  ASSERT_EQ(values->AddValue(4, 1), S_OK);
  EXPECT_EQ(values->AddValue(4, -1), E_INVALIDARG);
  // One value is held, so only index 0 is valid: 1 is the first index past the end.
  for (LONG index : {-1, 1, INT32_MAX}) {
    SCOPED_TRACE("index " + std::to_string(index));
    // The outputs are filled beforehand to prove that a refused call clears them and leaves no
    // stale 99 behind.
    qm::Variant value = qm::Variant::I4(99);
    LONG count = 99;
    EXPECT_EQ(values->get_UniqueValue(index, &value), E_INVALIDARG);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(values->get_UniqueCount(index, &count), E_INVALIDARG);
    EXPECT_EQ(count, 0);
  }
  EXPECT_EQ(ReadAll(values.get()), (std::vector<ValueCount>{{4, 1}})) << "a refused count changes nothing";

  // A count beyond 32 bits is not cut.
  ASSERT_EQ(values->AddValue(4, INT32_MAX), S_OK);
  LONG count = 99;
  EXPECT_EQ(values->get_UniqueCount(0, &count), DISP_E_OVERFLOW);
  EXPECT_EQ(count, 0);

  EXPECT_EQ(values->get_UniqueValue(0, nullptr), E_POINTER);
  EXPECT_EQ(values->get_UniqueCount(0, nullptr), E_POINTER);
  EXPECT_EQ(values->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(values->get_Minimum(nullptr), E_POINTER);
  EXPECT_EQ(values->get_Maximum(nullptr), E_POINTER);
  EXPECT_EQ(values->Reserved1(), E_NOTIMPL);
  EXPECT_EQ(values->Reserved3(), E_NOTIMPL);
  EXPECT_EQ(values->Reserved4(), E_NOTIMPL);
}

TEST(UniqueValues, ReadersOnSeveralThreadsSeeOneOrder) {
  ComPtr<IUniqueValues> values = NewUniqueValues();
  ASSERT_TRUE(values);
  constexpr LONG kDistinct = 5000;
  // Added in descending order, so the list must be reordered before it can be read. Index i then
  // holds value 3 * i with count i + 1, for example 6 with count 3 at index 2.
  for (LONG v = kDistinct - 1; v >= 0; --v) values->AddValue(v * 3, v + 1);
  // The first indexed reads of eight threads meet the one-time ordering.
  std::vector<std::thread> readers;
  // Each thread raises only its own element, so no lock is needed, and the totals are read after
  // the joins.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop changes it while earlier threads are
    // running.
    readers.emplace_back([&, t] {
      for (LONG i = 0; i < kDistinct; ++i) {
        qm::Variant value;
        LONG count = 0;
        if (FAILED(values->get_UniqueValue(i, &value)) || FAILED(values->get_UniqueCount(i, &count)) ||
            value.lVal != i * 3 || count != i + 1)
          ++wrong[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
