//===- ZemyxCodeGenOptions.cpp - Our settings of one target machine -------===//

#include "ZemyxCodeGenOptions.h"

#include "VectorMathTiers.h"

#include "Vectorizer/VPOTargetQueries.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Target/TargetMachine.h"

#include <mutex>

using namespace llvm;

// Supplies code-generation settings per target machine. fromCommandLine gathers the flags below
// into one record, while a ZemyxCodeGenMachines::Scope puts its caller's record into a
// process-wide table and takes it out again when it dies. forMachine asks that table first and
// falls back on the flags. The queries that take a function then refine the record by that
// function's attribute or subtarget. One mutex guards the table.
static cl::opt<bool> OptSupportLibrary(
    "zemyx-libvhq-allowed", cl::init(false), cl::Hidden,
    cl::desc("Generated code may call the compiler support library"));
static cl::opt<bool> OptMathLibrary(
    "zemyx-libm-allowed", cl::init(false), cl::Hidden,
    cl::desc("Generated code may call the scalar math library's own entry points"));
// On by default, as is the GlobalFMA member's initialiser. Change the two together, or a
// default-constructed record and an unset flag disagree.
static cl::opt<bool> OptGlobalFMA("do-x86-global-fma", cl::init(true), cl::Hidden,
                               cl::desc("Run the global FMA optimisation"));
static cl::opt<unsigned> OptX87Precision(
    "x87-precision", cl::init(0), cl::Hidden,
    cl::desc("Precision of x87 arithmetic set at program entry (0, 32, 64 or 80)"));
static cl::opt<bool> OptOutlineDLLImportCalls(
    "x86-outline-dllimport-calls", cl::init(false), cl::Hidden,
    cl::desc("Outline calls of imported DLL functions"));
static cl::opt<bool> OptApproxFuncFPMath(
    "enable-approx-func-fp-math", cl::init(false), cl::Hidden,
    cl::desc("Math functions may be replaced by approximate forms"));
static cl::opt<bool> OptEnableKVLM(
    "zemyx-enable-kvlm", cl::init(true), cl::Hidden,
    cl::desc("Math calls may be bound to the vector-math library"));

// Leaves VectorMathTier empty, so vectorMathTier later picks a tier from the function's subtarget.
ZemyxCodeGenOptions ZemyxCodeGenOptions::fromCommandLine() {
  ZemyxCodeGenOptions Options;
  Options.AdvancedOptimization = vpo::VPOTargetQueries::getAdvancedOptsOption();
  Options.SupportLibraryAllowed = OptSupportLibrary;
  Options.MathLibraryAllowed = OptMathLibrary;
  Options.GlobalFMA = OptGlobalFMA;
  Options.X87Precision = OptX87Precision;
  Options.DLLImportOutlining = OptOutlineDLLImportCalls;
  Options.ApproxFuncFPMath = OptApproxFuncFPMath;
  Options.KVLMEnabled = OptEnableKVLM;
  return Options;
}

ZemyxCodeGenOptions ZemyxCodeGenOptions::forMachine(const TargetMachine *TM) {
  if (std::optional<ZemyxCodeGenOptions> Registered = ZemyxCodeGenMachines::lookup(TM))
    return std::move(*Registered);
  return fromCommandLine();
}

// Only the exact strings "true" and "false" override the record. A missing attribute or another
// value, such as "1", falls through to the AdvancedOptimization member.
bool ZemyxCodeGenOptions::advancedOptimization(const Function &F) const {
  Attribute Attr = F.getFnAttribute("advanced-optim");
  if (Attr.isStringAttribute()) {
    StringRef Value = Attr.getValueAsString();
    if (Value == "true")
      return true;
    if (Value == "false")
      return false;
  }
  return AdvancedOptimization;
}

// With no tier recorded, an x86 function with AVX2 but not AVX-512F gives "a3", hence convention
// 216 in vectorMathCallingConv. The empty result for other targets matches no tier and gives the C
// convention.
std::string ZemyxCodeGenOptions::vectorMathTier(const TargetMachine *TM,
                                                const Function &F) const {
  if (!VectorMathTier.empty())
    return VectorMathTier;
  if (!TM || !TM->getTargetTriple().isX86())
    return std::string();
  return getVectorMathTierForSubtarget(*TM->getSubtargetImpl(F)).str();
}

unsigned ZemyxCodeGenOptions::vectorMathCallingConv(const TargetMachine *TM,
                                                    const Function &F) const {
  return getVectorMathCallingConv(vectorMathTier(TM, F));
}

namespace {

struct MachineRecords {
  std::mutex Lock;
  DenseMap<const TargetMachine *, ZemyxCodeGenOptions> Records;
};

MachineRecords &machineRecords() {
  static MachineRecords Records;
  return Records;
}

} // namespace

ZemyxCodeGenMachines::Scope::Scope(const TargetMachine &TM, ZemyxCodeGenOptions Options)
    : m_TM(TM) {
  MachineRecords &R = machineRecords();
  std::lock_guard<std::mutex> Guard(R.Lock);
  // Assignment replaces a record already stored for this machine.
  R.Records[&TM] = std::move(Options);
}

ZemyxCodeGenMachines::Scope::~Scope() {
  MachineRecords &R = machineRecords();
  std::lock_guard<std::mutex> Guard(R.Lock);
  // The key is the machine's address, so a record left behind could be found by a later machine
  // allocated at the same place.
  R.Records.erase(&m_TM);
}

std::optional<ZemyxCodeGenOptions> ZemyxCodeGenMachines::lookup(const TargetMachine *TM) {
  if (!TM)
    return std::nullopt;
  MachineRecords &R = machineRecords();
  std::lock_guard<std::mutex> Guard(R.Lock);
  auto Found = R.Records.find(TM);
  if (Found == R.Records.end())
    return std::nullopt;
  // The copy is made while the lock is held; a reference into the DenseMap could dangle once
  // another thread adds or erases a machine.
  return Found->second;
}
