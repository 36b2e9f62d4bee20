//===- ZemyxDynamicAllocas.cpp - Dynamic allocas that may be inlined ------===//
//
// A callee with a dynamic alloca (outside the entry block, or of a size
// known only at run time) could grow its caller's stack without bound once
// inlined. Some such allocas are harmless: SIMD privates that the directive
// lowering handles, allocas whose size is computable at the callee's entry
// (admitted into each caller within a budget), small scalar temporaries and
// small character buffers.
//
//===----------------------------------------------------------------------===//

#include "InlineHeuristicsUtils.h"
#include "ZemyxInlineHooks.h"
#include "ZemyxInlineParams.h"
#include "analyses/FunctionTraits.h"
#include "analyses/WholeProgramAnalysis.h"

#include "DirectiveCalls.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

static cl::opt<bool>
    InliningDynAllocaAdjustable("inlining-dyn-alloca-adjustable", cl::init(true),
                                cl::ReallyHidden,
                                cl::desc("Allow inlining of functions with adjustable dynamic "
                                         "allocas"));
static cl::opt<bool> InlineAggressivelyWithDynamicAllocas(
    "inline-aggressively-with-dynamic-allocas", cl::init(true), cl::Hidden,
    cl::desc("Inline aggressively with dynamic allocas"));
static cl::opt<unsigned>
    InliningDynAllocaAdjustableMaxCount("inlining-dyn-alloca-adjustable-max-count",
                                        cl::init(350), cl::ReallyHidden,
                                        cl::desc("Maximum number of dynamic allocas to add to "
                                                 "caller"));
static cl::opt<unsigned> InliningDynAllocaSpecialArgCount(
    "inlining-dyn-alloca-special-arg-count", cl::init(10), cl::ReallyHidden,
    cl::desc("Minimum number of special args for extra hoisting of dynamic allocas"));
static cl::opt<unsigned> InliningDynAllocaMaxCharArraySize(
    "inlining-dyn-alloca-max-char-array-size", cl::init(4096), cl::ReallyHidden,
    cl::desc("Maximum size of char array which is dynamic alloca exception"));

namespace {

constexpr const char *const PreferInlineSCDynAlloca = "prefer-inline-scdynalloca";
constexpr unsigned SubscriptStrideArg = 2;
constexpr unsigned SubscriptBaseArg = 3;

bool hasAttr(const CallBase &CB, const Function &F, StringRef Kind) {
  return CB.getAttributes().hasFnAttr(Kind) || F.hasFnAttribute(Kind);
}

/// The stride of a subscript call when it is a constant of at most 64 bits.
std::optional<uint64_t> constantStride(const CallBase &Subscript) {
  const auto *C = dyn_cast<ConstantInt>(Subscript.getArgOperand(SubscriptStrideArg));
  if (!C || C->getBitWidth() > 64)
    return std::nullopt;
  return C->getZExtValue();
}

/// A chain of single-use subscripts from `First` in which two consecutive
/// ones have the same constant stride.
bool startsEqualStrideChain(CallBase &First) {
  CallBase *Cur = &First;
  std::optional<uint64_t> Stride = constantStride(*Cur);
  if (!Stride)
    return false;
  while (Cur->hasOneUser()) {
    auto *Next = dyn_cast<CallBase>(*Cur->user_begin());
    if (!Next || !isSubscriptCall(Next) || Next->getArgOperand(SubscriptBaseArg) != Cur)
      return false;
    std::optional<uint64_t> NextStride = constantStride(*Next);
    if (NextStride && NextStride == Stride)
      return true;
    Cur = Next;
    Stride = NextStride;
  }
  return false;
}

bool isZeroIndexGEPOver(const User *U, const Value *Base) {
  const auto *GEP = dyn_cast<GetElementPtrInst>(U);
  if (!GEP || GEP->getPointerOperand() != Base || GEP->getNumIndices() != 2)
    return false;
  return all_of(GEP->indices(), [](const Use &Idx) {
    const auto *C = dyn_cast<ConstantInt>(Idx);
    return C && C->isZero();
  });
}

/// An array descriptor on the stack whose address field holds another
/// stack array walked by subscripts of equal stride.
bool isSpecialArgument(Value *Actual, const ZemyxInlineHookContext &Ctx) {
  auto *Descriptor = dyn_cast<AllocaInst>(Actual);
  if (!Descriptor || !Ctx.DopeVectors ||
      !Ctx.DopeVectors->isDopeVectorType(Descriptor->getAllocatedType()))
    return false;
  Value *Field = Descriptor;
  for (User *U : Descriptor->users())
    if (isZeroIndexGEPOver(U, Descriptor)) {
      Field = U;
      break;
    }
  for (User *U : Field->users()) {
    auto *SI = dyn_cast<StoreInst>(U);
    if (!SI || SI->getPointerOperand() != Field)
      continue;
    auto *Storage = dyn_cast<AllocaInst>(SI->getValueOperand());
    if (!Storage)
      continue;
    for (User *SU : Storage->users())
      if (isSubscriptCall(SU))
        return startsEqualStrideChain(*cast<CallBase>(SU));
  }
  return false;
}

/// The pre-link test of a callee called once whose many descriptor
/// arguments let its allocas be hoisted; `Collected` receives the calls of
/// the callee that pass those arguments on.
bool hasEnoughSpecialArguments(CallBase &CB, const ZemyxInlineHookContext &Ctx,
                               SmallVectorImpl<CallBase *> &Collected) {
  Function *Callee = CB.getCalledFunction();
  if (!Callee || !Callee->hasOneLiveUse())
    return false;
  InlineModuleFacts &Facts = *Ctx.Facts;
  if (Facts.MatchFunctionCache.contains(Callee))
    return true;
  if (Facts.NoMatchFunctionCache.contains(Callee))
    return false;
  unsigned Special = 0;
  for (Argument &Formal : Callee->args()) {
    if (Formal.getArgNo() >= CB.arg_size() ||
        !isSpecialArgument(CB.getArgOperand(Formal.getArgNo()), Ctx))
      continue;
    ++Special;
    for (User *U : Formal.users()) {
      auto *Inner = dyn_cast<CallBase>(U);
      Function *InnerCallee = Inner ? Inner->getCalledFunction() : nullptr;
      if (InnerCallee && InnerCallee->hasOneLiveUse() && is_contained(Inner->args(), &Formal))
        Collected.push_back(Inner);
    }
  }
  if (Special >= InliningDynAllocaSpecialArgCount) {
    Facts.MatchFunctionCache.insert(Callee);
    return true;
  }
  Facts.NoMatchFunctionCache.insert(Callee);
  return false;
}

bool isSIMDPrivate(AllocaInst &AI) {
  return any_of(AI.users(), [](const User *U) {
    const auto *I = dyn_cast<Instruction>(U);
    return I && directive_calls::getRegionDirectiveString(I) == "DIR.OMP.SIMD";
  });
}

/// The size of AI can be computed at its function's entry: its operand
/// tree reaches only entry-block values, constants and parameters through
/// the operations a hoisted computation may repeat.
bool isHoistableSize(AllocaInst &AI, bool Preferred) {
  Value *Size = AI.getArraySize();
  if (isa<Constant>(Size) || isa<Argument>(Size))
    return true;
  const BasicBlock *Entry = &AI.getFunction()->getEntryBlock();
  SmallVector<Instruction *, 8> Work;
  SmallPtrSet<Instruction *, 8> Seen;
  auto *First = dyn_cast<Instruction>(Size);
  if (!First)
    return false;
  Work.push_back(First);
  Seen.insert(First);
  while (!Work.empty()) {
    Instruction *I = Work.pop_back_val();
    if (I->getParent() == Entry)
      continue;
    switch (I->getOpcode()) {
    case Instruction::Mul:
    case Instruction::Shl:
      break;
    case Instruction::Add:
    case Instruction::LShr:
    case Instruction::Load:
    case Instruction::SExt:
    case Instruction::ICmp:
    case Instruction::Select:
      if (Preferred)
        break;
      return false;
    default:
      return false;
    }
    for (Value *Op : I->operands()) {
      if (auto *OpI = dyn_cast<Instruction>(Op)) {
        if (Seen.insert(OpI).second)
          Work.push_back(OpI);
      } else if (!isa<Constant>(Op) && !isa<Argument>(Op)) {
        return false;
      }
    }
  }
  return true;
}

bool isLifetimeMarker(const User *U) {
  const auto *II = dyn_cast<IntrinsicInst>(U);
  return II && II->isLifetimeStartOrEnd();
}

/// A single integer or pointer stored once and then read (or passed on).
bool isScalarTemporary(AllocaInst &AI, bool LibVHQAllowed) {
  Type *T = AI.getAllocatedType();
  if (AI.isArrayAllocation() || !(T->isIntegerTy() || T->isPointerTy()))
    return false;
  if (directive_calls::seenOnJumpToEndIfClause(&AI))
    return true;
  const bool LoadsCount = isDTransInlineHeuristicsOn() && LibVHQAllowed;
  bool Stored = false;
  bool Used = false;
  for (User *U : AI.users()) {
    if (auto *SI = dyn_cast<StoreInst>(U)) {
      if (SI->getValueOperand() == &AI || Stored)
        return false;
      Stored = true;
    } else if (isa<BitCastInst>(U)) {
      if (!all_of(U->users(), isLifetimeMarker))
        return false;
    } else if (isa<CallBase>(U)) {
      Used |= !isLifetimeMarker(U);
    } else if (isa<LoadInst>(U)) {
      if (!LoadsCount)
        return false;
      Used = true;
    } else {
      return false;
    }
  }
  return Stored && Used;
}

/// A byte buffer of at most the limit.
bool isSmallCharBuffer(AllocaInst &AI) {
  const auto *Count = dyn_cast<ConstantInt>(AI.getArraySize());
  if (!Count)
    return false;
  uint64_t Elements = 1;
  Type *T = AI.getAllocatedType();
  if (auto *Array = dyn_cast<ArrayType>(T)) {
    Elements = Array->getNumElements();
    T = Array->getElementType();
  }
  if (!T->isIntegerTy(8) || Count->getValue().ugt(InliningDynAllocaMaxCharArraySize))
    return false;
  const uint64_t Limit = InliningDynAllocaMaxCharArraySize;
  return Elements != 0 && Count->getZExtValue() <= Limit / Elements;
}

/// The block before AI's opens a region that parallel-region lowering
/// outlines.
bool followsOutlinedRegionEntry(AllocaInst &AI) {
  const BasicBlock *Pred = AI.getParent()->getSinglePredecessor();
  if (!Pred)
    return false;
  for (const Instruction *I = Pred->getTerminator()->getPrevNode(); I; I = I->getPrevNode()) {
    if (isa<DbgInfoIntrinsic>(I))
      continue;
    bool IsEntry = false;
    const StringRef Dir = directive_calls::getRegionDirectiveString(I, &IsEntry);
    return IsEntry && directive_calls::isBeginDirectiveOfRegionsNeedingOutlining(Dir);
  }
  return false;
}

} // namespace

void llvm::zemyxStartAnalysisForCall(CallBase &, const ZemyxInlineHookContext &Ctx) {
  // Every analysis starts its own count, so that no caller is charged with
  // allocas admitted for another call.
  Ctx.Facts->DynamicAllocaCount = 0;
}

void llvm::zemyxFinalizeAnalysisForCall(CallBase &CB, bool Inlinable,
                                        const ZemyxInlineHookContext &Ctx) {
  InlineModuleFacts &Facts = *Ctx.Facts;
  if (Inlinable && Facts.DynamicAllocaCount != 0)
    Facts.DynamicAllocaCountMap[CB.getCaller()] += Facts.DynamicAllocaCount;
  Facts.DynamicAllocaCount = 0;
}

bool llvm::isDynamicAllocaException(AllocaInst &AI, CallBase &CB, bool IsCallerRecursive,
                                    const ZemyxInlineHookContext &Ctx) {
  Function &F = *AI.getFunction();
  Function &Caller = *CB.getCaller();
  InlineModuleFacts &Facts = *Ctx.Facts;
  const ZemyxInlineParams &P = Ctx.Params;
  auto tooMany = [&] {
    return uint64_t(Facts.DynamicAllocaCountMap[&Caller]) + Facts.DynamicAllocaCount >
           InliningDynAllocaAdjustableMaxCount;
  };
  auto admit = [&] {
    ++Facts.DynamicAllocaCount;
    return true;
  };

  if (P.isPreLTO()) {
    SmallVector<CallBase *, 8> Collected;
    if (hasEnoughSpecialArguments(CB, Ctx, Collected)) {
      CB.addFnAttr(Attribute::get(CB.getContext(), PreferInlineSCDynAlloca));
      for (CallBase *Inner : Collected)
        Inner->addFnAttr(Attribute::get(Inner->getContext(), PreferInlineSCDynAlloca));
    }
  }

  if (directive_calls::mayHaveOpenmpDirective(F) && isSIMDPrivate(AI))
    return true;

  if (InliningDynAllocaAdjustable && P.isLTO() && isFortran(F)) {
    if (InlineAggressivelyWithDynamicAllocas && !IsCallerRecursive && !tooMany())
      return admit();
    const bool Preferred = hasAttr(CB, F, PreferInlineSCDynAlloca);
    if (AI.getParent() == &F.getEntryBlock() || isHoistableSize(AI, Preferred)) {
      if (!tooMany() && !Preferred && F.hasOneUser())
        return admit();
      if (Preferred && F.hasOneUser())
        return true;
    }
  }

  const bool DTransLib = isDTransInlineHeuristicsOn() && Ctx.LibVHQAllowed;
  if (!DTransLib) {
    const bool OptLevel3 = getForcedInlineOptLevel() > 2 || P.InlineOptLevel.value_or(0) >= 3;
    if (IsCallerRecursive || !P.isLTO() || !Ctx.WPI || !Ctx.WPI->isWholeProgramRead() ||
        !OptLevel3 || !isFortran(Caller) || !isFortran(F) || !Ctx.AdvancedOpt2)
      return false;
  }
  if (tooMany())
    return false;
  if (any_of(AI.users(), [](const User *U) { return isSubscriptCall(U); }))
    return true;
  if (followsOutlinedRegionEntry(AI))
    return true;
  if (isScalarTemporary(AI, Ctx.LibVHQAllowed))
    return true;
  return DTransLib && isSmallCharBuffer(AI);
}
