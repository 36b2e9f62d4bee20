// Inline report tuples of a module: the module parsed from the input's
// text, then the report set up (reports that came with it kept where they
// still describe the calls), the inliner run and the report printed. Any
// shape of report metadata ends in a printed report, never in a crash.
#include "IPORegistry.h"
#include "inline_report/InlineReport.h"
#include "inline_report/InlineReportBuilder.h"

#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace llvm;

namespace {

void setLevel(unsigned Level) {
  static_cast<cl::opt<unsigned> *>(cl::getRegisteredOptions()["inline-report"])->setValue(Level);
  resetInlineReport();
  resetMDInlineReport();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  LLVMContext context;
  SMDiagnostic error;
  // The IR lexer reads up to a terminating zero.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<Module> module = parseAssemblyString(text, error, context);
  if (!module || verifyModule(*module))
    return 0;

  // Kept reports with every print detail; half the inputs compact always.
  unsigned level = 0x1FFD9;
  if (size % 2)
    level |= 0x20000;
  setLevel(level);
  {
    LoopAnalysisManager loops;
    FunctionAnalysisManager functions;
    CGSCCAnalysisManager sccs;
    ModuleAnalysisManager modules;
    PassBuilder builder;
    registerIPOPasses(builder, nullptr);
    builder.registerModuleAnalyses(modules);
    builder.registerCGSCCAnalyses(sccs);
    builder.registerFunctionAnalyses(functions);
    builder.registerLoopAnalyses(loops);
    builder.crossRegisterProxies(loops, functions, sccs, modules);
    ModulePassManager passes;
    if (Error failure = builder.parsePassPipeline(
            passes, "inlinereportsetup,inliner-wrapper,globaldce,inlinereportemitter"))
      __builtin_trap();
    passes.run(*module, modules);
  }
  if (verifyModule(*module))
    __builtin_trap();
  module.reset();
  setLevel(0);
  return 0;
}
