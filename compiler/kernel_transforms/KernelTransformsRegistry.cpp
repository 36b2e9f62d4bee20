//===- KernelTransformsRegistry.cpp - Registering the kernel passes -------===//

#include "KernelTransformsRegistry.h"
#include "AddImplicitArgsPass.h"
#include "AddTLSGlobalsPass.h"
#include "BarrierInFunctionPass.h"
#include "BarrierPass.h"
#include "BuiltinImportPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "CollapseKernelStubsPass.h"
#include "DataPerBarrierPass.h"
#include "DataPerValuePass.h"
#include "DeduceMaxWGDimPass.h"
#include "DetectRecursionPass.h"
#include "ImplicitArgsAnalysis.h"
#include "KernelIndirectCallAnalysis.h"
#include "LinearIdResolverPass.h"
#include "LocalBufferAnalysis.h"
#include "LocalBuffersPass.h"
#include "PrepareKernelArgsPass.h"
#include "ReduceCrossBarrierValuesPass.h"
#include "RemoveDuplicatedBarrierPass.h"
#include "ResolveVarTIDCallPass.h"
#include "ResolveWICallPass.h"
#include "SYCLEqualizerPass.h"
#include "SYCLKernelAnalysisPass.h"
#include "SYCLKernelWGLoopCreatorPass.h"
#include "SplitBBonBarrierPass.h"
#include "WIRelatedValuePass.h"

#include "llvm/Analysis/CGSCCPassManager.h"
#include "llvm/Analysis/LoopAnalysisManager.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

void llvm::registerKernelTransforms(PassBuilder &PB,
                                    const KernelTransformsOptions &Options) {
  PB.registerAnalysisRegistrationCallback(
      [Options](ModuleAnalysisManager &MAM) {
#define MODULE_ANALYSIS(NAME, CREATE_PASS)                                     \
  MAM.registerPass([&] { return CREATE_PASS; });
#include "KernelTransformsPassRegistry.def"
      });

  PB.registerPipelineParsingCallback(
      [Options](StringRef Name, ModulePassManager &MPM,
                ArrayRef<PassBuilder::PipelineElement>) {
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  if (Name == NAME) {                                                          \
    MPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#define MODULE_ANALYSIS(NAME, CREATE_PASS)                                     \
  if (Name == "require<" NAME ">") {                                           \
    MPM.addPass(                                                               \
        RequireAnalysisPass<std::remove_reference_t<decltype(CREATE_PASS)>,    \
                            Module>());                                        \
    return true;                                                               \
  }                                                                            \
  if (Name == "invalidate<" NAME ">") {                                        \
    MPM.addPass(InvalidateAnalysisPass<                                        \
                std::remove_reference_t<decltype(CREATE_PASS)>>());            \
    return true;                                                               \
  }
#include "KernelTransformsPassRegistry.def"
        return false;
      });
}

Error llvm::runKernelPassPipeline(Module &M, StringRef Pipeline,
                                  const KernelTransformsOptions &Options,
                                  TargetMachine *TM, bool DebugPassManager) {
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassInstrumentationCallbacks PIC;
  StandardInstrumentations SI(M.getContext(), DebugPassManager);
  SI.registerCallbacks(PIC, &MAM);

  PassBuilder PB(TM, PipelineTuningOptions(), std::nullopt, &PIC);
  registerKernelTransforms(PB, Options);
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);

  ModulePassManager MPM;
  if (Error error = PB.parsePassPipeline(MPM, Pipeline))
    return error;
  MPM.run(M, MAM);
  return Error::success();
}
