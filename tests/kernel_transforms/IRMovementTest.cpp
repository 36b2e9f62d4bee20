//===- IRMovementTest.cpp - IR building and movement utilities ------------===//

#include "IRFixtures.h"
#include "ReflectionBuilders.h"

#include "Utils/CompilationUtils.h"
#include "Utils/IndirectCallInfo.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugProgramInstruction.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::CompilationUtils;

namespace {

// Runs helpers that move instructions and debug records, gather calls, sum sizes over a call
// graph, thread a local-id array through callers, build calls, and classify or name types. A
// typical test parses a module from a fixture or from inline text, looks up functions and blocks
// by name, runs one helper, then compares instruction names, operands or attributes and often runs
// the verifier. The context is declared ahead of its modules so that it is destroyed after them.
// Nothing is shared between tests; even the call graph fixture is built afresh for each one.
std::vector<std::string> instructionNames(const BasicBlock &BB) {
  std::vector<std::string> names;
  // An instruction without a name, such as a store, a branch or a numbered result like %0, is
  // listed by its opcode. A block holding %a, a store to it, %l and a branch therefore reads a,
  // store, l, br, which lets one list check both contents and order.
  for (const Instruction &I : BB)
    names.push_back(I.hasName() ? I.getName().str() : I.getOpcodeName());
  return names;
}

// Gives null when no block has the name, so callers must pass a label that the function defines.
BasicBlock *block(Function *F, StringRef name) {
  for (BasicBlock &BB : *F)
    if (BB.getName() == name)
      return &BB;
  return nullptr;
}

using Names = std::vector<std::string>;

// Searches in block layout order, not execution order, and gives null for a function without
// calls.
CallInst *firstCallIn(Function *F) {
  for (Instruction &I : instructions(*F))
    if (auto *call = dyn_cast<CallInst>(&I))
      return call;
  return nullptr;
}

// The predicate matches both loads in the body, l and ce. Moving l pulls along the alloca it reads
// and the store that fills it, and the three keep their relative order: the entry becomes a,
// store, l, br. The load ce also matches but stays behind, and the instructions that were not
// selected keep their order in the body.
TEST(MoveInstructions, LoadMovesWithItsAllocaAndStoreInBlockOrder) {
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, "move-instructions.ll");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  moveInstructionIf(block(F, "body"), &F->getEntryBlock(),
                    [](Instruction &I) { return isa<LoadInst>(I); });
  EXPECT_EQ(instructionNames(F->getEntryBlock()), (Names{"a", "store", "l", "br"}));
  EXPECT_EQ(instructionNames(*block(F, "body")),
            (Names{"unrelated", "ce", "sum", "r", "ret"}));
  EXPECT_MODULE_VALID(*M);
}

// Checks the refusal twice: first in the collecting step by itself, then through the full move,
// which must leave the entry block with nothing but its branch.
TEST(MoveInstructions, ConstantExpressionOperandStopsTheCandidate) {
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, "move-instructions.ll");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  // The fifth instruction of the body is taken by position, so the name check after it catches a
  // fixture whose order has changed before the wrong load is tested.
  auto *ce = cast<LoadInst>(&*std::next(block(F, "body")->begin(), 4));
  ASSERT_EQ(ce->getName(), "ce");
  // The collector is called directly with fresh containers here. A false result means that the
  // candidate cannot be moved, whatever may already have been gathered in them.
  SmallVector<Instruction *, 8> toMove;
  DenseSet<Value *> visited;
  EXPECT_FALSE(collectDependentInstsToMove(ce, toMove, visited));

  moveInstructionIf(block(F, "body"), &F->getEntryBlock(),
                    [](Instruction &I) { return I.getName() == "ce"; });
  EXPECT_EQ(instructionNames(F->getEntryBlock()), (Names{"br"}));
  EXPECT_MODULE_VALID(*M);
}

// A dependency that is a PHI node, or that lies in another block and is not
// available at the destination, makes the move refuse: the candidate stays,
// the caller learns it, and the module stays valid.
TEST(MoveInstructions, UnavailableDependenciesRefuseTheMove) {
  // The rows give the function, the source and destination blocks, the expected return value, and
  // the names in both blocks afterwards. In the last row m reaches the top of mid while l stays in
  // body, and the result is still false. False therefore says that some candidate was refused, not
  // that the module is unchanged.
  const struct {
    const char *function, *from, *to;
    bool moved;
    Names fromAfter, toAfter;
  } cases[] = {
      {"phi_dependency", "body", "entry", false, {"addr", "l", "ret"}, {"keep", "br"}},
      {"other_block", "body", "entry", false, {"l", "m", "s", "ret"}, {"e", "br"}},
      {"other_block", "body", "mid", false, {"l", "s", "ret"}, {"m", "g", "br"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + c.from + " -> " + c.to);
    // The module is parsed again for each row, because a row may move instructions and two rows
    // use the same function.
    LLVMContext context;
    std::unique_ptr<Module> M = loadFixture(context, "move-instructions.ll");
    ASSERT_TRUE(M);
    Function *F = M->getFunction(c.function);
    bool moved = moveInstructionIf(block(F, c.from), block(F, c.to),
                                   [](Instruction &I) { return isa<LoadInst>(I); });
    EXPECT_EQ(c.moved, moved);
    EXPECT_EQ(instructionNames(*block(F, c.from)), c.fromAfter);
    EXPECT_EQ(instructionNames(*block(F, c.to)), c.toAfter);
    EXPECT_MODULE_VALID(*M);
  }
}

// The two allocas from the body must land above x, which is already in the entry, with p still
// before q. Inserting them one after another at the very top would give q, p instead.
TEST(MoveInstructions, AllocasKeepTheirOrderAtTheTop) {
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, "move-instructions.ll");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("allocas");
  moveAlloca(block(F, "body"), &F->getEntryBlock());
  EXPECT_EQ(instructionNames(F->getEntryBlock()), (Names{"p", "q", "x", "br"}));
  EXPECT_MODULE_VALID(*M);
}

// Looks first at how records are found from a value, then at which records travel. Declare and
// declare-value records go to the end of the entry block, while a plain value record stays with
// its instruction.
TEST(DebugRecords, DeclareAndDeclareValueRecordsMoveTogether) {
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, "debug-records.ll");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  BasicBlock *body = block(F, "body");
  // The fixture's body must begin with the alloca, then the cast, then the call that carries the
  // remaining record; the walk with getNextNode depends on that order.
  Instruction *alloca = &body->front();
  Instruction *cast = alloca->getNextNode();

  // The alloca has its declare record; the cast's value record is found
  // only through the fallback.
  SmallVector<DbgVariableRecord *, 4> allocaUses = findDbgUses(alloca);
  ASSERT_EQ(allocaUses.size(), 1u);
  EXPECT_TRUE(allocaUses[0]->isDbgDeclare());
  Value *argument = F->getArg(0);
  SmallVector<DbgVariableRecord *, 4> argumentUses = findDbgUses(argument);
  ASSERT_EQ(argumentUses.size(), 1u);
  EXPECT_TRUE(argumentUses[0]->isDbgDeclareValue());

  // The predicate selects the instruction that the records are attached to, not the records
  // themselves. Here that is the call.
  moveDbgDeclareIf(body, &F->getEntryBlock(),
                   [](Instruction &I) { return isa<CallInst>(I); });
  // Records are attached in front of an instruction, so those that arrived at the end of the entry
  // block are read from its terminator.
  Instruction *entryTerminator = F->getEntryBlock().getTerminator();
  unsigned declares = 0, declareValues = 0;
  // The filter passes over records that do not describe variables, such as labels. The boolean
  // results add up as 0 or 1, so the two counters also catch a record that was moved twice.
  for (DbgVariableRecord &record : filterDbgVars(entryTerminator->getDbgRecordRange())) {
    declares += record.isDbgDeclare();
    declareValues += record.isDbgDeclareValue();
  }
  EXPECT_EQ(declares, 1u);
  EXPECT_EQ(declareValues, 1u);
  // The value record stays where it was.
  Instruction *call = cast->getNextNode();
  unsigned left = 0;
  for (DbgVariableRecord &record : filterDbgVars(call->getDbgRecordRange())) {
    EXPECT_TRUE(record.isDbgValue());
    ++left;
  }
  EXPECT_EQ(left, 1u);
  EXPECT_MODULE_VALID(*M);
}

// Covers the fallback: once the alloca has no record of its own, the search must go on to the
// address space cast of it and give the cast's record.
TEST(DebugRecords, UsesThroughAddressSpaceCast) {
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, "debug-records.ll");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  Instruction *alloca = &block(F, "body")->front();
  // Drop the declare: the only record left is on the cast.
  for (DbgVariableRecord *record : findDbgUses(alloca))
    record->eraseFromParent();
  // The same query as before the erasure now gives a value record where it gave a declare, so a
  // record on the alloca itself takes precedence over one on the cast.
  SmallVector<DbgVariableRecord *, 4> uses = findDbgUses(alloca);
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_TRUE(uses[0]->isDbgValue());
  EXPECT_MODULE_VALID(*M);
}

// Compares four selections over the same declarations. The work-group set and the sub-group set do
// not overlap, and the lock builtin is in neither of them, yet it belongs to both of the wider
// sets.
TEST(SyncBuiltins, DeclarationSets) {
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, "builtin-decls.ll");
  ASSERT_TRUE(M);
  // A SetVector iterates in insertion order, so these lists check the order of gathering too. The
  // async copy comes before the sub-group barrier in one wider set and after it in the other, so
  // the order comes from the helper and not just from the module.
  auto names = [](const SetVector<Function *> &functions) {
    Names result;
    for (Function *F : functions)
      result.push_back(F->getName().str());
    return result;
  };
  const std::string barrier = "_Z18work_group_barrierj";
  const std::string sgBarrier = "_Z17sub_group_barrierj";
  const std::string reduce = "_Z21work_group_reduce_addi";
  const std::string sgReduce = "_Z20sub_group_reduce_addi";
  const std::string async = "_Z21async_work_group_copyPU3AS3cPU3AS1Kcm9ocl_event";
  const std::string lock = "__builtin_KQ_kmp_acquire_lock";
  // The mangled names must be recognised as barriers first; otherwise a failure in the sets below
  // could come from a misspelt name.
  ASSERT_TRUE(isWorkGroupBarrier(barrier));
  ASSERT_TRUE(isSubGroupBarrier(sgBarrier));

  EXPECT_EQ(names(getAllSyncBuiltinsDecls(*M, true)), (Names{barrier, reduce, async}));
  EXPECT_EQ(names(getAllSyncBuiltinsDecls(*M, false)), (Names{sgBarrier, sgReduce}));
  EXPECT_EQ(names(getAllSyncBuiltinsDeclsForNoDuplicateRelax(*M)),
            (Names{barrier, reduce, async, sgBarrier, lock}));
  // Unlike the set above, this one leaves out the work-group reduction. The sub-group reduction is
  // in neither.
  EXPECT_EQ(names(getAllSyncBuiltinsDeclsForKernelUniformCallAttr(*M)),
            (Names{barrier, sgBarrier, async, lock}));
}

// Calls are grouped by caller and by constant dimension. The call with a variable dimension and
// the one with dimension 5 must not show up under 0, 1 or 2, and the call in g is left out because
// g was not asked for.
TEST(Calls, WorkItemCallsPerFunctionAndDimension) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, R"(
declare i64 @_Z12get_local_idj(i32)
define void @f(i32 %dim) {
  %x0 = call i64 @_Z12get_local_idj(i32 0)
  %x2 = call i64 @_Z12get_local_idj(i32 2)
  %xv = call i64 @_Z12get_local_idj(i32 %dim)
  %x5 = call i64 @_Z12get_local_idj(i32 5)
  %y0 = call i64 @_Z12get_local_idj(i32 0)
  ret void
}
define void @g() {
  %z0 = call i64 @_Z12get_local_idj(i32 0)
  ret void
}
define void @h() {
  ret void
}
)");
  ASSERT_TRUE(M);
  SetVector<Function *> funcs;
  funcs.insert(M->getFunction("f"));
  funcs.insert(M->getFunction("h"));
  auto calls = getTIDCallsInFuncs(*M, "_Z12get_local_idj", funcs);
  // The size is checked before the lookups below, since operator[] on a map would add an entry for
  // a missing function and hide the gap. It also shows that h, which has no calls, still gets an
  // entry.
  ASSERT_EQ(calls.size(), 2u);
  auto dimNames = [](const SmallVector<Instruction *, 4> &list) {
    Names names;
    for (Instruction *I : list)
      names.push_back(I->getName().str());
    // The order in which a function's users are visited is not the source order, so the names are
    // sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  };
  const TIDCallsPerDim &f = calls[M->getFunction("f")];
  EXPECT_EQ(dimNames(f[0]), (Names{"x0", "y0"}));
  EXPECT_TRUE(f[1].empty());
  EXPECT_EQ(dimNames(f[2]), (Names{"x2"}));
  for (const auto &list : calls[M->getFunction("h")])
    EXPECT_TRUE(list.empty());

  // This lookup ignores both caller and dimension: five calls in f and one in g make six. A name
  // that the module does not have gives an empty list.
  EXPECT_EQ(getCallInstUsersOfFunc(*M, "_Z12get_local_idj").size(), 6u);
  EXPECT_TRUE(getCallInstUsersOfFunc(*M, "absent").empty());
}

//===----------------------------------------------------------------------===//
// Call graph
//===----------------------------------------------------------------------===//

class CallGraphSizes : public testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so the tests can use the module and the
  // three functions without checking them again.
  void SetUp() override {
    M = loadFixture(context, "call-graph.ll");
    ASSERT_TRUE(M);
    K = M->getFunction("K");
    F = M->getFunction("F");
    G = M->getFunction("G");
    // Sizes of the functions by themselves. K calls F and F calls G, so the plain totals are G 8,
    // F 32 + 8 = 40 and K 16 + 40 = 56.
    own = {{K, 16}, {F, 32}, {G, 8}};
  }

  // Members are destroyed in reverse order, so the context has to stay above the module that lives
  // in it.
  LLVMContext context;
  std::unique_ptr<Module> M;
  Function *K = nullptr, *F = nullptr, *G = nullptr;
  DenseMap<Function *, size_t> own;
};

// Callees must be totalled before their callers, which is what the post-order walk provides: K's
// 56 is right only if F's 40 is already known.
TEST_F(CallGraphSizes, TotalsAddTheLargestCallee) {
  CallGraph CG(*M);
  DenseMap<Function *, size_t> total;
  calculateMemorySizeWithPostOrderTraversal(CG, own, total);
  EXPECT_EQ(total[G], 8u);
  EXPECT_EQ(total[F], 40u);
  EXPECT_EQ(total[K], 56u);
}

// F's self-call makes its own 32 the largest callee contribution, taken 65535 times: 32 + 65535 *
// 32 = 2097152. G's 8 is smaller and does not add to it. K then has 16 + 2097152 = 2097168.
TEST_F(CallGraphSizes, RecursiveCalleeCountsOnce65535Times) {
  // The self-call and the metadata go in before the CallGraph is made, because the graph records
  // the calls that exist when it is constructed.
  IRBuilder<> builder(F->getEntryBlock().getTerminator());
  builder.CreateCall(F);
  F->setMetadata("recursive_call",
                 MDNode::get(context, {ConstantAsMetadata::get(builder.getTrue())}));
  EXPECT_MODULE_VALID(*M);
  CallGraph CG(*M);
  DenseMap<Function *, size_t> total;
  calculateMemorySizeWithPostOrderTraversal(CG, own, total);
  EXPECT_EQ(total[F], 2097152u);
  EXPECT_EQ(total[K], 2097168u);
}

// Multiplying SIZE_MAX / 1000 by 65535 overflows about 65 times over, so F's total must stop at
// SIZE_MAX. K then adds 16 to that, which would wrap round to 15 if the addition did not saturate
// as well.
TEST_F(CallGraphSizes, HugeSizesSaturate) {
  IRBuilder<> builder(F->getEntryBlock().getTerminator());
  builder.CreateCall(F);
  F->setMetadata("recursive_call",
                 MDNode::get(context, {ConstantAsMetadata::get(builder.getTrue())}));
  own[F] = SIZE_MAX / 1000;
  CallGraph CG(*M);
  DenseMap<Function *, size_t> total;
  calculateMemorySizeWithPostOrderTraversal(CG, own, total);
  EXPECT_EQ(total[F], SIZE_MAX);
  EXPECT_EQ(total[K], SIZE_MAX);
}

// The walk covers direct and indirect callees but not the node it starts from. K is therefore not
// found from itself, although G, two calls away, is.
TEST_F(CallGraphSizes, WalksSkipTheStartNode) {
  CallGraph CG(*M);
  CallGraphNode *node = CG[K];
  // The null test is needed because a call graph also has nodes that stand for external code and
  // have no function.
  auto named = [](StringRef name) {
    return [name](const Function *F) { return F && F->getName() == name; };
  };
  EXPECT_TRUE(hasFunctionCallInCGNodeIf(node, named("G")));
  EXPECT_FALSE(hasFunctionCallInCGNodeIf(node, named("K")));
  Names reached;
  // The callback collects names in visiting order, so the comparison checks that F comes before G
  // and that neither is reported twice.
  mapFunctionCallInCGNodeIf(
      node, [](const Function *F) { return F != nullptr; },
      [&](Function *F) { reached.push_back(F->getName().str()); });
  EXPECT_EQ(reached, (Names{"F", "G"}));
}

//===----------------------------------------------------------------------===//
// Local-id patching
//===----------------------------------------------------------------------===//

TEST(PatchLocalIds, ThreadsTheArrayThroughDirectAndIndirectCallers) {
  LLVMContext context;
  std::unique_ptr<Module> M = loadFixture(context, "patch-local-ids.ll");
  ASSERT_TRUE(M);
  // The indirect-call record is taken from the module before patching, so the checks further down
  // can tell whether it was kept up to date when the calls were rebuilt.
  IndirectCallInfo ICI(*M);
  Function *K = M->getFunction("K");
  // The first instruction of K serves as the array. Being first, it dominates the calls in K that
  // will receive it.
  Value *kernelIds = &K->getEntryBlock().front();
  SetVector<Function *> roots;
  roots.insert(K);
  // The starting point is the use in G. From there the new parameter has to spread upwards to F
  // and H, and stop at the root K.
  SmallVector<Instruction *, 8> tidUses = {
      &M->getFunction("G")->getEntryBlock().front()};
  DenseMap<Function *, Value *> newArgOf;
  IRBuilder<> builder(context);
  unsigned callbackCalls = 0;
  // The callback supplies the array where a call sits in a root, which gets no new parameter. It
  // runs once for K's call of F and once for its call of H, and hands back the same value both
  // times.
  patchNotInlinedTIDUserFunc(*M, &ICI, builder, roots, tidUses, newArgOf,
                             PointerType::get(context, 0), [&](CallInst *call) {
                               ++callbackCalls;
                               EXPECT_EQ(call->getFunction(), K);
                               return kernelIds;
                             });
  EXPECT_MODULE_VALID(*M);

  for (const char *old : {"__G_before.patched", "__F_before.patched",
                          "__H_before.patched"})
    EXPECT_EQ(M->getFunction(old), nullptr) << old;
  // Patching replaces these functions with new ones under the old names, so they are looked up
  // again; pointers taken earlier would refer to the replaced ones. K is a root and keeps its
  // identity.
  Function *G = M->getFunction("G");
  Function *F = M->getFunction("F");
  Function *H = M->getFunction("H");
  ASSERT_TRUE(G && F && H);
  for (Function *patched : {G, F, H}) {
    SCOPED_TRACE(patched->getName().str());
    // The new parameter is appended last, so existing argument positions do not shift. G and F get
    // it at index 1 and H at index 2.
    Argument *ids = patched->getArg(patched->arg_size() - 1);
    EXPECT_EQ(ids->getName(), "local.ids");
    EXPECT_TRUE(ids->hasNoAliasAttr());
    EXPECT_EQ(newArgOf.lookup(patched), ids);
  }
  // The root keeps its signature.
  EXPECT_EQ(K->arg_size(), 2u);
  EXPECT_EQ(callbackCalls, 2u);

  // F passes its own new parameter to G.
  auto *callOfG = cast<CallInst>(&F->getEntryBlock().front());
  EXPECT_EQ(callOfG->getCalledFunction(), G);
  EXPECT_EQ(callOfG->getArgOperand(1), F->getArg(1));
  // H's indirect call passes H's parameter through a pointer cast, and the
  // indirect-call record follows the rebuilt call.
  CallInst *indirect = nullptr;
  for (Instruction &I : instructions(*H))
    if (auto *call = dyn_cast<CallInst>(&I))
      indirect = call;
  ASSERT_NE(indirect, nullptr);
  EXPECT_TRUE(indirect->isIndirectCall());
  EXPECT_EQ(indirect->getArgOperand(1), H->getArg(2));
  SmallVector<CallBase *, 4> recorded = ICI.getIndirectCalls(G);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0], indirect);
  // The kernel passes the callback's array to both callees.
  for (Instruction &I : K->getEntryBlock()) {
    // The array is the last argument in both calls, whatever the number of arguments before it.
    if (auto *call = dyn_cast<CallInst>(&I)) {
      EXPECT_EQ(call->getArgOperand(call->arg_size() - 1), kernelIds);
    }
  }
  // The function's address is also stored in a global, so the initializer must refer to the
  // rebuilt G for the indirect call to reach a function with the extra parameter.
  EXPECT_EQ(M->getNamedGlobal("table")->getInitializer(), G);
}

// R calls itself, so it is both the function to patch and one of its own callers. It must still
// gain just one parameter, going from one to two.
TEST(PatchLocalIds, RecursiveReaderIsPatchedOnce) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, R"(
declare i64 @_Z12get_local_idj(i32)
define i64 @R(i64 %n) {
entry:
  %id = call i64 @_Z12get_local_idj(i32 1)
  %stop = icmp eq i64 %n, 0
  br i1 %stop, label %done, label %again
again:
  %m = sub i64 %n, 1
  %r = call i64 @R(i64 %m)
  br label %done
done:
  %v = phi i64 [ %id, %entry ], [ %r, %again ]
  ret i64 %v
}
define void @K(ptr %ids) {
entry:
  %x = call i64 @R(i64 3)
  ret void
}
)");
  ASSERT_TRUE(M);
  Function *K = M->getFunction("K");
  SetVector<Function *> roots;
  roots.insert(K);
  SmallVector<Instruction *, 8> tidUses = {&M->getFunction("R")->getEntryBlock().front()};
  DenseMap<Function *, Value *> newArgOf;
  // K's array is registered beforehand. With the callback returning null, the value found in K's
  // call at the end can only have come from this entry.
  newArgOf[K] = K->getArg(0);
  IRBuilder<> builder(context);
  // Null for the indirect-call information is accepted when the module has no indirect calls to
  // follow.
  patchNotInlinedTIDUserFunc(*M, nullptr, builder, roots, tidUses, newArgOf,
                             PointerType::get(context, 0),
                             [](CallInst *) -> Value * { return nullptr; });
  EXPECT_MODULE_VALID(*M);
  Function *R = M->getFunction("R");
  ASSERT_EQ(R->arg_size(), 2u);
  for (Instruction &I : instructions(*R)) {
    // The recursive call has to forward R's own new parameter; the call of the work-item builtin
    // is skipped because its callee is not R.
    if (auto *call = dyn_cast<CallInst>(&I); call && call->getCalledFunction() == R) {
      EXPECT_EQ(call->getArgOperand(1), R->getArg(1));
    }
  }
  EXPECT_EQ(firstCallIn(K)->getArgOperand(1), K->getArg(0));
  EXPECT_EQ(M->getFunction("__R_before.patched"), nullptr);
}

//===----------------------------------------------------------------------===//
// Building calls
//===----------------------------------------------------------------------===//

constexpr const char *BuilderModule = R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
define void @f(<16 x float> %matrix, i64 %index, ptr addrspace(3) %base, i1 %cond, i64 %size, i64 %offset) {
entry:
  ret void
}
)";

// Suffixes in the builtin names come from the types involved: a <16 x float> matrix with an i64
// index gives v16f32.i64, and a float element gives f32. The slice length builtin has no type
// suffix, so its name ends in the dot.
TEST(BuildCalls, SubGroupAndRowSliceBuiltins) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, BuilderModule);
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  Instruction *ret = F->getEntryBlock().getTerminator();

  // Different lengths are passed as arguments and do not affect the name, so both calls share one
  // declaration.
  CallInst *length1 = createGetSubGroupSliceLengthCall(16, ret, "len");
  CallInst *length2 = createGetSubGroupSliceLengthCall(8, ret, "len2");
  EXPECT_EQ(length1->getCalledFunction(), length2->getCalledFunction());
  Function *lengthDecl = M->getFunction("get_sub_group_slice_length.");
  ASSERT_NE(lengthDecl, nullptr);
  EXPECT_TRUE(lengthDecl->doesNotAccessMemory());
  EXPECT_TRUE(lengthDecl->hasFnAttribute(Attribute::WillReturn));
  EXPECT_TRUE(lengthDecl->hasFnAttribute("kernel-convergent-call"));
  EXPECT_TRUE(length1->getType()->isIntegerTy(64));

  CallInst *maxSize = createGetMaxSubGroupSizeCall(ret, "max");
  EXPECT_EQ(maxSize->getCalledFunction()->getName(), mangledGetMaxSubGroupSize());
  CallInst *localId = createGetSubGroupLocalIdCall(ret, "lid");
  EXPECT_EQ(localId->getCalledFunction()->getName(), mangledGetSubGroupLocalId());
  EXPECT_TRUE(localId->getType()->isIntegerTy(32));

  CallInst *rowSlice =
      createGetSubGroupRowSliceIdCall(F->getArg(0), 4, 4, F->getArg(1), ret, "slice");
  EXPECT_EQ(rowSlice->getCalledFunction()->getName(), "get_sub_group_rowslice_id.v16f32.i64");
  EXPECT_TRUE(rowSlice->getCalledFunction()->hasFnAttribute("kernel-uniform-call"));
  CallInst *extract = createSubGroupRowSliceExtractElementCall(
      rowSlice, Type::getFloatTy(context), ret, "element");
  EXPECT_EQ(extract->getCalledFunction()->getName(), "sub_group_rowslice_extractelement.f32");
  EXPECT_TRUE(extract->getCalledFunction()->hasFnAttribute("kernel-call-once"));
  CallInst *insert = createSubGroupRowSliceInsertElementCall(rowSlice, extract, ret);
  EXPECT_EQ(insert->getCalledFunction()->getName(), "sub_group_rowslice_insertelement.f32");
  EXPECT_FALSE(insert->hasName());
  CallInst *toMatrix = createSubGroupInsertRowSliceToMatrixCall(
      rowSlice, F->getArg(0)->getType(), ret, "to.matrix");
  EXPECT_EQ(toMatrix->getCalledFunction()->getName(),
            "sub_group_insert_rowslice_to_matrix.v16f32");
  EXPECT_EQ(toMatrix->getName(), "to.matrix");
  // Calls are inserted directly before the given instruction, so the last one built is the
  // return's neighbour and the calls stand in the order they were created.
  EXPECT_EQ(toMatrix->getNextNode(), ret);
  EXPECT_MODULE_VALID(*M);
}

// A declaration already in the module is called as it is: the builders add
// no attributes to it, and a declaration of another type is called with the
// call's own type (as Module::getOrInsertFunction gives it).
constexpr const char *DeclaredBuilderModule = R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
declare i64 @get_sub_group_rowslice_id.v16f32.i64(<16 x float>, i32, i32, i64)
declare void @sub_group_rowslice_extractelement.f32(i32)
@sub_group_insert_rowslice_to_matrix.v16f32 = external global i32
define void @f(<16 x float> %matrix, i64 %index) {
entry:
  ret void
}
)";

TEST(BuildCalls, DeclarationsInTheModuleAreCalledAsTheyAre) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, DeclaredBuilderModule);
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  Instruction *ret = F->getEntryBlock().getTerminator();
  Function *idDecl = M->getFunction("get_sub_group_rowslice_id.v16f32.i64");
  Function *extractDecl = M->getFunction("sub_group_rowslice_extractelement.f32");
  // Counts functions, not global variables, so it shows whether a builder has added a declaration
  // beside a name already in use.
  const size_t functions = M->size();

  CallInst *id =
      createGetSubGroupRowSliceIdCall(F->getArg(0), 4, 4, F->getArg(1), ret, "slice");
  EXPECT_EQ(id->getCalledFunction(), idDecl);
  EXPECT_FALSE(idDecl->hasFnAttribute("kernel-uniform-call"));
  EXPECT_TRUE(idDecl->getAttributes().isEmpty());

  CallInst *extract =
      createSubGroupRowSliceExtractElementCall(id, Type::getFloatTy(context), ret, "element");
  // The called operand is compared because getCalledFunction gives null when the call's function
  // type differs from the declaration's. Here the declaration is void with an i32 parameter, while
  // the call returns float and passes an i64 first.
  EXPECT_EQ(extract->getCalledOperand(), extractDecl);
  EXPECT_TRUE(extract->getType()->isFloatTy());
  EXPECT_TRUE(extract->getFunctionType()->getParamType(0)->isIntegerTy(64));
  EXPECT_FALSE(extractDecl->hasFnAttribute("kernel-call-once"));

  CallInst *toMatrix =
      createSubGroupInsertRowSliceToMatrixCall(id, F->getArg(0)->getType(), ret, "to.matrix");
  // The name belongs to a global variable here, and the call uses that variable as its callee.
  EXPECT_EQ(toMatrix->getCalledOperand(),
            M->getNamedValue("sub_group_insert_rowslice_to_matrix.v16f32"));
  EXPECT_EQ(M->size(), functions) << "no declaration is added beside a taken name";

  // A second call of a name the builder declared reuses that declaration.
  CallInst *length1 = createGetSubGroupSliceLengthCall(16, ret, "len");
  CallInst *length2 = createGetSubGroupSliceLengthCall(64, ret, "len");
  EXPECT_EQ(length1->getCalledFunction(), length2->getCalledFunction());
  EXPECT_TRUE(length2->getCalledFunction()->hasFnAttribute("kernel-convergent-call"));
  EXPECT_EQ(M->size(), functions + 1);
}

// Checks the shape of the generated instructions operand by operand. The sizes are function
// arguments and not constants, so the builder cannot fold the arithmetic away.
TEST(BuildCalls, WorkItemQueryAndPrivateBuffer) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, BuilderModule);
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  IRBuilder<> builder(F->getEntryBlock().getTerminator());

  CallInst *gid = createWIFunctionCall(M.get(), builder, "_Z13get_global_idj",
                                       builder.getInt32(1), "gid1");
  EXPECT_EQ(gid->getName(), "gid1");
  EXPECT_TRUE(gid->getType()->isIntegerTy(64));
  EXPECT_TRUE(gid->doesNotAccessMemory());
  EXPECT_TRUE(gid->getCalledFunction()->doesNotAccessMemory());
  CallInst *again = createWIFunctionCall(M.get(), builder, "_Z13get_global_idj",
                                         builder.getInt32(0), "gid0");
  // A second query with another dimension reuses the declaration, since the dimension is an
  // argument and not part of the name.
  EXPECT_EQ(again->getCalledFunction(), gid->getCalledFunction());

  Value *buffer = allocaArrayForLocalPrivateBuffer(
      builder, {F->getArg(2), F->getArg(3)}, M->getDataLayout(), F->getArg(4), 16,
      F->getArg(5));
  // The result picks between a private alloca and an address computed from the local base. The
  // alloca's byte count is itself a select: the requested size on the private path and zero on the
  // other, so the unused alternative reserves nothing.
  auto *select = cast<SelectInst>(buffer);
  auto *alloca = cast<AllocaInst>(select->getTrueValue());
  EXPECT_EQ(alloca->getAlign().value(), 16u);
  EXPECT_TRUE(alloca->getAllocatedType()->isIntegerTy(8));
  auto *count = cast<SelectInst>(alloca->getArraySize());
  EXPECT_EQ(count->getTrueValue(), F->getArg(4));
  EXPECT_TRUE(cast<Constant>(count->getFalseValue())->isNullValue());
  auto *address = cast<GetElementPtrInst>(select->getFalseValue());
  EXPECT_EQ(address->getPointerOperand(), F->getArg(2));

  // Rounds up to a multiple of 64 by adding 63 and masking with -64. A size of 100 becomes 163 and
  // then 128; 64 stays 64 and 0 stays 0.
  Value *rounded = updateValueWithAlignment(F->getArg(4), 64, builder);
  auto *mask = cast<BinaryOperator>(rounded);
  EXPECT_EQ(mask->getOpcode(), Instruction::And);
  EXPECT_EQ(cast<ConstantInt>(mask->getOperand(1))->getSExtValue(), -64);
  auto *bump = cast<BinaryOperator>(mask->getOperand(0));
  EXPECT_EQ(cast<ConstantInt>(bump->getOperand(1))->getZExtValue(), 63u);
  // The private buffer and the local base are in different address spaces:
  // only the pieces are checked, the select is left unused for the verifier.
  select->eraseFromParent();
  // Users are erased before what they use: the select first, then the alloca, then its count. An
  // instruction must have no uses left when it is deleted.
  alloca->eraseFromParent();
  count->eraseFromParent();
  address->eraseFromParent();
  EXPECT_MODULE_VALID(*M);
}

//===----------------------------------------------------------------------===//
// Predicates
//===----------------------------------------------------------------------===//

TEST(Predicates, TypesFunctionsAndModules) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, R"(
%struct.joint_matrix = type { <16 x float> }
%struct.joint_matrix_i64 = type { <4 x i64> }
%struct.joint_matrix_two = type { <4 x float>, <4 x float> }
%struct.other = type { <16 x float> }
@__AsanLaunchInfo = external global ptr
define float @div(float %a, float %b) {
  %q = fdiv float %a, %b
  %f = fdiv fast float %a, %b
  ret float %f
}
)");
  ASSERT_TRUE(M);
  auto named = [&](StringRef name) { return StructType::getTypeByName(context, name); };
  // The name and the layout both count: one vector field with a valid element type. The i64
  // elements, the second field and the unrelated name each fail on their own, and a type that is
  // not a structure gives false.
  EXPECT_TRUE(isJointMatrixStructType(named("struct.joint_matrix")));
  EXPECT_FALSE(isJointMatrixStructType(named("struct.joint_matrix_i64")));
  EXPECT_FALSE(isJointMatrixStructType(named("struct.joint_matrix_two")));
  EXPECT_FALSE(isJointMatrixStructType(named("struct.other")));
  EXPECT_FALSE(isJointMatrixStructType(Type::getFloatTy(context)));
  EXPECT_TRUE(isValidMatrixType(FixedVectorType::get(Type::getBFloatTy(context), 8)));
  EXPECT_TRUE(isValidMatrixType(FixedVectorType::get(Type::getInt8Ty(context), 8)));
  EXPECT_FALSE(isValidMatrixType(FixedVectorType::get(Type::getDoubleTy(context), 8)));

  // One division with the full fast flag is enough, even beside one without flags. In the plain
  // module below, nnan alone does not count.
  EXPECT_TRUE(hasFDivWithFastFlag(M.get()));
  EXPECT_TRUE(isModuleUsingAsan(*M));
  std::unique_ptr<Module> plain = parseIR(context, R"(
define float @div(float %a, float %b) {
  %q = fdiv nnan float %a, %b
  ret float %q
}
)");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(hasFDivWithFastFlag(plain.get()));
  EXPECT_FALSE(isModuleUsingAsan(*plain));

  auto *type = FunctionType::get(Type::getVoidTy(context), false);
  struct Row {
    const char *Name;
    bool Block;
  };
  // The accepted names have _block_invoke, then optionally an underscore and a number, then
  // _kernel at the very end. The names differ from one another, so creating the functions in one
  // module does not make LLVM rename them.
  for (const Row &row : {Row{"__foo_block_invoke_2_kernel", true},
                         Row{"__foo_block_invoke_2_kernel2", false},
                         Row{"__foo_block_invoke_kernel", true},
                         Row{"__foo_block_invoke2_kernel", false},
                         Row{"foo_kernel", false}}) {
    Function *F = Function::Create(type, GlobalValue::ExternalLinkage, row.Name, plain.get());
    EXPECT_EQ(isBlockInvocationKernel(F), row.Block) << row.Name;
  }
}

TEST(Predicates, ReflectionTypesToIRTypes) {
  using namespace reflection_builders;
  LLVMContext context;
  struct Row {
    RefParamType Type;
    llvm::Type *Expected;
  };
  reflection::RefParamType sizeT = new reflection::UserDefinedType("size_t");
  // A null expectation means that the type has no IR counterpart here. Integer types in IR carry
  // no sign, so PRIMITIVE_UINT maps to plain i32.
  const Row rows[] = {
      {prim(reflection::PRIMITIVE_UINT), Type::getInt32Ty(context)},
      {prim(reflection::PRIMITIVE_ULONG), Type::getInt64Ty(context)},
      {prim(reflection::PRIMITIVE_UCHAR), Type::getInt8Ty(context)},
      {prim(reflection::PRIMITIVE_SHORT), Type::getInt16Ty(context)},
      {prim(reflection::PRIMITIVE_BOOL), Type::getInt1Ty(context)},
      {prim(reflection::PRIMITIVE_HALF), Type::getHalfTy(context)},
      {prim(reflection::PRIMITIVE_DOUBLE), Type::getDoubleTy(context)},
      {vec(prim(reflection::PRIMITIVE_FLOAT), 4),
       FixedVectorType::get(Type::getFloatTy(context), 4)},
      {sizeT, nullptr},
      // Told by kind: a structure whose name ends like an integer's is none.
      {new reflection::UserDefinedType("point"), nullptr},
      {new reflection::UserDefinedType("uchar"), nullptr},
      {prim(reflection::PRIMITIVE_SAMPLER_T), nullptr},
      {vec(prim(reflection::PRIMITIVE_INT), 8), FixedVectorType::get(Type::getInt32Ty(context), 8)},
      {prim(reflection::PRIMITIVE_VOID), nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.Type->toString());
    // Types are unique within a context, so comparing pointers compares the types; a second
    // context would break this.
    EXPECT_EQ(getLLVMTypeFromReflectionType(context, row.Type), row.Expected);
  }
}

TEST(Predicates, MangledTypeStrings) {
  LLVMContext context;
  Type *i32 = Type::getInt32Ty(context);
  Type *f32 = Type::getFloatTy(context);
  struct Row {
    Type *T;
    const char *Expected;
  };
  // Composite types close with a letter that marks their end. A literal structure of i32 and float
  // is sl_, the two members and s, while a named one is s_, its name and s.
  const Row rows[] = {
      {FixedVectorType::get(f32, 4), "v4f32"},
      {PointerType::get(context, 3), "p3"},
      {StructType::get(context, {i32, f32}), "sl_i32f32s"},
      {ArrayType::get(Type::getInt16Ty(context), 8), "a8i16"},
      {StructType::create(context, "foo"), "s_foos"},
      {ScalableVectorType::get(i32, 4), "nxv4i32"},
      {FunctionType::get(i32, {PointerType::get(context, 0)}, true), "f_i32p0varargf"},
      {Type::getBFloatTy(context), "bf16"},
      {Type::getX86_FP80Ty(context), "f80"},
      {Type::getPPC_FP128Ty(context), "ppcf128"},
      {Type::getVoidTy(context), "isVoid"},
      {Type::getMetadataTy(context), "Metadata"},
      // Counts of several digits, zero and past 32 bits.
      {FixedVectorType::get(Type::getInt8Ty(context), 1024), "v1024i8"},
      {PointerType::get(context, 270), "p270"},
      {Type::getInt128Ty(context), "i128"},
      {ArrayType::get(FixedVectorType::get(f32, 10), 0), "a0v10f32"},
      {ArrayType::get(Type::getInt8Ty(context), uint64_t(1) << 40), "a1099511627776i8"},
  };
  for (const Row &row : rows) {
    // The flag starts out false for each row, so the check after it shows that none of these types
    // sets it. The literal structure does not count as unnamed.
    bool unnamed = false;
    EXPECT_EQ(getMangledTypeStr(row.T, unnamed), row.Expected);
    EXPECT_FALSE(unnamed);
  }
  bool unnamed = false;
  StructType *anonymous = StructType::create(context);
  // The nested structure has no name, so it contributes s_ followed directly by its closing s, and
  // the whole becomes sl_s_si32s. Finding it inside another type is enough to set the flag.
  EXPECT_EQ(getMangledTypeStr(StructType::get(context, {anonymous, i32}), unnamed), "sl_s_si32s");
  EXPECT_TRUE(unnamed);
  EXPECT_EQ(getMangledTypeStr(i32, unnamed), "i32");
  EXPECT_TRUE(unnamed) << "the flag is never cleared";

  std::string name = "get_sub_group_rowslice_id.";
  appendMangledTypeStr(name, FixedVectorType::get(f32, 256), unnamed);
  EXPECT_EQ(name, "get_sub_group_rowslice_id.v256f32") << "appends after the text there";
}

} // namespace
