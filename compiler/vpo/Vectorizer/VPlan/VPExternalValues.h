//===- VPExternalValues.h - Values outside the plans of a loop --*- C++ -*-===//
//
// All plans made for one SIMD loop share one VPExternalValues: the uniqued
// plan constants, the definitions from before the loop, the uses after it,
// the metadata and inline-assembly wrappers, the original incoming values
// and the scalar in/out lists of the scalar plans. A value that crosses the
// loop boundary has one merge id, the same in every plan of the loop: the
// external use at position m, the original incoming value m and each plan's
// live-in and live-out m belong to it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPEXTERNALVALUES_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPEXTERNALVALUES_H

#include "OptReportStatsTracker.h"
#include "Vectorizer/VPlan/VPOperandHIR.h"
#include "Vectorizer/VPlan/VPValue.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/FoldingSet.h"
#include "llvm/ADT/MapVector.h"

#include <map>
#include <memory>

namespace llvm {

class APInt;
class Constant;
class ConstantInt;
class InlineAsm;
class Loop;
class MetadataAsValue;
class Module;
class PHINode;

namespace vpo {

class VPLoop;

/// A plan constant wrapping an LLVM constant (subclass id 3).
class VPConstant : public VPValue {
public:
  Constant *getConstant() const;
  static bool classof(const VPValue *V) {
    return V->getVPValueID() == VPValue::VPConstantSC;
  }

protected:
  friend class VPExternalValues;
  explicit VPConstant(Constant *C);
};

/// A plan constant whose constant is an LLVM ConstantInt.
class VPConstantInt : public VPConstant {
public:
  ConstantInt *getConstantInt() const;
  uint64_t getZExtValue() const;
  int64_t getSExtValue() const;
  static bool classof(const VPValue *V);

private:
  friend class VPExternalValues;
  explicit VPConstantInt(ConstantInt *C);
};

/// A value defined outside the plan (subclass id 4). Definitions of plans
/// built from HIR are unique per key (HIR node, symbase, IV level).
class VPExternalDef : public VPValue, public FoldingSetNode {
public:
  ~VPExternalDef() override;

  VPOperandHIR *getOperandHIR() const { return OperandHIR.get(); }
  void Profile(FoldingSetNodeID &ID) const;
  static void profileKey(FoldingSetNodeID &ID, const void *Node,
                         unsigned Symbase, unsigned IVLevel);

  static bool classof(const VPValue *V) {
    return V->getVPValueID() == VPValue::VPExternalDefSC;
  }

private:
  friend class VPExternalValues;
  VPExternalDef(Type *Ty, Value *UV);
  VPExternalDef(Type *Ty, std::unique_ptr<VPOperandHIR> Operand,
                const void *KeyNode, unsigned Symbase, unsigned IVLevel);

  std::unique_ptr<VPOperandHIR> OperandHIR;
  const void *KeyNode = nullptr;
  unsigned KeySymbase = 0;
  unsigned KeyIVLevel = 0;
};

/// Metadata used as an operand (subclass id 5).
class VPMetadataAsValue : public VPValue {
public:
  MetadataAsValue *getMetadataAsValue() const;
  static bool classof(const VPValue *V) {
    return V->getVPValueID() == VPValue::VPMetadataAsValueSC;
  }

private:
  friend class VPExternalValues;
  explicit VPMetadataAsValue(MetadataAsValue *MD);
};

/// An inline-assembly callee (subclass id 14).
class VPInlineAsm : public VPValue {
public:
  InlineAsm *getInlineAsm() const;
  static bool classof(const VPValue *V) {
    return V->getVPValueID() == VPValue::VPInlineAsmSC;
  }

private:
  friend class VPExternalValues;
  explicit VPInlineAsm(InlineAsm *IA);
};

/// A use after the loop of values computed in it (subclass id 6), named by
/// its merge id. Plans built from LLVM IR give it the exit-block phi it
/// stands for as underlying value; IR-less uses have neither that nor HIR
/// data.
class VPExternalUse : public VPUser {
public:
  VPExternalUse(Type *Ty, unsigned MergeId, PHINode *ExitPhi = nullptr);
  ~VPExternalUse() override;

  unsigned getMergeId() const { return MergeId; }
  VPOperandHIR *getOperandHIR() const { return OperandHIR.get(); }
  void setOperandHIR(std::unique_ptr<VPOperandHIR> O) {
    OperandHIR = std::move(O);
  }
  /// Appends `V` with the LLVM value it stands for.
  void addOperandWithUnderlyingValue(VPValue *V, Value *Underlying);
  Value *getUnderlyingOperand(unsigned I) const {
    return I < UnderlyingOperands.size() ? UnderlyingOperands[I] : nullptr;
  }
  /// Removes operand `I` and the LLVM value paired with it.
  void removeOperandAndUnderlying(unsigned I);
  bool hasUnderlyingOrHIRData() const {
    return getUnderlyingValue() || OperandHIR;
  }

  static bool classof(const VPValue *V) {
    return V->getVPValueID() == VPValue::VPExternalUseSC;
  }

private:
  std::unique_ptr<VPOperandHIR> OperandHIR;
  SmallVector<Value *, 2> UnderlyingOperands;
  unsigned MergeId;
};

/// A plan's substitute for an incoming value of the loop (subclass id 9).
class VPLiveInValue : public VPValue {
public:
  /// Named "vp.livein." plus the merge id.
  VPLiveInValue(unsigned MergeId, Type *Ty);
  unsigned getMergeId() const { return MergeId; }
  static bool classof(const VPValue *V) {
    return V->getVPValueID() == VPValue::VPLiveInValueSC;
  }

private:
  unsigned MergeId;
};

/// A plan's holder of an outgoing value (subclass id 10); one operand.
class VPLiveOutValue : public VPUser {
public:
  /// Named "vp.liveout." plus the merge id.
  VPLiveOutValue(unsigned MergeId, VPValue *Operand);
  ~VPLiveOutValue() override;
  unsigned getMergeId() const { return MergeId; }
  VPValue *getValue() const { return getOperand(0); }
  static bool classof(const VPValue *V) {
    return V->getVPValueID() == VPValue::VPLiveOutValueSC;
  }

private:
  unsigned MergeId;
};

/// What a scalar plan needs of one crossing value of an LLVM loop.
struct ScalarInOutDescr {
  /// The entity's header phi; null except for the entity's first use.
  PHINode *Phi;
  /// The phi's incoming-value number from the preheader, -1 when unknown.
  int StartOpNum;
  const Value *LiveOut;
  unsigned MergeId;
};

/// The same for an HIR loop.
struct ScalarInOutDescrHIR {
  unsigned MergeId;
  loopopt::RegDDRef *Ref;
  /// The reference is the loop's upper bound, standing for the main IV.
  bool IsMainIV;
};

/// Descriptors by merge id in insertion order; the first one added for a
/// merge id wins.
template <typename DescrTy> class ScalarInOutListImpl {
public:
  /// False when the merge id already has a descriptor.
  bool insert(const DescrTy &D) {
    return List.insert({D.MergeId, std::make_unique<DescrTy>(D)}).second;
  }
  const DescrTy *getDescr(unsigned MergeId) const {
    auto It = List.find(MergeId);
    return It == List.end() ? nullptr : It->second.get();
  }
  size_t size() const { return List.size(); }
  auto begin() const { return List.begin(); }
  auto end() const { return List.end(); }

private:
  MapVector<unsigned, std::unique_ptr<DescrTy>> List;
};

class ScalarInOutList : public ScalarInOutListImpl<ScalarInOutDescr> {
public:
  bool add(PHINode *Phi, int StartOpNum, const Value *LiveOut,
           unsigned MergeId) {
    return insert({Phi, StartOpNum, LiveOut, MergeId});
  }
};

class ScalarInOutListHIR : public ScalarInOutListImpl<ScalarInOutDescrHIR> {
public:
  bool add(unsigned MergeId, loopopt::RegDDRef *Ref, bool IsMainIV) {
    return insert({MergeId, Ref, IsMainIV});
  }
};

class VPExternalValues {
public:
  explicit VPExternalValues(Module *M);
  VPExternalValues(const VPExternalValues &) = delete;
  VPExternalValues &operator=(const VPExternalValues &) = delete;
  /// Every plan of the loop must be gone by then.
  ~VPExternalValues();

  Module *getModule() const { return M; }

  /// The plan constant of `C`, made on first request.
  VPConstant *getVPConstant(Constant *C);
  /// A new definition for `V`; callers keep the map that prevents
  /// duplicates.
  VPExternalDef *getVPExternalDef(Value *V);
  /// The HIR definition of a temp; never creates one.
  VPExternalDef *getVPExternalDefForSymbase(unsigned Symbase) const;
  VPExternalDef *getVPExternalDefForIV(unsigned IVLevel, Type *Ty);
  VPExternalDef *getVPExternalDefForIfCond(const loopopt::HLIf *If);

  /// Appends `U` (made by the caller with merge id `MergeId`, which must be
  /// the current number of uses); returns it.
  VPExternalUse *insertExternalUse(std::unique_ptr<VPExternalUse> U,
                                   unsigned MergeId);
  /// A new IR-less use of type `Ty` with the next merge id.
  VPExternalUse *createVPExternalUseNoIR(Type *Ty);
  VPExternalUse *getExternalUse(unsigned MergeId) const {
    return MergeId < ExternalUses.size() ? ExternalUses[MergeId].get()
                                         : nullptr;
  }
  unsigned getNumExternalUses() const { return ExternalUses.size(); }
  ArrayRef<std::unique_ptr<VPExternalUse>> externalUses() const {
    return ExternalUses;
  }
  ArrayRef<std::unique_ptr<VPExternalDef>> externalDefs() const {
    return ExternalDefs;
  }

  VPMetadataAsValue *getVPMetadataAsValue(MetadataAsValue *MD);
  /// The constant and metadata-wrapper maps, for the plan verifier.
  const DenseMap<Constant *, std::unique_ptr<VPConstant>> &constants() const {
    return Constants;
  }
  const DenseMap<MetadataAsValue *, std::unique_ptr<VPMetadataAsValue>> &
  metadataWrappers() const {
    return MDWrappers;
  }
  VPInlineAsm *getVPInlineAsm(InlineAsm *IA);

  /// Resizes to `N`; new slots are null.
  void allocateOriginalIncomingValues(int N);
  void addOriginalIncomingValue(VPValue *V) { OriginalIncoming.push_back(V); }
  VPValue *getOriginalIncomingValue(unsigned MergeId) const {
    return MergeId < OriginalIncoming.size() ? OriginalIncoming[MergeId]
                                             : nullptr;
  }
  void setOriginalIncomingValue(unsigned MergeId, VPValue *V);
  unsigned getNumOriginalIncomingValues() const {
    return OriginalIncoming.size();
  }

  ScalarInOutList &getOrCreateScalarLoopInOuts(const Loop *L) {
    return ScalarInOuts[L];
  }
  const ScalarInOutList *getScalarLoopInOuts(const Loop *L) const;
  ScalarInOutListHIR &getOrCreateScalarLoopInOutsHIR(const loopopt::HLLoop *L) {
    return ScalarInOutsHIR[L];
  }

  /// The report statistics of plan loop `L`, empty on first request; every
  /// plan of the loop shares them.
  OptReportStatsTracker &getOrCreateOptRptStatsForLoop(const VPLoop *L) {
    return OptRptStats[L];
  }
  void setOptRptStatsForLoop(const VPLoop *L, const OptReportStatsTracker &T) {
    OptRptStats[L] = T;
  }

private:
  VPExternalDef *findOrCreateHIRDef(const void *KeyNode, unsigned Symbase,
                                    unsigned IVLevel, Type *Ty,
                                    std::unique_ptr<VPOperandHIR> Operand);

  Module *M;
  DenseMap<Constant *, std::unique_ptr<VPConstant>> Constants;
  DenseMap<InlineAsm *, std::unique_ptr<VPInlineAsm>> InlineAsms;
  SmallVector<std::unique_ptr<VPExternalDef>, 16> ExternalDefs;
  mutable FoldingSet<VPExternalDef> ExternalDefsHIR{6};
  SmallVector<std::unique_ptr<VPExternalUse>, 16> ExternalUses;
  DenseMap<MetadataAsValue *, std::unique_ptr<VPMetadataAsValue>> MDWrappers;
  SmallVector<VPValue *, 16> OriginalIncoming;
  std::map<const Loop *, ScalarInOutList> ScalarInOuts;
  std::map<const loopopt::HLLoop *, ScalarInOutListHIR> ScalarInOutsHIR;
  std::map<const VPLoop *, OptReportStatsTracker> OptRptStats;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPEXTERNALVALUES_H
