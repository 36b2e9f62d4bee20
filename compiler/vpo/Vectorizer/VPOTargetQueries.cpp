//===- VPOTargetQueries.cpp - Target questions LLVM's TTI cannot answer ---===//

#include "Vectorizer/VPOTargetQueries.h"

#include "OptVLS/OptVLS.h"
#include "Utils/VFABIDemangle.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/Support/InstructionCost.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/MCSubtargetInfo.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Target/TargetMachine.h"

#include <optional>

namespace llvm {
namespace vpo {

// Turns a function's x86 features into the answers the vectoriser needs. X86Features gathers the
// flags, from a target machine's subtarget when there is one and otherwise from the function's
// attributes, and the VPOTargetQueries constructor copies them into its fields. The non-static
// queries then read those fields, the function's attributes and the TTI, so a feature change after
// construction goes unseen. The static functions take what they need as arguments: they rank
// instruction-set classes, price gathers and scatters, and map library functions to intrinsics.
static cl::opt<bool> EnableAdvancedOpts(
    "enable-zemyx-advanced-opts", cl::init(false), cl::Hidden,
    cl::desc("Enable the advanced code-generation optimisations"));

static cl::opt<bool> UseStrictTargetISAForVariant(
    "tti-use-strict-target-isa-for-variant", cl::init(false), cl::Hidden,
    cl::desc("Use strict matching between vector variants and target ISA i.e. do not "
             "allow subsets for higher ISAs."));

namespace {

/// The x86 features the queries read.
struct X86Features {
  // Both builders keep one invariant: VLX and CDI are true only together with AVX512. A
  // default-constructed record, all false, stands for targets other than x86.
  bool AVX512 = false;
  bool VLX = false;
  bool CDI = false;
  bool AVX2 = false;
  bool AVX = false;
  bool SSE42 = false;

  static X86Features fromSubtarget(const MCSubtargetInfo &STI) {
    X86Features R;
    R.AVX512 = STI.checkFeatures("+avx512f");
    R.VLX = R.AVX512 && STI.checkFeatures("+avx512vl");
    R.CDI = R.AVX512 && STI.checkFeatures("+avx512cd");
    R.AVX2 = STI.checkFeatures("+avx2");
    R.AVX = STI.checkFeatures("+avx");
    R.SSE42 = STI.checkFeatures("+sse4.2");
    return R;
  }

  /// Without the x86 target: the generic processors and the feature
  /// string, later entries winning.
  static X86Features fromAttributes(StringRef CPU, StringRef Features) {
    X86Features R;
    // Only these exact names raise the level; every other processor name starts at level 1 and
    // relies on the feature string. For example, "x86-64-v3" gives level 3, which sets SSE42, AVX
    // and AVX2 and leaves the three AVX-512 flags off.
    unsigned Level = CPU == "x86-64-v4" ? 4 : CPU == "x86-64-v3" ? 3 : CPU == "x86-64-v2" ? 2 : 1;
    R.SSE42 = Level >= 2;
    R.AVX = R.AVX2 = Level >= 3;
    R.AVX512 = R.VLX = R.CDI = Level >= 4;
    SmallVector<StringRef, 16> Parts;
    Features.split(Parts, ',', -1, false);
    for (StringRef P : Parts) {
      // An entry needs a sign and a name; one without a sign, or with nothing after it, is
      // skipped.
      if (P.size() < 2 || (P[0] != '+' && P[0] != '-'))
        continue;
      bool On = P[0] == '+';
      StringRef Name = P.drop_front();
      // Each entry changes its own flag and no other, so nothing is implied here: "+avx512f"
      // leaves AVX2 as it was.
      if (Name == "avx512f")
        R.AVX512 = On;
      else if (Name == "avx512vl")
        R.VLX = On;
      else if (Name == "avx512cd")
        R.CDI = On;
      else if (Name == "avx2")
        R.AVX2 = On;
      else if (Name == "avx")
        R.AVX = On;
      else if (Name == "sse4.2")
        R.SSE42 = On;
    }
    // This runs after the loop because a later entry can still switch avx512f off. With
    // "x86-64-v4" and "-avx512f", VLX and CDI start true and are cleared here, while AVX2 stays
    // true, so the class becomes AVX2.
    R.VLX = R.VLX && R.AVX512;
    R.CDI = R.CDI && R.AVX512;
    return R;
  }

  // F must belong to a module, since the path without a target machine reads the module's triple
  // unchecked. Both callers test isX86Function first. A null TM, a machine for another
  // architecture or a null subtarget all fall through to the attribute path.
  static X86Features forFunction(const Function &F, const TargetMachine *TM) {
    if (TM && TM->getTargetTriple().isX86())
      if (const TargetSubtargetInfo *ST = TM->getSubtargetImpl(F))
        return fromSubtarget(*ST);
    // The answer is made of the triple, the processor and the features
    // alone, and making it builds a subtarget from the processor tables.
    // The driver, the planner and its cost models ask for every loop of
    // every clone, and every vectorised call for every candidate factor;
    // the functions of one build nearly always share the three. One answer
    // per thread (builds run on several), keyed by what it is made of.
    struct LastAnswer {
      // The key is held as owned strings because the record lives as long as the thread and can
      // outlast the LLVM context that owns the attribute text.
      std::string Triple, CPU, Features;
      X86Features Answer;
      // Keeps the freshly constructed record from being taken for an answer before the first
      // store.
      bool Valid = false;
    };
    thread_local LastAnswer Last;
    StringRef CPU = F.getFnAttribute("target-cpu").getValueAsString();
    StringRef Features = F.getFnAttribute("target-features").getValueAsString();
    const Triple &TT = F.getParent()->getTargetTriple();
    if (Last.Valid && Last.Triple == TT.str() && Last.CPU == CPU && Last.Features == Features)
      return Last.Answer;
    std::optional<X86Features> Answer;
    std::string Error;
    // The lookup fails when no matching target is registered in this process. The error text is
    // dropped, because fromAttributes then supplies the answer.
    if (const Target *T = TargetRegistry::lookupTarget(TT, Error)) {
      // createMCSubtargetInfo returns an object the caller owns; only the flags are kept and the
      // subtarget is freed at the end of this block.
      std::unique_ptr<MCSubtargetInfo> STI(T->createMCSubtargetInfo(TT, CPU, Features));
      if (STI)
        Answer = fromSubtarget(*STI);
    }
    if (!Answer)
      Answer = fromAttributes(CPU, Features);
    // There is a single slot, so functions that alternate between two feature sets rebuild the
    // answer on every switch.
    Last.Triple = TT.str();
    Last.CPU = CPU.str();
    Last.Features = Features.str();
    Last.Answer = *Answer;
    Last.Valid = true;
    return *Answer;
  }

  // Tests run from widest to narrowest, so the first hit is the widest class. SSE is the floor and
  // is returned even when SSE42 is false.
  VFISAKind getISAClass() const {
    return AVX512 ? VFISAKind::AVX512 : AVX2 ? VFISAKind::AVX2 : AVX ? VFISAKind::AVX
                                                                     : VFISAKind::SSE;
  }
};

bool isX86Function(const Function &F) {
  return F.getParent() && F.getParent()->getTargetTriple().isX86();
}

} // namespace

VPOTargetQueries::VPOTargetQueries(const Function &F, const TargetTransformInfo &TTI,
                                   const TargetLibraryInfo *TLI, const TargetMachine *TM)
    : F(F), TTI(TTI), TLI(TLI), X86(isX86Function(F)) {
  X86Features Features = X86 ? X86Features::forFunction(F, TM) : X86Features();
  AVX512 = Features.AVX512;
  VLX = Features.VLX;
  CDI = Features.CDI;
  AVX2 = Features.AVX2;
  AVX = Features.AVX;
  SSE42 = Features.SSE42;
  // The override replaces the class alone. The feature flags still describe the function, so
  // hasVLX and the math library's set name do not follow it.
  if (std::optional<VFISAKind> Override = CompilationUtils::getVectorVariantISAOverride())
    ISAClass = *Override;
  else
    ISAClass = Features.getISAClass();
}

VPOTargetQueries::~VPOTargetQueries() = default;

bool VPOTargetQueries::getAdvancedOptsOption() { return EnableAdvancedOpts; }

bool VPOTargetQueries::isVPlanVLSProfitable() const {
  return !X86 || !AVX512 || !isAdvancedOptEnabled(0);
}

bool VPOTargetQueries::isAggressiveVLSProfitable() const { return X86; }

bool VPOTargetQueries::isTargetSpecificShuffleMask(ArrayRef<uint32_t> Mask) const {
  return X86 && OptVLS::OVLSCostModel::isInterleaveMask(Mask);
}

bool VPOTargetQueries::isAdvancedOptEnabled(unsigned Level) const {
  if (Level > 4)
    return false;
  // The option is only the default: a "true" or "false" attribute wins over it in either
  // direction, and any other value leaves it in force. Levels 0 to 3 give the same answer.
  bool Enabled = EnableAdvancedOpts;
  Attribute Attr = F.getFnAttribute("advanced-optim");
  if (Attr.isStringAttribute()) {
    StringRef Value = Attr.getValueAsString();
    if (Value == "true")
      Enabled = true;
    else if (Value == "false")
      Enabled = false;
  }
  return Enabled && (Level < 4 || AVX512);
}

bool VPOTargetQueries::hasVLX() const { return VLX; }

bool VPOTargetQueries::hasCDI() const { return CDI; }

std::optional<StringRef> VPOTargetQueries::getISASetForUVKFunctions() const {
  if (!X86)
    return std::nullopt;
  // In LLVM 22 AVX-512F always brings the 512-bit registers: its "evex512"
  // feature no longer gates them (x86-64-v4 does not even set it).
  if (AVX512) {
    // With AVX-512 present, the width the TTI reports picks the set: 512 bits gives "mainavx512",
    // 256 bits gives "mainavx512zmmlow".
    const uint64_t Bits =
        TTI.getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue();
    return StringRef(Bits >= 257 ? "mainavx512" : "mainavx512zmmlow");
  }
  if (AVX2)
    return StringRef("avx2");
  if (AVX)
    return StringRef("avx");
  if (SSE42)
    return StringRef("sse42");
  return StringRef("all");
}

bool VPOTargetQueries::isAVX512WithNarrowRegistersMathISA() const {
  std::optional<StringRef> Name = getISASetForUVKFunctions();
  return Name && *Name == "mainavx512zmmlow";
}

bool VPOTargetQueries::doesVectorFuncNeedArgRepacking(StringRef VecFnName) const {
  (void)VecFnName;
  (void)TLI;
  return false;
}

// Follows the constructor's precedence, with the override first even for targets other than x86,
// but always reads the features from F's attributes.
VFISAKind VPOTargetQueries::getTargetISAClass(const Function &F) {
  if (std::optional<VFISAKind> Override = CompilationUtils::getVectorVariantISAOverride())
    return *Override;
  if (!isX86Function(F))
    return VFISAKind::SSE;
  return X86Features::forFunction(F, nullptr).getISAClass();
}

int VPOTargetQueries::getVariantISARank(VFISAKind ISA) {
  switch (ISA) {
  case VFISAKind::SSE:
    return 3;
  case VFISAKind::AVX:
    return 4;
  case VFISAKind::AVX2:
    return 5;
  case VFISAKind::AVX512:
    return 6;
  default:
    return 0;
  }
}

bool VPOTargetQueries::isVariantISAUsable(VFISAKind VariantISA, VFISAKind TargetISA) {
  int VariantRank = getVariantISARank(VariantISA), TargetRank = getVariantISARank(TargetISA);
  // Rank 0 has to be refused before the comparison, because 0 <= TargetRank would otherwise accept
  // every unranked class.
  if (!VariantRank || !TargetRank)
    return false;
  // An AVX2 variant (5) on an AVX-512 target (6) passes by default, as 5 <= 6, and is refused
  // under strict matching.
  return UseStrictTargetISAForVariant ? VariantRank == TargetRank : VariantRank <= TargetRank;
}

namespace {

/// The intrinsic a math library function stands for when no call is left
/// to ask.
Intrinsic::ID libFuncIntrinsic(LibFunc LF) {
  // Only the double and float forms are listed; a long double form such as sqrtl ends in the
  // default case.
  switch (LF) {
  case LibFunc_sqrt:
  case LibFunc_sqrtf:
    return Intrinsic::sqrt;
  case LibFunc_fabs:
  case LibFunc_fabsf:
    return Intrinsic::fabs;
  case LibFunc_floor:
  case LibFunc_floorf:
    return Intrinsic::floor;
  case LibFunc_ceil:
  case LibFunc_ceilf:
    return Intrinsic::ceil;
  case LibFunc_trunc:
  case LibFunc_truncf:
    return Intrinsic::trunc;
  case LibFunc_rint:
  case LibFunc_rintf:
    return Intrinsic::rint;
  case LibFunc_round:
  case LibFunc_roundf:
    return Intrinsic::round;
  case LibFunc_fmin:
  case LibFunc_fminf:
    return Intrinsic::minnum;
  case LibFunc_fmax:
  case LibFunc_fmaxf:
    return Intrinsic::maxnum;
  case LibFunc_copysign:
  case LibFunc_copysignf:
    return Intrinsic::copysign;
  case LibFunc_sin:
  case LibFunc_sinf:
    return Intrinsic::sin;
  case LibFunc_cos:
  case LibFunc_cosf:
    return Intrinsic::cos;
  case LibFunc_exp:
  case LibFunc_expf:
    return Intrinsic::exp;
  case LibFunc_exp2:
  case LibFunc_exp2f:
    return Intrinsic::exp2;
  case LibFunc_log:
  case LibFunc_logf:
    return Intrinsic::log;
  case LibFunc_log2:
  case LibFunc_log2f:
    return Intrinsic::log2;
  case LibFunc_log10:
  case LibFunc_log10f:
    return Intrinsic::log10;
  case LibFunc_pow:
  case LibFunc_powf:
    return Intrinsic::pow;
  default:
    return Intrinsic::not_intrinsic;
  }
}

} // namespace

// DataTy must be a fixed-width vector, since the cast below asserts on anything else. Every opcode
// other than Load is priced as a scatter.
InstructionCost VPOTargetQueries::getGatherScatterOpCost(const TargetTransformInfo &TTI,
                                                         unsigned Opcode, Type *DataTy,
                                                         unsigned IndexBits, bool VariableMask,
                                                         Align Alignment,
                                                         unsigned AddressSpace) {
  // X86 reads the index width from the address's GEP: a detached probe with
  // a uniform base and one index vector of the width, deleted at once.
  auto *VecTy = cast<FixedVectorType>(DataTy);
  LLVMContext &Ctx = DataTy->getContext();
  Value *Base = ConstantPointerNull::get(PointerType::get(Ctx, AddressSpace));
  // Only the index's type matters to the cost, so poison serves as its value. For eight floats and
  // IndexBits 32 this is a vector of eight i32.
  Value *Index = PoisonValue::get(
      FixedVectorType::get(IntegerType::get(Ctx, IndexBits), VecTy->getNumElements()));
  // The probe is never inserted into a block, so no parent owns it; the unique_ptr must keep it
  // alive until the cost call below has returned.
  std::unique_ptr<GetElementPtrInst> Probe(
      GetElementPtrInst::Create(VecTy->getElementType(), Base, {Index}));
  Intrinsic::ID ID =
      Opcode == Instruction::Load ? Intrinsic::masked_gather : Intrinsic::masked_scatter;
  return TTI.getMemIntrinsicInstrCost(
      MemIntrinsicCostAttributes(ID, DataTy, Probe.get(), VariableMask, Alignment),
      TargetTransformInfo::TCK_RecipThroughput);
}

bool VPOTargetQueries::shouldScalarizeMaskedGather(const TargetTransformInfo &TTI,
                                                   VectorType *Ty, Align Alignment) {
  return !TTI.isLegalMaskedGather(Ty, Alignment) || TTI.forceScalarizeMaskedGather(Ty, Alignment);
}

void VPOTargetQueries::getVectorUnrollingPreferences(VectorUnrollingPreferences &Prefs) const {
  Prefs.MaxUnrollFactor = 8;
}

unsigned VPOTargetQueries::getIntrinsicForLibFunc(const Function &Callee, const CallInst *Call,
                                                  const TargetLibraryInfo &TLI) {
  LibFunc LF;
  // getLibFunc comes first because it fills LF, which has() then reads. A function the library
  // info does not recognise, or has marked unavailable, yields no intrinsic.
  if (!TLI.getLibFunc(Callee, LF) || !TLI.has(LF))
    return Intrinsic::not_intrinsic;
  // A call carries its own attributes, so it decides when present. The table sees only which
  // function it is, and the two paths can therefore differ for the same callee.
  if (Call)
    return getIntrinsicForCallSite(*Call, &TLI);
  return libFuncIntrinsic(LF);
}

} // namespace vpo
} // namespace llvm
