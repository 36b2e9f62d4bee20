#pragma once

namespace llvm {
class Module;
}

namespace Zemyx::OpenCL::ClangFE {

/// Post-processes a module translated from SPIR-V: with SPIR-V-friendly
/// built-in calls (form 2), user functions named like built-ins get the
/// prefix "__userlib" so they never clash with the built-in library.
class ClangFECompilerMaterializeSPIRVTask {
public:
  /// `builtinForm` is the translator's form of built-in calls (0, 1, 2).
  explicit ClangFECompilerMaterializeSPIRVTask(int builtinForm) : m_builtinForm(builtinForm) {}

  /// Always true.
  bool MaterializeSPIRV(llvm::Module*& module);

private:
  int m_builtinForm;
};

/// Whether `name` is the mangled name of a known built-in with exactly that
/// signature (the built-in keeper).
bool IsBuiltinFunctionName(const char* name);

} // namespace Zemyx::OpenCL::ClangFE
