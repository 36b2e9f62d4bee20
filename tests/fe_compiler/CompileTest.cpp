// OpenCL C through the driver and the front end over the real Clang.
#include "FeTestUtils.h"

#include "CPUDetect.h"
#include "ClangCompileJob.h"
#include "ClangFECompilerCompileTask.h"
#include "FatalErrorRecovery.h"
#include "KernelModuleFixups.h"
#include "Krestfe.h"
#include "compiler/CompilerBuildOptions.h"
#include "compiler/KernelPropertiesFromMetadata.h"
#include "kernel/KernelProperties.h"
#include "metadata/KernelMetadataAPI.h"

#include <llvm/IR/Function.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Operator.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/ErrorHandling.h>
#include <llvm/Support/raw_ostream.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;
using namespace Zemyx::OpenCL::ClangFE::Test;

namespace {

// Tells whether the function calls the callee directly, by its exact mangled name. An indirect
// call has no called function and is passed over, and a mere declaration has no instructions, so
// it gives false.
bool Calls(llvm::Function& function, llvm::StringRef callee)
{
  for (llvm::Instruction& instruction : llvm::instructions(function))
    if (auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction))
      if (call->getCalledFunction() && call->getCalledFunction()->getName() == callee)
        return true;
  return false;
}

// Shared by several tests. k1 carries the attributes that must become metadata, plus image and
// sampler arguments; k2 calls k3, so k3 is both a kernel and an ordinary callee. The sizes are
// distinct so that a mix-up of required size (16, 1, 1) and hint (8, 2, 1) shows.
constexpr const char* kKernels = R"(
__attribute__((reqd_work_group_size(16, 1, 1)))
__attribute__((work_group_size_hint(8, 2, 1)))
__attribute__((vec_type_hint(float4)))
__attribute__((zemyx_reqd_sub_group_size(16)))
kernel void k1(global float* out, read_only image2d_t image, sampler_t sampler) {
  out[get_global_id(0)] = read_imagef(image, sampler, (int2)(0, 0)).x;
}
kernel void k3(global int* a) { a[0] = 1; }
kernel void k2(global int* a) { a[1] = 2; k3(a); }
)";

} // namespace

TEST(CompileTest, KernelsHoldTheirBodiesAndMetadata)
{
  std::string ir, log;
  ASSERT_EQ(0, CompileSource(kKernels, "-cl-std=CL3.0", ir, log)) << log;
  // The context is declared before the module so that it is destroyed after it; an LLVM module
  // must not outlive its context.
  llvm::LLVMContext context;
  auto module = ParseBitcode(ir, context);
  ASSERT_TRUE(module);
  EXPECT_EQ("spir64-unknown-unknown", module->getTargetTriple().str());
  EXPECT_TRUE(module->getNamedMetadata("opencl.ocl.version"));

  llvm::Function* k1 = module->getFunction("k1");
  ASSERT_TRUE(k1);
  EXPECT_EQ(llvm::CallingConv::SPIR_KERNEL, k1->getCallingConv());
  // No kernel in the source calls k1 or k2, so their bodies must sit in the kernels themselves and
  // no separate body function may remain.
  EXPECT_FALSE(module->getFunction("__clang_ocl_kern_imp_k1"));
  EXPECT_FALSE(module->getFunction("__clang_ocl_kern_imp_k2"));
  // In the mangled name the numbers are identifier lengths and Dv2_i is int2, so this pins the
  // overload for a read-only 2D image, a sampler and integer coordinates.
  EXPECT_TRUE(Calls(*k1, "_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i"));
  EXPECT_TRUE(Calls(*k1, "_Z13get_global_idj"));
  // Images and samplers must arrive as target extension types, not as plain pointers.
  EXPECT_TRUE(k1->getArg(1)->getType()->isTargetExtTy());
  EXPECT_TRUE(k1->getArg(2)->getType()->isTargetExtTy());
  for (const char* key : {"kernel_arg_addr_space", "kernel_arg_access_qual", "kernel_arg_type",
                          "kernel_arg_base_type", "kernel_arg_type_qual", "kernel_arg_name"})
    EXPECT_TRUE(k1->getMetadata(key)) << key;

  llvm::SYCLKernelMetadataAPI::KernelMetadataAPI metadata(k1);
  ASSERT_TRUE(metadata.ReqdWorkGroupSize.hasValue());
  EXPECT_EQ(16, metadata.ReqdWorkGroupSize.getItem(0));
  ASSERT_TRUE(metadata.WorkGroupSizeHint.hasValue());
  // Item 1 is the second dimension of the hint (8, 2, 1), hence 2.
  EXPECT_EQ(2, metadata.WorkGroupSizeHint.getItem(1));
  EXPECT_TRUE(metadata.VecTypeHint.hasValue());
  ASSERT_TRUE(metadata.ReqdSubGroupSize.hasValue());
  EXPECT_EQ(16, metadata.ReqdSubGroupSize.get());
  EXPECT_FALSE(module->getGlobalVariable("llvm.global.annotations"));
  // At CL3.0 work-groups may be non-uniform unless an option says otherwise, so the attribute is
  // "false"; the OpenCL 1.2 default tested further down gives "true".
  EXPECT_EQ("false", k1->getFnAttribute("uniform-work-group-size").getValueAsString());

  // k3's body stays for k2's call, without the kernel argument metadata.
  llvm::Function* k3Body = module->getFunction("__clang_ocl_kern_imp_k3");
  ASSERT_TRUE(k3Body);
  EXPECT_FALSE(k3Body->getMetadata("kernel_arg_type"));
  EXPECT_TRUE(Calls(*module->getFunction("k2"), "__clang_ocl_kern_imp_k3"));

  std::string broken;
  llvm::raw_string_ostream brokenStream(broken);
  // verifyModule returns true when the module is broken, so false is the good result; the stream
  // collects the reasons for the failure message.
  EXPECT_FALSE(llvm::verifyModule(*module, &brokenStream)) << broken;

  // Neither attribute may be left on a function, since optnone and noinline would keep later
  // passes from optimising or inlining it.
  for (llvm::Function& function : *module) {
    EXPECT_FALSE(function.hasFnAttribute(llvm::Attribute::OptimizeNone)) << function.getName().str();
    EXPECT_FALSE(function.hasFnAttribute(llvm::Attribute::NoInline)) << function.getName().str();
  }
}

TEST(CompileTest, BuiltinNamesKeepClangsAddressSpaces)
{
  // Named address spaces at CL1.2; the generic one at CL2.0 and CL3.0.
  struct Case {
    const char* options;
    // U3AS1 in the name is address space 1, global; U3AS4 is address space 4, generic. The
    // argument is a global pointer in each case, so the choice of overload comes from the language
    // version alone.
    const char* callee;
  } cases[] = {
      {"", "_Z6vload4mPU3AS1Kf"},
      {"-cl-std=CL2.0", "_Z6vload4mPU3AS4Kf"},
      {"-cl-std=CL3.0", "_Z6vload4mPU3AS4Kf"},
  };
  for (const Case& c : cases) {
    std::string ir, log;
    ASSERT_EQ(0, CompileSource("kernel void k(global float* a) { a[0] = vload4(0, a).x; }", c.options, ir, log))
        << log;
    llvm::LLVMContext context;
    auto module = ParseBitcode(ir, context);
    ASSERT_TRUE(module);
    EXPECT_TRUE(Calls(*module->getFunction("k"), c.callee)) << c.options;
  }
}

TEST(CompileTest, CompileOptionsReachTheBackEndNotClang)
{
  std::string ir, log;
  // -cl-opt-disable must not show up as optnone in the IR, and -g must still give debug info; the
  // checks below cover both. The remaining options have to be accepted without failing the
  // compile.
  ASSERT_EQ(0, CompileSource("kernel void k(global int* a) { a[0] = 1; }",
                             "-g -cl-opt-disable -cl-denorms-are-zero -profiling -coverage -cl-no-subgroup-ifp",
                             ir, log))
      << log;
  llvm::LLVMContext context;
  auto module = ParseBitcode(ir, context);
  ASSERT_TRUE(module);
  // A module without debug info has an empty range of compile units, so unequal iterators prove
  // that -g took effect.
  EXPECT_NE(module->debug_compile_units_begin(), module->debug_compile_units_end());
  std::string broken;
  llvm::raw_string_ostream brokenStream(broken);
  EXPECT_FALSE(llvm::verifyModule(*module, &brokenStream)) << broken;
  EXPECT_FALSE(module->getFunction("k")->hasFnAttribute(llvm::Attribute::OptimizeNone));
  // Uniform work-groups are the OpenCL 1.2 default.
  EXPECT_EQ("true", module->getFunction("k")->getFnAttribute("uniform-work-group-size").getValueAsString());
}

TEST(CompileTest, PredefinedMacros)
{
  // The macro name depends on the CPU the test runs on, so it is built from the same detection and
  // naming functions instead of being written out.
  std::string arch = ClangFECompilerCompileTask::CPUArchName(Utils::CPUDetect::GetInstance()->GetCPU());
  // The checks are made by the preprocessor: a wrong or absent macro reaches an #error, which
  // fails the compile and puts its text in the log.
  std::string source = "#ifndef __ZEMYX_OPENCL_CPU_" + arch + "__\n#error tier macro\n#endif\n" + R"(
#if __OPENCL_VERSION__ != 300
#error __OPENCL_VERSION__
#endif
#if __OPENCL_C_VERSION__ != 120
#error __OPENCL_C_VERSION__
#endif
#if !defined(__opencl_c_atomic_scope_device) || !defined(__opencl_c_atomic_scope_all_devices) || !defined(__opencl_c_work_group_collective_functions)
#error DefineFeatures
#endif
#if !defined(cl_khr_fp64) || !defined(cl_khr_fp16) || !defined(cl_khr_3d_image_writes)
#error device extension
#endif
#if !defined(cl_zemyx_subgroups) || !defined(cl_zemyx_required_subgroup_size)
#error own extension
#endif
#if defined(cl_khr_gl_sharing) || defined(cl_khr_subgroups) || defined(cl_khr_mipmap_image)
#error extension the device lacks
#endif
kernel void k(global int* a) { a[0] = 1; }
)";
  std::string ir, log;
  // With no options the language version is 1.2, so __OPENCL_C_VERSION__ is 120, while
  // __OPENCL_VERSION__ is 300 whatever the language version asked for.
  EXPECT_EQ(0, CompileSource(source, "", ir, log)) << log;

  constexpr const char* cl30 = R"(
#if __OPENCL_C_VERSION__ != 300 || !defined(__opencl_c_fp64) || !defined(__opencl_c_images)
#error features at 3.0
#endif
#if defined(__opencl_c_ext_fp64_global_atomic_add)
#error feature the device lacks
#endif
kernel void k(global int* a) { a[0] = 1; }
)";
  // The __opencl_c_fp64 and __opencl_c_images features are checked at 3.0, where
  // __OPENCL_C_VERSION__ becomes 300.
  EXPECT_EQ(0, CompileSource(cl30, "-cl-std=CL3.0", ir, log)) << log;
}

TEST(CompileTest, SyntaxErrorGivesNoIRAndClangsDiagnostics)
{
  std::string ir, log;
  EXPECT_NE(0, CompileSource("kernel void k(global int* a) {\n  a[0] = ;\n}\n", "", ir, log));
  EXPECT_TRUE(ir.empty());
  // The position is that of the stray semicolon: on the second line, two blanks, "a[0]", a blank,
  // "=" and a blank fill columns 1 to 9, so it stands in column 10. This also shows that nothing
  // is put in front of the user's source without the line numbers being kept.
  EXPECT_NE(std::string::npos, log.find("program.cl:2:10: error:")) << log;
}

// Passing a pointer of another pointee type, as older kernels do, builds with
// a warning in the log; -Werror, or naming the warning, makes it an error.
TEST(CompileTest, IncompatiblePointerTypesWarnUnlessAskedToFail)
{
  // f takes a pointer to float2 and k hands it a pointer to float: the same address space, another
  // pointee type.
  constexpr const char* kSource = "void f(global float2* p) { p[0] = (float2)(1.0f, 2.0f); }\n"
                                  "kernel void k(global float* a) { f(a); }\n";
  struct Case {
    const char* options;
    bool builds;
  } cases[] = {
      {"", true},
      {"-cl-std=CL1.2", true},
      {"-cl-std=CL3.0 -w", true},
      {"-Werror", false},
      {"-cl-std=CL3.0 -Werror=incompatible-pointer-types", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::string ir, log;
    const int code = CompileSource(kSource, c.options, ir, log);
    EXPECT_EQ(c.builds, code == 0) << log;
    EXPECT_EQ(c.builds, !ir.empty());
    // The search is case-sensitive, so it matches -w, which silences warnings, but not -Werror.
    // The failing cases are therefore checked too: they must name the warning that became an
    // error.
    if (std::string(c.options).find("-w") == std::string::npos) {
      EXPECT_NE(std::string::npos, log.find("incompatible-pointer-types")) << log;
    }
  }
}

TEST(CompileTest, BadOptionsFailTheCompileNotTheProcess)
{
  struct Case {
    const char* options;
    // Text the log must contain, so that the user can tell which option was refused.
    const char* logText;
  } cases[] = {
      {"-mllvm -debug-pass=Structure", "-mllvm"},
      {"-cl-std=CL9.9", "-cl-std=CL9.9"},
      {"-cl-fast-relaxed-math -foo", "-foo"},
      {"-D\"X", "unterminated quote"},
  };
  for (const Case& c : cases) {
    std::string ir, log;
    // The source is valid, so a failure can only come from the options.
    EXPECT_NE(0, CompileSource("kernel void k(global int* a) { a[0] = 1; }", c.options, ir, log)) << c.options;
    EXPECT_TRUE(ir.empty()) << c.options;
    EXPECT_NE(std::string::npos, log.find(c.logText)) << c.options << ": " << log;
  }
}

TEST(CompileTest, UserOptionsWithValues)
{
  std::string ir, log;
  // Covers a value given as the next argument (-D X=3), one joined to its option (-DY) and a
  // quoted path with a blank, which must stay one argument. H comes from the header passed with
  // the program, and the include folder that does not exist must not fail the compile even with
  // -Werror.
  EXPECT_EQ(0, CompileSource("#if X != 3 || !defined(Y)\n#error macros\n#endif\n#include \"h.h\"\n"
                             "kernel void k(global int* a) { a[0] = H; }",
                             "-D X=3 -DY -I \"/nonexistent dir\" -cl-std=CL2.0 -w -Werror", ir, log,
                             {{"h.h", "#define H 7\n"}}))
      << log;
}

TEST(CompileTest, HeaderPrograms)
{
  constexpr const char* source = "#include \"inc/a.h\"\nkernel void k(global int* a) { a[0] = A; }";
  std::string ir, log;
  // The same name with the same text may be given twice; the next compile gives it two different
  // texts, which is an error because it would be unclear which one is meant.
  EXPECT_EQ(0, CompileSource(source, "", ir, log, {{"inc/a.h", "#define A 1\n"}, {"inc/a.h", "#define A 1\n"}}))
      << log;
  EXPECT_NE(0, CompileSource(source, "", ir, log, {{"inc/a.h", "#define A 1\n"}, {"inc/a.h", "#define A 2\n"}}));
  EXPECT_NE(std::string::npos, log.find("given twice")) << log;
  // Names that climb out of the folder, are absolute, are empty or hold an empty path part are
  // refused, whether or not the source includes them.
  for (const char* name : {"../a.h", "/etc/a.h", "", "inc//a.h"}) {
    EXPECT_NE(0, CompileSource(source, "", ir, log, {{name, "#define A 1\n"}})) << name;
    EXPECT_NE(std::string::npos, log.find("invalid header name")) << log;
  }
}

TEST(CompileTest, DisagreeingExtensionAndFeatureStringsStopClang)
{
  // The extension string names cl_khr_fp64 while the feature string lacks __opencl_c_fp64. The two
  // must agree, and at CL3.0 the compile has to stop with a message naming both.
  FECompilerAPI::CLANG_DEV_INFO info{"cl_khr_fp64", "__opencl_c_images", true, true, true, false};
  FECompilerAPI::IOCLFECompiler* compiler = nullptr;
  ASSERT_EQ(0, CreateFrontEndInstance(&info, sizeof(info), &compiler));
  std::string source = "kernel void k(global int* a) { a[0] = 1; }";
  FECompilerAPI::FECompileProgramDescriptor descriptor{source.c_str(), 0, nullptr, nullptr, "-cl-std=CL3.0"};
  IOCLFEBinaryResult* result = nullptr;
  EXPECT_NE(0, compiler->CompileProgram(&descriptor, &result));
  // A failed compile still hands back a result: its IR is empty and its log holds the reason. The
  // caller owns it and has to release it, as with the compiler.
  ASSERT_TRUE(result);
  EXPECT_EQ(0u, result->GetIRSize());
  EXPECT_NE(std::string::npos,
            std::string(result->GetErrorLog()).find("options cl_khr_fp64 and __opencl_c_fp64 are set to different values"))
      << result->GetErrorLog();
  result->Release();
  compiler->Release();
}

// An option that takes a value takes the next argument whatever it looks
// like, in the checker and in the compile alike: what the checker accepted is
// exactly what Clang receives, never an option smuggled in as a value.
TEST(CompileTest, ValueOptionsTakeTheNextArgumentAsData)
{
  const struct {
    const char* options;
    const char* joined;   // the argument Clang receives for the value
    const char* smuggled; // never an argument of its own
  } cases[] = {
      {"-DSCALE=1 -D -triple=x86_64-unknown-linux-gnu", "-D-triple=x86_64-unknown-linux-gnu",
       "x86_64-unknown-linux-gnu"},
      {"-D -ffast-math", "-D-ffast-math", "-ffast-math"},
      {"-D -Weverything", "-D-Weverything", "-Weverything"},
      {"-I -Weverything", "-I-Weverything", "-Weverything"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    char rejected[64] = "";
    // The checker must accept these strings: -D and -I take the following word as their value, so
    // that word is not judged as an option.
    EXPECT_TRUE(Krestfe::CheckCompileOptions(c.options, rejected, sizeof(rejected))) << rejected;
    // The job is used directly, not through CompileSource, because the test needs to see the
    // argument list that is passed to Clang.
    Krestfe::ClangCompileJob job("kernel void k(global float* a) { a[0] = a[1] + a[2]; }", {}, c.options,
                                 " -mstackrealign", "300");
    std::string ir, log;
    // The return value is left unchecked: a macro name such as "-ffast-math" may make Clang fail
    // the compile, and what matters here is the argument list.
    job.Run(ir, log);
    const auto& arguments = job.ClangArguments();
    // Option and value have to be joined into one argument. For "-D -ffast-math" that is
    // "-D-ffast-math", which Clang can only read as a macro definition.
    EXPECT_NE(arguments.end(), std::find(arguments.begin(), arguments.end(), c.joined));
    // rfind with position 0 looks only at the start of the argument, so 0 means that the argument
    // begins with the smuggled text. "-D-Weverything" passes, while "-Weverything" on its own
    // would not.
    for (const std::string& argument : arguments)
      EXPECT_NE(0u, argument.rfind(c.smuggled, 0)) << argument;
    auto triple = std::find(arguments.begin(), arguments.end(), "-triple");
    ASSERT_NE(arguments.end(), triple);
    // The value after the first -triple must be the device's own target, in the first case too,
    // where the user's text names another one.
    EXPECT_EQ("spir64-unknown-unknown", *(triple + 1));
    if (!ir.empty()) {
      llvm::LLVMContext context;
      auto module = ClangFE::Test::ParseBitcode(ir, context);
      ASSERT_TRUE(module);
      EXPECT_EQ("spir64-unknown-unknown", module->getTargetTriple().str());
      // The kernel adds two floats, so its addition would carry fast-math flags if -ffast-math had
      // been taken as an option.
      for (llvm::Function& function : *module)
        for (llvm::Instruction& instruction : llvm::instructions(function))
          if (llvm::isa<llvm::FPMathOperator>(instruction)) {
            EXPECT_FALSE(instruction.getFastMathFlags().any());
          }
    }
  }

  // A value option at the end of the driver's own options has no value.
  Krestfe::ClangCompileJob bare("kernel void k() {}", {}, "", " -mstackrealign -I", "300");
  std::string ir, log;
  EXPECT_NE(0, bare.Run(ir, log));
  EXPECT_NE(std::string::npos, log.find("missing value after -I")) << log;
}

TEST(CompileTest, FullHeaderDeclarationsCompileToo)
{
  // Declares the built-ins through the full header instead of the job's default way; sqrt has to
  // resolve with it as well.
  Krestfe::ClangCompileJob job("kernel void k(global float* a) { a[0] = sqrt(a[1]); }", {}, "", "", "300",
                               Krestfe::BuiltinDeclarations::FullHeader);
  std::string ir, log;
  EXPECT_EQ(0, job.Run(ir, log)) << log;
  EXPECT_FALSE(ir.empty());
}

TEST(CompileTest, LLVMFatalErrorFailsTheRequestNotTheProcess)
{
  std::string reason;
  {
    // What the abandoned frames allocated leaks by design.
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler leaksExpected;
#endif
    // report_fatal_error would normally end the process. The recovery makes the call return false
    // instead and stores the message in reason.
    EXPECT_FALSE(
        Krestfe::RunWithFatalErrorRecovery([] { llvm::report_fatal_error("broken on purpose"); }, reason));
  }
  EXPECT_EQ("broken on purpose", reason);
  {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler leaksExpected;
#endif
    // Clang 22 gives CLK_NULL_RESERVE_ID a cast its verifier refuses for
    // spir64: the fatal error leaves Clang's frames half done, and the
    // compile fails with a log line without destroying what they held.
    std::string ir, log;
    EXPECT_NE(0, CompileSource("kernel void k(global int* a) {\n"
                               "  reserve_id_t r = CLK_NULL_RESERVE_ID;\n"
                               "  a[0] = is_valid_reserve_id(r);\n"
                               "}\n",
                               "-cl-std=CL2.0", ir, log));
    // The prefix shows that the compile failed through the recovery path and not through an
    // ordinary diagnostic about the source.
    EXPECT_NE(std::string::npos, log.find("error: LLVM fatal error: ")) << log;
    EXPECT_TRUE(ir.empty());
  }
  bool ran = false;
  // A function that ends normally gives true, also right after two recovered errors, so no state
  // of theirs may linger.
  EXPECT_TRUE(Krestfe::RunWithFatalErrorRecovery([&] { ran = true; }, reason));
  EXPECT_TRUE(ran);
  // The front end still works afterwards.
  std::string ir, log;
  EXPECT_EQ(0, CompileSource("kernel void k(global int* a) { a[0] = 1; }", "", ir, log)) << log;
}

TEST(CompileTest, ForeignSubGroupSizeKeyIsRenamed)
{
  // A required sub-group size written under another producer's key.
  constexpr const char* text = R"(
define spir_kernel void @k() !other_reqd_sub_group_size !0 { ret void }
!0 = !{i32 8}
)";
  llvm::LLVMContext context;
  auto module = ParseAssembly(text, context);
  ASSERT_TRUE(module);
  // Works on the module in place. The metadata under the foreign key has to be gone afterwards and
  // its value, 8, readable under the key that the metadata API looks up.
  Krestfe::FixupKernelModule(*module);
  llvm::Function* kernel = module->getFunction("k");
  EXPECT_FALSE(kernel->getMetadata("other_reqd_sub_group_size"));
  llvm::SYCLKernelMetadataAPI::KernelMetadataAPI metadata(kernel);
  ASSERT_TRUE(metadata.ReqdSubGroupSize.hasValue());
  EXPECT_EQ(8, metadata.ReqdSubGroupSize.get());
}

TEST(CompileTest, DefineFeaturesDeclareTheirBuiltins)
{
  // Compiling is the whole test: a built-in or scope constant that is not declared would be an
  // error. The all-devices scope is guarded because __OPENCL_C_VERSION__ is 200 at CL2.0, so that
  // line is seen only in the CL3.0 round.
  constexpr const char* source = R"(
kernel void k(global int* a, global atomic_int* counter) {
  a[0] = work_group_reduce_add(a[get_local_id(0)]);
  atomic_fetch_add_explicit(counter, 1, memory_order_relaxed, memory_scope_device);
#if __OPENCL_C_VERSION__ >= 300
  atomic_fetch_add_explicit(counter, 1, memory_order_relaxed, memory_scope_all_devices);
#endif
})";
  for (const char* options : {"-cl-std=CL2.0", "-cl-std=CL3.0"}) {
    std::string ir, log;
    EXPECT_EQ(0, CompileSource(source, options, ir, log)) << options << "\n" << log;
  }
}

TEST(CompileTest, BackEndReadsTheKernelProperties)
{
  std::string ir, log;
  ASSERT_EQ(0, CompileSource(kKernels, "-cl-std=CL3.0", ir, log)) << log;
  llvm::LLVMContext context;
  auto module = ParseBitcode(ir, context);
  ASSERT_TRUE(module);
  // Flush-to-zero comes from the build options and not from the kernel's metadata, which is why
  // IsDAZ is expected to be true below although the source was compiled without this option.
  DeviceBackend::CompilerBuildOptions options("-cl-denorms-are-zero");
  auto properties = DeviceBackend::CreateKernelPropertiesFromMetadata(module->getFunction("k1"), options,
                                                                      Utils::CPUId(), 8192);
  ASSERT_TRUE(properties);
  ASSERT_TRUE(properties->GetReqdWGSizeArray());
  // Both size arrays keep the order of the attribute, x first: (16, 1, 1) for the required size
  // and (8, 2, 1) for the hint.
  EXPECT_EQ(16u, properties->GetReqdWGSizeArray()[0]);
  EXPECT_EQ(1u, properties->GetReqdWGSizeArray()[1]);
  ASSERT_TRUE(properties->GetHintWGSize());
  EXPECT_EQ(8u, properties->GetHintWGSize()[0]);
  EXPECT_EQ(2u, properties->GetHintWGSize()[1]);
  EXPECT_EQ(16u, properties->GetRequiredSubGroupSize());
  // Agrees with the "uniform-work-group-size" attribute, which is "false" for these kernels at
  // CL3.0.
  EXPECT_TRUE(properties->IsNonUniformWGSizeSupported());
  EXPECT_TRUE(properties->IsDAZ());
  // The attribute text is rebuilt from the properties, without blanks between the numbers, unlike
  // in the source.
  std::string attributes = properties->GetKernelAttributes();
  EXPECT_NE(std::string::npos, attributes.find("reqd_work_group_size(16,1,1)")) << attributes;
  EXPECT_NE(std::string::npos, attributes.find("vec_type_hint(float4)")) << attributes;
}

TEST(CompileTest, InlinedKernelBodiesKeepValidDebugInfo)
{
  std::string ir, log;
  ASSERT_EQ(0, CompileSource(kKernels, "-g -cl-std=CL3.0", ir, log)) << log;
  llvm::LLVMContext context;
  auto module = ParseBitcode(ir, context);
  ASSERT_TRUE(module);
  std::string broken;
  llvm::raw_string_ostream brokenStream(broken);
  // The verifier also checks debug locations and their scopes, so a kernel body moved into its
  // kernel with the wrong ones would be reported here.
  EXPECT_FALSE(llvm::verifyModule(*module, &brokenStream)) << broken;
  EXPECT_FALSE(module->getFunction("__clang_ocl_kern_imp_k1"));
}

namespace {

/// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
  // The name is kept as a pointer, not copied, so it has to outlive the object; the string
  // literals used here do. The environment belongs to the whole process, so the change is visible
  // to other threads as well.
  ScopedVariable(const char* name, const char* value) : m_name(name)
  {
    // The old value is copied before setenv, since the pointer from getenv may no longer be valid
    // once the variable changes.
    if (const char* old = std::getenv(name))
      m_old = old;
    setenv(name, value, 1);
  }
  ~ScopedVariable()
  {
    // An empty optional means that the variable was not set before. That differs from set but
    // empty, so the variable is removed and not set to "".
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }

private:
  const char* m_name;
  std::optional<std::string> m_old;
};

/// `n` opening and closing parentheses around 1.
std::string Parentheses(int n)
{
  // For n = 2 the statement is o[0] = ((1)); the value stays 1 and only the nesting depth changes.
  return "kernel void k(global int* o) { o[0] = " + std::string(n, '(') + "1" + std::string(n, ')') + "; }";
}

} // namespace

// An include opens only a regular file, and never waits: a FIFO without a
// writer, a device or a folder fails the compile at once.
TEST(CompileTest, IncludesOpenOnlyRegularFilesWithoutBlocking)
{
  // Should an open block after all, the compile ends at this limit.
  ScopedVariable timeout("CL_CONFIG_BUILD_TIMEOUT", "60");
  // A writable array and not a pointer to a literal, because mkdtemp replaces the Xs in place with
  // the name it has chosen.
  char pattern[] = "/tmp/zemyx-include-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const std::string dir = pattern;
  { std::ofstream(dir + "/regular.h") << "#define VALUE 3\n"; }
  // A link to a regular file counts as that file, so it is expected to compile.
  ASSERT_EQ(0, symlink((dir + "/regular.h").c_str(), (dir + "/link.h").c_str()));
  // A plain open of a FIFO for reading waits until some process opens it for writing, and none
  // does so here.
  ASSERT_EQ(0, mkfifo((dir + "/fifo.h").c_str(), 0600));
  ASSERT_EQ(0, mkdir((dir + "/folder.h").c_str(), 0700));
  const struct {
    std::string path;
    bool compiles;
  } cases[] = {
      {dir + "/regular.h", true}, {dir + "/link.h", true}, {dir + "/fifo.h", false},
      {"/dev/zero", false},       {dir + "/folder.h", false},
  };
  // Each refused path would do harm in its own way if opened like a file: the FIFO would wait,
  // /dev/zero has no end and a folder has no text to read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string ir, log;
    // VALUE gets a default when the include does not define it, so an include that was quietly
    // treated as empty would compile. A failure is thus down to the include itself.
    const int code = CompileSource("#include \"" + c.path + "\"\n#ifndef VALUE\n#define VALUE 1\n#endif\n"
                                   "kernel void k(global int* o) { o[0] = VALUE; }",
                                   "", ir, log);
    EXPECT_EQ(c.compiles, code == 0) << log;
    EXPECT_EQ(c.compiles, !ir.empty());
    if (!c.compiles) {
      EXPECT_NE(std::string::npos, log.find("error")) << log;
    }
  }
  std::filesystem::remove_all(dir);
}

// Deep sources within Clang's own nesting limit compile on the front end's
// stack; past the limit they are a clean error.
TEST(CompileTest, DeepSourcesCompileOnTheFrontEndsStack)
{
  // Each "else if" sits inside the else branch of the one before it, so the chain nests ten
  // thousand deep in the syntax tree though it has no brackets around it. It starts "if (x == 0) r
  // = 0;" and goes on "else if (x == 1) r = 1;".
  std::string chain = "kernel void k(global int* o, int x) { int r = 0;\n";
  // Ten thousand end the compile on a stack of 8 MiB.
  for (int i = 0; i < 10000; ++i)
    chain += (i ? "else if (x == " : "if (x == ") + std::to_string(i) + ") r = " + std::to_string(i) + ";\n";
  chain += "o[0] = r; }\n";
  const struct {
    const char* name;
    std::string source;
    const char* error; // empty: compiles
  } cases[] = {
      {"2000 parentheses", Parentheses(2000), ""},
      {"10000 chained ifs", chain, ""},
      {"3000 parentheses", Parentheses(3000), "bracket nesting level exceeded maximum of 2048"},
  };
  // 2000 lies below Clang's bracket limit of 2048 and 3000 above it. The chained ifs do not count
  // as brackets, so they test the stack and not that limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ir, log;
    const int code = CompileSource(c.source, "", ir, log);
    if (*c.error == '\0') {
      EXPECT_EQ(0, code) << log;
      EXPECT_FALSE(ir.empty());
    } else {
      EXPECT_NE(0, code);
      // The message must be Clang's own diagnostic, which shows that the limit was met in an
      // orderly way and not by running out of stack.
      EXPECT_NE(std::string::npos, log.find(c.error)) << log;
    }
  }
}

// A compile that runs away meets a limit of its configuration key and fails
// naming it; the next compile is served as ever.
TEST(CompileTest, RunawayCompilesMeetTheBuildLimits)
{
  // 2^40 copies of "x" through forty doublings.
  std::string bomb = "#define D0(x) x x\n";
  // Each macro applies the one before it twice, so the number of copies squares from step to step:
  // D0 gives 2, D1 gives 4, D2 gives 16 and D3 gives 256. The source stays short while its
  // expansion could never finish.
  for (int i = 1; i <= 40; ++i)
    bomb += "#define D" + std::to_string(i) + "(x) D" + std::to_string(i - 1) + "(D" + std::to_string(i - 1) +
            "(x))\n";
  bomb += "kernel void k(global int* o) { int a = 0; D40(a++;) o[0] = a; }\n";
  {
    // The limits are set low to end the test soon, and for this block alone; the compile after it
    // runs with the former values again.
    ScopedVariable cpu("CL_CONFIG_BUILD_CPU_TIME", "3");
    ScopedVariable memory("CL_CONFIG_BUILD_MEMORY", "1G");
    std::string ir, log;
    EXPECT_NE(0, CompileSource(bomb, "", ir, log));
    EXPECT_TRUE(ir.empty());
    // Which limit is met first depends on how fast the machine fills the memory, so either message
    // will do. The limit given as 1G is reported as 1024 MiB.
    EXPECT_TRUE(log.find("exceeded its CPU-time limit of 3 s (CL_CONFIG_BUILD_CPU_TIME)") != std::string::npos ||
                log.find("exceeded its memory limit of 1024 MiB (CL_CONFIG_BUILD_MEMORY)") != std::string::npos)
        << log;
  }
  std::string ir, log;
  // An ordinary small source must compile right after the aborted one, which shows that the front
  // end recovered.
  EXPECT_EQ(0, CompileSource(Parentheses(1), "", ir, log)) << log;
}
