//===- CallVecDecisions.h - How each call runs in the vector loop -*- C++ -*-===//
//
// Before a plan is costed or turned into code for a VF, every call gets a
// decision: a SIMD variant of the callee matched against the call site, a
// vector function of the vector-math library, the vector form of an LLVM
// intrinsic, one call per active lane (serialisation), one uniform scalar
// call, or an unmasked variant (fixed when the plan was built, or taken by
// a masked call whose callee may run on every lane). Decisions live
// in the calls; serialised calls carry the number of the report remark that
// explains why.
//
// A call that has no decision code generation can carry out (a call that
// must run once per work-group but has divergent arguments, or whose only
// fallback is serialisation) makes the run answer false: the VF cannot be
// vectorised.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_CALLVECDECISIONS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_CALLVECDECISIONS_H

#include "Vectorizer/VPlan/VPVectorShape.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/VFABIDemangler.h"

#include <optional>
#include <tuple>
#include <utility>

namespace llvm {

class CallInst;
class Function;
class TargetLibraryInfo;
class TargetTransformInfo;
class Type;
class raw_ostream;

namespace vpo {

class VPAllocatePrivate;
class VPCallInstruction;
class VPInstruction;
class VPLoadStoreInst;
class VPValue;
class VPlanVector;

/// Report remarks of serialised and undecidable calls.
enum CallVecRemark : unsigned {
  /// "Call to function '%s' was serialized due to no suitable vector
  /// variants were found."
  RemarkNoSuitableVariant = 15558,
  /// "Indirect call or call with function signature mismatch cannot be
  /// vectorized."
  RemarkIndirectCall = 15560,
  /// "Call to function '%s' was serialized due to operating on scalar
  /// operand(s)."
  RemarkScalarOperand = 15561,
  /// "Call '%s' cannot be vectorized for current context."
  RemarkCurrentContext = 15562,
};

/// The most call-site descriptions one call is matched with; beyond it no
/// variant matches and the other options decide.
constexpr unsigned MaxCallSiteVariants = 4096;

class CallVecDecisions {
public:
  explicit CallVecDecisions(VPlanVector &Plan) : Plan(Plan) {}

  /// Decisions for every call of the plan at `VF`; a plan with PushVF or
  /// PopVF is a merged graph and is decided by runForMergedCFG. False when
  /// some call is undecidable at this VF.
  bool runForVF(unsigned VF, const TargetLibraryInfo *TLI, const TargetTransformInfo *TTI);
  /// Decisions for a merged graph whose regions carry their own VF.
  bool runForMergedCFG(const TargetLibraryInfo *TLI, const TargetTransformInfo *TTI);
  /// Drops every decision a reset drops (kinds 5 and 6 stay).
  void reset();
  /// The decision for one call; false when it is undecidable.
  bool analyzeCall(VPCallInstruction &Call, unsigned VF, const TargetLibraryInfo *TLI,
                   const TargetTransformInfo *TTI, bool MergedCFG);

  /// The best usable SIMD variant of the callee for this call site and its
  /// index among the usable variants.
  std::optional<std::pair<VFInfo, unsigned>>
  matchVectorVariant(const VPCallInstruction &Call, bool Masked, unsigned VF,
                     const TargetTransformInfo *TTI);
  /// The call-site descriptions to match; false (and no descriptions) when
  /// their number would pass MaxCallSiteVariants.
  bool getVectorVariantsForCallParameters(const VPCallInstruction &Call, bool Masked,
                                          unsigned VF, SmallVectorImpl<bool> &PrivateLinear,
                                          SmallVectorImpl<VFInfo> &CallSiteVariants,
                                          ArrayRef<VFInfo> Usable,
                                          const TargetTransformInfo *TTI);
  /// Per argument position, the distinct encodings of the usable variants
  /// in order of first appearance.
  static void getUniqueVariantEncodings(ArrayRef<VFInfo> Usable, unsigned NumArgs,
                                        SmallVectorImpl<SmallVector<VFParameter, 4>> &Out);
  /// For each distinct encoding, the call-site encoding that scores best
  /// against it; adjacent duplicates removed.
  static void filterParameterEncodings(ArrayRef<VFParameter> CallSite,
                                       ArrayRef<VFParameter> Unique, const Function *Callee,
                                       bool Indirect, unsigned ArgIdx,
                                       SmallVectorImpl<VFParameter> &Out);
  /// The characteristic data type of the call for `Variant`.
  static Type *calcCharacteristicType(const VPCallInstruction &Call, const VFInfo &Variant);

  /// How many calls of VF / factor lanes make one call of `VF` lanes.
  static unsigned getPumpFactor(const CallInst &CI, bool Masked, unsigned VF,
                                const TargetLibraryInfo *TLI);

private:
  /// The usable variants of one list for calls of one argument count, in
  /// callers with or without `optnone`, and their distinct encodings per
  /// argument position.
  struct UsableVariants {
    SmallVector<VFInfo, 4> Variants;
    SmallVector<SmallVector<VFParameter, 4>, 4> Unique;
  };

  bool isUniform(const VPValue &V) const;
  VPVectorShape getShape(const VPValue &V) const;
  const UsableVariants &getUsableVariants(StringRef List, unsigned NumArgs, bool OptNone);
  VFISAKind getTargetISA(const Function *Caller);
  bool getCallSiteVariants(const VPCallInstruction &Call, bool Masked, unsigned VF,
                           SmallVectorImpl<bool> &PrivateLinear,
                           SmallVectorImpl<VFInfo> &CallSiteVariants,
                           ArrayRef<SmallVector<VFParameter, 4>> Unique,
                           const TargetTransformInfo *TTI);

  VPlanVector &Plan;
  /// The variants of each "vector-variants" list met in this run, decoded
  /// once.
  StringMap<SmallVector<VFInfo, 4>> DecodedVariants;
  /// What the calls of this run take from the decoded lists, made once per
  /// list, argument count and `optnone`. A list is keyed by its text's
  /// place: attribute texts live in the context, unmoved, for the run.
  DenseMap<std::tuple<const char *, size_t, unsigned, unsigned>, UsableVariants> Usable;
  /// The instruction-set class of each caller met in this run.
  DenseMap<const Function *, VFISAKind> TargetISAs;
  /// The target library's vector function of each (name, VF, masked) asked
  /// in this run for calls without mappings of their own; names are keyed
  /// by their texts' places (function names and literals, unmoved).
  DenseMap<std::tuple<const TargetLibraryInfo *, const char *, size_t, unsigned, unsigned>,
           StringRef>
      LibraryFunctions;
};

/// Whether the vector form of `CI`'s operation takes some pointer argument
/// unwidened, as one pointer to a vector of the lanes' values: only the
/// fpbuiltin sincos ("llvm.fpbuiltin.sincos", any overload suffix), which
/// LLVM 22 knows by name and not as an intrinsic id.
bool intrinsicWithArgWidenedAsPtrToVector(const CallInst &CI);

/// Whether `Call`'s callee may run on lanes its block leaves off: a
/// library built-in (a declaration given vector variants, not called once
/// for all lanes) that touches no memory, neither unwinds nor loops for
/// ever, and takes and returns only floating-point values, so that every
/// input is in its domain (negative or NaN lanes give NaN, never a trap),
/// or one of the library's 32-bit integer divisions and remainders, which
/// divide by 1 where the divisor is 0 or the pair is (INT_MIN, -1).
/// Such a built-in computes each lane on its own, as its per-lane variants
/// say; the `convergent` mark Clang gives every OpenCL function by default
/// does not make it a collective (collectives are called once for all
/// lanes, "kernel-call-once").
bool isSafeToRunOnEveryLane(const VPCallInstruction &Call);

/// Whether argument `ArgIdx` of `Call` is the id of a sub-group broadcast
/// (sub_group_broadcast, its non-uniform form and the library's char and
/// short forms): OpenCL asks it to be the same in every work-item that makes
/// the call, so a variant may take it uniform even where it is computed per
/// lane (a helper's parameter), from a lane that makes the call.
bool isSubGroupBroadcastId(const VPCallInstruction &Call, unsigned ArgIdx);

/// The decision recorded on `Call`, as the plan dumps show it: "kind K",
/// then the variant and its index, the vector function, the intrinsic, the
/// function's VF and the pump factor, and the flags and remark when set.
void printCallDecision(raw_ostream &OS, const VPCallInstruction &Call);

/// The AllocatePrivate `V` derives from, through casts, address
/// computations, phis and, with `LookThroughMemory`, loads and stores.
VPAllocatePrivate *getVPValuePrivateMemoryPtr(const VPValue *V, bool LookThroughMemory);

/// The stores into private memory `M`, directly or through a subscript
/// without dimensions; false when a store stores the subscript itself.
bool getPrivateMemoryStoreUsers(const VPAllocatePrivate *M,
                                SmallVectorImpl<const VPLoadStoreInst *> &Stores);

/// The shape of a truncation: its operand's shape when value tracking
/// proves that the operand fits the 32-bit result, else its own.
VPVectorShape getShapeFromTrunc(const VPlanVector &Plan, const VPInstruction &T);

/// Every combination of `Existing` extended by every element of `Encodings`,
/// existing combinations outermost.
void getCartesianProduct(SmallVectorImpl<SmallVector<VFParameter, 4>> &Out,
                         ArrayRef<VFParameter> Encodings,
                         ArrayRef<SmallVector<VFParameter, 4>> Existing);

/// The parameter-kind score of call-site encoding `C` against variant
/// encoding `V`; -1 when they do not match. `PointerParam`: the scalar
/// callee's parameter at this position is a pointer.
int scoreParam(const VFParameter &C, const VFParameter &V, bool PointerParam);

/// The matching score of call site `CallSite` against `Variant`, -1 when
/// they do not match; `BestPosition` receives the first position with the
/// highest per-position score.
int getMatchingScore(const VFInfo &CallSite, const VFInfo &Variant, const Function *Callee,
                     bool Indirect, int &BestPosition);

/// The index of the best of `Usable` for any of `CallSites` on a target of
/// instruction-set class `TargetISA`, or -1.
int getMatchingVectorVariant(ArrayRef<VFInfo> CallSites, ArrayRef<VFInfo> Usable,
                             VFISAKind TargetISA, const Function *Callee, bool Indirect);

/// The variants that the names of a "vector-variants" list describe; names
/// that are empty or fail to decode are skipped.
SmallVector<VFInfo, 4> getVectorVariantMappings(StringRef VariantList);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_CALLVECDECISIONS_H
