//===- VPOTargetQueries.h - Target questions LLVM's TTI cannot answer -*- C++ -*-===//
//
// The target questions of the vectoriser that LLVM's TargetTransformInfo
// and TargetLibraryInfo do not ask, for one function: its advanced
// optimisation levels, AVX-512 vector-length support, the instruction-set
// name of the math library's variants, argument repacking of vector
// library functions, and the instruction-set class that vector variants
// are matched against. Answers come from the function's processor,
// features and attributes (through the target machine when one is given),
// never from the processor's maker.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPOTARGETQUERIES_H
#define ZEMYX_VPO_VECTORIZER_VPOTARGETQUERIES_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Alignment.h"
#include "llvm/IR/VFABIDemangler.h"

#include <memory>
#include <optional>

namespace llvm {

class CallInst;
class Function;
class InstructionCost;
class Type;
class VectorType;
class MCSubtargetInfo;
class TargetLibraryInfo;
class TargetMachine;
class TargetTransformInfo;

namespace vpo {

class VPOTargetQueries {
public:
  /// Queries for `F` under `TTI`. `TLI` may be null (no vector library);
  /// `TM` may be null: the processor and features are then those of `F`'s
  /// attributes.
  VPOTargetQueries(const Function &F, const TargetTransformInfo &TTI,
                   const TargetLibraryInfo *TLI = nullptr, const TargetMachine *TM = nullptr);
  virtual ~VPOTargetQueries();
  VPOTargetQueries(const VPOTargetQueries &) = delete;
  VPOTargetQueries &operator=(const VPOTargetQueries &) = delete;

  /// Advanced-optimisation level `Level` (0 to 4) is on: the function's
  /// "advanced-optim" attribute ("true"/"false"), else the option
  /// "enable-zemyx-advanced-opts"; level 4 also needs AVX-512.
  virtual bool isAdvancedOptEnabled(unsigned Level) const;

  /// Grouping neighbouring strided accesses into wide accesses plus
  /// shuffles pays on this tier: on x86 below AVX-512, or on AVX-512 with
  /// the advanced optimisations off; always elsewhere.
  virtual bool isVPlanVLSProfitable() const;
  /// Grouping pays even where the cost model is not asked first: x86.
  virtual bool isAggressiveVLSProfitable() const;
  /// The interleave shuffles (0 n 2 n+2 … and 1 n+1 3 n+3 …) are single
  /// instructions here: every x86 vector unit has the unpack instructions.
  bool hasTargetSpecificShuffleMasks() const { return X86; }
  bool isTargetSpecificShuffleMask(ArrayRef<uint32_t> Mask) const;

  /// The target has the AVX-512 vector-length extension.
  bool hasVLX() const;
  /// The target has the AVX-512 conflict-detection instructions.
  bool hasCDI() const;

  /// The instruction-set name of the math library's variants: "all",
  /// "sse42", "avx", "avx2", "mainavx512" (AVX-512 with 512-bit registers
  /// in use) or "mainavx512zmmlow" (AVX-512 preferring narrower registers);
  /// none for targets other than x86.
  std::optional<StringRef> getISASetForUVKFunctions() const;

  /// The math library's set is the AVX-512 set for targets preferring
  /// registers of at most 256 bits.
  bool isAVX512WithNarrowRegistersMathISA() const;

  /// The vector library function `VecFnName` takes its arguments packed
  /// differently from its scalar function. No vector form of our library
  /// table does, so this holds for no name today.
  bool doesVectorFuncNeedArgRepacking(StringRef VecFnName) const;

  /// The instruction-set class vector variants are matched against: the
  /// override option, else the widest of AVX-512, AVX2, AVX and SSE the
  /// function's processor and features have.
  VFISAKind getTargetISAClass() const { return ISAClass; }

  /// As above, for `F` without a target machine.
  static VFISAKind getTargetISAClass(const Function &F);

  /// The order of the x86 variant classes (SSE 3, AVX 4, AVX2 5, AVX-512
  /// 6); 0 for every other class, which is never matched.
  static int getVariantISARank(VFISAKind ISA);

  /// A variant of class `VariantISA` may run on a target of class
  /// `TargetISA`: a class not above the target's, or exactly the target's
  /// with "tti-use-strict-target-isa-for-variant".
  static bool isVariantISAUsable(VFISAKind VariantISA, VFISAKind TargetISA);

  /// The value of "enable-zemyx-advanced-opts".
  static bool getAdvancedOptsOption();

  /// The reciprocal-throughput cost of a gather (`Opcode` Load) or scatter
  /// (Store) of `DataTy` indexed by `IndexBits`-wide indexes on a uniform
  /// base.
  static InstructionCost getGatherScatterOpCost(const TargetTransformInfo &TTI, unsigned Opcode,
                                                Type *DataTy, unsigned IndexBits,
                                                bool VariableMask, Align Alignment,
                                                unsigned AddressSpace);

  /// The target lowers a masked gather of `Ty` to scalar loads.
  static bool shouldScalarizeMaskedGather(const TargetTransformInfo &TTI, VectorType *Ty,
                                          Align Alignment);

  /// The vectoriser's unrolling limits of the target.
  struct VectorUnrollingPreferences {
    /// 0: no limit given.
    unsigned MaxUnrollFactor = 0;
  };
  /// Every tier allows unroll factors up to 8.
  void getVectorUnrollingPreferences(VectorUnrollingPreferences &Prefs) const;

  /// The intrinsic (an `Intrinsic::ID`, 0 for none) that the available
  /// library function `Callee` computes: asked of `Call` when there is one,
  /// else looked up by the library function's name.
  static unsigned getIntrinsicForLibFunc(const Function &Callee, const CallInst *Call,
                                         const TargetLibraryInfo &TLI);

private:
  const Function &F;
  const TargetTransformInfo &TTI;
  const TargetLibraryInfo *TLI;
  bool X86 = false;
  bool AVX512 = false;
  bool VLX = false;
  bool CDI = false;
  bool AVX2 = false;
  bool AVX = false;
  bool SSE42 = false;
  VFISAKind ISAClass = VFISAKind::SSE;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPOTARGETQUERIES_H
