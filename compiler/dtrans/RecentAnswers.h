//===- RecentAnswers.h - A small table of the answers found last -*- C++ -*-===//
//
// The safety walk asks again and again what it asked of a record, a type or
// a callee a few instructions earlier. A direct-mapped table keeps in each
// slot the last key met there and its answer: a hit costs one compare, where
// the question itself, or a probe of a large map, would cost many.
//
//===----------------------------------------------------------------------===//

#pragma once

#include "llvm/Support/Compiler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace llvm {
namespace dtransOP {

/// The slot of a pointer key: its bits above the allocator's alignment.
/// Keys made one after another, such as a function's instructions, then
/// take the slots in turn. A mix with higher bits (recentSlot) costs two
/// shifts a probe, which the safety walk's tables of pointer keys did not
/// win back in hits.
struct AddressSlot {
  template <size_t Entries> static size_t of(const void *P) {
    return (reinterpret_cast<uintptr_t>(P) >> 4) & (Entries - 1);
  }
};

/// The slot of a key whose first member is a pointer (a pair or a tuple):
/// most such keys differ in it.
struct FirstAddressSlot {
  template <size_t Entries, typename KeyT> static size_t of(KeyT K) {
    return AddressSlot::of<Entries>(std::get<0>(K));
  }
};

/// Entries slots (a power of two), each holding one key and the answer found
/// for it; `SlotT::of<Entries>(Key)`, below Entries, picks a key's slot. An empty slot holds a value-initialised key and answer: a
/// question whose value-initialised key can be asked must have the
/// value-initialised answer there. A slot is overwritten, never removed, so
/// a table keeps only answers that stay true, or is emptied when some stop
/// being.
template <typename KeyT, typename AnswerT, size_t Entries, typename SlotT = AddressSlot>
class RecentAnswers {
  static_assert(Entries != 0 && (Entries & (Entries - 1)) == 0, "a power of two");

public:
  /// get's answer stays in its slot until the slot is written again.
  using Result = const AnswerT &;
  struct Entry {
    KeyT Key{};
    [[no_unique_address]] AnswerT Answer{};
  };

  /// The slot K goes to: it holds K's answer when its key is K.
  LLVM_ATTRIBUTE_ALWAYS_INLINE Entry &slotOf(KeyT K) {
    return Slots[SlotT::template of<Entries>(K)];
  }
  /// K's answer, when kept.
  LLVM_ATTRIBUTE_ALWAYS_INLINE AnswerT *find(KeyT K) {
    Entry &E = slotOf(K);
    return E.Key == K ? &E.Answer : nullptr;
  }
  /// K's answer kept, else Compute()'s, which is then kept. Compute may use
  /// the table, empty it included: the slot is written after it returns.
  template <typename ComputeFn>
  LLVM_ATTRIBUTE_ALWAYS_INLINE const AnswerT &get(KeyT K, ComputeFn &&Compute) {
    Entry &E = slotOf(K);
    if (!(E.Key == K))
      E = Entry{K, Compute()};
    return E.Answer;
  }
  /// The same, but an answer that is null is not kept: for questions
  /// whose "none" may change.
  template <typename ComputeFn>
  LLVM_ATTRIBUTE_ALWAYS_INLINE AnswerT getUnlessNull(KeyT K, ComputeFn &&Compute) {
    if (const Entry &E = slotOf(K); E.Key == K)
      return E.Answer;
    AnswerT A = Compute();
    if (A)
      insert(K, A);
    return A;
  }
  LLVM_ATTRIBUTE_ALWAYS_INLINE void insert(KeyT K, AnswerT A) {
    Entry &E = slotOf(K);
    E.Key = K;
    E.Answer = std::move(A);
  }
  /// Whether K is kept: for a table of keys alone.
  LLVM_ATTRIBUTE_ALWAYS_INLINE bool contains(KeyT K) { return slotOf(K).Key == K; }
  /// Whether K was kept; it is afterwards.
  LLVM_ATTRIBUTE_ALWAYS_INLINE bool testAndInsert(KeyT K) {
    Entry &E = slotOf(K);
    if (E.Key == K)
      return true;
    E.Key = K;
    return false;
  }
  void clear() {
    for (size_t I = 0; I != Entries; ++I)
      Slots[I] = Entry();
  }

private:
  /// A large table lives on the heap, so that a walker on the stack stays
  /// small.
  static constexpr bool OnHeap = sizeof(Entry) * Entries > 16384;
  struct HeapSlots {
    std::unique_ptr<Entry[]> Owned{new Entry[Entries]()};
    Entry &operator[](size_t I) { return Owned[I]; }
  };
  std::conditional_t<OnHeap, HeapSlots, Entry[Entries]> Slots;
};

/// The answer of a table that keeps keys alone.
struct NoAnswer {};

/// A table of the keys met last: `contains` after `insert` tells a key met a
/// moment ago.
template <typename KeyT, size_t Entries, typename SlotT = AddressSlot>
using RecentKeys = RecentAnswers<KeyT, NoAnswer, Entries, SlotT>;

} // namespace dtransOP
} // namespace llvm
