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
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

using namespace llvm;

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
  ParamCallees &Entry = ParamBasedCallees[Receiver];
  if (Entry.Receiver != Receiver) {
    // New, or left by a deleted function at the same address.
    Entry.Receiver = Receiver;
    Entry.Callees = FunctionHandleSet<4>();
  }
  Entry.Callees.insert(Passed);
}

void FieldModRefResult::clear() {
  Candidates.clear();
  ParamBasedCallees.clear();
}

ModRefInfo FieldModRefResult::getModRefInfo(const CallBase *Call,
                                            const MemoryLocation &Loc) const {
  if (isa<AnyMemIntrinsic>(Call))
    return ModRefInfo::ModRef;
  std::optional<FieldKey> Key = fieldOfLocation(Loc.Ptr);
  if (!Key || !getEntry(Key->first, Key->second))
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
