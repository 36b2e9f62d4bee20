//===- WRegionGraphTest.cpp - Region graphs built from IR -----------------===//
//
// Graphs built through the registered analyses over real dominator trees,
// loops, scalar evolution and alias analysis: clause parsing, finalisation,
// block sets, the region queries, invalidation and concurrent builds; and
// graphs built from the HIR the loop optimiser's framework makes.
//
//===----------------------------------------------------------------------===//

#include "Analysis/WRegionCollection.h"
#include "Analysis/WRegionInfo.h"
#include "VPORegistry.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRStack.h"
#include "WRegionInfo/WRegionUtils.h"

#include "HLNodeVisitor.h"
#include "LoopOptRegistry.h"
#include "RegDDRef.h"
#include "framework/HIRFrameworkAnalysis.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/DiagnosticPrinter.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueSymbolTable.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;

namespace {

using K = WRegionNode;

/// A module parsed from text, its analyses, and the error diagnostics its
/// builds report.
struct GraphBuild {
  // Members are destroyed in reverse order of declaration, so the analysis managers go first, with
  // cached results that point into the IR, then M, then the context that owns M's types. Moving
  // Ctx or M below the managers would leave those results pointing at freed IR.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  // Texts stay in the order they were reported and pile up across builds of the same object. A
  // test that counts errors over several builds either counts on from the earlier ones or clears
  // the list in between.
  std::vector<std::string> Errors;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;

  // Parses the text, then wires the managers. A parse error is recorded as a non-fatal test
  // failure and leaves M null with nothing registered, so fn, build and the HIR helpers may be
  // called only on text that parses.
  explicit GraphBuild(StringRef IR) {
    // The handler is a plain function pointer, so the lambda captures nothing and gets this object
    // through the context argument. The object must therefore stay at its address for as long as
    // the context can report.
    Ctx.setDiagnosticHandlerCallBack(
        [](const DiagnosticInfo *DI, void *Context) {
          // Warnings and remarks are dropped, so a test that expects Errors to be empty fails on
          // real errors alone.
          if (DI->getSeverity() != DS_Error)
            return;
          std::string Text;
          raw_string_ostream OS(Text);
          DiagnosticPrinterRawOStream DP(OS);
          DI->print(DP);
          static_cast<GraphBuild *>(Context)->Errors.push_back(Text);
        },
        this);
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    if (!M) {
      std::string Text;
      raw_string_ostream OS(Text);
      Err.print("ir", OS);
      ADD_FAILURE() << Text;
      return;
    }
    // Both calls get the pass builder and no manager, so the analyses they add reach the managers
    // through callbacks that the register calls below run. Called after those, they would come too
    // late, and asking for a region or HIR analysis would find it unregistered.
    registerVPOPasses(PB, nullptr);
    registerLoopOptPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    // The proxies link the four managers, so that a function analysis can reach loop, call-graph
    // and module results. They are set up last, once each manager has its own analyses.
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  }

  Function &fn(StringRef Name = "f") { return *M->getFunction(Name); }
  /// The graph of `Name`, built anew.
  WRegionInfo &build(StringRef Name = "f") {
    // The WRegionInfo is the cached one, if there is one, but its graph is built again on each
    // call. Take node pointers from the latest build and don't carry them over to the next.
    WRegionInfo &WRI = FAM.getResult<WRegionInfoAnalysis>(fn(Name));
    WRI.buildWRGraph(WRegionCollection::LLVMIR);
    return WRI;
  }
  // Builds the graph again and returns its top-level region number I, or null when there are not
  // that many: with an empty graph and I = 0, the test 0 > 0 fails. Nested regions are reached
  // through getChildren. Callers check for null before they use the result.
  WRegionNode *top(StringRef Name = "f", unsigned I = 0) {
    WRegionInfo &WRI = build(Name);
    return WRI.getWRGraph()->size() > I ? (*WRI.getWRGraph())[I] : nullptr;
  }

  /// Prepares the IR of `Name` as the loop optimiser's road prepares it.
  void prepareForHIR(StringRef Name = "f") {
    FunctionPassManager FPM;
    // The HIR needs loops in simplified, loop-closed form before SSA is taken apart, hence the
    // order of the three passes. The name of the last one is known to PB because the loop
    // optimiser's passes were registered in the constructor. toString consumes the error, which
    // LLVM requires of a failed Error.
    if (Error E = PB.parsePassPipeline(FPM, "loop-simplify,lcssa,hir-ssa-deconstruction"))
      ADD_FAILURE() << toString(std::move(E));
    // Running with the shared FAM lets the pass manager invalidate what the passes change, so
    // results cached before this call may be gone after it.
    FPM.run(fn(Name), FAM);
  }
  /// The HIR of `Name`, prepared first.
  loopopt::HIRFramework &hir(StringRef Name = "f") {
    // The IR has to be in its final shape before the framework is computed, since the HIR refers
    // back to LLVM instructions, and HIRNodes::of looks them up that way.
    prepareForHIR(Name);
    return FAM.getResult<loopopt::HIRFrameworkAnalysis>(fn(Name)).get();
  }
  /// The graph of `Name` built from its HIR, which is computed first.
  WRegionInfo &buildFromHIR(StringRef Name = "f") {
    // The framework must be in the cache before the region analyses are first asked for: the
    // collection picks up a cached framework but does not compute one. Swapping this line with the
    // next would give an error and an empty graph.
    hir(Name);
    WRegionInfo &WRI = FAM.getResult<WRegionInfoAnalysis>(fn(Name));
    WRI.buildWRGraph(WRegionCollection::HIR);
    return WRI;
  }
};

/// One region of `Dir` with `Clauses` in function @f(ptr %a, ptr %b, i32 %n,
/// i64 %m), the region's body between begin and end.
std::string oneRegion(StringRef Dir, StringRef Clauses, StringRef Body = "",
                      StringRef Prelude = "") {
  // Derives the end directive's name by putting END. after the second dot. In DIR.OMP.LOOP the
  // first dot is at index 3, so the search from 4 finds the one at 7, and the insertion at 8 gives
  // DIR.OMP.END.LOOP. Dir must have that second dot.
  std::string End = Dir.str();
  End.insert(End.find('.', 4) + 1, "END.");
  std::string IR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @use(ptr)
)";
  // The prelude lands between the declarations and the function, so it takes module-level text
  // such as a global that the clauses or the body name.
  IR += Prelude.str();
  IR += "define void @f(ptr %a, ptr %b, i32 %n, i64 %m) {\nentry:\n  br label %r\nr:\n"
        "  %t = call token @llvm.directive.region.entry() [ \"";
  // A directive is a call whose first operand bundle carries the directive's name and no operands.
  // Clauses follow as further bundles on the same call, so the separating comma is written only if
  // there are some.
  IR += Dir.str();
  IR += "\"()";
  if (!Clauses.empty()) {
    IR += ", ";
    IR += Clauses.str();
  }
  IR += " ]\n  br label %body\nbody:\n";
  // The body is pasted before the branch to the end block. It must consist of whole lines, each
  // with its newline, and must not end the block itself.
  IR += Body.str();
  // The end call takes the begin call's token, which ties the two together. Each directive is the
  // first instruction of a block of its own, r for the begin and e for the end.
  IR += "  br label %e\ne:\n  call void @llvm.directive.region.exit(token %t) [ \"";
  IR += End;
  IR += "\"() ]\n  ret void\n}\n";
  return IR;
}

Value *arg(WRegionNode *W, unsigned I) {
  return W->getEntryBBlock()->getParent()->getArg(I);
}

//===----------------------------------------------------------------------===//
// Clause parsing
//===----------------------------------------------------------------------===//

struct ParseRow {
  const char *Name;
  const char *Dir;
  const char *Clauses;
  // Runs on the single top-level region, before the errors are looked at. A failed ASSERT in it
  // leaves the lambda and not the test, so the error checks still follow.
  std::function<void(WRegionNode *)> Check;
  // Null means that the build must report no error. Otherwise exactly one error is expected, and
  // its text must contain this string.
  const char *Error = nullptr;
};

// Each row gets its own module, context and error list, so a row can't be upset by the one before
// it.
TEST(WRegionClauseParse, BundlesLandInTheRegionAsTheFrontEndWroteThem) {
  const ParseRow Rows[] = {
      {"nowait without operands is the constant true", "DIR.OMP.LOOP", R"("QUAL.OMP.NOWAIT"())",
       [](WRegionNode *W) { EXPECT_TRUE(W->isNowaitConstantTrue()); }},
      {"a typed private bundle of five operands is one item", "DIR.OMP.PARALLEL",
       R"("QUAL.OMP.PRIVATE:TYPED"(ptr %a, i32 0, i64 %m, ptr %b, ptr %b))",
       [](WRegionNode *W) {
         // With the TYPED modifier the operands describe one variable: %a is the variable, the
         // type of i32 0 is its element type, and %m is the number of elements. Were they read as
         // a plain list, %b would show up as further private items.
         ASSERT_EQ(W->getPriv().size(), 1u);
         PrivateItem *P = W->getPriv()[0];
         EXPECT_EQ(P->getOrig(), arg(W, 0));
         EXPECT_TRUE(P->getIsTyped());
         EXPECT_TRUE(P->getTypedType()->isIntegerTy(32));
         EXPECT_EQ(P->getNumElements(), arg(W, 3));
       }},
      {"null pointer constants are skipped", "DIR.OMP.PARALLEL",
       R"("QUAL.OMP.PRIVATE"(ptr %a, ptr null, ptr %b))",
       [](WRegionNode *W) {
         // The null takes no slot in the list, so %b, the third operand, becomes item 1.
         ASSERT_EQ(W->getPriv().size(), 2u);
         EXPECT_EQ(W->getPriv()[1]->getOrig(), arg(W, 1));
       }},
      {"use_device_addr lands in use_device_ptr", "DIR.OMP.TARGET.DATA",
       R"("QUAL.OMP.USE_DEVICE_ADDR"(ptr %a, ptr %b), "QUAL.OMP.USE_DEVICE_ADDR:ARRSECT"(ptr %b, i64 1, i64 0, i64 4, i64 1))",
       [](WRegionNode *W) {
         // The plain bundle gives one item for each of its two pointers. The ARRSECT bundle
         // describes one section with its five operands and gives one item, hence 2 + 1 = 3, in
         // the same list that use_device_ptr fills.
         ASSERT_EQ(W->getUseDevicePtr().size(), 3u);
         EXPECT_EQ(W->getUseDevicePtr().getClauseID(), QUAL_OMP_USE_DEVICE_PTR);
         for (UseDevicePtrItem *U : W->getUseDevicePtr())
           EXPECT_TRUE(U->getIsUseDeviceAddr());
       }},
      {"a map link with a map type starts an item, a chain link joins it", "DIR.OMP.TARGET",
       R"("QUAL.OMP.MAP.TOFROM"(ptr %a, ptr %a, i64 8, i64 35), "QUAL.OMP.MAP.TOFROM:CHAIN"(ptr %a, ptr %b, i64 4, i64 19), "QUAL.OMP.MAP.TO"(ptr %b, ptr %b, i64 8, i64 33))",
       [](WRegionNode *W) {
         // Three bundles make two items: the first starts an item, the CHAIN bundle adds a link to
         // it, and the third starts the next.
         ASSERT_EQ(W->getMap().size(), 2u);
         MapItem *First = W->getMap()[0];
         EXPECT_EQ(First->getOrig(), arg(W, 0));
         ASSERT_EQ(First->getMapChain().size(), 2u);
         // Links are numbered from 1 through the whole clause and not anew for each item: the
         // first item has 1 and 2, so the second item's first link has 3.
         EXPECT_EQ(First->getMapChain()[0]->AggrNumber, 1u);
         EXPECT_EQ(First->getMapChain()[1]->AggrNumber, 2u);
         EXPECT_EQ(First->getMapChain()[1]->SectionPtr, arg(W, 1));
         EXPECT_EQ(First->getMapChain()[1]->MapType, 19u);
         EXPECT_EQ(W->getMap()[1]->getMapChain()[0]->AggrNumber, 3u);
         // The bundles share one list, and the list's clause ID is that of the bundle read last,
         // here MAP.TO after two MAP.TOFROM.
         EXPECT_EQ(W->getMap().getClauseID(), QUAL_OMP_MAP_TO);
       }},
      {"map kind modifiers add to the clause's kind", "DIR.OMP.TARGET",
       R"("QUAL.OMP.MAP.ALWAYS.TOFROM:CLOSE"(ptr %a))",
       [](WRegionNode *W) {
         ASSERT_EQ(W->getMap().size(), 1u);
         EXPECT_EQ(W->getMap()[0]->getMapKind(), 387u);
       }},
      {"linear items share the last operand as step", "DIR.OMP.SIMD",
       R"("QUAL.OMP.LINEAR"(ptr %a, ptr %b, i32 4), "QUAL.OMP.LINEAR"(i32 2))",
       [](WRegionNode *W) {
         // The last operand of a bundle is the step and the ones before it are items. The first
         // bundle gives %a and %b with one shared step of 4; the second holds nothing but a step
         // and adds no item, so the size stays 2.
         ASSERT_EQ(W->getLinear().size(), 2u);
         EXPECT_EQ(W->getLinear()[0]->getStep(), W->getLinear()[1]->getStep());
         EXPECT_TRUE(isa<ConstantInt>(W->getLinear()[0]->getStep()));
       }},
      {"ordered 0 records no trip counts", "DIR.OMP.LOOP", R"("QUAL.OMP.ORDERED"(i32 0, i64 %m))",
       [](WRegionNode *W) {
         // The count 0 is kept as a value of its own, but the %m that follows it is dropped. With
         // a count of 1, in the next row, the same operand is recorded.
         EXPECT_EQ(W->getOrdered(), 0);
         EXPECT_TRUE(W->getOrderedTripCounts().empty());
       }},
      {"ordered 1 records its trip counts", "DIR.OMP.LOOP", R"("QUAL.OMP.ORDERED"(i32 1, i64 %m))",
       [](WRegionNode *W) {
         ASSERT_EQ(W->getOrderedTripCounts().size(), 1u);
         EXPECT_EQ(W->getOrderedTripCounts()[0], arg(W, 3));
       }},
      {"a C-string name drops its NUL", "DIR.OMP.CRITICAL", R"("QUAL.OMP.NAME"([4 x i8] c"abc\00"))",
       [](WRegionNode *W) { EXPECT_EQ(W->getUserLockName(), "abc"); }},
      {"a name without NUL keeps every byte", "DIR.OMP.CRITICAL",
       R"("QUAL.OMP.NAME"([2 x i8] c"xy"))",
       [](WRegionNode *W) { EXPECT_EQ(W->getUserLockName(), "xy"); }},
      {"inscan reduction on a parallel loop is refused but recorded", "DIR.OMP.PARALLEL.LOOP",
       R"("QUAL.OMP.REDUCTION.ADD:INSCAN"(ptr %a, i64 7))",
       [](WRegionNode *W) {
         // The clause is reported as an error, yet the item is still in the list with its index of
         // 7. Code that walks the reductions after an error must expect such items.
         ASSERT_EQ(W->getRed().size(), 1u);
         EXPECT_TRUE(W->getRed()[0]->getIsInscan());
         EXPECT_EQ(W->getRed()[0]->getInscanIdx(), 7u);
       },
       "reduction(inscan) is not supported on the parallel for construct."},
      {"the SIMD-loop clause set", "DIR.OMP.SIMD",
       R"("QUAL.OMP.IMPLICIT"(), "QUAL.OMP.PRIVATE"(ptr %a), "QUAL.OMP.LASTPRIVATE:CONDITIONAL"(ptr %b), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %a, i8 0, i32 1, i32 8), "QUAL.OMP.LINEAR:IV"(ptr %b, i32 1), "QUAL.OMP.UNIFORM"(ptr %a), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %a, float 0.0, i32 1), "QUAL.OMP.REDUCTION.MAX:INSCAN"(ptr %b, i64 1), "QUAL.OMP.ALIGNED"(ptr %a, ptr null, i32 32), "QUAL.OMP.NONTEMPORAL"(ptr %b), "QUAL.OMP.LIVEIN"(ptr %a), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.SAFELEN"(i32 16), "QUAL.OMP.COLLAPSE"(i32 2), "QUAL.OMP.IF"(i1 true), "QUAL.OMP.ORDER.CONCURRENT:REPRODUCIBLE"(), "QUAL.OMP.NORMALIZED.IV:TYPED"(ptr %a, i32 0), "QUAL.OMP.NORMALIZED.UB:TYPED"(ptr %b, i64 0))",
       [](WRegionNode *W) {
         // Many clauses on one region check that reading one bundle doesn't disturb another, for
         // instance the typed, inscan and plain forms that share a list.
         EXPECT_TRUE(W->getIsImplicit());
         ASSERT_EQ(W->getPriv().size(), 1u);
         ASSERT_EQ(W->getLpriv().size(), 1u);
         EXPECT_TRUE(W->getLpriv()[0]->getIsConditional());
         ASSERT_EQ(W->getLinear().size(), 2u);
         LinearItem *L0 = W->getLinear()[0];
         EXPECT_TRUE(L0->getIsTyped() && L0->getIsPointerToPointer());
         // For a pointer to a pointer, the type of the i8 0 operand describes what the inner
         // pointer points to, while the item's own type is a pointer.
         EXPECT_TRUE(L0->getPointeeType()->isIntegerTy(8));
         EXPECT_TRUE(L0->getTypedType()->isPointerTy());
         EXPECT_TRUE(W->getLinear()[1]->getIsIV());
         EXPECT_EQ(W->getUniform().size(), 1u);
         ASSERT_EQ(W->getRed().size(), 2u);
         EXPECT_TRUE(W->getRed()[0]->getTypedType()->isFloatTy());
         EXPECT_EQ(W->getRed()[1]->getReductionKind(), WRNReductionMax);
         EXPECT_EQ(W->getRed()[1]->getInscanIdx(), 1u);
         // The null between %a and the alignment is skipped, so there is one aligned item, and it
         // still gets the 32 at the end of its bundle.
         ASSERT_EQ(W->getAligned().size(), 1u);
         EXPECT_EQ(W->getAligned()[0]->getAlignment(), 32u);
         EXPECT_TRUE(W->getHasAligned());
         EXPECT_EQ(W->getNontemporal().size(), 1u);
         EXPECT_EQ(W->getLivein().size(), 1u);
         EXPECT_EQ(W->getSimdlen(), 8);
         EXPECT_EQ(W->getSafelen(), 16);
         EXPECT_EQ(W->getCollapse(), 2);
         EXPECT_NE(W->getIf(), nullptr);
         EXPECT_EQ(W->getLoopOrder(), WRNLoopOrderReproducibleConcurrent);
         const WRNLoopInfo &LI = W->getWRNLoopInfo();
         ASSERT_EQ(LI.getNormIVSize(), 1u);
         // The element types come from the types of the second operands, i32 0 and i64 0. The
         // bound may be wider than the induction variable, so the two are kept apart.
         EXPECT_TRUE(LI.getNormIVElemTy()->isIntegerTy(32));
         EXPECT_TRUE(LI.getNormUBElemTy()->isIntegerTy(64));
       }},
      {"a clause the construct does not take", "DIR.OMP.PARALLEL", R"("QUAL.OMP.UNIFORM"(ptr %a))",
       [](WRegionNode *W) { EXPECT_EQ(W->getWRegionKindID(), K::WRN_KIND_WRNParallelNode); },
       "clause UNIFORM is not supported on the parallel construct"},
  };
  for (const ParseRow &Row : Rows) {
    SCOPED_TRACE(Row.Name);
    GraphBuild G(oneRegion(Row.Dir, Row.Clauses));
    WRegionNode *W = G.top();
    // A region is required in rows with an error too: a clause that is refused doesn't stop the
    // node from being built.
    ASSERT_NE(W, nullptr);
    Row.Check(W);
    if (Row.Error) {
      // Exactly one error is asked for, so a clause that was reported twice would fail here, as
      // would a message that doesn't name the function.
      ASSERT_EQ(G.Errors.size(), 1u);
      EXPECT_NE(G.Errors[0].find(Row.Error), std::string::npos) << G.Errors[0];
      EXPECT_NE(G.Errors[0].find("in function f"), std::string::npos) << G.Errors[0];
    } else {
      EXPECT_TRUE(G.Errors.empty()) << G.Errors.front();
    }
  }
}

// The index at the end of each inscan bundle ties a reduction on the SIMD region to an item of the
// scan region inside it: %a has 1 on both sides and %b has 2.
TEST(WRegionClauseParse, ScanItemsPairWithTheEnclosingInscanReduction) {
  GraphBuild G(R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @f(ptr %a, ptr %b) {
entry:
  br label %s
s:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:INSCAN"(ptr %a, i64 1), "QUAL.OMP.REDUCTION.ADD:INSCAN"(ptr %b, i64 2) ]
  br label %scan
scan:
  %u = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %a, i64 1), "QUAL.OMP.EXCLUSIVE:TYPED"(ptr %b, i32 0, i32 1, i64 2) ]
  br label %scan.e
scan.e:
  call void @llvm.directive.region.exit(token %u) [ "DIR.OMP.END.SCAN"() ]
  br label %e
e:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)");
  WRegionNode *Simd = G.top();
  ASSERT_NE(Simd, nullptr);
  ASSERT_EQ(Simd->getChildren().size(), 1u);
  // The cast is not checked at run time. It holds because the text above puts a SCAN directive,
  // and nothing else, inside the SIMD region.
  auto *Scan = static_cast<WRNScanNode *>(Simd->getChildren()[0]);
  ASSERT_EQ(Scan->getInclusive().size(), 1u);
  ASSERT_EQ(Scan->getExclusive().size(), 1u);
  // In the typed form the index comes after the type and the element count, so for %b it is the
  // fourth operand, 2, and not the count of 1 before it.
  EXPECT_EQ(Scan->getExclusive()[0]->getInscanIdx(), 2u);
  // Looks the pair up from both ends: from the scan's item to the parent's reduction, then from
  // the parent's reduction to the child's item. The first uses the pair for %b and the second the
  // pair for %a, so a lookup that just returned the first entry would fail.
  EXPECT_EQ(WRegionUtils::getReductionItemForInclusiveExclusiveItem(Scan,
                                                                    Scan->getExclusive()[0]),
            Simd->getRed()[1]);
  EXPECT_EQ(WRegionUtils::getInclusiveExclusiveItemForReductionItem(Simd, Simd->getRed()[0]),
            Scan->getInclusive()[0]);
  EXPECT_TRUE(G.Errors.empty());
}

//===----------------------------------------------------------------------===//
// Graph shape
//===----------------------------------------------------------------------===//

TEST(WRegionGraphShape, LevelsParentsAndTheValuesTargetHandsToTeams) {
  GraphBuild G(R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @none() {
  ret void
}
define void @f(i32 %lim, i16 %n) {
entry:
  br label %tgt
tgt:
  %tgt.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TARGET"(), "QUAL.OMP.THREAD_LIMIT:TEAMS.TYPED"(i32 %lim, i64 0), "QUAL.OMP.NUM_TEAMS"(i16 %n) ]
  br label %tm
tm:
  %tm.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TEAMS"() ]
  br label %tm.e
tm.e:
  call void @llvm.directive.region.exit(token %tm.t) [ "DIR.OMP.END.TEAMS"() ]
  br label %tgt.e
tgt.e:
  call void @llvm.directive.region.exit(token %tgt.t) [ "DIR.OMP.END.TARGET"() ]
  ret void
}
)");
  // A function without directives gives a graph that exists and is empty. A null graph means
  // something else: that nothing has been built yet, as the invalidation test below expects.
  WRegionInfo &None = G.build("none");
  ASSERT_NE(None.getWRGraph(), nullptr);
  EXPECT_TRUE(None.getWRGraph()->empty());

  WRegionNode *Target = G.top();
  ASSERT_NE(Target, nullptr);
  EXPECT_EQ(Target->getLevel(), 0u);
  ASSERT_EQ(Target->getChildren().size(), 1u);
  WRegionNode *Teams = Target->getChildren()[0];
  EXPECT_EQ(Teams->getLevel(), 1u);
  EXPECT_EQ(Teams->getParent(), Target);
  // The TEAMS directive has no clauses of its own, so both values can only have come from the
  // enclosing TARGET.
  EXPECT_EQ(Teams->getThreadLimit(), G.fn().getArg(0));
  // The typed form states its type separately: the value %lim is an i32, but the type recorded is
  // that of the i64 0 operand. NUM_TEAMS has no such operand, so its type is that of the value
  // itself, i16.
  EXPECT_TRUE(Teams->getThreadLimitType()->isIntegerTy(64));
  EXPECT_EQ(Teams->getNumTeams(), G.fn().getArg(1));
  EXPECT_TRUE(Teams->getNumTeamsType()->isIntegerTy(16));
  EXPECT_TRUE(G.Errors.empty());
}

TEST(WRegionGraphShape, DirectivesMapToTheirKindsAndIds) {
  // Kind and DirID are what the node reports, which may differ from the directive in the text. A
  // TASKWAIT whose NOWAIT is absent of operands or 1 becomes a task node with the task's ID; with
  // NOWAIT 0 it stays a taskwait.
  struct Row {
    const char *Dir, *Clauses;
    unsigned Kind;
    int DirID;
  } Rows[] = {
      {"DIR.OMP.TASKWAIT", R"("QUAL.OMP.NOWAIT"())", K::WRN_KIND_WRNTaskNode, DIR_OMP_TASK},
      {"DIR.OMP.TASKWAIT", R"("QUAL.OMP.NOWAIT"(i32 1))", K::WRN_KIND_WRNTaskNode, DIR_OMP_TASK},
      {"DIR.OMP.TASKWAIT", R"("QUAL.OMP.NOWAIT"(i32 0))", K::WRN_KIND_WRNTaskwaitNode,
       DIR_OMP_TASKWAIT},
      {"DIR.OMP.MASTER", "", K::WRN_KIND_WRNMaskedNode, DIR_OMP_MASTER},
      {"DIR.VPO.AUTO.VEC", "", K::WRN_KIND_WRNVecLoopNode, DIR_VPO_AUTO_VEC},
      {"DIR.OMP.CANCELLATION.POINT", "", K::WRN_KIND_WRNCancelNode, DIR_OMP_CANCELLATION_POINT},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(std::string(R.Dir) + " " + R.Clauses);
    GraphBuild G(oneRegion(R.Dir, R.Clauses));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->getWRegionKindID(), R.Kind);
    EXPECT_EQ(W->getDirID(), R.DirID);
    // The task rows all start from TASKWAIT, so the node must also remember that it is not an
    // ordinary task.
    if (R.Kind == K::WRN_KIND_WRNTaskNode) {
      EXPECT_TRUE(W->getIsTaskwaitNowaitTask());
    }
    if (R.DirID == DIR_VPO_AUTO_VEC) {
      EXPECT_TRUE(W->getIsAutoVec());
    }
    EXPECT_TRUE(G.Errors.empty());
  }
}

TEST(WRegionGraphShape, TileReadAsInterchangeTakesItsSizesAsPermutation) {
  // The option is found by its registered name. The lookup gives null for an unknown name, hence
  // the check, and the cast relies on the option being a boolean one.
  auto *Opt = static_cast<cl::opt<bool> *>(
      cl::getRegisteredOptions().lookup("vpo-paropt-parse-tile-as-interchange"));
  ASSERT_NE(Opt, nullptr);
  // The option belongs to the process and not to this module. It has to be set before top, because
  // the directive is read during the build.
  Opt->setValue(true);
  GraphBuild G(oneRegion("DIR.OMP.TILE", R"("QUAL.OMP.SIZES"(i32 4, i32 2))"));
  WRegionNode *W = G.top();
  // Reset before the first ASSERT after the build. A failed ASSERT returns at once, and an option
  // left on would make later tests in the same process read tiles as interchanges.
  Opt->setValue(false);
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->getWRegionKindID(), K::WRN_KIND_WRNInterchangeNode);
  EXPECT_EQ(W->getDirID(), DIR_OMP_INTERCHANGE);
  ASSERT_EQ(W->getPermutation().size(), 2u);
  // The sizes 4 and 2 are taken over as permutation values in their order, so entry 1 is 2.
  EXPECT_EQ(W->getPermutation()[1]->getValue(), 2);
}

//===----------------------------------------------------------------------===//
// Graphs from the loop optimiser's form
//===----------------------------------------------------------------------===//

/// One SIMD loop in @f(ptr %a, i64 %n): the region's `Clauses` on its
/// begin, `LoopProperties` (metadata operands, may be empty) on the loop.
/// Allocas %x, %y, %p, %q and %s are there for clauses to name.
std::string simdLoop(StringRef Clauses, StringRef LoopProperties) {
  // The loop is a single block that tests at its bottom, with the directives in blocks of their
  // own before and after it. The text stops right after the latch branch, without a newline, so
  // that loop metadata can still be attached to that line.
  std::string IR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @f(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  %y = alloca i32
  %p = alloca ptr
  %q = alloca ptr
  %s = alloca i32
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"())";
  if (!Clauses.empty())
    IR += ", " + Clauses.str();
  IR += R"( ]
  br label %loop
loop:
  %i = phi i64 [ 0, %dir.begin ], [ %i.next, %loop ]
  %g = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 1, ptr %g
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %loop.exit)";
  if (!LoopProperties.empty())
    IR += ", !llvm.loop !0";
  IR += R"(
loop.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";
  // LLVM expects a loop ID to be a distinct node whose first operand is itself, with the
  // properties after it. A width of 8 gives !0 = distinct !{!0, !{!"llvm.loop.vectorize.width",
  // i32 8}}.
  if (!LoopProperties.empty())
    IR += "!0 = distinct !{!0, " + LoopProperties.str() + "}\n";
  return IR;
}

/// The instructions and loops of a function's HIR, in program order.
struct HIRNodes : loopopt::HLNodeVisitor<HIRNodes> {
  using loopopt::HLNodeVisitor<HIRNodes>::visit;
  std::vector<loopopt::HLInst *> Insts;
  std::vector<loopopt::HLLoop *> Loops;
  // These two overloads would hide the base class's visit for the other node kinds, which is why
  // the using-declaration above brings it back in.
  void visit(loopopt::HLInst *I) { Insts.push_back(I); }
  // A loop is recorded before the loops in its body. The nested-loop tests rely on this: Loops[0]
  // is the outer loop and Loops[1] the inner one.
  void visit(loopopt::HLLoop *L) { Loops.push_back(L); }

  // The walk is done once, here. The lists hold plain pointers to nodes of the framework, so an
  // HIRNodes is useful only while that framework's result is still cached.
  explicit HIRNodes(loopopt::HIRFramework &HIR) { HIR.getHLNodeUtilsPtr()->visitAll(*this); }
  /// The HIR instruction that stands for `I`; null when none does.
  loopopt::HLInst *of(const Instruction *I) const {
    // A linear search that compares the LLVM instruction behind each HIR instruction, which is
    // enough for functions of this size.
    for (loopopt::HLInst *H : Insts)
      if (H->getLLVMInstruction() == I)
        return H;
    return nullptr;
  }
};

/// The named value of `F`.
Value *named(Function &F, StringRef Name) { return F.getValueSymbolTable()->lookup(Name); }

/// The end directive of the begin directive named `Name`.
Instruction *endOf(Function &F, StringRef Name) {
  // Takes the first user of the token. That is the end directive because the token has just one
  // user in these functions; a second user would make the answer depend on the order of the use
  // list.
  return cast<Instruction>(*named(F, Name)->user_begin());
}

/// The IR value a HIR clause reference stands for: the base of an
/// address, or null.
Value *baseOf(const loopopt::RegDDRef *R) { return R ? R->getBaseValue() : nullptr; }

TEST(WRegionHIRGraph, RegionsKeepTheirDirectiveNodesLoopAndClauseReferences) {
  GraphBuild G(simdLoop(R"("QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.PRIVATE"(ptr %x, ptr null, ptr %y), )"
                        R"("QUAL.OMP.UNIFORM"(ptr %a), "QUAL.OMP.LINEAR"(ptr %p, ptr %q, i32 4), )"
                        R"("QUAL.OMP.REDUCTION.ADD"(ptr %s), "QUAL.OMP.PRIVATE"(ptr %s))",
                        R"(!{!"llvm.loop.vectorize.width", i32 8})"));
  Function &F = G.fn();
  WRegionInfo &WRI = G.buildFromHIR();
  // The nodes come from the framework held by the graph's own collection, so the pointer
  // comparisons below are between nodes of the same HIR.
  HIRNodes Nodes(*WRI.getCollection()->getHIRFramework());
  ASSERT_EQ(WRI.getWRGraph()->size(), 1u);
  WRegionNode *W = (*WRI.getWRGraph())[0];
  EXPECT_EQ(W->getWRegionKindID(), K::WRN_KIND_WRNVecLoopNode);
  EXPECT_TRUE(W->getIsFromHIR());
  EXPECT_FALSE(W->getIsAutoVec());
  EXPECT_EQ(W->getDirID(), DIR_OMP_SIMD);
  EXPECT_EQ(W->getLevel(), 0u);
  // An HIR region has HIR nodes in place of blocks, so code that handles both kinds must not count
  // on an entry block. The begin call itself is still recorded.
  EXPECT_EQ(W->getEntryBBlock(), nullptr);
  EXPECT_EQ(W->getEntryDirective(), named(F, "t"));
  // The lookup returns null for an instruction that has no HIR node. Checking this first keeps the
  // comparison of exit nodes below from passing as null equal to null.
  ASSERT_NE(Nodes.of(endOf(F, "t")), nullptr);
  EXPECT_EQ(W->getEntryHLNode(), Nodes.of(cast<Instruction>(named(F, "t"))));
  EXPECT_EQ(W->getExitHLNode(), Nodes.of(endOf(F, "t")));
  ASSERT_EQ(Nodes.Loops.size(), 1u);
  EXPECT_EQ(W->getHLLoop(), Nodes.Loops[0]);
  // The loop's width wins over the clause.
  EXPECT_EQ(W->getSimdlen(), 8);
  EXPECT_FALSE(W->getHasVectorAlways());

  // Each item has the reference of its own operand: the null operand
  // skipped keeps its place, and every bundle has its own references.
  ASSERT_EQ(W->getPriv().size(), 3u);
  // getOrig<1> gives the HIR reference and plain getOrig the IR value. The first PRIVATE bundle
  // gives %x and %y around its null operand, and the second gives %s, which makes three. A
  // reference counted by item and not by operand would pair %y with the null's.
  EXPECT_EQ(baseOf(W->getPriv()[0]->getOrig<1>()), named(F, "x"));
  EXPECT_EQ(baseOf(W->getPriv()[1]->getOrig<1>()), named(F, "y"));
  EXPECT_EQ(baseOf(W->getPriv()[2]->getOrig<1>()), named(F, "s"));
  ASSERT_EQ(W->getLinear().size(), 2u);
  EXPECT_EQ(baseOf(W->getLinear()[0]->getOrig<1>()), named(F, "p"));
  EXPECT_EQ(baseOf(W->getLinear()[1]->getOrig<1>()), named(F, "q"));
  for (LinearItem *L : W->getLinear()) {
    // Starts at 0, so a step that is not a constant leaves a value that the comparison with 4
    // rejects.
    int64_t Step = 0;
    ASSERT_NE(L->getStep<1>(), nullptr);
    EXPECT_TRUE(L->getStep<1>()->getSingleCanonExpr()->isIntConstant(&Step));
    EXPECT_EQ(Step, 4);
  }
  ASSERT_EQ(W->getRed().size(), 1u);
  // %s is named by a reduction bundle and by a private bundle. Each item has to find its own
  // reference, and both lead back to the same variable.
  EXPECT_EQ(baseOf(W->getRed()[0]->getOrig<1>()), named(F, "s"));
  // Uniform items take no references; every item keeps its IR operand.
  ASSERT_EQ(W->getUniform().size(), 1u);
  EXPECT_EQ(W->getUniform()[0]->getOrig<1>(), nullptr);
  EXPECT_EQ(W->getUniform()[0]->getOrig(), F.getArg(0));
  EXPECT_EQ(W->getPriv()[1]->getOrig(), named(F, "y"));
  // The references gathered for a bundle serve only to fill the items and must not be left on the
  // region after the build.
  EXPECT_TRUE(W->getBundleDDRefs().empty());
  EXPECT_TRUE(G.Errors.empty());

  // The same function read from LLVM IR takes no references.
  WRI.buildWRGraph(WRegionCollection::LLVMIR);
  // The graph is now the one just built, so W is not used again. The simdlen is 4, the clause's
  // value, because the loop's width of 8 was taken from the HIR loop.
  WRegionNode *IR = (*WRI.getWRGraph())[0];
  EXPECT_FALSE(IR->getIsFromHIR());
  EXPECT_EQ(IR->getPriv()[0]->getOrig<1>(), nullptr);
  EXPECT_EQ(IR->getLinear()[0]->getStep<1>(), nullptr);
  EXPECT_EQ(IR->getSimdlen(), 4);
}

TEST(WRegionHIRGraph, TheFirstLoopOfALoopRegionGivesItsSimdLength) {
  struct Row {
    const char *Name, *Clauses, *LoopProperties;
    int Simdlen;
    bool VectorAlways;
  } Rows[] = {
      {"no width keeps the clause", R"("QUAL.OMP.SIMDLEN"(i32 4))", "", 4, false},
      {"width 0 keeps the clause", R"("QUAL.OMP.SIMDLEN"(i32 4))",
       R"(!{!"llvm.loop.vectorize.width", i32 0})", 4, false},
      {"width 16 without a clause", "", R"(!{!"llvm.loop.vectorize.width", i32 16})", 16, false},
      {"a width no int holds keeps the clause", R"("QUAL.OMP.SIMDLEN"(i32 4))",
       R"(!{!"llvm.loop.vectorize.width", i64 4294967304})", 4, false},
      {"a width wider than 64 bits keeps the clause", R"("QUAL.OMP.SIMDLEN"(i32 4))",
       R"(!{!"llvm.loop.vectorize.width", i128 18446744073709551624})", 4, false},
      {"profitability ignored", "", R"(!{!"llvm.loop.vectorize.ignore_profitability"})", 0,
       true},
  };
  // The two oversized widths are 2^32 + 8 and 2^64 + 8. Cut to 32 or 64 bits, either would turn
  // into a believable 8, so the expected 4 shows that the range is checked before the width is
  // narrowed. A width of 0 counts as no width at all.
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    GraphBuild G(simdLoop(R.Clauses, R.LoopProperties));
    WRegionInfo &WRI = G.buildFromHIR();
    ASSERT_EQ(WRI.getWRGraph()->size(), 1u);
    WRegionNode *W = (*WRI.getWRGraph())[0];
    EXPECT_NE(W->getHLLoop(), nullptr);
    EXPECT_EQ(W->getSimdlen(), R.Simdlen);
    EXPECT_EQ(W->getHasVectorAlways(), R.VectorAlways);
    EXPECT_TRUE(G.Errors.empty());
  }

  // Nested loops: the outer loop, met first, is the SIMD region's and its
  // missing width is not taken from the inner one. A parallel loop and its
  // inner SIMD region each take their own loop; the guard region has none.
  GraphBuild G(R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @simd(ptr %a, i64 %n) {
entry:
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %outer
outer:
  %i = phi i64 [ 0, %dir.begin ], [ %i.next, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %k = add i64 %i, %j
  %g = getelementptr inbounds i32, ptr %a, i64 %k
  %gu = call token @llvm.directive.region.entry() [ "DIR.VPO.GUARD.MEM.MOTION"() ]
  store i32 1, ptr %g
  call void @llvm.directive.region.exit(token %gu) [ "DIR.VPO.END.GUARD.MEM.MOTION"() ]
  %j.next = add nuw nsw i64 %j, 1
  %c = icmp ne i64 %j.next, %n
  br i1 %c, label %inner, label %inner.exit, !llvm.loop !0
inner.exit:
  br label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ne i64 %i.next, %n
  br i1 %d, label %outer, label %outer.exit
outer.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @par(ptr %a, i64 %n) {
entry:
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL.LOOP"(), "QUAL.OMP.PRIVATE"(ptr %a) ]
  br label %outer
outer:
  %i = phi i64 [ 0, %dir.begin ], [ %i.next, %outer.latch ]
  br label %simd.begin
simd.begin:
  %u = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %inner
inner:
  %j = phi i64 [ 0, %simd.begin ], [ %j.next, %inner ]
  %k = add i64 %i, %j
  %g = getelementptr inbounds i32, ptr %a, i64 %k
  store i32 1, ptr %g
  %j.next = add nuw nsw i64 %j, 1
  %c = icmp ne i64 %j.next, %n
  br i1 %c, label %inner, label %inner.exit, !llvm.loop !0
inner.exit:
  br label %simd.end
simd.end:
  call void @llvm.directive.region.exit(token %u) [ "DIR.OMP.END.SIMD"() ]
  br label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ne i64 %i.next, %n
  br i1 %d, label %outer, label %outer.exit, !llvm.loop !1
outer.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.PARALLEL.LOOP"() ]
  ret void
}
!0 = distinct !{!0, !2}
!1 = distinct !{!1, !3}
!2 = !{!"llvm.loop.vectorize.width", i32 4}
!3 = !{!"llvm.loop.vectorize.width", i32 8}
)");
  {
    Function &F = G.fn("simd");
    WRegionInfo &WRI = G.buildFromHIR("simd");
    HIRNodes Nodes(*WRI.getCollection()->getHIRFramework());
    ASSERT_EQ(WRI.getWRGraph()->size(), 1u);
    WRegionNode *Simd = (*WRI.getWRGraph())[0];
    ASSERT_EQ(Nodes.Loops.size(), 2u);
    EXPECT_EQ(Simd->getHLLoop(), Nodes.Loops[0]);
    // The width of 4 is on the inner loop's latch, and the outer loop has no metadata. The region
    // takes the outer loop and leaves its simdlen at 0, with no look at the loop inside.
    EXPECT_EQ(Simd->getSimdlen(), 0);
    ASSERT_EQ(Simd->getChildren().size(), 1u);
    // The guard sits in the inner loop's body, between two ordinary instructions, and still
    // becomes a child region one level down with its own pair of HIR nodes.
    WRegionNode *Guard = Simd->getChildren()[0];
    EXPECT_EQ(Guard->getWRegionKindID(), K::WRN_KIND_WRNGuardMemMotionNode);
    EXPECT_TRUE(Guard->getIsFromHIR());
    EXPECT_EQ(Guard->getLevel(), 1u);
    EXPECT_EQ(Guard->getParent(), Simd);
    EXPECT_EQ(Guard->getEntryHLNode(), Nodes.of(cast<Instruction>(named(F, "gu"))));
    EXPECT_EQ(Guard->getExitHLNode(), Nodes.of(endOf(F, "gu")));
  }
  {
    Function &F = G.fn("par");
    WRegionInfo &WRI = G.buildFromHIR("par");
    HIRNodes Nodes(*WRI.getCollection()->getHIRFramework());
    ASSERT_EQ(WRI.getWRGraph()->size(), 1u);
    WRegionNode *Par = (*WRI.getWRGraph())[0];
    EXPECT_EQ(Par->getWRegionKindID(), K::WRN_KIND_WRNParallelLoopNode);
    EXPECT_TRUE(Par->getIsFromHIR());
    ASSERT_EQ(Nodes.Loops.size(), 2u);
    // The parallel region takes the outer loop although another directive opens between that
    // loop's header and the inner loop.
    EXPECT_EQ(Par->getHLLoop(), Nodes.Loops[0]);
    EXPECT_EQ(Par->getExitHLNode(), Nodes.of(endOf(F, "t")));
    ASSERT_EQ(Par->getPriv().size(), 1u);
    EXPECT_EQ(baseOf(Par->getPriv()[0]->getOrig<1>()), F.getArg(0));
    ASSERT_EQ(Par->getChildren().size(), 1u);
    WRegionNode *Simd = Par->getChildren()[0];
    EXPECT_EQ(Simd->getLevel(), 1u);
    EXPECT_EQ(Simd->getHLLoop(), Nodes.Loops[1]);
    // The inner latch carries width 4 and the outer one width 8, so a region that took the wrong
    // loop's metadata would show here.
    EXPECT_EQ(Simd->getSimdlen(), 4);
    EXPECT_EQ(Simd->getExitHLNode(), Nodes.of(endOf(F, "u")));
  }
  // Both functions live in one module and report to the same list, so one check at the end covers
  // the two builds.
  EXPECT_TRUE(G.Errors.empty());
}

TEST(WRegionHIRGraph, EndsCloseOnlyTheRegionsTheirBeginsOpened) {
  // Directive calls fed one by one as the HIR walk feeds them. An ordered
  // region makes no HIR region, so its end closes nothing; the other ends
  // must still close the innermost open region.
  GraphBuild G(simdLoop("", "") + R"(
define void @g() {
entry:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %s2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %o = call token @llvm.directive.region.entry() [ "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.SIMD"() ]
  call void @llvm.directive.region.exit(token %o) [ "DIR.OMP.END.ORDERED"() ]
  call void @llvm.directive.region.exit(token %s2) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)");
  // Any HIR instruction serves as the calls' node: the calls are not its.
  HIRNodes Nodes(G.hir());
  ASSERT_FALSE(Nodes.Insts.empty());
  loopopt::HLNode *H = Nodes.Insts[0];
  SmallVector<IntrinsicInst *, 6> Calls;
  for (Instruction &I : G.fn("g").getEntryBlock())
    if (auto *Call = dyn_cast<IntrinsicInst>(&I))
      Calls.push_back(Call);
  // In program order the calls are: 0 begins %s, 1 begins %s2, 2 begins the ordered region, 3 ends
  // it, 4 ends %s2 and 5 ends %s. The sequences below are lists of these numbers, so adding a call
  // to @g would shift them.
  ASSERT_EQ(Calls.size(), 6u);
  struct Row {
    const char *Name;
    // The calls to feed, in order. In 0, 1, 5 the stack holds %s and then %s2 when the end of %s
    // arrives; that is not the innermost region, so the update fails and leaves the one top-level
    // region in the graph.
    std::vector<unsigned> Sequence;
    bool Built;
    // Counts top-level regions alone: the nested row opens two SIMD regions, but the inner one
    // becomes a child, so the count is 1.
    unsigned Regions;
    const char *Error;
  } Rows[] = {
      {"ordered inside simd", {0, 2, 3, 5}, true, 1, nullptr},
      {"ordered inside nested simd", {0, 1, 2, 3, 4, 5}, true, 1, nullptr},
      {"end with nothing open", {5}, false, 0, "closes no open region"},
      {"end of the outer region first", {0, 1, 5}, false, 1,
       "does not close the innermost open region"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    // The rows share one module, so the errors of the row before must go before this row counts
    // its own.
    G.Errors.clear();
    WRegionUtils::WRContainerImpl Graph;
    // The stack holds the regions that are open at this point, innermost last, and the graph
    // collects the outermost ones. Both start empty for each row.
    WRStack<WRegionNode *> Stack;
    // Once an update has failed, the && below skips the calls that remain, so a row yields at most
    // one failed update and therefore one error.
    bool Built = true;
    for (unsigned I : R.Sequence)
      Built = Built && WRegionUtils::updateWRGraph(Calls[I], &Graph, Stack, nullptr, nullptr,
                                                   nullptr, H);
    EXPECT_EQ(Built, R.Built);
    ASSERT_EQ(Graph.size(), R.Regions);
    if (R.Built) {
      // An ordered region's end that closed a SIMD region by mistake would make the last end fail;
      // one that left something open would show up as a stack that is not empty.
      EXPECT_TRUE(Stack.empty());
      EXPECT_EQ(Graph[0]->getExitHLNode(), H);
      EXPECT_TRUE(G.Errors.empty());
    } else {
      ASSERT_EQ(G.Errors.size(), 1u);
      EXPECT_NE(G.Errors[0].find(R.Error), std::string::npos) << G.Errors[0];
    }
    // This graph was filled directly and belongs to no collection, so the test deletes its
    // top-level nodes itself.
    for (WRegionNode *W : Graph)
      delete W;
  }
}

TEST(WRegionHIRGraph, TheCollectionTakesOnlyAFrameworkAlreadyComputed) {
  GraphBuild G(simdLoop("", ""));
  Function &F = G.fn();
  // The preparing passes run first. Were they run later, they could invalidate the region analyses
  // and so hide what this test is about.
  G.prepareForHIR();
  WRegionInfo &Early = G.FAM.getResult<WRegionInfoAnalysis>(F);
  EXPECT_EQ(Early.getCollection()->getHIRFramework(), nullptr);
  // The cached lookup computes nothing, so null here shows that asking for the region analyses did
  // not compute the framework behind the scenes.
  EXPECT_EQ(G.FAM.getCachedResult<loopopt::HIRFrameworkAnalysis>(F), nullptr);
  Early.buildWRGraph(WRegionCollection::HIR);
  // A build from HIR without a framework reports one error and leaves an empty graph, not a null
  // one, so callers can still walk it.
  ASSERT_NE(Early.getWRGraph(), nullptr);
  EXPECT_TRUE(Early.getWRGraph()->empty());
  ASSERT_EQ(G.Errors.size(), 1u);
  EXPECT_NE(G.Errors[0].find("region graph from HIR is not available"), std::string::npos);

  // Computing the framework later does not reach the collection made
  // before it; a collection made after it holds it.
  loopopt::HIRFramework &HIR = G.FAM.getResult<loopopt::HIRFrameworkAnalysis>(F).get();
  // Computing the framework invalidates nothing, so the same object comes back, with the same
  // collection and still without a framework. The next build therefore fails again and brings the
  // errors to 2.
  ASSERT_EQ(&G.FAM.getResult<WRegionInfoAnalysis>(F), &Early);
  Early.buildWRGraph(WRegionCollection::HIR);
  EXPECT_EQ(G.Errors.size(), 2u);
  PreservedAnalyses PA = PreservedAnalyses::all();
  // Drops the collection while claiming that the rest is kept. The region information built on it
  // goes too, so Early must not be used after the next line.
  PA.abandon<WRegionCollectionAnalysis>();
  G.FAM.invalidate(F, PA);
  WRegionInfo &Late = G.FAM.getResult<WRegionInfoAnalysis>(F);
  EXPECT_EQ(Late.getCollection()->getHIRFramework(), &HIR);
  Late.buildWRGraph(WRegionCollection::HIR);
  EXPECT_EQ(Late.getWRGraph()->size(), 1u);
  // The count is still 2: the build that worked added no error of its own.
  EXPECT_EQ(G.Errors.size(), 2u);
}

TEST(WRegionHIRGraph, TheCollectionGoesWithAnyAnalysisItWasBuiltFrom) {
  struct Row {
    const char *Name;
    // Receives a set that preserves everything and takes one analysis out of it, so a drop can be
    // traced to that analysis.
    std::function<void(PreservedAnalyses &)> Abandon;
    // Whether the framework is computed before the collection, which then holds it, or after, when
    // the collection knows nothing of it.
    bool FrameworkFirst;
    // Whether the collection, and the region information with it, must be gone from the cache
    // afterwards.
    bool Dropped;
  } Rows[] = {
      {"nothing", [](PreservedAnalyses &) {}, true, false},
      {"dominator tree", [](PreservedAnalyses &PA) { PA.abandon<DominatorTreeAnalysis>(); }, true,
       true},
      {"loops", [](PreservedAnalyses &PA) { PA.abandon<LoopAnalysis>(); }, true, true},
      {"scalar evolution", [](PreservedAnalyses &PA) { PA.abandon<ScalarEvolutionAnalysis>(); },
       true, true},
      {"alias analysis", [](PreservedAnalyses &PA) { PA.abandon<AAManager>(); }, true, true},
      {"HIR framework", [](PreservedAnalyses &PA) { PA.abandon<loopopt::HIRFrameworkAnalysis>(); },
       true, true},
      {"HIR framework the collection does not hold",
       [](PreservedAnalyses &PA) { PA.abandon<loopopt::HIRFrameworkAnalysis>(); }, false, false},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    GraphBuild G(simdLoop("", ""));
    Function &F = G.fn();
    // Done before anything is cached, so that the invalidation under test is the one made by hand
    // below.
    G.prepareForHIR();
    if (R.FrameworkFirst)
      G.FAM.getResult<loopopt::HIRFrameworkAnalysis>(F);
    // Confirms the row's starting point: the collection holds a framework exactly when one was
    // computed before it.
    EXPECT_EQ(G.FAM.getResult<WRegionInfoAnalysis>(F).getCollection()->getHIRFramework() !=
                  nullptr,
              R.FrameworkFirst);
    // In this case the framework still has to be cached, or abandoning it would have nothing to
    // drop. The collection must survive, since it was not built from it.
    if (!R.FrameworkFirst)
      G.FAM.getResult<loopopt::HIRFrameworkAnalysis>(F);
    PreservedAnalyses PA = PreservedAnalyses::all();
    R.Abandon(PA);
    G.FAM.invalidate(F, PA);
    // Asks the cache alone, because getResult would compute a dropped result again and hide the
    // drop. The region information is checked next, as it must go or stay together with its
    // collection.
    EXPECT_EQ(G.FAM.getCachedResult<WRegionCollectionAnalysis>(F) == nullptr, R.Dropped);
    EXPECT_EQ(G.FAM.getCachedResult<WRegionInfoAnalysis>(F) == nullptr, R.Dropped);
  }
}

TEST(WRegionHIRGraph, HIRRegionsPrintTheirNodesInPlaceOfBlocks) {
  GraphBuild G(simdLoop(R"("QUAL.OMP.PRIVATE"(ptr %x))", ""));
  WRegionInfo &WRI = G.buildFromHIR();
  std::string Text;
  raw_string_ostream OS(Text);
  WRI.print(OS, 1);
  // An HIR region has no blocks and no LLVM loop, so printing it must not touch them. The searches
  // expect the labels to be missing, not just empty.
  EXPECT_EQ(Text.find("EntryBB"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("ExitBB"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Loop Header"), std::string::npos) << Text;
  // The searched text includes spaces and line breaks, so even a small change to the printed
  // layout makes these two checks fail.
  EXPECT_NE(Text.find("  PRIVATE clause (size=1): () \n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\n  EntryHLNode:\n\n  HLLoop: \n\n  ExitHLNode:\n} END SIMD"),
            std::string::npos)
      << Text;
}

//===----------------------------------------------------------------------===//
// Finalisation and block sets
//===----------------------------------------------------------------------===//

TEST(WRegionFinalize, ItemsOfTheSameVariableAreLinked) {
  {
    SCOPED_TRACE("firstprivate and lastprivate, both allocated");
    GraphBuild G(oneRegion("DIR.OMP.PARALLEL.LOOP",
                           R"("QUAL.OMP.FIRSTPRIVATE"(ptr %a), "QUAL.OMP.LASTPRIVATE"(ptr %a), "QUAL.OMP.ALLOCATE"(i64 64, ptr %a, i64 1))"));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    // Both clauses name %a, so after finalisation each item points at the other, and the single
    // ALLOCATE item is linked from both.
    FirstprivateItem *FP = W->getFpriv()[0];
    LastprivateItem *LP = W->getLpriv()[0];
    EXPECT_EQ(FP->getInLastprivate(), LP);
    EXPECT_EQ(LP->getInFirstprivate(), FP);
    AllocateItem *A = W->getAllocate()[0];
    // The i64 64 in front of the variable is the alignment, and %a behind it is the item, so the
    // list has its entry for %a at index 0.
    EXPECT_EQ(A->getAlignment(), 64u);
    EXPECT_EQ(FP->getInAllocate(), A);
    EXPECT_EQ(LP->getInAllocate(), A);
  }
  {
    SCOPED_TRACE("a pointer-to-pointer use_device_ptr stays unlinked");
    GraphBuild G(oneRegion("DIR.OMP.TARGET.DATA",
                           R"("QUAL.OMP.MAP.TOFROM"(ptr %a), "QUAL.OMP.MAP.TOFROM"(ptr %b), "QUAL.OMP.USE_DEVICE_PTR:PTR_TO_PTR"(ptr %a), "QUAL.OMP.USE_DEVICE_PTR"(ptr %b))"));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    // Both pointers are mapped as well, so the type of clause alone makes the difference: the pair
    // for %a is left unlinked in both directions, while the pair for %b is linked in both.
    EXPECT_EQ(W->getUseDevicePtr()[0]->getInMap(), nullptr);
    EXPECT_EQ(W->getMap()[0]->getInUseDevicePtr(), nullptr);
    EXPECT_EQ(W->getUseDevicePtr()[1]->getInMap(), W->getMap()[1]);
    EXPECT_EQ(W->getMap()[1]->getInUseDevicePtr(), W->getUseDevicePtr()[1]);
  }
  {
    SCOPED_TRACE("an allocated private and reduction variable: the private item");
    GraphBuild G(oneRegion("DIR.OMP.PARALLEL",
                           R"("QUAL.OMP.PRIVATE"(ptr %a), "QUAL.OMP.REDUCTION.ADD"(ptr %a), "QUAL.OMP.ALLOCATE"(ptr %a))"));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    // %a has a private item and a reduction item, but the allocation is attached to the first of
    // them only. The lookup helper must return the same item as the direct link.
    EXPECT_EQ(W->getPriv()[0]->getInAllocate(), W->getAllocate()[0]);
    EXPECT_EQ(W->getRed()[0]->getInAllocate(), nullptr);
    EXPECT_EQ(WRegionUtils::getAllocateItem(W->getPriv()[0]), W->getAllocate()[0]);
  }
  {
    SCOPED_TRACE("taskloop with grainsize and num_tasks");
    GraphBuild G(oneRegion("DIR.OMP.TASKLOOP",
                           R"("QUAL.OMP.NUM_TASKS"(i32 %n), "QUAL.OMP.GRAINSIZE:STRICT"(i32 4))"));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    // Both clauses are accepted together. NUM_TASKS comes first in the text, yet the region is
    // strict, a property that only the GRAINSIZE bundle states.
    EXPECT_EQ(W->getSchedCode(), 1);
    EXPECT_TRUE(W->getIsStrict());
  }
}

/// A SIMD region around a lane loop that reads a pipe into a buffer; the
/// buffer is allocated before the region (`Outside`) or inside it.
std::string pipeLoop(bool Outside) {
  std::string IR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @__read_pipe_2_bl_zemyx(ptr, ptr)
define void @f(ptr %pipe) {
entry:
)";
  // The two variants use the same name for the buffer, so the loop text is shared and the place of
  // the alloca is the one difference: here in the entry block, ahead of the begin directive.
  if (Outside)
    IR += "  %buf = alloca i32\n";
  IR += R"(  br label %r
r:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %pre
pre:
)";
  // In this variant the alloca sits in the block after the begin directive, within the region but
  // ahead of the loop.
  if (!Outside)
    IR += "  %buf = alloca i32\n";
  // A single-block loop of four rounds: %i.next runs from 1 to 4, and the branch leaves when it
  // reaches 4. The call writes through %buf, which makes the buffer matter to the region.
  IR += R"(  br label %h
h:
  %i = phi i32 [ 0, %pre ], [ %i.next, %h ]
  %c = call i32 @__read_pipe_2_bl_zemyx(ptr %pipe, ptr %buf)
  %i.next = add i32 %i, 1
  %done = icmp eq i32 %i.next, 4
  br i1 %done, label %e, label %h
e:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";
  return IR;
}

TEST(WRegionFinalize, SimdLoopsPrivatiseOutsidePipeBuffersAndFindTheirLoop) {
  {
    GraphBuild G(pipeLoop(true));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    // The directive has no PRIVATE clause, so this item was added during finalisation: lanes that
    // shared one buffer from outside the region would overwrite each other's data.
    ASSERT_EQ(W->getPriv().size(), 1u);
    EXPECT_EQ(W->getPriv()[0]->getOrig()->getName(), "buf");
    // Finding the buffer means looking through the region, but the block list must be empty again
    // afterwards, since it is filled on demand.
    EXPECT_TRUE(W->getBBSet().empty());
    ASSERT_NE(W->getWRNLoopInfo().getLoop(), nullptr);
    EXPECT_EQ(W->getWRNLoopInfo().getLoop()->getHeader()->getName(), "h");
    EXPECT_FALSE(W->getWRNLoopInfo().getLoopMissing());
  }
  {
    GraphBuild G(pipeLoop(false));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    // A buffer allocated within the region already belongs to it, so no item is added.
    EXPECT_TRUE(W->getPriv().empty());
    EXPECT_TRUE(W->getBBSet().empty());
  }
  {
    GraphBuild G(oneRegion("DIR.OMP.SIMD", ""));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    // The region has only straight-line code. The loop is null and the missing flag is set, and
    // the build reports no failure by returning a null region.
    EXPECT_EQ(W->getWRNLoopInfo().getLoop(), nullptr);
    EXPECT_TRUE(W->getWRNLoopInfo().getLoopMissing());
  }
}

TEST(WRegionBlockSets, ListsAreBuiltOnDemandAndFollowSplits) {
  GraphBuild G(R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @g()
define void @f() {
entry:
  br label %outer
outer:
  %o = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"() ]
  br label %inner
inner:
  %i = call token @llvm.directive.region.entry() [ "DIR.OMP.SINGLE"() ]
  br label %work
work:
  call void @g()
  br label %inner.e
inner.e:
  call void @llvm.directive.region.exit(token %i) [ "DIR.OMP.END.SINGLE"() ]
  br label %outer.e
outer.e:
  call void @llvm.directive.region.exit(token %o) [ "DIR.OMP.END.PARALLEL"() ]
  ret void
after:
  ret void
}
)");
  // The graph is built once and kept, because the rest of the test edits blocks under it. Calling
  // top again would build a new one and leave Outer and Inner behind.
  WRegionNode *Outer = G.top();
  ASSERT_NE(Outer, nullptr);
  WRegionNode *Inner = Outer->getChildren()[0];
  Function &F = G.fn();
  // Searches by name each time, so it also finds blocks made by the splits. It returns null for a
  // name that no block has.
  auto Block = [&F](StringRef Name) -> BasicBlock * {
    for (BasicBlock &BB : F)
      if (BB.getName() == Name)
        return &BB;
    return nullptr;
  };
  // Joins the names in list order with a space after each, so one string comparison checks both
  // the members and their order.
  auto Names = [](WRegionNode *W) {
    std::string S;
    for (BasicBlock *BB : W->getBBSet())
      S += BB->getName().str() + " ";
    return S;
  };

  // The first call fills the list and returns true. The second finds it filled and returns false
  // without work. Passing true forces it to be built again, which counts as built.
  EXPECT_TRUE(Outer->populateBBSet(false));
  EXPECT_EQ(Names(Outer), "outer inner work inner.e outer.e ");
  EXPECT_FALSE(Outer->populateBBSet(false));
  EXPECT_TRUE(Outer->populateBBSet(true));

  // A block outside the region: the filled list answers without the
  // children.
  EXPECT_FALSE(Outer->updateBBsAfterSplit(Block("after"), Block("after")));

  // Splitting a body block inside the inner region: the outer list takes
  // the new block; the inner one, empty, is found through its child walk.
  BasicBlock *Work = Block("work");
  // Splitting at the terminator moves just the branch to work.tail and gives work a new branch to
  // it. The graph doesn't see such edits by itself, so whoever splits a block must report the
  // pair.
  BasicBlock *Tail = Work->splitBasicBlock(Work->getTerminator(), "work.tail");
  // False because neither end of a region moved. The list is still updated, as the next line
  // shows: the new block goes in right after the one it was split from.
  EXPECT_FALSE(Outer->updateBBsAfterSplit(Work, Tail));
  EXPECT_EQ(Names(Outer), "outer inner work work.tail inner.e outer.e ");

  // Splitting the exit block after the exit directive: the exit stays and
  // the new block, now after the region, leaves the list.
  BasicBlock *Exit = Block("outer.e");
  BasicBlock *After = Exit->splitBasicBlock(Exit->getTerminator(), "outer.after");
  // True because the split touched a region's exit block. The end directive is the first
  // instruction of outer.e and stays there, so that block remains the exit.
  EXPECT_TRUE(Outer->updateBBsAfterSplit(Exit, After));
  EXPECT_EQ(Outer->getExitBBlock(), Exit);
  EXPECT_EQ(Names(Outer), "outer inner work work.tail inner.e outer.e ");

  // Splitting the inner exit block before its directive moves the exit.
  BasicBlock *InnerExit = Block("inner.e");
  // Splitting at the first instruction leaves inner.e with nothing but a branch and moves the end
  // directive into inner.e.dir, so the inner region's exit has to follow it.
  BasicBlock *Moved = InnerExit->splitBasicBlock(InnerExit->begin(), "inner.e.dir");
  // The call is made on the outer region and still corrects the inner one. The inner list was
  // never filled, and the update must not fill it.
  EXPECT_TRUE(Outer->updateBBsAfterSplit(InnerExit, Moved));
  EXPECT_EQ(Inner->getExitBBlock(), Moved);
  EXPECT_TRUE(Inner->getBBSet().empty());
  EXPECT_TRUE(G.Errors.empty());
}

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

TEST(WRegionQueries, AnswerFromTheClausesAndTheTree) {
  {
    SCOPED_TRACE("a map item without original is found through a chain link's base");
    GraphBuild G(oneRegion("DIR.OMP.TARGET", ""));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    // Built by hand as a chain of two links, with bases %a and %b, and no variable of its own. The
    // lookup of %b can therefore succeed only through the second link, and %n, which is in no
    // link, must give null.
    auto *Item = new MapItem(new MapAggrTy(arg(W, 0), arg(W, 0), arg(W, 3)));
    Item->getMapChain().push_back(new MapAggrTy(arg(W, 1), arg(W, 1), arg(W, 3)));
    W->getMap().add(Item);
    EXPECT_EQ(WRegionUtils::wrnSeenAsMap(W, arg(W, 1)), Item);
    EXPECT_EQ(WRegionUtils::wrnSeenAsMap(W, arg(W, 2)), nullptr);
  }
  {
    SCOPED_TRACE("users in the region");
    GraphBuild G(oneRegion("DIR.OMP.PARALLEL", R"("QUAL.OMP.SHARED"(ptr %a), "QUAL.OMP.SHARED"(ptr @gv))",
                           "  call void @use(ptr %a)\n  call void @use(ptr %a)\n"
                           "  call void @use(ptr getelementptr (i8, ptr @gv, i64 4))\n",
                           "@gv = global [8 x i8] zeroinitializer\n"));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    // The build leaves the block list empty, so it is filled before the region is searched for
    // users.
    W->populateBBSet(true);
    Value *A = arg(W, 0);
    SmallVector<Instruction *, 4> Users;
    // The last argument leaves directives out: two calls use %a. Without it the begin directive
    // counts as well, since its SHARED bundle names %a, and that makes three.
    EXPECT_TRUE(WRegionUtils::findUsersInRegion(W, A, &Users, true));
    EXPECT_EQ(Users.size(), 2u);
    // Cleared so that the next size counts one query and not two.
    Users.clear();
    EXPECT_TRUE(WRegionUtils::findUsersInRegion(W, A, &Users, false));
    EXPECT_EQ(Users.size(), 3u);
    // A null list is allowed when the caller wants just a yes or no.
    EXPECT_TRUE(WRegionUtils::findUsersInRegion(W, A, nullptr, true));
    GlobalVariable *GV = G.M->getGlobalVariable("gv");
    SmallPtrSet<ConstantExpr *, 2> Exprs;
    Users.clear();
    // The global is reached through a getelementptr constant and not directly by the instruction.
    // The search has to look through the constant, report the call that uses it, and collect the
    // constant in Exprs.
    EXPECT_TRUE(WRegionUtils::findUsersInRegion(W, GV, &Users, true, &Exprs));
    EXPECT_EQ(Users.size(), 1u);
    EXPECT_EQ(Exprs.size(), 1u);
    EXPECT_FALSE(WRegionUtils::findUsersInRegion(W, G.fn().getArg(2), nullptr, true));
  }
  {
    SCOPED_TRACE("descendants, ancestors and partitioning across a target");
    GraphBuild G(R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @f() {
entry:
  br label %pl
pl:
  %pl.t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL.LOOP"() ]
  br label %tg
tg:
  %tg.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TARGET"() ]
  br label %in
in:
  %in.t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL.LOOP"() ]
  br label %in2
in2:
  %in2.t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL.LOOP"() ]
  br label %in2.e
in2.e:
  call void @llvm.directive.region.exit(token %in2.t) [ "DIR.OMP.END.PARALLEL.LOOP"() ]
  br label %in.e
in.e:
  call void @llvm.directive.region.exit(token %in.t) [ "DIR.OMP.END.PARALLEL.LOOP"() ]
  br label %tg.e
tg.e:
  call void @llvm.directive.region.exit(token %tg.t) [ "DIR.OMP.END.TARGET"() ]
  br label %pl.e
pl.e:
  call void @llvm.directive.region.exit(token %pl.t) [ "DIR.OMP.END.PARALLEL.LOOP"() ]
  ret void
}
)");
    // The nesting is a parallel loop, then a target, then two parallel loops one inside the other:
    // Outer, Target, In and In2. The checks below rest on this order.
    WRegionNode *Outer = G.top();
    ASSERT_NE(Outer, nullptr);
    WRegionNode *Target = Outer->getChildren()[0];
    WRegionNode *In = Target->getChildren()[0];
    WRegionNode *In2 = In->getChildren()[0];
    auto IsParLoop = [](WRegionNode *X) {
      return X->getWRegionKindID() == K::WRN_KIND_WRNParallelLoopNode;
    };
    // In2 is itself a parallel loop but has no children, so false shows that a region is not
    // tested against the condition, only what lies below it.
    EXPECT_FALSE(WRegionUtils::containsWRNsWith(In2, IsParLoop, true));
    // With false the walk doesn't go into a target, and Outer's only child is one. With true it
    // goes on and finds In.
    EXPECT_FALSE(WRegionUtils::containsWRNsWith(Outer, IsParLoop, false));
    EXPECT_TRUE(WRegionUtils::containsWRNsWith(Outer, IsParLoop, true));
    // In has a parallel loop around it, but on the far side of the target, and that doesn't count.
    // In2 has In around it within the same target, so its partitioning is skipped.
    EXPECT_FALSE(WRegionUtils::skipOCLParLoopPartitioning(In));
    EXPECT_TRUE(WRegionUtils::skipOCLParLoopPartitioning(In2));
    EXPECT_TRUE(WRegionUtils::hasParentTarget(In));
    EXPECT_FALSE(WRegionUtils::hasParentTarget(Outer));
    EXPECT_TRUE(WRegionUtils::needsImplicitBarrier(In));
    // In lies within the target and Outer around it, which is enough to make the answers differ
    // for two regions of the same kind.
    EXPECT_TRUE(WRegionUtils::supportsLocalAtomicFreeReduction(In));
    EXPECT_FALSE(WRegionUtils::supportsLocalAtomicFreeReduction(Outer));
  }
  {
    SCOPED_TRACE("the default address space");
    LLVMContext Ctx;
    // The answer comes from the module's target triple, so two empty modules are enough and no
    // graph is needed.
    Module Spir("spir", Ctx), Host("host", Ctx);
    Spir.setTargetTriple(Triple("spir64-unknown-unknown"));
    Host.setTargetTriple(Triple("x86_64-pc-linux"));
    EXPECT_EQ(WRegionUtils::getDefaultAS(&Spir), 4u);
    EXPECT_EQ(WRegionUtils::getDefaultAS(&Host), 0u);
  }
}

TEST(WRegionQueries, OutlinedRegionsReceiveTheirScalarValues) {
  struct Row {
    const char *Name, *Dir, *Clauses;
    std::vector<unsigned> Args; // argument numbers recorded, in order
  } Rows[] = {
      {"one chunk named by both schedules is recorded once", "DIR.OMP.DISTRIBUTE.PARLOOP",
       R"("QUAL.OMP.DIST_SCHEDULE.STATIC"(i32 %n), "QUAL.OMP.SCHEDULE.STATIC"(i32 %n), "QUAL.OMP.SCHEDULE.DYNAMIC"(i32 8))",
       {2}},
      {"a target records every request, and constant VARLEN sizes", "DIR.OMP.TARGET",
       R"("QUAL.OMP.PRIVATE:TYPED"(ptr %a, i32 0, i64 %m), "QUAL.OMP.FIRSTPRIVATE:TYPED"(ptr %b, i32 0, i64 %m), "QUAL.OMP.PRIVATE:TYPED.VARLEN"(ptr %b, i32 0, i64 5), "QUAL.OMP.PRIVATE:TYPED"(ptr %b, i32 0, i64 6))",
       {3, ~0u, 3}},
      {"pointers and constants are never recorded", "DIR.OMP.PARALLEL.LOOP",
       R"("QUAL.OMP.LINEAR"(ptr %a, ptr %b), "QUAL.OMP.LINEAR"(ptr %b, i32 2), "QUAL.OMP.LINEAR"(ptr %a, i32 %n))",
       {2}},
  };
  // In the target row %m appears twice, so repeats are kept there, and the private sizes come
  // before the firstprivate one whatever the order in the text: %m, then 5, then %m. The 6 is left
  // out because its bundle isn't VARLEN. In the schedule row %n is recorded once and the constant
  // 8 not at all.
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    GraphBuild G(oneRegion(R.Dir, R.Clauses));
    WRegionNode *W = G.top();
    ASSERT_NE(W, nullptr);
    // This is a separate step after the build: the values are collected when the caller asks for
    // them.
    WRegionUtils::collectNonPointerValuesToBeUsedInOutlinedRegion(W);
    const auto &Got = W->getDirectlyUsedNonPointerValues();
    // An ASSERT, because the loop below indexes both lists by the same number.
    ASSERT_EQ(Got.size(), R.Args.size());
    for (size_t I = 0; I < Got.size(); ++I) {
      // The marker ~0u stands for a constant, which has no argument number; the check asks for its
      // kind and not its value.
      if (R.Args[I] == ~0u) {
        EXPECT_TRUE(isa<ConstantInt>(Got[I]));
      } else {
        EXPECT_EQ(Got[I], G.fn().getArg(R.Args[I]));
      }
    }
    EXPECT_TRUE(G.Errors.empty());
  }
}

//===----------------------------------------------------------------------===//
// Invalidation and threads
//===----------------------------------------------------------------------===//

/// Rebuilds the first directive call with one more clause, as every bundle
/// edit does, and keeps the control-flow analyses.
struct RebuildFirstDirective : PassInfoMixin<RebuildFirstDirective> {
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM) {
    // Builds the graph first, so that there is one holding the old call. Without it the test would
    // pass even if nothing were ever dropped.
    FAM.getResult<WRegionInfoAnalysis>(F).buildWRGraph(WRegionCollection::LLVMIR);
    for (BasicBlock &BB : F)
      for (Instruction &I : BB) {
        auto *Call = dyn_cast<CallInst>(&I);
        // Any call with operand bundles is taken for a directive, and in these functions the first
        // one in block order is the region's begin.
        if (!Call || !Call->getNumOperandBundles())
          continue;
        // Bundles can't be added to an existing call, so they are copied out, extended, and given
        // to a new call.
        SmallVector<OperandBundleDef, 4> Bundles;
        Call->getOperandBundlesAsDefs(Bundles);
        Bundles.emplace_back("QUAL.OMP.SIMDLEN",
                             std::vector<Value *>{ConstantInt::get(Type::getInt32Ty(F.getContext()), 8)});
        CallInst *New = CallInst::Create(Call, Bundles, Call->getIterator());
        // The uses move over before the old call is erased: the end directive still holds its
        // token, and a value with users must not be deleted.
        Call->replaceAllUsesWith(New);
        New->takeName(Call);
        Call->eraseFromParent();
        // Starts from nothing preserved and names the analyses that an edit of bundles leaves
        // valid. The region analyses are not among them, so they are dropped even though what they
        // were built from stays.
        PreservedAnalyses PA;
        PA.preserve<DominatorTreeAnalysis>();
        PA.preserve<LoopAnalysis>();
        PA.preserve<ScalarEvolutionAnalysis>();
        PA.preserve<AAManager>();
        // Leaves both loops at once. The instruction that the inner loop stands on has just been
        // erased, so stepping on from it would read freed memory.
        return PA;
      }
    return PreservedAnalyses::all();
  }
};

TEST(WRegionInvalidation, AnEditedDirectiveDropsTheGraphOverTheOldCall) {
  GraphBuild G(oneRegion("DIR.OMP.SIMD", ""));
  FunctionPassManager FPM;
  FPM.addPass(RebuildFirstDirective());
  FPM.run(G.fn(), G.FAM);
  WRegionInfo &WRI = G.FAM.getResult<WRegionInfoAnalysis>(G.fn());
  // The old result is gone and this one is new, so it has no graph until buildWRGraph is called. A
  // graph that was still here would refer to the erased call.
  EXPECT_EQ(WRI.getWRGraph(), nullptr);
  WRI.buildWRGraph(WRegionCollection::LLVMIR);
  WRegionNode *W = (*WRI.getWRGraph())[0];
  EXPECT_EQ(W->getSimdlen(), 8);
  // The block after the entry block holds the begin directive as its first instruction, so this
  // compares with the new call in place and not with a remembered pointer.
  EXPECT_EQ(W->getEntryDirective(), &*G.fn().getEntryBlock().getNextNode()->begin());

  // Keeping everything keeps the graph.
  WRegionCollection::WRContainerImpl *Graph = WRI.getWRGraph();
  G.FAM.invalidate(G.fn(), PreservedAnalyses::all());
  // The same graph pointer shows that neither the result nor its graph was built again.
  EXPECT_EQ(G.FAM.getResult<WRegionInfoAnalysis>(G.fn()).getWRGraph(), Graph);
}

// Each round makes its own context, module and managers, so the threads share nothing on purpose
// but the input text. What could still clash is state global to the process, which is what the
// test exercises.
TEST(WRegionThreads, GraphsOfTwoModulesBuildOnTwoThreads) {
  const std::string IR = pipeLoop(true);
  // Sized before the threads start, so each writes to an element of its own and the vector never
  // has to grow under them.
  std::vector<std::string> Dumps(2);
  std::vector<std::thread> Threads;
  for (int T = 0; T < 2; ++T)
    Threads.emplace_back([&IR, &Dumps, T] {
      // Repeated so that the two threads' builds overlap many times. Each round overwrites the
      // result, so the last one is compared.
      for (int Round = 0; Round < 20; ++Round) {
        GraphBuild G(IR);
        WRegionNode *W = G.top();
        Dumps[T] = W ? std::to_string(W->getPriv().size()) : "none";
      }
    });
  // The threads hold references to IR and Dumps, so they are joined before the results are read
  // and before those variables go away.
  for (std::thread &T : Threads)
    T.join();
  // One private item is expected, the pipe buffer that finalisation adds, so both threads must
  // have got through finalisation and not just through parsing.
  EXPECT_EQ(Dumps[0], "1");
  EXPECT_EQ(Dumps[1], "1");
}

} // namespace
