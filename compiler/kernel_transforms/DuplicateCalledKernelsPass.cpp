//===- DuplicateCalledKernelsPass.cpp - One kernel per call tree ----------===//

#include "DuplicateCalledKernelsPass.h"
#include "KernelIndirectCallAnalysis.h"
#include "LocalBufferAnalysis.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SCCIterator.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <optional>

using namespace llvm;

namespace {

using LocalSet = LocalBufferInfo::LocalSet;
using LocalsMap = LocalBufferInfo::LocalsMap;
using FunctionSet = SmallPtrSet<Function *, 16>;
using KernelSet = SetVector<Function *>;

bool hasBody(const Function *F) { return F && !F->isDeclaration(); }

/// The functions of the nodes reached depth-first from `Node` (included)
/// that satisfy `Pred`.
FunctionSet getFunctionsInCGNodeIf(CallGraphNode *Node,
                                   function_ref<bool(Function *)> Pred) {
  FunctionSet Result;
  for (CallGraphNode *Reached : depth_first(Node))
    if (Function *F = Reached->getFunction(); F && Pred(F))
      Result.insert(F);
  return Result;
}

FunctionSet getFunctionsWithBody(CallGraph &CG, Function *Root) {
  return getFunctionsInCGNodeIf(CG[Root], hasBody);
}

/// The instructions that use `V`, directly or through constant expressions.
SmallVector<Instruction *, 16> getUsingInstructions(Value *V) {
  SmallVector<Instruction *, 16> Result;
  SmallVector<User *, 16> Work(V->users());
  SmallPtrSet<User *, 16> Seen;
  while (!Work.empty()) {
    User *U = Work.pop_back_val();
    if (!Seen.insert(U).second)
      continue;
    if (auto *I = dyn_cast<Instruction>(U))
      Result.push_back(I);
    else if (isa<ConstantExpr>(U))
      Work.append(U->user_begin(), U->user_end());
  }
  return Result;
}

/// Calls of `F` and instructions passing it to a call, invokes included:
/// every call-graph edge into `F` comes from one of them.
SmallVector<Use *, 8> getCallUses(Function *F) {
  SmallVector<Use *, 8> Result;
  for (Use &U : F->uses())
    if (isa<CallBase>(U.getUser()))
      Result.push_back(&U);
  return Result;
}

bool holdsIndirectCall(Function &F) {
  for (Instruction &I : instructions(F))
    if (auto *Call = dyn_cast<CallBase>(&I); Call && Call->isIndirectCall())
      return true;
  return false;
}

void rebuildCallGraphNode(CallGraph &CG, Function *F) {
  CallGraphNode *Node = CG[F];
  Node->removeAllCalledFunctions();
  CG.populateCallGraphNode(Node);
}

class CalledKernelDuplicator {
public:
  CalledKernelDuplicator(Module &M, CallGraph &CG, const LocalBufferInfo &LBI)
      : M(M), CG(CG), DirectLocals(LBI.getDirectLocalsMap()) {
    for (Function *Kernel : SYCLKernelMetadataAPI::KernelList(&M).getList())
      if (Kernel)
        Kernels.insert(Kernel);
  }

  bool run();
  /// Some copy holds a call through a pointer or may itself be called
  /// through one: the indirect-call record does not know it.
  bool copiedIndirectCalls() const { return CopiedIndirectCalls; }

private:
  struct FunctionToClone {
    Function *F;
    /// The functions of the kernel that keeps calling `F`.
    FunctionSet KernelFunctions;
  };

  SmallVector<Function *, 4> getCalledKernels();
  Function *cloneFunctions(Function *F, bool IsKernel,
                           const FunctionSet *KeepCallers);
  void addUserOfFuncsToClone(SetVector<Function *> &ToClone,
                             const FunctionSet &Reachable);
  void getLocalUseMap(ArrayRef<Function *> Roots);
  void updateLocalUseMap(Function *NewF);
  std::optional<std::pair<Function *, FunctionSet>> findKernelToFix();
  std::optional<FunctionToClone> findFunctionToClone();
  bool cloneLocalVariables();
  void describeCopy(GlobalVariable &L, GlobalVariable &Copy,
                    ArrayRef<DIGlobalVariableExpression *> Described);

  FunctionSet getLocalUsers(Function *Kernel) {
    return getFunctionsInCGNodeIf(CG[Kernel], [&](Function *F) {
      return hasBody(F) && LocalUse.count(F);
    });
  }

  Module &M;
  CallGraph &CG;
  KernelSet Kernels;
  /// Function -> the `__local` variables its own instructions use; copies
  /// get the entry of the function they copy.
  LocalsMap DirectLocals;
  /// Function -> the `__local` variables it and its direct callees reach.
  LocalsMap LocalUse;
  /// Kernels that share no local-using function with any later kernel.
  FunctionSet FixedKernels;
  bool CopiedIndirectCalls = false;
};

SmallVector<Function *, 4> CalledKernelDuplicator::getCalledKernels() {
  SmallVector<Function *, 4> Called;
  // Callees first: a called kernel's copy then calls the copies of the
  // kernels it calls.
  for (CallGraphNode *Node : post_order(CG.getExternalCallingNode())) {
    Function *F = Node->getFunction();
    if (hasBody(F) && Kernels.contains(F) && !getCallUses(F).empty())
      Called.push_back(F);
  }
  return Called;
}

void CalledKernelDuplicator::addUserOfFuncsToClone(
    SetVector<Function *> &ToClone, const FunctionSet &Reachable) {
  SmallVector<Function *, 16> Work(ToClone.begin(), ToClone.end());
  while (!Work.empty()) {
    Function *F = Work.pop_back_val();
    for (Instruction *I : getUsingInstructions(F)) {
      Function *User = I->getFunction();
      if (Reachable.contains(User) && ToClone.insert(User))
        Work.push_back(User);
    }
  }
}

Function *CalledKernelDuplicator::cloneFunctions(Function *F, bool IsKernel,
                                                 const FunctionSet *KeepCallers) {
  // The components of F's call tree that use a `__local` variable, then
  // every function of the tree on a path to one of them.
  FunctionSet Reachable;
  SetVector<Function *> ToClone;
  for (scc_iterator<CallGraphNode *> SCC = scc_begin(CG[F]); !SCC.isAtEnd();
       ++SCC) {
    bool UsesLocals = false;
    for (CallGraphNode *Node : *SCC) {
      Function *G = Node->getFunction();
      if (!hasBody(G))
        continue;
      Reachable.insert(G);
      UsesLocals |= DirectLocals.count(G) != 0;
    }
    if (UsesLocals)
      for (CallGraphNode *Node : *SCC)
        if (hasBody(Node->getFunction()))
          ToClone.insert(Node->getFunction());
  }
  addUserOfFuncsToClone(ToClone, Reachable);
  if (IsKernel)
    ToClone.insert(F);
  if (!ToClone.contains(F))
    return nullptr;

  ValueToValueMapTy VMap;
  SmallVector<std::pair<Function *, Function *>, 8> Copies;
  for (Function *G : ToClone) {
    Function *Copy = Function::Create(G->getFunctionType(), G->getLinkage(),
                                      G->getAddressSpace(), G->getName() + ".clone", &M);
    Copy->setAttributes(G->getAttributes());
    Copy->setComdat(G->getComdat());
    VMap[G] = Copy;
    for (auto [Old, New] : zip(G->args(), Copy->args())) {
      New.setName(Old.getName());
      VMap[&Old] = &New;
    }
    Copies.emplace_back(G, Copy);
  }
  for (auto [G, Copy] : Copies) {
    // A copy of a caller may have mapped G's subprogram through inlined
    // locations; G's copy describes a function of its own.
    if (VMap.hasMD())
      if (DISubprogram *SP = G->getSubprogram())
        VMap.MD().erase(SP);
    SmallVector<ReturnInst *, 8> Returns;
    CloneFunctionInto(Copy, G, VMap, CloneFunctionChangeType::GlobalChanges, Returns);
    Copy->setLinkage(GlobalValue::InternalLinkage);
    Copy->setDSOLocal(true);
    if (auto Found = DirectLocals.find(G); Found != DirectLocals.end()) {
      LocalSet Locals = Found->second;
      DirectLocals[Copy] = std::move(Locals);
    }
  }
  for (auto [G, Copy] : Copies)
    CG.addToCallGraph(Copy);

  Function *FCopy = cast<Function>(VMap[F]);
  SmallPtrSet<Function *, 8> Redirected;
  for (Use *U : getCallUses(F)) {
    Function *Caller = cast<Instruction>(U->getUser())->getFunction();
    if (KeepCallers && KeepCallers->contains(Caller))
      continue;
    U->set(FCopy);
    Redirected.insert(Caller);
  }
  for (Function *Caller : Redirected)
    rebuildCallGraphNode(CG, Caller);
  // After the redirection: a copy passed to a call as an argument is one
  // whose address the callee may call.
  for (auto [G, Copy] : Copies)
    CopiedIndirectCalls |= holdsIndirectCall(*Copy) ||
                           IndirectCallInfo::mayBeCalledIndirectly(*Copy);
  return FCopy;
}

void CalledKernelDuplicator::getLocalUseMap(ArrayRef<Function *> Roots) {
  for (Function *Kernel : Roots)
    for (CallGraphNode *Node : post_order(CG[Kernel])) {
      Function *G = Node->getFunction();
      if (!hasBody(G))
        continue;
      LocalSet Locals;
      if (auto Found = DirectLocals.find(G); Found != DirectLocals.end())
        Locals = Found->second;
      for (const CallGraphNode::CallRecord &Record : *Node)
        if (Function *Callee = Record.second->getFunction(); hasBody(Callee))
          if (auto Found = LocalUse.find(Callee); Found != LocalUse.end())
            Locals.insert(Found->second.begin(), Found->second.end());
      if (!Locals.empty())
        LocalUse.try_emplace(G, std::move(Locals));
    }
}

void CalledKernelDuplicator::updateLocalUseMap(Function *NewF) {
  SetVector<Function *> Affected;
  SmallPtrSet<Function *, 16> Visited{NewF};
  SmallVector<Function *, 16> Work{NewF};
  while (!Work.empty()) {
    Function *F = Work.pop_back_val();
    for (Instruction *I : getUsingInstructions(F)) {
      Function *User = I->getFunction();
      if (Kernels.contains(User))
        Affected.insert(User);
      else if (Visited.insert(User).second)
        Work.push_back(User);
    }
  }
  SmallVector<Function *, 4> Ordered;
  for (Function *Kernel : Kernels)
    if (Affected.contains(Kernel))
      Ordered.push_back(Kernel);
  getLocalUseMap(Ordered);
}

std::optional<std::pair<Function *, FunctionSet>>
CalledKernelDuplicator::findKernelToFix() {
  for (size_t I = 0; I + 1 < Kernels.size(); ++I) {
    Function *K1 = Kernels[I];
    if (FixedKernels.contains(K1))
      continue;
    FunctionSet S1 = getLocalUsers(K1);
    if (S1.empty())
      continue;
    for (size_t J = I + 1; J < Kernels.size(); ++J) {
      Function *K2 = Kernels[J];
      if (FixedKernels.contains(K2))
        continue;
      FunctionSet S2 = getLocalUsers(K2);
      FunctionSet Shared;
      for (Function *F : S1)
        if (S2.contains(F))
          Shared.insert(F);
      if (!Shared.empty())
        return std::make_pair(K1, std::move(Shared));
    }
    FixedKernels.insert(K1);
  }
  return std::nullopt;
}

std::optional<CalledKernelDuplicator::FunctionToClone>
CalledKernelDuplicator::findFunctionToClone() {
  std::optional<std::pair<Function *, FunctionSet>> Pair = findKernelToFix();
  if (!Pair)
    return std::nullopt;
  auto &[K1, Shared] = *Pair;
  FunctionSet KernelFunctions = getFunctionsWithBody(CG, K1);
  // Deepest callees first. The shared function copied is one that a
  // function outside K1's tree calls: those calls move to the copy, so
  // the next search finds fewer shared calls. A shared function called only
  // from K1's tree would be copied without any call moving.
  for (CallGraphNode *Node : post_order(CG[K1])) {
    Function *F = Node->getFunction();
    if (F == K1 || !Shared.contains(F))
      continue;
    for (Use *U : getCallUses(F))
      if (!KernelFunctions.contains(cast<Instruction>(U->getUser())->getFunction()))
        return FunctionToClone{F, std::move(KernelFunctions)};
  }
  return std::nullopt;
}

bool CalledKernelDuplicator::cloneLocalVariables() {
  const size_t Count = Kernels.size();
  SmallVector<FunctionSet, 4> Funcs;
  SmallVector<LocalSet, 4> Locals;
  LocalSet All;
  for (Function *Kernel : Kernels) {
    Funcs.push_back(getFunctionsWithBody(CG, Kernel));
    auto Found = LocalUse.find(Kernel);
    Locals.push_back(Found == LocalUse.end() ? LocalSet() : Found->second);
    All.insert(Locals.back().begin(), Locals.back().end());
  }

  // Kernel -> (variable, its copy for that kernel).
  SmallVector<SmallVector<std::pair<GlobalVariable *, GlobalVariable *>, 4>, 4>
      Copies(Count);
  for (GlobalVariable *L : All) {
    bool Kept = false;
    for (size_t I = 0; I < Count; ++I) {
      if (!Locals[I].contains(L))
        continue;
      if (!Kept) {
        Kept = true;
        continue;
      }
      auto *Copy = new GlobalVariable(
          M, L->getValueType(), L->isConstant(), L->getLinkage(),
          L->hasInitializer() ? L->getInitializer() : nullptr, L->getName() + ".clone",
          /*InsertBefore=*/nullptr, L->getThreadLocalMode(), L->getAddressSpace());
      // Alignment, section and attributes: the copy is laid out as L is.
      Copy->copyAttributesFrom(L);
      Copies[I].emplace_back(L, Copy);
    }
  }

  // The descriptions the variables had before any copy took one over.
  DenseMap<GlobalVariable *, SmallVector<DIGlobalVariableExpression *, 1>> Descriptions;
  for (GlobalVariable *L : All)
    L->getDebugInfo(Descriptions[L]);

  bool Changed = false;
  for (size_t I = 1; I < Count; ++I) {
    if (Copies[I].empty())
      continue;
    Changed = true;
    ValueToValueMapTy VariableMap;
    for (auto [L, Copy] : Copies[I])
      VariableMap[L] = Copy;
    for (auto [L, Copy] : Copies[I]) {
      SmallVector<Instruction *, 16> ThroughExpressions;
      for (User *U : make_early_inc_range(L->users())) {
        if (auto *Inst = dyn_cast<Instruction>(U)) {
          if (Funcs[I].contains(Inst->getFunction()))
            Inst->replaceUsesOfWith(L, Copy);
        } else if (isa<ConstantExpr>(U)) {
          for (Instruction *Inst : getUsingInstructions(U))
            if (Funcs[I].contains(Inst->getFunction()))
              ThroughExpressions.push_back(Inst);
        }
      }
      // Rebuilds the expressions around L inside the kernel's functions.
      for (Instruction *Inst : ThroughExpressions)
        RemapInstruction(Inst, VariableMap,
                         RF_NoModuleLevelChanges | RF_IgnoreMissingLocals);
      describeCopy(*L, *Copy, Descriptions.lookup(L));
    }
  }
  return Changed;
}

/// A `__local` variable declared in a function is described in that
/// function's subprogram, and the debugger reads the description where the
/// function's own code runs. A function copy has a subprogram of its own
/// without the variable: the variable copy its code uses gets a description
/// there. When the copied-from function itself now uses `Copy` (its other
/// callers reach the variable through code inlined from it, which carries no
/// description of the variable), the description moves to `Copy`.
void CalledKernelDuplicator::describeCopy(
    GlobalVariable &L, GlobalVariable &Copy,
    ArrayRef<DIGlobalVariableExpression *> Described) {
  if (Described.empty())
    return;
  SetVector<DISubprogram *> Scopes;
  SmallPtrSet<DISubprogram *, 4> OwnCode;
  for (Instruction *Inst : getUsingInstructions(&Copy))
    if (const DebugLoc &Loc = Inst->getDebugLoc())
      if (DISubprogram *SP = Loc->getScope()->getSubprogram()) {
        Scopes.insert(SP);
        if (!Loc->getInlinedAt() && Inst->getFunction()->getSubprogram() == SP)
          OwnCode.insert(SP);
      }

  SmallPtrSet<DIGlobalVariableExpression *, 2> Moved;
  for (DIGlobalVariableExpression *GVE : Described) {
    DIGlobalVariable *Var = GVE->getVariable();
    auto *Own = dyn_cast_or_null<DISubprogram>(Var->getScope());
    if (!Own)
      continue;
    if (OwnCode.contains(Own)) {
      Copy.addDebugInfo(GVE);
      Moved.insert(GVE);
    }
    for (DISubprogram *SP : Scopes) {
      DICompileUnit *Unit = SP->getUnit();
      if (SP == Own || !Unit || SP->getName() != Own->getName() ||
          SP->getLinkageName() != Own->getLinkageName())
        continue;
      auto *CopyVar = DIGlobalVariable::getDistinct(
          M.getContext(), SP, Var->getName(), Var->getLinkageName(), Var->getFile(),
          Var->getLine(), Var->getType(), Var->isLocalToUnit(), Var->isDefinition(),
          Var->getStaticDataMemberDeclaration(), Var->getTemplateParams(),
          Var->getAlignInBits(), Var->getAnnotations());
      auto *CopyGVE =
          DIGlobalVariableExpression::get(M.getContext(), CopyVar, GVE->getExpression());
      Copy.addDebugInfo(CopyGVE);
      SmallVector<Metadata *, 8> Globals(Unit->getGlobalVariables().begin(),
                                         Unit->getGlobalVariables().end());
      Globals.push_back(CopyGVE);
      Unit->replaceGlobalVariables(MDTuple::get(M.getContext(), Globals));
    }
  }
  if (Moved.empty())
    return;
  SmallVector<DIGlobalVariableExpression *, 2> Kept;
  L.getDebugInfo(Kept);
  L.eraseMetadata(LLVMContext::MD_dbg);
  for (DIGlobalVariableExpression *GVE : Kept)
    if (!Moved.contains(GVE))
      L.addDebugInfo(GVE);
}

bool CalledKernelDuplicator::run() {
  if (Kernels.size() < 2)
    return false;
  bool Changed = false;
  for (Function *Kernel : getCalledKernels()) {
    cloneFunctions(Kernel, /*IsKernel=*/true, /*KeepCallers=*/nullptr);
    Changed = true;
  }
  if (DirectLocals.empty())
    return Changed;

  getLocalUseMap(Kernels.getArrayRef());
  while (std::optional<FunctionToClone> Found = findFunctionToClone()) {
    Function *Copy = cloneFunctions(Found->F, /*IsKernel=*/false, &Found->KernelFunctions);
    if (!Copy)
      break;
    updateLocalUseMap(Copy);
    Changed = true;
  }
  return cloneLocalVariables() || Changed;
}

} // namespace

bool DuplicateCalledKernelsPass::runImpl(Module &M, CallGraph &CG,
                                         LocalBufferInfo &LBI,
                                         bool *CopiedIndirectCalls) {
  CalledKernelDuplicator Duplicator(M, CG, LBI);
  const bool Changed = Duplicator.run();
  if (CopiedIndirectCalls)
    *CopiedIndirectCalls = Duplicator.copiedIndirectCalls();
  return Changed;
}

PreservedAnalyses DuplicateCalledKernelsPass::run(Module &M,
                                                  ModuleAnalysisManager &MAM) {
  CallGraph &CG = MAM.getResult<CallGraphAnalysis>(M);
  LocalBufferInfo &LBI = MAM.getResult<LocalBufferAnalysis>(M);
  bool CopiedIndirectCalls = false;
  if (!runImpl(M, CG, LBI, &CopiedIndirectCalls))
    return PreservedAnalyses::all();
  PreservedAnalyses PA = PreservedAnalyses::none();
  // The indirect-call record is kept unless abandoned by name; a copy's
  // calls through pointers are not in it, and the barrier paths read from
  // it would miss them.
  if (CopiedIndirectCalls)
    PA.abandon<KernelIndirectCallAnalysis>();
  return PA;
}
