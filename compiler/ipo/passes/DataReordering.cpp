//===- DataReordering.cpp - Sections named by data heat -------------------===//

#include "DataReordering.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/BlockFrequencyInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/TargetParser/Triple.h"

#include <cmath>
#include <cstdio>

using namespace llvm;

// Sums profiled access counts per global variable and turns each global's heat, its accesses
// divided by its size, into a section name that a linker can sort. The pass entry builds one
// worker per module. The worker first walks the users of eligible globals to fill a shared count
// map, then derives names from that map, so counting has to finish before naming starts. Targets
// other than Windows and Linux are left untouched.
static cl::opt<unsigned> DataReorderingKind("data-reordering-kind", cl::init(1), cl::Hidden,
                                            cl::desc("Data reordering kind"));
static cl::opt<bool> ForceGlobalDataReordering("force-global-data-reordering", cl::init(false),
                                               cl::ReallyHidden,
                                               cl::desc("Force global data reordering"));
static cl::opt<bool> ForceLocalDataReordering("force-local-data-reordering", cl::init(false),
                                              cl::ReallyHidden,
                                              cl::desc("Force local data reordering"));

namespace {

class DataReorderingImpl {
public:
  DataReorderingImpl(Module &M, FunctionAnalysisManager &FAM, bool GlobalMode)
      : M(M), FAM(FAM), GlobalMode(GlobalMode) {}

  bool run();

private:
  void computeRefCountMap();
  void computeSectionNames();
  void setDataOrderSectionName(GlobalVariable &G);
  unsigned sizeOrderChar(GlobalVariable &G) const;
  uint64_t sizeInBytes(GlobalVariable &G) const;
  void addCount(GlobalVariable &G, const Instruction &I);
  void countUse(GlobalVariable &G, const Value *Base, const User *U);

  Module &M;
  FunctionAnalysisManager &FAM;
  const bool GlobalMode;
  // An entry appears as soon as one access sits in a block with a profile count, even a count of
  // zero. No entry means the profile says nothing about the global, and its placement stays as it
  // was.
  MapVector<GlobalVariable *, uint64_t> RefCounts;
};

void DataReorderingImpl::addCount(GlobalVariable &G, const Instruction &I) {
  Function &F = *const_cast<Function *>(I.getFunction());
  std::optional<uint64_t> Count =
      FAM.getResult<BlockFrequencyAnalysis>(F).getBlockProfileCount(I.getParent(),
                                                                    /*AllowSynthetic=*/false);
  if (!Count)
    return;
  RefCounts[&G] += *Count;
}

void DataReorderingImpl::countUse(GlobalVariable &G, const Value *Base, const User *U) {
  if (const auto *LI = dyn_cast<LoadInst>(U)) {
    if (LI->getPointerOperand() == Base)
      addCount(G, *LI);
  } else if (const auto *SI = dyn_cast<StoreInst>(U)) {
    // The global has to be the address stored to. A store that merely writes the global's address
    // somewhere else does not touch its bytes.
    if (SI->getPointerOperand() == Base)
      addCount(G, *SI);
  } else if (const auto *MI = dyn_cast<MemIntrinsic>(U)) {
    if (MI->getRawDest()->stripPointerCasts() == Base)
      addCount(G, *MI);
    if (const auto *MT = dyn_cast<MemTransferInst>(MI))
      if (MT->getRawSource()->stripPointerCasts() == Base)
        addCount(G, *MT);
  }
}

void DataReorderingImpl::computeRefCountMap() {
  for (GlobalVariable &G : M.globals()) {
    // Outside global mode the test is for internal linkage exactly, so private globals are passed
    // over too.
    if (!GlobalMode && !ForceGlobalDataReordering && !G.hasInternalLinkage())
      continue;
    // Each user once: a memcpy of the global onto itself uses it twice and
    // counts twice by its own rule.
    SmallPtrSet<const User *, 8> Seen;
    for (const User *U : G.users()) {
      if (!Seen.insert(U).second)
        continue;
      if (const auto *GEP = dyn_cast<GEPOperator>(U)) {
        if (GEP->getPointerOperand() != &G)
          continue;
        // One level only: uses of a getelementptr of this one are not seen.
        SmallPtrSet<const User *, 8> SeenThroughGEP;
        for (const User *GU : GEP->users())
          if (SeenThroughGEP.insert(GU).second)
            countUse(G, GEP, GU);
        continue;
      }
      countUse(G, &G, U);
    }
  }
}

uint64_t DataReorderingImpl::sizeInBytes(GlobalVariable &G) const {
  // Rounds up to whole bytes: an i1 takes (1 + 7) / 8 = 1.
  return (M.getDataLayout().getTypeSizeInBits(G.getValueType()).getFixedValue() + 7) / 8;
}

unsigned DataReorderingImpl::sizeOrderChar(GlobalVariable &G) const {
  const uint64_t N = sizeInBytes(G);
  if (N == 0)
    return 0;
  // The bit length of the size, capped so that it prints as one hex digit: 1 byte gives 1, 8 to 15
  // bytes give 4, 16384 bytes or more give 15.
  return std::min<unsigned>(64 - countl_zero(N), 15);
}

void DataReorderingImpl::setDataOrderSectionName(GlobalVariable &G) {
  const uint64_t R = RefCounts.lookup(&G);
  const uint64_t S = sizeInBytes(G);
  char Digits[14];
  // A global of no bytes has no heat per byte: it sorts with the coldest.
  if (R == 0 || S == 0) {
    // Also sorts first among the longer names of kinds 2 and 3, because the size digit of a global
    // that has bytes is at least 1.
    std::snprintf(Digits, sizeof(Digits), "00000");
  } else {
    const float Ratio = static_cast<float>(R) / static_cast<float>(S);
    // The logarithm of a ratio of two 64-bit numbers stays within about -19.3 to 19.3, so adding
    // 45 keeps the value positive and the scaled result fits five hex digits. 1000 accesses to 10
    // bytes give log10(100) = 2, then 47 * 10000 = 470000, printed as 72bf0. One access per byte
    // gives 6ddd0, so hotter data gets the greater number.
    const double Heat = (static_cast<double>(log10f(Ratio)) + 45.0) * 10000.0;
    const unsigned V = static_cast<unsigned>(Heat);
    switch (DataReorderingKind) {
    case 3: {
      // Zero means no explicit alignment; an alignment of 16 gives 4 + 1 = 5.
      unsigned A = 0;
      if (MaybeAlign Alignment = G.getAlign())
        A = std::min<unsigned>(Log2(*Alignment) + 1, 15);
      std::snprintf(Digits, sizeof(Digits), "%1x%1x%05x", A, sizeOrderChar(G), V);
      break;
    }
    case 2:
      std::snprintf(Digits, sizeof(Digits), "%1x%05x", sizeOrderChar(G), V);
      break;
    default:
      std::snprintf(Digits, sizeof(Digits), "%05x", V);
      break;
    }
  }
  std::string Name;
  // PE linkers sort by the text after the dollar sign and merge the pieces into one .pdo section.
  // Elsewhere the global's own name is appended, as in .pdo72bf0.table, which keeps equal heats in
  // separate sections.
  if (Triple(M.getTargetTriple()).isOSWindows()) {
    Name = ".pdo$";
    Name += Digits;
  } else {
    Name = ".pdo";
    Name += Digits;
    Name += '.';
    Name += G.getName();
  }
  G.setSection(Name);
}

void DataReorderingImpl::computeSectionNames() {
  // A section that is already set wins over the computed one.
  for (GlobalVariable &G : M.globals())
    if (!G.hasSection() && RefCounts.count(&G))
      setDataOrderSectionName(G);
}

bool DataReorderingImpl::run() {
  const Triple T(M.getTargetTriple());
  if (!T.isOSWindows() && !T.isOSLinux())
    return false;
  computeRefCountMap();
  computeSectionNames();
  return true;
}

} // namespace

PreservedAnalyses DataReorderingPass::run(Module &M, ModuleAnalysisManager &MAM) {
  (void)ForceLocalDataReordering;
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  DataReorderingImpl(M, FAM, GlobalMode).run();
  return PreservedAnalyses::all();
}
