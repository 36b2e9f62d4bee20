//===- BuiltinLibInfoAnalysis.cpp - Built-in library modules for the passes ===//

#include "BuiltinLibInfoAnalysis.h"
#include "OptimizationDiagInfo.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

static cl::list<std::string>
    BuiltinLibs("sycl-kernel-builtin-lib", cl::CommaSeparated, cl::Hidden,
                cl::value_desc("filename1,filename2"),
                cl::desc("Builtin declarations (bitcode) libraries"));

AnalysisKey BuiltinLibInfoAnalysis::Key;

BuiltinLibInfo BuiltinLibInfoAnalysis::run(Module &M, ModuleAnalysisManager &) {
  BuiltinLibInfo info(m_builtinModules);
  SmallVector<StringRef, 4> files(BuiltinLibs.begin(), BuiltinLibs.end());
  // A load error does not stop the analysis: each one is reported through the context of M and the
  // result is still returned.
  info.loadBuiltinModules(M, files);
  for (const std::string &error : info.getLoadErrors())
    M.getContext().diagnose(OptimizationErrorDiagInfo(error));
  return info;
}

// The result survives a pass that returns PreservedAnalyses::none(), as the coercion passes do
// after a change. BuiltinLICMPass depends on that, since it looks in the cache and cannot have the
// libraries loaded again.
bool BuiltinLibInfo::invalidate(Module &, const PreservedAnalyses &PA,
                                ModuleAnalysisManager::Invalidator &) {
  // Abandoned is the only state that is not preserved "when stateless".
  return !PA.getChecker<BuiltinLibInfoAnalysis>().preservedWhenStateless();
}

PreservedAnalyses BuiltinLibInfoAnalysisPrinter::run(Module &M,
                                                     ModuleAnalysisManager &MAM) {
  BuiltinLibInfo &info = MAM.getResult<BuiltinLibInfoAnalysis>(M);
  m_os << "Built-in modules of " << M.getModuleIdentifier() << ":\n";
  for (Module *builtins : info.getBuiltinModules()) {
    unsigned functions = 0;
    // In a lazily loaded module a function whose body has not been read yet is not a declaration
    // to LLVM, so it counts as a definition here without being materialised.
    for (Function &F : *builtins)
      functions += !F.isDeclaration();
    m_os << "  " << builtins->getModuleIdentifier() << ": " << functions
         << " definitions\n";
  }
  return PreservedAnalyses::all();
}
