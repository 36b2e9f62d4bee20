//===- SubGroupBuiltinsTest.cpp - Sub-group built-in classification -------===//

#include "Utils/CompilationUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::CompilationUtils;

namespace {

/// A mangled name of `base` over one int parameter.
std::string mangled(const std::string &base) {
  // The length prefix is computed from the name, because a demangler reads exactly that many
  // characters as the identifier. "sub_group_all" has 13 characters, so the result is
  // "_Z13sub_group_alli".
  return "_Z" + std::to_string(base.size()) + base + "i";
}

// Expected answers for one base name. At most one flag is set in a row, since the classes are
// disjoint; a row with no flag set is a name that all the class predicates must reject.
struct ClassCase {
  const char *base;
  bool uniformFlowUniformRet, uniformFlowNonUniformRet, nonUniformFlow;
};

} // namespace

// Each base, mangled, against the three classes; isSubGroupBuiltin is their
// union.
TEST(SubGroupBuiltins, Classes) {
  // The rejected rows are near misses of accepted ones, so they pin down where matching stops.
  // Block reads pass with widths such as 4 or uc16 but fail with 3, uc3 or us16, and fail without
  // the "zemyx_" prefix. A bare "sub_group_clustered_reduce_" shows that an operation must follow,
  // and "sub" shows that it must be a supported one. A new built-in needs a row under its class,
  // ideally with a close name that fails.
  const ClassCase cases[] = {
      // uniform flow, uniform result
      {"get_sub_group_size", true, false, false},
      {"get_max_sub_group_size", true, false, false},
      {"get_enqueued_num_sub_groups", true, false, false},
      {"sub_group_all", true, false, false},
      {"sub_group_broadcast", true, false, false},
      {"sub_group_reduce_max", true, false, false},
      {"sub_group_clustered_reduce_logical_and", true, false, false},
      {"sub_group_clustered_reduce_xor", true, false, false},
      {"__devicelib_default_sub_group_private_sort_ascending_f32", true, false,
       false},
      // uniform flow, result per work-item
      {"get_sub_group_local_id", false, true, false},
      {"sub_group_scan_inclusive_min", false, true, false},
      {"sub_group_shuffle", false, true, false},
      {"sub_group_shuffle_xor", false, true, false},
      {"zemyx_sub_group_shuffle_down", false, true, false},
      {"zemyx_sub_group_block_read", false, true, false},
      {"zemyx_sub_group_block_read4", false, true, false},
      {"zemyx_sub_group_block_write8", false, true, false},
      {"zemyx_sub_group_block_read_us2", false, true, false},
      {"zemyx_sub_group_block_read_uc16", false, true, false},
      {"zemyx_sub_group_block_write_ul", false, true, false},
      {"zemyx_sub_group_block_write_ui8", false, true, false},
      // may be called in divergent flow
      {"sub_group_ballot", false, false, true},
      {"sub_group_ballot_find_msb", false, false, true},
      {"sub_group_non_uniform_all_equal", false, false, true},
      {"sub_group_non_uniform_broadcast", false, false, true},
      {"sub_group_non_uniform_scan_exclusive_logical_xor", false, false, true},
      {"sub_group_non_uniform_reduce_or", false, false, true},
      // none of them
      {"sub_group_shuffle_left", false, false, false},
      {"zemyx_sub_group_block_read3", false, false, false},
      {"zemyx_sub_group_block_read_uc3", false, false, false},
      {"zemyx_sub_group_block_read_us16", false, false, false},
      {"zemyx_sub_group_block_read_uf2", false, false, false},
      {"sub_group_block_read", false, false, false},
      {"sub_group_clustered_reduce_", false, false, false},
      {"sub_group_clustered_reduce_sub", false, false, false},
      {"sub_group_non_uniform_broadcast_first", false, false, false},
      {"sub_group_non_uniform_reduce_sub", false, false, false},
      {"sub_group_non_uniform_", false, false, false},
      {"sub_group_non_uniform_scan_inclusive_", false, false, false},
      {"__devicelib_default_sub_group_private_sort_ascending_bf16", false,
       false, false},
      {"get_global_id", false, false, false},
  };
  // The checks are EXPECT rather than ASSERT, so one wrong row does not hide the rows after it;
  // the base name in the message tells which row failed.
  for (const ClassCase &c : cases) {
    std::string name = mangled(c.base);
    // Comparing with the flag tests both directions: a row set for one class also proves that the
    // other two predicates refuse the name.
    EXPECT_EQ(isSubGroupUniformFlowUniformRet(name), c.uniformFlowUniformRet)
        << c.base;
    EXPECT_EQ(isSubGroupUniformFlowNonUniformRet(name),
              c.uniformFlowNonUniformRet)
        << c.base;
    EXPECT_EQ(isSubGroupNonUniformFlow(name), c.nonUniformFlow) << c.base;
    // The expected union is derived from the row, so it cannot drift from the three flags. For
    // "sub_group_ballot" it is false || false || true, hence true; for "sub_group_shuffle_left" it
    // is false.
    EXPECT_EQ(isSubGroupBuiltin(name), c.uniformFlowUniformRet ||
                                           c.uniformFlowNonUniformRet ||
                                           c.nonUniformFlow)
        << c.base;
  }
  // Unmangled names are no sub-group built-ins, except for the sort.
  for (const char *plain : {"sub_group_shuffle", "sub_group_ballot",
                            "get_sub_group_size", "sub_group_all"})
    EXPECT_FALSE(isSubGroupBuiltin(plain)) << plain;
}

TEST(SubGroupBuiltins, SingleBuiltins) {
  EXPECT_TRUE(isSubGroupAll(mangled("sub_group_all")));
  EXPECT_TRUE(isSubGroupAny(mangled("sub_group_any")));
  EXPECT_TRUE(isSubGroupBroadCast(mangled("sub_group_broadcast")));
  EXPECT_TRUE(isSubGroupReduceAdd(mangled("sub_group_reduce_add")));
  EXPECT_TRUE(isSubGroupReduceMin(mangled("sub_group_reduce_min")));
  EXPECT_TRUE(isSubGroupReduceMax(mangled("sub_group_reduce_max")));
  // Min and max differ only in their last letters, so matching the shared "sub_group_reduce_" part
  // alone would fail here.
  EXPECT_FALSE(isSubGroupReduceMax(mangled("sub_group_reduce_min")));
  EXPECT_TRUE(isSubGroupScan(mangled("sub_group_scan_exclusive_max")));
  // The scan predicate checks the operation too: "max" is accepted after the same prefix, "mul" is
  // not.
  EXPECT_FALSE(isSubGroupScan(mangled("sub_group_scan_exclusive_mul")));
  EXPECT_TRUE(isSubGroupClusteredReduce(
      mangled("sub_group_clustered_reduce_logical_and")));
  // This name is passed without mangled(), and the plain spelling must be refused.
  EXPECT_FALSE(isSubGroupClusteredReduce("sub_group_clustered_reduce_add"));
}

// Elect, broadcast-first and the lane masks sit outside the three classes;
// the kernel analysis and the emulation ask for them by name.
TEST(SubGroupBuiltins, ElectMasksAndBroadcastFirst) {
  for (const char *base : {"sub_group_elect", "get_sub_group_eq_mask",
                           "get_sub_group_ge_mask", "get_sub_group_gt_mask",
                           "get_sub_group_le_mask", "get_sub_group_lt_mask"}) {
    EXPECT_TRUE(isSubGroupLaneMaskOrElect(mangled(base))) << base;
    EXPECT_FALSE(isSubGroupBroadcastFirst(mangled(base))) << base;
    // Code that asks only isSubGroupBuiltin misses these names, so a caller that cares about them
    // has to query isSubGroupLaneMaskOrElect as well.
    EXPECT_FALSE(isSubGroupBuiltin(mangled(base))) << base;
    // The plain spelling is refused; only the mangled form counts.
    EXPECT_FALSE(isSubGroupLaneMaskOrElect(base)) << base;
  }
  EXPECT_TRUE(isSubGroupBroadcastFirst(mangled("sub_group_broadcast_first")));
  EXPECT_FALSE(isSubGroupLaneMaskOrElect(mangled("sub_group_broadcast_first")));
  // The whole name has to match: an unknown comparison ("ne"), an empty or absent one, and extra
  // text after "elect" or "mask" are each refused.
  for (const char *base : {"get_sub_group_ne_mask", "get_sub_group__mask",
                           "get_sub_group_mask", "sub_group_elect_all",
                           "get_sub_group_eq_masks"})
    EXPECT_FALSE(isSubGroupLaneMaskOrElect(mangled(base))) << base;
  // Neither the shorter broadcast nor the non-uniform variant, which also ends in
  // "broadcast_first", may be taken for it.
  EXPECT_FALSE(isSubGroupBroadcastFirst(mangled("sub_group_broadcast")));
  EXPECT_FALSE(
      isSubGroupBroadcastFirst(mangled("sub_group_non_uniform_broadcast_first")));
}

TEST(SubGroupBuiltins, Sorts) {
  // Both prefixes keep their trailing underscore, so that a test name is the prefix plus an
  // element type.
  const std::string ascending =
      "__devicelib_default_sub_group_private_sort_ascending_";
  const std::string descending =
      "__devicelib_default_sub_group_private_sort_descending_";
  EXPECT_TRUE(isSubGroupSort(descending + "u8"));
  EXPECT_TRUE(isSubGroupSort(ascending + "f64"));
  // The sort is accepted in plain and in mangled form, unlike the other built-ins checked here,
  // which need mangling.
  EXPECT_TRUE(isSubGroupSort(mangled(ascending + "f32")));
  // The type suffix is matched in full: "f32x" begins with the valid "f32" and still fails, as
  // does an empty suffix.
  for (const char *suffix : {"f32x", "bf16", "", "i128"}) {
    EXPECT_FALSE(isSubGroupSort(ascending + suffix)) << suffix;
    EXPECT_FALSE(isSubGroupSort(descending + suffix)) << suffix;
  }
  // A SIMD variant name neither demangles nor starts with the prefix.
  EXPECT_FALSE(isSubGroupSort("_ZGVbN4v_" + ascending + "f32"));
}

TEST(SubGroupBuiltins, WorkGroupDivergence) {
  // Rows hold complete names, not bases, because parameter lists differ ("v" for none, "j" for
  // unsigned int) and some names are not mangled at all. The name is a std::string since mangled()
  // returns a temporary that a plain pointer would outlive. The expected value is not simply
  // "differs between work-items": get_global_id is listed as false. Work-group scans are true
  // while a work-group reduce is false, and of the pipe calls only the sub-group ones are true.
  struct Case {
    std::string name;
    bool divergent;
  } cases[] = {
      {mangled("sub_group_all"), true},
      {mangled("get_sub_group_local_id"), true},
      {mangled("sub_group_ballot"), true},
      {mangled("work_group_scan_inclusive_add"), true},
      {"__devicelib_default_work_group_joint_sort_ascending_p1i32_u32_p1i8",
       true},
      {"_Z22get_max_sub_group_sizev", false},
      {"_Z18get_num_sub_groupsv", false},
      {"_Z27get_enqueued_num_sub_groupsv", false},
      {mangled("work_group_reduce_add"), false},
      {"_Z13get_global_idj", false},
      {"foo", false},
      // Outside the three classes, and still different per sub-group.
      {"_Z15sub_group_electv", true},
      {"_Z21get_sub_group_lt_maskv", true},
      {mangled("sub_group_broadcast_first"), true},
      {"__sub_group_reserve_read_pipe", true},
      {"__sub_group_commit_write_pipe", true},
      {"__work_group_reserve_read_pipe", false},
      {"__reserve_write_pipe", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(isWorkGroupDivergent(c.name), c.divergent) << c.name;
}

TEST(SubGroupBuiltins, RowSliceNames) {
  // The match is exact and includes the final dot: dropping it or adding "1" after it makes the
  // name fail.
  EXPECT_TRUE(isGetSubGroupSliceLength("get_sub_group_slice_length."));
  EXPECT_FALSE(isGetSubGroupSliceLength("get_sub_group_slice_length"));
  EXPECT_FALSE(isGetSubGroupSliceLength("get_sub_group_slice_length.1"));
  EXPECT_TRUE(isSubGroupRowSliceExtractElement(
      "sub_group_rowslice_extractelement.i32"));
  // The extract name is found after other text and needs no type suffix, so it is not tied to the
  // start of the string.
  EXPECT_TRUE(isSubGroupRowSliceExtractElement(
      "x.sub_group_rowslice_extractelement"));
  EXPECT_FALSE(isSubGroupRowSliceExtractElement(
      "sub_group_rowslice_insertelement.i32"));
  // Leading text need not end in a dot; "pre_" is accepted as well.
  EXPECT_TRUE(isSubGroupRowSliceInsertElement(
      "pre_sub_group_rowslice_insertelement.f32"));
  EXPECT_TRUE(isSubGroupInsertRowSliceToMatrix(
      "sub_group_insert_rowslice_to_matrix.f32"));
  // Here the name must come first: the "x." that the extract predicate tolerates is refused, while
  // a type suffix such as ".f32" is fine.
  EXPECT_FALSE(isSubGroupInsertRowSliceToMatrix(
      "x.sub_group_insert_rowslice_to_matrix"));
}
