//===- JointMatrixJitTest.cpp - Joint-matrix lowering, then the JIT -------===//
//
// The element coordinates of a work-item's slice, lowered and run with the
// sub-group queries bound to host values, against a model that lays the
// matrix out (a B matrix in its packed form) and deals its elements to
// the lanes.
//
//===----------------------------------------------------------------------===//

#include "IRFixtures.h"
#include "KernelPassHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

using namespace llvm;

namespace {

uint32_t HostSubGroupSize = 0;
uint32_t HostLocalId = 0;

uint32_t hostMaxSubGroupSize() { return HostSubGroupSize; }
uint32_t hostSubGroupLocalId() { return HostLocalId; }

struct Shape {
  const char *What;
  const char *ElemTy;
  unsigned ElemBits;
  unsigned Rows, Cols;
  const char *Use;
};

std::string coordinateKernel(const Shape &S) {
  std::string Vec = "<";
  Vec += std::to_string(S.Rows * S.Cols);
  Vec += " x ";
  Vec += S.ElemTy;
  Vec += ">";
  std::string Callee = "@llvm.experimental.matrix.wi.element.coordinate.v";
  Callee += std::to_string(S.Rows * S.Cols);
  Callee += S.ElemBits == 32 ? "f32" : (S.ElemBits == 8 ? "i8" : "i16");
  Callee += ".i64";
  std::string Text = X86Layout;
  Text += "declare <2 x i32> " + Callee + "(" + Vec + ", i32, i32, i64, metadata, metadata)\n";
  Text += "define void @coord(i64 %i, ptr %out) {\n";
  Text += "  %c = call <2 x i32> " + Callee + "(" + Vec + " zeroinitializer, i32 " +
          std::to_string(S.Rows) + ", i32 " + std::to_string(S.Cols) +
          ", i64 %i, metadata !\"scope.subgroup\", metadata !\"" + S.Use + "\")\n";
  Text += "  store <2 x i32> %c, ptr %out\n  ret void\n}\n";
  return Text;
}

/// The logical (row, column) of element `Linear` of the matrix as its
/// lanes count it: row-major, a B matrix over its packed rows, in which each
/// packed row interleaves K logical rows element by element.
std::pair<unsigned, unsigned> modelCoordinate(const Shape &S, unsigned Linear) {
  const bool IsB = std::string(S.Use) == "matrix.use.b";
  const unsigned K = IsB ? 32 / S.ElemBits : 1;
  for (unsigned R = 0; R < S.Rows; ++R)
    for (unsigned C = 0; C < S.Cols; ++C) {
      const unsigned PackedRow = R / K;
      const unsigned PackedCol = C * K + R % K;
      if (PackedRow * S.Cols * K + PackedCol == Linear)
        return {R, C};
    }
  ADD_FAILURE() << "element " << Linear << " is not in the matrix";
  return {~0u, ~0u};
}

} // namespace

TEST(JointMatrixCoordinatesJit, EachLaneAndIndexGivesTheElementItHolds) {
  const Shape Shapes[] = {
      {"f32 accumulator", "float", 32, 16, 16, "matrix.use.accumulator"},
      {"8-bit B", "i8", 8, 32, 16, "matrix.use.b"},
      {"16-bit B", "i16", 16, 16, 16, "matrix.use.b"},
      {"8-bit A", "i8", 8, 16, 64, "matrix.use.a"},
  };
  for (const Shape &S : Shapes) {
    SCOPED_TRACE(S.What);
    auto Context = std::make_unique<LLVMContext>();
    std::unique_ptr<Module> M = parseIR(*Context, coordinateKernel(S));
    ASSERT_TRUE(M);
    harness::PassRun Run = harness::runPasses(*M, "sycl-kernel-resolve-matrix-wi-slice");
    ASSERT_EQ(Run.PipelineError, "");
    ASSERT_FALSE(Run.SawError) << (Run.Diagnostics.empty() ? "" : Run.Diagnostics.front());
    ASSERT_EQ(verifierErrors(*M), "");
    harness::KernelJit Jit;
    ASSERT_EQ(Jit.error(), "");
    ASSERT_EQ(Jit.defineSymbol("_Z22get_max_sub_group_sizev",
                               reinterpret_cast<const void *>(&hostMaxSubGroupSize)),
              "");
    ASSERT_EQ(Jit.defineSymbol("_Z22get_sub_group_local_idv",
                               reinterpret_cast<const void *>(&hostSubGroupLocalId)),
              "");
    ASSERT_EQ(Jit.addModule(std::move(M), std::move(Context)), "");
    auto *Coord = Jit.lookupFunction<void(int64_t, uint32_t *)>("coord");
    ASSERT_NE(Coord, nullptr);

    const unsigned Elements = S.Rows * S.Cols;
    for (unsigned SubGroupSize : {8u, 16u}) {
      HostSubGroupSize = SubGroupSize;
      for (unsigned Lid = 0; Lid < SubGroupSize; ++Lid)
        for (unsigned Index = 0; Lid + SubGroupSize * Index < Elements; ++Index) {
          HostLocalId = Lid;
          uint32_t Out[2] = {~0u, ~0u};
          Coord(Index, Out);
          auto [Row, Col] = modelCoordinate(S, Lid + SubGroupSize * Index);
          ASSERT_EQ(Out[0], Row) << "S " << SubGroupSize << ", lid " << Lid << ", index " << Index;
          ASSERT_EQ(Out[1], Col) << "S " << SubGroupSize << ", lid " << Lid << ", index " << Index;
        }
    }
  }
}

// The two points worked out by hand: S 16, a 16-column f32 accumulator, lid
// 3, index 2 is element 35 at (2, 3); an 8-bit B of 16 columns, lid 5,
// index 4 is element 69, packed (1, 5), at (5, 1).
TEST(JointMatrixCoordinatesJit, WorkedPoints) {
  EXPECT_EQ(modelCoordinate({"", "float", 32, 16, 16, "matrix.use.accumulator"}, 35),
            std::make_pair(2u, 3u));
  EXPECT_EQ(modelCoordinate({"", "i8", 8, 32, 16, "matrix.use.b"}, 69), std::make_pair(5u, 1u));
}
