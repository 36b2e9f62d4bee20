//===- HIRFramework.cpp - Owner of one function's HIR ---------------------===//

#include "framework/HIRFramework.h"

#include "BlobDDRef.h"
#include "CanonExpr.h"
#include "CanonExprUtils.h"
#include "DDRefGatherer.h"
#include "HLNodeUtils.h"
#include "RegDDRef.h"
#include "framework/HIRCleanup.h"
#include "framework/HIRCreation.h"
#include "framework/HIRLoopFormation.h"
#include "framework/HIRParser.h"
#include "framework/HIRScalarSymbaseAssignment.h"
#include "framework/HIRSymbaseAssignment.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRVerifier.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MustExecute.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::loopopt;

// Builds and owns the HIR of one function, and offers passes over it for lower bounds, zero-trip
// tests and verification. The constructor with analyses wires the phases together and runs them in
// a fixed order: creation, cleanup, loop formation, scalar symbases, parsing and memory symbases,
// followed by a final tidy-up and numbering. A debug option can end that sequence after a chosen
// phase. The phases share the node utilities, the region list and the symbase counter, which has
// to cover all scalars before memory references receive theirs.
static cl::opt<bool> VerifyHIR("hir-verify", cl::init(true), cl::Hidden,
                               cl::desc("Verify HIR after each transformation (default=true)"));

static cl::opt<HIRFrameworkDebugEnum> FrameworkDebug(
    "hir-framework-debug", cl::init(HIRFrameworkDebugEnum::None), cl::Hidden,
    cl::desc("Debug HIR Framework phase"),
    cl::values(
        clEnumValN(HIRFrameworkDebugEnum::None, "none", "Run in normal mode"),
        clEnumValN(HIRFrameworkDebugEnum::Creation, "creation", "Debug creation phase"),
        clEnumValN(HIRFrameworkDebugEnum::Cleanup, "cleanup", "Debug cleanup phase"),
        clEnumValN(HIRFrameworkDebugEnum::LoopFormation, "loop-formation",
                   "Debug loop formation phase"),
        clEnumValN(HIRFrameworkDebugEnum::ScalarSymbaseAssignment, "scalar-symbase-assignment",
                   "Debug scalar symbase assignment phase"),
        clEnumValN(HIRFrameworkDebugEnum::Parser, "parser", "Debug parsing phase"),
        clEnumValN(HIRFrameworkDebugEnum::SymbaseAssignment, "symbase-assignment",
                   "Debug symbase assignment phase")));

// An empty look-up gives null just like an analysis that is not cached, so a default-constructed
// provider reports nothing.
HIRAnalysisBase *HIRFrameworkAnalysisProvider::get(unsigned ID) const {
  assert(ID < NumAnalyses && "no such cached analysis");
  return Lookups[ID] ? Lookups[ID]() : nullptr;
}

void HIRFrameworkAnalysisProvider::forEachCached(
    function_ref<void(HIRAnalysisBase &)> Fn) const {
  for (unsigned ID = 0; ID < NumAnalyses; ++ID)
    if (HIRAnalysisBase *A = get(ID))
      Fn(*A);
}

// Sets up the blob table and factories alone. No phase exists afterwards, so verify returns true
// without checking and the region list stays empty.
HIRFramework::HIRFramework(Function &F, ScalarEvolution &SE,
                           const HIRBaseScalarSource *BaseScalars, LoopInfo *LI)
    : F(F), SE(SE), LI(LI), Blobs(SE, F.getDataLayout(), BaseScalars), DDRU(*this) {}

// Later phases take references to earlier ones, which fixes the order in which they are made. The
// parser is the exception: it is created in runImpl, and only if construction gets that far.
HIRFramework::HIRFramework(Function &F, DominatorTree &DT, PostDominatorTree &PDT, LoopInfo &LI,
                           AAResults &AA, HIRRegionIdentification &RI, HIRSCCFormation &SCCF,
                           HIRFrameworkAnalysisProvider P)
    : F(F), SE(RI.getScopedSE().getUnscopedSE()), LI(&LI),
      Blobs(SE, F.getDataLayout(), &BaseScalarsOfPhases),
      DDRU(*this), DT(&DT), PDT(&PDT), AA(&AA), RI(&RI), SCCF(&SCCF), Provider(std::move(P)) {
  AnalysisProvider = &Provider;
  HNU = std::make_unique<HLNodeUtils>(*this);
  HNU->reset(F);
  HNU->setDDRefUtils(&DDRU);
  Creation = std::make_unique<HIRCreation>(DT, PDT, LI, RI, *HNU);
  Cleanup = std::make_unique<HIRCleanup>(LI, *Creation, *HNU, RI.getScopedSE());
  LoopFormation = std::make_unique<HIRLoopFormation>(DT, LI, RI.getScopedSE(), RI, *Creation,
                                                     *Cleanup, *HNU);
  ScalarSA = std::make_unique<HIRScalarSymbaseAssignment>(LI, RI.getScopedSE(), RI, SCCF,
                                                          *LoopFormation, *HNU);
  // The blob table was given the forwarder before this phase existed, and until this line every
  // base scalar look-up answers null. It has to be connected before the phases run.
  BaseScalarsOfPhases.Target = ScalarSA.get();
  runImpl();
}

void HIRFramework::runImpl() {
  const HIRFrameworkDebugEnum Stop = FrameworkDebug;
  Creation->run(Regions);
  if (Stop == HIRFrameworkDebugEnum::Creation)
    return;
  Cleanup->run();
  if (Stop == HIRFrameworkDebugEnum::Cleanup)
    return;
  LoopFormation->run();
  if (Stop == HIRFrameworkDebugEnum::LoopFormation)
    return;
  ScalarSA->run();
  // Taken over before parsing so that the counter already covers the scalar symbases, even if
  // construction stops right after this step.
  MaxSymbase = ScalarSA->getMaxScalarSymbase();
  if (Stop == HIRFrameworkDebugEnum::ScalarSymbaseAssignment)
    return;
  Parser = std::make_unique<HIRParser>(*this, *DT, *LI, *RI, Regions, *Creation, *LoopFormation,
                                       *ScalarSA, *HNU);
  Parser->run();
  // Parsing names temps of its own (globals, arguments, values outside the
  // region): memory symbases come after them.
  MaxSymbase = std::max(MaxSymbase, ScalarSA->getMaxScalarSymbase());
  if (Stop == HIRFrameworkDebugEnum::Parser)
    return;
  assignMemorySymbases();
  // The later phases are not part of construction yet: a stop named after
  // them ends where construction ends.
  if (Stop != HIRFrameworkDebugEnum::None)
    return;
  // Empty nodes go before numbering, so that the topological numbers are given to the final set of
  // nodes.
  for (HLRegion *Reg : Regions)
    HNU->removeEmptyNodesRange(Reg->getChildren().begin(), Reg->getChildren().end(),
                               /*RemoveEmptyParents=*/true);
  HNU->initTopSortNum();
  // Exit counts are recomputed only for regions in which cleanup folded an if, since folding can
  // remove gotos that left a loop.
  for (HLRegion *Reg : Regions)
    if (Cleanup->getFoldedIfRegions().contains(Reg))
      HNU->updateNumLoopExits(Reg);
  estimateMaxTripCounts();
}

// Needs the parser and the alias analysis, so it can run only in a framework that was constructed
// with analyses and has finished parsing.
void HIRFramework::assignMemorySymbases() {
  HIRSymbaseAssignment(*this, *Parser, *AA).run();
}

/// A lower bound that never blocks or needs folding: integer 0 or a
/// floating-point zero.
static bool isZeroLower(const CanonExpr *Lower) {
  int64_t V;
  if (Lower->isIntConstant(&V))
    return V == 0;
  ConstantFP *FP = nullptr;
  return Lower->isFPConstant(&FP) && FP && FP->isZero();
}

// Works in two passes per base pointer: the first decides which dimension positions can be folded
// in every reference of the group, the second rewrites them. Changing references during the first
// pass could leave a group half converted when a later reference turns out to block the position.
// For a lower of 1 and a subscript i + 3, the result is a lower of 0 and a subscript i + 2.
void HIRFramework::normalizeLowerBounds(ArrayRef<RegDDRef *> Refs) {
  SmallVector<DDRefIndexGrouping::Group, 8> Groups;
  DDRefIndexGrouping::groupByBasePtr(Refs, Groups);
  for (DDRefIndexGrouping::Group &G : Groups) {
    // Flag per dimension position, counted from the highest dimension.
    SmallVector<bool, 4> Foldable;
    bool Examined = false;
    for (RegDDRef *Ref : G) {
      const unsigned N = Ref->getNumDimensions();
      // New positions start as foldable and are only ever cleared. Counting from the highest
      // dimension, dimension 3 of a three-dimensional reference and dimension 2 of a
      // two-dimensional one share slot 0.
      if (Foldable.size() < N)
        Foldable.resize(N, true);
      for (unsigned J = 1; J <= N; ++J) {
        const CanonExpr *Lower = Ref->getDimensionLower(J);
        if (isZeroLower(Lower))
          continue;
        Examined = true;
        if (!Lower->isIntConstant() ||
            !CanonExprUtils::canSubtract(Ref->getDimensionIndex(J), Lower, false))
          Foldable[N - J] = false;
      }
    }
    // Skips a group whose lowers are all zero already, or in which no position can be folded.
    if (!Examined || none_of(Foldable, [](bool B) { return B; }))
      continue;
    for (RegDDRef *Ref : G) {
      const unsigned N = Ref->getNumDimensions();
      for (unsigned J = 1; J <= N; ++J) {
        CanonExpr *Lower = Ref->getDimensionLower(J);
        if (!Foldable[N - J] || isZeroLower(Lower))
          continue;
        // The subtraction must come first, because clearing the lower turns it into the zero that
        // would then be subtracted.
        CanonExprUtils::subtract(Ref->getDimensionIndex(J), Lower, false);
        Lower->clear();
      }
    }
  }
}

void HIRFramework::normalizeLowerBounds(HLRegion *Reg) {
  SmallVector<RegDDRef *, 32> Refs;
  DDRefGatherer::gatherMemRefs(Reg, Refs);
  normalizeLowerBounds(Refs);
}

// The test becomes part of the loop but is evaluated before the loop is entered. The temps it
// reads therefore have to be live in, and their definition levels must fit the level outside the
// loop.
void HIRFramework::processDeferredZtts() {
  for (auto [Lp, If] : LoopFormation->getDeferredZtts()) {
    if (!Lp->isAttached() || Lp->isUnknown() || If->hasElseChildren() || Lp->getParent() != If)
      continue;
    if (!LoopFormation->setRecognizedZtt(Lp, If, /*IsElse=*/false) || !Lp->hasZtt())
      continue;
    const unsigned Level = Lp->getNestingLevel();
    // The operands after lower, upper and stride are the test's.
    for (unsigned K = 3, E = Lp->getNumOperands(); K < E; ++K) {
      RegDDRef *Ref = Lp->getDDRef(K);
      if (!Ref)
        continue;
      // A self blob is the temp itself, so its own symbase and expression are updated. Other
      // references are handled through the blobs they contain.
      if (Ref->isSelfBlob()) {
        Lp->addLiveInTemp(Ref->getSymbase());
        // Only non-linear temps are changed; others keep the level they have. For a loop at level
        // 2, a non-linear temp of the test becomes defined at level 1.
        if (Ref->getSingleCanonExpr()->isNonLinear())
          Ref->getSingleCanonExpr()->setDefinedAtLevel(Level - 1);
        continue;
      }
      bool Lowered = false;
      for (auto It = Ref->blob_begin(), BE = Ref->blob_end(); It != BE; ++It) {
        BlobDDRef *Blob = *It;
        Lp->addLiveInTemp(Blob->getSymbase());
        if (Blob->getSingleCanonExpr()->isNonLinear()) {
          Blob->getSingleCanonExpr()->setDefinedAtLevel(Level - 1);
          Lowered = true;
        }
      }
      // The reference's own level depends on its blobs, so it is refreshed once after all of them
      // have been lowered.
      if (Lowered)
        Ref->updateDefLevel(Level);
    }
  }
}

// True can also mean that nothing was checked, either because the option is off or because there
// are no node utilities. On failure, each line of the verifier's text becomes a separate error
// diagnostic.
bool HIRFramework::verify() const {
  if (!VerifyHIR || !HNU)
    return true;
  std::string Errors;
  raw_string_ostream ES(Errors);
  if (HIRVerifier::verifyAll(*this, ES))
    return true;
  // Trimming the end first avoids an empty diagnostic for the final newline.
  for (StringRef Line : split(StringRef(Errors).rtrim(), '\n'))
    F.getContext().diagnose(DiagnosticInfoGeneric(Twine(Line), DS_Error));
  return false;
}

bool HIRFramework::isLiveoutCopy(const HLInst *I) { return HIRParser::isLiveoutCopy(I); }

bool HIRFramework::functionHasIrreducibleCFG() {
  if (!IrreducibleCFG) {
    if (LI) {
      IrreducibleCFG = mayContainIrreducibleControl(F, LI);
    } else {
      // Without loop info from the caller, a temporary dominator tree and loop info are built for
      // this one query; only the answer is kept.
      DominatorTree DT(F);
      LoopInfo Own(DT);
      IrreducibleCFG = mayContainIrreducibleControl(F, &Own);
    }
  }
  return *IrreducibleCFG;
}

// Defined here because the header only forward-declares the phase classes, and destroying their
// unique_ptr members needs the complete types.
HIRFramework::~HIRFramework() = default;

Module &HIRFramework::getModule() const { return *F.getParent(); }
LLVMContext &HIRFramework::getContext() const { return F.getContext(); }
const DataLayout &HIRFramework::getDataLayout() const { return F.getDataLayout(); }
