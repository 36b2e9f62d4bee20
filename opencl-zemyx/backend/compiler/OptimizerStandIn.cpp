/*
 * Copies the built-in definitions a kernel module calls out of the lazily loaded libraries, links
 * them in, applies the processor tier and runs LLVM's O2 or O0 pipeline over the result. Optimize
 * drives it: importFrom finds what is needed, extract copies that into a temporary module, and the
 * linker merges the copy into the kernel module. Optimize installs LogDiagnostics before the first
 * import, so messages from linking and from the passes reach the same log and set the same error
 * flag. The libraries outlive a build, so bodies are loaded into them but not taken out.
 */
#include "compiler/OptimizerStandIn.h"
#include "compiler/Optimizer.h"
#include "compiler/OptimizerLTO.h"

#include "CPUDetect.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/BuiltinTier.h"

#include <llvm/ADT/DenseSet.h>
#include <llvm/ADT/StringSet.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DiagnosticInfo.h>
#include <llvm/IR/DiagnosticPrinter.h>
#include <llvm/IR/GlobalAlias.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Linker/Linker.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Transforms/Utils/Cloning.h>
#include <llvm/Transforms/Utils/ValueMapper.h>

#include <vector>

using namespace llvm;

namespace {

/// Collects the global values a constant refers to.
void collectGlobals(const Constant* constant, SmallVectorImpl<const GlobalValue*>& out,
                    DenseSet<const Constant*>& seen) {
  // Constants can share operands, so the set keeps a shared subexpression from being walked twice.
  // A repeat visit reports nothing, so the caller has to act on a global the first time it
  // appears.
  if (!seen.insert(constant).second)
    return;
  // The walk stops at a global and does not enter its body or initialiser; importFrom queues the
  // global and scans it separately.
  if (auto* global = dyn_cast<GlobalValue>(constant)) {
    out.push_back(global);
    return;
  }
  for (const Use& operand : constant->operands())
    if (auto* inner = dyn_cast<Constant>(operand.get()))
      collectGlobals(inner, out, seen);
}

/// A new module holding copies of the `needed` definitions of `library` and
/// declarations of the `external` ones, with the library's module flags. Null
/// when a needed value is neither a function nor a variable.
std::unique_ptr<Module> extract(const Module& library, const DenseSet<const GlobalValue*>& needed,
                                const DenseSet<const GlobalValue*>& external) {
  auto part = std::make_unique<Module>("builtins", library.getContext());
  ValueToValueMapTy map;
  auto declare = [&](const GlobalValue* value, bool definition) -> bool {
    // A definition keeps its linkage, so an internal helper stays internal in the copy. A
    // declaration has to be external, because LLVM does not allow a declaration with local
    // linkage.
    const GlobalValue::LinkageTypes linkage =
        definition ? value->getLinkage() : GlobalValue::ExternalLinkage;
    GlobalValue* copy;
    if (auto* function = dyn_cast<Function>(value)) {
      Function* made = Function::Create(function->getFunctionType(), linkage,
                                        function->getAddressSpace(), function->getName(),
                                        part.get());
      made->copyAttributesFrom(function);
      copy = made;
    } else if (auto* variable = dyn_cast<GlobalVariable>(value)) {
      // The initialiser stays null here because it may refer to globals that have no copy yet; the
      // second loop fills it in.
      auto* made = new GlobalVariable(*part, variable->getValueType(), variable->isConstant(),
                                      linkage, nullptr, variable->getName(), nullptr,
                                      variable->getThreadLocalMode(),
                                      variable->getAddressSpace());
      made->copyAttributesFrom(variable);
      copy = made;
    } else {
      return false;
    }
    copy->setLinkage(linkage);
    if (!definition)
      copy->setVisibility(GlobalValue::DefaultVisibility);
    map[value] = copy;
    return true;
  };
  // Every copy has to exist before any body or initialiser is mapped. If f calls g and g calls f,
  // cloning either one needs the other in the map; a global missing from the map would be mapped
  // to itself and tie the copy to the library module.
  for (const GlobalValue* value : needed)
    if (!declare(value, true))
      return nullptr;
  for (const GlobalValue* value : external)
    if (!declare(value, false))
      return nullptr;

  for (const GlobalValue* value : needed) {
    if (auto* variable = dyn_cast<GlobalVariable>(value)) {
      if (variable->hasInitializer())
        cast<GlobalVariable>(map[value])->setInitializer(
            MapValue(variable->getInitializer(), map));
      continue;
    }
    auto* function = cast<Function>(value);
    auto* copy = cast<Function>(map[value]);
    auto argument = copy->arg_begin();
    // CloneFunctionInto expects each original argument to be in the map already, so they are
    // paired in order here.
    for (const Argument& original : function->args()) {
      argument->setName(original.getName());
      map[&original] = &*argument++;
    }
    // CloneFunctionInto fills this list with the cloned returns; the parameter is required, but
    // the result is not used here.
    SmallVector<ReturnInst*, 4> returns;
    CloneFunctionInto(copy, function, map, CloneFunctionChangeType::DifferentModule, returns);
  }
  // With the flags present in the copy, linking can merge them with the module's own or report a
  // conflict.
  if (NamedMDNode* flags = library.getModuleFlagsMetadata())
    for (MDNode* flag : flags->operands())
      part->getOrInsertModuleFlagsMetadata()->addOperand(MapMetadata(flag, map));
  return part;
}

/// Brings into `module` the definitions `library` has for what the module
/// declares, with everything they reach. The library is a lazily loaded
/// module kept for later builds: needed bodies are materialised in it and
/// copied, never moved. Imported definitions become internal. Returns the
/// number of definitions imported, or -1 when linking failed (the linker has
/// reported why).
int importFrom(Module& module, Module& library, StringSet<>& done, raw_ostream& log) {
  std::vector<const GlobalValue*> worklist;
  DenseSet<const GlobalValue*> needed;
  // Drops names the library lacks, mere declarations and values already queued. A lazily loaded
  // function whose body is not read yet does not count as a declaration, so it passes.
  auto want = [&](const GlobalValue* value) {
    if (value && !value->isDeclaration() && needed.insert(value).second)
      worklist.push_back(value);
  };
  // A name is imported once: what a link left undefined stays so.
  for (const GlobalValue& value : module.global_values())
    if (value.isDeclaration() && !value.getName().starts_with("llvm.") &&
        !done.contains(value.getName()))
      want(library.getNamedValue(value.getName()));
  if (worklist.empty())
    return 0;

  // Shared by all values of this call: a constant met again is skipped, since its globals were
  // queued or recorded as external the first time.
  DenseSet<const Constant*> seenConstants;
  SmallVector<const GlobalValue*, 16> reached;
  DenseSet<const GlobalValue*> external;
  while (!worklist.empty()) {
    // Loading a body changes the library's function, hence the cast. It has to happen before the
    // scan, as an unloaded function has no blocks to walk.
    GlobalValue* value = const_cast<GlobalValue*>(worklist.back());
    worklist.pop_back();
    reached.clear();
    if (auto* function = dyn_cast<Function>(value)) {
      if (Error error = function->materialize()) {
        log << "error: " << toString(std::move(error)) << "\n";
        return -1;
      }
      for (const BasicBlock& block : *function)
        for (const Instruction& instruction : block)
          for (const Use& operand : instruction.operands())
            if (auto* constant = dyn_cast<Constant>(operand.get()))
              collectGlobals(constant, reached, seenConstants);
      if (function->hasPersonalityFn())
        collectGlobals(function->getPersonalityFn(), reached, seenConstants);
    } else if (auto* variable = dyn_cast<GlobalVariable>(value)) {
      if (variable->hasInitializer())
        collectGlobals(variable->getInitializer(), reached, seenConstants);
    } else if (auto* alias = dyn_cast<GlobalAlias>(value)) {
      collectGlobals(alias->getAliasee(), reached, seenConstants);
    }
    // A global the library merely declares is recorded so that the copy can declare it too. Once
    // linked, that declaration can lead another library to supply the body on a later call.
    for (const GlobalValue* next : reached) {
      if (next->isDeclaration())
        external.insert(next);
      want(next);
    }
  }

  // Local values are left out: they are already internal and may be renamed in linking, so their
  // names would not find them again.
  std::vector<std::string> imported;
  for (const GlobalValue* value : needed)
    if (!value->hasLocalLinkage()) {
      imported.push_back(value->getName().str());
      done.insert(value->getName());
    }
  std::unique_ptr<Module> part = extract(library, needed, external);
  if (!part) {
    log << "error: a built-in library uses a global form the import does not copy\n";
    return -1;
  }
  // linkModules returns true on failure.
  if (Linker::linkModules(module, std::move(part), Linker::LinkOnlyNeeded))
    return -1;
  for (const std::string& name : imported)
    if (GlobalValue* value = module.getNamedValue(name))
      if (!value->isDeclaration()) {
        // Internal linkage lets the optimiser delete a built-in once its calls are inlined, and
        // keeps its name from clashing outside the module.
        value->setLinkage(GlobalValue::InternalLinkage);
        value->setDSOLocal(true);
      }
  return static_cast<int>(needed.size());
}

/// Routes the context's diagnostics into the build log while it lives and
/// remembers whether one was an error.
class LogDiagnostics {
public:
  // getDiagnosticHandler moves the handler out of the context, so it is kept here and given back
  // in the destructor.
  LogDiagnostics(LLVMContext& context, raw_ostream& log, bool& error)
      : m_context(context), m_saved(context.getDiagnosticHandler()) {
    m_context.setDiagnosticHandler(std::make_unique<Handler>(log, error));
  }
  ~LogDiagnostics() { m_context.setDiagnosticHandler(std::move(m_saved)); }

private:
  struct Handler : DiagnosticHandler {
    Handler(raw_ostream& log, bool& error) : m_log(log), m_error(error) {}
    bool handleDiagnostics(const DiagnosticInfo& info) override {
      const DiagnosticSeverity severity = info.getSeverity();
      if (severity == DS_Remark || severity == DS_Note)
        return true;
      // The flag is set and never cleared here, so an error stays recorded whatever follows.
      if (severity == DS_Error)
        m_error = true;
      m_log << (severity == DS_Error ? "error: " : "warning: ");
      DiagnosticPrinterRawOStream printer(m_log);
      info.print(printer);
      m_log << "\n";
      // Returning true marks the message as handled, so the context does not also print it by its
      // own default route.
      return true;
    }
    raw_ostream& m_log;
    bool& m_error;
  };

  LLVMContext& m_context;
  std::unique_ptr<DiagnosticHandler> m_saved;
};

} // namespace

namespace Zemyx::OpenCL::DeviceBackend {

// One counter per kind, shared by all optimisers in the process; atomic because builds may run on
// several threads.
std::atomic<unsigned> OptimizerStandIn::s_runCount[KindCount];

// Stores references, so the module, the library list and the configuration must outlive the
// optimiser.
OptimizerStandIn::OptimizerStandIn(Module& module, SmallVectorImpl<Module*>& builtinModules,
                                   const zemyx::OptimizerConfigStandIn& config)
    : m_module(module), m_builtinModules(builtinModules), m_config(config) {}

OptimizerStandIn::~OptimizerStandIn() = default;

void OptimizerStandIn::initOptimizerOptions() {
  Optimizer::initOptimizerOptions();
  OptimizerLTO::initPipelineOptions();
}

unsigned OptimizerStandIn::GetRunCount(Kind kind) { return s_runCount[kind].load(); }

void OptimizerStandIn::Optimize(raw_ostream& log) {
  s_runCount[GetKind()].fetch_add(1);
  LogDiagnostics diagnostics(m_module.getContext(), log, m_error);

  // The tier's bodies call shared ones and the other way round: import until
  // nothing more is needed.
  StringSet<> done;
  // Example with libraries A and B: the module calls a in A, a calls b in B, and b calls c in A.
  // The first round imports a and then b, the second c, and the third finds nothing and ends the
  // loop.
  for (bool progress = true; progress;) {
    progress = false;
    for (Module* library : m_builtinModules) {
      if (!library)
        continue;
      const int imported = importFrom(m_module, *library, done, log);
      if (imported < 0) {
        // Leaves without running any pass; imports made before the failure stay in the module.
        m_error = true;
        return;
      }
      progress |= imported > 0;
    }
  }
  // Runs after the last import, so the built-ins are all present, and before the passes can inline
  // them. Without a processor the step is skipped.
  if (m_config.m_CPU)
    ApplyBuiltinTier(m_module, GetBuiltinTierSuffix(*m_config.m_CPU));

  // Declared from loop to module so that they are destroyed in the reverse order: the outer
  // managers hold proxies to the inner ones, which therefore have to live longer.
  LoopAnalysisManager loops;
  FunctionAnalysisManager functions;
  CGSCCAnalysisManager cgscc;
  ModuleAnalysisManager modules;
  PassBuilder builder(m_config.m_TargetMachine);
  builder.registerModuleAnalyses(modules);
  builder.registerCGSCCAnalyses(cgscc);
  builder.registerFunctionAnalyses(functions);
  builder.registerLoopAnalyses(loops);
  builder.crossRegisterProxies(loops, functions, cgscc, modules);
  ModulePassManager pipeline =
      m_config.m_DisableOpt ? builder.buildO0DefaultPipeline(OptimizationLevel::O0)
                          : builder.buildPerModuleDefaultPipeline(OptimizationLevel::O2);
  pipeline.run(m_module, modules);
}

// Translates the class chosen by Optimizer::getCPUIdISA, so both follow the same decision; AVX2
// gives 5, and a class without a case gives 3.
unsigned VectorizerUtilsStandIn::getCPUIdISA(const Utils::CPUDetect* cpu) {
  switch (Optimizer::getCPUIdISA(cpu)) {
  case VFISAKind::AVX512:
    return 6;
  case VFISAKind::AVX2:
    return 5;
  case VFISAKind::AVX:
    return 4;
  default:
    return 3;
  }
}

} // namespace Zemyx::OpenCL::DeviceBackend
