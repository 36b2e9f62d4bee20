#pragma once

// What the back end's compiler, JIT and runner tests share: back-end start-up
// (once per process), a compiler configuration with settable fields, IR
// helpers and the fixtures folder.

#include "config/ICompilerConfig.h"

#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace BackendTest {

/// Registers the target, the built-in module manager and the process-wide
/// LLVM command line (from this process's environment), once.
void StartBackend();

/// A compiler configuration whose every answer a test can set.
struct TestCompilerConfig : Zemyx::OpenCL::DeviceBackend::ICompilerConfig {
  std::string cpuArch = "auto";
  std::string cpuFeatures;
  int transposeSize = -1;
  int passManagerType = 0;
  bool loadBuiltins = true;
  std::string dumpPrefix;

  std::string GetCpuArch() const override { return cpuArch; }
  std::string GetCpuFeatures() const override { return cpuFeatures; }
  size_t GetDeviceMaxWGSize() const override { return 8192; }
  int GetTransposeSize() const override { return transposeSize; }
  int GetRTLoopUnrollFactor() const override { return 1; }
  bool GetUseTesko() const override { return false; }
  bool GetSerializeWorkGroups() const override { return false; }
  bool GetLoadBuiltins() const override { return loadBuiltins; }
  bool GetDumpHeuristicIRFlag() const override { return false; }
  const std::string& GetDumpFilenamePrefix() const override { return dumpPrefix; }
  bool GetStreamingAlways() const override { return false; }
  int GetExpensiveMemOpts() const override { return 0; }
  int GetPassManagerType() const override { return passManagerType; }
  int GetSubGroupConstructionMode() const override { return 0; }
};

/// `text` (LLVM assembly) as a module of `context`; fails the test on a
/// parse error.
std::unique_ptr<llvm::Module> ParseIR(const std::string& text, llvm::LLVMContext& context);
/// The fixture file's text.
std::string ReadFixture(const std::string& name);
/// The module as bitcode bytes.
std::string WriteBitcode(const llvm::Module& module);
/// `text` compiled to bitcode in a context of its own.
std::string BitcodeOf(const std::string& text);

/// Sets environment variables for one scope and restores them afterwards.
class ScopedEnv {
public:
  ScopedEnv& Set(const char* name, const char* value);
  ~ScopedEnv();

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

/// A fresh directory, removed with everything in it.
class TempDir {
public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return m_path; }
  /// Writes `bytes` to the file `name` in the directory; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const;

private:
  std::string m_path;
};

/// The folder the built-in library files are built into.
std::string BuiltinLibraryDir();
/// The whole file.
std::string ReadFile(const std::string& path);

} // namespace BackendTest
