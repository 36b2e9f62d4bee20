//===- HIRVerifier.cpp - Consistency of a function's HIR ------------------===//

#include "framework/HIRVerifier.h"

#include "HLNodeUtils.h"
#include "framework/HIRFramework.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::loopopt;

namespace {
class HIRVerifierImpl {
public:
  HIRVerifierImpl(const HIRFramework &HIR, raw_ostream &OS)
      : HNU(*HIR.getHLNodeUtilsPtr()), OS(OS) {}

  void verifyRegion(HLRegion *Reg);
  unsigned getNumErrors() const { return NumErrors; }

private:
  void fail(StringRef Check, const HLNode *N);
  void verifyNode(HLNode *N);

  HLNodeUtils &HNU;
  raw_ostream &OS;
  HLRegion *CurRegion = nullptr;
  DenseSet<unsigned> SeenNodes;
  unsigned NumErrors = 0;
};
} // namespace

void HIRVerifierImpl::fail(StringRef Check, const HLNode *N) {
  ++NumErrors;
  std::string Msg;
  raw_string_ostream MS(Msg);
  MS << "HIR verifier: " << Check << " in region " << CurRegion->getIndex() << " at node <"
     << N->getNumber() << ">";
  OS << Msg << "\n";
}

void HIRVerifierImpl::verifyNode(HLNode *N) {
  if (!HNU.isRegistered(N)) {
    fail("unregistered node", N);
    return;
  }
  if (!SeenNodes.insert(N->getNumber()).second)
    fail("node seen twice", N);
  if (N->getParentRegion() != CurRegion)
    fail("node outside its region", N);
  if (auto *G = dyn_cast<HLGoto>(N)) {
    if (HLLabel *T = G->getTargetLabel()) {
      if (!HNU.isRegistered(T) || T->getParentRegion() != CurRegion)
        fail("goto to a label outside the region", N);
    } else if (!G->getTargetBBlock()) {
      fail("goto without a target", N);
    }
  }
  N->verify();
}

void HIRVerifierImpl::verifyRegion(HLRegion *Reg) {
  CurRegion = Reg;
  if (!SeenNodes.insert(Reg->getNumber()).second)
    fail("node seen twice", Reg);
  // The walk visits children after their parent; a child whose parent
  // pointer disagrees with the list that holds it is a broken link.
  HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                         [&](HLNode *N) {
                           verifyNode(N);
                           return true;
                         });
  for (HLNode &Child : Reg->getChildren())
    if (Child.getParent() != Reg)
      fail("child with another parent", &Child);
}

bool HIRVerifier::verifyAll(const HIRFramework &HIR, raw_ostream &OS) {
  if (!HIR.getHLNodeUtilsPtr())
    return true;
  HIRVerifierImpl Impl(HIR, OS);
  for (HLRegion *Reg : HIR.getRegions())
    Impl.verifyRegion(Reg);
  return Impl.getNumErrors() == 0;
}
