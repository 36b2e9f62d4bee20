#include "opencl_sort_impl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace
{

/// Half values, held as their 16-bit patterns, order numerically.
struct HalfOrder
{
};

template <class T> struct SortOrder
{
    static_assert(std::is_integral_v<T>);
    static bool less(T a, T b) { return a < b; }
    static bool greater(T a, T b) { return b < a; }
};

/// NaNs after every number in both directions; a NaN compares false
/// otherwise, so `a < b` decides whenever it is true.
template <class T> struct FloatingOrder
{
    static bool less(T a, T b) { return a < b || (b != b && a == a); }
    static bool greater(T a, T b) { return a > b || (b != b && a == a); }
};

template <> struct SortOrder<float> : FloatingOrder<float>
{
};

template <> struct SortOrder<double> : FloatingOrder<double>
{
};

template <> struct SortOrder<HalfOrder>
{
    static bool isNaN(uint16_t bits) { return (bits & 0x7FFF) > 0x7C00; }
    /// Magnitudes of finite and infinite halves grow with their bit patterns;
    /// -0.0 and +0.0 both rank 0.
    static int32_t rank(uint16_t bits)
    {
        int32_t magnitude = bits & 0x7FFF;
        return (bits & 0x8000) != 0 ? -magnitude : magnitude;
    }
    static bool less(uint16_t a, uint16_t b)
    {
        return !isNaN(a) && (isNaN(b) || rank(a) < rank(b));
    }
    static bool greater(uint16_t a, uint16_t b)
    {
        return !isNaN(a) && (isNaN(b) || rank(a) > rank(b));
    }
};

template <class Order, class T> void sortImpl(T* keys, uint32_t n, bool descending)
{
    if (n < 2)
        return;
    // std::stable_sort takes its buffer without throwing and sorts in place
    // when there is none.
    if (descending)
        std::stable_sort(keys, keys + n, [](T a, T b) { return SortOrder<Order>::greater(a, b); });
    else
        std::stable_sort(keys, keys + n, [](T a, T b) { return SortOrder<Order>::less(a, b); });
}

template <class K, class V, class Less> void sortPairs(K* keys, V* values, uint32_t n, Less less)
{
    struct Pair
    {
        K key;
        V value;
    };
    // Never throws: kernels are nounwind. Without memory for the pairs the
    // arrays are sorted where they are.
    Pair* pairs = new (std::nothrow) Pair[n];
    if (pairs == nullptr)
    {
        Zemyx::OpenCL::DeviceBackend::SortDetail::InPlacePairSort<K, V, Less>(keys, values, less)
            .sort(0, n);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        pairs[i] = Pair{keys[i], values[i]};
    std::stable_sort(pairs, pairs + n, less);
    for (uint32_t i = 0; i < n; ++i)
    {
        keys[i] = pairs[i].key;
        values[i] = pairs[i].value;
    }
    delete[] pairs;
}

/// Orders pairs by their keys alone, greatest first.
template <class KeyOrder> struct KeysGreater
{
    template <class Pair> bool operator()(const Pair& a, const Pair& b) const
    {
        return SortOrder<KeyOrder>::greater(a.key, b.key);
    }
};

/// Values that are only moved, never compared, travel as their bits: every
/// value type of one size shares one sort. `may_alias` lets these bits stand
/// for a value of any type.
template <class Bits> struct __attribute__((__may_alias__)) MovedValue
{
    Bits bits;
};
template <size_t Size> struct MovedValueOf;
template <> struct MovedValueOf<1>
{
    using type = MovedValue<uint8_t>;
};
template <> struct MovedValueOf<2>
{
    using type = MovedValue<uint16_t>;
};
template <> struct MovedValueOf<4>
{
    using type = MovedValue<uint32_t>;
};
template <> struct MovedValueOf<8>
{
    using type = MovedValue<uint64_t>;
};

/// Ascending orders equal keys by their values; descending compares keys
/// alone, so pairs with equivalent keys keep their input order.
template <class KeyOrder, class ValueOrder, class K, class V>
void sortImplKeyValue(K* keys, V* values, uint32_t n, bool descending)
{
    if (n < 2)
        return;
    using KO = SortOrder<KeyOrder>;
    using VO = SortOrder<ValueOrder>;
    if (descending)
    {
        using Moved = typename MovedValueOf<sizeof(V)>::type;
        static_assert(sizeof(Moved) == sizeof(V) && alignof(Moved) == alignof(V) &&
                      std::is_trivially_copyable_v<V>);
        sortPairs(keys, reinterpret_cast<Moved*>(values), n, KeysGreater<KeyOrder>());
    }
    else
        sortPairs(keys, values, n,
                  [](const auto& a, const auto& b) {
                      return KO::less(a.key, b.key) ||
                             (!KO::less(b.key, a.key) && VO::less(a.value, b.value));
                  });
}

} // namespace

#define ZEMYX_SORT_KEY(token, storage, order, code)                                                \
    extern "C" void __ocl_sort_##token(storage* keys, uint32_t n, bool descending)                 \
    {                                                                                              \
        sortImpl<order>(keys, n, descending);                                                      \
    }
#define ZEMYX_SORT_PAIR(ktoken, kstorage, korder, kcode, vtoken, vstorage, vorder, vcode)          \
    extern "C" void __ocl_sort_##ktoken##_##vtoken(kstorage* keys, vstorage* values, uint32_t n,   \
                                                   bool descending)                                \
    {                                                                                              \
        sortImplKeyValue<korder, vorder>(keys, values, n, descending);                             \
    }
#include "SortElementTypes.def"
#undef ZEMYX_SORT_KEY
#undef ZEMYX_SORT_PAIR
