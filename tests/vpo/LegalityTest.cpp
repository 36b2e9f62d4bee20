// The legality pieces a lit fixture cannot reach: hand-built regions with
// clause items the parser never makes, the array-type and recurrence-kind
// tables, item types, and the integer address chains of the aliasing check.

#include "Vectorizer/Legality.h"
#include "Vectorizer/VectorizerUtils.h"

#include "OptReportDiag.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/TargetParser/Triple.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Checks which loops the legality analysis accepts, what remark a refusal leaves, and what the
// helpers for array types, recurrence kinds, item types and address chains return. The fixture
// parses one small loop and builds the analyses over it; tests then take a region, fill its
// clauses by hand and pass it to canVectorize. The recurrence table needs no IR, and the two chain
// tests parse their own. Many lookups go by instruction name, so renaming a value in an IR string
// changes what the tests see.
constexpr const char *LoopIR = R"(
define void @f(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  %arr = alloca i32, i32 3
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

/// One parsed loop with the analyses a legality object needs.
struct LegalityLoop : ::testing::Test {
  // Members are destroyed in reverse order of declaration, and the order here depends on that: PSE
  // refers to SE, SE to the trees, AC and TLI, TLI to TLII, and the whole module to Ctx. Moving
  // Ctx or M below the analyses would destroy the IR while they still point into it.
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  Function *F = nullptr;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  TargetLibraryInfoImpl TLII{Triple("x86_64-pc-linux")};
  TargetLibraryInfo TLI{TLII};
  std::unique_ptr<AssumptionCache> AC;
  std::unique_ptr<ScalarEvolution> SE;
  std::unique_ptr<PredicatedScalarEvolution> PSE;

  // Each analysis takes the earlier ones by reference, so the steps cannot be reordered; PSE comes
  // last because loop() reads LI. If parsing fails, the assertion leaves SetUp and gtest skips the
  // test body, so no test runs with a null F.
  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(LoopIR, Err, Ctx);
    ASSERT_TRUE(M);
    F = M->getFunction("f");
    DT = std::make_unique<DominatorTree>(*F);
    LI = std::make_unique<LoopInfo>(*DT);
    AC = std::make_unique<AssumptionCache>(*F);
    SE = std::make_unique<ScalarEvolution>(*F, TLI, *AC, *DT, *LI);
    PSE = std::make_unique<PredicatedScalarEvolution>(*SE, *loop());
  }
  // Dereferencing begin() needs at least one top-level loop; LoopIR has exactly one.
  Loop *loop() { return *LI->begin(); }
  // Searches instructions only, so arguments such as %n must come from F->getArg. An unknown name
  // gives nullptr without a failure, and a mistyped name would then turn into the null-variable
  // case that another test covers.
  Value *value(StringRef Name) {
    for (Instruction &I : instructions(*F))
      if (I.getName() == Name)
        return &I;
    return nullptr;
  }
  /// A region over the loop, as the region graph would make it.
  std::unique_ptr<WRNVecLoopNode> region(bool IsAutoVec = false) {
    // The region borrows LI and the entry block from the fixture, and its loop is set by hand.
    auto W = std::make_unique<WRNVecLoopNode>(&F->getEntryBlock(), LI.get(), IsAutoVec);
    W->getWRNLoopInfo().setLoop(loop());
    return W;
  }
  std::string message(const LegalityLLVM &L) {
    return formatRemarkMessage(L.getBailoutRemark().BailoutRemark);
  }
};

// The rows differ only in the operator and the auto-vectorization flag; variable and type stay the
// same, so a differing result comes from one of those two.
TEST_F(LegalityLoop, ReductionOperatorsOutsideTheLoweredSetAreRefusedWithTheLoopWord) {
  // Word follows IsAutoVec: the two rows with true expect "loop", the others "simd loop".
  // Operators are kept as plain unsigned so that raw numbers can be cast to the kind next to named
  // ones.
  struct Row {
    unsigned Operator;
    bool IsAutoVec;
    const char *Word;
  } Rows[] = {{0, false, "simd loop"},  {WRNReductionAnd, false, "simd loop"},
              {WRNReductionOr, true, "loop"}, {WRNReductionEqv, false, "simd loop"},
              {WRNReductionNeqv, false, "simd loop"}, {14, false, "simd loop"},
              {0xffffffffu, true, "loop"}};
  for (const Row &R : Rows) {
    auto W = region(R.IsAutoVec);
    auto *Item = new ReductionItem(value("x"), static_cast<WRNReductionKind>(R.Operator));
    Item->setIsTyped(true);
    Item->setTypedType(Type::getInt32Ty(Ctx));
    W->getRed().add(Item);
    // A new object per row keeps a remark of the previous row from satisfying the checks below.
    LegalityLLVM L(loop(), *PSE, F, &Ctx);
    EXPECT_FALSE(L.canVectorize(*DT, W.get())) << R.Operator;
    EXPECT_EQ(L.getBailoutRemark().BailoutRemark.getRemarkID(), 15330u) << R.Operator;
    EXPECT_EQ(L.getBailoutRemark().BailoutLevel, OptReportVerbosity::Medium) << R.Operator;
    EXPECT_EQ(message(L),
              std::string(R.Word) + " was not vectorized: the reduction operator is not supported yet")
        << R.Operator;
  }
}

TEST_F(LegalityLoop, NullClauseVariablesAndMissingRegionsRecordNothing) {
  auto W = region();
  // Two forms of null are tried: here an IR null constant, which is a real Value, and below a C++
  // nullptr, where there is no Value at all.
  auto *Null = new ReductionItem(ConstantPointerNull::get(PointerType::get(Ctx, 0)),
                                 WRNReductionAdd);
  W->getRed().add(Null);
  W->getRed().add(new ReductionItem(nullptr, WRNReductionMult));
  LegalityLLVM InRegion(loop(), *PSE, F, &Ctx);
  // The loop must still be accepted: null items are skipped, not treated as a reason to refuse,
  // and the main induction is found as usual.
  ASSERT_TRUE(InRegion.canVectorize(*DT, W.get()));
  EXPECT_TRUE(InRegion.isInSimdRegion());
  EXPECT_TRUE(InRegion.getExplicitReductions().empty());
  EXPECT_TRUE(InRegion.getInMemoryReductions().empty());
  EXPECT_TRUE(InRegion.getUserDefinedReductions().empty());
  EXPECT_EQ(InRegion.getMainInductionPhi(), value("i"));

  // Passing no region is legal too; the object then reports that it is outside a simd region and
  // has no privates.
  LegalityLLVM Alone(loop(), *PSE, F, &Ctx);
  ASSERT_TRUE(Alone.canVectorize(*DT, nullptr));
  EXPECT_FALSE(Alone.isInSimdRegion());
  EXPECT_TRUE(Alone.getPrivates().empty());
}

// The refusal has to come first, since it creates the remark that the second, successful call must
// clear.
TEST_F(LegalityLoop, AReusedLegalityObjectStartsWithAClearedRemark) {
  auto W = region();
  W->getRed().add(new ReductionItem(value("x"), WRNReductionAnd));
  LegalityLLVM L(loop(), *PSE, F, &Ctx);
  EXPECT_FALSE(L.canVectorize(*DT, W.get()));
  EXPECT_TRUE(L.canVectorize(*DT, nullptr));
  EXPECT_FALSE(static_cast<bool>(L.getBailoutRemark().BailoutRemark));
}

TEST_F(LegalityLoop, ArrayTypesOfElementCounts) {
  Type *I32 = Type::getInt32Ty(Ctx);
  using LB = LegalityBase<LegalityLLVM>;
  // A null count means no array and returns the element type itself, while constants 0 and 1
  // return nullptr. The value decides, not the width of its type: a 128-bit 9 gives [9 x i32], but
  // 2^70 does not fit in 64 bits and gives nullptr, as does the non-constant %n. The i8 -1 has the
  // bits 0xff, read unsigned as 255.
  struct Row {
    Value *Count;
    Type *Expected;
  } Rows[] = {
      {nullptr, I32},
      {ConstantInt::get(I32, 0), nullptr},
      {ConstantInt::get(I32, 1), nullptr},
      {ConstantInt::get(I32, 4), ArrayType::get(I32, 4)},
      {ConstantInt::get(Type::getInt64Ty(Ctx), 7), ArrayType::get(I32, 7)},
      // A negative 32-bit count is a large unsigned one, not a small one.
      {ConstantInt::getSigned(Type::getInt8Ty(Ctx), -1), ArrayType::get(I32, 255)},
      {F->getArg(1), nullptr},
      {ConstantInt::get(Ctx, APInt::getOneBitSet(128, 70)), nullptr},
      {ConstantInt::get(Ctx, APInt(128, 9)), ArrayType::get(I32, 9)},
  };
  // Types are uniqued per context, so comparing pointers compares the types.
  for (const Row &R : Rows)
    EXPECT_EQ(LB::adjustTypeIfArray(I32, R.Count), R.Expected);
}

TEST(LegalityRecurKinds, LLVMKindsConvertAtOnePlace) {
  using LK = llvm::RecurKind;
  // A default FastMathFlags has no flag set, so None stands for strict floating-point semantics.
  FastMathFlags None, NoNaNsNoZeros;
  NoNaNsNoZeros.setNoNaNs();
  NoNaNsNoZeros.setNoSignedZeros();
  FastMathFlags NoNaNsOnly;
  NoNaNsOnly.setNoNaNs();
  // Subtractions fold into Add. FMin and FMax convert only with both nnan and nsz: the row with
  // nnan alone expects nullopt, because the sign of zero is still open. FMinNum and FMaxNum
  // convert to the same kinds without flags. Both open namespaces have a RecurKind, so each use
  // has to be qualified or go through LK.
  struct Row {
    LK Kind;
    FastMathFlags FMF;
    std::optional<vpo::RecurKind> Expected;
  } Rows[] = {
      {LK::Add, None, vpo::RecurKind::Add},
      {LK::Sub, None, vpo::RecurKind::Add},
      {LK::AddChainWithSubs, None, vpo::RecurKind::Add},
      {LK::Mul, None, vpo::RecurKind::Mul},
      {LK::Or, None, vpo::RecurKind::Or},
      {LK::And, None, vpo::RecurKind::And},
      {LK::Xor, None, vpo::RecurKind::Xor},
      {LK::SMin, None, vpo::RecurKind::SMin},
      {LK::SMax, None, vpo::RecurKind::SMax},
      {LK::UMin, None, vpo::RecurKind::UMin},
      {LK::UMax, None, vpo::RecurKind::UMax},
      {LK::FAdd, None, vpo::RecurKind::FAdd},
      {LK::FMul, None, vpo::RecurKind::FMul},
      {LK::FMinNum, None, vpo::RecurKind::FMin},
      {LK::FMaxNum, None, vpo::RecurKind::FMax},
      {LK::FMinimum, None, vpo::RecurKind::FMinimum},
      {LK::FMaximum, None, vpo::RecurKind::FMaximum},
      {LK::FMulAdd, None, vpo::RecurKind::FMulAdd},
      {LK::FMin, NoNaNsNoZeros, vpo::RecurKind::FMin},
      {LK::FMax, NoNaNsNoZeros, vpo::RecurKind::FMax},
      {LK::FMin, NoNaNsOnly, std::nullopt},
      {LK::FMax, None, std::nullopt},
      {LK::FMinimumNum, None, std::nullopt},
      {LK::FMaximumNum, None, std::nullopt},
      {LK::AnyOf, None, vpo::RecurKind::AnyOf},
      {LK::FindFirstIVSMin, None, std::nullopt},
      {LK::FindLastIVUMax, None, std::nullopt},
      {LK::None, None, std::nullopt},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(convertRecurKind(R.Kind, R.FMF), R.Expected) << static_cast<int>(R.Kind);
  // Pins the numeric value, so a kind inserted earlier that shifts the numbering fails here.
  EXPECT_EQ(static_cast<unsigned>(vpo::RecurKind::UserDefined), 17u);
}

TEST_F(LegalityLoop, ItemTypesByItemKind) {
  Type *I32 = Type::getInt32Ty(Ctx);
  // Constructing the global with a module inserts it there, and the module then owns and deletes
  // it.
  auto *G = new GlobalVariable(*M, Type::getDoubleTy(Ctx), false, GlobalValue::ExternalLinkage,
                               nullptr, "g");
  // Four of the items wrap the same argument, so their differing results come from the item
  // settings and not from the value.
  PrivateItem Typed(F->getArg(0));
  Typed.setIsTyped(true);
  Typed.setTypedType(I32);
  Typed.setNumElements(ConstantInt::get(I32, 1));
  PrivateItem TypedCount(F->getArg(0));
  TypedCount.setIsTyped(true);
  TypedCount.setTypedType(I32);
  TypedCount.setNumElements(ConstantInt::get(I32, 6));
  PrivateItem Global(G);
  PrivateItem Alloca(value("x"));
  PrivateItem AllocaCount(value("arr"));
  PrivateItem PtrToPtr(F->getArg(0));
  PrivateItem Argument(F->getArg(0));
  PtrToPtr.setIsPointerToPointer(true);
  PtrToPtr.setPointeeType(I32);

  EXPECT_EQ(std::get<0>(VPOParoptUtils::getItemInfo(&Typed)), I32);
  // A count of 1 is reported as nullptr, for a typed item as well as for a plain alloca; counts of
  // 6 and 3 come back as the constants themselves.
  EXPECT_EQ(std::get<1>(VPOParoptUtils::getItemInfo(&Typed)), nullptr);
  EXPECT_EQ(std::get<1>(VPOParoptUtils::getItemInfo(&TypedCount)), ConstantInt::get(I32, 6));
  EXPECT_EQ(std::get<0>(VPOParoptUtils::getItemInfo(&Global)), Type::getDoubleTy(Ctx));
  EXPECT_EQ(std::get<0>(VPOParoptUtils::getItemInfo(&Alloca)), I32);
  EXPECT_EQ(std::get<1>(VPOParoptUtils::getItemInfo(&Alloca)), nullptr);
  EXPECT_EQ(std::get<1>(VPOParoptUtils::getItemInfo(&AllocaCount)), ConstantInt::get(I32, 3));
  // The item itself is a pointer here; the i32 behind it is only returned by getF90DVItemInfo.
  EXPECT_EQ(std::get<0>(VPOParoptUtils::getItemInfo(&PtrToPtr)), PointerType::get(Ctx, 0));
  EXPECT_EQ(VPOParoptUtils::getF90DVItemInfo(&PtrToPtr).second, I32);
  // An opaque pointer argument carries no element type, so without a typed clause the type is
  // null.
  EXPECT_EQ(std::get<0>(VPOParoptUtils::getItemInfo(&Argument)), nullptr);
}

// Two chains: %p goes through an integer add back to a pointer that is stored to, while the
// integer made from %slot ends in a multiplication nobody uses.
constexpr const char *ChainIR = R"(
define void @chains(ptr %p, ptr %slot, i64 %k) {
entry:
  %pi = ptrtoint ptr %p to i64
  %moved = add i64 %pi, 8
  %back = inttoptr i64 %moved to ptr
  store i32 0, ptr %back
  %q = ptrtoint ptr %slot to i64
  %dead = mul i64 %q, %k
  ret void
}
)";

TEST(LegalityAliasChains, IntegerChainsCarryAnAddressOnlyIntoMemory) {
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(ChainIR, Err, Ctx);
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("chains");
  auto Get = [&](StringRef Name) -> Instruction * {
    for (Instruction &I : instructions(F))
      if (I.getName() == Name)
        return &I;
    return nullptr;
  };
  // The same set is passed to each query, so later calls see what earlier ones recorded.
  SmallPtrSet<const Instruction *, 8> Chain;
  // Starting at %pi, the walk follows users through %moved and %back to the store, and records the
  // instructions on the way.
  EXPECT_TRUE(isAliasingInstOrInstChain(Get("pi"), Chain));
  EXPECT_TRUE(Chain.contains(Get("pi")));
  EXPECT_TRUE(Chain.contains(Get("moved")));
  EXPECT_TRUE(Chain.contains(Get("back")));
  // A chain that ends in arithmetic does not carry the address on.
  EXPECT_FALSE(collectMultiopAliases(Get("dead"), Chain));
  // A failed query must not leave its instruction in the set, where it would pass for an address
  // carrier.
  EXPECT_FALSE(Chain.contains(Get("dead")));
  // %moved is already in the set from the first call; asking again must still answer true.
  EXPECT_TRUE(isAliasingInstOrInstChain(Get("moved"), Chain));
}

// An integer chain that forks and joins at every step is walked once per
// instruction: 64 diamonds would otherwise take 2^64 visits.
TEST(LegalityAliasChains, ForkingChainsAreWalkedOnce) {
  LLVMContext Ctx;
  std::string IR = "define void @f(ptr %p) {\nentry:\n  %v0 = ptrtoint ptr %p to i64\n";
  // Round 0 emits %a0 = %v0 + 1, %b0 = %v0 + 2 and %v1 = %a0 xor %b0, so each round doubles the
  // number of paths. The Twine refers to temporaries, hence str() within the same expression.
  for (int I = 0; I < 64; ++I)
    IR += (Twine("  %a") + Twine(I) + " = add i64 %v" + Twine(I) + ", 1\n  %b" + Twine(I) +
           " = add i64 %v" + Twine(I) + ", 2\n  %v" + Twine(I + 1) + " = xor i64 %a" +
           Twine(I) + ", %b" + Twine(I) + "\n")
              .str();
  IR += "  %end = inttoptr i64 %v64 to ptr\n  store i8 0, ptr %end\n  ret void\n}\n";
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(IR, Err, Ctx);
  ASSERT_TRUE(M);
  Instruction *First = &*M->getFunction("f")->getEntryBlock().begin();
  SmallPtrSet<const Instruction *, 8> Chain;
  EXPECT_TRUE(isAliasingInstOrInstChain(First, Chain));
  // One for %v0, three for each of the 64 rounds, and two for %end and the store: 195 in total.
  EXPECT_EQ(Chain.size(), 1u + 64 * 3 + 2);
}

} // namespace
