// The whole-program decision over small programs, with the link state and
// the assume options each case names; aliases that refer to themselves, one
// another or a cycle of others; the scans of the target settings; and long
// chains of functions that hold one another's addresses.

#include "AnalysisManagers.h"
#include "DTransWholeProgramAnswers.h"
#include "IPORegistry.h"
#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/GlobalAlias.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;

namespace {

// Prepended to the body of each program, so a line number in a parse error counts these two lines
// as well. The triple also decides which library functions TargetLibraryInfo knows, since the
// tests build it from the module's triple.
const char *const kHeader =
    "target datalayout = \"e-m:e-i64:64-n8:16:32:64-S128\"\n"
    "target triple = \"x86_64-unknown-linux-gnu\"\n";

// Returns null when the text does not parse. ADD_FAILURE records the diagnostic but does not end
// the test, so a caller needs ASSERT_TRUE on the result before using it.
std::unique_ptr<Module> parse(LLVMContext &Context, const std::string &Body) {
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseAssemblyString(kHeader + Body, Error, Context);
  if (!M) {
    std::string Text;
    raw_string_ostream OS(Text);
    Error.print("fixture", OS);
    ADD_FAILURE() << Text;
  }
  return M;
}

// One bit per option, so a case can combine them with "|". None leaves them all off.
enum Assume : unsigned {
  None = 0,
  Whole = 1,
  Read = 2,
  Executable = 4,
  Hidden = 8,
};

/// Sets the assume options of a case and puts them back.
class ScopedAssumptions {
public:
  // Writes all four options, including those whose bit is clear, so a case does not depend on what
  // ran before it. Whole goes straight to its variable; the other three are found by name through
  // set().
  explicit ScopedAssumptions(unsigned Bits) {
    llvm_zemyx_wp_analysis::AssumeWholeProgram = (Bits & Whole) != 0;
    set("whole-program-assume-read", (Bits & Read) != 0);
    set("whole-program-assume-executable", (Bits & Executable) != 0);
    set("whole-program-assume-hidden", (Bits & Hidden) != 0);
  }
  // Resets to false, not to the earlier values, so two guards must not be nested. It also clears
  // the trace option, which the constructor never touches: a test that turns it on through set()
  // needs a live guard to turn it off again.
  ~ScopedAssumptions() {
    llvm_zemyx_wp_analysis::AssumeWholeProgram = false;
    for (const char *Name : {"whole-program-assume-read", "whole-program-assume-executable",
                             "whole-program-assume-hidden", "whole-program-advanced-opt-trace"})
      set(Name, false);
  }
  // A separate void function because ASSERT_NE returns from the function it stands in, which a
  // constructor or destructor does not allow. The lookup gives null for an unregistered name. The
  // cast is unchecked, so the name must belong to a cl::opt<bool>.
  static void set(StringRef Name, bool Value) {
    auto *Option = static_cast<cl::opt<bool> *>(cl::getRegisteredOptions().lookup(Name));
    ASSERT_NE(Option, nullptr) << Name.str();
    Option->setValue(Value);
  }
};

// The order counts: when a module defines both, getMainFunction() gives the one named first here.
const StringRef kMainNames[] = {"main", "MAIN__"};

// Runs the analysis on a module with one set of library info and settings for all functions. TLI
// points into TLII, and the lambdas given to Info capture this, so the members must keep their
// order and an object must not be copied or moved.
struct Analysed {
  TargetLibraryInfoImpl TLII;
  TargetLibraryInfo TLI;
  TargetSettings Settings;
  WholeProgramInfo Info;

  Analysed(Module &M, bool Executable, bool ReadAll)
      : TLII(M.getTargetTriple()), TLI(TLII),
        Info(M, [this](Function &) -> const TargetLibraryInfo & { return TLI; },
             [this](Function &) -> const TargetSettings & { return Settings; },
             WholeProgramUtils(Executable, ReadAll, kMainNames)) {
    // Run in the body, when all the members that the lambdas return by reference have been built.
    // A test must therefore set its assume options before it makes an Analysed.
    Info.analyzeModule();
  }
};

// One row of DecisionTable: a program, the link state and assume options it is analysed under, and
// the expected outcome.
struct Case {
  const char *What;
  const char *IR;
  unsigned Assumptions;
  bool Executable;
  bool ReadAll;
  bool Safe;
  // Separate from Safe, as either can hold without the other. A closed program that was not wholly
  // read is resolved but not safe; an unknown external under the Whole assumption is safe but not
  // resolved.
  bool AllResolved;
  /// Definitions only: declarations are checked, never entered.
  std::vector<const char *> Resolved;
  // Names that must be absent from the resolved set. An empty list here or in Resolved claims
  // nothing; it does not mean that the set is empty.
  std::vector<const char *> NotResolved;
};

// Everything main reaches is accounted for: an internal function, an intrinsic and a C library
// function. With the code settled, the rows that use it differ in link state and assumptions
// alone.
const char *const kClosedProgram = R"(
@msg = private constant [3 x i8] c"hi\00"
declare i32 @puts(ptr)
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1)
define internal void @helper(ptr %p) {
  call void @llvm.memset.p0.i64(ptr %p, i8 0, i64 4, i1 false)
  ret void
}
define i32 @main() {
  %a = alloca i32
  call void @helper(ptr %a)
  %r = call i32 @puts(ptr @msg)
  ret i32 0
}
)";

// The callee is neither defined here nor a library function, so it cannot be resolved. Assuming a
// whole program turns Safe to true but leaves AllResolved false.
const char *const kUnknownExternal = R"(
declare void @mystery()
define i32 @main() {
  call void @mystery()
  ret i32 0
}
)";

// The callee has a body, so it resolves, but its external linkage lets code outside the module
// call it. That alone makes the program unsafe, until the Hidden assumption sets it aside.
const char *const kVisibleDefinition = R"(
define void @visible() {
  ret void
}
define i32 @main() {
  call void @visible()
  ret i32 0
}
)";

// Neighbouring rows mostly differ in one input, so a failure points at one rule. For example, the
// closed program with Executable true and ReadAll false is unsafe; adding the Read bit makes it
// safe with no change to the code.
TEST(WholeProgramAnalysis, DecisionTable) {
  // Some rows are exceptions to a rule that another row sets. @funnel has external linkage like
  // @visible, yet stays safe because its body is a branch funnel. An alias of a visible definition
  // spoils the result when main calls it, but not when nothing uses it.
  const Case Cases[] = {
      {"no entry point", "define void @k() {\n  ret void\n}\n", None, true, true, false, false,
       {}, {"k"}},
      {"no entry point, assumed whole", "define void @k() {\n  ret void\n}\n", Whole, false,
       false, true, false, {}, {"k"}},
      {"closed program", kClosedProgram, None, true, true, true, true,
       {"main", "helper"}, {}},
      {"closed program, not read", kClosedProgram, None, true, false, false, true, {}, {}},
      {"closed program, read assumed", kClosedProgram, Read, true, false, true, true, {}, {}},
      {"closed program, no executable", kClosedProgram, None, false, true, false, true, {}, {}},
      {"closed program, executable assumed", kClosedProgram, Executable, false, true, true, true,
       {}, {}},
      {"entry calls an unknown external", kUnknownExternal, None, true, true, false, false, {},
       {}},
      {"unknown external, assumed whole", kUnknownExternal, Whole, false, false, true, false, {},
       {}},
      {"visible definition", kVisibleDefinition, None, true, true, false, true,
       {"main", "visible"}, {}},
      {"visible definition, hidden assumed", kVisibleDefinition, Hidden, true, true, true, true,
       {}, {}},
      {"reached through llvm.used; an unused address ignored", R"(
@llvm.used = appending global [1 x ptr] [ptr @viaUsed], section "llvm.metadata"
@table = internal global ptr @ignored
declare void @mystery()
define internal void @deep() {
  ret void
}
define internal void @viaUsed() {
  call void @deep()
  ret void
}
define internal void @ignored() {
  call void @mystery()
  ret void
}
define i32 @main() {
  ret i32 0
}
)",
       None, true, true, true, true, {"main", "viaUsed", "deep"}, {"ignored", "mystery"}},
      {"an address stored by the entry reaches an unknown external", R"(
@slot = internal global ptr null
declare void @mystery()
define internal void @callback() {
  call void @mystery()
  ret void
}
define i32 @main() {
  store ptr @callback, ptr @slot
  ret i32 0
}
)",
       None, true, true, false, false, {}, {}},
      {"an address in a global that the entry reads", R"(
@slot = internal global ptr @callback
define internal void @callback() {
  ret void
}
define i32 @main() {
  %f = load ptr, ptr @slot
  call void %f()
  ret i32 0
}
)",
       None, true, true, true, true, {"main", "callback"}, {}},
      {"Fortran called from C", R"(
define internal void @ffun() "zemyx-lang"="fortran" {
  ret void
}
define i32 @main() {
  call void @ffun()
  ret i32 0
}
)",
       None, true, true, false, false, {}, {}},
      {"Fortran called from Fortran", R"(
define internal void @ffun() "zemyx-lang"="fortran" {
  ret void
}
define i32 @MAIN__() "zemyx-lang"="fortran" {
  call void @ffun()
  ret i32 0
}
)",
       None, true, true, true, true, {"MAIN__", "ffun"}, {}},
      {"branch-funnel body", R"(
declare void @llvm.icall.branch.funnel(...)
define void @funnel(ptr nest %p) {
  call void (...) @llvm.icall.branch.funnel(ptr %p)
  ret void
}
define i32 @main() {
  call void @funnel(ptr nest null)
  ret i32 0
}
)",
       None, true, true, true, true, {"funnel"}, {}},
      {"alias chain to an internal function", R"(
define internal void @impl() {
  ret void
}
@a1 = alias void (), ptr @impl
@a2 = alias void (), ptr @a1
define i32 @main() {
  call void @a2()
  ret i32 0
}
)",
       None, true, true, true, true, {}, {}},
      {"used alias of a visible definition", R"(
define void @exported() {
  ret void
}
@a = alias void (), ptr @exported
define i32 @main() {
  call void @a()
  ret i32 0
}
)",
       None, true, true, false, false, {}, {}},
      {"unused alias of a visible definition", R"(
define void @exported() {
  ret void
}
@a = alias void (), ptr @exported
define i32 @main() {
  ret i32 0
}
)",
       None, true, true, true, true, {}, {"exported"}},
  };
  // A fresh context and module per row, so no types or functions carry over. A program that fails
  // to parse ends the whole test there, because ASSERT_TRUE returns from it.
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.What);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, C.IR);
    ASSERT_TRUE(M);
    // Must come before Analysed, whose constructor runs the analysis. Being declared first, it is
    // also destroyed last.
    ScopedAssumptions Assumptions(C.Assumptions);
    Analysed A(*M, C.Executable, C.ReadAll);
    EXPECT_EQ(A.Info.isWholeProgramSafe(), C.Safe);
    EXPECT_EQ(A.Info.isAllResolved(), C.AllResolved);
    // Worked out from the module alone: an entry point must be found even in rows where the link
    // state or an unresolved call makes the program unsafe.
    const bool HasEntry = M->getFunction("main") || M->getFunction("MAIN__");
    EXPECT_EQ(A.Info.isMainEntryFound(), HasEntry);
    EXPECT_EQ(A.Info.getMainFunction() != nullptr, HasEntry);
    for (const char *Name : C.Resolved)
      EXPECT_TRUE(A.Info.resolvedFunctions().contains(M->getFunction(Name))) << Name;
    for (const char *Name : C.NotResolved)
      EXPECT_FALSE(A.Info.resolvedFunctions().contains(M->getFunction(Name))) << Name;
  }
}

// The entry names are searched in the utilities' order, not the module's.
TEST(WholeProgramAnalysis, MainFunctionFollowsTheOrderOfTheNames) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
define void @MAIN__() {
  ret void
}
define i32 @main() {
  ret i32 0
}
)");
  Analysed A(*M, true, true);
  // @MAIN__ stands first in the module, so a search in module order would return it. kMainNames
  // lists "main" first, and that one must win.
  EXPECT_EQ(A.Info.getMainFunction(), M->getFunction("main"));
}

// Kernel builds: no entry names, nothing read, no executable.
TEST(WholeProgramAnalysis, KernelBuildUtilitiesNeverGiveAWholeProgram) {
  WholeProgramUtils Utils;
  EXPECT_FALSE(Utils.getLinkingExecutable());
  EXPECT_FALSE(Utils.getWholeProgramRead());
  EXPECT_TRUE(Utils.getMainNames().empty());
  // With no names given, even "main" is not an entry point.
  EXPECT_FALSE(Utils.isMainEntryPoint("main"));
  for (const char *Name : {"__ehdr_start", "__executable_start", "__dso_handle"})
    EXPECT_TRUE(WholeProgramUtils::isLinkerAddedSymbol(Name)) << Name;
  // The match is on the whole name: one extra underscore or an empty string is refused.
  for (const char *Name : {"__dso_handle_", "", "main"})
    EXPECT_FALSE(WholeProgramUtils::isLinkerAddedSymbol(Name)) << Name;
  const StringRef Names[] = {"main"};
  WholeProgramUtils Program(true, true, Names);
  EXPECT_TRUE(Program.isMainEntryPoint("main"));
  // One character too many and, below, one too few: neither a longer name nor a prefix counts as
  // the entry.
  EXPECT_FALSE(Program.isMainEntryPoint("main_"));
  EXPECT_FALSE(Program.isMainEntryPoint("mai"));
}

// The analyses as a build registers them: the settings it was given reach
// the whole-program scans, and the kernel build's utilities decide "not
// whole" at once; without settings, everything is off.
TEST(WholeProgramAnalysis, RegisteredWithTheBuildsSettings) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, kClosedProgram);
  ASSERT_TRUE(M);
  TargetSettings Given;
  Given.LibVHQAllowed = true;
  // Bits 0, 2 and 4 are set, so the loop below expects the even levels on and levels 1 and 3 off.
  Given.AdvancedOptLevels = 0b10101;
  Given.ZemyxLibMAllowed = true;
  for (bool WithSettings : {true, false}) {
    SCOPED_TRACE(WithSettings ? "the build's settings" : "no settings");
    LoopAnalysisManager LAM;
    FunctionAnalysisManager FAM;
    CGSCCAnalysisManager CGAM;
    ModuleAnalysisManager MAM;
    PassBuilder PB;
    // Done before the register calls below, since it is handed only the PassBuilder and no
    // analysis manager; what it adds can reach MAM only through those calls.
    if (WithSettings)
      registerIPOPasses(PB, nullptr, Given);
    else
      registerIPOPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    const TargetSettings &Read = MAM.getResult<TargetSettingsAnalysis>(*M);
    EXPECT_EQ(Read.isLibVHQAllowed(), WithSettings);
    EXPECT_EQ(Read.isZemyxLibMAllowed(), WithSettings);
    // False in both rounds: the levels and library flags set in Given do not switch this on.
    EXPECT_FALSE(Read.isZemyxAdvancedOptimEnabled());
    WholeProgramInfo &Info = MAM.getResult<WholeProgramAnalysis>(*M);
    EXPECT_FALSE(Info.isWholeProgramSafe());
    // The program does define main, but the utilities registered for the build carry no entry
    // names, so it is not looked for.
    EXPECT_FALSE(Info.isMainEntryFound());
    EXPECT_EQ(Info.isLibVHQAllowedEverywhere(), WithSettings);
    for (unsigned Level = 0; Level < 5; ++Level)
      EXPECT_EQ(Info.isAdvancedOptEnabled(Level), WithSettings && Level % 2 == 0) << Level;
    // Function results go first, as they may refer to module results.
    FAM.clear();
    MAM.clear();
  }
}

// Aliases are made by the API: the parser refuses cycles. Each is used by
// the entry, so each must be valid for the program to be whole.
TEST(WholeProgramAnalysis, AliasCyclesAreInvalidAndTheWalkEnds) {
  struct AliasCase {
    const char *What;
    unsigned Aliases;
    /// The aliasee of alias I, by index into the aliases; -1 is the
    /// internal function.
    std::vector<int> Targets;
    bool Valid;
  };
  // Targets read as links. {1, 2, 1} means a0 to a1, a1 to a2, a2 back to a1: the walk from a0
  // never meets a0 again, so comparing with the start alone would not end it. {1, 2, -1} runs a0,
  // a1, a2, @impl and stops.
  const AliasCase Cases[] = {
      {"self, through two address-space casts", 1, {0}, false},
      {"mutual", 2, {1, 0}, false},
      {"a cycle that does not hold the root", 3, {1, 2, 1}, false},
      {"an acyclic chain", 3, {1, 2, -1}, true},
  };
  for (const AliasCase &C : Cases) {
    SCOPED_TRACE(C.What);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, R"(
@placeholder = internal global i8 0
define internal void @impl() {
  ret void
}
define i32 @main() {
  ret i32 0
}
)");
    ASSERT_TRUE(M);
    PointerType *Ptr = PointerType::get(Context, 0);
    PointerType *Ptr1 = PointerType::get(Context, 1);
    std::vector<GlobalAlias *> Aliases;
    for (unsigned I = 0; I < C.Aliases; ++I)
      Aliases.push_back(GlobalAlias::create(Type::getInt8Ty(Context), 0,
                                            GlobalValue::ExternalLinkage, "a" + Twine(I),
                                            M->getGlobalVariable("placeholder", true), M.get()));
    for (unsigned I = 0; I < C.Aliases; ++I) {
      Constant *Target = C.Targets[I] < 0 ? static_cast<Constant *>(M->getFunction("impl"))
                                          : Aliases[C.Targets[I]];
      // The cast back to address space 0 gives the aliasee the same pointer type as the alias. The
      // walk has to look through the casts to find the next alias.
      Aliases[I]->setAliasee(
          ConstantExpr::getAddrSpaceCast(ConstantExpr::getAddrSpaceCast(Target, Ptr1), Ptr));
    }
    // The entry stores to the first alias.
    IRBuilder<> B(&*M->getFunction("main")->getEntryBlock().begin());
    // This use is what brings the aliases into the decision; an unused alias of a visible
    // definition does no harm, as the last row of DecisionTable shows.
    B.CreateStore(B.getInt8(1), Aliases[0]);
    Analysed A(*M, true, true);
    EXPECT_EQ(A.Info.isAllResolved(), C.Valid);
    EXPECT_EQ(A.Info.isWholeProgramSafe(), C.Valid);
  }
}

// The advanced-optimisation levels hold only when every definition enables
// them; the library-support scan stops at the first function that refuses,
// unless the trace option asks it to go on.
TEST(WholeProgramAnalysis, TargetSettingScans) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
declare void @declared()
define void @first() {
  ret void
}
define void @refuses() {
  ret void
}
define void @last() {
  ret void
}
)");
  ASSERT_TRUE(M);
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  TargetSettings Allowed, Refused;
  Allowed.LibVHQAllowed = true;
  Allowed.AdvancedOptLevels = 0b11111;
  // Bit 3 is clear. A level needs every definition to agree, so 0b11111 and 0b10111 together leave
  // 0b10111, and only level 3 is lost. LibVHQAllowed keeps its default, which makes this the
  // function that refuses.
  Refused.AdvancedOptLevels = 0b10111;
  for (bool Trace : {false, true}) {
    SCOPED_TRACE(Trace ? "trace" : "no trace");
    // Held for its destructor, which switches the trace option off again at the end of each round.
    ScopedAssumptions Assumptions(None);
    ScopedAssumptions::set("whole-program-advanced-opt-trace", Trace);
    std::vector<std::string> Asked;
    WholeProgramInfo Info(
        *M, [&](Function &) -> const TargetLibraryInfo & { return TLI; },
        [&](Function &F) -> const TargetSettings & {
          // Logs each request in order, so the test can see how far each scan went as well as what
          // it concluded. @declared must never appear, since it has no body.
          Asked.push_back(F.getName().str());
          return F.getName() == "refuses" ? Refused : Allowed;
        },
        WholeProgramUtils());
    Info.analyzeModule();
    EXPECT_FALSE(Info.isLibVHQAllowedEverywhere());
    for (unsigned Level = 0; Level < 5; ++Level)
      EXPECT_EQ(Info.isAdvancedOptEnabled(Level), Level != 3) << Level;
    // One past the highest level: out of range reads as not enabled.
    EXPECT_FALSE(Info.isAdvancedOptEnabled(5));
    // Three definitions for the levels, then the library-support scan.
    std::vector<std::string> Expected = {"first", "refuses", "last", "first", "refuses"};
    // With the trace the second scan goes past the refusal to @last, giving six requests instead
    // of five. The answers checked above are the same either way.
    if (Trace)
      Expected.push_back("last");
    EXPECT_EQ(Asked, Expected);
  }
}

// Each function holds the address of the one before it; the last is stored
// by the entry. Every one is resolved, in either order of the module, and no
// walk recurses.
TEST(WholeProgramAnalysis, LongChainsOfAddressTakenFunctionsEnd) {
  constexpr unsigned Count = 10000;
  for (bool Reversed : {false, true}) {
    SCOPED_TRACE(Reversed ? "entry's end first" : "far end first");
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, R"(
@slot = internal global ptr null
define i32 @main() {
  ret i32 0
}
)");
    ASSERT_TRUE(M);
    GlobalVariable *Slot = M->getGlobalVariable("slot", true);
    FunctionType *VoidFn = FunctionType::get(Type::getVoidTy(Context), false);
    std::vector<Function *> Chain;
    // Created outside any module, so the order of insertion can be chosen below while fI keeps its
    // place in the chain.
    for (unsigned I = 0; I < Count; ++I)
      Chain.push_back(Function::Create(VoidFn, GlobalValue::InternalLinkage, "f" + Twine(I)));
    for (unsigned I = 0; I < Count; ++I) {
      // Far end first inserts f0, f1 and so on, so each function stands before the one that holds
      // its address and the walk from main runs against the module's order. Reversed inserts f9999
      // first, and the walk runs with it.
      Function *F = Chain[Reversed ? Count - 1 - I : I];
      M->getFunctionList().push_back(F);
    }
    for (unsigned I = 0; I < Count; ++I) {
      IRBuilder<> B(BasicBlock::Create(Context, "entry", Chain[I]));
      // f0 has no predecessor and only returns, which ends the chain.
      if (I > 0)
        B.CreateStore(Chain[I - 1], Slot);
      B.CreateRetVoid();
    }
    IRBuilder<> B(&*M->getFunction("main")->getEntryBlock().begin());
    // main holds f9999 alone; f0 is reached through all the others, so finding it resolved below
    // proves the walk covered the full length.
    B.CreateStore(Chain.back(), Slot);
    Analysed A(*M, true, true);
    EXPECT_TRUE(A.Info.isWholeProgramSafe());
    EXPECT_TRUE(A.Info.resolvedFunctions().contains(Chain.front()));
  }
}

// Function passes read the result through the module proxy, which holds
// that nothing below the module invalidates it; the result follows the
// module instead. Each row runs one module pass over a whole program whose
// decision is cached, then a function pass that reads the decision through
// the proxy (with assertions on, the proxy checks it cannot be invalidated).
TEST(WholeProgramAnalysis, FollowsTheModuleThroughPassesThatKeepNothing) {
  // @helper and @spare are internal and called by main, so the first decision is "whole" with
  // three resolved functions. The memset intrinsic is not counted among them.
  const char *const Program = R"(
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1)
define internal void @helper(ptr %p) {
  call void @llvm.memset.p0.i64(ptr %p, i8 0, i64 4, i1 false)
  ret void
}
define internal void @spare() {
  ret void
}
define i32 @main() {
  %a = alloca i32
  call void @helper(ptr %a)
  call void @spare()
  ret i32 0
}
)";
  // Runs a row's change and returns the row's PreservedAnalyses, so what the pass claims to keep
  // need not match what it did.
  struct ModuleStep : PassInfoMixin<ModuleStep> {
    std::function<PreservedAnalyses(Module &)> Body;
    PreservedAnalyses run(Module &M, ModuleAnalysisManager &) { return Body(M); }
  };
  struct KeepsNothing : PassInfoMixin<KeepsNothing> {
    PreservedAnalyses run(Function &, FunctionAnalysisManager &) {
      return PreservedAnalyses::none();
    }
  };
  // Asks for the cached result only, so it sees null when the decision was dropped and never
  // causes a rebuild. It writes through a pointer because the pass object itself is moved into the
  // pass manager. Returning all() keeps it from disturbing the cache it observes.
  struct ReadsThroughTheProxy : PassInfoMixin<ReadsThroughTheProxy> {
    const WholeProgramInfo **Seen;
    PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM) {
      *Seen = FAM.getResult<ModuleAnalysisManagerFunctionProxy>(F)
                  .getCachedResult<WholeProgramAnalysis>(*F.getParent());
      return PreservedAnalyses::all();
    }
  };
  auto DeleteSpare = [](Module &M) {
    Function *Spare = M.getFunction("spare");
    // A function must have no uses when it is erased. Each erased call removes one use, so the
    // last user is fetched again on every turn; the calls return void, so nothing depends on them.
    while (!Spare->use_empty())
      cast<Instruction>(Spare->user_back())->eraseFromParent();
    Spare->eraseFromParent();
  };
  // The calls of @helper now reach an external the decision never checked.
  auto RedirectHelper = [](Module &M) {
    Function *Helper = M.getFunction("helper");
    Function *Mystery =
        Function::Create(Helper->getFunctionType(), GlobalValue::ExternalLinkage, "mystery", M);
    // Moves the calls over first, which leaves @helper without uses and free to be erased.
    Helper->replaceAllUsesWith(Mystery);
    Helper->eraseFromParent();
  };
  // A pass that merges @helper into a copy of itself.
  auto MergeHelper = [](Module &M) {
    Function *Helper = M.getFunction("helper");
    Function *Copy = Function::Create(Helper->getFunctionType(), GlobalValue::InternalLinkage,
                                      "helper.copy", M);
    ReturnInst::Create(M.getContext(), BasicBlock::Create(M.getContext(), "entry", Copy));
    // The pass claims to keep the result although a function named in it goes away. The cached set
    // must then drop @helper by itself, which the loop over resolvedFunctions() checks later.
    Helper->replaceAllUsesWith(Copy);
    Helper->eraseFromParent();
  };
  PreservedAnalyses SourceOnly = PreservedAnalyses::none();
  SourceOnly.preserve<WholeProgramAnalysis>();
  // Keeping the answers by name is not enough to save them: both rows that use this expect them
  // gone, even where the decision they come from survives.
  PreservedAnalyses AnswersOnly = PreservedAnalyses::none();
  AnswersOnly.preserve<dtransOP::DTransWholeProgramAnswersAnalysis>();
  // abandon() overrides all(), so the decision goes although nothing changed, and the cached
  // answers go with it.
  PreservedAnalyses Abandoned = PreservedAnalyses::all();
  Abandoned.abandon<WholeProgramAnalysis>();
  struct Row {
    const char *What;
    std::function<void(Module &)> Change;
    PreservedAnalyses PA;
    bool FunctionPassesKeepingNothingFirst;
    // Whether the cached decision is still the very same object, not merely an equal one.
    bool Kept;
    bool AnswersKept;
    /// Checked on the result cached after the pass, or the one built again.
    bool SafeAfter;
  };
  // Deleting @spare leaves the decision true, so it stays without being claimed. Redirecting
  // @helper to @mystery makes it false, so it must be dropped and built again as unsafe. In all
  // rows the cached answers go and are built anew.
  const Row Rows[] = {
      {"function passes that keep nothing", nullptr, PreservedAnalyses::all(), true, true, false,
       true},
      {"a resolved function deleted, nothing kept", DeleteSpare, PreservedAnalyses::none(), false,
       true, false, true},
      {"a resolved function deleted, the answers alone kept", DeleteSpare, AnswersOnly, false,
       true, false, true},
      {"a resolved function redirected, nothing kept", RedirectHelper, PreservedAnalyses::none(),
       false, false, false, false},
      {"a resolved function redirected, the answers alone kept", RedirectHelper, AnswersOnly,
       false, false, false, false},
      {"a resolved function merged by a pass that keeps the result", MergeHelper, SourceOnly,
       false, true, false, true},
      {"the result abandoned by name", nullptr, Abandoned, false, false, false, true},
  };
  const StringRef MainNames[] = {"main"};
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Program);
    ASSERT_TRUE(M);
    PassBuilder PB;
    registerIPOPasses(PB, nullptr);
    LoopAnalysisManager LAM;
    FunctionAnalysisManager FAM;
    CGSCCAnalysisManager CGAM;
    ModuleAnalysisManager MAM;
    // A whole program's utilities, registered before the build's.
    MAM.registerPass([&] { return WholeProgramAnalysis(WholeProgramUtils(true, true, MainNames)); });
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);

    // Kept for its address. Once the passes have run, the object may be gone, so Built may be
    // compared but not read.
    const WholeProgramInfo *Built = &MAM.getResult<WholeProgramAnalysis>(*M);
    ASSERT_TRUE(Built->isWholeProgramSafe());
    ASSERT_EQ(Built->resolvedFunctions().size(), 3u); // main, helper, spare
    // Also puts the answers into the cache; without this the later check that they were dropped
    // would prove nothing.
    ASSERT_TRUE(MAM.getResult<dtransOP::DTransWholeProgramAnswersAnalysis>(*M).get()
                    .WholeProgramSafe);

    const WholeProgramInfo *Seen = nullptr;
    ModulePassManager MPM;
    if (R.FunctionPassesKeepingNothingFirst)
      MPM.addPass(createModuleToFunctionPassAdaptor(KeepsNothing()));
    PreservedAnalyses PA = R.PA;
    std::function<void(Module &)> Change = R.Change;
    // The empty braces initialise the PassInfoMixin base, which comes before the member in
    // aggregate initialisation.
    MPM.addPass(ModuleStep{{}, [Change, PA](Module &Mod) {
                             if (Change)
                               Change(Mod);
                             return PA;
                           }});
    MPM.addPass(createModuleToFunctionPassAdaptor(ReadsThroughTheProxy{{}, &Seen}));
    MPM.run(*M, MAM);

    // Looked up before the getResult calls below, which would build a missing result again and
    // hide that it was dropped.
    const WholeProgramInfo *Cached = MAM.getCachedResult<WholeProgramAnalysis>(*M);
    EXPECT_EQ(Cached == Built, R.Kept);
    // The function pass must have seen the surviving result, or null if it was dropped; a stale
    // pointer would differ.
    EXPECT_EQ(Seen, Cached);
    EXPECT_EQ(MAM.getCachedResult<dtransOP::DTransWholeProgramAnswersAnalysis>(*M) != nullptr,
              R.AnswersKept);
    if (Cached) {
      // No function it names is gone from the module.
      for (Function *F : Cached->resolvedFunctions())
        EXPECT_EQ(F->getParent(), M.get()) << F->getName().str();
      // If @spare was deleted, the lookup gives null and the set must not contain it; if it is
      // still there, it must be in the set.
      EXPECT_EQ(Cached->resolvedFunctions().contains(M->getFunction("spare")),
                M->getFunction("spare") != nullptr);
    }
    // Returns the kept result or builds a new one, so a decision wrongly kept would show up here
    // as a stale "safe".
    EXPECT_EQ(MAM.getResult<WholeProgramAnalysis>(*M).isWholeProgramSafe(), R.SafeAfter);
    EXPECT_EQ(MAM.getResult<dtransOP::DTransWholeProgramAnswersAnalysis>(*M).get()
                  .WholeProgramSafe,
              R.SafeAfter);
    FAM.clear();
    MAM.clear();
  }
}

} // namespace
