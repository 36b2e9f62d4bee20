//===- InferArgumentAliasPass.cpp - noalias for lone pointer arguments ----===//

#include "InferArgumentAliasPass.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <array>

using namespace llvm;

namespace {

bool holdsPointer(Type *T) {
  if (T->isPtrOrPtrVectorTy())
    return true;
  if (auto *array = dyn_cast<ArrayType>(T))
    return holdsPointer(array->getElementType());
  if (auto *structure = dyn_cast<StructType>(T))
    return any_of(structure->elements(), holdsPointer);
  if (auto *vector = dyn_cast<VectorType>(T))
    return holdsPointer(vector->getElementType());
  return false;
}

bool convertsIntegerToPointer(const Value *V, SmallPtrSetImpl<const Constant *> &Seen) {
  auto *constant = dyn_cast<Constant>(V);
  if (!constant || isa<GlobalValue>(constant) || !Seen.insert(constant).second)
    return false;
  if (auto *expression = dyn_cast<ConstantExpr>(constant);
      expression && expression->getOpcode() == Instruction::IntToPtr)
    return true;
  return any_of(constant->operands(),
                [&](const Use &U) { return convertsIntegerToPointer(U.get(), Seen); });
}

/// A pointer argument may share its bytes with a pointer the code reaches
/// another way: loaded from memory, made from an integer, or kept in a
/// writable global variable.
bool pointersEscapeArguments(Module &M) {
  for (GlobalVariable &global : M.globals())
    if (global.getAddressSpace() == 1 && !global.isConstant())
      return true;
  SmallPtrSet<const Constant *, 16> seen;
  for (Function &F : M) {
    for (Instruction &I : instructions(F)) {
      if (isa<IntToPtrInst>(I))
        return true;
      if ((isa<LoadInst, AtomicRMWInst>(I) && holdsPointer(I.getType())) ||
          (isa<AtomicCmpXchgInst>(I) &&
           holdsPointer(cast<AtomicCmpXchgInst>(I).getNewValOperand()->getType())))
        return true;
      for (const Use &operand : I.operands())
        if (convertsIntegerToPointer(operand.get(), seen))
          return true;
    }
  }
  return false;
}

/// The group of a pointer argument's memory: 0 private, 1 global and
/// constant, 3 local; -1 for others (generic handled by the caller).
int groupOf(unsigned AddressSpace) {
  switch (AddressSpace) {
  case 0:
    return 0;
  case 1:
  case 2:
    return 1;
  case 3:
    return 3;
  default:
    return -1;
  }
}

/// No call of `F` can exist that the module does not show.
bool mayBeCalled(const Module &M, const Function &F) {
  if (CompilationUtils::hasOcl20Support(M))
    return true;
  return any_of(F.users(), [](const User *U) { return isa<CallInst>(U); });
}

bool addNoAliasAttrs(Function &F, bool IsKernel, const Module &M) {
  std::array<SmallVector<Argument *, 4>, 4> groups;
  for (Argument &arg : F.args()) {
    auto *type = dyn_cast<PointerType>(arg.getType());
    if (!type)
      continue;
    unsigned space = type->getAddressSpace();
    if (space == 4 && !arg.hasNoAliasAttr())
      return false;
    int group = groupOf(space);
    if (group >= 0)
      groups[group].push_back(&arg);
  }
  bool changed = false;
  for (SmallVector<Argument *, 4> &group : groups) {
    Argument *lone = nullptr;
    unsigned without = 0;
    for (Argument *arg : group)
      if (!arg->hasNoAliasAttr()) {
        lone = arg;
        ++without;
      }
    if (without == 1) {
      lone->addAttr(Attribute::NoAlias);
      changed = true;
    }
  }
  if (!groups[3].empty() && IsKernel && !mayBeCalled(M, F)) {
    for (Argument *arg : groups[3])
      if (!arg->hasNoAliasAttr()) {
        arg->addAttr(Attribute::NoAlias);
        changed = true;
      }
  }
  return changed;
}

} // namespace

bool InferArgumentAliasPass::runImpl(Module &M) {
  if (pointersEscapeArguments(M))
    return false;
  SetVector<Function *> kernels = CompilationUtils::getAllKernels(M);
  LoopUtils::FuncSet roots;
  for (bool workGroup : {true, false}) {
    SetVector<Function *> declarations =
        CompilationUtils::getAllSyncBuiltinsDecls(M, workGroup);
    roots.insert(declarations.begin(), declarations.end());
  }
  LoopUtils::FuncSet synchronising;
  LoopUtils::fillFuncUsersSet(roots, synchronising);
  bool changed = false;
  for (Function &F : M) {
    if (F.isDeclaration() || synchronising.contains(&F) || roots.contains(&F))
      continue;
    changed |= addNoAliasAttrs(F, kernels.contains(&F), M);
  }
  return changed;
}

PreservedAnalyses InferArgumentAliasPass::run(Module &M, ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
