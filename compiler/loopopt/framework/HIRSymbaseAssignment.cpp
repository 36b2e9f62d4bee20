//===- HIRSymbaseAssignment.cpp - Symbases of memory references -----------===//

#include "framework/HIRSymbaseAssignment.h"

#include "CanonExpr.h"
#include "DDRefUtils.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLRegion.h"
#include "HLSwitch.h"
#include "RegDDRef.h"
#include "framework/HIRFramework.h"
#include "framework/HIRParser.h"
#include "framework/LoopCarriedAlias.h"

#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/IR/DataLayout.h>
#include <llvm/IR/Metadata.h>
#include <llvm/Support/CommandLine.h>

using namespace llvm;
using namespace llvm::loopopt;

static cl::opt<unsigned> AASaturationThresholdOveridden(
    "hir-symbase-assignment-aa-saturation-threshold", cl::init(620), cl::Hidden,
    cl::desc("Threshold of alias sets above which AA becomes conservative and starts to merge "
             "all alias sets to prevent excessive compile time"));

static cl::opt<VaryingBaseMode> VaryingBaseHandling(
    "hir-symbase-assignment-varying-base-mode", cl::init(QueryLoopCarried), cl::ReallyHidden,
    cl::desc("Influence how we use AA when encountering pointers with varying bases"),
    cl::values(clEnumValN(QueryAlias, "query-alias",
                          "Query the alias() interface, possibly incorrectly"),
               clEnumValN(QueryLoopCarried, "query-loopcarried",
                          "Query the loopCarriedAlias() interface")));

/// LLVM's own alias-set threshold (file-static there), read through the
/// option registry.
static unsigned getGlobalSaturationThreshold() {
  auto &Options = cl::getRegisteredOptions();
  auto It = Options.find("alias-set-saturation-threshold");
  if (It != Options.end())
    if (auto *O = static_cast<cl::opt<unsigned> *>(It->second))
      return O->getValue();
  return 250;
}

unsigned HIRSymbaseAssignment::getSaturationThreshold() {
  return std::max(getGlobalSaturationThreshold(), unsigned(AASaturationThresholdOveridden));
}

//===----------------------------------------------------------------------===//
// Alias-set tracker
//===----------------------------------------------------------------------===//

HIRAliasSetTracker::HIRAliasSetTracker(BatchAAResults &BAA, AAResults &AA, unsigned Threshold,
                                       bool LoopCarried)
    : BAA(BAA), AA(AA), Threshold(Threshold), LoopCarried(LoopCarried) {}

bool HIRAliasSetTracker::aliases(const AliasSet &S, const MemoryLocation &Loc) {
  if (S.AliasAny)
    return true;
  for (const MemoryLocation &L : S.Locations) {
    const AliasResult R = S.LoopCarried ? loopCarriedAlias(AA, L, Loc) : BAA.alias(L, Loc);
    if (R != AliasResult::NoAlias)
      return true;
  }
  return false;
}

void HIRAliasSetTracker::merge(unsigned Into, unsigned From) {
  AliasSet &I = Sets[Into], &F = Sets[From];
  I.Locations.append(F.Locations.begin(), F.Locations.end());
  for (const Value *P : F.Pointers) {
    I.Pointers.push_back(P);
    SetOfPointer[P] = Into;
  }
  // A set asked across iterations stays so: its answers are the weaker.
  I.LoopCarried |= F.LoopCarried;
  I.AliasAny |= F.AliasAny;
  F.Locations.clear();
  F.Pointers.clear();
  F.Live = false;
}

void HIRAliasSetTracker::saturate() {
  unsigned First = ~0u;
  for (unsigned K = 0, N = Sets.size(); K < N; ++K) {
    if (!Sets[K].Live)
      continue;
    if (First == ~0u)
      First = K;
    else
      merge(First, K);
  }
  if (First != ~0u)
    Sets[First].AliasAny = true;
  Saturated = true;
}

void HIRAliasSetTracker::add(const MemoryLocation &Loc) {
  unsigned Into = ~0u;
  if (auto It = SetOfPointer.find(Loc.Ptr); It != SetOfPointer.end())
    Into = It->second;
  for (unsigned K = 0, N = Sets.size(); K < N; ++K) {
    if (!Sets[K].Live || K == Into || !aliases(Sets[K], Loc))
      continue;
    if (Into == ~0u) {
      Into = K;
    } else if (K < Into) {
      // The earlier set keeps its place in the numbering.
      merge(K, Into);
      Into = K;
    } else {
      merge(Into, K);
    }
  }
  if (Into == ~0u) {
    Into = Sets.size();
    Sets.emplace_back();
    Sets.back().LoopCarried = LoopCarried;
  }
  AliasSet &S = Sets[Into];
  S.Locations.push_back(Loc);
  if (SetOfPointer.try_emplace(Loc.Ptr, Into).second)
    S.Pointers.push_back(Loc.Ptr);
  ++NumLocations;
  if (!Saturated && NumLocations > Threshold)
    saturate();
}

void HIRAliasSetTracker::absorb(HIRAliasSetTracker &Other) {
  for (AliasSet &S : Other.Sets) {
    if (!S.Live)
      continue;
    const unsigned Index = Sets.size();
    for (const Value *P : S.Pointers)
      SetOfPointer[P] = Index;
    Sets.push_back(std::move(S));
  }
  NumLocations += Other.NumLocations;
  Other.clear();
  if (!Saturated && NumLocations > Threshold)
    saturate();
}

void HIRAliasSetTracker::clear() {
  Sets.clear();
  SetOfPointer.clear();
  NumLocations = 0;
  Saturated = false;
}

SmallVector<SmallVector<const Value *, 4>, 8> HIRAliasSetTracker::getSets() const {
  SmallVector<SmallVector<const Value *, 4>, 8> Out;
  for (const AliasSet &S : Sets)
    if (S.Live)
      Out.push_back(S.Pointers);
  return Out;
}

//===----------------------------------------------------------------------===//
// The phase
//===----------------------------------------------------------------------===//

HIRSymbaseAssignment::HIRSymbaseAssignment(HIRFramework &HIRF, HIRParser &Parser, AAResults &AA)
    : HIRF(HIRF), Parser(Parser), AA(AA) {}

/// Sizes from this bound on are treated as unknown.
static constexpr uint64_t MaxPreciseSize = 4611686018427387900ull;

static LocationSize getSize(uint64_t Bytes, bool IsObjectSize) {
  if (IsObjectSize ? (!Bytes || Bytes >= MaxPreciseSize) : Bytes >= MaxPreciseSize)
    return LocationSize::afterPointer();
  return LocationSize::precise(Bytes);
}

MemoryLocation
HIRSymbaseAssignment::getLocation(const RegDDRef *Ref, const Value *Ptr,
                                  const SmallPtrSetImpl<const MDNode *> &Stripped) {
  AAMDNodes AAInfo;
  Ref->getAAMetadata(AAInfo);
  DDRefUtils::removeNoAliasScopes(AAInfo, Stripped);
  LocationSize Size = LocationSize::afterPointer();
  if (Ref->isStructurallyRegionInvariant()) {
    const DataLayout &DL = Ref->getDDRefUtils().getDataLayout();
    if (Ref->isFake()) {
      Size = getSize(Ref->getBasePtrObjectSizeInBytes(), true);
    } else if (Ref->isAddressOf()) {
      Type *T = const_cast<RegDDRef *>(Ref)->getDereferencedType();
      if (!T || !T->isSized() || T->isScalableTy())
        Size = getSize(Ref->getBasePtrObjectSizeInBytes(), true);
      else
        Size = getSize(DL.getTypeAllocSize(T).getFixedValue(), false);
    } else if (Type *T = Ref->getDestType(); T && T->isSized() && !T->isScalableTy()) {
      Size = getSize(DL.getTypeStoreSize(T).getFixedValue(), false);
    }
  }
  return MemoryLocation(Ptr, Size, AAInfo);
}

void HIRSymbaseAssignment::addToAST(RegDDRef *Ref) {
  const Value *Ptr = Parser.getMemRefPointers().lookup(Ref);
  if (!Ptr)
    return;
  RefsOfPointer[Ptr].push_back(Ref);
  MemoryLocation Loc = getLocation(Ref, Ptr, StrippedScopes);
  const bool Varying = !Ref->isStructurallyRegionInvariant() &&
                       Ref->getBaseCE()->getDefinedAtLevel() != 0;
  if (Varying && VaryingBaseHandling == QueryLoopCarried) {
    if (!UsingLoopCarried) {
      LoopCarriedTracker->absorb(*Plain);
      Plain->clear();
      UsingLoopCarried = true;
    }
    LoopCarriedTracker->add(Loc);
    return;
  }
  (UsingLoopCarried ? LoopCarriedTracker : Plain)->add(Loc);
}

void HIRSymbaseAssignment::visitRange(HLNodeList::iterator B, HLNodeList::iterator E) {
  for (; B != E; ++B)
    visit(&*B);
}

void HIRSymbaseAssignment::visit(HLNode *N) {
  auto AddRefs = [&](HLDDNode *D) {
    for (RegDDRef *R : D->ddrefs())
      if (R && R->isMemRef())
        addToAST(R);
  };
  if (auto *L = dyn_cast<HLLoop>(N)) {
    visitRange(L->pre_begin(), L->child_begin());
    SmallVector<const MDNode *, 2> Added;
    for (MDNode *List : L->getNoAliasScopeDecls())
      if (List && List->getNumOperands())
        if (auto *Scope = dyn_cast<MDNode>(List->getOperand(0)))
          if (StrippedScopes.insert(Scope).second)
            Added.push_back(Scope);
    AddRefs(L);
    visitRange(L->child_begin(), L->child_end());
    for (const MDNode *S : Added)
      StrippedScopes.erase(S);
    visitRange(L->post_begin(), L->post_end());
    return;
  }
  if (auto *If = dyn_cast<HLIf>(N)) {
    AddRefs(If);
    visitRange(If->then_begin(), If->then_end());
    visitRange(If->else_begin(), If->else_end());
    return;
  }
  if (auto *S = dyn_cast<HLSwitch>(N)) {
    AddRefs(S);
    for (unsigned K = 1, E = S->getNumCases(); K <= E; ++K)
      visitRange(S->case_child_begin(K), S->case_child_end(K));
    visitRange(S->case_child_begin(0), S->case_child_end(0));
    return;
  }
  if (auto *D = dyn_cast<HLDDNode>(N))
    AddRefs(D);
}

void HIRSymbaseAssignment::runOnRegion(HLRegion *Reg) {
  BatchAAResults BAA(AA);
  const unsigned Threshold = getSaturationThreshold();
  HIRAliasSetTracker LC(BAA, AA, Threshold, true);
  HIRAliasSetTracker P(BAA, AA, Threshold, false);
  Plain = &P;
  LoopCarriedTracker = &LC;
  UsingLoopCarried = false;
  RefsOfPointer.clear();
  StrippedScopes.clear();
  visitRange(Reg->getChildren().begin(), Reg->getChildren().end());
  for (const auto &Set : (UsingLoopCarried ? LC : P).getSets()) {
    const unsigned Symbase = HIRF.getNewSymbase();
    for (const Value *Ptr : Set) {
      auto It = RefsOfPointer.find(Ptr);
      if (It == RefsOfPointer.end())
        continue;
      for (RegDDRef *Ref : It->second)
        Ref->setSymbase(Symbase);
    }
  }
  RefsOfPointer.clear();
  StrippedScopes.clear();
  Plain = LoopCarriedTracker = nullptr;
}

void HIRSymbaseAssignment::run() {
  for (HLRegion *Reg : HIRF.getRegions())
    runOnRegion(Reg);
}
