//===- GeneralUtils.cpp - Small IR helpers of the region model ------------===//

#include "Utils/GeneralUtils.h"
#include "Utils/VPOAnalysisUtils.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <deque>

using namespace llvm;
using namespace llvm::vpo;

// Answers small structural questions about directive regions and their operands, and turns
// constant expressions into instructions. The region walks follow successors from an entry block
// and do not go past the exit block. Expression breaking recurses through nested expressions and
// places each new instruction where its user can reach it. The remaining helpers classify values,
// build constants and recognise calls, allocas and stores; most of them report a mismatch as null
// or false. Some are members of VPOAnalysisUtils although they are defined here.
bool llvm::Usei1MaskForSimdFunctions = false;

// The option stores straight into the global above. `cl::location` has to come before `cl::init`,
// which writes the default through it.
static cl::opt<bool, true>
    Usei1MaskForSimdFunctionsOpt("use-i1-mask-for-simd-funcs", cl::Hidden,
                                 cl::desc("Use vector of i1 as mask for simd functions"),
                                 cl::location(Usei1MaskForSimdFunctions), cl::init(false));

Loop *GeneralUtils::getLoopFromLoopInfo(LoopInfo *LI, DominatorTree *DT, BasicBlock *EntryBB,
                                        BasicBlock *ExitBB) {
  // An explicit stack gives the depth-first order; the successor pushed last is visited first.
  SmallVector<BasicBlock *, 16> Stack{EntryBB};
  SmallPtrSet<BasicBlock *, 16> Visited;
  while (!Stack.empty()) {
    BasicBlock *BB = Stack.pop_back_val();
    // The visited set ends the walk on cycles, and the exit block is dropped before its
    // predecessors are looked at.
    if (!Visited.insert(BB).second || BB == ExitBB)
      continue;
    // A loop header here has exactly two predecessors, one from outside and one latch. The latch
    // is recognised because the header dominates it.
    if (BB->hasNPredecessors(2)) {
      for (BasicBlock *Pred : predecessors(BB))
        if (DT->dominates(BB, Pred))
          return LI->getLoopFor(BB);
      // A two-way join that heads no loop ends this path; its successors are not pushed from here.
      continue;
    }
    if (Instruction *Term = BB->getTerminator())
      for (BasicBlock *Succ : successors(Term))
        Stack.push_back(Succ);
  }
  return nullptr;
}

void GeneralUtils::collectBBSet(BasicBlock *EntryBB, BasicBlock *ExitBB,
                                SmallVectorImpl<BasicBlock *> &BBSet) {
  // The caller's vector may already hold blocks. Duplicates are looked for from this index on, so
  // earlier contents neither suppress a block nor change.
  const size_t First = BBSet.size();
  BBSet.push_back(EntryBB);
  std::deque<BasicBlock *> Queue{EntryBB};
  while (!Queue.empty()) {
    BasicBlock *BB = Queue.front();
    Queue.pop_front();
    if (BB == ExitBB)
      continue;
    Instruction *Term = BB->getTerminator();
    if (!Term)
      continue;
    for (BasicBlock *Succ : successors(Term)) {
      if (is_contained(make_range(BBSet.begin() + First, BBSet.end()), Succ))
        continue;
      Queue.push_back(Succ);
      // The exit block is held back here so that it can be appended after all the others.
      if (Succ != ExitBB)
        BBSet.push_back(Succ);
    }
  }
  BBSet.push_back(ExitBB);
}

namespace {

/// The instruction made for an expression in a PHI's incoming block: a PHI
/// with two entries from one block must get one value for both.
using IncomingExpressions = SmallDenseMap<std::pair<BasicBlock *, ConstantExpr *>, Instruction *, 4>;

// Replaces one use of `E` in `User` by an instruction, then does the same for the expressions
// nested in it. An expression rejected by `ExprsToBreak` is left whole, so its inner expressions
// are not visited either.
void breakExpression(ConstantExpr *E, Instruction *User, unsigned OperandNo,
                     SmallVectorImpl<Instruction *> *NewInsts,
                     SmallPtrSetImpl<ConstantExpr *> *ExprsToBreak,
                     IncomingExpressions &Incoming) {
  if (ExprsToBreak && !ExprsToBreak->contains(E))
    return;
  if (auto *Phi = dyn_cast<PHINode>(User)) {
    BasicBlock *From = Phi->getIncomingBlock(OperandNo);
    // A PHI must have equal values for repeated entries from one block, so the instruction made
    // for the earlier entry is reused.
    if (Instruction *Made = Incoming.lookup({From, E})) {
      Phi->setOperand(OperandNo, Made);
      if (E->use_empty())
        E->destroyConstant();
      return;
    }
  }
  Instruction *New = E->getAsInstruction();
  New->setDebugLoc(User->getDebugLoc());
  if (NewInsts)
    NewInsts->push_back(New);
  if (auto *Phi = dyn_cast<PHINode>(User)) {
    BasicBlock *From = Phi->getIncomingBlock(OperandNo);
    // A PHI reads its operand on the incoming edge, so the instruction has to sit at the end of
    // that block and not before the PHI.
    New->insertBefore(From->getTerminator()->getIterator());
    Phi->setOperand(OperandNo, New);
    Incoming[{From, E}] = New;
  } else {
    New->insertBefore(User->getIterator());
    // `replaceUsesOfWith` changes every operand equal to `E` at once, so a later step of the
    // caller's loop finds the instruction there and makes no second copy.
    if (!isa<DbgInfoIntrinsic>(User))
      User->replaceUsesOfWith(E, New);
  }
  // The expression is destroyed when its last use is gone; other users keep it alive.
  if (E->use_empty())
    E->destroyConstant();
  // Inner instructions go before `New`: a cast of a GEP expression gives the GEP first, then the
  // cast. `NewInsts` receives them the other way round, outer before inner.
  for (unsigned Op = 0, N = New->getNumOperands(); Op != N; ++Op)
    if (auto *Inner = dyn_cast<ConstantExpr>(New->getOperand(Op)))
      breakExpression(Inner, New, Op, NewInsts, ExprsToBreak, Incoming);
}

} // namespace

void GeneralUtils::breakExpressions(Instruction *I, SmallVectorImpl<Instruction *> *NewInsts,
                                    SmallPtrSetImpl<ConstantExpr *> *ExprsToBreak) {
  // One map serves all operands of `I`, which is what lets repeated PHI entries find each other.
  IncomingExpressions Incoming;
  if (isa<DbgValueInst>(I) || isa<DbgDeclareInst>(I)) {
    if (auto *E = dyn_cast<ConstantExpr>(I->getOperand(0)))
      breakExpression(E, I, 0, NewInsts, ExprsToBreak, Incoming);
    return;
  }
  for (unsigned Op = 0, N = I->getNumOperands(); Op != N; ++Op)
    if (auto *E = dyn_cast<ConstantExpr>(I->getOperand(Op)))
      breakExpression(E, I, Op, NewInsts, ExprsToBreak, Incoming);
}

Instruction *GeneralUtils::nextUniqueInstruction(Instruction *I) {
  if (!I->isTerminator())
    return I->getNextNode();
  // Several edges to the same block still count as one unique successor. A return or a branch to
  // different blocks gives null.
  BasicBlock *Succ = I->getParent()->getUniqueSuccessor();
  return Succ ? &Succ->front() : nullptr;
}

IntegerType *GeneralUtils::getSizeTTy(Module *M) {
  LLVMContext &C = M->getContext();
  return M->getDataLayout().getPointerSizeInBits(0) == 64 ? Type::getInt64Ty(C)
                                                          : Type::getInt32Ty(C);
}

IntegerType *GeneralUtils::getSizeTTy(Function *F) { return getSizeTTy(F->getParent()); }

bool GeneralUtils::isOMPItemGlobalVAR(const Value *V) {
  if (isa<GlobalVariable>(V))
    return true;
  // One level of cast is looked through, and only in its constant-expression form.
  const auto *E = dyn_cast<ConstantExpr>(V);
  return E && E->getOpcode() == Instruction::AddrSpaceCast &&
         isa<GlobalVariable>(E->getOperand(0));
}

bool GeneralUtils::isOMPItemLocalVAR(const Value *V) {
  return !isOMPItemGlobalVAR(V) && V->getType()->isPointerTy();
}

// For `alloca i32, i32 8` under a cast this gives (i32, i32 8). The count is the alloca's own
// operand, so it need not be a constant.
std::pair<Type *, Value *>
GeneralUtils::getOMPItemLocalVARPointerTypeAndNumElem(Value *V, Type *DefaultTy) {
  while (auto *Cast = dyn_cast<AddrSpaceCastInst>(V))
    V = Cast->getOperand(0);
  if (auto *AI = dyn_cast<AllocaInst>(V))
    return {AI->getAllocatedType(), AI->getArraySize()};
  return {DefaultTy, ConstantInt::get(Type::getInt32Ty(V->getContext()), 1)};
}

// `getSigned` extends the sign, so -1 becomes all ones in an i64 too. Vector types match neither
// test and give null.
template <>
Constant *GeneralUtils::getConstantValue<int>(Type *Ty, LLVMContext &, int V) {
  if (Ty->isFloatingPointTy())
    return ConstantFP::get(Ty, static_cast<double>(V));
  if (auto *IntTy = dyn_cast<IntegerType>(Ty))
    return ConstantInt::getSigned(IntTy, V);
  return nullptr;
}

template <>
Constant *GeneralUtils::getConstantValue<double>(Type *Ty, LLVMContext &, double V) {
  if (Ty->isFloatingPointTy())
    return ConstantFP::get(Ty, V);
  if (auto *IntTy = dyn_cast<IntegerType>(Ty)) {
    // Truncation toward zero, saturated where the value leaves 64 bits.
    constexpr double Limit = 9223372036854775808.0;
    // Converting a NaN or an out-of-range double to int64_t is undefined in C++, so those cases
    // are settled first: NaN gives 0 and 1e30 gives INT64_MAX, while -2.7 takes the plain cast to
    // -2. `Limit` is 2^63, which a double holds exactly.
    const int64_t Whole = V != V          ? 0
                          : V >= Limit    ? INT64_MAX
                          : V <= -Limit   ? INT64_MIN
                                          : static_cast<int64_t>(V);
    return ConstantInt::getSigned(IntTy, Whole);
  }
  return nullptr;
}

// Accepts a null instruction. An indirect call has no callee and does not match.
bool VPOAnalysisUtils::isCallOfName(const Instruction *I, StringRef Name) {
  const auto *Call = dyn_cast_or_null<CallInst>(I);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  return Callee && Callee->getName() == Name;
}

bool VPOAnalysisUtils::isElementSizeMarker(const Instruction *I) {
  const auto *Call = dyn_cast_or_null<CallInst>(I);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  if (!Callee)
    return false;
  StringRef Rest = Callee->getName();
  // Accepts the bare marker name or the name followed by a dot and a suffix; a longer name without
  // the dot is a different function.
  return Rest.consume_front(ElementSizeMarkerName) && (Rest.empty() || Rest.starts_with("."));
}

// Looks through any chain of cast instructions. A GEP, a load or a constant expression ends the
// search with null.
AllocaInst *VPOAnalysisUtils::findAllocaInst(Value *V) {
  while (V) {
    if (auto *AI = dyn_cast<AllocaInst>(V))
      return AI;
    auto *Cast = dyn_cast<CastInst>(V);
    if (!Cast)
      return nullptr;
    V = Cast->getOperand(0);
  }
  return nullptr;
}

StoreInst *VPOAnalysisUtils::getSingleStoreUserOf(Value *V) {
  if (!V)
    return nullptr;
  StoreInst *Found = nullptr;
  for (User *U : V->users()) {
    auto *Store = dyn_cast<StoreInst>(U);
    if (!Store)
      continue;
    // A second store, or a store of `V` itself to some other place, makes the answer null. Loads
    // and other users are ignored.
    if (Found || Store->getValueOperand() == V)
      return nullptr;
    Found = Store;
  }
  return Found;
}
