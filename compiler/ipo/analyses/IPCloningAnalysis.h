//===- IPCloningAnalysis.h - Calls better cloned than inlined ---*- C++ -*-===//
//
// Whether a call's callee is a better candidate for a copy specialised to
// the values the call passes than for inlining: the call merges values in
// PHI nodes for some arguments, and the callee uses the matching formals in
// ways that would fold once they are constants (loop tests, loads through an
// address computed from the formal).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANALYSES_IPCLONINGANALYSIS_H
#define ZEMYX_IPO_ANALYSES_IPCLONINGANALYSIS_H

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class Argument;
class CallBase;
class Function;
class GetElementPtrInst;
class LoopInfo;
class Value;

namespace llvm_cloning_analysis {

/// CB is a direct call some of whose PHI arguments the callee would fold
/// after specialisation. `LI` is the callee's loop information.
bool isCallCandidateForSpecialization(CallBase &CB, LoopInfo *LI);

/// The PHI actuals of CB worth specialising F for; false when there are
/// none, too many, or they lie in different blocks.
bool collectPHIsForSpecialization(Function &F, CallBase &CB, SmallPtrSet<Value *, 8> &PHIs);

/// An integer formal, or a formal pointing to an array whose actual PHI
/// merges an address computation.
bool isConstantArgWorthyForSpecializationClone(Argument *A, Value *Actual);

/// The first incoming value of the PHI V, in the order of its blocks, that
/// is a GetElementPtr instruction; null when none is, or V is no PHI.
GetElementPtrInst *getAnyGEPAsIncomingValueForPhi(Value *V);

/// Removes from PHIs the actuals whose integer formal would fold nothing;
/// true when some remain.
bool applyHeuristicsForSpecialization(Function &F, CallBase &CB, SmallPtrSet<Value *, 8> &PHIs,
                                      LoopInfo *LI);

/// Collects the values that would become constant if V were one and tells
/// whether one of them feeds a loop test or a nested load in a loop; with
/// `FollowChains` and `TestIfSwitch`, also whether one feeds a conditional
/// test or a switch, counted into `IfCount` and `SwitchCount` when given.
/// `F` is not consulted.
bool findPotentialConstsAndApplyHeuristics(Function &F, Value *V, LoopInfo *LI, bool FollowChains,
                                           bool TestIfSwitch, unsigned *IfCount,
                                           unsigned *SwitchCount);

} // namespace llvm_cloning_analysis

/// "print<ip-cloning-candidates>": the answer for every direct call to a
/// defined function.
class IPCloningCandidatesPrinterPass : public PassInfoMixin<IPCloningCandidatesPrinterPass> {
public:
  explicit IPCloningCandidatesPrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_IPCLONINGANALYSIS_H
