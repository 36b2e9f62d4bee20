//===- WRNLoopInfo.cpp - Loop information of a loop region ----------------===//

#include "WRegionInfo/WRNLoopInfo.h"

#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRegionPrintUtils.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/FormattedStream.h"

using namespace llvm;
using namespace llvm::vpo;

// Computes a loop region's constant trip count, prints its loop information and cleans the loop
// analysis after outlining. The count reads the constant stored into each level's upper bound and
// multiplies across levels: bounds 99 and 9 give 100 * 10 = 1000. Printing only reads the recorded
// lists and loop, while block removal changes the shared `LoopInfo`.
std::optional<uint64_t> WRNLoopInfo::getConstantTripCountOrNull() const {
  uint64_t Product = 1;
  for (unsigned I = 0; I < NormUB.size(); ++I) {
    StoreInst *Store = VPOAnalysisUtils::getSingleStoreUserOf(NormUB[I]);
    if (!Store)
      return std::nullopt;
    const auto *Bound = dyn_cast<ConstantInt>(Store->getValueOperand());
    if (!Bound)
      return std::nullopt;
    // The bound is the last iteration index in the level's own width: an
    // i32 bound of -1 means no iteration, not 2^32 of them.
    APInt Value = Bound->getValue();
    const auto *ElemTy = dyn_cast_or_null<IntegerType>(NormUBElemTy[I]);
    // An i64 constant 4294967295 stored for an i32 level becomes i32 -1 here, which sign extension
    // then lifts above the limit below.
    if (ElemTy && ElemTy->getBitWidth() < Value.getBitWidth())
      Value = Value.trunc(ElemTy->getBitWidth());
    const uint64_t Upper = Value.getBitWidth() > 64 ? Value.trunc(64).getZExtValue()
                                                    : Value.sext(64).getZExtValue();
    // Negative bounds appear as huge unsigned values and end the count at 0 without reading later
    // levels. The limit also keeps `Upper + 1` from wrapping.
    if (Upper > 0x7FFFFFFFFFFFFFFEull)
      return 0;
    uint64_t Next;
    // Two levels of 2^32 iterations each need 2^64, which does not fit, so the count is unknown.
    if (__builtin_mul_overflow(Product, Upper + 1, &Next))
      return std::nullopt;
    Product = Next;
  }
  return Product;
}

static void printLevels(formatted_raw_ostream &OS, StringRef Title,
                        const SmallVectorImpl<Value *> &Values,
                        const SmallVectorImpl<Type *> &Types) {
  if (Values.empty())
    return;
  OS << Title;
  // Both lists share one index, so `Types` needs an entry, possibly null, for each value.
  for (size_t I = 0; I < Values.size(); ++I) {
    if (Values[I])
      Values[I]->print(OS);
    else
      OS << "null";
    OS << ", TYPED (TYPE: ";
    if (Types[I])
      Types[I]->print(OS);
    OS << ", NUM_ELEMENTS: i32 1); ";
  }
  OS << "\n";
}

void WRNLoopInfo::printNormIVUB(formatted_raw_ostream &OS) const {
  printLevels(OS, "  IV clause: ", NormIV, NormIVElemTy);
  printLevels(OS, "  UB clause: ", NormUB, NormUBElemTy);
}

void WRNLoopInfo::print(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const {
  const int Indent = 2 * Depth;
  if (!TheLoop) {
    OS.indent(Indent) << "Loop is missing; may be optimized away.\n";
    return;
  }
  printNormIVUB(OS);
  printBB("Loop Preheader", TheLoop->getLoopPreheader(), OS, Indent, Verbosity);
  printBB("Loop Header", TheLoop->getHeader(), OS, Indent, Verbosity);
  printBB("Loop Latch", TheLoop->getLoopLatch(), OS, Indent, Verbosity);
  printBB("Loop ZTTBB", getZTTBB(0), OS, Indent, Verbosity);
  OS << "\n";
}

void WRNLoopInfo::removeBlocksInFn(Function *F) {
  if (!LI || !F || F->empty())
    return;
  BasicBlock *Start = &F->getEntryBlock();
  if (BasicBlock *Succ = Start->getSingleSuccessor(); Succ && Succ->getSinglePredecessor())
    Start = Succ;
  // One block stands for the whole function: if it lies in no loop, the analysis is left
  // untouched.
  if (!LI->getLoopFor(Start))
    return;
  for (BasicBlock &BB : *F)
    LI->removeBlock(&BB);
  // Inner loops first, so that a loop is unlinked only once it has no
  // children left.
  SmallVector<Loop *, 8> Preorder = LI->getLoopsInPreorder();
  for (Loop *L : reverse(Preorder)) {
    if (L->getNumBlocks() != 0)
      continue;
    // The loop must leave its parent's or the top-level list before it is destroyed, or that list
    // would keep a dangling pointer.
    if (Loop *Parent = L->getParentLoop())
      Parent->removeChildLoop(L);
    else
      LI->removeLoop(find(*LI, L));
    LI->destroy(L);
  }
}
