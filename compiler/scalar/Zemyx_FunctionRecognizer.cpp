//===- Zemyx_FunctionRecognizer.cpp - Marks of well-known routines -------===//

#include "Zemyx_FunctionRecognizer.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/PatternMatch.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::PatternMatch;
using namespace llvm::zemyx_function_recognizer;

static cl::opt<bool> FuncRecQsort("funcrec-qsort", cl::init(true), cl::Hidden,
                                  cl::desc("Function recognition for qsort"));

static cl::opt<bool> FuncRecRound("funcrec-round", cl::init(false), cl::Hidden,
                                  cl::desc("Function recognition for round"));

namespace {

//===----------------------------------------------------------------------===//
// Shape vocabulary
//===----------------------------------------------------------------------===//

bool isRealInstruction(const Instruction &I) {
  return !I.isDebugOrPseudoInst() && !I.isLifetimeStartOrEnd();
}

unsigned countRealInstructions(const BasicBlock &BB) {
  unsigned N = 0;
  for (const Instruction &I : BB)
    N += isRealInstruction(I);
  return N;
}

/// The previous non-debug instruction (pseudo probes count), or null.
Instruction *instructionBefore(Instruction *I) {
  for (Instruction *P = I->getPrevNode(); P; P = P->getPrevNode())
    if (!isa<DbgInfoIntrinsic>(P))
      return P;
  return nullptr;
}

Instruction *firstNonDebug(BasicBlock &BB) {
  for (Instruction &I : BB)
    if (!isa<DbgInfoIntrinsic>(I))
      return &I;
  return nullptr;
}

BranchInst *conditionalBranch(BasicBlock *BB) {
  auto *Br = BB ? dyn_cast<BranchInst>(BB->getTerminator()) : nullptr;
  return Br && Br->isConditional() ? Br : nullptr;
}

/// The single successor of an unconditional branch ending BB, or null.
BasicBlock *unconditionalTarget(BasicBlock *BB) {
  auto *Br = BB ? dyn_cast<BranchInst>(BB->getTerminator()) : nullptr;
  return Br && Br->isUnconditional() ? Br->getSuccessor(0) : nullptr;
}

/// The PHI returned by BB's return, or null.
PHINode *returnedPHI(BasicBlock *BB) {
  auto *Ret = BB ? dyn_cast<ReturnInst>(BB->getTerminator()) : nullptr;
  return Ret ? dyn_cast_or_null<PHINode>(Ret->getReturnValue()) : nullptr;
}

/// A call of the comparison argument `Cmp` with arguments X and Y.
bool isCompareCall(const Value *V, const Value *Cmp, const Value *X, const Value *Y) {
  const auto *Call = dyn_cast<CallInst>(V);
  return Call && Call->getCalledOperand() == Cmp && Call->arg_size() == 2 &&
         Call->getArgOperand(0) == X && Call->getArgOperand(1) == Y;
}

/// Each use of `Cmp` is the called operand of a call, invoke or call-branch.
bool everyUseIsCallThrough(Argument *Cmp, SmallVectorImpl<CallBase *> &Calls) {
  for (Use &U : Cmp->uses()) {
    auto *Call = dyn_cast<CallBase>(U.getUser());
    if (!Call || !Call->isCallee(&U))
      return false;
    Calls.push_back(Call);
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Rounding helper
//===----------------------------------------------------------------------===//

/// A block whose first non-debug instruction is `Call`, followed by an
/// unconditional branch; the branch's target.
BasicBlock *callThenBranch(BasicBlock *BB, Intrinsic::ID ID, Value *X, Instruction **Call) {
  BasicBlock *Target = unconditionalTarget(BB);
  if (!Target)
    return nullptr;
  Instruction *Before = instructionBefore(BB->getTerminator());
  if (!Before || Before != firstNonDebug(*BB))
    return nullptr;
  auto *II = dyn_cast<IntrinsicInst>(Before);
  if (!II || II->getIntrinsicID() != ID || II->getArgOperand(0) != X)
    return nullptr;
  *Call = II;
  return Target;
}

} // namespace

bool zemyx_function_recognizer::isMagickRound(Function &F) {
  if (F.isDeclaration() || F.isVarArg() || F.arg_size() != 1 ||
      !F.getArg(0)->getType()->isFloatingPointTy() || !F.getReturnType()->isFloatingPointTy())
    return false;
  Value *X = F.getArg(0);
  BasicBlock &Entry = F.getEntryBlock();
  BranchInst *Br = conditionalBranch(&Entry);
  if (!Br || countRealInstructions(Entry) != 6)
    return false;
  if (!match(Br->getCondition(),
             m_SpecificFCmp(FCmpInst::FCMP_OLT,
                            m_FSub(m_Specific(X), m_Intrinsic<Intrinsic::floor>(m_Specific(X))),
                            m_FSub(m_Intrinsic<Intrinsic::ceil>(m_Specific(X)), m_Specific(X)))))
    return false;
  Instruction *Floor = nullptr, *Ceil = nullptr;
  BasicBlock *J = callThenBranch(Br->getSuccessor(0), Intrinsic::floor, X, &Floor);
  if (!J || J != callThenBranch(Br->getSuccessor(1), Intrinsic::ceil, X, &Ceil))
    return false;
  PHINode *Phi = returnedPHI(J);
  return Phi && countRealInstructions(*J) == 2 && Phi->getNumIncomingValues() == 2 &&
         Phi->getIncomingValue(0) == Floor && Phi->getIncomingValue(1) == Ceil;
}

//===----------------------------------------------------------------------===//
// Comparison callback
//===----------------------------------------------------------------------===//

namespace {

/// The field loads of the comparison callback: *load (gep (load p), 0, off)*,
/// the offset fixed by the first match when unset.
class FieldLoads {
public:
  /// Whether V is FL(P, Off); sets an unset Off.
  static bool isFieldLoad(const Value *V, const Value *P, std::optional<uint64_t> &Off) {
    const auto *Load = dyn_cast<LoadInst>(V);
    if (!Load)
      return false;
    const auto *GEP = dyn_cast<GetElementPtrInst>(Load->getPointerOperand());
    if (!GEP || GEP->getNumOperands() != 3)
      return false;
    const auto *Base = dyn_cast<LoadInst>(GEP->getPointerOperand());
    if (!Base || Base->getPointerOperand() != P)
      return false;
    return hasIndices(*GEP, Off);
  }

  /// Whether V is FL2(P, Off): *load (gep FL(P, Off), 0, 0)*.
  static bool isTwoLevelFieldLoad(const Value *V, const Value *P, std::optional<uint64_t> &Off) {
    const auto *Load = dyn_cast<LoadInst>(V);
    if (!Load)
      return false;
    const auto *GEP = dyn_cast<GetElementPtrInst>(Load->getPointerOperand());
    if (!GEP || GEP->getNumOperands() != 3)
      return false;
    std::optional<uint64_t> Zero = 0;
    return hasIndices(*GEP, Zero) && isFieldLoad(GEP->getPointerOperand(), P, Off);
  }

private:
  static bool hasIndices(const GetElementPtrInst &GEP, std::optional<uint64_t> &Off) {
    const auto *First = dyn_cast<ConstantInt>(GEP.getOperand(1));
    const auto *Second = dyn_cast<ConstantInt>(GEP.getOperand(2));
    if (!First || !First->isZero() || !Second)
      return false;
    if (!Off) {
      Off = Second->getZExtValue();
      return true;
    }
    return Second->getZExtValue() == *Off;
  }
};

/// The compare of BB's conditional branch with the predicate `Pred` whose
/// operands satisfy `Operands`, and the branch; null when not so.
template <typename OperandsT>
BranchInst *branchOnCompare(BasicBlock *BB, CmpInst::Predicate Pred, OperandsT Operands) {
  BranchInst *Br = conditionalBranch(BB);
  if (!Br)
    return nullptr;
  auto *Cmp = dyn_cast<ICmpInst>(Br->getCondition());
  if (!Cmp || Cmp->getPredicate() != Pred || !Operands(Cmp->getOperand(0), Cmp->getOperand(1)))
    return nullptr;
  return Br;
}

} // namespace

bool zemyx_function_recognizer::isQsortCompare(Function &F) {
  if (F.isDeclaration() || F.isVarArg() || F.arg_size() != 2 ||
      !F.getArg(0)->getType()->isPointerTy() || !F.getArg(1)->getType()->isPointerTy() ||
      !F.getReturnType()->isIntegerTy(32))
    return false;
  const Value *P0 = F.getArg(0);
  const Value *P1 = F.getArg(1);
  std::optional<uint64_t> K;
  std::optional<uint64_t> L = 0;
  auto keyFields = [&](const Value *X, const Value *Y) {
    return FieldLoads::isFieldLoad(X, P0, K) && FieldLoads::isFieldLoad(Y, P1, K);
  };
  DenseMap<const BasicBlock *, int64_t> Given;

  // Step 1: the key compare, signed-less or signed-greater.
  BranchInst *Br1 = conditionalBranch(&F.getEntryBlock());
  if (!Br1)
    return false;
  auto *Cmp1 = dyn_cast<ICmpInst>(Br1->getCondition());
  if (!Cmp1 || (Cmp1->getPredicate() != CmpInst::ICMP_SLT &&
                Cmp1->getPredicate() != CmpInst::ICMP_SGT) ||
      !keyFields(Cmp1->getOperand(0), Cmp1->getOperand(1)))
    return false;
  const CmpInst::Predicate R = Cmp1->getSwappedPredicate();
  BasicBlock *Ret = unconditionalTarget(Br1->getSuccessor(0));
  if (!Ret)
    return false;
  Given[Br1->getSuccessor(0)] = 1;

  // Step 2: the key compare the other way.
  BranchInst *Br2 = branchOnCompare(Br1->getSuccessor(1), R, keyFields);
  if (!Br2 || unconditionalTarget(Br2->getSuccessor(0)) != Ret)
    return false;
  Given[Br2->getSuccessor(0)] = -1;

  // Step 3: the second key, through one more level or directly.
  BranchInst *Br3 = branchOnCompare(Br2->getSuccessor(1), R, [&](const Value *X, const Value *Y) {
    if (FieldLoads::isTwoLevelFieldLoad(X, P0, L) && FieldLoads::isTwoLevelFieldLoad(Y, P1, L))
      return true;
    return FieldLoads::isFieldLoad(X, P0, L) && FieldLoads::isFieldLoad(Y, P1, L);
  });
  if (!Br3 || unconditionalTarget(Br3->getSuccessor(0)) != Ret ||
      unconditionalTarget(Br3->getSuccessor(1)) != Ret)
    return false;
  const bool Less = R == CmpInst::ICMP_SLT;
  Given[Br3->getSuccessor(0)] = Less ? -1 : 1;
  Given[Br3->getSuccessor(1)] = Less ? 1 : -1;

  // Step 4: the returned PHI gives each block its value.
  PHINode *Phi = returnedPHI(Ret);
  if (!Phi)
    return false;
  for (unsigned I = 0, E = Phi->getNumIncomingValues(); I != E; ++I) {
    const auto *C = dyn_cast<ConstantInt>(Phi->getIncomingValue(I));
    if (!C)
      return false;
    auto It = Given.find(Phi->getIncomingBlock(I));
    if (C->getSExtValue() != (It == Given.end() ? 0 : It->second))
      return false;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Median of three
//===----------------------------------------------------------------------===//

bool zemyx_function_recognizer::isQsortMed3(Function &F) {
  if (F.isDeclaration() || F.isVarArg() || F.arg_size() != 4 ||
      !F.getReturnType()->isPointerTy())
    return false;
  for (Argument &A : F.args())
    if (!A.getType()->isPointerTy())
      return false;
  Argument *A = F.getArg(0), *B = F.getArg(1), *C = F.getArg(2), *Cmp = F.getArg(3);
  // C(x, y) P 0.
  auto compares = [&](BasicBlock *BB, CmpInst::Predicate Pred, Value *X, Value *Y) {
    return branchOnCompare(BB, Pred, [&](const Value *L, const Value *R) {
      return isCompareCall(L, Cmp, X, Y) && match(R, m_Zero());
    });
  };
  auto isSelectOf = [&](Value *V, Value *TrueV, Value *FalseV) {
    auto *Sel = dyn_cast_or_null<SelectInst>(V);
    if (!Sel || Sel->getTrueValue() != TrueV || Sel->getFalseValue() != FalseV)
      return false;
    auto *ICmp = dyn_cast<ICmpInst>(Sel->getCondition());
    return ICmp && ICmp->getPredicate() == CmpInst::ICMP_SLT &&
           isCompareCall(ICmp->getOperand(0), Cmp, A, C) && match(ICmp->getOperand(1), m_Zero());
  };
  DenseMap<const BasicBlock *, Value *> Contributed;

  BranchInst *Br0 = compares(&F.getEntryBlock(), CmpInst::ICMP_SLT, A, B);
  if (!Br0)
    return false;
  BasicBlock *J = nullptr;
  // One arm: a test of (b, c) with P; its true target contributes b, its
  // false target the select of `TrueV` and `FalseV`.
  auto arm = [&](BasicBlock *Test, CmpInst::Predicate Pred, Value *TrueV, Value *FalseV) {
    BranchInst *Br = compares(Test, Pred, B, C);
    if (!Br)
      return false;
    BasicBlock *T = Br->getSuccessor(0), *E = Br->getSuccessor(1);
    BasicBlock *TJ = unconditionalTarget(T);
    BasicBlock *EJ = unconditionalTarget(E);
    if (!TJ || TJ != EJ || (J && TJ != J))
      return false;
    J = TJ;
    Instruction *Sel = instructionBefore(E->getTerminator());
    if (!isSelectOf(Sel, TrueV, FalseV))
      return false;
    Contributed[T] = B;
    Contributed[E] = Sel;
    return true;
  };
  if (!arm(Br0->getSuccessor(0), CmpInst::ICMP_SLT, C, A) ||
      !arm(Br0->getSuccessor(1), CmpInst::ICMP_SGT, A, C))
    return false;
  PHINode *Phi = returnedPHI(J);
  if (!Phi)
    return false;
  for (unsigned I = 0, E = Phi->getNumIncomingValues(); I != E; ++I) {
    auto It = Contributed.find(Phi->getIncomingBlock(I));
    if (It == Contributed.end() || It->second != Phi->getIncomingValue(I))
      return false;
  }
  SmallVector<CallBase *, 4> Calls;
  if (!everyUseIsCallThrough(Cmp, Calls))
    return false;
  for (CallBase *Call : Calls)
    Call->addFnAttr(Attribute::get(F.getContext(), "must-be-qsort-compare"));
  return true;
}

//===----------------------------------------------------------------------===//
// Block swap
//===----------------------------------------------------------------------===//

namespace {

/// The first two stores of BB, which must hold exactly two and nothing else
/// that writes memory.
bool getTwoStores(BasicBlock *BB, StoreInst **S1, StoreInst **S2) {
  *S1 = *S2 = nullptr;
  for (Instruction &I : *BB) {
    if (auto *S = dyn_cast<StoreInst>(&I)) {
      if (!*S1)
        *S1 = S;
      else if (!*S2)
        *S2 = S;
      else
        return false;
      continue;
    }
    if (I.mayWriteToMemory())
      return false;
  }
  return *S2 != nullptr;
}

/// One element-size loop of the swap helper entered at preheader P; its
/// exit's join, or null.
BasicBlock *matchSwapLoop(BasicBlock *P, unsigned Size, Argument *A, Argument *B, Argument *N) {
  BasicBlock *L = unconditionalTarget(P);
  if (!L || L == P)
    return nullptr;
  // Walking back from P's branch: an optional cast of b, then of a, then
  // the count.
  Instruction *I = instructionBefore(P->getTerminator());
  Value *BaseA = A, *BaseB = B;
  if (auto *Cast = dyn_cast_or_null<BitCastInst>(I); Cast && Cast->getOperand(0) == B) {
    BaseB = Cast;
    I = instructionBefore(Cast);
  }
  if (auto *Cast = dyn_cast_or_null<BitCastInst>(I); Cast && Cast->getOperand(0) == A) {
    BaseA = Cast;
    I = instructionBefore(Cast);
  }
  if (!I)
    return nullptr;
  Instruction *Count = I;
  Value *Div = I;
  if (auto *Trunc = dyn_cast<TruncInst>(I)) {
    Div = Trunc->getOperand(0);
    if (!isa<Instruction>(Div))
      return nullptr;
  }
  if (!match(Div, m_UDiv(m_SExt(m_Specific(N)), m_SpecificInt(Size))))
    return nullptr;

  BranchInst *Br = conditionalBranch(L);
  if (!Br || Br->getSuccessor(0) != L)
    return nullptr;
  Value *Next = nullptr;
  if (!match(Br->getCondition(), m_SpecificICmp(CmpInst::ICMP_SGT, m_Value(Next), m_Zero())))
    return nullptr;
  auto *Add = dyn_cast<BinaryOperator>(Next);
  if (!Add || Add->getOpcode() != Instruction::Add || !match(Add->getOperand(1), m_AllOnes()))
    return nullptr;
  auto *Phi = dyn_cast<PHINode>(Add->getOperand(0));
  auto isLoopPHI = [&](PHINode *PN, Value *Start) {
    return PN && PN->getParent() == L && PN->getNumIncomingValues() == 2 &&
           PN->getIncomingValue(0) == Start && PN->getIncomingBlock(0) == P &&
           PN->getIncomingBlock(1) == L;
  };
  if (!isLoopPHI(Phi, Count) || Phi->getIncomingValue(1) != Add)
    return nullptr;

  StoreInst *S1, *S2;
  if (!getTwoStores(L, &S1, &S2))
    return nullptr;
  auto *PI = dyn_cast<PHINode>(S1->getPointerOperand());
  auto *PJ = dyn_cast<PHINode>(S2->getPointerOperand());
  auto isLoadOf = [&](Value *V, Value *Ptr) {
    auto *Load = dyn_cast<LoadInst>(V);
    return Load && Load->getPointerOperand() == Ptr && Load->getType()->isIntegerTy(8 * Size);
  };
  if (!PI || !PJ || !isLoadOf(S1->getValueOperand(), PJ) || !isLoadOf(S2->getValueOperand(), PI))
    return nullptr;
  auto isStep = [&](PHINode *PN) {
    auto *GEP = dyn_cast<GetElementPtrInst>(PN->getIncomingValue(1));
    return GEP && GEP->getParent() == L && GEP->getNumOperands() == 2 &&
           GEP->getPointerOperand() == PN && match(GEP->getOperand(1), m_One());
  };
  if (!isLoopPHI(PI, BaseA) || !isLoopPHI(PJ, BaseB) || !isStep(PI) || !isStep(PJ))
    return nullptr;
  auto inPreheaderOrArgument = [&](Value *V) {
    auto *Inst = dyn_cast<Instruction>(V);
    return isa<Argument>(V) || (Inst && Inst->getParent() == P);
  };
  if (!inPreheaderOrArgument(BaseA) || !inPreheaderOrArgument(BaseB) ||
      !inPreheaderOrArgument(Count))
    return nullptr;
  return unconditionalTarget(Br->getSuccessor(1));
}

} // namespace

bool zemyx_function_recognizer::isQsortSwapFunc(Function &F) {
  if (F.isDeclaration() || F.isVarArg() || !F.getReturnType()->isVoidTy() || F.arg_size() != 5)
    return false;
  Argument *A = F.getArg(0), *B = F.getArg(1), *N = F.getArg(2);
  Argument *SwapLong = F.getArg(3), *SwapInt = F.getArg(4);
  if (!A->getType()->isPointerTy() || !B->getType()->isPointerTy())
    return false;
  for (Argument *I32 : {N, SwapLong, SwapInt})
    if (!I32->getType()->isIntegerTy(32))
      return false;
  auto sleOne = [](Argument *V) {
    return [V](const Value *X, const Value *Y) { return X == V && match(Y, m_One()); };
  };
  BranchInst *Br0 = branchOnCompare(&F.getEntryBlock(), CmpInst::ICMP_SLE, sleOne(SwapLong));
  if (!Br0)
    return false;
  BranchInst *Br1 = branchOnCompare(Br0->getSuccessor(1), CmpInst::ICMP_SLE, sleOne(SwapInt));
  if (!Br1)
    return false;
  BasicBlock *X = matchSwapLoop(Br0->getSuccessor(0), 8, A, B, N);
  if (!X || X != matchSwapLoop(Br1->getSuccessor(0), 4, A, B, N) ||
      X != matchSwapLoop(Br1->getSuccessor(1), 1, A, B, N))
    return false;
  auto *Ret = dyn_cast<ReturnInst>(X->getTerminator());
  return Ret && !Ret->getReturnValue();
}

//===----------------------------------------------------------------------===//
// The pass
//===----------------------------------------------------------------------===//

static void FunctionRecognizerImpl(Function &F) {
  if (FuncRecRound && isMagickRound(F)) {
    F.addFnAttr("is-round-helper");
    return;
  }
  if (!FuncRecQsort)
    return;
  if (isQsortCompare(F)) {
    F.addFnAttr("is-qsort-compare");
    return;
  }
  if (isQsortMed3(F)) {
    F.addFnAttr("is-qsort-med3");
    return;
  }
  if (isQsortSwapFunc(F))
    F.addFnAttr("is-qsort-swapfunc");
}

PreservedAnalyses FunctionRecognizerPass::run(Function &F, FunctionAnalysisManager &) {
  FunctionRecognizerImpl(F);
  return PreservedAnalyses::all();
}
