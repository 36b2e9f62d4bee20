//===- VecCloneWorkItemIds.cpp - Work-item ids in kernel SIMD clones ------===//

#include "Utils/VecCloneWorkItemIds.h"

#include "Utils/CompilationUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/PatternMatch.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::PatternMatch;

static cl::opt<bool> LessThanTwoGigMaxWorkGroupSize(
    "sycl-less-than-two-gig-max-work-group-size", cl::init(true), cl::Hidden,
    cl::desc("Max work group size is less than 2 Gig elements."));

static cl::opt<GlobalWorkSizeLT2GState> LessThanTwoGigMaxGlobalWorkSize(
    "sycl-less-than-two-gig-max-global-work-size", cl::init(GlobalWorkSizeLT2GState::Auto),
    cl::Hidden,
    cl::desc("Max global work size (global_work_offset + total work items) is less than 2 "
             "Gig elements."),
    cl::values(clEnumValN(GlobalWorkSizeLT2GState::Auto, "auto", ""),
               clEnumValN(GlobalWorkSizeLT2GState::True, "true", ""),
               clEnumValN(GlobalWorkSizeLT2GState::False, "false", "")));

bool VecCloneWorkItemIds::lessThanTwoGigMaxWorkGroupSize() {
  return LessThanTwoGigMaxWorkGroupSize;
}

GlobalWorkSizeLT2GState VecCloneWorkItemIds::lessThanTwoGigMaxGlobalWorkSize() {
  return LessThanTwoGigMaxGlobalWorkSize;
}

ArrayRef<std::pair<std::string, WorkItemCallAction>>
VecCloneWorkItemIds::getFunctionsAndActions() {
  using namespace CompilationUtils;
  static const std::pair<std::string, WorkItemCallAction> Table[] = {
      {mangledGetGID(), WorkItemCallAction::DimensionId},
      {mangledGetLID(), WorkItemCallAction::DimensionId},
      {mangledGetSubGroupLocalId(), WorkItemCallAction::LaneId},
      {mangledGetGlobalSize(), WorkItemCallAction::Uniform},
      {mangledGetGlobalOffset(), WorkItemCallAction::Uniform},
      {mangledGetGroupID(), WorkItemCallAction::Uniform},
      {mangledGetSubGroupSize(), WorkItemCallAction::Uniform},
      {mangledGetLocalSize(), WorkItemCallAction::Uniform},
      {mangledGetEnqueuedLocalSize(), WorkItemCallAction::Uniform},
      {mangledGetGlobalLinearId(), WorkItemCallAction::None},
      {mangledGetLocalLinearId(), WorkItemCallAction::None},
  };
  return Table;
}

/// A kernel (or its clone) that calls sub-group built-ins.
static bool hasSubGroups(Function &F) {
  SYCLKernelMetadataAPI::KernelInternalMetadataAPI metadata(&F);
  return metadata.KernelHasSubgroups.hasValue() && metadata.KernelHasSubgroups.get();
}

/// Moves `C` to the end of the entry block: computed once per call of the
/// clone.
static void hoist(Instruction *C, BasicBlock *Entry) {
  C->moveBefore(Entry->getTerminator()->getIterator());
}

void VecCloneWorkItemIds::updateAndMoveTID(CallInst *C, PHINode *Lane, BasicBlock *Entry) {
  IRBuilder<> Builder(Lane->getParent(), Lane->getParent()->getFirstInsertionPt());
  Value *Offset = Builder.CreateSExtOrTrunc(Lane, C->getType());
  Value *Id = Builder.CreateAdd(C, Offset, "add", /*HasNUW=*/true);
  C->replaceUsesWithIf(Id, [Id](Use &U) { return U.getUser() != Id; });
  hoist(C, Entry);
}

void VecCloneWorkItemIds::updateTID(CallInst *C, PHINode *Lane) {
  IRBuilder<> Builder(Lane->getParent(), Lane->getParent()->getFirstInsertionPt());
  C->replaceAllUsesWith(Builder.CreateSExtOrTrunc(Lane, C->getType()));
}

void VecCloneWorkItemIds::optimizedUpdateTID(CallInst *C, PHINode *Lane) {
  SmallVector<ZExtInst *, 2> Extensions;
  for (User *U : C->users())
    if (auto *Z = dyn_cast<ZExtInst>(U))
      Extensions.push_back(Z);
  IRBuilder<> Builder(Lane->getParent(), Lane->getParent()->getFirstInsertionPt());
  for (ZExtInst *Z : Extensions) {
    Z->replaceAllUsesWith(Builder.CreateSExt(C, Z->getType(), C->getName() + ".sext"));
    Z->eraseFromParent();
  }
  updateTID(C, Lane);
}

void VecCloneWorkItemIds::findAllShlAShrPaths(
    CallInst *C, unsigned Width, DenseMap<Instruction *, SmallPtrSet<Instruction *, 4>> &Paths) {
  for (User *U : C->users()) {
    auto *Shl = dyn_cast<BinaryOperator>(U);
    if (!Shl || Shl->getOpcode() != Instruction::Shl || Shl->getOperand(0) != C ||
        !match(Shl->getOperand(1), m_SpecificInt(Width)) || !Shl->hasOneUse())
      continue;
    auto *AShr = dyn_cast<BinaryOperator>(Shl->user_back());
    if (!AShr || AShr->getOpcode() != Instruction::AShr || AShr->getOperand(0) != Shl ||
        !match(AShr->getOperand(1), m_SpecificInt(Width)))
      continue;
    Paths[C].insert(Shl);
    Paths[Shl].insert(AShr);
  }
}

void VecCloneWorkItemIds::optimizedUpdateAndMoveTID(CallInst *C, PHINode *Lane,
                                                    BasicBlock *Entry, bool NoWrap,
                                                    bool SignedNoWrap) {
  IRBuilder<> Builder(Lane->getParent(), Lane->getParent()->getFirstInsertionPt());
  auto *Low = cast<Instruction>(Builder.CreateTrunc(C, Lane->getType()));
  Value *Sum = Builder.CreateAdd(Low, Lane, "add", /*HasNUW=*/NoWrap,
                                 /*HasNSW=*/NoWrap && SignedNoWrap);
  const unsigned Width = Sum->getType()->getIntegerBitWidth();
  Value *Id = Builder.CreateSExt(Sum, C->getType());

  DenseMap<Instruction *, SmallPtrSet<Instruction *, 4>> Paths;
  findAllShlAShrPaths(C, Width, Paths);

  SmallVector<std::pair<Instruction *, Value *>, 4> Replacements;
  for (Use &U : make_early_inc_range(C->uses())) {
    auto *Trunc = dyn_cast<TruncInst>(U.getUser());
    if (Trunc && Trunc->getType() == Sum->getType()) {
      if (Trunc != Low)
        Replacements.emplace_back(Trunc, Sum);
      continue;
    }
    U.set(Id);
  }
  // shl then ashr by the width: the sign extension of the low bits, which
  // the id already is.
  for (Instruction *Shl : Paths.lookup(C)) {
    for (Instruction *AShr : Paths.lookup(Shl))
      Replacements.emplace_back(AShr, Id);
  }
  for (auto &[I, Value] : Replacements) {
    I->replaceAllUsesWith(Value);
    I->eraseFromParent();
  }
  for (Instruction *Shl : Paths.lookup(C))
    if (Shl->use_empty())
      Shl->eraseFromParent();

  hoist(C, Entry);
  Low->moveAfter(C);
}

bool VecCloneWorkItemIds::isSafeToTruncTIDToI32(CallInst *C) {
  SmallVector<Instruction *, 16> Work{C};
  SmallPtrSet<Instruction *, 16> Seen{C};
  while (!Work.empty()) {
    Instruction *I = Work.pop_back_val();
    for (User *U : I->users()) {
      auto *UI = dyn_cast<Instruction>(U);
      if (!UI)
        return false;
      if (isa<TruncInst>(UI)) {
        if (UI->getType()->getScalarSizeInBits() <= 32)
          continue;
      } else if (UI->getOpcode() == Instruction::Shl && UI->getOperand(0) == I) {
        const APInt *Amount;
        if (match(UI->getOperand(1), m_APInt(Amount)) && Amount->uge(32))
          continue;
      } else if (auto *Select = dyn_cast<SelectInst>(UI)) {
        if (Select->getCondition() == I)
          return false;
      } else if (!isa<PHINode>(UI)) {
        switch (UI->getOpcode()) {
        case Instruction::Add:
        case Instruction::Sub:
        case Instruction::Mul:
        case Instruction::And:
        case Instruction::Or:
        case Instruction::Xor:
          break;
        case Instruction::Shl:
          // The id as the shift amount.
          return false;
        default:
          return false;
        }
      }
      // A truncation to more than 32 bits, a shorter shift left, or an
      // operation whose low 32 bits depend only on the low 32 bits of its
      // operands: its uses count.
      if (Seen.insert(UI).second)
        Work.push_back(UI);
    }
  }
  return true;
}

bool VecCloneWorkItemIds::TIDFitsInInt32(CallInst *C) {
  for (User *U : C->users()) {
    auto *Compare = dyn_cast<ICmpInst>(U);
    if (!Compare || Compare->getPredicate() != ICmpInst::ICMP_ULT ||
        Compare->getOperand(0) != C ||
        !match(Compare->getOperand(1), m_SpecificInt(APInt::getOneBitSet(64, 31))) ||
        !Compare->hasOneUse())
      continue;
    auto *Assume = dyn_cast<AssumeInst>(Compare->user_back());
    if (Assume && Assume->getParent() == C->getParent())
      return true;
  }
  return false;
}

bool VecCloneWorkItemIds::HasTruncOrShlUsers(CallInst *C) {
  SmallVector<Instruction *, 16> Work{C};
  SmallPtrSet<Instruction *, 16> Seen{C};
  while (!Work.empty()) {
    Instruction *I = Work.pop_back_val();
    for (User *U : I->users()) {
      auto *UI = dyn_cast<Instruction>(U);
      if (!UI)
        continue;
      if (isa<TruncInst>(UI) || UI->getOpcode() == Instruction::Shl)
        return true;
      const bool Follow = isa<PHINode>(UI) || isa<SelectInst>(UI) ||
                          UI->getOpcode() == Instruction::Add ||
                          UI->getOpcode() == Instruction::Sub;
      if (Follow && Seen.insert(UI).second)
        Work.push_back(UI);
    }
  }
  return false;
}

void VecCloneWorkItemIds::rewriteWorkItemCall(CallInst *C, WorkItemCallAction Action,
                                              unsigned Dim, PHINode *Lane, BasicBlock *Entry,
                                              bool IsOCLC, SmallVectorImpl<CallInst *> &ToErase,
                                              bool CalledFromSubGroups) {
  // Where no work-group loop splits a vector step at the wrap of a 32-bit
  // id, the vectoriser keeps the stride of a sign-extended 32-bit value only
  // where no lane can wrap: an id known below 2^31 says so.
  const bool Unguarded = CalledFromSubGroups || hasSubGroups(*C->getFunction());
  switch (Action) {
  case WorkItemCallAction::ConsecutiveId:
    updateAndMoveTID(C, Lane, Entry);
    return;
  case WorkItemCallAction::DimensionId: {
    // The variable-dimension resolution runs before the cloning, so a
    // dimension that is not a constant, like an id of a width other than 32
    // or 64 bits, only comes with hand-written input: such a call is left
    // as it is.
    auto *Dimension = C->arg_size() ? dyn_cast<ConstantInt>(C->getArgOperand(0)) : nullptr;
    if (!Dimension || !(C->getType()->isIntegerTy(64) || C->getType()->isIntegerTy(32)))
      return;
    if (static_cast<uint32_t>(Dimension->getZExtValue()) != Dim) {
      hoist(C, Entry);
      return;
    }
    // A 32-bit id left in the loop would give every lane the first lane's
    // id: it takes the lane in its own width.
    if (C->getType()->isIntegerTy(32)) {
      updateAndMoveTID(C, Lane, Entry);
      return;
    }
    const StringRef Name = C->getCalledFunction()->getName();
    if (Name == CompilationUtils::mangledGetLID()) {
      if (lessThanTwoGigMaxWorkGroupSize())
        optimizedUpdateAndMoveTID(C, Lane, Entry, /*NoWrap=*/true, Unguarded);
      else
        updateAndMoveTID(C, Lane, Entry);
      return;
    }
    if (Name != CompilationUtils::mangledGetGID()) {
      updateAndMoveTID(C, Lane, Entry);
      return;
    }
    switch (lessThanTwoGigMaxGlobalWorkSize()) {
    case GlobalWorkSizeLT2GState::True:
      optimizedUpdateAndMoveTID(C, Lane, Entry, /*NoWrap=*/true, Unguarded);
      return;
    case GlobalWorkSizeLT2GState::False:
      updateAndMoveTID(C, Lane, Entry);
      return;
    case GlobalWorkSizeLT2GState::Auto:
      break;
    }
    // Every use keeps only the low 32 bits: the 32-bit sum gives them
    // whatever the id's size, but it may wrap, so it carries no
    // no-wrap flag. Its extension is then unit stride only inside vector
    // steps that the wrap does not split, which the work-group loops make
    // sure of by running such steps one id at a time; a kernel with
    // sub-groups cannot, its vector steps being its sub-groups, so there,
    // and in the functions it calls, the id stays 64 bits and its 32-bit
    // value follows per lane.
    if (IsOCLC && !CalledFromSubGroups && !hasSubGroups(*C->getFunction()) &&
        isSafeToTruncTIDToI32(C))
      optimizedUpdateAndMoveTID(C, Lane, Entry, /*NoWrap=*/false);
    else if (TIDFitsInInt32(C) && HasTruncOrShlUsers(C))
      optimizedUpdateAndMoveTID(C, Lane, Entry, /*NoWrap=*/true, Unguarded);
    else
      updateAndMoveTID(C, Lane, Entry);
    return;
  }
  case WorkItemCallAction::Uniform:
    if (C->arg_size() == 0 || isa<Constant>(C->getArgOperand(0)))
      hoist(C, Entry);
    return;
  case WorkItemCallAction::None:
    return;
  case WorkItemCallAction::LaneId:
    if (C->getType()->isIntegerTy(32) &&
        any_of(C->users(), [](const User *U) { return isa<ZExtInst>(U); }))
      optimizedUpdateTID(C, Lane);
    else
      updateTID(C, Lane);
    ToErase.push_back(C);
    return;
  }
}
