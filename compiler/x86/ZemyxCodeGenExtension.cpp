//===- ZemyxCodeGenExtension.cpp - Our passes in the X86 code generator ---===//

#include "ZemyxCodeGenExtension.h"

#include "FoldLoadsToGather.h"
#include "UnknownIntrinsicCallCheck.h"
#include "X86CFMA.h"
#include "X86Gather2LoadPermute.h"
#include "X86GenerateLEAs.h"
#include "X86GlobalFMA.h"
#include "X86LowerMatrixIntrinsics.h"
#include "X86MIPeepholeOpt.h"
#include "X86MaskedRunSpecialization.h"
#include "X86NameBridgePrinter.h"
#include "X86PRAExpandPseudo.h"
#include "X86PreISelIntrinsicLowering.h"
#include "Zemyx_IVSplit.h"
#include "Zemyx_X86InstCombine.h"
#include "codegen/ExpandComplex.h"
#include "codegen/ZemyxCodeGenOptions.h"
#include "mathlib/FPBuiltinFnSelection.h"
#include "mathlib/MapIntrinToUvk.h"
#include "mathlib/UnloweredMathCallCheck.h"
#include "mathlib/Zemyx_X86TransformToLibmSinCosCall.h"

#include "llvm/CodeGen/TargetPassConfig.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Target/RegisterTargetPassConfigCallback.h"
#include "llvm/Target/TargetMachine.h"

#include <mutex>

using namespace llvm;

// Inserts extra passes into the X86 code-generation pipeline, driven by the rows of
// CodeGenInsertionPoints.def. Installation registers the passes and one process-wide callback;
// when a TargetPassConfig is set up, the callback picks the options for its machine and asks
// planZemyxCodeGenInsertions which rows apply. The plan holds registered names, which the callback
// turns back into pass IDs through the global PassRegistry. Registration therefore has to come
// before planning, or the lookups find nothing.
static cl::opt<bool>
    DisableUvkTrans("disable-uvk-trans", cl::init(false), cl::Hidden,
                    cl::desc("Disable mapping vectorized math intrinsic calls to kvlm/libm."));

namespace {

enum class InsertionPoint {
#define INSERTION_POINT(POINT, ANCHOR, INITIALIZE) POINT,
#include "CodeGenInsertionPoints.def"
};

StringRef anchorOf(InsertionPoint Point) {
  switch (Point) {
#define INSERTION_POINT(POINT, ANCHOR, INITIALIZE)                             \
  case InsertionPoint::POINT:                                                  \
    return ANCHOR;
#include "CodeGenInsertionPoints.def"
  }
  return StringRef();
}

/// The condition of a row for one machine.
struct RowContext {
  // The numeric value of the machine's CodeGenOptLevel, from 0 for None to 3 for Aggressive, so
  // that a condition can compare it with plain integers.
  unsigned Level;
  const ZemyxCodeGenOptions &Options;
};

struct PassRow {
  InsertionPoint Point;
  StringLiteral Name;
  bool (*Condition)(const RowContext &);
};

// Each CONDITION is wrapped in a lambda that captures nothing, which is what lets it convert to
// the plain function pointer in PassRow. `Level` and `Options` are the names a condition can use.
// The order of the rows is the order of the plan.
const PassRow PassRows[] = {
#define CODEGEN_PASS(POINT, NAME, INITIALIZE, CONDITION)                       \
  {InsertionPoint::POINT, NAME, [](const RowContext &Context) {               \
     [[maybe_unused]] const unsigned Level = Context.Level;                    \
     [[maybe_unused]] const ZemyxCodeGenOptions &Options = Context.Options;    \
     return static_cast<bool>(CONDITION);                                      \
   }},
#include "CodeGenInsertionPoints.def"
};

/// The initializer of an anchor that the X86 target registers when it is
/// initialised (its own initializers are not exported).
void registeredByTheTarget(PassRegistry &) {}

// The ID is the address that identifies a pass class to the legacy pass manager; null means that
// no pass is registered under this name.
const void *passID(PassRegistry &Registry, StringRef Name) {
  const PassInfo *Info = Registry.getPassInfo(Name);
  return Info ? Info->getTypeInfo() : nullptr;
}

} // namespace

void llvm::initializeZemyxCodeGenPasses(PassRegistry &Registry) {
#define INSERTION_POINT(POINT, ANCHOR, INITIALIZE) INITIALIZE(Registry);
#define CODEGEN_PASS(POINT, NAME, INITIALIZE, CONDITION) INITIALIZE(Registry);
#include "CodeGenInsertionPoints.def"
  initializeX86NameBridgePrinterPass(Registry);
}

std::vector<CodeGenInsertion>
llvm::planZemyxCodeGenInsertions(const TargetMachine &TM, const ZemyxCodeGenOptions &Options,
                                 std::vector<std::string> *Missing) {
  PassRegistry &Registry = *PassRegistry::getPassRegistry();
  const RowContext Context{static_cast<unsigned>(TM.getOptLevel()), Options};
  std::vector<CodeGenInsertion> Insertions;
  for (const PassRow &Row : PassRows) {
    if (!Row.Condition(Context))
      continue;
    const StringRef Anchor = anchorOf(Row.Point);
    // Both names must resolve, because the callback looks them up again and hands the IDs to
    // insertPass unchecked. When neither is registered, the pass is the one reported, not the
    // anchor.
    if (!passID(Registry, Row.Name) || !passID(Registry, Anchor)) {
      if (Missing)
        Missing->push_back((!passID(Registry, Row.Name) ? Row.Name : Anchor).str());
      continue;
    }
    Insertions.push_back({Row.Name.str(), Anchor.str()});
  }
  return Insertions;
}

void llvm::installZemyxCodeGenExtension(CodeGenMachines Machines) {
  static std::once_flag Once;
  // A concurrent caller waits here until the first call has finished, so every caller returns with
  // the passes and the callback in place.
  std::call_once(Once, [Machines] {
    initializeZemyxCodeGenPasses(*PassRegistry::getPassRegistry());
    // Static because the destructor of this object unregisters the callback; a local one would be
    // gone as soon as the lambda returned.
    static RegisterTargetPassConfigCallback Callback(
        [Machines](TargetMachine &TM, PassManagerBase &, TargetPassConfig *PassConfig) {
          if (!PassConfig || !TM.getTargetTriple().isX86())
            return;
          // The options registered for this very machine win. Without them the machine is skipped,
          // unless all machines were asked for, in which case the command line supplies the
          // options.
          std::optional<ZemyxCodeGenOptions> Options = ZemyxCodeGenMachines::lookup(&TM);
          if (!Options && Machines != CodeGenMachines::All)
            return;
          if (!Options)
            Options = ZemyxCodeGenOptions::fromCommandLine();
          PassRegistry &Registry = *PassRegistry::getPassRegistry();
          for (const CodeGenInsertion &Insertion : planZemyxCodeGenInsertions(TM, *Options))
            PassConfig->insertPass(passID(Registry, Insertion.Anchor),
                                   IdentifyingPassPtr(passID(Registry, Insertion.Pass)));
        });
  });
}
