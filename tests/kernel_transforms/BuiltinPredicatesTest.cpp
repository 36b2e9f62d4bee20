//===- BuiltinPredicatesTest.cpp - Built-in name predicates and builders --===//

#include "BuiltinCorpus.h"

#include "Utils/CompilationUtils.h"
#include "builtin_names/NameMangleAPI.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Regex.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::CompilationUtils;

namespace {

using NamePredicate = std::function<bool(StringRef)>;

// One row of a predicate table. PRED fills the first two members, so predicate and test must stay
// first and in this order. The string lists hold bare pointers, so a name built at run time has to
// outlive the table.
struct PredicateCase {
  const char *predicate;
  NamePredicate test;
  std::vector<const char *> accepted;
  std::vector<const char *> rejected;
};

// Runs a row's predicate over both of its lists with non-fatal checks, so one run reports every
// wrong answer. All failures come from the same two source lines, which is why the message spells
// out the call, for example isGetWorkDim("get_work_dim"). An empty list checks nothing on that
// side.
void checkPredicateTable(const std::vector<PredicateCase> &table) {
  for (const PredicateCase &c : table) {
    for (const char *name : c.accepted)
      EXPECT_TRUE(c.test(name)) << c.predicate << "(\"" << name << "\")";
    for (const char *name : c.rejected)
      EXPECT_FALSE(c.test(name)) << c.predicate << "(\"" << name << "\")";
  }
}

// Parses a textual IR file from the fixture directory. A parse error is recorded as a non-fatal
// failure and null is returned, so a caller has to stop on null itself before using the module.
// The module refers to the context, which must therefore outlive it.
std::unique_ptr<Module> loadFixture(LLVMContext &context, StringRef file) {
  SMDiagnostic error;
  std::string path = std::string(ZEMYX_KT_FIXTURES_DIR) + "/" + file.str();
  std::unique_ptr<Module> module = parseAssemblyFile(path, error, context);
  if (!module)
    ADD_FAILURE() << path << ": " << error.getMessage().str();
  return module;
}

// Expands to two initializers, the function's spelling and a callable, for the first two members
// of PredicateCase. The lambda lets overloads and default arguments be resolved at the call, which
// passing the bare function name would not.
#define PRED(fn) #fn, [](StringRef n) { return fn(n); }

} // namespace

// Compares whole strings, since a caller looks such functions up by exact name. In the Itanium
// scheme _Z is followed by the length of the name, the name and the parameter codes: get_global_id
// has 13 letters and takes one unsigned int, j, giving _Z13get_global_idj, while v stands for an
// empty parameter list. The row with BarrierType 7 pins that this value gets the form with a
// scope, as WithScope does.
TEST(BuiltinNames, BuildersGiveExactNames) {
  struct Case {
    // Owns its text, so results returned as temporary strings stay valid until the loop below
    // compares them.
    std::string built;
    const char *expected;
  } cases[] = {
      {mangledGetGID(), "_Z13get_global_idj"},
      {mangledGetLID(), "_Z12get_local_idj"},
      {mangledGetGlobalSize(), "_Z15get_global_sizej"},
      {mangledGetLocalSize(), "_Z14get_local_sizej"},
      {mangledGetEnqueuedLocalSize(), "_Z23get_enqueued_local_sizej"},
      {mangledGetGroupID(), "_Z12get_group_idj"},
      {mangledGetNumGroups(), "_Z14get_num_groupsj"},
      {mangledGetGlobalOffset(), "_Z17get_global_offsetj"},
      {mangledGetGlobalLinearId(), "_Z20get_global_linear_idv"},
      {mangledGetLocalLinearId(), "_Z19get_local_linear_idv"},
      {mangledGetSubGroupLocalId(), "_Z22get_sub_group_local_idv"},
      {mangledGetSubGroupSize(), "_Z18get_sub_group_sizev"},
      {mangledGetMaxSubGroupSize(), "_Z22get_max_sub_group_sizev"},
      {mangledNumSubGroups(), "_Z18get_num_sub_groupsv"},
      {mangledGetSubGroupId(), "_Z16get_sub_group_idv"},
      {mangledEnqueuedNumSubGroups(), "_Z27get_enqueued_num_sub_groupsv"},
      {mangledBarrier(), "_Z7barrierj"},
      {mangledWGBarrier(BarrierType::NoScope), "_Z18work_group_barrierj"},
      {mangledWGBarrier(BarrierType::WithScope),
       "_Z18work_group_barrierj12memory_scope"},
      {mangledWGBarrier(static_cast<BarrierType>(7)),
       "_Z18work_group_barrierj12memory_scope"},
      {mangledSGBarrier(BarrierType::NoScope), "_Z17sub_group_barrierj"},
      {mangledSGBarrier(BarrierType::WithScope),
       "_Z17sub_group_barrierj12memory_scope"},
      {mangledDeviceBarrier(), "_Z20zemyx_device_barrierj"},
      {mangledDeviceBarrierWithScope(),
       "_Z20zemyx_device_barrierj12memory_scope"},
      {mangledAtomicWorkItemFence(),
       "_Z22atomic_work_item_fencej12memory_order12memory_scope"},
      {nameGetBaseGID().str(), "get_base_global_id."},
      {nameSpecialBuffer().str(), "get_special_buffer."},
      {nameOpenCLPrintf().str(), "__opencl_printf"},
      {namePrintf().str(), "printf"},
  };
  // The rows share one check, and a mismatch prints both strings, which is enough to tell which
  // builder failed.
  for (const Case &c : cases)
    EXPECT_EQ(c.built, c.expected);
}

// The rows are grouped by how much of a name a predicate looks at, and the rejected names mark the
// edge of each rule. For a mangled base, the parameters do not matter: get_global_id is accepted
// with j and with m. The length does: _Z12get_global_id cuts the base to get_global_i, and
// _Z14get_global_idsj has the base get_global_ids. A user variant needs user. followed by a
// complete mangled name, and the plain predicate rejects that form.
TEST(BuiltinNames, MatchingRules) {
  // For a base prefix, the underscore counts: _Z10__finalizei has the base __finalize and fails,
  // while _Z11__finalize_i has __finalize_ and passes with nothing after it. Exact names are taken
  // unmangled, so _Z22__enqueue_kernel_basicv fails. isPrintf mixes two rules: plain printf
  // matches as it stands, but __spirv_ocl_printf must come mangled with parameters. The barrier
  // predicates compare the parameters too, so _Z7barrierm and _Z18work_group_barrierji fail
  // although their bases are right.
  checkPredicateTable({
      // mangled base
      {PRED(isGetGlobalId),
       {"_Z13get_global_idj", "_Z13get_global_idm"},
       {"get_global_id", "user._Z13get_global_idj", "_Z12get_global_id", "_Z14get_global_idsj", "_Z", ""}},
      {PRED(isGetWorkDim), {"_Z12get_work_dimv"}, {"get_work_dim"}},
      {PRED(isGlobalOffset), {"_Z17get_global_offsetj"}, {"_Z13get_global_idj"}},
      {PRED(isPrefetch), {"_Z8prefetchPU3AS1Kcm"}, {"prefetch"}},
      {PRED(isAsyncWorkGroupCopy),
       {"_Z21async_work_group_copyPU3AS3fPU3AS1Kfm9ocl_event"},
       {"_Z29async_work_group_strided_copyPU3AS3fPU3AS1Kfmm9ocl_event"}},
      {PRED(isGetSubGroupLocalId), {"_Z22get_sub_group_local_idv"}, {}},
      // user variant
      {PRED(isUserVariantOfGetLocalSize),
       {"user._Z14get_local_sizej"},
       {"_Z14get_local_sizej", "user.", "user", "user.get_local_size"}},
      {PRED(isGetLocalSize), {"_Z14get_local_sizej"}, {"user._Z14get_local_sizej"}},
      {PRED(isUserVariantOfGetGlobalSize), {"user._Z15get_global_sizej"}, {}},
      {PRED(isUserVariantOfGetEnqueuedLocalSize),
       {"user._Z23get_enqueued_local_sizej"},
       {"user._Z14get_local_sizej"}},
      {PRED(isUserVariantOfGetNumGroups), {"user._Z14get_num_groupsj"}, {}},
      // base prefix
      {PRED(isAtomicBuiltin),
       {"_Z10atomic_addPU3AS1ii", "_Z8atom_incPU3AS1i",
        "_Z22atomic_work_item_fencej12memory_order12memory_scope"},
       {"_Z3atoi", "atomic_add", "_Z4atoi"}},
      {PRED(hasWorkGroupFinalizePrefix),
       {"_Z32__finalize_work_group_reduce_addi", "_Z11__finalize_i"},
       {"__finalize_work_group_reduce_add", "_Z10__finalizei"}},
      // exact
      {PRED(isEnqueueKernel),
       {"__enqueue_kernel_basic", "__enqueue_kernel_varargs",
        "__enqueue_kernel_basic_events", "__enqueue_kernel_events_varargs"},
       {"_Z22__enqueue_kernel_basicv", "__enqueue_kernel"}},
      {PRED(isEnqueueKernelLocalMem),
       {"__enqueue_kernel_varargs"},
       {"__enqueue_kernel_events_varargs"}},
      {PRED(isEnqueueKernelEventsLocalMem),
       {"__enqueue_kernel_events_varargs"},
       {"__enqueue_kernel_varargs"}},
      {PRED(isOpenCLPrintf), {"__opencl_printf"}, {"printf"}},
      {PRED(isWorkGroupReserveReadPipe),
       {"__work_group_reserve_read_pipe"},
       {"__work_group_reserve_write_pipe"}},
      {PRED(isWorkGroupReserveWritePipe), {"__work_group_reserve_write_pipe"}, {}},
      // exact, then demangled
      {PRED(isPrintf),
       {"printf", "_Z18__spirv_ocl_printfPU3AS2c"},
       {"_Z6printfPU3AS2cz", "__spirv_ocl_printf", "_Z18__spirv_ocl_printf"}},
      // mangled form
      {PRED(isWorkGroupBarrier),
       {"_Z7barrierj", "_Z18work_group_barrierj",
        "_Z18work_group_barrierj12memory_scope"},
       {"_Z18work_group_barrierji", "_Z7barrierm", "barrier"}},
      {PRED(isSubGroupBarrier),
       {"_Z17sub_group_barrierj", "_Z17sub_group_barrierj12memory_scope"},
       {"_Z7barrierj"}},
      {PRED(isDeviceBarrier),
       {"_Z20zemyx_device_barrierj", "_Z20zemyx_device_barrierj12memory_scope"},
       {"_Z20zemyx_device_barrieri"}},
  });
}

// Covers the predicates that sort collectives into families. Min and Mul look at the operation
// across reductions and scans, whereas the others shown here fix the kind of collective as well.
TEST(BuiltinNames, WorkGroupCollectives) {
  // A bare stem is not enough: _Z26work_group_scan_inclusive_i and _Z18work_group_reduce_i name no
  // operation and are rejected. isWorkGroupScan also turns down the logical scan.
  // isWorkGroupUniform reaches beyond collectives to getters such as get_max_sub_group_size, but
  // not get_sub_group_size, whose value may be smaller in the last sub-group of a work-group. The
  // divergent group takes scans and an unmangled sort name.
  checkPredicateTable({
      {PRED(isWorkGroupAll), {"_Z14work_group_alli"}, {"_Z14work_group_anyi"}},
      {PRED(isWorkGroupReduceBitwiseXor),
       {"_Z29work_group_reduce_bitwise_xori"},
       {}},
      {PRED(isWorkGroupReduceLogicalOr), {"_Z28work_group_reduce_logical_ori"}, {}},
      {PRED(isWorkGroupScanInclusiveBitwiseAnd),
       {"_Z37work_group_scan_inclusive_bitwise_andi"},
       {"_Z37work_group_scan_exclusive_bitwise_andi"}},
      {PRED(isWorkGroupMin),
       {"_Z21work_group_reduce_mini", "_Z29work_group_scan_exclusive_minf"},
       {"_Z21work_group_reduce_maxi"}},
      {PRED(isWorkGroupMul), {"_Z29work_group_scan_inclusive_mulj"}, {}},
      {PRED(isWorkGroupScan),
       {"_Z29work_group_scan_inclusive_addi",
        "_Z36work_group_scan_exclusive_bitwise_ori"},
       {"_Z37work_group_scan_inclusive_logical_andi",
        "_Z21work_group_reduce_addi", "_Z26work_group_scan_inclusive_i"}},
      {PRED(isWorkGroupBuiltinUniform),
       {"_Z14work_group_alli", "_Z14work_group_anyi",
        "_Z20work_group_broadcastij", "_Z22__work_group_broadcastijj",
        "_Z29work_group_reduce_logical_xori", "_Z21work_group_reduce_addi"},
       {"_Z29work_group_scan_inclusive_addi", "_Z18work_group_reduce_i"}},
      {PRED(isWorkGroupUniform),
       {"_Z21work_group_reduce_addi", "_Z22get_max_sub_group_sizev",
        "_Z18get_num_sub_groupsv", "_Z27get_enqueued_num_sub_groupsv",
        "_Z19work_group_identityi"},
       {"_Z18get_sub_group_sizev", "_Z29work_group_scan_inclusive_addi"}},
      {PRED(isWorkGroupBuiltinDivergent),
       {"_Z29work_group_scan_inclusive_addi",
        "__devicelib_default_work_group_joint_sort_descending_p1u32_u32_p3i8"},
       {"_Z21work_group_reduce_addi"}},
      {PRED(isWorkGroupBuiltin),
       {"_Z21work_group_reduce_addi", "_Z29work_group_scan_inclusive_addi"},
       {"_Z13get_global_idj"}},
  });
  // The first half of the pair says whether the name is a work-group broadcast, the second whether
  // it is the form with the leading underscores. Those two characters raise the length from 20 to
  // 22.
  EXPECT_EQ(isWorkGroupBroadCast("_Z20work_group_broadcastij"),
            std::make_pair(true, false));
  EXPECT_EQ(isWorkGroupBroadCast("_Z22__work_group_broadcastijj"),
            std::make_pair(true, true));
  EXPECT_EQ(isWorkGroupBroadCast("_Z19sub_group_broadcastij"),
            std::make_pair(false, false));
}

// A sort name ends in its argument types: a pointer to the keys, for key-value sorts a second
// pointer to the values, then u32 and a pointer to i8 scratch memory. The digit after p is the
// address space, and 1 and 3 are accepted.
TEST(BuiltinNames, WorkGroupSorts) {
  const char *jointKeyOnly =
      "__devicelib_default_work_group_joint_sort_descending_p1u32_u32_p3i8";
  // The length is computed from the name, because a wrong number would move the point where the
  // demangler ends the base and starts the parameters. The string is a named local since the table
  // below keeps its c_str() pointer.
  std::string jointMangled =
      "_Z" + std::to_string(strlen(jointKeyOnly)) + jointKeyOnly + "PU3AS1jjPU3AS3c";
  const char *jointKeyValue =
      "__devicelib_default_work_group_joint_sort_descending_p1f64_p1f64_u32_p1i8";
  const char *privateSpreadKeyValue =
      "__devicelib_default_work_group_private_sort_spread_descending_p1f16_p1u32_"
      "u32_p3i8";
  const char *privateCloseKeyOnly =
      "__devicelib_default_work_group_private_sort_close_ascending_p3i64_u32_p1i8";
  // The near misses each break one part of the pattern: p2 is no accepted address space, u31 is no
  // element type, and a trailing x violates the end anchor. Despite their general names,
  // isWorkGroupJointSort and isWorkGroupPrivateSort reject the key-value names given here.
  // isWorkGroupSort takes both kinds, mangled or not.
  checkPredicateTable({
      {PRED(isWorkGroupJointSort),
       {jointKeyOnly, jointMangled.c_str()},
       {jointKeyValue, privateCloseKeyOnly,
        "__devicelib_default_work_group_joint_sort_descending_p2u32_u32_p3i8",
        "__devicelib_default_work_group_joint_sort_descending_p1u32_u32_p3i8x",
        "__devicelib_default_work_group_joint_sort_descending_p1u31_u32_p3i8"}},
      {PRED(isWorkGroupKeyOnlySort), {jointKeyOnly, privateCloseKeyOnly}, {jointKeyValue}},
      {PRED(isWorkGroupSort),
       {jointKeyOnly, jointMangled.c_str(), jointKeyValue, privateSpreadKeyValue},
       {"__devicelib_default_work_group_joint_sort_descending_p2u32_u32_p3i8",
        "__devicelib_default_work_group_joint_sort_descending_p1u32_u32_p3i8x",
        "_Z21work_group_reduce_addi"}},
      {PRED(isWorkGroupKeyValueJointSort), {jointKeyValue}, {jointKeyOnly}},
      {PRED(isWorkGroupKeyValueSort),
       {jointKeyValue, privateSpreadKeyValue},
       {jointKeyOnly, privateCloseKeyOnly}},
      {PRED(isWorkGroupKeyValuePrivateSpreadSort),
       {privateSpreadKeyValue},
       {jointKeyValue}},
      {PRED(isWorkGroupKeyValuePrivateSort), {privateSpreadKeyValue}, {}},
      {PRED(isWorkGroupPrivateCloseSort), {privateCloseKeyOnly}, {jointKeyOnly}},
      {PRED(isWorkGroupPrivateSort), {privateCloseKeyOnly}, {privateSpreadKeyValue}},
      {PRED(isWorkGroupPrivateSpreadSort), {}, {privateCloseKeyOnly}},
  });
  // An arbitrary prefix is compiled on the spot and answers alike.
  EXPECT_TRUE(isWorkGroupSortBuitinByRegex("my_sort_p1i8_u32_p1i8", "my_sort_"));
  // The key-value pattern wants a second pointer type straight after p1i8, but this name continues
  // with _u32, so the same string fails here.
  EXPECT_FALSE(isWorkGroupKeyValueSortBuitinByRegex("my_sort_p1i8_u32_p1i8",
                                                    "my_sort_"));
}

// The sort predicates compile their patterns once and skip demangling names
// whose base cannot match; the answers equal those of the plain rule (demangle,
// then match a freshly compiled pattern).
TEST(BuiltinNames, SortPatternsAnswerAsThePlainRule) {
  // The reference answer, built without any cache or shortcut. A name that does not demangle is
  // matched as raw text, which is how unmangled library names get through. subject may point into
  // fd.name, so fd has to live until the match is done.
  auto plainRule = [](StringRef name, StringRef prefix, bool keyValue) {
    reflection::FunctionDescriptor fd = NameMangleAPI::demangle(name, false);
    StringRef subject = fd.isNull() ? name : StringRef(fd.name);
    std::string types = "(i8|i16|i32|i64|u8|u16|u32|u64|f16|f32|f64)";
    // Both anchors are needed because Regex::match accepts a hit anywhere in the subject. Without
    // them a name with extra text before or after the sort name would pass.
    std::string pattern = "^";
    pattern += prefix;
    pattern += "p[13]";
    pattern += types;
    // The value pointer sits between the key type and _u32. With it the tail p3f16_p1u32_u32_p3i8
    // matches, and p1i32_u32_p1i8 no longer does.
    if (keyValue) {
      pattern += "_p[13]";
      pattern += types;
    }
    pattern += "_u32_p[13]i8$";
    return Regex(pattern).match(subject);
  };
  const std::string joint =
      "__devicelib_default_work_group_joint_sort_ascending_p1i32_u32_p1i8";
  const std::string spread = "__devicelib_default_work_group_private_sort_"
                             "spread_descending_p3f16_p1u32_u32_p3i8";
  // The odd entries aim at the step that reads the base before demangling: a mangled name without
  // parameters, a length three too large that pulls ijc into the base, a length of 999 that runs
  // past the end, and no length at all. The checks after the loop use entries 2 and 6 by index, so
  // new names belong at the end.
  std::vector<std::string> names = {
      joint,
      spread,
      "_Z" + std::to_string(joint.size()) + joint + "PU3AS1ijPU3AS1c",
      "_Z" + std::to_string(joint.size()) + joint,
      "_Z" + std::to_string(joint.size() + 3) + joint + "ijc",
      "_Z999" + joint,
      "_Z" + std::to_string(spread.size()) + spread + "PU3AS3DhPU3AS1jjPU3AS3c",
      "_Z" + joint,
      "_Z",
      "",
  };
  // The third prefix itself starts with _Z62, so the comparison also covers a prefix that looks
  // like raw mangled text.
  std::vector<std::string> prefixes = {
      "__devicelib_default_work_group_joint_sort_ascending_",
      "__devicelib_default_work_group_private_sort_spread_descending_",
      "_Z62__devicelib_default_work_group_joint_sort_ascending_"};
  // Every fifth corpus name keeps the freshly compiled reference cheap.
  const std::vector<CorpusName> &corpus = getBuiltinCorpus();
  // If the corpus tool failed, the corpus is empty and this loop adds nothing; the handwritten
  // names above are still compared.
  for (size_t i = 0; i < corpus.size(); i += 5)
    names.push_back(corpus[i].name);
  // Each name meets each prefix in both the key-only and the key-value form, so mismatched pairs
  // are compared as well as matching ones.
  for (const std::string &name : names) {
    for (const std::string &prefix : prefixes) {
      EXPECT_EQ(isWorkGroupSortBuitinByRegex(name, prefix),
                plainRule(name, prefix, false))
          << name << " " << prefix;
      EXPECT_EQ(isWorkGroupKeyValueSortBuitinByRegex(name, prefix),
                plainRule(name, prefix, true))
          << name << " " << prefix;
    }
  }
  // Agreement alone would also hold if both sides answered false throughout. These two names must
  // really match, one for each form.
  EXPECT_TRUE(isWorkGroupSortBuitinByRegex(names[2], prefixes[0]));
  EXPECT_TRUE(isWorkGroupKeyValueSortBuitinByRegex(names[6], prefixes[1]));
}

// getPipeKind splits a name into scope, access and operation. Without work_group_ or sub_group_
// the scope is WorkItem, and the digit after pipe_ selects ReadWrite2 or ReadWrite4. Text after a
// recognised operation is tolerated, as with _bl and _whatever.
TEST(BuiltinNames, PipeKinds) {
  using S = PipeScope;
  using A = PipeAccess;
  using O = PipeOp;
  struct Case {
    const char *name;
    PipeKind kind;
  } cases[] = {
      {"__read_pipe_2", {S::WorkItem, A::Read, O::ReadWrite2}},
      {"__read_pipe_2_bl", {S::WorkItem, A::Read, O::ReadWrite2}},
      {"__write_pipe_4", {S::WorkItem, A::Write, O::ReadWrite4}},
      {"__reserve_read_pipe", {S::WorkItem, A::Read, O::Reserve}},
      {"__commit_write_pipe", {S::WorkItem, A::Write, O::Commit}},
      {"__work_group_reserve_write_pipe", {S::WorkGroup, A::Write, O::Reserve}},
      {"__sub_group_commit_read_pipe", {S::SubGroup, A::Read, O::Commit}},
      {"__sub_group_reserve_read_pipe_whatever", {S::SubGroup, A::Read, O::Reserve}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(getPipeKind(c.name), c.kind) << c.name;
  // Each name lacks one needed piece, such as the digit, the leading underscores or the read or
  // write word. Just Op is compared, so the other two fields are left open for a name that is no
  // pipe built-in.
  for (const char *name : {"__read_pipe", "__read_pipe_3", "read_pipe_2",
                           "__commit_pipe", "__read_pip", "", "__"})
    EXPECT_EQ(getPipeKind(name).Op, PipeOp::None) << name;

  EXPECT_TRUE(isWorkItemPipeBuiltin("__read_pipe_4"));
  EXPECT_FALSE(isWorkItemPipeBuiltin("__work_group_reserve_read_pipe"));
  // Needs a recognised operation as well as work-item scope: a name with neither scope word nor
  // digit is still no pipe built-in.
  EXPECT_FALSE(isWorkItemPipeBuiltin("__read_pipe"));
}

// The prefix __finalize_ has 11 characters, so adding it raises the encoded length from 21 to 32
// and removing it brings back 21. The length must be rewritten with the name, or the result would
// no longer demangle to the right base.
TEST(BuiltinNames, FinalizeNames) {
  EXPECT_EQ(appendWorkGroupFinalizePrefix("_Z21work_group_reduce_addi"),
            "_Z32__finalize_work_group_reduce_addi");
  EXPECT_EQ(removeWorkGroupFinalizePrefix("_Z32__finalize_work_group_reduce_addi"),
            "_Z21work_group_reduce_addi");
  EXPECT_EQ(removeWorkGroupFinalizePrefix(
                appendWorkGroupFinalizePrefix("_Z21work_group_reduce_addi")),
            "_Z21work_group_reduce_addi");
  // The parameter text is carried over unchanged, here a vector of four floats.
  EXPECT_EQ(appendWorkGroupFinalizePrefix("_Z21work_group_reduce_addDv4_f"),
            "_Z32__finalize_work_group_reduce_addDv4_f");
  EXPECT_EQ(getWorkGroupIdentityFinalize("_Z21work_group_reduce_addi"),
            "_Z30__finalize_work_group_identityi");
  // The identity name keeps the type of the first parameter: broadcast's ij becomes i, without the
  // index. Its length is 11 for the prefix plus 19 for work_group_identity.
  EXPECT_EQ(getWorkGroupIdentityFinalize("_Z20work_group_broadcastij"),
            "_Z30__finalize_work_group_identityi");

  // Names that carry no prefix, or do not demangle, have a fixed answer.
  EXPECT_EQ(removeWorkGroupFinalizePrefix("_Z21work_group_reduce_addi"),
            "_Z21work_group_reduce_addi");
  EXPECT_EQ(removeWorkGroupFinalizePrefix("__finalize_x"), "__finalize_x");
  // The base is the prefix and nothing else. Stripping it would leave an empty name, so the input
  // comes back unchanged.
  EXPECT_EQ(removeWorkGroupFinalizePrefix("_Z11__finalize_i"), "_Z11__finalize_i");
  // Failure looks different per function: removal returns its input, while these two builders
  // return an empty string, also for _Z3foo, which has no parameter to take a type from.
  EXPECT_EQ(getWorkGroupIdentityFinalize("work_group_reduce_add"), "");
  EXPECT_EQ(getWorkGroupIdentityFinalize("_Z3foo"), "");
  EXPECT_EQ(appendWorkGroupFinalizePrefix("main"), "");
}

// The copy function's name depends on the kind of sort and on the flag, and its parameters are
// derived from those of the sort call.
TEST(BuiltinNames, SortCopyNames) {
  std::string spread = "__devicelib_default_work_group_private_sort_spread_"
                       "ascending_p1i32_u32_p1i8";
  std::string close = "__devicelib_default_work_group_private_sort_close_"
                      "ascending_p1i32_u32_p1i8";
  // Parameters of the sample sort: a global int pointer, a vector of four uints, a uint and a
  // global char pointer. The vector is there to show that it disappears from the result.
  auto mangledSort = [](const std::string &base) {
    return "_Z" + std::to_string(base.size()) + base + "PU3AS1iDv4_jjPU3AS1c";
  };
  // The vector of uint is left out; (long, long, bool) follow.
  const char *sortCopy = "_Z48__devicelib_default_work_group_private_sort_copy"
                         "PU3AS1ijPU3AS1cllb";
  const char *spreadCopy = "_Z55__devicelib_default_work_group_private_spread_"
                           "sort_copyPU3AS1ijPU3AS1cllb";
  // The flag matters for the spread sort alone: true gives the common copy name and false the
  // spread one. For the close sort both values lead to the common name.
  EXPECT_EQ(getWorkGroupSortCopyName(mangledSort(spread), true), sortCopy);
  EXPECT_EQ(getWorkGroupSortCopyName(mangledSort(spread), false), spreadCopy);
  EXPECT_EQ(getWorkGroupSortCopyName(mangledSort(close), true), sortCopy);
  EXPECT_EQ(getWorkGroupSortCopyName(mangledSort(close), false), sortCopy);
}

TEST(BuiltinNames, NameHelpers) {
  // One final dot and the digits after it are removed, once. Foo.12.3 therefore keeps .12, a dot
  // with no digits still goes, and .1a stays because it is not all digits.
  struct StripCase {
    const char *name, *stripped;
  } strips[] = {
      {"struct.Foo.12", "struct.Foo"},   {"struct.Foo.", "struct.Foo"},
      {"struct.Foo.12.3", "struct.Foo.12"}, {"struct.Foo.1a", "struct.Foo.1a"},
      {"Foo", "Foo"},                    {"", ""},
  };
  for (const StripCase &c : strips)
    EXPECT_EQ(stripStructNameTrailingDigits(c.name), c.stripped) << c.name;

  EXPECT_EQ(AppendWithDimension("gid", 0), "gid0");
  EXPECT_EQ(AppendWithDimension("gid", 2), "gid2");
  // A negative dimension means it is not known at compile time and gives the suffix var.
  EXPECT_EQ(AppendWithDimension("gid", -1), "gidvar");

  LLVMContext context;
  Type *i32 = Type::getInt32Ty(context);
  Type *i64 = Type::getInt64Ty(context);
  EXPECT_EQ(AppendWithDimension("lid", ConstantInt::get(i32, 1)), "lid1");
  // The constant is cut to 32 bits: 4294967298 is 2 to the power 32 plus 2, which leaves 2.
  EXPECT_EQ(AppendWithDimension("lid", ConstantInt::get(i64, (1ull << 32) + 2)),
            "lid2");
  // A negative constant, an undefined value and a null pointer all count as an unknown dimension
  // and share the suffix var.
  EXPECT_EQ(AppendWithDimension("lid", ConstantInt::getSigned(i32, -3)), "lidvar");
  EXPECT_EQ(AppendWithDimension("lid", UndefValue::get(i32)), "lidvar");
  EXPECT_EQ(AppendWithDimension("lid", static_cast<const Value *>(nullptr)),
            "lidvar");

  // Four arrays of three arrays of two i64: the helper walks down to the innermost type and does
  // not stop at the first element type, which is itself an array.
  ArrayType *nested = ArrayType::get(ArrayType::get(ArrayType::get(i64, 2), 3), 4);
  EXPECT_EQ(getArrayElementType(nested), i64);
  EXPECT_EQ(getArrayElementType(ArrayType::get(i32, 8)), i32);
}

// The fixture carries its own expected answers in the names of its instructions, so a case can be
// added there, with the call count below adjusted to match.
TEST(BuiltinNames, WorkItemCallsAndImplicitGIDs) {
  LLVMContext context;
  std::unique_ptr<Module> module = loadFixture(context, "work-item-calls.ll");
  ASSERT_TRUE(module);
  Function *kernel = module->getFunction("kernel");
  ASSERT_TRUE(kernel);
  int calls = 0;
  for (Instruction &inst : instructions(*kernel)) {
    if (auto *alloca = dyn_cast<AllocaInst>(&inst)) {
      // Dimensions run from 0 to 2, so a variable with the right prefix but the digit 3 must not
      // be taken for an implicit global id.
      bool expected = alloca->getName().starts_with("__ocl_dbg_gid") &&
                      alloca->getName() != "__ocl_dbg_gid3";
      EXPECT_EQ(isImplicitGID(alloca), expected) << alloca->getName().str();
    }
    auto *call = dyn_cast<CallInst>(&inst);
    if (!call)
      continue;
    ++calls;
    // The call's name says the answer: "yes.<dim>" or "no.<why>".
    StringRef name = call->getName();
    // A call named yes.2 expects true and 2, one named no.something keeps false and 0.
    // consume_front shortens the local copy, which is why the failure message asks the call for
    // its name again.
    std::pair<bool, unsigned> expected{false, 0};
    if (name.consume_front("yes."))
      expected = {true, static_cast<unsigned>(std::stoul(name.str()))};
    EXPECT_EQ(isTIDGenerator(call), expected) << call->getName().str();
  }
  // Guards against a fixture that lost its calls, in which case the loop would pass without
  // checking anything.
  EXPECT_EQ(calls, 8);
  EXPECT_EQ(isTIDGenerator(nullptr), std::make_pair(false, 0u));
}

// Each fixture is queried for its source language, origin and version. Version 120 is the answer
// for empty, short or non-integer version metadata. OpenCL 2.0 support does not follow from the
// version alone: the first two files report 120 and still have it.
TEST(BuiltinNames, ModuleOrigin) {
  struct Case {
    const char *file;
    bool oclCpp, omp, spirv, ocl20;
    unsigned version;
  } cases[] = {
      {"origin-ocl-cpp-omp.ll", true, true, true, true, 120},
      {"origin-omp-local-table.ll", true, false, false, true, 120},
      {"origin-omp-without-source.ll", false, false, false, false, 120},
      {"origin-opencl-c-20.ll", false, false, false, true, 200},
      {"origin-source-not-integer.ll", false, false, false, true, 300},
      {"version-short.ll", false, false, false, false, 120},
      {"version-not-integer.ll", false, false, false, false, 120},
      {"empty.ll", false, false, false, false, 120},
  };
  for (const Case &c : cases) {
    // A fresh context for each file keeps the modules apart. It is declared before the module so
    // that it is destroyed after it.
    LLVMContext context;
    std::unique_ptr<Module> module = loadFixture(context, c.file);
    ASSERT_TRUE(module);
    EXPECT_EQ(isGeneratedFromOCLCPP(*module), c.oclCpp) << c.file;
    EXPECT_EQ(isGeneratedFromOMP(*module), c.omp) << c.file;
    EXPECT_EQ(generatedFromSPIRV(*module), c.spirv) << c.file;
    EXPECT_EQ(hasOcl20Support(*module), c.ocl20) << c.file;
    EXPECT_EQ(fetchCLVersionFromMetadata(*module), c.version) << c.file;

    // Work-group pipe built-ins exist from OpenCL C 2.0 on; async copies
    // always.
    EXPECT_EQ(isWorkGroupAsyncOrPipeBuiltin("__work_group_commit_read_pipe",
                                            *module),
              c.ocl20)
        << c.file;
    EXPECT_TRUE(isWorkGroupAsyncOrPipeBuiltin(
        "_Z21async_work_group_copyPU3AS3fPU3AS1Kfm9ocl_event", *module));
    // A work-item pipe call stays outside this group whatever version the module reports.
    EXPECT_FALSE(isWorkGroupAsyncOrPipeBuiltin("__read_pipe_2", *module));
  }
}

// Constructors and destructors are told apart from other functions by name, while C++ functions
// are marked by an attribute. The functions need no body for these queries.
TEST(BuiltinNames, GlobalCtorDtor) {
  LLVMContext context;
  Module module("m", context);
  FunctionType *type = FunctionType::get(Type::getVoidTy(context), false);
  Function *ctor = Function::Create(type, GlobalValue::ExternalLinkage,
                                    "__pipe_global_ctor", module);
  Function *dtor = Function::Create(type, GlobalValue::ExternalLinkage,
                                    "__pipe_global_dtor", module);
  Function *plain =
      Function::Create(type, GlobalValue::ExternalLinkage, "helper", module);
  Function *cpp =
      Function::Create(type, GlobalValue::ExternalLinkage, "cpp_helper", module);
  // This attribute is the one relevant difference between cpp and plain. It makes the combined
  // predicate true and leaves isGlobalCtorDtor false.
  cpp->addFnAttr("not-ocl-sycl");
  EXPECT_TRUE(isGlobalCtorDtor(ctor));
  EXPECT_TRUE(isGlobalCtorDtor(dtor));
  EXPECT_FALSE(isGlobalCtorDtor(plain));
  EXPECT_FALSE(isGlobalCtorDtor(cpp));
  EXPECT_TRUE(isGlobalCtorDtorOrCPPFunc(cpp));
  EXPECT_TRUE(isGlobalCtorDtorOrCPPFunc(ctor));
  EXPECT_FALSE(isGlobalCtorDtorOrCPPFunc(plain));
}

// The compiled sort patterns are built on first use and then shared; two
// compiling threads may get there at once. Its own ctest entry makes this
// test the first use in the process.
TEST(BuiltinNames, SortPredicatesFromTwoThreads) {
  const std::string joint =
      "__devicelib_default_work_group_joint_sort_ascending_p1i32_u32_p1i8";
  const std::string mangledJoint =
      "_Z" + std::to_string(joint.size()) + joint + "PU3AS1ijPU3AS1c";
  // Each round adds 2, one for each sort name, and the reduction adds 0, so 200 rounds give 400.
  // Each thread counts into its own integer, which leaves the library's patterns as the state they
  // share.
  auto work = [&](int *answers) {
    for (int i = 0; i < 200; ++i) {
      *answers += isWorkGroupSort(joint);
      *answers += isWorkGroupJointSort(mangledJoint);
      *answers += isWorkGroupSort("_Z21work_group_reduce_addi");
    }
  };
  int first = 0, second = 0;
  // The second thread starts before this one begins its own work, so both can reach the first use
  // together. The join must come before second is read and before the thread object is destroyed.
  std::thread other(work, &second);
  work(&first);
  other.join();
  EXPECT_EQ(first, 400);
  EXPECT_EQ(second, 400);
}
