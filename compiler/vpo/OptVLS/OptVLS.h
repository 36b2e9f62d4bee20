//===- OptVLS.h - Grouping of neighbouring strided accesses -----*- C++ -*-===//
//
// Finds memory accesses of a vectorised loop that touch neighbouring
// addresses with one constant stride, groups them, and writes for a group a
// sequence of wide contiguous accesses and two-input shuffles, priced through
// a cost model. The library sees an access only through the virtual
// operations of `OVLSMemref`, which its clients implement; every object
// lives in an `OVLSContext` arena and dies with it.
//
// Distances, strides and sizes come from application addresses and client
// answers: every comparison on them is exact (wider arithmetic), and no
// allocation is sized by a distance.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_OPTVLS_OPTVLS_H
#define ZEMYX_VPO_OPTVLS_OPTVLS_H

#include "llvm/ADT/APInt.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Allocator.h"

#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace llvm {
class LLVMContext;
class TargetTransformInfo;
class VectorType;
} // namespace llvm

namespace OptVLS {

/// The cost that stands for "no sequence" or "no known cost".
inline constexpr int64_t UnknownCost = std::numeric_limits<int64_t>::max();

/// Element size in bits and number of elements.
class OVLSType {
public:
  OVLSType() = default;
  OVLSType(uint32_t ElementSize, uint32_t NumElements)
      : ElementSize(ElementSize), NumElements(NumElements) {}
  uint32_t getElementSize() const { return ElementSize; }
  uint32_t getNumElements() const { return NumElements; }
  /// Bytes of one element; an element under 8 bits counts as 0 bytes.
  uint32_t getElementByteSize() const { return ElementSize / 8; }
  /// Bits of the whole vector.
  uint64_t getSize() const { return uint64_t(ElementSize) * NumElements; }
  bool operator==(const OVLSType &Other) const = default;

private:
  uint32_t ElementSize = 0;
  uint32_t NumElements = 0;
};

enum OVLSAccessKind : uint32_t {
  OVLSAK_None = 0,
  OVLSAK_StridedLoad = 1,
  OVLSAK_StridedStore = 2,
  OVLSAK_IndexedLoad = 3,
  OVLSAK_IndexedStore = 4,
};

inline bool isLoadKind(OVLSAccessKind Kind) {
  return Kind == OVLSAK_StridedLoad || Kind == OVLSAK_IndexedLoad;
}
inline bool isStoreKind(OVLSAccessKind Kind) {
  return Kind == OVLSAK_StridedStore || Kind == OVLSAK_IndexedStore;
}

template <class T> using OVLSVector = llvm::SmallVector<T, 8>;
/// Accepts repeated keys; an insert never replaces an entry.
template <class Key, class Value> using OVLSMap = std::multimap<Key, Value>;

class OVLSContext;

/// Base of every object of an arena. Objects are destroyed only by their
/// context; deleting one directly is a programming error and traps.
class OVLSStorage {
public:
  virtual ~OVLSStorage() = default;
  static void operator delete(void *) noexcept { __builtin_trap(); }
  static void *operator new(std::size_t, void *Place) noexcept { return Place; }
  static void operator delete(void *, void *) noexcept {}

protected:
  OVLSStorage() = default;
  OVLSStorage(const OVLSStorage &) = delete;
  OVLSStorage &operator=(const OVLSStorage &) = delete;
};

/// The arena of one client: bump allocation, destructors run in creation
/// order when the context dies.
class OVLSContext {
public:
  OVLSContext() = default;
  OVLSContext(const OVLSContext &) = delete;
  OVLSContext &operator=(const OVLSContext &) = delete;
  ~OVLSContext();

  /// Allocates a T in the arena and registers it.
  template <class T, class... Args> T *create(Args &&...Arguments) {
    static_assert(std::is_base_of_v<OVLSStorage, T>);
    void *Place = Allocator.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
    Objects.reserve(Objects.size() + 1);
    T *Object = new (Place) T(std::forward<Args>(Arguments)...);
    Objects.push_back(Object);
    return Object;
  }

  /// Copies `Data` into the arena (never destroyed: trivial types only).
  template <class T> llvm::ArrayRef<T> copy(llvm::ArrayRef<T> Data) {
    static_assert(std::is_trivially_destructible_v<T>);
    if (Data.empty())
      return {};
    T *Place = Allocator.Allocate<T>(Data.size());
    std::uninitialized_copy(Data.begin(), Data.end(), Place);
    return llvm::ArrayRef<T>(Place, Data.size());
  }

private:
  llvm::BumpPtrAllocator Allocator;
  std::vector<OVLSStorage *> Objects;
};

/// An access of a vectorised loop, as a client describes it.
class OVLSMemref : public OVLSStorage {
public:
  enum OVLSMemrefKind : uint32_t {
    VLSK_X86InterleavedAccess = 1,
    VLSK_VPlanVLSClientMemref = 2,
    VLSK_HIRVLSClientMemref = 3,
  };

  OVLSMemref(OVLSContext &Context, OVLSMemrefKind Kind, OVLSType Type,
             OVLSAccessKind AccessKind);

  OVLSContext &getContext() const { return Context; }
  OVLSMemrefKind getKind() const { return Kind; }
  int32_t getId() const { return Id; }
  OVLSType getType() const { return Type; }
  OVLSAccessKind getAccessKind() const { return AccessKind; }
  /// References are reused across vectorisation factors.
  void setNumElements(uint32_t NumElements) {
    Type = OVLSType(Type.getElementSize(), NumElements);
  }

  virtual bool isMasked() const { return false; }
  /// This reference's address minus Other's, in bytes, when constant.
  virtual std::optional<int64_t> getConstDistanceFrom(const OVLSMemref &Other) const = 0;
  /// This access may move to Other's position without changing what any
  /// access reads or writes.
  virtual bool canMoveTo(const OVLSMemref &Other) const = 0;
  /// The constant step of the address from one lane to the next, in bytes.
  virtual std::optional<int64_t> getConstStride() const = 0;
  virtual bool dominates(const OVLSMemref &Other) const = 0;
  virtual bool postDominates(const OVLSMemref &Other) const = 0;

private:
  OVLSContext &Context;
  OVLSMemrefKind Kind;
  int32_t Id;
  OVLSType Type;
  OVLSAccessKind AccessKind;
};

/// Accesses served together by wide accesses and shuffles.
class OVLSGroup : public OVLSStorage {
public:
  OVLSGroup(OVLSContext &Context, OVLSMemref *InsertPoint, uint32_t VectorLength,
            OVLSAccessKind AccessKind)
      : Context(Context), InsertPoint(InsertPoint), VectorLength(VectorLength),
        AccessKind(AccessKind) {}

  /// Bytes of one byte-access mask at most; a wider group gets an empty mask.
  static constexpr uint32_t MaxByteAccessMaskBits = 4096;

  OVLSContext &getContext() const { return Context; }
  /// Sorted by increasing address.
  const OVLSVector<OVLSMemref *> &getMembers() const { return Members; }
  OVLSVector<OVLSMemref *> &members() { return Members; }
  size_t size() const { return Members.size(); }
  OVLSMemref *getFirstMember() const { return Members.empty() ? nullptr : Members.front(); }
  OVLSMemref *getInsertPoint() const { return InsertPoint; }
  uint32_t getVectorLength() const { return VectorLength; }
  OVLSAccessKind getAccessKind() const { return AccessKind; }

  /// The first member's stride; nothing for an empty group.
  std::optional<int64_t> getConstStride() const;
  /// One bit per byte of one lane, bit 0 the first byte of the first member.
  /// Zero bits wide when the members span more than `MaxByteAccessMaskBits`
  /// bits or their distances contradict the order.
  llvm::APInt computeByteAccessMask() const;

private:
  OVLSContext &Context;
  OVLSVector<OVLSMemref *> Members;
  OVLSMemref *InsertPoint;
  uint32_t VectorLength;
  OVLSAccessKind AccessKind;
};

/// Operands of sequence instructions.
class OVLSOperand : public OVLSStorage {
public:
  enum OperandKind : uint32_t { OK_Undef = 0, OK_Address = 1, OK_Instruction = 2, OK_Constant = 3 };

  OVLSContext &getContext() const { return Context; }
  OperandKind getKind() const { return Kind; }
  OVLSType getType() const { return Type; }
  void setType(OVLSType NewType) { Type = NewType; }
  virtual int64_t getId() const { return -1; }

protected:
  OVLSOperand(OVLSContext &Context, OperandKind Kind, OVLSType Type)
      : Context(Context), Kind(Kind), Type(Type) {}

private:
  OVLSContext &Context;
  OperandKind Kind;
  OVLSType Type;
};

class OVLSUndef : public OVLSOperand {
public:
  OVLSUndef(OVLSContext &Context, OVLSType Type) : OVLSOperand(Context, OK_Undef, Type) {}
  static OVLSUndef *create(OVLSContext &Context, OVLSType Type);
};

/// The base reference's address in the first lane plus an offset. As a
/// shuffle operand of a store sequence: the values the base reference stores.
class OVLSAddress : public OVLSOperand {
public:
  OVLSAddress(const OVLSMemref &Base, int64_t Offset)
      : OVLSOperand(Base.getContext(), OK_Address, Base.getType()), Base(Base), Offset(Offset) {}
  static OVLSAddress *create(const OVLSMemref &Base, int64_t Offset);
  const OVLSMemref &getBase() const { return Base; }
  int64_t getOffset() const { return Offset; }

private:
  const OVLSMemref &Base;
  int64_t Offset;
};

/// A shuffle mask: 32-bit lane numbers.
class OVLSConstant : public OVLSOperand {
public:
  OVLSConstant(OVLSContext &Context, OVLSType Type, llvm::ArrayRef<int32_t> Lanes)
      : OVLSOperand(Context, OK_Constant, Type), Lanes(Context.copy(Lanes)) {}
  llvm::ArrayRef<int32_t> getLanes() const { return Lanes; }

private:
  llvm::ArrayRef<int32_t> Lanes;
};

class OVLSInstruction : public OVLSOperand {
public:
  enum OperationCode : uint32_t { OC_Load = 0, OC_Store = 1, OC_Shuffle = 2 };

  OperationCode getOperationCode() const { return Code; }
  int64_t getId() const override { return int64_t(Id); }
  uint64_t getInstructionId() const { return Id; }
  virtual void setTypeAndMask(OVLSType, const llvm::APInt &) {}

protected:
  OVLSInstruction(OVLSContext &Context, OperationCode Code, OVLSType Type);

private:
  OperationCode Code;
  uint64_t Id;
};

class OVLSLoad : public OVLSInstruction {
public:
  OVLSLoad(OVLSType Type, OVLSAddress &Address, const llvm::APInt &ElementMask)
      : OVLSInstruction(Address.getContext(), OC_Load, Type), Address(Address),
        ElementMask(ElementMask) {}
  static OVLSLoad *create(OVLSType Type, OVLSAddress &Address, const llvm::APInt &ElementMask);
  OVLSAddress &getAddress() const { return Address; }
  const llvm::APInt &getElementMask() const { return ElementMask; }
  void setTypeAndMask(OVLSType Type, const llvm::APInt &Mask) override;

private:
  OVLSAddress &Address;
  llvm::APInt ElementMask;
};

class OVLSStore : public OVLSInstruction {
public:
  OVLSStore(OVLSOperand &Value, OVLSAddress &Address, const llvm::APInt &ElementMask)
      : OVLSInstruction(Value.getContext(), OC_Store, Value.getType()), Value(Value),
        Address(Address), ElementMask(ElementMask) {}
  static OVLSStore *create(OVLSOperand &Value, OVLSAddress &Address,
                           const llvm::APInt &ElementMask);
  OVLSOperand &getValue() const { return Value; }
  OVLSAddress &getAddress() const { return Address; }
  const llvm::APInt &getElementMask() const { return ElementMask; }
  void setTypeAndMask(OVLSType Type, const llvm::APInt &Mask) override;

private:
  OVLSOperand &Value;
  OVLSAddress &Address;
  llvm::APInt ElementMask;
};

class OVLSShuffle : public OVLSInstruction {
public:
  static constexpr int32_t UndefMask = -1;

  OVLSShuffle(OVLSOperand &First, OVLSOperand &Second, OVLSConstant &Mask)
      : OVLSInstruction(First.getContext(), OC_Shuffle,
                        OVLSType(First.getType().getElementSize(),
                                 Mask.getType().getNumElements())),
        First(First), Second(Second), Mask(Mask) {}
  /// `MaskType` has 32-bit elements, one per result lane; `MaskData` holds
  /// that many lane numbers.
  static OVLSShuffle *create(OVLSOperand &First, OVLSOperand &Second, OVLSType MaskType,
                             const int32_t *MaskData);
  OVLSOperand &getFirst() const { return First; }
  OVLSOperand &getSecond() const { return Second; }
  const OVLSConstant &getMask() const { return Mask; }
  void getShuffleMask(llvm::SmallVectorImpl<int> &Lanes) const;

private:
  OVLSOperand &First;
  OVLSOperand &Second;
  OVLSConstant &Mask;
};

/// Costs of a sequence's instructions. The base knows no instruction cost;
/// clients override. Shuffle masks are classified and priced by the target.
class OVLSCostModel {
public:
  /// `TargetSpecificMasks` says whether the target has the interleave masks
  /// of `isTargetSpecificShuffleMask` as single instructions.
  OVLSCostModel(const llvm::TargetTransformInfo &TTI, llvm::LLVMContext &Context,
                bool TargetSpecificMasks = false)
      : TTI(TTI), Context(Context), TargetSpecificMasks(TargetSpecificMasks) {}
  virtual ~OVLSCostModel() = default;

  virtual int64_t getInstructionCost(const OVLSInstruction &) const { return UnknownCost; }
  virtual int64_t getGatherScatterOpCost(const OVLSMemref &) const { return UnknownCost; }
  /// `Mask` holds lane numbers, 0xFFFFFFFF marking a free lane.
  virtual int64_t getShuffleCost(llvm::ArrayRef<uint32_t> Mask, llvm::VectorType *VecTy) const;

  static bool isExtractSubvectorMask(llvm::ArrayRef<uint32_t> Mask);
  static bool isInsertSubvectorMask(llvm::ArrayRef<uint32_t> Mask, int &Index, int &SubLength);
  static bool isAlternateVectorMask(llvm::ArrayRef<uint32_t> Mask);
  /// The interleave masks 0 n 2 n+2 … and 1 n+1 3 n+3 … (and the empty one).
  static bool isInterleaveMask(llvm::ArrayRef<uint32_t> Mask);

  const llvm::TargetTransformInfo &getTTI() const { return TTI; }
  llvm::LLVMContext &getContext() const { return Context; }

private:
  const llvm::TargetTransformInfo &TTI;
  llvm::LLVMContext &Context;
  bool TargetSpecificMasks;
};

class OptVLSInterface {
public:
  /// Appends the groups of `Mrfs` (program order) to `Grps`; `Map`, when
  /// given, receives one entry per grouped reference.
  static void getGroups(const OVLSVector<OVLSMemref *> &Mrfs, OVLSVector<OVLSGroup *> &Grps,
                        uint32_t VectorLength,
                        OVLSMap<OVLSMemref *, OVLSGroup *> *MemrefToGroupMap = nullptr);

  /// Appends the group's sequence to `Insts`; for load groups `Map` receives
  /// the instruction that yields each member's values. False, `Insts`
  /// unchanged, when the group has no sequence.
  static bool getSequence(const OVLSGroup &Group, const OVLSCostModel &CostModel,
                          OVLSVector<OVLSInstruction *> &Insts,
                          OVLSMap<OVLSMemref *, OVLSInstruction *> *MemrefToInstMap = nullptr);

  /// The sum of the sequence's instruction costs; `UnknownCost` without a
  /// sequence or with an instruction of unknown cost.
  static int64_t getGroupCost(const OVLSGroup &Group, const OVLSCostModel &CostModel);

  static bool getSequencePredefined(const OVLSGroup &Group, OVLSVector<OVLSInstruction *> &Insts,
                                    OVLSMap<OVLSMemref *, OVLSInstruction *> *MemrefToInstMap);
  static void genSeqLoadStride16Packed8xi32(const OVLSGroup &Group,
                                            OVLSVector<OVLSInstruction *> &Insts,
                                            OVLSMap<OVLSMemref *, OVLSInstruction *> *Map);
  static void genSeqLoadStride16Packed8xi16(const OVLSGroup &Group,
                                            OVLSVector<OVLSInstruction *> &Insts,
                                            OVLSMap<OVLSMemref *, OVLSInstruction *> *Map);
  static void genSeqStoreStride16Packed8xi32(const OVLSGroup &Group,
                                             OVLSVector<OVLSInstruction *> &Insts);
};

/// Shuffle-graph synthesis of a load group's sequence (general method).
bool synthesizeLoadSequence(const OVLSGroup &Group, const OVLSCostModel &CostModel,
                            OVLSVector<OVLSInstruction *> &Insts,
                            OVLSMap<OVLSMemref *, OVLSInstruction *> *MemrefToInstMap);

} // namespace OptVLS

#endif // ZEMYX_VPO_OPTVLS_OPTVLS_H
