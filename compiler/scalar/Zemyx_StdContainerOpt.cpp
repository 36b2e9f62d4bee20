//===- Zemyx_StdContainerOpt.cpp - Alias cliques of container pointers ----===//

#include "Zemyx_StdContainerOpt.h"

#include "Utils/ZemyxIntrinsics.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/CommandLine.h"

#include <algorithm>
#include <string>

using namespace llvm;
using namespace llvm::zemyx_std_container_opt;

// Turns calls that mark a loaded pointer as a container's or an iterator's into alias metadata on
// loads and stores made through it. A run collects the marked loads and removes the calls, groups
// loads that may alias into numbered cliques, and carries the numbers along address computations
// to the accesses. Last, the numbers become alias scopes, so that accesses with no number in
// common are declared not to alias. The two marker kinds keep separate numbers but share one alias
// matrix and one set of mixed PHIs, so one kind's matrix, cliques and walks must be done before
// the other's begin.
static cl::opt<unsigned> StdContMaxRefs(
    "std-cont-max-refs", cl::init(250), cl::Hidden,
    cl::desc("Max number of std::container references to compute AA for, in one function. "
             "(default = 250)"));

namespace {

StringRef kindName(MarkerKind Kind) {
  return Kind == MarkerKind::ContainerPtr ? "std.container.ptr" : "std.container.ptr.iter";
}

unsigned kindID(LLVMContext &C, MarkerKind Kind) { return C.getMDKindID(kindName(Kind)); }

// Index of the kind in `Tagged` and `NumberCount`. Clique 0 of one kind has nothing to do with
// clique 0 of the other.
unsigned slot(MarkerKind Kind) { return Kind == MarkerKind::ContainerPtr ? 0 : 1; }

// Merges as a set: {1, 4} plus {4, 2} gives {1, 2, 4}. The fixed order matters beyond tidiness:
// equal sets then give the same uniqued metadata node, and nodes are later compared by address.
void addSorted(SmallVectorImpl<unsigned> &To, ArrayRef<unsigned> Add) {
  To.append(Add.begin(), Add.end());
  llvm::sort(To);
  To.erase(std::unique(To.begin(), To.end()), To.end());
}

/// Whether `Access` reads or writes through `Pointer` (not: stores it).
bool accessesThrough(const User *Access, const Value *Pointer) {
  if (auto *Load = dyn_cast<LoadInst>(Access))
    return Load->getPointerOperand() == Pointer;
  if (auto *Store = dyn_cast<StoreInst>(Access))
    return Store->getPointerOperand() == Pointer;
  return false;
}

/// The values whose users the walks from a pointer go on to: address
/// computations on it, casts of it, and PHIs (each once).
bool walksThrough(const User *U, const Value *From, SmallPtrSetImpl<const PHINode *> &Seen) {
  // A GEP counts only when `From` is its base; a value used as an index does not make the result
  // an address derived from it.
  if (auto *GEP = dyn_cast<GetElementPtrInst>(U))
    return GEP->getPointerOperand() == From;
  if (isa<PtrToIntInst, IntToPtrInst, BitCastInst, AddrSpaceCastInst>(U))
    return true;
  // Walks around a loop pass through a PHI, so refusing one already in `Seen` is what ends them.
  if (auto *Phi = dyn_cast<PHINode>(U))
    return Seen.insert(Phi).second;
  return false;
}

} // namespace

Expected<bool> llvm::parseStdContainerOptOptions(StringRef Params) {
  if (Params.empty())
    return true;
  if (Params == "markers-only")
    return false;
  return make_error<StringError>("invalid std-container-opt parameter '" + Params + "'",
                                 inconvertibleErrorCode());
}

// Reads clique numbers back from metadata. A null node gives an empty list, and operands that are
// not integer constants are skipped.
SmallVector<unsigned, 2> StdContainerOpt::numbersOf(MDNode *Node) {
  SmallVector<unsigned, 2> Numbers;
  if (!Node)
    return Numbers;
  for (const MDOperand &Operand : Node->operands())
    if (auto *Number = mdconst::dyn_extract_or_null<ConstantInt>(Operand))
      Numbers.push_back(static_cast<unsigned>(Number->getZExtValue()));
  return Numbers;
}

// Adds numbers to what `I` already holds for this kind and rewrites its metadata node from the
// result. The node holds the union, which no longer tells own numbers from derived ones; `Tagged`
// keeps them apart because only the derived ones become scopes.
void StdContainerOpt::tag(Instruction *I, MarkerKind Kind, const Numbers &Add) {
  Numbers &Mine = Tagged[slot(Kind)][I];
  // An access reached from several marked values (through a PHI) may
  // touch any of them: it keeps every clique, never only the last one.
  addSorted(Mine.Own, Add.Own);
  addSorted(Mine.Derived, Add.Derived);
  SmallVector<unsigned, 4> All(Mine.Own.begin(), Mine.Own.end());
  addSorted(All, Mine.Derived);
  LLVMContext &C = I->getContext();
  SmallVector<Metadata *, 4> Operands;
  for (unsigned Number : All)
    Operands.push_back(ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(C), Number)));
  I->setMetadata(kindID(C, Kind), MDTuple::get(C, Operands));
}

// Removes one marker call and notes the load it marks, if its operand is directly a load. The
// result tells the caller whether the CFG changed, which an ordinary removal never does.
bool StdContainerOpt::visitIntrinsicInst(CallBase &Call) {
  const ZemyxIntrinsic Family = getCalledZemyxIntrinsic(Call);
  if (Family != ZemyxIntrinsic::StdContainerPtr && Family != ZemyxIntrinsic::StdContainerPtrIter)
    return false;
  if (const std::string Why = whyMalformedZemyxCall(Call, Family); !Why.empty())
    return refuseMalformedZemyxCall(Call, Why);
  Value *Operand = Call.getArgOperand(0);
  if (auto *Load = dyn_cast<LoadInst>(Operand)) {
    std::vector<Instruction *> &List =
        Family == ZemyxIntrinsic::StdContainerPtrIter ? IteratorLoads : ContainerLoads;
    // Catches just a repeat of the last entry; `run` removes the remaining duplicates.
    if (List.empty() || List.back() != Load)
      List.push_back(Load);
  }
  // A call can be its own operand in unreachable code. A value must not be replaced by itself, so
  // poison takes its place.
  Call.replaceAllUsesWith(Operand == &Call ? PoisonValue::get(Call.getType()) : Operand);
  Call.eraseFromParent();
  return false;
}

bool StdContainerOpt::run(Function &F, bool &CFGChanged) {
  IteratorLoads.clear();
  ContainerLoads.clear();
  bool Changed = false;
  // The visit erases the call, so the iterator has to move on before the body runs.
  for (Instruction &I : make_early_inc_range(instructions(F)))
    if (auto *Call = dyn_cast<CallBase>(&I)) {
      const ZemyxIntrinsic Family = getCalledZemyxIntrinsic(*Call);
      if (Family != ZemyxIntrinsic::StdContainerPtr &&
          Family != ZemyxIntrinsic::StdContainerPtrIter)
        continue;
      Changed = true;
      CFGChanged |= visitIntrinsicInst(*Call);
    }
  // A load marked twice counts once.
  for (std::vector<Instruction *> *List : {&IteratorLoads, &ContainerLoads}) {
    SetVector<Instruction *> Unique(List->begin(), List->end());
    List->assign(Unique.begin(), Unique.end());
  }
  // The limit is checked after the markers are gone and duplicates dropped, so they are removed in
  // any case. With the default, 250 loads of a kind are still handled; 251 of either kind end the
  // work for both, before the quadratic number of alias queries.
  if (!AddAliasMetadata || ContainerLoads.size() > StdContMaxRefs ||
      IteratorLoads.size() > StdContMaxRefs)
    return Changed;
  // `calculateClique` reads the matrix that the call before it filled, so these calls must stay in
  // pairs.
  initAliasMatrix(IteratorLoads, MarkerKind::IteratorPtr);
  calculateClique(IteratorLoads, MarkerKind::IteratorPtr);
  initAliasMatrix(ContainerLoads, MarkerKind::ContainerPtr);
  calculateClique(ContainerLoads, MarkerKind::ContainerPtr);
  if (!IteratorLoads.empty())
    propagateMDForMoreInstructions(F);
  // Scopes come last because the steps above may still add numbers, and a scope list is written
  // once from the final set.
  emitScopes(F, MarkerKind::IteratorPtr);
  emitScopes(F, MarkerKind::ContainerPtr);
  return Changed;
}

// Fills only the half above the diagonal: a set bit (I, J) with I < J means the two loads may
// alias. Lookups must therefore give the smaller index first. With fewer than two loads there is
// nothing to compare, and alias analysis is never requested.
void StdContainerOpt::initAliasMatrix(std::vector<Instruction *> &List, MarkerKind Kind) {
  const unsigned N = List.size();
  AliasMatrix = BitMatrix(N);
  if (N < 2)
    return;
  AAResults &AA = GetAA();
  auto Location = [&](Instruction *I) {
    auto *Load = cast<LoadInst>(I);
    Type *Ty = Load->getType();
    return MemoryLocation(Load->getPointerOperand(),
                          Ty->isSized() ? LocationSize::precise(DL.getTypeStoreSize(Ty))
                                        : LocationSize::afterPointer());
  };
  for (unsigned J = 1; J < N; ++J)
    for (unsigned I = 0; I < J; ++I) {
      // Iterator loads are compared by pointer with no size given, so they count as distinct only
      // if no access around the two pointers can overlap. Container loads are compared by the
      // bytes they read, so two fields at different offsets of one object can be distinct.
      const bool NoAlias =
          Kind == MarkerKind::IteratorPtr
              ? AA.isNoAlias(cast<LoadInst>(List[I])->getPointerOperand(),
                             cast<LoadInst>(List[J])->getPointerOperand())
              : AA.alias(Location(List[I]), Location(List[J])) == AliasResult::NoAlias;
      if (!NoAlias)
        AliasMatrix.set(I, J);
    }
}

// Thins the candidates 0..M, which all may alias E, until they also may alias one another. Going
// down from M, each K still present stays, its pairs with E and with the higher members are marked
// as covered, and lower candidates that do not alias K are dropped. M itself is never dropped, so
// the pair (M, E) is covered on return.
void StdContainerOpt::formClique(BitVector &Clique, int M, int E, BitMatrix &Visited) {
  for (int K = M; K >= 0; --K) {
    if (!Clique.test(K))
      continue;
    Visited.set(K, E);
    for (int I = Clique.find_next(K); I != -1 && I <= E; I = Clique.find_next(I))
      Visited.set(K, I);
    for (int J = 0; J < K; ++J)
      if (Clique.test(J) && !AliasMatrix.test(J, K))
        Clique.reset(J);
  }
  Clique.set(E);
}

// Covers each may-alias pair with at least one clique, so loads without a common number are known
// not to alias. Example with three loads where 2 may alias both 0 and 1, but 0 and 1 do not alias:
// E=2, M=1 gives clique 0 = {1, 2}, then M=0 gives clique 1 = {0, 2}. Load 2 holds both numbers,
// and loads 0 and 1 share none.
void StdContainerOpt::calculateClique(std::vector<Instruction *> &List, MarkerKind Kind) {
  const int N = static_cast<int>(List.size());
  BitMatrix Visited(N);
  std::vector<BitVector> Cliques;
  for (int E = N - 1; E >= 0; --E)
    for (int M = E - 1; M >= 0; --M) {
      if (!AliasMatrix.test(M, E) || Visited.test(M, E))
        continue;
      BitVector Clique(N);
      for (int K = 0; K <= M; ++K)
        if (AliasMatrix.test(K, E))
          Clique.set(K);
      formClique(Clique, M, E, Visited);
      Cliques.push_back(std::move(Clique));
    }
  genMDForCliques(Cliques, List, Kind);
  propMD(List, Kind);
}

void StdContainerOpt::genMDForCliques(std::vector<BitVector> &Cliques,
                                      std::vector<Instruction *> &List, MarkerKind Kind) {
  std::vector<Numbers> Assigned(List.size());
  for (unsigned C = 0; C < Cliques.size(); ++C)
    for (unsigned I : Cliques[C].set_bits())
      Assigned[I].Own.push_back(C);
  // A load in no clique aliases no other load of its kind and gets a number of its own, so its
  // accesses can be told apart too. With loads 0 and 1 in clique 0, load 2 gets number 1 and the
  // count is 2.
  unsigned Next = Cliques.size();
  for (Numbers &Load : Assigned)
    if (Load.Own.empty())
      Load.Own.push_back(Next++);
  NumberCount[slot(Kind)] = Next;
  for (unsigned I = 0; I < List.size(); ++I)
    tag(List[I], Kind, Assigned[I]);
}

// Finds the PHIs that also merge in a pointer not derived from `List`. Each round assumes the PHIs
// not yet found are fine, so a loop PHI fed by a marked load and its own increment passes. If PHI
// a merges an unmarked pointer and PHI b merges a, round one finds a, round two b, and round three
// adds nothing and ends.
void StdContainerOpt::findMixedPHIs(ArrayRef<Instruction *> List) {
  MixedPHIs.clear();
  // A PHI derives from the marked values only when each of its incoming
  // values does; taking it out can leave another PHI mixed, so repeat.
  while (true) {
    SmallPtrSet<const Value *, 32> Derived(List.begin(), List.end());
    SmallVector<const Value *, 16> Work(List.begin(), List.end());
    while (!Work.empty()) {
      const Value *Current = Work.pop_back_val();
      for (const User *U : Current->users()) {
        const auto *Phi = dyn_cast<PHINode>(U);
        const auto *GEP = dyn_cast<GetElementPtrInst>(U);
        const bool Through =
            (GEP && GEP->getPointerOperand() == Current) ||
            isa<PtrToIntInst, IntToPtrInst, BitCastInst, AddrSpaceCastInst>(U) ||
            (Phi && !MixedPHIs.contains(Phi));
        if (Through && Derived.insert(U).second)
          Work.push_back(U);
      }
    }
    bool Grew = false;
    for (const Value *V : Derived) {
      const auto *Phi = dyn_cast<PHINode>(V);
      if (!Phi)
        continue;
      // Undef, poison and null bring in no other object, so they do not make a PHI mixed.
      for (const Value *In : Phi->incoming_values())
        if (!Derived.contains(In) && !isa<UndefValue, ConstantPointerNull>(In)) {
          Grew |= MixedPHIs.insert(Phi).second;
          break;
        }
    }
    if (!Grew)
      return;
  }
}

void StdContainerOpt::propMD(std::vector<Instruction *> &List, MarkerKind Kind) {
  findMixedPHIs(List);
  for (Instruction *Load : List) {
    // Fresh for each load: a PHI that merges two marked loads must be walked from both, so that
    // accesses behind it get the numbers of both.
    SmallPtrSet<PHINode *, 8> Visited;
    // The node is read just before the walk, so numbers this load got as an access through an
    // earlier marked load are passed on as well. Extra numbers can only weaken the no-alias
    // claims.
    propMDForInsn(Load, Kind, Load->getMetadata(kindID(Load->getContext(), Kind)), Visited);
  }
}

void StdContainerOpt::propMDForInsn(Value *V, MarkerKind Kind, MDNode *Node,
                                    SmallPtrSetImpl<PHINode *> &Visited) {
  // Only accesses whose address derives from the marked value get its
  // cliques; a pointer loaded through it is another pointer, and so is what
  // a PHI gives that also merges in an unmarked pointer.
  Numbers Add;
  Add.Derived = numbersOf(Node);
  SmallPtrSet<const PHINode *, 8> Seen(Visited.begin(), Visited.end());
  SmallVector<Value *, 16> Work{V};
  while (!Work.empty()) {
    Value *Current = Work.pop_back_val();
    for (User *U : Current->users()) {
      auto *I = dyn_cast<Instruction>(U);
      if (!I)
        continue;
      if (accessesThrough(I, Current))
        tag(I, Kind, Add);
      else if (auto *Phi = dyn_cast<PHINode>(I); Phi && MixedPHIs.contains(Phi))
        continue;
      else if (!isa<LoadInst, StoreInst>(I) && walksThrough(I, Current, Seen))
        Work.push_back(I);
    }
  }
  for (const PHINode *Phi : Seen)
    Visited.insert(const_cast<PHINode *>(Phi));
}

// Gives the numbers of a tagged access to untagged loads and stores of the same pointer operand.
// It first walks forward from that pointer and gives up if a load or store there holds a different
// node of the same kind. Container numbers are preferred when an access has both kinds.
void StdContainerOpt::propagateMDForMoreInstructions(Function &F) {
  LLVMContext &C = F.getContext();
  for (Instruction &I : instructions(F)) {
    if (!isa<LoadInst, StoreInst>(I))
      continue;
    MarkerKind Kind = MarkerKind::ContainerPtr;
    MDNode *Node = I.getMetadata(kindID(C, Kind));
    if (!Node) {
      Kind = MarkerKind::IteratorPtr;
      Node = I.getMetadata(kindID(C, Kind));
    }
    if (!Node)
      continue;
    const unsigned KindID = kindID(C, Kind);
    Value *Pointer = getLoadStorePointerOperand(&I);
    bool Conflict = false;
    SmallPtrSet<const PHINode *, 8> Seen;
    SmallVector<Value *, 16> Work{Pointer};
    while (!Work.empty() && !Conflict) {
      Value *Current = Work.pop_back_val();
      for (User *U : Current->users()) {
        if (isa<LoadInst, StoreInst>(U)) {
          MDNode *Other = cast<Instruction>(U)->getMetadata(KindID);
          if (Other && Other != Node) {
            Conflict = true;
            break;
          }
        } else if (walksThrough(U, Current, Seen)) {
          Work.push_back(cast<Value>(U));
        }
      }
    }
    if (Conflict)
      continue;
    // The siblings access what `I` accesses: they take its numbers as it
    // holds them.
    const Numbers Same = Tagged[slot(Kind)].lookup(&I);
    // A node without an entry in `Tagged` was not written by this run. Its numbers are taken as
    // own numbers, so they cannot become scopes.
    Numbers Add = Same;
    if (Add.Own.empty() && Add.Derived.empty())
      Add.Own = numbersOf(Node);
    for (User *U : Pointer->users()) {
      auto *Sibling = dyn_cast<Instruction>(U);
      if (Sibling && Sibling != &I && accessesThrough(Sibling, Pointer) &&
          !Sibling->getMetadata(KindID))
        tag(Sibling, Kind, Add);
    }
  }
}

void StdContainerOpt::emitScopes(Function &F, MarkerKind Kind) {
  // Marked loads read a container's own field, which may lie in another
  // container's storage: only their derived numbers (accesses made through
  // a marked value) become scopes.
  const unsigned Count = NumberCount[slot(Kind)];
  bool AnyDerived = false;
  for (auto &[I, Held] : Tagged[slot(Kind)])
    AnyDerived |= !Held.Derived.empty();
  if (!AnyDerived || Count == 0)
    return;
  // A new domain for each kind keeps the scopes of containers and iterators from being compared
  // with one another.
  MDBuilder Builder(F.getContext());
  MDNode *Domain =
      Builder.createAnonymousAliasScopeDomain((F.getName() + "." + kindName(Kind)).str());
  SmallVector<MDNode *, 16> Scopes;
  for (unsigned Number = 0; Number < Count; ++Number)
    Scopes.push_back(Builder.createAnonymousAliasScope(Domain, "clique " + std::to_string(Number)));
  for (auto &[I, Held] : Tagged[slot(Kind)]) {
    if (Held.Derived.empty())
      continue;
    SmallVector<Metadata *, 4> Mine, Others;
    // With three numbers and derived {0, 2}, the access is in scopes 0 and 2 and noalias with 1.
    // Against an access with derived {1} that proves no alias; against one with {0} it does not,
    // since scope 0 is in neither noalias list.
    for (unsigned Number = 0; Number < Count; ++Number)
      (llvm::is_contained(Held.Derived, Number) ? Mine : Others).push_back(Scopes[Number]);
    LLVMContext &C = F.getContext();
    // Concatenation keeps scopes the access already had.
    I->setMetadata(LLVMContext::MD_alias_scope,
                   MDNode::concatenate(I->getMetadata(LLVMContext::MD_alias_scope),
                                       MDNode::get(C, Mine)));
    if (!Others.empty())
      I->setMetadata(LLVMContext::MD_noalias,
                     MDNode::concatenate(I->getMetadata(LLVMContext::MD_noalias),
                                         MDNode::get(C, Others)));
  }
}

PreservedAnalyses StdContainerOptPass::run(Function &F, FunctionAnalysisManager &FAM) {
  // Deferred so that alias analysis is requested only once there are two loads to compare, after
  // the marker calls are gone.
  auto GetAA = [&]() -> AAResults & { return FAM.getResult<AAManager>(F); };
  StdContainerOpt Opt(GetAA, F.getDataLayout(), AddAliasMetadata);
  bool CFGChanged = false;
  if (!Opt.run(F, CFGChanged))
    return PreservedAnalyses::all();
  // Erased calls and new alias facts: cached alias results are stale.
  PreservedAnalyses PA;
  if (!CFGChanged)
    PA.preserveSet<CFGAnalyses>();
  return PA;
}
