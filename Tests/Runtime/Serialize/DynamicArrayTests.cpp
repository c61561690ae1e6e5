/*
 * Checks when dynamic_array reallocates and who owns its memory: owned storage doubles, while
 * borrowed storage is reused until a resize exceeds its capacity.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialize/dynamic_array.h"

TEST(DynamicArrayTest, GrowsByDoublingFromOne)
{
    dynamic_array<int> values;
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        values.push_back(i);
        capacities.push_back(values.capacity());
    }
    // Pushes 1, 2, 3 and 5 find the array full; the fourth still fits in 4.
    EXPECT_EQ((std::vector<size_t>{1, 2, 4, 4, 8}), capacities);
    // Only the new elements 5 and 6 take the value 9.
    values.resize_initialized(7, 9);
    EXPECT_EQ(9, values[6]);
    EXPECT_EQ(4, values[4]);
    EXPECT_TRUE(values.owns_data());
}

TEST(DynamicArrayTest, ForeignMemoryIsWrittenInPlaceUntilItMustGrow)
{
    int external[4] = {1, 2, 3, 4};
    dynamic_array<int> values;
    values.assign_external(external, external + 4);
    EXPECT_FALSE(values.owns_data());
    EXPECT_EQ(4u, values.capacity());

    const int smaller[2] = {7, 8};
    values.assign(smaller, smaller + 2);  // fits: the foreign memory is written
    EXPECT_EQ(external, values.data());
    EXPECT_EQ(7, external[0]);
    EXPECT_EQ(2u, values.size());

    values.resize_initialized(6, 5);  // too large: copied into owned memory first
    EXPECT_TRUE(values.owns_data());
    EXPECT_NE(external, values.data());
    EXPECT_EQ(8, values[1]);
    EXPECT_EQ(5, values[5]);
    // The earlier assign wrote two elements and the resize wrote elsewhere, so the third is
    // untouched.
    EXPECT_EQ(3, external[2]);

    dynamic_array<int> copy = values;
    EXPECT_TRUE(copy.owns_data());
    EXPECT_NE(values.data(), copy.data());
    EXPECT_EQ(6u, copy.size());
}
