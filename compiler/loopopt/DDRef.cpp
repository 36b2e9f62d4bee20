//===- DDRef.cpp - Data references of the HIR -----------------------------===//

#include "DDRef.h"

#include "DDRefUtils.h"

using namespace llvm;
using namespace llvm::loopopt;

DDRef::DDRef(DDRefUtils &DDRU, unsigned Kind, unsigned Symbase)
    : DDRU(DDRU), Kind(static_cast<uint8_t>(Kind)), Symbase(Symbase) {
  DDRU.registerDDRef(this);
}

DDRef::DDRef(const DDRef &Other) : DDRU(Other.DDRU), Kind(Other.Kind), Symbase(Other.Symbase) {
  DDRU.registerDDRef(this);
}

CanonExprUtils &DDRef::getCanonExprUtils() const { return DDRU.getCanonExprUtils(); }
BlobUtils &DDRef::getBlobUtils() const { return DDRU.getBlobUtils(); }

void DDRef::print(formatted_raw_ostream &, bool) const {}
void DDRef::verify() const {}

void DDRefDeleter::operator()(DDRef *Ref) const {
  if (Ref)
    Ref->getDDRefUtils().destroy(Ref);
}
