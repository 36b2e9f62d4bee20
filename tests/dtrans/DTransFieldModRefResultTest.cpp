// Field mod/ref queries on a hand-filled result: which calls may read or
// write a proven field, and every case that must answer ModRef.

#include "DTransTestSupport.h"

#include "DTransFieldModRefResult.h"
#include "DTransRegistry.h"

#include <llvm/Analysis/MemoryLocation.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/Passes/PassBuilder.h>

using namespace llvm;

namespace {

const char* const kProgram = R"(
%struct.S = type { i32, i32, ptr }
%struct.Outer = type { i64, %struct.S }

define void @reader(ptr %s) {
  %f = getelementptr %struct.S, ptr %s, i32 0, i32 1
  %v = load i32, ptr %f
  ret void
}
define void @writer(ptr %s) {
  %f = getelementptr %struct.S, ptr %s, i32 0, i32 1
  store i32 1, ptr %f
  ret void
}
define void @value.reader(ptr %s) {
  ret void
}
define void @none(ptr %s) {
  ret void
}
define void @calls.reader(ptr %s) {
  call void @none(ptr %s)
  call void @reader(ptr %s)
  ret void
}
define void @self(ptr %s) {
  call void @self(ptr %s)
  ret void
}
define void @cycle.a(ptr %s) {
  call void @cycle.b(ptr %s)
  ret void
}
define void @cycle.b(ptr %s) {
  call void @cycle.c(ptr %s)
  ret void
}
define void @cycle.c(ptr %s) {
  call void @cycle.a(ptr %s)
  call void @writer(ptr %s)
  ret void
}
define void @cycle.quiet(ptr %s) {
  call void @cycle.quiet.b(ptr %s)
  ret void
}
define void @cycle.quiet.b(ptr %s) {
  call void @cycle.quiet(ptr %s)
  ret void
}
declare void @external(ptr)
define void @inc(ptr %s) {
  %f = getelementptr %struct.S, ptr %s, i32 0, i32 1
  %v = load i32, ptr %f
  %w = add i32 %v, 1
  store i32 %w, ptr %f
  ret void
}
define void @apply(ptr nocapture %fp, ptr %s) {
  call void %fp(ptr %s)
  ret void
}
define void @uses.apply(ptr %s) {
  call void @apply(ptr @inc, ptr %s)
  ret void
}
define void @broker(ptr %cb, ptr %arg) !callback !0 {
  ret void
}
define void @indirect.inside(ptr %fp, ptr %s) {
  call void %fp(ptr %s)
  ret void
}
@alias = alias void (ptr), ptr @none
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1)
declare void @llvm.lifetime.start.p0(ptr)
declare void @llvm.vp.store.v2i32.p0(<2 x i32>, ptr, <2 x i1>, i32)

define void @query(ptr %s, ptr %fp) {
  %loc = getelementptr %struct.S, ptr %s, i32 0, i32 1
  %loc.missing = getelementptr %struct.S, ptr %s, i32 0, i32 0
  %loc.single = getelementptr %struct.S, ptr %s, i64 1
  %loc.array = getelementptr [4 x %struct.S], ptr %s, i64 0, i64 1, i32 1
  %loc.nested = getelementptr %struct.Outer, ptr %s, i32 0, i32 1, i32 1
  %loc.nonzero = getelementptr %struct.S, ptr %s, i32 1, i32 1
  %slot = alloca i32
  call void @llvm.lifetime.start.p0(ptr %slot)
  call void @none(ptr %s)
  call void @reader(ptr %s)
  call void @writer(ptr %s)
  call void @value.reader(ptr %s)
  call void @calls.reader(ptr %s)
  call void @self(ptr %s)
  call void @cycle.a(ptr %s)
  call void @cycle.quiet(ptr %s)
  call void @external(ptr %s)
  call void @uses.apply(ptr %s)
  call void @apply(ptr @inc, ptr %s)
  call void @broker(ptr @writer, ptr %s)
  call void @broker(ptr @none, ptr %s)
  call void @alias(ptr %s)
  call void asm sideeffect "", ""()
  call void %fp(ptr %s)
  call void @llvm.memset.p0.i64(ptr %s, i8 0, i64 4, i1 false)
  call void @llvm.vp.store.v2i32.p0(<2 x i32> zeroinitializer, ptr %s, <2 x i1> zeroinitializer, i32 2)
  call void @indirect.inside(ptr @writer, ptr %s)
  call void @none(i32 5)
  ret void
}

!0 = !{!1}
!1 = !{i64 0, i64 1, i1 false}
)";

struct Program {
  LLVMContext ctx;
  std::unique_ptr<Module> module;
  FieldModRefResult result;
  StructType* s = nullptr;

  Program() {
    module = DTransTest::Parse(ctx, kProgram);
    if (!module)
      return;
    s = StructType::getTypeByName(ctx, "struct.S");
    FieldModRefCandidateInfo& field = result.getOrCreateEntry(s, 1);
    field.Readers.insert(fn("reader"));
    field.Readers.insert(fn("inc"));
    field.Readers.insert(fn("broker"));
    field.Writers.insert(fn("writer"));
    field.Writers.insert(fn("inc"));
    field.ValueReaders.insert(fn("value.reader"));
    result.addFunctionParamBasedCallee(fn("apply"), fn("inc"));
  }
  Function* fn(const char* name) { return module->getFunction(name); }
  Value* value(const char* function, const char* name) {
    for (Instruction& inst : instructions(*fn(function)))
      if (inst.getName() == name)
        return &inst;
    return nullptr;
  }
  /// The call of `query` whose callee operand prints as `callee`.
  const CallBase* call(StringRef callee, unsigned nth = 0) {
    for (Instruction& inst : instructions(*fn("query"))) {
      auto* c = dyn_cast<CallBase>(&inst);
      if (!c)
        continue;
      std::string text;
      raw_string_ostream stream(text);
      c->getCalledOperand()->printAsOperand(stream, false);
      if (text == callee && nth-- == 0)
        return c;
    }
    ADD_FAILURE() << "no call of " << callee.str();
    return nullptr;
  }
  ModRefInfo ask(const CallBase* c, const char* location = "loc") {
    return result.getModRefInfo(c, MemoryLocation(value("query", location), LocationSize::precise(4)));
  }
};

const char* Name(ModRefInfo info) {
  switch (info) {
  case ModRefInfo::NoModRef: return "NoModRef";
  case ModRefInfo::Ref: return "Ref";
  case ModRefInfo::Mod: return "Mod";
  case ModRefInfo::ModRef: return "ModRef";
  }
  return "?";
}

TEST(FieldModRefResult, CallsAnswerWhatTheyCanReach) {
  Program p;
  ASSERT_TRUE(p.module);
  struct Row {
    const char* what;
    const char* callee;
    unsigned nth;
    const char* location;
    ModRefInfo expected;
  };
  const Row rows[] = {
      {"a memset, even on a proven field", "@llvm.memset.p0.i64", 0, "loc", ModRefInfo::ModRef},
      {"a single-index GEP", "@none", 0, "loc.single", ModRefInfo::ModRef},
      {"a GEP through an array", "@none", 0, "loc.array", ModRefInfo::ModRef},
      {"a GEP whose first index is not zero", "@none", 0, "loc.nonzero", ModRefInfo::ModRef},
      {"a field without an entry", "@none", 0, "loc.missing", ModRefInfo::ModRef},
      {"a nested structure's field", "@writer", 0, "loc.nested", ModRefInfo::Mod},
      {"a callee that touches nothing", "@none", 0, "loc", ModRefInfo::NoModRef},
      {"a reader", "@reader", 0, "loc", ModRefInfo::Ref},
      {"a writer", "@writer", 0, "loc", ModRefInfo::Mod},
      {"a value reader", "@value.reader", 0, "loc", ModRefInfo::Ref},
      {"a caller of a reader", "@calls.reader", 0, "loc", ModRefInfo::Ref},
      {"self-recursion", "@self", 0, "loc", ModRefInfo::NoModRef},
      {"a three-function cycle reaching a writer", "@cycle.a", 0, "loc", ModRefInfo::Mod},
      {"a cycle of quiet functions", "@cycle.quiet", 0, "loc", ModRefInfo::NoModRef},
      {"an external declaration", "@external", 0, "loc", ModRefInfo::NoModRef},
      {"the receiver of a no-capture function pointer", "@apply", 0, "loc", ModRefInfo::ModRef},
      {"a caller of that receiver", "@uses.apply", 0, "loc", ModRefInfo::ModRef},
      {"a broker calling back a writer, itself a reader", "@broker", 0, "loc", ModRefInfo::ModRef},
      {"a broker calling back a quiet function", "@broker", 1, "loc", ModRefInfo::Ref},
      {"a call through an alias", "@alias", 0, "loc", ModRefInfo::ModRef},
      {"a callee called with another function type", "@none", 1, "loc", ModRefInfo::ModRef},
      {"inline assembly", "asm sideeffect \"\", \"\"", 0, "loc", ModRefInfo::ModRef},
      {"an indirect call through an unrecorded pointer", "%fp", 0, "loc", ModRefInfo::NoModRef},
      {"a lifetime marker", "@llvm.lifetime.start.p0", 0, "loc", ModRefInfo::NoModRef},
      {"a store intrinsic through any pointer", "@llvm.vp.store.v2i32.p0", 0, "loc",
       ModRefInfo::ModRef},
      // Indirect calls inside a callee contribute nothing; the analyzer
      // makes every field such a call could reach unproven.
      {"a callee whose only call is indirect", "@indirect.inside", 0, "loc", ModRefInfo::NoModRef},
  };
  for (const Row& row : rows) {
    const CallBase* c = p.call(row.callee, row.nth);
    ASSERT_NE(c, nullptr) << row.what;
    EXPECT_STREQ(Name(p.ask(c, row.location)), Name(row.expected)) << row.what;
  }
}

// `call %fp` inside a receiver reaches the functions recorded for it: a
// load of the field may not move across it.
TEST(FieldModRefResult, CallsThroughARecordedParameterReachItsCallees) {
  Program p;
  ASSERT_TRUE(p.module);
  const CallBase* inside = nullptr;
  for (Instruction& inst : instructions(*p.fn("apply")))
    if (auto* c = dyn_cast<CallBase>(&inst))
      inside = c;
  ASSERT_NE(inside, nullptr);
  ASSERT_TRUE(inside->isIndirectCall());
  EXPECT_STREQ(Name(p.ask(inside)), "ModRef");
  const CallBase* unrecorded = nullptr;
  for (Instruction& inst : instructions(*p.fn("indirect.inside")))
    if (auto* c = dyn_cast<CallBase>(&inst))
      unrecorded = c;
  EXPECT_STREQ(Name(p.ask(unrecorded)), "NoModRef");
}

TEST(FieldModRefResult, MembershipQueriesCreateNoEntries) {
  Program p;
  ASSERT_TRUE(p.module);
  EXPECT_TRUE(p.result.isReader(p.s, 1, p.fn("reader")));
  EXPECT_TRUE(p.result.isWriter(p.s, 1, p.fn("inc")));
  EXPECT_TRUE(p.result.isValueReader(p.s, 1, p.fn("value.reader")));
  EXPECT_FALSE(p.result.isValueWriter(p.s, 1, p.fn("writer")));
  EXPECT_FALSE(p.result.isReader(p.s, 0, p.fn("reader")));
  EXPECT_FALSE(p.result.isWriter(p.s, 0, p.fn("writer")));
  EXPECT_STREQ(Name(p.ask(p.call("@none"), "loc.missing")), "ModRef");  // still no entry
  FieldModRefResult copy = p.result;
  p.result.clear();
  EXPECT_STREQ(Name(p.ask(p.call("@none"))), "ModRef");
  EXPECT_TRUE(copy.isReader(p.s, 1, p.fn("reader")));
}

// A function deleted after the table was filled leaves the sets; a new
// function is not mistaken for it. Run under AddressSanitizer this shows
// that no freed function is read.
TEST(FieldModRefResult, DeletedFunctionsLeaveTheSets) {
  Program p;
  ASSERT_TRUE(p.module);
  Function* inc = p.fn("inc");
  Function* apply = p.fn("apply");
  inc->replaceAllUsesWith(p.fn("none"));
  inc->eraseFromParent();
  EXPECT_STREQ(Name(p.ask(p.call("@apply"))), "NoModRef");
  apply->replaceAllUsesWith(p.fn("none"));
  apply->eraseFromParent();
  Function* fresh = Function::Create(FunctionType::get(Type::getVoidTy(p.ctx), false),
                                     GlobalValue::InternalLinkage, "fresh", p.module.get());
  EXPECT_FALSE(p.result.isReader(p.s, 1, fresh));
  std::string text;
  raw_string_ostream stream(text);
  p.result.print(stream);
  EXPECT_NE(text.find("struct.S field 1: readers {broker, reader} writers {writer}"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("calls through parameters"), std::string::npos) << text;
}

// The first query builds the holder's summary of what each function
// reaches. A function made after it is walked instead of being taken for
// one that does nothing; a function deleted after it is never read (run
// under AddressSanitizer), and the answers stay those of the module the
// summary was built on: never less than the walk's.
TEST(FieldModRefResult, FunctionsMadeOrDeletedAfterTheFirstQuery) {
  Program p;
  ASSERT_TRUE(p.module);
  EXPECT_STREQ(Name(p.ask(p.call("@apply"))), "ModRef");
  Function* wrapper = Function::Create(p.fn("writer")->getFunctionType(),
                                       GlobalValue::InternalLinkage, "wrapper", p.module.get());
  IRBuilder<> body(BasicBlock::Create(p.ctx, "entry", wrapper));
  body.CreateCall(p.fn("writer"), {wrapper->getArg(0)});
  body.CreateRetVoid();
  Instruction* last = p.fn("query")->getEntryBlock().getTerminator();
  auto* call = CallInst::Create(wrapper, {p.fn("query")->getArg(0)}, "", last->getIterator());
  EXPECT_STREQ(Name(p.ask(call)), "Mod");
  Function* inc = p.fn("inc");
  inc->replaceAllUsesWith(p.fn("none"));
  inc->eraseFromParent();
  EXPECT_STREQ(Name(p.ask(p.call("@reader"))), "Ref");
  EXPECT_STREQ(Name(p.ask(p.call("@apply"))), "ModRef");
}

// A function made after the first query at the address of one deleted
// since (the allocator hands freed memory out again) is not taken for the
// deleted one: a call of it that reaches a writer answers Mod, not the
// deleted function's NoModRef. Where the deleted function answered ModRef
// for every field, that answer may stay, as it holds for anything. The new
// functions are made until one lands at the old address, or for a while.
TEST(FieldModRefResult, AFunctionMadeWhereADeletedOneWasIsNotGivenItsAnswer) {
  struct Row {
    const char* deleted;
    const char* before;
    bool exact;  // the answer is the walk's Mod, not only at least Mod
  } const rows[] = {
      {"self", "NoModRef", true},
      {"inc", "ModRef", false},
  };
  for (const Row& row : rows) {
    Program p;
    ASSERT_TRUE(p.module);
    Function* gone = p.fn(row.deleted);
    Instruction* last = p.fn("query")->getEntryBlock().getTerminator();
    auto* before = CallInst::Create(gone, {p.fn("query")->getArg(0)}, "", last->getIterator());
    EXPECT_STREQ(Name(p.ask(before)), row.before) << row.deleted;
    const void* freed = gone;
    gone->replaceAllUsesWith(p.fn("none"));
    gone->eraseFromParent();
    bool reused = false;
    for (int i = 0; i != 64 && !reused; ++i) {
      Function* made = Function::Create(p.fn("writer")->getFunctionType(),
                                        GlobalValue::InternalLinkage, "made", p.module.get());
      reused = made == freed;
      IRBuilder<> body(BasicBlock::Create(p.ctx, "entry", made));
      body.CreateCall(p.fn("writer"), {made->getArg(0)});
      body.CreateRetVoid();
      auto* call = CallInst::Create(made, {p.fn("query")->getArg(0)}, "", last->getIterator());
      const ModRefInfo answer = p.ask(call);
      if (row.exact)
        EXPECT_STREQ(Name(answer), "Mod") << row.deleted << ", function " << i
                                          << (reused ? " (at the old address)" : "");
      else
        EXPECT_TRUE(isModSet(answer)) << row.deleted << ", function " << i;
    }
    if (!reused)
      GTEST_LOG_(INFO) << "no new function landed at " << row.deleted << "'s address";
  }
}

/// Runs `pipeline` with the data-layout analyses registered; the holder is
/// filled by `fill` first.
struct Pipeline {
  PassBuilder builder;
  LoopAnalysisManager lam;
  FunctionAnalysisManager fam;
  CGSCCAnalysisManager cgam;
  ModuleAnalysisManager mam;
  Pipeline() {
    registerDTransPasses(builder);
    builder.registerModuleAnalyses(mam);
    builder.registerCGSCCAnalyses(cgam);
    builder.registerFunctionAnalyses(fam);
    builder.registerLoopAnalyses(lam);
    builder.crossRegisterProxies(lam, fam, cgam, mam);
  }
  void run(Module& module, StringRef text) {
    ModulePassManager mpm;
    Error error = builder.parsePassPipeline(mpm, text);
    ASSERT_FALSE(static_cast<bool>(error)) << toString(std::move(error));
    mpm.run(module, mam);
  }
};

// After inlining, the filled table no longer describes the module: the
// holder is dropped, and the one a consumer gets next answers ModRef.
TEST(FieldModRefResult, TransformingPassesDropTheHolder) {
  Program p;
  ASSERT_TRUE(p.module);
  Pipeline pipeline;
  pipeline.run(*p.module, "require<dtrans-module-fieldmodref-result>");
  FieldModRefResult* held = pipeline.mam.getCachedResult<DTransFieldModRefResult>(*p.module);
  ASSERT_NE(held, nullptr);
  *held = p.result;
  EXPECT_STREQ(Name(held->getModRefInfo(p.call("@none"), MemoryLocation(p.value("query", "loc"), LocationSize::precise(4)))),
               "NoModRef");
  pipeline.run(*p.module, "print<dtrans-fieldmodref>");
  EXPECT_NE(pipeline.mam.getCachedResult<DTransFieldModRefResult>(*p.module), nullptr);
  pipeline.run(*p.module, "always-inline,cgscc(inline)");
  EXPECT_EQ(pipeline.mam.getCachedResult<DTransFieldModRefResult>(*p.module), nullptr);
  FieldModRefResult& fresh = pipeline.mam.getResult<DTransFieldModRefResult>(*p.module);
  for (Instruction& inst : instructions(*p.fn("query"))) {
    if (auto* c = dyn_cast<CallBase>(&inst)) {
      EXPECT_STREQ(Name(fresh.getModRefInfo(c, MemoryLocation(p.value("query", "loc"), LocationSize::precise(4)))),
                   "ModRef");
    }
  }
}

} // namespace
