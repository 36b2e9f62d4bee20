//===- DTransFieldModRefResult.cpp - May a call touch a field -------------===//

#include "DTransFieldModRefResult.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/AbstractCallSite.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

using namespace llvm;

static cl::opt<bool> FieldModRefReachSummary(
    "dtrans-fieldmodref-reach-summary", cl::init(true), cl::ReallyHidden,
    cl::desc("Answer field mod/ref queries from a summary of what each function reaches"));

AnalysisKey DTransFieldModRefResult::Key;

template <unsigned N> bool FunctionHandleSet<N>::insert(Function *F) {
  if (!F || contains(F))
    return false;
  Handles.emplace_back(F);
  return true;
}

template <unsigned N> bool FunctionHandleSet<N>::contains(const Function *F) const {
  return F && any_of(Handles, [F](const WeakVH &H) { return H == F; });
}

template <unsigned N> SmallVector<Function *, N> FunctionHandleSet<N>::functions() const {
  SmallVector<Function *, N> Live;
  for (const WeakVH &H : Handles)
    if (auto *F = cast_or_null<Function>(static_cast<Value *>(H)))
      Live.push_back(F);
  return Live;
}

template class llvm::FunctionHandleSet<2>;
template class llvm::FunctionHandleSet<4>;

/// The innermost structure and field Ptr addresses: a GEP instruction with
/// constant indices, at least two, the first zero, through structures only.
static std::optional<FieldModRefResult::FieldKey> fieldOfLocation(const Value *Ptr) {
  // Any index that is not a constant ends the walk before the last one.
  auto *GEP = dyn_cast_or_null<GetElementPtrInst>(Ptr);
  if (!GEP || GEP->getNumIndices() < 2)
    return std::nullopt;
  auto *ST = dyn_cast<StructType>(GEP->getSourceElementType());
  auto *First = dyn_cast<ConstantInt>(GEP->getOperand(1));
  if (!ST || !First || !First->isZero())
    return std::nullopt;
  for (unsigned I = 2, E = GEP->getNumOperands(); I < E; ++I) {
    auto *Index = dyn_cast<ConstantInt>(GEP->getOperand(I));
    if (!Index || Index->getBitWidth() > 64 || Index->getZExtValue() >= ST->getNumElements())
      return std::nullopt;
    uint64_t Field = Index->getZExtValue();
    if (I + 1 == E)
      return FieldModRefResult::FieldKey{ST, Field};
    ST = dyn_cast<StructType>(ST->getElementType(Field));
    if (!ST)
      return std::nullopt;
  }
  return std::nullopt;
}

const FieldModRefCandidateInfo *FieldModRefResult::getEntry(StructType *ST,
                                                            uint64_t Field) const {
  auto It = Candidates.find({ST, Field});
  return It == Candidates.end() ? nullptr : &It->second;
}

const FunctionHandleSet<4> *FieldModRefResult::getParamCallees(const Function *Receiver) const {
  auto It = ParamBasedCallees.find(Receiver);
  if (It == ParamBasedCallees.end() || It->second.Receiver != Receiver)
    return nullptr;
  return &It->second.Callees;
}

bool FieldModRefResult::isReader(StructType *ST, uint64_t Field, Function *F) const {
  const FieldModRefCandidateInfo *Entry = getEntry(ST, Field);
  return Entry && Entry->Readers.contains(F);
}

bool FieldModRefResult::isWriter(StructType *ST, uint64_t Field, Function *F) const {
  const FieldModRefCandidateInfo *Entry = getEntry(ST, Field);
  return Entry && Entry->Writers.contains(F);
}

bool FieldModRefResult::isValueReader(StructType *ST, uint64_t Field, Function *F) const {
  const FieldModRefCandidateInfo *Entry = getEntry(ST, Field);
  return Entry && Entry->ValueReaders.contains(F);
}

bool FieldModRefResult::isValueWriter(StructType *ST, uint64_t Field, Function *F) const {
  const FieldModRefCandidateInfo *Entry = getEntry(ST, Field);
  return Entry && Entry->ValueWriters.contains(F);
}

void FieldModRefResult::addFunctionParamBasedCallee(Function *Receiver, Function *Passed) {
  if (!Receiver || !Passed)
    return;
  dropSummary();
  ParamCallees &Entry = ParamBasedCallees[Receiver];
  if (Entry.Receiver != Receiver) {
    // New, or left by a deleted function at the same address.
    Entry.Receiver = Receiver;
    Entry.Callees = FunctionHandleSet<4>();
  }
  Entry.Callees.insert(Passed);
}

void FieldModRefResult::clear() {
  dropSummary();
  Candidates.clear();
  ParamBasedCallees.clear();
}

void FieldModRefResult::addCallTargets(ModRefInfo &Acc, const CallBase *Call,
                                       SmallVectorImpl<Function *> &Work) const {
  if (Call->isInlineAsm()) {
    Acc = ModRefInfo::ModRef;
    return;
  }
  if (Call->isIndirectCall())
    return;
  auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
  if (!Callee || Callee->getFunctionType() != Call->getFunctionType()) {
    // An alias, a cast of a function, or a call with another function
    // type: no callee can be named, so nothing is known.
    Acc = ModRefInfo::ModRef;
    return;
  }
  if (Callee->isIntrinsic()) {
    // Intrinsics other than the markers may access memory through any
    // pointer they are given (masked stores, atomic element copies).
    if (auto *II = dyn_cast<IntrinsicInst>(Call); II && II->isAssumeLikeIntrinsic())
      return;
    if (!Call->doesNotAccessMemory())
      Acc |= Call->onlyReadsMemory() ? ModRefInfo::Ref : ModRefInfo::ModRef;
    return;
  }
  if (Callee->hasMetadata(LLVMContext::MD_callback)) {
    SmallVector<const Use *, 4> CallbackUses;
    AbstractCallSite::getCallbackUses(*Call, CallbackUses);
    for (const Use *U : CallbackUses) {
      AbstractCallSite ACS(U);
      if (Function *Target = ACS ? ACS.getCalledFunction() : nullptr)
        Work.push_back(Target);
    }
  }
  Work.push_back(Callee);
}

void FieldModRefResult::unionReachable(ModRefInfo &Acc, SmallVectorImpl<Function *> &Work,
                                       StructType *ST, unsigned Field, bool WithValueAccess,
                                       SmallPtrSetImpl<Function *> &Visited) const {
  // A work list rather than recursion: call chains may be very long.
  const FieldModRefCandidateInfo *Entry = getEntry(ST, Field);
  while (!Work.empty() && !isModAndRefSet(Acc)) {
    Function *F = Work.pop_back_val();
    // Code outside the module touches no field of a candidate type: the
    // safety analysis rules that out before a field gets an entry.
    if (F->isDeclaration() || !Visited.insert(F).second)
      continue;
    if (Entry) {
      if (Entry->Readers.contains(F) || (WithValueAccess && Entry->ValueReaders.contains(F)))
        Acc |= ModRefInfo::Ref;
      if (Entry->Writers.contains(F) || (WithValueAccess && Entry->ValueWriters.contains(F)))
        Acc |= ModRefInfo::Mod;
    }
    if (isModAndRefSet(Acc))
      return;
    for (Instruction &I : instructions(*F)) {
      if (auto *Call = dyn_cast<CallBase>(&I)) {
        addCallTargets(Acc, Call, Work);
        if (isModAndRefSet(Acc))
          return;
      }
    }
    forEachParamCallee(F, [&](Function *Passed) { Work.push_back(Passed); });
  }
}

void FieldModRefResult::unionModRefInfo(ModRefInfo &Acc, const CallBase *Call, StructType *ST,
                                        unsigned Field, bool WithValueAccess,
                                        SmallPtrSetImpl<Function *> &Visited) const {
  SmallVector<Function *, 16> Work;
  addCallTargets(Acc, Call, Work);
  unionReachable(Acc, Work, ST, Field, WithValueAccess, Visited);
}

void FieldModRefResult::unionParamCallees(ModRefInfo &Acc, const Function *Receiver,
                                          StructType *ST, unsigned Field, bool WithValueAccess,
                                          SmallPtrSetImpl<Function *> &Visited) const {
  SmallVector<Function *, 16> Work;
  forEachParamCallee(Receiver, [&](Function *Passed) { Work.push_back(Passed); });
  unionReachable(Acc, Work, ST, Field, WithValueAccess, Visited);
}

void FieldModRefResult::unionModRefInfo(ModRefInfo &Acc, Function *F, StructType *ST,
                                        unsigned Field, bool WithValueAccess,
                                        SmallPtrSetImpl<Function *> &Visited) const {
  SmallVector<Function *, 16> Work{F};
  unionReachable(Acc, Work, ST, Field, WithValueAccess, Visited);
}

//===----------------------------------------------------------------------===//
// The reach summary
//===----------------------------------------------------------------------===//

/// The module's defined functions as nodes, with the edges the query walk
/// follows (named callees, broker callbacks, parameter callees) and the
/// effects of each function's own calls that no field entry records
/// (intrinsics, callees that cannot be named). The strongly connected
/// components are numbered so that every edge leaving a component leads to
/// a lower number, and condensed into a graph of components. Each field
/// with an entry gets a slot; the closures of 32 slots, two bits each, are
/// one pass over that graph, made at the first query on one of them.
class FieldModRefResult::ReachSummary {
public:
  /// What a query needs of a function, found with one look-up.
  struct NodeInfo {
    FunctionType *Type;
    unsigned Component;
    /// The function carries callback metadata: its calls also reach the
    /// callbacks the call names.
    bool Broker;
  };

  ReachSummary(const FieldModRefResult &Result, Module &M);
  ReachSummary(const ReachSummary &) = delete;
  ReachSummary &operator=(const ReachSummary &) = delete;

  const Module *getModule() const { return M; }
  /// The slot of a field with an entry, or -1.
  int slotOf(const FieldKey &Key) const {
    auto It = Slots.find(Key);
    return It == Slots.end() ? -1 : static_cast<int>(It->second);
  }
  /// F's node, or null when F was not a defined function of the module
  /// when the summary was built (or that function has been deleted since,
  /// unless its answer was ModRef for every field, which then holds for
  /// whatever F is now).
  const NodeInfo *nodeOf(const Value *F) const {
    auto It = Index.find(F);
    return It == Index.end() ? nullptr : &It->second;
  }
  /// The node of the function Call names directly, of the call's own type,
  /// when that function is not a broker: the call reaches what the node
  /// reaches and nothing else. The callee is not read.
  const NodeInfo *plainDirectCallee(const CallBase &Call) const {
    const NodeInfo *N = nodeOf(Call.getCalledOperand());
    return N && N->Type == Call.getFunctionType() && !N->Broker ? N : nullptr;
  }
  /// What the functions of component C reach do to the field of Slot or
  /// the memory it points to.
  ModRefInfo reach(const FieldModRefResult &Result, unsigned C, unsigned Slot) {
    const unsigned Chunk = Slot / SlotsPerWord;
    if (Closures[Chunk].empty())
      computeClosures(Result, Chunk);
    const uint64_t Word = Closures[Chunk][C];
    return static_cast<ModRefInfo>((Word >> (2 * (Slot % SlotsPerWord))) & 3);
  }

private:
  static constexpr unsigned SlotsPerWord = 32;
  /// Up to this many chunks of slots, the closures are made with the
  /// summary.
  static constexpr unsigned EagerChunks = 2;

  /// Component C reaches a reader and a writer of every field with an
  /// entry, or code that may do anything; every chunk is made.
  bool answersModRefForEveryField(unsigned C) const;

  /// Takes a deleted function out of the index, so that a function made
  /// later at its address is never taken for it.
  class NodeHandle final : public CallbackVH {
  public:
    NodeHandle(Function *F, ReachSummary &Owner) : CallbackVH(F), Owner(&Owner) {}

  private:
    void deleted() override {
      Owner->Index.erase(getValPtr());
      setValPtr(nullptr);
    }
    ReachSummary *Owner;
  };

  /// Numbers the components of the graph Begin/Edges gives (node N's
  /// successors are Edges[Begin[N]] to Edges[Begin[N + 1]]) into
  /// Component, and condenses it.
  void numberComponents(const std::vector<unsigned> &Begin, const std::vector<unsigned> &Edges,
                        const std::vector<ModRefInfo> &Base, std::vector<unsigned> &Component);
  void computeClosures(const FieldModRefResult &Result, unsigned Chunk);

  const Module *M;
  DenseMap<const Value *, NodeInfo> Index;
  std::vector<NodeHandle> Handles;
  DenseMap<FieldKey, unsigned> Slots;
  std::vector<FieldKey> SlotKeys;
  /// Per component: what its own calls do whatever the field, and the
  /// components its edges lead to (each once, all lower).
  std::vector<ModRefInfo> ComponentBase;
  std::vector<unsigned> ComponentSuccessorBegin;
  std::vector<unsigned> ComponentSuccessors;
  /// Per chunk of slots, per component, two bits per slot; empty until
  /// asked.
  std::vector<std::vector<uint64_t>> Closures;
};

FieldModRefResult::ReachSummary::ReachSummary(const FieldModRefResult &Result, Module &Mod)
    : M(&Mod) {
  unsigned Count = 0;
  for (Function &F : Mod)
    Count += !F.isDeclaration();
  std::vector<Function *> Functions;
  Functions.reserve(Count);
  Index.reserve(Count);
  for (Function &F : Mod)
    if (!F.isDeclaration()) {
      // The node number stands in the component's place until the
      // components are numbered.
      Index[&F] = NodeInfo{F.getFunctionType(), unsigned(Functions.size()),
                           F.hasMetadata(LLVMContext::MD_callback)};
      Functions.push_back(&F);
    }
  Slots.reserve(Result.Candidates.size());
  SlotKeys.reserve(Result.Candidates.size());
  for (const auto &Entry : Result.Candidates) {
    Slots[Entry.first] = SlotKeys.size();
    SlotKeys.push_back(Entry.first);
  }
  Closures.resize((SlotKeys.size() + SlotsPerWord - 1) / SlotsPerWord);
  std::vector<ModRefInfo> Base(Count, ModRefInfo::NoModRef);
  std::vector<unsigned> Begin, Edges;
  Begin.reserve(Count + 1);
  SmallVector<Function *, 16> Targets;
  for (unsigned N = 0; N != Count; ++N) {
    Begin.push_back(Edges.size());
    Function *F = Functions[N];
    for (Instruction &I : instructions(*F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call)
        continue;
      // A direct call of a defined function that is not a broker adds
      // that function alone, as addCallTargets would, without reading the
      // callee.
      if (const NodeInfo *Callee = plainDirectCallee(*Call)) {
        Edges.push_back(Callee->Component);
        continue;
      }
      Targets.clear();
      Result.addCallTargets(Base[N], Call, Targets);
      for (Function *Target : Targets)
        if (const NodeInfo *Node = nodeOf(Target))
          Edges.push_back(Node->Component);
    }
    Result.forEachParamCallee(F, [&](Function *Passed) {
      if (const NodeInfo *Node = nodeOf(Passed))
        Edges.push_back(Node->Component);
    });
  }
  Begin.push_back(Edges.size());
  std::vector<unsigned> Component;
  numberComponents(Begin, Edges, Base, Component);
  for (auto &Entry : Index)
    Entry.second.Component = Component[Entry.second.Component];
  // A function deleted later must leave the index unless its answer is
  // ModRef for every field: that answer is right for whatever is made at
  // its address. With few fields the closures are made now, and only the
  // other functions need a handle.
  const bool Eager = Closures.size() <= EagerChunks;
  if (Eager)
    for (unsigned Chunk = 0; Chunk != Closures.size(); ++Chunk)
      computeClosures(Result, Chunk);
  Handles.reserve(Count);
  for (unsigned N = 0; N != Count; ++N)
    if (!Eager || !answersModRefForEveryField(Component[N]))
      Handles.emplace_back(Functions[N], *this);
}

bool FieldModRefResult::ReachSummary::answersModRefForEveryField(unsigned C) const {
  for (unsigned Chunk = 0; Chunk != Closures.size(); ++Chunk) {
    const unsigned Used = std::min<unsigned>(SlotKeys.size() - Chunk * SlotsPerWord, SlotsPerWord);
    const uint64_t All = Used == SlotsPerWord ? ~uint64_t(0) : (uint64_t(1) << (2 * Used)) - 1;
    if ((Closures[Chunk][C] & All) != All)
      return false;
  }
  return true;
}

void FieldModRefResult::ReachSummary::numberComponents(const std::vector<unsigned> &Begin,
                                                       const std::vector<unsigned> &Edges,
                                                       const std::vector<ModRefInfo> &Base,
                                                       std::vector<unsigned> &Component) {
  // Tarjan's algorithm on an explicit stack: a component is numbered when
  // it is complete, after every component it reaches. State holds None
  // for a node not met yet, its order while it is on the stack, and Done
  // once it has a component.
  const unsigned None = ~0u, Done = ~0u - 1;
  const unsigned Count = Begin.size() - 1;
  std::vector<unsigned> State(Count, None), Low(Count, 0);
  Component.assign(Count, None);
  std::vector<unsigned> Stack;
  std::vector<std::pair<unsigned, unsigned>> Frames; // node, next edge
  // The members of each component, component after component.
  std::vector<unsigned> Members;
  std::vector<unsigned> MembersBegin{0};
  Stack.reserve(Count);
  Frames.reserve(Count);
  Members.reserve(Count);
  unsigned NextOrder = 0, NextComponent = 0;
  for (unsigned Root = 0; Root != Count; ++Root) {
    if (State[Root] != None)
      continue;
    Frames.emplace_back(Root, Begin[Root]);
    State[Root] = Low[Root] = NextOrder++;
    Stack.push_back(Root);
    while (!Frames.empty()) {
      auto &[N, Next] = Frames.back();
      const unsigned End = Begin[N + 1];
      unsigned NLow = Low[N];
      // Successors already met only lower N's low link; the first one not
      // met yet is entered.
      while (Next != End) {
        const unsigned S = Edges[Next++];
        const unsigned SState = State[S];
        if (SState == None) {
          Low[N] = NLow;
          State[S] = Low[S] = NextOrder++;
          Stack.push_back(S);
          Frames.emplace_back(S, Begin[S]);
          goto Entered;
        }
        if (SState != Done)
          NLow = std::min(NLow, SState);
      }
      Low[N] = NLow;
      {
        const unsigned Finished = N;
        Frames.pop_back();
        if (!Frames.empty())
          Low[Frames.back().first] = std::min(Low[Frames.back().first], NLow);
        if (NLow != State[Finished])
          continue;
        unsigned Member;
        do {
          Member = Stack.back();
          Stack.pop_back();
          State[Member] = Done;
          Component[Member] = NextComponent;
          Members.push_back(Member);
        } while (Member != Finished);
        MembersBegin.push_back(Members.size());
        ++NextComponent;
      }
    Entered:;
    }
  }
  // The graph of components: each edge that leaves a component, once.
  ComponentBase.assign(NextComponent, ModRefInfo::NoModRef);
  ComponentSuccessorBegin.assign(NextComponent + 1, 0);
  std::vector<unsigned> LastFrom(NextComponent, None);
  for (unsigned C = 0; C != NextComponent; ++C) {
    for (unsigned I = MembersBegin[C]; I != MembersBegin[C + 1]; ++I) {
      const unsigned Member = Members[I];
      ComponentBase[C] |= Base[Member];
      for (unsigned E = Begin[Member]; E != Begin[Member + 1]; ++E) {
        const unsigned To = Component[Edges[E]];
        if (To != C && LastFrom[To] != C) {
          LastFrom[To] = C;
          ComponentSuccessors.push_back(To);
        }
      }
    }
    ComponentSuccessorBegin[C + 1] = ComponentSuccessors.size();
  }
}

void FieldModRefResult::ReachSummary::computeClosures(const FieldModRefResult &Result,
                                                      unsigned Chunk) {
  const unsigned Components = ComponentBase.size();
  std::vector<uint64_t> &Closure = Closures[Chunk];
  // What a component's own calls do, whatever the field, in every slot.
  constexpr uint64_t RefBits = 0x5555555555555555ULL;
  constexpr uint64_t ModBits = RefBits << 1;
  Closure.resize(Components);
  for (unsigned C = 0; C != Components; ++C)
    Closure[C] = (isRefSet(ComponentBase[C]) ? RefBits : 0) |
                 (isModSet(ComponentBase[C]) ? ModBits : 0);
  const unsigned First = Chunk * SlotsPerWord;
  const unsigned Last = std::min<unsigned>(First + SlotsPerWord, SlotKeys.size());
  for (unsigned Slot = First; Slot != Last; ++Slot) {
    const FieldModRefCandidateInfo *Entry =
        Result.getEntry(SlotKeys[Slot].first, SlotKeys[Slot].second);
    if (!Entry)
      continue;
    const unsigned Shift = 2 * (Slot - First);
    auto Mark = [&](const auto &Set, ModRefInfo What) {
      for (Function *F : Set.functions())
        if (const NodeInfo *Node = nodeOf(F))
          Closure[Node->Component] |= uint64_t(What) << Shift;
    };
    Mark(Entry->Readers, ModRefInfo::Ref);
    Mark(Entry->ValueReaders, ModRefInfo::Ref);
    Mark(Entry->Writers, ModRefInfo::Mod);
    Mark(Entry->ValueWriters, ModRefInfo::Mod);
  }
  // Every edge leads to a lower number, whose closure is complete.
  for (unsigned C = 0; C != Components; ++C) {
    uint64_t Word = Closure[C];
    for (unsigned I = ComponentSuccessorBegin[C], E = ComponentSuccessorBegin[C + 1]; I != E; ++I)
      Word |= Closure[ComponentSuccessors[I]];
    Closure[C] = Word;
  }
}

FieldModRefResult::FieldModRefResult() = default;
FieldModRefResult::~FieldModRefResult() = default;
FieldModRefResult::FieldModRefResult(const FieldModRefResult &Other)
    : Candidates(Other.Candidates), ParamBasedCallees(Other.ParamBasedCallees) {}
FieldModRefResult &FieldModRefResult::operator=(const FieldModRefResult &Other) {
  Candidates = Other.Candidates;
  ParamBasedCallees = Other.ParamBasedCallees;
  Summary.reset();
  return *this;
}
FieldModRefResult::FieldModRefResult(FieldModRefResult &&Other) noexcept = default;
FieldModRefResult &FieldModRefResult::operator=(FieldModRefResult &&Other) noexcept = default;

void FieldModRefResult::dropSummary() { Summary.reset(); }

ModRefInfo FieldModRefResult::getModRefInfo(const CallBase *Call,
                                            const MemoryLocation &Loc) const {
  const Function *Caller = Call->getFunction();
  const Module *M = Caller ? Caller->getParent() : nullptr;
  const bool UseSummary = FieldModRefReachSummary && M;
  // The common case first: a direct call of a function with a body (so no
  // memory intrinsic), answered from the summary without reading the
  // callee.
  if (UseSummary && Summary && Summary->getModule() == M)
    if (const ReachSummary::NodeInfo *Callee = Summary->plainDirectCallee(*Call)) {
      std::optional<FieldKey> Key = fieldOfLocation(Loc.Ptr);
      const int Slot = Key ? Summary->slotOf(*Key) : -1;
      return Slot < 0 ? ModRefInfo::ModRef : Summary->reach(*this, Callee->Component, Slot);
    }
  if (isa<AnyMemIntrinsic>(Call))
    return ModRefInfo::ModRef;
  std::optional<FieldKey> Key = fieldOfLocation(Loc.Ptr);
  if (!Key)
    return ModRefInfo::ModRef;
  if (UseSummary) {
    if (!Summary || Summary->getModule() != M) {
      // Only a field with an entry is worth a summary.
      if (!getEntry(Key->first, Key->second))
        return ModRefInfo::ModRef;
      Summary = std::make_unique<ReachSummary>(*this, *const_cast<Module *>(M));
    }
    // The summary's slots are the fields with an entry.
    const int Slot = Summary->slotOf(*Key);
    if (Slot < 0)
      return ModRefInfo::ModRef;
    if (std::optional<ModRefInfo> Answer = getModRefInfoFromSummary(Call, unsigned(Slot)))
      return *Answer;
  }
  if (!getEntry(Key->first, Key->second))
    return ModRefInfo::ModRef;
  auto [ST, Field] = *Key;
  ModRefInfo Acc = ModRefInfo::NoModRef;
  SmallPtrSet<Function *, 16> Visited;
  if (Call->isIndirectCall()) {
    // A function whose address escapes to unknown uses makes every field it
    // reaches unproven, so an indirect call reaches no accessor of a field
    // with an entry -- except through a parameter of a function that is
    // given the functions it calls through it.
    auto *Param = dyn_cast<Argument>(Call->getCalledOperand()->stripPointerCasts());
    if (Param && Param->getParent() == Call->getFunction())
      unionParamCallees(Acc, Param->getParent(), ST, unsigned(Field), /*WithValueAccess=*/true,
                        Visited);
    return Acc;
  }
  unionModRefInfo(Acc, Call, ST, unsigned(Field), /*WithValueAccess=*/true, Visited);
  return Acc;
}

std::optional<ModRefInfo> FieldModRefResult::getModRefInfoFromSummary(const CallBase *Call,
                                                                      unsigned Slot) const {
  ReachSummary &S = *Summary;
  if (const ReachSummary::NodeInfo *Callee = S.plainDirectCallee(*Call))
    return S.reach(*this, Callee->Component, Slot);
  ModRefInfo Acc = ModRefInfo::NoModRef;
  SmallVector<Function *, 8> Targets;
  if (Call->isIndirectCall()) {
    auto *Param = dyn_cast<Argument>(Call->getCalledOperand()->stripPointerCasts());
    if (Param && Param->getParent() == Call->getFunction())
      forEachParamCallee(Param->getParent(), [&](Function *Passed) { Targets.push_back(Passed); });
  } else {
    addCallTargets(Acc, Call, Targets);
  }
  for (Function *F : Targets) {
    if (isModAndRefSet(Acc))
      break;
    if (F->isDeclaration())
      continue;
    const ReachSummary::NodeInfo *Node = S.nodeOf(F);
    if (!Node)
      return std::nullopt;
    Acc |= S.reach(*this, Node->Component, Slot);
  }
  return Acc;
}

void FieldModRefResult::print(raw_ostream &OS) const {
  auto Names = [](const auto &Set) {
    SmallVector<std::string, 4> Out;
    for (Function *F : Set.functions())
      Out.push_back(F->getName().str());
    llvm::sort(Out);
    return join(Out, ", ");
  };
  auto StructName = [](StructType *ST) {
    return ST->hasName() ? ST->getName().str() : std::string("(literal)");
  };
  OS << "Field mod/ref:\n";
  SmallVector<std::tuple<std::string, uint64_t, const FieldModRefCandidateInfo *>, 8> Fields;
  for (const auto &[Key, Info] : Candidates)
    Fields.emplace_back(StructName(Key.first), Key.second, &Info);
  llvm::sort(Fields, [](const auto &A, const auto &B) {
    return std::tie(std::get<0>(A), std::get<1>(A)) < std::tie(std::get<0>(B), std::get<1>(B));
  });
  for (const auto &[Name, Field, Info] : Fields)
    OS << "  " << Name << " field " << Field << ": readers {" << Names(Info->Readers)
       << "} writers {" << Names(Info->Writers) << "} value readers {"
       << Names(Info->ValueReaders) << "} value writers {" << Names(Info->ValueWriters) << "}\n";
  SmallVector<std::pair<std::string, std::string>, 4> Receivers;
  for (const auto &[Receiver, Entry] : ParamBasedCallees)
    if (Entry.Receiver == Receiver)
      Receivers.emplace_back(Receiver->getName().str(), Names(Entry.Callees));
  llvm::sort(Receivers);
  for (const auto &[Name, Callees] : Receivers)
    OS << "  " << Name << " calls through parameters {" << Callees << "}\n";
}

DTransFieldModRefResult::Result DTransFieldModRefResult::run(Module &, ModuleAnalysisManager &) {
  return FieldModRefResult();
}
