//===- Zemyx_DebugPass.cpp - Address-space dereferences in debug info -----===//

#include "Zemyx_DebugPass.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/DebugProgramInstruction.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Target/TargetMachine.h"

using namespace llvm;

static cl::opt<bool> EnableRemoveXDeref(
    "enable-zemyx-debug-remove-xderef", cl::init(true), cl::ReallyHidden,
    cl::desc("Drop address-space dereferences of debug expressions that "
             "this target reads as plain dereferences"));

namespace {

/// One DWARF operation: the opcode, then its arguments.
using Operation = SmallVector<uint64_t, 3>;

void append(SmallVectorImpl<Operation> &Operations, const DIExpression &Expr) {
  for (DIExpression::ExprOperand Op : Expr.expr_ops()) {
    Operation &Words = Operations.emplace_back();
    Words.push_back(Op.getOp());
    for (unsigned I = 0, E = Op.getSize() - 1; I != E; ++I)
      Words.push_back(Op.getArg(I));
  }
}

DIExpression *create(LLVMContext &Context, ArrayRef<Operation> Operations) {
  SmallVector<uint64_t, 8> Words;
  for (const Operation &Op : Operations)
    Words.append(Op.begin(), Op.end());
  return DIExpression::get(Context, Words);
}

bool isXDerefAt(ArrayRef<Operation> Operations, size_t I) {
  return Operations[I].size() == 2 && Operations[I][0] == dwarf::DW_OP_constu &&
         Operations[I + 1].size() == 1 &&
         Operations[I + 1][0] == dwarf::DW_OP_swap &&
         Operations[I + 2].size() == 1 &&
         Operations[I + 2][0] == dwarf::DW_OP_xderef;
}

/// Erases every "constu S, swap, xderef" whose S is the current address
/// space `AS` or one `TM` reaches from it by a no-op cast; each erased
/// sequence moves the value into S. The operation that moves into an erased
/// position is not looked at again.
bool maybeRemoveXDeref(SmallVectorImpl<Operation> &Operations, unsigned AS,
                       const TargetMachine &TM) {
  bool Changed = false;
  for (size_t I = 0; I + 3 <= Operations.size(); ++I) {
    if (!isXDerefAt(Operations, I))
      continue;
    const uint64_t Named = Operations[I][1];
    if (Named > UINT32_MAX)
      continue;
    const unsigned S = static_cast<unsigned>(Named);
    if (S != AS && !TM.isNoopAddrSpaceCast(AS, S))
      continue;
    Operations.erase(Operations.begin() + I, Operations.begin() + I + 3);
    AS = S;
    Changed = true;
  }
  return Changed;
}

/// The rewritten expression, or null when nothing was removed. Expressions
/// of fewer than four words, and malformed ones, stay as they are.
DIExpression *withoutXDeref(const DIExpression *Expr, unsigned AS,
                            const TargetMachine &TM) {
  if (!Expr || Expr->getNumElements() < 4 || !Expr->isValid())
    return nullptr;
  SmallVector<Operation, 8> Operations;
  append(Operations, *Expr);
  if (!maybeRemoveXDeref(Operations, AS, TM))
    return nullptr;
  return create(Expr->getContext(), Operations);
}

} // namespace

bool ZemyxDebugRemoveXDeref::run(Module &M) {
  if (!EnableRemoveXDeref || !m_TM ||
      !M.getNamedMetadata("opencl.spir.version"))
    return false;
  bool Changed = false;
  SmallPtrSet<const DIGlobalVariableExpression *, 16> Done;
  for (GlobalVariable &GV : M.globals())
    Changed |= run(GV, Done);
  // A variable whose global the kernel passes replaced (a kernel's local
  // variable moved into the work-group's local buffer) is left in its
  // compile unit's list only.
  for (DICompileUnit *CU : M.debug_compile_units()) {
    SmallVector<DIGlobalVariableExpression *, 8> Listed(
        CU->getGlobalVariables().begin(), CU->getGlobalVariables().end());
    for (DIGlobalVariableExpression *GVE : Listed)
      if (GVE)
        Changed |= rewrite(*GVE, Done);
  }
  for (Function &F : M)
    Changed |= run(F);
  return Changed;
}

bool ZemyxDebugRemoveXDeref::run(GlobalVariable &GV) {
  SmallPtrSet<const DIGlobalVariableExpression *, 16> Done;
  return run(GV, Done);
}

bool ZemyxDebugRemoveXDeref::run(
    GlobalVariable &GV, SmallPtrSetImpl<const DIGlobalVariableExpression *> &Done) {
  if (!m_TM)
    return false;
  SmallVector<DIGlobalVariableExpression *, 1> Expressions;
  GV.getDebugInfo(Expressions);
  bool Changed = false;
  for (DIGlobalVariableExpression *GVE : Expressions)
    Changed |= rewrite(*GVE, Done);
  return Changed;
}

bool ZemyxDebugRemoveXDeref::rewrite(
    DIGlobalVariableExpression &GVE,
    SmallPtrSetImpl<const DIGlobalVariableExpression *> &Done) {
  // Each expression once: a second look could take a sequence the first
  // one left.
  if (!Done.insert(&GVE).second)
    return false;
  DIExpression *NewExpr = withoutXDeref(GVE.getExpression(), 0, *m_TM);
  if (!NewExpr)
    return false;
  // An equal node that exists already takes this one's place.
  if (auto *Same = DIGlobalVariableExpression::getIfExists(
          GVE.getContext(), GVE.getVariable(), NewExpr))
    Done.insert(Same);
  // In place, so that the compile unit's list of globals sees the new
  // expression too.
  GVE.replaceOperandWith(1, NewExpr);
  return true;
}

bool ZemyxDebugRemoveXDeref::run(Function &F) {
  if (!m_TM || !F.getSubprogram())
    return false;
  bool Changed = false;
  for (BasicBlock &BB : F)
    for (Instruction &I : BB)
      for (DbgVariableRecord &Record : filterDbgVars(I.getDbgRecordRange())) {
        unsigned AS = 0;
        if (!Record.hasArgList())
          if (Value *Location = Record.getVariableLocationOp(0))
            if (auto *PtrTy = dyn_cast<PointerType>(Location->getType()))
              AS = PtrTy->getAddressSpace();
        if (DIExpression *NewExpr =
                withoutXDeref(Record.getExpression(), AS, *m_TM)) {
          Record.setExpression(NewExpr);
          Changed = true;
        }
      }
  return Changed;
}

PreservedAnalyses Zemyx_DebugPass::run(Module &M, ModuleAnalysisManager &) {
  ZemyxDebugRemoveXDeref(m_TM).run(M);
  return PreservedAnalyses::all();
}
