//===- DTransBadCastingAnalyzerOP.cpp - The data-pointer object idiom ----===//
//
// Every search here visits each block and each callee at most once: a
// search that meets one again ends without a result, which makes the
// analyzer give up (the pending conditions become the base ones). All the
// searches of a run together examine at most a fixed multiple of the
// module's instructions; past that the analyzer gives up too, so that many
// method stores over one long path cannot make the run quadratic.
//
//===----------------------------------------------------------------------===//

#include "DTransBadCastingAnalyzerOP.h"

#include "DTransAllocation.h"
#include "DTransSafetyAnalyzer.h"
#include "DTransTypeManager.h"
#include "DTransTypes.h"
#include "PtrTypeAnalyzer.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

using namespace llvm;
using namespace llvm::dtransOP;
using namespace llvm::dtrans;

namespace {

constexpr SafetyData PendingBits =
    BadCastingPending | UnsafePointerStorePending | MismatchedElementAccessPending;

/// Pending condition, its base condition and its conditional variant.
constexpr SafetyData PendingFamilies[][3] = {
    {BadCastingPending, BadCasting, BadCastingConditional},
    {UnsafePointerStorePending, UnsafePointerStore, UnsafePointerStoreConditional},
    {MismatchedElementAccessPending, MismatchedElementAccess,
     MismatchedElementAccessConditional},
};

bool isNullCompare(const ICmpInst *C, const Value *&Other) {
  if (!C || !C->isEquality())
    return false;
  const Value *A = C->getOperand(0), *B = C->getOperand(1);
  if (isa<ConstantPointerNull>(A))
    std::swap(A, B);
  if (!isa<ConstantPointerNull>(B))
    return false;
  Other = A;
  return true;
}

} // namespace

DTransBadCastingAnalyzerOP::DTransBadCastingAnalyzerOP(LLVMContext &Ctx, DTransSafetyInfo &Info,
                                                       PtrTypeAnalyzer &PTA,
                                                       DTransTypeManager &TM, GetTLIFn GetTLI,
                                                       Module &M)
    : Info(Info), PTA(PTA), TM(TM), GetTLI(std::move(GetTLI)), M(M) {
  IRI8 = Type::getInt8Ty(Ctx);
  I8 = TM.getOrCreateAtomicType(IRI8);
  I8Ptr = TM.getOrCreatePointerType(I8);
}

void DTransBadCastingAnalyzerOP::analyzeBeforeVisit() {
  unsigned Best = 0;
  for (DTransStructType *S : TM.getIdentifiedStructTypes()) {
    if (S->isOpaque() || S->getNumFields() == 0 || S->getFieldType(0) != I8Ptr)
      continue;
    unsigned Count = 0;
    for (unsigned F = 1, E = S->getNumFields(); F != E; ++F) {
      DTransType *FT = S->getFieldType(F);
      if (FT && FT->isPointerTy() && isa_and_present<DTransFunctionType>(FT->getPointerElementType()))
        ++Count;
    }
    if (Count > Best) {
      Best = Count;
      Candidate = S;
    }
  }
  if (!Candidate || !candidateIRType()) {
    giveUp();
    return;
  }
  for (const Function &F : M)
    for (const BasicBlock &B : F)
      Budget += B.size();
  Budget = Budget * SearchBudgetPerInstruction + SearchBudgetPerInstruction;
}

bool DTransBadCastingAnalyzerOP::spend(uint64_t Steps) const {
  if (Budget < Steps) {
    Budget = 0;
    return false;
  }
  Budget -= Steps;
  return true;
}

StructType *DTransBadCastingAnalyzerOP::candidateIRType() const {
  return Candidate ? dyn_cast_if_present<StructType>(Candidate->getLLVMType()) : nullptr;
}

StructType *DTransBadCastingAnalyzerOP::indexedStruct(const GEPOperator *G) const {
  if (!G || G->getNumIndices() < 2)
    return nullptr;
  SmallVector<Value *, 4> Inner(std::next(G->idx_begin()), std::prev(G->idx_end()));
  return dyn_cast_if_present<StructType>(
      GetElementPtrInst::getIndexedType(G->getSourceElementType(), Inner));
}

bool DTransBadCastingAnalyzerOP::matchesCandidate(const Value *Address) const {
  StructType *C = candidateIRType();
  return C && indexedStruct(dyn_cast<GEPOperator>(Address)) == C;
}

bool DTransBadCastingAnalyzerOP::matchesFieldZero(const Value *Address) const {
  if (!matchesCandidate(Address))
    return false;
  auto *Last = dyn_cast<ConstantInt>(*std::prev(cast<GEPOperator>(Address)->idx_end()));
  return Last && Last->isZero();
}

bool DTransBadCastingAnalyzerOP::getSpecialGuard(const BasicBlock *B, Guard &G) const {
  auto *Br = dyn_cast_if_present<BranchInst>(B->getTerminator());
  if (!Br || !Br->isConditional())
    return false;
  auto *C = dyn_cast<ICmpInst>(Br->getCondition());
  const Value *Other = nullptr;
  if (!isNullCompare(C, Other))
    return false;
  auto *L = dyn_cast<LoadInst>(Other);
  if (!L || !matchesFieldZero(L->getPointerOperand()))
    return false;
  const bool Eq = C->getPredicate() == ICmpInst::ICMP_EQ;
  G.Load = L;
  G.Null = Br->getSuccessor(Eq ? 0 : 1);
  G.NonNull = Br->getSuccessor(Eq ? 1 : 0);
  return true;
}

bool DTransBadCastingAnalyzerOP::isAllocationCall(const Value *V) const {
  auto *Call = dyn_cast<CallBase>(V);
  return Call && PTA.getAllocationCallKind(Call) != NotAllocation;
}

bool DTransBadCastingAnalyzerOP::isFreeLikeCall(const CallBase *Call) const {
  if (PTA.getFreeCallKind(Call) != NotFree)
    return true;
  return isFreeFn(Call, GetTLI(*Call->getFunction()));
}

Type *DTransBadCastingAnalyzerOP::allocationUsedOverOneType(const Value *V, const StoreInst *S,
                                                           bool AcceptPhis) const {
  if (!isAllocationCall(V))
    return nullptr;
  Type *T = nullptr;
  auto Merge = [&T](Type *X) {
    if (!T)
      T = X;
    return T == X;
  };
  for (const User *U : V->users()) {
    if (U == S)
      continue;
    if (auto *G = dyn_cast<GEPOperator>(U); G && G->getPointerOperand() == V) {
      if (!Merge(G->getSourceElementType()))
        return nullptr;
      continue;
    }
    const Value *Other = nullptr;
    if (isNullCompare(dyn_cast<ICmpInst>(U), Other))
      continue;
    auto *P = dyn_cast<PHINode>(U);
    if (!P || !AcceptPhis)
      return nullptr;
    for (unsigned I = 0, E = P->getNumIncomingValues(); I != E; ++I) {
      if (P->getIncomingValue(I) == V)
        continue;
      BasicBlock *From = P->getIncomingBlock(I);
      if (From != S->getParent() && !isSpecialGuardBlock(From))
        return nullptr;
    }
    for (const User *PU : P->users()) {
      auto *G = dyn_cast<GEPOperator>(PU);
      if (!G || G->getPointerOperand() != P || !Merge(G->getSourceElementType()))
        return nullptr;
    }
  }
  return T;
}

bool DTransBadCastingAnalyzerOP::isMethodArgumentUsedAsOneType(const Function *F,
                                                               Type *&T0) const {
  T0 = nullptr;
  if (F->arg_empty())
    return false;
  const Argument *A = F->getArg(0);
  for (const User *U : A->users()) {
    if (auto *G = dyn_cast<GEPOperator>(U); G && G->getPointerOperand() == A) {
      if (T0 && T0 != G->getSourceElementType())
        return false;
      T0 = G->getSourceElementType();
      continue;
    }
    auto *Call = dyn_cast<CallBase>(U);
    if (!Call || Call->getCalledOperand() == A || !isFreeLikeCall(Call))
      return false;
  }
  return !T0 || T0->isStructTy();
}

bool DTransBadCastingAnalyzerOP::isConditionalAllocStore(const StoreInst &S) const {
  SmallPtrSet<const BasicBlock *, 16> Seen{S.getParent()};
  SmallVector<const BasicBlock *, 16> Queue(pred_begin(S.getParent()), pred_end(S.getParent()));
  for (size_t Next = 0; Next != Queue.size(); ++Next) {
    const BasicBlock *B = Queue[Next];
    if (!Seen.insert(B).second)
      continue;
    if (!spend(1))
      return false;
    auto *Br = dyn_cast_if_present<BranchInst>(B->getTerminator());
    if (!Br)
      return false;
    if (Br->isConditional() && isSpecialGuardBlock(B))
      return true;
    Queue.append(pred_begin(B), pred_end(B));
  }
  return false;
}

void DTransBadCastingAnalyzerOP::recordAllocStore(StoreInst &S, bool Conditional, Type *T) {
  for (auto &Entry : AllocStores)
    if (Entry.second.second != T) {
      giveUp();
      return;
    }
  AllocStores[&S] = {Conditional, T};
  PotentialAllocStores.erase(&S);
}

Type *DTransBadCastingAnalyzerOP::allocationTypeStoredAt(const Instruction &I,
                                                        StructType *Indexed) const {
  auto *St = dyn_cast<StoreInst>(&I);
  if (!St || indexedStruct(dyn_cast<GEPOperator>(St->getPointerOperand())) != Indexed)
    return nullptr;
  return allocationUsedOverOneType(St->getValueOperand(), St, /*AcceptPhis=*/false);
}

Type *DTransBadCastingAnalyzerOP::findAllocationTypeByStoreSearch(StoreInst &S,
                                                                 GEPOperator *G) const {
  StructType *Indexed = indexedStruct(G);
  // Backwards: the rest of S's block, then the chain of single predecessors.
  {
    SmallPtrSet<const BasicBlock *, 16> Seen;
    const BasicBlock *B = S.getParent();
    Seen.insert(B);
    BasicBlock::const_iterator It = S.getIterator();
    while (true) {
      while (It != B->begin()) {
        --It;
        if (!spend(1))
          return nullptr;
        if (Type *T = allocationTypeStoredAt(*It, Indexed))
          return T;
      }
      B = B->getSinglePredecessor();
      if (!B)
        break;
      if (!Seen.insert(B).second)
        return nullptr;
      It = B->end();
    }
  }
  // Forwards: the rest of S's block, into callees that receive the base
  // pointer, then through the single successor or a guard's null path.
  SmallPtrSet<const BasicBlock *, 16> Seen;
  SmallPtrSet<const Function *, 8> Callees{S.getFunction()};
  const Value *Base = G->getPointerOperand();
  const BasicBlock *B = S.getParent();
  Seen.insert(B);
  BasicBlock::const_iterator It = std::next(S.getIterator());
  while (true) {
    bool Entered = false;
    for (; It != B->end(); ++It) {
      if (!spend(1))
        return nullptr;
      if (Type *T = allocationTypeStoredAt(*It, Indexed))
        return T;
      auto *Call = dyn_cast<CallBase>(&*It);
      Function *Callee = Call ? Call->getCalledFunction() : nullptr;
      if (!Callee || Callee->isDeclaration())
        continue;
      unsigned ArgNo = 0;
      const unsigned NumArgs = std::min<unsigned>(Call->arg_size(), Callee->arg_size());
      while (ArgNo != NumArgs && Call->getArgOperand(ArgNo) != Base)
        ++ArgNo;
      if (ArgNo == NumArgs)
        continue;
      if (!Callees.insert(Callee).second)
        return nullptr;
      const Argument *A = Callee->getArg(ArgNo);
      const Instruction *Start = nullptr;
      for (const Instruction &CI : instructions(*Callee)) {
        if (!spend(1))
          return nullptr;
        if (auto *CG = dyn_cast<GetElementPtrInst>(&CI);
            CG && CG->getPointerOperand() == A &&
            indexedStruct(cast<GEPOperator>(CG)) == Indexed) {
          Start = CG;
          break;
        }
      }
      if (!Start)
        return nullptr;
      Base = A;
      B = Start->getParent();
      if (!Seen.insert(B).second)
        return nullptr;
      It = Start->getIterator();
      Entered = true;
      break;
    }
    if (Entered)
      continue;
    const BasicBlock *Next = B->getSingleSuccessor();
    Guard Gd;
    if (!Next && getSpecialGuard(B, Gd) &&
        cast<GEPOperator>(Gd.Load->getPointerOperand())->getPointerOperand() == Base)
      Next = Gd.Null;
    if (!Next || !Seen.insert(Next).second)
      return nullptr;
    B = Next;
    It = B->begin();
  }
}

bool DTransBadCastingAnalyzerOP::isCandidateFieldZero(const FieldInfo &F) const {
  // Type infos live as long as the result: the field is looked up once.
  if (!CandidateFieldZero)
    if (StructInfo *SI = Info.getStructInfo(candidateIRType()); SI && SI->getNumFields())
      CandidateFieldZero = &SI->getField(0);
  return CandidateFieldZero == &F;
}

void DTransBadCastingAnalyzerOP::analyzeStore(FieldInfo &F, StoreInst &S) {
  if (GaveUp || isa<ConstantPointerNull>(S.getValueOperand()))
    return;
  // Field 0 written through an address the idiom does not follow (a phi or
  // select of addresses, the object pointer itself): where the data object
  // comes from is unknown.
  if (!matchesCandidate(S.getPointerOperand())) {
    if (isCandidateFieldZero(F))
      giveUp();
    return;
  }
  auto *G = cast<GEPOperator>(S.getPointerOperand());
  Value *V = S.getValueOperand();
  if (matchesFieldZero(G)) {
    Type *T = allocationUsedOverOneType(V, &S, /*AcceptPhis=*/true);
    if (!T) {
      giveUp();
      return;
    }
    recordAllocStore(S, isConditionalAllocStore(S), T);
    return;
  }
  auto *Method = dyn_cast<Function>(V);
  if (!Method)
    return;
  Type *T0 = nullptr;
  if (!isMethodArgumentUsedAsOneType(Method, T0)) {
    giveUp();
    return;
  }
  if (T0 && findAllocationTypeByStoreSearch(S, G) != T0)
    giveUp();
}

void DTransBadCastingAnalyzerOP::analyzeUnindexedStore(StoreInst &S) {
  if (GaveUp || isa<ConstantPointerNull>(S.getValueOperand()) ||
      isa<GEPOperator>(S.getPointerOperand()))
    return;
  ValueTypeInfo *PI = PTA.getValueTypeInfo(&S, 1);
  if (!PI)
    return;
  for (DTransType *T : PI->getTypeAliases(ValueTypeInfo::VAT_Usage))
    if (T && T->isPointerTy() && T->getPointerElementType() == Candidate) {
      giveUp();
      return;
    }
}

bool DTransBadCastingAnalyzerOP::isCandidateLoad(const Instruction *I) const {
  auto *L = dyn_cast<LoadInst>(I);
  return L && matchesFieldZero(L->getPointerOperand());
}

bool DTransBadCastingAnalyzerOP::isAllocStore(const Instruction *I) const {
  auto *S = dyn_cast<StoreInst>(I);
  return S && AllocStores.count(const_cast<StoreInst *>(S));
}

bool DTransBadCastingAnalyzerOP::loadPassesAtOnce(LoadInst &L, GEPOperator *G) const {
  StoreInst *Only = nullptr;
  for (User *U : G->users())
    if (auto *St = dyn_cast<StoreInst>(U); St && St->getPointerOperand() == G) {
      if (Only)
        return false;
      Only = St;
    }
  if (!Only)
    return false;
  Value *A = Only->getValueOperand();
  Type *T = nullptr;
  for (User *U : A->users())
    if (auto *AG = dyn_cast<GEPOperator>(U); AG && AG->getPointerOperand() == A) {
      T = AG->getSourceElementType();
      break;
    }
  if (!T)
    return false;
  for (User *U : L.users()) {
    if (auto *UG = dyn_cast<GEPOperator>(U);
        UG && UG->getPointerOperand() == &L && UG->getSourceElementType() == T)
      continue;
    auto *Call = dyn_cast<CallBase>(U);
    Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (!Callee || Call->arg_size() == 0 || Call->getArgOperand(0) != &L ||
        Callee->arg_size() == 0 || Call->getCalledOperand() == &L)
      return false;
    for (unsigned I = 1, E = Call->arg_size(); I != E; ++I)
      if (Call->getArgOperand(I) == &L)
        return false;
    Type *T0 = nullptr;
    if (!isMethodArgumentUsedAsOneType(Callee, T0) || T0 != T)
      return false;
  }
  return true;
}

void DTransBadCastingAnalyzerOP::inspectUserBlock(Instruction *U, const BasicBlock *B) {
  if (!spend(B->size())) {
    giveUp();
    return;
  }
  for (const Instruction &I : *B)
    if (auto *St = dyn_cast<StoreInst>(&I);
        St && matchesFieldZero(St->getPointerOperand()) && isAllocationCall(St->getValueOperand())) {
      if (!AllocStores.count(const_cast<StoreInst *>(St)))
        PotentialAllocStores.insert(const_cast<StoreInst *>(St));
      return;
    }
  for (const BasicBlock *P : predecessors(B)) {
    Guard G;
    if (getSpecialGuard(P, G) && G.NonNull == B) {
      ConditionalLoadFunctions.insert(U->getFunction());
      return;
    }
  }
}

void DTransBadCastingAnalyzerOP::analyzeLoad(FieldInfo &F, LoadInst &L) {
  if (GaveUp)
    return;
  // Every read of field 0, through whatever address, must take the data
  // object for the allocated type.
  if (!isCandidateLoad(&L)) {
    if (isCandidateFieldZero(F))
      CandidateLoads.push_back(&L);
    return;
  }
  CandidateLoads.push_back(&L);
  auto *G = cast<GEPOperator>(L.getPointerOperand());
  if (loadPassesAtOnce(L, G))
    return;
  for (User *UV : L.users()) {
    auto *U = dyn_cast<Instruction>(UV);
    if (!U) {
      giveUp();
      return;
    }
    if (auto *St = dyn_cast<StoreInst>(U)) {
      if (!AllocStores.count(St))
        PotentialAllocStores.insert(St);
      continue;
    }
    if (auto *Call = dyn_cast<CallBase>(U)) {
      bool Accepted = false;
      if (isFreeLikeCall(Call)) {
        Accepted = true;
      } else if (Call->isIndirectCall() && Call->arg_size() != 0 &&
                 Call->getArgOperand(0) == &L) {
        auto *FP = dyn_cast<LoadInst>(Call->getCalledOperand());
        auto *FG = FP ? dyn_cast<GEPOperator>(FP->getPointerOperand()) : nullptr;
        Accepted = FG && matchesCandidate(FG) && FG->getPointerOperand() == G->getPointerOperand();
        for (unsigned I = 1, E = Call->arg_size(); Accepted && I != E; ++I)
          Accepted = Call->getArgOperand(I) != &L;
      }
      if (!Accepted) {
        giveUp();
        return;
      }
      continue;
    }
    if (auto *C = dyn_cast<ICmpInst>(U)) {
      Guard Gd;
      auto *Br = dyn_cast_if_present<BranchInst>(C->getParent()->getTerminator());
      if (!getSpecialGuard(C->getParent(), Gd) || Br->getCondition() != C) {
        giveUp();
        return;
      }
      ConditionalLoadFunctions.insert(U->getFunction());
      continue;
    }
    if (auto *P = dyn_cast<PHINode>(U)) {
      for (unsigned I = 0, E = P->getNumIncomingValues(); I != E; ++I)
        if (P->getIncomingValue(I) == &L)
          inspectUserBlock(P, P->getIncomingBlock(I));
      continue;
    }
    const BasicBlock *UB = U->getParent();
    Guard Gd;
    if (const BasicBlock *Pred = UB->getUniquePredecessor();
        Pred && getSpecialGuard(Pred, Gd) && Gd.NonNull == UB) {
      ConditionalLoadFunctions.insert(U->getFunction());
      continue;
    }
    for (User *UU : U->users())
      if (auto *UI = dyn_cast<Instruction>(UU))
        inspectUserBlock(U, UI->getParent());
  }
}

bool DTransBadCastingAnalyzerOP::candidateLoadsUseOnlyAllocationType() const {
  Type *T = AllocStores.empty() ? nullptr : AllocStores.front().second.second;
  for (LoadInst *L : CandidateLoads) {
    ValueTypeInfo *R = PTA.getValueTypeInfo(L);
    if (!R)
      continue;
    for (ValueTypeInfo::ValueAnalysisType K : {ValueTypeInfo::VAT_Declared, ValueTypeInfo::VAT_Usage})
      for (DTransType *A : R->getTypeAliases(K)) {
        DTransType *E = A && A->isPointerTy() ? A->getPointerElementType() : nullptr;
        if (E && (E->isStructTy() || E->isArrayTy()) && E->getLLVMType() != T)
          return false;
      }
  }
  return true;
}

void DTransBadCastingAnalyzerOP::applySafetyCheckToCandidate(SafetyData Test, SafetyData Clear,
                                                             SafetyData Set) {
  for (auto &Entry : Info.typeInfos()) {
    TypeInfo *TI = Entry.second.get();
    if (!TI->testSafetyData(Test) || TI->testSafetyData(UnhandledUse))
      continue;
    TI->resetSafetyData(Clear);
    TI->setSafetyData(Set);
  }
}

void DTransBadCastingAnalyzerOP::turnPendingInto(bool Conditional) {
  for (const auto &Family : PendingFamilies)
    applySafetyCheckToCandidate(Family[0], Family[0], Conditional ? Family[2] : Family[1]);
}

bool DTransBadCastingAnalyzerOP::analyzeAfterVisit() {
  if (!GaveUp && PotentialAllocStores.empty() && candidateLoadsUseOnlyAllocationType()) {
    for (auto &Entry : AllocStores)
      ConditionalLoadFunctions.remove(Entry.first->getFunction());
    if (ConditionalLoadFunctions.empty()) {
      const bool AnyConditional =
          any_of(AllocStores, [](const auto &Entry) { return Entry.second.first; });
      if (!AnyConditional) {
        applySafetyCheckToCandidate(PendingBits, PendingBits, 0);
        return true;
      }
      turnPendingInto(/*Conditional=*/true);
      for (auto &Entry : Info.typeInfos()) {
        TypeInfo *TI = Entry.second.get();
        if (TI->testSafetyData(BadCasting))
          TI->resetSafetyData(BadCastingConditional);
        if (TI->testSafetyData(UnsafePointerStore))
          TI->resetSafetyData(UnsafePointerStoreConditional);
      }
      return true;
    }
  }
  turnPendingInto(/*Conditional=*/false);
  giveUp();
  return false;
}

void DTransBadCastingAnalyzerOP::getConditionalFunctions(SetVector<Function *> &Out) const {
  Out.clear();
  for (Function *F : ConditionalLoadFunctions)
    Out.insert(F);
  for (auto &Entry : AllocStores)
    if (Entry.second.first)
      Out.insert(Entry.first->getFunction());
}
