//===- RuntimeService.cpp - What a called built-in is ---------------------===//

#include "Utils/RuntimeService.h"
#include "Utils/BuiltinNameMatch.h"
#include "Utils/CompilationUtils.h"
#include "Utils/FunctionDescriptor.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

namespace llvm {

namespace {

// Classifies a called function from its name, sometimes with the help of the function the built-in
// modules hold under that name. The small tests match plain or stripped names against tables or
// name predicates. hasNoSideEffect and isSafeToSpeculativeExecute chain those tests with the
// module lookup, and the order of their steps decides the result. Names that no module knows are
// refused unless a test ahead of the lookup has accepted them.
constexpr StringLiteral SafeIntrinsics[] = {
    "llvm.assume",      "llvm.dbg.value",   "llvm.dbg.label",
    "llvm.dbg.declare", "llvm.dbg.address", "llvm.var.annotation"};

// Searched for as substrings, so mangled names such as "_Z13sub_group_alli" match without being
// stripped, and a short entry also covers every longer name containing it.
constexpr StringLiteral MaskedSubGroupNames[] = {
    "zemyx_sub_group_ballot",
    "sub_group_all",
    "sub_group_any",
    "sub_group_broadcast",
    "sub_group_reduce_add",
    "sub_group_reduce_min",
    "sub_group_reduce_max",
    "sub_group_scan_exclusive_add",
    "sub_group_scan_exclusive_min",
    "sub_group_scan_exclusive_max",
    "sub_group_scan_inclusive_add",
    "sub_group_scan_inclusive_min",
    "sub_group_scan_inclusive_max",
    "zemyx_sub_group_shuffle_up",
    "zemyx_sub_group_shuffle_down",
    "zemyx_sub_group_shuffle_xor",
    "zemyx_sub_group_shuffle",
    "zemyx_sub_group_block_read",
    "zemyx_sub_group_block_write"};

constexpr StringLiteral ImageDescNames[] = {
    "get_image_width", "get_image_height", "get_image_depth", "get_image_dim",
    "get_image_channel_data_type"};

bool isPureFunction(const Function *F) {
  // Both attributes are needed: a function that touches no memory could still unwind.
  return F->doesNotAccessMemory() && F->hasFnAttribute(Attribute::NoUnwind);
}

} // namespace

Function *RuntimeService::findFunctionInBuiltinModules(StringRef Name) const {
  for (Module *module : m_builtinModules)
    if (Function *F = module->getFunction(Name))
      return F;
  return nullptr;
}

bool RuntimeService::isWorkItemBuiltin(StringRef Name) const {
  using namespace CompilationUtils;
  return isGetGlobalId(Name) || isGetLocalId(Name) || isGetLocalSize(Name) ||
         isGetGlobalSize(Name) || isGetGroupId(Name) || isGetWorkDim(Name) ||
         isGlobalOffset(Name) || isGetNumGroups(Name) ||
         Name == nameGetBaseGID() || isGetSubGroupId(Name) ||
         isGetSubGroupLocalId(Name) || isGetSubGroupSize(Name) ||
         isGetMaxSubGroupSize(Name) || isGetNumSubGroups(Name) ||
         isGetEnqueuedLocalSize(Name) || isGetEnqueuedNumSubGroups(Name);
}

bool RuntimeService::isSafeLLVMIntrinsic(StringRef Name) const {
  for (StringRef intrinsic : SafeIntrinsics)
    if (Name == intrinsic)
      return true;
  return false;
}

bool RuntimeService::isSyncWithNoSideEffect(StringRef Name) const {
  if (CompilationUtils::isWorkGroupBarrier(Name) ||
      CompilationUtils::isSubGroupBarrier(Name) ||
      CompilationUtils::isWaitGroupEvents(Name))
    return true;
  // The fences are recognised in mangled form only; a plain "mem_fence" answers false.
  if (!NameMangleAPI::isMangledName(Name))
    return false;
  StringRef base = NameMangleAPI::stripName(Name);
  return base == "mem_fence" || base == "read_mem_fence" ||
         base == "write_mem_fence";
}

bool RuntimeService::isImageDescBuiltin(StringRef Name) const {
  if (!NameMangleAPI::isMangledName(Name))
    return false;
  StringRef base = NameMangleAPI::stripName(Name);
  for (StringRef imageQuery : ImageDescNames)
    if (base == imageQuery)
      return true;
  return false;
}

bool RuntimeService::needsVPlanStyleMask(StringRef Name) const {
  for (StringRef collective : MaskedSubGroupNames)
    if (Name.contains(collective))
      return true;
  return false;
}

bool RuntimeService::hasNoSideEffect(StringRef Name) const {
  // Decided before the lookup, so these names pass even when no module is set.
  if (isWorkItemBuiltin(Name) || isSafeLLVMIntrinsic(Name))
    return true;
  if (Name.contains("fake.extract.element") ||
      Name.contains("fake.insert.element"))
    return true;
  // Only names that carry the marker can pass the demangled test, so the
  // demangler runs for them alone.
  if (Name.contains("__retbyvector_")) {
    reflection::FunctionDescriptor fd = NameMangleAPI::demangle(Name);
    if (!fd.isNull() && StringRef(fd.name).contains("__retbyvector_"))
      return true;
  }
  // From here on the name must exist in a module; an unknown function is assumed to have side
  // effects.
  Function *F = findFunctionInBuiltinModules(Name);
  if (!F)
    return false;
  // Accepted by name, whatever attributes the function carries.
  if (isSyncWithNoSideEffect(Name) || isImageDescBuiltin(Name))
    return true;
  // Has to stay ahead of the purity test, or a collective declared without memory access would be
  // reported as free of side effects.
  if (needsVPlanStyleMask(Name))
    return false;
  if (isPureFunction(F))
    return true;
  // The 10 is the length of names such as "ndrange_1D", so the prefix covers the variants of that
  // length whatever their parameters.
  return Name.starts_with("_Z10ndrange_");
}

bool RuntimeService::isAtomicBuiltin(StringRef Name) const {
  // An atomic-looking name that the modules lack answers false.
  return findFunctionInBuiltinModules(Name) &&
         CompilationUtils::isAtomicBuiltin(Name);
}

bool RuntimeService::isScalarMinMaxBuiltin(StringRef Name, bool &isMin,
                                           bool &isSigned) const {
  if (!NameMangleAPI::isMangledName(Name))
    return false;
  StringRef base = NameMangleAPI::stripName(Name);
  if (base.size() != 3 || (base != "min" && base != "max")) {
    // Any other mangled name clears isMin but leaves isSigned alone, so isSigned means something
    // only after a true answer.
    isMin = false;
    return false;
  }
  // A min or max without a readable first parameter ("_Z3minv", a damaged
  // name) answers false and leaves both outputs as they were.
  reflection::FunctionDescriptor fd = NameMangleAPI::demangle(Name);
  if (fd.isNull() || fd.parameters.empty())
    return false;
  const auto *primitive =
      dyn_cast<reflection::PrimitiveType>(fd.parameters.front().get());
  if (primitive && primitive->getPrimitive() == reflection::PRIMITIVE_VOID)
    return false;
  // Written before the type is judged: a min over vectors sets isMin and still answers false.
  isMin = base == "min";
  if (!primitive)
    return false;
  reflection::TypePrimitiveEnum kind = primitive->getPrimitive();
  // Only the first parameter is examined. "_Z3maxii" gives isMin false, isSigned true and answers
  // true; "_Z3minff" gives isMin true, isSigned false and answers false.
  isSigned = kind == reflection::PRIMITIVE_INT ||
             kind == reflection::PRIMITIVE_LONG;
  return kind == reflection::PRIMITIVE_UINT ||
         kind == reflection::PRIMITIVE_INT ||
         kind == reflection::PRIMITIVE_ULONG ||
         kind == reflection::PRIMITIVE_LONG;
}

// Stricter than hasNoSideEffect: barriers and fences get no exception by name and pass only when
// their function carries both attributes.
bool RuntimeService::isSafeToSpeculativeExecute(StringRef Name) const {
  if (isWorkItemBuiltin(Name))
    return true;
  Function *F = findFunctionInBuiltinModules(Name);
  if (!F)
    return false;
  if (isImageDescBuiltin(Name))
    return true;
  return isPureFunction(F);
}

} // namespace llvm
