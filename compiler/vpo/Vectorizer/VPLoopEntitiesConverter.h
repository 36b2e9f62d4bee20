//===- VPLoopEntitiesConverter.h - Legality lists to import descriptors -*- C++ -*-===//
//
// A converter turns the entries of legality's lists into import descriptors,
// one per entry, kept per source loop until the plan's loops exist; then it
// drives each descriptor through its protocol in creation order, so a later
// descriptor sees the entities registered by earlier ones.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLOOPENTITIESCONVERTER_H
#define ZEMYX_VPO_VECTORIZER_VPLOOPENTITIESCONVERTER_H

#include "Vectorizer/VPEntityImportDescr.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"

#include <memory>
#include <utility>

namespace llvm {

class Loop;
class ScalarEvolution;

namespace vpo {

class VPlanHCFGBuilder;

class Loop2VPLoopMapper;

class VPLoopEntitiesConverterBase {
public:
  virtual ~VPLoopEntitiesConverterBase() = default;
  virtual void passToVPlan(VPlanVector *Plan, const Loop2VPLoopMapper &Mapper) = 0;
};

/// Drives descriptors of `DescrT` made for loops of `LoopT`; `MapperT` maps
/// those loops to plan loops.
template <typename DescrT, typename LoopT, typename MapperT>
class VPLoopEntitiesConverter : public VPLoopEntitiesConverterBase {
public:
  explicit VPLoopEntitiesConverter(VPlanVector *Plan) : Plan(Plan) {}

  /// Appends a descriptor list for `L` and fills it from each (list,
  /// converter) pair in argument order.
  template <typename... PairTs> void createDescrList(const LoopT *L, PairTs &&...Pairs) {
    DescrLists.emplace_back(L, SmallVector<std::unique_ptr<DescrT>, 2>());
    (processIterator(Pairs.first, Pairs.second), ...);
  }

  template <typename ListT, typename CvtT> void processIterator(const ListT &List, CvtT &Cvt) {
    auto &Descrs = DescrLists.back().second;
    for (const auto &Entry : List) {
      Descrs.push_back(std::make_unique<DescrT>());
      DescrT &D = *Descrs.back();
      D.clear();
      Cvt(D, Entry);
    }
  }

  void passToVPlan(VPlanVector *P, const MapperT &Mapper) override {
    for (auto &[L, Descrs] : DescrLists) {
      const VPLoop *VPL = Mapper.lookup(L);
      // A descriptor whose loop has no plan loop is dropped.
      if (!VPL)
        continue;
      for (auto &D : Descrs) {
        D->checkParentVPLoop(VPL);
        if (D->isIncomplete())
          D->tryToCompleteByVPlan(P, VPL);
        if (!D->isDuplicate(P, VPL))
          D->passToVPlan(P, VPL);
      }
    }
  }

  size_t getNumDescrs() const {
    size_t N = 0;
    for (const auto &Pair : DescrLists)
      N += Pair.second.size();
    return N;
  }

private:
  VPlanVector *Plan;
  SmallVector<std::pair<const LoopT *, SmallVector<std::unique_ptr<DescrT>, 2>>, 2> DescrLists;
};

/// The source loops of a plan: each LLVM loop of the SIMD nest to the plan
/// loop whose header was imported from its header.
class Loop2VPLoopMapper {
public:
  /// Also copies each LLVM loop's optimisation report to its plan loop.
  Loop2VPLoopMapper(const Loop *L, const VPlanVector *Plan);
  const VPLoop *lookup(const Loop *L) const { return Map.lookup(L); }

private:
  DenseMap<const Loop *, const VPLoop *> Map;
};

/// The memory-alias search shared by the list converters.
class VPEntityConverterBase {
public:
  explicit VPEntityConverterBase(VPlanHCFGBuilder &Builder) : Builder(Builder) {}

  /// Records a detached copy of every value made outside the loop from
  /// `Memory` that the loop uses, through address computations (and loads
  /// when `AliasThroughLoads`).
  void collectMemoryAliases(VPEntityImportDescr &D, Value *Memory, bool AliasThroughLoads);

protected:
  using ChainSet = SmallPtrSet<const Instruction *, 8>;
  bool AliasesWithinLoopImpl(const Instruction *I, SmallPtrSetImpl<const Value *> &Visited,
                             ChainSet &Chain, bool AliasThroughLoads);
  static bool isAliasingInstOrInstChain(const Instruction *I, ChainSet &Chain);
  static bool collectMultiopAliases(const Instruction *I, ChainSet &Chain);

  VPlanHCFGBuilder &Builder;
};

struct ReductionListCvt : VPEntityConverterBase {
  using VPEntityConverterBase::VPEntityConverterBase;
  void operator()(ReductionDescr &D, const std::pair<PHINode *, RecurrenceDescriptor> &E);
};

struct ExplicitReductionListCvt : VPEntityConverterBase {
  using VPEntityConverterBase::VPEntityConverterBase;
  void operator()(ReductionDescr &D,
                  const std::pair<PHINode *, LegalityLLVM::ExplicitReductionDescr> &E);
};

struct InMemoryReductionListCvt : VPEntityConverterBase {
  using VPEntityConverterBase::VPEntityConverterBase;
  void operator()(ReductionDescr &D,
                  const std::pair<Value *, LegalityLLVM::InMemoryReductionDescr> &E);
};

struct UDRListCvt : VPEntityConverterBase {
  using VPEntityConverterBase::VPEntityConverterBase;
  void operator()(ReductionDescr &D, const std::unique_ptr<RedDescrUDR<Value>> &E);
};

struct InductionListCvt : VPEntityConverterBase {
  InductionListCvt(VPlanHCFGBuilder &Builder, VPlanVector *Plan, ScalarEvolution *SE)
      : VPEntityConverterBase(Builder), Plan(Plan), SE(SE) {}
  void operator()(InductionDescr &D, const std::pair<PHINode *, InductionDescriptor> &E);

private:
  VPlanVector *Plan;
  ScalarEvolution *SE;
};

struct LinearListCvt : VPEntityConverterBase {
  LinearListCvt(VPlanHCFGBuilder &Builder, VPlanVector *Plan)
      : VPEntityConverterBase(Builder), Plan(Plan) {}
  void operator()(InductionDescr &D, const std::pair<Value *, LegalityLLVM::LinearDescr> &E);
  /// Set when a constant step does not fit its type once scaled.
  bool hasStepOverflow() const { return StepOverflow; }

private:
  VPlanVector *Plan;
  bool StepOverflow = false;
};

struct PrivatesListCvt : VPEntityConverterBase {
  using VPEntityConverterBase::VPEntityConverterBase;
  void operator()(PrivateDescr &D,
                  const std::pair<const Value *, std::unique_ptr<PrivDescr<Value>>> &E);
};

using ReductionConverter = VPLoopEntitiesConverter<ReductionDescr, Loop, Loop2VPLoopMapper>;
using InductionConverter = VPLoopEntitiesConverter<InductionDescr, Loop, Loop2VPLoopMapper>;
using PrivateConverter = VPLoopEntitiesConverter<PrivateDescr, Loop, Loop2VPLoopMapper>;

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLOOPENTITIESCONVERTER_H
