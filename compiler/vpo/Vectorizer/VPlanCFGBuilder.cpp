//===- VPlanCFGBuilder.cpp - Plain import of an LLVM loop into a plan -----===//

#include "Vectorizer/VPlanCFGBuilder.h"

#include "Utils/VPOAnalysisUtils.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/LoopIterator.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

namespace {

cl::opt<bool> ImportOrigBBNames(
    "vplan-import-orig-bb-names", cl::init(false), cl::Hidden,
    cl::desc("Import incoming LLVM IR BasicBlocks' names. The names should not match those "
             "created by the VPlan pass to avoid name collisions as they are imported "
             "without unification."));

// Tells which region directives get no plan instruction. The memory-motion guard pair is dropped
// under either strategy; the SIMD pair goes only when NestedSimdStrategy is outermost. A directive
// that stays is imported like an ordinary call, so a begin and its end must get the same answer
// here.
bool isDroppedDirective(const Instruction *I) {
  if (!VPOAnalysisUtils::isRegionDirective(I))
    return false;
  StringRef Dir = VPOAnalysisUtils::getDirectiveString(I);
  if (Dir == "DIR.VPO.GUARD.MEM.MOTION" || Dir == "DIR.VPO.END.GUARD.MEM.MOTION")
    return true;
  return NestedSimdStrategy == outermost && (Dir == "DIR.OMP.SIMD" || Dir == "DIR.OMP.END.SIMD");
}

} // namespace

// Plan blocks are appended in the order they are first asked for, not in the order they are
// filled: processBB asks for a block's successors before it gets to them. BlockMap returns the
// same block on a second request, so edges and phi operands can name a block that has no
// instructions yet.
template <typename DerivedT>
VPBasicBlock *VPlanCFGBuilderBase<DerivedT>::getOrCreateVPBB(BasicBlock *BB) {
  if (VPBasicBlock *Found = BlockMap.lookup(BB))
    return Found;
  auto *VPBB = new VPBasicBlock(ImportOrigBBNames ? Twine(BB->getName())
                                                  : Twine(VPlanUtils::createUniqueName("BB")),
                                Plan);
  if (BFI)
    VPBB->setFrequency(BFI->getBlockFreq(BB).getFrequency());
  VPBB->setOriginalBB(BB);
  BlockMap[BB] = VPBB;
  Plan->insertAtBack(VPBB);
  return VPBB;
}

template <typename DerivedT> void VPlanCFGBuilderBase<DerivedT>::processBB(BasicBlock *BB) {
  VPBasicBlock *VPBB = getOrCreateVPBB(BB);
  createVPInstructionsForVPBB(VPBB, BB);
  Instruction *Term = BB->getTerminator();
  unsigned NumSuccs = Term->getNumSuccessors();
  if (NumSuccs == 2) {
    VPBasicBlock *Succ0 = getOrCreateVPBB(Term->getSuccessor(0));
    VPBasicBlock *Succ1 = getOrCreateVPBB(Term->getSuccessor(1));
    Value *Cond = cast<BranchInst>(Term)->getCondition();
    VPValue *VPCond = isa<Constant>(Cond) ? Plan->getVPConstant(cast<Constant>(Cond))
                                          : ValueMap.lookup(Cond);
    VPBB->setTerminator(Succ0, Succ1, VPCond);
  } else if (NumSuccs == 1) {
    VPBB->setTerminator(getOrCreateVPBB(Term->getSuccessor(0)));
  } else {
    VPBB->setTerminator();
  }
  VPBranchInst *Br = VPBB->getTerminator();
  Br->setDebugLocation(Term->getDebugLoc());
  Br->setBranchWeights(Term->getMetadata(LLVMContext::MD_prof));
  if (MDNode *LoopMD = Term->getMetadata(LLVMContext::MD_loop))
    Br->setLoopMetadata(LoopMD);
}

template <typename DerivedT>
void VPlanCFGBuilderBase<DerivedT>::createVPInstructionsForVPBB(VPBasicBlock *VPBB,
                                                                BasicBlock *BB) {
  // createVPInstruction inserts wherever the shared Builder stands, so the position must be set
  // for each block.
  Builder.setInsertPoint(VPBB);
  for (Instruction &I : *BB) {
    VPInstruction *VPI = createVPInstruction(&I);
    // Only loop instructions enter ValueMap. An entry for an instruction outside the loop would
    // stop getOrCreateVPOperand from making its external definition.
    if (VPI && TheLoop->contains(&I)) {
      addExternalUses(&I, VPI);
      ValueMap[&I] = VPI;
    }
  }
}

template <typename DerivedT>
VPInstruction *VPlanCFGBuilderBase<DerivedT>::createVPInstruction(Instruction *I) {
  if (auto *Br = dyn_cast<BranchInst>(I)) {
    // The branch itself is made later by setTerminator, but its condition is resolved here: one
    // defined outside the loop gets its external definition now, and without that the lookup in
    // processBB would find null.
    if (Br->isConditional())
      getOrCreateVPOperand(Br->getCondition());
    return nullptr;
  }
  auto *Call = dyn_cast<CallInst>(I);
  if (Call && isLaneIdCall(*Call)) {
    // The lane number becomes an induction that starts at 0 and steps by 1. This path returns
    // early and so sets its own debug location.
    Type *Ty = Call->getType();
    auto *Init = Builder.create<VPInductionInit>(
        Call->getName(), Plan->getVPConstant(ConstantInt::get(Ty, 0)),
        Plan->getVPConstant(ConstantInt::get(Ty, 1)), nullptr, nullptr, Instruction::Add);
    Init->setDebugLocation(I->getDebugLoc());
    return Init;
  }
  if (Call && isDroppedDirective(Call))
    return nullptr;

  VPInstruction *New = nullptr;
  if (auto *Phi = dyn_cast<PHINode>(I)) {
    New = Builder.createPhiInstruction(Phi, "");
    // A header phi reads values from the latch, which is not imported yet. The phi is made without
    // operands here, and fixPhiNodes fills them in.
    PhisToFix.push_back(Phi);
  } else {
    // Ops keeps LLVM's operand order, which the cases below index by: the pointer is first in a
    // GEP or a load, a store has the value first and the pointer second, and a call has its callee
    // last, after the arguments.
    SmallVector<VPValue *, 4> Ops;
    for (Value *Op : I->operands())
      Ops.push_back(getOrCreateVPOperand(Op));
    if (auto *Shuffle = dyn_cast<ShuffleVectorInst>(I)) {
      New = Builder.create<VPShuffleInst>("shuffle", Shuffle->getType(), Ops[0], Ops[1],
                                          Shuffle->getShuffleMask());
    } else if (auto *Cmp = dyn_cast<CmpInst>(I)) {
      New = Builder.createCmpInst(Ops[0], Ops[1], Cmp);
    } else if (auto *GEP = dyn_cast<GetElementPtrInst>(I)) {
      auto *VPGEP = Builder.createGEP(GEP->getSourceElementType(), GEP->getResultElementType(),
                                      Ops[0], ArrayRef<VPValue *>(Ops).drop_front(), GEP);
      VPGEP->setIsInBounds(GEP->isInBounds());
      New = VPGEP;
    } else if (Call) {
      auto *VPCall = Builder.createCall(Ops.back(), ArrayRef<VPValue *>(Ops).drop_back(), Call);
      if (AssumptionCache && isa<AssumeInst>(Call))
        AssumptionCache->registerAssumption(*VPCall);
      New = VPCall;
    } else if (auto *Load = dyn_cast<LoadInst>(I)) {
      auto *VPLoad = Builder.createLoad(Load->getType(), Ops[0], Load, Load->getName());
      VPLoad->setAlignment(Load->getAlign());
      VPLoad->setOrdering(Load->getOrdering());
      VPLoad->setVolatile(Load->isVolatile());
      VPLoad->setSyncScopeID(Load->getSyncScopeID());
      New = VPLoad;
    } else if (auto *Store = dyn_cast<StoreInst>(I)) {
      auto *VPStore = Builder.createStore(Ops[0], Ops[1], Store, Store->getName());
      VPStore->setAlignment(Store->getAlign());
      VPStore->setOrdering(Store->getOrdering());
      VPStore->setVolatile(Store->isVolatile());
      VPStore->setSyncScopeID(Store->getSyncScopeID());
      New = VPStore;
    } else if (auto *Insert = dyn_cast<InsertValueInst>(I)) {
      New = Builder.create<VPInsertExtractValue>("vpinsert", Instruction::InsertValue,
                                                 Insert->getType(), Ops, Insert->getIndices());
    } else if (auto *Extract = dyn_cast<ExtractValueInst>(I)) {
      New = Builder.create<VPInsertExtractValue>("vpextract", Instruction::ExtractValue,
                                                 Extract->getType(), Ops, Extract->getIndices());
    } else {
      // `zext nneg X` is poison for a negative X, so it equals `sext X`: the
      // plan holds the sign extension, whose shape is X's, and whose value
      // stays exact in lanes the vector code runs under a mask where X is
      // negative (a lane-0 address taken from a zero extension would point
      // 4 GiB elements away from the lanes that are on).
      unsigned Opcode = I->getOpcode();
      if (auto *ZExt = dyn_cast<ZExtInst>(I); ZExt && ZExt->hasNonNeg())
        Opcode = Instruction::SExt;
      New = Builder.createNaryOp(Opcode, I->getType(), Ops, I, "");
    }
  }
  New->setDebugLocation(I->getDebugLoc());
  New->copyOperatorFlagsFrom(I);
  return New;
}

template <typename DerivedT>
VPValue *VPlanCFGBuilderBase<DerivedT>::getOrCreateVPOperand(Value *V) {
  if (auto *C = dyn_cast<Constant>(V)) {
    VPValue *VPC = Plan->getVPConstant(C);
    if (AssumptionCache && isa<GlobalVariable>(C))
      AssumptionCache->importExternalAssumptions(static_cast<DerivedT &>(*this), VPC, C);
    return VPC;
  }
  if (auto *MD = dyn_cast<MetadataAsValue>(V))
    return Plan->getExternals().getVPMetadataAsValue(MD);
  // The callee of an inline-assembly call: the call decisions run such a
  // call once, which an external definition would hide.
  if (auto *IA = dyn_cast<InlineAsm>(V))
    return Plan->getExternals().getVPInlineAsm(IA);
  // An operand that is not in the map is taken to come from outside the loop. That holds only if
  // definitions are imported before their uses, as the block order in buildCFG provides; a loop
  // value asked for too early would get an external definition.
  if (VPValue *Found = ValueMap.lookup(V))
    return Found;
  VPValue *Def = Plan->getExternals().getVPExternalDef(V);
  ValueMap[V] = Def;
  if (AssumptionCache)
    AssumptionCache->importExternalAssumptions(static_cast<DerivedT &>(*this), Def, V);
  return Def;
}

// Records V's uses outside the loop, with one VPExternalUse for each outside phi. If two loop
// values reach the same phi, the second finds the existing use and adds its operand there, so the
// phi keeps a single merge id.
template <typename DerivedT>
void VPlanCFGBuilderBase<DerivedT>::addExternalUses(Value *V, VPValue *VPV) {
  for (User *U : V->users()) {
    auto *UI = dyn_cast<Instruction>(U);
    if (!UI || TheLoop->contains(UI))
      continue;
    // Legality refuses loops whose values leave other than through PHIs.
    auto *Phi = cast<PHINode>(UI);
    VPExternalValues &Ext = Plan->getExternals();
    VPExternalUse *Use = nullptr;
    for (const auto &Existing : Ext.externalUses())
      if (Existing->getUnderlyingValue() == Phi)
        Use = Existing.get();
    if (!Use) {
      // The next id is the number of uses so far: from an empty list, the first outside phi gets 0
      // and the second 1.
      unsigned MergeId = Ext.getNumExternalUses();
      Use = Ext.insertExternalUse(
          std::make_unique<VPExternalUse>(Phi->getType(), MergeId, Phi), MergeId);
    }
    // A PHI using the value on two edges is listed twice; operand i always
    // pairs with underlying value i.
    Use->addOperandWithUnderlyingValue(VPV, V);
  }
}

// Must run after the loop's blocks are all imported. For a header phi with 0 from the preheader
// and %inc from the latch, %inc is then in ValueMap; earlier, getOrCreateVPOperand would have made
// an external definition of it.
template <typename DerivedT> void VPlanCFGBuilderBase<DerivedT>::fixPhiNodes() {
  for (PHINode *Phi : PhisToFix) {
    auto *VPPhi = cast<VPPHINode>(ValueMap.lookup(Phi));
    for (unsigned I = 0, E = Phi->getNumIncomingValues(); I != E; ++I)
      VPPhi->addIncoming(getOrCreateVPOperand(Phi->getIncomingValue(I)),
                         getOrCreateVPBB(Phi->getIncomingBlock(I)));
  }
}

// Assumptions inside the loop are turned down here; createVPInstruction registers those as plan
// calls. The others are tested against the first instruction of the header, the point where the
// loop starts to rely on them.
template <typename DerivedT>
bool VPlanCFGBuilderBase<DerivedT>::isValidExternalAssume(const AssumeInst *A,
                                                          const DominatorTree *DT) const {
  if (TheLoop->contains(A))
    return false;
  return isValidAssumeForContext(A, &TheLoop->getHeader()->front(), DT, false);
}

// The member templates are defined in this source file, so other files link against this
// instantiation; another derived builder needs one of its own here.
template class VPlanCFGBuilderBase<VPlanLoopCFGBuilder>;

// Imports the loop's blocks in full, but of the preheader and the exits only the block and its
// branch: a value computed in the preheader shows up as an external definition. The loop must have
// a preheader, since getLoopPreheader returns null for a loop that lacks one.
void VPlanLoopCFGBuilder::buildCFG() {
  BasicBlock *Preheader = TheLoop->getLoopPreheader();
  // Asked for first, so that the preheader is the front block of the empty plan and the new entry
  // block can go right before it.
  VPBasicBlock *VPPreheader = getOrCreateVPBB(Preheader);
  VPBasicBlock *VPHeader = getOrCreateVPBB(TheLoop->getHeader());
  VPPreheader->setTerminator(VPHeader);
  VPPreheader->getTerminator()->setDebugLocation(Preheader->getTerminator()->getDebugLoc());

  // Reverse post-order brings definitions before their uses except across back edges, and those
  // values arrive in phis, which are filled later. The order covers the loop's blocks alone; exit
  // blocks come into being as successors in processBB.
  LoopBlocksRPO RPO(TheLoop);
  RPO.perform(LI);
  for (BasicBlock *BB : RPO)
    processBB(BB);

  SmallVector<BasicBlock *, 4> Exits;
  TheLoop->getUniqueExitBlocks(Exits);
  fixPhiNodes();

  auto *Entry = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), Plan);
  Entry->insertBefore(&Plan->front());
  Entry->setTerminator(VPPreheader);

  // Placed after the last block, the final block takes the frequency of
  // the exit imported last.
  auto *Final = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), Plan);
  Final->insertAfter(&Plan->back());
  Final->setTerminator();

  // With one exit, that block branches to Final. With two exits, both branch to a common block
  // that goes on to Final, so Final has one predecessor either way.
  if (Exits.size() == 1) {
    VPBasicBlock *VPExit = getOrCreateVPBB(Exits.front());
    VPExit->setTerminator(Final);
    VPExit->getTerminator()->setDebugLocation(Exits.front()->getTerminator()->getDebugLoc());
    return;
  }
  auto *CommonExit = new VPBasicBlock(VPlanUtils::createUniqueName("BB"), Plan);
  CommonExit->insertBefore(Final);
  CommonExit->setTerminator(Final);
  for (BasicBlock *Exit : Exits)
    getOrCreateVPBB(Exit)->setTerminator(CommonExit);
}

} // namespace vpo
} // namespace llvm
