//===- VectorizationDimensionAnalysis.cpp - Dimension the lanes follow ----===//

#include "VectorizationDimensionAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "WorkItemAnalysis.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

// Chooses for each kernel the work-item dimension that vector lanes follow. The module run first
// collects the functions that reach a work-group query, then gives each kernel a fresh
// VectorizeDimInfo. preCheckDimZero settles the simple cases on dimension 0; only for the rest is
// WorkItemAnalysis requested and compute called, which relies on the candidates that the pre-check
// recorded. compute reruns the dependency analysis along each dimension and compares the results
// block by block.
AnalysisKey VectorizationDimensionAnalysis::Key;

namespace {

/// Every function that reaches a query of the work-group's ids or sizes.
VectorizeDimInfo::FuncSet workGroupQueryUsers(Module &M) {
  // Built-ins the module does not declare are skipped, so Roots may be empty.
  VectorizeDimInfo::FuncSet Roots;
  for (const std::string &Name :
       {CompilationUtils::mangledGetLID(), CompilationUtils::mangledGetGroupID(),
        CompilationUtils::mangledGetLocalSize(), CompilationUtils::mangledGetNumGroups(),
        CompilationUtils::mangledGetEnqueuedLocalSize()})
    if (Function *F = M.getFunction(Name))
      Roots.insert(F);
  VectorizeDimInfo::FuncSet Users;
  LoopUtils::fillFuncUsersSet(Roots, Users);
  return Users;
}

bool usesLocalMemory(const Value *Pointer) {
  return Pointer->getType()->getScalarType()->getPointerAddressSpace() == 3;
}

// Only plain loads and stores yield a pointer; for any other instruction the result is null and
// callers pass over it.
const Value *accessedPointer(const Instruction &I) {
  if (const auto *Load = dyn_cast<LoadInst>(&I))
    return Load->getPointerOperand();
  if (const auto *Store = dyn_cast<StoreInst>(&I))
    return Store->getPointerOperand();
  return nullptr;
}

} // namespace

// Looks only at calls placed directly in the kernel's own body; a get_global_id call inside a
// callee does not count.
bool VectorizeDimInfo::hasDim(Function &Kernel, unsigned Dim) {
  Function *GID = Kernel.getParent()->getFunction(CompilationUtils::mangledGetGID());
  if (!GID)
    return false;
  for (User *U : GID->users()) {
    auto *Call = dyn_cast<CallInst>(U);
    if (!Call || Call->getFunction() != &Kernel)
      continue;
    auto [IsTID, CallDim] = CompilationUtils::isTIDGenerator(Call);
    if (IsTID && CallDim == Dim)
      return true;
  }
  return false;
}

// A missing NoBarrierPath value counts the same as false, so a kernel without that metadata stays
// on dimension 0.
bool VectorizeDimInfo::canSwitchDimension(Function &Kernel, const FuncSet &Fixed) const {
  KernelInternalMetadataAPI Internal(&Kernel);
  if (!Internal.NoBarrierPath.hasValue() || !Internal.NoBarrierPath.get())
    return false;
  if (Internal.KernelHasSubgroups.hasValue() && Internal.KernelHasSubgroups.get())
    return false;
  if (Fixed.contains(&Kernel))
    return false;
  for (const Instruction &I : instructions(Kernel))
    if (const Value *Pointer = accessedPointer(I); Pointer && usesLocalMemory(Pointer))
      return false;
  return true;
}

bool VectorizeDimInfo::preCheckDimZero(Function &Kernel, const FuncSet &Fixed) {
  // This is the one place where uniting work-groups is ruled out. A kernel that passes here but
  // ends on dimension 0 for another reason keeps the permission.
  if (!canSwitchDimension(Kernel, Fixed)) {
    m_canUniteWorkgroups = false;
    return true;
  }
  for (unsigned Dim = 0; Dim < 3; ++Dim)
    if (hasDim(Kernel, Dim)) {
      m_dimUsed[Dim] = m_candidate[Dim] = true;
      ++m_candidateCount;
    }
  // Switching needs dimension 0 as the baseline and at least one rival. A kernel asking only for
  // get_global_id(0) has one candidate and is finished here, as is one asking only for dimensions
  // 1 and 2.
  return !m_dimUsed[0] || m_candidateCount < 2;
}

void VectorizeDimInfo::compute(Function &Kernel, WorkItemInfo &WI) {
  // Good accesses per dimension and block: uniform ones, and scalar ones
  // through uniform or consecutive addresses.
  DenseMap<const BasicBlock *, unsigned> Good[3];
  DenseMap<const BasicBlock *, bool> Divergent[3];
  for (unsigned Dim = 0; Dim < 3; ++Dim) {
    // Dependencies already computed for dimension 0 are reused; dimensions 1 and 2 are always
    // computed afresh, since each run replaces the view that whichDepend and isDivergentBlock
    // read.
    if (WI.getDimension() != Dim || Dim != 0)
      WI.compute(Dim);
    const bool Counted = m_candidate[Dim] && m_candidateCount >= 2;
    for (const BasicBlock &BB : Kernel) {
      if (Counted) {
        unsigned Count = 0;
        for (const Instruction &I : BB) {
          const Value *Pointer = accessedPointer(I);
          if (!Pointer)
            continue;
          const WorkItemInfo::Dependency Address = WI.whichDepend(Pointer);
          if (WI.whichDepend(&I) == WorkItemInfo::UNIFORM ||
              (!I.getType()->isVectorTy() && (Address == WorkItemInfo::UNIFORM ||
                                             Address == WorkItemInfo::PTR_CONSECUTIVE)))
            ++Count;
        }
        Good[Dim][&BB] = Count;
      }
      if (WI.isDivergentBlock(&BB))
        Divergent[Dim][&BB] = true;
    }
  }

  // One worse block is enough to drop a dimension for good. If dimension 1 has 3 good accesses
  // against 2 in one block but 1 against 2 in another, it is marked better and then loses its
  // candidacy, whatever the order of the blocks.
  for (const BasicBlock &BB : Kernel) {
    const unsigned Good0 = Good[0].lookup(&BB);
    const bool Divergent0 = Divergent[0].lookup(&BB);
    for (unsigned Dim : {1u, 2u}) {
      if (!m_candidate[Dim])
        continue;
      const unsigned GoodDim = Good[Dim].lookup(&BB);
      const bool DivergentDim = Divergent[Dim].lookup(&BB);
      if (GoodDim < Good0 || (GoodDim == Good0 && !Divergent0 && DivergentDim)) {
        m_candidate[Dim] = false;
        --m_candidateCount;
      } else if (GoodDim > Good0 || (GoodDim == Good0 && Divergent0 && !DivergentDim)) {
        m_better[Dim] = true;
      }
    }
    // Scores only settle the choice between dimensions 1 and 2, so they are counted only while
    // both are still candidates. Once one is dropped, the other has no rival and later blocks need
    // no score.
    if (m_candidateCount != 3)
      continue;
    // The best of dimensions 1 and 2 in this block: most good accesses,
    // then not divergent.
    SmallVector<unsigned, 2> Best;
    // Starting at -1 lets dimension 1 always enter first, even with a count of 0.
    long BestCount = -1;
    bool BestDivergent = true;
    for (unsigned Dim : {1u, 2u}) {
      const long Count = Good[Dim].lookup(&BB);
      const bool DivergentDim = Divergent[Dim].lookup(&BB);
      if (Count > BestCount) {
        Best.assign(1, Dim);
        BestCount = Count;
        BestDivergent = DivergentDim;
      } else if (Count == BestCount) {
        if (!DivergentDim && BestDivergent) {
          Best.assign(1, Dim);
          BestDivergent = false;
        } else if (!(DivergentDim && !BestDivergent)) {
          // Equal count and equal divergence: both dimensions stay in Best and both score. With 3
          // good accesses each and neither divergent, each gains one point.
          Best.push_back(Dim);
        }
      }
    }
    for (unsigned Dim : Best)
      ++m_score[Dim];
  }

  // A dimension must have survived every block and have been better than dimension 0 in at least
  // one; otherwise m_dim stays 0. The strict comparison gives ties to dimension 1: scores of 4 and
  // 4 choose 1, while 4 and 5 choose 2.
  long Score = -1;
  if (m_candidate[1] && m_better[1]) {
    m_dim = 1;
    Score = m_score[1];
  }
  if (m_candidate[2] && m_better[2] && static_cast<long>(m_score[2]) > Score)
    m_dim = 2;
}

VectorizationDimensionAnalysis::Result
VectorizationDimensionAnalysis::run(Module &M, ModuleAnalysisManager &MAM) {
  Result Dims;
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  const VectorizeDimInfo::FuncSet Fixed = workGroupQueryUsers(M);
  for (Function *Kernel : KernelList(&M).getList()) {
    // A kernel listed twice is analysed once, and its first position sets the order of the result.
    if (!Kernel || Kernel->isDeclaration() || Dims.count(Kernel))
      continue;
    VectorizeDimInfo Info;
    if (!Info.preCheckDimZero(*Kernel, Fixed))
      Info.compute(*Kernel, FAM.getResult<WorkItemAnalysis>(*Kernel));
    Dims.insert({Kernel, Info});
  }
  return Dims;
}

PreservedAnalyses VectorizationDimensionAnalysisPrinter::run(Module &M,
                                                             ModuleAnalysisManager &MAM) {
  m_os << "Vectorization dimensions:\n";
  for (const auto &[Kernel, Info] : MAM.getResult<VectorizationDimensionAnalysis>(M))
    m_os << "  " << Kernel->getName() << ": dimension " << Info.getVectorizeDim()
         << ", can unite work-groups " << (Info.getCanUniteWorkgroups() ? "true" : "false")
         << "\n";
  return PreservedAnalyses::all();
}
