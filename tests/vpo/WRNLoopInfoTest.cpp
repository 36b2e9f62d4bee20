//===- WRNLoopInfoTest.cpp - Loop information and per-kind dumps ----------===//

#include "WRegionTestSupport.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"

#include <functional>
#include <optional>

using namespace llvm;
using namespace llvm::vpo;
using namespace wregion_test;

namespace {

// Checks the loop information attached to a region, then the text that each kind of region prints
// about itself. The first group builds bounds as allocas with stores and asks for the constant
// trip count, reads lists past their end, and removes outlined blocks from a live LoopInfo. The
// second group is driven by tables: a row builds a node or calls a value printer, and a shared
// loop compares the output with the expected string and reports the row's name on failure.
// Verbosity 0 mostly leaves out what was not set, while 1 spells it out as UNSPECIFIED or false.
struct LoopInformation : IRFixture {
  /// A level whose upper bound of type `Ty` is stored once as `UB`.
  void addLevel(WRNLoopInfo &L, Type *Ty, Value *UB, unsigned Stores = 1) {
    // A fresh slot per level keeps the stores of one bound apart from those of another.
    AllocaInst *Slot = B.CreateAlloca(Ty);
    // With two stores the slot has no single defining value, even if both write the same constant,
    // and the trip count becomes unknown.
    for (unsigned I = 0; I < Stores; ++I)
      B.CreateStore(UB, Slot);
    // The slot is an opaque pointer, so the bound's type has to be passed beside it.
    L.addNormUB(Slot, Ty);
  }
};

// Bounds are inclusive and count from 0, so a level runs UB + 1 times and the levels multiply:
// bounds 9 and 4 give 10 * 5 = 50. With no levels the empty product is 1.
TEST_F(LoopInformation, TripCountsOfConstantBounds) {
  Type *I64 = B.getInt64Ty(), *I32 = B.getInt32Ty();
  struct Level {
    Type *Ty;
    Value *UB;
    unsigned Stores = 1;
  };
  struct Case {
    const char *Name;
    std::vector<Level> Levels;
    // An empty optional means that no constant count is known, which differs from a known count of
    // 0.
    std::optional<uint64_t> Expected;
  };
  // The i32 maximum gives 2^31, so the addition is done in 64 bits. Three levels of 2^32, 2^32 and
  // 2 make 2^65, which does not fit and yields no answer, while 2^32 * 2^31 = 2^63 still fits. A
  // bound of -5 after a level that runs once makes the whole product 0.
  const Case Cases[] = {
      {"9 and 4", {{I64, i64(9)}, {I64, i64(4)}}, 50},
      {"one level of 0", {{I64, i64(0)}}, 1},
      {"no levels", {}, 1},
      {"not constant", {{I64, B.CreateSExt(arg(0), I64)}}, std::nullopt},
      {"stored twice", {{I64, i64(3), 2}}, std::nullopt},
      {"i64 -1", {{I64, i64(-1)}}, 0},
      {"i32 -1", {{I32, i32(-1)}}, 0},
      {"i32 largest", {{I32, i32(0x7FFFFFFF)}}, uint64_t(1) << 31},
      {"largest signed i64", {{I64, i64(0x7FFFFFFFFFFFFFFFLL)}}, 0},
      {"product above 2^64",
       {{I64, i64(0xFFFFFFFFLL)}, {I64, i64(0xFFFFFFFFLL)}, {I64, i64(1)}}, std::nullopt},
      {"product of 2^63", {{I64, i64(0xFFFFFFFFLL)}, {I64, i64(0x7FFFFFFFLL)}}, uint64_t(1) << 63},
      {"negative after a zero", {{I64, i64(0)}, {I32, i32(-5)}}, 0},
  };
  for (const Case &C : Cases) {
    // A new object per case, since levels add up. The trip count needs no LoopInfo, hence the
    // null.
    WRNLoopInfo L(nullptr);
    for (const Level &Lv : C.Levels)
      addLevel(L, Lv.Ty, Lv.UB, Lv.Stores);
    EXPECT_EQ(L.getConstantTripCountOrNull(), C.Expected) << C.Name;
  }
}

// The getters answer null for an index past the end instead of asserting, so callers can probe for
// an entry without asking for the size first.
TEST_F(LoopInformation, ListEntriesBeyondTheListAreNull) {
  WRNLoopInfo L(nullptr);
  EXPECT_EQ(L.getNormIV(0), nullptr);
  EXPECT_EQ(L.getNormUBElemTy(0), nullptr);
  AllocaInst *IV = B.CreateAlloca(B.getInt32Ty(), nullptr, "iv");
  L.addNormIV(IV, B.getInt32Ty());
  EXPECT_EQ(L.getNormIV(0), IV);
  EXPECT_EQ(L.getNormIV(1), nullptr);
  EXPECT_EQ(L.getNormIVElemTy(7), nullptr);
  // The copy has to carry the lists along, not just the LoopInfo pointer.
  WRNLoopInfo Copy(L);
  EXPECT_EQ(Copy.getNormIV(0), IV);
}

TEST_F(LoopInformation, PrintsTheMissingLoopOrTheClauses) {
  WRNLoopInfo L(nullptr);
  // Indent 1 prints as two spaces.
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { L.print(OS, 1, 0); }),
            "  Loop is missing; may be optimized away.\n");
  L.addNormIV(B.CreateAlloca(B.getInt32Ty(), nullptr, "iv"), B.getInt32Ty());
  L.addNormUB(B.CreateAlloca(B.getInt32Ty(), nullptr, "ub"), B.getInt32Ty());
  // The clause lines can be printed on their own even though the loop is missing. They start with
  // two spaces although no indent is passed.
  const std::string Text = printed([&](formatted_raw_ostream &OS) { L.printNormIVUB(OS); });
  EXPECT_EQ(Text, "  IV clause:   %iv = alloca i32, align 4, TYPED (TYPE: i32, NUM_ELEMENTS: i32 1); \n"
                  "  UB clause:   %ub = alloca i32, align 4, TYPED (TYPE: i32, NUM_ELEMENTS: i32 1); \n");
}

TEST_F(LoopInformation, RemovingOutlinedBlocksLeavesNoEmptyLoop) {
  // entry -> outer -> inner <-> inner.latch -> outer.latch -> outer | exit
  BasicBlock *Outer = BasicBlock::Create(Ctx, "outer", F);
  BasicBlock *Inner = BasicBlock::Create(Ctx, "inner", F);
  BasicBlock *InnerLatch = BasicBlock::Create(Ctx, "inner.latch", F);
  BasicBlock *OuterLatch = BasicBlock::Create(Ctx, "outer.latch", F);
  BasicBlock *Exit = BasicBlock::Create(Ctx, "exit", F);
  Value *Cond = B.CreateICmpEQ(arg(0), i32(0));
  B.CreateBr(Outer);
  BranchInst::Create(Inner, Outer);
  BranchInst::Create(InnerLatch, Inner);
  // The first target is taken when the condition holds: back to the inner header, otherwise on to
  // the outer latch.
  BranchInst::Create(Inner, OuterLatch, Cond, InnerLatch);
  BranchInst::Create(Outer, Exit, Cond, OuterLatch);
  ReturnInst::Create(Ctx, Exit);
  // Both analyses are computed once, while the blocks are still in one function. Moving blocks
  // later does not update them, which is the stale state that removeBlocksInFn has to clear.
  DominatorTree DT(*F);
  LoopInfo LI(DT);
  ASSERT_EQ(LI.getLoopsInPreorder().size(), 2u);
  // Kept to show later that the surviving loop is this same object and not a rebuilt one.
  Loop *OuterLoop = LI.getLoopFor(Outer);

  // A function outside every loop changes nothing.
  WRNLoopInfo Info(&LI);
  Function *Other = Function::Create(F->getFunctionType(), Function::ExternalLinkage, "o", M.get());
  // The other function gets a real block, so the call has something to look at that belongs to no
  // loop.
  ReturnInst::Create(Ctx, BasicBlock::Create(Ctx, "entry", Other));
  Info.removeBlocksInFn(Other);
  EXPECT_EQ(LI.getLoopsInPreorder().size(), 2u);

  // The outlined function holds the outer header and the whole inner loop.
  Function *Outlined =
      Function::Create(F->getFunctionType(), Function::ExternalLinkage, "outlined", M.get());
  // Moving a block changes its parent but not its identity, so LoopInfo still lists it. Branches
  // now cross between the two functions, which is invalid IR that must not outlive the test.
  for (BasicBlock *BB : {Outer, Inner, InnerLatch}) {
    BB->removeFromParent();
    BB->insertInto(Outlined);
  }
  Info.removeBlocksInFn(Outlined);
  ASSERT_EQ(LI.getLoopsInPreorder().size(), 1u);
  EXPECT_EQ(LI.getLoopsInPreorder().front(), OuterLoop);
  // The outer loop held four blocks: outer, inner, inner.latch and outer.latch. Three moved away,
  // so only outer.latch is left, and the inner loop lost both of its blocks and must vanish.
  EXPECT_EQ(OuterLoop->getNumBlocks(), 1u);
  EXPECT_TRUE(OuterLoop->getSubLoops().empty());
  EXPECT_EQ(LI.getLoopFor(Inner), nullptr);
  EXPECT_EQ(LI.getLoopFor(OuterLatch), OuterLoop);
  // Give the blocks back so that both functions are whole when deleted.
  for (BasicBlock *BB : {Outer, Inner, InnerLatch}) {
    // Inserting in turn before outer.latch restores the original order of outer, inner,
    // inner.latch.
    BB->removeFromParent();
    BB->insertInto(F, OuterLatch);
  }
  // With a null LoopInfo the call has to return without dereferencing it.
  WRNLoopInfo(nullptr).removeBlocksInFn(F);
}

// Adds nothing to the base fixture; it gives the dump tests a suite name of their own.
struct KindDumps : IRFixture {};

TEST_F(KindDumps, PrintExtraOfEachKind) {
  struct Row {
    const char *Name;
    // Returns a node made with new; the loop below takes ownership of it.
    std::function<WRegionNode *()> Make;
    unsigned Verbosity;
    const char *Expected;
  };
  Value *P = arg(1);
  const Row Rows[] = {
      {"vec loop", [&] {
         // The shared inscan index 1 is what pairs the reduction on the loop with the item in the
         // scan child. The loop's dump follows it to report INCLUSIVE.
         auto *W = new WRNVecLoopNode(Entry, nullptr, false);
         W->setSimdlen(8);
         auto *R = new ReductionItem(P, WRNReductionAdd);
         R->setIsInscan(true);
         R->setInscanIdx(1);
         W->getRed().add(R);
         auto *Scan = new WRNScanNode(Entry);
         Scan->getInclusive().add(P);
         Scan->getInclusive().back()->setInscanIdx(1);
         W->addChild(Scan);
         return W;
       }, 0, "SIMDLEN: 8\nREDUCTION-INSCAN maps: (1: INCLUSIVE) \n"},
      {"vec loop verbose", [&] { return new WRNVecLoopNode(Entry, nullptr, false); }, 1,
       "SIMDLEN: UNSPECIFIED\nSAFELEN: UNSPECIFIED\nCOLLAPSE: UNSPECIFIED\nIF: UNSPECIFIED\n"
       "ORDER: UNSPECIFIED\nEXT_DO_CONCURRENT: false\n"},
      {"target defaults", [&] { return new WRNTargetNode(Entry); }, 0, ""},
      {"target entry 0", [&] {
         // Entry index 0 is a real index and is printed even at verbosity 0. The row before shows
         // that an unset index prints nothing, so unset must not be stored as 0.
         auto *W = new WRNTargetNode(Entry);
         W->setOffloadEntryIdx(0);
         W->setDefaultmap(WRNDefaultmapScalar, WRNDefaultmapToFrom);
         return W;
       }, 0, "DEFAULTMAP: TOFROM : SCALAR\nOFFLOAD_ENTRY_IDX: 0\n"},
      {"target default category", [&] {
         // The category for all variables has no label, so the behavior stands alone without the
         // ": SCALAR" part.
         auto *W = new WRNTargetNode(Entry);
         W->setDefaultmap(WRNDefaultmapAllVars, WRNDefaultmapToFrom);
         return W;
       }, 0, "DEFAULTMAP: TOFROM\n"},
      {"target verbose", [&] { return new WRNTargetNode(Entry); }, 1,
       "IF_EXPR: UNSPECIFIED\nDEVICE: UNSPECIFIED\nNOWAIT: UNSPECIFIED\nDEFAULTMAP: UNSPECIFIED\n"
       "OFFLOAD_ENTRY_IDX: UNSPECIFIED\nDEVICE_TYPE: UNSPECIFIED\nTHREAD_LIMIT: UNSPECIFIED\n"
       "SUB_GROUP_SIZE: UNSPECIFIED\nEXT_DO_CONCURRENT: false\n"},
      {"target data", [&] { return new WRNTargetDataNode(Entry); }, 1,
       "IF_EXPR: UNSPECIFIED\nDEVICE: UNSPECIFIED\n"},
      {"target update", [&] { return new WRNTargetUpdateNode(Entry); }, 1,
       "IF_EXPR: UNSPECIFIED\nDEVICE: UNSPECIFIED\nNOWAIT: UNSPECIFIED\n"},
      {"dispatch", [&] {
         // Positions print in insertion order, 2 before 0, not sorted.
         auto *W = new WRNDispatchNode(Entry);
         W->getIsDevicePtrPositional().insert(2);
         W->getIsDevicePtrPositional().insert(0);
         return W;
       }, 0, "IS_DEVICE_PTR (POSITIONAL): 2, 0\n"},
      {"task", [&] { return new WRNTaskNode(Entry); }, 0, "DEFAULT: UNSPECIFIED\n"},
      {"strict taskloop without grainsize", [&] {
         // STRICT is attached to whichever of the two clauses is present, here NUM_TASKS.
         auto *W = new WRNTaskloopNode(Entry, nullptr);
         W->setIsStrict(true);
         W->setNumTasks(i32(4));
         return W;
       }, 0, "DEFAULT: UNSPECIFIED\nNUM_TASKS:STRICT: i32 4\n"},
      {"strict taskloop verbose", [&] {
         // With neither grainsize nor task count set, the strict flag leaves no trace in the dump.
         auto *W = new WRNTaskloopNode(Entry, nullptr);
         W->setIsStrict(true);
         return W;
       }, 1,
       "IF_EXPR: UNSPECIFIED\nDEFAULT: UNSPECIFIED\nFINAL: UNSPECIFIED\nPRIORITY: UNSPECIFIED\n"
       "UNTIED: false\nTARGET_TASK: false\nTARGET_TASK NOWAIT: false\nMERGEABLE: false\n"
       "GRAINSIZE: UNSPECIFIED\nNUM_TASKS: UNSPECIFIED\nCOLLAPSE: UNSPECIFIED\nNOGROUP: false\n"},
      {"critical", [&] { return new WRNCriticalNode(Entry); }, 0, ""},
      {"critical verbose", [&] { return new WRNCriticalNode(Entry); }, 1,
       "User Lock Name: UNSPECIFIED\nHINT: UNSPECIFIED\n"},
      {"named critical", [&] {
         auto *W = new WRNCriticalNode(Entry);
         W->setUserLockName("L");
         W->setHint(2);
         return W;
       }, 0, "User Lock Name: L\nHINT: 2\n"},
      {"ordered", [&] { return new WRNOrderedNode(Entry); }, 0, "KIND: THREADS\n"},
      {"ordered simd", [&] {
         auto *W = new WRNOrderedNode(Entry);
         W->setIsSIMD(true);
         return W;
       }, 0, "KIND: SIMD\n"},
      {"doacross ordered", [&] {
         // The doacross form prints no KIND line, not even at verbosity 1.
         auto *W = new WRNOrderedNode(Entry);
         W->setIsDoacross(true);
         return W;
       }, 1, ""},
      {"wks loop ordered(2)", [&] {
         // A positive count prints as ORDERED(N), followed by the recorded trip counts.
         auto *W = new WRNWksLoopNode(Entry, nullptr);
         W->setOrdered(2);
         W->addOrderedTripCount(arg(0));
         W->setNowaitExpr(i32(1));
         return W;
       }, 0, "ORDERED(N): 2\nORDERED(N) Trip Counts: i32 %n\nNOWAIT: i32 1\n"},
      {"parallel loop ordered", [&] {
         auto *W = new WRNParallelLoopNode(Entry, nullptr);
         // A count of 0 means an ordered clause without a parameter and prints as true, so it must
         // stay distinct from no clause at all.
         W->setOrdered(0);
         W->setProcBind(WRNProcBindSpread);
         return W;
       }, 0, "PROCBIND: SPREAD\nORDERED: true\n"},
      {"unroll", [&] {
         auto *W = new WRNUnrollNode(Entry, nullptr);
         W->setUnrollPartial(4);
         return W;
       }, 0, "PARTIAL: 4\n"},
      {"atomic", [&] { return new WRNAtomicNode(Entry); }, 0, "ATOMIC KIND: UPDATE\n"},
      {"cancellation point", [&] { return new WRNCancelNode(Entry, true); }, 0,
       "IS CANCELLATION POINT: true\nCONSTRUCT TO CANCEL: ERROR\n"},
      {"teams", [&] {
         auto *W = new WRNTeamsNode(Entry);
         // The value 5 has no entry in the name table, so the label is followed by an empty name.
         W->setDefault(WRNDefaultKind(5));
         return W;
       }, 1,
       "THREAD_LIMIT: UNSPECIFIED\nIF_EXPR: UNSPECIFIED\nNUM_TEAMS: UNSPECIFIED\nDEFAULT: \n"
       "EXT_DO_CONCURRENT: false\n"},
      {"scan", [&] {
         // The same pairing as in the first row, now through index 3 and an exclusive item.
         auto *Vec = new WRNVecLoopNode(Entry, nullptr, false);
         auto *R = new ReductionItem(P, WRNReductionMin);
         R->setIsInscan(true);
         R->setInscanIdx(3);
         Vec->getRed().add(R);
         auto *Scan = new WRNScanNode(Entry);
         Scan->getExclusive().add(P);
         Scan->getExclusive().back()->setInscanIdx(3);
         Vec->addChild(Scan);
         return Vec;
       }, 0, "REDUCTION-INSCAN maps: (3: EXCLUSIVE) \n"},
      {"parallel with cancellation points", [&] {
         auto *W = new WRNParallelNode(Entry);
         W->addCancellationPoint(B.CreateAlloca(B.getInt32Ty(), nullptr, "cp"));
         return W;
       }, 0, "CANCELLATION.POINTS: ptr %cp\n"},
  };
  for (const Row &R : Rows) {
    // Owning the node here frees it at the end of the iteration, whatever the comparison says.
    std::unique_ptr<WRegionNode> W(R.Make());
    EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { W->printExtra(OS, 0, R.Verbosity); }),
              R.Expected)
        << R.Name;
  }

  // The scan region names the operator of its reduction, indented.
  WRNVecLoopNode Vec(Entry, nullptr, false);
  auto *R = new ReductionItem(P, WRNReductionAdd);
  R->setInscanIdx(1);
  R->setIsInscan(true);
  Vec.getRed().add(R);
  auto *Scan = new WRNScanNode(Entry);
  Scan->getInclusive().add(P);
  Scan->getInclusive().back()->setInscanIdx(1);
  Vec.addChild(Scan);
  // The reverse direction: the scan node reaches the reduction through its parent, and index 1
  // leads to ADD. Indent 2 gives four spaces.
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Scan->printExtra(OS, 2, 0); }),
            "    INSCAN-REDUCTION maps: (1: ADD) \n");
  // A scan node without a parent has no reductions to look up and prints nothing, even when
  // verbose.
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { WRNScanNode(Entry).printExtra(OS, 0, 1); }),
            "");
}

TEST_F(KindDumps, HIRFormPrintsItsLabels) {
  // The cast of the null pointer picks the constructor for the HIR form. An IR node, as further
  // down, prints nothing from printHIR.
  WRNVecLoopNode Vec(static_cast<loopopt::HLNode *>(nullptr), false);
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Vec.printHIR(OS, 1, 1); }),
            "  EntryHLNode:\n\n  HLLoop: none. Loop optimized away?\n\n  ExitHLNode:\n");
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { Vec.printHIR(OS, 0, 0); }),
            "EntryHLNode:\n\nExitHLNode:\n");
  WRNVecLoopNode IR(Entry, nullptr, false);
  EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { IR.printHIR(OS, 0, 1); }), "");
}

TEST_F(KindDumps, ValuePrintersLeaveOutAbsentValuesUnlessVerbose) {
  struct Row {
    const char *Name;
    std::function<void(formatted_raw_ostream &, unsigned)> Print;
    // The text expected at verbosity 0 and at verbosity 1.
    const char *Quiet, *Verbose;
  };
  // The last argument of printInt is the smallest value that counts as set: 0 with a minimum of 1
  // is absent, while -3 with a minimum of -5 is printed. The indent here is in single spaces, so 2
  // gives two, unlike the levels taken by the region printers. An empty value list stays silent
  // even when verbose, but an empty uint array reports UNSPECIFIED.
  const Row Rows[] = {
      {"int below min", [](formatted_raw_ostream &OS, unsigned V) { printInt("N", 0, OS, 2, V, 1); },
       "", "  N: UNSPECIFIED\n"},
      {"int", [](formatted_raw_ostream &OS, unsigned V) { printInt("N", -3, OS, 0, V, -5); },
       "N: -3\n", "N: -3\n"},
      {"bool", [](formatted_raw_ostream &OS, unsigned V) { printBool("B", false, OS, 0, V); }, "",
       "B: false\n"},
      {"value", [](formatted_raw_ostream &OS, unsigned V) { printVal("V", nullptr, OS, 0, V); },
       "", "V: UNSPECIFIED\n"},
      {"block", [](formatted_raw_ostream &OS, unsigned V) { printBB("BB", nullptr, OS, 0, V); },
       "", "BB: NULL BBlock\n"},
      {"named block", [this](formatted_raw_ostream &OS, unsigned V) { printBB("BB", Entry, OS, 0, V); },
       "BB: %entry\n", "BB: %entry\n"},
      {"empty list", [](formatted_raw_ostream &OS, unsigned V) { printValList("L", {}, OS, 0, V); },
       "", ""},
      {"list with a hole",
       [this](formatted_raw_ostream &OS, unsigned V) {
         // The null in second place is dropped when quiet and shown as UNSPECIFIED when verbose,
         // so a hole stays visible.
         printValList("L", {arg(0), nullptr}, OS, 0, V);
       },
       "L: i32 %n\n", "L: i32 %n UNSPECIFIED\n"},
      {"no uints", [](formatted_raw_ostream &OS, unsigned V) { printArrayOfUint("U", {}, OS, 0, V); },
       "", "U: UNSPECIFIED\n"},
      {"string", [](formatted_raw_ostream &OS, unsigned V) { printStr("S", "UNSPECIFIED", OS, 0, V); },
       "", "S: UNSPECIFIED\n"},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { R.Print(OS, 0); }), R.Quiet) << R.Name;
    EXPECT_EQ(printed([&](formatted_raw_ostream &OS) { R.Print(OS, 1); }), R.Verbose) << R.Name;
  }
}

} // namespace
