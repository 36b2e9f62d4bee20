//===- ScalVecAnalysis.h - Scalar or vector code per instruction -*- C++ -*-===//
//
// For one plan and one vectorisation factor, in which forms code generation
// produces every instruction (vector code for all lanes, scalar code for the
// first lane, for the last lane, or several of these), in which forms each
// instruction consumes each of its operands, and, where it differs, in
// which form its result is available. The analysis runs from uses to
// definitions: users are decided before the values they read, and values
// carried around a loop are settled by revisiting the instructions that
// feed a loop-header phi while their bits change.
//
// Calls are classified by their call-vectorisation decision, so the
// decisions for the same VF must be made before the analysis runs.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_SCALVECANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_SCALVECANALYSIS_H

#include "Vectorizer/VPlan/VPDenseValueMap.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <memory>

namespace llvm {
namespace vpo {

class VPCallInstruction;
class VPInstruction;
class VPPHINode;
class VPlanVector;

/// A set of the three code forms, one bit each, in one byte: the analysis
/// keeps one per instruction, result and operand slot.
class SVABits {
public:
  SVABits() = default;
  /// `Kind` must be 0, 1 or 2.
  void set(unsigned Kind) {
    assert(Kind <= 2 && "a code form is first lane, last lane or vector");
    if (Kind <= 2)
      Bits |= uint8_t(1) << Kind;
  }
  void reset(unsigned Kind) {
    if (Kind <= 2)
      Bits &= ~(uint8_t(1) << Kind);
  }
  bool test(unsigned Kind) const { return Kind <= 2 && (Bits >> Kind) & 1; }
  bool none() const { return Bits == 0; }
  bool any() const { return Bits != 0; }
  void clear() { Bits = 0; }
  uint64_t getRaw() const { return Bits; }
  SVABits &operator|=(SVABits O) {
    Bits |= O.Bits;
    return *this;
  }
  bool operator==(SVABits O) const { return Bits == O.Bits; }
  bool operator!=(SVABits O) const { return Bits != O.Bits; }

private:
  uint8_t Bits = 0;
};
static_assert(sizeof(SVABits) == 1, "operand lists count their entries in bytes");

/// The forms in which an instruction needs each of its operands, one entry
/// per operand slot in operand order. Up to `InlineCount` entries sit in the
/// list itself; a longer list lives in storage its owner provides and keeps
/// alive, so a record holding the list copies and frees as plain bytes.
class SVAOperandBits {
public:
  static constexpr unsigned InlineCount = 12;

  unsigned size() const { return isLong() ? longSize() : Short; }
  bool empty() const { return Short == 0; }
  SVABits *begin() { return isLong() ? longEntries() : Inline; }
  SVABits *end() { return begin() + size(); }
  const SVABits *begin() const { return const_cast<SVAOperandBits *>(this)->begin(); }
  const SVABits *end() const { return begin() + size(); }
  SVABits &operator[](unsigned K) {
    assert(K < size() && "operand slot out of range");
    return begin()[K];
  }
  SVABits operator[](unsigned K) const {
    assert(K < size() && "operand slot out of range");
    return begin()[K];
  }

  /// `N` entries, each `Fill`. `Outside` must hold `N` entries when `N`
  /// passes `InlineCount` and is otherwise not read.
  void assign(unsigned N, SVABits *Outside, SVABits Fill = SVABits()) {
    if (N <= InlineCount) {
      Short = static_cast<uint16_t>(N);
    } else {
      Short = LongMark;
      uint32_t Size = N;
      std::memcpy(static_cast<void *>(Inline), &Outside, sizeof(Outside));
      std::memcpy(static_cast<void *>(Inline + sizeof(Outside)), &Size, sizeof(Size));
    }
    std::fill(begin(), end(), Fill);
  }

private:
  // A long list keeps its place and length in the inline room, so the list
  // stays two-byte aligned and a record 16 bytes long.
  static constexpr uint16_t LongMark = 0xffff;
  static_assert(sizeof(SVABits *) + sizeof(uint32_t) <= sizeof(SVABits) * InlineCount,
                "a long list's place and length fit in the inline room");
  bool isLong() const { return Short == LongMark; }
  SVABits *longEntries() {
    SVABits *P;
    std::memcpy(&P, static_cast<const void *>(Inline), sizeof(P));
    return P;
  }
  unsigned longSize() const {
    uint32_t Size;
    std::memcpy(&Size, static_cast<const void *>(Inline + sizeof(SVABits *)), sizeof(Size));
    return Size;
  }

  uint16_t Short = 0;
  SVABits Inline[InlineCount];
};

class ScalVecAnalysisBase {
public:
  enum SVAKind : unsigned { FirstScalar = 0, LastScalar = 1, Vector = 2 };
  enum ClassKind : unsigned { ScalarKind = 0, VectorKind = 1 };

  struct VPInstSVABits {
    SVABits RetValBits;
    SVABits InstBits;
    SVAOperandBits OperandBits;
  };

  virtual ~ScalVecAnalysisBase();

  /// The record of `I`, or null.
  virtual const VPInstSVABits *getInstructionBits(const VPInstruction *I) = 0;
  virtual bool instNeedsVectorCode(const VPInstruction *I) const = 0;
  virtual bool instNeedsFirstScalarCode(const VPInstruction *I) const = 0;
  virtual bool instNeedsLastScalarCode(const VPInstruction *I) const = 0;
  virtual bool instWillBeSerialized(const VPInstruction *I) const = 0;
  virtual bool operandNeedsVectorCode(const VPInstruction *I, unsigned OpIdx) const = 0;
  virtual bool operandNeedsFirstScalarCode(const VPInstruction *I, unsigned OpIdx) const = 0;
  virtual bool operandNeedsLastScalarCode(const VPInstruction *I, unsigned OpIdx) const = 0;
  /// A uniform scalar whose value some user needs as a vector.
  virtual bool instNeedsBroadcast(const VPInstruction *I) const = 0;
  /// An induction phi whose vector form is a broadcast scalar.
  virtual bool instNeedsVectorCodeViaBcast(const VPInstruction *I) const = 0;
  virtual bool instNeedsExtractFromFirstActiveLane(const VPInstruction *I) const = 0;
  virtual bool instNeedsExtractFromLastActiveLane(const VPInstruction *I) const = 0;
  /// Some user of `I` is serialised and needs every lane of it.
  virtual bool instNeedsExtractFromAllLanes(const VPInstruction *I) const = 0;
  virtual bool retValNeedsVectorCode(const VPInstruction *I) const = 0;
  virtual bool retValNeedsFirstScalarCode(const VPInstruction *I) const = 0;
  virtual bool retValNeedsLastScalarCode(const VPInstruction *I) const = 0;
  virtual void compute(VPlanVector *Plan) = 0;
  virtual void clear() = 0;

  unsigned getClassKind() const { return Kind; }
  VPlanVector *getPlan() const { return Plan; }

protected:
  explicit ScalVecAnalysisBase(unsigned Kind) : Kind(Kind) {}

  VPlanVector *Plan = nullptr;

private:
  unsigned Kind;
};

/// The answers for a VF of 1: everything is first-lane scalar code.
class ScalVecAnalysisScalar final : public ScalVecAnalysisBase {
public:
  ScalVecAnalysisScalar();

  const VPInstSVABits *getInstructionBits(const VPInstruction *I) override;
  bool instNeedsVectorCode(const VPInstruction *) const override { return false; }
  bool instNeedsFirstScalarCode(const VPInstruction *) const override { return true; }
  bool instNeedsLastScalarCode(const VPInstruction *) const override { return false; }
  bool instWillBeSerialized(const VPInstruction *) const override { return false; }
  bool operandNeedsVectorCode(const VPInstruction *, unsigned) const override { return false; }
  bool operandNeedsFirstScalarCode(const VPInstruction *, unsigned) const override {
    return true;
  }
  bool operandNeedsLastScalarCode(const VPInstruction *, unsigned) const override {
    return false;
  }
  bool instNeedsBroadcast(const VPInstruction *) const override { return false; }
  bool instNeedsVectorCodeViaBcast(const VPInstruction *) const override { return false; }
  bool instNeedsExtractFromFirstActiveLane(const VPInstruction *) const override {
    return false;
  }
  bool instNeedsExtractFromLastActiveLane(const VPInstruction *) const override {
    return false;
  }
  bool instNeedsExtractFromAllLanes(const VPInstruction *) const override { return false; }
  bool retValNeedsVectorCode(const VPInstruction *) const override { return false; }
  bool retValNeedsFirstScalarCode(const VPInstruction *) const override { return true; }
  bool retValNeedsLastScalarCode(const VPInstruction *) const override { return false; }
  void compute(VPlanVector *P) override { Plan = P; }
  void clear() override {}

  static bool classof(const ScalVecAnalysisBase *S) {
    return S->getClassKind() == ScalarKind;
  }

private:
  VPInstSVABits Shared;
  /// The shared record's entries once they pass the inline room.
  SmallVector<SVABits, 0> LongOperandBits;
};

class ScalVecAnalysis final : public ScalVecAnalysisBase {
public:
  explicit ScalVecAnalysis(unsigned VF) : ScalVecAnalysisBase(VectorKind), VF(VF) {}

  unsigned getVF() const { return VF; }

  const VPInstSVABits *getInstructionBits(const VPInstruction *I) override;
  bool instNeedsVectorCode(const VPInstruction *I) const override;
  bool instNeedsFirstScalarCode(const VPInstruction *I) const override;
  bool instNeedsLastScalarCode(const VPInstruction *I) const override;
  bool instWillBeSerialized(const VPInstruction *I) const override {
    return SerializedInsts.contains(I);
  }
  bool operandNeedsVectorCode(const VPInstruction *I, unsigned OpIdx) const override;
  bool operandNeedsFirstScalarCode(const VPInstruction *I, unsigned OpIdx) const override;
  bool operandNeedsLastScalarCode(const VPInstruction *I, unsigned OpIdx) const override;
  bool instNeedsBroadcast(const VPInstruction *I) const override;
  bool instNeedsVectorCodeViaBcast(const VPInstruction *I) const override;
  bool instNeedsExtractFromFirstActiveLane(const VPInstruction *I) const override;
  bool instNeedsExtractFromLastActiveLane(const VPInstruction *I) const override;
  bool instNeedsExtractFromAllLanes(const VPInstruction *I) const override;
  bool retValNeedsVectorCode(const VPInstruction *I) const override;
  bool retValNeedsFirstScalarCode(const VPInstruction *I) const override;
  bool retValNeedsLastScalarCode(const VPInstruction *I) const override;
  void compute(VPlanVector *Plan) override;
  void clear() override;

  /// Gives the answers of the last `compute` for `NewVF` and returns true
  /// when the calls' decisions still give the same records: only the
  /// VF-dependent sets (serialised accesses, broadcast inductions) are
  /// recomputed. Returns false, and changes nothing, when a call's decision
  /// differs in what the analysis reads. The caller guarantees that the
  /// plan, its divergence and its loop information are unchanged since
  /// that `compute`.
  bool recomputeForVF(unsigned NewVF);

  /// Whether some use site of `I` (user, operand slot) satisfies `Pred`;
  /// users in `I`'s user-list order, slots in operand order.
  bool checkSVAForInstUseSites(const VPInstruction *I,
                               function_ref<bool(SVABits)> Pred) const;

  static bool classof(const ScalVecAnalysisBase *S) {
    return S->getClassKind() == VectorKind;
  }

private:
  void compute(const VPInstruction *I);
  bool computeSpecialInstruction(const VPInstruction *I);
  void setInstAndOperandBits(const VPInstruction *I, bool AddressHandling);
  void backPropagateSVABitsForRecurrentPHI(const VPPHINode *Phi, SVABits &Bits);
  void applyTableRule(const VPInstruction *I, const char *InstBits, const char *RetValBits,
                      const char *OperandBits);
  void computeCall(const VPInstruction *I);
  void computeLoadStore(const VPInstruction *I);

  void setSVAKindForInst(const VPInstruction *I, unsigned Kind);
  void setSVAKindForReturnValue(const VPInstruction *I, unsigned Kind);
  void setSVAKindForOperand(const VPInstruction *I, unsigned OpIdx, unsigned Kind);
  void setSVAKindForAllOperands(const VPInstruction *I, unsigned Kind);
  void setBitsForAllOperands(const VPInstruction *I, SVABits Bits);
  void handleDivergentIndexInstOperands(const VPInstruction *I);
  void checkIfInstWillBeSerialized(const VPInstruction *I);
  void checkIfInstWillBeVecWithBcast(const VPInstruction *I);
  void setInstWillBeSerialized(const VPInstruction *I) { SerializedInsts.insert(I); }
  /// The sets that depend on the VF, for the instructions with records.
  void computeVFDependentSets();

  /// What the rules read of a call's vectorisation decision: the rule's
  /// branch, the intrinsic of a trivial one and, for a vector variant, which
  /// parameters are passed as vectors.
  struct CallDecisionInputs {
    const VPCallInstruction *Call = nullptr;
    unsigned Branch = 0;
    unsigned Intrinsic = 0;
    SmallVector<bool, 8> VectorParams;
    bool operator==(const CallDecisionInputs &O) const {
      return Call == O.Call && Branch == O.Branch && Intrinsic == O.Intrinsic &&
             VectorParams == O.VectorParams;
    }
  };
  static CallDecisionInputs getCallDecisionInputs(const VPCallInstruction &Call);

  /// The record of `I`, created (with one empty entry per operand) when
  /// missing.
  VPInstSVABits &getOrCreateRecord(const VPInstruction *I);
  const VPInstSVABits *findRecord(const VPInstruction *I) const;
  /// The union of what `I`'s users with records ask of it.
  SVABits getDemand(const VPInstruction *I) const;
  SVABits getInstBits(const VPInstruction *I) const;
  SVABits getOperandBits(const VPInstruction *I, unsigned OpIdx) const;
  SVABits getReturnValueBits(const VPInstruction *I) const;
  bool isDivergent(const VPInstruction *I) const;

  unsigned VF;
  // The records sit in the slots of the plan's value numbers, given in the
  // divergence analysis's walk (reverse post-order), so the walk here, in
  // post-order from the last instruction of each block, goes through them
  // backwards in sequence, as it goes through the divergence analysis's
  // shapes. Records are plain bytes: sized once, freed at once.
  VPDenseValueMap<VPInstSVABits> SVABitsMap;
  /// The entries of operand lists too long for their records.
  SmallVector<std::unique_ptr<SVABits[]>, 0> LongOperandBits;
  SmallPtrSet<const VPInstruction *, 4> SerializedInsts;
  SmallPtrSet<const VPInstruction *, 4> BroadcastInsts;
  SmallPtrSet<const VPInstruction *, 4> VecViaBcastInsts;
  DenseSet<const VPPHINode *> PendingRecurrentPHIs;
  SmallVector<CallDecisionInputs, 4> CallInputs;
  const VPInstruction *LastInst = nullptr;
  VPInstSVABits *LastRecord = nullptr;
};

/// The GEP is not structure-of-arrays unit stride, but its base pointer is.
bool isNonUnitStrSOAGEPWithUnitStrPtr(const VPlanVector &Plan, const VPInstruction &GEP);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_SCALVECANALYSIS_H
