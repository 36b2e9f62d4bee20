// Builds with the optimisation report on. Each suite runs in processes of
// their own whose CL_CONFIG_LLVM_OPTIONS sets the report's verbosity.

#include "BackendTestSupport.h"

#include "OptReportOptions.h"
#include "compiler/CPUCompiler.h"
#include "compiler/Compiler.h"

#include <gtest/gtest.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/raw_ostream.h>

#include <cstdlib>
#include <string>

using namespace llvm;

namespace {

// A kernel whose module comes with report metadata no step of ours made: a
// next-sibling cycle, a remark whose ID is a string, reports attached to
// the kernel, to a call and to the module. The optimiser drops all of it
// before its first pass, and the build finishes.
TEST(OptReportVariant, ForeignReportMetadataIsDroppedAndTheBuildFinishes) {
  const char* options = std::getenv("CL_CONFIG_LLVM_OPTIONS");
  ASSERT_NE(options, nullptr);
  BackendTest::StartBackend();
  ASSERT_EQ(Zemyx::OpenCL::DeviceBackend::Compiler::GetCommandLineError(), "");
  ASSERT_GE(OptReportOptions::getVerbosity(), OptReportVerbosity::Medium) << options;
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  Zemyx::OpenCL::DeviceBackend::CPUCompiler compiler(config);
  for (int build = 0; build < 2; ++build) {
    auto module = BackendTest::ParseIR(R"(
target triple = "x86_64-pc-linux-gnu"
declare void @g()
define spir_kernel void @k(ptr addrspace(1) %p, i64 %n) !zemyx.optreport !10 {
entry:
  call void @g(), !zemyx.optreport !11
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %a = getelementptr i32, ptr addrspace(1) %p, i64 %i
  store i32 1, ptr addrspace(1) %a
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !1
exit:
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k}
!zemyx.module.optreport = !{!10}
!1 = distinct !{!1, !2, !10}
!2 = !{!"llvm.loop.mustprogress"}
!10 = distinct !{!"zemyx.optreport", !12, !13}
!11 = distinct !{!"zemyx.optreport", !14}
!12 = !{!"zemyx.optreport.next_sibling", !11}
!13 = !{!"zemyx.optreport.remarks", !15}
!14 = !{!"zemyx.optreport.next_sibling", !10}
!15 = !{!"zemyx.optreport.remark", !"15300"}
)",
                                       *compiler.getLLVMContext());
    ASSERT_TRUE(module);
    const BackendTest::BuildFailure result = BackendTest::BuildExpectingFailure(compiler, *module);
    EXPECT_FALSE(result.failed) << result.what << "\n" << result.log;
    std::string text;
    raw_string_ostream(text) << *module;
    EXPECT_EQ(text.find("zemyx.optreport"), std::string::npos) << text;
    EXPECT_EQ(text.find("zemyx.module.optreport"), std::string::npos) << text;
  }
}

} // namespace
