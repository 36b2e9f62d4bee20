//===- VPSOAAnalysis.h - Structure-of-arrays layout of privates -*- C++ -*-===//
//
// A private of the vectorised loop gets one copy per lane. Laid out as a
// structure of arrays, element k of every lane's copy sits next to element
// k of the neighbouring lane, so an access a[k] with the same k in all lanes
// is one contiguous vector access instead of a strided gather.
//
// The layout is safe when every use of the private's memory can be
// rewritten for it, and profitable when some access indexes it with values
// equal in all lanes. Privates merged by a phi or select share one layout:
// an unsafe one makes its partners unsafe, a profitable one makes its safe
// partners profitable.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPSOAANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPSOAANALYSIS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallSet.h"

namespace llvm {

class DataLayout;
class Type;

namespace vpo {

class VPAllocatePrivate;
class VPInstruction;
class VPLoadStoreInst;
class VPLoop;
class VPUser;
class VPValue;
class VPlanVector;

/// Set by "vplan-dump-soa-info"; no result depends on it.
extern bool VPlanDisplaySOAAnalysisInformation;

/// Equal size in bits, both fixed or both scalable.
bool areTypeSizesEqual(const DataLayout *DL, Type *A, Type *B);

class VPSOAAnalysis {
public:
  VPSOAAnalysis(VPlanVector *Plan, VPLoop *Loop) : Plan(Plan), Loop(Loop) {}

  /// Sets the safety and profitability flags of the privates in the loop
  /// preheader and inserts every private given the layout into `SOAVars`.
  /// Does nothing when the plan's SOA switch is off.
  void doSOAAnalysis(SmallPtrSetImpl<VPInstruction *> &SOAVars);

  /// True when `P`'s memory cannot be given the SOA layout.
  bool memoryEscapes(VPAllocatePrivate *P);
  bool isSOAProfitable(VPAllocatePrivate *P);
  /// The loads and stores reached from `P` inside the scope.
  void collectLoadStores(const VPAllocatePrivate *P,
                         SmallSet<VPLoadStoreInst *, 16> &LoadStores);
  /// `I` is an address whose indices are equal in all lanes.
  bool isProfitableForSOA(const VPInstruction *I, unsigned Depth = 0);
  /// In the loop or its preheader; false for null.
  bool isInstructionInRelevantScope(const VPInstruction *I) const;

  /// Turns a byte-offset address `getelementptr i8` of a private array,
  /// with a constant offset that is a whole number of elements, into an
  /// element address, so that the safety rules see the element form. The
  /// users' underlying IR is invalidated. Returns true on any change.
  static bool rewriteByteOffsetAddresses(VPlanVector &Plan, VPLoop &Loop);

private:
  class SOASafetyChecker;

  DenseMap<const VPInstruction *, bool> ProfitableMemo;
  VPlanVector *Plan;
  VPLoop *Loop;
  DenseMap<VPAllocatePrivate *, SmallPtrSet<VPInstruction *, 4>> PrivateToPhis;
  DenseMap<VPInstruction *, SmallPtrSet<VPAllocatePrivate *, 4>> PhiToPrivates;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPSOAANALYSIS_H
