//===- BlobDDRef.h - The reference to one temp of an operand ----*- C++ -*-===//
//
// A RegDDRef keeps one BlobDDRef per temp its expressions read, so that the
// dependence analysis and the transforms see each temp with its own symbase
// and defined-at level. Its expression is the stand-alone blob of the temp;
// its symbase is always the one the blob table stores for that blob.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_BLOBDDREF_H
#define ZEMYX_LOOPOPT_BLOBDDREF_H

#include "DDRef.h"

namespace llvm {
namespace loopopt {

class RegDDRef;

class BlobDDRef final : public DDRef {
public:
  static bool classof(const DDRef *R) { return R->getDDRefID() == BlobDDRefVal; }

  BlobDDRef *clone() const override;
  /// A blob reference takes its node from its parent reference.
  void setHLDDNode(HLDDNode *Node) override;
  const HLDDNode *getHLDDNode() const override;
  HLDDNode *getHLDDNode() override;
  Type *getSrcType() const override;
  Type *getDestType() const override;
  bool isSelfBlob() const override { return true; }
  bool isNonDecomposable() const { return true; }
  bool isTerminalRef() const override { return true; }
  bool isLval() const { return false; }
  bool isStandAloneUndefBlob() const override;
  bool isMetadata(MetadataAsValue **) const override { return false; }
  const CanonExpr *getSingleCanonExpr() const override { return CE; }
  CanonExpr *getSingleCanonExpr() override { return CE; }
  unsigned getDefinedAtLevel() const override;
  void setDefinedAtLevel(unsigned Level);
  bool containsUndef() const override;
  void verify() const override;

  unsigned getBlobIndex() const;
  const RegDDRef *getParentDDRef() const { return ParentRef; }
  RegDDRef *getParentDDRef() { return ParentRef; }
  /// The reference now reads `NewBlobIndex`: types and symbase follow the
  /// new blob; the defined-at level is the owner's to recompute.
  void replaceBlob(unsigned NewBlobIndex);

private:
  friend class DDRefUtils;
  friend class RegDDRef;
  BlobDDRef(DDRefUtils &DDRU, unsigned BlobIndex, unsigned DefinedAtLevel);
  BlobDDRef(const BlobDDRef &Other);
  ~BlobDDRef() override = default;
  void setParentDDRef(RegDDRef *Ref) { ParentRef = Ref; }

  CanonExpr *CE;
  RegDDRef *ParentRef = nullptr;
};

} // namespace loopopt
} // namespace llvm

#endif
