/*
 * Checks how kernel metadata in LLVM IR is read, written and turned into the kernel properties
 * used by the backend. Most tests parse a textual IR fixture and look up kernels by name, then
 * either read their attachments through the metadata accessors or build a KernelProperties object
 * and compare its getters. The writer tests build a module in memory instead, and read back what
 * they wrote through fresh accessors. Across all of them runs one rule: an absent or malformed
 * entry reads as a default value and does not fail.
 */
#include "compiler/CompilerBuildOptions.h"
#include "compiler/KernelPropertiesFromMetadata.h"
#include "kernel/KernelProperties.h"
#include "metadata/KernelMetadataAPI.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <string>

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;
using Zemyx::OpenCL::DeviceBackend::CompilerBuildOptions;
using Zemyx::OpenCL::DeviceBackend::CreateKernelPropertiesFromMetadata;
using Zemyx::OpenCL::DeviceBackend::KernelProperties;

namespace {

// Owns one parsed IR file together with its context. Functions and metadata obtained from it are
// valid only while the fixture lives, so tests keep it as a local variable for their whole body.
class Fixture {
public:
  explicit Fixture(const std::string& name) {
    SMDiagnostic error;
    m_module = parseAssemblyFile(std::string(ZEMYX_BACKEND_FIXTURES_DIR) + "/" + name, error,
                                 m_context);
    // A constructor cannot use the fatal assertions, which return from the function, so a parse
    // error is recorded as a non-fatal failure with the parser's diagnostic and m_module stays
    // null.
    if (!m_module) {
      std::string text;
      raw_string_ostream out(text);
      error.print(name.c_str(), out);
      ADD_FAILURE() << text;
    }
  }
  Module& module() { return *m_module; }
  // A missing name, or a file that did not parse, records a failure and returns null, so a
  // misspelt kernel shows up by name in the report.
  Function* function(StringRef name) {
    Function* f = m_module ? m_module->getFunction(name) : nullptr;
    EXPECT_NE(nullptr, f) << name.str();
    return f;
  }
  // The processor id and the device's largest work-group size are fixed here for all tests;
  // UserAttributes later expects to find the 3 and the 4096 in the properties. The options string
  // is parsed as the build options and is empty unless a test passes one.
  std::unique_ptr<KernelProperties> properties(StringRef name, const char* options = "") {
    return CreateKernelPropertiesFromMetadata(function(name), CompilerBuildOptions(options),
                                              {3, 7, true}, 4096);
  }

private:
  // Declared before the module on purpose: members are destroyed in reverse order, and a module
  // has to be gone before the context it was created in.
  LLVMContext m_context;
  std::unique_ptr<Module> m_module;
};

} // namespace

// On a kernel without attachments, hasValue tells absent from zero while get and getList still
// return something usable: 0, false, null or an empty list. Callers may therefore read without
// asking first.
TEST(KernelMetadata, FunctionWithoutAttachmentsReadsZeros) {
  Fixture ir("user_attributes.ll");
  Function* f = ir.function("none");
  KernelMetadataAPI kernel(f);
  KernelInternalMetadataAPI internal(f);
  EXPECT_FALSE(kernel.ReqdNumSubGroups.hasValue());
  EXPECT_EQ(0, kernel.ReqdNumSubGroups.get());
  EXPECT_FALSE(kernel.WorkGroupSizeHint.hasValue());
  EXPECT_TRUE(kernel.WorkGroupSizeHint.getList().empty());
  EXPECT_FALSE(kernel.VecTypeHint.hasValue());
  EXPECT_FALSE(kernel.hasVecLength());
  EXPECT_EQ(0, kernel.getVecLength());
  EXPECT_FALSE(internal.NoBarrierPath.get());
  EXPECT_EQ(0u, internal.BarrierBufferSize.get());
  EXPECT_EQ(nullptr, internal.VectorizedKernel.get());
  EXPECT_TRUE(internal.KernelArgumentList.getList().empty());
}

// The vector length has two sources. Kernel "sub_groups" gets its 16 from the required sub-group
// size, whereas "vec_len" yields 8 from its own hint.
TEST(KernelMetadata, VecLengthFallsBackToRequiredSubGroupSize) {
  Fixture ir("user_attributes.ll");
  KernelMetadataAPI subGroups(ir.function("sub_groups"));
  EXPECT_TRUE(subGroups.hasVecLength());
  EXPECT_EQ(16, subGroups.getVecLength());
  KernelMetadataAPI vecLen(ir.function("vec_len"));
  EXPECT_EQ(8, vecLen.getVecLength());
}

TEST(KernelMetadata, WritersProduceWhatReadersRead) {
  LLVMContext context;
  Module module("m", context);
  auto* type = FunctionType::get(Type::getVoidTy(context), false);
  Function* f = Function::Create(type, Function::ExternalLinkage, "k", module);
  Function* v = Function::Create(type, Function::ExternalLinkage, "k.v", module);
  {
    KernelInternalMetadataAPI internal(f);
    // This is 2 to the power 32, one more than 32 bits can hold, so a writer or reader that
    // narrowed the value would give 0.
    internal.BarrierBufferSize.set(0x100000000ul);
    internal.NoBarrierPath.set(true);
    internal.VectorizedKernel.set(v);
    // A negative value checks that the sign survives being stored as an integer constant and read
    // back.
    internal.VectorizationDimension.set(-1);
    // The second field of the second argument packs two numbers into one: 4 in the upper 16 bits
    // and 3 in the lower, which is 4 * 65536 + 3 = 262147. It must come back as one unsplit value,
    // as the comparison with args[1] shows.
    internal.KernelArgumentList.set({{8, 4, 0, false}, {4, (4u << 16) | 3, 16, true}});
    internal.ArgTypeNullValList.set({"", "spirv.Sampler"});
    KernelMetadataAPI kernel(f);
    kernel.ReqdWorkGroupSize.set({4, 2, 1});
    kernel.VecTypeHint.set(FixedVectorType::get(Type::getInt16Ty(context), 2), 0);
  }
  KernelInternalMetadataAPI internal(f);
  EXPECT_EQ(0x100000000ul, internal.BarrierBufferSize.get());
  EXPECT_TRUE(internal.NoBarrierPath.get());
  EXPECT_EQ(v, internal.VectorizedKernel.get());
  EXPECT_EQ(-1, internal.VectorizationDimension.get());
  auto args = internal.KernelArgumentList.getList();
  // The size is asserted fatally because the next check indexes the list.
  ASSERT_EQ(2u, args.size());
  EXPECT_EQ((KernelArgument{4, (4u << 16) | 3, 16, true}), args[1]);
  EXPECT_EQ("spirv.Sampler", internal.ArgTypeNullValList.getItem(1));
  KernelMetadataAPI kernel(f);
  EXPECT_EQ(3u, kernel.ReqdWorkGroupSize.size());
  EXPECT_EQ(2, kernel.ReqdWorkGroupSize.getItem(1));
  ASSERT_TRUE(kernel.VecTypeHint.hasValue());
  EXPECT_TRUE(kernel.VecTypeHint.getType()->isVectorTy());
  EXPECT_EQ(0, kernel.VecTypeHint.getInt());
  // Writing replaces the attachment.
  internal.NoBarrierPath.set(false);
  // A new accessor reads the function again, so the false seen here is the stored one. Had the
  // second write been added beside the first, the old true could still be found.
  EXPECT_FALSE(KernelInternalMetadataAPI(f).NoBarrierPath.get());
}

TEST(KernelMetadata, KernelListWrittenTwiceLeavesOneTuple) {
  LLVMContext context;
  Module module("m", context);
  auto* type = FunctionType::get(Type::getVoidTy(context), false);
  Function* a = Function::Create(type, Function::ExternalLinkage, "a", module);
  Function* b = Function::Create(type, Function::ExternalLinkage, "b", module);
  KernelList(&module).set({a, b});
  // The second write must replace the first list. If it appended, the named node would have two
  // operands and a reader could see "a" again.
  KernelList(&module).set({b});
  NamedMDNode* named = module.getNamedMetadata("sycl.kernels");
  ASSERT_NE(nullptr, named);
  EXPECT_EQ(1u, named->getNumOperands());
  auto list = KernelList(&module).getList();
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(b, list[0]);

  // An entry that is not a function reads as null.
  GlobalVariable* g = new GlobalVariable(module, Type::getInt32Ty(context), false,
                                         GlobalValue::ExternalLinkage, nullptr, "g");
  // After this the pointer named is dangling, so the node is fetched again by name below. Starting
  // from an empty node leaves the hand-made tuple as its sole operand.
  named->eraseFromParent();
  module.getOrInsertNamedMetadata("sycl.kernels")
      ->addOperand(MDTuple::get(context, {ValueAsMetadata::get(a), ValueAsMetadata::get(g)}));
  list = KernelList(&module).getList();
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(a, list[0]);
  // The bad entry keeps its place as a null instead of being dropped, so the list still has two
  // elements and positions match the metadata. Whoever walks the list has to check for null.
  EXPECT_EQ(nullptr, list[1]);
}

// Each kernel in this fixture carries an entry of a wrong shape or type. The accessors must treat
// it as missing, so that bad IR leads to defaults and not to a crash or a half-read value.
TEST(KernelMetadata, MalformedMetadataReadsAsAbsent) {
  Fixture ir("malformed.ll");
  EXPECT_FALSE(KernelList(&ir.module()).hasValue());
  EXPECT_TRUE(KernelList(&ir.module()).getList().empty());

  EXPECT_FALSE(KernelMetadataAPI(ir.function("reqd_float")).ReqdWorkGroupSize.hasValue());
  EXPECT_FALSE(KernelMetadataAPI(ir.function("vec_hint_one")).VecTypeHint.hasValue());
  // Two flags of the same function read differently, false here and true on the next line, so each
  // flag is judged by itself.
  EXPECT_FALSE(KernelInternalMetadataAPI(ir.function("bool_as_two")).NoBarrierPath.get());
  EXPECT_TRUE(KernelInternalMetadataAPI(ir.function("bool_as_two")).KernelHasGlobalSync.get());
  KernelInternalMetadataAPI notFunction(ir.function("vector_not_function"));
  EXPECT_EQ(nullptr, notFunction.VectorizedKernel.get());
  EXPECT_FALSE(KernelInternalMetadataAPI(ir.function("wide_integer")).LocalBufferSize.hasValue());
  EXPECT_FALSE(KernelMetadataAPI(ir.function("wide_integer")).MaxGlobalWorkDim.hasValue());
  EXPECT_FALSE(KernelInternalMetadataAPI(ir.function("string_for_int")).VectorizedWidth.hasValue());
  EXPECT_FALSE(KernelMetadataAPI(ir.function("null_operand")).hasVecLength());

  // The properties of every such kernel are the defaults of absent keys.
  for (const char* name : {"reqd_two", "reqd_float", "hint_none", "hint_four", "vec_hint_one",
                           "vector_not_function", "wide_integer", "string_for_int",
                           "null_operand"}) {
    // Names the kernel in the failure message, as the checks below are the same for each one.
    SCOPED_TRACE(name);
    auto props = ir.properties(name);
    EXPECT_EQ(128u, props->GetKernelPackCount());
    EXPECT_STREQ("", props->GetKernelAttributes());
    // A missing required size is a null pointer, so callers must test it before indexing. A
    // missing hint is instead an array that can be indexed and holds zeros.
    EXPECT_EQ(nullptr, props->GetRequiredWorkGroupSize());
    EXPECT_EQ(0u, props->GetHintWGSize()[0]);
    EXPECT_EQ(1u, props->GetVectorizationWidth());
    EXPECT_FALSE(props->IsTask());
  }
}

TEST(KernelPropertiesFromMetadata, UserAttributes) {
  Fixture ir("user_attributes.ll");
  // The pack count follows the work-group size: the hint (8,4,1) gives 8 * 4 * 1 = 32, and a
  // required size of (16,1,1) wins over that hint and gives 16. A required size of all zeros does
  // not count, so "reqd_zero" returns to 32, although the zeros still appear in its text. With
  // neither, the count is 128. The attribute text is compared exactly, including order, spacing
  // and letter case.
  const struct {
    const char* kernel;
    unsigned packCount;
    const char* attributes;
  } cases[] = {
      {"none", 128, ""},
      {"hint_8_4", 32, "work_group_size_hint(8,4,1)"},
      {"hint_and_reqd", 16, "work_group_size_hint(8,4,1) reqd_work_group_size(16,1,1)"},
      {"reqd_zero", 32, "work_group_size_hint(8,4,1) reqd_work_group_size(0,0,0)"},
      {"float4_hint", 128, "vec_type_hint(float4)"},
      {"uint_hint", 128, "vec_type_hint(uint)"},
      {"int_hint", 128, "vec_type_hint(int)"},
      {"uchar8_hint", 128, "vec_type_hint(uchar8)"},
      {"task", 128, "max_global_work_dim(0)"},
      {"one_dim", 128, "max_global_work_dim(1)"},
      {"no_offset", 128, "uses_global_Work_offset(0)"},
      {"sub_groups", 128, "required_num_sub_groups(4) zemyx_vec_len_hint(16)"},
      {"vec_len", 128, "zemyx_vec_len_hint(8)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kernel);
    auto props = ir.properties(c.kernel);
    EXPECT_EQ(c.packCount, props->GetKernelPackCount());
    EXPECT_STREQ(c.attributes, props->GetKernelAttributes());
  }

  auto hint = ir.properties("hint_8_4");
  EXPECT_EQ(8u, hint->GetHintWGSize()[0]);
  EXPECT_EQ(4u, hint->GetHintWGSize()[1]);
  EXPECT_EQ(1u, hint->GetHintWGSize()[2]);
  EXPECT_EQ(nullptr, hint->GetRequiredWorkGroupSize());
  auto none = ir.properties("none");
  // With no attribute present the permissive answers apply: a global offset is allowed, and so are
  // non-uniform work-groups. The kernels further down each switch one of these off.
  EXPECT_TRUE(none->CanUseGlobalWorkOffset());
  EXPECT_FALSE(none->IsTask());
  EXPECT_TRUE(none->IsNonUniformWGSizeSupported());
  EXPECT_EQ(8u, none->GetSizeT());
  EXPECT_EQ(4096u, none->GetDeviceMaxWGSize());
  EXPECT_EQ(3u, none->GetCpuId().m_CPU);
  EXPECT_FALSE(none->HasDebugInfo());
  EXPECT_FALSE(none->IsDAZ());
  // A maximum work dimension of 0 makes the kernel a task; a maximum of 1 does not.
  EXPECT_TRUE(ir.properties("task")->IsTask());
  EXPECT_FALSE(ir.properties("one_dim")->IsTask());
  EXPECT_FALSE(ir.properties("no_offset")->CanUseGlobalWorkOffset());
  auto subGroups = ir.properties("sub_groups");
  EXPECT_EQ(4u, subGroups->GetRequiredNumSubGroups());
  EXPECT_EQ(16u, subGroups->GetRequiredSubGroupSize());
  EXPECT_FALSE(ir.properties("uniform")->IsNonUniformWGSizeSupported());
  EXPECT_TRUE(ir.properties("not_uniform")->IsNonUniformWGSizeSupported());
  // The two names differ only in the final "2", and that is enough for the second not to be taken
  // as a block kernel.
  EXPECT_TRUE(ir.properties("__foo_block_invoke_2_kernel")->IsBlock());
  EXPECT_FALSE(ir.properties("__foo_block_invoke_2_kernel2")->IsBlock());

  auto built = ir.properties("none", "-g -cl-denorms-are-zero");
  EXPECT_TRUE(built->HasDebugInfo());
  EXPECT_TRUE(built->IsDAZ());
  // Options must match as whole words. "-g=1" and "-cl-denorms-are-zero2" merely begin with the
  // known options, so neither flag is set, unlike in the build just above.
  auto appended = ir.properties("none", "-g=1  -cl-denorms-are-zero2");
  EXPECT_FALSE(appended->HasDebugInfo());
  EXPECT_FALSE(appended->IsDAZ());
}

TEST(KernelPropertiesFromMetadata, BackEndAttributesAndVectorVariant) {
  Fixture ir("internal_attributes.ll");
  // This kernel has a vector variant, and the sizes combine the figures of both versions by taking
  // the larger, so that one buffer serves either. Rounding goes up to whole blocks of 128: 200
  // needs two, giving 256, and 300 needs three, giving 384.
  auto props = ir.properties("scalar");
  EXPECT_EQ(256u, props->GetBarrierBufferSize()); // max(130, 200) rounded to 128
  EXPECT_EQ(384u, props->GetPrivateMemorySize()); // max(300, 100) rounded to 128
  EXPECT_EQ(50u, props->GetKernelExecutionLength());
  EXPECT_EQ(8u, props->GetVectorizationWidth());
  EXPECT_TRUE(props->HasNoBarrierPath());
  EXPECT_TRUE(props->IsVectorizedWithTail());
  EXPECT_EQ(64u, props->GetImplicitLocalMemoryBufferSize());
  EXPECT_TRUE(props->HasGlobalSyncOperation());
  EXPECT_TRUE(props->HasMatrixCall());
  EXPECT_TRUE(props->CanUniteWG());
  EXPECT_EQ(1u, props->GetVectorizedDimention());
  EXPECT_EQ(-1, props->GetSubGroupConstructionMode());
  EXPECT_TRUE(props->HasRootGroupBarrier());
  EXPECT_EQ(1u, props->GetMinGroupSizeFactorial()); // set later by the kernel builder

  // The counterpart without a vector variant: its barrier buffer is still rounded up to 256, but
  // the vector width stays at 1, there is no vectorized tail, and the sub-group mode is 0 where
  // "scalar" has -1.
  auto scalarOnly = ir.properties("scalar_only");
  EXPECT_EQ(256u, scalarOnly->GetBarrierBufferSize());
  EXPECT_EQ(1u, scalarOnly->GetVectorizationWidth());
  EXPECT_FALSE(scalarOnly->IsVectorizedWithTail());
  EXPECT_EQ(0, scalarOnly->GetSubGroupConstructionMode());

  KernelInternalMetadataAPI arguments(ir.function("with_arguments"));
  auto list = arguments.KernelArgumentList.getList();
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ((KernelArgument{8, 4, 0, false}), list[0]);
  EXPECT_EQ((KernelArgument{7, 8, 8, true}), list[1]);
  EXPECT_EQ("spirv.Event", arguments.ArgTypeNullValList.getItem(1));
}

// Runs the same reading code over IR in the form Clang emits, so that the hand-written fixtures
// are not the sole evidence. The pack counts follow the same rule: 16 from the required size of
// "scale", and 8 * 4 = 32 from the hint of "add".
TEST(KernelPropertiesFromMetadata, RealClangOutput) {
  Fixture ir("clang_kernels.ll");
  auto scale = ir.properties("scale");
  EXPECT_EQ(16u, scale->GetKernelPackCount());
  EXPECT_STREQ("reqd_work_group_size(16,1,1) vec_type_hint(float4)",
               scale->GetKernelAttributes());
  ASSERT_NE(nullptr, scale->GetRequiredWorkGroupSize());
  EXPECT_EQ(16u, scale->GetRequiredWorkGroupSize()[0]);
  EXPECT_TRUE(scale->IsNonUniformWGSizeSupported()); // "uniform-work-group-size"="false"

  auto add = ir.properties("add");
  EXPECT_EQ(32u, add->GetKernelPackCount());
  EXPECT_STREQ("work_group_size_hint(8,4,1) vec_type_hint(uint)", add->GetKernelAttributes());
  EXPECT_EQ(8u, add->GetSizeT());

  KernelMetadataAPI kernel(ir.function("add"));
  // The argument lists run parallel, one entry per kernel argument, so index 1 in the address
  // spaces below refers to the same argument as index 1 here.
  auto baseTypes = kernel.ArgBaseTypeList.getList();
  ASSERT_EQ(2u, baseTypes.size());
  EXPECT_EQ("uint*", baseTypes[0]);
  auto addressSpaces = kernel.ArgAddressSpaceList.getList();
  ASSERT_EQ(2u, addressSpaces.size());
  EXPECT_EQ(1, addressSpaces[1]);
}
