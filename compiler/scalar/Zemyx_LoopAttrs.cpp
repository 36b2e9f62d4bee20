//===- Zemyx_LoopAttrs.cpp - Progress and region-preference facts --------===//

#include "Zemyx_LoopAttrs.h"

#include "analyses/WholeProgramAnalysis.h"
#include "analyses/WholeProgramUtils.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/CFG.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MustExecute.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/LoopUtils.h"

using namespace llvm;

static cl::opt<bool> EnableLoopAttrs("enable-loop-attrs", cl::init(true), cl::Hidden,
                                     cl::desc("Enable Loop attributes"));

static cl::opt<bool> ForceMustProgress("force-zemyx-must-progress", cl::init(false),
                                       cl::Hidden, cl::desc("Apply mustprogress always"));

static cl::opt<uint64_t> MinParamDopeVectors("min-param-dope-vectors", cl::init(27), cl::Hidden,
                                             cl::desc("Minimum number of dope vectors"));

static cl::opt<double>
    PreferFuncLevelThreshold("prefer-func-level-threshold", cl::init(60.0), cl::Hidden,
                             cl::desc("Percent of blocks that should be used in loops"));

static cl::opt<bool>
    ForcePreferFuncLevelRegion("force-zemyx-prefer-func-level-region", cl::init(false),
                               cl::Hidden,
                               cl::desc("Apply prefer-function-level-region always"));

Expected<bool> llvm::parseZemyxLoopAttrsOptions(StringRef Params) {
  if (Params.empty())
    return false;
  if (Params == "prefer-function-level-region")
    return true;
  return make_error<StringError>("invalid zemyx-loop-attrs parameter '" + Params + "'",
                                 inconvertibleErrorCode());
}

namespace {

/// Whether the front end compiled the function from Fortran.
bool isFortranFunction(const Function &F) {
  return F.getFnAttribute("zemyx-lang").getValueAsString() == "fortran";
}

/// The entry points this pass knows a program by.
const StringRef EntryPointNames[] = {"main",    "MAIN__",   "wmain",
                                     "WinMain", "wWinMain", "DllMain"};

/// The analyses of one run and the pass's flag.
struct AnalysesHandler {
  LoopInfo &LI;
  ScalarEvolution &SE;
  WholeProgramUtils WPUtils;
  bool PreferFunctionLevelRegion;
};

class LoopAttrsImpl {
public:
  LoopAttrsImpl(Function &F, AnalysesHandler &Handler) : F(F), Handler(Handler) {}

  bool run() {
    if (!EnableLoopAttrs)
      return false;
    bool Changed = loopsMustProgress();
    Changed |= preferFunctionLevelRegionDueToDV();
    return Changed;
  }

private:
  static bool hasCall(const BasicBlock &BB) {
    for (const Instruction &I : BB)
      if (isa<CallBase>(I))
        return true;
    return false;
  }

  bool loopsMustProgress();
  bool passesProgressTest(const Loop &L) const;
  bool isInvariantBound(const Value *B, const Loop &L) const;
  bool preferFunctionLevelRegionDueToDV();

  Function &F;
  AnalysesHandler &Handler;
};

bool LoopAttrsImpl::isInvariantBound(const Value *B, const Loop &L) const {
  if (const auto *I = dyn_cast<Instruction>(B)) {
    if (L.contains(I))
      return false;
  } else if (!isa<Argument>(B) && !isa<ConstantInt>(B)) {
    return false;
  }
  for (const User *U : B->users()) {
    const auto *UI = dyn_cast<Instruction>(U);
    if (!UI)
      return false;
    if (!L.contains(UI))
      continue;
    if (!UI->hasOneUser())
      return false;
    const auto *Only = dyn_cast<Instruction>(*UI->user_begin());
    if (!Only || Only != UI->getParent()->getTerminator() || !isa<BranchInst>(Only))
      return false;
  }
  return true;
}

bool LoopAttrsImpl::passesProgressTest(const Loop &L) const {
  if (L.getParentLoop() || !L.getSubLoops().empty())
    return false;
  SmallVector<BasicBlock *, 4> Exits;
  L.getExitBlocks(Exits);
  if (Exits.empty())
    return false;
  for (const BasicBlock *BB : L.blocks())
    if (hasCall(*BB))
      return false;
  SmallVector<BasicBlock *, 4> Exiting;
  L.getExitingBlocks(Exiting);
  for (const BasicBlock *BB : Exiting) {
    const auto *Br = dyn_cast<BranchInst>(BB->getTerminator());
    if (!Br || !Br->isConditional())
      return false;
    const auto *Cmp = dyn_cast<ICmpInst>(Br->getCondition());
    if (!Cmp || !Cmp->getOperand(0)->getType()->isIntegerTy())
      return false;
    auto isInLoopInstruction = [&](const Value *V) {
      const auto *I = dyn_cast<Instruction>(V);
      return I && L.contains(I);
    };
    const Value *A = Cmp->getOperand(0);
    const Value *B = Cmp->getOperand(1);
    if (!(isInLoopInstruction(A) && isInvariantBound(B, L)) &&
        !(isInLoopInstruction(B) && isInvariantBound(A, L)))
      return false;
  }
  return !isa<SCEVCouldNotCompute>(
      Handler.SE.getSymbolicMaxBackedgeTakenCount(const_cast<Loop *>(&L)));
}

bool LoopAttrsImpl::loopsMustProgress() {
  if (F.isDeclaration() || F.mustProgress())
    return false;
  const bool IsEntryPoint = Handler.WPUtils.isMainEntryPoint(F.getName());
  if (!IsEntryPoint && F.use_empty() && !ForceMustProgress)
    return false;
  if (Handler.LI.empty() || mayContainIrreducibleControl(F, &Handler.LI))
    return false;

  bool FunctionProgresses = !IsEntryPoint;
  bool Changed = false;
  for (BasicBlock &BB : F) {
    if (hasCall(BB)) {
      FunctionProgresses = false;
      continue;
    }
    Loop *L = Handler.LI.getLoopFor(&BB);
    if (!L || findOptionMDForLoop(L, "llvm.loop.mustprogress"))
      continue;
    if (passesProgressTest(*L)) {
      L->setLoopMustProgress();
      Changed = true;
    } else {
      FunctionProgresses = false;
    }
  }
  if (FunctionProgresses)
    F.setMustProgress();
  return Changed;
}

/// Whether `GEP` addresses the first field of the descriptor `A` points to,
/// the field holding the array's data address.
static bool isDataAddressField(const GEPOperator &GEP, const Argument &A) {
  if (GEP.getPointerOperand() != &A || !GEP.getSourceElementType()->isStructTy() ||
      GEP.getNumIndices() < 2)
    return false;
  for (const Use &Index : GEP.indices()) {
    const auto *C = dyn_cast<ConstantInt>(Index);
    if (!C || !C->isZero())
      return false;
  }
  return true;
}

bool LoopAttrsImpl::preferFunctionLevelRegionDueToDV() {
  if (!Handler.PreferFunctionLevelRegion && !ForcePreferFuncLevelRegion)
    return false;
  if (!isFortranFunction(F) || Handler.WPUtils.isMainEntryPoint(F.getName()))
    return false;

  SmallVector<Argument *, 32> Candidates;
  for (Argument &A : F.args())
    if (!A.use_empty() && A.getType()->isPointerTy() &&
        A.hasAttribute("ptrnoalias") && A.hasAttribute("assumed_shape"))
      Candidates.push_back(&A);
  if (Candidates.empty())
    return false;

  DenseMap<const BasicBlock *, Loop *> LoopOfBlock;
  for (BasicBlock &BB : F)
    if (Loop *L = Handler.LI.getLoopFor(&BB))
      LoopOfBlock[&BB] = L;
  if (LoopOfBlock.empty())
    return false;
  if (100.0 * static_cast<double>(LoopOfBlock.size()) / static_cast<double>(F.size()) <
      PreferFuncLevelThreshold)
    return false;

  enum class DVClass { None, OneLoop, ManyLoop };
  auto classify = [&](Argument &A) {
    if (!A.hasNoAliasAttr())
      return DVClass::None;
    SmallPtrSet<const Loop *, 2> Outermost;
    for (User *U : A.users()) {
      const auto *GEP = dyn_cast<GEPOperator>(U);
      if (!GEP || !isDataAddressField(*GEP, A))
        continue;
      for (const User *GU : GEP->users()) {
        const auto *Load = dyn_cast<LoadInst>(GU);
        if (!Load)
          continue;
        for (const User *LU : Load->users()) {
          const auto *I = dyn_cast<Instruction>(LU);
          if (!I)
            continue;
          auto It = LoopOfBlock.find(I->getParent());
          if (It == LoopOfBlock.end())
            continue;
          const Loop *L = It->second;
          if (!L->getSubLoops().empty() && L->getParentLoop())
            continue;
          Outermost.insert(L->getOutermostLoop());
          if (Outermost.size() >= 2)
            return DVClass::ManyLoop;
        }
      }
    }
    return Outermost.empty() ? DVClass::None : DVClass::OneLoop;
  };

  uint64_t Many = 0, One = 0, None = 0;
  for (Argument *A : Candidates) {
    switch (classify(*A)) {
    case DVClass::ManyLoop:
      ++Many;
      break;
    case DVClass::OneLoop:
      ++One;
      break;
    case DVClass::None:
      ++None;
      break;
    }
  }
  if (Many + One < MinParamDopeVectors || Many + One < None || Many < One)
    return false;
  F.addFnAttr("prefer-function-level-region");
  return true;
}

} // namespace

PreservedAnalyses ZemyxLoopAttrsPass::run(Function &F, FunctionAnalysisManager &AM) {
  AnalysesHandler Handler{AM.getResult<LoopAnalysis>(F), AM.getResult<ScalarEvolutionAnalysis>(F),
                          WholeProgramUtils(/*LinkingExecutable=*/false,
                                            /*WholeProgramRead=*/false, EntryPointNames),
                          PreferFunctionLevelRegion};
  if (!LoopAttrsImpl(F, Handler).run())
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserve<ScalarEvolutionAnalysis>();
  PA.preserve<WholeProgramAnalysis>();
  return PA;
}
