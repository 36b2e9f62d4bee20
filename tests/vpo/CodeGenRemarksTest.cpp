// The report walk over imported SIMD loops (lanes from llvm.vplan.laneid):
// what each access, division and element access of the loop records, at
// the factor pushed before the loop.

#include "HostJitModule.h"
#include "ImportedPlanSupport.h"
#include "OptionOverride.h"

#include "Vectorizer/CodeGenRemarks.h"

#include "OptReport.h"
#include "OptReportOptions.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace llvm::vpo {
extern cl::opt<bool> EnableBlendWithSafeValue;
} // namespace llvm::vpo

namespace {

using namespace llvm;
using namespace llvm::vpo;
using vpo_test::PlanOf;

/// Each function holds one loop; `%body` is the block under test, and the
/// lane compare `%m` is its predicate where a case masks it.
constexpr const char *IR = R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
declare i16 @llvm.vplan.laneid()

define void @aligned32(ptr %a) {
entry:
  br label %body
body:
  %i = phi i64 [0, %entry], [%i.next, %body]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %m = icmp eq i64 %l, 3
  %p = getelementptr float, ptr %a, i64 %l
  %v = load float, ptr %p, align 32
  store float %v, ptr %p, align 4
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  ret void
}

define void @aligned16(ptr %a) {
entry:
  br label %body
body:
  %i = phi i64 [0, %entry], [%i.next, %body]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %m = icmp eq i64 %l, 3
  %p = getelementptr float, ptr %a, i64 %l
  %v = load float, ptr %p, align 16
  %w = fadd float %v, 1.0
  store float %w, ptr %p, align 32
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  ret void
}

define void @strided(ptr %a) {
entry:
  %pre = load float, ptr %a, align 4
  br label %body
body:
  %i = phi i64 [0, %entry], [%i.next, %body]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %m = icmp eq i64 %l, 3
  %two = mul i64 %l, 2
  %p = getelementptr float, ptr %a, i64 %two
  %v = load float, ptr %p, align 4
  %w = fadd float %v, %pre
  store float %w, ptr %p, align 4
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  ret void
}

define void @volatile_store(ptr %a) {
entry:
  br label %body
body:
  %i = phi i64 [0, %entry], [%i.next, %body]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %m = icmp eq i64 %l, 3
  %lt = trunc i64 %l to i32
  %p = getelementptr i32, ptr %a, i64 %l
  store volatile i32 %lt, ptr %p, align 4
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  ret void
}

define void @variable_extract(ptr %a, <4 x i32> %vec) {
entry:
  br label %body
body:
  %i = phi i64 [0, %entry], [%i.next, %body]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %m = icmp eq i64 %l, 3
  %k = and i64 %l, 3
  %e = extractelement <4 x i32> %vec, i64 %k
  %e0 = extractelement <4 x i32> %vec, i64 0
  %s = add i32 %e, %e0
  %p = getelementptr i32, ptr %a, i64 %l
  store i32 %s, ptr %p, align 4
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  ret void
}

define void @invariant(ptr %a, ptr %u) {
entry:
  br label %body
body:
  %i = phi i64 [0, %entry], [%i.next, %body]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %m = icmp eq i64 %l, 3
  %k = and i64 %l, 3
  %pu = getelementptr i32, ptr %u, i64 %k
  %x = load i32, ptr %pu, align 4
  %lt = trunc i64 %l to i32
  %s = add i32 %x, %lt
  %p = getelementptr i32, ptr %a, i64 %l
  store i32 %s, ptr %p, align 4
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  ret void
}

declare float @vec_math(float)
declare float @with_variant(float)
declare float @no_variant(float)
declare float @llvm.fabs.f32(float)
declare void @llvm.lifetime.start.p0(ptr)

define void @calls(ptr %a, ptr %fp) {
entry:
  %tmp = alloca float
  br label %body
body:
  %i = phi i64 [0, %entry], [%i.next, %body]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %m = icmp eq i64 %l, 3
  %lf = sitofp i64 %l to float
  %c1 = call float @vec_math(float %lf)
  %c2 = call float @with_variant(float %c1)
  %c3 = call float @llvm.fabs.f32(float %c2)
  %c4 = call float @no_variant(float %c3)
  %c5 = call float %fp(float %c4)
  call void @llvm.lifetime.start.p0(ptr %tmp)
  %c6 = call float @with_variant(float %c5)
  %c7 = call float @no_variant(float %c6)
  %p = getelementptr float, ptr %a, i64 %l
  store float %c7, ptr %p, align 4
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  ret void
}

define void @udiv(ptr %a, i32 %d) {
entry:
  br label %body
body:
  %i = phi i64 [0, %entry], [%i.next, %body]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %m = icmp eq i64 %l, 3
  %lt = trunc i64 %l to i32
  %q = udiv i32 %lt, %d
  %q7 = udiv i32 %lt, 7
  %s = add i32 %q, %q7
  %p = getelementptr i32, ptr %a, i64 %l
  store i32 %s, ptr %p, align 4
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  ret void
}
)";

struct RemarkCase {
  const char *Function;
  bool MaskBody;
  bool BlendWithSafeValue;
  /// Remark ids of the general and the instruction remarks, in order.
  std::vector<unsigned> General, Instruction;
  /// The non-zero memory counters as "id:count", by their summary remark.
  std::string Counters;
};

std::vector<unsigned> ids(const OptReportStatsTracker::RemarkList &List) {
  std::vector<unsigned> R;
  for (const auto &Record : List)
    R.push_back(Record.Remark.getRemarkID());
  return R;
}

std::string counters(const OptReportStatsTracker &S) {
  std::pair<unsigned, int32_t> All[] = {
      {15448, S.UnmaskedAlignedUnitStrideLoads}, {15449, S.UnmaskedAlignedUnitStrideStores},
      {15450, S.UnmaskedUnalignedUnitStrideLoads}, {15451, S.UnmaskedUnalignedUnitStrideStores},
      {15454, S.MaskedAlignedUnitStrideLoads}, {15455, S.MaskedAlignedUnitStrideStores},
      {15456, S.MaskedUnalignedUnitStrideLoads}, {15457, S.MaskedUnalignedUnitStrideStores},
      {15458, S.MaskedGathers}, {15459, S.MaskedScatters},
      {15462, S.UnmaskedGathers}, {15463, S.UnmaskedScatters}};
  std::string R;
  raw_string_ostream OS(R);
  const char *Separator = "";
  for (auto [Id, Count] : All)
    if (Count) {
      OS << Separator << Id << ":" << Count;
      Separator = " ";
    }
  return R;
}

TEST(CodeGenRemarks, RecordsWhatTheVectorCodeDoesAtThePushedFactor) {
  const RemarkCase Cases[] = {
      // 32 >= 8 lanes x 4 bytes; the store's 4 does not cover a vector.
      {"aligned32", false, true, {15388, 15389}, {}, "15448:1 15451:1"},
      {"aligned16", false, true, {15389, 15388}, {}, "15449:1 15450:1"},
      {"aligned32", true, true, {15388, 15389}, {}, "15454:1 15457:1"},
      // The preheader's load is outside the loop: not in the loop's list.
      {"strided", false, true, {15328, 15329}, {}, "15462:1 15463:1"},
      {"strided", true, true, {15328, 15329}, {}, "15458:1 15459:1"},
      {"volatile_store", false, true, {}, {15563}, ""},
      // The constant index records nothing.
      {"variable_extract", false, true, {15389}, {15564}, "15451:1"},
      {"variable_extract", true, true, {15389}, {15565}, "15457:1"},
      // Only the division by a divisor that may be zero, under a mask,
      // with the safe-value blend off.
      {"udiv", true, false, {15389}, {15566}, "15457:1"},
      {"udiv", true, true, {15389}, {}, "15457:1"},
      {"udiv", false, false, {15389}, {}, "15451:1"},
      // Addresses that repeat every 4 lanes are invariant at 8: no counter.
      {"invariant", false, true, {15389}, {15614}, "15451:1"},
  };
  for (const RemarkCase &C : Cases) {
    SCOPED_TRACE(std::string(C.Function) + (C.MaskBody ? " masked" : "") +
                 (C.BlendWithSafeValue ? "" : " without safe-value blend"));
    LLVMContext Context;
    SMDiagnostic Err;
    std::unique_ptr<Module> M = parseAssemblyString(IR, Err, Context);
    ASSERT_TRUE(M) << Err.getMessage().str();
    PlanOf P(*M, C.Function);
    if (C.MaskBody)
      P.predicate("body", "m");
    P.run(8);
    // The factor arrives with the push before the loop, as the merger
    // places it.
    VPBasicBlock *Entry = P.Plan->getEntryBlock();
    VPBuilder B;
    B.setInsertPoint(Entry->getTerminator());
    B.insert(new VPPushVF(Context, 8, 1));
    bool Saved = EnableBlendWithSafeValue;
    EnableBlendWithSafeValue = C.BlendWithSafeValue;
    CodeGenRemarks Walk(Context);
    Walk.run(P.Plan.get());
    EnableBlendWithSafeValue = Saved;
    VPLoop *L = *P.Plan->getVPLoopInfo()->begin();
    const OptReportStatsTracker &S = P.Plan->getOptRptStatsForLoop(L);
    EXPECT_EQ(C.General, ids(S.GeneralRemarks));
    EXPECT_EQ(C.Instruction, ids(S.InstructionRemarks));
    EXPECT_EQ(C.Counters, counters(S));
    EXPECT_EQ("", counters(Walk.getOwnStats()));
    EXPECT_TRUE(Walk.getOwnStats().GeneralRemarks.empty());
  }
}

} // namespace

namespace {

TEST(CodeGenRemarks, AccessesBeforeAnyPushAreJudgedAtTheInitialFactor) {
  struct {
    unsigned InitialVF;
    std::vector<unsigned> General;
    std::string Counters;
  } const Cases[] = {
      // At one lane the 16-byte alignment covers the 4-byte vector.
      {1, {15388, 15388}, "15448:1 15449:1"},
      {8, {15389, 15388}, "15449:1 15450:1"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.InitialVF);
    LLVMContext Context;
    SMDiagnostic Err;
    std::unique_ptr<Module> M = parseAssemblyString(IR, Err, Context);
    ASSERT_TRUE(M) << Err.getMessage().str();
    PlanOf P(*M, "aligned16");
    P.run(8);
    CodeGenRemarks Walk(Context);
    Walk.run(P.Plan.get(), C.InitialVF);
    const OptReportStatsTracker &S =
        P.Plan->getOptRptStatsForLoop(*P.Plan->getVPLoopInfo()->begin());
    EXPECT_EQ(C.General, ids(S.GeneralRemarks));
    EXPECT_EQ(C.Counters, counters(S));
  }
}

} // namespace

namespace {

/// Group accesses count their members, masked when the block is masked or
/// when the wide value holds elements no member uses (a gap) at the
/// walk's factor; a group whose value is no vector is unmasked.
TEST(CodeGenRemarks, GroupAccessesCountTheirMembers) {
  struct {
    const char *Name;
    bool MaskBody;
    unsigned VF;
    /// Group of 2 elements, 4 bytes each; the byte mask's set bytes.
    unsigned UsedBytes;
    unsigned Members;
    bool VectorValue;
    int32_t UnmaskedLoads, MaskedLoads, UnmaskedStores, MaskedStores;
  } const Cases[] = {
      {"both members", false, 8, 0xff, 2, true, 2, 0, 2, 0},
      {"a gap", false, 8, 0x0f, 1, true, 0, 1, 0, 1},
      {"masked block", true, 8, 0xff, 2, true, 0, 2, 0, 2},
      {"no vector value", false, 8, 0x0f, 1, false, 1, 0, 1, 0},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    LLVMContext Context;
    SMDiagnostic Err;
    std::unique_ptr<Module> M = parseAssemblyString(IR, Err, Context);
    ASSERT_TRUE(M) << Err.getMessage().str();
    PlanOf P(*M, "aligned32");
    if (C.MaskBody)
      P.predicate("body", "m");
    P.run(C.VF);
    VPInstruction *Ptr = P.value("p");
    ASSERT_TRUE(Ptr);
    VPVLSLoadStoreBase::GroupGeometry G;
    G.GroupSize = 2;
    G.DistanceMagnitude = 2;
    G.LaneMask = APInt(8, C.UsedBytes);
    G.NumMembers = C.Members;
    Type *F32 = Type::getFloatTy(Context);
    Type *Wide = C.VectorValue ? FixedVectorType::get(F32, 2 * C.VF) : F32;
    VPBuilder B;
    B.setInsertPoint(Ptr->getParent()->getTerminator());
    auto *Load = B.insert(new VPVLSLoad(VPInstruction::VLSLoad, Wide, Ptr, G));
    B.insert(new VPVLSStore(VPInstruction::VLSStore, Load, Ptr, G));
    CodeGenRemarks Walk(Context);
    Walk.run(P.Plan.get(), C.VF);
    const OptReportStatsTracker &S =
        P.Plan->getOptRptStatsForLoop(*P.Plan->getVPLoopInfo()->begin());
    EXPECT_EQ(C.UnmaskedLoads, S.UnmaskedVLSLoads);
    EXPECT_EQ(C.MaskedLoads, S.MaskedVLSLoads);
    EXPECT_EQ(C.UnmaskedStores, S.UnmaskedVLSStores);
    EXPECT_EQ(C.MaskedStores, S.MaskedVLSStores);
  }
}

} // namespace

namespace {

/// The call counters follow each call's widening: a library function, a
/// vector variant (masked or not), an intrinsic, a serialisation with its
/// reason (naming the callee when the call names one); a serialised
/// lifetime marker and a call kept scalar count nothing.
TEST(CodeGenRemarks, CallsCountByTheirWideningAndSerialisationsGiveTheirReason) {
  LLVMContext Context;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(IR, Err, Context);
  ASSERT_TRUE(M) << Err.getMessage().str();
  PlanOf P(*M, "calls");
  P.run(8);
  VFInfo Variant{VFShape{ElementCount::getFixed(8), {VFParameter{0, VFParamKind::Vector}}},
                 "_ZGVbN8v_with_variant", "with_variant_v8", VFISAKind::AVX2};
  auto CallOf = [&](StringRef Name) -> VPCallInstruction * {
    VPInstruction *I = P.value(Name);
    return I ? dyn_cast<VPCallInstruction>(I) : nullptr;
  };
  VPCallInstruction *Library = CallOf("c1"), *Masked = CallOf("c2"), *Intrinsic = CallOf("c3"),
                    *Known = CallOf("c4"), *Pointer = CallOf("c5"), *Unmasked = CallOf("c6"),
                    *Scalar = CallOf("c7");
  ASSERT_TRUE(Library && Masked && Intrinsic && Known && Pointer && Unmasked && Scalar);
  Library->setVectorizeWithLibraryFn("vec_math_v8", 8, false);
  Masked->setVectorizeWithVectorVariant(Variant, 0, false);
  Unmasked->setVectorizeWithUnmaskedVariant(Variant, 0);
  Intrinsic->setVectorizeWithIntrinsic(Intrinsic::fabs);
  Known->setSerializationRemark(15558);
  ASSERT_TRUE(Known->setShouldBeSerialized());
  Pointer->setSerializationRemark(15560);
  ASSERT_TRUE(Pointer->setShouldBeSerialized());
  Scalar->setDoNotWiden();
  VPCallInstruction *Lifetime = nullptr;
  for (VPBasicBlock &BB : *P.Plan)
    for (VPInstruction &I : BB)
      if (auto *C = dyn_cast<VPCallInstruction>(&I); C && C->isLifetimeStartOrEndIntrinsic())
        Lifetime = C;
  ASSERT_TRUE(Lifetime);
  ASSERT_TRUE(Lifetime->setShouldBeSerialized());
  CodeGenRemarks Walk(Context);
  Walk.run(P.Plan.get(), 8);
  const OptReportStatsTracker &S =
      P.Plan->getOptRptStatsForLoop(*P.Plan->getVPLoopInfo()->begin());
  EXPECT_EQ(1, S.VectorizedMathLibCalls);
  EXPECT_EQ(2, S.VectorFunctionCalls);
  EXPECT_EQ(1, S.VectorizedIntrinsicCalls);
  EXPECT_EQ(2, S.SerializedCalls);
  ASSERT_EQ(2u, S.InstructionRemarks.size());
  const OptRemark &ByName = S.InstructionRemarks[0].Remark;
  EXPECT_EQ(15558u, ByName.getRemarkID());
  ASSERT_EQ(2u, ByName.getNumOperands());
  EXPECT_EQ("no_variant", cast<MDString>(ByName.getOperand(1))->getString());
  const OptRemark &Through = S.InstructionRemarks[1].Remark;
  EXPECT_EQ(15560u, Through.getRemarkID());
  EXPECT_EQ(1u, Through.getNumOperands());
}

} // namespace

namespace {

/// Two SIMD loops the vectoriser takes.
constexpr const char *TwoLoops = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @twice(ptr %a, ptr %b) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %w = fmul float %v, 3.0
  store float %w, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %mid
mid:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop2
loop2:
  %j = phi i64 [ 0, %mid ], [ %j.next, %loop2 ]
  %q = getelementptr inbounds i32, ptr %b, i64 %j
  %x = load i32, ptr %q, align 4
  %y = add i32 %x, 7
  store i32 %y, ptr %q, align 4
  %j.next = add nuw nsw i64 %j, 1
  %d = icmp ult i64 %j.next, 1024
  br i1 %d, label %loop2, label %exit
exit:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
)";

// Without a report no loop carries one after the vectoriser; with one, both
// vectorised loops do.
TEST(CodeGenRemarks, NoReportNoWalk) {
  for (auto [Level, Reported] : {std::pair{OptReportVerbosity::None, 0u},
                                 std::pair{OptReportVerbosity::Low, 2u},
                                 std::pair{OptReportVerbosity::High, 2u}}) {
    SCOPED_TRACE(unsigned(Level));
    vpo_test::OptionOverride<OptReportVerbosity::Level> Report("zemyx-opt-report", Level);
    ASSERT_TRUE(Report.found());
    unsigned WithReport = 0;
    vpo_test::HostJitModule C = vpo_test::compileForHost(
        TwoLoops, "function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)", {},
        [&](const Module &M) {
          SmallPtrSet<MDNode *, 8> Seen;
          for (const Function &F : M)
            for (const BasicBlock &BB : F)
              if (MDNode *LoopID = BB.getTerminator()->getMetadata(LLVMContext::MD_loop))
                if (OptReport R = OptReport::findOptReportInLoopID(LoopID);
                    R && Seen.insert(LoopID).second)
                  WithReport += any_of(R.remarks(),
                                       [](const OptRemark &Remark) { return Remark.getRemarkID() == 15301; });
        });
    ASSERT_TRUE(C.Error.empty()) << C.Error;
    EXPECT_TRUE(is_contained(C.Vectorised, "twice"));
    EXPECT_EQ(Reported, WithReport);
  }
}

} // namespace
