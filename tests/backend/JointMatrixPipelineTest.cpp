// A SYCL joint-matrix kernel through the real build, both pipelines, O0 and
// O2, for a processor with matrix tiles (the suite's name puts it in the
// forced-tier entry: the processor description is process-wide). The
// kernel fills, loads and stores in layouts the matrix code generator does
// not take, multiplies, and reads and writes its work-item slices. After
// the kernel passes only the forms the code generator takes are left: zero
// fills, row-major A and accumulator tiles, packed B tiles, row slices,
// no work-item slice call, no sub-group slice built-in, no layout
// transform call; and the code generator lowers every one of them (the
// JIT's lookup compiles the kernel; nothing runs, this host has no tiles).
// For a processor without tiles the build fails naming the kernel, and the
// process lives.

#include "BackendTestSupport.h"

#include "compiler/CPUCompiler.h"
#include "compiler/ProgramBuildResult.h"

#include <gtest/gtest.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>

#include <string>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

// The only varying part is the optimization level, spliced into the kernel's "sycl-optlevel"
// attribute, so level 2 ends the text with "sycl-optlevel"="2". A is 16 by 32 and B 32 by 16 (512
// i16 each), the accumulator 16 by 16 (256 floats), so each shape's product must match its vector
// type. The load of %am and the store of %m1 are already in a taken form; the fill of 1.0, the
// loads of %br, %bc and %cc and the store of %u are the ones the passes must rewrite. Each
// computed value reaches a store directly or through a later call, so none is trivially dead.
std::string JointMatrixKernel(int optLevel) {
  return R"(
target triple = "spir64-unknown-unknown"
declare <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float, i32, i32, metadata, metadata)
declare <512 x i16> @llvm.experimental.matrix.load.v512i16.p1(ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.load.v256f32.p1(ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.mad.v256f32.v512i16(<512 x i16>, <512 x i16>, <256 x float>, i32, i32, i32, metadata, metadata, metadata, metadata)
declare void @llvm.experimental.matrix.store.v256f32.p1(<256 x float>, ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare i64 @llvm.experimental.matrix.wi.slice.length.v256f32(<256 x float>, i32, i32, metadata, metadata)
declare float @llvm.experimental.matrix.wi.slice.extractelement.v256f32.i64(<256 x float>, i32, i32, i64, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.wi.slice.insertelement.v256f32.i64(<256 x float>, i32, i32, float, i64, metadata, metadata)
declare <2 x i32> @llvm.experimental.matrix.wi.element.coordinate.v512i16.i64(<512 x i16>, i32, i32, i64, metadata, metadata)

define spir_kernel void @k(ptr addrspace(1) %a, ptr addrspace(1) %b, ptr addrspace(1) %c, ptr addrspace(1) %out, i64 %i) #0 {
entry:
  %acc = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 1.0, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  %am = call <512 x i16> @llvm.experimental.matrix.load.v512i16.p1(ptr addrspace(1) %a, i64 32, i1 false, i32 16, i32 32, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  %br = call <512 x i16> @llvm.experimental.matrix.load.v512i16.p1(ptr addrspace(1) %b, i64 16, i1 false, i32 32, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %bc = call <512 x i16> @llvm.experimental.matrix.load.v512i16.p1(ptr addrspace(1) %b, i64 32, i1 false, i32 32, i32 16, metadata !"matrix.packed", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %cc = call <256 x float> @llvm.experimental.matrix.load.v256f32.p1(ptr addrspace(1) %c, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  %m1 = call <256 x float> @llvm.experimental.matrix.mad.v256f32.v512i16(<512 x i16> %am, <512 x i16> %br, <256 x float> %acc, i32 16, i32 32, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup")
  %m2 = call <256 x float> @llvm.experimental.matrix.mad.v256f32.v512i16(<512 x i16> %am, <512 x i16> %bc, <256 x float> %cc, i32 16, i32 32, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup")
  %len = call i64 @llvm.experimental.matrix.wi.slice.length.v256f32(<256 x float> %m1, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  store i64 %len, ptr addrspace(1) %out, align 8
  %e = call float @llvm.experimental.matrix.wi.slice.extractelement.v256f32.i64(<256 x float> %m1, i32 16, i32 16, i64 %i, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  %e2 = fmul float %e, 2.0
  %u = call <256 x float> @llvm.experimental.matrix.wi.slice.insertelement.v256f32.i64(<256 x float> %m2, i32 16, i32 16, float %e2, i64 %i, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  %xy = call <2 x i32> @llvm.experimental.matrix.wi.element.coordinate.v512i16.i64(<512 x i16> %br, i32 32, i32 16, i64 %i, metadata !"scope.subgroup", metadata !"matrix.use.b")
  %o8 = getelementptr i8, ptr addrspace(1) %out, i64 8
  store <2 x i32> %xy, ptr addrspace(1) %o8, align 4
  call void @llvm.experimental.matrix.store.v256f32.p1(<256 x float> %u, ptr addrspace(1) %c, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  call void @llvm.experimental.matrix.store.v256f32.p1(<256 x float> %m1, ptr addrspace(1) %out, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  ret void
}
attributes #0 = { "sycl-optlevel"=")" +
         std::to_string(optLevel) + R"(" }
!spirv.Source = !{!0}
!0 = !{i32 4, i32 100000}
)";
}

// Layout, scope and use reach the matrix intrinsics as metadata strings wrapped as values, so two
// casts are needed to get at the text. Any other operand gives a marker that equals no layout
// name, so a call with such a memory layout is reported as refused rather than crashing the scan.
std::string MetadataText(const llvm::Value* operand) {
  if (auto* wrapped = llvm::dyn_cast<llvm::MetadataAsValue>(operand))
    if (auto* text = llvm::dyn_cast<llvm::MDString>(wrapped->getMetadata()))
      return text->getString().str();
  return "<not a string>";
}

/// Every matrix call of the built module the code generator would refuse,
/// every slice built-in call and every call of a layout transform the
/// import left undefined, one line each; empty when only the forms it takes
/// are left.
std::string CallsLeftOutsideTheTakenForms(llvm::Module& module) {
  // One string collects all findings, so a single comparison with "" both checks the module and
  // prints every offending call when it fails.
  std::string left;
  for (llvm::Function& function : module)
    for (llvm::BasicBlock& block : function)
      for (llvm::Instruction& instruction : block) {
        auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction);
        // Indirect calls have no called function and are skipped along with the instructions that
        // are not calls, because the checks below go by the callee's name.
        llvm::Function* callee = call ? call->getCalledFunction() : nullptr;
        if (!callee)
          continue;
        const llvm::StringRef name = callee->getName();
        // These are matched by fragments of the name. The row slices the code generator takes are
        // spelled "extract.row.slice" and "insert.row.slice", with dots, so "rowslice" does not
        // catch them. A layout transform counts here only while it is a declaration: one whose
        // body was imported can still be compiled as an ordinary call.
        if (name.contains("rowslice") || name.contains("slice_length") ||
            name.contains("matrix.wi.") ||
            (name.contains("matrix_layout_transform") && callee->isDeclaration())) {
          left += name.str() + "\n";
          continue;
        }
        // A fill value must be a constant zero. A value known only at run time is reported just
        // like the 1.0 of the kernel's own fill, and a floating-point negative zero is accepted
        // because isZeroValue treats it as zero.
        if (name.starts_with("llvm.experimental.matrix.fill")) {
          auto* value = llvm::dyn_cast<llvm::Constant>(call->getArgOperand(0));
          if (!value || !value->isZeroValue())
            left += "a fill that is not zero\n";
        } else if (name.starts_with("llvm.experimental.matrix.load.") ||
                   name.starts_with("llvm.experimental.matrix.store.")) {
          // A store takes the matrix value as its first operand, which moves everything after it
          // by one. Counting from zero, a load has its memory layout at 6 and its use at 8, a
          // store at 7 and 9. Operands 5 and 6 respectively hold the layout of the matrix itself,
          // which is not the one tested here.
          const bool load = name.starts_with("llvm.experimental.matrix.load.");
          const std::string memory = MetadataText(call->getArgOperand(load ? 6 : 7));
          const std::string use = MetadataText(call->getArgOperand(load ? 8 : 9));
          // The use decides which memory layout is acceptable: packed for B, row-major for the
          // rest. The kernel's %br (use b, row-major memory) and %cc (accumulator, column-major
          // memory) would both be reported if they came through unchanged, while %am passes as it
          // stands.
          const bool taken = (use == "matrix.use.b" && memory == "matrix.packed") ||
                             (use != "matrix.use.b" && memory == "matrix.rowmajor");
          if (!taken)
            left += name.str() + " of " + use + " from " + memory + "\n";
        }
      }
  return left;
}

// Adds up the uses of all functions whose name contains the fragment, so overloads with different
// type suffixes are counted together. A use is any reference to the function, not just a direct
// call, and a declaration that nothing refers to adds zero.
size_t CallsOf(llvm::Module& module, llvm::StringRef part) {
  size_t calls = 0;
  for (llvm::Function& function : module)
    if (function.getName().contains(part))
      calls += function.getNumUses();
  return calls;
}

class ForcedTierJointMatrix : public ::testing::Test {
protected:
  // Runs before each test of the suite, so the backend is up before a test constructs its
  // compiler.
  void SetUp() override { BackendTest::StartBackend(); }
};

} // namespace

TEST_F(ForcedTierJointMatrix, KernelPassesLeaveOnlyTheFormsTheMatrixCodeGeneratorLowers) {
  // Each of the four combinations gets its own compiler and a freshly parsed module, because the
  // build rewrites the module in place and the JIT then takes it over.
  for (int passManagerType : {0, 1})
    for (int level : {0, 2}) {
      SCOPED_TRACE((passManagerType ? "hand-assembled pipeline, O" : "default pipeline, O") +
                   std::to_string(level));
      BackendTest::TestCompilerConfig config;
      config.cpuArch = "tarvo8";
      config.passManagerType = passManagerType;
      CPUCompiler compiler(config);
      // The module is parsed into the compiler's own context, since LLVM types and constants
      // belong to one context and cannot be mixed with those of another.
      auto module = BackendTest::ParseIR(JointMatrixKernel(level), *compiler.getLLVMContext());
      ASSERT_TRUE(module);
      std::unique_ptr<llvm::TargetMachine> machine;
      // Success is expected here. The failure-catching helper is used so that a failed build turns
      // into a test failure showing its message and log. It also hands back the target machine,
      // which the JIT below takes over.
      BackendTest::BuildFailure build = BackendTest::BuildExpectingFailure(compiler, *module, &machine);
      ASSERT_FALSE(build.failed) << build.what << "\n" << build.log;
      std::string invalid;
      llvm::raw_string_ostream verifierOut(invalid);
      // verifyModule returns true when the module is broken, hence the inverted check; its
      // findings end up in the failure message.
      EXPECT_FALSE(llvm::verifyModule(*module, &verifierOut)) << invalid;
      EXPECT_EQ(CallsLeftOutsideTheTakenForms(*module), "");
      // The two multiplies, the work-item's slice read and written as row
      // slices, the copies read and written through their temporaries.
      EXPECT_EQ(CallsOf(*module, "llvm.experimental.matrix.mad"), 2u);
      // These are lower bounds because the layout copies may add row slices of their own, and
      // their number can differ between pipelines and levels. The multiplies above are counted
      // exactly, since none may be dropped or duplicated.
      EXPECT_GE(CallsOf(*module, "llvm.experimental.matrix.extract.row.slice"), 1u);
      EXPECT_GE(CallsOf(*module, "llvm.experimental.matrix.insert.row.slice"), 1u);
      // At O0 a transform may remain as a call to a function with a body, which the scan above
      // lets through. At O2 no reference to one may be left.
      if (level == 2) {
        EXPECT_EQ(CallsOf(*module, "matrix_layout_transform"), 0u) << "a transform was not inlined";
      }

      // The JIT is created while the test still owns the module, because this call reads it
      // through a plain pointer; the next statement moves it away, and after that it must not be
      // touched.
      auto jit = compiler.CreateLLJIT(module.get(), std::move(machine), nullptr);
      ASSERT_TRUE(jit);
      // An llvm::Error converts to true when it holds a failure, so a false value means that the
      // module was accepted.
      ASSERT_FALSE(jit->addIRModule(
          llvm::orc::ThreadSafeModule(std::move(module), BackendTest::NewContext())));
      // ORC compiles a module when one of its symbols is first looked up, so this is the step that
      // runs the matrix code generator. An intrinsic it cannot lower would show up here and not at
      // addIRModule.
      auto address = jit->lookup("k");
      EXPECT_TRUE(!!address) << llvm::toString(address.takeError());
    }
}

// The same kernel is built at level 2 for a processor description without tiles. The failure has
// to come back as a result object with a log; if the build ended the process, the checks after it
// would not run.
TEST_F(ForcedTierJointMatrix, WithoutMatrixTilesTheBuildFailsNamingTheMatrixCalls) {
  for (int passManagerType : {0, 1}) {
    SCOPED_TRACE(passManagerType ? "hand-assembled pipeline" : "default pipeline");
    BackendTest::TestCompilerConfig config;
    config.cpuArch = "tarvo6";
    config.passManagerType = passManagerType;
    CPUCompiler compiler(config);
    auto module = BackendTest::ParseIR(JointMatrixKernel(2), *compiler.getLLVMContext());
    ASSERT_TRUE(module);
    BackendTest::BuildFailure build = BackendTest::BuildExpectingFailure(compiler, *module);
    EXPECT_TRUE(build.failed);
    // The log must quote an intrinsic by name, starting at the opening quote, as well as give the
    // reason checked next. The search stops at the common prefix, so it does not depend on which
    // matrix call is reported first.
    EXPECT_NE(build.log.find("error: \"llvm.experimental.matrix."), std::string::npos) << build.log;
    EXPECT_NE(build.log.find("AMX matrix primitives are being used on an arch older than"),
              std::string::npos)
        << build.log;
  }
}
