//===- DTransRegistry.cpp - Registering the data-layout passes ------------===//

#include "DTransRegistry.h"

#include "DTransCommon.h"
#include "DTransFieldModRefAnalysis.h"
#include "DTransForceInlineOP.h"
#include "DTransImmutableAnalysis.h"
#include "DTransSafetyAnalyzer.h"
#include "DTransTypesPrinter.h"
#include "PtrTypeAnalyzerPrinter.h"

#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/StandardInstrumentations.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// The options shared by the data-layout passes live here, so that every
// client that registers the passes also has them. Two have readers:
// "dtrans-usecrulecompat" (the call rules of the safety analysis) and
// "dtrans-outofboundsok" (the language rule on array subscripts, read through
// its getter by the safety data model and the safety analysis). The others
// are the settings of transforms this compiler does not run, kept so that
// option strings naming them still parse.
cl::opt<bool> dtrans::DTransUseCRuleCompat("dtrans-usecrulecompat", cl::init(false), cl::Hidden);

static cl::opt<bool> DTransOutOfBoundsOK("dtrans-outofboundsok", cl::init(true),
                                         cl::ReallyHidden);

bool llvm::getLangRuleOutOfBoundsOK() { return DTransOutOfBoundsOK; }

cl::opt<bool> dtrans::DTransOPAllowTypedPointers(
    "dtransop-allow-typed-pointers", cl::init(false), cl::Hidden,
    cl::desc("Use the DTrans opaque pointers passes even when the IR is using typed pointers"));

cl::opt<bool> dtrans::DTransMergePaddedStructs("dtrans-merge-padded-structs", cl::init(true),
                                               cl::Hidden);

cl::opt<unsigned> dtrans::DTransMemLayoutLevel("dtrans-mem-layout-level", cl::init(2), cl::Hidden);

cl::opt<bool> dtrans::EnableDTransSOAToAOSPrepare("enable-dtrans-soatoaos-prepare",
                                                  cl::init(true), cl::Hidden,
                                                  cl::desc("Enable DTrans SOAToAOSPrepare"));

cl::opt<bool> dtrans::EnableDTransSOAToAOS("enable-dtrans-soatoaos", cl::init(true), cl::Hidden,
                                           cl::desc("Enable DTrans SOAToAOS"));

cl::opt<bool> dtrans::EnableDTransTranspose("enable-dtrans-transpose", cl::init(true), cl::Hidden,
                                            cl::desc("Enable DTrans Transpose"));

cl::opt<bool> dtrans::EnableDTransDeleteField("enable-dtrans-deletefield", cl::init(true),
                                              cl::Hidden,
                                              cl::desc("Enable DTrans delete field"));

cl::opt<bool> dtrans::EnableDTransReuseField("enable-dtrans-reusefield", cl::init(true),
                                             cl::Hidden, cl::desc("Enable DTrans reuse field"));

void llvm::registerDTransPasses(PassBuilder &PB) {
  if (PassInstrumentationCallbacks *PIC = PB.getPassInstrumentationCallbacks()) {
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#include "DTransPassRegistry.def"
#define MODULE_ANALYSIS(NAME, CREATE_PASS)                                     \
  PIC->addClassToPassName(decltype(CREATE_PASS)::name(), NAME);
#include "DTransPassRegistry.def"
  }
  PB.registerAnalysisRegistrationCallback([](ModuleAnalysisManager &MAM) {
#define MODULE_ANALYSIS(NAME, CREATE_PASS)                                     \
  MAM.registerPass([] { return CREATE_PASS; });
#include "DTransPassRegistry.def"
  });
  PB.registerPipelineParsingCallback(
      [](StringRef Name, ModulePassManager &MPM, ArrayRef<PassBuilder::PipelineElement>) {
#define MODULE_PASS(NAME, CREATE_PASS)                                         \
  if (Name == NAME) {                                                          \
    MPM.addPass(CREATE_PASS);                                                  \
    return true;                                                               \
  }
#define MODULE_ANALYSIS(NAME, CREATE_PASS)                                     \
  if (parseAnalysisUtilityPasses<decltype(CREATE_PASS)>(NAME, Name, MPM))      \
    return true;
#include "DTransPassRegistry.def"
        return false;
      });
}
