//===- TbaaMDPropagation.cpp - Access tags from annotations and fake loads ===//

#include "TbaaMDPropagation.h"
#include "ZemyxTBAA.h"

#include "Utils/ZemyxIntrinsics.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Verifier.h"

#include <algorithm>
#include <optional>
#include <string>

using namespace llvm;

namespace {

using ChainCache = DenseMap<const GetElementPtrInst *, MDNode *>;

MDNode *zemyxTBAAOf(const Instruction *I) {
  return I->getMetadata(I->getContext().getMDKindID("zemyx-tbaa"));
}

/// Operand `Index` of `N` when it is a node.
MDNode *nodeOperand(const MDNode *N, unsigned Index) {
  return N && Index < N->getNumOperands() ? dyn_cast_or_null<MDNode>(N->getOperand(Index))
                                          : nullptr;
}

MDNode *chainTBAA(const GetElementPtrInst *GEP, ChainCache *Cache) {
  // The annotated computations from the outermost (GEP) inwards; each step
  // composes what the inner ones give with its own annotation.
  SmallVector<const GetElementPtrInst *, 8> Chain;
  MDNode *Tag = nullptr;
  for (const GetElementPtrInst *Step = GEP; Step && zemyxTBAAOf(Step);
       Step = dyn_cast<GetElementPtrInst>(Step->getPointerOperand())) {
    if (Cache)
      if (auto It = Cache->find(Step); It != Cache->end()) {
        Tag = It->second;
        break;
      }
    Chain.push_back(Step);
  }
  for (const GetElementPtrInst *Step : reverse(Chain)) {
    Tag = mergeZemyxTBAA(Tag, zemyxTBAAOf(Step));
    if (Cache)
      (*Cache)[Step] = Tag;
  }
  return Tag;
}

bool retag(Instruction &I, Value *Ptr, ChainCache *Cache, TBAAVerifier &Verifier) {
  auto *GEP = dyn_cast<GetElementPtrInst>(Ptr);
  MDNode *Own = I.getMetadata(LLVMContext::MD_tbaa);
  if (!GEP || !Own)
    return false;
  if (GEP->getPointerOperandType()->isPointerTy()) {
    Type *Result = GEP->getResultElementType();
    Type *Accessed = isa<LoadInst>(I) ? I.getType()
                                      : cast<StoreInst>(I).getValueOperand()->getType();
    if (Result->isPointerTy() || Result != Accessed)
      return false;
  }
  MDNode *Better = getMostSpecificTBAA(chainTBAA(GEP, Cache), Own);
  // Annotations were never verified as tags: one the verifier would refuse
  // on this access stays off it.
  if (Better == Own || !Verifier.visitTBAAMetadata(&I, Better))
    return false;
  I.setMetadata(LLVMContext::MD_tbaa, Better);
  return true;
}

/// Replaces `Call` by its pointer operand (poison when, in unreachable
/// code, that is the call itself).
void replaceByPointer(CallInst &Call) {
  Value *Pointer = Call.getArgOperand(0);
  Call.replaceAllUsesWith(Pointer == &Call ? PoisonValue::get(Call.getType()) : Pointer);
  Call.eraseFromParent();
}

/// The blocks a pass walks: the reachable ones in depth-first pre-order,
/// listed before anything changes.
SmallVector<BasicBlock *, 32> reachableBlocks(Function &F) {
  SmallVector<BasicBlock *, 32> Blocks;
  for (BasicBlock *BB : depth_first(&F.getEntryBlock()))
    Blocks.push_back(BB);
  return Blocks;
}

/// What checking a call of a fake load found.
struct FakeLoadCheck {
  CallInst *Call = nullptr; ///< a well-formed fake load
  bool Refused = false;     ///< a malformed one, reported and erased
  bool CFGChanged = false;  ///< the refused call was a terminator
};

FakeLoadCheck checkFakeLoad(Instruction &I) {
  FakeLoadCheck Check;
  auto *Call = dyn_cast<CallBase>(&I);
  if (!Call || getCalledZemyxIntrinsic(*Call) != ZemyxIntrinsic::FakeLoad)
    return Check;
  const std::string Why = whyMalformedZemyxCall(*Call, ZemyxIntrinsic::FakeLoad);
  if (Why.empty()) {
    Check.Call = cast<CallInst>(Call);
    return Check;
  }
  Check.Refused = true;
  Check.CFGChanged = refuseMalformedZemyxCall(*Call, Why);
  return Check;
}

/// What a run did: nothing, metadata and instructions only, or also the
/// CFG.
enum class Change { None, Instructions, CFG };

Change &operator|=(Change &A, Change B) {
  A = std::max(A, B);
  return A;
}

PreservedAnalyses preservedAfter(Change C) {
  if (C == Change::None)
    return PreservedAnalyses::all();
  // Removed tags and erased calls invalidate alias results that analyses
  // such as MemorySSA cache; blocks stay unless a refused call ended one.
  PreservedAnalyses PA = PreservedAnalyses::none();
  if (C == Change::Instructions)
    PA.preserveSet<CFGAnalyses>();
  return PA;
}

class Propagation {
public:
  explicit Propagation(Function &F) : F(F) {}

  Change run() {
    Change Changed = Change::None;
    const bool Fortran = F.getFnAttribute("zemyx-lang").getValueAsString() == "fortran";
    for (BasicBlock *BB : reachableBlocks(F))
      for (Instruction &I : make_early_inc_range(*BB)) {
        if (auto *Load = dyn_cast<LoadInst>(&I)) {
          if (retag(*Load, Load->getPointerOperand(), &Cache, Verifier))
            Changed |= Change::Instructions;
        } else if (auto *Store = dyn_cast<StoreInst>(&I)) {
          if (!Fortran && dropTagReadAsSibling(*Store))
            Changed |= Change::Instructions;
          if (retag(*Store, Store->getPointerOperand(), &Cache, Verifier))
            Changed |= Change::Instructions;
        } else if (const FakeLoadCheck Check = checkFakeLoad(I); Check.Call) {
          if (visitFakeLoad(*Check.Call))
            Changed |= Change::Instructions;
        } else if (Check.Refused) {
          Changed |= Check.CFGChanged ? Change::CFG : Change::Instructions;
        }
      }
    return Changed;
  }

private:
  /// A store whose address is also read as a sibling type of the same
  /// parent (another member of one union or base) loses its tag: the two
  /// must not be taken as independent.
  bool dropTagReadAsSibling(StoreInst &Store) {
    MDNode *StoreAccess = nodeOperand(Store.getMetadata(LLVMContext::MD_tbaa), 1);
    if (!StoreAccess)
      return false;
    MDNode *StoreParent = nodeOperand(StoreAccess, 1);
    if (!StoreParent)
      return false;
    for (User *U : Store.getPointerOperand()->users()) {
      auto *Load = dyn_cast<LoadInst>(U);
      if (!Load || Load->getType()->isIntegerTy(8))
        continue;
      MDNode *LoadAccess = nodeOperand(Load->getMetadata(LLVMContext::MD_tbaa), 1);
      if (LoadAccess && LoadAccess != StoreAccess && nodeOperand(LoadAccess, 1) == StoreParent) {
        Store.setMetadata(LLVMContext::MD_tbaa, nullptr);
        return true;
      }
    }
    return false;
  }

  /// Refines the fake load's tag from its address computations, gives it
  /// to the accesses through the call when it fits them all, and replaces
  /// the call by its pointer unless it is returned.
  bool visitFakeLoad(CallInst &Call) {
    LLVMContext &C = Call.getContext();
    bool Changed = false;
    auto *Tag = dyn_cast<MDNode>(cast<MetadataAsValue>(Call.getArgOperand(1))->getMetadata());
    if (auto *GEP = dyn_cast<GetElementPtrInst>(Call.getArgOperand(0)); GEP && Tag)
      if (MDNode *Chain = chainTBAA(GEP, &Cache))
        if (MDNode *Access = nodeOperand(Chain, 1); Access && isValidScalarTBAANode(Access))
          if (MDNode *Better = getMostSpecificTBAA(Chain, Tag); Better != Tag) {
            Call.setArgOperand(1, MetadataAsValue::get(C, Better));
            Tag = Better;
            Changed = true;
          }
    if (Call.hasOneUse() && isa<ReturnInst>(*Call.user_begin()))
      return Changed;

    const bool TagForm = Tag && Tag->getNumOperands() >= 3 && nodeOperand(Tag, 0);
    bool Usable = Tag && (!TagForm || (nodeOperand(Tag, 1) &&
                                       isValidScalarTBAANode(nodeOperand(Tag, 1))));
    Type *Loaded = nullptr;
    for (User *U : Call.users()) {
      auto *Load = dyn_cast<LoadInst>(U);
      if (!Usable || !Load)
        continue;
      if (Loaded && Load->getType() != Loaded)
        Usable = false;
      Loaded = Load->getType();
      MDNode *Own = Load->getMetadata(LLVMContext::MD_tbaa);
      if (Own && Own->getNumOperands() >= 3 && nodeOperand(Own, 0) && !mergeZemyxTBAA(Tag, Own))
        Usable = false;
    }
    bool Returned = false;
    for (User *U : Call.users()) {
      Returned |= isa<ReturnInst>(U);
      auto *Access = dyn_cast<Instruction>(U);
      const bool Through = isa<LoadInst>(U) || (isa<StoreInst>(U) &&
                                                cast<StoreInst>(U)->getPointerOperand() == &Call);
      // The tag came as an argument, never verified: the verifier decides
      // whether an access may carry it.
      if (Usable && Through && Access->getMetadata(LLVMContext::MD_tbaa) != Tag &&
          Verifier.visitTBAAMetadata(Access, Tag)) {
        Access->setMetadata(LLVMContext::MD_tbaa, Tag);
        Changed = true;
      }
    }
    if (Returned)
      return Changed;
    replaceByPointer(Call);
    return true;
  }

  Function &F;
  ChainCache Cache;
  TBAAVerifier Verifier;
};

/// The signature of an access (or address computation) of a pointer
/// parameter: the "pointer@" type name of its annotation, else of its tag.
std::optional<StringRef> pointerSignature(const Instruction *I) {
  if (!I)
    return std::nullopt;
  MDNode *Tag = zemyxTBAAOf(I);
  if (!Tag)
    Tag = I->getMetadata(LLVMContext::MD_tbaa);
  if (!Tag || Tag->getNumOperands() != 3)
    return std::nullopt;
  MDNode *Access = nodeOperand(Tag, 1);
  if (!Access || Access->getNumOperands() != 3)
    return std::nullopt;
  auto *Name = dyn_cast_or_null<MDString>(Access->getOperand(0));
  if (!Name || !Name->getString().contains("pointer@"))
    return std::nullopt;
  return Name->getString();
}

Change cleanupFakeLoads(Function &F) {
  // The reachable blocks in the order of the propagation, then the others:
  // unreachable code reaches code generation too.
  SmallVector<BasicBlock *, 32> Blocks = reachableBlocks(F);
  SmallPtrSet<BasicBlock *, 32> Reachable(Blocks.begin(), Blocks.end());
  for (BasicBlock &BB : F)
    if (!Reachable.contains(&BB))
      Blocks.push_back(&BB);
  Change Changed = Change::None;
  for (BasicBlock *BB : Blocks)
    for (Instruction &I : make_early_inc_range(*BB)) {
      const FakeLoadCheck Check = checkFakeLoad(I);
      if (Check.Call)
        replaceByPointer(*Check.Call);
      if (Check.Call || Check.Refused)
        Changed |= Check.CFGChanged ? Change::CFG : Change::Instructions;
    }
  return Changed;
}

} // namespace

MDNode *llvm::getGepChainTBAA(const GetElementPtrInst *GEP) { return chainTBAA(GEP, nullptr); }

bool llvm::propagateZemyxTBAAToMemInst(Instruction &I, Value *Ptr) {
  TBAAVerifier Verifier;
  return retag(I, Ptr, nullptr, Verifier);
}

bool TbaaMDPropagationImpl::runTbaaMDPropagation(Function &F) {
  const bool Changed = Propagation(F).run() != Change::None;
  return removeBadArgMD(F) || Changed;
}

bool TbaaMDPropagationImpl::removeBadArgMD(Function &F) {
  if (!F.hasInternalLinkage() || F.arg_size() != 2 || !F.getArg(0)->getType()->isPointerTy() ||
      !F.getArg(1)->getType()->isPointerTy())
    return false;
  Argument *Second = F.getArg(1);
  unsigned Loads = 0, Stores = 0, Users = 0;
  for (const User *U : Second->users()) {
    ++Users;
    Loads += isa<LoadInst>(U);
    Stores += isa<StoreInst>(U);
  }
  if (Users != 2 || Loads != 1 || Stores != 1)
    return false;
  const std::optional<StringRef> Expected =
      pointerSignature(dyn_cast<Instruction>(*Second->user_begin()));
  if (!Expected)
    return false;
  bool Differs = false;
  for (const Use &U : F.uses()) {
    auto *Call = dyn_cast<CallInst>(U.getUser());
    if (!Call || !Call->isCallee(&U) || Call->arg_size() != 2)
      return false;
    const std::optional<StringRef> Passed =
        pointerSignature(dyn_cast<GetElementPtrInst>(Call->getArgOperand(1)));
    if (!Passed)
      return false;
    if (*Passed != *Expected) {
      Differs = true;
      break;
    }
  }
  if (!Differs)
    return false;
  bool Changed = false;
  for (User *U : Second->users())
    if (auto *I = dyn_cast<Instruction>(U); I && I->getMetadata(LLVMContext::MD_tbaa)) {
      I->setMetadata(LLVMContext::MD_tbaa, nullptr);
      Changed = true;
    }
  return Changed;
}

bool llvm::runCleanupFakeLoads(Function &F) { return cleanupFakeLoads(F) != Change::None; }

PreservedAnalyses TbaaMDPropagationPass::run(Function &F, FunctionAnalysisManager &) {
  Change Changed = Propagation(F).run();
  if (TbaaMDPropagationImpl::removeBadArgMD(F))
    Changed |= Change::Instructions;
  return preservedAfter(Changed);
}

PreservedAnalyses CleanupFakeLoadsPass::run(Function &F, FunctionAnalysisManager &) {
  return preservedAfter(cleanupFakeLoads(F));
}
