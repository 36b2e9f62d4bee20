#pragma once

#include <string>
#include <vector>

namespace Zemyx::OpenCL::Krestfe {

/// How the OpenCL C built-ins are declared to Clang.
enum class BuiltinDeclarations {
  /// Clang's built-in tables (-fdeclare-opencl-builtins): the fast default.
  Tables,
  /// Parsing the whole of opencl-c.h: what the tables save.
  FullHeader,
};

/// One OpenCL C compile to LLVM bitcode (triple spir64-unknown-unknown),
/// in process and in memory. Clang runs no LLVM passes; the bitcode keeps
/// Clang's built-in names and kernel metadata, with the fixes of
/// FixupKernelModule. Nothing is read from or written to the process-wide
/// LLVM command line.
class ClangCompileJob {
public:
  struct Header {
    std::string name;
    std::string text;
  };

  /// `options` are the application's options, `internalOptions` the
  /// driver's; both are split with TokenizeOptions. `openclVersion` ("300")
  /// becomes __OPENCL_VERSION__ when it is not empty.
  ClangCompileJob(std::string source, std::vector<Header> headers, std::string options,
                  std::string internalOptions, std::string openclVersion,
                  BuiltinDeclarations declarations = BuiltinDeclarations::Tables);

  /// Searches `directory` for #include after the in-memory headers and
  /// before the directories of the options. The path is one Clang argument
  /// as it stands.
  void AddIncludeDirectory(std::string directory) { m_includeDirectories.push_back(std::move(directory)); }

  /// Returns 0 with bitcode in `ir`, or a non-zero code with `ir` empty.
  /// `log` receives Clang's diagnostics (file:line:col) and our own
  /// messages, each ending in a line feed.
  int Run(std::string& ir, std::string& log);

  /// The Clang arguments of the last Run (tests read them).
  const std::vector<std::string>& ClangArguments() const { return m_clangArguments; }

  /// Front-end code of a failed compile.
  static constexpr int kCompileFailure = -15;

private:
  bool TranslateOptions(std::string& log);

  std::string m_source;
  std::vector<Header> m_headers;
  std::string m_options;
  std::string m_internalOptions;
  std::string m_openclVersion;
  BuiltinDeclarations m_declarations;
  std::vector<std::string> m_includeDirectories;
  std::vector<std::string> m_clangArguments;
};

} // namespace Zemyx::OpenCL::Krestfe
