#pragma once

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/blocked_range2d.h>
#include <oneapi/tbb/blocked_range3d.h>

#include <cstddef>

namespace Zemyx::OpenCL::TaskExecutor
{

// Ranges of work-group ids split by the ND-range schedulers. Dimension 0 is x,
// 1 is y, 2 is z; every interval is half-open. A chunk always runs its groups
// z outermost, then y, then x.

/// A TBB range with only the halving split (what the auto partitioner needs).
template <class Base> class NoProportionalSplit : public Base
{
public:
    static const bool is_splittable_in_proportion = false;
    using Base::Base;
    NoProportionalSplit(const Base& base) : Base(base) {}
    NoProportionalSplit(NoProportionalSplit& other, tbb::split s) : Base(other, s) {}
};

/// A TBB range with TBB's proportional split too (affinity and static
/// partitioners): the right part gets round(size * right / (left + right)).
template <class Base> class HasProportionalSplit : public Base
{
public:
    static const bool is_splittable_in_proportion = true;
    using Base::Base;
    HasProportionalSplit(const Base& base) : Base(base) {}
    HasProportionalSplit(HasProportionalSplit& other, tbb::split s) : Base(other, s) {}
    HasProportionalSplit(HasProportionalSplit& other, tbb::proportional_split& p) : Base(other, p) {}
};

using BlockedRangeByDefaultTBB1d = tbb::blocked_range<size_t>;
/// Rows are y, columns x.
using BlockedRangeByDefaultTBB2d = tbb::blocked_range2d<size_t>;
/// Pages are z, rows y, columns x.
using BlockedRangeByDefaultTBB3d = tbb::blocked_range3d<size_t>;

/// Up to three dimensions with a grain each; only the halving split. The split
/// dimension comes from the derived class's rule; a dimension of fewer than two
/// groups is never halved (that would leave an empty part and the same range
/// again), another divisible one is taken instead.
template <class Derived, unsigned Dims> class GridRange
{
public:
    static const bool is_splittable_in_proportion = false;
    static constexpr unsigned kDims = Dims;

    /// Grains of x, y and z; a grain of 0 counts as 1.
    GridRange(const size_t* begin, const size_t* end, size_t grainX, size_t grainY, size_t grainZ)
    {
        const size_t grain[3] = {grainX, grainY, grainZ};
        for (unsigned d = 0; d < 3; ++d)
        {
            m_begin[d] = d < Dims ? begin[d] : 0;
            m_end[d] = d < Dims ? end[d] : 1;
            m_grain[d] = d < Dims && grain[d] > 0 ? grain[d] : 1;
        }
    }
    GridRange(Derived& other, tbb::split)
    {
        *this = other;
        const unsigned d = other.SplitDimension();
        const size_t middle = other.m_begin[d] + other.Size(d) / 2;
        other.m_end[d] = middle;
        m_begin[d] = middle;
    }

    bool empty() const
    {
        for (unsigned d = 0; d < Dims; ++d)
            if (m_begin[d] >= m_end[d])
                return true;
        return false;
    }
    bool is_divisible() const
    {
        for (unsigned d = 0; d < Dims; ++d)
            if (Divisible(d))
                return true;
        return false;
    }

    size_t Size(unsigned d) const { return m_end[d] - m_begin[d]; }
    bool Divisible(unsigned d) const { return Size(d) > m_grain[d]; }
    size_t Begin(unsigned d) const { return m_begin[d]; }
    size_t End(unsigned d) const { return m_end[d]; }

    /// The dimension the next split halves.
    unsigned SplitDimension() const
    {
        const unsigned d = static_cast<const Derived*>(this)->PreferredSplitDimension();
        if (Size(d) >= 2)
            return d;
        for (unsigned other = 0; other < Dims; ++other)
            if (Divisible(other))
                return other;
        return d;
    }

protected:
    size_t m_begin[3];
    size_t m_end[3];
    size_t m_grain[3];
};

/// x with the grain.
class BlockedRange : public GridRange<BlockedRange, 1>
{
public:
    BlockedRange(const size_t* b, const size_t* e, size_t grain) : GridRange(b, e, grain, 1, 1) {}
    BlockedRange(BlockedRange& other, tbb::split s) : GridRange(other, s) {}
    unsigned PreferredSplitDimension() const { return 0; }
};

/// y with grain 1, x with the grain; halves y while it has two groups, then x.
class BlockedRangeByRow2d : public GridRange<BlockedRangeByRow2d, 2>
{
public:
    BlockedRangeByRow2d(const size_t* b, const size_t* e, size_t grain) : GridRange(b, e, grain, 1, 1) {}
    BlockedRangeByRow2d(BlockedRangeByRow2d& other, tbb::split s) : GridRange(other, s) {}
    unsigned PreferredSplitDimension() const { return Size(1) >= 2 ? 1 : 0; }
};

/// z and y with grain 1, x with the grain; halves z, then y, then x.
class BlockedRangeByRow3d : public GridRange<BlockedRangeByRow3d, 3>
{
public:
    BlockedRangeByRow3d(const size_t* b, const size_t* e, size_t grain) : GridRange(b, e, grain, 1, 1) {}
    BlockedRangeByRow3d(BlockedRangeByRow3d& other, tbb::split s) : GridRange(other, s) {}
    unsigned PreferredSplitDimension() const { return Size(2) >= 2 ? 2 : Size(1) >= 2 ? 1 : 0; }
};

/// x with grain 1, y with the grain; halves x while it has two groups, then y.
class BlockedRangeByColumn2d : public GridRange<BlockedRangeByColumn2d, 2>
{
public:
    BlockedRangeByColumn2d(const size_t* b, const size_t* e, size_t grain) : GridRange(b, e, 1, grain, 1) {}
    BlockedRangeByColumn2d(BlockedRangeByColumn2d& other, tbb::split s) : GridRange(other, s) {}
    unsigned PreferredSplitDimension() const { return Size(0) >= 2 ? 0 : 1; }
};

/// z and x with grain 1, y with the grain; halves z, then x, then y.
class BlockedRangeByColumn3d : public GridRange<BlockedRangeByColumn3d, 3>
{
public:
    BlockedRangeByColumn3d(const size_t* b, const size_t* e, size_t grain) : GridRange(b, e, 1, grain, 1) {}
    BlockedRangeByColumn3d(BlockedRangeByColumn3d& other, tbb::split s) : GridRange(other, s) {}
    unsigned PreferredSplitDimension() const { return Size(2) >= 2 ? 2 : Size(0) >= 2 ? 0 : 1; }
};

/// y and x with the grain; halves the longer of y and x (x on a tie).
class BlockedRangeByTile2d : public GridRange<BlockedRangeByTile2d, 2>
{
public:
    BlockedRangeByTile2d(const size_t* b, const size_t* e, size_t grain) : GridRange(b, e, grain, grain, grain) {}
    BlockedRangeByTile2d(BlockedRangeByTile2d& other, tbb::split s) : GridRange(other, s) {}
    unsigned PreferredSplitDimension() const { return Size(1) > Size(0) ? 1 : 0; }
};

/// z, y and x with the grain; halves z when y and x cannot be split, else x
/// when y is shorter than x, else y.
class BlockedRangeByTile3d : public GridRange<BlockedRangeByTile3d, 3>
{
public:
    BlockedRangeByTile3d(const size_t* b, const size_t* e, size_t grain) : GridRange(b, e, grain, grain, grain) {}
    BlockedRangeByTile3d(BlockedRangeByTile3d& other, tbb::split s) : GridRange(other, s) {}
    unsigned PreferredSplitDimension() const
    {
        if (Size(1) < 2 && Size(0) < 2)
            return 2;
        return Size(1) < Size(0) ? 0 : 1;
    }
};

} // namespace Zemyx::OpenCL::TaskExecutor
