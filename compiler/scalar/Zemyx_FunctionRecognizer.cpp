//===- Zemyx_FunctionRecognizer.cpp - Marks of well-known routines -------===//

#include "Zemyx_FunctionRecognizer.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/PatternMatch.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/Support/CommandLine.h"

#include <functional>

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
// Sort routine
//===----------------------------------------------------------------------===//

namespace {

/// The callee of a call whose called operand is a function of the call's
/// own type; null for any other call.
Function *directCallee(const Value *V) {
  const auto *Call = dyn_cast_or_null<CallBase>(V);
  if (!Call)
    return nullptr;
  auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
  return Callee && Callee->getFunctionType() == Call->getFunctionType() ? Callee : nullptr;
}

/// The first PHI of BB, or null.
PHINode *firstPHI(BasicBlock *BB) {
  return BB && !BB->empty() ? dyn_cast<PHINode>(&BB->front()) : nullptr;
}

/// The matcher of the sort routine's stages: the arguments and the values
/// the stages fix on the way.
class SortRoutineShape {
public:
  explicit SortRoutineShape(Function &F) : F(F) {}

  bool match(Function **SwapOut, Function **Med3Out);

private:
  using ValuePredicate = function_ref<bool(Value *)>;

  bool isNeg(Value *V, Value *X) const {
    return llvm::PatternMatch::match(V, m_Sub(m_Zero(), m_Specific(X)));
  }
  /// *gep P, x* with `Index` deciding x.
  static bool isStep(Value *V, Value *P, ValuePredicate Index) {
    auto *GEP = dyn_cast_or_null<GetElementPtrInst>(V);
    return GEP && GEP->getNumOperands() == 2 && GEP->getPointerOperand() == P &&
           Index(GEP->getOperand(1));
  }
  bool isStepBy(Value *V, Value *P, Value *X) const {
    return isStep(V, P, [X](Value *I) { return I == X; });
  }
  bool isStepBack(Value *V, Value *P, Value *X) const {
    return isStep(V, P, [this, X](Value *I) { return isNeg(I, X); });
  }
  /// x or *ptrtoint x*.
  static bool isValueOrAddress(Value *V, Value *X) {
    if (V == X)
      return true;
    auto *Cast = dyn_cast<PtrToIntOperator>(V);
    return Cast && Cast->getPointerOperand() == X;
  }
  static bool isDiff(Value *V, Value *X, Value *Y) {
    auto *Sub = dyn_cast_or_null<BinaryOperator>(V);
    return Sub && Sub->getOpcode() == Instruction::Sub && isValueOrAddress(Sub->getOperand(0), X) &&
           isValueOrAddress(Sub->getOperand(1), Y);
  }
  static bool isDiff3(Value *V, Value *X, Value *Y, Value *Z) {
    auto *Sub = dyn_cast_or_null<BinaryOperator>(V);
    return Sub && Sub->getOpcode() == Instruction::Sub && isDiff(Sub->getOperand(0), X, Y) &&
           isValueOrAddress(Sub->getOperand(1), Z);
  }
  static bool isBinary(Value *V, Instruction::BinaryOps Op, ValuePredicate L, ValuePredicate R) {
    auto *B = dyn_cast_or_null<BinaryOperator>(V);
    return B && B->getOpcode() == Op && L(B->getOperand(0)) && R(B->getOperand(1));
  }
  /// *mul(X, es)* with `X` deciding the first operand.
  bool isTimesSize(Value *V, ValuePredicate X) const {
    return isBinary(V, Instruction::Mul, X, [this](Value *R) { return R == ES; });
  }
  /// A call through the comparison argument with arguments deciding X, Y.
  CallInst *compareCall(Value *V, ValuePredicate X, ValuePredicate Y) const {
    auto *Call = dyn_cast_or_null<CallInst>(V);
    if (!Call || Call->getCalledOperand() != Cmp || Call->arg_size() != 2 ||
        !X(Call->getArgOperand(0)) || !Y(Call->getArgOperand(1)))
      return nullptr;
    return Call;
  }
  /// BB's conditional branch on *icmp Pred X, Y*, or null.
  BranchInst *branchOn(BasicBlock *BB, CmpInst::Predicate Pred, ValuePredicate X,
                       ValuePredicate Y, ICmpInst **CmpOut = nullptr) const {
    BranchInst *Br = conditionalBranch(BB);
    auto *ICmp = Br ? dyn_cast<ICmpInst>(Br->getCondition()) : nullptr;
    if (!ICmp || ICmp->getPredicate() != Pred || !X(ICmp->getOperand(0)) ||
        !Y(ICmp->getOperand(1)))
      return nullptr;
    if (CmpOut)
      *CmpOut = ICmp;
    return Br;
  }
  static bool isZeroValue(Value *V) { return llvm::PatternMatch::match(V, m_Zero()); }
  static bool isIntValue(Value *V, uint64_t C) {
    return llvm::PatternMatch::match(V, m_SpecificInt(C));
  }
  /// Records the swap helper; false when another one was recorded.
  bool recordSwap(Function *Callee) {
    if (!Callee)
      return false;
    if (!SwapFn)
      SwapFn = Callee;
    return SwapFn == Callee;
  }

  bool swapInit(BasicBlock *B0, uint64_t S, BasicBlock **Join, PHINode **Type);
  BasicBlock *swap(BasicBlock *B, Value *X, ValuePredicate Y);
  bool swapBlock(BasicBlock *L, Value *X, ValuePredicate Y, unsigned Bits, BasicBlock **Join);
  BasicBlock *insertion(BasicBlock *B);
  bool medianCalls(BasicBlock *P2, Value *PM, Value *PN);
  bool medianOfPHIs(BasicBlock *P3, Value *PM, Value *PN, CallInst **Median);
  BasicBlock *minSelectAndSwap(BasicBlock *B, ValuePredicate U, ValuePredicate V, Value *P,
                               Value *Q);
  bool partitionLoops(BasicBlock *PH, Value *PB0, Value *PC0, BasicBlock **E, Value **PA1,
                      Value **PB1, Value **PC2, Value **PD2, Value **SC2);

  Function &F;
  Argument *Base = nullptr, *Count = nullptr, *ES = nullptr, *Cmp = nullptr;
  PHINode *A = nullptr, *N = nullptr;
  PHINode *SL = nullptr, *SI = nullptr;
  Function *SwapFn = nullptr;
  Function *Med3Fn = nullptr;
  BasicBlock *R = nullptr;
};

bool SortRoutineShape::swapInit(BasicBlock *B0, uint64_t S, BasicBlock **Join, PHINode **Type) {
  BranchInst *Br0 = branchOn(
      B0, CmpInst::ICMP_NE,
      [&](Value *V) {
        return isBinary(
            V, Instruction::URem,
            [&](Value *X) {
              return isBinary(
                  X, Instruction::Sub, [&](Value *Y) { return isValueOrAddress(Y, A) && Y != A; },
                  isZeroValue);
            },
            [&](Value *C) { return isIntValue(C, S); });
      },
      isZeroValue);
  if (!Br0)
    return false;
  BasicBlock *J = Br0->getSuccessor(0), *B1 = Br0->getSuccessor(1);
  BranchInst *Br1 = branchOn(
      B1, CmpInst::ICMP_NE,
      [&](Value *V) {
        return isBinary(V, Instruction::URem, [&](Value *X) { return X == ES; },
                        [&](Value *C) { return isIntValue(C, S); });
      },
      isZeroValue);
  if (!Br1 || Br1->getSuccessor(0) != J)
    return false;
  BasicBlock *B2 = Br1->getSuccessor(1);
  if (unconditionalTarget(B2) != J)
    return false;
  auto *Sel = dyn_cast_or_null<SelectInst>(instructionBefore(B2->getTerminator()));
  if (!Sel || !isZeroValue(Sel->getTrueValue()) || !isIntValue(Sel->getFalseValue(), 1) ||
      !llvm::PatternMatch::match(Sel->getCondition(),
                                 m_SpecificICmp(CmpInst::ICMP_EQ, m_Specific(ES),
                                                m_SpecificInt(S))))
    return false;
  PHINode *Phi = firstPHI(J);
  if (!Phi || Phi->getNumIncomingValues() != 3)
    return false;
  for (unsigned I = 0; I != 3; ++I) {
    BasicBlock *From = Phi->getIncomingBlock(I);
    Value *V = Phi->getIncomingValue(I);
    const bool Fits = From == B2 ? V == Sel
                                 : (From == B0 || From == B1) && isIntValue(V, 2) &&
                                       V->getType()->isIntegerTy(32);
    if (!Fits)
      return false;
  }
  *Join = J;
  *Type = Phi;
  return true;
}

bool SortRoutineShape::swapBlock(BasicBlock *L, Value *X, ValuePredicate Y, unsigned Bits,
                                 BasicBlock **Join) {
  BasicBlock *J = unconditionalTarget(L);
  StoreInst *S1, *S2;
  if (!J || !getTwoStores(L, &S1, &S2))
    return false;
  auto *LY = dyn_cast<LoadInst>(S1->getValueOperand());
  auto *LX = dyn_cast<LoadInst>(S2->getValueOperand());
  if (!LY || !LX || !LY->getType()->isIntegerTy(Bits) || !LX->getType()->isIntegerTy(Bits))
    return false;
  auto addressOf = [](Value *P) { return P->stripPointerCasts(); };
  Value *YV = addressOf(LY->getPointerOperand());
  if (addressOf(S1->getPointerOperand()) != X || !Y(YV) ||
      addressOf(S2->getPointerOperand()) != YV || addressOf(LX->getPointerOperand()) != X)
    return false;
  *Join = J;
  return true;
}

BasicBlock *SortRoutineShape::swap(BasicBlock *B, Value *X, ValuePredicate Y) {
  BranchInst *Br = branchOn(B, CmpInst::ICMP_EQ, [&](Value *V) { return V == SL; }, isZeroValue);
  if (!Br)
    return nullptr;
  BasicBlock *J = nullptr, *J4 = nullptr;
  if (!swapBlock(Br->getSuccessor(0), X, Y, 64, &J))
    return nullptr;
  BranchInst *Br4 =
      branchOn(Br->getSuccessor(1), CmpInst::ICMP_EQ, [&](Value *V) { return V == SI; }, isZeroValue);
  if (!Br4 || !swapBlock(Br4->getSuccessor(0), X, Y, 32, &J4) || J4 != J)
    return nullptr;
  BasicBlock *LC = Br4->getSuccessor(1);
  if (unconditionalTarget(LC) != J)
    return nullptr;
  auto *Call = dyn_cast_or_null<CallInst>(instructionBefore(LC->getTerminator()));
  if (!Call || Call->arg_size() != 5 || Call->getArgOperand(0) != X ||
      !Y(Call->getArgOperand(1)) ||
      !llvm::PatternMatch::match(Call->getArgOperand(2), m_Trunc(m_Specific(ES))) ||
      Call->getArgOperand(3) != SL || Call->getArgOperand(4) != SI ||
      !recordSwap(directCallee(Call)))
    return nullptr;
  return J;
}

BasicBlock *SortRoutineShape::insertion(BasicBlock *B) {
  BasicBlock *H1 = unconditionalTarget(B);
  Instruction *PM0 = B ? instructionBefore(B->getTerminator()) : nullptr;
  if (!H1 || !isStepBy(PM0, A, ES))
    return nullptr;
  PHINode *PM = nullptr;
  BranchInst *BrH1 = branchOn(
      H1, CmpInst::ICMP_ULT,
      [&](Value *V) {
        PM = dyn_cast<PHINode>(V);
        return PM && PM->getNumIncomingValues() == 2 && PM->getIncomingValue(0) == PM0;
      },
      [&](Value *E) {
        return isStep(E, A, [&](Value *I) { return isTimesSize(I, [&](Value *X) { return X == N; }); });
      });
  if (!BrH1)
    return nullptr;
  BasicBlock *X = BrH1->getSuccessor(1);
  BasicBlock *OL = PM->getIncomingBlock(1);
  BasicBlock *H2 = unconditionalTarget(BrH1->getSuccessor(0));
  PHINode *PL = nullptr;
  BranchInst *BrH2 = branchOn(
      H2, CmpInst::ICMP_UGT,
      [&](Value *V) {
        PL = dyn_cast<PHINode>(V);
        return PL && PL->getNumIncomingValues() == 2 && PL->getIncomingValue(0) == PM;
      },
      [&](Value *V) { return V == A; });
  if (!BrH2 || BrH2->getSuccessor(1) != OL)
    return nullptr;
  auto back = [&](Value *V) { return isStepBack(V, PL, ES); };
  BranchInst *BrC = branchOn(
      BrH2->getSuccessor(0), CmpInst::ICMP_SGT,
      [&](Value *V) { return compareCall(V, back, [&](Value *Y) { return Y == PL; }) != nullptr; },
      isZeroValue);
  if (!BrC || BrC->getSuccessor(1) != OL)
    return nullptr;
  BasicBlock *IL = swap(BrC->getSuccessor(0), PL, back);
  if (!IL || PL->getIncomingBlock(1) != IL || unconditionalTarget(IL) != H2 ||
      unconditionalTarget(OL) != H1)
    return nullptr;
  Instruction *PLStep = instructionBefore(IL->getTerminator());
  Instruction *PMStep = instructionBefore(OL->getTerminator());
  if (!back(PLStep) || PL->getIncomingValue(1) != PLStep || !isStepBy(PMStep, PM, ES) ||
      PM->getIncomingValue(1) != PMStep)
    return nullptr;
  return X;
}

bool SortRoutineShape::medianCalls(BasicBlock *P2, Value *PM, Value *PN) {
  // d = mul(udiv(n, 8), es), one value.
  Value *D = nullptr;
  auto isD = [&](Value *V) {
    if (D)
      return V == D;
    if (!isTimesSize(V, [&](Value *X) {
          return llvm::PatternMatch::match(X, m_UDiv(m_Specific(N), m_SpecificInt(8)));
        }))
      return false;
    D = V;
    return true;
  };
  auto isTwoD = [&](Value *V) {
    return isBinary(V, Instruction::Mul, [](Value *C) { return isIntValue(C, 2); }, isD);
  };
  auto is = [](Value *X) { return [X](Value *V) { return V == X; }; };
  // Last to first.
  const std::function<bool(Value *)> Args[3][3] = {
      {[&](Value *V) { return isStep(V, PN, [&](Value *I) {
         auto *Sub = dyn_cast<BinaryOperator>(I);
         return Sub && Sub->getOpcode() == Instruction::Sub && isZeroValue(Sub->getOperand(0)) &&
                isTwoD(Sub->getOperand(1));
       }); },
       [&](Value *V) { return isStep(V, PN, [&](Value *I) {
         auto *Sub = dyn_cast<BinaryOperator>(I);
         return Sub && Sub->getOpcode() == Instruction::Sub && isZeroValue(Sub->getOperand(0)) &&
                isD(Sub->getOperand(1));
       }); },
       is(PN)},
      {[&](Value *V) { return isStep(V, PM, [&](Value *I) {
         auto *Sub = dyn_cast<BinaryOperator>(I);
         return Sub && Sub->getOpcode() == Instruction::Sub && isZeroValue(Sub->getOperand(0)) &&
                isD(Sub->getOperand(1));
       }); },
       is(PM), [&](Value *V) { return isStep(V, PM, isD); }},
      {is(A), [&](Value *V) { return isStep(V, A, isD); },
       [&](Value *V) { return isStep(V, A, isTwoD); }}};
  unsigned Found = 0;
  for (Instruction *I = instructionBefore(P2->getTerminator()); I; I = instructionBefore(I)) {
    if (!isa<CallBase>(I) && !I->mayWriteToMemory())
      continue;
    auto *Call = dyn_cast<CallInst>(I);
    Function *Callee = directCallee(Call);
    if (Found == 3 || !Callee || Call->arg_size() != 4 || Call->getArgOperand(3) != Cmp)
      return false;
    if (Med3Fn && Callee != Med3Fn)
      return false;
    Med3Fn = Callee;
    for (unsigned K = 0; K != 3; ++K)
      if (!Args[Found][K](Call->getArgOperand(K)))
        return false;
    ++Found;
  }
  return Found == 3;
}

bool SortRoutineShape::medianOfPHIs(BasicBlock *P3, Value *PM, Value *PN, CallInst **Median) {
  auto *Call = dyn_cast_or_null<CallInst>(P3 ? instructionBefore(P3->getTerminator()) : nullptr);
  if (!Call || directCallee(Call) != Med3Fn || Call->arg_size() != 4 ||
      Call->getArgOperand(3) != Cmp)
    return false;
  // The three PHIs stand third, second, first, with nothing before them:
  // walking back from the call meets the first one first.
  Instruction *I = instructionBefore(Call);
  Value *Defaults[3] = {A, PM, PN};
  for (unsigned K = 0; K != 3; ++K) {
    auto *Phi = dyn_cast_or_null<PHINode>(I);
    if (!Phi || Call->getArgOperand(K) != Phi || Phi->getNumIncomingValues() != 2 ||
        Phi->getIncomingValue(1) != Defaults[K])
      return false;
    auto *From = dyn_cast<CallInst>(Phi->getIncomingValue(0));
    if (!From || directCallee(From) != Med3Fn)
      return false;
    I = instructionBefore(Phi);
  }
  if (I)
    return false;
  *Median = Call;
  return true;
}

BasicBlock *SortRoutineShape::minSelectAndSwap(BasicBlock *B, ValuePredicate U, ValuePredicate V,
                                               Value *P, Value *Q) {
  BranchInst *Br = branchOn(B, CmpInst::ICMP_SLT, U, V);
  if (!Br)
    return nullptr;
  BasicBlock *T = Br->getSuccessor(0), *E = Br->getSuccessor(1);
  BasicBlock *M = unconditionalTarget(T);
  if (!M || unconditionalTarget(E) != M)
    return nullptr;
  Instruction *UI = instructionBefore(T->getTerminator());
  Instruction *VI = instructionBefore(E->getTerminator());
  if (!UI || !VI || !U(UI) || !V(VI))
    return nullptr;
  PHINode *D = nullptr;
  BranchInst *BrM = branchOn(
      M, CmpInst::ICMP_UGT,
      [&](Value *X) {
        D = dyn_cast<PHINode>(X);
        return D && D->getNumIncomingValues() == 2 && D->getIncomingValue(0) == UI &&
               D->getIncomingValue(1) == VI;
      },
      isZeroValue);
  if (!BrM)
    return nullptr;
  BasicBlock *Next = BrM->getSuccessor(1);
  BasicBlock *S = BrM->getSuccessor(0);
  if (unconditionalTarget(S) != Next)
    return nullptr;
  auto *Call = dyn_cast_or_null<CallInst>(instructionBefore(S->getTerminator()));
  if (!Call || !SwapFn || directCallee(Call) != SwapFn || Call->arg_size() != 5 ||
      Call->getArgOperand(0) != P || !isStepBack(Call->getArgOperand(1), Q, D) ||
      !llvm::PatternMatch::match(Call->getArgOperand(2), m_Trunc(m_Specific(D))) ||
      Call->getArgOperand(3) != SL || Call->getArgOperand(4) != SI)
    return nullptr;
  return Next;
}

/// `Count` two-incoming PHIs right before `I`, walking back; null when not.
PHINode *phiBefore(Instruction *I) {
  auto *Phi = dyn_cast_or_null<PHINode>(I ? instructionBefore(I) : nullptr);
  return Phi && Phi->getNumIncomingValues() == 2 ? Phi : nullptr;
}

bool SortRoutineShape::partitionLoops(BasicBlock *PH, Value *PB0, Value *PC0, BasicBlock **EOut,
                                      Value **PA1Out, Value **PB1Out, Value **PC2Out,
                                      Value **PD2Out, Value **SC2Out) {
  BasicBlock *W1 = unconditionalTarget(PH);
  if (!W1)
    return false;
  PHINode *PA = phiBefore(PH->getTerminator());
  PHINode *PB = phiBefore(PA);
  PHINode *PC = phiBefore(PB);
  PHINode *PD = phiBefore(PC);
  PHINode *SC = phiBefore(PD);
  if (!SC || PA->getIncomingValue(0) != PB0 || PB->getIncomingValue(0) != PB0 ||
      PC->getIncomingValue(0) != PC0 || PD->getIncomingValue(0) != PC0 ||
      !isIntValue(SC->getIncomingValue(0), 0) || !isIntValue(SC->getIncomingValue(1), 1))
    return false;

  // First inner loop.
  ICmpInst *Cmp1 = nullptr;
  BranchInst *BrW1 = conditionalBranch(W1);
  Cmp1 = BrW1 ? dyn_cast<ICmpInst>(BrW1->getCondition()) : nullptr;
  PHINode *PA1 = phiBefore(Cmp1);
  PHINode *PB1 = phiBefore(PA1);
  PHINode *SC1 = phiBefore(PB1);
  if (!SC1 || PA1->getIncomingValue(0) != PA || PB1->getIncomingValue(0) != PB ||
      SC1->getIncomingValue(0) != SC ||
      !branchOn(W1, CmpInst::ICMP_ULE, [&](Value *V) { return V == PB1; },
                [&](Value *V) { return V == PC; }))
    return false;
  BasicBlock *W2 = BrW1->getSuccessor(1);
  CallInst *Call1 = nullptr;
  BranchInst *BrT1 = branchOn(
      BrW1->getSuccessor(0), CmpInst::ICMP_SLE,
      [&](Value *V) {
        Call1 = compareCall(V, [&](Value *X) { return X == PB1; }, [&](Value *Y) { return Y == A; });
        return Call1 != nullptr;
      },
      isZeroValue);
  if (!BrT1 || BrT1->getSuccessor(1) != W2)
    return false;
  BranchInst *BrE1 = branchOn(BrT1->getSuccessor(0), CmpInst::ICMP_EQ,
                              [&](Value *V) { return V == Call1; }, isZeroValue);
  if (!BrE1)
    return false;
  BasicBlock *J1 = swap(BrE1->getSuccessor(0), PA1, [&](Value *V) { return V == PB1; });
  if (!J1)
    return false;
  BasicBlock *K1 = unconditionalTarget(J1);
  Instruction *PAInc = instructionBefore(J1->getTerminator());
  if (!K1 || !isStepBy(PAInc, PA1, ES) || unconditionalTarget(K1) != W1)
    return false;
  Instruction *PBInc = instructionBefore(K1->getTerminator());
  PHINode *PAN = phiBefore(PBInc);
  PHINode *SCN = phiBefore(PAN);
  if (!isStepBy(PBInc, PB1, ES) || !SCN || !isIntValue(SCN->getIncomingValue(0), 1) ||
      SCN->getIncomingValue(1) != SC1 || PAN->getIncomingValue(0) != PAInc ||
      PAN->getIncomingValue(1) != PA1 || PA1->getIncomingValue(1) != PAN ||
      PB1->getIncomingValue(1) != PBInc || SC1->getIncomingValue(1) != SCN)
    return false;

  // Second inner loop.
  BasicBlock *W3 = unconditionalTarget(W2);
  BranchInst *BrW3 = conditionalBranch(W3);
  auto *Cmp3 = BrW3 ? dyn_cast<ICmpInst>(BrW3->getCondition()) : nullptr;
  PHINode *PC2 = phiBefore(Cmp3);
  PHINode *PD2 = phiBefore(PC2);
  PHINode *SC2 = phiBefore(PD2);
  if (!SC2 || PC2->getIncomingValue(0) != PC || PD2->getIncomingValue(0) != PD ||
      SC2->getIncomingValue(0) != SC1 ||
      !branchOn(W3, CmpInst::ICMP_ULE, [&](Value *V) { return V == PB1; },
                [&](Value *V) { return V == PC2; }))
    return false;
  BasicBlock *W4 = BrW3->getSuccessor(1);
  CallInst *Call3 = nullptr;
  BranchInst *BrT3 = branchOn(
      BrW3->getSuccessor(0), CmpInst::ICMP_SGE,
      [&](Value *V) {
        Call3 = compareCall(V, [&](Value *X) { return X == PC2; }, [&](Value *Y) { return Y == A; });
        return Call3 != nullptr;
      },
      isZeroValue);
  if (!BrT3 || BrT3->getSuccessor(1) != W4)
    return false;
  BranchInst *BrE3 = branchOn(BrT3->getSuccessor(0), CmpInst::ICMP_EQ,
                              [&](Value *V) { return V == Call3; }, isZeroValue);
  if (!BrE3)
    return false;
  BasicBlock *J2 = swap(BrE3->getSuccessor(0), PC2, [&](Value *V) { return V == PD2; });
  if (!J2)
    return false;
  BasicBlock *K2 = unconditionalTarget(J2);
  Instruction *PDDec = instructionBefore(J2->getTerminator());
  if (!K2 || !isStepBack(PDDec, PD2, ES) || unconditionalTarget(K2) != W3)
    return false;
  Instruction *PCDec = instructionBefore(K2->getTerminator());
  PHINode *PDN = phiBefore(PCDec);
  PHINode *SCM = phiBefore(PDN);
  if (!isStepBack(PCDec, PC2, ES) || !SCM || !isIntValue(SCM->getIncomingValue(0), 1) ||
      SCM->getIncomingValue(1) != SC2 || PDN->getIncomingValue(0) != PDDec ||
      PDN->getIncomingValue(1) != PD2 || PC2->getIncomingValue(1) != PCDec ||
      PD2->getIncomingValue(1) != PDN || SC2->getIncomingValue(1) != SCM)
    return false;

  // The exchange of the crossing elements, back to the partition header.
  BranchInst *BrW4 = branchOn(W4, CmpInst::ICMP_UGT, [&](Value *V) { return V == PB1; },
                              [&](Value *V) { return V == PC2; });
  if (!BrW4)
    return false;
  BasicBlock *J3 = swap(BrW4->getSuccessor(1), PB1, [&](Value *V) { return V == PC2; });
  if (!J3 || unconditionalTarget(J3) != PH)
    return false;
  Instruction *PCNext = instructionBefore(J3->getTerminator());
  if (!isStepBack(PCNext, PC2, ES))
    return false;
  Instruction *PBNext = instructionBefore(PCNext);
  while (PBNext && !isa<GetElementPtrInst>(PBNext))
    PBNext = instructionBefore(PBNext);
  if (!isStepBy(PBNext, PB1, ES) || PA->getIncomingValue(1) != PA1 ||
      PB->getIncomingValue(1) != PBNext || PC->getIncomingValue(1) != PCNext ||
      PD->getIncomingValue(1) != PD2)
    return false;
  *EOut = BrW4->getSuccessor(0);
  *PA1Out = PA1;
  *PB1Out = PB1;
  *PC2Out = PC2;
  *PD2Out = PD2;
  *SC2Out = SC2;
  return true;
}

bool SortRoutineShape::match(Function **SwapOut, Function **Med3Out) {
  // Stage 1: the signature and the loop header.
  if (F.isDeclaration() || F.isVarArg() || !F.getReturnType()->isVoidTy() || F.arg_size() != 4)
    return false;
  Base = F.getArg(0);
  Count = F.getArg(1);
  ES = F.getArg(2);
  Cmp = F.getArg(3);
  if (!Base->getType()->isPointerTy() || !Count->getType()->isIntegerTy(64) ||
      !ES->getType()->isIntegerTy(64) || !Cmp->getType()->isPointerTy())
    return false;
  BasicBlock *Entry = &F.getEntryBlock();
  BasicBlock *H0 = unconditionalTarget(Entry);
  if (!H0)
    return false;
  for (PHINode &Phi : H0->phis()) {
    if (Phi.getNumIncomingValues() != 2 || Phi.getIncomingBlock(0) != Entry)
      continue;
    if (!A && Phi.getIncomingValue(0) == Base)
      A = &Phi;
    else if (!N && Phi.getIncomingValue(0) == Count)
      N = &Phi;
  }
  if (!A || !N)
    return false;

  // Stage 2: the swap types.
  BasicBlock *J8, *J4;
  if (!swapInit(H0, 8, &J8, &SL) || !swapInit(J8, 4, &J4, &SI))
    return false;

  // Stage 3: insertion sort of small arrays.
  auto is = [](Value *X) { return [X](Value *V) { return V == X; }; };
  BranchInst *BrSmall =
      branchOn(J4, CmpInst::ICMP_ULT, is(N), [](Value *V) { return isIntValue(V, 7); });
  if (!BrSmall)
    return false;
  BasicBlock *X1 = insertion(BrSmall->getSuccessor(0));
  R = unconditionalTarget(X1);
  if (!R)
    return false;
  Function *FirstSwap = SwapFn;

  // Stages 4 to 7: the pivot.
  BasicBlock *P0 = BrSmall->getSuccessor(1);
  ICmpInst *Cmp7 = nullptr;
  BranchInst *Br7 =
      branchOn(P0, CmpInst::ICMP_UGT, is(N), [](Value *V) { return isIntValue(V, 7); }, &Cmp7);
  Instruction *PM = Br7 ? instructionBefore(Cmp7) : nullptr;
  if (!PM || !isStep(PM, A, [&](Value *I) {
        return isTimesSize(I, [&](Value *X) {
          return llvm::PatternMatch::match(X, m_UDiv(m_Specific(N), m_SpecificInt(2)));
        });
      }))
    return false;
  BasicBlock *P1 = Br7->getSuccessor(0), *J7 = Br7->getSuccessor(1);
  ICmpInst *Cmp40 = nullptr;
  BranchInst *Br40 =
      branchOn(P1, CmpInst::ICMP_UGT, is(N), [](Value *V) { return isIntValue(V, 40); }, &Cmp40);
  Instruction *PN = Br40 ? instructionBefore(Cmp40) : nullptr;
  auto isLast = [&](Value *V) {
    return isStep(V, A, [&](Value *I) {
      return isTimesSize(I, [&](Value *X) {
        return llvm::PatternMatch::match(X, m_Sub(m_Specific(N), m_One()));
      });
    });
  };
  if (!PN || !isLast(PN))
    return false;
  BasicBlock *P2 = Br40->getSuccessor(0), *P3 = Br40->getSuccessor(1);
  CallInst *Median = nullptr;
  if (unconditionalTarget(P2) != P3 || !medianCalls(P2, PM, PN) ||
      !medianOfPHIs(P3, PM, PN, &Median) || unconditionalTarget(P3) != J7)
    return false;

  // Stage 8: the pivot to the front.
  BranchInst *BrJ7 = conditionalBranch(J7);
  auto *CmpJ7 = BrJ7 ? dyn_cast<Instruction>(BrJ7->getCondition()) : nullptr;
  auto *PMF = dyn_cast_or_null<PHINode>(CmpJ7 ? instructionBefore(CmpJ7) : nullptr);
  if (!PMF || PMF->getNumIncomingValues() != 2 || PMF->getIncomingValue(0) != PM ||
      PMF->getIncomingValue(1) != Median)
    return false;
  BasicBlock *Jsw = swap(J7, A, is(PMF));
  if (!Jsw)
    return false;

  // Stage 9: the partition's bounds.
  BasicBlock *PH = unconditionalTarget(Jsw);
  Instruction *PC0 = instructionBefore(Jsw->getTerminator());
  if (!PH || !isLast(PC0))
    return false;
  Instruction *PB0 = instructionBefore(PC0);
  while (PB0 && !isa<GetElementPtrInst>(PB0))
    PB0 = instructionBefore(PB0);
  if (!isStepBy(PB0, A, ES))
    return false;

  // Stages 10 to 13: the partition.
  BasicBlock *E;
  Value *PA1, *PB1, *PC2, *PD2, *SC2;
  if (!partitionLoops(PH, PB0, PC0, &E, &PA1, &PB1, &PC2, &PD2, &SC2))
    return false;

  // Stage 14: nothing swapped, insertion sort instead.
  BranchInst *BrE = branchOn(E, CmpInst::ICMP_EQ, is(SC2), isZeroValue);
  if (!BrE)
    return false;
  BasicBlock *X2 = insertion(BrE->getSuccessor(0));
  if (!X2 || unconditionalTarget(X2) != R || SwapFn != FirstSwap)
    return false;

  // Stages 15 and 16: the equal runs to the middle.
  BasicBlock *FB = BrE->getSuccessor(1);
  Instruction *PNEnd = instructionBefore(FB->getTerminator());
  while (PNEnd && !isa<GetElementPtrInst>(PNEnd))
    PNEnd = instructionBefore(PNEnd);
  if (!isStep(PNEnd, A, [&](Value *I) { return isTimesSize(I, is(N)); }))
    return false;
  BasicBlock *N1 = minSelectAndSwap(
      FB, [&](Value *V) { return isDiff(V, PA1, A); }, [&](Value *V) { return isDiff(V, PB1, PA1); },
      A, PB1);
  if (!N1)
    return false;
  BasicBlock *O = minSelectAndSwap(
      N1, [&](Value *V) { return isDiff(V, PD2, PC2); },
      [&](Value *V) { return isDiff3(V, PNEnd, PD2, ES); }, PB1, PNEnd);
  if (!O)
    return false;

  // Stage 17: recursion on the left part.
  auto isAddressDiff = [](Value *V, Value *X, Value *Y) {
    auto *Sub = dyn_cast_or_null<BinaryOperator>(V);
    auto through = [](Value *Op, Value *P) {
      auto *Cast = dyn_cast<PtrToIntOperator>(Op);
      return Cast && Cast->getPointerOperand() == P;
    };
    return Sub && Sub->getOpcode() == Instruction::Sub && through(Sub->getOperand(0), X) &&
           through(Sub->getOperand(1), Y);
  };
  ICmpInst *CmpO = nullptr;
  BranchInst *BrO = branchOn(O, CmpInst::ICMP_UGT,
                             [&](Value *V) { return isAddressDiff(V, PB1, PA1); }, is(ES), &CmpO);
  if (!BrO)
    return false;
  Value *R1 = CmpO->getOperand(0);
  BasicBlock *RC = BrO->getSuccessor(0), *Q = BrO->getSuccessor(1);
  auto *Rec = dyn_cast_or_null<CallInst>(instructionBefore(RC->getTerminator()));
  if (unconditionalTarget(RC) != Q || directCallee(Rec) != &F || Rec->arg_size() != 4 ||
      Rec->getArgOperand(0) != A ||
      !llvm::PatternMatch::match(Rec->getArgOperand(1), m_UDiv(m_Specific(R1), m_Specific(ES))) ||
      Rec->getArgOperand(2) != ES || Rec->getArgOperand(3) != Cmp)
    return false;

  // Stage 18: iteration on the right part.
  ICmpInst *CmpQ = nullptr;
  BranchInst *BrQ = branchOn(Q, CmpInst::ICMP_UGT,
                             [&](Value *V) { return isAddressDiff(V, PD2, PC2); }, is(ES), &CmpQ);
  if (!BrQ)
    return false;
  Value *R2 = CmpQ->getOperand(0);
  BasicBlock *GL = BrQ->getSuccessor(0);
  Instruction *NNext = unconditionalTarget(GL) == H0 ? instructionBefore(GL->getTerminator()) : nullptr;
  Instruction *ANext = NNext ? instructionBefore(NNext) : nullptr;
  if (!ANext || !isStepBack(ANext, PNEnd, R2) ||
      !llvm::PatternMatch::match(NNext, m_UDiv(m_Specific(R2), m_Specific(ES))) ||
      A->getIncomingValue(1) != ANext || N->getIncomingValue(1) != NNext ||
      A->getIncomingBlock(1) != GL || N->getIncomingBlock(1) != GL ||
      unconditionalTarget(BrQ->getSuccessor(1)) != R)
    return false;

  // Stage 19: the comparison function goes nowhere else.
  for (Use &U : Cmp->uses()) {
    auto *Call = dyn_cast<CallBase>(U.getUser());
    if (!Call)
      return false;
    if (Call->isCallee(&U))
      continue;
    Function *Callee = directCallee(Call);
    const bool Passed = (Callee == &F || Callee == Med3Fn) && Call->arg_size() == 4 &&
                        U.getOperandNo() == 3;
    if (!Passed)
      return false;
  }

  // Stage 20.
  *SwapOut = SwapFn;
  *Med3Out = Med3Fn;
  return true;
}

} // namespace

bool zemyx_function_recognizer::isQsortSpecQsort(Function &F, Function **SwapFn,
                                                 Function **Med3Fn) {
  Function *Swap = nullptr, *Med3 = nullptr;
  if (!SortRoutineShape(F).match(&Swap, &Med3))
    return false;
  *SwapFn = Swap;
  *Med3Fn = Med3;
  return true;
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
  if (isQsortSwapFunc(F)) {
    F.addFnAttr("is-qsort-swapfunc");
    return;
  }
  Function *SwapFn = nullptr, *Med3Fn = nullptr;
  if (!isQsortSpecQsort(F, &SwapFn, &Med3Fn))
    return;
  F.addFnAttr("is-qsort-sort-routine");
  SwapFn->addFnAttr("must-be-qsort-swapfunc");
  Med3Fn->addFnAttr("must-be-qsort-med3");
  Argument *Cmp = F.getArg(3);
  for (Use &U : Cmp->uses()) {
    auto *Call = dyn_cast<CallBase>(U.getUser());
    if (Call && Call->isCallee(&U) && !directCallee(Call))
      Call->addFnAttr(Attribute::get(F.getContext(), "must-be-qsort-compare"));
  }
}

PreservedAnalyses FunctionRecognizerPass::run(Function &F, FunctionAnalysisManager &) {
  FunctionRecognizerImpl(F);
  return PreservedAnalyses::all();
}
