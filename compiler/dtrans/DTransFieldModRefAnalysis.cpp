//===- DTransFieldModRefAnalysis.cpp - Provable field accessors -----------===//

#include "DTransFieldModRefAnalysis.h"

#include "DTransCommon.h"
#include "DTransSafetyAnalyzer.h"
#include "DTransSafetyData.h"
#include "DTransTypes.h"
#include "DTransWholeProgramAnswers.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/AbstractCallSite.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <string>

using namespace llvm;
using namespace llvm::dtransOP;

// Read in one place, examineBrokerCall, where it prints to stderr each function added to Unknown
// because the broker call's callback description does not account for it. It changes no result.
static cl::opt<bool> FieldModRefDebugEscapes(
    "dtrans-fieldmodref-debug-escapes", cl::init(false), cl::Hidden,
    cl::desc("Report the functions the field mod/ref analyzer treats as address-taken"));

// The pass manager tells analyses apart by the address of their key, so the two analyses are
// cached separately although both fill the same holder.
AnalysisKey DTransFieldModRefAnalysis::Key;
AnalysisKey DTransFieldModRefOPAnalysis::Key;

namespace {

using dtrans::FieldInfo;
using dtrans::StructInfo;
using FieldKey = std::pair<StructType *, uint64_t>;

// A field's mod/ref state starts at 0, not yet classified.
constexpr uint32_t Analysed = 1;
// Bottom is final: no step here moves a field out of it, and populateResults gives such a field no
// entry.
constexpr uint32_t Bottom = 2;

/// Conditions that make every field of a structure unprovable.
constexpr dtrans::SafetyData DisqualifyingMask = 0x80000362afafb6cfULL;
/// The same when a field access may run into its neighbours, which makes
/// the address of one field the address of all of them.
constexpr dtrans::SafetyData DisqualifyingMaskOutOfBounds = 0x80001b62afafb7cfULL;

// The two masks differ in exactly these three bits. While subscripts stay inside their arrays, an
// escaping field address condemns that one field, through the per-field tests of
// qualifyStructures, and not the whole structure. The assertions stop the build if the literals
// and the named bits drift apart.
static_assert((DisqualifyingMask &
               (dtrans::FieldAddressStored | dtrans::FieldAddressPassed |
                dtrans::FieldAddressReturned)) == 0);
static_assert(DisqualifyingMaskOutOfBounds ==
              (DisqualifyingMask | dtrans::FieldAddressStored | dtrans::FieldAddressPassed |
               dtrans::FieldAddressReturned));

/// What the analyzer asks of the safety result, so that the analyzer does
/// not depend on the result's other tables.
class DTransSafetyInfoAdapter {
public:
  // Only a reference is kept, so copies of the adapter are cheap and the safety result must
  // outlive them all.
  explicit DTransSafetyInfoAdapter(DTransSafetyInfo &Info) : Info(Info) {}

  /// The LLVM type and field a byte-offset GEP addresses; (null, 0) when
  /// none.
  std::pair<Type *, uint64_t> getByteFlattenedGEPElement(GEPOperator *GEP) const {
    // The null test comes before getLLVMType because an address that maps to no known element has
    // no type to ask.
    auto [Ty, Field] = Info.getByteFlattenedGEPElement(GEP);
    if (!Ty)
      return {nullptr, 0};
    return {Ty->getLLVMType(), Field};
  }
  std::optional<FieldKey> getStructField(GEPOperator *GEP) const {
    return Info.getStructField(GEP);
  }
  StructInfo *getStructInfo(StructType *ST) const { return Info.getStructInfo(ST); }
  const dtrans::CallInfo *getCallInfo(const Instruction *I) const {
    return Info.getCallInfoManager().getCallInfo(I);
  }
  // May be null; collectReach then walks the instructions instead.
  const DTransSafetyInfo::VisitedCallList *visitedCalls(const Module &M) const {
    return Info.visitedCalls(M);
  }
  // Type infos that are not structures are skipped. The callback order is that of typeInfos, which
  // also becomes the order of Structures.
  template <typename Fn> void forEachStructInfo(Fn F) const {
    for (auto &Entry : Info.typeInfos())
      if (auto *SI = dyn_cast<StructInfo>(Entry.second.get()))
        F(*SI);
  }

private:
  DTransSafetyInfo &Info;
};

/// The function a call names directly, of the call's own type.
Function *directCallee(const CallBase &Call) {
  // A call whose type differs from the function's gives null, because its argument numbers could
  // not be matched reliably to the function's parameters.
  auto *F = dyn_cast<Function>(Call.getCalledOperand());
  return F && F->getFunctionType() == Call.getFunctionType() ? F : nullptr;
}

/// Every use of A is as the called operand of a call.
bool onlyCalledThrough(const Argument &A) {
  // True as well for a parameter with no uses. Passing the parameter on to another call, even a
  // recursive one, makes it false, since that use is an argument and not the callee.
  return all_of(A.uses(), [](const Use &U) {
    auto *Call = dyn_cast<CallBase>(U.getUser());
    return Call && Call->isCallee(&U);
  });
}

/// V, or the operand of V when V is a cast constant expression.
Value *stripCastExpr(Value *V) {
  // Removes one cast only. That suffices for address-taken functions: classifyAddressTaken already
  // puts a function used through two nested casts into Unknown.
  if (auto *CE = dyn_cast<ConstantExpr>(V); CE && CE->isCast())
    return CE->getOperand(0);
  return V;
}

// The name test comes first because a literal structure may not be asked for its name.
std::string structName(StructType *ST) {
  return ST->hasName() ? ST->getName().str() : std::string("(literal)");
}

// Finds the fields for which every reading and writing function can be listed. initialize discards
// structures and fields that the safety result or unknown callers spoil, analyzeFunction follows
// each remaining field's address and the pointers kept in it, and populateResults copies the
// surviving fields' accessors to the holder. The verdict lives in each FieldInfo's mod/ref state,
// inside the safety result. Nothing here resets the member sets, so one object serves one run.
template <typename InfoT> class DTransModRefAnalyzerImpl {
public:
  explicit DTransModRefAnalyzerImpl(InfoT Info) : Info(Info) {}

  bool runAnalysis(Module &M, bool WholeProgramSafe, FieldModRefResult &Holder,
                   FieldModRefRunReport *Report);

private:
  void initialize(Module &M, FieldModRefResult &Holder);
  void classifyAddressTaken(Module &M, FieldModRefResult &Holder);
  void examineBrokerCall(CallBase &Call, FieldModRefResult &Holder);
  void collectReach(Module &M, const FieldModRefResult &Holder);
  void qualifyStructures();
  void analyzeFunction(Function &F);
  bool analyzeFieldForEscapes(GetElementPtrInst *GEP, StructType *ST, uint64_t Field,
                              FieldInfo &FI);
  void gatherValueAliases(Value *V, bool ThroughIntegers, SmallPtrSetImpl<Value *> &Aliases);
  bool checkAllValuesUsingIndirectAddress(StructType *ST, uint64_t Field, Value *Loaded);
  bool checkStoredValueSafe(StructType *ST, uint64_t Field, StoreInst *Store, Value *Stored);
  Value *traceToAllocation(Value *V, SmallVectorImpl<Value *> &Chain);
  void addIndirectReader(StructType *ST, uint64_t Field, Function *F) {
    IndirectReaders[{ST, Field}].insert(F);
  }
  void addIndirectWriter(StructType *ST, uint64_t Field, Function *F) {
    IndirectWriters[{ST, Field}].insert(F);
  }
  void setAllFieldsToBottom(StructInfo *SI);
  void populateResults(FieldModRefResult &Holder);
  void report(FieldModRefRunReport &R) const;

  bool isAllocation(const Value *V) const {
    auto *I = dyn_cast<Instruction>(V);
    const dtrans::CallInfo *CI = I ? Info.getCallInfo(I) : nullptr;
    return CI && CI->getCallInfoKind() == dtrans::CallInfo::AllocCall;
  }
  bool isDeallocation(const Instruction *I) const {
    const dtrans::CallInfo *CI = Info.getCallInfo(I);
    return CI && CI->getCallInfoKind() == dtrans::CallInfo::FreeCall;
  }

  InfoT Info;
  // Structures that had at least one field above Bottom when they were qualified. None is removed
  // later, even if all its fields fall, so users must still test each field's own state.
  SmallPtrSet<StructType *, 8> Candidates;
  // Functions that touch the memory a field points to, rather than the field itself. Records may
  // be left behind for a field that later falls to Bottom; populateResults drops them because the
  // field has no entry.
  DenseMap<FieldKey, SmallPtrSet<Function *, 2>> IndirectReaders;
  DenseMap<FieldKey, SmallPtrSet<Function *, 2>> IndirectWriters;
  /// Functions whose address escapes to uses the analyzer cannot follow.
  SetVector<Function *> Unknown;
  /// Those and everything they can call.
  SetVector<Function *> Reach;
  // The vector keeps the order of discovery and the set keeps out repeats: a call that passes two
  // functions to one broker is met once for each of them.
  SmallVector<CallBase *, 8> BrokerCalls;
  SmallPtrSet<CallBase *, 8> BrokerCallSet;
  bool OutOfBoundsOK = getLangRuleOutOfBoundsOK();
  // Holds the disqualified structures too, so that the report can show their fields as bottom.
  std::vector<std::pair<StructInfo *, StructType *>> Structures;
};

// Returns true only when the holder was populated. With no candidate left it returns false, yet
// the parameter callees found on the way stay in the holder.
template <typename InfoT>
bool DTransModRefAnalyzerImpl<InfoT>::runAnalysis(Module &M, bool WholeProgramSafe,
                                                   FieldModRefResult &Holder,
                                                   FieldModRefRunReport *Report) {
  // Code outside the module could read or write any field unseen, so no list of accessors would be
  // complete.
  if (!WholeProgramSafe) {
    if (Report)
      Report->Outcome = "not whole-program safe";
    return false;
  }
  initialize(M, Holder);
  if (Candidates.empty()) {
    if (Report) {
      Report->Outcome = "no candidate structure";
      report(*Report);
    }
    return false;
  }
  for (Function &F : M)
    analyzeFunction(F);
  populateResults(Holder);
  if (Report) {
    Report->Outcome = "populated";
    report(*Report);
  }
  return true;
}

template <typename InfoT>
void DTransModRefAnalyzerImpl<InfoT>::initialize(Module &M, FieldModRefResult &Holder) {
  // The order matters. This step collects the broker calls, examining them can add to Unknown,
  // collectReach closes Unknown over calls using the parameter callees both steps recorded, and
  // qualifyStructures tests accessors against the finished Reach.
  classifyAddressTaken(M, Holder);
  for (CallBase *Call : BrokerCalls)
    examineBrokerCall(*Call, Holder);
  collectReach(M, Holder);
  qualifyStructures();
}

template <typename InfoT>
void DTransModRefAnalyzerImpl<InfoT>::classifyAddressTaken(Module &M, FieldModRefResult &Holder) {
  // One use of F that the analyzer can follow: a call of F, or F passed to
  // a broker, or to a parameter the receiver does not capture and only
  // calls through.
  auto UseIsKnown = [&](Function &F, const Use &Original) {
    const Use *U = &Original;
    if (auto *Call = dyn_cast<CallBase>(U->getUser()); Call && Call->isCallee(U))
      return true;
    // The cast must have a single use because only its first use is examined below; with two, the
    // other would go unnoticed. A call through the cast is treated as unknown, unlike a direct
    // call of F.
    if (auto *CE = dyn_cast<ConstantExpr>(U->getUser())) {
      if (!CE->isCast() || !CE->hasOneUse())
        return false;
      U = &*CE->use_begin();
      if (auto *Call = dyn_cast<CallBase>(U->getUser()); Call && Call->isCallee(U))
        return false;
    }
    auto *Call = dyn_cast<CallBase>(U->getUser());
    // Rejects uses outside the argument list, such as a store of the address or an operand bundle.
    if (!Call || !Call->isArgOperand(U))
      return false;
    Function *Receiver = directCallee(*Call);
    if (!Receiver)
      return false;
    // Tested before the declaration check below, which would reject a broker that is only
    // declared. The answer is provisional: examineBrokerCall may still put the function into
    // Unknown.
    if (Receiver->hasMetadata(LLVMContext::MD_callback)) {
      if (BrokerCallSet.insert(Call).second)
        BrokerCalls.push_back(Call);
      return true;
    }
    // A declaration's parameters have no uses to look at: code outside
    // the module may keep or call F in any way.
    unsigned ArgNo = Call->getArgOperandNo(U);
    // An argument number past the last parameter belongs to a variadic call and has no parameter
    // to inspect.
    if (Receiver->isDeclaration() || ArgNo >= Receiver->arg_size())
      return false;
    Argument *Param = Receiver->getArg(ArgNo);
    if (!Param->hasNoCaptureAttr() || !onlyCalledThrough(*Param))
      return false;
    // Remembered so that, if Receiver is reachable from an unknown place, collectReach also
    // reaches F, which Receiver calls through a parameter and not by name.
    Holder.addFunctionParamBasedCallee(Receiver, &F);
    return true;
  };
  for (Function &F : M) {
    // One use that cannot be followed settles the matter, so the search stops there; F then
    // belongs to Unknown whatever its other uses are.
    if (!F.hasAddressTaken())
      continue;
    for (const Use &U : F.uses()) {
      if (!UseIsKnown(F, U)) {
        Unknown.insert(&F);
        break;
      }
    }
  }
}

// Checks a broker call against its callback description. Take a call with arguments (n, f, g)
// whose description says argument 1 is called with argument 2: Seen becomes {false, true, true}, f
// stays known, and g is judged by how f uses its parameter 0. Had the description been unusable,
// both f and g would go into Unknown.
template <typename InfoT>
void DTransModRefAnalyzerImpl<InfoT>::examineBrokerCall(CallBase &Call, FieldModRefResult &Holder) {
  SmallVector<bool, 8> Seen(Call.arg_size(), false);
  bool AllKnown = true;
  SmallVector<const Use *, 4> CallbackUses;
  AbstractCallSite::getCallbackUses(Call, CallbackUses);
  for (const Use *CU : CallbackUses) {
    AbstractCallSite ACS(CU);
    if (!ACS || !ACS.isCallbackCall()) {
      AllKnown = false;
      break;
    }
    int CalleeNo = ACS.getCallArgOperandNoForCallee();
    if (CalleeNo < 0 || unsigned(CalleeNo) >= Call.arg_size()) {
      AllKnown = false;
      break;
    }
    // The callback may be a loaded pointer or a parameter; with no function body to name, the
    // whole call counts as not understood.
    auto *Callback = dyn_cast<Function>(Call.getArgOperand(CalleeNo)->stripPointerCasts());
    if (!Callback) {
      AllKnown = false;
      break;
    }
    Seen[CalleeNo] = true;
    for (unsigned I = 0, E = ACS.getNumArgOperands(); I != E; ++I) {
      int K = ACS.getCallArgOperandNo(I);
      // A negative number means the callback parameter does not come from an argument of this
      // call, so there is nothing to mark.
      if (K < 0 || unsigned(K) >= Call.arg_size())
        continue;
      // Marked before the value is judged: if it is a function, the test below decides its fate,
      // and the final loop need not look at it again.
      Seen[K] = true;
      auto *Passed = dyn_cast<Function>(stripCastExpr(Call.getArgOperand(K)));
      if (!Passed)
        continue;
      // The same rule as for an ordinary receiver: the callback must have a body, must not capture
      // the parameter and must only call through it. The bound comes first because the description
      // may list more values than the callback has parameters.
      if (I < Callback->arg_size() && !Callback->isDeclaration() &&
          Callback->getArg(I)->hasNoCaptureAttr() && onlyCalledThrough(*Callback->getArg(I)))
        Holder.addFunctionParamBasedCallee(Callback, Passed);
      else
        Unknown.insert(Passed);
    }
  }
  // Arguments the description leaves out may be kept or called in any way. When AllKnown is false
  // the Seen marks are ignored too, since they may cover only part of what the broker does.
  for (unsigned J = 0, E = Call.arg_size(); J != E; ++J) {
    if (AllKnown && Seen[J])
      continue;
    if (auto *F = dyn_cast<Function>(stripCastExpr(Call.getArgOperand(J)))) {
      if (FieldModRefDebugEscapes)
        errs() << "    ArgUnknown: Marked as address-taken: " << F->getName() << "\n";
      Unknown.insert(F);
    }
  }
}

// Computes everything callable from Unknown. A function is queued only when it is first inserted
// into Reach, so recursion and shared callees end the walk rather than repeat it.
template <typename InfoT>
void DTransModRefAnalyzerImpl<InfoT>::collectReach(Module &M, const FieldModRefResult &Holder) {
  if (Unknown.empty())
    return;
  // An explicit work list: call chains may be very long.
  SmallVector<Function *, 16> Work(Unknown.begin(), Unknown.end());
  for (Function *F : Unknown)
    Reach.insert(F);
  auto Add = [&](Function *G) {
    if (G && Reach.insert(G))
      Work.push_back(G);
  };
  // The calls of each function as the safety visitor met them, when that
  // list is of this module and its functions are still the module's, in
  // the same order: reading them spares a walk over every other
  // instruction.
  const DTransSafetyInfo::VisitedCallList *Recorded = Info.visitedCalls(M);
  // Maps a defined function to its index in the recorded list. Function k's calls are
  // Calls[Begin[k]] up to, but not including, Calls[Begin[k + 1]]: with Begin = {0, 2, 5},
  // function 1 owns calls 2, 3 and 4.
  DenseMap<const Function *, unsigned> Place;
  SmallPtrSet<const Function *, 4> Brokers;
  bool SameFunctions = Recorded != nullptr;
  if (SameFunctions)
    Place.reserve(Recorded->Functions.size());
  unsigned Count = 0;
  for (Function &F : M) {
    if (F.hasMetadata(LLVMContext::MD_callback))
      Brokers.insert(&F);
    // Once false, this stays false, and the short circuit keeps a null or too short record from
    // being read.
    SameFunctions = SameFunctions && Count < Recorded->Functions.size() &&
                    Recorded->Functions[Count] == &F;
    // A declaration has no calls to read.
    if (SameFunctions && !F.isDeclaration())
      Place.try_emplace(&F, Count);
    ++Count;
  }
  // The count catches a record longer than the module: three recorded functions against two
  // present match pairwise but leave Count at 2. Clearing Place sends every function to the
  // instruction walk, since a partly matching record could hold stale calls.
  if (!SameFunctions || Count != Recorded->Functions.size())
    Place.clear();
  auto VisitCall = [&](CallBase &Call) {
    // Whatever the call's type, through casts and aliases: a callee
    // reached this way is reached all the same.
    Value *Called = Call.getCalledOperand();
    auto *Callee = dyn_cast<Function>(Called);
    if (!Callee)
      Callee = dyn_cast<Function>(Called->stripPointerCastsAndAliases());
    Add(Callee);
    // A broker calls its callback out of sight, so the callback is reached along with the broker.
    if (Callee && Brokers.contains(Callee)) {
      SmallVector<const Use *, 4> CallbackUses;
      AbstractCallSite::getCallbackUses(Call, CallbackUses);
      for (const Use *CU : CallbackUses)
        if (AbstractCallSite ACS(CU); ACS)
          Add(dyn_cast_or_null<Function>(ACS.getCalledOperand()
                                             ? ACS.getCalledOperand()->stripPointerCasts()
                                             : nullptr));
    }
  };
  while (!Work.empty()) {
    Function *F = Work.pop_back_val();
    // Declarations are not in Place; they take the other branch, where they have no instructions
    // to visit.
    if (auto It = Place.find(F); It != Place.end()) {
      for (unsigned I = Recorded->Begin[It->second], E = Recorded->Begin[It->second + 1]; I != E;
           ++I)
        VisitCall(*Recorded->Calls[I]);
    } else {
      for (Instruction &I : instructions(*F))
        if (auto *Call = dyn_cast<CallBase>(&I))
          VisitCall(*Call);
    }
    // A receiver reached from an unknown place calls what it was given.
    SmallVector<Function *, 4> Passed;
    // VisitCall cannot resolve a call through a parameter, as the called operand is an argument.
    // The functions recorded for F fill that gap.
    Holder.forEachParamCallee(F, [&](Function *G) { Passed.push_back(G); });
    for (Function *G : Passed)
      Add(G);
  }
}

// Decides which structures are worth analyzing. A structure is dropped whole when it is literal or
// meets the mask; otherwise its fields are judged one by one.
template <typename InfoT> void DTransModRefAnalyzerImpl<InfoT>::qualifyStructures() {
  const dtrans::SafetyData Mask = DTransModRefAnalyzer::getDisqualifyingConditions(OutOfBoundsOK);
  auto InReach = [&](const auto &Set) {
    return any_of(Set, [&](Function *F) { return Reach.contains(F); });
  };
  Info.forEachStructInfo([&](StructInfo &SI) {
    auto *ST = dyn_cast_or_null<StructType>(SI.getType().getLLVMType());
    if (!ST)
      return;
    Structures.emplace_back(&SI, ST);
    // Literal structures are identified by shape alone, so unrelated data of the same layout would
    // share one set of fields.
    if (ST->isLiteral() || SI.testSafetyData(Mask)) {
      setAllFieldsToBottom(&SI);
      return;
    }
    bool AnyLeft = false;
    for (FieldInfo &FI : SI.fields()) {
      Type *FieldTy = FI.getType().getLLVMType();
      DTransType *DT = FI.getDTransType();
      bool PtrToPtr = DT && DT->isPointerTy() && DT->getPointerElementType() &&
                      DT->getPointerElementType()->isPointerTy();
      // A field is given up when its type is unknown, an array or a pointer to a pointer, when its
      // address is taken or it is accessed as another type, or when a reader or writer is in Reach
      // and so can run from places that cannot be followed.
      if (!FieldTy || FieldTy->isArrayTy() || PtrToPtr || FI.isAddressTaken() ||
          FI.isMismatchedAccess() || InReach(FI.writers()) || InReach(FI.readers()))
        FI.setModRefState(Bottom);
      // The state is read back instead of reusing the test above, because an enclosing structure
      // handled earlier may already have set this field to Bottom. If the enclosing one comes
      // later, this structure stays a candidate, and the per-field state checks skip it.
      if (FI.getModRefState() != Bottom)
        AnyLeft = true;
    }
    if (AnyLeft)
      Candidates.insert(ST);
  });
}

template <typename InfoT> void DTransModRefAnalyzerImpl<InfoT>::setAllFieldsToBottom(StructInfo *SI) {
  // Nested structures by value, each once: a work list, not recursion.
  SmallVector<StructInfo *, 8> Work{SI};
  SmallPtrSet<StructInfo *, 8> Done{SI};
  while (!Work.empty()) {
    StructInfo *S = Work.pop_back_val();
    for (FieldInfo &FI : S->fields()) {
      FI.setModRefState(Bottom);
      auto *Nested = dyn_cast_or_null<StructType>(FI.getType().getLLVMType());
      // A nested literal structure is not entered here; qualifyStructures sets the fields of
      // literal structures to Bottom on its own.
      if (!Nested || Nested->isLiteral())
        continue;
      if (StructInfo *N = Info.getStructInfo(Nested); N && Done.insert(N).second)
        Work.push_back(N);
    }
  }
}

// Visits each address computation that names a field of a candidate. One escaping use is enough to
// lower the field for the whole module, whichever function it is in.
template <typename InfoT> void DTransModRefAnalyzerImpl<InfoT>::analyzeFunction(Function &F) {
  if (F.isDeclaration())
    return;
  for (Instruction &I : instructions(F)) {
    auto *GEP = dyn_cast<GetElementPtrInst>(&I);
    if (!GEP)
      continue;
    StructType *ST = nullptr;
    uint64_t Field = 0;
    // Two operands mean a base pointer and a single index, the byte-offset form, whose field must
    // be looked up in the safety result. Longer forms name the field through their indices.
    if (GEP->getNumOperands() == 2) {
      auto [Ty, Index] = Info.getByteFlattenedGEPElement(cast<GEPOperator>(GEP));
      ST = dyn_cast_or_null<StructType>(Ty);
      Field = Index;
    } else if (std::optional<FieldKey> Key = Info.getStructField(cast<GEPOperator>(GEP))) {
      std::tie(ST, Field) = *Key;
    }
    if (!ST || !Candidates.contains(ST))
      continue;
    StructInfo *SI = Info.getStructInfo(ST);
    if (!SI || Field >= SI->getNumFields())
      continue;
    FieldInfo &FI = SI->getField(Field);
    if (FI.getModRefState() == Bottom)
      continue;
    if (analyzeFieldForEscapes(GEP, ST, Field, FI))
      continue;
    FI.setModRefState(Bottom);
    // If a subscript may leave its array, the escaped address of one field can reach its
    // neighbours, so the whole structure falls, nested structures included.
    if (OutOfBoundsOK)
      setAllFieldsToBottom(SI);
  }
}

// Returns true when no use of this address lets the field's pointer, or the memory behind it, out
// of sight. A field that is not a pointer passes at once, as it has no pointed-to memory to track
// and its own address was checked in qualifyStructures.
template <typename InfoT>
bool DTransModRefAnalyzerImpl<InfoT>::analyzeFieldForEscapes(GetElementPtrInst *GEP,
                                                              StructType *ST, uint64_t Field,
                                                              FieldInfo &FI) {
  Type *FieldTy = FI.getType().getLLVMType();
  if (!FieldTy || !FieldTy->isPointerTy())
    return true;
  SmallPtrSet<Value *, 8> Aliases;
  gatherValueAliases(GEP, /*ThroughIntegers=*/false, Aliases);
  SmallPtrSet<User *, 16> Examined;
  for (Value *A : Aliases) {
    for (User *W : A->users()) {
      // A user that is itself an alias has its own users examined in turn. Examined stops a user
      // reached through two aliases from being checked twice.
      if (Aliases.contains(W) || !Examined.insert(W).second)
        continue;
      if (auto *Load = dyn_cast<LoadInst>(W)) {
        if (!checkAllValuesUsingIndirectAddress(ST, Field, Load))
          return false;
      } else if (auto *Store = dyn_cast<StoreInst>(W)) {
        // This also rejects a store of the field's address itself: the address computation is
        // neither an allocation nor a step traceToAllocation follows.
        if (!checkStoredValueSafe(ST, Field, Store, Store->getValueOperand()))
          return false;
      } else {
        return false;
      }
    }
  }
  return true;
}

// Collects V and everything derived from it, whatever the control flow; the insertion test ends
// cycles through phis. A phi or select also brings in pointers merged with V, so the callers'
// checks err on the strict side. ThroughIntegers adds the arithmetic that aligns an allocation,
// such as adding 63 to the address and masking with -64.
template <typename InfoT>
void DTransModRefAnalyzerImpl<InfoT>::gatherValueAliases(Value *V, bool ThroughIntegers,
                                                          SmallPtrSetImpl<Value *> &Aliases) {
  SmallVector<Value *, 16> Work{V};
  while (!Work.empty()) {
    Value *Cur = Work.pop_back_val();
    if (!Aliases.insert(Cur).second)
      continue;
    for (User *W : Cur->users()) {
      bool Follow = isa<BitCastInst, PHINode, SelectInst>(W) ||
                    (isa<GetElementPtrInst>(W) && W->getNumOperands() == 2);
      if (ThroughIntegers && !Follow) {
        if (isa<PtrToIntInst, IntToPtrInst>(W))
          Follow = true;
        else if (auto *BO = dyn_cast<BinaryOperator>(W))
          Follow = (BO->getOpcode() == Instruction::Add || BO->getOpcode() == Instruction::And) &&
                   isa<Constant>(BO->getOperand(1));
      }
      if (Follow)
        Work.push_back(W);
    }
  }
}

// Follows a pointer loaded from the field. Reads and writes through it are recorded against the
// field, comparisons and frees are accepted without a record, and any other use fails. A
// three-operand address computation such as index 0, field 1 is not followed as an alias, so it
// fails too.
template <typename InfoT>
bool DTransModRefAnalyzerImpl<InfoT>::checkAllValuesUsingIndirectAddress(StructType *ST,
                                                                         uint64_t Field,
                                                                         Value *Loaded) {
  SmallPtrSet<Value *, 8> Aliases;
  gatherValueAliases(Loaded, /*ThroughIntegers=*/false, Aliases);
  SmallPtrSet<User *, 16> Examined;
  for (Value *A : Aliases) {
    for (User *W : A->users()) {
      if (Aliases.contains(W) || !Examined.insert(W).second)
        continue;
      auto *I = cast<Instruction>(W);
      Function *F = I->getFunction();
      if (isa<LoadInst>(I)) {
        addIndirectReader(ST, Field, F);
      } else if (auto *Store = dyn_cast<StoreInst>(I)) {
        // The pointer itself kept somewhere: its memory escapes.
        if (Aliases.contains(Store->getValueOperand()))
          return false;
        addIndirectWriter(ST, Field, F);
      } else if (isa<ICmpInst>(I)) {
        continue;
      } else if (isa<MemSetInst>(I)) {
        addIndirectWriter(ST, Field, F);
      } else if (isa<MemTransferInst>(I)) {
        // Which side of the copy the pointer is on is not checked, so the function is recorded as
        // both writer and reader.
        addIndirectWriter(ST, Field, F);
        addIndirectReader(ST, Field, F);
      } else if (isDeallocation(I)) {
        continue;
      } else {
        return false;
      }
    }
  }
  return true;
}

// Walks back from a stored value to the allocation it came from, or returns null. For a malloc
// result converted to an integer, increased by 63, masked with -64 and converted back, Chain
// receives five values: the final cast, the mask, the addition, the first cast and the call. On
// failure Chain is only partly filled and must not be used.
template <typename InfoT>
Value *DTransModRefAnalyzerImpl<InfoT>::traceToAllocation(Value *V,
                                                           SmallVectorImpl<Value *> &Chain) {
  // Each step moves to an operand, so the walk ends; a cycle of casts
  // through phis is not followed.
  while (true) {
    if (isa<PtrToIntInst, IntToPtrInst, BitCastInst>(V)) {
      Chain.push_back(V);
      V = cast<Instruction>(V)->getOperand(0);
      continue;
    }
    if (auto *BO = dyn_cast<BinaryOperator>(V);
        BO && (BO->getOpcode() == Instruction::Add || BO->getOpcode() == Instruction::And) &&
        isa<Constant>(BO->getOperand(1))) {
      Chain.push_back(V);
      V = BO->getOperand(0);
      continue;
    }
    if (isAllocation(V)) {
      Chain.push_back(V);
      return V;
    }
    return nullptr;
  }
}

// Accepts a store to the field when the value is null or memory from a known allocation whose
// other uses do not leak it. Otherwise some pointer unknown to the analysis could reach the memory
// the field points to.
template <typename InfoT>
bool DTransModRefAnalyzerImpl<InfoT>::checkStoredValueSafe(StructType *ST, uint64_t Field,
                                                           StoreInst *Store, Value *Stored) {
  if (auto *C = dyn_cast<Constant>(Stored); C && C->isNullValue())
    return true;
  SmallVector<Value *, 4> Chain;
  if (!traceToAllocation(Stored, Chain))
    return false;
  // Aliases are gathered from each link of the chain, so a leak of the raw allocation counts as
  // much as a leak of the aligned pointer.
  SmallPtrSet<Value *, 16> Aliases;
  for (Value *V : Chain)
    gatherValueAliases(V, /*ThroughIntegers=*/true, Aliases);
  SmallPtrSet<User *, 16> Examined;
  for (Value *A : Aliases) {
    for (User *W : A->users()) {
      if (Aliases.contains(W) || !Examined.insert(W).second || W == Store)
        continue;
      auto *I = dyn_cast<Instruction>(W);
      if (!I)
        return false;
      if (auto *Other = dyn_cast<StoreInst>(I)) {
        // Storing the pointer itself is tolerated only inside the same allocation, as when an
        // aligned block keeps its raw address in front of it, and only if that slot's address has
        // no other use. A store of some other value through an alias is accepted.
        if (Aliases.contains(Other->getValueOperand())) {
          Value *Ptr = Other->getPointerOperand();
          if (!Aliases.contains(Ptr) || !Ptr->hasOneUse())
            return false;
        }
        continue;
      }
      if (isa<LoadInst, ICmpInst>(I))
        continue;
      if (isa<MemSetInst>(I)) {
        addIndirectWriter(ST, Field, I->getFunction());
        continue;
      }
      if (isa<MemTransferInst>(I)) {
        addIndirectWriter(ST, Field, I->getFunction());
        addIndirectReader(ST, Field, I->getFunction());
        continue;
      }
      // Any remaining use fails, including a call that frees the memory, which
      // checkAllValuesUsingIndirectAddress would accept.
      return false;
    }
  }
  return true;
}

template <typename InfoT>
void DTransModRefAnalyzerImpl<InfoT>::populateResults(FieldModRefResult &Holder) {
  // Runs over Structures and not over Candidates, because the order of a pointer set can change
  // from run to run.
  for (auto &[SI, ST] : Structures) {
    if (!Candidates.contains(ST))
      continue;
    for (unsigned I = 0, E = SI->getNumFields(); I != E; ++I) {
      FieldInfo &FI = SI->getField(I);
      if (FI.getModRefState() == Bottom)
        continue;
      // A field without readers or writers is still marked as analysed but gets no entry.
      FI.setModRefState(Analysed);
      for (Function *F : FI.readers())
        Holder.getOrCreateEntry(ST, I).Readers.insert(F);
      for (Function *F : FI.writers())
        Holder.getOrCreateEntry(ST, I).Writers.insert(F);
    }
  }
  // Must follow the loop above: findEntry then succeeds only for surviving fields that have a
  // direct reader or writer, and what was recorded for the others is dropped.
  for (auto &[Key, Functions] : IndirectReaders)
    if (FieldModRefCandidateInfo *Entry = Holder.findEntry(Key.first, Key.second))
      for (Function *F : Functions)
        Entry->ValueReaders.insert(F);
  for (auto &[Key, Functions] : IndirectWriters)
    if (FieldModRefCandidateInfo *Entry = Holder.findEntry(Key.first, Key.second))
      for (Function *F : Functions)
        Entry->ValueWriters.insert(F);
}

template <typename InfoT>
void DTransModRefAnalyzerImpl<InfoT>::report(FieldModRefRunReport &R) const {
  for (Function *F : Unknown)
    R.Unknown.push_back(F->getName().str());
  for (Function *F : Reach)
    R.Reach.push_back(F->getName().str());
  // Sorted so that the printed report does not depend on the order of discovery.
  llvm::sort(R.Unknown);
  llvm::sort(R.Reach);
  static const char *const StateNames[] = {"not classified", "analysed", "bottom"};
  for (auto &[SI, ST] : Structures) {
    for (unsigned I = 0, E = SI->getNumFields(); I != E; ++I) {
      uint32_t State = SI->getField(I).getModRefState();
      // The bound protects the name table from a state outside 0 to 2.
      R.Fields.push_back(structName(ST) + " field " + std::to_string(I) + ": " +
                         (State < 3 ? StateNames[State] : "?"));
    }
  }
  llvm::sort(R.Fields);
}

const char *safetyStopText(DTransSafetyInfo::StopReason Reason) {
  switch (Reason) {
  case DTransSafetyInfo::StopReason::NotRun:
    return "not run";
  case DTransSafetyInfo::StopReason::NoTypeMetadata:
    return "no type metadata";
  case DTransSafetyInfo::StopReason::NotWholeProgram:
    return "not whole-program safe";
  case DTransSafetyInfo::StopReason::LibrarySupportNotAllowed:
    return "library support not allowed everywhere";
  case DTransSafetyInfo::StopReason::UnsupportedAddressSpace:
    return "unsupported address space";
  // Asked only when the safety result is unusable, so a completed walk here means that it ended
  // without a usable answer.
  case DTransSafetyInfo::StopReason::Completed:
    return "unhandled pointer";
  }
  return "unknown";
}

} // namespace

// The wider mask applies when subscripts may leave their arrays, since a leaked field address then
// exposes the whole structure.
dtrans::SafetyData DTransModRefAnalyzer::getDisqualifyingConditions(bool OutOfBoundsOK) {
  return OutOfBoundsOK ? DisqualifyingMaskOutOfBounds : DisqualifyingMask;
}

bool DTransModRefAnalyzer::runAnalysis(Module &M, DTransSafetyInfo &Safety,
                                       const WholeProgramAnswers &WholeProgram,
                                       FieldModRefResult &Holder, FieldModRefRunReport *Report) {
  // Cleared before any early return, so a failed run never leaves the answers of a previous one.
  Holder.clear();
  if (!Safety.useDTransSafetyAnalysis()) {
    if (Report)
      Report->Outcome = std::string("safety result not usable: ") +
                        safetyStopText(Safety.getStopReason());
    return false;
  }
  DTransModRefAnalyzerImpl<DTransSafetyInfoAdapter> Impl{DTransSafetyInfoAdapter(Safety)};
  return Impl.runAnalysis(M, WholeProgram.WholeProgramSafe, Holder, Report);
}

DTransFieldModRefAnalysis::Result DTransFieldModRefAnalysis::run(Module &M,
                                                                 ModuleAnalysisManager &MAM) {
  const WholeProgramAnswers WP = DTransWholeProgramAnswersAnalysis::get(M, MAM);
  DTransSafetyInfo &Safety = MAM.getResult<DTransSafetyAnalyzer>(M);
  FieldModRefResult &Holder = MAM.getResult<DTransFieldModRefResult>(M);
  Result R;
  // The return value is not needed, as the report's outcome records why a run stopped. The answers
  // go into the shared DTransFieldModRefResult first and are then assigned to this analysis's own
  // result.
  DTransModRefAnalyzer::runAnalysis(M, Safety, WP, Holder, &R.Report);
  R.Result = Holder;
  return R;
}

// Does the same work as DTransFieldModRefAnalysis under its own key. Both fill the same holder,
// and whichever runs later clears and refills it.
DTransFieldModRefOPAnalysis::Result DTransFieldModRefOPAnalysis::run(Module &M,
                                                                     ModuleAnalysisManager &MAM) {
  FieldModRefResult &Holder = MAM.getResult<DTransFieldModRefResult>(M);
  DTransSafetyInfo &Safety = MAM.getResult<DTransSafetyAnalyzer>(M);
  const WholeProgramAnswers WP = DTransWholeProgramAnswersAnalysis::get(M, MAM);
  Result R;
  DTransModRefAnalyzer::runAnalysis(M, Safety, WP, Holder, &R.Report);
  R.Result = Holder;
  return R;
}

// Prints the outcome even when nothing was proved; the lists are then empty or hold only what the
// run had reached. The printer changes no IR, so all analyses stay valid.
PreservedAnalyses DTransFieldModRefPrinterPass::run(Module &M, ModuleAnalysisManager &MAM) {
  const auto &R = MAM.getResult<DTransFieldModRefAnalysis>(M);
  OS << "dtrans-fieldmodref: " << R.Report.Outcome << "\n";
  OS << "unknown: [" << join(R.Report.Unknown, ", ") << "]\n";
  OS << "reach: [" << join(R.Report.Reach, ", ") << "]\n";
  for (const std::string &Line : R.Report.Fields)
    OS << "  " << Line << "\n";
  R.Result.print(OS);
  return PreservedAnalyses::all();
}
