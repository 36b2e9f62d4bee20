// The descriptor field a getelementptr addresses, the descriptor table that
// survives every pass, and the array-use container.

#include "analyses/ArrayUse.h"
#include "analyses/DopeVectorAnalysis.h"

#include "DopeVectorTypeInfo.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/AssumptionCache.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Operator.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/SourceMgr.h>

using namespace llvm;
using namespace llvm::dvanalysis;

namespace {

// Names a set of address computations in one IR function, asks the analyzer which descriptor field
// they address, and compares the answers with a table. A second test starts from the address of a
// dimension field and checks the entries its users add. The last test works on the analysis
// managers: the descriptor table must outlive a full invalidation, while the array-use result
// lives just as long as it is preserved. Every test parses the text again through its own Fixture,
// so no cached result or type crosses between them.
const char *const kIR = R"(
%dv = type { ptr, i64, i64, i64, i64, i64, [3 x { i64, i64, i64 }] }
%wide = type { ptr, i64, i64, i64, i64, i64, [3 x [4 x i64]] }
define void @f(ptr %d, i64 %i) {
  %base = getelementptr %dv, ptr %d, i64 0, i32 0
  %flags = getelementptr %dv, ptr %d, i64 0, i32 4
  %dims = getelementptr %dv, ptr %d, i64 0, i32 6, i64 0
  %second = getelementptr %dv, ptr %d, i64 0, i32 6, i64 1
  %lower2 = getelementptr %dv, ptr %d, i64 0, i32 6, i64 2, i32 1
  %third = getelementptr { i64, i64, i64 }, ptr %dims, i64 0, i32 2
  %bad.elem = getelementptr %wide, ptr %d, i64 0, i32 6, i64 0, i64 3
  %bad.first = getelementptr %dv, ptr %d, i64 1, i32 1
  %var.field = getelementptr %dv, ptr %d, i64 0, i32 6, i64 %i, i32 0
  %one = getelementptr %dv, ptr %d, i64 0
  %dim0 = getelementptr %dv, ptr %d, i64 0, i32 6, i64 0, i32 1
  %user = getelementptr { i64, i64, i64 }, ptr %dim0, i64 0, i32 2
  %sub = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr elementtype(i64) %dim0, i64 1)
  ret void
}
declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8, i64, i64, ptr, i64)
!xqj.types.dv = !{!0}
!0 = !{%dv zeroinitializer, double 0.0}
)";

struct Fixture {
  Fixture() {
    SMDiagnostic Error;
    M = parseAssemblyString(kIR, Error, Context);
    EXPECT_TRUE(M) << Error.getMessage().str();
  }
  GEPOperator &gep(StringRef Name) {
    for (Instruction &I : instructions(*M->getFunction("f")))
      if (I.getName() == Name)
        return *cast<GEPOperator>(&I);
    // The method returns a reference, so there is no null to hand back: a misspelt name is
    // recorded as a failure and the process stops here.
    ADD_FAILURE() << Name.str();
    std::abort();
  }
  // Declared before the module because members are destroyed in reverse order, and a module must
  // be gone before the context that owns its types.
  LLVMContext Context;
  std::unique_ptr<Module> M;
};

TEST(DopeVectorAnalyzer, FieldsOfTheAddressComputations) {
  Fixture F;
  const struct {
    const char *Name;
    DopeVectorFieldType Field;
  } Rows[] = {
      {"base", DV_Field0},
      {"flags", DV_Field4},
      {"dims", DV_PerDimensionArray},
      // Only the first record of the per-dimension array with three indices.
      {"second", DV_NotDVField},
      {"lower2", DV_DimensionField1},
      // An element number of 3 in a dimension record.
      {"bad.elem", DV_NotDVField},
      {"bad.first", DV_NotDVField},
      // A non-constant dimension counts as 0.
      {"var.field", DV_DimensionField0},
      {"one", DV_NotDVField},
  };
  for (const auto &Row : Rows)
    EXPECT_EQ(DopeVectorAnalyzer::identifyDopeVectorField(F.gep(Row.Name), 0), Row.Field)
        << Row.Name;

  SmallVector<DopeVectorFieldTuple, 8> Out;
  // The indices of %lower2 are 0, 6, 2, 1: array element 6, record 2, field 1. The tuple therefore
  // carries dimension 2 and DV_DimensionField1.
  ASSERT_TRUE(DopeVectorAnalyzer::identifyDopeVectorFieldTypes(F.gep("lower2"), Out, 0, false, 0));
  ASSERT_EQ(Out.size(), 1u);
  EXPECT_EQ(std::get<1>(Out[0]), 2u);
  EXPECT_EQ(std::get<2>(Out[0]), DV_DimensionField1);
  // The position counts operands with the pointer as operand 0, so operand 4 of %lower2 is its
  // last index, 1. Operand 3 of %var.field is %i, which has no constant value; the false flag
  // tells that 0 from a real index 0.
  EXPECT_EQ(getConstGEPIndex(F.gep("lower2"), 4), std::make_pair(uint64_t(1), true));
  EXPECT_EQ(getConstGEPIndex(F.gep("var.field"), 3), std::make_pair(uint64_t(0), false));
}

TEST(DopeVectorAnalyzer, UsersOfTheFirstDimensionGiveEveryDimension) {
  Fixture F;
  SmallVector<DopeVectorFieldTuple, 8> Out;
  // Here the users are followed too, for two dimensions. %user gives two entries, the subscript
  // two more, and %dim0 itself comes last: 2 + 2 + 1 = 5. The checks below depend on that order.
  ASSERT_TRUE(DopeVectorAnalyzer::identifyDopeVectorFieldTypes(F.gep("dim0"), Out, 0, true, 2));
  // The user's field for dimensions 0 and 1, the subscript's implied
  // entries, then the address itself.
  ASSERT_EQ(Out.size(), 5u);
  EXPECT_EQ(std::get<0>(Out[0]), &F.gep("user"));
  EXPECT_EQ(std::get<2>(Out[0]), DV_DimensionField2);
  EXPECT_EQ(std::get<1>(Out[1]), 1u);
  EXPECT_FALSE(std::get<3>(Out[2]));
  EXPECT_TRUE(std::get<3>(Out[3]));
  EXPECT_EQ(std::get<1>(Out[4]), 0u);
  EXPECT_EQ(std::get<2>(Out[4]), DV_DimensionField1);
}

TEST(DopeVectorAnalyses, TheTableSurvivesPassesAndArrayUseStartsEmpty) {
  Fixture F;
  PassBuilder PB;
  // The managers are declared from loop to module so that they are destroyed the other way round,
  // since the outer ones hold proxies to the inner ones.
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  MAM.registerPass([] { return DopeVectorTypeAnalysis(); });
  FAM.registerPass([] { return ArrayUseAnalysis(); });
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  DopeVectorTypeQueryInfo *First = &MAM.getResult<DopeVectorTypeAnalysis>(*F.M);
  EXPECT_TRUE(First->isDopeVectorType(StructType::getTypeByName(F.Context, "dv")));
  // Nothing is declared preserved, which would normally drop a cached result. Getting the same
  // address back shows that the table was kept and not built again.
  MAM.invalidate(*F.M, PreservedAnalyses::none());
  EXPECT_EQ(&MAM.getResult<DopeVectorTypeAnalysis>(*F.M), First);

  Function &Fn = *F.M->getFunction("f");
  EXPECT_TRUE(FAM.getResult<ArrayUseAnalysis>(Fn).empty());
  // Preserving the array use alone would leave out what surrounds it: scalar evolution, for one,
  // counts itself stale once the loop or dominator tree results it was built from are dropped.
  PreservedAnalyses KeepArrays;
  KeepArrays.preserve<ArrayUseAnalysis>();
  KeepArrays.preserve<LoopAnalysis>();
  KeepArrays.preserve<ScalarEvolutionAnalysis>();
  KeepArrays.preserve<DominatorTreeAnalysis>();
  KeepArrays.preserve<AssumptionAnalysis>();
  KeepArrays.preserve<TargetLibraryAnalysis>();
  ArrayUse *Kept = &FAM.getResult<ArrayUseAnalysis>(Fn);
  FAM.invalidate(Fn, KeepArrays);
  // getCachedResult never computes anything, so an equal pointer proves survival here and a null
  // pointer proves removal below.
  EXPECT_EQ(FAM.getCachedResult<ArrayUseAnalysis>(Fn), Kept);
  FAM.invalidate(Fn, PreservedAnalyses::none());
  EXPECT_EQ(FAM.getCachedResult<ArrayUseAnalysis>(Fn), nullptr);
}

} // namespace
