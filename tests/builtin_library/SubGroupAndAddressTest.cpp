//===- SubGroupAndAddressTest.cpp - Sub-groups of one, address casts ------===//
//
// The sub-group built-ins as a sub-group of one work-item runs them, our
// block reads, writes and shuffles, the generic-address casts and get_fence
// against the ranges the runner publishes, and the ndrange_t constructors.
//
//===----------------------------------------------------------------------===//

#include "BuiltinHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>

namespace Zemyx::OpenCL::Tests
{
namespace
{


/// One row: an OpenCL expression over x (and the pointers g and l) and the
/// expression it must equal, evaluated in the kernel and compared there.
struct Row
{
    // Converts seed plus the row number to the row's own x, so narrow and unsigned rows wrap: row
    // 6 with seed -7 gives (uchar)-1, which is 255.
    const char* type;
    const char* expr;
    const char* want;
};

// The row number is the slot in ok, part of the value of x and the key to the failure message.
// Inserting a row in the middle therefore changes x for the rows below it.
const std::vector<Row>& Rows()
{
    // With one item no lane comes before it, so an exclusive scan gives the operation's identity.
    // In the two-operand shuffles a shift by 1 lands in the neighbouring operand, while a shift by
    // 7 passes both and gives the lane its own value back.
    static const std::vector<Row> rows = {
        // Collectives of one item.
        {"int", "sub_group_reduce_add(x)", "x"},
        {"uint", "sub_group_reduce_min(x)", "x"},
        {"long", "sub_group_scan_inclusive_max(x)", "x"},
        {"int", "sub_group_scan_exclusive_add(x)", "0"},
        {"int", "sub_group_scan_exclusive_min(x)", "INT_MAX"},
        {"int", "sub_group_scan_exclusive_max(x)", "INT_MIN"},
        {"uchar", "sub_group_scan_exclusive_max(x)", "0"},
        {"float", "sub_group_scan_exclusive_min(x)", "INFINITY"},
        {"double", "sub_group_scan_exclusive_max(x)", "-INFINITY"},
        {"half", "sub_group_scan_exclusive_add(x)", "0"},
        {"short", "sub_group_non_uniform_scan_exclusive_mul(x)", "1"},
        {"uint", "sub_group_non_uniform_scan_exclusive_and(x)", "0xffffffffu"},
        {"int", "sub_group_non_uniform_reduce_logical_or(x)", "(x != 0)"},
        {"int", "sub_group_non_uniform_scan_exclusive_logical_and(x)", "1"},
        {"ulong", "sub_group_clustered_reduce_xor(x, 1u)", "x"},
        {"float", "sub_group_clustered_reduce_add(x, 3u)", "x"},
        // Broadcasts and shuffles read lane 0; an index past the sub-group too.
        {"float", "sub_group_broadcast(x, 0u)", "x"},
        {"double", "sub_group_broadcast(x, 5u)", "x"},
        {"char", "sub_group_non_uniform_broadcast(x, 0u)", "x"},
        {"int", "sub_group_shuffle(x, 3u)", "x"},
        {"half", "sub_group_shuffle_xor(x, 1u)", "x"},
        {"uint", "sub_group_shuffle_up(x, 1u)", "x"},
        {"long", "sub_group_shuffle_down(x, 9u)", "x"},
        {"int", "sub_group_broadcast_first(x)", "x"},
        {"int", "zemyx_sub_group_shuffle(x, 0u)", "x"},
        {"int", "zemyx_sub_group_shuffle_down(x, x + 1, 1u)", "x + 1"},
        {"int", "zemyx_sub_group_shuffle_up(x - 1, x, 1u)", "x - 1"},
        {"int", "zemyx_sub_group_shuffle_down(x, x + 1, 7u)", "x"},
        // Votes and ballots.
        {"int", "sub_group_all(x)", "(x != 0)"},
        {"int", "sub_group_any(x)", "(x != 0)"},
        {"int", "sub_group_elect()", "1"},
        {"int", "sub_group_non_uniform_all_equal(x)", "1"},
        {"int", "(int)sub_group_ballot(1).x", "1"},
        {"int", "(int)any(sub_group_ballot(0) != 0)", "0"},
        {"int", "sub_group_inverse_ballot((uint4)(1, 0, 0, 0))", "1"},
        {"int", "(int)sub_group_ballot_find_lsb((uint4)(0))", "-1"},
        {"int", "(int)sub_group_ballot_bit_count(sub_group_ballot(1))", "1"},
        {"int", "(int)sub_group_ballot_exclusive_scan(sub_group_ballot(1))", "0"},
        {"int", "(int)get_sub_group_eq_mask().x", "1"},
        {"int", "(int)get_sub_group_lt_mask().x", "0"},
        // Block reads of lane 0: elements 0, 1, ...
        {"uint", "zemyx_sub_group_block_read4((const global uint *)g).w", "g[3]"},
        {"uint", "zemyx_sub_group_block_read_us2((const local ushort *)l).y", "((local ushort *)l)[1]"},
    };
    return rows;
}

TEST(SubGroupOfOne, CollectivesShufflesBallotsAndBlockReads)
{
    const BuiltinTier* tier = FirstRunnableTier();
    if (!tier)
        GTEST_SKIP() << "no tier runs on this host";
    std::ostringstream src;
    src << "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n"
        << "kernel void k(global uint *g, local uint *l, global int *ok, int seed) {\n";
    for (size_t i = 0; i < Rows().size(); ++i)
    {
        const Row& r = Rows()[i];
        // The braces let each row declare x anew with its own type. Row 0 becomes { int x =
        // (int)(seed + 0); ok[0] = (sub_group_reduce_add(x)) == (x); }.
        src << "  { " << r.type << " x = (" << r.type << ")(seed + " << i << "); ok[" << i << "] = (" << r.expr
            << ") == (" << r.want << "); }\n";
    }
    // These calls return nothing to compare in a row, so they follow the rows. The barriers only
    // have to return; the two block writes are checked by the host in g[8] to g[15] and in the
    // lowest byte of l[0].
    src << "  sub_group_barrier(CLK_LOCAL_MEM_FENCE);\n"
        << "  sub_group_barrier(CLK_GLOBAL_MEM_FENCE, memory_scope_sub_group);\n"
        << "  zemyx_sub_group_block_write8(g + 8, (uint8)(1, 2, 3, 4, 5, 6, 7, 8));\n"
        << "  zemyx_sub_group_block_write_uc((local uchar *)l, (uchar)9);\n}\n";
    std::string bc = CompileOpenCL(src.str(), "-include " ZEMYX_EXTENSION_HEADER);
    ASSERT_FALSE(bc.empty());
    TierJIT jit(*tier, bc);
    ASSERT_TRUE(jit.Error().empty()) << jit.Error();
    // The cast is unchecked: its parameters must keep the order and sizes of the kernel's g, l, ok
    // and seed.
    auto k = reinterpret_cast<void (*)(uint32_t*, uint32_t*, int32_t*, int)>(jit.Lookup("k"));
    ASSERT_NE(k, nullptr) << jit.Error();
    // Seed -7 makes x negative in rows 0 to 6 and zero in row 7, before the conversion to the
    // row's type.
    for (int seed : {0, 3, -7})
    {
        // Filled afresh for each seed, so a block write of an earlier run can't satisfy the check
        // below. The block read's .w must find the 13.
        uint32_t g[16] = {10, 11, 12, 13};
        // Read as ushorts on a little-endian host this is 4, 5, 0, 0, so the .y of the two-element
        // block read is 5.
        uint32_t l[4] = {0x00050004u, 0, 0, 0};
        // Starts at -1 so that a row the kernel did not write fails too.
        std::vector<int32_t> ok(Rows().size(), -1);
        k(g, l, ok.data(), seed);
        for (size_t i = 0; i < Rows().size(); ++i)
            EXPECT_EQ(ok[i], 1) << Rows()[i].expr << " over " << Rows()[i].type << " (seed " << seed << ") is not "
                                << Rows()[i].want;
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(g[8 + i], i + 1) << "block write, element " << i;
        // The kernel stores 9 over the low byte of 0x00050004, leaving 0x00050009: the low byte is
        // 9 and the rest, shifted down, is still 0x000500.
        EXPECT_EQ(l[0] & 0xff, 9u) << "byte block write to local memory";
        EXPECT_EQ(l[0] >> 8, 0x000500u) << "the byte block write wrote past its element";
    }
}

// Runs one compiled kernel twice and changes only the published ranges between the runs, so any
// difference in the results comes from the ranges.
TEST(AddressCasts, FollowThePublishedRangesAndKeepNull)
{
    const BuiltinTier* tier = FirstRunnableTier();
    if (!tier)
        GTEST_SKIP() << "no tier runs on this host";
    // All three pointers arrive as global parameters; which one counts as local or private is
    // decided by the ranges alone. The offsets 1 and 2 put gl and gp inside their arrays instead
    // of at the start.
    const char* src = R"(
kernel void k(global int *g, global int *lp, global int *pp, global ulong *out) {
  generic int *gg = (generic int *)g, *gl = (generic int *)lp + 1, *gp = (generic int *)pp + 2;
  generic int *none = 0;
  out[0] = (ulong)to_global(gg);  out[1] = (ulong)to_global(gl);  out[2] = (ulong)to_global(gp);
  out[3] = (ulong)to_local(gl);   out[4] = (ulong)to_local(gg);   out[5] = (ulong)to_local(gp);
  out[6] = (ulong)to_private(gp); out[7] = (ulong)to_private(gg); out[8] = (ulong)to_private(gl);
  out[9] = get_fence(gg); out[10] = get_fence(gl); out[11] = get_fence(gp);
  out[12] = (ulong)to_global(none); out[13] = (ulong)to_local(none); out[14] = (ulong)to_private(none);
})";
    std::string bc = CompileOpenCL(src);
    ASSERT_FALSE(bc.empty());
    TierJIT jit(*tier, bc);
    ASSERT_TRUE(jit.Error().empty()) << jit.Error();
    auto k = reinterpret_cast<void (*)(int*, int*, int*, uint64_t*)>(jit.Lookup("k"));
    ASSERT_NE(k, nullptr) << jit.Error();
    // The arrays stay uninitialised because the kernel only uses their addresses.
    int global[4], local[4], priv[4];
    auto addr = [](const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); };
    // The values of CLK_LOCAL_MEM_FENCE and CLK_GLOBAL_MEM_FENCE, which get_fence returns.
    const uint64_t kLocalFence = 1, kGlobalFence = 2;

    // Held by reference, so the assignments here and below change the published ranges themselves.
    AddressRanges& ranges = ThreadAddressRanges();
    // Start and one-past-the-end of the local range, then the same for the private range.
    ranges = {addr(local), addr(local + 4), addr(priv), addr(priv + 4)};
    uint64_t out[15];
    k(global, local, priv, out);
    uint64_t g = addr(global), l = addr(local + 1), p = addr(priv + 2);
    // Three results per cast in the order the kernel stores them, then the fences, then the null
    // casts. A cast to the wrong address space gives 0, and so does get_fence of a private
    // pointer.
    const uint64_t want[15] = {g, 0, 0, l, 0, 0, p, 0, 0, kGlobalFence, kLocalFence, 0, 0, 0, 0};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(out[i], want[i]) << "result " << i;

    // Nothing published: every pointer is global, NULL stays NULL.
    ranges = {};
    k(global, local, priv, out);
    const uint64_t none[15] = {g, l, p, 0, 0, 0, 0, 0, 0, kGlobalFence, kGlobalFence, kGlobalFence, 0, 0, 0};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(out[i], none[i]) << "result " << i << " without ranges";
}

TEST(NDRange, ConstructorsFillDimensionsOffsetsAndSizes)
{
    const BuiltinTier* tier = FirstRunnableTier();
    if (!tier)
        GTEST_SKIP() << "no tier runs on this host";
    // put flattens an ndrange_t into ten values: the dimension count, three offsets, three global
    // sizes and three local sizes.
    const char* src = R"(
void put(global ulong *o, ndrange_t r) {
  o[0] = r.workDimension;
  for (int i = 0; i < 3; ++i) { o[1 + i] = r.globalWorkOffset[i]; o[4 + i] = r.globalWorkSize[i]; o[7 + i] = r.localWorkSize[i]; }
}
kernel void k(global ulong *o) {
  size_t off[3] = {1, 2, 3}, gs[3] = {40, 50, 60}, ls[3] = {4, 5, 6};
  put(o, ndrange_1D(64)); put(o + 10, ndrange_1D(64, 8)); put(o + 20, ndrange_1D(2, 64, 8));
  put(o + 30, ndrange_2D(gs)); put(o + 40, ndrange_3D(off, gs, ls));
})";
    std::string bc = CompileOpenCL(src);
    ASSERT_FALSE(bc.empty());
    TierJIT jit(*tier, bc);
    ASSERT_TRUE(jit.Error().empty()) << jit.Error();
    auto k = reinterpret_cast<void (*)(uint64_t*)>(jit.Lookup("k"));
    ASSERT_NE(k, nullptr) << jit.Error();
    uint64_t o[50];
    k(o);
    // Unused dimensions get offset 0 and global size 1. Local sizes are all 0 when none is given,
    // otherwise 1 in the unused dimensions. ndrange_2D ignores the 60 in gs and gives 40, 50, 1.
    const uint64_t want[5][10] = {
        {1, 0, 0, 0, 64, 1, 1, 0, 0, 0},   {1, 0, 0, 0, 64, 1, 1, 8, 1, 1},   {1, 2, 0, 0, 64, 1, 1, 8, 1, 1},
        {2, 0, 0, 0, 40, 50, 1, 0, 0, 0}, {3, 1, 2, 3, 40, 50, 60, 4, 5, 6},
    };
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(o[r * 10 + i], want[r][i]) << "ndrange " << r << ", field " << i;
}

} // namespace
} // namespace Zemyx::OpenCL::Tests
