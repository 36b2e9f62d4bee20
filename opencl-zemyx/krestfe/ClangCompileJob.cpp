#include "ClangCompileJob.h"

#include "CompileOptions.h"
#include "EmbeddedHeaders.h"
#include "FatalErrorRecovery.h"
#include "KernelModuleFixups.h"
#include "RegularFileSystem.h"

#include "ModuleLimits.h"

#include <clang/Basic/DiagnosticIDs.h>
#include <clang/Basic/DiagnosticOptions.h>
#include <clang/CodeGen/CodeGenAction.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/CompilerInvocation.h>
#include <clang/Frontend/TextDiagnosticPrinter.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/VirtualFileSystem.h>
#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace Zemyx::OpenCL::Krestfe {

namespace {

// Files served from memory live below "/.krestfe" in the overlay file system;
// every other path reaches the real file system.
constexpr const char* kResourceDir = "/.krestfe/resource";
constexpr const char* kResourceIncludeDir = "/.krestfe/resource/include";
constexpr const char* kHeaderDir = "/.krestfe/headers";
constexpr const char* kSourceName = "program.cl";

/// One compile's LLVM context and the Clang objects over it, destroyed in
/// the order a compile on the stack would destroy them.
struct CompileObjects {
  llvm::LLVMContext context;
  std::unique_ptr<llvm::Module> module;
  clang::CompilerInstance* compiler = nullptr;
  clang::TextDiagnosticPrinter* printer = nullptr;
  clang::EmitLLVMOnlyAction* action = nullptr;
  ~CompileObjects()
  {
    delete action;
    delete printer;
    delete compiler;
    module.reset();
  }
};

/// Keeps the objects of a compile an LLVM fatal error cut off reachable for
/// the rest of the process, never destroyed.
void KeepAbandoned(CompileObjects* objects)
{
  static std::mutex mutex;
  static auto* abandoned = new std::vector<CompileObjects*>;
  std::lock_guard<std::mutex> lock(mutex);
  abandoned->push_back(objects);
}

/// Options the application may give that Clang's -cc1 does not know, or
/// that are honoured by the back end from the build options and must not
/// reach Clang (-cl-opt-disable would mark every function optnone).
bool IsConsumedOption(std::string_view argument)
{
  return argument == "-profiling" || argument == "-coverage" || argument == "-cl-denorms-are-zero" ||
         argument == "-cl-no-subgroup-ifp" || argument == "-cl-opt-disable" ||
         argument.starts_with("-spir-std=");
}

/// Header names are paths below the header folder: no absolute path, no
/// "." or ".." component, no empty component.
bool IsPlainHeaderName(llvm::StringRef name)
{
  if (name.empty() || name.starts_with("/") || name.ends_with("/"))
    return false;
  llvm::SmallVector<llvm::StringRef, 4> components;
  name.split(components, '/');
  for (llvm::StringRef component : components)
    if (component.empty() || component == "." || component == "..")
      return false;
  return true;
}

} // namespace

ClangCompileJob::ClangCompileJob(std::string source, std::vector<Header> headers, std::string options,
                                 std::string internalOptions, std::string openclVersion,
                                 BuiltinDeclarations declarations)
    : m_source(std::move(source)),
      m_headers(std::move(headers)),
      m_options(std::move(options)),
      m_internalOptions(std::move(internalOptions)),
      m_openclVersion(std::move(openclVersion)),
      m_declarations(declarations)
{
}

bool ClangCompileJob::TranslateOptions(std::string& log)
{
  std::vector<std::string> user;
  std::vector<std::string> internal;
  std::string unterminated;
  if (!TokenizeOptions(m_options, user, unterminated)) {
    log += "error: unterminated quote in the build options: " + unterminated + "\n";
    return false;
  }
  if (!TokenizeOptions(m_internalOptions, internal, unterminated)) {
    log += "error: unterminated quote in the internal options: " + unterminated + "\n";
    return false;
  }
  std::string rejected;
  if (!FindUnacceptedOption(user, rejected)) {
    log += "error: unrecognized build option: " + rejected + "\n";
    return false;
  }

  std::vector<std::string>& out = m_clangArguments;
  out = {"-triple", "spir64-unknown-unknown", "-emit-llvm-bc", "-x", "cl", "-cl-kernel-arg-info",
         "-finclude-default-header", "-resource-dir", kResourceDir, "-internal-isystem",
         kResourceIncludeDir, "-I", kHeaderDir};
  if (m_declarations == BuiltinDeclarations::Tables)
    out.push_back("-fdeclare-opencl-builtins");
  if (!m_openclVersion.empty())
    out.push_back("-D__OPENCL_VERSION__=" + m_openclVersion);
  for (const std::string& directory : m_includeDirectories) {
    out.push_back("-I");
    out.push_back(directory);
  }

  // The checker's table decides which options take the next argument as
  // their value; here they take it the same way, whatever it looks like.
  auto translate = [&](const std::vector<std::string>& arguments, const char* origin) {
    for (size_t i = 0; i < arguments.size(); ++i) {
      const std::string& argument = arguments[i];
      if (argument.empty() || IsConsumedOption(argument))
        continue;
      if (TakesSeparateValue(argument)) {
        if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
          log += std::string("error: missing value after ") + argument + " in the " + origin + "\n";
          return false;
        }
        const std::string& value = arguments[++i];
        if (argument == "-x")
          continue; // "-x spir" names the input kind of a binary; source is OpenCL C
        // Joined, so that no value can ever be read as an option of its own.
        if (argument == "-D" || argument == "-I")
          out.push_back(argument + value);
        else {
          out.push_back(argument);
          out.push_back(value);
        }
        continue;
      }
      if (argument == "-g") {
        out.push_back("-debug-info-kind=limited");
        out.push_back("-dwarf-version=4");
        continue;
      }
      out.push_back(argument);
    }
    return true;
  };
  // Clang makes passing a pointer of another pointee type an error; OpenCL C
  // compilers and the kernels written for them take it with a warning (a
  // global float* for a global float2*). It stays a warning unless the build
  // asks for -Werror; options that follow may still name it.
  if (std::find(user.begin(), user.end(), "-Werror") == user.end() &&
      std::find(internal.begin(), internal.end(), "-Werror") == internal.end())
    out.push_back("-Wno-error=incompatible-pointer-types");
  if (!translate(internal, "internal options") || !translate(user, "build options"))
    return false;
  // Last, so that they win over any -O given before: Clang only generates
  // code; optimisation belongs to the back end.
  out.push_back("-O2");
  out.push_back("-disable-llvm-passes");
  return true;
}

int ClangCompileJob::Run(std::string& ir, std::string& log)
{
  ir.clear();
  if (!TranslateOptions(log))
    return kCompileFailure;

  auto memoryFS = llvm::makeIntrusiveRefCnt<llvm::vfs::InMemoryFileSystem>();
  auto addFile = [&](llvm::StringRef path, llvm::StringRef text) {
    return memoryFS->addFile(path, 0, llvm::MemoryBuffer::getMemBuffer(text, path, false));
  };
  addFile(std::string(kResourceIncludeDir) + "/opencl-c-base.h", kOpenCLCBaseHeader);
  addFile(std::string(kResourceIncludeDir) + "/opencl-c.h", kOpenCLCHeader);
  for (const Header& header : m_headers) {
    if (!IsPlainHeaderName(header.name)) {
      log += "error: invalid header name \"" + header.name + "\"\n";
      return kCompileFailure;
    }
    // The same name twice is fine with the same text; with another text the
    // include would be ambiguous.
    if (!addFile(std::string(kHeaderDir) + "/" + header.name, header.text)) {
      log += "error: header \"" + header.name + "\" is given twice with different texts\n";
      return kCompileFailure;
    }
  }
  auto overlayFS = llvm::makeIntrusiveRefCnt<llvm::vfs::OverlayFileSystem>(
      llvm::makeIntrusiveRefCnt<RegularFileSystem>(llvm::vfs::getRealFileSystem()));
  overlayFS->pushOverlay(memoryFS);

  std::string diagnostics;
  llvm::raw_string_ostream diagnosticStream(diagnostics);
  clang::DiagnosticOptions argumentDiagOptions;
  clang::TextDiagnosticPrinter argumentPrinter(diagnosticStream, argumentDiagOptions);
  clang::DiagnosticsEngine argumentDiags(clang::DiagnosticIDs::create(), argumentDiagOptions,
                                         &argumentPrinter, false);

  std::vector<const char*> argv;
  for (const std::string& argument : m_clangArguments)
    argv.push_back(argument.c_str());
  auto invocation = std::make_shared<clang::CompilerInvocation>();
  bool parsed = clang::CompilerInvocation::CreateFromArgs(*invocation, argv, argumentDiags);
  if (!parsed || argumentDiags.hasErrorOccurred()) {
    log += diagnostics;
    return kCompileFailure;
  }
  // LLVM options are never parsed from a build's options: that parser
  // would exit the process on a bad one and change process-wide state.
  if (!invocation->getFrontendOpts().LLVMArgs.empty()) {
    log += "error: -mllvm options are not supported\n";
    return kCompileFailure;
  }
  invocation->getFrontendOpts().Inputs.clear();
  invocation->getFrontendOpts().Inputs.emplace_back(
      llvm::MemoryBufferRef(m_source, kSourceName),
      clang::InputKind(clang::Language::OpenCL));
  invocation->getFrontendOpts().DisableFree = false;
  invocation->getDiagnosticOpts().ShowColors = false;

  // Everything Clang works on lives on the heap: an LLVM fatal error leaves
  // Clang's frames without running their cleanups, and what they held half
  // changed (the preprocessor's state among it) must then never be destroyed.
  auto objects = std::make_unique<CompileObjects>();
  std::string fatalReason;
  bool finished = RunWithFatalErrorRecovery(
      [&] {
        objects->compiler = new clang::CompilerInstance(invocation);
        clang::CompilerInstance& compiler = *objects->compiler;
        compiler.setVirtualFileSystem(overlayFS);
        objects->printer =
            new clang::TextDiagnosticPrinter(diagnosticStream, invocation->getDiagnosticOpts());
        compiler.createDiagnostics(objects->printer, false);
        // "N errors generated." goes to the log, never to the process's stderr.
        compiler.setVerboseOutputStream(diagnosticStream);
        compiler.createFileManager();
        objects->action = new clang::EmitLLVMOnlyAction(&objects->context);
        bool generated = compiler.ExecuteAction(*objects->action);
        if (generated && !compiler.getDiagnostics().hasErrorOccurred())
          objects->module = objects->action->takeModule();
        compiler.getDiagnostics().getClient()->finish();
        if (!objects->module)
          return;
        // Clang takes vector types of any length: what OpenCL C does not
        // allow is refused before it reaches a pass.
        std::string refusal;
        if (!llvm::ModuleLimits::checkTypeLimits(*objects->module, refusal)) {
          diagnosticStream << "error: " << refusal << "\n";
          objects->module.reset();
          return;
        }
        FixupKernelModule(*objects->module);
        llvm::raw_string_ostream irStream(ir);
        llvm::WriteBitcodeToFile(*objects->module, irStream);
        irStream.flush();
      },
      fatalReason);
  log += diagnostics;
  if (!finished) {
    // What the abandoned compile left is not trusted, nor destroyed.
    KeepAbandoned(objects.release());
    ir.clear();
    log += "error: LLVM fatal error: " + fatalReason + "\n";
    return kCompileFailure;
  }
  return objects->module ? 0 : kCompileFailure;
}

} // namespace Zemyx::OpenCL::Krestfe
