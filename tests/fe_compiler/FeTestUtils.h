#pragma once

#include "ClangFECompiler.h"
#include "FECompilerAPI.h"

#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

#include <memory>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::ClangFE::Test {

/// The CPU device's real extension and OpenCL C feature strings.
const FECompilerAPI::CLANG_DEV_INFO& CpuDeviceInfo();

/// One driver for the whole test run (the setup is the costly part).
FECompilerAPI::IOCLFECompiler& SharedCompiler();

/// Compiles OpenCL C through the driver; returns the code, fills the IR
/// bytes and the log.
int CompileSource(const std::string& source, const std::string& options, std::string& ir, std::string& log,
                  const std::vector<std::pair<std::string, std::string>>& headers = {});

std::unique_ptr<llvm::Module> ParseBitcode(const std::string& bytes, llvm::LLVMContext& context);
std::unique_ptr<llvm::Module> ParseAssembly(const std::string& text, llvm::LLVMContext& context);
std::string WriteBitcode(const llvm::Module& module);
std::string PrintModule(const llvm::Module& module);

std::string ReadFixture(const std::string& name);

} // namespace Zemyx::OpenCL::ClangFE::Test
