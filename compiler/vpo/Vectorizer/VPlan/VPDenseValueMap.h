//===- VPDenseValueMap.h - Per-value tables indexed by plan numbers -*- C++ -*-===//
//
// A map from plan values to data for analyses that record nearly every
// instruction of a plan. Instructions sit in a vector at the number their
// plan gives them (VPlan::getDenseNumber), so an analysis that walks the
// plan in the order it numbered it reads and writes its table in sequence;
// a hashed map of pointers touches a random cache line per lookup, which
// dominates on plans that do not fit in the caches.
//
// Numbers are hints: every slot holds its key, and a value without a slot
// here (not an instruction, no plan yet, or numbered by another plan into a
// slot that is taken) lives in a side map. Lookups therefore give the same
// answers as a plain map whatever the numbers are.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPDENSEVALUEMAP_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPDENSEVALUEMAP_H

#include "Vectorizer/VPlan/VPValue.h"

#include "llvm/ADT/DenseMap.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

namespace llvm {
namespace vpo {

class VPlan;

/// VPlan::getDenseNumber and VPlan::getDenseNumberBound, out of line so
/// that this header does not need the plan's.
unsigned getPlanDenseNumber(const VPlan &Plan, const VPValue &V);
unsigned getPlanDenseNumberBound(const VPlan &Plan);

template <typename ValueT> class VPDenseValueMap {
public:
  /// The plan whose numbers index the slots. Entries made under another
  /// plan move to the side map.
  void setPlan(const VPlan *P) {
    if (P == Plan)
      return;
    for (auto &[Key, Val] : Slots)
      if (Key)
        Others.try_emplace(Key, std::move(Val));
    Slots.clear();
    NumSlotted = 0;
    Plan = P;
  }
  const VPlan *getPlan() const { return Plan; }

  /// Room for the slots of every number the plan has given.
  void reserveForPlan() {
    if (Plan && Slots.size() < getPlanDenseNumberBound(*Plan))
      Slots.resize(getPlanDenseNumberBound(*Plan));
  }
  /// Capacity for slots up to number `N`, so a fill that numbers as it
  /// goes grows the slots without moving them.
  void reserve(size_t N) { Slots.reserve(N); }

  ValueT *find(const VPValue *V) {
    unsigned N = V->getDenseNumber();
    if (N < Slots.size() && Slots[N].first == V)
      return &Slots[N].second;
    if (Others.empty())
      return nullptr;
    auto It = Others.find(V);
    return It == Others.end() ? nullptr : &It->second;
  }
  const ValueT *find(const VPValue *V) const {
    return const_cast<VPDenseValueMap *>(this)->find(V);
  }
  /// The entry of `Key` if it sits in slot `N`; `Key` is not read, so it
  /// may be a value that no longer exists.
  const ValueT *findInSlot(unsigned N, const VPValue *Key) const {
    return N && N < Slots.size() && Slots[N].first == Key ? &Slots[N].second : nullptr;
  }
  /// The entry of `Key` if the side map holds it; `Key` is not read.
  const ValueT *findInSideMap(const VPValue *Key) const {
    if (Others.empty())
      return nullptr;
    auto It = Others.find(Key);
    return It == Others.end() ? nullptr : &It->second;
  }
  bool contains(const VPValue *V) const { return find(V); }

  /// The entry of `V`, value-initialised when missing; the bool is true
  /// when it was missing.
  std::pair<ValueT *, bool> insert(const VPValue *V) {
    if (ValueT *Found = find(V))
      return {Found, false};
    if (unsigned N = Plan ? getPlanDenseNumber(*Plan, *V) : 0) {
      if (N >= Slots.size())
        Slots.resize(std::max<size_t>(N + 1, getPlanDenseNumberBound(*Plan)));
      if (!Slots[N].first) {
        Slots[N].first = V;
        Slots[N].second = ValueT();
        ++NumSlotted;
        return {&Slots[N].second, true};
      }
    }
    return {&Others[V], true};
  }
  ValueT &operator[](const VPValue *V) { return *insert(V).first; }
  /// insert() for a `V` known to carry number `N` under this map's plan:
  /// `V` is not read. A taken slot sends it to the side map.
  std::pair<ValueT *, bool> insertNumbered(const VPValue *V, unsigned N) {
    assert(V->getDenseNumber() == N && "the value carries another number");
    if (N && Plan && N < getPlanDenseNumberBound(*Plan) && !Others.count(V)) {
      if (N >= Slots.size())
        Slots.resize(getPlanDenseNumberBound(*Plan));
      if (Slots[N].first == V)
        return {&Slots[N].second, false};
      if (!Slots[N].first) {
        Slots[N].first = V;
        Slots[N].second = ValueT();
        ++NumSlotted;
        return {&Slots[N].second, true};
      }
    }
    return insert(V);
  }

  /// Removes the entry of `V`; true when there was one.
  bool erase(const VPValue *V) {
    unsigned N = V->getDenseNumber();
    if (N < Slots.size() && Slots[N].first == V) {
      Slots[N].first = nullptr;
      Slots[N].second = ValueT();
      --NumSlotted;
      return true;
    }
    return Others.erase(V);
  }

  /// Forgets every entry; the slots' memory stays for the next fill.
  void clear() {
    if (NumSlotted)
      for (auto &Slot : Slots)
        Slot = {nullptr, ValueT()};
    NumSlotted = 0;
    Others.clear();
  }

  size_t size() const { return NumSlotted + Others.size(); }
  bool empty() const { return !size(); }

  /// Calls `F(Key, Value, Slot)` for every entry: slots in number order,
  /// then the side map's entries with slot 0. Keys are not read.
  template <typename FnT> void forEach(FnT F) const {
    for (unsigned N = 0, E = Slots.size(); N != E; ++N)
      if (Slots[N].first)
        F(Slots[N].first, Slots[N].second, N);
    for (const auto &[Key, Val] : Others)
      F(Key, Val, 0u);
  }

private:
  const VPlan *Plan = nullptr;
  std::vector<std::pair<const VPValue *, ValueT>> Slots;
  DenseMap<const VPValue *, ValueT> Others;
  size_t NumSlotted = 0;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPDENSEVALUEMAP_H
