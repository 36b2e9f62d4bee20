#pragma once

// OpenCL C compiled by the front end, as the back-end benches take it.

#include "ClangFECompiler.h"
#include "FECompilerAPI.h"
#include "IOCLFEBinaryResult.h"

#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/TargetParser/Host.h>

#include <memory>
#include <string>

namespace BenchSupport {

/// The front end's bitcode of `source` at OpenCL C 3.0 with fp64 and int64,
/// under the build `options`; empty, with `error` set, when it does not
/// compile.
inline std::string FrontEndBitcode(const std::string& source, std::string& error,
                                   const char* options = "-cl-std=CL3.0") {
  using namespace Zemyx::OpenCL;
  static FECompilerAPI::IOCLFECompiler* const compiler = [] {
    static const FECompilerAPI::CLANG_DEV_INFO info{
        "cl_khr_fp64", "__opencl_c_fp64 __opencl_c_int64", true, true, true, false};
    FECompilerAPI::IOCLFECompiler* instance = nullptr;
    return ClangFE::CreateFrontEndInstance(&info, sizeof(info), &instance) == 0 ? instance
                                                                                 : nullptr;
  }();
  if (!compiler) {
    error = "no front end";
    return std::string();
  }
  FECompilerAPI::FECompileProgramDescriptor descriptor{source.c_str(), 0, nullptr, nullptr,
                                                       options};
  ClangFE::IOCLFEBinaryResult* result = nullptr;
  std::string bitcode;
  if (compiler->CompileProgram(&descriptor, &result) == 0 && result && result->GetIRSize())
    bitcode.assign(static_cast<const char*>(result->GetIR()), result->GetIRSize());
  else
    error = result && result->GetErrorLog() ? result->GetErrorLog() : "compile failed";
  if (result)
    result->Release();
  return bitcode;
}

/// A target machine for this host's triple and processor (the native
/// target initialised); null, with `error` set, when there is none.
inline std::unique_ptr<llvm::TargetMachine> HostTargetMachine(std::string& error) {
  llvm::InitializeNativeTarget();
  llvm::InitializeNativeTargetAsmPrinter();
  const llvm::Triple triple(llvm::sys::getProcessTriple());
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(triple, error);
  if (!target)
    return nullptr;
  return std::unique_ptr<llvm::TargetMachine>(target->createTargetMachine(
      triple, llvm::sys::getHostCPUName(), "", llvm::TargetOptions(), std::nullopt));
}

/// `source` compiled by the front end and read into `context` for
/// `machine`'s triple and data layout; null, with `error` set, when it does
/// not compile or read.
inline std::unique_ptr<llvm::Module> FrontEndModule(const std::string& source,
                                                    llvm::LLVMContext& context,
                                                    const llvm::TargetMachine& machine,
                                                    std::string& error) {
  const std::string bitcode = FrontEndBitcode(source, error);
  if (bitcode.empty())
    return nullptr;
  auto module = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "kernel"), context);
  if (!module) {
    error = llvm::toString(module.takeError());
    return nullptr;
  }
  (*module)->setTargetTriple(machine.getTargetTriple());
  (*module)->setDataLayout(machine.createDataLayout());
  return std::move(*module);
}

} // namespace BenchSupport
