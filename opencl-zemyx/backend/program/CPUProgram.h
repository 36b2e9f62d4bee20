#pragma once

#include "program/Program.h"

#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringRef.h>
#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <mutex>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

class ObjectCodeCache;

/// A program whose code lives in its own ORC JIT: symbol lookup by name,
/// finalisation (initialisers, global-variable addresses, the block mapper)
/// and the coverage run-time.
class CPUProgram : public Program {
public:
  CPUProgram();
  ~CPUProgram() override;

  /// Runs the program's initialisers (a cached executable's recorded
  /// constructors by name), fills the global-variable addresses and installs
  /// the block-to-kernel mapper. 0x8000001d when the JIT cannot initialise.
  cl_dev_err_code Finalize() override;
  cl_ulong GetFunctionPointerFor(const char* name) const override;

  void SetBuiltinModule(llvm::SmallVector<llvm::Module*, 2>& modules) override {
    m_builtinModules = modules;
  }
  /// Takes the JIT; its session's errors go to the program's error text.
  void SetLLJIT(std::unique_ptr<llvm::orc::LLJIT> jit) override;
  llvm::orc::LLJIT* GetLLJIT() override { return m_pLLJIT.get(); }
  /// Lets go of the JIT without destroying it: an LLVM fatal error cut its
  /// work off, and its state cannot be trusted to tear down.
  void AbandonLLJIT();
  /// Sets the "pModule" and "pProgram" marks and the entry lookup, then reads
  /// the program.
  void Deserialize(IInputStream& stream, SerializationStatus* status) override;
  /// Links the compiler's profile run-time into the JIT and keeps its
  /// write-out function, called when a program with coverage counters is
  /// destroyed.
  void LoadProfileLib() override;

  void SetObjectCodeCache(std::unique_ptr<ObjectCodeCache> cache);
  /// Throws CompilerException "Failed to lookup symbol <name>" with the JIT's
  /// errors.
  void* GetPointerToFunction(llvm::StringRef name) const;
  void* GetPointerToGlobalValue(llvm::StringRef name) const;
  /// Appends a JIT error to the text that lookup failures report.
  void AppendErrorText(llvm::StringRef text);
  void CreateAndSetBlockToKernelMapper();

private:
  uint64_t LLJITLookUp(llvm::StringRef name) const;

  void (*m_pProfileWriteOut)() = nullptr;
  std::unique_ptr<llvm::orc::LLJIT> m_pLLJIT;
  llvm::SmallVector<llvm::Module*, 2> m_builtinModules;
  std::unique_ptr<ObjectCodeCache> m_pObjectCodeCache;
  mutable std::mutex m_errorMutex;
  mutable std::string m_errorText;
};

} // namespace Zemyx::OpenCL::DeviceBackend
