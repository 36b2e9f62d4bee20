//===- BlobDDRef.cpp - The reference to one temp of an operand ------------===//

#include "BlobDDRef.h"

#include "CanonExpr.h"
#include "CanonExprUtils.h"
#include "DDRefUtils.h"
#include "RegDDRef.h"

#include "llvm/Analysis/ScalarEvolution.h"

#include <cassert>

using namespace llvm;
using namespace llvm::loopopt;

BlobDDRef::BlobDDRef(DDRefUtils &DDRU, unsigned BlobIndex, unsigned DefinedAtLevel)
    : DDRef(DDRU, BlobDDRefVal, DDRU.getBlobUtils().getTempBlobSymbase(BlobIndex)),
      CE(DDRU.getCanonExprUtils().createStandAloneBlobCanonExpr(BlobIndex, DefinedAtLevel)) {}

BlobDDRef::BlobDDRef(const BlobDDRef &Other) : DDRef(Other), CE(Other.CE->clone()) {}

BlobDDRef *BlobDDRef::clone() const { return new BlobDDRef(*this); }

void BlobDDRef::setHLDDNode(HLDDNode *) {
  assert(false && "a blob reference takes its node from its parent reference");
}

const HLDDNode *BlobDDRef::getHLDDNode() const {
  return ParentRef ? ParentRef->getHLDDNode() : nullptr;
}

HLDDNode *BlobDDRef::getHLDDNode() { return ParentRef ? ParentRef->getHLDDNode() : nullptr; }

Type *BlobDDRef::getSrcType() const { return CE->getSrcType(); }
Type *BlobDDRef::getDestType() const { return CE->getDestType(); }
bool BlobDDRef::isStandAloneUndefBlob() const { return CE->isStandAloneUndefBlob(); }
unsigned BlobDDRef::getDefinedAtLevel() const { return CE->getDefinedAtLevel(); }
void BlobDDRef::setDefinedAtLevel(unsigned Level) { CE->setDefinedAtLevel(Level); }
bool BlobDDRef::containsUndef() const { return CE->containsUndef(); }
unsigned BlobDDRef::getBlobIndex() const { return CE->getSingleBlobIndex(); }

void BlobDDRef::verify() const {
  CE->verify();
  assert(getSymbase() == getBlobUtils().getTempBlobSymbase(getBlobIndex()) &&
         "blob reference symbase differs from the table's");
}

void BlobDDRef::replaceBlob(unsigned NewBlobIndex) {
  BlobUtils &BU = getBlobUtils();
  const SCEV *New = BU.getBlob(NewBlobIndex);
  if (!New)
    return;
  CE->setSrcAndDestType(New->getType());
  CE->replaceBlob(getBlobIndex(), NewBlobIndex);
  setSymbase(BU.getTempBlobSymbase(NewBlobIndex));
}
