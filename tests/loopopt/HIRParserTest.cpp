// The parser: canonical expressions of values, memory references of chains
// of address computations, operand references and their symbases, loop bounds,
// predicates, the deferred parse of phase 2, temp levels and liveness, and
// the blob processor's replacements, over small functions built through the
// framework as the pipeline builds them.

#include "LoopOptTestSupport.h"

#include "BlobDDRef.h"
#include "CanonExpr.h"
#include "DDRefUtils.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "RegDDRef.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIRParser.h"
#include "framework/HIRPrinter.h"
#include "framework/HIRSCCFormation.h"
#include "framework/HIRScalarSymbaseAssignment.h"
#include "framework/HIRSymbaseAssignment.h"
#include "framework/LoopCarriedAlias.h"
#include "framework/IRRegion.h"
#include "framework/HIRSSADeconstruction.h"
#include "framework/HIRVerifier.h"

#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Transforms/Utils/LCSSA.h>
#include <llvm/Transforms/Utils/LoopSimplify.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <pthread.h>

#include <string>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// A function taken through SSA deconstruction and the whole framework.
class Parsed {
public:
  // Builds everything in the constructor and leaves HIR null when AM reports a failure, so a test
  // must check ok() before it calls hir(), fn() or any of the lookups, which dereference HIR or F
  // directly.
  Parsed(StringRef IR, StringRef Name) : AM(IR) {
    if (!AM.ok())
      return;
    F = &AM.fn(Name);
    FunctionAnalysisManager &FAM = AM.fam();
    // The analysis manager can hand out a result only for a registered analysis, and the framework
    // constructor below asks for this one, so the registration has to come before that getResult
    // call.
    FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
    FunctionPassManager FPM;
    FPM.addPass(HIRSSADeconstructionPass());
    // Running through a FunctionPassManager also invalidates whatever deconstruction did not
    // preserve, so the results fetched below describe the rewritten function rather than the one
    // that was read in. The return value carries no further information needed here.
    FPM.run(*F, FAM);
    // The results are requested after deconstruction and belong to the manager inside AM; the
    // framework works on results it does not own. Fetching them earlier would describe the
    // function before its phis were taken apart.
    HIR = std::make_unique<HIRFramework>(
        *F, FAM.getResult<DominatorTreeAnalysis>(*F), FAM.getResult<PostDominatorTreeAnalysis>(*F),
        FAM.getResult<LoopAnalysis>(*F), FAM.getResult<AAManager>(*F),
        FAM.getResult<HIRRegionIdentificationAnalysis>(*F),
        FAM.getResult<HIRSCCFormationAnalysis>(*F), HIRFrameworkAnalysisProvider());
  }

  bool ok() const { return HIR != nullptr; }
  HIRFramework &hir() { return *HIR; }
  Function &fn() { return *F; }

  /// Every node of every region, in lexical order.
  std::vector<HLNode *> nodes() {
    // A new vector is built on each call, so callers may loop straight over the temporary. The
    // region nodes are not in it, because the walk starts at their children; code that needs a
    // region takes it from hir().getRegions().
    std::vector<HLNode *> Out;
    for (HLRegion *Reg : HIR->getRegions())
      HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                             [&](HLNode *N) {
                               Out.push_back(N);
                               return true;
                             });
    return Out;
  }
  /// The node of the instruction named `Name` (or of the store into it).
  HLInst *inst(StringRef Name) {
    // Each lookup walks the whole HIR again and compares the name of the underlying instruction.
    // Null means that no node stands for that instruction, which is how the tests see that a
    // computation was folded away. A store yields no value and so has no name; it is found with
    // storeTo.
    for (HLNode *N : nodes())
      if (auto *H = dyn_cast<HLInst>(N))
        if (H->getLLVMInstruction()->getName() == Name)
          return H;
    return nullptr;
  }
  /// The node of the first store whose pointer is named `Ptr`.
  HLInst *storeTo(StringRef Ptr) {
    // The pointer operand is read from the LLVM store, not from the parsed reference. The name
    // therefore still matches when the address computation was merged into the reference and has
    // no node of its own.
    for (HLNode *N : nodes())
      if (auto *H = dyn_cast<HLInst>(N))
        if (auto *S = dyn_cast<StoreInst>(H->getLLVMInstruction()))
          if (S->getPointerOperand()->getName() == Ptr)
            return H;
    return nullptr;
  }
  // The walk is lexical, so an outer loop comes before the loops inside it and sibling loops keep
  // their program order. Tests depend on this when they take index 0 as the outer loop and index 1
  // or back() as the inner or last one.
  std::vector<HLLoop *> loops() {
    std::vector<HLLoop *> Out;
    for (HLNode *N : nodes())
      if (auto *L = dyn_cast<HLLoop>(N))
        Out.push_back(L);
    return Out;
  }

  /// A readable form of an expression: "2*i1 + 3*%n*i2 + %x + 4 /8 [i32->i64 sext]".
  std::string text(const CanonExpr *CE) {
    // The string stream writes straight through to S, so S can be returned while the stream is
    // still alive and without a flush. The error strings of the later tests are read the same way.
    std::string S;
    raw_string_ostream OS(S);
    bool First = true;
    // Puts " + " between terms and nothing before the first. Afterwards First also tells whether
    // any term was printed at all, which decides below if a zero constant must be written.
    auto Sep = [&] {
      if (!First)
        OS << " + ";
      First = false;
    };
    for (auto It = CE->iv_begin(), E = CE->iv_end(); It != E; ++It) {
      // The list of induction variables can hold a level whose coefficient is 0; it contributes
      // nothing to the value and would otherwise show up as a stray "0*i1".
      if (!It->Coeff)
        continue;
      Sep();
      if (It->Coeff != 1)
        OS << It->Coeff << "*";
      // Blob indices count from 1, so index 0 means the induction variable has a plain integer
      // coefficient. With a blob the two factors multiply: coefficient 3 and blob %n on level 2
      // print as "3*%n*i2".
      if (It->BlobIndex)
        OS << blob(It->BlobIndex) << "*";
      OS << "i" << CE->getLevel(It);
    }
    for (auto It = CE->blob_begin(), E = CE->blob_end(); It != E; ++It) {
      Sep();
      if (It->Coeff != 1)
        OS << It->Coeff << "*";
      OS << blob(It->BlobIndex);
    }
    // A constant of 0 is left out unless nothing else was printed, so the empty sum reads "0"
    // instead of an empty string. A negative constant keeps the separator, which is why expected
    // texts contain "+ -1".
    if (CE->getConstant() || First) {
      Sep();
      OS << CE->getConstant();
    }
    // The denominator is a property of the whole expression and not of one term, so it is printed
    // once after the last term, and only when it differs from 1.
    if (CE->getDenominator() != 1)
      OS << " /" << CE->getDenominator();
    // Differing source and destination types mean that the expression carries one outer cast. Only
    // a sign extension is marked, so "[i32->i64]" with no suffix is a zero extension.
    if (CE->getSrcType() != CE->getDestType()) {
      OS << " [" << *CE->getSrcType() << "->" << *CE->getDestType();
      OS << (CE->isSExtFlag() ? " sext]" : "]");
    }
    return S;
  }
  // A plain value prints as its operand name, such as %x or @g. Anything compound is put in
  // parentheses around the expression's own text, which for a sum, product or division already has
  // a pair; that explains the doubled form "((%x /u 4))" in the expected strings.
  std::string blob(unsigned Index) {
    std::string S;
    raw_string_ostream OS(S);
    const SCEV *B = HIR->getBlobTable().getBlob(Index);
    if (auto *U = dyn_cast<SCEVUnknown>(B))
      U->getValue()->printAsOperand(OS, false);
    else
      OS << "(" << *B << ")";
    return S;
  }
  // Prints a terminal reference as its single expression and a memory reference as the base
  // followed by its subscripts. Strides, lower bounds and structure offsets do not appear, so
  // tests check those separately.
  std::string text(const RegDDRef *R) {
    if (!R)
      return "null";
    if (R->isTerminalRef())
      return text(R->getSingleCanonExpr());
    std::string S = text(R->getBaseCE());
    // Dimension 1 is the innermost, so counting down makes the text read like source code: for
    // "%a[i1][%n][2]" dimension 3 is i1 and dimension 1 is 2. The unsigned counter ends at 0
    // without wrapping, because the condition is tested against 1.
    for (unsigned D = R->getNumDimensions(); D >= 1; --D) {
      S += "[";
      S += text(R->getDimensionIndex(D));
      S += "]";
    }
    return S;
  }

private:
  // Declared before HIR on purpose of destruction order: members die in reverse, so the framework
  // goes first, while the function and the analysis results it was built from still exist in AM.
  // Swapping the two members would reverse that.
  zemyx_test::AnalysedModule AM;
  Function *F = nullptr;
  std::unique_ptr<HIRFramework> HIR;
};

// The stride is read in bytes. The success flag of isIntConstant is ignored and S starts at -1, so
// a stride for which nothing is written shows up as -1 in a comparison.
[[maybe_unused]] int64_t strideOf(const RegDDRef *R, unsigned D) {
  int64_t S = -1;
  R->getDimensionStride(D)->isIntConstant(&S);
  return S;
}

// Values inside one loop: recurrences, casts, divisions, constants and the
// size limits. Each stored value is parsed where the store uses it.
TEST(HIRParserExpressions, ValuesBecomeLinearFormsOrBlobs) {
  Parsed P(R"(
define void @f(ptr %a, i64 %x, i64 %n, i32 %m, i128 %w) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %j = phi i64 [ %x, %entry ], [ %j.next, %loop ]
  %p1 = getelementptr inbounds i64, ptr %a, i64 1
  %v1 = add i64 %i, 3
  store i64 %v1, ptr %p1
  %p2 = getelementptr inbounds i64, ptr %a, i64 2
  store i64 %j, ptr %p2
  %p3 = getelementptr inbounds i64, ptr %a, i64 3
  %d = udiv i64 %x, 4
  store i64 %d, ptr %p3
  %p4 = getelementptr inbounds i64, ptr %a, i64 4
  %d2 = udiv i64 %x, 4
  %s4 = add i64 %d2, %n
  store i64 %s4, ptr %p4
  %p5 = getelementptr inbounds i64, ptr %a, i64 5
  store i64 9223372036854775807, ptr %p5
  %p6 = getelementptr inbounds i64, ptr %a, i64 6
  %z = udiv i64 %x, 0
  store i64 %z, ptr %p6
  %p8 = getelementptr inbounds ptr, ptr %a, i64 8
  store ptr %a, ptr %p8
  %p9 = getelementptr inbounds ptr, ptr %a, i64 9
  store ptr null, ptr %p9
  %p10 = getelementptr inbounds i64, ptr %a, i64 10
  %big = mul i64 %i, 4611686018427387904
  %big2 = add i64 %big, %i
  store i64 %big2, ptr %p10
  %j.next = add i64 %j, %n
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)",
           "f");
  ASSERT_TRUE(P.ok());
  // The rows differ in how a value can be held. %j starts at %x and grows by %n, so it is linear:
  // %n*i1 + %x. A lone division by 4 becomes the expression's denominator, but inside a sum it
  // covers just one term and is kept as a blob. The largest i64 constant and a division by zero
  // are also kept whole as blobs, which the parentheses show.
  struct Case {
    const char *Ptr;
    const char *Expected;
  } Cases[] = {
      {"p1", "i1 + 3"},
      {"p2", "%n*i1 + %x"},
      {"p3", "%x /4"},
      {"p4", "%n + ((%x /u 4))"},
      {"p5", "(9223372036854775807)"},
      {"p6", "((%x /u 0))"},
      {"p8", "%a[0]"},
      {"p9", "0"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Ptr);
    HLInst *S = P.storeTo(C.Ptr);
    ASSERT_NE(S, nullptr);
    // Operand 0 of a store node is the reference it writes and operand 1 is the stored value, so
    // index 1 is the parsed value of each row.
    EXPECT_EQ(P.text(S->getOperandDDRef(1)), C.Expected);
  }
  // A pointer is its own blob, null is 0.
  HIRParser &Parser = *P.hir().getHIRParser();
  EXPECT_EQ(P.text(Parser.parse(P.fn().getArg(0), 0)), "%a");
  EXPECT_EQ(P.text(Parser.parse(ConstantPointerNull::get(PointerType::get(P.fn().getContext(), 0)), 0)), "0");
  // A value wider than 64 bits is its own blob.
  Argument *W = P.fn().getArg(4);
  EXPECT_EQ(P.text(Parser.parse(W, 0)), "%w");
  // i1 * (2^62 + 1) fits; the multiplication wraps in i64 but the
  // coefficient is the one of the wrapped value.
  HLInst *S10 = P.storeTo("p10");
  ASSERT_NE(S10, nullptr);
  EXPECT_EQ(P.text(S10->getOperandDDRef(1)), "4611686018427387905*i1");
}

// A reference takes the dimensions of the one address computation that
// produces its pointer, with the strides of the indexed types.
TEST(HIRParserMemRefs, OneAddressComputationGivesItsDimensions) {
  Parsed P(R"(
%S = type { i32, [10 x i32] }
@g = global [10 x i32] zeroinitializer
@gf = global [4 x float] zeroinitializer
define void @m(ptr %a, ptr %s, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds [10 x [20 x float]], ptr %a, i64 %i, i64 %n, i64 2
  store float 1.0, ptr %p
  %q = getelementptr inbounds %S, ptr %s, i64 0, i32 1, i64 3
  store i32 1, ptr %q
  store i32 2, ptr getelementptr inbounds ([10 x i32], ptr @g, i64 1, i64 0)
  %f = load float, ptr @gf
  %r = getelementptr inbounds i32, ptr %q, i64 %i
  store i32 3, ptr %r
  %pb = getelementptr inbounds double, ptr %b, i64 %i
  %ld = load i64, ptr %pb
  %la = load i32, ptr %a
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)",
           "m");
  ASSERT_TRUE(P.ok());
  RegDDRef *A = P.storeTo("p")->getLvalDDRef();
  EXPECT_EQ(P.text(A), "%a[i1][%n][2]");
  // The strides follow from the indexed types: a float takes 4 bytes, a row of 20 floats 80, and a
  // block of 10 such rows 800. Dimension numbers run from the innermost, so %i, the first index,
  // belongs to dimension 3.
  ASSERT_EQ(A->getNumDimensions(), 3u);
  EXPECT_EQ(strideOf(A, 3), 800);
  EXPECT_EQ(strideOf(A, 2), 80);
  EXPECT_EQ(strideOf(A, 1), 4);

  RegDDRef *Q = P.storeTo("q")->getLvalDDRef();
  // The field index i32 1 is no subscript. It is recorded as a structure offset behind dimension
  // 2, so two dimensions remain: the one over whole %S objects, 4 + 40 = 44 bytes apart, and the
  // one over the i32 elements of the array field.
  EXPECT_EQ(P.text(Q), "%s[0][3]");
  ASSERT_EQ(Q->getNumDimensions(), 2u);
  EXPECT_EQ(Q->getTrailingStructOffsets(2), ArrayRef<unsigned>({1u}));
  EXPECT_TRUE(Q->getTrailingStructOffsets(1).empty());
  EXPECT_EQ(strideOf(Q, 2), 44);
  EXPECT_EQ(strideOf(Q, 1), 4);

  // The pointer of this store is a constant expression and has no name, so storeTo cannot find it;
  // the search goes by the kind of the operand instead.
  HLInst *G = nullptr;
  for (HLNode *N : P.nodes())
    if (auto *H = dyn_cast<HLInst>(N))
      if (auto *St = dyn_cast<StoreInst>(H->getLLVMInstruction());
          St && isa<ConstantExpr>(St->getPointerOperand()))
        G = H;
  ASSERT_NE(G, nullptr);
  // The indices (1, 0) over an array of ten i32 address byte 40, which is the same place as
  // element 10 of array 0. The reference keeps the leading 0 and puts the distance into the
  // element dimension.
  EXPECT_EQ(P.text(G->getLvalDDRef()), "@g[0][10]") << "the one-past-the-end form";

  // A float of a global array of four: one zero dimension added.
  RegDDRef *F = P.inst("f")->getRvalDDRef();
  // The load goes through @gf with no address computation, so both subscripts come from the type
  // of the global: the outer dimension steps over the whole array of 4 * 4 = 16 bytes and the
  // inner one over a float.
  EXPECT_EQ(P.text(F), "@gf[0][0]");
  ASSERT_EQ(F->getNumDimensions(), 2u);
  EXPECT_EQ(strideOf(F, 2), 16);
  EXPECT_EQ(strideOf(F, 1), 4);

  // A GEP whose pointer is another GEP merges into it: the base is the
  // structure's pointer, the field's index sums both.
  RegDDRef *R = P.storeTo("r")->getLvalDDRef();
  // %q is element 3 of the array field and %r steps %i further elements of the same size, so the
  // two indices add up in dimension 1 and the structure offset stays behind dimension 2.
  EXPECT_EQ(P.text(R), "%s[0][i1 + 3]");
  EXPECT_EQ(R->getTrailingStructOffsets(2), ArrayRef<unsigned>({1u}));

  // An i64 load through a double element: the destination type is i64; a
  // load through an argument takes the loaded type and its size.
  RegDDRef *LD = P.inst("ld")->getRvalDDRef();
  EXPECT_TRUE(LD->getDestType()->isIntegerTy(64));
  EXPECT_TRUE(LD->getBasePtrElementType()->isDoubleTy());
  RegDDRef *LA = P.inst("la")->getRvalDDRef();
  EXPECT_TRUE(LA->getBasePtrElementType()->isIntegerTy(32));
  EXPECT_EQ(strideOf(LA, 1), 4);
}

// Terminal operand references: constants, computed values and single temps.
TEST(HIRParserOperands, SymbasesOfTerminalReferences) {
  Parsed P(R"(
declare void @use(ptr, i64) "vector-variants"="_ZGVbN2vv_use"
define void @o(ptr %a, i64 %x, i64 %y) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %t = add i64 %x, %y
  call void @use(ptr null, i64 %t)
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %x, ptr %p
  %z = mul i64 %x, 0
  %l = load i64, ptr %p
  %k = add i64 %l, %z
  store i64 %k, ptr %a
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)",
           "o");
  ASSERT_TRUE(P.ok());
  // A void call has no lval, so its operands start with the arguments: operand 0 is the null
  // pointer and operand 1 the sum %t.
  HLInst *Call = nullptr;
  for (HLNode *N : P.nodes())
    if (auto *H = dyn_cast<HLInst>(N); H && isa<CallInst>(H->getLLVMInstruction()))
      Call = H;
  ASSERT_NE(Call, nullptr);
  RegDDRef *Null = Call->getOperandDDRef(0);
  EXPECT_TRUE(Null->isTerminalRef());
  EXPECT_EQ(Null->getSymbase(), ConstantSymbase);
  RegDDRef *Sum = Call->getOperandDDRef(1);
  // The sum names two temps and is therefore no temp itself. It gets the shared symbase for
  // computed values and carries one blob reference for %x and one for %y, through which a
  // dependence on either can still be found.
  EXPECT_EQ(P.text(Sum), "%x + %y");
  EXPECT_EQ(Sum->getSymbase(), GenericRvalSymbase);
  EXPECT_EQ(Sum->numBlobDDRefs(), 2u);
  EXPECT_EQ(P.inst("t"), nullptr) << "nothing needs %t itself";

  RegDDRef *X = P.storeTo("p")->getRvalDDRef();
  // Here the stored value is exactly one temp, so the reference needs no separate blob reference
  // and takes the symbase of %x directly. Compare the sum above, which cannot do that.
  EXPECT_TRUE(X->isSelfBlob());
  const IRRegion &Reg = P.hir().getRegions().front()->getIRRegion();
  EXPECT_EQ(X->getSymbase(),
            P.hir().getHIRScalarSymbaseAssignment()->getScalarSymbase(P.fn().getArg(1), Reg));
  // Memory references of a region share one symbase after all temps.
  RegDDRef *Mem = P.storeTo("p")->getLvalDDRef();
  EXPECT_GT(Mem->getSymbase(), P.hir().getHIRScalarSymbaseAssignment()->getMaxScalarSymbase());
  EXPECT_EQ(Mem->getSymbase(), P.inst("l")->getRvalDDRef()->getSymbase());
}

// An lval is a definition of its own temp: when the value it parses to
// names another temp that computes the same (here an equal min/max met
// first) and no operand of the instruction uses that temp, the lval becomes
// the self blob of its own temp, not a second name of the other one.
TEST(HIRParserOperands, LvalNamingATempNoOperandUsesIsItsOwnSelfBlob) {
  Parsed P(R"(
declare i64 @llvm.smax.i64(i64, i64)
define i64 @sb(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %m = call i64 @llvm.smax.i64(i64 %i, i64 %n)
  %t = call i64 @llvm.smax.i64(i64 %n, i64 %i)
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %m, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  %r = add i64 %m, %t
  ret i64 %r
}
)",
           "sb");
  ASSERT_TRUE(P.ok());
  HLInst *T = P.inst("t");
  ASSERT_NE(T, nullptr) << "live out of the region";
  ASSERT_NE(P.inst("m"), nullptr) << "live out of the region";
  const IRRegion &Reg = P.hir().getRegions().front()->getIRRegion();
  HIRScalarSymbaseAssignment &SSA = *P.hir().getHIRScalarSymbaseAssignment();
  const unsigned TS = SSA.getScalarSymbase(T->getLLVMInstruction(), Reg);
  const unsigned MS = SSA.getScalarSymbase(P.inst("m")->getLLVMInstruction(), Reg);
  // If both calls had the same symbase, the checks below would hold whichever temp the lval named,
  // so the test first makes sure that the two can be told apart.
  ASSERT_NE(TS, MS);
  RegDDRef *Lval = T->getLvalDDRef();
  EXPECT_TRUE(Lval->isSelfBlob());
  EXPECT_EQ(P.text(Lval), "%t");
  EXPECT_EQ(Lval->getSymbase(), TS);
  // A self blob stands for its temp through its own symbase. A blob reference listed beside it
  // would mean that the lval still mentions another temp, here %m.
  EXPECT_EQ(Lval->numBlobDDRefs(), 0u);
  // Operand 0 is the lval, so the operands that are read begin at 1. findTempBlobIndex turns the
  // symbase of %m into the blob index that usesTempBlob looks for.
  for (unsigned K = 1; K < T->getNumOperands(); ++K)
    EXPECT_FALSE(T->getOperandDDRef(K)->usesTempBlob(
        P.hir().getBlobTable().findTempBlobIndex(MS)))
        << "operand " << K;
  EXPECT_TRUE(P.inst("m")->getLvalDDRef()->isSelfBlob());
  EXPECT_EQ(P.inst("m")->getLvalDDRef()->getSymbase(), MS);
  EXPECT_TRUE(HIRVerifier::verifyAll(P.hir(), errs()));
}

// Loop bounds: counted loops with their maximum trip counts and the loop
// count metadata, and a loop whose count is not computable.
TEST(HIRParserLoops, BoundsMaximaAndUnknownLoops) {
  Parsed P(R"(
define void @counts(ptr %a, ptr %b, i64 %n) {
entry:
  %m = urem i64 %n, 101
  br label %l0
l0:
  %i0 = phi i64 [ 0, %entry ], [ %i0.next, %l0 ]
  store i64 %i0, ptr %a
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ult i64 %i0.next, %m
  br i1 %c0, label %l0, label %m1
m1:
  br label %l1
l1:
  %i1 = phi i64 [ 0, %m1 ], [ %i1.next, %l1 ]
  store i64 %i1, ptr %a
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ult i64 %i1.next, %m
  br i1 %c1, label %l1, label %m2, !llvm.loop !0
m2:
  br label %l2
l2:
  %i2 = phi i64 [ 0, %m2 ], [ %i2.next, %l2 ]
  store i64 %i2, ptr %a
  %i2.next = add nuw nsw i64 %i2, 1
  %c2 = icmp eq i64 %i2.next, 1000
  br i1 %c2, label %m3, label %l2, !llvm.loop !1
m3:
  br label %l3
l3:
  %k = phi i64 [ 0, %m3 ], [ %k.next, %l3 ]
  %pk = getelementptr inbounds i64, ptr %b, i64 %k
  %v = load i64, ptr %pk
  %k.next = add nuw nsw i64 %k, 1
  %c3 = icmp eq i64 %v, 0
  br i1 %c3, label %exit, label %l3
exit:
  ret void
}
!0 = distinct !{!0, !2, !3}
!1 = distinct !{!1, !2}
!2 = !{!"llvm.loop.zemyx.loopcount_maximum", i32 50}
!3 = !{!"llvm.loop.zemyx.max.trip_count", i32 200}
)",
           "counts");
  ASSERT_TRUE(P.ok());
  std::vector<HLLoop *> Loops = P.loops();
  ASSERT_EQ(Loops.size(), 4u);
  // %m is %n modulo 101, hence at most 100, and scalar evolution writes it as %n - 101 * (%n /
  // 101). The loops test at the bottom and run at least once, which gives the umax with 1, and the
  // upper bound is the trip count minus 1. The first loop takes its maximum of 100 from that
  // range. The second carries the limits 50 and 200, of which the smaller wins. The third has 1000
  // iterations by its exit test, yet its metadata lowers the maximum to 50.
  struct Case {
    const char *Upper;
    uint64_t Estimate, Legal;
  } Cases[] = {
      {"((1 umax ((-101 * (%n /u 101)) + %n))) + -1", 100, 100},
      {"((1 umax ((-101 * (%n /u 101)) + %n))) + -1", 50, 50},
      {"999", 50, 50},
  };
  // The first three loops are counted; the fourth leaves on a value loaded from memory and is
  // checked by itself below.
  for (unsigned K = 0; K < 3; ++K) {
    SCOPED_TRACE(K);
    HLLoop *L = Loops[K];
    EXPECT_FALSE(L->isUnknown());
    EXPECT_EQ(P.text(L->getLowerDDRef()), "0");
    EXPECT_EQ(P.text(L->getStrideDDRef()), "1");
    EXPECT_EQ(P.text(L->getUpperDDRef()), Cases[K].Upper);
    EXPECT_EQ(L->getMaxTripCountEstimate(), Cases[K].Estimate);
    EXPECT_EQ(L->getLegalMaxTripCount(), Cases[K].Legal);
    // A counted loop is described by its lower bound, upper bound and stride alone, so no label is
    // needed to jump back to.
    EXPECT_EQ(L->getHeaderLabel(), nullptr);
  }
  HLLoop *U = Loops[3];
  EXPECT_TRUE(U->isUnknown());
  ASSERT_NE(U->getHeaderLabel(), nullptr) << "an unknown loop keeps its label";
  // An unknown loop has no usable bound, so what keeps it running is an explicit test at its end.
  // Its upper bound reads 0 and must not be taken for a trip count.
  HLIf *Bottom = U->getBottomTest();
  ASSERT_NE(Bottom, nullptr);
  ASSERT_EQ(Bottom->getNumPredicates(), 1u);
  EXPECT_EQ(P.text(Bottom->getPredicateOperandDDRef(Bottom->pred_begin(), true)), "%v");
  EXPECT_EQ(P.text(U->getUpperDDRef()), "0");

  // Upper bounds: a narrow negative constant is the unsigned count; a
  // narrower bound under a wider IV type is sign-extended only when known
  // non-negative.
  HIRParser &Parser = *P.hir().getHIRParser();
  ScalarEvolution &SE = P.hir().getSE();
  LLVMContext &Ctx = P.fn().getContext();
  Type *I32 = Type::getInt32Ty(Ctx), *I64 = Type::getInt64Ty(Ctx);
  EXPECT_EQ(P.text(Parser.createUpperDDRef(SE.getConstant(I32, -1, true), 1, I32, nullptr)),
            "4294967295");
  // 2^64 - 2 back edges have no signed 64-bit form.
  EXPECT_EQ(Parser.createUpperDDRef(SE.getConstant(I64, -2, true), 1, I64, nullptr), nullptr);
  Argument *N = P.fn().getArg(2);
  // The truncation is built by hand because the function has no such value. Nothing is known about
  // the sign of the low 32 bits of %n, so the widened bound has to be a zero extension.
  const SCEV *N32 = SE.getTruncateExpr(SE.getUnknown(N), I32);
  EXPECT_EQ(P.text(Parser.createUpperDDRef(N32, 1, I64, nullptr)),
            "((zext i32 (trunc i64 %n to i32) to i64))");
  // An unsigned minimum with 100 lies in 0 to 100, so the sign bit of the i32 is clear. The check
  // looks just for the 100 in the text, which keeps it independent of how the extension is spread
  // over the operands of the minimum.
  const SCEV *NonNeg = SE.getUMinExpr(N32, SE.getConstant(I32, 100));
  EXPECT_NE(P.text(Parser.createUpperDDRef(NonNeg, 1, I64, nullptr)).find("100"), std::string::npos);
}

// A 32-bit bound under a 64-bit IV: sign-extended where the loop's entry
// is guarded by the bound being non-negative, zero-extended elsewhere.
TEST(HIRParserLoops, NarrowBoundSignExtendedUnderANonNegativeGuard) {
  Parsed P(R"(
define void @g(ptr %a, i64 %n, i32 %m) {
entry:
  %pos = icmp sge i32 %m, 0
  br i1 %pos, label %pre, label %open
pre:
  br label %guarded
guarded:
  %i = phi i64 [ 0, %pre ], [ %i.next, %guarded ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %n
  br i1 %d, label %done, label %guarded
done:
  br label %open
open:
  br label %second
second:
  %j = phi i64 [ 0, %open ], [ %j.next, %second ]
  %q = getelementptr inbounds i64, ptr %a, i64 %j
  store i64 %j, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %e = icmp eq i64 %j.next, %n
  br i1 %e, label %exit, label %second
exit:
  ret void
}
)",
           "g");
  ASSERT_TRUE(P.ok());
  std::vector<HLLoop *> Loops = P.loops();
  ASSERT_EQ(Loops.size(), 2u);
  HIRParser &Parser = *P.hir().getHIRParser();
  ScalarEvolution &SE = P.hir().getSE();
  Type *I64 = Type::getInt64Ty(P.fn().getContext());
  // No loop of the function uses %m as its bound. It is handed to createUpperDDRef by hand
  // together with each loop in turn, so the loop argument is the one thing that differs between
  // the two rows.
  const SCEV *M = SE.getUnknown(P.fn().getArg(2));
  // Block %pre is reached only when %m >= 0, which makes the first loop guarded. Block %open is
  // also reached directly from the entry when %m is negative, so the guard proves nothing for the
  // second loop although it stands later in the function.
  struct Case {
    HLLoop *Loop;
    const char *Upper;
  } Cases[] = {
      {Loops[0], "((sext i32 %m to i64))"},
      {Loops[1], "((zext i32 %m to i64))"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Upper);
    EXPECT_EQ(P.text(Parser.createUpperDDRef(M, 1, I64, C.Loop->getOrigLoop())), C.Upper);
  }
}

// Conditions: compares, `and` chains, constants and other values.
TEST(HIRParserPredicates, ComparesAndChainsAndOtherConditions) {
  Parsed P(R"(
define void @preds(ptr %a, ptr %b, i64 %n, i64 %x, i1 %f) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %c1 = icmp sgt i64 %i, %x
  %c2 = icmp slt i64 %i, %n
  %and = and i1 %c1, %c2
  br i1 %and, label %then, label %mid
then:
  store i64 1, ptr %a
  br label %mid
mid:
  br i1 %f, label %then2, label %latch
then2:
  store i64 2, ptr %a
  br label %latch
latch:
  %sf = select i1 true, float 1.0, float 2.0
  store float %sf, ptr %b
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %u.pre, label %loop
u.pre:
  br label %u
u:
  %k = phi i64 [ 0, %u.pre ], [ %k.next, %u ]
  %pk = getelementptr inbounds i64, ptr %b, i64 %k
  %v = load i64, ptr %pk
  %k.next = add nuw nsw i64 %k, 1
  %d1 = icmp ne i64 %v, 0
  %d2 = icmp ult i64 %k.next, %n
  %both = and i1 %d1, %d2
  br i1 %both, label %u, label %exit
exit:
  ret void
}
)",
           "preds");
  ASSERT_TRUE(P.ok());
  // Collected in lexical order: the two-part condition comes first, then the plain i1, then the
  // bottom test of the unknown loop. The indices used below depend on that order.
  std::vector<HLIf *> Ifs;
  for (HLNode *N : P.nodes())
    if (auto *If = dyn_cast<HLIf>(N))
      Ifs.push_back(If);
  ASSERT_GE(Ifs.size(), 3u);
  HLIf *And = Ifs[0];
  // The `and` of two compares is split into two predicates in operand order, each with its own
  // pair of operands. The bottom test further down shows where this splitting is not done.
  ASSERT_EQ(And->getNumPredicates(), 2u);
  EXPECT_EQ(And->pred_begin()[0].Kind, CmpInst::ICMP_SGT);
  EXPECT_EQ(And->pred_begin()[1].Kind, CmpInst::ICMP_SLT);
  EXPECT_EQ(P.text(And->getPredicateOperandDDRef(And->pred_begin(), true)), "i1");
  EXPECT_EQ(P.text(And->getPredicateOperandDDRef(And->pred_begin() + 1, false)), "%n");
  HLIf *Flag = Ifs[1];
  ASSERT_EQ(Flag->getNumPredicates(), 1u);
  // A bare i1 has no compare of its own, so it is expressed as a comparison with zero: the branch
  // is taken when %f differs from 0.
  EXPECT_EQ(Flag->pred_begin()->Kind, CmpInst::ICMP_NE);
  EXPECT_EQ(P.text(Flag->getPredicateOperandDDRef(Flag->pred_begin(), true)), "%f");
  EXPECT_EQ(P.text(Flag->getPredicateOperandDDRef(Flag->pred_begin(), false)), "0");

  HLInst *Sel = P.inst("sf");
  ASSERT_NE(Sel, nullptr);
  // The condition of the select is the constant true, so there is nothing to compare. The
  // predicate is the one that holds for any operands, and its operand slots are filled with
  // undefined values.
  EXPECT_EQ(Sel->getPredicate().Kind, CmpInst::FCMP_TRUE);
  EXPECT_TRUE(Sel->getOperandDDRef(1)->isStandAloneUndefBlob() ||
              Sel->getOperandDDRef(1)->getSingleCanonExpr()->containsUndef());

  HLLoop *U = P.loops().back();
  ASSERT_TRUE(U->isUnknown());
  HLIf *Bottom = U->getBottomTest();
  ASSERT_NE(Bottom, nullptr);
  // Two predicates cannot be used here, so the whole condition is treated as one value. For i1
  // operands the `and` equals the unsigned minimum, which is how scalar evolution writes it, and
  // the test becomes "minimum differs from 0".
  ASSERT_EQ(Bottom->getNumPredicates(), 1u) << "a bottom test keeps one predicate";
  EXPECT_EQ(Bottom->pred_begin()->Kind, CmpInst::ICMP_NE);
  EXPECT_EQ(P.text(Bottom->getPredicateOperandDDRef(Bottom->pred_begin(), true)),
            "((%d2 umin %d1))");
  EXPECT_EQ(P.text(Bottom->getPredicateOperandDDRef(Bottom->pred_begin(), false)), "0");
}

// Phase 2: a computation only a kept reference reads is folded into that
// reference and erased; a live-out one and an unused load stay.
TEST(HIRParserPhase2, UnneededComputationsAreErased) {
  Parsed P(R"(
define i64 @ph2(ptr %a, i64 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = add i64 %x, 1
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %s, ptr %p
  %t = add i64 %x, 2
  %u = load i64, ptr %a
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret i64 %t
}
)",
           "ph2");
  ASSERT_TRUE(P.ok());
  // The store holds the sum itself, so nothing reads %s any more and its node can go. This is the
  // folding that makes the missing nodes below correct.
  EXPECT_EQ(P.text(P.storeTo("p")->getRvalDDRef()), "%x + 1");
  EXPECT_EQ(P.inst("s"), nullptr);
  // The exit compare has no node because the loop's bounds already express it; leaving it would
  // describe the exit twice.
  EXPECT_EQ(P.inst("done"), nullptr);
  ASSERT_NE(P.inst("t"), nullptr) << "live out of the region";
  // Operand 0 is the lval, so the addends of the add follow at 1 and 2. The instruction that is
  // kept shows its operands as written, unlike its lval, which holds the folded value.
  EXPECT_EQ(P.text(P.inst("t")->getOperandDDRef(1)), "%x");
  EXPECT_EQ(P.text(P.inst("t")->getOperandDDRef(2)), "2");
  // The lval names the temp by its symbase and holds the value it gets.
  RegDDRef *Lval = P.inst("t")->getLvalDDRef();
  EXPECT_EQ(P.text(Lval), "%x + 2");
  EXPECT_EQ(Lval->getSymbase(), P.hir().getHIRScalarSymbaseAssignment()->getScalarSymbase(
                                    P.inst("t")->getLLVMInstruction(),
                                    P.hir().getRegions().front()->getIRRegion()));
  EXPECT_NE(P.inst("u"), nullptr) << "an unused load stays";
  EXPECT_TRUE(HIRVerifier::verifyAll(P.hir(), errs()));
}

// Temps: defined-at levels of their uses and the live sets of the loops in
// between.
TEST(HIRParserTemps, LevelsAndLiveness) {
  Parsed P(R"(
define void @lv(ptr %a, i64 %x) {
entry:
  %t0 = load i64, ptr %a
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  %pi = getelementptr inbounds i64, ptr %a, i64 %i
  %t1 = load i64, ptr %pi
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %pj = getelementptr inbounds i64, ptr %a, i64 %j
  %t2 = load i64, ptr %pj
  %s1 = mul i64 %t2, %t1
  %s2 = mul i64 %s1, %t0
  store i64 %s2, ptr %pj
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp eq i64 %j.next, 100
  br i1 %cj, label %olatch, label %inner
olatch:
  store i64 %t2, ptr %pi
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp eq i64 %i.next, 100
  br i1 %ci, label %exit, label %outer
exit:
  ret void
}
)",
           "lv");
  ASSERT_TRUE(P.ok());
  std::vector<HLLoop *> Loops = P.loops();
  ASSERT_EQ(Loops.size(), 2u);
  HLLoop *Outer = Loops[0], *Inner = Loops[1];
  const IRRegion &Reg = P.hir().getRegions().front()->getIRRegion();
  HIRScalarSymbaseAssignment &SSA = *P.hir().getHIRScalarSymbaseAssignment();
  // Scalar symbases are asked for by instruction, so the name is first looked up in the LLVM
  // function. This also works for values that have no node. A result of 0 means that no
  // instruction has the name.
  auto Sym = [&](StringRef Name) -> unsigned {
    for (Instruction &I : instructions(P.fn()))
      if (I.getName() == Name)
        return SSA.getScalarSymbase(&I, Reg);
    return 0;
  };
  RegDDRef *R = P.storeTo("pj")->getRvalDDRef();
  EXPECT_TRUE(R->getSingleCanonExpr()->isNonLinear()) << "%t2 is defined in the loop of use";
  // The stored product mixes temps from three places. %t0 is loaded before the nest and gets level
  // 0, %t1 is loaded in the body of the outer loop and gets level 1. %t2 is loaded in the same
  // loop that uses it; the expected entry for it is 10 and not the level 2 of that loop.
  std::map<std::string, unsigned> Levels;
  for (auto It = R->blob_begin(), E = R->blob_end(); It != E; ++It)
    Levels[P.blob((*It)->getSingleCanonExpr()->getSingleBlobIndex())] =
        (*It)->getSingleCanonExpr()->getDefinedAtLevel();
  EXPECT_EQ(Levels, (std::map<std::string, unsigned>{{"%t0", 0}, {"%t1", 1}, {"%t2", 10}}));
  // %t0 is defined before both loops and read in the inner one, so its value has to be carried
  // through both. %t1 is defined inside the outer loop, so it enters the inner loop but not the
  // outer.
  EXPECT_TRUE(Inner->isLiveIn(Sym("t0")));
  EXPECT_TRUE(Outer->isLiveIn(Sym("t0")));
  EXPECT_TRUE(Inner->isLiveIn(Sym("t1")));
  EXPECT_FALSE(Outer->isLiveIn(Sym("t1")));
  // %t2 is loaded in the inner loop and stored again in %olatch. Its last value therefore leaves
  // the inner loop, but it is used up within the outer iteration and does not leave the outer
  // loop.
  EXPECT_TRUE(Inner->isLiveOut(Sym("t2")));
  EXPECT_FALSE(Outer->isLiveOut(Sym("t2")));
  EXPECT_TRUE(P.hir().getRegions().front()->isLiveIn(Sym("t0")));

  // The inner IV is level 2 and the outer one level 1.
  EXPECT_EQ(P.text(P.storeTo("pj")->getLvalDDRef()), "%a[i2]");
  EXPECT_EQ(P.text(P.storeTo("pi")->getLvalDDRef()), "%a[i1]");
  // An argument used in a loop: region live-in, live into both loops.
  const unsigned XS = SSA.getScalarSymbase(P.fn().getArg(1), Reg);
  if (XS) {
    EXPECT_TRUE(P.hir().getRegions().front()->isLiveIn(XS));
  }
}

// The blob processor names an existing instruction for a min/max of a
// recurrence.
TEST(HIRParserBlobs, MinMaxOfARecurrenceBecomesItsInstruction) {
  Parsed P(R"(
declare i64 @llvm.smax.i64(i64, i64)
define void @mm(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %m = call i64 @llvm.smax.i64(i64 %i, i64 %n)
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %m, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)",
           "mm");
  ASSERT_TRUE(P.ok());
  RegDDRef *R = P.storeTo("p")->getRvalDDRef();
  // The stored value is the instruction's temp and not an expression that contains the maximum of
  // the recurrence {0,+,1} and %n. Because the store now reads %m, the call must keep its node.
  EXPECT_EQ(P.text(R), "%m");
  EXPECT_TRUE(R->isSelfBlob());
  EXPECT_NE(P.inst("m"), nullptr) << "the instruction is required and kept";
}

/// A blob stands for a value a loop does not vary: no entry of the table may
/// hold an add-recurrence.
void expectNoRecurrenceInBlobs(HIRFramework &HIR) {
  const HIRBlobTable &Blobs = HIR.getBlobTable();
  // Blob indices run from 1 up to and including the number of blobs, so the loop bound is
  // inclusive and starts at 1.
  for (unsigned K = 1; K <= Blobs.getNumBlobs(); ++K) {
    std::string Text;
    raw_string_ostream(Text) << *Blobs.getBlob(K);
    // The search goes through the whole expression tree, so a recurrence buried in a sum, a
    // minimum or an extension is found as well as one at the top. The text built above serves the
    // failure message.
    EXPECT_FALSE(SCEVExprContains(Blobs.getBlob(K),
                                  [](const SCEV *X) { return isa<SCEVAddRecExpr>(X); }))
        << Text;
  }
}

// The blob processor's replacements of recurrences that no instruction
// computes: an inner loop's count is the minimum of two exit counts, so its
// upper bound is one blob holding a recurrence of the outer loop that scalar
// evolution derived from the exit test. The processor replaces it by an
// instruction of the exit test's operand tree, scaled, offset, negated or
// extended; the temp it names becomes live into the inner loop. A blob never
// keeps a recurrence of the region.
TEST(HIRParserBlobs, RecurrencesBecomeAdjustedInstructionsOfTheExitTest) {
  // The bounds can be worked out from the second exit test. "scaled" goes on while j - i - 5 < i,
  // that is j < 2*i + 5. "neg" goes on while j + t < 0, that is j < -t, where t = i - a. "sext"
  // compares addresses, so the limit is the address %p plus the sign-extended %x. The expected
  // strings are just a part of the bound, since the other operand of the minimum comes from %n.
  struct Row {
    const char *Name;
    const char *IR;
    const char *Upper;    // part of the inner loop's upper bound
    const char *LiveIn;   // the named temp
  } Rows[] = {
      // {5,+,2} against the outer IV {0,+,1}: 5 + 2 * %i.
      {"scaled", R"(
define void @scaled(ptr %a, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr inbounds i64, ptr %a, i64 %j
  store i64 %i, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %c1 = icmp slt i64 %j.next, %n
  %d0 = sub nsw i64 %j, %i
  %d = add nsw i64 %d0, -5
  %c2 = icmp slt i64 %d, %i
  %c = and i1 %c1, %c2
  br i1 %c, label %inner, label %olatch
olatch:
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp eq i64 %i.next, 100
  br i1 %ci, label %exit, label %outer
exit:
  ret void
}
)",
       "(5 + (2 * %i)", "i"},
      // {%a,+,-1} against %t = {-%a,+,1}: the multiplier -1.
      {"neg", R"(
define void @neg(ptr %p, i64 %a, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  %t = sub nsw i64 %i, %a
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %q = getelementptr inbounds i64, ptr %p, i64 %j
  store i64 %i, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %c1 = icmp slt i64 %j.next, %n
  %d = add nsw i64 %j, %t
  %c2 = icmp slt i64 %d, 0
  %c = and i1 %c1, %c2
  br i1 %c, label %inner, label %olatch
olatch:
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp eq i64 %i.next, 100
  br i1 %ci, label %exit, label %outer
exit:
  ret void
}
)",
       "(-1 * %t)", "t"},
      // An i64 recurrence {%p - 5,+,2} against the i32 %x = {-5,+,2}: the
      // sign extension of %x, offset by the base.
      {"sext", R"(
define void @sext(ptr %p, ptr %b, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  %x0 = shl nsw i32 %i, 1
  %x = add nsw i32 %x0, -5
  %px = getelementptr inbounds i8, ptr %p, i32 %x
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %q = getelementptr inbounds i64, ptr %b, i64 %j
  store i64 %j, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %c1 = icmp slt i64 %j.next, %n
  %pj = getelementptr inbounds i8, ptr %p, i64 %j
  %c2 = icmp ult ptr %pj, %px
  %c = and i1 %c1, %c2
  br i1 %c, label %inner, label %olatch
olatch:
  %i.next = add nuw nsw i32 %i, 1
  %ci = icmp eq i32 %i.next, 100
  br i1 %ci, label %exit, label %outer
exit:
  ret void
}
)",
       "(sext i32 %x to i64) + (ptrtoint ptr %p to i64)", "x"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    Parsed P(R.IR, R.Name);
    ASSERT_TRUE(P.ok());
    std::vector<HLLoop *> Loops = P.loops();
    ASSERT_EQ(Loops.size(), 2u);
    HLLoop *Inner = Loops[1];
    // A counted inner loop proves that a replacement was found for the recurrence. Had none been
    // found, the loop would have become unknown and would have no upper bound to look at.
    ASSERT_FALSE(Inner->isUnknown());
    EXPECT_NE(P.text(Inner->getUpperDDRef()).find(R.Upper), std::string::npos)
        << P.text(Inner->getUpperDDRef());
    const IRRegion &Reg = P.hir().getRegions().front()->getIRRegion();
    unsigned Sym = 0;
    // The symbase is looked up from the instruction, since the temp named in the bound need not
    // have a node with that name in the region.
    for (Instruction &I : instructions(P.fn()))
      if (I.getName() == R.LiveIn)
        Sym = P.hir().getHIRScalarSymbaseAssignment()->getScalarSymbase(&I, Reg);
    ASSERT_NE(Sym, 0u);
    // The upper bound is evaluated for the inner loop but names a temp of the outer one. Without
    // the live-in entry a later pass could not see that the inner loop depends on it.
    EXPECT_TRUE(Inner->isLiveIn(Sym));
    expectNoRecurrenceInBlobs(P.hir());
    EXPECT_TRUE(HIRVerifier::verifyAll(P.hir(), errs()));
  }
}

// When no instruction matches (a quadratic recurrence against i*i and i),
// the check fails before anything is registered: the inner loop stays
// unknown and no blob of the table holds the recurrence. At an unknown
// loop's bottom test, that loop's header phi is no replacement (the test
// reads the next value): the value is the temp of its own instruction.
TEST(HIRParserBlobs, FailedChecksAndHeaderPhisLeaveTheValueItsOwnTemp) {
  {
    Parsed P(R"(
define void @chk(ptr %p, ptr %b, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  %ii = mul nuw nsw i64 %i, %i
  %px0 = getelementptr inbounds i8, ptr %p, i64 %ii
  %px = getelementptr inbounds i8, ptr %px0, i64 %i
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %q = getelementptr inbounds i64, ptr %b, i64 %j
  store i64 %j, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %c1 = icmp slt i64 %j.next, %n
  %pj = getelementptr inbounds i8, ptr %p, i64 %j
  %c2 = icmp ult ptr %pj, %px
  %c = and i1 %c1, %c2
  br i1 %c, label %inner, label %olatch
olatch:
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp eq i64 %i.next, 100
  br i1 %ci, label %exit, label %outer
exit:
  ret void
}
)",
             "chk");
    ASSERT_TRUE(P.ok());
    std::vector<HLLoop *> Loops = P.loops();
    ASSERT_EQ(Loops.size(), 2u);
    // The limit is the address %p + i*i + i, whose step itself changes from one outer iteration to
    // the next. No multiple of %i or %ii plus an offset equals it, so the count is given up and
    // the exit test stays explicit.
    EXPECT_TRUE(Loops[1]->isUnknown());
    expectNoRecurrenceInBlobs(P.hir());
    EXPECT_TRUE(HIRVerifier::verifyAll(P.hir(), errs()));
  }
  {
    Parsed P(R"(
define void @bt(ptr %p, i64 %m) {
entry:
  br label %loop
loop:
  %j = phi i64 [ 0, %entry ], [ %j.next, %loop ]
  %q = getelementptr inbounds i64, ptr %p, i64 %j
  %x = load i64, ptr %q
  store i64 %j, ptr %q
  %u = udiv i64 %j, %m
  %j.next = add nuw nsw i64 %j, 1
  %c = icmp ult i64 %u, %x
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)",
             "bt");
    ASSERT_TRUE(P.ok());
    std::vector<HLLoop *> Loops = P.loops();
    ASSERT_EQ(Loops.size(), 1u);
    ASSERT_TRUE(Loops[0]->isUnknown());
    HLIf *Bottom = Loops[0]->getBottomTest();
    ASSERT_NE(Bottom, nullptr);
    // `true` selects the left operand of the predicate and `false` the right one. On this side
    // stands %u, the quotient %j / %m, which must be read from the instruction that computes it.
    RegDDRef *LHS = Bottom->getPredicateOperandDDRef(Bottom->pred_begin(), true);
    EXPECT_TRUE(LHS->isSelfBlob());
    EXPECT_EQ(P.text(LHS), "%u");
    EXPECT_NE(P.inst("u"), nullptr) << "required by the bottom test";
    EXPECT_TRUE(HIRVerifier::verifyAll(P.hir(), errs()));
  }
}

// Calls: fake references for the memory a call may read or write through
// its pointer arguments, and the callee of an indirect call.
TEST(HIRParserCalls, FakeReferencesFollowParameterAttributes) {
  Parsed P(R"(
%S = type { i64, i64 }
@cg = constant [4 x i64] zeroinitializer
declare void @r(ptr readonly)
declare void @w(ptr)
declare void @rn(ptr readnone)
declare void @bv(ptr byval(%S))
define void @calls(ptr %a, ptr %s, ptr %fp) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  call void @r(ptr %p)
  call void @w(ptr %p)
  call void @rn(ptr %p)
  call void @w(ptr @cg)
  call void @bv(ptr byval(%S) %s)
  call void %fp(ptr %p)
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 4
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)",
           "calls");
  ASSERT_TRUE(P.ok());
  std::vector<HLInst *> Calls;
  for (HLNode *N : P.nodes())
    if (auto *H = dyn_cast<HLInst>(N); H && isa<CallInst>(H->getLLVMInstruction()))
      Calls.push_back(H);
  ASSERT_EQ(Calls.size(), 6u);
  // The rows follow the order of the calls in the loop. A readonly argument gives one reference
  // that is read, and a plain pointer one that counts as written. The readnone argument gives
  // none, and neither does the constant global @cg. The by-value argument is read to make the
  // copy. The indirect call has no attributes on its parameter, so its memory counts as written.
  struct Case {
    unsigned Fakes;
    bool Lval;
  } Cases[] = {{1, false}, {1, true}, {0, false}, {0, false}, {1, false}, {1, true}};
  for (unsigned K = 0; K < 6; ++K) {
    SCOPED_TRACE(K);
    HLInst *H = Calls[K];
    ArrayRef<RegDDRef *> Fakes = H->fake_ddrefs();
    ASSERT_EQ(Fakes.size(), Cases[K].Fakes);
    if (Cases[K].Fakes) {
      EXPECT_EQ(H->isFakeLval(Fakes[0]), Cases[K].Lval);
      // The argument itself passes an address, while the fake reference stands for the memory at
      // that address. It must not be an address-of reference, or it would describe no access.
      EXPECT_FALSE(Fakes[0]->isAddressOf());
      // Both references come from the same LLVM pointer, so the parser's pointer table must give
      // the same value for the fake reference and for the argument it was made from. Alias queries
      // on the fake reference start from that entry.
      EXPECT_EQ(P.hir().getHIRParser()->getMemRefPointers().lookup(Fakes[0]),
                P.hir().getHIRParser()->getMemRefPointers().lookup(H->getOperandDDRef(0)));
    }
  }
  // The by-value argument reads its type; the callee of an indirect call
  // follows the arguments.
  RegDDRef *ByVal = Calls[4]->fake_ddrefs()[0];
  EXPECT_EQ(ByVal->getAccessType(), StructType::getTypeByName(P.fn().getContext(), "S"));
  // Operand 0 is the single argument %p of this void call, so operand 1 is the function pointer.
  RegDDRef *Callee = Calls[5]->getOperandDDRef(1);
  ASSERT_NE(Callee, nullptr);
  EXPECT_EQ(P.text(Callee), "%fp");
}

// The constant factor of a blob.
TEST(HIRParserBlobs, ConstantFactors) {
  Parsed P(R"(
define void @cf(ptr %a, i64 %x, i64 %y) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  store i64 %i, ptr %a
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 4
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)",
           "cf");
  ASSERT_TRUE(P.ok());
  ScalarEvolution &SE = P.hir().getSE();
  HIRParser &Parser = *P.hir().getHIRParser();
  const SCEV *X = SE.getUnknown(P.fn().getArg(1)), *Y = SE.getUnknown(P.fn().getArg(2));
  auto C = [&](int64_t V) { return SE.getConstant(X->getType(), V, true); };
  // The factor is the one common to all terms. 8 + 4x gives 4 and 2 + x; 6x + 3y gives 3 and 2x +
  // y. 2x + 3 has no common factor above 1, and a lone constant is no product or sum to split, so
  // both are refused. A factor of -6 is accepted in this form, with no denominator involved.
  struct Case {
    const SCEV *S;
    bool Splits;
    int64_t Mult;
    const SCEV *Rest;
  } Cases[] = {
      {SE.getAddExpr(C(8), SE.getMulExpr(C(4), X)), true, 4, SE.getAddExpr(C(2), X)},
      {SE.getAddExpr(SE.getMulExpr(C(6), X), SE.getMulExpr(C(3), Y)), true, 3,
       SE.getAddExpr(SE.getMulExpr(C(2), X), Y)},
      {SE.getAddExpr(SE.getMulExpr(C(2), X), C(3)), false, 0, nullptr},
      {SE.getMulExpr(C(-6), X), true, -6, X},
      {C(5), false, 0, nullptr},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(P.text(Parser.parse(P.fn().getArg(1), 0)));
    int64_t Mult = 0;
    const SCEV *Rest = nullptr;
    EXPECT_EQ(Parser.breakConstantMultiplierAddOrMulBlob(K.S, false, &Mult, &Rest, true), K.Splits);
    if (K.Splits) {
      EXPECT_EQ(Mult, K.Mult);
      // Scalar evolution keeps one node for each distinct expression, so equal expressions are the
      // same pointer and this comparison needs no structural walk.
      EXPECT_EQ(Rest, K.Rest);
    }
  }
  // With a denominator a factor below -1 is refused.
  int64_t Mult = 0;
  const SCEV *Rest = nullptr;
  EXPECT_FALSE(Parser.breakConstantMultiplierAddOrMulBlob(SE.getMulExpr(C(-6), X), true, &Mult,
                                                           &Rest, true));
}

// A product of three or more operands keeps what its flags say of the rest
// once its constant factor is taken out, except that without a factor of -1
// the rest may be the sign bit's power of two, beyond the signed range:
// -(x * y) fits where x * y does not. A node's flags hold for every equal
// expression, so a wrong one would reach each use of x * y. Flagged
// products of three operands come only from their makers (value analysis
// infers flags for two operands alone, and drops them when it flattens
// products), so the nodes are built here.
TEST(HIRParserBlobs, ConstantFactorsKeepOnlyTheFlagsThatHoldWithoutThem) {
  Parsed P(R"(
define void @nf(ptr %a, i64 %x, i64 %y, i64 %u, i64 %v) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  store i64 %i, ptr %a
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 4
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)",
           "nf");
  ASSERT_TRUE(P.ok());
  ScalarEvolution &SE = P.hir().getSE();
  HIRParser &Parser = *P.hir().getHIRParser();
  // Argument 0 is the pointer %a; numbers 1 to 4 are %x, %y, %u and %v.
  auto Arg = [&](unsigned N) { return SE.getUnknown(P.fn().getArg(N)); };
  auto C = [&](int64_t V) { return SE.getConstant(Arg(1)->getType(), V, true); };
  // Each row has products of its own: equal nodes share their flags.
  struct Case {
    const char *What;
    int64_t Factor;
    unsigned First, Second;
    // For -6 the signed flag carries over because the rest is smaller than the product: a product
    // of at least -2^63 leaves a rest of at most 2^63 / 6 in size. For -1 nothing shrinks, and a
    // product of exactly -2^63 would leave 2^63, one more than the largest i64.
    SCEV::NoWrapFlags Flags, RestFlags;
  } Cases[] = {
      {"-1, no signed wrap: the rest has none", -1, 1, 2, SCEV::FlagNSW, SCEV::FlagAnyWrap},
      {"-1, both: no unsigned wrap stays", -1, 3, 4,
       ScalarEvolution::setFlags(SCEV::FlagNSW, SCEV::FlagNUW), SCEV::FlagNUW},
      {"-6, no signed wrap: the rest is smaller", -6, 2, 3, SCEV::FlagNSW, SCEV::FlagNSW},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.What);
    const SCEV *First = Arg(K.First), *Second = Arg(K.Second);
    SmallVector<const SCEV *, 3> Ops = {C(K.Factor), First, Second};
    const auto *M = dyn_cast<SCEVMulExpr>(SE.getMulExpr(Ops, K.Flags));
    // Checks what the row was built from. If scalar evolution had folded the product or dropped a
    // flag, the result below would say nothing about how the split treats flags.
    ASSERT_TRUE(M && M->getNumOperands() == 3);
    ASSERT_EQ(M->getNoWrapFlags(), K.Flags);
    int64_t Mult = 0;
    const SCEV *Rest = nullptr;
    ASSERT_TRUE(Parser.breakConstantMultiplierAddOrMulBlob(M, false, &Mult, &Rest, true));
    EXPECT_EQ(Mult, K.Factor);
    const auto *R = dyn_cast<SCEVMulExpr>(Rest);
    // The constant is gone and the two arguments stay together as one product, whose flags can
    // then be read from the node.
    ASSERT_TRUE(R && R->getNumOperands() == 2);
    EXPECT_EQ(R->getNoWrapFlags(), K.RestFlags);
  }
}

// Every function of the loop-nest kernels, as a -loopopt build gives them
// to the framework: built in full, verified, the IR unchanged, and parsed
// the same way twice.
const char *LivenessIR = R"(
define void @lv(ptr %a, i64 %x) {
entry:
  %t0 = load i64, ptr %a
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  %pi = getelementptr inbounds i64, ptr %a, i64 %i
  %t1 = load i64, ptr %pi
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %pj = getelementptr inbounds i64, ptr %a, i64 %j
  %t2 = load i64, ptr %pj
  %s1 = mul i64 %t2, %t1
  %s2 = mul i64 %s1, %t0
  store i64 %s2, ptr %pj
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp eq i64 %j.next, 100
  br i1 %cj, label %olatch, label %inner
olatch:
  store i64 %t2, ptr %pi
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp eq i64 %i.next, 100
  br i1 %ci, label %exit, label %outer
exit:
  ret void
}
)";

// Looks only at the blob references attached to R and returns null when none has the symbase. The
// corruptions below dereference the result at once, so the test first asserts that the one for %t1
// exists.
BlobDDRef *blobWithSymbase(RegDDRef *R, unsigned Symbase) {
  for (auto It = R->blob_begin(), E = R->blob_end(); It != E; ++It)
    if ((*It)->getSymbase() == Symbase)
      return *It;
  return nullptr;
}

/// Sets a boolean option for one scope.
class BoolOptionScope {
public:
  // Name must be a registered option of boolean type, because the lookup goes by string and the
  // cast checks neither. Option values are global to the process, so the old value is kept for the
  // destructor.
  BoolOptionScope(StringRef Name, bool V)
      : Opt(*static_cast<cl::opt<bool> *>(cl::getRegisteredOptions().lookup(Name))),
        Old(Opt.getValue()) {
    Opt.setValue(V);
  }
  // Runs on every way out of the scope, including the early return of a failed assertion, so a
  // changed option does not reach the tests that run afterwards.
  ~BoolOptionScope() { Opt.setValue(Old); }

private:
  // Opt has to stay in front of Old: members are initialised in declaration order, and the
  // initialiser of Old reads the option through Opt.
  cl::opt<bool> &Opt;
  bool Old;
};

// A parsed nest verifies; each corruption of the liveness a later pass
// relies on is caught once, naming the temp and the loop.
TEST(HIRVerifierDefUse, EachCorruptionOfLivenessOrLevelsGivesOneError) {
  struct Case {
    const char *Name;
    const char *Check;
    // The value given to "hir-verify-quality" for this row. It is switched on for the one row
    // whose expected message comes from a level that is too high rather than too low.
    bool Quality;
    // Corrupts the nest; returns the symbase the error must name.
    unsigned (*Corrupt)(HLLoop *Outer, HLLoop *Inner, RegDDRef *InnerStore,
                        const std::function<unsigned(StringRef)> &Sym);
  };
  const Case Cases[] = {
      {"inner live-in dropped", "missing from the live-in set of loop", false,
       [](HLLoop *, HLLoop *Inner, RegDDRef *, const std::function<unsigned(StringRef)> &Sym) {
         // %t1 is loaded in the outer loop and used in the inner one, so the inner loop must list
         // it as live-in. Returning the symbase lets the shared checks look for that temp in the
         // message.
         Inner->removeLiveInTemp(Sym("t1"));
         return Sym("t1");
       }},
      {"outer live-in dropped", "missing from the live-in set of loop", false,
       [](HLLoop *Outer, HLLoop *, RegDDRef *, const std::function<unsigned(StringRef)> &Sym) {
         // The use of %t0 lies in the inner loop and its definition before the nest, so every loop
         // in between has to list it. Only the outer entry is removed here; the inner one stays
         // and must not cause a second error.
         Outer->removeLiveInTemp(Sym("t0"));
         return Sym("t0");
       }},
      {"inner live-out dropped", "missing from the live-out set of loop", false,
       [](HLLoop *, HLLoop *Inner, RegDDRef *, const std::function<unsigned(StringRef)> &Sym) {
         // The store in %olatch reads %t2 after the inner loop has ended, so the value has to be
         // listed as leaving that loop.
         Inner->removeLiveOutTemp(Sym("t2"));
         return Sym("t2");
       }},
      {"defined-at level below its definition", "used below its defined-at level", false,
       [](HLLoop *, HLLoop *, RegDDRef *Store, const std::function<unsigned(StringRef)> &Sym) {
         // Level 0 claims that %t1 is the same throughout the nest, although it is loaded anew in
         // each outer iteration. A pass that trusted it could move the use out of the outer loop.
         blobWithSymbase(Store, Sym("t1"))->getSingleCanonExpr()->setDefinedAtLevel(0);
         return Sym("t1");
       }},
      {"defined-at level of a loop that never defines it", "never defined in it", true,
       [](HLLoop *, HLLoop *, RegDDRef *Store, const std::function<unsigned(StringRef)> &Sym) {
         // Level 2 claims that the inner loop changes %t1, but its one definition is at level 1.
         // The claim hides an invariant value from later passes without making it look more
         // invariant than it is.
         blobWithSymbase(Store, Sym("t1"))->getSingleCanonExpr()->setDefinedAtLevel(2);
         return Sym("t1");
       }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    BoolOptionScope Quality("hir-verify-quality", C.Quality);
    Parsed P(LivenessIR, "lv");
    ASSERT_TRUE(P.ok());
    std::vector<HLLoop *> Loops = P.loops();
    ASSERT_EQ(Loops.size(), 2u);
    std::string Errors;
    raw_string_ostream ES(Errors);
    // The nest has to verify before it is damaged. That ties the later failure to the corruption,
    // and it matters for the count of lines too, since the same string collects the output of both
    // runs.
    ASSERT_TRUE(HIRVerifier::verifyAll(P.hir(), ES)) << Errors;

    const IRRegion &Reg = P.hir().getRegions().front()->getIRRegion();
    HIRScalarSymbaseAssignment &SSA = *P.hir().getHIRScalarSymbaseAssignment();
    std::function<unsigned(StringRef)> Sym = [&](StringRef Name) -> unsigned {
      for (Instruction &I : instructions(P.fn()))
        if (I.getName() == Name)
          return SSA.getScalarSymbase(&I, Reg);
      return 0;
    };
    RegDDRef *Store = P.storeTo("pj")->getRvalDDRef();
    ASSERT_NE(blobWithSymbase(Store, Sym("t1")), nullptr);
    const unsigned Symbase = C.Corrupt(Loops[0], Loops[1], Store, Sym);
    EXPECT_FALSE(HIRVerifier::verifyAll(P.hir(), ES));
    // An error takes one line, so a single newline means a single error. A corruption that was
    // reported for several loops or uses would fail here.
    EXPECT_EQ(StringRef(Errors).count('\n'), 1u) << Errors;
    EXPECT_NE(Errors.find(C.Check), std::string::npos) << Errors;
    std::string Temp = "temp ";
    Temp += std::to_string(Symbase);
    // The trailing space ends the number: without it a search for "temp 1" would also be satisfied
    // by "temp 12".
    Temp += " ";
    EXPECT_NE(Errors.find(Temp), std::string::npos) << Errors;
  }
}

// Without "hir-verify-cf-def-level" a use below its defined-at level passes.
TEST(HIRVerifierDefUse, DefLevelCheckFollowsItsOption) {
  BoolOptionScope CF("hir-verify-cf-def-level", false);
  Parsed P(LivenessIR, "lv");
  ASSERT_TRUE(P.ok());
  const IRRegion &Reg = P.hir().getRegions().front()->getIRRegion();
  unsigned T1 = 0;
  for (Instruction &I : instructions(P.fn()))
    if (I.getName() == "t1")
      T1 = P.hir().getHIRScalarSymbaseAssignment()->getScalarSymbase(&I, Reg);
  BlobDDRef *Use = blobWithSymbase(P.storeTo("pj")->getRvalDDRef(), T1);
  ASSERT_NE(Use, nullptr);
  // The same change as in the row with the level below its definition. There it gives an error, so
  // the outcome here depends on the option alone.
  Use->getSingleCanonExpr()->setDefinedAtLevel(0);
  std::string Errors;
  raw_string_ostream ES(Errors);
  EXPECT_TRUE(HIRVerifier::verifyAll(P.hir(), ES)) << Errors;
}

// Takes each defined function of the kernel file through three builds of the framework and
// compares them: verified HIR, printed text, a compact dump of the references, and the LLVM IR
// before and after. The analyses are dropped step by step between builds, so a result that
// depended on something cached by an earlier step would show up as a difference.
TEST(HIRParserKernels, BuildVerifyAndRepeat) {
  SmallString<256> Path(ZEMYX_LOOPOPT_KERNELS_DIR);
  Path += "/loopnests.ll";
  auto Buffer = MemoryBuffer::getFile(Path);
  ASSERT_TRUE(bool(Buffer));
  zemyx_test::AnalysedModule AM((*Buffer)->getBuffer());
  ASSERT_TRUE(AM.ok());
  FunctionAnalysisManager &FAM = AM.fam();
  FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
  unsigned Refs = 0;
  for (Function &F : AM.module()) {
    if (F.isDeclaration())
      continue;
    SCOPED_TRACE(F.getName().str());
    FunctionPassManager FPM;
    // Loops are brought into simplified form and then into closed SSA form before deconstruction.
    // The order matters, since deconstruction takes apart the phis that the first two passes
    // create.
    FPM.addPass(LoopSimplifyPass());
    FPM.addPass(LCSSAPass());
    FPM.addPass(HIRSSADeconstructionPass());
    FPM.run(F, FAM);
    // The snapshot is taken after deconstruction, which is meant to change the IR. What must leave
    // the IR alone is the building of the framework, and that starts below.
    std::string Before;
    raw_string_ostream BOS(Before);
    F.print(BOS);
    // Three builds: the first reuses the counts and expressions region
    // identification and SSA deconstruction left in the analysis; the
    // second follows a full forget of that analysis (same regions and
    // components), and must print the same HIR; the third starts from
    // fresh analyses and must give the same references.
    std::string Printed[3], Dumps[3];
    for (unsigned Build = 0; Build < 3; ++Build) {
      // Drops the counts and expressions that scalar evolution has cached, while the regions and
      // components stay as they are. The second build must compute the same facts again.
      if (Build == 1)
        FAM.getResult<HIRRegionIdentificationAnalysis>(F).getScopedSE().getUnscopedSE()
            .forgetAllLoops();
      auto HIR = std::make_unique<HIRFramework>(
          F, FAM.getResult<DominatorTreeAnalysis>(F), FAM.getResult<PostDominatorTreeAnalysis>(F),
          FAM.getResult<LoopAnalysis>(F), FAM.getResult<AAManager>(F),
          FAM.getResult<HIRRegionIdentificationAnalysis>(F),
          FAM.getResult<HIRSCCFormationAnalysis>(F), HIRFrameworkAnalysisProvider());
      std::string Errors;
      raw_string_ostream EOS(Errors);
      EXPECT_TRUE(HIRVerifier::verifyAll(*HIR, EOS)) << Errors;
      raw_string_ostream POS(Printed[Build]);
      HIRPrinter Printer(HIR->getHIRCreation(), HIR->getHIRLoopFormation());
      for (HLRegion *Reg : HIR->getRegions())
        Printer.printRegion(POS, Reg);
      raw_string_ostream DOS(Dumps[Build]);
      for (HLRegion *Reg : HIR->getRegions())
        HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                               [&](HLNode *N) {
                                 if (auto *D = dyn_cast<HLDDNode>(N))
                                   for (RegDDRef *R : D->ddrefs()) {
                                     ++Refs;
                                     // Writes the node number, symbase and number of dimensions of
                                     // each operand. An empty slot is written as 0:0 instead of
                                     // being skipped, so an operand that moved to another position
                                     // changes the dump too.
                                     DOS << N->getNumber() << ":" << (R ? R->getSymbase() : 0)
                                         << ":" << (R ? R->getNumDimensions() : 0) << " ";
                                   }
                                 return true;
                               });
      // The framework is destroyed before the analyses are invalidated, because it was built on
      // results that the manager is about to free.
      HIR.reset();
      if (Build == 1) {
        FAM.invalidate(F, PreservedAnalyses::none());
        FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
      }
    }
    EXPECT_EQ(Printed[0], Printed[1]);
    EXPECT_EQ(Dumps[0], Dumps[1]);
    // The third build starts from new analyses and is held to the same references; its printed
    // text is not compared.
    EXPECT_EQ(Dumps[0], Dumps[2]);
    std::string After;
    raw_string_ostream AOS(After);
    F.print(AOS);
    EXPECT_EQ(Before, After) << "building HIR leaves the IR as it was";
  }
  // The counter sums over the three builds and includes empty slots. It merely guards against a
  // kernel file that yields so little that the comparisons above would prove nothing.
  EXPECT_GT(Refs, 100u);
}

const char *PragmaIR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @llvm.experimental.noalias.scope.decl(metadata)
define void @prag(ptr %a, ptr %b, i32 %f, i32 %g, i32 %lv) {
entry:
  br label %pre
pre:
  %o = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.DISTRIBUTE_POINT"() ]
  %t = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.BLOCK_LOOP"(), "QUAL.PRAGMA.LEVEL"(i32 2), "QUAL.PRAGMA.FACTOR"(i32 %f), "QUAL.PRAGMA.LEVEL"(i32 %lv), "QUAL.PRAGMA.FACTOR"(i32 %g) ]
  %q = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.PREFETCH_LOOP"(), "QUAL.PRAGMA.VAR"(ptr %b), "QUAL.PRAGMA.HINT"(i32 3), "QUAL.PRAGMA.ENABLE"(i32 0), "QUAL.PRAGMA.DISTANCE"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  call void @llvm.experimental.noalias.scope.decl(metadata !2)
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %e = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.BLOCK_LOOP"(), "QUAL.PRAGMA.FACTOR"(i32 %f) ]
  %e2 = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.PREFETCH_LOOP"(), "QUAL.PRAGMA.VAR"(ptr %b), "QUAL.PRAGMA.ENABLE"(i32 1), "QUAL.PRAGMA.DISTANCE"(i32 8) ]
  %i.next = add nuw nsw i64 %i, 1
  %d = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.DISTRIBUTE_POINT"() ]
  call void @llvm.directive.region.exit(token %d) [ "DIR.PRAGMA.END.DISTRIBUTE_POINT"() ]
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %post, label %loop
post:
  call void @llvm.directive.region.exit(token %q) [ "DIR.PRAGMA.END.PREFETCH_LOOP"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.PRAGMA.END.BLOCK_LOOP"() ]
  br label %exit
exit:
  ret void
}
!0 = distinct !{!0}
!1 = distinct !{!1, !0}
!2 = !{!1}
)";

// Pragma directives move onto the loops they govern and vanish; noalias
// scope declarations move onto their innermost loop.
TEST(HIRParserPragmas, DirectivesMoveOntoLoops) {
  Parsed P(PragmaIR, "prag");
  ASSERT_TRUE(P.ok());
  std::vector<HLLoop *> Loops = P.loops();
  ASSERT_EQ(Loops.size(), 1u);
  HLLoop *L = Loops[0];
  const BlockingPragmaInfo *B = L->getBlockingPragmaInfo();
  ASSERT_NE(B, nullptr);
  // The two pairs come from the directive %t in front of the loop. The directive %e at the end of
  // the body has a factor as well, but it adds no third pair.
  ASSERT_EQ(B->LevelsAndFactors.size(), 2u);
  EXPECT_EQ(B->LevelsAndFactors[0].first, 2);
  EXPECT_EQ(P.text(B->LevelsAndFactors[0].second), "%f");
  EXPECT_EQ(B->LevelsAndFactors[1].first, 2) << "a non-constant level leaves the level";
  EXPECT_EQ(P.text(B->LevelsAndFactors[1].second), "%g");

  // %q stands before the loop and is taken over. %e2 in the body names the same variable with a
  // distance of 8 and leaves no second entry.
  ASSERT_EQ(L->getPrefetchingPragmaInfo().size(), 1u);
  const PrefetchingPragmaInfo &PF = L->getPrefetchingPragmaInfo()[0];
  EXPECT_EQ(PF.Hint, 3);
  // The directive asks for a distance of 8 but also says ENABLE 0; the disabled state is stored as
  // distance 0, so a reader of the loop needs no separate flag.
  EXPECT_EQ(PF.Distance, 0) << "disabled";
  EXPECT_EQ(P.text(PF.Var), "%b[0]");

  ASSERT_EQ(L->getNoAliasScopeDecls().size(), 1u);
  // The point %d is the last thing in the loop body, with no statement behind it to mark. It is
  // recorded on the loop and on its first child. The point %o lies before the loop and has no loop
  // around it.
  EXPECT_TRUE(L->hasDistributePoint());
  auto *First = dyn_cast<HLDDNode>(L->getFirstChild());
  ASSERT_NE(First, nullptr);
  EXPECT_TRUE(First->isDistributePoint()) << "the last statement marks the first child";
  EXPECT_FALSE(L->isDistributePoint()) << "a point outside every loop marks nothing";

  // No directive call and no declaration is left.
  unsigned Decls = 0;
  for (HLNode *N : P.nodes())
    if (auto *H = dyn_cast<HLInst>(N)) {
      auto *Call = dyn_cast<CallInst>(H->getLLVMInstruction());
      EXPECT_FALSE(Call && Call->getNumOperandBundles()) << N->getNumber();
      if (Call && Call->getIntrinsicID() == Intrinsic::experimental_noalias_scope_decl)
        ++Decls;
    }
  EXPECT_EQ(Decls, 0u);
  EXPECT_TRUE(HIRVerifier::verifyAll(P.hir(), errs()));
}

// A noalias scope declaration between two loops of one span, outside
// every loop, stays a call; neither loop takes it.
TEST(HIRParserPragmas, NoAliasDeclarationOutsideLoopsStaysACall) {
  Parsed P(R"(declare void @llvm.experimental.noalias.scope.decl(metadata)
define void @between(ptr %a, ptr %b, i64 %n) {
entry:
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %n
  br i1 %c0, label %loop0, label %gap
gap:
  call void @llvm.experimental.noalias.scope.decl(metadata !2)
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %gap ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %b, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %n
  br i1 %c1, label %loop1, label %exit
exit:
  ret void
}
!0 = distinct !{!0}
!1 = distinct !{!1, !0}
!2 = !{!1}
)",
           "between");
  ASSERT_TRUE(P.ok());
  std::vector<HLLoop *> Loops = P.loops();
  // Both loops must lie in one region for the test to mean anything, since the declaration in %gap
  // is part of the HIR only when a region covers the block between them.
  ASSERT_EQ(Loops.size(), 2u) << "one region spans both loops";
  for (HLLoop *L : Loops)
    EXPECT_TRUE(L->getNoAliasScopeDecls().empty());
  unsigned Decls = 0;
  for (HLNode *N : P.nodes())
    if (auto *H = dyn_cast<HLInst>(N)) {
      auto *Call = dyn_cast<CallInst>(H->getLLVMInstruction());
      if (Call && Call->getIntrinsicID() == Intrinsic::experimental_noalias_scope_decl) {
        ++Decls;
        // The call is kept in its place between the loops, so it has no parent loop, and with none
        // there is no loop on which the scope list could be recorded.
        EXPECT_EQ(H->getParentLoop(), nullptr);
      }
    }
  EXPECT_EQ(Decls, 1u);
  EXPECT_TRUE(HIRVerifier::verifyAll(P.hir(), errs()));
}

const char *DebugIR = R"(
define void @dbg(ptr %a, i64 %x) !dbg !4 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %v = load i64, ptr %a, !dbg !9
    #dbg_value(i64 %v, !8, !DIExpression(), !9)
    #dbg_value(i64 %x, !8, !DIExpression(), !9)
    #dbg_value(i64 7, !8, !DIExpression(), !9)
    #dbg_value(!DIArgList(i64 %v, i64 %x), !8, !DIExpression(DW_OP_LLVM_arg, 0, DW_OP_LLVM_arg, 1, DW_OP_plus, DW_OP_stack_value), !9)
  store i64 %v, ptr %a, !dbg !9
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, producer: "t", isOptimized: true, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "t.c", directory: "/")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "dbg", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition | DISPFlagOptimized)
!5 = !DISubroutineType(types: !6)
!6 = !{null}
!7 = !DIBasicType(name: "long", size: 64, encoding: DW_ATE_signed)
!8 = !DILocalVariable(name: "v", scope: !4, file: !1, line: 2, type: !7)
!9 = !DILocation(line: 2, scope: !4)
)";

// Debug records are collected per symbase for single instruction
// locations only, and not at all with the option off.
TEST(HIRParserPragmas, DebugRecordsPerSymbase) {
  for (bool Collect : {true, false}) {
    SCOPED_TRACE(Collect);
    // The option is read while the HIR is built, so it is set before Parsed is constructed. It
    // goes back to true directly afterwards, ahead of the assertions that could leave the test
    // early.
    auto *Opt = static_cast<cl::opt<bool> *>(
        cl::getRegisteredOptions().lookup("hir-parser-remove-dbg-intrin"));
    ASSERT_NE(Opt, nullptr);
    Opt->setValue(Collect);
    Parsed P(DebugIR, "dbg");
    Opt->setValue(true);
    ASSERT_TRUE(P.ok());
    const HLRegion::DebugRecordMap &Records = P.hir().getRegions().front()->getDebugRecords();
    if (!Collect) {
      EXPECT_TRUE(Records.empty());
      continue;
    }
    // The loop has four records: one on %v, one on the argument %x, one on the constant 7 and one
    // on a list of two values. Only the first describes a variable by a single instruction, so the
    // map ends up with one symbase holding one record.
    ASSERT_EQ(Records.size(), 1u);
    const unsigned Sym = P.hir().getHIRScalarSymbaseAssignment()->getScalarSymbase(
        P.inst("v")->getLLVMInstruction(), P.hir().getRegions().front()->getIRRegion());
    ASSERT_EQ(Records.count(Sym), 1u);
    EXPECT_EQ(Records.find(Sym)->second.size(), 1u);
  }
}

// Casts of a narrow IV stay one outer extension; a recurrence used after
// its loop is its value there; a value above the size limit is one blob.
TEST(HIRParserExpressions, CastsScopesAndSizeLimit) {
  Parsed P(R"(
define void @cs(ptr %a, i64 %x, i64 %n) {
entry:
  br label %l1
l1:
  %i = phi i32 [ 0, %entry ], [ %i.next, %l1 ]
  %j = phi i64 [ %x, %entry ], [ %j.next, %l1 ]
  %i.next = add nuw nsw i32 %i, 1
  %e = zext i32 %i.next to i64
  %pe = getelementptr inbounds i64, ptr %a, i64 1
  store i64 %e, ptr %pe
  %j.next = add i64 %j, %n
  %c1 = icmp eq i32 %i.next, 100
  br i1 %c1, label %mid, label %l1
mid:
  br label %l2
l2:
  %k = phi i64 [ 0, %mid ], [ %k.next, %l2 ]
  %pj = getelementptr inbounds i64, ptr %a, i64 2
  store i64 %j.next, ptr %pj
  %sq = mul i64 %x, %n
  %sq2 = mul i64 %sq, %k
  %sq3 = add i64 %sq2, %n
  %ps = getelementptr inbounds i64, ptr %a, i64 3
  store i64 %sq3, ptr %ps
  %k.next = add nuw nsw i64 %k, 1
  %c2 = icmp eq i64 %k.next, 10
  br i1 %c2, label %exit, label %l2
exit:
  ret void
}
)",
           "cs");
  ASSERT_TRUE(P.ok());
  // %i.next is i + 1 in 32 bits and is then zero-extended. The addition stays inside the cast, so
  // the expression is computed in i32 and widened once, instead of being rewritten as a 64-bit
  // sum.
  const CanonExpr *E = P.storeTo("pe")->getRvalDDRef()->getSingleCanonExpr();
  EXPECT_EQ(P.text(E), "i1 + 1 [i32->i64]");
  EXPECT_FALSE(E->isSExtFlag());
  // Live out of its loop, the recurrence is its own temp there.
  EXPECT_EQ(P.text(P.storeTo("pj")->getRvalDDRef()), "%j.next");
  // The second loop is a top-level loop of its own, so its induction variable is i1 again. The
  // product %x * %n does not change in the loop and becomes the blob coefficient of i1, with %n
  // left as a separate term.
  EXPECT_EQ(P.text(P.storeTo("ps")->getRvalDDRef()), "((%x * %n))*i1 + %n");

  auto *Opt = static_cast<cl::opt<unsigned> *>(
      cl::getRegisteredOptions().lookup("hir-parser-max-scev-expr-size"));
  ASSERT_NE(Opt, nullptr);
  // The sum of %x and %n is too large for a limit of 2, so it is not taken apart and the
  // instruction's own temp is used in its place. That in turn makes the instruction necessary.
  Opt->setValue(2);
  Parsed Small(R"(
define void @cs(ptr %a, i64 %x, i64 %n) {
entry:
  br label %l
l:
  %k = phi i64 [ 0, %entry ], [ %k.next, %l ]
  %s = add i64 %x, %n
  store i64 %s, ptr %a
  %k.next = add nuw nsw i64 %k, 1
  %c = icmp eq i64 %k.next, 10
  br i1 %c, label %exit, label %l
exit:
  ret void
}
)",
               "cs");
  // Put back by hand before the assertions, because a failed one returns from the test and would
  // leave the small limit in force for later tests.
  Opt->setValue(80);
  ASSERT_TRUE(Small.ok());
  EXPECT_EQ(Small.text(Small.storeTo("a")->getRvalDDRef()), "%s");
  EXPECT_NE(Small.inst("s"), nullptr) << "the blob's instruction is kept";
}

// A loop bound at the end of a 100,000-instruction chain, parsed on a
// 512 KB stack: the searches of the blob processor use their own stacks.
/// Runs `Body` on a thread with a 512 KB stack.
template <typename Fn> void onSmallStack(Fn &Body) {
  // Calls Body through a pointer to the caller's object and waits for the thread to end. Body may
  // therefore capture the caller's local variables by reference. The results are best checked
  // after the return, as the callers do.
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  pthread_attr_setstacksize(&Attr, 512 * 1024);
  pthread_t Thread;
  // The lambda captures nothing, so it converts to the plain function pointer that pthread_create
  // takes. The callable travels through the void argument and is cast back to its type here.
  auto Run = [](void *Arg) -> void * {
    (*static_cast<Fn *>(Arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&Thread, &Attr, Run, &Body), 0);
  // The join has to come before this function returns: the thread writes into variables on the
  // caller's stack, and the caller reads them right after.
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attr);
}

/// A 100,000-long chain of `Op` over %y, from `Start`, named %c0 ... %c99999;
/// with `OddOp`, every other link is that operator.
std::string operandChain(StringRef Op, StringRef Start, StringRef OddOp = "") {
  // The callers use the name %c99999 for the last link, so this number and their IR must change
  // together. The function that receives the text must also define %y and whatever Start names.
  const unsigned N = 100000;
  std::string IR;
  for (unsigned K = 0; K < N; ++K) {
    IR += "  %c";
    IR += std::to_string(K);
    IR += " = ";
    // Link 0 has the operator Op. With "mul" and "add" and the start %x the text begins %c0 = mul
    // %x, %y and then %c1 = add %c0, %y, so sums and products alternate and cannot be flattened
    // into one another.
    IR += (K % 2 && !OddOp.empty()) ? OddOp : Op;
    IR += " i64 ";
    if (K == 0) {
      IR += Start;
    } else {
      IR += "%c";
      IR += std::to_string(K - 1);
    }
    IR += ", %y\n";
  }
  return IR;
}
// One function for each awkward address shape, all in one module, from which Parsed builds the
// function that is asked for. The layout string makes pointers of address space 3, and with them
// their indices, 32 bits wide; those of address space 4 have 64 bits.
const char *BadShapesIR = R"(target datalayout = "e-m:e-p3:32:32-p4:64:64-i64:64-n8:16:32:64-S128"
%Empty = type {}
%Holder = type { %Empty, i32 }
define void @as1(ptr addrspace(1) %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds [8 x float], ptr addrspace(1) %a, i64 %i, i64 3
  store float 1.0, ptr addrspace(1) %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 64
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @as3(ptr addrspace(3) %a) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds [16 x float], ptr addrspace(3) %a, i32 %i, i32 %i
  store float 1.0, ptr addrspace(3) %p
  %i.next = add nuw nsw i32 %i, 1
  %done = icmp eq i32 %i.next, 16
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @as4(ptr addrspace(4) %a, ptr %out) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr addrspace(4) %a, i64 %i
  %v = load i32, ptr addrspace(4) %p
  %q = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %v, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 64
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @zerolen(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds [0 x i32], ptr %a, i64 0, i64 %i
  store i32 1, ptr %p
  %e = getelementptr inbounds %Holder, ptr %a, i64 %i, i32 1
  store i32 2, ptr %e
  %z = getelementptr inbounds %Holder, ptr %a, i64 %i, i32 0
  store i8 3, ptr %z
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 64
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @vecptr(<2 x ptr> %vp) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %ins = insertelement <2 x i64> zeroinitializer, i64 %i, i32 0
  %vg = getelementptr inbounds i32, <2 x ptr> %vp, <2 x i64> %ins
  %p = extractelement <2 x ptr> %vg, i32 0
  store i32 1, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 64
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @negative(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 1, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds [8 x float], ptr %a, i64 %i, i64 -1
  store float 1.0, ptr %p
  %q = getelementptr inbounds [8 x float], ptr %a, i64 %i, i64 0
  store float 2.0, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 64
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @huge(ptr %a, ptr %b) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds [2305843009213693951 x i16], ptr %a, i64 %i, i64 5
  store i16 1, ptr %p
  %q = getelementptr inbounds [4611686018427387903 x i8], ptr %b, i64 0, i64 7
  store i8 1, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 2
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @phistep(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %w = phi ptr [ %a, %entry ], [ %w.next, %loop ]
  store i64 1, ptr %w
  %w.next = getelementptr inbounds i8, ptr %w, i64 4611686018427387904
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 2
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";

// Address shapes at the edges: other address spaces with their index
// widths, empty, zero-length and huge types, vector GEPs, negative
// constant indices and a walk whose step wraps a denominator. Each gives a
// simpler reference or none, verifies, and keeps references apart only
// where they cannot alias.
TEST(HIRParserHostile, BadAddressShapesGiveSimplerReferences) {
  // Without this the cost limits could keep a loop out of the regions, and a test on its address
  // shapes would pass without having seen a single reference.
  BoolOptionScope NoThrottle("hir-cost-model-throttling", false);
  for (const char *Fn :
       {"as1", "as3", "as4", "zerolen", "vecptr", "negative", "huge", "phistep"}) {
    SCOPED_TRACE(Fn);
    Parsed P(BadShapesIR, Fn);
    ASSERT_TRUE(P.ok());
    // A vector of pointers keeps its loop out of every region.
    EXPECT_EQ(P.loops().size(), StringRef(Fn) == "vecptr" ? 0u : 1u);
    std::string Errors;
    raw_string_ostream ES(Errors);
    EXPECT_TRUE(HIRVerifier::verifyAll(P.hir(), ES)) << Errors;
    for (HLNode *N : P.nodes())
      if (auto *D = dyn_cast<HLDDNode>(N))
        for (RegDDRef *R : D->ddrefs())
          if (R && R->isMemRef()) {
            // Whatever the shape, a memory reference that exists must belong to an alias group and
            // have an index in each of its dimensions. Symbase 0 would leave it without a group,
            // so no dependence could be looked up for it.
            EXPECT_NE(R->getSymbase(), 0u);
            for (unsigned K = 1; K <= R->getNumDimensions(); ++K)
              EXPECT_NE(R->getDimensionIndex(K), nullptr);
          }
  }
  {
    // The local address space indexes in 32 bits.
    Parsed P(BadShapesIR, "as3");
    ASSERT_TRUE(P.ok());
    const RegDDRef *R = P.storeTo("p")->getLvalDDRef();
    ASSERT_EQ(R->getNumDimensions(), 2u);
    // The width of the subscript follows the index width of the address space, not the 64 bits
    // used for the other address spaces in this module.
    EXPECT_TRUE(R->getDimensionIndex(1)->getSrcType()->isIntegerTy(32));
    EXPECT_EQ(P.text(R), "%a[i1][i1]");
  }
  {
    // a[i][-1] and a[i][0] overlap a[i-1][7]..: one symbase.
    Parsed P(BadShapesIR, "negative");
    ASSERT_TRUE(P.ok());
    // The subscript -1 names the float just before a[i][0], which is a[i-1][7]. It lies in the row
    // before, and the two stores may touch neighbouring rows from different iterations, so they
    // cannot be given separate groups.
    EXPECT_EQ(P.storeTo("p")->getLvalDDRef()->getSymbase(),
              P.storeTo("q")->getLvalDDRef()->getSymbase());
  }
}


TEST(HIRParserHostile, LongOperandChainOnASmallStack) {
  // The loop bound hangs below the chain: an `add` chain is one expression
  // and gives a counted loop; a chain of operators the stock analysis holds
  // opaque would make its count recurse once per link, so the loop is
  // left out of every region, before or inside the loop alike.
  struct Case {
    const char *Name;
    const char *Op;
    bool InLoop;
    unsigned Loops;
    const char *Upper;
  } Cases[] = {
      {"add chain before the loop", "add", false, 1, "%m + -1"},
      {"or chain before the loop", "or", false, 0, ""},
      {"xor chain before the loop", "xor", false, 0, ""},
      {"or chain of the IV in the loop", "or", true, 0, ""},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string IR = "define void @deep(ptr %a, i64 %x, i64 %y, i64 %n) {\nentry:\n";
    if (!C.InLoop) {
      IR += operandChain(C.Op, "%x");
      // Setting the lowest bit makes %m at least 1. The count of a loop tested at the bottom is
      // the larger of 1 and %m, which is then just %m, and the upper bound reads %m + -1 with no
      // maximum in it.
      IR += "  %m = or i64 %c99999, 1\n";
    }
    IR += "  br label %loop\nloop:\n  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]\n";
    // Here the chain hangs on the induction variable and is computed in each iteration, so it is
    // placed after the phi. A phi has to come first in its block.
    if (C.InLoop) {
      IR += operandChain(C.Op, "%i");
      IR += "  %m = and i64 %c99999, %n\n";
    }
    IR += R"(  store i64 %i, ptr %a
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp ult i64 %i.next, %m
  br i1 %done, label %loop, label %exit
exit:
  ret void
}
)";
    bool Built = false;
    // Starts at a number that no row expects, so a body that returned early because the IR was not
    // accepted is not mistaken for one that found no loops.
    unsigned Loops = ~0u;
    std::string Upper;
    auto Body = [&] {
      Parsed P(IR, "deep");
      if (!P.ok())
        return;
      Loops = P.loops().size();
      if (Loops == 1)
        Upper = P.text(P.loops()[0]->getUpperDDRef());
      std::string Errors;
      raw_string_ostream ES(Errors);
      Built = HIRVerifier::verifyAll(P.hir(), ES);
    };
    // Everything that recurses, from reading the IR to verifying the HIR, happens inside Body on
    // the small stack. Only the comparisons below run on the main thread.
    onSmallStack(Body);
    EXPECT_TRUE(Built);
    EXPECT_EQ(Loops, C.Loops);
    EXPECT_EQ(Upper, C.Upper);
  }
}

// Deep chains elsewhere than below an opaque exit test, each on a 512 KB
// stack: an exit test over nested expressions (a multiply-add chain the
// stock analysis cannot flatten), a recurrence starting at an opaque chain
// whose value after its loop is asked, and an add chain over a live-out
// copy, which the façade rebuilds from its operands. None may recurse once
// per link: the loop is left out, the value stays a blob, or the chain
// folds into one expression.
TEST(HIRParserHostile, DeepChainsOutsideExitTestsOnASmallStack) {
  // The chains are far above the instruction limits of regions.
  BoolOptionScope NoThrottle("hir-cost-model-throttling", false);
  const std::string Alternating = "define void @deep(ptr %a, i64 %x, i64 %y, i64 %n) {\nentry:\n" +
                                  operandChain("mul", "%x", "add") + R"(  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  store i64 %i, ptr %a
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp ult i64 %i.next, %c99999
  br i1 %done, label %loop, label %exit
exit:
  ret void
}
)";
  const std::string Start = "define void @deep(ptr %a, i64 %x, i64 %y, i64 %n) {\nentry:\n" +
                            operandChain("or", "%x") + R"(  br label %outer
outer:
  %o = phi i64 [ 0, %entry ], [ %o.next, %olatch ]
  br label %loop
loop:
  %i = phi i64 [ 0, %outer ], [ %i.next, %loop ]
  %j = phi i64 [ %c99999, %outer ], [ %j.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %j, ptr %p
  %j.next = add i64 %j, 3
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp ult i64 %i.next, 100
  br i1 %done, label %loop, label %olatch
olatch:
  %r = phi i64 [ %j.next, %loop ]
  %q = getelementptr inbounds i64, ptr %a, i64 %o
  store i64 %r, ptr %q
  %o.next = add nuw nsw i64 %o, 1
  %od = icmp ult i64 %o.next, %n
  br i1 %od, label %outer, label %exit
exit:
  ret void
}
)";
  // %r copies the value of %s.next out of the inner loop, and the chain then adds %y to it 100,000
  // times. The links fold into a single term, which is why the expected text is 100000*%y plus the
  // temp, with no trace of the links in between.
  const std::string OverCopy = R"(define void @deep(ptr %a, i64 %y, i64 %n) {
entry:
  br label %outer
outer:
  %o = phi i64 [ 0, %entry ], [ %o.next, %olatch ]
  br label %loop
loop:
  %i = phi i64 [ 0, %outer ], [ %i.next, %loop ]
  %s = phi i64 [ 0, %outer ], [ %s.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %s.next = xor i64 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp ult i64 %i.next, 100
  br i1 %done, label %loop, label %olatch
olatch:
  %r = phi i64 [ %s.next, %loop ]
)" + operandChain("add", "%r") + R"(  %q = getelementptr inbounds i64, ptr %a, i64 %o
  store i64 %c99999, ptr %q
  %o.next = add nuw nsw i64 %o, 1
  %od = icmp ult i64 %o.next, %n
  br i1 %od, label %outer, label %exit
exit:
  ret void
}
)";
  // The first row has no loop in a region and therefore no store to look up. In the second, the
  // value stored after the inner loop is not written out as a sum over the opaque start; it stays
  // the temp %j.next.
  struct Case {
    const char *Name;
    const std::string &IR;
    unsigned Loops;
    const char *StoreTo;
    const char *Stored;
  } Cases[] = {
      {"multiply-add chain as the bound", Alternating, 0, "", ""},
      {"recurrence from an or chain, used after its loop", Start, 2, "q", "%j.next"},
      {"add chain over a live-out copy", OverCopy, 2, "q", "100000*%y + %s"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    bool Built = false;
    unsigned Loops = ~0u;
    std::string Stored;
    auto Body = [&] {
      Parsed P(C.IR, "deep");
      if (!P.ok())
        return;
      Loops = P.loops().size();
      // An empty name marks a row without a region, where storeTo would have nothing to find. If a
      // named store is missing, Stored stays empty and the comparison after the thread has ended
      // reports it.
      if (*C.StoreTo)
        if (HLInst *S = P.storeTo(C.StoreTo))
          Stored = P.text(S->getRvalDDRef());
      std::string Errors;
      raw_string_ostream ES(Errors);
      Built = HIRVerifier::verifyAll(P.hir(), ES);
    };
    onSmallStack(Body);
    EXPECT_TRUE(Built);
    EXPECT_EQ(Loops, C.Loops);
    EXPECT_EQ(Stored, C.Stored);
  }
}

} // namespace

// Chains of address computations merge level by level into one reference
// over the first pointer that cannot be merged.
TEST(HIRParserMemRefs, ChainsOfAddressComputationsMerge) {
  Parsed P(R"(
@big = global [100 x [100 x float]] zeroinitializer
define void @c(ptr %base, ptr %b2, ptr %b3, i64 %n, i64 %m) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %w = phi i32 [ 0, %entry ], [ %w.next, %loop ]
  %p = getelementptr inbounds [10 x float], ptr %base, i64 %i, i64 %n
  %q = getelementptr inbounds float, ptr %p, i64 %i
  store float 1.0, ptr %q
  %s = sext i32 %w to i64
  %p2 = getelementptr inbounds [10 x float], ptr %b2, i64 %i, i64 %n
  %q2 = getelementptr inbounds float, ptr %p2, i64 %s
  store float 2.0, ptr %q2
  %g = getelementptr inbounds [100 x float], ptr @big, i64 %i, i64 %n
  store float 3.0, ptr %g
  %p3 = getelementptr inbounds [10 x float], ptr %b3, i64 %i, i64 %n
  %c10 = getelementptr inbounds float, ptr %p3, i64 10
  store float 4.0, ptr %c10
  %c9 = getelementptr inbounds float, ptr %p3, i64 9
  store float 5.0, ptr %c9
  %cm = getelementptr inbounds float, ptr %p3, i64 -1
  store float 6.0, ptr %cm
  %w.next = add i32 %w, 3
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %m
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)",
           "c");
  ASSERT_TRUE(P.ok());
  // q = p[j] over float, p = base[i][k] over [10 x float]: (i; j + k).
  RegDDRef *Q = P.storeTo("q")->getLvalDDRef();
  // %p steps over rows of 10 floats with %i and into the row with %n; %q adds %i floats. Both
  // inner indices count floats, so they add up in dimension 1, while the row index keeps its
  // stride of 10 * 4 = 40 bytes.
  EXPECT_EQ(P.text(Q), "%base[i1][i1 + %n]");
  ASSERT_EQ(Q->getNumDimensions(), 2u);
  EXPECT_EQ(strideOf(Q, 2), 40);
  EXPECT_EQ(strideOf(Q, 1), 4);
  EXPECT_TRUE(Q->getBasePtrElementType()->isArrayTy());

  // An index that is a sign extension of a recurrence stops the merge.
  RegDDRef *Q2 = P.storeTo("q2")->getLvalDDRef();
  // %w.next adds 3 with no promise against wrapping, so the sign extension cannot be moved into
  // the recurrence. The reference then starts at %p2 with the extended value as its one subscript,
  // and the dimensions of %p2 are not taken over.
  EXPECT_EQ(P.text(Q2->getBaseCE()), "%p2");
  EXPECT_EQ(Q2->getNumDimensions(), 1u);

  // The global's full shape through a zero-index address computation.
  RegDDRef *G = P.storeTo("g")->getLvalDDRef();
  // The address is computed over rows of 100 floats directly from @big. A leading 0 is added for
  // the global as a whole, so the strides are 100 * 100 * 4 = 40000, then 400, then 4.
  EXPECT_EQ(P.text(G), "@big[0][i1][%n]");
  ASSERT_EQ(G->getNumDimensions(), 3u);
  EXPECT_EQ(strideOf(G, 3), 40000);
  EXPECT_EQ(strideOf(G, 2), 400);
  EXPECT_EQ(strideOf(G, 1), 4);

  // A constant subscript against 10 elements derived from strides.
  EXPECT_EQ(P.text(P.storeTo("c10")->getLvalDDRef()), "%p3[10]");
  EXPECT_EQ(P.text(P.storeTo("c9")->getLvalDDRef()), "%b3[i1][%n + 9]");
  EXPECT_EQ(P.text(P.storeTo("cm")->getLvalDDRef()), "%b3[i1][%n + -1]");

  // Each reference is built from the pointer it was given.
  auto &Pointers = P.hir().getHIRParser()->getMemRefPointers();
  // The base of the merged reference is %base, but the table still holds %q, the pointer the store
  // really uses. An alias query has to ask about that pointer and not about the base.
  EXPECT_EQ(Pointers.lookup(Q)->getName(), "q");
}

// The zero-index form over an object's type and the largest array
// dimension reachable from a pointer.
TEST(HIRParserMemRefs, ZeroIndexFormsAndMaximumDimension) {
  Parsed P(R"(
%E = type { {}, {} }
%T = type { i32, [1 x double] }
%U = type { [1 x double], i32 }
@e = global %E zeroinitializer
@s = global { [4 x i32], i32 } zeroinitializer
define void @z(ptr %t, ptr %u, ptr %a, i1 %c, i64 %n) {
entry:
  %tail = getelementptr inbounds %T, ptr %t, i64 0, i32 1, i64 %n
  %head = getelementptr inbounds %U, ptr %u, i64 0, i32 0, i64 %n
  %a7 = getelementptr inbounds [7 x i32], ptr %a, i64 0, i64 %n
  %a9 = getelementptr inbounds [9 x i32], ptr %a, i64 0, i64 %n
  %step = getelementptr inbounds i32, ptr %a9, i64 1
  br i1 %c, label %l, label %r
l:
  br label %exit
r:
  br label %exit
exit:
  %m = phi ptr [ %a7, %l ], [ %step, %r ]
  ret void
}
)",
           "z");
  ASSERT_TRUE(P.ok());
  HIRParser &Parser = *P.hir().getHIRParser();
  LLVMContext &Ctx = P.fn().getContext();
  Module &M = *P.fn().getParent();
  Type *I32 = Type::getInt32Ty(Ctx);
  // An empty structure stops the descent.
  const Value *E = M.getNamedGlobal("e");
  // The first member of %E is itself an empty structure, so the descent meets no element of type
  // i32 and the caller gets its own pointer back. A caller must therefore be prepared for a result
  // that is no address computation.
  EXPECT_EQ(Parser.getZeroIndexGEPOrOrigPtr(E, I32), E);
  // A structure led by an array of i32: (0, 0, 0) down to the element.
  const Value *S = M.getNamedGlobal("s");
  auto *Z = dyn_cast<GetElementPtrInst>(Parser.getZeroIndexGEPOrOrigPtr(S, I32));
  ASSERT_NE(Z, nullptr);
  EXPECT_TRUE(Z->isInBounds());
  EXPECT_EQ(Z->getParent(), nullptr) << "never inserted";
  // One index steps through the pointer, one selects the first field and one the first element of
  // the array in it, at which point the type asked for is reached.
  EXPECT_EQ(Z->getNumIndices(), 3u);
  // A second request gives the very same object, so the instruction is shared between callers.
  // Changing or deleting it would affect everyone else who asked for this object and type.
  EXPECT_EQ(Parser.getZeroIndexGEPOrOrigPtr(S, I32), Z) << "built once per object and type";
  // A pointer is not found anywhere inside the structure, so this request too ends with the
  // original pointer.
  EXPECT_EQ(Parser.getZeroIndexGEPOrOrigPtr(S, S->getType()), S);

  // From here on the name Value means this lambda and hides the LLVM class, which is why the
  // return type is written with its namespace.
  auto Value = [&](StringRef Name) -> const llvm::Value * {
    for (Instruction &I : instructions(P.fn()))
      if (I.getName() == Name)
        return &I;
    return nullptr;
  };
  // A one-element array at the end of a structure may stand for an array of open length, so "tail"
  // gives 0 unless the caller asks to count it; the same array at the front of %U gives its 1. The
  // phi %m can point into arrays of 7 and 9 elements and gives the larger. %step is looked through
  // to the array of 9 it came from.
  struct Row {
    const char *Ptr;
    bool CountUnitTail;
    uint64_t Expected;
  } Rows[] = {
      {"tail", false, 0}, {"tail", true, 1}, {"head", false, 1},
      {"a7", false, 7},   {"m", false, 9},   {"step", false, 9},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Ptr);
    ASSERT_NE(Value(R.Ptr), nullptr);
    EXPECT_EQ(HIRParser::getPossibleMaxPointerDimensionSize(Value(R.Ptr), R.CountUnitTail),
              R.Expected);
  }

  SmallVector<int64_t, 4> Offsets;
  HIRParser::populateOffsets(cast<User>(Value("tail")), Offsets);
  // There is one entry for each index of the address computation. The field number 1 is recorded
  // as it is; the index over the pointer and the index into the array select no field and are
  // marked -1.
  EXPECT_EQ(Offsets, (SmallVector<int64_t, 4>{-1, 1, -1}));
}

// The subscript calls take, in this order, the rank, the lower bound, the stride in bytes, the
// pointer, the index and the number of elements. Rank 0 is the innermost dimension, so the call of
// rank 1 supplies the pointer to the call of rank 0. The string attributes on the calls carry the
// flags about strides.
const char *PhiRefsIR = R"(
%T = type { i32, float }
%W = type { i16, i16, float }
@st = global %T zeroinitializer
@arr = global [8 x i32] zeroinitializer
declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64) #2
declare ptr @llvm.zemyx.subscript.nonexact.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64) #2
define void @r(ptr %A, ptr %B, ptr %C, ptr %D, i64 %n, i64 %lb, i64 %st) {
entry:
  br label %outer
outer:
  %o = phi i64 [ 0, %entry ], [ %o.next, %outer.latch ]
  %po = phi ptr [ %C, %entry ], [ %po.next, %outer.latch ]
  br label %loop
loop:
  %i = phi i64 [ 0, %outer ], [ %i.next, %loop ]
  %pa = phi ptr [ %A, %outer ], [ %pa.next, %loop ]
  %pb = phi ptr [ %B, %outer ], [ %pb.next, %loop ]
  %pi = phi ptr [ %po, %outer ], [ %pi.next, %loop ]
  %x = load i32, ptr @st
  %y = load i64, ptr @arr
  %f = load float, ptr %pa
  %h = load float, ptr %pb
  %v = load float, ptr %pi
  %s1 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 1, i64 %lb, i64 %st, ptr elementtype(float) %D, i64 %o, i64 7) #0
  %s0 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 1, i64 4, ptr elementtype(float) %s1, i64 %i, i64 0) #0
  store float 1.0, ptr %s0
  %ist = mul i64 %i, 8
  %t1 = call ptr @llvm.zemyx.subscript.nonexact.p0.i64.i64.p0.i64.i64(i8 0, i64 %i, i64 %ist, ptr elementtype(float) %D, i64 %n, i64 0) #1
  store float 2.0, ptr %t1
  %pa.next = getelementptr inbounds float, ptr %pa, i64 1
  %pb.next = getelementptr inbounds %W, ptr %pb, i64 0, i32 1
  %pi.next = getelementptr inbounds float, ptr %pi, i64 1
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 50
  br i1 %done, label %outer.latch, label %loop
outer.latch:
  %po.next = getelementptr inbounds float, ptr %po, i64 100
  %o.next = add nuw nsw i64 %o, 1
  %odone = icmp eq i64 %o.next, 20
  br i1 %odone, label %exit, label %outer
exit:
  ret void
}
attributes #0 = { "stride-may-be-zero" }
attributes #1 = { "stride-reversed" }
attributes #2 = { nounwind willreturn speculatable memory(none) }
)";

// Single-element references over objects, references over pointer phis
// that walk memory, and subscript calls.
TEST(HIRParserMemRefs, PhiBasedAndSubscriptReferences) {
  Parsed P(PhiRefsIR, "r");
  ASSERT_TRUE(P.ok());
  // An i32 of a global structure led by an i32: offsets [0].
  RegDDRef *X = P.inst("x")->getRvalDDRef();
  // The i32 that is loaded is the first field of %T, so the one dimension over the object is
  // followed by the structure offset 0, and the printed text does not show it.
  EXPECT_EQ(P.text(X), "@st[0]");
  EXPECT_EQ(X->getTrailingStructOffsets(1), ArrayRef<unsigned>({0u}));
  // An i64 through an array of i32: no trailing dimension.
  RegDDRef *Y = P.inst("y")->getRvalDDRef();
  EXPECT_EQ(P.text(Y), "@arr[0]");
  // The load is 8 bytes wide and the elements are 4, so an element subscript would not describe
  // the access. The reference stays at the object itself.
  EXPECT_EQ(Y->getNumDimensions(), 1u);

  // A phi stepping one float: index i2, stride 4, base A.
  RegDDRef *F = P.inst("f")->getRvalDDRef();
  EXPECT_EQ(P.text(F), "%A[i2]");
  EXPECT_EQ(strideOf(F, 1), 4);
  EXPECT_TRUE(F->isInBounds());
  // Two bytes over an element of eight: no whole step, the phi itself.
  RegDDRef *H = P.inst("h")->getRvalDDRef();
  EXPECT_EQ(P.text(H), "%pb[0]");
  // The phi moves by the offset of the second field, which is 2 bytes, and %W is 8 bytes long.
  // Since 2 is no multiple of 8, the address is not a subscript of the loop, and the reference
  // uses the phi as its base with a stride of 0.
  EXPECT_EQ(strideOf(H, 1), 0);
  // Nested phis: both steps in the one highest dimension.
  RegDDRef *V = P.inst("v")->getRvalDDRef();
  // %po moves 100 floats for each outer iteration and %pi starts from it and moves one float for
  // each inner iteration. Both steps are multiples of the same element, so they fit into one
  // subscript over %C.
  EXPECT_EQ(P.text(V), "%C[100*i1 + i2]");
  EXPECT_EQ(V->getNumDimensions(), 1u);

  // Subscript calls: rank, lower bound and stride arguments, flags.
  RegDDRef *S = P.storeTo("s0")->getLvalDDRef();
  // The call of rank 1 becomes dimension 2 and the call of rank 0 dimension 1. The count of 7
  // comes from the outer call, which is why it is found as the size of the highest dimension.
  EXPECT_EQ(P.text(S), "%D[i1][i2]");
  ASSERT_EQ(S->getNumDimensions(), 2u);
  EXPECT_EQ(P.text(S->getDimensionLower(2)), "%lb");
  EXPECT_EQ(P.text(S->getDimensionLower(1)), "1");
  EXPECT_EQ(P.text(S->getDimensionStride(2)), "%st");
  EXPECT_EQ(strideOf(S, 1), 4);
  EXPECT_EQ(S->getHighestDimNumElements(), 7u);
  // Both calls carry the attribute, but the inner stride is the constant 4, for which the question
  // does not arise.
  EXPECT_TRUE(S->anyVarDimStrideMayBeZero()) << "the variable stride of rank 1";
  EXPECT_FALSE(S->anyDimStrideReversed());
  EXPECT_TRUE(S->isDimensionExact(1));
  // A loop-varying lower bound and stride are one blob each.
  RegDDRef *T = P.storeTo("t1")->getLvalDDRef();
  ASSERT_EQ(T->getNumDimensions(), 1u);
  EXPECT_TRUE(T->getDimensionLower(1)->isSelfBlob()) << P.text(T->getDimensionLower(1));
  EXPECT_TRUE(T->getDimensionStride(1)->isSelfBlob()) << P.text(T->getDimensionStride(1));
  EXPECT_FALSE(T->anyVarDimStrideMayBeZero());
  EXPECT_TRUE(T->anyDimStrideReversed());
  EXPECT_FALSE(T->isDimensionExact(1)) << "the nonexact form";
}

/// Sets a registered option for the scope of a test.
template <typename T> class OptionScope {
public:
  // Works like BoolOptionScope for options of another value type. T has to be exactly the type
  // with which the option was declared, since the cast is not checked; an enum option needs its
  // enum here.
  OptionScope(StringRef Name, T V)
      : Opt(*static_cast<cl::opt<T> *>(cl::getRegisteredOptions().lookup(Name))),
        Old(Opt.getValue()) {
    Opt.setValue(V);
  }
  ~OptionScope() { Opt.setValue(Old); }

private:
  cl::opt<T> &Opt;
  T Old;
};

/// The distinct symbases of the memory references of every region.
std::set<unsigned> memSymbases(Parsed &P) {
  // Empty operand slots and terminal references are passed over, so the size of the set is the
  // number of alias groups that the memory references of the whole function fall into.
  std::set<unsigned> Out;
  for (HLNode *N : P.nodes())
    if (auto *D = dyn_cast<HLDDNode>(N))
      for (RegDDRef *R : D->ddrefs())
        if (R && R->isMemRef())
          Out.insert(R->getSymbase());
  return Out;
}

// One symbase per alias set: loads of one global share it, distinct local
// arrays do not, a region without memory references draws no number.
TEST(HIRSymbaseAssignment, AliasSetsBecomeSymbases) {
  const char *IR = R"(
@g = global i32 0
define void @sb(ptr %out) {
entry:
  %a = alloca [100 x i32]
  %b = alloca [100 x i32]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %x = load i32, ptr @g
  %y = load i32, ptr @g
  %pa = getelementptr inbounds [100 x i32], ptr %a, i64 0, i64 %i
  %pb = getelementptr inbounds [100 x i32], ptr %b, i64 0, i64 %i
  %s = add i32 %x, %y
  store i32 %s, ptr %pa
  store i32 %s, ptr %pb
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define i64 @nomem(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i64 [ 0, %entry ], [ %s.next, %loop ]
  %s.next = add i64 %s, %i
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret i64 %s.next
}
define void @first(ptr noalias %p, ptr noalias %q) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pp = getelementptr inbounds float, ptr %p, i64 %i
  store float 1.0, ptr %pp
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";
  Parsed P(IR, "sb");
  ASSERT_TRUE(P.ok());
  const unsigned X = P.inst("x")->getRvalDDRef()->getSymbase();
  EXPECT_EQ(P.inst("y")->getRvalDDRef()->getSymbase(), X);
  const unsigned A = P.storeTo("pa")->getLvalDDRef()->getSymbase();
  const unsigned B = P.storeTo("pb")->getLvalDDRef()->getSymbase();
  EXPECT_NE(A, B);
  EXPECT_NE(A, X);
  // Three groups: the global @g, which both loads read, and the two local arrays, which are
  // separate objects and are given separate numbers although they are indexed alike.
  EXPECT_EQ(memSymbases(P).size(), 3u);
  // Memory references are numbered after the temps, so the highest number handed out belongs to
  // one of these three.
  EXPECT_EQ(P.hir().getMaxSymbase(), std::max({A, B, X}));

  // No memory reference: the counter stays where the parser left it.
  unsigned AfterParser;
  {
    // Makes the framework stop after the parser, so getMaxSymbase shows the counter as it stands
    // before memory references are numbered. The option goes back at the end of the block, and the
    // build that follows runs in full.
    OptionScope<HIRFrameworkDebugEnum> Stop("hir-framework-debug", HIRFrameworkDebugEnum::Parser);
    Parsed N(IR, "nomem");
    ASSERT_TRUE(N.ok());
    ASSERT_FALSE(N.loops().empty());
    AfterParser = N.hir().getMaxSymbase();
  }
  Parsed N(IR, "nomem");
  EXPECT_EQ(N.hir().getMaxSymbase(), AfterParser);

  // Memory symbases continue the counter the parser left.
  unsigned Temps;
  {
    OptionScope<HIRFrameworkDebugEnum> Stop("hir-framework-debug", HIRFrameworkDebugEnum::Parser);
    Parsed F(IR, "first");
    ASSERT_TRUE(F.ok());
    Temps = F.hir().getMaxSymbase();
  }
  Parsed F(IR, "first");
  ASSERT_TRUE(F.ok());
  // The function has one memory reference, so it takes the first number after the temps. A gap
  // here would mean that numbers were drawn for groups that do not exist.
  EXPECT_EQ(F.storeTo("pp")->getLvalDDRef()->getSymbase(), Temps + 1);
}

// Past the saturation threshold every reference of a region shares one
// symbase; the threshold is the larger of LLVM's and ours.
TEST(HIRSymbaseAssignment, SaturationMergesAllSets) {
  // Writes N local arrays and, in a single loop, one store into each. Distinct arrays cannot
  // alias, so N is the number of groups to expect as long as no limit is reached.
  auto Make = [](unsigned N) {
    std::string S = "define void @sat() {\nentry:\n";
    for (unsigned K = 0; K < N; ++K)
      S += "  %a" + std::to_string(K) + " = alloca [100 x i32]\n";
    S += "  br label %loop\nloop:\n  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]\n";
    for (unsigned K = 0; K < N; ++K) {
      std::string V = std::to_string(K);
      S += "  %p" + V + " = getelementptr inbounds [100 x i32], ptr %a" + V + ", i64 0, i64 %i\n";
      S += "  store i32 1, ptr %p" + V + "\n";
    }
    S += "  %i.next = add nuw nsw i64 %i, 1\n  %done = icmp eq i64 %i.next, 100\n"
         "  br i1 %done, label %exit, label %loop\nexit:\n  ret void\n}\n";
    return S;
  };
  // The sizes are chosen around the limits. 630 is a little over the limit of 620 and under the
  // raised limit of 700; 200 is over the option value of 100 but under the 250 that LLVM uses.
  const std::string Big = Make(630), Small = Make(200);
  BoolOptionScope NoThrottle("hir-cost-model-throttling", false);
  {
    Parsed P(Big, "sat");
    ASSERT_TRUE(P.ok());
    EXPECT_EQ(memSymbases(P).size(), 1u) << "630 locations are over 620";
  }
  {
    OptionScope<unsigned> T("hir-symbase-assignment-aa-saturation-threshold", 700);
    Parsed P(Big, "sat");
    EXPECT_EQ(memSymbases(P).size(), 630u);
  }
  {
    OptionScope<unsigned> T("hir-symbase-assignment-aa-saturation-threshold", 100);
    Parsed P(Small, "sat");
    EXPECT_EQ(memSymbases(P).size(), 200u) << "LLVM's 250 governs";
    // With the option at 100 the larger value, LLVM's 250, is in force. Read inside the scope of
    // the option, since the result changes once the old value is back.
    EXPECT_EQ(HIRSymbaseAssignment::getSaturationThreshold(), 250u);
  }
}

// !1 is a scope in the domain !0 and !2 is the list holding it. In the first two functions the
// load belongs to the scope and the store is marked as not aliasing it, so the metadata by itself
// would separate the two. The functions differ in whether the scope is declared anew inside the
// loop.
const char *ScopesIR = R"(
declare void @llvm.experimental.noalias.scope.decl(metadata)
declare void @use(ptr)
define void @decl(ptr %x, ptr %y) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  call void @llvm.experimental.noalias.scope.decl(metadata !2)
  %px = getelementptr inbounds i32, ptr %x, i64 %i
  %py = getelementptr inbounds i32, ptr %y, i64 %i
  %v = load i32, ptr %px, !alias.scope !2
  store i32 %v, ptr %py, !noalias !2
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @nodecl(ptr %x, ptr %y, ptr noalias %c) {
entry:
  %a1 = alloca [8 x i32]
  %a2 = alloca [8 x i32]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %k = load i1, ptr %c
  %sel = select i1 %k, ptr %a1, ptr %a2
  store i32 0, ptr %sel
  %px = getelementptr inbounds i32, ptr %x, i64 %i
  %py = getelementptr inbounds i32, ptr %y, i64 %i
  %v = load i32, ptr %px, !alias.scope !2
  store i32 %v, ptr %py, !noalias !2
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @fake() {
entry:
  %arr = alloca [10 x i32]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  call void @use(ptr %arr)
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @fakemid() {
entry:
  %arr = alloca [20 x i32]
  %mid = getelementptr inbounds [20 x i32], ptr %arr, i64 0, i64 5
  %first = getelementptr inbounds [20 x i32], ptr %arr, i64 0, i64 0
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  call void @use(ptr %mid)
  store i32 0, ptr %first
  %i1 = add nuw nsw i64 %i, 1
  %next = getelementptr inbounds [20 x i32], ptr %arr, i64 0, i64 %i1
  call void @use(ptr %next)
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 9
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
!0 = distinct !{!0}
!1 = distinct !{!1, !0}
!2 = !{!1}
)";

// Scopes declared inside a loop separate nothing there; a varying base
// moves the region to cross-iteration answers (which ignore scopes) unless
// the mode asks the plain query; a fake reference covers its object.
TEST(HIRSymbaseAssignment, ScopesVaryingBasesAndFakeSizes) {
  {
    Parsed P(ScopesIR, "decl");
    ASSERT_TRUE(P.ok());
    ASSERT_EQ(P.loops().size(), 1u);
    ASSERT_EQ(P.loops()[0]->getNoAliasScopeDecls().size(), 1u);
    // The declaration in the loop starts a new scope with each iteration, so the metadata says
    // nothing about a load in one iteration and a store in another. The two must therefore share a
    // symbase.
    EXPECT_EQ(P.inst("v")->getRvalDDRef()->getSymbase(),
              P.storeTo("py")->getLvalDDRef()->getSymbase());
  }
  struct Row {
    VaryingBaseMode Mode;
    bool Separated;
  } Rows[] = {{QueryLoopCarried, false}, {QueryAlias, true}};
  // The function and its metadata are the same in both rows. What changes is the question asked
  // once a varying base is present: across iterations the scopes do not count and the two
  // references fall together, while the plain query respects them.
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Mode);
    OptionScope<VaryingBaseMode> M("hir-symbase-assignment-varying-base-mode", R.Mode);
    Parsed P(ScopesIR, "nodecl");
    ASSERT_TRUE(P.ok());
    const RegDDRef *Sel = P.storeTo("sel")->getLvalDDRef();
    // The select reads a condition loaded in the loop, so the base address differs between
    // iterations. Without that the region would not be treated as one with a varying base, and the
    // mode would have no effect.
    ASSERT_NE(Sel->getBaseCE()->getDefinedAtLevel(), 0u) << "the base varies in the loop";
    const unsigned V = P.inst("v")->getRvalDDRef()->getSymbase();
    const unsigned Y = P.storeTo("py")->getLvalDDRef()->getSymbase();
    EXPECT_EQ(V != Y, R.Separated);
    EXPECT_NE(Sel->getSymbase(), V) << "local arrays alias no argument";
  }
  {
    BoolOptionScope NoThrottle("hir-cost-model-throttling", false);
    Parsed P(ScopesIR, "fake");
    ASSERT_TRUE(P.ok());
    HLInst *Call = nullptr;
    for (HLNode *N : P.nodes())
      if (auto *H = dyn_cast<HLInst>(N); H && isa<CallInst>(H->getLLVMInstruction()))
        Call = H;
    ASSERT_NE(Call, nullptr);
    ASSERT_FALSE(Call->fake_ddrefs().empty());
    const RegDDRef *Fake = Call->fake_ddrefs()[0];
    ASSERT_TRUE(Fake->isStructurallyRegionInvariant());
    SmallPtrSet<const MDNode *, 1> None;
    MemoryLocation Loc = HIRSymbaseAssignment::getLocation(
        Fake, P.hir().getHIRParser()->getMemRefPointers().lookup(Fake), None);
    // The call is given the address of an array of 10 * 4 = 40 bytes and may touch any of it, so
    // the location covers the full object and not just one i32.
    EXPECT_EQ(Loc.Size, LocationSize::precise(40));
  }
  {
    // A call given a pointer into the middle of an array may reach the
    // elements before it: &arr[5] and &arr[i + 1] both share the symbase
    // of arr[0].
    BoolOptionScope NoThrottle("hir-cost-model-throttling", false);
    Parsed P(ScopesIR, "fakemid");
    ASSERT_TRUE(P.ok());
    const unsigned First = P.storeTo("first")->getLvalDDRef()->getSymbase();
    unsigned Fakes = 0;
    for (HLNode *N : P.nodes())
      if (auto *H = dyn_cast<HLInst>(N); H && isa<CallInst>(H->getLLVMInstruction()))
        for (const RegDDRef *Fake : H->fake_ddrefs()) {
          ++Fakes;
          // The pointer in the first call starts 20 bytes into the array and the one in the second
          // moves with %i. A size counted forward from either would miss element 0, which the
          // store writes.
          EXPECT_EQ(Fake->getSymbase(), First);
        }
    // One fake reference for each of the two calls. Without this count the check inside the loop
    // would also pass if the calls had no fake references at all.
    EXPECT_EQ(Fakes, 2u);
  }
}

/// Loop nests over local, global and argument arrays with constant,
/// varying and walking addresses, from a fixed seed.
std::string generatedAliasFunctions(unsigned Count) {
  // The generator's output is fixed by the C++ standard, and the code takes remainders instead of
  // using library distributions, whose results may differ between implementations. The same
  // functions come out on every platform. Adding, removing or reordering draws changes all
  // functions from that point on.
  std::mt19937 Rng(20261229);
  std::string S = "@g0 = global [64 x i32] zeroinitializer\n"
                  "@g1 = global [64 x i32] zeroinitializer\n";
  for (unsigned F = 0; F < Count; ++F) {
    std::string Fn = std::to_string(F);
    S += "define void @gen" + Fn +
         "(ptr noalias %n0, ptr noalias %n1, ptr %p0, ptr %p1) {\nentry:\n"
         "  %l0 = alloca [64 x i32]\n  %l1 = alloca [64 x i32]\n  br label %outer\n"
         "outer:\n  %o = phi i64 [ 0, %entry ], [ %o.next, %outer.latch ]\n  br label %loop\n"
         "loop:\n  %i = phi i64 [ 0, %outer ], [ %i.next, %loop ]\n"
         "  %w = phi ptr [ %n1, %outer ], [ %w.next, %loop ]\n  %acc = add i32 0, 1\n";
    // %l0 and %l1 are local, %g0 and %g1 are global arrays, the %n arguments are marked noalias
    // and the %p arguments are not. %w walks through memory one i32 at a time, starting at %n1, so
    // it overlaps accesses made through %n1 itself.
    const char *Objects[] = {"%l0", "%l1", "@g0", "@g1", "%n0", "%p0", "%p1", "%w"};
    const char *Indices[] = {"%i", "%o", "5", "%i1", "%io"};
    // Both loops run 8 times, so %io reaches at most 7 + 7 = 14 and %i1 at most 8. All subscripts
    // stay well inside the 64 elements of the arrays.
    S += "  %i1 = add nuw nsw i64 %i, 1\n  %io = add nuw nsw i64 %i, %o\n";
    for (unsigned K = 0; K < 10; ++K) {
      std::string V = std::to_string(K);
      const char *Obj = Objects[Rng() % 8];
      const char *Idx = Indices[Rng() % 5];
      // The kind of object is read off its name: globals start with @ and local arrays have an l
      // as second character. These are indexed as [64 x i32] with a leading 0; the others are
      // indexed directly as i32.
      const bool Array = Obj[0] == '@' || Obj[1] == 'l';
      S += "  %a" + V + " = getelementptr inbounds ";
      S += Array ? std::string("[64 x i32], ptr ") + Obj + ", i64 0, i64 " + Idx
                 : std::string("i32, ptr ") + Obj + ", i64 " + Idx;
      S += "\n";
      if (Rng() % 2)
        S += "  store i32 " + V + ", ptr %a" + V + "\n";
      else
        S += "  %v" + V + " = load i32, ptr %a" + V + "\n";
    }
    S += "  %w.next = getelementptr inbounds i32, ptr %w, i64 1\n"
         "  %i.next = add nuw nsw i64 %i, 1\n  %done = icmp eq i64 %i.next, 8\n"
         "  br i1 %done, label %outer.latch, label %loop\n"
         "outer.latch:\n  %o.next = add nuw nsw i64 %o, 1\n  %odone = icmp eq i64 %o.next, 8\n"
         "  br i1 %odone, label %exit, label %outer\nexit:\n  ret void\n}\n";
  }
  return S;
}

// Nests whose pointers are hard to tell apart: two buffers swapped every
// outer iteration, a select between two arrays, a pointer read from memory
// inside the loop, a byte walk whose step varies with the outer loop, and
// accesses at byte offsets that straddle elements.
std::string hostileAliasFunctions(unsigned Count) {
  std::mt19937 Rng(1229);
  std::string S = "@h0 = global [64 x i32] zeroinitializer\n";
  for (unsigned F = 0; F < Count; ++F) {
    std::string Fn = std::to_string(F);
    // %sw and %sw2 exchange the two noalias buffers after each outer iteration, so which buffer
    // one of them points to depends on the iteration. %sel picks a local array by the parity of
    // %o, and %ld is loaded again in every inner iteration, so nothing is known about where it
    // points.
    S += "define void @hostile" + Fn +
         "(ptr noalias %n0, ptr noalias %n1, ptr %p0, ptr %pp) {\nentry:\n"
         "  %l0 = alloca [64 x i32]\n  %l1 = alloca [64 x i32]\n  br label %outer\n"
         "outer:\n  %o = phi i64 [ 0, %entry ], [ %o.next, %outer.latch ]\n"
         "  %sw = phi ptr [ %n0, %entry ], [ %sw2, %outer.latch ]\n"
         "  %sw2 = phi ptr [ %n1, %entry ], [ %sw, %outer.latch ]\n"
         "  %odd = trunc i64 %o to i1\n  %sel = select i1 %odd, ptr %l0, ptr %l1\n"
         "  br label %loop\n"
         "loop:\n  %i = phi i64 [ 0, %outer ], [ %i.next, %loop ]\n"
         "  %wb = phi ptr [ %p0, %outer ], [ %wb.next, %loop ]\n"
         "  %ld = load ptr, ptr %pp\n";
    const char *Objects[] = {"%l0", "%l1", "@h0", "%n0", "%n1", "%p0",
                             "%sw", "%sw2", "%sel", "%ld", "%wb"};
    const char *Indices[] = {"%i", "%o", "3", "%i1"};
    S += "  %i1 = add nuw nsw i64 %i, 1\n";
    for (unsigned K = 0; K < 12; ++K) {
      std::string V = std::to_string(K);
      const char *Obj = Objects[Rng() % 11];
      // The index is drawn even when the access turns out to be a byte access that ignores it, so
      // each access uses four draws whatever its kind.
      const char *Idx = Indices[Rng() % 4];
      // The test on the second character also matches %ld, which is then indexed in the array
      // form. That is valid IR, because pointers carry no element type.
      const bool Array = Obj[0] == '@' || Obj[1] == 'l';
      const bool Bytes = Rng() % 3 == 0;
      S += "  %a" + V + " = getelementptr inbounds ";
      // The offset is between 1 and 6 bytes. An i32 at byte 3 covers bytes 3 to 6 and so overlaps
      // elements 0 and 1, which a comparison of element numbers alone would miss.
      if (Bytes)
        S += std::string("i8, ptr ") + Obj + ", i64 " + std::to_string(1 + Rng() % 6);
      else if (Array)
        S += std::string("[64 x i32], ptr ") + Obj + ", i64 0, i64 " + Idx;
      else
        S += std::string("i32, ptr ") + Obj + ", i64 " + Idx;
      S += "\n";
      if (Rng() % 2)
        S += "  store i32 " + V + ", ptr %a" + V + "\n";
      else
        S += "  %v" + V + " = load i32, ptr %a" + V + "\n";
    }
    // %wb moves by %o bytes. It stands still during the first outer iteration and moves faster in
    // each later one, so its step is a value of the outer loop and not a constant.
    S += "  %wb.next = getelementptr inbounds i8, ptr %wb, i64 %o\n"
         "  %i.next = add nuw nsw i64 %i, 1\n  %done = icmp eq i64 %i.next, 8\n"
         "  br i1 %done, label %outer.latch, label %loop\n"
         "outer.latch:\n  %o.next = add nuw nsw i64 %o, 1\n  %odone = icmp eq i64 %o.next, 8\n"
         "  br i1 %odone, label %exit, label %outer\nexit:\n  ret void\n}\n";
  }
  return S;
}

// Over every region of the loop-nest kernels and of generated nests:
// references with different symbases never alias across iterations, and
// references built from one pointer share their symbase.
TEST(HIRSymbaseAssignment, DifferentSymbasesNeverAlias) {
  SmallString<256> Path(ZEMYX_LOOPOPT_KERNELS_DIR);
  Path += "/loopnests.ll";
  auto Buffer = MemoryBuffer::getFile(Path);
  ASSERT_TRUE(bool(Buffer));
  const std::string Generated = generatedAliasFunctions(24);
  const std::string Hostile = hostileAliasFunctions(24);
  BoolOptionScope NoThrottle("hir-cost-model-throttling", false);
  unsigned Pairs = 0, Regions = 0;
  for (StringRef Source :
       {(*Buffer)->getBuffer(), StringRef(Generated), StringRef(Hostile)}) {
    zemyx_test::AnalysedModule AM(Source);
    ASSERT_TRUE(AM.ok());
    FunctionAnalysisManager &FAM = AM.fam();
    FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
    for (Function &F : AM.module()) {
      if (F.isDeclaration())
        continue;
      SCOPED_TRACE(F.getName().str());
      FunctionPassManager FPM;
      FPM.addPass(LoopSimplifyPass());
      FPM.addPass(LCSSAPass());
      FPM.addPass(HIRSSADeconstructionPass());
      FPM.run(F, FAM);
      AAResults &AA = FAM.getResult<AAManager>(F);
      HIRFramework HIR(F, FAM.getResult<DominatorTreeAnalysis>(F),
                       FAM.getResult<PostDominatorTreeAnalysis>(F),
                       FAM.getResult<LoopAnalysis>(F), AA,
                       FAM.getResult<HIRRegionIdentificationAnalysis>(F),
                       FAM.getResult<HIRSCCFormationAnalysis>(F), HIRFrameworkAnalysisProvider());
      auto &Pointers = HIR.getHIRParser()->getMemRefPointers();
      // An empty list of scopes is passed to both locations, so the answers below do not lean on
      // scope metadata and hold across iterations.
      SmallPtrSet<const MDNode *, 1> None;
      for (HLRegion *Reg : HIR.getRegions()) {
        ++Regions;
        std::vector<const RegDDRef *> Refs;
        HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                               [&](HLNode *N) {
                                 if (auto *D = dyn_cast<HLDDNode>(N))
                                   for (RegDDRef *R : D->ddrefs())
                                     if (R && R->isMemRef())
                                       Refs.push_back(R);
                                 return true;
                               });
        // Compares every pair of memory references within one region. Pairs from different regions
        // are not compared, since the symbases of a region describe the references inside it.
        for (size_t A = 0; A < Refs.size(); ++A)
          for (size_t B = A + 1; B < Refs.size(); ++B) {
            const Value *PA = Pointers.lookup(Refs[A]), *PB = Pointers.lookup(Refs[B]);
            ASSERT_TRUE(PA && PB);
            if (PA == PB) {
              // One pointer value used twice names one address in an iteration, so a difference
              // here would hide a certain dependence. The alias query is not needed for such a
              // pair.
              EXPECT_EQ(Refs[A]->getSymbase(), Refs[B]->getSymbase());
              continue;
            }
            // A shared symbase promises nothing, as unrelated references may be grouped together.
            // Only a difference is a claim that has to be proved.
            if (Refs[A]->getSymbase() == Refs[B]->getSymbase())
              continue;
            ++Pairs;
            // The question is asked for any two iterations and not for a single one. Two
            // subscripts such as i and i + 1 differ within an iteration but meet in the next, so a
            // plain query could answer too favourably.
            EXPECT_EQ(loopCarriedAlias(AA, HIRSymbaseAssignment::getLocation(Refs[A], PA, None),
                                       HIRSymbaseAssignment::getLocation(Refs[B], PB, None)),
                      AliasResult::NoAlias)
                << PA->getName().str() << " / " << PB->getName().str();
          }
      }
    }
  }
  EXPECT_GT(Regions, 24u);
  // If everything were merged into one group, no pair would reach the query and the test would
  // pass without a check. This count shows that references really were separated.
  EXPECT_GT(Pairs, 100u) << "references are told apart";
}

const char *LinearIR = R"(define void @lin(ptr %A, ptr %B, ptr %C, ptr %D, ptr %E, i64 %n, i64 %m, i32 %n32) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %i32 = phi i32 [ 0, %entry ], [ %i32.next, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %j32 = phi i32 [ 0, %outer ], [ %j32.next, %inner ]
  %in = mul i64 %i, %n
  %t = add i64 %in, %j
  %p1 = getelementptr inbounds float, ptr %A, i64 %t
  store float 1.0, ptr %p1
  %t1 = add i64 %t, 1
  %p2 = getelementptr inbounds float, ptr %A, i64 %t1
  store float 2.0, ptr %p2
  %nm = mul i64 %n, %m
  %a = mul i64 %i, %nm
  %b = mul i64 %j, %m
  %ab = add i64 %a, %b
  %abk = add i64 %ab, 7
  %p3 = getelementptr inbounds float, ptr %B, i64 %abk
  store float 3.0, ptr %p3
  %c4 = mul i64 %i, 4
  %c4j = add i64 %c4, %j
  %p4 = getelementptr inbounds float, ptr %C, i64 %c4j
  store float 4.0, ptr %p4
  %p5 = getelementptr inbounds [8 x float], ptr %D, i64 %j, i64 %t
  store float 5.0, ptr %p5
  %s1 = mul i32 %i32, %n32
  %s2 = add i32 %s1, %j32
  %s = sext i32 %s2 to i64
  %p6 = getelementptr inbounds float, ptr %E, i64 %s
  store float 6.0, ptr %p6
  %j.next = add nuw nsw i64 %j, 1
  %j32.next = add nuw nsw i32 %j32, 1
  %jdone = icmp eq i64 %j.next, %m
  br i1 %jdone, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %i32.next = add nuw nsw i32 %i32, 1
  %idone = icmp eq i64 %i.next, %n
  br i1 %idone, label %exit, label %outer
exit:
  ret void
}
)";

// Linearised subscripts split into the dimensions of a common shape, all
// or nothing.
TEST(HIRParserDelinearize, LinearSubscriptsSplitIntoDimensions) {
  Parsed P(LinearIR, "lin");
  ASSERT_TRUE(P.ok());
  DDRefUtils &DDRU = P.hir().getDDRefUtils();
  auto Ref = [&](StringRef Ptr) -> const RegDDRef * { return P.storeTo(Ptr)->getLvalDDRef(); };
  auto Stride = [&](const RegDDRef *R, unsigned D) { return P.text(R->getDimensionStride(D)); };
  // The references that delinearizeRefs creates belong to the caller. Gathering them here frees
  // them at the end of the test, also when an assertion returns early.
  struct Cleanup {
    DDRefUtils &DDRU;
    SmallVector<RegDDRef *, 4> Refs;
    ~Cleanup() {
      for (RegDDRef *R : Refs)
        DDRU.destroy(R);
    }
  } Out{DDRU, {}};

  // A[i*N + j] and A[i*N + j + 1]: (i; j) and (i; j + 1), strides 4N and 4.
  SmallVector<const SCEV *, 4> Sizes;
  // The term i*N + j is split at the symbolic coefficient N: i counts rows of N floats and j
  // floats within a row. The sizes N and 1 are in elements, and the strides are those sizes times
  // the 4 bytes of a float. Both references are given one common shape, which makes their
  // subscripts comparable.
  ASSERT_TRUE(DDRU.delinearizeRefs({Ref("p1"), Ref("p2")}, Out.Refs, &Sizes));
  ASSERT_EQ(Out.Refs.size(), 2u);
  EXPECT_EQ(P.text(Out.Refs[0]), "%A[i1][i2]");
  EXPECT_EQ(P.text(Out.Refs[1]), "%A[i1][i2 + 1]");
  EXPECT_EQ(Stride(Out.Refs[0], 2), "4*%n");
  EXPECT_EQ(Stride(Out.Refs[0], 1), "4");
  EXPECT_EQ(Out.Refs[0]->getSymbase(), Ref("p1")->getSymbase());
  EXPECT_EQ(Sizes.size(), 2u);

  // i*N*M + j*M + 7: three dimensions.
  Out.Refs.clear();
  // The coefficients N*M and M give the rows of the two outer dimensions. The constant 7 contains
  // neither and falls into the innermost dimension, where it is the whole subscript.
  ASSERT_TRUE(DDRU.delinearizeRefs({Ref("p3")}, Out.Refs));
  ASSERT_EQ(Out.Refs.size(), 1u);
  EXPECT_EQ(P.text(Out.Refs[0]), "%B[i1][i2][7]");
  EXPECT_EQ(Stride(Out.Refs[0], 3), "4*((%n * %m))");
  EXPECT_EQ(Stride(Out.Refs[0], 2), "4*%m");
  EXPECT_EQ(Stride(Out.Refs[0], 1), "4");

  // A second dimension stays above the new ones.
  SmallVector<RegDDRef *, 4> Kept;
  // Only the innermost subscript, i*N + j, is split. The dimension over [8 x float] with its 32
  // bytes is carried over unchanged on top of the two new ones.
  ASSERT_TRUE(DDRU.delinearizeRefs({Ref("p5")}, Kept));
  Out.Refs.append(Kept.begin(), Kept.end());
  EXPECT_EQ(P.text(Kept[0]), "%D[i2][i1][i2]");
  EXPECT_EQ(Stride(Kept[0], 3), "32");
  EXPECT_EQ(Stride(Kept[0], 2), "4*%n");

  // Failures leave Out as it was.
  SmallVector<RegDDRef *, 4> None{nullptr};
  // In 4*i + j the 4 may be a row length or merely a factor, and nothing in the subscript tells
  // which. With no symbolic coefficient there is no size to take a shape from.
  EXPECT_FALSE(DDRU.delinearizeRefs({Ref("p4")}, None)) << "constant coefficients only";
  EXPECT_FALSE(DDRU.delinearizeRefs({Ref("p6")}, None)) << "a sign extension";
  EXPECT_FALSE(DDRU.delinearizeRefs({Ref("p1"), Ref("p6")}, None));
  EXPECT_EQ(None.size(), 1u);
  SmallVector<RegDDRef *, 4> SExt;
  // The subscript is the sign extension of a 32-bit sum. Splitting it is right only if the 32-bit
  // arithmetic does not wrap, so the caller has to allow it explicitly, and the resulting
  // subscripts keep the extension.
  ASSERT_TRUE(DDRU.delinearizeRefs({Ref("p6")}, SExt, nullptr, /*AllowSExt=*/true));
  Out.Refs.append(SExt.begin(), SExt.end());
  EXPECT_EQ(SExt[0]->getNumDimensions(), 2u);
  EXPECT_TRUE(SExt[0]->getDimensionIndex(2)->isSExt());

  // A truncated subscript never splits; nor does a variable lower bound.
  RegDDRef *Trunc = Ref("p1")->clone();
  Trunc->getDimensionIndex(1)->setDestType(Type::getInt32Ty(P.fn().getContext()));
  EXPECT_FALSE(DDRU.delinearizeRefs({Trunc}, None, nullptr, true, true));
  DDRU.destroy(Trunc);
  RegDDRef *VarLower = Ref("p1")->clone();
  // The blob of the base pointer is used simply because its index is at hand; any blob makes the
  // lower bound a value that is not known as a constant.
  VarLower->getDimensionLower(1)->addBlob(VarLower->getBasePtrBlobIndex(), 1);
  EXPECT_FALSE(DDRU.delinearizeRefs({VarLower}, None));
  DDRU.destroy(VarLower);

  // A term 1 + N over the sizes (N, 1) spans both dimensions: the group
  // fails after its first reference was built, which is freed.
  ScalarEvolution &SE = P.hir().getSE();
  const SCEV *N = SE.getSCEV(P.fn().getArg(5));
  RegDDRef *Spanning = Ref("p1")->clone();
  const unsigned OnePlusN =
      P.hir().getBlobTable().findOrInsertBlob(SE.getAddExpr(SE.getOne(N->getType()), N), 0);
  Spanning->getDimensionIndex(1)->addBlob(OnePlusN, 1);
  // The first reference of the group can be split on its own, and the second then cannot. The
  // group is refused as a whole, so the caller does not end up with references of different
  // shapes.
  EXPECT_FALSE(DDRU.delinearizeRefs({Ref("p2"), Spanning}, None));
  DDRU.destroy(Spanning);
  EXPECT_EQ(None.size(), 1u);

  // A coefficient blob 2N over the shape (N): the dimension steps by N
  // elements and its subscript is 2*i, the address 8N*i + 4j it had. A
  // stride taken from the term itself (2N) would double it.
  RegDDRef *Doubled = Ref("p1")->clone();
  const unsigned TwoN = P.hir().getBlobTable().findOrInsertBlob(
      SE.getMulExpr(SE.getConstant(N->getType(), 2), N), 0);
  Doubled->getDimensionIndex(1)->setIVCoeff(1, TwoN, 1);
  SmallVector<RegDDRef *, 4> Split;
  ASSERT_TRUE(DDRU.delinearizeRefs({Doubled}, Split));
  Out.Refs.append(Split.begin(), Split.end());
  DDRU.destroy(Doubled);
  EXPECT_EQ(P.text(Split[0]), "%A[2*i1][i2]");
  EXPECT_EQ(Stride(Split[0], 2), "4*%n");
  EXPECT_EQ(Stride(Split[0], 1), "4");
}

// Small loops whose trip count mostly depends on %n, so that a maximum can only come from a guard,
// from an outer induction variable or from the size of the indexed array. @A has 100 elements, @B
// 50, @C 10 and @W 256.
const char *EstimateIR = R"(%T = type { i32, [1 x i32] }
@A = global [100 x i32] zeroinitializer
@B = global [50 x i32] zeroinitializer
@C = global [10 x i32] zeroinitializer
@W = global [256 x i32] zeroinitializer
define void @e1(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds [100 x i32], ptr @A, i64 0, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @e2(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %k = add nuw nsw i64 %i, 10
  %p = getelementptr inbounds [100 x i32], ptr @A, i64 0, i64 %k
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @e3(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %k = sub nsw i64 99, %i
  %p = getelementptr inbounds [100 x i32], ptr @A, i64 0, i64 %k
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @e4() {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds [100 x i32], ptr @A, i64 0, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 20
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @e5() {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %loop
loop:
  %j = phi i64 [ 0, %outer ], [ %j.next, %loop ]
  %p = getelementptr inbounds [50 x i32], ptr @B, i64 0, i64 %j
  store i32 0, ptr %p
  %q = getelementptr inbounds [10 x i32], ptr @C, i64 0, i64 %j
  store i32 0, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %jdone = icmp ugt i64 %j.next, %i
  br i1 %jdone, label %outer.latch, label %loop
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 40
  br i1 %done, label %exit, label %outer
exit:
  ret void
}
define void @e6(i64 %n) {
entry:
  %small = icmp slt i64 %n, 500
  br i1 %small, label %pre, label %exit
pre:
  %pos = icmp sgt i64 %n, 0
  br i1 %pos, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %p = getelementptr inbounds [100 x i32], ptr @A, i64 0, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %lexit, label %loop
lexit:
  br label %exit
exit:
  ret void
}
define void @e7(ptr %t, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds %T, ptr %t, i64 0, i32 1, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @e7f(ptr %t, i64 %n) "zemyx-lang"="fortran" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds %T, ptr %t, i64 0, i32 1, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @e8(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr [100 x i32], ptr @A, i64 0, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @e10(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %h = lshr i64 %i, 1
  %p = getelementptr inbounds [100 x i32], ptr @A, i64 0, i64 %h
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @e11(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %i to i8
  %z = zext i8 %t to i64
  %p = getelementptr inbounds [256 x i32], ptr @W, i64 0, i64 %z
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @e12(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %in = icmp ult i64 %i, 100
  br i1 %in, label %then, label %latch
then:
  %p = getelementptr inbounds [100 x i32], ptr @A, i64 0, i64 %i
  store i32 0, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
define void @e13(i64 %n, i64 %m) {
entry:
  br label %outer
outer:
  %j = phi i64 [ 0, %entry ], [ %j.next, %outer.latch ]
  %any = icmp sgt i64 %m, 0
  br i1 %any, label %ph, label %outer.latch
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %p = getelementptr inbounds [10 x i32], ptr @C, i64 0, i64 %j
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %idone = icmp eq i64 %i.next, %m
  br i1 %idone, label %lexit, label %loop
lexit:
  br label %outer.latch
outer.latch:
  %j.next = add nuw nsw i64 %j, 1
  %done = icmp eq i64 %j.next, %n
  br i1 %done, label %exit, label %outer
exit:
  ret void
}
define void @e14(i64 %n) {
entry:
  br label %outer
outer:
  %j = phi i64 [ 0, %entry ], [ %j.next, %outer.latch ]
  %few = icmp ult i64 %j, 3
  br i1 %few, label %ph, label %outer.latch
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %k = add nuw nsw i64 %i, %j
  %p = getelementptr inbounds [100 x i32], ptr @A, i64 0, i64 %k
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %idone = icmp eq i64 %i.next, %n
  br i1 %idone, label %lexit, label %loop
lexit:
  br label %outer.latch
outer.latch:
  %j.next = add nuw nsw i64 %j, 1
  %done = icmp eq i64 %j.next, 11
  br i1 %done, label %exit, label %outer
exit:
  ret void
}
define void @e9(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds [100 x i32], ptr @A, i64 0, i64 %i
  store i32 0, ptr %p
  %q = getelementptr inbounds [50 x i32], ptr @B, i64 0, i64 %i
  store i32 1, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";

// Maximum trip count estimates of loops without a constant count, from
// their upper bounds and from the arrays they index.
TEST(HIRMaxTripCountEstimator, BoundsFromUpperBoundsAndArrays) {
  BoolOptionScope NoThrottle("hir-cost-model-throttling", false);
  // Returns the estimate of the last loop in program order, the inner one of a nest. If the IR is
  // not accepted or no region holds a loop it returns the largest 64-bit number, which is not
  // confused with 0, the value for "no estimate".
  auto Estimate = [](const char *Fn) -> uint64_t {
    Parsed P(EstimateIR, Fn);
    if (!P.ok() || P.loops().empty())
      return ~uint64_t(0);
    return P.loops().back()->getMaxTripCountEstimate();
  };
  uint64_t ConstantCount;
  {
    // Stops the framework after the parser, so the number for e4 is the one the parser itself
    // gives. The table then demands that the full build leave it unchanged.
    OptionScope<HIRFrameworkDebugEnum> Stop("hir-framework-debug", HIRFrameworkDebugEnum::Parser);
    ConstantCount = Estimate("e4");
  }
  // Some rows by number: in e2 the subscript i + 10 must stay at or below 99, so i ends at 89,
  // which is 90 iterations. In e5 the inner loop runs while j + 1 <= i, and i reaches 39, so it
  // runs at most 40 times. In e10 the subscript i / 2 stays within 99 up to i = 199, which gives
  // 200.
  struct Row {
    const char *Fn;
    uint64_t Expected;
    const char *Why;
  } Rows[] = {
      {"e1", 100, "A[i] over 100 elements"},
      {"e2", 90, "A[i + 10]"},
      {"e3", 100, "A[99 - i]"},
      {"e4", ConstantCount, "a constant count takes nothing from arrays"},
      {"e5", 40, "the exact maximum of the bound (i1), not the array of 10"},
      {"e6", 100, "a guard's maximum 499, lowered by the array"},
      {"e7", 0, "a trailing one-element array bounds nothing in C"},
      {"e7f", 1, "it does in Fortran"},
      {"e8", 0, "an access not in bounds"},
      {"e9", 50, "the smaller of two arrays"},
      {"e10", 200, "A[i/2] over 100 elements runs i to 199"},
      {"e11", 0, "an 8-bit subscript wraps back into the array"},
      {"e12", 0, "an access under a condition of the loop"},
      {"e14", 100, "A[i + j] with j in 0..10 runs only for j < 3: i may reach 99"},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(Estimate(R.Fn), R.Expected) << R.Fn << ": " << R.Why;
  // The outer loop of an access in an inner loop that may run no
  // iteration.
  Parsed Guarded(EstimateIR, "e13");
  ASSERT_TRUE(Guarded.ok());
  ASSERT_EQ(Guarded.loops().size(), 2u);
  // The access C[j] runs only if %m is positive. With %m at 0 the outer loop may pass any value of
  // j without touching the array, so its 10 elements put no limit on the outer loop.
  EXPECT_EQ(Guarded.loops().front()->getMaxTripCountEstimate(), 0u);
}

// Ten thousand references in one region: built, verified, and past the
// saturation threshold all in one symbase.
TEST(HIRSymbaseAssignment, TenThousandReferencesInOneRegion) {
  BoolOptionScope NoThrottle("hir-cost-model-throttling", false);
  std::string S = "define void @many() {\nentry:\n";
  for (unsigned A = 0; A < 100; ++A)
    S += "  %a" + std::to_string(A) + " = alloca [64 x i64]\n";
  S += "  br label %loop\nloop:\n  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]\n";
  // Each of the 100 arrays is stored to 100 times through 100 different pointers with equal
  // addresses. That gives ten thousand pointer values for the alias sets, far beyond the limit,
  // while the objects alone would make just 100 groups.
  for (unsigned R = 0; R < 10000; ++R) {
    const std::string V = std::to_string(R);
    S += "  %p" + V + " = getelementptr inbounds [64 x i64], ptr %a" + std::to_string(R % 100) +
         ", i64 0, i64 %i\n  store i64 " + V + ", ptr %p" + V + "\n";
  }
  S += "  %i.next = add nuw nsw i64 %i, 1\n  %done = icmp eq i64 %i.next, 64\n"
       "  br i1 %done, label %exit, label %loop\nexit:\n  ret void\n}\n";
  Parsed P(S, "many");
  ASSERT_TRUE(P.ok());
  std::string Errors;
  raw_string_ostream ES(Errors);
  EXPECT_TRUE(HIRVerifier::verifyAll(P.hir(), ES)) << Errors;
  EXPECT_EQ(memSymbases(P).size(), 1u);
}
