//===- VFAnalysis.cpp - Vectorisation factor of every kernel --------------===//

#include "VFAnalysis.h"
#include "AddFunctionAttrsPass.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VectorizerUtils.h"
#include "WeightedInstCountAnalysis.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

// The back end sets it from its vectoriser mode.
static cl::opt<unsigned> ForceVF("sycl-force-vf", cl::init(0), cl::Hidden);

// The pass manager identifies the analysis by the address of this object; its content has no
// meaning.
AnalysisKey VFAnalysis::Key;

namespace {

// The widths accepted for work-group builtins. Being a power of 2 is not enough: 2 and 128 are
// refused.
bool isWorkGroupSupportedVF(unsigned VF) {
  return VF == 1 || VF == 4 || VF == 8 || VF == 16 || VF == 32 || VF == 64;
}

// Width 1 is left out, because sub-group calls in a scalar kernel have to go through emulation
// instead.
bool isSubGroupSupportedVF(unsigned VF) { return VF != 1 && isWorkGroupSupportedVF(VF); }

// The lanes used for emulated sub-groups when the kernel gives no usable length of its own.
unsigned defaultEmulationSize(VFISAKind ISA) {
  switch (ISA) {
  case VFISAKind::AVX512:
    return 16;
  case VFISAKind::AVX2:
    return 8;
  default:
    return 4;
  }
}

bool hasSubGroups(Function *Kernel) {
  KernelInternalMetadataAPI Internal(Kernel);
  return Internal.KernelHasSubgroups.hasValue() && Internal.KernelHasSubgroups.get();
}

/// `vec_type_hint` names a type the vectoriser takes as a hint.
bool isSupportedVecTypeHint(Function *Kernel) {
  KernelMetadataAPI Metadata(Kernel);
  if (!Metadata.VecTypeHint.hasValue())
    return false;
  Type *Hint = Metadata.VecTypeHint.getType();
  if (!Hint)
    return false;
  // Other floating-point types, half among them, and vector types are refused.
  if (Hint->isFloatTy() || Hint->isDoubleTy())
    return true;
  if (auto *Int = dyn_cast<IntegerType>(Hint)) {
    unsigned Bits = Int->getBitWidth();
    return Bits == 8 || Bits == 16 || Bits == 32 || Bits == 64;
  }
  return false;
}

} // namespace

// An ISA override takes precedence over the caller's ISA. The forced VF is copied at construction,
// and 0 means that none is forced.
VFAnalysisInfo::VFAnalysisInfo(VFISAKind ISA, bool ScalarRoad)
    : m_ISA(CompilationUtils::getVectorVariantISAOverride().value_or(ISA)),
      m_forcedVF(ForceVF), m_scalarRoad(ScalarRoad) {}

// The special members are defined here, where CallGraph is a complete type, as destroying the
// owned call graph requires.
VFAnalysisInfo::~VFAnalysisInfo() = default;
VFAnalysisInfo::VFAnalysisInfo(VFAnalysisInfo &&) = default;
VFAnalysisInfo &VFAnalysisInfo::operator=(VFAnalysisInfo &&) = default;

// Needs m_context, so analyzeModule must have started before anything is reported. The Tail
// carries its own leading punctuation.
void VFAnalysisInfo::reportError(const Function *Kernel, const Twine &Tail) const {
  m_context->diagnose(OptimizationErrorDiagInfo("kernel \"" + Kernel->getName() + "\"" + Tail));
}

void VFAnalysisInfo::reportWarning(const Function *Kernel, const Twine &Tail) const {
  m_context->diagnose(OptimizationWarningDiagInfo("kernel \"" + Kernel->getName() + "\"" + Tail));
}

void VFAnalysisInfo::reportUnimplemented(const Function *Kernel) const {
  std::string List;
  raw_string_ostream Stream(List);
  ListSeparator Separator(", ");
  for (const auto &[Name, VF] : m_unimplemented)
    Stream << Separator << Name << " with vectorization width " << VF;
  reportError(Kernel, ": Unimplemented function(s): " + List);
}

// Settles each kernel in a fixed order: conflicts, VF, unimplemented builtins, then emulation
// size, which depends on the final VF. Errors are reported and the analysis continues, so one run
// can show the problems of several kernels.
void VFAnalysisInfo::analyzeModule(Module &M,
                                   function_ref<unsigned(Function &)> GetDesiredVF) {
  m_context = &M.getContext();
  m_callGraph = std::make_unique<CallGraph>(M);
  for (Function *Kernel : KernelList(&M).getList()) {
    if (!Kernel)
      continue;
    if (hasConflictVFConstraints(Kernel))
      reportError(Kernel, ": Conflicting CL_CONFIG_CPU_VECTORIZER_MODE, zemyx_vec_len_hint and "
                          "zemyx_reqd_sub_group_size are specified");
    // On this road the VF is always 1 and the cost model is not consulted; only the emulation size
    // remains to be found and checked.
    if (m_scalarRoad) {
      m_kernelVF[Kernel] = 1;
      deduceSGEmulationSize(Kernel);
      unsigned Size = m_kernelSGEmuSize.lookup(Kernel);
      // Size 0 means that the kernel needs no emulation or that emulation is off, so there is no
      // width to check.
      if (Size == 0)
        continue;
      // A size of 6 fails here, while 2 passes and is then refused by the next test if a sub-group
      // builtin is called.
      if (!isPowerOf2_32(Size))
        reportError(Kernel, ": Vectorization width " + Twine(Size) + " is not a power of 2");
      else if (hasUnimplementedEmulatedBuiltins(Kernel, Size))
        reportUnimplemented(Kernel);
      continue;
    }
    // The cost model runs only for a kernel whose VF depends on it.
    std::optional<unsigned> Desired;
    // The first call stores the result, so the cost model runs at most once for a kernel even if
    // both the deduction and several fallbacks ask for it.
    auto DesiredVF = [&] {
      if (!Desired)
        Desired = GetDesiredVF(*Kernel);
      return *Desired;
    };
    // The kernel has to stay scalar, so falling back to a wider VF is ruled out as well.
    if (hasUnsupportedPatterns(Kernel)) {
      m_kernelVF[Kernel] = 1;
      m_fallbackPermitted[Kernel] = false;
    } else {
      m_kernelVF[Kernel] = deduceVF(Kernel, DesiredVF);
    }
    // Must come before deduceSGEmulationSize, as a fallback can change the kernel's VF.
    if (tryFallbackUnimplementedBuiltins(Kernel, DesiredVF))
      reportUnimplemented(Kernel);
    deduceSGEmulationSize(Kernel);
    // Read again after a possible fallback. A VF of 0 is reported too, since 0 is not a power of
    // 2.
    unsigned VF = m_kernelVF[Kernel];
    if (!isPowerOf2_32(VF))
      reportError(Kernel, ": Vectorization width " + Twine(VF) + " is not a power of 2");
  }
}

// Looks at the kernel's own metadata. A hint of 8 with a required size of 16 conflicts, and so
// does a required size of 16 under a forced VF of 8; with nothing forced, a single length cannot
// conflict.
bool VFAnalysisInfo::hasConflictVFConstraints(Function *Kernel) {
  KernelMetadataAPI Metadata(Kernel);
  const bool HasHint = Metadata.VecLenHint.hasValue();
  const bool HasRequired = Metadata.ReqdSubGroupSize.hasValue();
  if (HasHint && HasRequired && Metadata.VecLenHint.get() != Metadata.ReqdSubGroupSize.get())
    return true;
  if (!HasHint && !HasRequired)
    return false;
  // On the scalar road a forced VF of 1 is the road itself (the
  // vectoriser switched off): every kernel keeps VF 1 whatever is forced,
  // and a required size or a hint gives the size its sub-groups are
  // emulated at, so nothing conflicts.
  if (m_scalarRoad && m_forcedVF == 1)
    return false;
  // If both lengths are present they are equal by now, so the choice between them does not change
  // the value.
  const unsigned Length =
      HasRequired ? Metadata.ReqdSubGroupSize.get() : Metadata.VecLenHint.get();
  return m_forcedVF != 0 && Length != m_forcedVF;
}

// A true result fixes the kernel at VF 1. The struct-return and type-hint cases warn; the
// by-reference case is silent.
bool VFAnalysisInfo::hasUnsupportedPatterns(Function *Kernel) {
  CallGraphNode *Node = (*m_callGraph)[Kernel];
  // Call graph nodes without a function pass null, hence the test of F in each predicate.
  if (CompilationUtils::hasFunctionCallInCGNodeIf(Node, [](const Function *F) {
        return F && F->hasFnAttribute(KernelAttribute::HasSubGroups) &&
               F->getReturnType()->isStructTy();
      })) {
    reportWarning(Kernel,
                  ": Kernel can't be vectorized due to unsupported struct type return in callee");
    return true;
  }
  if (!SYCLEnableByvalByrefFunctionCallVectorization &&
      CompilationUtils::hasFunctionCallInCGNodeIf(Node, [](const Function *F) {
        if (!F || none_of(F->args(), [](const Argument &A) { return A.hasByRefAttr(); }))
          return false;
        return F->hasFnAttribute(KernelAttribute::HasSubGroups) ||
               F->hasFnAttribute(KernelAttribute::CallOnce) ||
               VectorizerUtils::isIndirectCallFunction(F->getName());
      }))
    return true;
  KernelMetadataAPI Metadata(Kernel);
  // An explicit length hint makes the type hint irrelevant. The raw metadata is tested as well, so
  // that a kernel with no type hint is not taken for one with an unsupported hint.
  if (!Metadata.VecLenHint.hasValue() && Kernel->getMetadata("vec_type_hint") &&
      !isSupportedVecTypeHint(Kernel)) {
    reportWarning(Kernel, ": Kernel can't be vectorized due to unsupported vec type hint");
    return true;
  }
  return false;
}

// The precedence is optnone, then the smallest length in the metadata, then the forced VF, then
// the cost model.
unsigned VFAnalysisInfo::deduceVF(Function *Kernel, function_ref<unsigned()> DesiredVF) {
  m_fallbackPermitted[Kernel] = false;
  if (Kernel->hasOptNone() && !SYCLEnableO0Vectorization)
    return 1;
  // The smallest vector length of the kernel and every function it reaches.
  std::optional<unsigned> Length;
  bool AnyRequired = false;
  // The walk starts at the kernel and follows calls transitively. A kernel hinting 16 that reaches
  // a function hinting 8 gets 8.
  for (CallGraphNode *Node : depth_first((*m_callGraph)[Kernel])) {
    Function *F = Node->getFunction();
    if (!F || F->isDeclaration())
      continue;
    KernelMetadataAPI Metadata(F);
    AnyRequired |= Metadata.ReqdSubGroupSize.hasValue();
    if (!Metadata.hasVecLength())
      continue;
    const unsigned L = static_cast<unsigned>(Metadata.getVecLength());
    Length = Length ? std::min(*Length, L) : L;
  }
  if (Length) {
    // A hint may be given up for another width, a required size may not. One required size
    // anywhere in the reached functions forbids the fallback, even if the minimum came from a
    // hint.
    m_fallbackPermitted[Kernel] = !AnyRequired;
    return *Length;
  }
  return m_forcedVF ? m_forcedVF : DesiredVF();
}

bool VFAnalysisInfo::tryFallbackUnimplementedBuiltins(Function *Kernel,
                                                      function_ref<unsigned()> DesiredVF) {
  // Errors name the width the kernel had on entry, even if a fallback changes it during the walk.
  const unsigned Entry = m_kernelVF[Kernel];
  bool Unimplemented = false;
  CompilationUtils::mapFunctionCallInCGNodeIf(
      (*m_callGraph)[Kernel], [](const Function *F) { return F && F->isDeclaration(); },
      [&](Function *Callee) {
        const StringRef Name = Callee->getName();
        // Read again for each callee, because an earlier one may have triggered the fallback.
        const unsigned VF = m_kernelVF[Kernel];
        // A sub-group builtin at VF 1 is accepted when emulation is enabled; at VF 2 neither kind
        // of builtin is supported.
        const bool Unsupported =
            (CompilationUtils::isSubGroupBuiltin(Name) && !isSubGroupSupportedVF(VF) &&
             !(VF == 1 && SYCLEnableSubGroupEmulation)) ||
            (CompilationUtils::isWorkGroupBuiltin(Name) && !isWorkGroupSupportedVF(VF));
        if (!Unsupported)
          return;
        if (m_fallbackPermitted.lookup(Kernel)) {
          const unsigned Fallback = DesiredVF();
          m_kernelVF[Kernel] = Fallback;
          reportWarning(Kernel, ": Fall back vectorization width to " + Twine(Fallback) +
                                    " due to unsupported vec_len_hint value for "
                                    "workgroup/subgroup builtins");
          return;
        }
        m_unimplemented[Name.str()] = Entry;
        Unimplemented = true;
      });
  return Unimplemented;
}

// Serves the scalar road, where the emulation size plays the part of the VF and no fallback
// exists. A supported size returns before the call graph is walked.
bool VFAnalysisInfo::hasUnimplementedEmulatedBuiltins(Function *Kernel, unsigned Size) {
  if (isSubGroupSupportedVF(Size))
    return false;
  bool Unimplemented = false;
  CompilationUtils::mapFunctionCallInCGNodeIf(
      (*m_callGraph)[Kernel],
      [](const Function *F) {
        return F && F->isDeclaration() && CompilationUtils::isSubGroupBuiltin(F->getName());
      },
      [&](Function *Callee) {
        m_unimplemented[Callee->getName().str()] = Size;
        Unimplemented = true;
      });
  return Unimplemented;
}

// True for a kernel with sub-groups at VF 1, including one that emulation will handle; the errors
// cover only the cases that cannot be resolved. m_kernelVF must be filled first, since a missing
// entry reads as 0 and gives false.
bool VFAnalysisInfo::isSubgroupBroken(Function *Kernel) {
  if (!hasSubGroups(Kernel) || m_kernelVF.lookup(Kernel) != 1)
    return false;
  KernelMetadataAPI Metadata(Kernel);
  if (Metadata.ReqdSubGroupSize.hasValue() && Metadata.ReqdSubGroupSize.get() == 1)
    reportError(Kernel, ": Required subgroup size can't be 1 for subgroup calls");
  if (!SYCLEnableSubGroupEmulation)
    reportError(Kernel, ": Subgroup calls in scalar function can't be resolved");
  return true;
}

void VFAnalysisInfo::deduceSGEmulationSize(Function *Kernel) {
  unsigned Size = 0;
  if (isSubgroupBroken(Kernel)) {
    KernelMetadataAPI Metadata(Kernel);
    const int Length = Metadata.hasVecLength() ? Metadata.getVecLength() : 0;
    // A length of 1 is no use for emulation, so it takes the default: on AVX512 a kernel without a
    // length, or with length 1, gets 16, while a length of 8 stays 8.
    Size = Length >= 2 ? static_cast<unsigned>(Length) : defaultEmulationSize(m_ISA);
  }
  // An entry is written for vectorised kernels too, with size 0.
  m_kernelSGEmuSize[Kernel] = SYCLEnableSubGroupEmulation ? Size : 0;
}

void VFAnalysisInfo::print(raw_ostream &OS, Module &M) const {
  OS << "Vectorization factors:\n";
  for (Function *Kernel : KernelList(&M).getList())
    if (Kernel)
      OS << "  " << Kernel->getName() << ": VF " << getVF(Kernel)
         << ", sub-group emulation size " << getSubgroupEmulationSize(Kernel) << "\n";
}

VFAnalysisInfo VFAnalysis::run(Module &M, ModuleAnalysisManager &MAM) {
  VFAnalysisInfo Info(m_ISA);
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  // The cost analysis is requested through this callback, so it is computed only for kernels whose
  // VF depends on it. The reference to FAM is used only while analyzeModule runs.
  Info.analyzeModule(M, [&FAM](Function &F) {
    return FAM.getResult<WeightedInstCountAnalysis>(F).getDesiredVF();
  });
  return Info;
}

// Asking the manager for the result reuses a cached one if there is one. Printing changes no IR,
// so all analyses stay valid.
PreservedAnalyses VFAnalysisPrinter::run(Module &M, ModuleAnalysisManager &MAM) {
  MAM.getResult<VFAnalysis>(M).print(m_os, M);
  return PreservedAnalyses::all();
}
