//===- SubGroupBuiltins.cpp - Sub-group built-in classification -----------===//
//
// Whether a callee is a sub-group built-in, whether it may be called in
// divergent control flow, and whether its result is the same for every
// work-item of the sub-group or of the work-group. All tests except the sort
// test compare the bytes of the base name without allocating.
//
//===----------------------------------------------------------------------===//

#include "Utils/BuiltinNameMatch.h"
#include "Utils/CompilationUtils.h"
#include "Utils/FunctionDescriptor.h"
#include "Utils/NameMangleAPI.h"

using namespace llvm;

namespace llvm {
namespace CompilationUtils {

namespace {

/// The operations of clustered and non-uniform reductions and scans.
bool isSubGroupOperation(StringRef op) {
  // Callers strip the family prefix first and the whole remainder must match, so an empty
  // remainder or one with a further suffix is rejected.
  return op == "add" || op == "min" || op == "max" || op == "mul" ||
         op == "and" || op == "or" || op == "xor" || op == "logical_and" ||
         op == "logical_or" || op == "logical_xor";
}

// These are the type tags that end the names of the sort functions, not mangled type codes.
bool isSubGroupSortElementType(StringRef type) {
  return type == "i8" || type == "i16" || type == "i32" || type == "i64" ||
         type == "u8" || type == "u16" || type == "u32" || type == "u64" ||
         type == "f16" || type == "f32" || type == "f64";
}

bool isSubGroupShuffle(StringRef name) {
  if (!NameMangleAPI::isMangledName(name))
    return false;
  StringRef base = NameMangleAPI::stripName(name);
  // The vendor prefix is optional: the result of consume_front is ignored on purpose, so both
  // spellings reach the same comparison.
  base.consume_front("zemyx_");
  return base == "sub_group_shuffle" || base == "sub_group_shuffle_up" ||
         base == "sub_group_shuffle_down" || base == "sub_group_shuffle_xor";
}

// Expects a base name that is already stripped, unlike the public tests, which take the mangled
// name.
bool isSubGroupBallot(StringRef base) {
  return base == "sub_group_ballot" || base == "sub_group_inverse_ballot" ||
         base == "sub_group_ballot_bit_extract" ||
         base == "sub_group_ballot_bit_count" ||
         base == "sub_group_ballot_inclusive_scan" ||
         base == "sub_group_ballot_exclusive_scan" ||
         base == "sub_group_ballot_find_lsb" ||
         base == "sub_group_ballot_find_msb";
}

/// The lane count of a block read or write: none, 2, 4 or 8; 16 only where
/// the element is a byte.
bool isBlockCount(StringRef count, bool allowSixteen) {
  return count.empty() || count == "2" || count == "4" || count == "8" ||
         (allowSixteen && count == "16");
}

} // namespace

bool isSubGroupAll(StringRef name) { return isMangleOf(name, "sub_group_all"); }
bool isSubGroupAny(StringRef name) { return isMangleOf(name, "sub_group_any"); }
bool isSubGroupBroadCast(StringRef name) {
  return isMangleOf(name, "sub_group_broadcast");
}
bool isSubGroupReduceAdd(StringRef name) {
  return isMangleOf(name, "sub_group_reduce_add");
}
bool isSubGroupReduceMin(StringRef name) {
  return isMangleOf(name, "sub_group_reduce_min");
}
bool isSubGroupReduceMax(StringRef name) {
  return isMangleOf(name, "sub_group_reduce_max");
}

// Covers add, min and max only. Scans spelled with "sub_group_non_uniform_" are matched by
// isSubGroupNonUniformFlow instead.
bool isSubGroupScan(StringRef name) {
  return isMangleOf(name, "sub_group_scan_exclusive_add") ||
         isMangleOf(name, "sub_group_scan_inclusive_add") ||
         isMangleOf(name, "sub_group_scan_exclusive_min") ||
         isMangleOf(name, "sub_group_scan_inclusive_min") ||
         isMangleOf(name, "sub_group_scan_exclusive_max") ||
         isMangleOf(name, "sub_group_scan_inclusive_max");
}

bool isSubGroupClusteredReduce(StringRef name) {
  if (!NameMangleAPI::isMangledName(name))
    return false;
  StringRef base = NameMangleAPI::stripName(name);
  // For "sub_group_clustered_reduce_logical_and" the part left to compare is "logical_and".
  return base.consume_front("sub_group_clustered_reduce_") &&
         isSubGroupOperation(base);
}

bool isSubGroupSort(StringRef name) {
  reflection::FunctionDescriptor fd = NameMangleAPI::demangle(name, false);
  // A name that does not demangle is tested as it stands. Otherwise `subject` points into fd.name,
  // so `fd` has to stay alive until the last comparison.
  StringRef subject = fd.isNull() ? name : StringRef(fd.name);
  // consume_front changes `subject` only on a match, so the descending prefix is still tried on
  // the whole name. After either match only the element tag is left, such as "u32".
  if (!subject.consume_front(
          "__devicelib_default_sub_group_private_sort_ascending_") &&
      !subject.consume_front(
          "__devicelib_default_sub_group_private_sort_descending_"))
    return false;
  return isSubGroupSortElementType(subject);
}

// `base` selects the read or the write family. With "sub_group_block_read", the name
// "zemyx_sub_group_block_read_uc16" leaves "_uc16", then "16", which is accepted; "_us16" also
// leaves "16" but is rejected, since only the byte form allows that count.
bool isZemyxSubGroupBlockReadWrite(StringRef name, StringRef base) {
  if (!NameMangleAPI::isMangledName(name))
    return false;
  StringRef rest = NameMangleAPI::stripName(name);
  if (!rest.consume_front("zemyx_") || !rest.consume_front(base))
    return false;
  if (isBlockCount(rest, false))
    return true;
  // Typed forms carry an element tag before the count.
  if (rest.consume_front("_uc"))
    return isBlockCount(rest, true);
  if (rest.consume_front("_us") || rest.consume_front("_ui") ||
      rest.consume_front("_ul"))
    return isBlockCount(rest, false);
  return false;
}

bool isSubGroupUniformFlowUniformRet(StringRef name) {
  return isMangleOf(name, "get_sub_group_size") ||
         isMangleOf(name, "get_sub_group_id") ||
         isMangleOf(name, "get_max_sub_group_size") ||
         isMangleOf(name, "get_num_sub_groups") ||
         isMangleOf(name, "get_enqueued_num_sub_groups") ||
         isMangleOf(name, "sub_group_all") ||
         isMangleOf(name, "sub_group_any") ||
         isMangleOf(name, "sub_group_broadcast") ||
         isMangleOf(name, "sub_group_reduce_add") ||
         isMangleOf(name, "sub_group_reduce_min") ||
         isMangleOf(name, "sub_group_reduce_max") || isSubGroupSort(name) ||
         isSubGroupClusteredReduce(name);
}

// Block writes are listed beside the reads so that isSubGroupBuiltin recognises them.
// laneVaryingValues takes a match here as a seed, so adding a name also changes which values it
// reports as varying.
bool isSubGroupUniformFlowNonUniformRet(StringRef name) {
  return isMangleOf(name, "get_sub_group_local_id") || isSubGroupScan(name) ||
         isSubGroupShuffle(name) ||
         isZemyxSubGroupBlockReadWrite(name, "sub_group_block_read") ||
         isZemyxSubGroupBlockReadWrite(name, "sub_group_block_write");
}

bool isSubGroupNonUniformFlow(StringRef name) {
  if (!NameMangleAPI::isMangledName(name))
    return false;
  StringRef base = NameMangleAPI::stripName(name);
  // Ballot names lack the "sub_group_non_uniform_" prefix, so they have to be tested before that
  // prefix is required.
  if (isSubGroupBallot(base))
    return true;
  if (!base.consume_front("sub_group_non_uniform_"))
    return false;
  // Each prefix is removed only when it matches, so a failed test leaves `base` whole for the next
  // one. "sub_group_non_uniform_scan_inclusive_max" passes this test unchanged as
  // "scan_inclusive_max" and is then compared as "max".
  if (base.consume_front("reduce_"))
    return isSubGroupOperation(base);
  if (base.consume_front("scan_inclusive_") ||
      base.consume_front("scan_exclusive_"))
    return isSubGroupOperation(base);
  return base == "all" || base == "any" || base == "all_equal" ||
         base == "broadcast";
}

bool isSubGroupLaneMaskOrElect(StringRef name) {
  if (!NameMangleAPI::isMangledName(name))
    return false;
  StringRef base = NameMangleAPI::stripName(name);
  if (base == "sub_group_elect")
    return true;
  // Both ends must match: "get_sub_group_eq_mask" is reduced to "eq", while "get_sub_group_size"
  // fails at the missing "_mask".
  if (!base.consume_front("get_sub_group_") || !base.consume_back("_mask"))
    return false;
  return base == "eq" || base == "ge" || base == "gt" || base == "le" ||
         base == "lt";
}

bool isSubGroupBroadcastFirst(StringRef name) {
  return isMangleOf(name, "sub_group_broadcast_first");
}

// The union of the three flow classes. Elect, the lane masks and broadcast-first are in none of
// them, so a caller that cares about those has to ask their own tests as well, as
// isWorkGroupDivergent does.
bool isSubGroupBuiltin(StringRef name) {
  return isSubGroupUniformFlowUniformRet(name) ||
         isSubGroupUniformFlowNonUniformRet(name) ||
         isSubGroupNonUniformFlow(name);
}

bool isWorkGroupDivergent(StringRef name) {
  if (isWorkGroupBuiltinDivergent(name))
    return true;
  // Of the sub-group built-ins only the sub-group counts and sizes are the
  // same across the whole work-group.
  if (isSubGroupBuiltin(name))
    return !isWorkGroupUniform(name);
  // Elect, the lane masks, broadcast-first and the sub-group reservations of
  // pipes differ between sub-groups too.
  const PipeKind pipe = getPipeKind(name);
  // Reached only by names that isSubGroupBuiltin rejects. For pipes the scope alone does not
  // decide: the name must also stand for a real operation.
  return isSubGroupLaneMaskOrElect(name) || isSubGroupBroadcastFirst(name) ||
         (pipe.Scope == PipeScope::SubGroup && pipe.Op != PipeOp::None);
}

bool isGetSubGroupSliceLength(StringRef name) {
  // The trailing dot is part of the name. This is an exact comparison without demangling, so a
  // name with anything after the dot does not match.
  return name == "get_sub_group_slice_length.";
}
bool isSubGroupRowSliceExtractElement(StringRef name) {
  // Matches the text anywhere in the name, so prefixes and type suffixes are both accepted.
  return name.contains("sub_group_rowslice_extractelement");
}
bool isSubGroupRowSliceInsertElement(StringRef name) {
  return name.contains("sub_group_rowslice_insertelement");
}
bool isSubGroupInsertRowSliceToMatrix(StringRef name) {
  // The name must begin with this text, so type suffixes are accepted but a mangled or otherwise
  // prefixed name is not.
  return name.starts_with("sub_group_insert_rowslice_to_matrix");
}

} // namespace CompilationUtils
} // namespace llvm
