/*
 * Checks the runtime's sort entry points, called directly through function pointers, against small
 * hand-worked lists and against std::stable_sort. Two rules run through the pair tests: ascending
 * order breaks ties between equal keys by value, while descending order looks at keys alone and
 * keeps tied rows in input order. The helpers take their vectors by value and return the sorted
 * copies, so a test's inputs stay as written. Where == would hide a difference, such as between
 * -0.0 and 0.0, results are turned into integers holding their bits and those are compared.
 */
#include "opencl_sort_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using Zemyx::OpenCL::DeviceBackend::SortDetail::InPlacePairSort;

namespace
{

// Half floats travel as raw uint16_t bits: one sign bit, five exponent bits with bias 15, ten
// fraction bits. 0xC000 has the sign set and exponent 16, so it is -(2^(16-15)) = -2.
constexpr uint16_t HALF_MINUS_ONE = 0xBC00;
constexpr uint16_t HALF_MINUS_TWO = 0xC000;
constexpr uint16_t HALF_PLUS_ONE = 0x3C00;
constexpr uint16_t HALF_MINUS_ZERO = 0x8000;
constexpr uint16_t HALF_PLUS_ZERO = 0x0000;
constexpr uint16_t HALF_NAN = 0x7E00;

template <class T>
std::vector<T> sorted(std::vector<T> keys, bool descending, void (*sort)(T*, uint32_t, bool))
{
    sort(keys.data(), uint32_t(keys.size()), descending);
    return keys;
}

template <class K, class V>
std::pair<std::vector<K>, std::vector<V>> sortedPairs(std::vector<K> keys, std::vector<V> values,
                                                      bool descending,
                                                      void (*sort)(K*, V*, uint32_t, bool))
{
    // Only the key count is passed, so values must hold at least as many elements as keys.
    sort(keys.data(), values.data(), uint32_t(keys.size()), descending);
    return {keys, values};
}

template <class T> std::vector<uint64_t> bits(const std::vector<T>& values)
{
    std::vector<uint64_t> result;
    for (T v : values)
    {
        // Starting from zero leaves the bytes beyond sizeof(T) clear, so an int8_t of 0x80 becomes
        // 0x80 on a little-endian host and is not sign-extended.
        uint64_t b = 0;
        std::memcpy(&b, &v, sizeof(T));
        result.push_back(b);
    }
    return result;
}

TEST(Sort, KeysOnlyOrders)
{
    EXPECT_EQ(sorted<int32_t>({3, 1, 2}, false, __ocl_sort_int), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(sorted<int32_t>({3, 1, 2}, true, __ocl_sort_int), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(sorted<int32_t>({1, -1}, false, __ocl_sort_int), (std::vector<int32_t>{-1, 1}));
    EXPECT_EQ(sorted<uint32_t>({4294967295u, 1}, false, __ocl_sort_uint32_t),
              (std::vector<uint32_t>{1, 4294967295u}));
    EXPECT_EQ(sorted<uint64_t>({~0ull, 0, 5}, true, __ocl_sort_uint64_t),
              (std::vector<uint64_t>{~0ull, 5, 0}));
    // char is signed, uint8_t is not.
    EXPECT_EQ(sorted<int8_t>({1, int8_t(0x80)}, false, __ocl_sort_char),
              (std::vector<int8_t>{int8_t(0x80), 1}));
    EXPECT_EQ(sorted<uint8_t>({0x80, 0x01}, false, __ocl_sort_uint8_t),
              (std::vector<uint8_t>{0x01, 0x80}));
    EXPECT_EQ(sorted<int16_t>({5, -300, 7}, false, __ocl_sort_short),
              (std::vector<int16_t>{-300, 5, 7}));
}

TEST(Sort, EmptyAndSingleAreUntouched)
{
    int32_t key = 7;
    float value = 1.5f;
    __ocl_sort_int(nullptr, 0, false);
    __ocl_sort_int_float(nullptr, nullptr, 0, true);
    __ocl_sort_int(&key, 1, true);
    __ocl_sort_int_float(&key, &value, 1, false);
    EXPECT_EQ(key, 7);
    EXPECT_EQ(value, 1.5f);
}

// The two zeros compare equal, so a stable sort returns them in input order in both directions.
// Comparing floats with == could not tell a swap, hence the comparison of bits.
TEST(Sort, SignedZerosAreEquivalentAndStable)
{
    for (bool descending : {false, true})
    {
        EXPECT_EQ(bits(sorted<float>({-0.0f, 0.0f}, descending, __ocl_sort_float)),
                  bits<float>({-0.0f, 0.0f}));
        EXPECT_EQ(bits(sorted<float>({0.0f, -0.0f}, descending, __ocl_sort_float)),
                  bits<float>({0.0f, -0.0f}));
        EXPECT_EQ(bits(sorted<double>({0.0, -0.0}, descending, __ocl_sort_double)),
                  bits<double>({0.0, -0.0}));
    }
}

TEST(Sort, HalfKeysOrderNumerically)
{
    // As plain unsigned numbers these would sort as 1, -0, -1, -2, because a set sign bit makes
    // the pattern larger. The half sort has to give -2, -1, -0, 1. Read as int16_t, 0xC000 is
    // -16384 and 0xBC00 is -17408, so the short sort at the end puts the same two patterns the
    // other way round.
    std::vector<uint16_t> keys = {HALF_MINUS_ONE, HALF_MINUS_TWO, HALF_PLUS_ONE, HALF_MINUS_ZERO};
    EXPECT_EQ(
        sorted(keys, false, __ocl_sort_half),
        (std::vector<uint16_t>{HALF_MINUS_TWO, HALF_MINUS_ONE, HALF_MINUS_ZERO, HALF_PLUS_ONE}));
    EXPECT_EQ(
        sorted(keys, true, __ocl_sort_half),
        (std::vector<uint16_t>{HALF_PLUS_ONE, HALF_MINUS_ZERO, HALF_MINUS_ONE, HALF_MINUS_TWO}));
    // ±0 equivalent and stable; NaN last in both directions.
    EXPECT_EQ(sorted<uint16_t>({HALF_NAN, HALF_PLUS_ZERO, HALF_MINUS_ZERO}, false, __ocl_sort_half),
              (std::vector<uint16_t>{HALF_PLUS_ZERO, HALF_MINUS_ZERO, HALF_NAN}));
    EXPECT_EQ(sorted<uint16_t>({HALF_NAN, HALF_MINUS_ZERO, HALF_PLUS_ONE}, true, __ocl_sort_half),
              (std::vector<uint16_t>{HALF_PLUS_ONE, HALF_MINUS_ZERO, HALF_NAN}));
    // Short keys with the same bits order as integers.
    EXPECT_EQ(sorted<int16_t>({int16_t(HALF_MINUS_TWO), int16_t(HALF_MINUS_ONE)}, false,
                              __ocl_sort_short),
              (std::vector<int16_t>{int16_t(HALF_MINUS_ONE), int16_t(HALF_MINUS_TWO)}));
}

TEST(Sort, KeyValueTable)
{
    struct Case
    {
        std::vector<int32_t> keys;
        std::vector<int32_t> values;
        bool descending;
        std::vector<int32_t> expectedKeys;
        std::vector<int32_t> expectedValues;
    };
    // The first two rows feed the same input both ways. Ascending, the equal keys are ordered by
    // value, so 5, 2 becomes 2, 5; descending, the tie keeps input order and 5, 2 stays. In the
    // third row key 2 carries 9 then 3, and comes out as 3 then 9.
    const Case cases[] = {
        {{1, 1}, {5, 2}, false, {1, 1}, {2, 5}},
        {{1, 1}, {5, 2}, true, {1, 1}, {5, 2}},
        {{2, 1, 2}, {9, 7, 3}, false, {1, 2, 2}, {7, 3, 9}},
        {{1, 2, 1}, {4, 5, 6}, true, {2, 1, 1}, {5, 4, 6}},
    };
    for (const Case& c : cases)
    {
        auto [keys, values] = sortedPairs(c.keys, c.values, c.descending, __ocl_sort_int_int);
        EXPECT_EQ(keys, c.expectedKeys);
        EXPECT_EQ(values, c.expectedValues);
    }
}

// With all keys equal the ascending tie-break decides everything, and it must compare the values
// as halves. Compared as unsigned bits, 0x3C00 (+1) would come first instead of last.
TEST(Sort, HalfValuesOrderNumericallyUnderEqualKeys)
{
    auto [keys, values] = sortedPairs<int32_t, uint16_t>(
        {0, 0, 0}, {HALF_PLUS_ONE, HALF_MINUS_ONE, HALF_MINUS_TWO}, false, __ocl_sort_int_half);
    EXPECT_EQ(values, (std::vector<uint16_t>{HALF_MINUS_TWO, HALF_MINUS_ONE, HALF_PLUS_ONE}));
}

TEST(Sort, NaNKeysGiveAPermutationWithValuesBesideTheirKeys)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (bool descending : {false, true})
    {
        std::vector<float> keys = {nan, 3.0f, nan, -1.0f, 2.0f, nan, 0.0f};
        // Each value is its key's input index, so after the sort values[i] says where keys[i] came
        // from.
        std::vector<int32_t> values = {0, 1, 2, 3, 4, 5, 6};
        const std::vector<float> original = keys;
        __ocl_sort_float_int(keys.data(), values.data(), uint32_t(keys.size()), descending);
        // Sorting a copy back to 0..6 proves that no row was lost or doubled, even though NaN keys
        // cannot be matched by ==.
        std::vector<int32_t> seen = values;
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(bits<float>({keys[i]}), bits<float>({original[size_t(values[i])]}));
        // Numbers in order, NaNs last and in input order.
        std::vector<float> numbers(keys.begin(), keys.begin() + 4);
        // Four of the seven keys are numbers and the NaNs sat at indexes 0, 2 and 5, so the split
        // between numbers and NaNs falls at position 4 in both directions.
        const std::vector<float> expected =
            descending ? std::vector<float>{3, 2, 0, -1} : std::vector<float>{-1, 0, 2, 3};
        EXPECT_EQ(numbers, expected);
        EXPECT_EQ(std::vector<int32_t>(values.begin() + 4, values.end()),
                  (std::vector<int32_t>{0, 2, 5}));
    }
}

TEST(Sort, MixedTypePairsCarryValues)
{
    auto [keys, values] =
        sortedPairs<double, int8_t>({2.5, -1.0, 2.5}, {1, 2, 3}, true, __ocl_sort_double_char);
    EXPECT_EQ(keys, (std::vector<double>{2.5, 2.5, -1.0}));
    EXPECT_EQ(values, (std::vector<int8_t>{1, 3, 2}));
    auto [hk, hv] = sortedPairs<uint16_t, int16_t>({HALF_PLUS_ONE, HALF_MINUS_TWO}, {10, 20}, false,
                                                   __ocl_sort_half_short);
    EXPECT_EQ(hk, (std::vector<uint16_t>{HALF_MINUS_TWO, HALF_PLUS_ONE}));
    EXPECT_EQ(hv, (std::vector<int16_t>{20, 10}));
}

// Descending pairs compare keys alone and move values as their bits: every
// value type arrives bit for bit beside its key (NaN payloads, -0.0, the
// extremes of each width), whatever other type of its size shares the sort.
template <class V>
void expectDescendingMovesValues(void (*sort)(int32_t*, V*, uint32_t, bool),
                                 std::vector<uint64_t> patterns)
{
    std::vector<int32_t> keys;
    std::vector<V> values;
    // Keys cycle through 0, 1, 2. Seven patterns give keys 0 1 2 0 1 2 0, and the expected order
    // by input index is 2 5, then 1 4, then 0 3 6.
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        keys.push_back(int32_t(i % 3));
        V v;
        // Copying the low bytes of the pattern, rather than converting the number, keeps a NaN
        // payload or -0.0 exact; it relies on a little-endian host.
        std::memcpy(&v, &patterns[i], sizeof(V));
        values.push_back(v);
    }
    // Keys 2 first, then 1, then 0; equal keys keep their input order.
    std::vector<uint64_t> expected;
    for (int32_t key : {2, 1, 0})
        for (size_t i = 0; i < patterns.size(); ++i)
            if (keys[i] == key)
                expected.push_back(bits(std::vector<V>{values[i]})[0]);
    sort(keys.data(), values.data(), uint32_t(keys.size()), true);
    EXPECT_EQ(bits(values), expected) << "value size " << sizeof(V);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), std::greater<>()));
}

TEST(Sort, DescendingPairsMoveEveryValueTypeBitExact)
{
    const std::vector<uint64_t> p8 = {0x80, 0x7F, 0xFF, 0x00, 0x01, 0xFE, 0x55};
    const std::vector<uint64_t> p16 = {0x8000, 0x7E01, 0xFC00, 0x7C00, 0xFFFF, 0x0001, 0x3C00};
    const std::vector<uint64_t> p32 = {0x80000000, 0x7FA00001, 0xFFC00000, 0x7F800000,
                                       0xFFFFFFFF, 0x00000001, 0x3F800000};
    const std::vector<uint64_t> p64 = {0x8000000000000000, 0x7FF4000000000001,
                                       0xFFF8000000000000, 0x7FF0000000000000,
                                       0xFFFFFFFFFFFFFFFF, 0x0000000000000001,
                                       0x3FF0000000000000};
    expectDescendingMovesValues<int8_t>(__ocl_sort_int_char, p8);
    expectDescendingMovesValues<uint8_t>(__ocl_sort_int_uint8_t, p8);
    expectDescendingMovesValues<int16_t>(__ocl_sort_int_short, p16);
    expectDescendingMovesValues<uint16_t>(__ocl_sort_int_uint16_t, p16);
    expectDescendingMovesValues<uint16_t>(__ocl_sort_int_half, p16);
    expectDescendingMovesValues<int32_t>(__ocl_sort_int_int, p32);
    expectDescendingMovesValues<uint32_t>(__ocl_sort_int_uint32_t, p32);
    expectDescendingMovesValues<float>(__ocl_sort_int_float, p32);
    expectDescendingMovesValues<int64_t>(__ocl_sort_int_long, p64);
    expectDescendingMovesValues<uint64_t>(__ocl_sort_int_uint64_t, p64);
    expectDescendingMovesValues<double>(__ocl_sort_int_double, p64);
}

// The sort used when there is no memory for a pair array must match the
// buffered one exactly: same order, same stability.
TEST(Sort, InPlacePairSortMatchesStableSort)
{
    std::mt19937 random(7);
    for (size_t n : {0u, 1u, 2u, 15u, 16u, 17u, 100u, 1000u, 4097u})
    {
        std::vector<int32_t> keys(n), values(n);
        for (size_t i = 0; i < n; ++i)
        {
            // Only 16 different keys exist, so from 17 elements on ties are certain. The value is
            // the input index, which makes any change of order among equal keys visible.
            keys[i] = int32_t(random() % 16);
            values[i] = int32_t(i);
        }
        struct Pair
        {
            int32_t key, value;
        };
        std::vector<Pair> expected;
        for (size_t i = 0; i < n; ++i)
            expected.push_back({keys[i], values[i]});
        // Generic parameters let one comparator serve both Pair and the element type
        // InPlacePairSort hands it. It must stay strict: >= would put equal keys before each other
        // and break std::stable_sort's precondition.
        auto byKey = [](const auto& a, const auto& b) { return a.key > b.key; };
        std::stable_sort(expected.begin(), expected.end(), byKey);

        InPlacePairSort<int32_t, int32_t, decltype(byKey)>(keys.data(), values.data(), byKey)
            .sort(0, n);
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ(keys[i], expected[i].key) << "n=" << n << " i=" << i;
            ASSERT_EQ(values[i], expected[i].value) << "n=" << n << " i=" << i;
        }
    }
}

TEST(Sort, LargeRandomMatchesReference)
{
    std::mt19937 random(11);
    std::vector<float> keys(50000);
    std::vector<uint32_t> values(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Keys are whole numbers from -500 to 499, exact in float and free of NaN. With 50000 rows
        // over 1000 keys, about 50 rows share each key, and values from 0 to 6 repeat within such
        // a group.
        keys[i] = float(random() % 1000) - 500.0f;
        values[i] = uint32_t(random() % 7);
    }
    std::vector<std::pair<float, uint32_t>> reference;
    for (size_t i = 0; i < keys.size(); ++i)
        reference.emplace_back(keys[i], values[i]);
    // Pairs compare by first, then second, which is the ascending rule of the pair sort. Rows
    // equal in both are indistinguishable, so their order needs no check.
    std::stable_sort(reference.begin(), reference.end());
    __ocl_sort_float_uint32_t(keys.data(), values.data(), uint32_t(keys.size()), false);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        ASSERT_EQ(keys[i], reference[i].first);
        ASSERT_EQ(values[i], reference[i].second);
    }
}

} // namespace
