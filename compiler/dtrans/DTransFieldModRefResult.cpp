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
  auto *GEP = dyn_cast_or_null<GetElementPtrInst>(Ptr);
  if (!GEP || GEP->getNumIndices() < 2 || !GEP->hasAllConstantIndices())
    return std::nullopt;
  auto *ST = dyn_cast<StructType>(GEP->getSourceElementType());
  if (!ST || !cast<ConstantInt>(GEP->getOperand(1))->isZero())
    return std::nullopt;
  for (unsigned I = 2, E = GEP->getNumOperands(); I < E; ++I) {
    auto *Index = cast<ConstantInt>(GEP->getOperand(I));
    if (Index->getBitWidth() > 64 || Index->getZExtValue() >= ST->getNumElements())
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

ModRefInfo FieldModRefResult::getModRefInfo(const CallBase *Call,
                                            const MemoryLocation &Loc) const {
  if (isa<AnyMemIntrinsic>(Call))
    return ModRefInfo::ModRef;
  std::optional<FieldKey> Key = fieldOfLocation(Loc.Ptr);
  const FieldModRefCandidateInfo *Entry = Key ? getEntry(Key->first, Key->second) : nullptr;
  if (!Entry)
    return ModRefInfo::ModRef;
  if (FieldModRefReachSummary)
    if (std::optional<ModRefInfo> Answer = getModRefInfoFromSummary(Call, *Key, *Entry))
      return *Answer;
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
/// a lower number; a field's closure is then one pass over them, made at
/// the first query on that field.
class FieldModRefResult::ReachSummary {
public:
  ReachSummary(const FieldModRefResult &Result, Module &M);

  const Module *getModule() const { return M; }
  /// F's node, or -1 when F was not a defined function of the module when
  /// the summary was built (or that function has been deleted since).
  int nodeOf(const Function *F) const;
  /// Node N carries callback metadata: its calls also reach the callbacks
  /// the call names.
  bool isBroker(unsigned N) const { return Broker[N]; }
  /// What the functions node N reaches do to the field or the memory it
  /// points to.
  ModRefInfo reach(unsigned N, const FieldKey &Key, const FieldModRefCandidateInfo &Entry);

private:
  void numberComponents();

  const Module *M;
  /// Handles, so that a deleted function is never mistaken for one at its
  /// address.
  std::vector<WeakVH> Nodes;
  DenseMap<const Function *, unsigned> Index;
  std::vector<ModRefInfo> Base;
  std::vector<bool> Broker;
  std::vector<SmallVector<unsigned, 4>> Successors;
  std::vector<unsigned> Component;
  /// The nodes of each component, component after component.
  std::vector<unsigned> ComponentNodes;
  std::vector<unsigned> ComponentBegin;
  DenseMap<FieldKey, std::vector<ModRefInfo>> Closures;
};

FieldModRefResult::ReachSummary::ReachSummary(const FieldModRefResult &Result, Module &Mod)
    : M(&Mod) {
  unsigned Count = 0;
  for (Function &F : Mod)
    Count += !F.isDeclaration();
  Index.reserve(Count);
  Nodes.reserve(Count);
  Broker.reserve(Count);
  for (Function &F : Mod)
    if (!F.isDeclaration()) {
      Index[&F] = Nodes.size();
      Nodes.emplace_back(&F);
      Broker.push_back(F.hasMetadata(LLVMContext::MD_callback));
    }
  Base.assign(Nodes.size(), ModRefInfo::NoModRef);
  Successors.resize(Nodes.size());
  SmallVector<Function *, 16> Targets;
  for (unsigned N = 0, E = Nodes.size(); N != E; ++N) {
    auto *F = cast<Function>(static_cast<Value *>(Nodes[N]));
    SmallVectorImpl<unsigned> &Out = Successors[N];
    for (Instruction &I : instructions(*F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call)
        continue;
      // A direct call of a defined function that is not a broker adds
      // that function alone, as addCallTargets would, without asking its
      // metadata again.
      auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
      if (Callee && Callee->getFunctionType() == Call->getFunctionType() &&
          !Callee->isIntrinsic())
        if (auto It = Index.find(Callee); It != Index.end() && !Broker[It->second]) {
          Out.push_back(It->second);
          continue;
        }
      Targets.clear();
      Result.addCallTargets(Base[N], Call, Targets);
      for (Function *Target : Targets)
        if (auto It = Index.find(Target); It != Index.end())
          Out.push_back(It->second);
    }
    Result.forEachParamCallee(F, [&](Function *Passed) {
      if (auto It = Index.find(Passed); It != Index.end())
        Out.push_back(It->second);
    });
  }
  numberComponents();
}

void FieldModRefResult::ReachSummary::numberComponents() {
  // Tarjan's algorithm on an explicit stack: a component is numbered when
  // it is complete, after every component it reaches.
  const unsigned None = ~0u;
  const unsigned Count = Nodes.size();
  std::vector<unsigned> Order(Count, None), Low(Count, 0);
  std::vector<bool> OnStack(Count, false);
  std::vector<unsigned> Stack;
  std::vector<std::pair<unsigned, unsigned>> Frames; // node, next successor
  Component.assign(Count, None);
  unsigned NextOrder = 0, NextComponent = 0;
  for (unsigned Root = 0; Root != Count; ++Root) {
    if (Order[Root] != None)
      continue;
    Frames.emplace_back(Root, 0);
    Order[Root] = Low[Root] = NextOrder++;
    Stack.push_back(Root);
    OnStack[Root] = true;
    while (!Frames.empty()) {
      auto &[N, Next] = Frames.back();
      if (Next < Successors[N].size()) {
        const unsigned S = Successors[N][Next++];
        if (Order[S] == None) {
          Order[S] = Low[S] = NextOrder++;
          Stack.push_back(S);
          OnStack[S] = true;
          Frames.emplace_back(S, 0);
        } else if (OnStack[S]) {
          Low[N] = std::min(Low[N], Order[S]);
        }
        continue;
      }
      const unsigned Done = N;
      Frames.pop_back();
      if (!Frames.empty())
        Low[Frames.back().first] = std::min(Low[Frames.back().first], Low[Done]);
      if (Low[Done] != Order[Done])
        continue;
      unsigned Member;
      do {
        Member = Stack.back();
        Stack.pop_back();
        OnStack[Member] = false;
        Component[Member] = NextComponent;
      } while (Member != Done);
      ++NextComponent;
    }
  }
  ComponentBegin.assign(NextComponent + 1, 0);
  for (unsigned N = 0; N != Count; ++N)
    ++ComponentBegin[Component[N] + 1];
  for (unsigned C = 0; C != NextComponent; ++C)
    ComponentBegin[C + 1] += ComponentBegin[C];
  ComponentNodes.resize(Count);
  std::vector<unsigned> Fill(ComponentBegin.begin(), ComponentBegin.end() - 1);
  for (unsigned N = 0; N != Count; ++N)
    ComponentNodes[Fill[Component[N]]++] = N;
}

int FieldModRefResult::ReachSummary::nodeOf(const Function *F) const {
  auto It = Index.find(F);
  if (It == Index.end() || Nodes[It->second] != F)
    return -1;
  return static_cast<int>(It->second);
}

ModRefInfo FieldModRefResult::ReachSummary::reach(unsigned N, const FieldKey &Key,
                                                  const FieldModRefCandidateInfo &Entry) {
  auto [It, Inserted] = Closures.try_emplace(Key);
  std::vector<ModRefInfo> &Closure = It->second;
  if (Inserted) {
    std::vector<ModRefInfo> Own(Base);
    auto Mark = [&](const auto &Set, ModRefInfo What) {
      for (Function *F : Set.functions())
        if (auto Found = Index.find(F); Found != Index.end())
          Own[Found->second] |= What;
    };
    Mark(Entry.Readers, ModRefInfo::Ref);
    Mark(Entry.ValueReaders, ModRefInfo::Ref);
    Mark(Entry.Writers, ModRefInfo::Mod);
    Mark(Entry.ValueWriters, ModRefInfo::Mod);
    const unsigned Components = ComponentBegin.size() - 1;
    Closure.assign(Components, ModRefInfo::NoModRef);
    for (unsigned C = 0; C != Components; ++C) {
      ModRefInfo Acc = ModRefInfo::NoModRef;
      for (unsigned I = ComponentBegin[C]; I != ComponentBegin[C + 1]; ++I) {
        const unsigned Member = ComponentNodes[I];
        Acc |= Own[Member];
        for (unsigned S : Successors[Member])
          if (Component[S] != C)
            Acc |= Closure[Component[S]];
      }
      Closure[C] = Acc;
    }
  }
  return Closure[Component[N]];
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

std::optional<ModRefInfo>
FieldModRefResult::getModRefInfoFromSummary(const CallBase *Call, const FieldKey &Key,
                                            const FieldModRefCandidateInfo &Entry) const {
  const Function *Caller = Call->getFunction();
  if (!Caller)
    return std::nullopt;
  Module *M = const_cast<Module *>(Caller->getParent());
  if (!Summary || Summary->getModule() != M)
    Summary = std::make_unique<ReachSummary>(*this, *M);
  // A direct call of a defined function that is not a broker reaches what
  // that function's node reaches, and nothing else.
  if (auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
      Callee && Callee->getFunctionType() == Call->getFunctionType() && !Callee->isIntrinsic() &&
      !Callee->isDeclaration())
    if (const int N = Summary->nodeOf(Callee); N >= 0 && !Summary->isBroker(unsigned(N)))
      return Summary->reach(unsigned(N), Key, Entry);
  ModRefInfo Acc = ModRefInfo::NoModRef;
  SmallVector<Function *, 8> Targets;
  if (Call->isIndirectCall()) {
    auto *Param = dyn_cast<Argument>(Call->getCalledOperand()->stripPointerCasts());
    if (Param && Param->getParent() == Caller)
      forEachParamCallee(Param->getParent(), [&](Function *Passed) { Targets.push_back(Passed); });
  } else {
    addCallTargets(Acc, Call, Targets);
  }
  for (Function *F : Targets) {
    if (isModAndRefSet(Acc))
      break;
    if (F->isDeclaration())
      continue;
    const int N = Summary->nodeOf(F);
    if (N < 0)
      return std::nullopt;
    Acc |= Summary->reach(static_cast<unsigned>(N), Key, Entry);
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
