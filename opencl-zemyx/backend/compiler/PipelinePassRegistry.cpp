#include "compiler/PipelinePassRegistry.h"

#include "PipelinePassStandIns.h"
#include "Transforms/VPOCFGRestructuringPass.h"
#include "Transforms/VPOCFGSimplifyPass.h"
#include "Transforms/VPODirectiveCleanupPass.h"
#include "VecClone/VecClonePass.h"
#include "Zemyx_DebugPass.h"

using namespace llvm;

std::string PipelinePassRegistry::key(PipelineInsertionPoint Point, StringRef Name) {
  return std::to_string(static_cast<unsigned>(Point)) + ":" + Name.str();
}

template <typename FactoryT>
const PipelinePassRegistry::Entry<FactoryT> *
PipelinePassRegistry::find(const StringMap<Entry<FactoryT>> &Map, PipelineInsertionPoint Point,
                           StringRef Name) {
  auto It = Map.find(key(Point, Name));
  if (It == Map.end())
    It = Map.find(key(PipelineInsertionPoint::Anywhere, Name));
  return It == Map.end() ? nullptr : &It->second;
}

void PipelinePassRegistry::registerModulePass(StringRef Name, ModulePassFactory Factory,
                                              PipelineInsertionPoint Point, bool IsStandIn) {
  ModulePasses[key(Point, Name)] = {std::move(Factory), IsStandIn};
}

void PipelinePassRegistry::registerFunctionPass(StringRef Name, FunctionPassFactory Factory,
                                                PipelineInsertionPoint Point, bool IsStandIn) {
  FunctionPasses[key(Point, Name)] = {std::move(Factory), IsStandIn};
}

bool PipelinePassRegistry::addModulePass(ModulePassManager &MPM, PipelineInsertionPoint Point,
                                         StringRef Name, const PipelinePassArgs &Args) const {
  const auto *E = find(ModulePasses, Point, Name);
  if (!E)
    return false;
  E->Factory(MPM, Args);
  return true;
}

bool PipelinePassRegistry::addFunctionPass(FunctionPassManager &FPM,
                                           PipelineInsertionPoint Point, StringRef Name,
                                           const PipelinePassArgs &Args) const {
  const auto *E = find(FunctionPasses, Point, Name);
  if (!E)
    return false;
  E->Factory(FPM, Args);
  return true;
}

bool PipelinePassRegistry::isStandIn(PipelineInsertionPoint Point, StringRef Name) const {
  if (const auto *E = find(ModulePasses, Point, Name))
    return E->IsStandIn;
  if (const auto *E = find(FunctionPasses, Point, Name))
    return E->IsStandIn;
  return true;
}

PipelinePassRegistry PipelinePassRegistry::withStandIns() {
  PipelinePassRegistry Registry;
  const auto Anywhere = PipelineInsertionPoint::Anywhere;
#define MODULE_PIPELINE_STAND_IN(CLASS, NAME, OWNER)                                          \
  Registry.registerModulePass(                                                                \
      NAME, [](ModulePassManager &MPM, const PipelinePassArgs &) { MPM.addPass(CLASS##StandIn()); }, \
      Anywhere, /*IsStandIn=*/true);
#define FUNCTION_PIPELINE_STAND_IN(CLASS, NAME, OWNER)                                        \
  Registry.registerFunctionPass(                                                              \
      NAME, limitedFunctionPassFactory([](const PipelinePassArgs &) { return CLASS##StandIn(); }), \
      Anywhere, /*IsStandIn=*/true);
#define MODULE_ANALYSIS_PIPELINE_STAND_IN(CLASS, NAME, OWNER)                                 \
  Registry.registerModulePass(                                                                \
      NAME,                                                                                   \
      [](ModulePassManager &MPM, const PipelinePassArgs &) {                                  \
        MPM.addPass(RequireAnalysisPass<CLASS##StandIn, Module>());                           \
      },                                                                                      \
      Anywhere, /*IsStandIn=*/true);
#include "PipelinePassStandIns.def"
  return Registry;
}

const PipelinePassRegistry &PipelinePassRegistry::getDefault() {
  // The passes built so far register here, over their stand-ins: those of
  // the directive-model library by their registered names.
  static const PipelinePassRegistry Registry = [] {
    PipelinePassRegistry Built = withStandIns();
#define MODULE_PASS(NAME, CREATE_PASS)                                                        \
  Built.registerModulePass(NAME, [](ModulePassManager &MPM, const PipelinePassArgs &Args) {   \
    TargetMachine *TM = Args.TM;                                                              \
    MPM.addPass(CREATE_PASS);                                                                 \
  });
#define FUNCTION_PASS(NAME, CREATE_PASS)                                                      \
  Built.registerFunctionPass(NAME, limitedFunctionPassFactory([](const PipelinePassArgs &Args) { \
                               TargetMachine *TM = Args.TM;                                   \
                               (void)TM;                                                      \
                               return CREATE_PASS;                                            \
                             }));
#include "VPOPassRegistry.def"
    return Built;
  }();
  return Registry;
}
