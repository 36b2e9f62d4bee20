//===- CompilationUtils.h - Shared utilities of the kernel passes -*- C++ -*-=//
//
// Built-in name predicates and name builders, the sub-group built-in
// classes, and module-level queries that every kernel pass uses. Built-ins
// are recognised by name: a mangled name matches a built-in when its base
// name (the function name after "_Z" and its length) is the built-in's name,
// whatever its parameter codes; plain entry points are compared whole.
//
// Nothing here reports errors or logs: a name of the wrong form makes a
// predicate false. All functions are free of shared mutable state.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_COMPILATIONUTILS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_COMPILATIONUTILS_H

#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Twine.h"

#include <cstdint>
#include <string>
#include <utility>

namespace llvm {

class AllocaInst;
class ArrayType;
class CallInst;
class Function;
class Module;
class Type;
class Value;

/// Prefix of the user variants of the work-item size queries
/// ("user._Z14get_local_sizej").
constexpr StringLiteral UserVariantPrefix = "user.";

namespace CompilationUtils {

constexpr StringLiteral NAME_FINALIZE_WG_FUNCTION_PREFIX = "__finalize_";
constexpr StringLiteral NAME_WORK_GROUP_PRIVATE_SORT_COPY =
    "__devicelib_default_work_group_private_sort_copy";
constexpr StringLiteral NAME_WORK_GROUP_PRIVATE_SPREAD_SORT_COPY =
    "__devicelib_default_work_group_private_spread_sort_copy";

/// Form of a barrier built-in: fence flags only, or fence flags and a memory
/// scope. Builders treat every non-zero value as WithScope.
enum class BarrierType : uint32_t { NoScope = 0, WithScope = 1 };

enum class PipeScope : uint32_t { WorkItem = 0, WorkGroup = 1, SubGroup = 2 };
enum class PipeAccess : uint32_t { Read = 0, Write = 1 };
enum class PipeOp : uint32_t {
  None = 0,       ///< not a pipe built-in
  ReadWrite2 = 1, ///< packet read or write, suffix "_2"
  ReadWrite4 = 2, ///< read or write through a reservation, suffix "_4"
  Reserve = 3,
  Commit = 4
};

/// What getPipeKind recognised. With Op == None the other fields mean
/// nothing.
struct PipeKind {
  PipeScope Scope;
  PipeAccess Access;
  PipeOp Op;

  bool operator==(const PipeKind &other) const {
    return Scope == other.Scope && Access == other.Access && Op == other.Op;
  }
};

//===----------------------------------------------------------------------===//
// Mangled names of the built-ins the passes call
//===----------------------------------------------------------------------===//

std::string mangledGetGID();
std::string mangledGetLID();
std::string mangledGetGlobalSize();
std::string mangledGetLocalSize();
std::string mangledGetEnqueuedLocalSize();
std::string mangledGetGroupID();
std::string mangledGetNumGroups();
std::string mangledGetGlobalOffset();
std::string mangledGetGlobalLinearId();
std::string mangledGetLocalLinearId();
std::string mangledGetSubGroupLocalId();
std::string mangledGetSubGroupSize();
std::string mangledGetMaxSubGroupSize();
std::string mangledNumSubGroups();
std::string mangledGetSubGroupId();
std::string mangledEnqueuedNumSubGroups();
std::string mangledBarrier();
std::string mangledWGBarrier(BarrierType type);
std::string mangledSGBarrier(BarrierType type);
std::string mangledDeviceBarrier();
std::string mangledDeviceBarrierWithScope();
std::string mangledAtomicWorkItemFence();

/// Internal function whose calls give the base global id of a dimension.
StringRef nameGetBaseGID();
/// Internal function whose calls give the barrier passes' special buffer.
StringRef nameSpecialBuffer();
/// The run-time printf entry.
StringRef nameOpenCLPrintf();
StringRef namePrintf();

//===----------------------------------------------------------------------===//
// Work-item queries
//===----------------------------------------------------------------------===//

bool isGetGlobalId(StringRef name);
bool isGetLocalId(StringRef name);
bool isGetGlobalSize(StringRef name);
bool isUserVariantOfGetGlobalSize(StringRef name);
bool isGetLocalSize(StringRef name);
bool isUserVariantOfGetLocalSize(StringRef name);
bool isGetEnqueuedLocalSize(StringRef name);
bool isUserVariantOfGetEnqueuedLocalSize(StringRef name);
bool isGetNumGroups(StringRef name);
bool isUserVariantOfGetNumGroups(StringRef name);
bool isGetGroupId(StringRef name);
bool isGetWorkDim(StringRef name);
bool isGlobalOffset(StringRef name);
bool isGetGlobalLinearId(StringRef name);
bool isGetLocalLinearId(StringRef name);
bool isGetSubGroupSize(StringRef name);
bool isGetMaxSubGroupSize(StringRef name);
bool isGetNumSubGroups(StringRef name);
bool isGetEnqueuedNumSubGroups(StringRef name);
bool isGetSubGroupId(StringRef name);
bool isGetSubGroupLocalId(StringRef name);

//===----------------------------------------------------------------------===//
// Other built-ins
//===----------------------------------------------------------------------===//

bool isPrefetch(StringRef name);
bool isWaitGroupEvents(StringRef name);
bool isAsyncWorkGroupCopy(StringRef name);
bool isAsyncWorkGroupStridedCopy(StringRef name);
/// Every atom_ and atomic_ built-in, the fences included.
bool isAtomicBuiltin(StringRef name);
bool isAtomicWorkItemFenceBuiltin(StringRef name);
bool isEnqueueKernel(StringRef name);
/// The varargs enqueue forms, which pass local-memory sizes.
bool isEnqueueKernelLocalMem(StringRef name);
bool isEnqueueKernelEventsLocalMem(StringRef name);
bool isOpenCLPrintf(StringRef name);
/// "printf", or a name that demangles to "__spirv_ocl_printf".
bool isPrintf(StringRef name);
bool isWorkGroupReserveReadPipe(StringRef name);
bool isWorkGroupReserveWritePipe(StringRef name);
/// Only the exact signatures built by mangledBarrier and mangledWGBarrier.
bool isWorkGroupBarrier(StringRef name);
bool isSubGroupBarrier(StringRef name);
bool isDeviceBarrier(StringRef name);
bool hasWorkGroupFinalizePrefix(StringRef name);

bool isGlobalCtorDtor(Function *F);
bool isGlobalCtorDtorOrCPPFunc(Function *F);

//===----------------------------------------------------------------------===//
// Work-group collectives
//===----------------------------------------------------------------------===//

bool isWorkGroupAll(StringRef name);
/// First: either broadcast form. Second: the "__work_group_broadcast" form,
/// which carries an extra last argument.
std::pair<bool, bool> isWorkGroupBroadCast(StringRef name);
bool isWorkGroupReduceBitwiseAnd(StringRef name);
bool isWorkGroupReduceBitwiseOr(StringRef name);
bool isWorkGroupReduceBitwiseXor(StringRef name);
bool isWorkGroupReduceLogicalAnd(StringRef name);
bool isWorkGroupReduceLogicalOr(StringRef name);
bool isWorkGroupReduceLogicalXor(StringRef name);
bool isWorkGroupScanExclusiveBitwiseAnd(StringRef name);
bool isWorkGroupScanInclusiveBitwiseAnd(StringRef name);
bool isWorkGroupMin(StringRef name);
bool isWorkGroupMax(StringRef name);
bool isWorkGroupMul(StringRef name);
bool isWorkGroupScan(StringRef name);
bool isWorkGroupBuiltinUniform(StringRef name);
/// Every work-item of the group gets the same result.
bool isWorkGroupUniform(StringRef name);
/// The result differs per work-item: scans and sorts.
bool isWorkGroupBuiltinDivergent(StringRef name);
bool isWorkGroupBuiltin(StringRef name);

//===----------------------------------------------------------------------===//
// Work-group sorts
//===----------------------------------------------------------------------===//

/// The key-only sort pattern of `prefix` matches the name's base name (or the
/// name itself when it does not demangle).
bool isWorkGroupSortBuitinByRegex(StringRef name, StringRef prefix);
/// The key-value sort pattern of `prefix` matches.
bool isWorkGroupKeyValueSortBuitinByRegex(StringRef name, StringRef prefix);
bool isWorkGroupJointSort(StringRef name);
bool isWorkGroupKeyValueJointSort(StringRef name);
bool isWorkGroupPrivateCloseSort(StringRef name);
bool isWorkGroupPrivateSpreadSort(StringRef name);
bool isWorkGroupKeyValuePrivateCloseSort(StringRef name);
bool isWorkGroupKeyValuePrivateSpreadSort(StringRef name);
bool isWorkGroupPrivateSort(StringRef name);
bool isWorkGroupKeyValuePrivateSort(StringRef name);
bool isWorkGroupKeyOnlySort(StringRef name);
bool isWorkGroupKeyValueSort(StringRef name);
bool isWorkGroupSort(StringRef name);

//===----------------------------------------------------------------------===//
// Pipes and asynchronous copies
//===----------------------------------------------------------------------===//

PipeKind getPipeKind(StringRef name);
bool isWorkItemPipeBuiltin(StringRef name);
bool isWorkGroupAsyncOrPipeBuiltin(StringRef name, const Module &M);

//===----------------------------------------------------------------------===//
// Derived built-in names
//===----------------------------------------------------------------------===//

/// "_Z21work_group_reduce_addi" -> "_Z32__finalize_work_group_reduce_addi";
/// "" for a name that does not demangle.
std::string appendWorkGroupFinalizePrefix(StringRef name);
/// Undoes appendWorkGroupFinalizePrefix; a name without the prefix, or one
/// that does not demangle, is returned unchanged.
std::string removeWorkGroupFinalizePrefix(StringRef name);
/// "__finalize_work_group_identity" over the first parameter; "" for a name
/// that does not demangle or has no parameter.
std::string getWorkGroupIdentityFinalize(StringRef name);
/// The copy built-in called before (`beforeSort`) or after a work-group
/// private sort, over the sort's parameters without its vectors of uint,
/// then (long, long, bool).
std::string getWorkGroupSortCopyName(StringRef name, bool beforeSort);

//===----------------------------------------------------------------------===//
// Module origin
//===----------------------------------------------------------------------===//

bool isGeneratedFromOCLCPP(const Module &M);
bool isGeneratedFromOMP(const Module &M);
bool generatedFromSPIRV(const Module &M);
bool hasOcl20Support(const Module &M);
/// The OpenCL C version of "opencl.ocl.version" as major * 100 + minor * 10;
/// 120 when the metadata is absent, short or not integral.
unsigned fetchCLVersionFromMetadata(const Module &M);

//===----------------------------------------------------------------------===//
// Helpers
//===----------------------------------------------------------------------===//

/// `name` followed by the dimension, or by "var" for a negative one.
std::string AppendWithDimension(const Twine &name, int dim);
/// As above with a constant dimension; any other value gives "var".
std::string AppendWithDimension(const Twine &name, const Value *dim);
/// The alloca holds a work-item's global id for the debugger.
bool isImplicitGID(AllocaInst *alloca);
/// (true, dimension) for a direct call of get_global_id or get_local_id with
/// a constant dimension, (true, 0) for get_sub_group_local_id, else
/// (false, 0).
std::pair<bool, unsigned> isTIDGenerator(const CallInst *call);
/// Drops one trailing ".<digits>" suffix ("struct.Foo.12" -> "struct.Foo").
StringRef stripStructNameTrailingDigits(StringRef name);
/// The innermost element type of a (nested) array type.
Type *getArrayElementType(const ArrayType *type);

//===----------------------------------------------------------------------===//
// Sub-group built-ins
//===----------------------------------------------------------------------===//

bool isSubGroupAll(StringRef name);
bool isSubGroupAny(StringRef name);
bool isSubGroupBroadCast(StringRef name);
bool isSubGroupReduceAdd(StringRef name);
bool isSubGroupReduceMin(StringRef name);
bool isSubGroupReduceMax(StringRef name);
bool isSubGroupScan(StringRef name);
bool isSubGroupClusteredReduce(StringRef name);
bool isSubGroupSort(StringRef name);
/// "zemyx_" + `base`, alone or followed by 2, 4 or 8; or followed by an
/// element tag "_uc", "_us", "_ui", "_ul" and optionally 2, 4 or 8 (16 too
/// after "_uc").
bool isZemyxSubGroupBlockReadWrite(StringRef name, StringRef base);
/// Called where all work-items of the sub-group arrive together; the same
/// result for every work-item of the sub-group.
bool isSubGroupUniformFlowUniformRet(StringRef name);
/// Called where all work-items arrive together; the result differs per
/// work-item.
bool isSubGroupUniformFlowNonUniformRet(StringRef name);
/// May be called in divergent control flow.
bool isSubGroupNonUniformFlow(StringRef name);
bool isSubGroupBuiltin(StringRef name);
/// The result differs between the work-items of a work-group.
bool isWorkGroupDivergent(StringRef name);

bool isGetSubGroupSliceLength(StringRef name);
bool isSubGroupRowSliceExtractElement(StringRef name);
bool isSubGroupRowSliceInsertElement(StringRef name);
bool isSubGroupInsertRowSliceToMatrix(StringRef name);

} // namespace CompilationUtils
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_COMPILATIONUTILS_H
