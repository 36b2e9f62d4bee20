//===- VPOperandHIR.h - Loop-optimiser data held by plan values -*- C++ -*-===//
//
// Plans built from the loop optimiser's IR keep, next to their plan values,
// descriptors of the HIR operands they stand for, and per instruction a
// slot of HIR data. Plans built from LLVM IR leave all of it empty; the HIR
// front end fills it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPOPERANDHIR_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPOPERANDHIR_H

#include "llvm/ADT/PointerIntPair.h"
#include "llvm/Support/PointerLikeTypeTraits.h"

#include <cstdint>
#include <memory>

namespace llvm {
namespace loopopt {
class DDRef;
class HLIf;
class HLLoop;
class RegDDRef;
} // namespace loopopt

/// Loop-optimiser nodes are at least 4-byte aligned; pointer unions of plan
/// objects hold them without their definition.
template <> struct PointerLikeTypeTraits<loopopt::HLLoop *> {
  static void *getAsVoidPointer(loopopt::HLLoop *P) { return P; }
  static loopopt::HLLoop *getFromVoidPointer(void *P) {
    return static_cast<loopopt::HLLoop *>(P);
  }
  static constexpr int NumLowBitsAvailable = 2;
};

namespace vpo {

/// Descriptor of the HIR operand a plan value stands for.
class VPOperandHIR {
public:
  enum OperandKind : unsigned char { BlobKind = 0, IndVarKind = 1, IfCondKind = 3 };

  virtual ~VPOperandHIR();
  OperandKind getKind() const { return Kind; }
  virtual std::unique_ptr<VPOperandHIR> clone() const = 0;

protected:
  explicit VPOperandHIR(OperandKind K) : Kind(K) {}

private:
  OperandKind Kind;
};

/// A temp or blob reference; the field is 0 when made for a plain reference.
class VPBlob final : public VPOperandHIR {
public:
  explicit VPBlob(const loopopt::DDRef *Ref, unsigned Field = 0)
      : VPOperandHIR(BlobKind), Ref(Ref), Field(Field) {}
  const loopopt::DDRef *getRef() const { return Ref; }
  unsigned getField() const { return Field; }
  std::unique_ptr<VPOperandHIR> clone() const override;
  static bool classof(const VPOperandHIR *O) { return O->getKind() == BlobKind; }

private:
  const loopopt::DDRef *Ref;
  unsigned Field;
};

/// The induction variable of one loop level.
class VPIndVar final : public VPOperandHIR {
public:
  explicit VPIndVar(unsigned Level) : VPOperandHIR(IndVarKind), Level(Level) {}
  unsigned getLevel() const { return Level; }
  std::unique_ptr<VPOperandHIR> clone() const override;
  static bool classof(const VPOperandHIR *O) { return O->getKind() == IndVarKind; }

private:
  unsigned Level;
};

/// The condition of an if node.
class VPIfCond final : public VPOperandHIR {
public:
  explicit VPIfCond(const loopopt::HLIf *If) : VPOperandHIR(IfCondKind), If(If) {}
  const loopopt::HLIf *getIf() const { return If; }
  std::unique_ptr<VPOperandHIR> clone() const override;
  static bool classof(const VPOperandHIR *O) { return O->getKind() == IfCondKind; }

private:
  const loopopt::HLIf *If;
};

/// HIR data of one instruction: the first word tags the HIR node it stands
/// for; bit 2 is set while that node may serve as code-generation template.
struct VPInstDataHIR {
  static constexpr uintptr_t ValidBit = 4;
  uintptr_t NodeWord = 0;

  bool isValid() const { return NodeWord & ValidBit; }
  void invalidate() { NodeWord &= ~ValidBit; }
};

/// The HIR slot of a plan instruction: an owned operand descriptor, one word
/// of per-opcode attributes and a tagged link to HIR instruction data.
class HIRSpecificsData {
public:
  enum LinkTag : unsigned { OwnData = 0, SharedData = 1, NoData = 3 };

  HIRSpecificsData() = default;
  HIRSpecificsData(const HIRSpecificsData &) = delete;
  HIRSpecificsData &operator=(const HIRSpecificsData &) = delete;
  ~HIRSpecificsData();

  VPOperandHIR *getOperand() const { return Operand.get(); }
  void setOperand(std::unique_ptr<VPOperandHIR> O) { Operand = std::move(O); }
  uint64_t getAttributes() const { return Attributes; }
  void setAttributes(uint64_t A) { Attributes = A; }

  LinkTag getLinkTag() const { return static_cast<LinkTag>(Link.getInt()); }
  /// The own or shared data; null without a link.
  VPInstDataHIR *getInstData() const;
  /// Takes ownership of `Data`.
  void setOwnData(std::unique_ptr<VPInstDataHIR> Data);
  /// Refers to data owned by another instruction.
  void setSharedData(VPInstDataHIR *Data);

  /// A new own record for own data, the same link for shared data, and the
  /// descriptor and attributes.
  void cloneFrom(const HIRSpecificsData &Other);

private:
  void releaseOwnData();

  std::unique_ptr<VPOperandHIR> Operand;
  uint64_t Attributes = 0;
  PointerIntPair<VPInstDataHIR *, 2, unsigned> Link{nullptr, NoData};
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPOPERANDHIR_H
