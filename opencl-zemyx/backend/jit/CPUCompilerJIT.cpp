// The JIT side of CPUCompiler: one ORC JIT per program and one-off
// compilation to an object.

#include "Utils/CompilationUtils.h"
#include "ZemyxCodeGenExtension.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/CPUCompiler.h"
#include "compiler/ContextDiagnostics.h"
#include "exceptions/Exceptions.h"
#include "jit/BackendUtils.h"
#include "jit/ObjectCodeCache.h"
#include "jit/ObjectMemoryManager.h"
#include "jit/ProcessSymbolGenerator.h"

#include <llvm/ExecutionEngine/JITEventListener.h>
#include <llvm/ExecutionEngine/Orc/CompileUtils.h>
#include <llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/ExecutionEngine/Orc/RTDyldObjectLinkingLayer.h>
#include <llvm/ExecutionEngine/Orc/TargetProcess/JITLoaderGDB.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/raw_ostream.h>

#include <mutex>
#include <pthread.h>
#include <unordered_map>

// The debuggers' JIT interface: its descriptor and the function they set a
// breakpoint on, defined once in the process by LLVM.
extern "C" jit_descriptor __jit_debug_descriptor;
extern "C" void __jit_debug_register_code();

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::CompilerException;

namespace {

/// Compiles `module` to an object (through the compiler's cache) with
/// `machine`, whose pipeline gets our code-generation passes under
/// `options`. Every function gets unwind tables, so that an exception a
/// run-time built-in throws passes through the kernel's frames to whoever
/// called it; an error the code generator reports on the module's context
/// fails the compilation.
llvm::Expected<std::unique_ptr<llvm::MemoryBuffer>>
compileChecked(llvm::orc::SimpleCompiler& compile, const llvm::TargetMachine& machine,
               const llvm::ZemyxCodeGenOptions& options, llvm::Module& module) {
  for (llvm::Function& function : module)
    if (!function.isDeclaration())
      function.setUWTableKind(llvm::UWTableKind::Async);
  // Errors kept from earlier work on this context are not this module's.
  ContextDiagnostics::TakeErrors(module.getContext());
  llvm::installZemyxCodeGenExtension();
  BackendUtils::removeSSACopies(module);
  auto object = [&] {
    llvm::ZemyxCodeGenMachines::Scope scope(machine, options);
    return compile(module);
  }();
  std::string errors = ContextDiagnostics::TakeErrors(module.getContext());
  if (errors.empty())
    return object;
  if (!object)
    llvm::consumeError(object.takeError());
  return llvm::createStringError("code generation of " + module.getModuleIdentifier() +
                                 " failed:\n" + errors);
}

/// The JIT's compiler: owns its target machine.
class CheckedCompiler : public llvm::orc::IRCompileLayer::IRCompiler {
public:
  CheckedCompiler(std::unique_ptr<llvm::TargetMachine> machine, ObjectCodeCache* cache,
                  llvm::ZemyxCodeGenOptions options)
      : IRCompiler(llvm::orc::irManglingOptionsFromTargetOptions(machine->Options)),
        m_machine(*machine), m_options(std::move(options)), m_compile(std::move(machine), cache) {}

  llvm::Expected<std::unique_ptr<llvm::MemoryBuffer>> operator()(llvm::Module& module) override {
    return compileChecked(m_compile, m_machine, m_options, module);
  }

private:
  const llvm::TargetMachine& m_machine;
  const llvm::ZemyxCodeGenOptions m_options;
  llvm::orc::TMOwningSimpleCompiler m_compile;
};

/// Tells debuggers of the objects the JITs link in and out, through the
/// process-wide descriptor of their JIT interface (LLVM defines it and the
/// function they break on). Made on first use and never destroyed: at exit()
/// the exit handlers run before the library's unload function, which frees
/// the programs an application did not release, and with them their JITs; the
/// registration must still be there when those JITs unregister their objects.
/// A build worker forked while a thread links an object in or out would find
/// the registration's lock held for good, and its JIT would wait for it
/// without end: a fork waits until no thread is inside.
class ForkSafeDebuggerRegistration : public llvm::JITEventListener {
public:
  static ForkSafeDebuggerRegistration& Instance() {
    static ForkSafeDebuggerRegistration* const registration = [] {
      auto* made = new ForkSafeDebuggerRegistration();
      pthread_atfork([] { Instance().m_lock.lock(); }, [] { Instance().m_lock.unlock(); },
                     [] { Instance().m_lock.unlock(); });
      return made;
    }();
    return *registration;
  }

  void notifyObjectLoaded(ObjectKey key, const llvm::object::ObjectFile& object,
                          const llvm::RuntimeDyld::LoadedObjectInfo& info) override {
    std::lock_guard<std::mutex> guard(m_lock);
    llvm::object::OwningBinary<llvm::object::ObjectFile> debugObject = info.getObjectForDebug(object);
    if (!debugObject.getBinary())
      return;
    const llvm::MemoryBufferRef image = debugObject.getBinary()->getMemoryBufferRef();
    auto* entry = new jit_code_entry{};
    entry->symfile_addr = image.getBufferStart();
    entry->symfile_size = image.getBufferSize();
    entry->next_entry = __jit_debug_descriptor.first_entry;
    if (entry->next_entry)
      entry->next_entry->prev_entry = entry;
    __jit_debug_descriptor.first_entry = entry;
    m_objects[key] = Registered{entry, std::move(debugObject)};
    __jit_debug_descriptor.relevant_entry = entry;
    __jit_debug_descriptor.action_flag = JIT_REGISTER_FN;
    __jit_debug_register_code();
  }

  void notifyFreeingObject(ObjectKey key) override {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_objects.find(key);
    if (found == m_objects.end())
      return;
    jit_code_entry* entry = found->second.entry;
    if (entry->next_entry)
      entry->next_entry->prev_entry = entry->prev_entry;
    if (entry->prev_entry)
      entry->prev_entry->next_entry = entry->next_entry;
    else
      __jit_debug_descriptor.first_entry = entry->next_entry;
    __jit_debug_descriptor.relevant_entry = entry;
    __jit_debug_descriptor.action_flag = JIT_UNREGISTER_FN;
    __jit_debug_register_code();
    delete entry;
    m_objects.erase(found);
  }

private:
  ForkSafeDebuggerRegistration() = default;
  ~ForkSafeDebuggerRegistration() override = default;

  /// An object the debuggers know: its entry in the descriptor's list, and
  /// the debug form of the object, whose image the entry points into.
  struct Registered {
    jit_code_entry* entry = nullptr;
    llvm::object::OwningBinary<llvm::object::ObjectFile> debugObject;
  };

  /// Not a recursive mutex, which only the thread that locked it may unlock:
  /// in a forked child that thread has another id. Nothing here re-enters.
  std::mutex m_lock;
  std::unordered_map<ObjectKey, Registered> m_objects;
};

} // namespace

llvm::ZemyxCodeGenOptions CPUCompiler::GetCodeGenOptions(llvm::Module* module) const {
  llvm::ZemyxCodeGenOptions options = llvm::ZemyxCodeGenOptions::fromCommandLine();
  if (const Utils::CPUDetect* cpu = GetCPUDetect())
    options.VectorMathTier = GetBuiltinTierSuffix(*cpu);
  if (module && !llvm::CompilationUtils::isGeneratedFromOCLCPP(*module) &&
      llvm::CompilationUtils::hasFDivWithFastFlag(module))
    options.GlobalFMA = false;
  return options;
}

llvm::JITEventListener* getGDBRegistrationListenerInstance() {
  return &ForkSafeDebuggerRegistration::Instance();
}

std::unique_ptr<llvm::orc::LLJIT>
CPUCompiler::CreateLLJIT(llvm::Module* module, std::unique_ptr<llvm::TargetMachine> targetMachine,
                         ObjectCodeCache* cache) {
  llvm::orc::JITTargetMachineBuilder machineBuilder(module->getTargetTriple());
  // The linker below cannot place native TLS sections (its memory manager
  // refuses them with a fatal error): thread-local variables of kernels, the
  // implicit arguments in thread-local mode among them, must go through the
  // run-time's emulated TLS. LLVM's JIT builders default to it; it is stated
  // here for the given target machine too.
  machineBuilder.getOptions().EmulatedTLS = true;
  if (!targetMachine) {
    auto created = machineBuilder.createTargetMachine();
    if (!created) {
      llvm::consumeError(created.takeError());
      throw CompilerException("createTargetMachine failed", CL_DEV_ERROR_FAIL);
    }
    targetMachine = std::move(*created);
  }
  targetMachine->Options.EmulatedTLS = true;
  const llvm::DataLayout dataLayout = targetMachine->createDataLayout();

  // The builder copies its creators; the target machine moves into the one
  // compiler made from it.
  auto machine = std::make_shared<std::unique_ptr<llvm::TargetMachine>>(std::move(targetMachine));
  llvm::ZemyxCodeGenOptions options = GetCodeGenOptions(module);
  auto jit =
      llvm::orc::LLJITBuilder()
          .setJITTargetMachineBuilder(std::move(machineBuilder))
          .setDataLayout(dataLayout)
          // The process's own symbols, asked of the loader (the vector-math
          // libraries' "__ocl_kvlm_" entries among them, loaded for good with
          // their names visible to all); LLVM's default set-up would open
          // the process through its process-wide table of libraries. The
          // "__kvlm_" names are the tier library's alone (below).
          .setProcessSymbolsJITDylibSetup(
              [prefix = dataLayout.getGlobalPrefix()](
                  llvm::orc::LLJIT& jit) -> llvm::Expected<llvm::orc::JITDylibSP> {
                llvm::orc::JITDylib& symbols =
                    jit.getExecutionSession().createBareJITDylib("<Process Symbols>");
                symbols.addGenerator(std::make_unique<ProcessSymbolGenerator>(
                    ProcessSymbolGenerator::ProcessHandle(), prefix,
                    [](llvm::StringRef name) { return !name.starts_with("__kvlm_"); }));
                return &symbols;
              })
          .setCompileFunctionCreator(
              [machine, cache, options](llvm::orc::JITTargetMachineBuilder)
                  -> llvm::Expected<std::unique_ptr<llvm::orc::IRCompileLayer::IRCompiler>> {
                if (!*machine)
                  return llvm::createStringError("the JIT's target machine is already in use");
                return std::make_unique<CheckedCompiler>(std::move(*machine), cache, options);
              })
          .setObjectLinkingLayerCreator([](llvm::orc::ExecutionSession& session)
                                            -> llvm::Expected<std::unique_ptr<llvm::orc::ObjectLayer>> {
            // One reservation per object keeps its code, data, stubs and offset
            // table within the reach of 32-bit displacements.
            auto layer = std::make_unique<llvm::orc::RTDyldObjectLinkingLayer>(
                session, [](const llvm::MemoryBuffer& object) {
                  return std::make_unique<ObjectMemoryManager>(object);
                });
            layer->registerJITEventListener(*getGDBRegistrationListenerInstance());
            return layer;
          })
          .create();
  if (!jit) {
    llvm::consumeError(jit.takeError());
    throw CompilerException("Failed to create LLJIT", CL_DEV_ERROR_FAIL);
  }
  // Built-ins are defined in the main library, ahead of every generator:
  // they win over any name the process holds.
  BuiltinModuleManager* builtins = BuiltinModuleManager::GetInstance();
  llvm::Error error = builtins ? builtins->RegisterCPUBIFunctionsToLLJIT(jit->get())
                               : llvm::createStringError("the back end is not initialised");
  if (error) {
    llvm::logAllUnhandledErrors(std::move(error), llvm::errs(), "");
    throw CompilerException("Failed to add builtin symbols", CL_DEV_ERROR_FAIL);
  }
  // The "__kvlm_" entry points share their names across the tier libraries
  // (and not their conventions): the code takes them from its own tier's,
  // whichever other tier this process loaded first, through the handle it
  // was loaded with.
  if (void* vectorMath = GetCPUDetect() ? LoadedVectorMathHandle(GetBuiltinTierSuffix(*GetCPUDetect()))
                                        : nullptr)
    (*jit)->getMainJITDylib().addGenerator(std::make_unique<ProcessSymbolGenerator>(
        vectorMath, (*jit)->getDataLayout().getGlobalPrefix(),
        [](llvm::StringRef name) { return name.starts_with("__kvlm_"); }));
  return std::move(*jit);
}

std::unique_ptr<llvm::MemoryBuffer> CPUCompiler::SimpleCompile(llvm::Module* module,
                                                               ObjectCodeCache* cache) {
  std::unique_ptr<llvm::TargetMachine> machine(GetTargetMachine(module));
  llvm::orc::SimpleCompiler compiler(*machine, cache);
  auto object = compileChecked(compiler, *machine, GetCodeGenOptions(module), *module);
  if (!object) {
    llvm::logAllUnhandledErrors(object.takeError(), llvm::errs(), "");
    throw CompilerException("Failed to compile module using SimpleCompiler", CL_DEV_ERROR_FAIL);
  }
  return std::move(*object);
}

} // namespace Zemyx::OpenCL::DeviceBackend
