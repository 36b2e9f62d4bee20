#pragma once

// Stable group sort of keys, or of keys with values that travel with them.
// Keys order as their type: integers by value, floating values numerically
// with -0.0 and +0.0 equivalent and every NaN after every number (in both
// directions, so the order is a strict weak order), half like float.

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Entry points: __ocl_sort_<k>(keys, n, descending) and
// __ocl_sort_<k>_<v>(keys, values, n, descending); half travels as uint16_t.
#define ZEMYX_SORT_KEY(token, storage, order, code)                                                \
    extern "C" void __ocl_sort_##token(storage* keys, uint32_t n, bool descending);
#define ZEMYX_SORT_PAIR(ktoken, kstorage, korder, kcode, vtoken, vstorage, vorder, vcode)          \
    extern "C" void __ocl_sort_##ktoken##_##vtoken(kstorage* keys, vstorage* values, uint32_t n,   \
                                                   bool descending);
#include "SortElementTypes.def"
#undef ZEMYX_SORT_KEY
#undef ZEMYX_SORT_PAIR

namespace Zemyx::OpenCL::DeviceBackend::SortDetail
{

/// Stable sort of the pairs (keys[i], values[i]) in place, without allocating:
/// the fallback when there is no memory for a pair array. O(n log^2 n).
/// `less` compares two `Pair`s, which have members key and value.
template <class K, class V, class Less> class InPlacePairSort
{
public:
    struct Pair
    {
        K key;
        V value;
    };

    InPlacePairSort(K* keys, V* values, Less less) : m_keys(keys), m_values(values), m_less(less) {}

    void sort(size_t first, size_t last)
    {
        if (last - first < 16)
        {
            insertionSort(first, last);
            return;
        }
        size_t middle = first + (last - first) / 2;
        sort(first, middle);
        sort(middle, last);
        merge(first, middle, last, middle - first, last - middle);
    }

private:
    Pair at(size_t i) const { return {m_keys[i], m_values[i]}; }

    void swapAt(size_t i, size_t j)
    {
        std::swap(m_keys[i], m_keys[j]);
        std::swap(m_values[i], m_values[j]);
    }

    void insertionSort(size_t first, size_t last)
    {
        for (size_t i = first + 1; i < last; ++i)
            for (size_t j = i; j > first && m_less(at(j), at(j - 1)); --j)
                swapAt(j, j - 1);
    }

    /// First position in [first, last) whose pair is not less than pivot.
    size_t lowerBound(size_t first, size_t last, const Pair& pivot) const
    {
        while (first < last)
        {
            size_t middle = first + (last - first) / 2;
            if (m_less(at(middle), pivot))
                first = middle + 1;
            else
                last = middle;
        }
        return first;
    }

    /// First position in [first, last) whose pair pivot is less than.
    size_t upperBound(size_t first, size_t last, const Pair& pivot) const
    {
        while (first < last)
        {
            size_t middle = first + (last - first) / 2;
            if (m_less(pivot, at(middle)))
                last = middle;
            else
                first = middle + 1;
        }
        return first;
    }

    /// Merges the sorted runs [first, middle) and [middle, last) by rotations.
    void merge(size_t first, size_t middle, size_t last, size_t length1, size_t length2)
    {
        while (length1 != 0 && length2 != 0)
        {
            if (length1 + length2 == 2)
            {
                if (m_less(at(middle), at(first)))
                    swapAt(first, middle);
                return;
            }
            size_t firstCut, secondCut, length11, length22;
            if (length1 > length2)
            {
                length11 = length1 / 2;
                firstCut = first + length11;
                secondCut = lowerBound(middle, last, at(firstCut));
                length22 = secondCut - middle;
            }
            else
            {
                length22 = length2 / 2;
                secondCut = middle + length22;
                firstCut = upperBound(first, middle, at(secondCut));
                length11 = firstCut - first;
            }
            std::rotate(m_keys + firstCut, m_keys + middle, m_keys + secondCut);
            std::rotate(m_values + firstCut, m_values + middle, m_values + secondCut);
            size_t newMiddle = firstCut + length22;
            merge(first, firstCut, newMiddle, length11, length22);
            // The second half is merged by the loop rather than recursion.
            first = newMiddle;
            middle = secondCut;
            length1 -= length11;
            length2 -= length22;
        }
    }

    K* m_keys;
    V* m_values;
    Less m_less;
};

} // namespace Zemyx::OpenCL::DeviceBackend::SortDetail
