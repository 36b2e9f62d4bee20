//===- Zemyx_DebugPass.h - Address-space dereferences in debug info -*- C++ -*-===//
//
// Modules that come through SPIR describe pointer variables with debug
// expressions that dereference them in a given address space ("DW_OP_constu
// AS, DW_OP_swap, DW_OP_xderef"). On this target every such dereference that
// names the address space the value already lives in, or one the target
// reaches by a no-op cast, is a plain dereference; the pass drops those
// sequences so that debuggers read the variables.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_ZEMYX_DEBUGPASS_H
#define ZEMYX_VPO_ZEMYX_DEBUGPASS_H

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class DIGlobalVariableExpression;
class Function;
class GlobalVariable;
class TargetMachine;

/// Removes the address-space dereference sequences of one module.
class ZemyxDebugRemoveXDeref {
public:
  /// `TM` may be null: nothing is removed then.
  explicit ZemyxDebugRemoveXDeref(const TargetMachine *TM) : m_TM(TM) {}

  /// Globals first (those the compile units list without a global too),
  /// then functions, in module order; only for modules with
  /// "opencl.spir.version" while "enable-zemyx-debug-remove-xderef" is on.
  bool run(Module &M);
  bool run(GlobalVariable &GV);
  bool run(Function &F);

private:
  bool run(GlobalVariable &GV,
           SmallPtrSetImpl<const DIGlobalVariableExpression *> &Done);
  /// Rewrites `GVE` unless it is in `Done`, and records it there.
  bool rewrite(DIGlobalVariableExpression &GVE,
               SmallPtrSetImpl<const DIGlobalVariableExpression *> &Done);

  const TargetMachine *m_TM;
};

/// Runs ZemyxDebugRemoveXDeref; reports every analysis preserved.
class Zemyx_DebugPass : public PassInfoMixin<Zemyx_DebugPass> {
public:
  explicit Zemyx_DebugPass(const TargetMachine *TM = nullptr) : m_TM(TM) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  const TargetMachine *m_TM;
};

} // namespace llvm

#endif // ZEMYX_VPO_ZEMYX_DEBUGPASS_H
