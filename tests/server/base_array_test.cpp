/*
 * Checks BaseArray from its first allocation to its failures: how capacity grows, when a removal
 * gives memory back, and what happens when the heap or borrowed storage runs out. Capacities are
 * stated as exact numbers, so a changed formula or rounding fails the growth and shrink tests.
 * Misuse surfaces as an exception, while a failed allocation inside Add or Remove comes back as
 * false. The heap tests arm a failure just before the call under test, and their fixture disarms
 * it afterwards.
 */
#include "server/base_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using vexo::BaseArray;

// Sixteen chars need no padding, so a 64-byte block holds exactly 64 / 16 = 4 records.
struct Record {
  char bytes[16];
};

TEST(BaseArray, NewArraysHoldOneBlockOfSixtyFourBytes) {
  BaseArray<void*> pointers;
  EXPECT_EQ(pointers.Reserved(), 8);
  EXPECT_EQ(pointers.Count(), 0);
  BaseArray<int32_t> longs;
  EXPECT_EQ(longs.Reserved(), 16);
  BaseArray<Record> records;
  EXPECT_EQ(records.Reserved(), 4);
}

// The new capacity is the needed count times 3 / 2 in integer arithmetic: the ninth Add gives 9 *
// 3 / 2 = 13, the fourteenth 14 * 3 / 2 = 21.
TEST(BaseArray, GrowthFollowsThreeHalves) {
  // Capacity after each Add of pointers: 8 until full, then 13, 21, 33, 51, 78.
  const struct {
    int adds;
    int reserved;
  } rows[] = {{1, 8}, {8, 8}, {9, 13}, {13, 13}, {14, 21}, {22, 33}, {34, 51}, {52, 78}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.adds);
    BaseArray<void*> a;
    for (int i = 0; i < row.adds; ++i) ASSERT_TRUE(a.Add(reinterpret_cast<void*>(static_cast<intptr_t>(i + 1))));
    EXPECT_EQ(a.Reserved(), row.reserved);
    EXPECT_EQ(a.Count(), row.adds);
    for (int i = 0; i < row.adds; ++i) EXPECT_EQ(a[i], reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
  }
}

TEST(BaseArray, ShrinksOnlyWhenMuchIsUnused) {
  // 300 records of 16 bytes grow through 4, 7, 12, 19, 30, 46, 70, 106, 160, 241 to 363.
  // Removing from the back, a removal that leaves count shrinks the buffer when
  // count + 64 < reserved and count * 3 / 2 < reserved, to (count + 1) records rounded up
  // to 64 bytes (count <= 64) or 1024 bytes.
  BaseArray<Record> a;
  Record r{};
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(a.Add(r));
  ASSERT_EQ(a.Reserved(), 363);
  // One array serves all rows, so the counts must descend. At 242, 242 * 3 / 2 = 363 is not below
  // 363 and nothing shrinks. At 241 both conditions hold: 242 records take 3872 bytes, rounded up
  // to 4096, which is 256 records.
  const struct {
    int count;
    int reserved;
  } rows[] = {{242, 363}, {241, 256}, {171, 256}, {170, 192}, {128, 192},
              {127, 128}, {64, 128},  {63, 64},   {0, 64}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    while (a.Count() > row.count) ASSERT_TRUE(a.Remove(-1));
    EXPECT_EQ(a.Reserved(), row.reserved);
  }
}

TEST(BaseArray, RemoveShiftsAndRemovesTheLastForANegativeIndex) {
  BaseArray<int32_t> a;
  for (int32_t v : {10, 20, 30, 40}) a.Add(v);
  EXPECT_TRUE(a.Remove(1));
  ASSERT_EQ(a.Count(), 3);
  EXPECT_EQ(a[0], 10);
  EXPECT_EQ(a[1], 30);
  EXPECT_EQ(a[2], 40);
  EXPECT_TRUE(a.Remove(-1));
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a[1], 30);
}

TEST(BaseArray, ErrorTexts) {
  BaseArray<int32_t> a;
  a.Add(1);
  try {
    a.Remove(1);  // index equal to count
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "value outside of BaseArray bounds");
  }
  a.Remove(0);
  try {
    // Index 0 equals the count here too, so the text proves that the empty check comes before the
    // range check.
    a.Remove(0);
    FAIL();
  } catch (const char* text) {
    EXPECT_STREQ(text, "Cannot call Remove on empty BaseArray");
  }
  int32_t none[1];
  BaseArray<int32_t> borrowed(none, 0);
  try {
    // Zero borrowed capacity throws, whereas a full borrowed array of two answers false in
    // NonOwningArraysNeverGrow.
    borrowed.Add(5);
    FAIL();
  } catch (const char* text) {
    EXPECT_STREQ(text, "Reserved is less than elements");
  }
}

TEST(BaseArray, RemoveAllLeavesNoBufferAndTheNextAddAllocatesAgain) {
  BaseArray<void*> a;
  a.Add(nullptr);
  a.RemoveAll();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Reserved(), 0);
  EXPECT_EQ(a.Data(), nullptr);
  // Ownership survives the loss of the buffer, which is what lets the next Add allocate.
  EXPECT_TRUE(a.Owns());
  EXPECT_TRUE(a.Add(nullptr));
  EXPECT_EQ(a.Reserved(), 8);
}

TEST(BaseArray, NonOwningArraysNeverGrow) {
  int32_t storage[2];
  BaseArray<int32_t> a(storage, 2);
  EXPECT_TRUE(a.Add(1));
  EXPECT_TRUE(a.Add(2));
  EXPECT_FALSE(a.Add(3));
  EXPECT_EQ(a.Count(), 2);
  EXPECT_TRUE(a.Remove(0));
  EXPECT_EQ(a.Reserved(), 2);
  EXPECT_EQ(storage[0], 2);
}

class HeapFailure : public ::testing::Test {
 protected:
  void TearDown() override { platform::HeapFailReset(); }
};

TEST_F(HeapFailure, ConstructionThrowsBadAlloc) {
  platform::HeapFailAfter(0, 1);
  EXPECT_THROW(BaseArray<void*>(), std::bad_alloc);
}

TEST_F(HeapFailure, AddAndShrinkAnswerFalseAndKeepTheArray) {
  BaseArray<void*> a;
  for (int i = 0; i < 8; ++i) a.Add(reinterpret_cast<void*>(static_cast<intptr_t>(i)));
  platform::HeapFailAfter(0, 1);
  EXPECT_FALSE(a.Add(nullptr));
  EXPECT_EQ(a.Count(), 8);
  EXPECT_EQ(a.Reserved(), 8);
  EXPECT_EQ(a[7], reinterpret_cast<void*>(7));
  platform::HeapFailReset();

  BaseArray<Record> big;
  Record r{};
  for (int i = 0; i < 300; ++i) big.Add(r);
  const int reserved = big.Reserved();
  // Remove until the next removal would shrink, then make that shrink fail.
  while (big.Count() > 1) {
    const int count = big.Count() - 1;
    // The shrink rule negated, for the count after the next removal. With 363 reserved the loop
    // stops at 242 elements, because 241 meets both conditions.
    if (!(count + 64 >= reserved || count * 3 / 2 >= reserved)) break;
    big.Remove(-1);
  }
  platform::HeapFailAfter(0, 1);
  const int before = big.Count();
  // False reports the failed shrink, not a failed removal: the element is already gone, so a
  // caller that retried would remove another one.
  EXPECT_FALSE(big.Remove(-1));
  EXPECT_EQ(big.Count(), before - 1);
  EXPECT_EQ(big.Reserved(), reserved);

  BaseArray<void*> emptied;
  emptied.RemoveAll();
  platform::HeapFailAfter(0, 1);
  EXPECT_FALSE(emptied.Add(nullptr));
  EXPECT_EQ(emptied.Reserved(), 0);
}

}  // namespace
