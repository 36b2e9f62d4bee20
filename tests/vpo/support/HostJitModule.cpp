//===- HostJitModule.cpp - IR text compiled for the host in a JIT ---------===//

#include "HostJitModule.h"

#include "VPORegistry.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/ExecutionEngine/Orc/ThreadSafeModule.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/TargetParser/Host.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetMachine.h"

using namespace llvm;

namespace vpo_test {

HostJitModule compileForHost(StringRef IR, StringRef Pipeline, ArrayRef<HostSymbol> HostSymbols,
                             function_ref<void(const Module &)> Inspect,
                             ArrayRef<VecDesc> VectorFunctions, StringRef PlanFeatures) {
  HostJitModule C;
  InitializeNativeTarget();
  InitializeNativeTargetAsmPrinter();
  auto Context = std::make_unique<LLVMContext>();
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(IR, Err, *Context);
  if (!M) {
    C.Error = Err.getMessage().str();
    return C;
  }
  Expected<orc::JITTargetMachineBuilder> JTMB = orc::JITTargetMachineBuilder::detectHost();
  if (!JTMB) {
    C.Error = toString(JTMB.takeError());
    return C;
  }
  Expected<std::unique_ptr<TargetMachine>> TM = JTMB->createTargetMachine();
  if (!TM) {
    C.Error = toString(TM.takeError());
    return C;
  }
  M->setTargetTriple((*TM)->getTargetTriple());
  M->setDataLayout((*TM)->createDataLayout());
  const std::string HostCPU = (*TM)->getTargetCPU().str();
  const std::string HostFeatures = (*TM)->getTargetFeatureString().str();
  // The fixtures' expectations (widths, unroll factors, which remainders a
  // loop gets) are those of the 256-bit tier: a host of that tier or a richer
  // one plans and runs them as the generic processor of that tier, so that
  // what the tests see does not change with the machine they run on. Plans
  // for a richer tier still run with the host's own features below.
  const bool Tier3 = sys::getHostCPUFeatures().lookup("avx2");
  const std::string PlanCPU = Tier3 ? "x86-64-v3" : HostCPU;
  const std::string PlanBase = Tier3 ? "" : HostFeatures;
  for (Function &F : *M)
    if (!F.isDeclaration()) {
      F.addFnAttr("target-cpu", PlanCPU);
      // Present even when empty: a function without the attribute takes
      // the target machine's features, the host's.
      if (PlanFeatures.empty()) {
        F.addFnAttr("target-features", PlanBase);
      } else {
        F.addFnAttr("target-features",
                    PlanBase.empty() ? PlanFeatures.str() : PlanBase + "," + PlanFeatures.str());
        F.addFnAttr("prefer-vector-width", "512");
      }
    }
  {
    // The analysis managers hold results about the module: they end before
    // the module moves into the JIT.
    PassBuilder PB(TM->get());
    registerVPOPasses(PB, TM->get());
    LoopAnalysisManager LAM;
    FunctionAnalysisManager FAM;
    CGSCCAnalysisManager CGAM;
    ModuleAnalysisManager MAM;
    // Registered first, so that it is the one the pipeline reads.
    TargetLibraryInfoImpl TLII(M->getTargetTriple());
    if (!VectorFunctions.empty()) {
      TLII.addVectorizableFunctions(VectorFunctions);
      FAM.registerPass([&] { return TargetLibraryAnalysis(TLII); });
    }
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    ModulePassManager MPM;
    if (Error E = PB.parsePassPipeline(MPM, Pipeline)) {
      C.Error = toString(std::move(E));
      return C;
    }
    MPM.run(*M, MAM);
  }
  if (!PlanFeatures.empty())
    for (Function &F : *M)
      if (!F.isDeclaration()) {
        F.addFnAttr("target-cpu", HostCPU);
        F.addFnAttr("target-features", HostFeatures);
        F.removeFnAttr("prefer-vector-width");
      }
  std::string Invalid;
  raw_string_ostream OS(Invalid);
  if (verifyModule(*M, &OS)) {
    C.Error = "invalid vector code: " + Invalid;
    return C;
  }
  for (Function &F : *M)
    if (any_of(instructions(F), [](const Instruction &I) { return I.getType()->isVectorTy(); }))
      C.Vectorised.push_back(F.getName().str());
  if (Inspect)
    Inspect(*M);
  Expected<std::unique_ptr<orc::LLJIT>> Jit =
      orc::LLJITBuilder().setJITTargetMachineBuilder(std::move(*JTMB)).create();
  if (!Jit) {
    C.Error = toString(Jit.takeError());
    return C;
  }
  if (!HostSymbols.empty()) {
    orc::SymbolMap Symbols;
    for (const HostSymbol &S : HostSymbols)
      Symbols[(*Jit)->mangleAndIntern(S.Name)] = {S.Address, JITSymbolFlags::Exported};
    if (Error E = (*Jit)->getMainJITDylib().define(orc::absoluteSymbols(std::move(Symbols)))) {
      C.Error = toString(std::move(E));
      return C;
    }
  }
  if (Error E = (*Jit)->addIRModule(orc::ThreadSafeModule(std::move(M), std::move(Context)))) {
    C.Error = toString(std::move(E));
    return C;
  }
  C.Jit = std::move(*Jit);
  return C;
}

} // namespace vpo_test
