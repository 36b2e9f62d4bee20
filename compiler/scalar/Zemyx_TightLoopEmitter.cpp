//===- Zemyx_TightLoopEmitter.cpp - Short multiply-add recurrences --------===//

#include "Zemyx_TightLoopEmitter.h"

#include "OptReportBuilder.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/PatternMatch.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

enum class TightLoopEmitterRun { None, Remark };

cl::opt<TightLoopEmitterRun> TightLoopEmitterRunOption(
    "tight-loop-emitter-run", cl::init(TightLoopEmitterRun::None), cl::Hidden,
    cl::desc("Run tight loop emitter pass"),
    cl::values(clEnumValN(TightLoopEmitterRun::None, "none", "Do nothing."),
               clEnumValN(TightLoopEmitterRun::Remark, "remark", "Emit tight loop information.")));

cl::opt<int> TightLoopEmitterCycleLenLimit(
    "tight-loop-emitter-cycle-len-limit", cl::init(8), cl::Hidden,
    cl::desc("The longest length of cycle that is considered as a tight loop"));

cl::opt<bool> TightLoopEmitterRelax(
    "tight-loop-emitter-relax", cl::init(false), cl::Hidden,
    cl::desc("Make more cycles reported by relaxing tightness conditions"));

constexpr unsigned RelaxedDepthLimit = 128;

bool isMultiplyAdd(const Value *V) {
  using namespace PatternMatch;
  if (match(V, m_Intrinsic<Intrinsic::fma>()))
    return true;
  return match(V, m_FAdd(m_FMul(m_Value(), m_Value()), m_Value())) ||
         match(V, m_FAdd(m_Value(), m_FMul(m_Value(), m_Value()))) ||
         match(V, m_FSub(m_FMul(m_Value(), m_Value()), m_Value())) ||
         match(V, m_FSub(m_Value(), m_FMul(m_Value(), m_Value())));
}

} // namespace

PreservedAnalyses TightLoopEmitterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (TightLoopEmitterRunOption != TightLoopEmitterRun::Remark)
    return PreservedAnalyses::all();
  LoopInfo &LI = FAM.getResult<LoopAnalysis>(F);
  TightLoopEmitter Emitter(F.getContext(), LI);
  // LoopInfo keeps the top-level loops in reverse program order.
  for (const Loop *L : reverse(LI))
    Emitter.analysisLoopRecursive(L);
  return PreservedAnalyses::all();
}

TightLoopEmitter::TightLoopEmitter(LLVMContext &Context, LoopInfo &LI)
    : Context(Context), LI(LI),
      DepthLimit(TightLoopEmitterRelax
                     ? RelaxedDepthLimit
                     : static_cast<unsigned>(std::max(0, int(TightLoopEmitterCycleLenLimit)))) {}

void TightLoopEmitter::analysisLoopRecursive(const Loop *L) {
  if (L->getSubLoops().empty())
    analyzeInnermostLoop(L);
  for (const Loop *SubLoop : L->getSubLoops())
    analysisLoopRecursive(SubLoop);
}

void TightLoopEmitter::analyzeInnermostLoop(const Loop *L) {
  for (const PHINode &Phi : L->getHeader()->phis())
    if (isFavorablePhi(&Phi))
      findACycle(&Phi, L);
}

bool TightLoopEmitter::isFavorablePhi(const Value *V) const {
  if (TightLoopEmitterRelax)
    return true;
  auto *VectorTy = dyn_cast<VectorType>(V->getType());
  return VectorTy && VectorTy->getElementType()->isFloatingPointTy();
}

bool TightLoopEmitter::isValidChildToExplore(const Value *V, const Loop *L,
                                             const SmallPtrSetImpl<const Value *> &Visited,
                                             size_t Depth) const {
  const auto *I = dyn_cast<Instruction>(V);
  return !Visited.contains(V) && I && L->contains(I) && DepthLimit >= Depth;
}

void TightLoopEmitter::findACycle(const Value *Phi, const Loop *L) {
  SmallVector<PathEntry, 16> Path;
  SmallPtrSet<const Value *, 32> Visited;
  Path.push_back({Phi, Phi->user_begin()});
  Visited.insert(Phi);
  while (!Path.empty()) {
    PathEntry &Top = Path.back();
    if (Top.second == Top.first->user_end()) {
      Path.pop_back();
      continue;
    }
    const Value *User = *Top.second++;
    if (User == Phi) {
      printCycle(L, Path);
      return;
    }
    if (isValidChildToExplore(User, L, Visited, Path.size())) {
      Visited.insert(User);
      Path.push_back({User, User->user_begin()});
    }
  }
}

void TightLoopEmitter::printCycle(const Loop *L, ArrayRef<PathEntry> Path) {
  if (!TightLoopEmitterRelax &&
      none_of(Path, [](const PathEntry &Entry) { return isMultiplyAdd(Entry.first); }))
    return;
  const OptReportBuilder Builder(Context, OptReportPhase::Loop);
  if (!Builder.isOptReportOn(OptReportVerbosity::High))
    return;
  auto Thunk = Builder(const_cast<Loop &>(*L), LI);
  Thunk.addRemark(OptReportVerbosity::High, OptRemarkID::Remark25599, L->getName());
  for (const PathEntry &Entry : Path)
    Thunk.addRemark(OptReportVerbosity::High, OptRemarkID::Remark25600,
                    getOptReportStr(Entry.first));
}

std::string TightLoopEmitter::getOptReportStr(const Value *V) {
  std::string Text;
  raw_string_ostream OS(Text);
  V->print(OS);
  return Text;
}
