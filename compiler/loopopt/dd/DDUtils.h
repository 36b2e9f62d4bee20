//===- DDUtils.h - Dependence questions of the loop transforms -*- C++ -*-===//
//
// Stateless answers that loop transforms get from a dependence view
// (DDGraph.h): floating-point inductions, uses and definitions of temps,
// edges into a loop; the repairs of HIR bookkeeping after instructions were
// sunk into a loop; perfect-nest enabling; and the direction vectors that
// constrain permuting a loop nest, with the legality of one permutation.
//
// Wherever a reference's edges are meant, they are the edges the given view
// shows.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_DD_DDUTILS_H
#define ZEMYX_LOOPOPT_DD_DDUTILS_H

#include "dd/DDGraph.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallSet.h"
#include "llvm/ADT/SmallVector.h"

#include <utility>

namespace llvm {
namespace loopopt {

class DDRef;
class HIRDDAnalysis;
class HLInst;
class HLLoop;
class RegDDRef;

/// One floating-point induction t = t + s of a loop.
struct FPInductionInfo {
  HLInst *Inst;
  RegDDRef *Step;
};

/// What permutation legality asks of safe reductions. The safe-reduction
/// analysis is not built yet: this default answers "not a reduction", so
/// every temp constrains the permutation.
class SafeReductionInfoStandIn {
public:
  virtual ~SafeReductionInfoStandIn();
  virtual bool isSafeReduction(const HLInst *) const { return false; }
  virtual bool isReductionRef(const RegDDRef *) const { return false; }
};

namespace DDUtils {

/// Appends the floating-point inductions among L's direct body children:
/// a reassociable fadd of its own lval and a step that is not memory and is
/// invariant at L's level, whose temp the loop writes nowhere else.
void populateFPInductions(const HLLoop *L, const DDGraph &G, SmallVectorImpl<FPInductionInfo> &Out);

/// Whether at most MaxUses reads inside L are reached through Ref's
/// outgoing edges.
bool maxUsesInLoop(const RegDDRef *Ref, const HLLoop *L, DDGraph G, unsigned MaxUses);

/// The memory reference loaded into Ref's base pointer, when one
/// dominating load is its only definition; otherwise null.
RegDDRef *getSingleBasePtrLoadRef(const DDGraph &G, const RegDDRef *Ref);

/// Whether an edge of Ref has its other end directly in L (references of
/// loops nested in L do not count).
bool anyEdgeToLoop(DDGraph G, const DDRef *Ref, HLLoop *L);

/// Over the edges of anyEdgeToLoop: adds to LvalEnds those whose other end
/// writes and to RvalEnds the others; true when any was counted.
bool countEdgeToLoop(DDGraph G, const DDRef *Ref, HLLoop *L, unsigned &LvalEnds,
                     unsigned &RvalEnds);

/// Makes non-linear every use of the temps the instructions (not stores)
/// define.
void updateDDRefsLinearity(SmallVectorImpl<HLInst *> &Insts, DDGraph G);

/// Repairs L's live-in and live-out temps after I was moved into L from
/// before the loop (FromPreLoop) or from after it.
void updateLiveinsLiveoutsForSinkedInst(HLLoop *L, HLInst *I, bool FromPreLoop);

/// Inserts the symbase of every terminal operand of the instructions.
void gatherTempRegDDRefSymbases(const SmallVectorImpl<HLInst *> &Insts,
                                SmallSet<unsigned, 16> &Symbases);

/// Makes the two-level nest of InnerLoop perfect when its outer body holds,
/// beside InnerLoop, only loads, copies and stores that can move into it:
/// they go to the top and the bottom of InnerLoop's body. On true the
/// symbases of the moved temps are added to SinkedTempSymbases; on false
/// nothing changed. The graph and its states are not updated.
bool enablePerfectLoopNest(HLLoop *InnerLoop, DDGraph G,
                           SmallSet<unsigned, 16> &SinkedTempSymbases, bool AllowPreLoopStores);

/// The direction vectors of the nest rooted at Loop that can forbid some
/// permutation of its levels down to InnermostLevel, normalised; with the
/// pair form, each with the base-pointer blob of a reference paired with
/// itself (else 0). Temps outside SBs (when given) and safe reductions
/// do not count. Edges, when given, receives the edge of each vector.
void computeDVsForPermuteWithSBs(SmallVectorImpl<std::pair<DirectionVector, unsigned>> &Out,
                                 const HLLoop *Loop, unsigned InnermostLevel,
                                 HIRDDAnalysis &DDA, const SafeReductionInfoStandIn &SRA,
                                 bool RefineDVs, const SmallSet<unsigned, 16> *SBs,
                                 SmallVectorImpl<const DDEdge *> *Edges = nullptr);
void computeDVsForPermuteWithSBs(SmallVectorImpl<DirectionVector> &Out, const HLLoop *Loop,
                                 unsigned InnermostLevel, HIRDDAnalysis &DDA,
                                 const SafeReductionInfoStandIn &SRA, bool RefineDVs,
                                 const SmallSet<unsigned, 16> *SBs,
                                 SmallVectorImpl<const DDEdge *> *Edges = nullptr);

/// Whether the loop now at SrcLevel may move to DstLevel, the levels
/// between shifting by one, under the vectors DVs.
bool isLegalForPermutation(unsigned DstLevel, unsigned SrcLevel, unsigned OutmostLevel,
                           ArrayRef<DirectionVector> DVs);

} // namespace DDUtils
} // namespace loopopt
} // namespace llvm

#endif
