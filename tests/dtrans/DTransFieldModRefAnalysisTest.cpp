// The field mod/ref analyzer filling the holder from a real safety run:
// queries end to end, the conditions that disqualify a structure, runs that
// give up, and what becomes of the tables when the module changes.

#include "AnalysisManagers.h"
#include "DTransCommon.h"
#include "DTransFieldModRefAnalysis.h"
#include "DTransFieldModRefResult.h"
#include "DTransImmutableAnalysis.h"
#include "DTransRegistry.h"
#include "DTransSafetyAnalyzer.h"
#include "DTransSafetyData.h"
#include "DTransTestSupport.h"
#include "DTransMetadataNames.h"
#include "DTransTypeManager.h"
#include "DTransTypeMetadataBuilder.h"
#include "DTransTypes.h"
#include "DTransWholeProgramAnswers.h"
#include "DebugTypeAnnotator.h"
#include "IPORegistry.h"
#include "PointerProgramGenerator.h"
#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/MemoryLocation.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>

#include <cstdlib>
#include <llvm/IR/Verifier.h>
#include <memory>
#include <string>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

using DTransTest::BoolOption;

// %struct.S's field 1 is read by @reader, written by @writer, and both by
// @inc (on an object of its own), which only reaches @apply's no-capture
// parameter. @apply loads the
// field around its call through that parameter: moving the load across the
// call would lose @inc's write.
const char *const kProgram = R"(
%struct.S = type { i32, i32 }

define void @reader(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !40 {
  %f = getelementptr %struct.S, ptr %s, i64 0, i32 1
  %v = load i32, ptr %f
  ret void
}
define void @writer(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !40 {
  %f = getelementptr %struct.S, ptr %s, i64 0, i32 1
  store i32 1, ptr %f
  ret void
}
define void @none(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !40 {
  ret void
}
define void @self(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !40 {
  call void @self(ptr %s)
  ret void
}
define void @cycle.a(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !40 {
  call void @cycle.b(ptr %s)
  ret void
}
define void @cycle.b(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !40 {
  call void @cycle.a(ptr %s)
  call void @writer(ptr %s)
  ret void
}
define internal void @inc(i64 %n) {
  %s = call ptr @malloc(i64 8)
  %f = getelementptr %struct.S, ptr %s, i64 0, i32 1
  %v = load i32, ptr %f
  %w = add i32 %v, 1
  store i32 %w, ptr %f
  ret void
}
define internal i32 @apply(ptr nocapture "zemyx_dtrans_func_index"="1" %fp, ptr "zemyx_dtrans_func_index"="2" %s, i32 %n) !zemyx.dtrans.func.type !41 {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %sum = phi i32 [ 0, %entry ], [ %sum.next, %loop ]
  %f = getelementptr %struct.S, ptr %s, i64 0, i32 1
  %v = load i32, ptr %f
  %sum.next = add i32 %sum, %v
  %wide = zext i32 %i to i64
  call void %fp(i64 %wide), !zemyx_dtrans_type !42
  %i.next = add i32 %i, 1
  %done = icmp eq i32 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret i32 %sum.next
}
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1 immarg)
declare !zemyx.dtrans.func.type !43 "zemyx_dtrans_func_index"="1" ptr @malloc(i64)

define void @query(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !40 {
  %loc = getelementptr %struct.S, ptr %s, i64 0, i32 1
  %loc.single = getelementptr %struct.S, ptr %s, i64 1
  %loc.other = getelementptr %struct.S, ptr %s, i64 0, i32 0
  %fresh = call ptr @malloc(i64 8)
  call void @none(ptr %s)
  call void @reader(ptr %s)
  call void @writer(ptr %s)
  call void @self(ptr %s)
  call void @cycle.a(ptr %s)
  %r = call i32 @apply(ptr @inc, ptr %s, i32 4)
  call void @llvm.memset.p0.i64(ptr %loc, i8 0, i64 4, i1 false)
  ret void
}

!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.S zeroinitializer, i32 2, !20, !20}
!20 = !{i32 0, i32 0}
!23 = !{!"void", i32 0}
!40 = distinct !{!{%struct.S zeroinitializer, i32 1}}
!41 = distinct !{!{!42, i32 1}, !{%struct.S zeroinitializer, i32 1}}
!42 = !{!"F", i1 false, i32 1, !23, !{i64 0, i32 0}}
!43 = distinct !{!{i8 0, i32 1}}
)";

/// A module analysed by the registered passes, as `zemyx-opt
/// -whole-program-assume -target-libvhq-allowed` would.
struct Analysed {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  PassBuilder PB;
  std::unique_ptr<ZemyxTest::AnalysisManagers> AM;
  bool SavedAssume = llvm_zemyx_wp_analysis::AssumeWholeProgram;

  explicit Analysed(const std::string &IR, bool WholeProgram = true) {
    llvm_zemyx_wp_analysis::AssumeWholeProgram = WholeProgram;
    M = DTransTest::Parse(Ctx, IR);
    TargetSettings Settings;
    Settings.LibVHQAllowed = true;
    registerIPOPasses(PB, nullptr, Settings);
    registerDTransPasses(PB);
    AM = std::make_unique<ZemyxTest::AnalysisManagers>(PB);
  }
  ~Analysed() {
    AM->MAM.clear();
    AM->FAM.clear();
    llvm_zemyx_wp_analysis::AssumeWholeProgram = SavedAssume;
  }
  void pipeline(StringRef Text) {
    ModulePassManager MPM;
    Error E = PB.parsePassPipeline(MPM, Text);
    ASSERT_FALSE(static_cast<bool>(E)) << toString(std::move(E));
    MPM.run(*M, AM->MAM);
  }
  FieldModRefResult *holder() { return AM->MAM.getCachedResult<DTransFieldModRefResult>(*M); }
  Function *fn(StringRef Name) { return M->getFunction(Name); }
  Instruction *inst(StringRef F, StringRef Name) {
    for (Instruction &I : instructions(*fn(F)))
      if (I.getName() == Name)
        return &I;
    return nullptr;
  }
  /// The nth call in F whose called operand prints as Callee.
  CallBase *call(StringRef F, StringRef Callee, unsigned Nth = 0) {
    for (Instruction &I : instructions(*fn(F))) {
      auto *C = dyn_cast<CallBase>(&I);
      if (!C)
        continue;
      std::string Text;
      raw_string_ostream OS(Text);
      C->getCalledOperand()->printAsOperand(OS, false);
      if (Text == Callee && Nth-- == 0)
        return C;
    }
    ADD_FAILURE() << "no call of " << Callee.str() << " in " << F.str();
    return nullptr;
  }
};

const char *Name(ModRefInfo I) {
  switch (I) {
  case ModRefInfo::NoModRef:
    return "NoModRef";
  case ModRefInfo::Ref:
    return "Ref";
  case ModRefInfo::Mod:
    return "Mod";
  case ModRefInfo::ModRef:
    return "ModRef";
  }
  return "?";
}

ModRefInfo ask(const FieldModRefResult &R, const CallBase *C, Value *Loc) {
  return R.getModRefInfo(C, MemoryLocation(Loc, LocationSize::precise(4)));
}

TEST(FieldModRefAnalysis, QueriesOnAFilledHolder) {
  Analysed R(kProgram);
  ASSERT_TRUE(R.M);
  R.pipeline("require<dtrans-fieldmodref-analysis>");
  FieldModRefResult *H = R.holder();
  ASSERT_NE(H, nullptr);
  StructType *S = StructType::getTypeByName(R.Ctx, "struct.S");
  ASSERT_TRUE(H->isReader(S, 1, R.fn("reader"))) << "the run made no entry";
  EXPECT_TRUE(H->isWriter(S, 1, R.fn("inc")));
  // A constant-expression GEP of the same field.
  Constant *Indices[] = {ConstantInt::get(Type::getInt64Ty(R.Ctx), 0),
                         ConstantInt::get(Type::getInt32Ty(R.Ctx), 1)};
  Constant *ConstLoc = ConstantExpr::getGetElementPtr(
      S, ConstantPointerNull::get(PointerType::get(R.Ctx, 0)), Indices);
  Value *Loc = R.inst("query", "loc");
  struct Row {
    const char *What;
    const char *Callee;
    Value *Location;
    ModRefInfo Expected;
  } const Rows[] = {
      {"a memset", "@llvm.memset.p0.i64", Loc, ModRefInfo::ModRef},
      {"a single-index GEP", "@none", R.inst("query", "loc.single"), ModRefInfo::ModRef},
      {"a constant GEP", "@none", ConstLoc, ModRefInfo::ModRef},
      {"a callee touching nothing", "@none", Loc, ModRefInfo::NoModRef},
      {"a reader", "@reader", Loc, ModRefInfo::Ref},
      {"a writer", "@writer", Loc, ModRefInfo::Mod},
      {"self-recursion", "@self", Loc, ModRefInfo::NoModRef},
      {"a cycle reaching a writer", "@cycle.a", Loc, ModRefInfo::Mod},
      {"an external declaration", "@malloc", Loc, ModRefInfo::NoModRef},
      {"the receiver of a writer", "@apply", Loc, ModRefInfo::ModRef},
  };
  for (const Row &Row : Rows)
    EXPECT_STREQ(Name(ask(*H, R.call("query", Row.Callee), Row.Location)), Name(Row.Expected))
        << Row.What;
  // Field 0 is read and written by nobody: no entry, so unknown.
  EXPECT_STREQ(Name(ask(*H, R.call("query", "@none"), R.inst("query", "loc.other"))), "ModRef");
  // The loop in @apply: the call through the parameter reaches @inc.
  EXPECT_TRUE(isModSet(ask(*H, R.call("apply", "%fp"), R.inst("apply", "f"))));
  // Both analyses fill the same holder with the same entries.
  R.pipeline("require<dtrans-fieldmodrefop-analysis>");
  ASSERT_NE(R.holder(), nullptr);
  EXPECT_TRUE(R.holder()->isWriter(S, 1, R.fn("inc")));
}

// @apply's own address escapes to an unknown place: anything can call it
// with any function, so what it calls through its parameter is unknown too.
TEST(FieldModRefAnalysis, AnUnknownReceiverMakesItsCalleesFieldsUnknown) {
  std::string IR = kProgram;
  IR += "@keep = global ptr @apply\n";
  Analysed R(IR);
  ASSERT_TRUE(R.M);
  R.pipeline("require<dtrans-fieldmodref-analysis>");
  ASSERT_NE(R.holder(), nullptr);
  StructType *S = StructType::getTypeByName(R.Ctx, "struct.S");
  EXPECT_FALSE(R.holder()->isWriter(S, 1, R.fn("inc")));
  EXPECT_STREQ(Name(ask(*R.holder(), R.call("query", "@none"), R.inst("query", "loc"))), "ModRef");
}

TEST(FieldModRefAnalysis, RunsThatGiveUpEmptyTheHolder) {
  Analysed R(kProgram);
  ASSERT_TRUE(R.M);
  DTransSafetyInfo &Safety = R.AM->MAM.getResult<DTransSafetyAnalyzer>(*R.M);
  ASSERT_TRUE(Safety.useDTransSafetyAnalysis());
  StructType *S = StructType::getTypeByName(R.Ctx, "struct.S");
  Value *Loc = R.inst("query", "loc");
  CallBase *None = R.call("query", "@none");
  WholeProgramAnswers Whole{true, true};
  WholeProgramAnswers NotWhole{false, true};
  DTransSafetyInfo Unusable;

  FieldModRefResult Holder;
  EXPECT_TRUE(DTransModRefAnalyzer::runAnalysis(*R.M, Safety, Whole, Holder));
  EXPECT_STREQ(Name(ask(Holder, None, Loc)), "NoModRef");
  EXPECT_FALSE(DTransModRefAnalyzer::runAnalysis(*R.M, Safety, NotWhole, Holder));
  EXPECT_STREQ(Name(ask(Holder, None, Loc)), "ModRef");
  EXPECT_FALSE(Holder.isReader(S, 1, R.fn("reader")));

  EXPECT_TRUE(DTransModRefAnalyzer::runAnalysis(*R.M, Safety, Whole, Holder));
  FieldModRefRunReport Report;
  EXPECT_FALSE(DTransModRefAnalyzer::runAnalysis(*R.M, Unusable, Whole, Holder, &Report));
  EXPECT_EQ(Report.Outcome, "safety result not usable: not run");
  EXPECT_STREQ(Name(ask(Holder, None, Loc)), "ModRef");
  EXPECT_STREQ(Name(ask(Holder, R.call("apply", "%fp"), R.inst("apply", "f"))), "ModRef");
}

// A structure carrying one condition of the disqualifying set gets no
// entry; one carrying any other condition keeps its entry. The field
// address conditions disqualify only under the out-of-bounds rule.
TEST(FieldModRefAnalysis, DisqualifyingConditionsOneBitAtATime) {
  using namespace llvm::dtrans;
  const SafetyData Always[] = {
      BadCasting, AllocSizeMismatch, UnsafePointerArithmetic, AmbiguousGEPBase,
      WholeStructureAccess, UnsafePointerStore, GlobalPointer, GlobalInstance,
      AmbiguousPointerMerge, BadMemFuncSize, BadMemFuncManipulation, MultipleElementPointees,
      GenericPointerEscape, NoFields, NestedInStruct, LibraryFunctionUse, LocalInstance,
      MismatchedArgument, GlobalArrayOfType, HasVTablePointer, HasFunctionPointer,
      ZeroSizedArrayAtEnd, BadCastingConditional, UnsafePointerStoreConditional,
      BadCastingRelatedTypes, UnsafePointerArithmeticRelatedTypes,
      UnsafePointerStoreRelatedTypes, Reserved41, UnhandledUse};
  const SafetyData OnlyOutOfBounds[] = {FieldAddressStored, FieldAddressPassed,
                                        FieldAddressReturned};
  auto Expected = [&](SafetyData Bit, bool OOB) {
    for (SafetyData B : Always)
      if (B == Bit)
        return false;
    for (SafetyData B : OnlyOutOfBounds)
      if (B == Bit)
        return !OOB;
    return true;
  };
  for (bool OOB : {true, false}) {
    BoolOption Rule("dtrans-outofboundsok", OOB);
    for (unsigned Bit = 0; Bit != 64; ++Bit) {
      const SafetyData C = SafetyData(1) << Bit;
      Analysed R(kProgram);
      ASSERT_TRUE(R.M);
      DTransSafetyInfo &Safety = R.AM->MAM.getResult<DTransSafetyAnalyzer>(*R.M);
      ASSERT_TRUE(Safety.useDTransSafetyAnalysis());
      StructType *S = StructType::getTypeByName(R.Ctx, "struct.S");
      Safety.getStructInfo(S)->setSafetyData(C);
      FieldModRefResult Holder;
      DTransModRefAnalyzer::runAnalysis(*R.M, Safety, WholeProgramAnswers{true, true}, Holder);
      EXPECT_EQ(Holder.isReader(S, 1, R.fn("reader")), Expected(C, OOB))
          << getSafetyConditionName(Bit) << (OOB ? " with" : " without")
          << " the out-of-bounds rule";
    }
  }
}

// Inlining moves @writer's store into @query: the filled tables no longer
// describe the module, and neither the holder nor the analysis survives.
TEST(FieldModRefAnalysis, TransformsDropTheResults) {
  Analysed R(kProgram);
  ASSERT_TRUE(R.M);
  R.pipeline("require<dtrans-fieldmodref-analysis>,require<dtrans-fieldmodrefop-analysis>");
  ASSERT_NE(R.holder(), nullptr);
  R.fn("writer")->addFnAttr(Attribute::AlwaysInline);
  R.pipeline("always-inline");
  EXPECT_EQ(R.holder(), nullptr);
  EXPECT_EQ(R.AM->MAM.getCachedResult<DTransFieldModRefAnalysis>(*R.M), nullptr);
  EXPECT_EQ(R.AM->MAM.getCachedResult<DTransFieldModRefOPAnalysis>(*R.M), nullptr);
  FieldModRefResult &Fresh = R.AM->MAM.getResult<DTransFieldModRefResult>(*R.M);
  EXPECT_STREQ(Name(ask(Fresh, R.call("query", "@none"), R.inst("query", "loc"))), "ModRef");
  // Asked again, the analysis sees the inlined store in @query.
  R.pipeline("require<dtrans-fieldmodref-analysis>");
  StructType *S = StructType::getTypeByName(R.Ctx, "struct.S");
  ASSERT_NE(R.holder(), nullptr);
  EXPECT_TRUE(R.holder()->isWriter(S, 1, R.fn("query")));
}

// A linked function deleted behind the pass manager's back leaves the
// tables; under AddressSanitizer this shows that nothing reads it.
TEST(FieldModRefAnalysis, DeletedFunctionsLeaveTheTables) {
  Analysed R(kProgram);
  ASSERT_TRUE(R.M);
  R.pipeline("require<dtrans-fieldmodref-analysis>");
  FieldModRefResult *H = R.holder();
  ASSERT_NE(H, nullptr);
  Function *Inc = R.fn("inc");
  Inc->replaceAllUsesWith(R.fn("none"));
  Inc->eraseFromParent();
  CallBase *Through = R.call("apply", "%fp");
  EXPECT_STREQ(Name(ask(*H, Through, R.inst("apply", "f"))), "NoModRef");
  std::string Text;
  raw_string_ostream OS(Text);
  H->print(OS);
  EXPECT_EQ(Text.find("inc"), std::string::npos) << Text;
}

// The address-taken line is for our own debugging: without the option the
// analyzer writes nothing.
TEST(FieldModRefAnalysis, WritesNothingWithoutTheDebugOption) {
  const char *Broker = R"(
%struct.S = type { i32 }
define internal void @cb(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !40 {
  ret void
}
define internal void @hidden(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !40 {
  ret void
}
define void @calls(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !41 {
  %f = getelementptr %struct.S, ptr %s, i64 0, i32 0
  store i32 0, ptr %f
  call void @broker(ptr @cb, ptr null, ptr @hidden)
  ret void
}
declare !callback !60 !zemyx.dtrans.func.type !42 void @broker(ptr "zemyx_dtrans_func_index"="1", ptr "zemyx_dtrans_func_index"="2", ptr "zemyx_dtrans_func_index"="3")
!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.S zeroinitializer, i32 1, !20}
!20 = !{i32 0, i32 0}
!22 = !{i8 0, i32 1}
!23 = !{!"void", i32 0}
!40 = distinct !{!22}
!41 = distinct !{!{%struct.S zeroinitializer, i32 1}}
!42 = distinct !{!{!{!"F", i1 false, i32 1, !23, !22}, i32 1}, !22, !{!{!"F", i1 false, i32 1, !23, !22}, i32 1}}
!60 = !{!61}
!61 = !{i64 0, i64 1, i1 false}
)";
  for (bool Debug : {false, true}) {
    BoolOption Option("dtrans-fieldmodref-debug-escapes", Debug);
    Analysed R(Broker);
    ASSERT_TRUE(R.M);
    testing::internal::CaptureStderr();
    R.pipeline("require<dtrans-fieldmodref-analysis>");
    const std::string Err = testing::internal::GetCapturedStderr();
    if (Debug)
      EXPECT_EQ(Err, "    ArgUnknown: Marked as address-taken: hidden\n");
    else
      EXPECT_EQ(Err, "");
    ASSERT_NE(R.holder(), nullptr);
    StructType *S = StructType::getTypeByName(R.Ctx, "struct.S");
    EXPECT_TRUE(R.holder()->isWriter(S, 0, R.fn("calls")));
  }
}

unsigned SoundnessSeeds() {
  if (const char *Text = std::getenv("ZEMYX_FIELDMODREF_SOUNDNESS_SEEDS"))
    return static_cast<unsigned>(std::strtoul(Text, nullptr, 10));
  return 400;
}

// Every call of a generated program against every field with an entry: the
// answer holds each Mod and Ref that the functions the call can reach in
// the program's exact call graph perform on the field. The programs pass
// functions to receivers and brokers, keep them in globals, and recurse.
TEST(FieldModRefSoundness, AnswersCoverWhatCallsCanDo) {
  DTransTest::GeneratorShapes Shapes;
  Shapes.calls = true;
  unsigned WithEntries = 0, Checked = 0;
  for (unsigned Seed = 1; Seed <= SoundnessSeeds(); ++Seed) {
    LLVMContext Ctx;
    DTransTest::GeneratedProgram P = DTransTest::GeneratePointerProgram(Ctx, Seed, 200, Shapes);
    Module &M = *P.module;
    std::string Errors;
    raw_string_ostream Stream(Errors);
    ASSERT_FALSE(verifyModule(M, &Stream)) << "seed " << Seed << ": " << Errors;
    DTransTest::LibraryInfo TLI(M);
    DTransSafetyInfo Safety;
    Safety.analyzeModule(
        M, [&](const Function &) -> const TargetLibraryInfo & { return TLI.info; }, true, true,
        nullptr, nullptr);
    FieldModRefResult Holder;
    if (!DTransModRefAnalyzer::runAnalysis(M, Safety, WholeProgramAnswers{true, true}, Holder))
      continue;
    // The keys with an entry, and a field GEP to ask about each.
    std::vector<std::pair<StructType *, unsigned>> Keys;
    for (StructType *ST : M.getIdentifiedStructTypes())
      for (unsigned K = 0; K != ST->getNumElements(); ++K)
        if (Holder.findEntry(ST, K))
          Keys.push_back({ST, K});
    if (Keys.empty())
      continue;
    ++WithEntries;
    // What each function does itself, and what each call may call.
    DenseMap<const Function *, SmallVector<std::pair<std::pair<StructType *, unsigned>, ModRefInfo>, 4>>
        Own;
    for (auto &[I, Fields] : P.fieldAccesses)
      for (auto &Field : Fields)
        Own[I->getFunction()].push_back(
            {Field, isa<LoadInst>(I) ? ModRefInfo::Ref : ModRefInfo::Mod});
    auto Targets = [&](const CallBase &C) {
      SmallVector<Function *, 4> Out;
      if (Function *F = C.getCalledFunction())
        Out.push_back(F);
      if (auto It = P.callTargets.find(&C); It != P.callTargets.end())
        Out.append(It->second.begin(), It->second.end());
      return Out;
    };
    auto Effect = [&](const CallBase &C, std::pair<StructType *, unsigned> Key) {
      ModRefInfo Acc = ModRefInfo::NoModRef;
      SmallPtrSet<Function *, 16> Seen;
      SmallVector<Function *, 16> Work = Targets(C);
      while (!Work.empty()) {
        Function *F = Work.pop_back_val();
        if (!Seen.insert(F).second)
          continue;
        if (auto It = Own.find(F); It != Own.end())
          for (auto &[Field, What] : It->second)
            if (Field == Key)
              Acc |= What;
        for (Instruction &I : instructions(*F))
          if (auto *Inner = dyn_cast<CallBase>(&I))
            for (Function *G : Targets(*Inner))
              Work.push_back(G);
      }
      return Acc;
    };
    Value *Base = ConstantPointerNull::get(PointerType::get(Ctx, 0));
    for (auto [ST, K] : Keys) {
      std::unique_ptr<GetElementPtrInst> Loc(GetElementPtrInst::Create(
          ST, Base, {ConstantInt::get(Type::getInt64Ty(Ctx), 0),
                     ConstantInt::get(Type::getInt32Ty(Ctx), K)}));
      for (Function &F : M)
        for (Instruction &I : instructions(F)) {
          auto *C = dyn_cast<CallBase>(&I);
          if (!C)
            continue;
          const ModRefInfo Want = Effect(*C, {ST, K});
          const MemoryLocation Field(Loc.get(), LocationSize::precise(4));
          const ModRefInfo Got = Holder.getModRefInfo(C, Field);
          ++Checked;
          EXPECT_EQ(Got & Want, Want)
              << "seed " << Seed << ": " << ST->getName().str() << " field " << K << " at "
              << F.getName().str() << ": answered " << Name(Got) << ", can do " << Name(Want);
          // The reach summary answers as the walk over the call graph does.
          BoolOption Walk("dtrans-fieldmodref-reach-summary", false);
          const ModRefInfo Walked = Holder.getModRefInfo(C, Field);
          EXPECT_EQ(Got, Walked) << "seed " << Seed << ": " << ST->getName().str() << " field "
                                 << K << " at " << F.getName().str();
        }
    }
  }
  // The check means something only when fields get entries; most
  // programs let some structure escape through a broker or a global.
  EXPECT_GT(WithEntries, SoundnessSeeds() / 20) << Checked << " answers checked";
}

/// One safety run and one analyzer run on M, as text: the report and the
/// holder. With AddDeclaration, a declaration nothing uses joins M between
/// the two, so that the analyzer no longer finds the module's functions
/// as the safety visitor listed them and walks their instructions.
std::string AnalyzerText(Module &M, bool AddDeclaration) {
  DTransTest::LibraryInfo TLI(M);
  DTransSafetyInfo Safety;
  Safety.analyzeModule(
      M, [&](const Function &) -> const TargetLibraryInfo & { return TLI.info; }, true, true,
      nullptr, nullptr);
  Function *Added = nullptr;
  if (AddDeclaration)
    Added = Function::Create(FunctionType::get(Type::getVoidTy(M.getContext()), false),
                             GlobalValue::ExternalLinkage, "unused.declaration", M);
  FieldModRefResult Holder;
  FieldModRefRunReport Report;
  DTransModRefAnalyzer::runAnalysis(M, Safety, WholeProgramAnswers{true, true}, Holder, &Report);
  std::string Text;
  raw_string_ostream OS(Text);
  OS << Report.Outcome << "\nunknown: " << join(Report.Unknown, ", ")
     << "\nreach: " << join(Report.Reach, ", ") << "\n" << join(Report.Fields, "\n") << "\n";
  Holder.print(OS);
  if (Added)
    Added->eraseFromParent();
  return Text;
}

// The reach walk reads the calls the safety visitor listed; walking the
// instructions instead finds the same functions. Small programs with
// calls, wrappers, receivers and brokers, whose reach is a part of them.
TEST(FieldModRefAnalysis, ListedCallsReachWhatTheWalkReaches) {
  DTransTest::GeneratorShapes Shapes;
  Shapes.calls = true;
  unsigned WithReach = 0;
  for (unsigned Seed = 1; Seed <= SoundnessSeeds(); ++Seed) {
    LLVMContext Ctx;
    DTransTest::GeneratedProgram P = DTransTest::GeneratePointerProgram(Ctx, Seed, 200, Shapes);
    const std::string Listed = AnalyzerText(*P.module, false);
    const std::string Walked = AnalyzerText(*P.module, true);
    EXPECT_EQ(Listed, Walked) << "seed " << Seed;
    WithReach += Listed.find("reach: []") == std::string::npos;

  }
  EXPECT_GT(WithReach, SoundnessSeeds() / 10);
}

/// f0 calls f1 ... calls f<N-1>, which writes field 0 of %struct.S and, in
/// the cycle form, calls f0 again; @query calls f0. Each function takes S*.
std::unique_ptr<Module> CallChain(LLVMContext &Ctx, unsigned N, bool Cycle, bool HeadEscapes) {
  auto M = std::make_unique<Module>("chain", Ctx);
  M->setDataLayout("e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128");
  M->setTargetTriple(Triple("x86_64-pc-linux"));
  DTransTypeManager TM(Ctx);
  StructType *ST = StructType::create(Ctx, {Type::getInt32Ty(Ctx)}, "struct.S");
  DTransStructType *S = TM.getOrCreateStructType(ST);
  S->setBody({TM.getOrCreateAtomicType(Type::getInt32Ty(Ctx))});
  M->getOrInsertNamedMetadata(DTransTypesMDName)->addOperand(S->createMetadataStructureDescriptor());
  DTransFunctionType *FT = TM.getOrCreateFunctionType(
      TM.getOrCreateAtomicType(Type::getVoidTy(Ctx)), {TM.getOrCreatePointerType(S)}, false);
  auto *LT = cast<FunctionType>(FT->getLLVMType());
  std::vector<Function *> Fs;
  for (unsigned I = 0; I != N; ++I) {
    Fs.push_back(Function::Create(LT, GlobalValue::InternalLinkage, "f" + Twine(I), *M));
    DTransTypeMetadataBuilder::setDTransFuncMetadata(Fs.back(), FT);
  }
  for (unsigned I = 0; I != N; ++I) {
    IRBuilder<> B(BasicBlock::Create(Ctx, "entry", Fs[I]));
    if (I + 1 != N) {
      B.CreateCall(Fs[I + 1], {Fs[I]->getArg(0)});
    } else {
      B.CreateStore(B.getInt32(1), B.CreateStructGEP(ST, Fs[I]->getArg(0), 0));
      if (Cycle)
        B.CreateCall(Fs[0], {Fs[I]->getArg(0)});
    }
    B.CreateRetVoid();
  }
  Function *Query = Function::Create(LT, GlobalValue::ExternalLinkage, "query", *M);
  DTransTypeMetadataBuilder::setDTransFuncMetadata(Query, FT);
  IRBuilder<> B(BasicBlock::Create(Ctx, "entry", Query));
  B.CreateStructGEP(ST, Query->getArg(0), 0, "loc");
  B.CreateCall(Fs[0], {Query->getArg(0)});
  B.CreateRetVoid();
  if (HeadEscapes) {
    auto *Keep = new GlobalVariable(*M, PointerType::get(Ctx, 0), false,
                                    GlobalValue::InternalLinkage, Fs[0], "keep");
    DTransTypeMetadataBuilder::addDTransMDNode(*Keep,
                                               TM.getOrCreatePointerType(FT)->createMetadataReference());
  }
  return M;
}

// 100,000 functions deep: the reach walk and the query walk keep their own
// stacks and visit each function once.
TEST(FieldModRefAnalysis, LongCallChains) {
  struct Row {
    const char *What;
    bool Cycle, HeadEscapes;
    const char *Expected;
  } const Rows[] = {
      {"a chain to a writer", false, false, "Mod"},
      {"a cycle through a writer", true, false, "Mod"},
      {"a chain whose head escapes", false, true, "ModRef"},
  };
  for (const Row &Row : Rows) {
    LLVMContext Ctx;
    std::unique_ptr<Module> M = CallChain(Ctx, 100000, Row.Cycle, Row.HeadEscapes);
    DTransTest::LibraryInfo TLI(*M);
    DTransSafetyInfo Safety;
    Safety.analyzeModule(
        *M, [&](const Function &) -> const TargetLibraryInfo & { return TLI.info; }, true, true,
        nullptr, nullptr);
    ASSERT_TRUE(Safety.useDTransSafetyAnalysis()) << Row.What;
    FieldModRefResult Holder;
    DTransModRefAnalyzer::runAnalysis(*M, Safety, WholeProgramAnswers{true, true}, Holder);
    Function *Query = M->getFunction("query");
    auto *Loc = &*Query->getEntryBlock().begin();
    auto *Call = cast<CallBase>(Loc->getNextNode());
    EXPECT_STREQ(Name(ask(Holder, Call, Loc)), Row.Expected) << Row.What;
  }
}

std::string Printed(const Module &M) {
  std::string Text;
  raw_string_ostream OS(Text);
  M.print(OS, nullptr);
  return Text;
}

// Kernels of our front end, plain and annotated from their debug types: the
// analyzer makes no entry, says where the safety result stopped, and
// changes nothing. The annotated C programs are left unchanged too.
TEST(FieldModRefAnalysis, RealModules) {
  struct Row {
    const char *Name;
    bool Annotate;
    const char *Outcome;
  } const Rows[] = {
      {"structs-g.ll", false, "safety result not usable: no type metadata"},
      {"structs-g.ll", true, "safety result not usable: unsupported address space"},
      {"work_groups-g.ll", false, "safety result not usable: no type metadata"},
      {"work_groups-g.ll", true, "safety result not usable: unsupported address space"},
      {"called_kernels-g.ll", false, "safety result not usable: no type metadata"},
      {"called_kernels-g.ll", true, "safety result not usable: unsupported address space"},
  };
  for (const Row &Row : Rows) {
    SCOPED_TRACE(std::string(Row.Name) + (Row.Annotate ? " annotated" : ""));
    LLVMContext Ctx;
    auto M = DTransTest::Load(Ctx, std::string(ZEMYX_KT_INPUTS) + "/" + Row.Name);
    ASSERT_TRUE(M);
    if (Row.Annotate)
      DTransTest::AnnotateFromDebugTypes(*M);
    Analysed R(Printed(*M));
    ASSERT_TRUE(R.M);
    const std::string Before = Printed(*R.M);
    const auto &Result = R.AM->MAM.getResult<DTransFieldModRefAnalysis>(*R.M);
    EXPECT_EQ(Result.Report.Outcome, Row.Outcome);
    FieldModRefResult *H = R.holder();
    ASSERT_NE(H, nullptr);
    for (StructType *ST : R.M->getIdentifiedStructTypes())
      for (unsigned K = 0; K != ST->getNumElements(); ++K)
        EXPECT_EQ(H->findEntry(ST, K), nullptr) << ST->getName().str();
    EXPECT_TRUE(Printed(*R.M) == Before) << "the module changed";
  }
  LLVMContext Ctx;
  auto M = DTransTest::Load(Ctx, ZEMYX_DTRANS_FIXTURES "/programs.ll");
  ASSERT_TRUE(M);
  DTransTest::AnnotateFromDebugTypes(*M);
  Analysed R(Printed(*M));
  ASSERT_TRUE(R.M);
  const std::string Before = Printed(*R.M);
  const auto &Result = R.AM->MAM.getResult<DTransFieldModRefOPAnalysis>(*R.M);
  if (R.AM->MAM.getResult<DTransSafetyAnalyzer>(*R.M).useDTransSafetyAnalysis())
    EXPECT_TRUE(Result.Report.Outcome == "populated" ||
                Result.Report.Outcome == "no candidate structure")
        << Result.Report.Outcome;
  else
    EXPECT_EQ(Result.Report.Outcome, "safety result not usable: unhandled pointer");
  EXPECT_TRUE(Printed(*R.M) == Before) << "the module changed";
}

} // namespace
