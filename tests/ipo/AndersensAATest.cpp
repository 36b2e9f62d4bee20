// The points-to analysis in process: its result after IR changes made
// behind its back (deletion, replacement, a moved result), queries about IR
// made after solving, query modes the alias pipeline of aa-eval does not
// reach, graphs deep enough to overflow a worker's stack if any walk
// recursed, and analyses of two modules at once on TBB threads.

#include "GeneratedPointerModule.h"
#include "IPORegistry.h"
#include "andersen/AndersensAA.h"
#include "andersen/AndersensFunctionAA.h"
#include "andersen/AndersensModRef.h"
#include "andersen/AndersensOptions.h"
#include "andersen/StdContainerAA.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/Analysis/MemoryLocation.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IRReader/IRReader.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/PassRegistry.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>
#include <tbb/task_group.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace llvm;

namespace {

const char *const kDataLayout =
    "target datalayout = "
    "\"e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128\"\n"
    "target triple = \"x86_64-unknown-linux-gnu\"\n";

std::unique_ptr<Module> parse(LLVMContext &Context, const std::string &Body) {
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseAssemblyString(kDataLayout + Body, Error, Context);
  if (!M) {
    std::string Text;
    raw_string_ostream OS(Text);
    Error.print("fixture", OS);
    ADD_FAILURE() << Text;
  }
  return M;
}

Instruction *named(Function &F, StringRef Name) {
  for (Instruction &I : instructions(F))
    if (I.getName() == Name)
      return &I;
  ADD_FAILURE() << "no instruction " << Name.str();
  return nullptr;
}

/// The analysis managers of one run, with our registrations, and the
/// module's result once required.
struct Analysed {
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  Module &M;

  explicit Analysed(Module &M) : M(M) {
    registerIPOPasses(PB, nullptr);
    FAM.registerPass([] {
      AAManager AA;
      registerAndersensAliasAnalysis(AA);
      return AA;
    });
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    RequireAndersensAAPass().run(M, MAM);
  }
  ~Analysed() {
    FAM.clear();
    MAM.clear();
  }

  AndersensAAResult &result() { return *MAM.getCachedResult<AndersensAA>(M); }

  AliasResult alias(const Value *A, const Value *B, bool CrossIteration = false) {
    Function &F = *M.begin();
    AAResults &AAR = FAM.getResult<AAManager>(F);
    SimpleAAQueryInfo AAQI(AAR);
    AAQI.MayBeCrossIteration = CrossIteration;
    return result().alias(MemoryLocation::getBeforeOrAfter(A),
                          MemoryLocation::getBeforeOrAfter(B), AAQI, nullptr);
  }

  ModRefInfo constantMask(const Value *P) {
    Function &F = *M.begin();
    AAResults &AAR = FAM.getResult<AAManager>(F);
    SimpleAAQueryInfo AAQI(AAR);
    return result().getModRefInfoMask(MemoryLocation::getBeforeOrAfter(P), AAQI, false);
  }
};

const char *const kObjects = R"(
@c1 = internal constant i32 1
@c2 = internal constant i32 2
define void @f(i1 %c, ptr %outside) {
  %a = alloca i32
  %b = alloca i32
  %ga = getelementptr i8, ptr %a, i64 0
  %s = select i1 %c, ptr %outside, ptr %a
  %k = select i1 %c, ptr @c1, ptr @c2
  %v = load i32, ptr %k
  store i32 0, ptr %ga
  store i32 0, ptr %b
  store i32 0, ptr %s
  ret void
}
)";

TEST(AndersensLifecycle, DeletingAnalysedValuesInvalidatesTheirNodes) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, kObjects);
  Analysed A(*M);
  Function &F = *M->getFunction("f");
  Instruction *GA = named(F, "ga");
  AndersensAAResult &R = A.result();
  const unsigned Node = R.getNode(GA);
  ASSERT_GE(Node, AndersensAAResult::FirstOrdinaryNode);

  // Replacing the uses is not reported: the node stays.
  GA->replaceAllUsesWith(named(F, "a"));
  EXPECT_FALSE(R.nodes()[R.FindNode(Node)].IsInvalidated);
  EXPECT_EQ(R.getNode(GA), Node);

  GA->eraseFromParent();
  EXPECT_TRUE(R.nodes()[R.FindNode(Node)].IsInvalidated);

  // A deleted constant global leaves an invalidated pointee: the location
  // that may point to it is no longer known to be constant memory.
  Instruction *K = named(F, "k");
  EXPECT_EQ(A.constantMask(K), ModRefInfo::NoModRef);
  GlobalVariable *C2 = M->getGlobalVariable("c2", true);
  C2->replaceAllUsesWith(M->getGlobalVariable("c1", true));
  C2->eraseFromParent();
  EXPECT_EQ(A.constantMask(K), ModRefInfo::ModRef);
}

TEST(AndersensLifecycle, ANewPhiInvalidatesTheAddressesComputedFromIt) {
  // After solving, a pass merges two objects in a new PHI and rebases an
  // address on it (as sinking common code does). The addresses computed
  // from the PHI, through casts and element addresses, lose their sets;
  // addresses of other objects keep their answers.
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
define i32 @f(i1 %c) {
entry:
  %a = alloca [4 x i32]
  %b = alloca [4 x i32]
  %o = alloca [4 x i32]
  br i1 %c, label %then, label %else
then:
  br label %join
else:
  br label %join
join:
  %ga = getelementptr i32, ptr %a, i64 1
  %x = getelementptr i32, ptr %ga, i64 1
  %cast = addrspacecast ptr %x to ptr addrspace(4)
  store i32 0, ptr %x
  store i32 1, ptr %b
  store i32 2, ptr %o
  %v = load i32, ptr %x
  ret i32 %v
}
)");
  ASSERT_TRUE(M);
  Analysed A(*M);
  AndersensAAResult &R = A.result();
  Function &F = *M->getFunction("f");
  Instruction *B = named(F, "b");
  Instruction *O = named(F, "o");
  Instruction *X = named(F, "x");
  Instruction *Cast = named(F, "cast");
  Instruction *GA = named(F, "ga");
  ASSERT_EQ(A.alias(X, B), AliasResult::NoAlias);
  ASSERT_EQ(A.alias(Cast, B), AliasResult::NoAlias);

  BasicBlock *Join = GA->getParent();
  auto *Merged = PHINode::Create(GA->getType(), 2, "merged");
  Merged->insertBefore(Join->begin());
  Merged->addIncoming(named(F, "a"), named(F, "a")->getParent()->getNextNode());
  Merged->addIncoming(B, Join->getPrevNode());
  GA->setOperand(0, Merged);
  // Unreported, the old set still answers for one arm only.
  EXPECT_EQ(A.alias(X, B), AliasResult::NoAlias);

  R.invalidateNewPHI(Join);
  for (Instruction *I : {GA, X, Cast}) {
    SCOPED_TRACE(I->getName().str());
    EXPECT_EQ(R.getNode(I), AndersensAAResult::UniversalNode);
    EXPECT_EQ(A.alias(I, B), AliasResult::MayAlias);
  }
  EXPECT_EQ(A.alias(B, O), AliasResult::NoAlias);

  // Reported twice, or for a block without new PHIs: nothing more changes.
  R.invalidateNewPHI(Join);
  R.invalidateNewPHI(&F.getEntryBlock());
  EXPECT_EQ(A.alias(B, O), AliasResult::NoAlias);
}

TEST(AndersensLifecycle, HandlesFollowAMovedResult) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, kObjects);
  Function &F = *M->getFunction("f");
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  AndersensAAResult First(M->getDataLayout(),
                          [&](Function &) -> const TargetLibraryInfo & { return TLI; }, false);
  First.RunAndersensAnalysis(*M, true);
  auto Moved = std::make_unique<AndersensAAResult>(std::move(First));
  Instruction *B = named(F, "b");
  const unsigned Node = Moved->getNode(B);
  // The handles report to the result they moved with.
  B->replaceAllUsesWith(named(F, "a"));
  B->eraseFromParent();
  EXPECT_TRUE(Moved->nodes()[Moved->FindNode(Node)].IsInvalidated);
  Moved.reset();
  // With the result gone, deleting more values reports nowhere.
  named(F, "v")->eraseFromParent();
}

// Function passes read the result through the module proxy, so it stays
// through every pass that does not preserve it and goes only when abandoned
// by name. What those passes changed it answers conservatively: a function
// a pass changed, and every function once a module pass kept nothing (its
// function analyses, the companions among them, are cleared).
TEST(AndersensLifecycle, TheResultStaysUntilAbandonedByName) {
  const char *Body = R"(
define void @one() {
  %a = alloca i32
  %b = alloca i32
  store i32 0, ptr %a
  store i32 0, ptr %b
  ret void
}
define void @two() {
  %a = alloca i32
  %b = alloca i32
  store i32 0, ptr %a
  store i32 0, ptr %b
  ret void
}
)";
  PreservedAnalyses Abandoned = PreservedAnalyses::all();
  Abandoned.abandon<AndersensAA>();
  struct Row {
    const char *What;
    std::function<void(Analysed &)> Change;
    bool Cached;
    AliasResult One, Two;
  } Rows[] = {
      {"nothing changed", [](Analysed &) {}, true, AliasResult::NoAlias, AliasResult::NoAlias},
      {"a function pass changed one function",
       [](Analysed &A) { A.FAM.invalidate(*A.M.getFunction("one"), PreservedAnalyses::none()); },
       true, AliasResult::MayAlias, AliasResult::NoAlias},
      {"a module pass kept nothing",
       [](Analysed &A) { A.MAM.invalidate(A.M, PreservedAnalyses::none()); }, true,
       AliasResult::MayAlias, AliasResult::MayAlias},
      {"abandoned by name", [&](Analysed &A) { A.MAM.invalidate(A.M, Abandoned); }, false,
       AliasResult::MayAlias, AliasResult::MayAlias},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Body);
    Analysed A(*M);
    const AndersensAAResult *Before = &A.result();
    R.Change(A);
    for (const char *Name : {"one", "two"}) {
      Function &F = *M->getFunction(Name);
      // The proxy's read; with assertions on it checks the result cannot be
      // invalidated.
      const AndersensAAResult *Read =
          A.FAM.getResult<ModuleAnalysisManagerFunctionProxy>(F).getCachedResult<AndersensAA>(*M);
      ASSERT_EQ(Read != nullptr, R.Cached) << Name;
      if (!Read)
        continue;
      EXPECT_EQ(Read, Before) << Name;
      AAResults &AAR = A.FAM.getResult<AAManager>(F);
      SimpleAAQueryInfo AAQI(AAR);
      const AliasResult Answer = const_cast<AndersensAAResult *>(Read)->alias(
          MemoryLocation::getBeforeOrAfter(named(F, "a")),
          MemoryLocation::getBeforeOrAfter(named(F, "b")), AAQI, nullptr);
      EXPECT_EQ(Answer, std::string(Name) == "one" ? R.One : R.Two) << Name;
    }
  }
}

TEST(AndersensQueries, AnswersForValuesMadeAfterSolving) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, kObjects);
  Analysed A(*M);
  Function &F = *M->getFunction("f");
  Instruction *Alloca = named(F, "a");
  Instruction *Other = named(F, "b");
  // A cast made later has no node of its own and is read as its operand.
  auto *Cast = new BitCastInst(Alloca, Alloca->getType(), "cast");
  Cast->insertAfter(Other->getIterator());
  EXPECT_EQ(A.alias(Cast, Other), AliasResult::NoAlias);
  EXPECT_EQ(A.alias(Cast, Alloca), AliasResult::MustAlias);
  // A new pointer of another kind may point anywhere.
  auto *Phi = PHINode::Create(Alloca->getType(), 0, "phi");
  Phi->insertBefore(F.front().begin());
  EXPECT_EQ(A.alias(Phi, Other), AliasResult::MayAlias);
  Phi->eraseFromParent();
}

TEST(AndersensQueries, SamePointerAcrossIterationsIsNotMustAlias) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
define void @loop(ptr %base, i64 %n) {
entry:
  %buf = alloca [16 x i32]
  br label %body
body:
  %p = phi ptr [ %buf, %entry ], [ %next, %body ]
  store i32 0, ptr %p
  %next = getelementptr i32, ptr %p, i64 1
  %done = icmp eq ptr %next, %base
  br i1 %done, label %exit, label %body
exit:
  ret void
}
)");
  Analysed A(*M);
  Instruction *P = named(*M->getFunction("loop"), "p");
  EXPECT_EQ(A.alias(P, P), AliasResult::MustAlias);
  EXPECT_EQ(A.alias(P, P, /*CrossIteration=*/true), AliasResult::MayAlias);
}

TEST(AndersensQueries, PointsToSetListsKnownPointees) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, kObjects);
  Analysed A(*M);
  Function &F = *M->getFunction("f");
  std::vector<Value *> Out;
  EXPECT_EQ(A.result().getPointsToSet(named(F, "s"), Out), 3);
  ASSERT_EQ(Out.size(), 1u);
  EXPECT_EQ(Out[0], named(F, "a"));
  Out.clear();
  EXPECT_EQ(A.result().getPointsToSet(named(F, "k"), Out), 1);
  EXPECT_EQ(Out.size(), 2u);
}

TEST(AndersensQueries, StandardOutputAgainstLocalMemoryNeedsTheWholeProgram) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
@stdout = external global ptr
declare noalias ptr @malloc(i64)
declare void @unknown(ptr)
define void @f() {
  %out = load ptr, ptr @stdout
  %m = call ptr @malloc(i64 8)
  call void @unknown(ptr %m)
  store i8 0, ptr %m
  store i8 0, ptr %out
  ret void
}
)");
  Function &F = *M->getFunction("f");
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  AAResults AAR(TLI);
  for (bool Whole : {false, true}) {
    AndersensAAResult R(M->getDataLayout(),
                        [&](Function &) -> const TargetLibraryInfo & { return TLI; }, Whole);
    R.RunAndersensAnalysis(*M, true);
    // No function was tracked by a requirer: trust them for this query.
    R.trackFunction(F);
    SimpleAAQueryInfo AAQI(AAR);
    EXPECT_EQ(R.alias(MemoryLocation::getBeforeOrAfter(named(F, "out")),
                      MemoryLocation::getBeforeOrAfter(named(F, "m")), AAQI, nullptr),
              Whole ? AliasResult::NoAlias : AliasResult::MayAlias);
  }
}

TEST(AndersensEscape, ComparisonsAndUniversalPointers) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
@against_null = internal global i32 0
@against_pointer = internal global i32 0
define i1 @f(ptr %outside) {
  %n = icmp eq ptr @against_null, null
  %p = icmp eq ptr @against_pointer, %outside
  %r = and i1 %n, %p
  store i32 0, ptr %outside
  ret i1 %r
}
)");
  Analysed A(*M);
  AndersensAAResult &R = A.result();
  EXPECT_TRUE(R.isNonEscapingGlobal(M->getGlobalVariable("against_null", true)));
  EXPECT_FALSE(R.isNonEscapingGlobal(M->getGlobalVariable("against_pointer", true)));
  EXPECT_FALSE(R.mayEscape(MemoryLocation::getBeforeOrAfter(
      M->getGlobalVariable("against_null", true))));
  EXPECT_TRUE(R.mayEscape(MemoryLocation::getBeforeOrAfter(M->getFunction("f")->getArg(0))));
}

TEST(AndersensEscape, AnEscapeThroughAPhiCycleReachesEveryGlobalInTheCycle) {
  // @a and @b both flow into a cycle of two PHIs whose head escapes. The
  // use walks share answers between globals: the walk from @a must not
  // leave the PHI it reached the cycle's head from answered "does not
  // escape", or @b, entering the cycle there, looks non-escaping. Each row
  // escapes in a way only one of the two walks sees (a call argument for
  // the dereference walk, a volatile access for the static-variable walk).
  const struct {
    const char *EscapingUse;
  } Rows[] = {{"call void @ext(ptr %p)"}, {"%v = load volatile i32, ptr %p"}};
  for (const auto &Row : Rows) {
    SCOPED_TRACE(Row.EscapingUse);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, std::string(R"(
@a = internal global i32 0
@b = internal global i32 0
declare void @ext(ptr)
define void @f(i1 %c) {
entry:
  br label %head
head:
  %p = phi ptr [ @a, %entry ], [ %q, %latch ]
  br i1 %c, label %alt, label %latch
alt:
  br label %latch
latch:
  %q = phi ptr [ %p, %head ], [ @b, %alt ]
  br i1 %c, label %head, label %exit
exit:
  )") + Row.EscapingUse + R"(
  ret void
}
)");
    ASSERT_TRUE(M);
    Analysed A(*M);
    AndersensAAResult &R = A.result();
    for (const char *Name : {"a", "b"}) {
      const GlobalVariable *G = M->getGlobalVariable(Name, true);
      EXPECT_TRUE(R.escapes(G)) << Name;
      EXPECT_FALSE(R.isNonEscapingGlobal(G)) << Name;
    }
  }
}

TEST(AndersensEscape, AGivenUpAnalysisClaimsNoGlobalStaysUnescaped) {
  // The inline assembly makes the analysis give up after the first walk over
  // the globals' uses and before solving: what that walk found must not be
  // answered, for @g escapes through memory only the solved sets see.
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
@g = internal global i32 0
declare void @ext(ptr)
define void @f() {
  %slot = alloca ptr
  store ptr @g, ptr %slot
  %l = load ptr, ptr %slot
  call void @ext(ptr %l)
  call void asm sideeffect "", ""()
  ret void
}
)");
  ASSERT_TRUE(M);
  Analysed A(*M);
  AndersensAAResult &R = A.result();
  const GlobalVariable *G = M->getGlobalVariable("g", true);
  EXPECT_TRUE(R.escapes(G));
  EXPECT_FALSE(R.isNonEscapingGlobal(G));
  EXPECT_TRUE(R.mayEscape(MemoryLocation::getBeforeOrAfter(G)));
}

/// A function with a chain of `Length` selects, each also choosing the
/// head object (so that every link's ends reach equal sets and the cycle
/// search walks the whole chain), a chain of `Length` element addresses of
/// an internal global (which the use walks follow), and a ring of `Ring`
/// PHIs each also taking a second global.
std::unique_ptr<Module> deepModule(LLVMContext &Context, unsigned Length, unsigned Ring) {
  auto M = std::make_unique<Module>("deep", Context);
  M->setDataLayout("e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128");
  M->setTargetTriple(Triple("x86_64-unknown-linux-gnu"));
  Type *I32 = Type::getInt32Ty(Context);
  Type *Ptr = PointerType::get(Context, 0);
  auto *G = new GlobalVariable(*M, ArrayType::get(I32, 4), false, GlobalValue::InternalLinkage,
                               ConstantAggregateZero::get(ArrayType::get(I32, 4)), "chained");
  auto *H = new GlobalVariable(*M, I32, false, GlobalValue::InternalLinkage,
                               ConstantInt::get(I32, 0), "ringed");
  Function *F = Function::Create(
      FunctionType::get(Type::getVoidTy(Context),
                        {Type::getInt1Ty(Context), Type::getInt64Ty(Context)}, false),
      GlobalValue::ExternalLinkage, "deep", *M);
  BasicBlock *Entry = BasicBlock::Create(Context, "entry", F);
  BasicBlock *Loop = BasicBlock::Create(Context, "loop", F);
  BasicBlock *Exit = BasicBlock::Create(Context, "exit", F);
  IRBuilder<> B(Entry);
  Value *Head = B.CreateAlloca(I32);
  Value *Link = Head;
  for (unsigned I = 0; I < Length; ++I)
    Link = B.CreateSelect(F->getArg(0), Link, Head);
  B.CreateStore(ConstantInt::get(I32, 0), Link);
  Value *Element = B.CreateGEP(I32, G, F->getArg(1));
  for (unsigned I = 1; I < Length; ++I)
    Element = B.CreateConstGEP1_32(I32, Element, 1);
  B.CreateStore(ConstantInt::get(I32, 1), Element);
  B.CreateBr(Loop);
  B.SetInsertPoint(Loop);
  std::vector<PHINode *> Phis;
  for (unsigned I = 0; I < Ring; ++I)
    Phis.push_back(B.CreatePHI(Ptr, 2));
  for (unsigned I = 0; I < Ring; ++I) {
    Phis[I]->addIncoming(H, Entry);
    Phis[I]->addIncoming(Phis[(I + Ring - 1) % Ring], Loop);
  }
  B.CreateStore(ConstantInt::get(I32, 2), Phis.back());
  B.CreateCondBr(F->getArg(0), Loop, Exit);
  B.SetInsertPoint(Exit);
  B.CreateRetVoid();
  return M;
}

/// Runs `Body` on a thread with a 256 KB stack, as TBB workers are
/// configured; fails the test if it does not finish.
void onSmallStack(const std::function<void()> &Body) {
  std::promise<void> Done;
  std::future<void> Finished = Done.get_future();
  struct Work {
    const std::function<void()> *Body;
    std::promise<void> *Done;
  } W{&Body, &Done};
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  pthread_attr_setstacksize(&Attr, 256 * 1024);
  pthread_t Thread;
  ASSERT_EQ(pthread_create(
                &Thread, &Attr,
                [](void *P) -> void * {
                  auto *W = static_cast<Work *>(P);
                  (*W->Body)();
                  W->Done->set_value();
                  return nullptr;
                },
                &W),
            0);
  pthread_attr_destroy(&Attr);
  // A hang guard, not a time the work is expected to take.
  const bool Completed = Finished.wait_for(std::chrono::minutes(10)) == std::future_status::ready;
  ASSERT_TRUE(Completed);
  pthread_join(Thread, nullptr);
}

/// Sets an integer option of the analysis for one scope.
class ScopedLimit {
public:
  ScopedLimit(const char *Name, int Value)
      : Option(static_cast<cl::opt<int> *>(cl::getRegisteredOptions()[Name])),
        Saved(Option->getValue()) {
    Option->setValue(Value);
  }
  ~ScopedLimit() { Option->setValue(Saved); }

private:
  cl::opt<int> *Option;
  int Saved;
};

TEST(AndersensScale, LongChainsAndRingsOnASmallStack) {
  // More constraints than the default limits allow.
  ScopedLimit Before("anders-num-constraints-before-opt-limit", -1);
  ScopedLimit After("anders-num-constraints-after-opt-limit", -1);
  LLVMContext Context;
  std::unique_ptr<Module> M = deepModule(Context, 200000, 50000);
  Function &F = *M->getFunction("deep");
  bool HasNodes = false;
  unsigned RingRepresentatives = 0;
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  onSmallStack([&] {
    AndersensAAResult R(M->getDataLayout(),
                        [&](Function &) -> const TargetLibraryInfo & { return TLI; }, false);
    R.RunAndersensAnalysis(*M, true);
    HasNodes = R.hasValueNodes();
    if (!HasNodes)
      return;
    DenseSet<unsigned> Reps;
    for (Instruction &I : F.getEntryBlock().getNextNode()->phis())
      Reps.insert(R.FindNode(R.getNode(&I)));
    RingRepresentatives = Reps.size();
  });
  EXPECT_TRUE(HasNodes);
  // The ring's copies form one cycle with equal sets: one node.
  EXPECT_EQ(RingRepresentatives, 1u);
}

TEST(AndersensScale, TwoModulesOnTwoWorkers) {
  // Each worker analyses a module of its own; they share only the stamp
  // counter. The answers are those of a lone analysis.
  const auto analyse = [](unsigned Length) {
    LLVMContext Context;
    std::unique_ptr<Module> M = deepModule(Context, Length, Length / 4);
    Analysed A(*M);
    Function &F = *M->getFunction("deep");
    SmallVector<Value *, 3> Stored;
    for (Instruction &I : instructions(F))
      if (auto *S = dyn_cast<StoreInst>(&I))
        Stored.push_back(S->getPointerOperand());
    return std::make_pair(A.result().hasValueNodes(), A.alias(Stored[0], Stored[1]));
  };
  const auto Lone = analyse(3000);
  std::pair<bool, AliasResult> First{false, AliasResult::MayAlias}, Second = First;
  // The counter hands the answers over in a way the race checker sees (it
  // cannot see the ordering inside the uninstrumented task library).
  std::atomic<unsigned> Done{0};
  tbb::task_group Group;
  Group.run([&] {
    First = analyse(3000);
    Done.fetch_add(1, std::memory_order_release);
  });
  Group.run([&] {
    Second = analyse(3000);
    Done.fetch_add(1, std::memory_order_release);
  });
  Group.wait();
  ASSERT_EQ(Done.load(std::memory_order_acquire), 2u);
  EXPECT_TRUE(Lone.first);
  EXPECT_EQ(Lone.second, AliasResult::NoAlias);
  EXPECT_EQ(First, Lone);
  EXPECT_EQ(Second, Lone);
}

//===----------------------------------------------------------------------===//
// Function mod/ref sets.
//===----------------------------------------------------------------------===//

const FunctionRecord *recordOf(Analysed &A, StringRef Name) {
  AndersensAAResult::ZemyxModRef *ModRef = A.result().getModRef();
  return ModRef ? ModRef->impl().getFunctionInfo(A.M.getFunction(Name)) : nullptr;
}

ModRefInfo callAgainst(Analysed &A, StringRef Caller, StringRef CallName, StringRef Global) {
  Function &F = *A.M.getFunction(Caller);
  auto *Call = cast<CallBase>(named(F, CallName));
  AAResults &AAR = A.FAM.getResult<AAManager>(F);
  SimpleAAQueryInfo AAQI(AAR);
  return A.result().getModRefInfo(
      Call, MemoryLocation::getBeforeOrAfter(A.M.getNamedValue(Global)), AAQI);
}

TEST(AndersensModRef, RecordsListWhatFunctionsAndTheirCalleesTouch) {
  // A store-only function, a reader, and a cycle of four that each write
  // one global: every member of the cycle ends with all four.
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
@g = internal global i32 0
@r = internal global i32 0
@c0 = internal global i32 0
@c1 = internal global i32 0
@c2 = internal global i32 0
@c3 = internal global i32 0
define internal void @store_g() {
  store i32 1, ptr @g
  ret void
}
define internal i32 @read_r() {
  %v = load i32, ptr @r
  ret i32 %v
}
define internal void @n0(i32 %k) {
  store i32 %k, ptr @c0
  call void @n1(i32 %k)
  ret void
}
define internal void @n1(i32 %k) {
  store i32 %k, ptr @c1
  call void @n2(i32 %k)
  ret void
}
define internal void @n2(i32 %k) {
  store i32 %k, ptr @c2
  call void @n3(i32 %k)
  ret void
}
define internal void @n3(i32 %k) {
  store i32 %k, ptr @c3
  %z = icmp eq i32 %k, 0
  br i1 %z, label %out, label %again
again:
  call void @n0(i32 %k)
  br label %out
out:
  ret void
}
define void @top() {
  call void @store_g()
  %v = call i32 @read_r()
  call void @n0(i32 4)
  ret void
}
)");
  Analysed A(*M);
  const FunctionRecord *Store = recordOf(A, "store_g");
  ASSERT_TRUE(Store);
  EXPECT_EQ(Store->Flags, unsigned(FunctionRecord::WritesListed));
  ASSERT_EQ(Store->Locations.size(), 1u);
  EXPECT_EQ(Store->Locations.lookup(M->getNamedValue("g")), ModRefInfo::Mod);

  const FunctionRecord *Read = recordOf(A, "read_r");
  ASSERT_TRUE(Read);
  EXPECT_EQ(Read->Flags, unsigned(FunctionRecord::ReadsListed));
  EXPECT_EQ(Read->Locations.lookup(M->getNamedValue("r")), ModRefInfo::Ref);

  for (const char *Member : {"n0", "n1", "n2", "n3"}) {
    SCOPED_TRACE(Member);
    const FunctionRecord *R = recordOf(A, Member);
    ASSERT_TRUE(R);
    EXPECT_FALSE(R->hasAny(FunctionRecord::ReadsAll | FunctionRecord::WritesAll));
    for (const char *Global : {"c0", "c1", "c2", "c3"})
      EXPECT_EQ(R->Locations.lookup(M->getNamedValue(Global)), ModRefInfo::Mod) << Global;
    EXPECT_FALSE(R->Locations.lookup(M->getNamedValue("g")));
  }
  const FunctionRecord *Top = recordOf(A, "top");
  ASSERT_TRUE(Top);
  EXPECT_EQ(Top->Locations.size(), 6u);
  EXPECT_EQ(Top->Locations.lookup(M->getNamedValue("r")), ModRefInfo::Ref);
}

TEST(AndersensModRef, ADeletedFunctionLosesItsRecordAndAnswersModRef) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
@g = internal global i32 0
@h = internal global i32 0
define internal void @store_g() {
  store i32 1, ptr @g
  ret void
}
define void @top() {
  call void @store_g()
  %v = load i32, ptr @h
  ret void
}
)");
  Analysed A(*M);
  EXPECT_EQ(callAgainst(A, "top", "", "h"), ModRefInfo::NoModRef);
  ASSERT_TRUE(recordOf(A, "store_g"));
  // A pass replaces the callee by an empty body of another function and
  // deletes it; the call now goes to a function made after solving.
  Function *Old = M->getFunction("store_g");
  Function *New = Function::Create(Old->getFunctionType(), GlobalValue::InternalLinkage,
                                   "replacement", *M);
  IRBuilder<>(BasicBlock::Create(Context, "entry", New)).CreateRetVoid();
  Old->replaceAllUsesWith(New);
  Old->eraseFromParent();
  EXPECT_EQ(A.result().getModRef()->impl().getFunctionInfo(Old), nullptr);
  EXPECT_EQ(callAgainst(A, "top", "", "h"), ModRefInfo::ModRef);
}

TEST(AndersensModRef, AChangedCalleeIsAnsweredModRef) {
  // The records describe the IR they were built from: once a pass changed
  // a function that a callee's set was merged from, calls answer ModRef.
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
@g = internal global i32 0
@h = internal global i32 0
define internal void @leaf() {
  store i32 1, ptr @g
  ret void
}
define internal void @middle() {
  call void @leaf()
  ret void
}
define void @top() {
  call void @middle()
  %v = load i32, ptr @h
  ret void
}
)");
  Analysed A(*M);
  EXPECT_EQ(callAgainst(A, "top", "", "h"), ModRefInfo::NoModRef);
  Function &Leaf = *M->getFunction("leaf");
  A.FAM.invalidate(Leaf, PreservedAnalyses::none());
  EXPECT_EQ(callAgainst(A, "top", "", "h"), ModRefInfo::ModRef);
}

TEST(AndersensModRef, TheDefinedPrintfWrapperIsModelledAsPrintf) {
  // A defined printf that only forwards to the runtime's common output
  // function with the standard-output stream has no record of its own and
  // is answered by the library model; one extra instruction makes it an
  // ordinary function again.
  const std::string Wrapper = R"(
%options = type { i64 }
declare ptr @__local_stdio_printf_options()
declare ptr @__acrt_iob_func(i32)
declare i32 @__stdio_common_vfprintf(i64, ptr, ptr, ptr, ptr)
declare void @llvm.va_start.p0(ptr)
declare void @llvm.va_end.p0(ptr)
@seen = internal global i32 0
@h = internal global i32 0
define i32 @printf(ptr %fmt, ...) {
  %ap = alloca ptr
  call void @llvm.va_start.p0(ptr %ap)
  %list = load ptr, ptr %ap
  %o = call ptr @__local_stdio_printf_options()
  %opts = load i64, ptr %o
  %out = call ptr @__acrt_iob_func(i32 1)
  %r = call i32 @__stdio_common_vfprintf(i64 %opts, ptr %out, ptr %fmt, ptr null, ptr %list)
  call void @llvm.va_end.p0(ptr %ap)
  EXTRA
  ret i32 %r
}
define void @top(ptr %f) {
  %p = call i32 (ptr, ...) @printf(ptr %f)
  %v = load i32, ptr @h
  ret void
}
)";
  const auto build = [&](const char *Extra) {
    std::string Text = Wrapper;
    Text.replace(Text.find("EXTRA"), 5, Extra);
    return Text;
  };
  {
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, build(""));
    Analysed A(*M);
    ASSERT_TRUE(A.result().getModRef());
    EXPECT_TRUE(A.result().getModRef()->impl().isDefinedLibFunction(M->getFunction("printf")));
    EXPECT_EQ(recordOf(A, "printf"), nullptr);
  }
  {
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, build("store i32 1, ptr @seen"));
    Analysed A(*M);
    EXPECT_FALSE(A.result().getModRef()->impl().isDefinedLibFunction(M->getFunction("printf")));
  }
}

TEST(AndersensModRef, FormatsThatWriteThroughTheirArguments) {
  const struct {
    const char *Format;
    bool Writes;
  } Cases[] = {
      {"%d", false},    {"%s and %f", false}, {"100%%n", false}, {"%n", true},
      {"%hhn", true},   {"%lln", true},       {"%1$n", true},    {"%5n", true},
      {"%-*.*ln", true}, {"%", false},        {"", false},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(andersens::formatMayWrite(Case.Format), Case.Writes) << Case.Format;
}

TEST(AndersensModRef, TwoBuildsQueryTheLibraryModelAtOnce) {
  // The library model's table is built once for the process, by whichever
  // query comes first; two analyses on two workers ask at the same time.
  const auto analyse = [] {
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, R"(
@h = internal global i32 0
@s = internal global [8 x i8] zeroinitializer
declare i64 @strlen(ptr) memory(argmem: read)
define void @top() {
  %n = call i64 @strlen(ptr @s)
  %v = load i32, ptr @h
  ret void
}
)");
    Analysed A(*M);
    return std::make_pair(callAgainst(A, "top", "n", "h"), callAgainst(A, "top", "n", "s"));
  };
  std::pair<ModRefInfo, ModRefInfo> First{}, Second{};
  std::atomic<unsigned> Done{0};
  // The system's TBB is not instrumented, so ThreadSanitizer does not see
  // that handing a task over orders it after the code that made it: the
  // flag says so.
  std::atomic<bool> Ready{false};
  Ready.store(true, std::memory_order_release);
  tbb::task_group Group;
  Group.run([&] {
    while (!Ready.load(std::memory_order_acquire)) {
    }
    First = analyse();
    Done.fetch_add(1, std::memory_order_release);
  });
  Group.run([&] {
    while (!Ready.load(std::memory_order_acquire)) {
    }
    Second = analyse();
    Done.fetch_add(1, std::memory_order_release);
  });
  Group.wait();
  ASSERT_EQ(Done.load(std::memory_order_acquire), 2u);
  EXPECT_EQ(First, std::make_pair(ModRefInfo::NoModRef, ModRefInfo::Ref));
  EXPECT_EQ(Second, First);
}

TEST(StdContainerAA, TheLegacyWrapperAnswersAsTheAnalysis) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
define void @f(ptr %a, ptr %b, ptr %c) {
  %la = load i32, ptr %a, !std.container.ptr !0
  %lb = load i32, ptr %b, !std.container.ptr !1
  %lc = load i32, ptr %c, !std.container.ptr !2
  ret void
}
!0 = !{i64 4294967297}
!1 = !{i32 2}
!2 = !{i32 1}
)");
  std::unique_ptr<ImmutablePass> Pass(createStdContainerAAWrapperPass());
  const PassInfo *Info = PassRegistry::getPassRegistry()->getPassInfo(&StdContainerAAWrapperPass::ID);
  ASSERT_TRUE(Info);
  EXPECT_EQ(Info->getPassArgument(), "std-container-alias");
  EXPECT_EQ(Info->getPassName(), "Std Container Alias Analysis");
  EXPECT_TRUE(Info->isAnalysis());
  auto &Wrapper = static_cast<StdContainerAAWrapperPass &>(*Pass);
  Wrapper.doInitialization(*M);
  Function &F = *M->getFunction("f");
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  AAResults AAR(TLI);
  const auto query = [&](unsigned X, unsigned Y) {
    SimpleAAQueryInfo AAQI(AAR);
    return Wrapper.getResult().alias(MemoryLocation::getBeforeOrAfter(F.getArg(X)),
                                     MemoryLocation::getBeforeOrAfter(F.getArg(Y)), AAQI,
                                     nullptr);
  };
  EXPECT_EQ(query(0, 1), AliasResult::NoAlias);
  // Only the low 32 bits of a number are compared: 2^32 + 1 is 1.
  EXPECT_EQ(query(0, 2), AliasResult::MayAlias);
  Wrapper.doFinalization(*M);
}

//===----------------------------------------------------------------------===//
// Offline constraint optimisation.
//===----------------------------------------------------------------------===//

/// A pointer-rich module from `Seed`: functions that keep pointers to
/// allocas and globals in memory, select and merge them, pass them to each
/// other directly and through a table, and return them.
std::unique_ptr<Module> randomModule(LLVMContext &Context, uint64_t Seed, unsigned Functions) {
  uint64_t State = Seed;
  const auto next = [&State](unsigned N) {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>((State >> 33) % N);
  };
  auto M = std::make_unique<Module>("random", Context);
  M->setDataLayout("e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128");
  M->setTargetTriple(Triple("x86_64-unknown-linux-gnu"));
  Type *Ptr = PointerType::get(Context, 0);
  Type *I32 = Type::getInt32Ty(Context);
  std::vector<GlobalVariable *> Globals;
  for (unsigned G = 0; G < 6; ++G)
    Globals.push_back(new GlobalVariable(
        *M, Ptr, false, G % 2 ? GlobalValue::InternalLinkage : GlobalValue::ExternalLinkage,
        ConstantPointerNull::get(cast<PointerType>(Ptr)), Twine("slot") + Twine(G)));
  FunctionType *FT = FunctionType::get(Ptr, {Ptr, Ptr, Type::getInt1Ty(Context)}, false);
  std::vector<Function *> Fs;
  for (unsigned F = 0; F < Functions; ++F)
    Fs.push_back(Function::Create(FT, F % 3 ? GlobalValue::InternalLinkage
                                            : GlobalValue::ExternalLinkage,
                                  Twine("f") + Twine(F), *M));
  ArrayType *TableType = ArrayType::get(Ptr, Functions);
  auto *Table = new GlobalVariable(*M, TableType, true, GlobalValue::InternalLinkage,
                                   ConstantArray::get(TableType, std::vector<Constant *>(
                                                                     Fs.begin(), Fs.end())),
                                   "table");
  for (Function *F : Fs) {
    IRBuilder<> B(BasicBlock::Create(Context, "entry", F));
    std::vector<Value *> Pointers{F->getArg(0), F->getArg(1)};
    const auto pick = [&] { return Pointers[next(Pointers.size())]; };
    for (unsigned Step = 0; Step < 24; ++Step) {
      switch (next(9)) {
      case 0:
        Pointers.push_back(B.CreateAlloca(next(2) ? Ptr : I32));
        break;
      case 1:
        Pointers.push_back(Globals[next(Globals.size())]);
        break;
      case 2:
        B.CreateStore(pick(), pick());
        break;
      case 3:
        Pointers.push_back(B.CreateLoad(Ptr, pick()));
        break;
      case 4:
        Pointers.push_back(B.CreateSelect(F->getArg(2), pick(), pick()));
        break;
      case 5:
        Pointers.push_back(B.CreateGEP(I32, pick(), B.getInt64(next(4))));
        break;
      case 6:
        Pointers.push_back(B.CreateCall(FT, Fs[next(Fs.size())], {pick(), pick(), F->getArg(2)}));
        break;
      case 7: {
        Value *Entry = B.CreateGEP(TableType, Table, {B.getInt64(0), B.getInt64(next(Functions))});
        Pointers.push_back(
            B.CreateCall(FT, B.CreateLoad(Ptr, Entry), {pick(), pick(), F->getArg(2)}));
        break;
      }
      default:
        B.CreateStore(B.getInt32(Step), pick());
        break;
      }
    }
    B.CreateRet(pick());
  }
  return M;
}

/// Every alias answer among each function's pointer values, in order;
/// `Queries` names each pair.
std::vector<AliasResult> allAnswers(Module &M, unsigned &Solved,
                                    std::vector<std::string> *Queries = nullptr) {
  Analysed A(M);
  Solved = A.result().solvedConstraints();
  std::vector<AliasResult> Answers;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    std::vector<Value *> Pointers;
    for (Argument &Arg : F.args())
      if (Arg.getType()->isPointerTy())
        Pointers.push_back(&Arg);
    for (Instruction &I : instructions(F))
      if (I.getType()->isPointerTy())
        Pointers.push_back(&I);
    AAResults &AAR = A.FAM.getResult<AAManager>(F);
    SimpleAAQueryInfo AAQI(AAR);
    for (size_t X = 0; X < Pointers.size(); ++X)
      for (size_t Y = X + 1; Y < Pointers.size(); ++Y) {
        if (Queries) {
          std::string Text;
          raw_string_ostream OS(Text);
          OS << F.getName() << ": " << *Pointers[X] << "  |  " << *Pointers[Y];
          Queries->push_back(Text);
        }
        Answers.push_back(A.result().alias(MemoryLocation::getBeforeOrAfter(Pointers[X]),
                                           MemoryLocation::getBeforeOrAfter(Pointers[Y]), AAQI,
                                           nullptr));
      }
  }
  return Answers;
}

/// Every alias answer over the module `Make` builds is expected to be the
/// same with the offline phase on and off (the first difference is
/// reported, with its query), and the solve with the phase on to take no
/// more constraints. Returns the constraints solved with it on and off; the
/// option is left as it was.
template <class MakeModule> std::pair<unsigned, unsigned> sameAnswersOnAndOff(MakeModule Make) {
  struct Restore {
    bool Was = AndersOfflineOpt;
    ~Restore() { AndersOfflineOpt.setValue(Was); }
  } Restorer;
  std::vector<std::string> Queries;
  const auto run = [&](bool Offline, unsigned &Solved) {
    AndersOfflineOpt.setValue(Offline);
    LLVMContext Context;
    std::unique_ptr<Module> M = Make(Context);
    return allAnswers(*M, Solved, Offline ? nullptr : &Queries);
  };
  unsigned SolvedOn = 0, SolvedOff = 0;
  const std::vector<AliasResult> On = run(true, SolvedOn);
  const std::vector<AliasResult> Off = run(false, SolvedOff);
  EXPECT_EQ(On.size(), Off.size());
  for (size_t I = 0; I < std::min(On.size(), Off.size()); ++I)
    if (On[I] != Off[I]) {
      ADD_FAILURE() << "the answers differ at " << Queries[I];
      break;
    }
  EXPECT_LE(SolvedOn, SolvedOff);
  return {SolvedOn, SolvedOff};
}

TEST(AndersensOffline, EveryAnswerIsTheSameWithFewerConstraints) {
  // The offline phase only removes what cannot change a points-to set:
  // every alias answer over generated modules and the deep fixture is the
  // one the duplicate-free constraints give.
  unsigned Fewer = 0;
  constexpr uint64_t Seeds = 60;
  for (uint64_t Seed = 1; Seed <= Seeds; ++Seed) {
    SCOPED_TRACE(Seed);
    const auto [SolvedOn, SolvedOff] = sameAnswersOnAndOff([&](LLVMContext &Context) {
      return Seed == Seeds ? deepModule(Context, 300, 40)
                           : randomModule(Context, Seed, 4 + Seed % 7);
    });
    Fewer += SolvedOn < SolvedOff;
  }
  EXPECT_GT(Fewer, 12u);
}

TEST(AndersensOffline, CyclesThroughMemoryUniteOnlyValuesTheSolverMakesEqual) {
  // Copies, loads and stores through pointers to objects close cycles whose
  // values the offline phase unites. A store through a pointer that points
  // nowhere moves nothing, a copy into a special node adds nothing, and two
  // objects on one cycle stay two places: each fixture answers every query
  // as it does with the phase off, and the cycle ones solve fewer
  // constraints.
  struct Case {
    const char *Name;
    bool Shrinks;
    const char *IR;
  };
  const Case Cases[] = {
      {"values around a private slot and a static", true, R"(
@s = internal global ptr null
define internal ptr @f(ptr %a, ptr %b, i1 %c) {
  %slot = alloca ptr
  %cell = alloca i32
  store ptr %a, ptr %slot
  store ptr %cell, ptr %slot
  %l = load ptr, ptr %slot
  %e = getelementptr i8, ptr %l, i64 4
  %x = select i1 %c, ptr %e, ptr %b
  store ptr %x, ptr @s
  %k = load ptr, ptr @s
  %r = call ptr @f(ptr %k, ptr %x, i1 %c)
  ret ptr %r
}
define ptr @kernel(ptr %p, i1 %c) {
  %q = alloca i32
  %r = call ptr @f(ptr %p, ptr %q, i1 %c)
  ret ptr %r
}
)"},
      {"a store through a pointer that points nowhere", false, R"(
@n = internal global ptr null
define internal void @f(ptr %x, ptr %y, i1 %c) {
entry:
  br label %loop
loop:
  %a = phi ptr [ %x, %entry ], [ %b, %loop ]
  %p = load ptr, ptr @n
  store ptr %a, ptr %p
  %b = load ptr, ptr %p
  %d = getelementptr i8, ptr %b, i64 1
  br i1 %c, label %loop, label %exit
exit:
  store ptr %y, ptr %b
  ret void
}
define void @kernel(i1 %c) {
  %o = alloca ptr
  %v = alloca i32
  call void @f(ptr %o, ptr %v, i1 %c)
  ret void
}
)"},
      {"a cycle through a null pointer's object", false, R"(
define internal void @f(ptr %x, i1 %c) {
entry:
  br label %loop
loop:
  %a = phi ptr [ %x, %entry ], [ %b, %loop ]
  store ptr %a, ptr null
  %b = load ptr, ptr null
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
define void @kernel(i1 %c) {
  %o = alloca i32
  call void @f(ptr %o, i1 %c)
  ret void
}
)"},
      {"two objects filled around one cycle", true, R"(
define internal void @f(ptr %x, i1 %c) {
entry:
  %s = alloca ptr
  %t = alloca ptr
  br label %loop
loop:
  %a = phi ptr [ %x, %entry ], [ %m, %loop ]
  store ptr %a, ptr %s
  %l = load ptr, ptr %s
  store ptr %l, ptr %t
  %m = load ptr, ptr %t
  %n = select i1 %c, ptr %s, ptr %t
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.memcpy.p0.p0.i64(ptr %s, ptr %t, i64 8, i1 false)
  ret void
}
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)
define void @kernel(i1 %c) {
  %o = alloca i32
  call void @f(ptr %o, i1 %c)
  ret void
}
)"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto [SolvedOn, SolvedOff] =
        sameAnswersOnAndOff([&](LLVMContext &Context) { return parse(Context, C.IR); });
    if (C.Shrinks) {
      EXPECT_LT(SolvedOn, SolvedOff);
    }
  }
}

/// What the analysis says about every pointer of M (globals, arguments,
/// instructions): its points-to set as the objects' values and the special
/// nodes, and whether it may escape; and for every internal global whether
/// it escapes and whether it stays unescaped in memory. Keyed by value.
struct PointerFacts {
  std::map<const Value *, std::set<const void *>> PointsTo;
  std::map<const Value *, bool> MayEscape;
  std::map<const Value *, std::pair<bool, bool>> Globals;
  size_t Solved = 0;
};

PointerFacts factsOf(Module &M, bool Offline) {
  struct Restore {
    bool Was = AndersOfflineOpt;
    ~Restore() { AndersOfflineOpt.setValue(Was); }
  } Restorer;
  AndersOfflineOpt.setValue(Offline);
  TargetLibraryInfoImpl TLII(M.getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  const auto GetTLI = [&](Function &) -> const TargetLibraryInfo & { return TLI; };
  AndersensAAResult R(M.getDataLayout(), GetTLI, false);
  R.RunAndersensAnalysis(M, true);
  for (Function &F : M)
    R.trackFunction(F);
  PointerFacts Facts;
  Facts.Solved = R.solvedConstraints();
  if (!R.hasValueNodes())
    return Facts;
  const auto record = [&](const Value *V) {
    if (!V->getType()->isPointerTy())
      return;
    std::set<const void *> &Set = Facts.PointsTo[V];
    for (unsigned Member : R.nodes()[R.FindNode(R.getNode(V))].PointsTo) {
      const Value *Object = R.nodes()[Member].IRValue;
      // Special and artificial objects by their role, the others by value.
      Set.insert(Member < AndersensAAResult::FirstOrdinaryNode || !Object
                     ? reinterpret_cast<const void *>(uintptr_t{Member < 3 ? Member + 1 : 8})
                     : Object);
    }
    Facts.MayEscape[V] = R.mayEscape(MemoryLocation::getBeforeOrAfter(V));
  };
  for (GlobalVariable &G : M.globals()) {
    record(&G);
    if (G.hasLocalLinkage())
      Facts.Globals[&G] = {R.escapes(&G), R.isNonEscapingGlobal(&G)};
  }
  for (Function &F : M) {
    for (Argument &A : F.args())
      record(&A);
    for (Instruction &I : instructions(F))
      record(&I);
  }
  return Facts;
}

/// The offline phase on and off give every pointer of M the same points-to
/// set and escape answer (the first difference is reported); returns the
/// constraints solved on and off.
std::pair<size_t, size_t> samePointsToOnAndOff(Module &M) {
  const PointerFacts On = factsOf(M, true);
  const PointerFacts Off = factsOf(M, false);
  EXPECT_FALSE(Off.PointsTo.empty());
  EXPECT_EQ(On.PointsTo.size(), Off.PointsTo.size());
  const auto name = [](const Value *V) {
    std::string Text;
    raw_string_ostream OS(Text);
    if (const auto *I = dyn_cast<Instruction>(V))
      OS << I->getFunction()->getName() << ": ";
    else if (const auto *A = dyn_cast<Argument>(V))
      OS << A->getParent()->getName() << ": ";
    V->printAsOperand(OS);
    return Text;
  };
  for (const auto &[V, Set] : Off.PointsTo) {
    auto It = On.PointsTo.find(V);
    if (It == On.PointsTo.end() || It->second != Set) {
      ADD_FAILURE() << "the points-to sets differ at " << name(V) << " (" << Set.size()
                    << " members off, "
                    << (It == On.PointsTo.end() ? 0 : It->second.size()) << " on)";
      break;
    }
  }
  for (const auto &[V, Escapes] : Off.MayEscape)
    if (On.MayEscape.at(V) != Escapes) {
      ADD_FAILURE() << "mayEscape differs at " << name(V) << ": " << Escapes << " off";
      break;
    }
  EXPECT_EQ(On.Globals, Off.Globals);
  return {On.Solved, Off.Solved};
}

TEST(AndersensOffline, EveryPointsToSetAndEscapeIsTheSameOnTheFixturesAndTheBenchModule) {
  // The lit fixtures of the analysis, as files, and the benchmark's module
  // at a few sizes: every pointer's set and escape answer are those of the
  // run that only drops duplicates, with fewer constraints solved.
  const char *const Fixtures[] = {"constraints.ll", "driver.ll",        "escape.ll",
                                  "mod-ref.ll",     "offline.ll",       "queries.ll",
                                  "solver.ll",      "sound-rules.ll",   "stale-functions.ll",
                                  "unusual-ir.ll",  "vsprintf-wrapper.ll"};
  for (const char *Name : Fixtures) {
    SCOPED_TRACE(Name);
    LLVMContext Context;
    SMDiagnostic Error;
    std::unique_ptr<Module> M =
        parseIRFile(std::string(ZEMYX_ANDERS_FIXTURE_DIR) + "/" + Name, Error, Context);
    ASSERT_TRUE(M) << Error.getMessage().str();
    samePointsToOnAndOff(*M);
  }
  // Pointers next to the ones whose loads and stores become copies of
  // their object: one that also takes a copy (realloc), a slot whose
  // object is also written through another pointer and through a callee,
  // a slot whose address is stored and read back; a slot passed to an
  // unknown callee or written through an integer round trip; and slots of
  // an address-taken function and of its caller whose contents share one
  // set with the function's argument, so that their objects are united.
  const char *const Shapes[] = {R"(
declare ptr @malloc(i64)
declare ptr @realloc(ptr, i64)
define ptr @f(ptr %x) {
  %a = alloca ptr
  %m = call ptr @malloc(i64 8)
  store ptr %a, ptr %m
  %r = call ptr @realloc(ptr %m, i64 16)
  store ptr %x, ptr %r
  %l = load ptr, ptr %r
  %k = load ptr, ptr %m
  ret ptr %k
}
)",
                                R"(
define internal void @put(ptr %p, ptr %v) {
  store ptr %v, ptr %p
  ret void
}
define ptr @f(ptr %x, i1 %c) {
  %slot = alloca ptr
  %other = alloca ptr
  %cell = alloca i32
  %more = alloca i32
  store ptr %x, ptr %slot
  %l = load ptr, ptr %slot
  %p = select i1 %c, ptr %slot, ptr %other
  store ptr %cell, ptr %p
  call void @put(ptr %slot, ptr %more)
  %m = load ptr, ptr %slot
  ret ptr %m
}
)",
                                R"(
@keep = internal global ptr null
define ptr @f(ptr %x) {
  %slot = alloca ptr
  %cell = alloca i32
  store ptr %cell, ptr %slot
  %l = load ptr, ptr %slot
  store ptr %slot, ptr @keep
  %back = load ptr, ptr @keep
  store ptr %x, ptr %back
  %m = load ptr, ptr %slot
  ret ptr %m
}
)",
                                R"(
declare void @ext(ptr)
define ptr @f(ptr %x) {
  %slot = alloca ptr
  %cell = alloca i32
  store ptr %cell, ptr %slot
  call void @ext(ptr %slot)
  %l = load ptr, ptr %slot
  %i = ptrtoint ptr %slot to i64
  %q = inttoptr i64 %i to ptr
  store ptr %x, ptr %q
  %m = load ptr, ptr %slot
  ret ptr %m
}
)",
                                R"(
define internal ptr @id(ptr %p) {
  %s = alloca ptr
  store ptr %p, ptr %s
  %l = load ptr, ptr %s
  ret ptr %l
}
@t = internal global ptr @id
define ptr @f(ptr %x) {
  %fp = load ptr, ptr @t
  %slot = alloca ptr
  store ptr %x, ptr %slot
  %a = load ptr, ptr %slot
  %r = call ptr %fp(ptr %a)
  store ptr %r, ptr %slot
  %c = load ptr, ptr %slot
  ret ptr %c
}
)"};
  for (const char *IR : Shapes) {
    SCOPED_TRACE(IR);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, IR);
    ASSERT_TRUE(M);
    samePointsToOnAndOff(*M);
  }
  for (unsigned Groups : {1u, 3u, 8u}) {
    SCOPED_TRACE(Groups);
    LLVMContext Context;
    std::unique_ptr<Module> M = generatePointerModule(Context, Groups);
    const auto [SolvedOn, SolvedOff] = samePointsToOnAndOff(*M);
    EXPECT_LT(SolvedOn, SolvedOff);
  }
}

} // namespace
