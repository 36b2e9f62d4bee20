//===- WRNLoopInfo.h - Loop information of a loop region --------*- C++ -*-===//
//
// A loop-associated directive region carries the loop it encloses and the
// normalized induction variables and upper bounds the front end passes in
// its "QUAL.OMP.NORMALIZED.IV" and "QUAL.OMP.NORMALIZED.UB" clauses, one per
// collapsed level.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_WREGIONINFO_WRNLOOPINFO_H
#define ZEMYX_VPO_WREGIONINFO_WRNLOOPINFO_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace llvm {

class BasicBlock;
class Function;
class Loop;
class LoopInfo;
class Type;
class Value;
class formatted_raw_ostream;

namespace vpo {

class WRNLoopInfo {
public:
  explicit WRNLoopInfo(LoopInfo *LI) : LI(LI) {}

  LoopInfo *getLoopInfo() const { return LI; }
  void setLoop(Loop *L) { TheLoop = L; }
  Loop *getLoop() const { return TheLoop; }

  void addNormIV(Value *V, Type *ElemTy) { NormIV.push_back(V), NormIVElemTy.push_back(ElemTy); }
  void addNormUB(Value *V, Type *ElemTy) { NormUB.push_back(V), NormUBElemTy.push_back(ElemTy); }
  /// Entry `I` of a list; null when `I` is beyond it.
  Value *getNormIV(unsigned I = 0) const { return entry(NormIV, I); }
  Type *getNormIVElemTy(unsigned I = 0) const { return entry(NormIVElemTy, I); }
  Value *getNormUB(unsigned I = 0) const { return entry(NormUB, I); }
  Type *getNormUBElemTy(unsigned I = 0) const { return entry(NormUBElemTy, I); }
  unsigned getNormIVSize() const { return NormIV.size(); }
  unsigned getNormUBSize() const { return NormUB.size(); }

  void setZTTBB(unsigned Level, BasicBlock *BB) { ZTTBBs[Level] = BB; }
  /// The zero-trip-test block of `Level`; null when none was recorded.
  BasicBlock *getZTTBB(unsigned Level) const { return ZTTBBs.lookup(Level); }

  void setKnownNDRange(bool B = true) { KnownNDRange = B; }
  bool isKnownNDRange() const { return KnownNDRange; }
  void setLoopMissing(bool B = true) { LoopMissing = B; }
  bool getLoopMissing() const { return LoopMissing; }
  void setNDRangeDimOffset(uint8_t O) { NDRangeDimOffset = O; }
  uint8_t getNDRangeDimOffset() const { return NDRangeDimOffset; }

  /// The trip count of the whole nest when every level's upper bound is
  /// stored once as a constant; 1 without levels; 0 when a level runs no
  /// iteration. No value when unknown or beyond 64 bits.
  std::optional<uint64_t> getConstantTripCountOrNull() const;

  void printNormIVUB(formatted_raw_ostream &OS) const;
  void print(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const;

  /// After a region's blocks moved into the outlined function `F`, drops
  /// them from the loop analysis, and the loops left empty with them.
  void removeBlocksInFn(Function *F);

private:
  template <typename T> static T *entry(const SmallVectorImpl<T *> &List, unsigned I) {
    return I < List.size() ? List[I] : nullptr;
  }

  LoopInfo *LI;
  Loop *TheLoop = nullptr;
  SmallVector<Value *, 2> NormIV;
  SmallVector<Type *, 2> NormIVElemTy;
  SmallVector<Value *, 2> NormUB;
  SmallVector<Type *, 2> NormUBElemTy;
  DenseMap<unsigned, BasicBlock *> ZTTBBs;
  bool KnownNDRange = false;
  bool LoopMissing = false;
  uint8_t NDRangeDimOffset = 0;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_WREGIONINFO_WRNLOOPINFO_H
