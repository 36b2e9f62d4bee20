// The SPIR 1.2 materializer over modules written by LLVM 15 (llvm-as-15)
// and small LLVM 22 fixtures for the cases it must leave alone.
#include "FeTestUtils.h"

#include "ClangFECompilerMaterializeSPIRTask.h"
#include "builtin_names/NameMangleAPI.h"

#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/raw_ostream.h>

#include <gtest/gtest.h>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;
using namespace Zemyx::OpenCL::ClangFE::Test;

namespace {

// What one request gave, copied out of the result object so that the assertions can still read it
// after that object is released.
struct Materialized {
  int code;
  std::string ir;
  std::string log;
  int irType;
};

// Runs the bytes through the shared compiler and copies the answer. The result is read whatever
// the return code is, so a refused request must hand out a result object too; UnreadableBytes goes
// through here and relies on that.
Materialized Materialize(const std::string& bytes)
{
  // The descriptor carries a bare pointer into the caller's string and a 32-bit size, so the
  // string has to stay alive and unchanged across the call.
  FECompilerAPI::FESPIRProgramDescriptor request{bytes.data(), static_cast<uint32_t>(bytes.size())};
  IOCLFEBinaryResult* result = nullptr;
  Materialized out;
  out.code = SharedCompiler().MaterializeSPIR(&request, &result);
  // Bitcode can hold zero bytes, so the length comes from the result and not from a terminator. A
  // null IR becomes an empty string, which needs the reported size to be 0 as well, because assign
  // reads exactly that many bytes.
  out.ir.assign(result->GetIR() ? result->GetIR() : "", result->GetIRSize());
  out.log = result->GetErrorLog();
  out.irType = result->GetIRType();
  result->Release();
  return out;
}

// Collects the direct calls whose callee has exactly this mangled name. An indirect call has no
// called function and is skipped, hence the null test before the name is read.
std::vector<llvm::CallInst*> CallsTo(llvm::Module& module, llvm::StringRef name)
{
  std::vector<llvm::CallInst*> calls;
  for (llvm::Function& function : module)
    for (llvm::Instruction& instruction : llvm::instructions(function))
      if (auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction))
        if (call->getCalledFunction() && call->getCalledFunction()->getName() == name)
          calls.push_back(call);
  return calls;
}

// Looks at the tags attached to instructions and stops at the first one, so a module without
// instructions counts as having none.
bool HasTbaa(llvm::Module& module)
{
  for (llvm::Function& function : module)
    for (llvm::Instruction& instruction : llvm::instructions(function))
      if (instruction.getMetadata(llvm::LLVMContext::MD_tbaa))
        return true;
  return false;
}

} // namespace

TEST(MaterializeSPIRTest, Spir12Module)
{
  Materialized out = Materialize(ReadFixture("spir12_images.bc"));
  ASSERT_EQ(0, out.code) << out.log;
  EXPECT_EQ(3, out.irType);
  // Declared before the module because a module must be destroyed before the context that owns its
  // types.
  llvm::LLVMContext context;
  auto module = ParseBitcode(out.ir, context);
  ASSERT_TRUE(module);

  // Kernel metadata moved to the kernel; unknown entries are gone with
  // "opencl.kernels", and so is the alias metadata.
  llvm::Function* kernel = module->getFunction("copy");
  ASSERT_TRUE(kernel);
  EXPECT_FALSE(module->getNamedMetadata("opencl.kernels"));
  for (const char* key : {"kernel_arg_addr_space", "kernel_arg_access_qual", "kernel_arg_type",
                          "kernel_arg_base_type", "kernel_arg_type_qual", "reqd_work_group_size"})
    EXPECT_TRUE(kernel->getMetadata(key)) << key;
  EXPECT_FALSE(kernel->getMetadata("unknown_kernel_entry"));
  // Asserted again, this time fatally, since the next line dereferences the node.
  ASSERT_TRUE(kernel->getMetadata("reqd_work_group_size"));
  // The old form of the entry leads with its name, as in !{!"reqd_work_group_size", i32 1, i32 1,
  // i32 1}. Three operands on the kernel mean that the name was dropped and the three sizes were
  // kept.
  EXPECT_EQ(3u, kernel->getMetadata("reqd_work_group_size")->getNumOperands());
  EXPECT_FALSE(HasTbaa(*module));

  // Two reads share one access-qualified declaration, with both casts.
  auto reads = CallsTo(*module, "_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i");
  ASSERT_EQ(2u, reads.size()) << PrintModule(*module);
  for (llvm::CallInst* read : reads) {
    EXPECT_TRUE(llvm::isa<llvm::BitCastInst>(read->getArgOperand(0)));
    auto* sampler = llvm::dyn_cast<llvm::IntToPtrInst>(read->getArgOperand(1));
    ASSERT_TRUE(sampler);
    // The sampler reaches the rewritten call as an integer cast to a pointer, and that pointer has
    // to lie in address space 2 to suit the declaration.
    EXPECT_EQ(2u, sampler->getType()->getPointerAddressSpace());
  }
  // The unqualified declaration may stay in the module as long as nothing uses it. The first
  // operand also keeps use_empty from being called on a null function.
  EXPECT_FALSE(module->getFunction("_Z11read_imagef11ocl_image2d11ocl_samplerDv2_i") &&
               !module->getFunction("_Z11read_imagef11ocl_image2d11ocl_samplerDv2_i")->use_empty());

  auto writes = CallsTo(*module, "_Z13write_imageui14ocl_image2d_woDv2_iDv4_j");
  ASSERT_EQ(1u, writes.size()) << PrintModule(*module);
  // The call is built anew under the qualified name, so the tail marker has to be carried over to
  // it explicitly.
  EXPECT_TRUE(writes[0]->isTailCall());

  EXPECT_EQ(1u, CallsTo(*module, "__to_global").size()) << PrintModule(*module);
}

// The counterpart of Spir12Module: for a module that IsSpir12 denies, the same request succeeds
// and the alias metadata survives it.
TEST(MaterializeSPIRTest, NotSpir12KeepsAliasMetadata)
{
  std::string bytes = ReadFixture("spir20_tbaa.bc");
  llvm::LLVMContext context;
  auto module = ParseBitcode(bytes, context);
  ASSERT_TRUE(module);
  EXPECT_FALSE(ClangFECompilerMaterializeSPIRTask::IsSpir12(*module));
  // The second fixture is parsed into a temporary that lives until the end of this statement, long
  // enough for the check by reference.
  EXPECT_TRUE(ClangFECompilerMaterializeSPIRTask::IsSpir12(*ParseBitcode(ReadFixture("spir12_images.bc"), context)));

  Materialized out = Materialize(bytes);
  ASSERT_EQ(0, out.code);
  auto result = ParseBitcode(out.ir, context);
  ASSERT_TRUE(result);
  EXPECT_TRUE(HasTbaa(*result));
}

TEST(MaterializeSPIRTest, UnreadableBytes)
{
  Materialized out = Materialize("definitely not bitcode");
  EXPECT_EQ(-44, out.code);
  // A search backwards from position 0 can match at index 0 only, so this tests for a prefix and
  // leaves the rest of the message free.
  EXPECT_EQ(0u, out.log.rfind("Can't parse SPIR 1.2 module", 0)) << out.log;
  EXPECT_TRUE(out.ir.empty());
  EXPECT_EQ(0, out.irType);
  // Zero bytes are refused with the same code as bytes of the wrong format.
  EXPECT_EQ(-44, Materialize(std::string()).code);
}

TEST(MaterializeSPIRTest, CasesLeftAlone)
{
  // An access-qualified image call; an image call that does not demangle;
  // a built-in whose new name is taken by a function of another type; a
  // kernel entry whose first operand is not a function.
  constexpr const char* text = R"(
declare spir_func <4 x i32> @_Z12read_imageui14ocl_image2d_rwDv2_i(ptr addrspace(1), <2 x i32>)
declare spir_func void @_Z5imageXX(ptr addrspace(1))
declare spir_func <4 x float> @_Z11read_imagef11ocl_image3dDv4_i(ptr addrspace(1), <4 x i32>)
define spir_func i32 @_Z11read_imagef14ocl_image3d_roDv4_i(i32 %x) { ret i32 %x }
declare spir_func void @_Z3foov()
declare spir_func void @_Z10image_stubv()
define spir_kernel void @k(ptr addrspace(1) %image) {
  %a = call spir_func <4 x i32> @_Z12read_imageui14ocl_image2d_rwDv2_i(ptr addrspace(1) %image, <2 x i32> zeroinitializer)
  call spir_func void @_Z5imageXX(ptr addrspace(1) %image)
  %b = call spir_func <4 x float> @_Z11read_imagef11ocl_image3dDv4_i(ptr addrspace(1) %image, <4 x i32> zeroinitializer)
  call spir_func void @_Z3foov()
  call spir_func void @_Z10image_stubv()
  ret void
}
!opencl.kernels = !{!0}
!0 = !{i32 7, !1}
!1 = !{!"reqd_work_group_size", i32 1, i32 1, i32 1}
)";
  llvm::LLVMContext context;
  auto module = ParseAssembly(text, context);
  ASSERT_TRUE(module);
  // Called on the module directly, so the checks below look at the very object that was edited and
  // not at bitcode read back. A case that cannot be rewritten is no failure: the return code stays
  // 0.
  EXPECT_EQ(0, ClangFECompilerMaterializeSPIRTask::MaterializeSPIR(*module, true));
  EXPECT_EQ(1u, CallsTo(*module, "_Z12read_imageui14ocl_image2d_rwDv2_i").size());
  EXPECT_EQ(1u, CallsTo(*module, "_Z5imageXX").size());
  // The qualified name already belongs to a function that takes and returns i32. Pointing the call
  // at it would mismatch the types, so the call keeps its old callee.
  EXPECT_EQ(1u, CallsTo(*module, "_Z11read_imagef11ocl_image3dDv4_i").size());
  EXPECT_EQ(1u, CallsTo(*module, "_Z3foov").size());
  // The name contains "image" but the function takes no image argument, so the word alone must not
  // trigger a rewrite.
  EXPECT_EQ(1u, CallsTo(*module, "_Z10image_stubv").size());
  // The list goes away even though its one entry starts with i32 7 and names no kernel to move the
  // metadata to.
  EXPECT_FALSE(module->getNamedMetadata("opencl.kernels"));
  std::string error;
  llvm::raw_string_ostream stream(error);
  // verifyModule returns true for a broken module, so false is the good outcome here.
  EXPECT_FALSE(llvm::verifyModule(*module, &stream)) << error;
}

TEST(MaterializeSPIRTest, DeclarationsTakeTheLibraryMangling)
{
  // Substitutions and address-space pointers in SPIR 1.2 spelling.
  constexpr const char* text = R"(
declare spir_func <4 x float> @_Z3maxDv4_fS_(<4 x float>, <4 x float>)
declare spir_func <4 x float> @_Z6vload4mPU3AS1Kf(i64, ptr addrspace(1))
declare spir_func float @_Z3cosf(float)
define spir_kernel void @k(ptr addrspace(1) %p) {
  %v = call spir_func <4 x float> @_Z6vload4mPU3AS1Kf(i64 0, ptr addrspace(1) %p)
  %m = call spir_func <4 x float> @_Z3maxDv4_fS_(<4 x float> %v, <4 x float> %v)
  %c = call spir_func float @_Z3cosf(float 1.0)
  ret void
}
!opencl.spir.version = !{!0}
!0 = !{i32 1, i32 2}
)";
  llvm::LLVMContext context;
  auto module = ParseAssembly(text, context);
  ASSERT_TRUE(module);
  // The expected names are computed by the mangling library instead of being spelled out, so the
  // test follows the library in how it writes substitutions and address spaces.
  std::vector<std::string> expected;
  for (const char* name : {"_Z3maxDv4_fS_", "_Z6vload4mPU3AS1Kf"})
    expected.push_back(llvm::NameMangleAPI::mangle(llvm::NameMangleAPI::demangle(name, true)));
  ClangFECompilerMaterializeSPIRTask::MaterializeSPIR(*module, true);
  for (const std::string& name : expected)
    EXPECT_EQ(1u, CallsTo(*module, name).size()) << name << "\n" << PrintModule(*module);
  // A plain scalar signature has neither substitutions nor address spaces, so its name comes out
  // of the round trip unchanged.
  EXPECT_EQ(1u, CallsTo(*module, "_Z3cosf").size());
}
