/*
 * Gives the front-end tests one shared compiler and conversions between OpenCL C source, LLVM
 * assembly, bitcode bytes and in-memory modules. CompileSource sends a descriptor through
 * SharedCompiler, which is built on first use from CpuDeviceInfo, and copies the result into the
 * caller's strings before releasing it. The parse helpers return a module the caller owns but
 * which lives in the caller's LLVMContext, so the context must outlive it. Setup and parse
 * problems are recorded as gtest failures and not thrown, so callers must still check for a null
 * module.
 */
#include "FeTestUtils.h"

#include "SPIRVTranslatorLibrary.h"

#include <llvm/AsmParser/Parser.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace Zemyx::OpenCL::ClangFE::Test {

namespace {

// Adjacent literals are joined with nothing between them, so each piece but the last must end in a
// space; without it two extension names would fuse into one unknown name.
constexpr const char* kCpuExtensions =
    "cl_khr_spirv_linkonce_odr cl_khr_fp64 cl_khr_fp16 cl_khr_global_int32_base_atomics "
    "cl_khr_global_int32_extended_atomics cl_khr_local_int32_base_atomics cl_khr_local_int32_extended_atomics "
    "cl_ext_float_atomics cl_khr_3d_image_writes cl_khr_byte_addressable_store cl_khr_depth_images "
    "cl_khr_extended_bit_ops cl_khr_icd cl_khr_il_program cl_khr_suggested_local_work_size "
    "cl_zemyx_unified_shared_memory cl_zemyx_devicelib_assert cl_khr_subgroup_ballot cl_khr_subgroup_shuffle "
    "cl_khr_subgroup_shuffle_relative cl_khr_subgroup_extended_types cl_khr_subgroup_non_uniform_arithmetic "
    "cl_khr_subgroup_non_uniform_vote cl_khr_subgroup_clustered_reduce cl_zemyx_subgroups "
    "cl_zemyx_subgroups_char cl_zemyx_subgroups_short cl_zemyx_subgroups_long cl_zemyx_required_subgroup_size "
    "cl_zemyx_spirv_subgroups cl_khr_int64_base_atomics cl_khr_int64_extended_atomics "
    "cl_zemyx_device_attribute_query cl_zemyx_exec_by_local_thread cl_zemyx_vec_len_hint "
    "cl_zemyx_device_partition_by_names cl_khr_spir cl_khr_image2d_from_buffer cl_zemyx_concurrent_dispatch "
    "cl_khr_device_uuid cl_khr_integer_dot_product cl_khr_command_buffer cl_zemyx_subgroup_local_block_io";

constexpr const char* kCpuFeatures =
    "__opencl_c_3d_image_writes __opencl_c_atomic_order_acq_rel __opencl_c_atomic_order_seq_cst "
    "__opencl_c_atomic_scope_device __opencl_c_atomic_scope_all_devices __opencl_c_device_enqueue "
    "__opencl_c_generic_address_space __opencl_c_fp64 __opencl_c_images __opencl_c_int64 __opencl_c_pipes "
    "__opencl_c_program_scope_global_variables __opencl_c_read_write_images __opencl_c_subgroups "
    "__opencl_c_work_group_collective_functions __opencl_c_integer_dot_product_input_4x8bit "
    "__opencl_c_integer_dot_product_input_4x8bit_packed";

} // namespace

const FECompilerAPI::CLANG_DEV_INFO& CpuDeviceInfo()
{
  // The values are positional and must follow the field order of the struct.
  static const FECompilerAPI::CLANG_DEV_INFO info{kCpuExtensions, kCpuFeatures, true, true, true, false};
  return info;
}

FECompilerAPI::IOCLFECompiler& SharedCompiler()
{
  // The lambda runs on the first call and its pointer is kept for later ones. C++ makes concurrent
  // first callers wait, so threads can share this getter.
  static FECompilerAPI::IOCLFECompiler* compiler = [] {
    FECompilerAPI::IOCLFECompiler* instance = nullptr;
    EXPECT_EQ(0, CreateFrontEndInstance(&CpuDeviceInfo(), sizeof(FECompilerAPI::CLANG_DEV_INFO), &instance));
    return instance;
  }();
  return *compiler;
}

int CompileSource(const std::string& source, const std::string& options, std::string& ir, std::string& log,
                  const std::vector<std::pair<std::string, std::string>>& headers)
{
  std::vector<const char*> texts;
  std::vector<const char*> names;
  // Both vectors borrow pointers from headers and are filled in step, so index i pairs a name with
  // its text.
  for (const auto& [name, text] : headers) {
    names.push_back(name.c_str());
    texts.push_back(text.c_str());
  }
  FECompilerAPI::FECompileProgramDescriptor descriptor{source.c_str(), static_cast<uint32_t>(headers.size()),
                                                       texts.data(), names.data(), options.c_str()};
  IOCLFEBinaryResult* result = nullptr;
  int code = SharedCompiler().CompileProgram(&descriptor, &result);
  // Cleared even when no result comes back, so a reused string can't show an earlier compile's
  // output.
  ir.clear();
  log.clear();
  if (result) {
    if (result->GetIRSize())
      ir.assign(result->GetIR(), result->GetIRSize());
    log = result->GetErrorLog();
    result->Release();
  }
  return code;
}

std::unique_ptr<llvm::Module> ParseBitcode(const std::string& bytes, llvm::LLVMContext& context)
{
  auto module = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bytes, "test"), context);
  if (!module) {
    // takeError moves the error out and toString consumes it; LLVM's checked builds abort when an
    // Expected is destroyed with its error unhandled.
    ADD_FAILURE() << llvm::toString(module.takeError());
    return nullptr;
  }
  // Dereferencing the Expected gives an lvalue unique_ptr, which has to be moved out explicitly.
  return std::move(*module);
}

std::unique_ptr<llvm::Module> ParseAssembly(const std::string& text, llvm::LLVMContext& context)
{
  llvm::SMDiagnostic error;
  auto module = llvm::parseAssemblyString(text, error, context);
  if (!module) {
    std::string message;
    llvm::raw_string_ostream stream(message);
    error.print("test", stream);
    ADD_FAILURE() << message;
  }
  return module;
}

std::string WriteBitcode(const llvm::Module& module)
{
  std::string bytes;
  llvm::raw_string_ostream stream(bytes);
  llvm::WriteBitcodeToFile(module, stream);
  stream.flush();
  return bytes;
}

std::string PrintModule(const llvm::Module& module)
{
  std::string text;
  llvm::raw_string_ostream stream(text);
  module.print(stream, nullptr);
  return text;
}

std::string ReadFixture(const std::string& name)
{
  // Binary mode keeps bitcode fixtures byte for byte. A missing file records a failure with its
  // name, and the caller gets an empty string.
  std::ifstream in(std::string(ZEMYX_FE_FIXTURES_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

} // namespace Zemyx::OpenCL::ClangFE::Test
