//===- CompilationUtils.cpp - Built-in name predicates and builders -------===//

#include "Utils/CompilationUtils.h"
#include "Utils/BuiltinNameMatch.h"
#include "Utils/FunctionDescriptor.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringSwitch.h"
#include "llvm/ADT/StringSwitch.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Regex.h"

#include <array>

using namespace llvm;
using namespace llvm::reflection;

namespace llvm {
namespace CompilationUtils {

namespace {

/// Mangles `name` over one new primitive parameter per kind.
std::string mangleWithParam(StringRef name,
                            ArrayRef<TypePrimitiveEnum> kinds) {
  FunctionDescriptor fd;
  // The order of `kinds` becomes the parameter order of the name, so the same kinds in another
  // order name a different overload.
  fd.name = name.str();
  for (TypePrimitiveEnum kind : kinds)
    fd.parameters.push_back(new PrimitiveType(kind));
  return NameMangleAPI::mangle(fd);
}

template <TypePrimitiveEnum... Kinds>
std::string optionalMangleWithParam(StringRef name) {
  return mangleWithParam(name, {Kinds...});
}

/// The operations of the work-group reductions and scans.
bool isWorkGroupArithmeticOp(StringRef op) {
  return op == "add" || op == "min" || op == "max" || op == "mul" ||
         op == "bitwise_and" || op == "bitwise_or" || op == "bitwise_xor";
}

// The logical operations count for reductions only. isWorkGroupScan tests the shorter list, so
// "work_group_reduce_logical_or" is recognised while "work_group_scan_inclusive_logical_or" is
// not.
bool isWorkGroupReduceOp(StringRef op) {
  return isWorkGroupArithmeticOp(op) || op == "logical_and" ||
         op == "logical_or" || op == "logical_xor";
}

// Each of the six prefixes ends in "_", so getSortPattern can continue directly with the pointer
// code of the keys. They hold only letters and underscores and therefore need no escaping in a
// regular expression.
constexpr StringLiteral JointSortAscending =
    "__devicelib_default_work_group_joint_sort_ascending_";
constexpr StringLiteral JointSortDescending =
    "__devicelib_default_work_group_joint_sort_descending_";
constexpr StringLiteral PrivateCloseSortAscending =
    "__devicelib_default_work_group_private_sort_close_ascending_";
constexpr StringLiteral PrivateCloseSortDescending =
    "__devicelib_default_work_group_private_sort_close_descending_";
constexpr StringLiteral PrivateSpreadSortAscending =
    "__devicelib_default_work_group_private_sort_spread_ascending_";
constexpr StringLiteral PrivateSpreadSortDescending =
    "__devicelib_default_work_group_private_sort_spread_descending_";

// The parentheses keep the alternation local. Without them, each "|" would split the whole pattern
// and a bare "i16" anywhere in a name would match.
constexpr StringLiteral SortElementTypes =
    "(i8|i16|i32|i64|u8|u16|u32|u64|f16|f32|f64)";

// Builds an anchored pattern: keys, optional values, a u32 and an i8 pointer. After the prefix,
// "p1i32_u32_p3i8" matches the key-only form and "p1i32_p1f32_u32_p3i8" the key-value form. As
// "_u32" must follow the last element type and "$" closes the pattern, no name matches both forms
// of one prefix.
std::string getSortPattern(StringRef prefix, bool keyValue) {
  std::string pattern = ("^" + prefix + "p[13]" + SortElementTypes).str();
  if (keyValue)
    pattern += ("_p[13]" + SortElementTypes).str();
  pattern += "_u32_p[13]i8$";
  return pattern;
}

/// Compiled sort patterns of the six sort prefixes, built once. A Regex is
/// only read by match, so the table is shared between threads.
struct SortPatterns {
  // The position of a prefix here is also the index of its patterns in KeyOnly and KeyValue, so
  // all three arrays must keep the same length and order.
  static constexpr std::array<StringLiteral, 6> Prefixes = {
      JointSortAscending,        JointSortDescending,
      PrivateCloseSortAscending, PrivateCloseSortDescending,
      PrivateSpreadSortAscending, PrivateSpreadSortDescending};

  SortPatterns() {
    // The arrays start with default-constructed expressions that hold no pattern; each slot
    // receives its compiled one here, before the table can be read.
    for (size_t i = 0; i < Prefixes.size(); ++i) {
      KeyOnly[i] = Regex(getSortPattern(Prefixes[i], false));
      KeyValue[i] = Regex(getSortPattern(Prefixes[i], true));
    }
  }

  /// The compiled pattern of a known prefix, or null.
  const Regex *find(StringRef prefix, bool keyValue) const {
    // Prefixes are compared by content, so a caller may pass its own string. Null means a prefix
    // outside the six, for which matchSortPattern compiles a pattern itself.
    for (size_t i = 0; i < Prefixes.size(); ++i)
      if (Prefixes[i] == prefix)
        return keyValue ? &KeyValue[i] : &KeyOnly[i];
    return nullptr;
  }

  std::array<Regex, 6> KeyOnly;
  std::array<Regex, 6> KeyValue;
};

const SortPatterns &getSortPatterns() {
  // Built on first use. The language runs the initialisation of a local static once even when
  // several threads arrive together, and the object is const afterwards.
  static const SortPatterns patterns;
  return patterns;
}

/// The function name that demangling a "_Z" name would take: its decimal
/// length cut to the characters present.
StringRef getDemangledBaseName(StringRef name) {
  // The caller must have checked that the name starts with "_Z", because drop_front may not cut
  // more than is present. For "_Z13get_global_idj" the digits give 13 and the result is
  // "get_global_id".
  StringRef rest = name.drop_front(2);
  size_t digits = 0;
  uint64_t length = 0;
  while (digits < rest.size() && isDigit(rest[digits])) {
    // Once the length exceeds the characters left it stops growing, so a long run of digits cannot
    // overflow it. With 20 characters left, "99999" stays at 99, and take_front then returns
    // whatever remains. The remaining digits are still counted, since they have to be skipped.
    if (length <= rest.size())
      length = length * 10 + (rest[digits] - '0');
    ++digits;
  }
  // Without any digits the length is 0 and the result is empty, which starts with none of the sort
  // prefixes.
  return rest.drop_front(digits).take_front(length);
}

// Accepts both plain and mangled sort names. A cheap prefix test comes first, then demangling,
// then the regular expression, because nearly every callee name can be put through this by the
// passes.
bool matchSortPattern(StringRef name, StringRef prefix, bool keyValue) {
  const Regex *compiled = getSortPatterns().find(prefix, keyValue);
  // The known prefixes begin with "__", so a "_Z" name can match only through
  // its demangled name; most callees are dismissed here without demangling.
  if (compiled && name.starts_with("_Z") &&
      !getDemangledBaseName(name).starts_with(prefix))
    return false;
  FunctionDescriptor fd = NameMangleAPI::demangle(name, false);
  // A name that does not demangle is matched as it stands, which is how plain "__devicelib_" names
  // get through. `subject` may point into `fd.name`, so the descriptor has to live until the match
  // is done.
  StringRef subject = fd.isNull() ? name : StringRef(fd.name);
  if (compiled)
    return compiled->match(subject);
  // Reached only for a prefix outside the table. The expression is compiled again at each such
  // call, and the prefix is read as regular expression syntax.
  return Regex(getSortPattern(prefix, keyValue)).match(subject);
}

// Shared path of the functions that derive one built-in name from another: demangle, let `edit`
// change the descriptor, mangle again. Editing the descriptor instead of the text keeps the
// encoded name length right.
std::string demangleEditMangle(StringRef name,
                               function_ref<bool(FunctionDescriptor &)> edit) {
  FunctionDescriptor fd = NameMangleAPI::demangle(name, false);
  // An empty string reports both a name that does not demangle and an edit that refuses. The order
  // of the test ensures that `edit` is never handed a null descriptor.
  if (fd.isNull() || !edit(fd))
    return std::string();
  return NameMangleAPI::mangle(fd);
}

} // namespace

//===----------------------------------------------------------------------===//
// Builders
//===----------------------------------------------------------------------===//

// The passes ask for these names at every call they build.
const std::string &mangledGetGID() {
  // This getter and those below share one scheme: a local static is mangled at the first call and
  // returned by reference, so the reference stays valid for the rest of the program and later
  // calls do no mangling.
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT>("get_global_id");
  return mangled;
}
const std::string &mangledGetLID() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT>("get_local_id");
  return mangled;
}
const std::string &mangledGetGlobalSize() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT>("get_global_size");
  return mangled;
}
const std::string &mangledGetLocalSize() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT>("get_local_size");
  return mangled;
}
const std::string &mangledGetEnqueuedLocalSize() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT>("get_enqueued_local_size");
  return mangled;
}
const std::string &mangledGetGroupID() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT>("get_group_id");
  return mangled;
}
const std::string &mangledGetNumGroups() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT>("get_num_groups");
  return mangled;
}
const std::string &mangledGetGlobalOffset() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT>("get_global_offset");
  return mangled;
}
const std::string &mangledGetGlobalLinearId() {
  // PRIMITIVE_VOID as the only kind expresses an empty parameter list; the queries that take no
  // dimension are all built this way.
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_VOID>("get_global_linear_id");
  return mangled;
}
const std::string &mangledGetLocalLinearId() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_VOID>("get_local_linear_id");
  return mangled;
}
const std::string &mangledGetSubGroupLocalId() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_VOID>("get_sub_group_local_id");
  return mangled;
}
const std::string &mangledGetSubGroupSize() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_VOID>("get_sub_group_size");
  return mangled;
}
const std::string &mangledGetMaxSubGroupSize() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_VOID>("get_max_sub_group_size");
  return mangled;
}
const std::string &mangledNumSubGroups() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_VOID>("get_num_sub_groups");
  return mangled;
}
const std::string &mangledGetSubGroupId() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_VOID>("get_sub_group_id");
  return mangled;
}
const std::string &mangledEnqueuedNumSubGroups() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_VOID>(
          "get_enqueued_num_sub_groups");
  return mangled;
}
const std::string &mangledBarrier() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT>("barrier");
  return mangled;
}
const std::string &mangledWGBarrier(BarrierType type) {
  // Both overloads share the base name and differ only in the memory scope parameter. Both are
  // mangled at the first call, whichever is asked for, and any type other than NoScope selects the
  // scoped one.
  static const std::string noScope =
      optionalMangleWithParam<PRIMITIVE_UINT>("work_group_barrier");
  static const std::string withScope =
      optionalMangleWithParam<PRIMITIVE_UINT, PRIMITIVE_MEMORY_SCOPE>(
          "work_group_barrier");
  return type == BarrierType::NoScope ? noScope : withScope;
}
const std::string &mangledSGBarrier(BarrierType type) {
  static const std::string noScope =
      optionalMangleWithParam<PRIMITIVE_UINT>("sub_group_barrier");
  static const std::string withScope =
      optionalMangleWithParam<PRIMITIVE_UINT, PRIMITIVE_MEMORY_SCOPE>(
          "sub_group_barrier");
  return type == BarrierType::NoScope ? noScope : withScope;
}
const std::string &mangledDeviceBarrier() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT>("zemyx_device_barrier");
  return mangled;
}
const std::string &mangledDeviceBarrierWithScope() {
  static const std::string mangled =
      optionalMangleWithParam<PRIMITIVE_UINT, PRIMITIVE_MEMORY_SCOPE>(
          "zemyx_device_barrier");
  return mangled;
}
const std::string &mangledAtomicWorkItemFence() {
  // Flags, order, scope: the three kinds must follow the parameter order of the built-in, as the
  // order is part of the mangled name.
  static const std::string mangled = mangleWithParam(
      "atomic_work_item_fence",
      {PRIMITIVE_UINT, PRIMITIVE_MEMORY_ORDER, PRIMITIVE_MEMORY_SCOPE});
  return mangled;
}

StringRef nameGetBaseGID() { return "get_base_global_id."; }
StringRef nameSpecialBuffer() { return "get_special_buffer."; }
StringRef nameOpenCLPrintf() { return "__opencl_printf"; }
StringRef nameFailWorkGroup() { return "__opencl_fail_work_group"; }

FunctionCallee getOrInsertFailWorkGroup(Module &M) {
  LLVMContext &ctx = M.getContext();
  // An existing function of this name is returned as it is; the attributes apply only when the
  // declaration is created here. It is not marked noreturn, so code after a call to it is still
  // treated as reachable.
  return M.getOrInsertFunction(
      nameFailWorkGroup(),
      AttributeList::get(ctx, AttributeList::FunctionIndex,
                         {Attribute::NoUnwind, Attribute::NoInline}),
      Type::getVoidTy(ctx));
}

// Defines a function of the given type whose body only calls the fail function and returns. Each
// call creates another function.
Function *createFailingKernelAddress(Module &M, StringRef KernelName,
                                     FunctionType *Type) {
  LLVMContext &ctx = M.getContext();
  // If the name is already taken in the module, LLVM makes it unique by changing it. Callers
  // should therefore use the returned pointer and not look the function up by name.
  Function *failing = Function::Create(Type, GlobalValue::InternalLinkage,
                                       KernelName + ".address", M);
  failing->addFnAttr(Attribute::NoInline);
  auto *entry = BasicBlock::Create(ctx, "entry", failing);
  // The call is appended to the block before the return, as a terminator has to be the last
  // instruction of its block.
  CallInst::Create(getOrInsertFailWorkGroup(M), "", entry);
  // A void function must return without a value. For any other type the result is poison, so
  // nothing may depend on what this function returns.
  if (Type->getReturnType()->isVoidTy())
    ReturnInst::Create(ctx, entry);
  else
    ReturnInst::Create(ctx, PoisonValue::get(Type->getReturnType()), entry);
  return failing;
}
StringRef namePrintf() { return "printf"; }

//===----------------------------------------------------------------------===//
// Work-item queries
//===----------------------------------------------------------------------===//

bool isGetGlobalId(StringRef name) { return isMangleOf(name, "get_global_id"); }
bool isGetLocalId(StringRef name) { return isMangleOf(name, "get_local_id"); }
bool isGetGlobalSize(StringRef name) {
  // The comparison covers the whole base name, so longer names that merely begin with it do not
  // match. The other queries of this section follow the same rule.
  return isMangleOf(name, "get_global_size");
}
bool isUserVariantOfGetGlobalSize(StringRef name) {
  // The "user." prefix is cut off first and the rest must then pass the same test as in
  // isGetGlobalSize, so a name without the prefix is rejected here.
  return isUserVariantOf(name, "get_global_size");
}
bool isGetLocalSize(StringRef name) {
  return isMangleOf(name, "get_local_size");
}
bool isUserVariantOfGetLocalSize(StringRef name) {
  return isUserVariantOf(name, "get_local_size");
}
bool isGetEnqueuedLocalSize(StringRef name) {
  return isMangleOf(name, "get_enqueued_local_size");
}
bool isUserVariantOfGetEnqueuedLocalSize(StringRef name) {
  return isUserVariantOf(name, "get_enqueued_local_size");
}
bool isGetNumGroups(StringRef name) {
  return isMangleOf(name, "get_num_groups");
}
bool isUserVariantOfGetNumGroups(StringRef name) {
  return isUserVariantOf(name, "get_num_groups");
}
bool isGetGroupId(StringRef name) { return isMangleOf(name, "get_group_id"); }
bool isGetWorkDim(StringRef name) { return isMangleOf(name, "get_work_dim"); }
bool isGlobalOffset(StringRef name) {
  return isMangleOf(name, "get_global_offset");
}
bool isGetGlobalLinearId(StringRef name) {
  return isMangleOf(name, "get_global_linear_id");
}
bool isGetLocalLinearId(StringRef name) {
  return isMangleOf(name, "get_local_linear_id");
}
bool isGetSubGroupSize(StringRef name) {
  return isMangleOf(name, "get_sub_group_size");
}
bool isGetMaxSubGroupSize(StringRef name) {
  return isMangleOf(name, "get_max_sub_group_size");
}
bool isGetNumSubGroups(StringRef name) {
  return isMangleOf(name, "get_num_sub_groups");
}
bool isGetEnqueuedNumSubGroups(StringRef name) {
  return isMangleOf(name, "get_enqueued_num_sub_groups");
}
bool isGetSubGroupId(StringRef name) {
  return isMangleOf(name, "get_sub_group_id");
}
bool isGetSubGroupLocalId(StringRef name) {
  return isMangleOf(name, "get_sub_group_local_id");
}

//===----------------------------------------------------------------------===//
// Other built-ins
//===----------------------------------------------------------------------===//

bool isPrefetch(StringRef name) { return isMangleOf(name, "prefetch"); }
bool isWaitGroupEvents(StringRef name) {
  return isMangleOf(name, "wait_group_events");
}
bool isAsyncWorkGroupCopy(StringRef name) {
  return isMangleOf(name, "async_work_group_copy");
}
bool isAsyncWorkGroupStridedCopy(StringRef name) {
  return isMangleOf(name, "async_work_group_strided_copy");
}
bool isAtomicBuiltin(StringRef name) {
  // Only the start of the base name is tested, which covers both the "atom_" and the "atomic_"
  // families. "atomic_work_item_fence" matches too, so a caller that treats fences apart has to
  // ask isAtomicWorkItemFenceBuiltin as well.
  return NameMangleAPI::isMangledName(name) &&
         NameMangleAPI::stripName(name).starts_with("atom");
}
bool isAtomicWorkItemFenceBuiltin(StringRef name) {
  return isMangleOf(name, "atomic_work_item_fence");
}
bool isEnqueueKernel(StringRef name) {
  // These names are plain, not mangled, and are compared whole. The two predicates that follow
  // each pick one of the varargs forms out of this set.
  return name == "__enqueue_kernel_basic" ||
         name == "__enqueue_kernel_varargs" ||
         name == "__enqueue_kernel_basic_events" ||
         name == "__enqueue_kernel_events_varargs";
}
bool isEnqueueKernelLocalMem(StringRef name) {
  return name == "__enqueue_kernel_varargs";
}
bool isEnqueueKernelEventsLocalMem(StringRef name) {
  return name == "__enqueue_kernel_events_varargs";
}
bool isOpenCLPrintf(StringRef name) { return name == nameOpenCLPrintf(); }
bool isPrintf(StringRef name) {
  // The plain name is settled by one comparison, and only other names pay for demangling. The
  // second form is compared by its demangled name, so its parameter codes do not matter.
  if (name == namePrintf())
    return true;
  return NameMangleAPI::demangle(name, false).name == "__spirv_ocl_printf";
}
bool isWorkGroupReserveReadPipe(StringRef name) {
  return name == "__work_group_reserve_read_pipe";
}
bool isWorkGroupReserveWritePipe(StringRef name) {
  return name == "__work_group_reserve_write_pipe";
}
// The barrier names are mangled once: these predicates run on every call
// site the passes inspect.
bool isWorkGroupBarrier(StringRef name) {
  // Whole mangled names are compared here, unlike in isMangleOf. A function called "barrier" with
  // other parameter codes is therefore not taken for a barrier. The same holds for the sub-group
  // and device barriers.
  static const std::string barrier = mangledBarrier();
  static const std::string noScope = mangledWGBarrier(BarrierType::NoScope);
  static const std::string withScope = mangledWGBarrier(BarrierType::WithScope);
  return name == barrier || name == noScope || name == withScope;
}
bool isSubGroupBarrier(StringRef name) {
  static const std::string noScope = mangledSGBarrier(BarrierType::NoScope);
  static const std::string withScope = mangledSGBarrier(BarrierType::WithScope);
  return name == noScope || name == withScope;
}
bool isDeviceBarrier(StringRef name) {
  static const std::string barrier = mangledDeviceBarrier();
  static const std::string withScope = mangledDeviceBarrierWithScope();
  return name == barrier || name == withScope;
}
bool hasWorkGroupFinalizePrefix(StringRef name) {
  // In a mangled name the prefix sits behind "_Z" and the length, so the base name has to be
  // extracted before its start can be tested.
  return NameMangleAPI::isMangledName(name) &&
         NameMangleAPI::stripName(name).starts_with(
             NAME_FINALIZE_WG_FUNCTION_PREFIX);
}

bool isGlobalCtorDtor(Function *F) {
  StringRef name = F->getName();
  return name == "__pipe_global_ctor" || name == "__pipe_global_dtor";
}

// Also true for any function that carries the "not-ocl-sycl" attribute, whatever its name. `F` is
// dereferenced without a test and must not be null.
bool isGlobalCtorDtorOrCPPFunc(Function *F) {
  return isGlobalCtorDtor(F) || F->hasFnAttribute("not-ocl-sycl");
}

//===----------------------------------------------------------------------===//
// Work-group collectives
//===----------------------------------------------------------------------===//

bool isWorkGroupAll(StringRef name) {
  return isMangleOf(name, "work_group_all");
}

// The first member tells whether the name is a broadcast at all, the second whether it is the form
// with leading underscores. {false, true} is never returned.
std::pair<bool, bool> isWorkGroupBroadCast(StringRef name) {
  if (isMangleOf(name, "__work_group_broadcast"))
    return {true, true};
  return {isMangleOf(name, "work_group_broadcast"), false};
}

bool isWorkGroupReduceBitwiseAnd(StringRef name) {
  return isMangleOf(name, "work_group_reduce_bitwise_and");
}
bool isWorkGroupReduceBitwiseXor(StringRef name) {
  return isMangleOf(name, "work_group_reduce_bitwise_xor");
}
bool isWorkGroupReduceLogicalAnd(StringRef name) {
  return isMangleOf(name, "work_group_reduce_logical_and");
}
bool isWorkGroupReduceLogicalOr(StringRef name) {
  return isMangleOf(name, "work_group_reduce_logical_or");
}
bool isWorkGroupScanExclusiveBitwiseAnd(StringRef name) {
  return isMangleOf(name, "work_group_scan_exclusive_bitwise_and");
}
bool isWorkGroupScanInclusiveBitwiseAnd(StringRef name) {
  return isMangleOf(name, "work_group_scan_inclusive_bitwise_and");
}
bool isWorkGroupMin(StringRef name) {
  // Covers the reduction and both scans of the operation, whereas the bitwise and logical
  // predicates above each name a single collective. isWorkGroupMax and isWorkGroupMul are built
  // alike.
  return isMangleOf(name, "work_group_reduce_min") ||
         isMangleOf(name, "work_group_scan_exclusive_min") ||
         isMangleOf(name, "work_group_scan_inclusive_min");
}
bool isWorkGroupMax(StringRef name) {
  return isMangleOf(name, "work_group_reduce_max") ||
         isMangleOf(name, "work_group_scan_exclusive_max") ||
         isMangleOf(name, "work_group_scan_inclusive_max");
}
bool isWorkGroupMul(StringRef name) {
  return isMangleOf(name, "work_group_reduce_mul") ||
         isMangleOf(name, "work_group_scan_exclusive_mul") ||
         isMangleOf(name, "work_group_scan_inclusive_mul");
}

bool isWorkGroupScan(StringRef name) {
  if (!NameMangleAPI::isMangledName(name))
    return false;
  StringRef base = NameMangleAPI::stripName(name);
  // The second prefix is tried only when the first was not there, and a match removes it from
  // `base`. "work_group_scan_inclusive_add" leaves "add"; the remainder must be exactly an
  // operation, so "add_x" would fail.
  if (!base.consume_front("work_group_scan_exclusive_") &&
      !base.consume_front("work_group_scan_inclusive_"))
    return false;
  return isWorkGroupArithmeticOp(base);
}

bool isWorkGroupBuiltinUniform(StringRef name) {
  if (!NameMangleAPI::isMangledName(name))
    return false;
  StringRef base = NameMangleAPI::stripName(name);
  if (base == "work_group_all" || base == "work_group_any" ||
      base == "work_group_broadcast" || base == "__work_group_broadcast")
    return true;
  // consume_front has to run first: it shortens `base` to the operation that the second test
  // reads. "work_group_reduce_max" leaves "max" and is accepted.
  return base.consume_front("work_group_reduce_") && isWorkGroupReduceOp(base);
}

bool isWorkGroupUniform(StringRef name) {
  // Wider than isWorkGroupBuiltinUniform: it adds sub-group queries and the identity function,
  // which isWorkGroupBuiltin does not count as work-group collectives.
  return isWorkGroupBuiltinUniform(name) ||
         isMangleOf(name, "get_max_sub_group_size") ||
         isMangleOf(name, "get_num_sub_groups") ||
         isMangleOf(name, "get_enqueued_num_sub_groups") ||
         isMangleOf(name, "work_group_identity");
}

bool isWorkGroupBuiltinDivergent(StringRef name) {
  // The scan test only compares strings and runs first; the sort test may need demangling and
  // regular expressions.
  return isWorkGroupScan(name) || isWorkGroupSort(name);
}

bool isWorkGroupBuiltin(StringRef name) {
  // Scans and uniform collectives must be mangled to be recognised, while sorts are also accepted
  // under their plain names.
  return isWorkGroupBuiltinUniform(name) || isWorkGroupBuiltinDivergent(name);
}

//===----------------------------------------------------------------------===//
// Work-group sorts
//===----------------------------------------------------------------------===//

bool isWorkGroupSortBuitinByRegex(StringRef name, StringRef prefix) {
  return matchSortPattern(name, prefix, false);
}
bool isWorkGroupKeyValueSortBuitinByRegex(StringRef name, StringRef prefix) {
  return matchSortPattern(name, prefix, true);
}
bool isWorkGroupJointSort(StringRef name) {
  return isWorkGroupSortBuitinByRegex(name, JointSortAscending) ||
         isWorkGroupSortBuitinByRegex(name, JointSortDescending);
}
bool isWorkGroupKeyValueJointSort(StringRef name) {
  return isWorkGroupKeyValueSortBuitinByRegex(name, JointSortAscending) ||
         isWorkGroupKeyValueSortBuitinByRegex(name, JointSortDescending);
}
bool isWorkGroupPrivateCloseSort(StringRef name) {
  return isWorkGroupSortBuitinByRegex(name, PrivateCloseSortAscending) ||
         isWorkGroupSortBuitinByRegex(name, PrivateCloseSortDescending);
}
bool isWorkGroupPrivateSpreadSort(StringRef name) {
  return isWorkGroupSortBuitinByRegex(name, PrivateSpreadSortAscending) ||
         isWorkGroupSortBuitinByRegex(name, PrivateSpreadSortDescending);
}
bool isWorkGroupKeyValuePrivateCloseSort(StringRef name) {
  return isWorkGroupKeyValueSortBuitinByRegex(name,
                                              PrivateCloseSortAscending) ||
         isWorkGroupKeyValueSortBuitinByRegex(name, PrivateCloseSortDescending);
}
bool isWorkGroupKeyValuePrivateSpreadSort(StringRef name) {
  return isWorkGroupKeyValueSortBuitinByRegex(name,
                                              PrivateSpreadSortAscending) ||
         isWorkGroupKeyValueSortBuitinByRegex(name,
                                              PrivateSpreadSortDescending);
}
bool isWorkGroupPrivateSort(StringRef name) {
  return isWorkGroupPrivateCloseSort(name) || isWorkGroupPrivateSpreadSort(name);
}
bool isWorkGroupKeyValuePrivateSort(StringRef name) {
  return isWorkGroupKeyValuePrivateSpreadSort(name) ||
         isWorkGroupKeyValuePrivateCloseSort(name);
}
bool isWorkGroupKeyOnlySort(StringRef name) {
  // In BuiltinVectInfo.cpp this decides how many leading parameters vary per lane: one, the keys,
  // when it is true, and otherwise two, the keys and the values.
  return isWorkGroupPrivateSort(name) || isWorkGroupJointSort(name);
}
bool isWorkGroupKeyValueSort(StringRef name) {
  return isWorkGroupKeyValuePrivateSort(name) ||
         isWorkGroupKeyValueJointSort(name);
}
bool isWorkGroupSort(StringRef name) {
  // A name that is no sort is tried against all twelve patterns, six prefixes in two forms, before
  // false is returned. The early exit in matchSortPattern keeps this cheap for mangled names.
  return isWorkGroupKeyOnlySort(name) || isWorkGroupKeyValueSort(name);
}

//===----------------------------------------------------------------------===//
// Pipes and asynchronous copies
//===----------------------------------------------------------------------===//

PipeKind getPipeKind(StringRef name) {
  // The name is consumed from left to right: scope, reserve or commit, direction, "pipe", packet
  // suffix. "__work_group_reserve_read_pipe" gives WorkGroup, Read, Reserve, and "__read_pipe_2"
  // gives WorkItem, Read, ReadWrite2. Op is None when the name is no pipe built-in; Scope and
  // Access may have been set by then, so Op has to be checked before they are used.
  PipeKind kind{PipeScope::WorkItem, PipeAccess::Read, PipeOp::None};
  StringRef rest = name;
  if (!rest.consume_front("__"))
    return kind;
  if (rest.consume_front("sub_group_"))
    kind.Scope = PipeScope::SubGroup;
  else if (rest.consume_front("work_group_"))
    kind.Scope = PipeScope::WorkGroup;

  if (rest.consume_front("commit_"))
    kind.Op = PipeOp::Commit;
  else if (rest.consume_front("reserve_"))
    kind.Op = PipeOp::Reserve;

  if (rest.consume_front("write_")) {
    kind.Access = PipeAccess::Write;
  } else if (!rest.consume_front("read_")) {
    // Op may already be Commit or Reserve from an earlier piece, as in "__commit_other", and must
    // be cleared so that the name does not pass for a pipe built-in.
    kind.Op = PipeOp::None;
    return kind;
  }
  if (!rest.consume_front("pipe")) {
    kind.Op = PipeOp::None;
    return kind;
  }
  // A reserve or commit is complete at "pipe": no packet suffix is needed, and whatever follows is
  // ignored.
  if (kind.Op == PipeOp::Reserve || kind.Op == PipeOp::Commit)
    return kind;
  // A plain read or write needs "_2" or "_4"; further text after it is accepted. Without either
  // suffix Op stays None, so "__read_pipe" alone is not recognised.
  if (rest.starts_with("_2"))
    kind.Op = PipeOp::ReadWrite2;
  else if (rest.starts_with("_4"))
    kind.Op = PipeOp::ReadWrite4;
  return kind;
}

bool isWorkItemPipeBuiltin(StringRef name) {
  PipeKind kind = getPipeKind(name);
  return kind.Op != PipeOp::None && kind.Scope == PipeScope::WorkItem;
}

bool isWorkGroupAsyncOrPipeBuiltin(StringRef name, const Module &M) {
  if (isAsyncWorkGroupCopy(name) || isAsyncWorkGroupStridedCopy(name))
    return true;
  // The asynchronous copies count in every module, but the pipe names count only when the module
  // has OpenCL 2.0 support. In an older module the same names yield false.
  if (!hasOcl20Support(M))
    return false;
  return name == "__work_group_reserve_read_pipe" ||
         name == "__work_group_commit_read_pipe" ||
         name == "__work_group_reserve_write_pipe" ||
         name == "__work_group_commit_write_pipe";
}

//===----------------------------------------------------------------------===//
// Derived built-in names
//===----------------------------------------------------------------------===//

std::string appendWorkGroupFinalizePrefix(StringRef name) {
  // Puts the prefix in front of the base name and keeps the parameters. The result is empty when
  // the name does not demangle, in contrast to removeWorkGroupFinalizePrefix, which falls back to
  // its input.
  return demangleEditMangle(name, [](FunctionDescriptor &fd) {
    fd.name = (NAME_FINALIZE_WG_FUNCTION_PREFIX + fd.name).str();
    return true;
  });
}

std::string removeWorkGroupFinalizePrefix(StringRef name) {
  if (!hasWorkGroupFinalizePrefix(name))
    return name.str();
  std::string result = demangleEditMangle(name, [](FunctionDescriptor &fd) {
    fd.name.erase(0, NAME_FINALIZE_WG_FUNCTION_PREFIX.size());
    // Nothing but the prefix: no built-in name would remain.
    return !fd.name.empty();
  });
  // An empty result means that the edit was refused or the name did not demangle; the caller then
  // gets its own name back and never an empty one.
  return result.empty() ? name.str() : result;
}

std::string getWorkGroupIdentityFinalize(StringRef name) {
  return demangleEditMangle(name, [](FunctionDescriptor &fd) {
    // The identity function is typed by the first parameter alone. A broadcast over a value and
    // its ids keeps just the value's type, and a name without parameters has no such type, so the
    // result is empty.
    if (fd.parameters.empty())
      return false;
    fd.parameters.resize(1);
    fd.name = (NAME_FINALIZE_WG_FUNCTION_PREFIX + "work_group_identity").str();
    return true;
  });
}

std::string getWorkGroupSortCopyName(StringRef name, bool beforeSort) {
  // The spread copy is chosen only after a spread sort; before any sort the ordinary copy is used.
  // Testing `beforeSort` first also avoids the pattern matching in that case.
  bool spread = !beforeSort && (isWorkGroupKeyValuePrivateSpreadSort(name) ||
                                isWorkGroupPrivateSpreadSort(name));
  FunctionDescriptor copy;
  copy.name = spread ? NAME_WORK_GROUP_PRIVATE_SPREAD_SORT_COPY.str()
                     : NAME_WORK_GROUP_PRIVATE_SORT_COPY.str();
  FunctionDescriptor sort = NameMangleAPI::demangle(name, false);
  for (const RefParamType &param : sort.parameters) {
    if (const auto *vector = dyn_cast<reflection::VectorType>(param.get())) {
      const auto *element =
          dyn_cast<PrimitiveType>(vector->getElementType().get());
      // A vector of uint is the form of the lane mask that pushWGSortBuiltinVectInfo appends to
      // vector variants, and the copy takes no such mask. A scalar uint and a vector of pointers
      // are both kept.
      if (element && element->getPrimitive() == PRIMITIVE_UINT)
        continue;
    }
    copy.parameters.push_back(param);
  }
  // Two longs and a bool follow the sort's own parameters, in this order. The order is part of the
  // mangled name, so it has to agree with the definition of the copy function.
  copy.parameters.push_back(new PrimitiveType(PRIMITIVE_LONG));
  copy.parameters.push_back(new PrimitiveType(PRIMITIVE_LONG));
  copy.parameters.push_back(new PrimitiveType(PRIMITIVE_BOOL));
  return NameMangleAPI::mangle(copy);
}

//===----------------------------------------------------------------------===//
// Module origin
//===----------------------------------------------------------------------===//

bool isGeneratedFromOCLCPP(const Module &M) {
  const NamedMDNode *source = M.getNamedMetadata("spirv.Source");
  if (!source || source->getNumOperands() == 0)
    return false;
  // Only the first entry of the metadata is read. Missing nodes, empty nodes and operands that are
  // not integer constants all lead to false.
  const MDNode *node = source->getOperand(0);
  if (!node || node->getNumOperands() == 0)
    return false;
  // 4 is OpenCL C++ among the source languages of SPIR-V.
  const auto *language = mdconst::dyn_extract_or_null<ConstantInt>(
      node->getOperand(0));
  return language && language->getValue() == 4;
}

bool isGeneratedFromOMP(const Module &M) {
  if (!isGeneratedFromOCLCPP(M))
    return false;
  // The flag makes the lookup return tables with local linkage too, and the next line rejects
  // those. Only a table visible outside the module marks it as OpenMP code.
  const GlobalVariable *table =
      M.getGlobalVariable("__omp_offloading_entries_table", true);
  return table && !table->hasLocalLinkage();
}

bool generatedFromSPIRV(const Module &M) {
  return M.getNamedMetadata("spirv.Generator") != nullptr;
}

bool hasOcl20Support(const Module &M) {
  // OpenCL C++ counts as 2.0 whatever the version metadata says. A module with no version metadata
  // reads as 120 and so has no 2.0 support.
  return isGeneratedFromOCLCPP(M) || fetchCLVersionFromMetadata(M) >= 200;
}

unsigned fetchCLVersionFromMetadata(const Module &M) {
  // Returned whenever the version is missing, incomplete or not made of integer constants, so
  // callers always get a usable number.
  constexpr unsigned DefaultVersion = 120;
  const NamedMDNode *versions = M.getNamedMetadata("opencl.ocl.version");
  if (!versions || versions->getNumOperands() == 0)
    return DefaultVersion;
  const MDNode *node = versions->getOperand(0);
  if (!node || node->getNumOperands() < 2)
    return DefaultVersion;
  const auto *major = mdconst::dyn_extract_or_null<ConstantInt>(
      node->getOperand(0));
  const auto *minor = mdconst::dyn_extract_or_null<ConstantInt>(
      node->getOperand(1));
  if (!major || !minor)
    return DefaultVersion;
  auto low32 = [](const ConstantInt *value) {
    // Masking to the low 32 bits first lets a constant wider than 64 bits pass through
    // getZExtValue, which asserts on values that need more.
    return static_cast<uint32_t>(value->getValue().getLoBits(32).getZExtValue());
  };
  // Major and minor become one comparable number: {2, 0} gives 200 and {1, 2} gives 120.
  return low32(major) * 100 + low32(minor) * 10;
}

//===----------------------------------------------------------------------===//
// Helpers
//===----------------------------------------------------------------------===//

std::string AppendWithDimension(const Twine &name, int dim) {
  // With the name "get_base_global_id.", dimension 1 gives "get_base_global_id.1". Any negative
  // dimension stands for one not known at compile time and gives "get_base_global_id.var".
  if (dim >= 0)
    return (name + Twine(dim)).str();
  return (name + "var").str();
}

std::string AppendWithDimension(const Twine &name, const Value *dim) {
  // Stays -1 for a null or non-constant dimension, which selects the "var" suffix. A constant
  // whose low 32 bits are all ones also becomes -1 and ends up there.
  int value = -1;
  if (const auto *constant = dyn_cast_or_null<ConstantInt>(dim))
    value = static_cast<int>(
        static_cast<uint32_t>(constant->getValue().getLoBits(32).getZExtValue()));
  return AppendWithDimension(name, value);
}

bool isImplicitGID(AllocaInst *alloca) {
  static const std::array<StringLiteral, 3> names = {
      StringLiteral("__ocl_dbg_gid0"), StringLiteral("__ocl_dbg_gid1"),
      StringLiteral("__ocl_dbg_gid2")};
  if (!alloca)
    return false;
  StringRef name = alloca->getName();
  // The whole name has to agree, so a variable whose name merely starts with one of these is not
  // taken for an implicit id.
  for (StringRef gid : names)
    if (name == gid)
      return true;
  return false;
}

// Returns whether the call yields a work-item id and for which dimension. The number has a meaning
// only when the first member is true, because every rejection also carries 0.
std::pair<bool, unsigned> isTIDGenerator(const CallInst *call) {
  if (!call)
    return {false, 0};
  // Null unless the callee is a function called directly with its own type.
  const Function *callee = call->getCalledFunction();
  if (!callee)
    return {false, 0};
  StringRef name = callee->getName();
  // The sub-group local id has no dimension argument, so 0 is reported. It has to be handled
  // before the argument checks below, which would reject it.
  if (isGetSubGroupLocalId(name))
    return {true, 0};
  if (!isGetGlobalId(name) && !isGetLocalId(name))
    return {false, 0};
  // The name alone does not prove that an argument was passed, and reading operand 0 of a call
  // without arguments would be invalid.
  if (call->arg_size() == 0)
    return {false, 0};
  const auto *dim = dyn_cast<ConstantInt>(call->getArgOperand(0));
  // A dimension that is not constant makes the call count as no id generator, since the dimension
  // could not be reported. A constant one is passed on without a range check, so a caller that
  // indexes with it must check it.
  if (!dim)
    return {false, 0};
  return {true, static_cast<unsigned>(
                    dim->getValue().getLoBits(32).getZExtValue())};
}

StringRef stripStructNameTrailingDigits(StringRef name) {
  size_t dot = name.rfind('.');
  if (dot == StringRef::npos)
    return name;
  StringRef suffix = name.substr(dot + 1);
  // "struct.pair.12" becomes "struct.pair", while "struct.pair" is kept because "pair" is not
  // numeric. Only the last suffix goes: "struct.pair.1.2" becomes "struct.pair.1". The test also
  // holds for an empty suffix, so a trailing dot is removed.
  if (!all_of(suffix, isDigit))
    return name;
  return name.take_front(dot);
}

Type *getArrayElementType(const ArrayType *type) {
  // Descends through nested arrays to the first type that is not an array: [4 x [8 x i32]] gives
  // i32. Structures and vectors end the descent and are returned whole.
  Type *element = type->getElementType();
  while (auto *array = dyn_cast<ArrayType>(element))
    element = array->getElementType();
  return element;
}

reflection::TypePrimitiveEnum getPrimitiveTypeOfString(StringRef name) {
  using namespace reflection;
  // The names are the element codes listed in SortElementTypes, so a code added there needs a case
  // here as well. Any other text, including an empty string, gives PRIMITIVE_NONE, which callers
  // have to expect.
  return StringSwitch<TypePrimitiveEnum>(name)
      .Case("i8", PRIMITIVE_CHAR)
      .Case("u8", PRIMITIVE_UCHAR)
      .Case("i16", PRIMITIVE_SHORT)
      .Case("u16", PRIMITIVE_USHORT)
      .Case("i32", PRIMITIVE_INT)
      .Case("u32", PRIMITIVE_UINT)
      .Case("i64", PRIMITIVE_LONG)
      .Case("u64", PRIMITIVE_ULONG)
      .Case("f16", PRIMITIVE_HALF)
      .Case("f32", PRIMITIVE_FLOAT)
      .Case("f64", PRIMITIVE_DOUBLE)
      .Default(PRIMITIVE_NONE);
}

} // namespace CompilationUtils
} // namespace llvm
