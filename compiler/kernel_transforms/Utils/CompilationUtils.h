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

#include "KernelArgument.h"
#include "Utils/ParameterType.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/IntrusiveRefCntPtr.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/IRBuilder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace llvm {

class AllocaInst;
class ArrayType;
class BasicBlock;
class CallBase;
class CallGraph;
class CallGraphNode;
class CallInst;
class DataLayout;
class DbgVariableRecord;
class FixedVectorType;
class Function;
class GlobalVariable;
class IndirectCallInfo;
class Instruction;
class LLVMContext;
class Module;
class PointerType;
class StructType;
class Type;
class Value;
class ValueMapTypeRemapper;

namespace reflection {
struct ParamType;
}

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

/// Each name is mangled once, on first use, and lives as long as the
/// process: callers neither copy nor rebuild it.
const std::string &mangledGetGID();
const std::string &mangledGetLID();
const std::string &mangledGetGlobalSize();
const std::string &mangledGetLocalSize();
const std::string &mangledGetEnqueuedLocalSize();
const std::string &mangledGetGroupID();
const std::string &mangledGetNumGroups();
const std::string &mangledGetGlobalOffset();
const std::string &mangledGetGlobalLinearId();
const std::string &mangledGetLocalLinearId();
const std::string &mangledGetSubGroupLocalId();
const std::string &mangledGetSubGroupSize();
const std::string &mangledGetMaxSubGroupSize();
const std::string &mangledNumSubGroups();
const std::string &mangledGetSubGroupId();
const std::string &mangledEnqueuedNumSubGroups();
const std::string &mangledBarrier();
const std::string &mangledWGBarrier(BarrierType type);
const std::string &mangledSGBarrier(BarrierType type);
const std::string &mangledDeviceBarrier();
const std::string &mangledDeviceBarrierWithScope();
const std::string &mangledAtomicWorkItemFence();

/// Internal function whose calls give the base global id of a dimension.
StringRef nameGetBaseGID();
/// Internal function whose calls give the barrier passes' special buffer.
StringRef nameSpecialBuffer();
/// The run-time printf entry.
StringRef nameOpenCLPrintf();
/// The run-time function that ends the running work-group as failed.
StringRef nameFailWorkGroup();
/// The declaration of that function in `M`, added where it is missing.
FunctionCallee getOrInsertFailWorkGroup(Module &M);
/// A new internal, never inlined function "<KernelName>.address" of `Type`
/// that ends the work-group of whoever calls it, whatever it is passed: what
/// a kernel's address stands for in code and memory.
Function *createFailingKernelAddress(Module &M, StringRef KernelName,
                                     FunctionType *Type);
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
bool isWorkGroupReduceBitwiseXor(StringRef name);
bool isWorkGroupReduceLogicalAnd(StringRef name);
bool isWorkGroupReduceLogicalOr(StringRef name);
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
/// The primitive kind of a short type code ("i32", "u8", "f16");
/// PRIMITIVE_NONE for any other text.
reflection::TypePrimitiveEnum getPrimitiveTypeOfString(StringRef name);

/// Fills an empty `Aliases` from the file named by "sycl-builtin-alias":
/// tokens separated by blanks, ",", "{" and "}", double quotes removed,
/// taken pairwise as (name, alias); an odd last token is dropped. Nothing
/// happens when the map is not empty or no file is named; a file that cannot
/// be read leaves the map empty.
void initializeBuiltinAliases(StringMap<std::string> &Aliases);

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
/// Call-site attribute of a call that was a non-uniform sub-group built-in
/// before its declaration took the name of the converged form.
constexpr StringLiteral SubGroupNonUniformCallAttr = "sub-group-non-uniform";
bool isSubGroupBuiltin(StringRef name);
/// "sub_group_elect" and the five "get_sub_group_*_mask" queries: a result
/// per work-item, callable in divergent control flow, and in none of the
/// three classes above.
bool isSubGroupLaneMaskOrElect(StringRef name);
/// "sub_group_broadcast_first": callable in divergent control flow, in none
/// of the three classes above.
bool isSubGroupBroadcastFirst(StringRef name);
/// The result differs between the work-items of a work-group.
bool isWorkGroupDivergent(StringRef name);

bool isGetSubGroupSliceLength(StringRef name);
bool isSubGroupRowSliceExtractElement(StringRef name);
bool isSubGroupRowSliceInsertElement(StringRef name);
bool isSubGroupInsertRowSliceToMatrix(StringRef name);

//===----------------------------------------------------------------------===//
// Kernels and their explicit arguments
//===----------------------------------------------------------------------===//

/// The kernels of "sycl.kernels" in list order, then their vectorised
/// variants ("vectorized_kernel", then "vectorized_masked_kernel" of each
/// kernel); a function is listed once.
SetVector<Function *> getAllKernels(Module &M);

/// The module function named by the string attribute `AttrName` of `F`;
/// null when the attribute or the function is absent.
Function *getFnAttributeFunction(Module &M, Function &F, StringRef AttrName);

/// Appends one record per explicit argument of `Kernel`, laid out in the
/// explicit-argument block of the argument buffer. Without `UseTLSGlobals`
/// the trailing implicit arguments are not described. `Out` is not cleared.
/// Metadata that is missing, short or of the wrong form is read as absent;
/// an argument outside the model gets kind 0.
void parseKernelArguments(Module *M, Function *Kernel, bool UseTLSGlobals,
                          SmallVectorImpl<KernelArgument> &Out);

/// Rebuilds a target extension type from the name the signature lowering
/// writes ("spirv.Image_1_1_0_0_0_0_0"); the parameters become i32 type
/// parameters, so the result serves classification only. Null when a piece
/// is not an unsigned 32-bit number or LLVM rejects the type.
Type *parseTargetExtTyFromName(LLVMContext &Ctx, StringRef Name);

//===----------------------------------------------------------------------===//
// Moving instructions and debug records
//===----------------------------------------------------------------------===//

/// Moves every alloca of `From`, in order, to the top of `To`.
void moveAlloca(BasicBlock *From, BasicBlock *To);

/// Moves the instructions of `From` that satisfy `Pred`, together with the
/// instructions of `From` they depend on, to the top of `To`, keeping their
/// block order. A candidate stays, with nothing moved for it, when it
/// reaches a constant expression, when it or a dependency is a PHI node, or
/// when a dependency outside `From` is not available at the top of `To`.
/// Returns false when any candidate stayed for the last two reasons, which
/// would have left the module invalid.
bool moveInstructionIf(BasicBlock *From, BasicBlock *To,
                       function_ref<bool(Instruction &)> Pred);

/// Collects `I` and the instructions it depends on: operands, and for
/// pointers the users in `I`'s block before `I`. False when an operand or a
/// pointer user is a constant expression.
bool collectDependentInstsToMove(Instruction *I,
                                 SmallVectorImpl<Instruction *> &ToMove,
                                 DenseSet<Value *> &Visited);

/// Moves the declare records (and declare-value records) attached before
/// the instructions of `From` that satisfy `Pred` to the top of `To`.
void moveDbgDeclareIf(BasicBlock *From, BasicBlock *To,
                      function_ref<bool(Instruction &)> Pred);

/// The debug records that use `V`; when there are none, those of the first
/// address-space cast of `V` that has some.
SmallVector<DbgVariableRecord *, 4> findDbgUses(Value *V);

//===----------------------------------------------------------------------===//
// Calls and synchronising built-ins
//===----------------------------------------------------------------------===//

/// The call users of the module function `Name`, in use-list order.
SmallVector<CallInst *, 8> getCallInstUsersOfFunc(const Module &M,
                                                  StringRef Name);

/// Declarations of the work-group (`WorkGroupForm`) or the sub-group
/// synchronising built-ins, in module order.
SetVector<Function *> getAllSyncBuiltinsDecls(Module &M,
                                              bool WorkGroupForm = true);
SetVector<Function *> getAllSyncBuiltinsDeclsForNoDuplicateRelax(Module &M);
SetVector<Function *> getAllSyncBuiltinsDeclsForKernelUniformCallAttr(Module &M);

using TIDCallsPerDim = std::array<SmallVector<Instruction *, 4>, 3>;
/// Calls of `TIDName` per function of `Funcs` and per dimension. Users that
/// are not calls with a constant dimension 0, 1 or 2 are skipped.
DenseMap<Function *, TIDCallsPerDim>
getTIDCallsInFuncs(Module &M, StringRef TIDName, SetVector<Function *> &Funcs);

//===----------------------------------------------------------------------===//
// Call graph
//===----------------------------------------------------------------------===//

/// The call of a call-graph edge; null for edges without one (those of the
/// external nodes) or whose call has been deleted.
CallBase *getCallSite(const CallGraphNode::CallRecord &Record);

/// Where the calls that the call graph leads to its external calls node
/// go, among the functions with a body: a call through a pointer reaches
/// every function `IndirectCallInfo::getPossibleCallees` gives for it, and a
/// call of a named function through a cast reaches that function. The
/// indirect-call information is taken from the module as it is at the first
/// call through a pointer asked about, so passes that re-signed functions
/// since the analysis ran are seen.
class PointerCallTargets {
public:
  explicit PointerCallTargets(Module &M);
  ~PointerCallTargets();
  PointerCallTargets(const PointerCallTargets &) = delete;
  PointerCallTargets &operator=(const PointerCallTargets &) = delete;

  /// In module order; empty for a call of a known callee and for a call
  /// that can reach no function with a body.
  SmallVector<Function *, 4> of(const CallBase &Call);

private:
  Module &m_module;
  std::unique_ptr<IndirectCallInfo> m_info;
};

/// Adds to `CG`, for every edge of a call to the external calls node, an
/// edge of that call to each function `Targets` gives for it, so that walks
/// and sizes over the graph count what calls through pointers may run.
/// True when an edge was added.
bool addPointerCallEdges(CallGraph &CG, PointerCallTargets &Targets);

/// Depth-first from `Node` (excluded): some reached function satisfies
/// `Pred` (null for the external nodes).
bool hasFunctionCallInCGNodeIf(CallGraphNode *Node,
                               function_ref<bool(const Function *)> Pred);
/// Calls `Action` on every reached function that satisfies `Pred`.
void mapFunctionCallInCGNodeIf(CallGraphNode *Node,
                               function_ref<bool(const Function *)> Pred,
                               function_ref<void(Function *)> Action);

/// Bytes of `OwnSize` plus the largest total of the callees, in post order;
/// a callee marked "recursive_call" counts 65535 times its own size.
void calculateMemorySizeWithPostOrderTraversal(
    CallGraph &CG, DenseMap<Function *, size_t> &OwnSize,
    DenseMap<Function *, size_t> &TotalSize);

//===----------------------------------------------------------------------===//
// Work-item id patching
//===----------------------------------------------------------------------===//

/// Function attribute of a function that programs other than its own may
/// call through a pointer: whatever it reads and whatever else its module
/// holds, it takes a last "local.ids" parameter and then every implicit
/// argument, the private heap included, and every call through a pointer
/// passes them all. Pointers cross between programs as plain integers, so
/// neither end can learn what the other expects.
constexpr StringLiteral PointerCallFormAttr = "kernel-pointer-call-form";

/// `F` takes that form: it has a body, may be called through a pointer, and
/// is neither one of `Kernels` (entered through their wrappers) nor a
/// constructor, destructor or function of another language.
bool takesPointerCallForm(Function *F, const IndirectCallInfo &ICI,
                          const SetVector<Function *> &Kernels);

/// Threads a trailing noalias "local.ids" parameter of `ArgTy` from `Roots`
/// down to every function holding one of `TIDUses`, through direct callers
/// and, for a function that may be called through a pointer, the indirect
/// calls of its type. `NewArgOf` receives each re-signed function's new
/// parameter; a call in a function that is not re-signed passes
/// `NewArgOf[caller]` when present, else `ArgForCall(call)`. The old
/// functions are erased. `ICI` may be null; when given, the rebuilt indirect
/// calls replace the old ones in it. With `PointerCallForm` (and `ICI`),
/// every function with a body that may be called through a pointer, other
/// than a kernel, and every call through a pointer or a function-pointer
/// table take the parameter too, read or not; such a function gets
/// `PointerCallFormAttr`, and one in `Roots` (it synchronises) keeps its own
/// ids: its parameter is not its `NewArgOf`. True when anything changed.
bool patchNotInlinedTIDUserFunc(
    Module &M, IndirectCallInfo *ICI, IRBuilderBase &Builder,
    const SetVector<Function *> &Roots,
    const SmallVector<Instruction *, 8> &TIDUses,
    DenseMap<Function *, Value *> &NewArgOf, PointerType *ArgTy,
    function_ref<Value *(CallInst *)> ArgForCall, bool PointerCallForm = false);

//===----------------------------------------------------------------------===//
// Building calls
//===----------------------------------------------------------------------===//

/// Whether `FT` is the type of a call of `Args` returning `Ret`.
bool isCalleeTypeOf(FunctionType *FT, Type *Ret, ArrayRef<Value *> Args);

/// The callee `Name` for a call of `Args` returning `Ret`: the module's own
/// global of that name when there is one (with its declared type when that
/// is the call's), else a new declaration with the attributes of
/// `DeclarationAttrs` (none when null). As `Module::getOrInsertFunction`,
/// without building the type or the attributes when the name is taken.
FunctionCallee getOrInsertCallee(
    Module &M, StringRef Name, Type *Ret, ArrayRef<Value *> Args,
    function_ref<AttributeList(LLVMContext &)> DeclarationAttrs = nullptr);

/// A call of the work-item query `Name` with `Arg`, declared when absent as
/// returning the pointer-width integer; neither accesses memory.
CallInst *createWIFunctionCall(Module *M, IRBuilderBase &Builder,
                               StringRef Name, Value *Arg,
                               StringRef ValueName);

CallInst *createGetMaxSubGroupSizeCall(Instruction *Before,
                                       const Twine &ValueName);
CallInst *createGetSubGroupLocalIdCall(Instruction *Before,
                                       const Twine &ValueName);
CallInst *createGetSubGroupSliceLengthCall(unsigned TotalElementCount,
                                           Instruction *Before,
                                           const Twine &ValueName);
CallInst *createGetSubGroupRowSliceIdCall(Value *Matrix, unsigned R,
                                          unsigned C, Value *Index,
                                          Instruction *Before,
                                          const Twine &ValueName);
CallInst *createSubGroupRowSliceExtractElementCall(Value *RowSliceId,
                                                   Type *ElemTy,
                                                   Instruction *Before,
                                                   const Twine &ValueName);
CallInst *createSubGroupRowSliceInsertElementCall(Value *RowSliceId,
                                                  Value *Elem,
                                                  Instruction *Before);
CallInst *createSubGroupInsertRowSliceToMatrixCall(Value *RowSliceId,
                                                   Type *MatrixTy,
                                                   Instruction *Before,
                                                   const Twine &ValueName);

/// `Cond ? alloca of Size bytes : Base + Offset`, built at the builder's
/// position. `Align` is a non-zero power of two.
Value *allocaArrayForLocalPrivateBuffer(IRBuilder<> &Builder,
                                        std::pair<Value *, Value *> BaseAndCond,
                                        const DataLayout &DL, Value *Size,
                                        unsigned Align, Value *Offset);
/// `V` rounded up to a multiple of the power of two `Align`, in IR.
Value *updateValueWithAlignment(Value *V, size_t Align,
                                IRBuilder<> &Builder);

//===----------------------------------------------------------------------===//
// Type and module predicates
//===----------------------------------------------------------------------===//

bool isJointMatrixStructType(Type *T);
bool isValidMatrixType(FixedVectorType *T);
bool hasFDivWithFastFlag(Module *M);
/// Invoke functions of device-side enqueue blocks:
/// "..._block_invoke_..._kernel".
bool isBlockInvocationKernel(const Function *F);
/// Whether every work-group of a launch of \p F is whole (the front end's
/// "uniform-work-group-size" attribute).
bool hasUniformWorkGroupSize(const Function &F);
bool isModuleUsingAsan(const Module &M);
/// The IR type of a scalar or vector reflection type of a primitive kind;
/// null for every other type.
Type *getLLVMTypeFromReflectionType(
    LLVMContext &Ctx, const IntrusiveRefCntPtr<reflection::ParamType> &T);

/// The short type string of the row-slice built-in names ("v4f32", "p3",
/// "sl_i32f32s"). Sets `HasUnnamedType` when it meets an unnamed
/// named-kind structure; never clears it.
std::string getMangledTypeStr(Type *Ty, bool &HasUnnamedType);
/// Appends the same string to `Out`.
void appendMangledTypeStr(std::string &Out, Type *Ty, bool &HasUnnamedType);

//===----------------------------------------------------------------------===//
// Re-signing functions
//===----------------------------------------------------------------------===//

/// A declaration of `Orig` in `Dst`: looked up or inserted, or, with
/// `DuplicateIfExists`, always a new one (renamed by LLVM when taken).
Function *importFunctionDecl(Module *Dst, const Function *Orig,
                             bool DuplicateIfExists = false);

/// Replaces `F` by a function of the same name with `NewTypes` appended to
/// its parameters and moves the body there. `F` stays as a declaration
/// named "__<name>_before.<Suffix>"; its uses are not touched. `NewAttrs`
/// is empty or has one entry per new parameter.
Function *AddMoreArgsToFunc(Function *F, ArrayRef<Type *> NewTypes,
                            ArrayRef<const char *> NewNames,
                            ArrayRef<AttributeSet> NewAttrs,
                            StringRef Suffix);

/// A call of `NewF` with `Old`'s arguments and `NewArgs`, before `Old`,
/// which keeps its place but loses its uses.
CallInst *AddMoreArgsToCall(CallInst *Old, ArrayRef<Value *> NewArgs,
                            Function *NewF);
/// As above through `Old`'s callee pointer.
CallInst *addMoreArgsToIndirectCall(CallInst *Old, ArrayRef<Value *> NewArgs);

/// Redirects `Users` of `Old` (instructions, global initialisers, other
/// constants) and the metadata that names `Old` to `New`.
void replaceFunctionUses(Function *Old, Function *New,
                         SmallVectorImpl<User *> &Users,
                         ValueMapTypeRemapper *Remapper = nullptr);
void replaceFunctionUsesInMetadata(DenseMap<Function *, Function *> &Map);

//===----------------------------------------------------------------------===//
// Implicit arguments
//===----------------------------------------------------------------------===//

/// The trailing implicit parameters of `F`, one out-pointer per argument in
/// index order; a null out-pointer is skipped, and the seventh is written
/// only when the module uses the private heap or `F` has
/// `PointerCallFormAttr`. A function with fewer parameters than implicit
/// arguments writes nothing.
void getImplicitArgs(Function *F, Value **LocalMem, Value **WorkDim,
                     Value **WGId, Value **BaseGlbId, Value **SpecialBuf,
                     Value **RunTimeHandle, Value **PrivateHeap = nullptr);

Type *getSLMBufferElementType(LLVMContext &Ctx);
StructType *getWorkGroupInfoElementType(LLVMContext &Ctx,
                                        ArrayRef<Type *> ElementTypes);
Type *getWorkGroupIDElementType(Module *M);

/// At least one implicit argument is a module global ("__" + its name).
bool hasTLSGlobals(Module &M);
GlobalVariable *getTLSGlobal(Module *M, unsigned Index);
StringRef getTLSLocalIdsName();

Value *createGetPtrToLocalId(Value *LocalIds, Type *LocalIdsTy, Value *Dim,
                             IRBuilderBase &Builder);

Function *createFunctionDeclaration(StringRef Name, Type *Ret,
                                    ArrayRef<Type *> Params, Module *M);
void SetFunctionAttributeReadNone(Function *F);
Value *createGetNumsGroup(unsigned Dim, IRBuilderBase &Builder, Module *M);
Value *createGetNumsGroupLinearResult(IRBuilderBase &Builder, Module *M);

/// The linear index (x2 * Size1 + x1) * Size0 + x0 of a position in three
/// dimensions, where x_d is Ids[d] - Offsets[d] when offsets are given, else
/// Ids[d]. The instructions are built in that order at the builder's
/// position, named `StepPrefix` + 0, 1, ... and the last `ResultName`;
/// `NoWrap` marks them nuw nsw.
Value *createLinearIndex(IRBuilderBase &Builder, ArrayRef<Value *> Ids,
                         ArrayRef<Value *> Offsets, Value *Size0, Value *Size1,
                         StringRef StepPrefix, StringRef ResultName, bool NoWrap);

} // namespace CompilationUtils
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_COMPILATIONUTILS_H
