//===- SGBuiltinPass.cpp - Regions around sub-group built-ins -------------===//

#include "SGBuiltinPass.h"

#include "OptimizationDiagInfo.h"
#include "SGSizeAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/BarrierUtils.h"
#include "Utils/SGLaneDivergence.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VectorizerUtils.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace llvm;

/// Marks a bracketed sub-group built-in call for the vector-variant passes.
static constexpr StringLiteral HasVPlanMask = "has-vplan-mask";

namespace {

void reportMissingVariant(CallInst &Call, unsigned Size) {
  Function *Caller = Call.getFunction();
  bool IsKernel = CompilationUtils::getAllKernels(*Caller->getParent()).contains(Caller);
  Caller->getContext().diagnose(OptimizationErrorDiagInfo(
      Twine(IsKernel ? "kernel \"" : "Function \"") + Caller->getName() +
      "\": Unimplemented function(s): " + Call.getCalledFunction()->getName() +
      " with vectorization width " + Twine(Size)));
}

/// Sub-group calls in functions that got no emulation size run as one-lane
/// calls. That is right for code no sub-group kernel reaches, but a function
/// reached through a function pointer (from a kernel the analysis could not
/// follow there) would give one lane's result to a wider sub-group. That
/// holds for a function with an emulation size as well: its emulated forms
/// serve its direct callers, while a call through a pointer still reaches
/// the scalar body. Such calls are refused, naming the function that makes
/// them.
void refuseCallsReachedThroughPointers(const SetVector<Function *> &Callers) {
  for (Function *F : Callers) {
    SmallPtrSet<const Function *, 8> Seen{F};
    SmallVector<const Function *, 8> Work{F};
    bool ThroughPointer = false;
    while (!Work.empty() && !ThroughPointer) {
      const Function *Callee = Work.pop_back_val();
      ThroughPointer = Callee->hasAddressTaken(nullptr, /*IgnoreCallbackUses=*/false,
                                               /*IgnoreAssumeLikeCalls=*/true,
                                               /*IgnoreLLVMUsed=*/true);
      for (const User *U : Callee->users())
        if (const auto *Call = dyn_cast<CallBase>(U);
            Call && Call->getCalledOperand() == Callee && Seen.insert(Call->getFunction()).second)
          Work.push_back(Call->getFunction());
    }
    if (ThroughPointer)
      F->getContext().diagnose(OptimizationErrorDiagInfo(
          "Function \"" + F->getName() +
          "\": sub-group calls in a function reached through a function pointer are not "
          "supported yet"));
  }
}

/// Built-ins that OpenCL lets a part of the sub-group call.
bool isNonUniformFlowCall(StringRef Name) {
  return CompilationUtils::isSubGroupNonUniformFlow(Name) ||
         CompilationUtils::isSubGroupLaneMaskOrElect(Name) ||
         CompilationUtils::isSubGroupBroadcastFirst(Name);
}

/// A call of such a built-in, also under the name of its converged form.
bool isNonUniformFlowCall(const CallBase &Call) {
  const Function *Callee = Call.getCalledFunction();
  return Callee && (isNonUniformFlowCall(Callee->getName()) ||
                    Call.hasFnAttr(CompilationUtils::SubGroupNonUniformCallAttr));
}

/// Defined functions that reach such a built-in, directly or through
/// helpers they call.
SmallPtrSet<const Function *, 8> reachNonUniformCalls(Module &M) {
  SmallPtrSet<const Function *, 8> Reaching;
  SmallVector<const Function *, 8> Work;
  auto addCaller = [&](const CallBase &Call) {
    if (const Function *Caller = Call.getFunction(); Reaching.insert(Caller).second)
      Work.push_back(Caller);
  };
  for (Function &F : M)
    if (F.isDeclaration())
      for (const User *U : F.users())
        if (const auto *Call = dyn_cast<CallBase>(U);
            Call && Call->getCalledOperand() == &F && isNonUniformFlowCall(*Call))
          addCaller(*Call);
  while (!Work.empty()) {
    const Function *Callee = Work.pop_back_val();
    for (const User *U : Callee->users())
      if (const auto *Call = dyn_cast<CallBase>(U); Call && Call->getCalledOperand() == Callee)
        addCaller(*Call);
  }
  return Reaching;
}

/// Lanes that skip a non-uniform sub-group call would still end the lane
/// loop of its region for all lanes: such a call under lane-varying control
/// is refused, also when it sits in a helper called there.
bool refuseDivergentNonUniformCalls(Module &M, const SGSizeInfo &SizeInfo) {
  SetVector<Function *> Kernels = CompilationUtils::getAllKernels(M);
  SmallPtrSet<const Function *, 8> Reaching = reachNonUniformCalls(M);
  bool Refused = false;
  for (Function &F : M) {
    if (F.isDeclaration() || !SizeInfo.hasEmuSize(&F) || !Reaching.contains(&F))
      continue;
    SmallVector<CallBase *, 4> Calls;
    for (Instruction &I : instructions(F))
      if (auto *Call = dyn_cast<CallBase>(&I))
        if (Function *Callee = Call->getCalledFunction();
            Callee && (Callee->isDeclaration() ? isNonUniformFlowCall(*Call)
                                               : Reaching.contains(Callee)))
          Calls.push_back(Call);
    PostDominatorTree PDT(F);
    SmallPtrSet<const BasicBlock *, 16> Divergent =
        laneDivergentBlocks(F, laneVaryingValues(F, Kernels.contains(&F)), PDT);
    if (any_of(Calls, [&](CallBase *Call) { return Divergent.contains(Call->getParent()); })) {
      F.getContext().diagnose(OptimizationErrorDiagInfo(
          "Function \"" + F.getName() +
          "\": a non-uniform sub-group call under lane-varying control flow is not supported yet"));
      Refused = true;
    }
  }
  return Refused;
}

/// The sub-group reservations and commits of pipes run once per sub-group:
/// the elected lane reserves or commits through the work-item form, and a
/// reservation reaches every lane through sub_group_broadcast_first. The
/// calls this adds are bracketed like any other sub-group call.
bool lowerSubGroupPipeCalls(Module &M) {
  LLVMContext &C = M.getContext();
  Type *I64 = Type::getInt64Ty(C);
  bool Changed = false;
  for (Function &F : make_early_inc_range(M)) {
    StringRef Op = F.getName();
    if (!F.isDeclaration() || !Op.consume_front("__sub_group_"))
      continue;
    const bool Reserve = Op == "reserve_read_pipe" || Op == "reserve_write_pipe";
    if (!Reserve && Op != "commit_read_pipe" && Op != "commit_write_pipe")
      continue;
    Type *Result = F.getReturnType();
    if (Reserve && !Result->isPointerTy() && !Result->isIntegerTy()) {
      C.diagnose(OptimizationErrorDiagInfo("Function \"" + F.getName() +
                                           "\": a reservation of this type is not supported"));
      continue;
    }
    FunctionCallee WorkItem = M.getOrInsertFunction(("__" + Op).str(), F.getFunctionType());
    FunctionCallee Elect =
        M.getOrInsertFunction("_Z15sub_group_electv", FunctionType::get(Type::getInt32Ty(C), false));
    FunctionCallee First = M.getOrInsertFunction("_Z25sub_group_broadcast_firstm",
                                                 FunctionType::get(I64, {I64}, false));
    for (User *U : make_early_inc_range(F.users())) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledOperand() != &F)
        continue;
      IRBuilder<> Builder(Call);
      CallInst *Elected = Builder.CreateCall(Elect);
      Elected->setDebugLoc(Call->getDebugLoc());
      Value *IsElected = Builder.CreateICmpNE(Elected, Builder.getInt32(0), "sg.pipe.elected");
      BasicBlock *Head = Call->getParent();
      Instruction *ThenTerm = SplitBlockAndInsertIfThen(IsElected, Call->getIterator(), false);
      Builder.SetInsertPoint(ThenTerm);
      SmallVector<Value *, 4> Args(Call->args());
      CallInst *Once = Builder.CreateCall(WorkItem, Args);
      Once->setCallingConv(Call->getCallingConv());
      Once->setDebugLoc(Call->getDebugLoc());
      if (Reserve) {
        Builder.SetInsertPoint(Call->getParent(), Call->getParent()->begin());
        PHINode *Id = Builder.CreatePHI(Result, 2, "sg.pipe.id");
        Id->addIncoming(Once, ThenTerm->getParent());
        Id->addIncoming(Constant::getNullValue(Result), Head);
        Builder.SetInsertPoint(Call);
        Value *Bits = Result->isPointerTy() ? Builder.CreatePtrToInt(Id, I64)
                                            : Builder.CreateZExtOrTrunc(Id, I64);
        CallInst *Shared = Builder.CreateCall(First, {Bits});
        Shared->setDebugLoc(Call->getDebugLoc());
        Value *Back = Result->isPointerTy() ? Builder.CreateIntToPtr(Shared, Result)
                                            : Builder.CreateZExtOrTrunc(Shared, Result);
        Call->replaceAllUsesWith(Back);
      }
      Call->eraseFromParent();
      Changed = true;
    }
  }
  return Changed;
}

} // namespace

PreservedAnalyses SGBuiltinPass::run(Module &M, ModuleAnalysisManager &MAM) {
  const SGSizeInfo &SizeInfo = MAM.getResult<SGSizeAnalysisPass>(M);
  return runImpl(M, &SizeInfo) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool SGBuiltinPass::runImpl(Module &M, const SGSizeInfo *SizeInfo) {
  bool Lowered = lowerSubGroupPipeCalls(M);
  if (refuseDivergentNonUniformCalls(M, *SizeInfo))
    return Lowered;
  Helper.initialize(M);
  bool Changed = Lowered | insertSGBarrierForSGCalls(M, SizeInfo);
  Changed |= insertSGBarrierForWGBarriers(M, SizeInfo);
  return Changed;
}

bool SGBuiltinPass::insertSGBarrierForSGCalls(Module &M, const SGSizeInfo *SizeInfo) {
  bool Changed = false;
  // The functions that make scalar sub-group calls, with an emulation size
  // or without.
  SetVector<Function *> Callers;
  // One snapshot of the table per module, taken at the first sub-group
  // declaration.
  std::optional<CompilationUtils::VectInfoSnapshot> Infos;
  for (Function &F : M) {
    if (!F.isDeclaration() || !F.getName().contains("sub_group"))
      continue;
    if (!Infos) {
      CompilationUtils::initializeVectInfo(VectInfos, M);
      Infos = CompilationUtils::getExtendedVectInfos();
    }
    // The variants of `F` and their lengths, in table order; a row that
    // does not decode offers none.
    bool Listed = false;
    SmallVector<std::pair<StringRef, unsigned>, 16> Rows;
    const StringRef Name = F.getName();
    for (const auto &Info : *Infos) {
      if (std::get<0>(Info) != Name)
        continue;
      Listed = true;
      if (std::optional<VFInfo> VF = CompilationUtils::demangleForVFABI(std::get<2>(Info)))
        Rows.emplace_back(std::get<2>(Info), VectorizerUtils::getVFLength(*VF));
    }
    if (!Listed)
      continue;

    SetVector<StringRef> Variants;
    for (User *U : make_early_inc_range(F.users())) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledOperand() != &F)
        continue;
      Callers.insert(Call->getFunction());
      if (!SizeInfo->hasEmuSize(Call->getFunction()))
        continue;
      const SGSizeInfo::SizeSet &Sizes = SizeInfo->getEmuSizes(Call->getFunction());
      std::set<unsigned> Found;
      for (const auto &[Descriptor, Length] : Rows)
        if (Sizes.count(Length)) {
          Variants.insert(Descriptor);
          Found.insert(Length);
        }
      // The scalar body is the built-in of a one-lane sub-group: never run
      // it for a wider one.
      for (unsigned Size : Sizes)
        if (!Found.count(Size))
          reportMissingVariant(*Call, Size);
      Call->addFnAttr(Attribute::get(Call->getContext(), HasVPlanMask));
      Helper.insertBarrierBefore(Call);
      Helper.insertDummyBarrierAfter(Call);
      Changed = true;
    }
    if (!Variants.empty()) {
      F.addFnAttr("vector-variants", join(Variants, ","));
      Changed = true;
    }
  }
  refuseCallsReachedThroughPointers(Callers);
  return Changed;
}

bool SGBuiltinPass::insertSGBarrierForWGBarriers(Module &M, const SGSizeInfo *SizeInfo) {
  BarrierUtils Utils;
  Utils.init(&M);
  bool Changed = false;
  for (Instruction *Sync : Utils.getAllSynchronizeInstructions()) {
    if (!SizeInfo->hasEmuSize(Sync->getFunction()))
      continue;
    if (Utils.getSyncType(Sync) == SyncType::Barrier)
      Helper.insertBarrierBefore(Sync);
    Helper.insertDummyBarrierAfter(Sync);
    Changed = true;
  }
  return Changed;
}
