#pragma once

// A default ORC JIT of the kind the back end creates, and IR loading for the
// tests that run compiled code against the run-time built-ins.

#include "llvm/ExecutionEngine/Orc/LLJIT.h"

#include <memory>
#include <string>

/// A JIT from LLJITBuilder's defaults (default platform set-up).
std::unique_ptr<llvm::orc::LLJIT> createDefaultJit();

/// Adds the module in `ir` (textual IR) to the JIT's main JITDylib; returns an
/// error text, empty on success.
std::string addModule(llvm::orc::LLJIT& jit, const std::string& ir);

/// The address of `name` in the JIT, or null (the error text in `error`).
void* lookupAddress(llvm::orc::LLJIT& jit, const std::string& name, std::string* error = nullptr);

template <class Function> Function* lookupFunction(llvm::orc::LLJIT& jit, const std::string& name)
{
    return reinterpret_cast<Function*>(lookupAddress(jit, name));
}
