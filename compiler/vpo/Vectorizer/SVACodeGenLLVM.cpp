//===- SVACodeGenLLVM.cpp - Code generation that follows ScalVec ----------===//

#include "Vectorizer/SVACodeGenLLVM.h"

#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

static cl::opt<bool> EnableSVACodeGen("vplan-enable-sva-cg", cl::init(false), cl::Hidden,
                                      cl::desc("Enable ScalVec analysis based codegen."));

bool isSVACodeGenEnabled() { return EnableSVACodeGen; }

SVACodeGenLLVM::~SVACodeGenLLVM() = default;

/// The inits and finals of reductions and privates, and the running scans:
/// made as the plain generator makes them, from the vector and lane values
/// of their operands that the analysis asks for.
static bool isEntityFinalOrInit(unsigned Opcode) {
  switch (Opcode) {
  case VPInstruction::ReductionInitArray:
  case VPInstruction::F90DVReductionInit:
  case VPInstruction::ReductionFinalF90DV:
  case VPInstruction::ReductionFinalUDR:
  case VPInstruction::ReductionFinalInscan:
  case VPInstruction::ReductionFinalArray:
  case VPInstruction::ReductionFinalCmplx:
  case VPInstruction::PrivateFinalCond:
  case VPInstruction::PrivateFinalCondMem:
  case VPInstruction::PrivateFinalUncond:
  case VPInstruction::PrivateFinalUncondMem:
  case VPInstruction::PrivateFinalMasked:
  case VPInstruction::PrivateFinalMaskedMem:
  case VPInstruction::PrivateFinalArray:
  case VPInstruction::PrivateFinalArrayMasked:
  case VPInstruction::PrivateLastValueNonPODMasked:
  case VPInstruction::RunningInclusiveReduction:
  case VPInstruction::RunningExclusiveReduction:
  case VPInstruction::RunningInclusiveUDS:
  case VPInstruction::RunningExclusiveUDS:
  case VPInstruction::F90DVPrivateFinal:
  case VPInstruction::F90DVPrivateFinalMasked:
    return true;
  default:
    return false;
  }
}

/// The finals the analysis asks of one lane: the copy-assignment, the
/// constructor and the destructor of non-POD privates over the lanes'
/// copies, and the last vector lane of a value.
static bool isEntityFinalOfOneLane(unsigned Opcode) {
  switch (Opcode) {
  case VPInstruction::PrivateLastValueNonPOD:
  case VPInstruction::PrivateNonPODArrayCtor:
  case VPInstruction::PrivateNonPODArrayDtor:
  case VPInstruction::PrivateLastValueNonPODArray:
  case VPInstruction::PrivateLastValueNonPODArrayMasked:
  case VPInstruction::ExtractLastVectorLane:
    return true;
  default:
    return false;
  }
}

/// The opcodes whose vector form this generator emits.
static bool hasVectorForm(const VPInstruction &I) {
  unsigned Opcode = I.getOpcode();
  if (Instruction::isCast(Opcode))
    return true;
  switch (Opcode) {
  case Instruction::Add:
  case Instruction::FAdd:
  case Instruction::Sub:
  case Instruction::FSub:
  case Instruction::Mul:
  case Instruction::FMul:
  case Instruction::FDiv:
  case Instruction::FRem:
  case Instruction::Shl:
  case Instruction::LShr:
  case Instruction::AShr:
  case Instruction::And:
  case Instruction::Or:
  case Instruction::Xor:
  case Instruction::Load:
  case Instruction::Store:
  case Instruction::GetElementPtr:
  case Instruction::ICmp:
  case Instruction::PHI:
  case Instruction::Call:
  case Instruction::Select:
  case Instruction::Br:
  case VPInstruction::Not:
  case VPInstruction::AllZeroCheck:
  case VPInstruction::Pred:
  case VPInstruction::InductionInit:
  case VPInstruction::ReductionInit:
  case VPInstruction::ReductionInitPartial:
  case VPInstruction::ReductionFinal:
  case VPInstruction::ReductionFinalPartial:
  case VPInstruction::AllocatePrivate:
  case VPInstruction::Blend:
  // The lane indexes a structure-of-arrays address adds to its row.
  case VPInstruction::ConstStepVector:
    return true;
  default:
    return isEntityFinalOrInit(Opcode);
  }
}

/// The opcodes of a merged plan's checks and loops that only the first
/// lane computes: the factor of a region, the scalar loops, the values
/// leaving them and the counts.
static bool isFirstLaneOnly(unsigned Opcode) {
  switch (Opcode) {
  case VPInstruction::PushVF:
  case VPInstruction::PopVF:
  case VPInstruction::ScalarPeel:
  case VPInstruction::ScalarRemainder:
  case VPInstruction::OrigLiveOutPeel:
  case VPInstruction::OrigLiveOutRemainder:
  case VPInstruction::InvSCEVWrapper:
  case VPInstruction::OrigTripCountCalculation:
  case VPInstruction::VectorTripCountCalculation:
    return true;
  default:
    return false;
  }
}

/// Whether `I` allocates a private the generator lays out as structure of
/// arrays: a memory of rows that no lane owns alone.
static bool isSOAAggregatePrivate(const VPInstruction &I) {
  const auto *P = dyn_cast<VPAllocatePrivate>(&I);
  return P && isSOALaidOutPrivate(*P);
}

/// The opcodes this generator builds for one lane.
static bool hasScalarForm(const VPInstruction &I) {
  unsigned Opcode = I.getOpcode();
  if (Opcode < VPInstruction::FirstPlanOpcode)
    return Opcode != Instruction::Alloca && Opcode != Instruction::AtomicCmpXchg &&
           Opcode != Instruction::AtomicRMW;
  switch (Opcode) {
  case VPInstruction::InductionInit:
  case VPInstruction::InductionInitStep:
  case VPInstruction::InductionFinal:
  case VPInstruction::ReductionInit:
    return true;
  default:
    return isFirstLaneOnly(Opcode) || isEntityFinalOfOneLane(Opcode);
  }
}

bool SVACodeGenLLVM::canGenerateCode(const VPlanVector &Plan, unsigned VF, const Loop &L,
                                     const TargetLibraryInfo *TLI) {
  if (!CodeGenLLVM::canGenerateCode(Plan, VF, L, TLI))
    return false;
  const ScalVecAnalysisBase &SVA = *Plan.getVPlanSVA();
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB) {
      // The lanes' dope-vector buffers are one allocation, whatever the
      // bits say.
      if (I.getOpcode() == VPInstruction::AllocateDVBuffer)
        continue;
      bool Serial = SVA.instWillBeSerialized(&I);
      bool Vector = !Serial && SVA.instNeedsVectorCode(&I);
      bool Scalar = Serial || (!Vector && (SVA.instNeedsFirstScalarCode(&I) ||
                                           SVA.instNeedsLastScalarCode(&I)));
      if (Vector && !hasVectorForm(I))
        return false;
      if (Scalar && !hasScalarForm(I))
        return false;
      // A serialised result is gathered into a vector of its lanes: only
      // scalar lanes are.
      if (Serial && I.getType()->isVectorTy())
        return false;
      // An indirect call is made through its table's vector variants only.
      if (const auto *Call = dyn_cast<VPCallInstruction>(&I);
          Call && Call->isZemyxIndirectCall() && !Vector)
        return false;
    }
  return true;
}

void SVACodeGenLLVM::extractLane(VPInstruction *I, unsigned Lane) {
  Value *W = VPWidenMap.lookup(I);
  if (!W)
    return;
  Value *S;
  if (auto *VT = dyn_cast<FixedVectorType>(I->getType())) {
    SmallVector<int, 16> Mask;
    for (unsigned E = 0, N = VT->getNumElements(); E < N; ++E)
      Mask.push_back(int(N * Lane + E));
    S = Builder.CreateShuffleVector(W, Mask);
  } else {
    S = Builder.CreateExtractElement(W, Builder.getInt32(Lane));
  }
  setScalar(I, Lane, S);
}

void SVACodeGenLLVM::processInstruction(VPInstruction *I) {
  Builder.SetCurrentDebugLocation(I->getDebugLocation());
  const ScalVecAnalysisBase &SVA = *Plan->getVPlanSVA();
  // Lifetime markers are placed as for the plain generator, whatever the
  // lanes' bits say: on the wide private or on the original memory.
  if (const auto *Call = dyn_cast<VPCallInstruction>(I);
      Call && Call->isLifetimeStartOrEndIntrinsic()) {
    CodeGenLLVM::generateVectorCode(I);
    return;
  }
  // The lanes' dope-vector buffers are one array, each lane's data at its
  // place in it: the plain generator's form, read lane by lane by the
  // users.
  if (I->getOpcode() == VPInstruction::AllocateDVBuffer) {
    CodeGenLLVM::generateVectorCode(I);
    return;
  }
  // A merge of a value reached on one edge only is the value on that edge,
  // the vector an accumulator is handed on as or the scalar of the loop
  // before, as the plain generator takes it.
  if (auto *Phi = dyn_cast<VPPHINode>(I);
      Phi && Phi->getMergeId() >= 0 && Phi->getNumIncomingValues() == 1) {
    CodeGenLLVM::vectorizeVPPHINode(Phi);
    return;
  }
  if (SVA.instWillBeSerialized(I)) {
    serializeWithPredication(I);
    Type *Ty = I->getType();
    if (Ty->isVoidTy())
      return;
    Value *W = PoisonValue::get(FixedVectorType::get(Ty, VF));
    for (unsigned Lane = 0; Lane < VF; ++Lane)
      W = Builder.CreateInsertElement(W, VPScalarMap[I][Lane], Builder.getInt32(Lane));
    VPWidenMap[I] = W;
    return;
  }
  bool Vector = SVA.instNeedsVectorCode(I);
  if (Vector)
    generateVectorCode(I);
  // The rows of a structure-of-arrays private are the lanes' memory
  // together: no lane has a value of its own to take out of them.
  if (Vector && isSOAAggregatePrivate(*I))
    return;
  bool FromVector = Vector && !isa<VPPHINode>(I) && VPWidenMap.count(I);
  auto LaneCode = [&](unsigned Lane) {
    if (VPScalarMap.count(I) && VPScalarMap[I].count(Lane))
      return;
    if (FromVector)
      extractLane(I, Lane);
    else
      generateScalarCode(I, Lane);
  };
  if (SVA.instNeedsFirstScalarCode(I))
    LaneCode(0);
  if (SVA.instNeedsLastScalarCode(I) && VF > 1)
    LaneCode(VF - 1);
  // The phis of a block stay together at its top: a phi's broadcast and
  // lanes are made when a user first asks for them, after the last phi.
  if (isa<VPPHINode>(I))
    return;
  // Results are scalar-typed (the pre-flight refuses vector-typed ones).
  if (SVA.instNeedsBroadcast(I) && !VPWidenMap.count(I) && !I->getType()->isVoidTy())
    VPWidenMap[I] = Builder.CreateVectorSplat(VF, getScalarValue(I, 0), "broadcast");
  if (SVA.instNeedsExtractFromFirstActiveLane(I))
    extractLane(I, 0);
  if (SVA.instNeedsExtractFromLastActiveLane(I))
    extractLane(I, VF - 1);
  if (SVA.instNeedsExtractFromAllLanes(I))
    for (unsigned Lane = 0; Lane < VF; ++Lane)
      extractLane(I, Lane);
}

void SVACodeGenLLVM::generateScalarCode(VPInstruction *I, unsigned Lane) {
  // A phi's incoming values are filled in at the end; a value leaving a
  // scalar loop is the IR value it holds there.
  SmallVector<Value *, 4> Ops;
  unsigned Opcode = I->getOpcode();
  if (Opcode != Instruction::PHI && Opcode != VPInstruction::OrigLiveOutPeel &&
      Opcode != VPInstruction::OrigLiveOutRemainder)
    for (VPValue *Op : I->operands())
      Ops.push_back(getScalarValue(Op, Lane));
  Value *R = generateScalarInstruction(I, Ops);
  if (!R)
    return;
  setScalar(I, Lane, R);
  // Only a plan phi's own copy waits for its incoming values; the exit
  // phi of a value leaving a scalar loop is complete.
  if (auto *Phi = dyn_cast<VPPHINode>(I))
    PhisToFix[cast<PHINode>(R)] = {Phi, int(Lane)};
}

void SVACodeGenLLVM::generateVectorCode(VPInstruction *I) {
  // The pre-flight walk refuses plans whose vector code has no form here.
  if (!hasVectorForm(*I)) {
    failInstruction(I, Twine("SVACG: Opcode ") + Twine(I->getOpcode()) + " not supported yet.");
    return;
  }
  CodeGenLLVM::generateVectorCode(I);
}

void SVACodeGenLLVM::serializeInstruction(VPInstruction *I) {
  // The analysis has decided: one copy per lane, uniform or not.
  for (unsigned Lane = 0; Lane < VF; ++Lane)
    generateScalarCode(I, Lane);
}

Value *SVACodeGenLLVM::generateScalarInstruction(VPInstruction *I, ArrayRef<Value *> Ops) {
  switch (I->getOpcode()) {
  case Instruction::Br:
    return nullptr;
  case VPInstruction::InductionInit:
    return Ops[0];
  case VPInstruction::InductionInitStep:
    return generateMulVFForInductionInitStep(cast<VPInductionInitStep>(I));
  case VPInstruction::InductionFinal:
    return generateInductionFinal(cast<VPInductionFinal>(I));
  case VPInstruction::ReductionInit:
    return Ops.size() > 1 ? Ops[1] : Ops[0];
  default:
    if (isEntityFinalOfOneLane(I->getOpcode())) {
      // Made once, from the lanes it names, as the plain generator makes it.
      CodeGenLLVM::generateVectorCode(I);
      auto It = VPScalarMap.find(I);
      return It == VPScalarMap.end() ? nullptr : It->second.lookup(0);
    }
    if (isFirstLaneOnly(I->getOpcode())) {
      // As the plain generator lowers them: a push or pop switches the
      // factor and the values widened at it, a scalar loop is the source
      // loop or its copy entered from here, and a merged plan's copy of
      // the vector trip count in a check is clamped to the counter's
      // reach.
      CodeGenLLVM::generateVectorCode(I);
      auto It = VPScalarMap.find(I);
      return It == VPScalarMap.end() ? nullptr : It->second.lookup(0);
    }
    return CodeGenLLVM::generateScalarInstruction(I, Ops);
  }
}

void SVACodeGenLLVM::vectorizeVPPHINode(VPPHINode *Phi) {
  unsigned Width = Phi->getVF() ? Phi->getVF() : VF;
  PHINode *Vec = Builder.CreatePHI(getWidenedType(Phi->getType(), Width),
                                   Phi->getNumIncomingValues(), "vec.phi");
  VPWidenMap[Phi] = Vec;
  PhisToFix[Vec] = {Phi, -1};
}

} // namespace vpo
} // namespace llvm
