//===- SoaAllocaAnalysis.cpp - Interleavable private arrays ---------------===//

#include "SoaAllocaAnalysis.h"
#include "Utils/VectorizerUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Decides which private arrays can be laid out with the lanes interleaved, and remembers the
// instructions that touch them. compute strips each alloca's type down to its base, then
// isSupportedAlloca follows the address through its users and gives up at the first use it does
// not know. Only when the whole walk succeeds are the visited values entered in m_width, which the
// queries and the printer read. The result refers to the function and is a snapshot: after the IR
// changes, compute has to run again.
AnalysisKey SoaAllocaAnalysis::Key;

namespace {

/// A call that takes the address without using its memory, or a memset
/// with a constant fill value.
bool isAcceptedCall(const CallInst *Call) {
  const Function *Callee = Call->getCalledFunction();
  // An indirect call has no known callee, and an ordinary function could do anything with the
  // address.
  if (!Callee || !Callee->isIntrinsic())
    return false;
  return VectorizerUtils::isSafeIntrinsic(Callee->getIntrinsicID()) ||
         SoaAllocaInfo::isSupportedMemset(Call);
}

} // namespace

bool SoaAllocaInfo::isSupportedMemset(const CallInst *Call) {
  const auto *Memset = dyn_cast<MemSetInst>(Call);
  return Memset && isa<Constant>(Memset->getValue());
}

bool SoaAllocaInfo::isSupportedAlloca(const AllocaInst *Alloca, bool IsBaseVector,
                                      unsigned ArrayDepth,
                                      SmallPtrSetImpl<const Value *> &Visited) const {
  // Each value is examined through every use, so a store of any derived
  // address (not only of the alloca itself) is seen whatever the order in
  // which the values are reached.
  SmallVector<const Value *, 16> Work{Alloca};
  Visited.insert(Alloca);
  while (!Work.empty()) {
    const Value *V = Work.pop_back_val();
    for (const User *U : V->users()) {
      if (const auto *GEP = dyn_cast<GetElementPtrInst>(U)) {
        // The leading index steps over whole objects and each array level takes one more. For [4 x
        // [8 x <2 x float>]] the depth is 2, so three indices select a vector; a fourth would
        // address a single lane and is refused.
        if (GEP->getPointerOperand() != V || GEP->getNumIndices() > ArrayDepth + 1)
          return false;
        if (Visited.insert(GEP).second)
          Work.push_back(GEP);
      } else if (isa<LoadInst>(U)) {
        // The loaded value is data, not an address, so its own users are not followed.
        Visited.insert(U);
      } else if (const auto *Store = dyn_cast<StoreInst>(U)) {
        // Storing the address makes the array escape.
        if (Store->getValueOperand() == V)
          return false;
        Visited.insert(U);
      } else if (isa<BitCastInst>(U) || isa<AddrSpaceCastInst>(U)) {
        // A cast is accepted only directly on an alloca with a scalar base, and only if its users
        // are all accepted calls. It is therefore never queued for a further walk.
        if (V != Alloca || IsBaseVector)
          return false;
        for (const User *CastUser : U->users()) {
          const auto *Call = dyn_cast<CallInst>(CastUser);
          if (!Call || !isAcceptedCall(Call))
            return false;
          Visited.insert(Call);
        }
        Visited.insert(U);
      } else if (const auto *Call = dyn_cast<CallInst>(U)) {
        if (!isAcceptedCall(Call))
          return false;
        Visited.insert(U);
      } else {
        // Phis, selects, comparisons, pointer-to-integer casts and the rest end here: one unknown
        // use rejects the whole alloca.
        return false;
      }
    }
  }
  return true;
}

void SoaAllocaInfo::compute() {
  m_width.clear();
  for (const Instruction &I : instructions(m_function)) {
    const auto *Alloca = dyn_cast<AllocaInst>(&I);
    if (!Alloca)
      continue;
    Type *Base = Alloca->getAllocatedType();
    unsigned Depth = 0;
    // [4 x [8 x float]] ends with base float, depth 2 and width 0; a plain <3 x i32> has depth 0
    // and width 3.
    while (auto *Array = dyn_cast<ArrayType>(Base)) {
      Base = Array->getElementType();
      ++Depth;
    }
    unsigned Width = 0;
    if (auto *Vector = dyn_cast<FixedVectorType>(Base)) {
      Type *Element = Vector->getElementType();
      if (!Element->isIntegerTy() && !Element->isFloatingPointTy())
        continue;
      Width = Vector->getNumElements();
    } else if (!Base->isIntegerTy() && !Base->isFloatingPointTy()) {
      // Structs, pointers and scalable vectors are left out here, vectors of pointers just above.
      continue;
    }
    // The set is fresh for each alloca, so what a failed walk visited never reaches the map.
    SmallPtrSet<const Value *, 16> Visited;
    if (!isSupportedAlloca(Alloca, Width != 0, Depth, Visited))
      continue;
    for (const Value *V : Visited)
      m_width[V] = Width;
  }
}

bool SoaAllocaInfo::isSoaAllocaScalarRelated(const Value *V) const {
  auto It = m_width.find(V);
  // Width 0 is a real entry, so presence has to be tested apart from the value; a plain lookup
  // would also give 0 for an unknown value.
  return It != m_width.end() && It->second == 0;
}

void SoaAllocaInfo::print(raw_ostream &OS) const {
  OS << "SoA allocas of " << m_function.getName() << ":\n";
  // Walking the function rather than the DenseMap keeps the output order stable between runs.
  for (const Instruction &I : instructions(m_function)) {
    auto It = m_width.find(&I);
    if (It == m_width.end())
      continue;
    OS << "  " << It->second << ":";
    I.print(OS);
    OS << "\n";
  }
}

PreservedAnalyses SoaAllocaAnalysisPrinter::run(Function &F,
                                                FunctionAnalysisManager &FAM) {
  if (!F.isDeclaration())
    FAM.getResult<SoaAllocaAnalysis>(F).print(m_os);
  return PreservedAnalyses::all();
}
