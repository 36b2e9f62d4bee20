//===- VPValue.h - Values and users of the plan IR --------------*- C++ -*-===//
//
// Every datum of a plan is a VPValue; everything that reads values is a
// VPUser, itself a value. Kinds are told apart by a one-byte subclass id, not
// by run-time type information. Values are owned by their container, never
// by their users.
//
// Invariant: for every operand slot of a user U holding V, V's user list
// holds U once for that slot. User lists keep insertion order; a removed use
// closes the gap (block predecessor order depends on it).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPVALUE_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPVALUE_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/Twine.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MemAlloc.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace llvm {

class Type;
class Value;

namespace vpo {

class VPBasicBlock;
class VPCloneUtils;
class VPLoop;
class VPUser;

/// A list of pointers with `N` inline slots and one word of size and
/// capacity: eight bytes less than a SmallVector, which also keeps a
/// pointer to its first element. Every record of a plan holds a user list
/// and most an operand list, so this is what a walk over a plan reads.
template <typename T, unsigned N> class VPPointerList {
  static_assert(std::is_pointer_v<T> && N > 0, "a list of pointers");

public:
  using iterator = T *;
  using const_iterator = T const *;

  VPPointerList() = default;
  VPPointerList(const VPPointerList &) = delete;
  VPPointerList &operator=(const VPPointerList &) = delete;
  ~VPPointerList() {
    if (onHeap())
      free(Heap);
  }

  T *data() { return onHeap() ? Heap : Inline; }
  T const *data() const { return onHeap() ? Heap : Inline; }
  unsigned size() const { return Size; }
  bool empty() const { return Size == 0; }
  iterator begin() { return data(); }
  iterator end() { return data() + Size; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + Size; }
  T &operator[](unsigned I) { return data()[I]; }
  T operator[](unsigned I) const { return data()[I]; }
  T &back() { return data()[Size - 1]; }
  operator ArrayRef<T>() const { return ArrayRef<T>(data(), Size); }

  void push_back(T V) {
    if (Size == Capacity)
      grow();
    data()[Size++] = V;
  }
  void pop_back() { --Size; }
  void clear() { Size = 0; }
  iterator erase(iterator It) { return erase(It, It + 1); }
  iterator erase(iterator First, iterator Last) {
    std::copy(Last, end(), First);
    Size -= static_cast<unsigned>(Last - First);
    return First;
  }

private:
  bool onHeap() const { return Capacity > N; }
  void grow() {
    if (Capacity > std::numeric_limits<uint32_t>::max() / 2)
      report_bad_alloc_error("a plan value list outgrew 32-bit counts");
    uint32_t NewCapacity = Capacity * 2;
    if (onHeap()) {
      Heap = static_cast<T *>(safe_realloc(Heap, NewCapacity * sizeof(T)));
    } else {
      auto *Grown = static_cast<T *>(safe_malloc(NewCapacity * sizeof(T)));
      std::copy(Inline, Inline + Size, Grown);
      Heap = Grown;
    }
    Capacity = NewCapacity;
  }

  union {
    T Inline[N];
    T *Heap;
  };
  uint32_t Size = 0;
  uint32_t Capacity = N;
};

class VPValue {
public:
  /// Subclass ids; 0 is that of the placeholders a conflict region holds
  /// for the values flowing into it, 1 and 7 are unused.
  enum VPValueTy : unsigned char {
    VPInstructionSC = 2,
    VPConstantSC = 3,
    VPExternalDefSC = 4,
    VPMetadataAsValueSC = 5,
    VPExternalUseSC = 6,
    VPBasicBlockSC = 8,
    VPLiveInValueSC = 9,
    VPLiveOutValueSC = 10,
    VPRegionSC = 11,
    VPProxyUser12SC = 12,
    VPProxyUser13SC = 13,
    VPInlineAsmSC = 14,
  };

  VPValue(const VPValue &) = delete;
  VPValue &operator=(const VPValue &) = delete;
  /// A value may only be destroyed once nothing uses it.
  virtual ~VPValue();

  unsigned getVPValueID() const { return SubclassID; }
  Type *getType() const { return Ty; }

  // Names carry the prefix "vp." (blocks none).
  StringRef getName() const {
    return Name ? StringRef(Name->chars(), Name->Length) : StringRef();
  }
  /// An empty text keeps the name; a text without the prefix gets it.
  void setName(const Twine &NewName);
  /// Takes `Other`'s name, sharing its characters.
  void copyNameFrom(const VPValue &Other);
  /// The name without the prefix.
  StringRef getOrigName() const;
  StringRef getVPNamePrefix() const;

  /// The LLVM value this value was made from, or null.
  Value *getUnderlyingValue() const { return UnderlyingVal; }
  /// The number a plan gave this value for its dense tables, 0 for none.
  unsigned getDenseNumber() const { return DenseNumber; }
  /// Stores `V` as valid underlying value; names an unnamed value after it.
  void setUnderlyingValue(Value *V);
  /// True for every value that is not an instruction; see VPInstruction.
  bool isUnderlyingIRValid() const;
  /// Acts on instructions only.
  void invalidateUnderlyingIR();

  // Users, one entry per use, in the order the uses were made.
  using user_iterator = VPUser **;
  using const_user_iterator = VPUser *const *;
  unsigned getNumUsers() const { return Users.size(); }
  bool hasUsers() const { return !Users.empty(); }
  user_iterator user_begin() { return Users.begin(); }
  user_iterator user_end() { return Users.end(); }
  const_user_iterator user_begin() const { return Users.begin(); }
  const_user_iterator user_end() const { return Users.end(); }
  ArrayRef<VPUser *> users() const { return Users; }

  /// Replaces this value by `New` in every user for which `ShouldReplace`
  /// holds. Users are collected before the first replacement.
  void replaceUsesWithIf(VPValue *New,
                         function_ref<bool(VPUser *)> ShouldReplace,
                         bool InvalidateIR = true);
  void replaceAllUsesWith(VPValue *New, bool InvalidateIR = true);
  /// Instructions in `Block` only; external uses and live-outs are skipped.
  void replaceAllUsesWithInBlock(VPValue *New, const VPBasicBlock &Block,
                                 bool InvalidateIR = true);
  void replaceUsesWithInBlockIf(VPValue *New, const VPBasicBlock &Block,
                                function_ref<bool(VPUser *)> ShouldReplace,
                                bool InvalidateIR = true);
  /// Instructions that `Loop` contains.
  void replaceAllUsesWithInLoop(VPValue *New, const VPLoop &Loop,
                                bool InvalidateIR = true);
  /// Instructions whose parent is one of `Blocks`.
  void replaceAllUsesWithInRegion(VPValue *New,
                                  ArrayRef<const VPBasicBlock *> Blocks,
                                  bool InvalidateIR = true);

protected:
  /// Names the value "vp." (blocks: no prefix) plus `UV`'s name when `UV` is
  /// named; the underlying IR is valid exactly when `UV` is given.
  VPValue(unsigned char SC, Type *Ty, Value *UV = nullptr);

  bool getUnderlyingIRFlag() const { return UnderlyingIRValid; }
  void setUnderlyingIRFlag(bool Valid) { UnderlyingIRValid = Valid; }

  // Two bytes an instruction keeps here, where they fill the padding of the
  // header: its opcode and its operator flags (every flag the operator
  // kinds define lies in the low byte).
  unsigned char InstOpcode = 0;
  unsigned char InstOperatorFlags = 0;

  /// An instruction record allocated from a VPRecordSlab.
  bool isInRecordSlab() const { return InRecordSlab; }
  void setInRecordSlab() { InRecordSlab = true; }

private:
  friend class VPCloneUtils;
  friend class VPUser;
  friend class VPlan;

  void addUser(VPUser *U) { Users.push_back(U); }
  /// Removes the first entry of `U`.
  void removeUser(VPUser *U);
  /// Removes the last entry of `U`; when `U` drops every use at once the
  /// result equals removing first entries, and recent uses sit at the end.
  void removeLastUserEntry(VPUser *U);

  /// The characters of a name, shared by the copies of a value that keep
  /// its name (a copied plan names every instruction as its original).
  /// Never changed once made: a new name gets storage of its own. The
  /// values of one loop live on one thread, so the count is a plain one.
  struct NameStorage {
    uint32_t RefCount;
    uint32_t Length;
    const char *chars() const { return reinterpret_cast<const char *>(this + 1); }
    char *chars() { return reinterpret_cast<char *>(this + 1); }
  };
  void assignName(StringRef Text);
  void releaseName();

  const unsigned char SubclassID;
  bool UnderlyingIRValid : 1;
  // Marks of a plan's teardown: a user that dies with the plan, and a value
  // whose user list has already lost the dying users.
  bool DyingUser : 1 = false;
  bool UsersPruned : 1 = false;
  bool InRecordSlab : 1 = false;
  // The slot of this value in the dense tables of the plan that numbered
  // it (VPlan::getDenseNumber), 0 for none. Only a hint: tables check their
  // key, so a value numbered by another plan falls back to a map.
  mutable unsigned DenseNumber = 0;
  Type *Ty;
  NameStorage *Name = nullptr;
  VPPointerList<VPUser *, 1> Users;
  Value *UnderlyingVal;
};

class VPUser : public VPValue {
public:
  /// Does not touch the operands' user lists: containers drop the
  /// references of their users before destroying them.
  ~VPUser() override;

  /// Empty; kept for the IR's dispatch order, no class overrides it.
  virtual void invalidateIR() {}

  unsigned getNumOperands() const { return Operands.size(); }
  VPValue *getOperand(unsigned I) const {
    assert(I < Operands.size() && "operand index out of range");
    return Operands[I];
  }
  using operand_iterator = VPValue **;
  using const_operand_iterator = VPValue *const *;
  operand_iterator op_begin() { return Operands.begin(); }
  operand_iterator op_end() { return Operands.end(); }
  const_operand_iterator op_begin() const { return Operands.begin(); }
  const_operand_iterator op_end() const { return Operands.end(); }
  ArrayRef<VPValue *> operands() const { return Operands; }

  void addOperand(VPValue *V);
  void setOperand(unsigned I, VPValue *V);
  /// Later operands move down by one.
  void removeOperand(unsigned I);
  /// Last to first.
  void removeAllOperands();
  void replaceUsesOfWith(VPValue *From, VPValue *To, bool InvalidateIR = true);
  /// Unregisters from every operand and empties the operand list.
  void dropAllReferences();

  static bool classof(const VPValue *V) {
    switch (V->getVPValueID()) {
    case VPInstructionSC:
    case VPExternalUseSC:
    case VPLiveOutValueSC:
    case VPProxyUser12SC:
    case VPProxyUser13SC:
      return true;
    default:
      return false;
    }
  }

protected:
  VPUser(unsigned char SC, ArrayRef<VPValue *> Ops, Type *Ty,
         Value *UV = nullptr);

private:
  friend class VPCloneUtils;
  friend class VPValue;
  friend class VPlan;

  /// Empties the operand list without touching user lists, nor the
  /// successors a block keeps; for a dying plan that has already removed
  /// these uses in bulk.
  void forgetOperands() { Operands.clear(); }

  VPPointerList<VPValue *, 2> Operands;
};

/// A user that only keeps values alive for the loop optimiser's front end.
template <unsigned SC> class VPProxyUser : public VPUser {
  static_assert(SC == VPValue::VPProxyUser12SC || SC == VPValue::VPProxyUser13SC,
                "proxy users have ids 12 and 13");

public:
  VPProxyUser(ArrayRef<VPValue *> Ops, Type *Ty) : VPUser(SC, Ops, Ty) {}
  ~VPProxyUser() override { dropAllReferences(); }

  static bool classof(const VPValue *V) { return V->getVPValueID() == SC; }
};

namespace VPlanUtils {
/// `Prefix` followed by a process-wide counter (from 1), incremented
/// atomically, so concurrent compilations get distinct names.
std::string createUniqueName(const Twine &Prefix);

// A plan's records are mostly allocated in the order its blocks list them
// (the import and a copy make them in that order), a few hundred bytes
// apart, so the records a walk in block order reads next lie just past the
// current one in memory. Plans of 10^5 instructions fit in no cache, and
// the processor's stream detection restarts at every page: a walk asks for
// the lines some records ahead while it works on the current one. Only a
// hint, nothing is read: a record elsewhere only costs the request.
inline constexpr unsigned RecordPrefetchDistance = 2048;
inline constexpr unsigned RecordPrefetchSpan = 256;

// The addresses are computed as integers: they may lie outside any object.
inline void prefetchRecordLines(uintptr_t Address) {
  for (unsigned Off = 0; Off < RecordPrefetchSpan; Off += 64)
    __builtin_prefetch(reinterpret_cast<const void *>(Address + Off));
}
/// For walks in block order (addresses rising).
inline void prefetchRecordsAhead(const void *Record) {
  prefetchRecordLines(reinterpret_cast<uintptr_t>(Record) + RecordPrefetchDistance);
}
/// For walks against block order (addresses falling).
inline void prefetchRecordsBehind(const void *Record) {
  prefetchRecordLines(reinterpret_cast<uintptr_t>(Record) - RecordPrefetchDistance);
}
} // namespace VPlanUtils

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPVALUE_H
