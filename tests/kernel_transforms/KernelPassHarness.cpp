//===- KernelPassHarness.cpp - Kernel passes in process, then the JIT -----===//

#include "KernelPassHarness.h"
#include "JitSupport.h"
#include "OptimizationDiagInfo.h"

#include "cpu_builtin_functions.h"

#include "llvm/ExecutionEngine/Orc/AbsoluteSymbols.h"
#include "llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/SourceMgr.h"

using namespace llvm;

namespace harness {

namespace {

// Copies diagnostics into a PassRun held by reference, so the handler must be gone before that
// PassRun is.
class CollectingHandler : public DiagnosticHandler {
public:
  explicit CollectingHandler(PassRun &Run) : m_run(Run) {}

  bool handleDiagnostics(const DiagnosticInfo &DI) override {
    m_run.SawError |= DI.getSeverity() == DS_Error;
    m_run.Diagnostics.push_back(formatDiagnostic(DI));
    // True tells the context the diagnostic is dealt with. On false LLVM would print it and, for
    // an error, end the process.
    return true;
  }

private:
  PassRun &m_run;
};

} // namespace

PassRun runPasses(Module &M, StringRef Pipeline,
                  const KernelTransformsOptions &Options) {
  PassRun run;
  LLVMContext &context = M.getContext();
  // The getter moves the handler out of the context, so this call owns it until it is put back
  // below. Putting it back also destroys the collecting handler, which refers to the local run.
  std::unique_ptr<DiagnosticHandler> previous = context.getDiagnosticHandler();
  context.setDiagnosticHandler(std::make_unique<CollectingHandler>(run));
  if (Error error = runKernelPassPipeline(M, Pipeline, Options))
    run.PipelineError = toString(std::move(error));
  context.setDiagnosticHandler(std::move(previous));
  return run;
}

std::unique_ptr<Module> runPassesOnFile(const std::string &Path, StringRef Pipeline,
                                        LLVMContext &Context, std::string &Error,
                                        const KernelTransformsOptions &Options) {
  SMDiagnostic diagnostic;
  std::unique_ptr<Module> M = parseIRFile(Path, diagnostic, Context);
  if (!M) {
    Error = "cannot read " + Path + ": " + diagnostic.getMessage().str();
    return nullptr;
  }
  PassRun run = runPasses(*M, Pipeline, Options);
  // A pipeline that parsed can still have reported an error, so both are checked. The text then
  // includes the other diagnostics too, warnings among them, in the order they came.
  if (!run.PipelineError.empty() || run.SawError) {
    Error = run.PipelineError;
    for (const std::string &text : run.Diagnostics)
      Error += "\n" + text;
    return nullptr;
  }
  std::string invalid;
  raw_string_ostream stream(invalid);
  if (verifyModule(*M, &stream)) {
    Error = invalid.empty() ? "invalid module" : invalid;
    return nullptr;
  }
  return M;
}

// Builds a whole JIT just to ask for its triple and layout. Without one the module is left
// unchanged.
void setHostTarget(Module &M) {
  std::unique_ptr<orc::LLJIT> jit = createDefaultJit();
  if (!jit)
    return;
  M.setTargetTriple(jit->getTargetTriple());
  M.setDataLayout(jit->getDataLayout());
}

namespace {

std::unique_ptr<orc::LLJIT> createJit(bool EmulatedTLS) {
  std::unique_ptr<orc::LLJIT> fallback = createDefaultJit(); // initialises the target
  if (!EmulatedTLS || !fallback)
    return fallback;
  Expected<orc::JITTargetMachineBuilder> machine = orc::JITTargetMachineBuilder::detectHost();
  if (!machine) {
    consumeError(machine.takeError());
    return nullptr;
  }
  // Has to be set before create(), which builds the target machine from these options.
  machine->getOptions().EmulatedTLS = true;
  Expected<std::unique_ptr<orc::LLJIT>> jit =
      orc::LLJITBuilder().setJITTargetMachineBuilder(std::move(*machine)).create();
  if (!jit) {
    consumeError(jit.takeError());
    return nullptr;
  }
  return std::move(*jit);
}

} // namespace

// A failure is kept in m_error rather than thrown. Without a JIT the other methods would
// dereference null, so check error() before calling them.
KernelJit::KernelJit(bool EmulatedTLS) : m_jit(createJit(EmulatedTLS)) {
  if (!m_jit) {
    m_error = "no JIT for this host";
    return;
  }
  if (Error error = Zemyx::OpenCL::DeviceBackend::RegisterCPUBIFunctions(m_jit.get()))
    m_error = toString(std::move(error));
}

std::string KernelJit::defineSymbol(const std::string &Name, const void *Address) {
  orc::SymbolMap symbol;
  // mangleAndIntern adds the platform's symbol prefix where there is one, so callers pass the
  // plain IR name.
  symbol[m_jit->mangleAndIntern(Name)] =
      orc::ExecutorSymbolDef(orc::ExecutorAddr::fromPtr(Address), JITSymbolFlags());
  if (Error error = m_jit->getMainJITDylib().define(orc::absoluteSymbols(std::move(symbol))))
    return toString(std::move(error));
  return "";
}

std::string KernelJit::addModule(std::unique_ptr<Module> M,
                                 std::unique_ptr<LLVMContext> Context) {
  // LLJIT rejects a module whose data layout differs from its own. Both settings come before the
  // move, after which M is null. Compilation waits until a symbol is looked up, so an empty result
  // does not mean the code could be compiled.
  M->setTargetTriple(m_jit->getTargetTriple());
  M->setDataLayout(m_jit->getDataLayout());
  if (Error error = m_jit->addIRModule(orc::ThreadSafeModule(std::move(M), std::move(Context))))
    return toString(std::move(error));
  return "";
}

void *KernelJit::lookup(const std::string &Name, std::string *Error) {
  return lookupAddress(*m_jit, Name, Error);
}

} // namespace harness
