//===- WholeProgramAnalysis.cpp - Is the module the whole program? --------===//

#include "WholeProgramAnalysis.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueHandle.h"
#include "llvm/Support/CommandLine.h"

#include <algorithm>
#include <deque>
#include <list>

using namespace llvm;

// Decides whether a module holds the whole program by walking direct calls from its entry
// function, then from functions whose address reaches resolved code, and then checking the aliases
// in use. The walks fill the sets of resolved functions, valid aliases and special globals, and
// clear a shared flag when they meet a definition visible outside the module. The link's facts and
// the hidden options turn that into the final answer, and two scans of the target settings follow.
// Functions must be resolved before aliases, and value handles are attached once the sets are
// final.
bool llvm::llvm_zemyx_wp_analysis::AssumeWholeProgram = false;

// The option stores straight into the variable that the header declares, so other code can read
// the setting without access to the option object.
static cl::opt<bool, true>
    WholeProgramAssume("whole-program-assume", cl::ReallyHidden,
                       cl::location(llvm_zemyx_wp_analysis::AssumeWholeProgram),
                       cl::desc("Treat every module as a whole program"));
static cl::opt<bool> WholeProgramAssumeRead("whole-program-assume-read", cl::init(false),
                                            cl::ReallyHidden,
                                            cl::desc("Treat the whole program as read"));
static cl::opt<bool>
    WholeProgramAssumeHidden("whole-program-assume-hidden", cl::init(false), cl::ReallyHidden,
                             cl::desc("Skip the visible-definition condition"));
static cl::opt<bool> WholeProgramAssumeExecutable(
    "whole-program-assume-executable", cl::init(false), cl::ReallyHidden,
    cl::desc("Treat the link as producing an executable"));
static cl::opt<bool>
    WholeProgramAssert("whole-program-assert", cl::init(false), cl::ReallyHidden,
                       cl::desc("Fail the build when the module is not a whole program"));
// Prints nothing: it only keeps computeIsLibVHQAllowedEverywhere from leaving its loop early, and
// the answer is the same either way.
static cl::opt<bool> WholeProgramAdvancedOptTrace(
    "whole-program-advanced-opt-trace", cl::init(false), cl::ReallyHidden,
    cl::desc("Do not stop the library-support scan at the first failing function"));
// Accepted for compatibility of option strings; they print nothing.
static cl::opt<bool> WholeProgramTraceLibfuncs("whole-program-trace-libfuncs", cl::init(false),
                                               cl::ReallyHidden);
static cl::opt<bool> WholeProgramTraceVisibility("whole-program-trace-visibility",
                                                 cl::init(false), cl::ReallyHidden);
static cl::opt<bool> WholeProgramReadTrace("whole-program-read-trace", cl::init(false),
                                           cl::ReallyHidden);
static cl::opt<bool> WholeProgramTraceDemangled("whole-program-trace-demangled",
                                                cl::init(false), cl::ReallyHidden);

// The language comes from a string attribute; a function without that attribute counts as not
// Fortran.
static bool isFortranFunction(const Function &F) {
  return F.getFnAttribute("zemyx-lang").getValueAsString() == "fortran";
}

/// A body of one block: a call of `llvm.icall.branch.funnel`, then `ret void`.
static bool isBranchFunnelThunk(const Function &F) {
  if (F.isDeclaration() || !F.getReturnType()->isVoidTy() || F.size() != 1)
    return false;
  const BasicBlock &BB = F.front();
  if (BB.size() != 2)
    return false;
  const auto *Call = dyn_cast<CallInst>(&BB.front());
  const auto *Ret = dyn_cast<ReturnInst>(BB.getTerminator());
  // getIntrinsicID yields not_intrinsic for an indirect call, so the callee needs no test of its
  // own first.
  return Call && Ret && !Ret->getReturnValue() &&
         Call->getIntrinsicID() == Intrinsic::icall_branch_funnel;
}

/// One handle per member of the result's sets. A deleted value leaves its
/// set; a value whose uses were all replaced leaves it too and marks the
/// result redirected. Either way the handle goes.
class WholeProgramInfo::NamedValues {
public:
  explicit NamedValues(WholeProgramInfo &Info) : Info(&Info) {}

  // The handle needs its own list position to erase itself; std::list keeps that iterator valid
  // while other handles come and go.
  void track(Value *V) {
    Handles.emplace_front(*this, V);
    Handles.front().Self = Handles.begin();
  }

  /// The result's address, after it moved.
  WholeProgramInfo *Info;
  // Set by a replacement of uses, cleared by invalidate once a pass vouches for the result.
  bool Redirected = false;

private:
  class Handle final : public CallbackVH {
  public:
    Handle(NamedValues &Owner, Value *V) : CallbackVH(V), Owner(&Owner) {}
    std::list<Handle>::iterator Self;

    // Both callbacks end with this handle destroyed.
    void deleted() override { Owner->forget(*this); }
    void allUsesReplacedWith(Value *) override {
      // Must come before forget, which destroys this handle and its Owner member with it.
      Owner->Redirected = true;
      Owner->forget(*this);
    }

  private:
    NamedValues *Owner;
  };

  // Reads the value out first, because the erase ends the handle's life. A value sits in at most
  // one of the sets, as they hold different kinds of global.
  void forget(Handle &H) {
    Value *V = H;
    if (auto *F = dyn_cast<Function>(V))
      Info->ResolvedFunctions.remove(F);
    else if (auto *A = dyn_cast<GlobalAlias>(V))
      Info->ValidAliases.remove(A);
    else if (auto *GV = dyn_cast<GlobalVariable>(V))
      Info->SpecialGlobals.remove(GV);
    Handles.erase(H.Self);
  }

  std::list<Handle> Handles;
};

WholeProgramInfo::WholeProgramInfo(Module &M, TLIGetter GetTLI, SettingsGetter GetSettings,
                                   WholeProgramUtils WPUtils)
    : M(&M), GetTLI(std::move(GetTLI)), GetSettings(std::move(GetSettings)),
      WPUtils(std::move(WPUtils)) {}

// WholeProgramAnalysis::run returns the result by value. Named points back at the result, so a
// defaulted move would leave the handles editing the sets of the old object.
WholeProgramInfo::WholeProgramInfo(WholeProgramInfo &&Other)
    : WholeProgramSafe(Other.WholeProgramSafe), AllResolved(Other.AllResolved),
      NoVisibleDefinition(Other.NoVisibleDefinition), MainEntryFound(Other.MainEntryFound),
      LibVHQAllowedEverywhere(Other.LibVHQAllowedEverywhere),
      ResolvedFunctions(std::move(Other.ResolvedFunctions)),
      ValidAliases(std::move(Other.ValidAliases)), SpecialGlobals(std::move(Other.SpecialGlobals)),
      Named(std::move(Other.Named)), M(Other.M), GetTLI(std::move(Other.GetTLI)),
      GetSettings(std::move(Other.GetSettings)), WPUtils(std::move(Other.WPUtils)) {
  std::copy(std::begin(Other.AdvancedOptEnabled), std::end(Other.AdvancedOptEnabled),
            std::begin(AdvancedOptEnabled));
  // Null when the move happens before analyzeModule has made the handles.
  if (Named)
    Named->Info = this;
}

// Defined here, where NamedValues is complete, because unique_ptr must see the full type to delete
// it.
WholeProgramInfo::~WholeProgramInfo() = default;

// The handles come last: the scans insert into the sets freely, and a value added after this point
// would have no handle to take it out when it is deleted.
void WholeProgramInfo::analyzeModule() {
  wholeProgramAllExternsAreIntrins();
  computeIsAdvancedOptEnabled();
  computeIsLibVHQAllowedEverywhere();
  Named = std::make_unique<NamedValues>(*this);
  for (Function *F : ResolvedFunctions)
    Named->track(F);
  for (GlobalAlias *A : ValidAliases)
    Named->track(A);
  for (GlobalVariable *GV : SpecialGlobals)
    Named->track(GV);
}

bool WholeProgramInfo::invalidate(Module &, const PreservedAnalyses &PA,
                                  ModuleAnalysisManager::Invalidator &) {
  auto PAC = PA.getChecker<WholeProgramAnalysis>();
  // False only when a pass abandoned this analysis by name; leaving it off the preserved list is
  // not enough.
  if (!PAC.preservedWhenStateless())
    return true;
  // Deletions have already shrunk the sets through the handles, so without a replacement the
  // result still stands.
  if (!Named || !Named->Redirected)
    return false;
  if (PAC.preserved() || PAC.preservedSet<AllAnalysesOn<Module>>()) {
    // The pass that replaced the uses vouches for the decision.
    Named->Redirected = false;
    return false;
  }
  return true;
}

// The option is asked here as well, because the stored decision can stay false under it, for
// example when the whole program was not read.
bool WholeProgramInfo::isWholeProgramSafe() const {
  return WholeProgramSafe || llvm_zemyx_wp_analysis::AssumeWholeProgram;
}

bool WholeProgramInfo::isWholeProgramRead() const {
  return WPUtils.getWholeProgramRead() || WholeProgramAssumeRead;
}

// A mere declaration of an entry point is found too. The default utilities hold no names, so the
// answer is then null.
Function *WholeProgramInfo::getMainFunction() const {
  for (StringRef Name : WPUtils.getMainNames())
    if (Function *F = M->getFunction(Name))
      return F;
  return nullptr;
}

bool WholeProgramInfo::wholeProgramAllExternsAreIntrins() {
  // Functions go first because alias uses are judged against the resolved functions. Once a
  // function fails, the aliases are not looked at.
  AllResolved = analyzeAndResolveFunctions() && analyzeAndResolveAliases();
  // The build fails with the message in its log; the process goes on, as
  // the option may come with a build's options.
  if (WholeProgramAssert && !AllResolved)
    M->getContext().diagnose(DiagnosticInfoGeneric(
        "Whole-Program-Analysis: Did not detect whole program", DS_Error));

  const bool Assume = llvm_zemyx_wp_analysis::AssumeWholeProgram;
  if (AllResolved) {
    // Everything resolved, but a definition visible outside the module may have been met, say a
    // non-local helper that main calls. The answer then stays false unless an option waives the
    // condition.
    if (!WholeProgramAssumeHidden && !NoVisibleDefinition && !Assume)
      return false;
  } else if (!Assume) {
    return false;
  }
  // Getting this far is not enough: the link must also have read everything and be producing an
  // executable. Without the read, the field keeps its initial false.
  if (isWholeProgramRead())
    WholeProgramSafe = WPUtils.getLinkingExecutable() || WholeProgramAssumeExecutable;
  return WholeProgramSafe;
}

bool WholeProgramInfo::analyzeAndResolveFunctions() {
  MainEntryFound = false;
  Function *Main = getMainFunction();
  if (!Main)
    return false;
  MainEntryFound = true;
  // No instruction uses the members of these arrays, yet they matter: constructors and destructors
  // are run by the runtime, and the used lists keep their members alive. hasMeaningfulUse
  // therefore treats a path to one of them as a real use.
  for (StringRef Name : {"llvm.used", "llvm.compiler.used", "llvm.global_ctors",
                         "llvm.global_dtors"})
    if (GlobalVariable *GV = M->getGlobalVariable(Name, /*AllowInternal=*/true))
      SpecialGlobals.insert(GV);

  if (!resolveFrom(Main))
    return false;

  // Direct calls from main are done, so these are the functions reached through a stored or passed
  // address. resolveFrom asks isValidFunction of the candidate itself, so a visible definition
  // that no rule accepts fails here, while the same function merely called from main only clears
  // the flag.
  SmallVector<Function *, 16> Candidates;
  for (Function &F : *M)
    if (!F.use_empty() && !ResolvedFunctions.contains(&F) &&
        F.hasAddressTaken(nullptr, /*IgnoreCallbackUses=*/false,
                          /*IgnoreAssumeLikeCalls=*/true))
      Candidates.push_back(&F);

  // Each round that goes on resolved at least one more candidate.
  for (bool Added = true; Added;) {
    Added = false;
    for (Function *F : Candidates) {
      if (ResolvedFunctions.contains(F))
        continue;
      // A fresh set for each query: the resolved functions may have grown since the last one, so
      // an earlier dead end can lead somewhere now.
      SmallPtrSet<const Value *, 32> Seen;
      if (!hasMeaningfulUse(F, Seen))
        continue;
      if (!resolveFrom(F))
        return false;
      Added = true;
    }
  }
  return true;
}

// Walks direct calls breadth first and records what it reaches. On failure the functions recorded
// so far stay in the set, and the whole decision fails.
bool WholeProgramInfo::resolveFrom(Function *F) {
  if (!isValidFunction(F))
    return false;
  std::deque<Function *> Queue{F};
  while (!Queue.empty()) {
    Function *G = Queue.front();
    Queue.pop_front();
    // The insert comes first so that declarations are recorded too. It returns false for a
    // function already present, which ends cycles such as f calling g calling f.
    if (!ResolvedFunctions.insert(G) || G->isDeclaration())
      continue;
    const bool CallerIsFortran = isFortranFunction(*G);
    for (Instruction &I : instructions(*G)) {
      const auto *CB = dyn_cast<CallBase>(&I);
      if (!CB)
        continue;
      auto *Callee = dyn_cast<Function>(CB->getCalledOperand()->stripPointerCasts());
      // Indirect calls and calls through an alias name no Function here; the address-taken
      // candidates and the alias check deal with their targets.
      if (!Callee)
        continue;
      // Validity is asked of definitions too: an externally visible one
      // clears the no-visible-definition flag without failing here.
      const bool Valid = isValidFunction(Callee);
      // Tested before the callee's kind, so a Fortran definition called directly from other code
      // fails as well.
      if (isFortranFunction(*Callee) && !CallerIsFortran)
        return false;
      if (!Callee->isDeclaration())
        Queue.push_back(Callee);
      else if (!Valid)
        return false;
    }
  }
  return true;
}

// Besides answering, this clears NoVisibleDefinition, which never goes back to true; the call walk
// and the alias check share that flag.
bool WholeProgramInfo::isValidFunction(Function *F) {
  if (!F)
    return false;
  if (F->hasLocalLinkage())
    return true;
  if (WholeProgramUtils::isLinkerAddedSymbol(F->getName()) ||
      WPUtils.isMainEntryPoint(F->getName()))
    return true;
  LibFunc LF;
  const TargetLibraryInfo &TLI = GetTLI(*F);
  // getLibFunc recognises the function, and has then asks whether the target provides it; a
  // recognised but unavailable one goes on to the tests below.
  if (TLI.getLibFunc(*F, LF) && TLI.has(LF))
    return true;
  if (F->isIntrinsic())
    return true;
  if (isBranchFunnelThunk(*F))
    return true;
  if (!F->isDeclaration())
    NoVisibleDefinition = false;
  return false;
}

// Asks whether a chain of users leads from V to an instruction of a resolved function or to a
// special global. If table t holds f and is read only in g, the walk goes f, t, g; when g is
// unresolved and has no uses, the walk ends and f is ignored.
bool WholeProgramInfo::hasMeaningfulUse(const Value *V,
                                        SmallPtrSetImpl<const Value *> &Seen) const {
  // Reachability over the users, with an explicit stack: chains of
  // functions that hold one another's addresses can be long.
  if (!V || V->use_empty() || !Seen.insert(V).second)
    return false;
  SmallVector<const Value *, 16> Stack{V};
  auto Visit = [&](const Value *Next) {
    if (Next && !Next->use_empty() && Seen.insert(Next).second)
      Stack.push_back(Next);
  };
  while (!Stack.empty()) {
    const Value *Cur = Stack.pop_back_val();
    for (const User *U : Cur->users()) {
      if (Seen.contains(U))
        continue;
      if (const auto *I = dyn_cast<Instruction>(U)) {
        const Function *Owner = I->getFunction();
        if (ResolvedFunctions.contains(const_cast<Function *>(Owner)))
          return true;
        // A use inside an unresolved function counts only if that function is itself used, so the
        // walk goes on from the function.
        Visit(Owner);
      } else if (const auto *GV = dyn_cast<GlobalVariable>(U)) {
        if (SpecialGlobals.contains(const_cast<GlobalVariable *>(GV)))
          return true;
        Visit(GV);
      } else {
        Visit(U);
      }
    }
  }
  return false;
}

bool WholeProgramInfo::analyzeAndResolveAliases() {
  for (GlobalAlias &A : M->aliases()) {
    SmallPtrSet<const Value *, 32> Seen;
    // An alias without a meaningful use is skipped, so a dead alias of an unknown symbol does not
    // spoil the result.
    if (hasMeaningfulUse(&A, Seen) && !isValidAlias(&A, &A))
      return false;
  }
  return true;
}

/// The functions and aliases that `A`'s aliasee refers to through constants.
static void gatherAliasTargets(const GlobalAlias &A, SmallVectorImpl<Function *> &Functions,
                               SmallVectorImpl<GlobalAlias *> &Aliases) {
  SmallPtrSet<const Value *, 16> Seen;
  SmallVector<const Value *, 16> Stack{A.getAliasee()};
  while (!Stack.empty()) {
    const Value *V = Stack.pop_back_val();
    if (!V || !Seen.insert(V).second)
      continue;
    const Value *Stripped = V->stripPointerCasts();
    if (auto *F = dyn_cast<Function>(Stripped)) {
      Functions.push_back(const_cast<Function *>(F));
      continue;
    }
    // Another alias is reported rather than entered; isValidAlias gives it a frame of its own.
    if (auto *GA = dyn_cast<GlobalAlias>(Stripped)) {
      Aliases.push_back(const_cast<GlobalAlias *>(GA));
      continue;
    }
    const auto *C = dyn_cast<Constant>(V);
    if (!C)
      continue;
    // A global variable is a constant whose operand is its initializer, so an alias of a table
    // holding f and g gathers both.
    for (const Use &Op : C->operands())
      Stack.push_back(Op.get());
  }
}

bool WholeProgramInfo::isValidAlias(GlobalAlias *A, GlobalAlias *Root) {
  if (!A || !Root)
    return false;
  if (ValidAliases.contains(A))
    return true;
  // Depth first over the aliases A depends on, with an explicit stack; an
  // alias met again while it is being checked closes a cycle and is
  // invalid, so the walk ends on any alias graph.
  struct Frame {
    GlobalAlias *Alias;
    SmallVector<GlobalAlias *, 4> Pending;
  };
  SmallPtrSet<GlobalAlias *, 8> InProgress;
  SmallVector<Frame, 8> Stack;
  auto Enter = [&](GlobalAlias *GA) {
    SmallVector<Function *, 4> Functions;
    SmallVector<GlobalAlias *, 4> Aliases;
    gatherAliasTargets(*GA, Functions, Aliases);
    for (GlobalAlias *T : Aliases)
      if (T == GA || T == Root)
        return false;
    for (Function *F : Functions)
      if (!isValidFunction(F))
        return false;
    InProgress.insert(GA);
    // Stored in reverse, so that popping from the back checks the aliases in the order they were
    // gathered.
    Stack.push_back({GA, {Aliases.rbegin(), Aliases.rend()}});
    return true;
  };
  if (!Enter(A))
    return false;
  while (!Stack.empty()) {
    // Enter may grow the stack and leave this reference dangling, so Next is taken out first and
    // Top is fetched anew on each turn.
    Frame &Top = Stack.back();
    if (Top.Pending.empty()) {
      // Valid only now that its dependencies have passed: for a aliasing b and b aliasing function
      // f, b is recorded first, then a.
      ValidAliases.insert(Top.Alias);
      InProgress.erase(Top.Alias);
      Stack.pop_back();
      continue;
    }
    GlobalAlias *Next = Top.Pending.pop_back_val();
    if (ValidAliases.contains(Next))
      continue;
    if (InProgress.contains(Next) || !Enter(Next))
      return false;
  }
  return true;
}

// Starts from the header's all-true array and can only clear entries. Two definitions with masks
// 0b0110 and 0b0100 leave level 2 alone; a module without definitions keeps every level.
void WholeProgramInfo::computeIsAdvancedOptEnabled() {
  for (Function &F : *M) {
    if (F.isDeclaration())
      continue;
    const TargetSettings &Settings = GetSettings(F);
    for (unsigned Level = 0; Level < TargetSettings::NumAdvancedOptLevels; ++Level)
      AdvancedOptEnabled[Level] = AdvancedOptEnabled[Level] && Settings.isAdvancedOptEnabled(Level);
  }
}

void WholeProgramInfo::computeIsLibVHQAllowedEverywhere() {
  LibVHQAllowedEverywhere = true;
  for (Function &F : *M) {
    if (F.isDeclaration() || GetSettings(F).isLibVHQAllowed())
      continue;
    LibVHQAllowedEverywhere = false;
    if (!WholeProgramAdvancedOptTrace)
      break;
  }
}

AnalysisKey WholeProgramAnalysis::Key;

WholeProgramInfo WholeProgramAnalysis::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  // Every function of a build shares the build's settings.
  const TargetSettings Settings = MAM.getResult<TargetSettingsAnalysis>(M);
  // The settings getter owns a copy and returns a reference into it, valid as long as the getter
  // lives. The library getter instead reaches back into the function analysis manager.
  WholeProgramInfo Info(
      M, [&FAM](Function &F) -> const TargetLibraryInfo & {
        return FAM.getResult<TargetLibraryAnalysis>(F);
      },
      [Settings](Function &) -> const TargetSettings & { return Settings; }, WPUtils);
  Info.analyzeModule();
  return Info;
}
