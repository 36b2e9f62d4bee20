//===- AndersensModRef.cpp - Per-function global mod/ref sets -------------===//

#include "AndersensModRef.h"

#include "AndersensOptions.h"

#include "llvm/ADT/SCCIterator.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"

#include <array>
#include <mutex>

using namespace llvm;

namespace {

using Flag = FunctionRecord::FlagBits;

// Attribute bits of the library model. Bit 1 marks a known function: it keeps
// a row non-zero when no other bit is set (the function touches nothing
// visible).
constexpr unsigned ThroughArguments = 2;
// Attribute values are sums of these bits. A row of 14 is 2 + 4 + 8: the function touches memory
// behind its pointer arguments and also both reads and writes memory visible elsewhere.
constexpr unsigned ReadsNonLocalMemory = 4;
constexpr unsigned WritesNonLocalMemory = 8;
// Appears in the table together with ThroughArguments (18 = 16 + 2). It makes getLibFuncModRefInfo
// inspect the format string, so that arguments from the format onwards can count as read and not
// written.
constexpr unsigned FormattedOutput = 16;

struct LibFuncModelRow {
  const char *Name;
  unsigned Attrs;
};

// Names the library information of this target does not know never match:
// their rows are kept as data.
constexpr LibFuncModelRow LibFuncModelAttrs[] = {
    {"__acrt_iob_func", 1}, {"__ctype_b_loc", 1}, {"__ctype_tolower_loc", 1},
    {"__ctype_toupper_loc", 1}, {"difftime", 1}, {"isalnum", 1}, {"isalpha", 1},
    {"iscntrl", 1}, {"__isinf", 1}, {"__isnan", 1}, {"isspace", 1}, {"isupper", 1},
    {"tolower", 1}, {"toupper", 1},
    {"__isoc99_fscanf", 2}, {"__isoc99_sscanf", 2}, {"fgetc", 2}, {"fgetc_unlocked", 2},
    {"fgets", 2}, {"fgets_unlocked", 2}, {"fputc", 2}, {"fread", 2}, {"fread_unlocked", 2},
    {"frexp", 2}, {"fwrite", 2}, {"fwrite_unlocked", 2}, {"memchr", 2}, {"memcmp", 2},
    {"memset", 2}, {"modf", 2}, {"stpcpy", 2}, {"strcasecmp", 2}, {"strncasecmp", 2},
    {"strcat", 2}, {"strncat", 2}, {"strchr", 2}, {"strcmp", 2}, {"strcpy", 2},
    {"strcspn", 2}, {"strrchr", 2}, {"strlen", 2}, {"strncmp", 2}, {"strncpy", 2},
    {"strspn", 2}, {"strstr", 2}, {"strtok", 2},
    {"__errno_location", 4}, {"rand", 4}, {"sleep", 4},
    {"fputs", 6}, {"putchar", 6}, {"puts", 6},
    {"acos", 9}, {"acosf", 9}, {"acosh", 9}, {"acoshf", 9}, {"acoshl", 9}, {"acosl", 9},
    {"asin", 9}, {"asinf", 9}, {"asinh", 9}, {"asinhf", 9}, {"asinhl", 9}, {"asinl", 9},
    {"atan", 9}, {"atanf", 9}, {"atanh", 9}, {"atanl", 9}, {"atan2", 9}, {"atan2f", 9},
    {"atan2l", 9}, {"cos", 9}, {"cosf", 9}, {"cosl", 9}, {"cosh", 9}, {"coshf", 9},
    {"coshl", 9}, {"ldexp", 9}, {"sin", 9}, {"sinf", 9}, {"sinh", 9}, {"sinhf", 9},
    {"sinhl", 9}, {"sinl", 9}, {"strerror", 9}, {"tan", 9}, {"tanh", 9},
    {"feof", 10}, {"fflush", 10}, {"fscanf", 10}, {"ftell", 10}, {"ftello64", 10},
    {"scanf", 10}, {"sscanf", 10}, {"strtod", 10}, {"strtol", 10}, {"strtoul", 10},
    {"calloc", 12}, {"exit", 12}, {"ftruncate64", 12}, {"lseek", 12}, {"lseek64", 12},
    {"malloc", 12}, {"_exit", 12}, {"usleep", 12},
    {"fclose", 14}, {"fopen", 14}, {"fopen64", 14}, {"free", 14}, {"fseek", 14},
    {"fseeko64", 14}, {"gettimeofday", 14}, {"open64", 14}, {"read", 14}, {"realloc", 14},
    {"time", 14}, {"truncate64", 14}, {"write", 14},
    {"fprintf", 18}, {"printf", 18}, {"snprintf", 18}, {"sprintf", 18}, {"vfprintf", 18},
    {"vprintf", 18}, {"vsnprintf", 18}, {"vsprintf", 18},
};
// Adding or removing a row must be matched by this count, so a row lost while editing stops the
// build.
static_assert(std::size(LibFuncModelAttrs) == 126, "one row per modelled function");

// Index is the zero-based call argument holding the format string: 2 for snprintf, after the
// buffer and its size.
struct FormatPosition {
  LibFunc Func;
  unsigned Index;
};

constexpr FormatPosition FormatPositions[] = {
    {LibFunc_printf, 0},  {LibFunc_fprintf, 1},  {LibFunc_sprintf, 1},  {LibFunc_snprintf, 2},
    {LibFunc_vprintf, 0}, {LibFunc_vfprintf, 1}, {LibFunc_vsprintf, 1}, {LibFunc_vsnprintf, 2},
};

/// A defined formatted-output function that only forwards to the runtime's
/// common output function: its formals and the wrapped call's arguments.
struct LibFuncsMappingRow {
  LibFunc Func;
  const char *Wrapped;
  // Positions are zero-based, and formals and wrapped arguments are numbered separately. For
  // fprintf, formal 0 (stream) must arrive as wrapped argument 1 and formal 1 (format) as wrapped
  // argument 2.
  unsigned FormatFormal;
  // Empty when the function takes no stream, as for printf; the wrapped call's stream must then
  // satisfy isMSVCStdoutCall.
  std::optional<unsigned> StreamFormal;
  unsigned WrappedFormatArg;
  unsigned WrappedStreamArg;
};

const LibFuncsMappingRow LibFuncsMappingData[] = {
    {LibFunc_fprintf, "__stdio_common_vfprintf", 1, 0, 2, 1},
    {LibFunc_printf, "__stdio_common_vfprintf", 0, std::nullopt, 2, 1},
};

/// Runtime functions of the wrapper shape that this target's library
/// information does not list: recognised by name on a declaration, which
/// is how the library information recognises the ones it lists.
bool isRuntimeDeclaration(const Value *Callee, StringRef Name) {
  // A null or non-function callee gives false. A function of that name with a body also fails,
  // since its body need not behave like the runtime's.
  const auto *F = dyn_cast_or_null<Function>(Callee);
  return F && F->isDeclaration() && F->getName() == Name;
}

/// Defined, and the definition is the one that runs.
bool hasExactDefinitionForModRef(const GlobalValue &G) { return G.hasExactDefinition(); }

} // namespace

//===----------------------------------------------------------------------===//
// The library model.
//===----------------------------------------------------------------------===//

unsigned andersens::getLibFuncModelAttrs(LibFunc LF, const TargetLibraryInfo &TLI) {
  // Indexed by LibFunc and zero-filled. A name that TLI does not know or reports as unavailable
  // leaves its slot at 0, which getLibFuncModRefInfo treats as unmodelled and answers with ModRef.
  // The once flag lets concurrent callers share one fill.
  static std::array<unsigned char, NumLibFuncs> Table{};
  static std::once_flag Built;
  std::call_once(Built, [&TLI] {
    for (const LibFuncModelRow &Row : LibFuncModelAttrs) {
      LibFunc Func;
      if (TLI.getLibFunc(Row.Name, Func) && TLI.has(Func))
        Table[Func] = static_cast<unsigned char>(Row.Attrs);
    }
  });
  return LF < NumLibFuncs ? Table[LF] : 0;
}

// Scans one conversion at a time. In "%d%%%5n" the 'd' ends the first conversion, "%%" is passed
// over as a pair, and the last '%' skips '5' and finds 'n', so the answer is true. A lone '%' at
// the end runs into the bound checks and writes nothing.
bool andersens::formatMayWrite(StringRef Format) {
  for (size_t I = 0, E = Format.size(); I < E; ++I) {
    if (Format[I] != '%')
      continue;
    ++I;
    // Both characters of "%%" are consumed here; otherwise the second '%' of "%%n" would start a
    // conversion and the plain 'n' would look like a write.
    if (I < E && Format[I] == '%')
      continue;
    // Position, flags, width, precision and length may stand between the
    // '%' and the conversion; "%n", "%1$n", "%5n" and "%lln" all write.
    while (I < E && StringRef("0123456789$#-+ '*.hljztLqI").contains(Format[I]))
      ++I;
    if (I < E && Format[I] == 'n')
      return true;
  }
  return false;
}

//===----------------------------------------------------------------------===//
// ModRefMap.
//===----------------------------------------------------------------------===//

bool ModRefMap::addModRef(Value *V, ModRefInfo Info) {
  // A new entry counts as a change even when Info is NoModRef. The result feeds the Changed flag
  // of mergeModRefSets, which decides whether propagation over a call cycle takes another pass.
  auto [It, Inserted] = Map.try_emplace(V, ModRefInfo::NoModRef);
  const ModRefInfo Old = It->second;
  It->second = Old | Info;
  return Inserted || It->second != Old;
}

void ModRefMap::removeNoMod() {
  Map.remove_if([](const auto &E) { return E.second == ModRefInfo::NoModRef; });
}

// mergeModRefSets runs removeNoMod right after this. An entry left at NoModRef would still be
// found by lookup and would be returned as a definite answer.
void ModRefMap::restrictAll(ModRefInfo Mask) {
  for (auto &Entry : Map)
    Entry.second &= Mask;
}

// An absent entry is nullopt, not NoModRef: getModRefInfo then goes on to the non-local flags
// instead of answering at once.
std::optional<ModRefInfo> ModRefMap::lookup(const Value *V) const {
  auto It = Map.find(const_cast<Value *>(V));
  if (It == Map.end())
    return std::nullopt;
  return It->second;
}

//===----------------------------------------------------------------------===//
// Collection.
//===----------------------------------------------------------------------===//

bool ZemyxModRefImpl::isDefinedLibFunc(Function *F, const TargetLibraryInfo &TLI) {
  // Matches the whole body against one forwarding shape. Instructions the shape explains are
  // gathered in Accepted, and the final scan rejects the function if its single block holds
  // anything else. A match matters because the forwarded call goes to a declaration, which
  // isResolvable refuses; without it a call of the function could only be answered ModRef.
  LibFunc Func;
  if (!TLI.getLibFunc(*F, Func) || !TLI.has(Func) || F->size() != 1)
    return false;
  const LibFuncsMappingRow *Row = nullptr;
  for (const LibFuncsMappingRow &R : LibFuncsMappingData)
    if (R.Func == Func)
      Row = &R;
  // A function without a mapping row, or with too few formals to hold the format, cannot be
  // matched; getArg below needs an index in range.
  if (!Row || Row->FormatFormal >= F->arg_size())
    return false;

  SmallPtrSet<const Value *, 16> Accepted;
  Argument *Format = F->getArg(Row->FormatFormal);
  // With a single use, the format can only go to the forwarded call, and user_back is that one
  // user. A second use could store the pointer or read through it.
  if (!Format->hasOneUse())
    return false;
  auto *I = dyn_cast<CallBase>(Format->user_back());
  Function *Wrapped = I ? I->getCalledFunction() : nullptr;
  if (!Wrapped || !isRuntimeDeclaration(Wrapped, Row->Wrapped) || Wrapped->arg_size() != 5 ||
      I->arg_size() != 5 || I->getArgOperand(Row->WrappedFormatArg) != Format)
    return false;
  Accepted.insert(I);

  // The options: a load of what the options function returns.
  auto *Options = dyn_cast<LoadInst>(I->getArgOperand(0));
  auto *OptionsCall = Options ? dyn_cast<CallBase>(Options->getPointerOperand()) : nullptr;
  if (!OptionsCall ||
      !isRuntimeDeclaration(OptionsCall->getCalledOperand(), "__local_stdio_printf_options"))
    return false;
  Accepted.insert(Options);
  Accepted.insert(OptionsCall);

  // No locale, and the variadic arguments through a va_list.
  auto *VaList = dyn_cast<LoadInst>(I->getArgOperand(4));
  if (!isa<ConstantPointerNull>(I->getArgOperand(3)) || !VaList)
    return false;
  SmallPtrSet<const Value *, 8> VaVisited;
  // Whatever the check leaves in VaVisited is accepted below, so the instructions that set up the
  // va_list do not fail the final scan.
  if (!Result->isVarArgAddress(VaList->getPointerOperand(), VaList, nullptr, VaVisited))
    return false;
  Accepted.insert(VaList);
  Accepted.insert(VaVisited.begin(), VaVisited.end());

  // The stream.
  Value *Stream = I->getArgOperand(Row->WrappedStreamArg);
  if (Row->StreamFormal) {
    if (*Row->StreamFormal >= F->arg_size())
      return false;
    Argument *Formal = F->getArg(*Row->StreamFormal);
    // The caller's stream must be passed on unchanged and used for nothing else.
    if (!Formal->hasOneUse() || Stream != Formal)
      return false;
  } else {
    if (!andersens::isMSVCStdoutCall(Stream))
      return false;
    Accepted.insert(Stream);
  }

  // The call's result may be ignored or returned directly. Two or more uses, or a single use that
  // is not a return, would mean the body does something besides forwarding.
  if (I->hasNUsesOrMore(2))
    return false;
  if (I->hasOneUse()) {
    if (!isa<ReturnInst>(I->user_back()))
      return false;
    Accepted.insert(I->user_back());
  }
  // Debug intrinsics and a return without a value have no effect on memory, so they are tolerated
  // although they were never added to Accepted.
  for (Instruction &Other : F->front()) {
    if (Accepted.contains(&Other) || isa<DbgInfoIntrinsic>(Other))
      continue;
    if (auto *Ret = dyn_cast<ReturnInst>(&Other); Ret && !Ret->getReturnValue())
      continue;
    return false;
  }
  return true;
}

bool andersens::isMSVCStdoutCall(const Value *V) {
  const auto *Call = dyn_cast_or_null<CallInst>(V);
  if (!Call || Call->arg_size() < 1 ||
      !isRuntimeDeclaration(Call->getCalledOperand(), "__acrt_iob_func"))
    return false;
  // The index must be a constant 1; one computed at run time could select another stream.
  const auto *One = dyn_cast<ConstantInt>(Call->getArgOperand(0));
  return One && One->isOne();
}

// A single inline asm, indirect call, or call to a function without an exact definition is enough
// for false, and collectFunction then marks the caller with both "all" bits. Library functions and
// intrinsics are declarations, so a direct call to an external malloc already has this effect.
bool ZemyxModRefImpl::isResolvable(Function *F) const {
  for (Instruction &I : instructions(*F)) {
    auto *CB = dyn_cast<CallBase>(&I);
    if (!CB)
      continue;
    if (CB->isInlineAsm())
      return false;
    Function *Callee = CB->getCalledFunction();
    if (!Callee || !hasExactDefinitionForModRef(*Callee))
      return false;
  }
  return true;
}

// Looks through constant select expressions, since either arm may be the value. The first arm is
// handled by recursion and the second by the loop, so nested selects are followed on both sides.
// Non-pointers and null constants are dropped because they name no memory.
void ZemyxModRefImpl::collectValue(Value *V, ModRefInfo Info, ModRefMap &Direct) {
  while (auto *CE = dyn_cast<ConstantExpr>(V)) {
    if (CE->getOpcode() != Instruction::Select)
      break;
    collectValue(CE->getOperand(1), ModRefInfo::Ref, Direct);
    V = CE->getOperand(2);
    Info = ModRefInfo::Ref;
  }
  if (V->getType()->isPointerTy() && !isa<ConstantPointerNull>(V))
    Direct.addModRef(V, Info);
}

// Records the pointers used, not what they point to; expandModRefSets resolves them later. The
// first matching branch wins, so a load that yields a pointer is recorded by the address it reads
// and does not reach the branch for pointer-typed results.
void ZemyxModRefImpl::collectInstruction(Instruction &I, ModRefMap &Direct) {
  if (auto *L = dyn_cast<LoadInst>(&I)) {
    Direct.addModRef(L->getPointerOperand(), ModRefInfo::Ref);
  } else if (auto *S = dyn_cast<StoreInst>(&I)) {
    Direct.addModRef(S->getPointerOperand(), ModRefInfo::Mod);
    collectValue(S->getValueOperand(), ModRefInfo::Ref, Direct);
  } else if (auto *Cast = dyn_cast<BitCastInst>(&I)) {
    Value *Op = Cast->getOperand(0);
    if (Op->getType()->isPointerTy() && !isa<ConstantPointerNull>(Op))
      Direct.addModRef(Op, ModRefInfo::Ref);
  } else if (auto *X = dyn_cast<AtomicCmpXchgInst>(&I)) {
    Direct.addModRef(X->getPointerOperand(), ModRefInfo::ModRef);
  } else if (auto *RMW = dyn_cast<AtomicRMWInst>(&I)) {
    Direct.addModRef(RMW->getPointerOperand(), ModRefInfo::Mod);
  } else if (I.getType()->isPointerTy()) {
    Direct.addModRef(&I, ModRefInfo::Mod);
  } else if (auto *CB = dyn_cast<CallBase>(&I)) {
    for (Value *Arg : CB->args())
      if (Arg->getType()->isPointerTy() && !isa<ConstantPointerNull>(Arg))
        Direct.addModRef(Arg, ModRefInfo::Ref);
  }
}

// Turns each recorded pointer into the objects it may point to and ors the access into the record.
// A store through a pointer whose set holds @g and whose result has bit 2 adds @g as Mod and sets
// WritesListed and WritesNonLocal, 2 + 8 = 10.
void ZemyxModRefImpl::expandModRefSets(FunctionRecord &R, ModRefMap &Direct) {
  std::vector<Value *> Pointees;
  for (const auto &[V, Info] : Direct) {
    Pointees.clear();
    const int Set = Result->getPointsToSet(V, Pointees);
    // One such pointer settles the whole record: setAll discards what earlier pointers added, and
    // later ones could add nothing.
    if (Set & 4) {
      R.setAll();
      return;
    }
    if (Set & 2) {
      // A non-local bit is set only while the matching "all" bit is clear, because "all" already
      // covers it. mergeModRefSets keeps the same rule.
      if (isModSet(Info) && !R.hasAny(Flag::WritesAll))
        R.Flags |= Flag::WritesNonLocal;
      if (isRefSet(Info) && !R.hasAny(Flag::ReadsAll))
        R.Flags |= Flag::ReadsNonLocal;
    }
    for (Value *P : Pointees) {
      if (isModSet(Info) && !R.hasAny(Flag::WritesAll)) {
        R.Locations.addModRef(P, ModRefInfo::Mod);
        R.Flags |= Flag::WritesListed;
      }
      if (isRefSet(Info) && !R.hasAny(Flag::ReadsAll)) {
        R.Locations.addModRef(P, ModRefInfo::Ref);
        R.Flags |= Flag::ReadsListed;
      }
    }
  }
}

void ZemyxModRefImpl::collectFunction(Function *F) {
  if (F->isDeclaration())
    return;
  // Comes before the exact-definition test, so a matching forwarder is recognised even if its
  // definition is replaceable. It gets no record; its calls are answered from the library model.
  if (isDefinedLibFunc(F, GetTLI(*F))) {
    DefinedLibFuncs.insert(F);
    return;
  }
  if (!hasExactDefinitionForModRef(*F))
    return;
  FunctionRecord &R = FunctionRecords[F];
  R.Func = F;
  // The record is kept even when nothing can be collected, because callers must inherit its "all"
  // bits in propagate.
  if (!isResolvable(F)) {
    R.setAll();
    return;
  }
  ModRefMap Direct;
  for (Instruction &I : instructions(*F))
    collectInstruction(I, Direct);
  expandModRefSets(R, Direct);
  // Stack slots, arguments and other non-globals are dropped, since queries look up global values
  // alone. The flags stay: a function that only stores to its own stack slot keeps WritesListed
  // with an empty map, and getModRefInfo still answers NoModRef because no non-local bit is set.
  for (auto &Entry : R.Locations)
    if (!isa<GlobalValue>(Entry.first))
      Entry.second = ModRefInfo::NoModRef;
  R.Locations.removeNoMod();
}

//===----------------------------------------------------------------------===//
// Propagation.
//===----------------------------------------------------------------------===//

bool ZemyxModRefImpl::mergeModRefSets(FunctionRecord &R, const FunctionRecord &C) {
  bool Changed = false;
  ModRefInfo Mask = ModRefInfo::ModRef;
  if (C.hasAny(Flag::WritesAll)) {
    if (!R.hasAny(Flag::WritesAll)) {
      R.Flags = (R.Flags | Flag::WritesAll) & ~Flag::WritesNonLocal;
      // With both "all" bits set, no listed entry can narrow an answer, so the map is emptied
      // instead of filtered.
      if (R.hasAny(Flag::ReadsAll))
        R.Locations.clear();
      else {
        R.Locations.restrictAll(ModRefInfo::Ref);
        R.Locations.removeNoMod();
      }
      Changed = true;
    }
    Mask = ModRefInfo::Ref;
  }
  if (C.hasAny(Flag::ReadsAll)) {
    if (!R.hasAny(Flag::ReadsAll)) {
      R.Flags = (R.Flags | Flag::ReadsAll) & ~Flag::ReadsNonLocal;
      if (R.hasAny(Flag::WritesAll))
        R.Locations.clear();
      else {
        R.Locations.restrictAll(ModRefInfo::Mod);
        R.Locations.removeNoMod();
      }
      Changed = true;
    }
    // R now has both "all" bits, and nothing in C's flags or locations can add to that.
    if (C.hasAny(Flag::WritesAll))
      return Changed;
    Mask &= ModRefInfo::Mod;
  }
  if (C.hasAny(Flag::WritesNonLocal) && !R.hasAny(Flag::WritesNonLocal)) {
    Changed = true;
    if (!R.hasAny(Flag::WritesAll))
      R.Flags |= Flag::WritesNonLocal;
  }
  if (C.hasAny(Flag::ReadsNonLocal) && !R.hasAny(Flag::ReadsNonLocal)) {
    Changed = true;
    if (!R.hasAny(Flag::ReadsAll))
      R.Flags |= Flag::ReadsNonLocal;
  }
  for (const auto &[V, Info] : C.Locations) {
    // An effect is copied only in directions that neither side covers with an "all" bit. A ModRef
    // entry merged into a record with WritesAll arrives as Ref.
    ModRefInfo D = Info & Mask;
    if (R.hasAny(Flag::WritesAll))
      D &= ModRefInfo::Ref;
    if (R.hasAny(Flag::ReadsAll))
      D &= ModRefInfo::Mod;
    if (D == ModRefInfo::NoModRef)
      continue;
    Changed |= R.Locations.addModRef(V, D);
    if (isRefSet(D))
      R.Flags |= Flag::ReadsListed;
    if (isModSet(D))
      R.Flags |= Flag::WritesListed;
  }
  return Changed;
}

bool ZemyxModRefImpl::isVisibleOutside(const GlobalValue *G) const {
  switch (G->getLinkage()) {
  case GlobalValue::ExternalLinkage:
  case GlobalValue::WeakAnyLinkage:
  case GlobalValue::WeakODRLinkage:
  case GlobalValue::AppendingLinkage:
  case GlobalValue::ExternalWeakLinkage:
  case GlobalValue::CommonLinkage:
    return true;
  case GlobalValue::InternalLinkage:
  case GlobalValue::PrivateLinkage: {
    // A static whose address left through a return or an outside pointer
    // can be written by code the analysis does not see.
    const auto *Var = dyn_cast<GlobalVariable>(G);
    // A local symbol that is not a variable counts as visible; a local variable does so unless the
    // points-to result shows that it does not escape.
    return !Var || !Result->isNonEscapingGlobal(Var);
  }
  default:
    return false;
  }
}

// Needs the merged locations, so it runs after all walks are done. A record that writes an
// external @g also gets WritesNonLocal, which lets queries about other visible, unlisted globals
// see a possible write. Only flags change, so iterating over the map stays valid.
void ZemyxModRefImpl::applyNonLocalLocClosure(FunctionRecord &R) {
  for (const auto &[V, Info] : R.Locations) {
    const auto *G = dyn_cast<GlobalValue>(V);
    if (!G || !(G->hasExternalLinkage() || (G->hasLocalLinkage() && isVisibleOutside(G))))
      continue;
    if (isModSet(Info) && !R.hasAny(Flag::WritesAll))
      R.Flags |= Flag::WritesNonLocal;
    if (isRefSet(Info) && !R.hasAny(Flag::ReadsAll))
      R.Flags |= Flag::ReadsNonLocal;
  }
}

// Completes the records using the call graph. scc_iterator yields callees before callers, so
// outside a cycle one merge per callee is enough: the callee's record is already final. Cycles
// need the repeated merging at the end of the walk. All functions must have gone through
// collectFunction first, since no records are created here.
void ZemyxModRefImpl::propagate(Module &M) {
  CallGraph CG(M);
  DenseSet<const CallGraphNode *> Walked;
  const auto walkFrom = [&](CallGraphNode *Root) {
    for (auto SCC = scc_begin(Root); !SCC.isAtEnd(); ++SCC) {
      const std::vector<CallGraphNode *> &Nodes = *SCC;
      // Members of a component are inserted together, so testing one of them shows whether an
      // earlier walk has handled the component.
      if (!Walked.insert(Nodes.front()).second)
        continue;
      for (CallGraphNode *N : Nodes)
        Walked.insert(N);
      SmallVector<FunctionRecord *, 8> Records;
      bool AllHaveRecords = true;
      for (CallGraphNode *N : Nodes) {
        Function *F = N->getFunction();
        auto It = F ? FunctionRecords.find(F) : FunctionRecords.end();
        if (It == FunctionRecords.end()) {
          // Nodes without a function are the graph's own external nodes and are ignored. A real
          // function without a record makes the component's effects unknown.
          AllHaveRecords &= !F;
          continue;
        }
        FunctionRecord &R = It->second;
        Records.push_back(&R);
        for (const CallGraphNode::CallRecord &Edge : *N) {
          Function *Callee = Edge.second->getFunction();
          if (!Callee)
            continue;
          auto CalleeIt = FunctionRecords.find(Callee);
          // A direct self-call adds nothing to its own record. A callee without a record is passed
          // over; isResolvable has already given callers of inexact definitions the "all" bits.
          if (CalleeIt == FunctionRecords.end() || &CalleeIt->second == &R)
            continue;
          // Within a cycle the callee may still be incomplete at this point, and the loop below
          // catches up. MergedFrom is filled even when the merge changes nothing, because a later
          // change to the callee could invalidate this record all the same.
          mergeModRefSets(R, CalleeIt->second);
          if (!is_contained(R.MergedFrom, Callee))
            R.MergedFrom.push_back(Callee);
        }
      }
      if (Nodes.size() < 2)
        continue;
      // In a cycle each function can reach the others, so each record depends on all of them,
      // including those it does not call directly.
      for (FunctionRecord *R : Records)
        for (FunctionRecord *Other : Records)
          if (Other != R && !is_contained(R->MergedFrom, Other->Func))
            R->MergedFrom.push_back(Other->Func);
      // The cycle runs through a function whose effects are not known, so its members fall back to
      // "all"; merging among them would miss that function's accesses.
      if (!AllHaveRecords) {
        for (FunctionRecord *R : Records)
          if (!R->hasAny(Flag::ReadsAll) && !R->hasAny(Flag::WritesAll))
            R->setAll();
        continue;
      }
      // Merges neighbours in both directions until a full pass changes nothing, which leaves the
      // members with equal effects. With sets {a}, {b}, {c}, the first pass gives {a,b}, {a,b,c},
      // {a,b,c}; the second brings c to the first record and the third finds no change.
      for (bool Changed = true; Changed;) {
        Changed = false;
        // Written as I + 1 < size so that an empty list ends the loop; size - 1 would wrap around
        // to a huge unsigned value.
        for (size_t I = 0; I + 1 < Records.size(); ++I) {
          Changed |= mergeModRefSets(*Records[I], *Records[I + 1]);
          Changed |= mergeModRefSets(*Records[I + 1], *Records[I]);
        }
      }
    }
  };
  walkFrom(CG.getExternalCallingNode());
  // Functions nothing outside calls (dead internal ones) are walked too, so
  // that no record stays without its callees' sets.
  for (Function &F : M)
    if (FunctionRecords.count(&F) && !Walked.contains(CG[&F]))
      walkFrom(CG[&F]);
  for (auto &Entry : FunctionRecords)
    applyNonLocalLocClosure(Entry.second);
}

// Must run after propagate, because merging adds locations that need watching. Watched gives each
// value one handle even when many records list it, and the deque does not move existing handles as
// it grows.
void ZemyxModRefImpl::registerHandlers() {
  DenseSet<Value *> Watched;
  const auto watch = [&](Value *V) {
    if (Watched.insert(V).second)
      DeletionHandles.emplace_back(V, *this);
  };
  for (auto &Entry : FunctionRecords) {
    watch(Entry.first);
    for (const auto &Location : Entry.second.Locations)
      watch(Location.first);
  }
  for (const Function *F : DefinedLibFuncs)
    watch(const_cast<Function *>(F));
}

void ZemyxModRefImpl::DeletionCallbackHandle::deleted() {
  // The value is read before the handle is cleared, since valueDeleted still needs it as a key.
  Value *V = getValPtr();
  setValPtr(nullptr);
  Owner->valueDeleted(V);
}

// Records are keyed by address, and a new value could be created at the freed address and inherit
// the old entry. A deleted function loses its own record and also its place in the other records'
// locations.
void ZemyxModRefImpl::valueDeleted(Value *V) {
  if (auto *F = dyn_cast<Function>(V)) {
    FunctionRecords.erase(F);
    DefinedLibFuncs.erase(F);
  }
  if (isa<GlobalValue>(V))
    for (auto &Entry : FunctionRecords)
      Entry.second.Locations.erase(V);
}

//===----------------------------------------------------------------------===//
// Queries.
//===----------------------------------------------------------------------===//

const FunctionRecord *ZemyxModRefImpl::getFunctionInfo(const Function *F) const {
  auto It = FunctionRecords.find(const_cast<Function *>(F));
  return It == FunctionRecords.end() ? nullptr : &It->second;
}

// Checks a record on demand and caches the outcome; a record found outdated stays so. MergedFrom
// holds direct callees, and for cycles the other members, so the check follows it transitively: if
// main merged f and f merged g, a change to g also makes main's record outdated. Seen stops the
// walk from circling in recursive code.
bool ZemyxModRefImpl::isCurrent(FunctionRecord &R) {
  const AndersensFunctionStates &States = *Result->functionStates();
  // Functions only ever become stale, so a record found current stays so
  // until the stale set grows.
  if (!R.Current || R.CheckedAtStaleCount == States.Stale.size())
    return R.Current;
  R.CheckedAtStaleCount = States.Stale.size();
  SmallVector<const Function *, 16> Work{R.Func};
  SmallPtrSet<const Function *, 16> Seen{R.Func};
  while (!Work.empty()) {
    const Function *F = Work.pop_back_val();
    if (!States.isTrusted(F))
      return R.Current = false;
    if (const FunctionRecord *Callee = getFunctionInfo(F))
      for (const Function *Next : Callee->MergedFrom)
        if (Seen.insert(Next).second)
          Work.push_back(Next);
  }
  return true;
}

// Returns the index from which pointer arguments are only read, or the argument count when that
// cannot be shown. For sprintf(buf, "%s", s) it is 1: buf may be written, the format and s are
// only read. If the text is unknown or holds a %n, no argument is exempt.
unsigned ZemyxModRefImpl::findFormatCheckReadOnlyStart(const CallBase *CB, LibFunc LF) const {
  const unsigned N = CB->arg_size();
  unsigned K = N;
  for (const FormatPosition &P : FormatPositions)
    if (P.Func == LF)
      K = P.Index;
  if (K >= N)
    return N;
  const auto *G = dyn_cast<GlobalVariable>(getUnderlyingObject(CB->getArgOperand(K), 6));
  // The text can be relied on only if the variable is constant and this initialiser is the one
  // used at run time.
  if (!G || !hasExactDefinitionForModRef(*G) || !G->isConstant() || !G->hasInitializer())
    return N;
  const auto *Text = dyn_cast<ConstantDataArray>(G->getInitializer());
  if (!Text || !Text->getElementType()->isIntegerTy(8) || !Text->isCString())
    return N;
  return andersens::formatMayWrite(Text->getAsCString()) ? N : K;
}

// Combines two routes to the location: memory the function reaches by itself, which matters only
// if the location may escape, and memory behind its pointer arguments. For fprintf(f, "%s", s), an
// alias with s gives Ref, while an alias with f gives ModRef unless the callee or that parameter
// is marked read-only.
ModRefInfo ZemyxModRefImpl::getLibFuncModRefInfo(LibFunc LF, const CallBase *CB,
                                                 const Function &Callee,
                                                 const MemoryLocation &Loc,
                                                 AAQueryInfo &AAQI) {
  const unsigned Attrs = andersens::getLibFuncModelAttrs(LF, GetTLI(*const_cast<Function *>(CB->getFunction())));
  if (Callee.doesNotAccessMemory())
    return ModRefInfo::NoModRef;
  // A known function that touches nothing visible has 1 here, not 0, and falls through to
  // NoModRef.
  if (Attrs == 0)
    return ModRefInfo::ModRef;
  ModRefInfo Answer = ModRefInfo::NoModRef;
  if (Result->mayEscape(Loc)) {
    const bool Reads = Attrs & ReadsNonLocalMemory;
    const bool Writes = Attrs & WritesNonLocalMemory;
    if (Reads && Writes)
      return ModRefInfo::ModRef;
    if (Reads)
      Answer = ModRefInfo::Ref;
    else if (Writes)
      Answer = ModRefInfo::Mod;
  }
  const unsigned ReadOnlyStart =
      (Attrs & FormattedOutput) ? findFormatCheckReadOnlyStart(CB, LF) : CB->arg_size();
  if (!(Attrs & ThroughArguments))
    return Answer;
  for (unsigned I = 0, E = CB->arg_size(); I != E; ++I) {
    const Value *Arg = CB->getArgOperand(I);
    if (!Arg->getType()->isPointerTy())
      continue;
    // The callee may step to any offset from the pointer it receives, so the comparison covers the
    // whole underlying object, before and after the pointer.
    const MemoryLocation ArgLoc =
        MemoryLocation::getBeforeOrAfter(getUnderlyingObject(Arg, 6));
    if (Result->alias(Loc, ArgLoc, AAQI, nullptr) == AliasResult::NoAlias)
      continue;
    Answer |= ModRefInfo::Ref;
    if (I >= ReadOnlyStart || Callee.onlyReadsMemory())
      continue;
    // Variadic arguments have no parameter to carry a ReadOnly attribute, so they count as
    // written; this covers the destinations of scanf. ModRef cannot grow further, so the remaining
    // arguments need no check.
    if (I >= Callee.arg_size() || !Callee.hasParamAttribute(I, Attribute::ReadOnly))
      return ModRefInfo::ModRef;
  }
  return Answer;
}

// Tries the library model first, for declarations and recognised forwarders, and then the callee's
// record. Indirect calls and locations without a pointer are answered ModRef.
ModRefInfo ZemyxModRefImpl::getModRefInfo(const CallBase *CB, const MemoryLocation &Loc,
                                          AAQueryInfo &AAQI) {
  const Value *Obj = Loc.Ptr ? getUnderlyingObject(Loc.Ptr, 6) : nullptr;
  Function *F = CB->getCalledFunction();
  if (!F || !Obj)
    return ModRefInfo::ModRef;
  const TargetLibraryInfo &TLI = GetTLI(*const_cast<Function *>(CB->getFunction()));
  LibFunc LF;
  if (F->isDeclaration() && TLI.getLibFunc(*F, LF) && TLI.has(LF))
    return getLibFuncModRefInfo(LF, CB, *F, Loc, AAQI);
  if (DefinedLibFuncs.contains(F) && TLI.getLibFunc(F->getName(), LF))
    return getLibFuncModRefInfo(LF, CB, *F, Loc, AAQI);

  auto It = FunctionRecords.find(F);
  if (It == FunctionRecords.end())
    return ModRefInfo::ModRef;
  FunctionRecord &R = It->second;
  const auto *G = dyn_cast<GlobalValue>(Obj);
  if (R.hasAny(Flag::ReadsAll | Flag::WritesAll) || !G || !isCurrent(R))
    return ModRefInfo::ModRef;
  if (std::optional<ModRefInfo> Listed = R.Locations.lookup(G))
    return *Listed;
  // An unlisted global can only be touched through non-local memory, so a static that does not
  // escape is left alone even by a function with non-local accesses.
  if (!R.hasAny(Flag::ReadsNonLocal | Flag::WritesNonLocal) || !isVisibleOutside(G))
    return ModRefInfo::NoModRef;
  ModRefInfo Answer = ModRefInfo::NoModRef;
  // Listed bits count as well here. A record with ReadsListed and WritesNonLocal answers ModRef
  // for a visible global it does not list.
  if (R.hasAny(Flag::ReadsListed | Flag::ReadsNonLocal))
    Answer |= ModRefInfo::Ref;
  if (R.hasAny(Flag::WritesListed | Flag::WritesNonLocal))
    Answer |= ModRefInfo::Mod;
  return Answer;
}
