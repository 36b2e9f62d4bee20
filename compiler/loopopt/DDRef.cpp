//===- DDRef.cpp - Data references of the HIR -----------------------------===//

#include "DDRef.h"

#include "BlobDDRef.h"
#include "CanonExpr.h"
#include "DDRefUtils.h"
#include "HLDDNode.h"
#include "HLLoop.h"
#include "HLRegion.h"
#include "OptReportOptions.h"
#include "RegDDRef.h"
#include "framework/IRRegion.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/DebugProgramInstruction.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"

#include <cassert>

using namespace llvm;
using namespace llvm::loopopt;

// Implements what the two kinds of data reference share: registration with the owning factory,
// questions about the surrounding loops, and the text that names a reference in optimisation
// reports. Both constructors register the new object with the factory, and the deleter hands it
// back there, so the factory's record matches what is alive. The level and liveness queries hold
// no state of their own; they go through one helper that requires an attached node and forward the
// question to that node, mostly with the reference's symbase.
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

/// The node of an attached reference.
static const HLDDNode &nodeOf(const DDRef &Ref) {
  const HLDDNode *N = Ref.getHLDDNode();
  assert(N && "reference is not attached to a node");
  return *N;
}

HLNode *DDRef::getParent() const { return nodeOf(*this).getParent(); }
HLLoop *DDRef::getParentLoop() const { return nodeOf(*this).getParentLoop(); }
HLLoop *DDRef::getLexicalParentLoop() const { return nodeOf(*this).getLexicalParentLoop(); }
unsigned DDRef::getNodeLevel() const { return nodeOf(*this).getNodeLevel(); }

bool DDRef::isLiveIntoParentLoop() const {
  const HLDDNode &N = nodeOf(*this);
  const auto *Reg = dyn_cast<RegDDRef>(this);
  // An rvalue expression may carry the shared symbase 2, which names no particular temp, so its
  // blob references are asked one by one. With no blobs, as for a plain constant, the answer is
  // false.
  if (Reg && !N.isLval(Reg) && !Reg->isSelfBlob()) {
    for (auto It = Reg->blob_begin(); It != Reg->blob_end(); ++It)
      if (N.isLiveIntoParentLoop((*It)->getSymbase()))
        return true;
    return false;
  }
  return N.isLiveIntoParentLoop(getSymbase());
}

bool DDRef::isLiveOutOfParentLoop() const {
  return nodeOf(*this).isLiveOutOfParentLoop(getSymbase());
}

bool DDRef::isLiveOutOfRegion() const {
  const HLRegion *R = nodeOf(*this).getParentRegion();
  // A node outside a region yields false, not an assertion.
  return R && R->getIRRegion().getLiveOuts().count(getSymbase());
}

/// The compile unit of F is written in C or C++ (up to C++20).
static bool isCOrCPlusPlusFunction(const Function &F) {
  // A function without debug info has no subprogram and therefore counts as neither C nor C++.
  const DISubprogram *SP = F.getSubprogram();
  const DICompileUnit *CU = SP ? SP->getUnit() : nullptr;
  if (!CU)
    return false;
  // Debug info may give the language as a name plus a version; that pair is mapped back to a
  // single language code, and the mapping can come up empty.
  DISourceLanguageName Name = CU->getSourceLanguage();
  std::optional<dwarf::SourceLanguage> Lang;
  if (Name.hasVersionedName())
    Lang = dwarf::toDW_LANG(static_cast<dwarf::SourceLanguageName>(Name.getName()),
                            Name.getVersion());
  else
    Lang = static_cast<dwarf::SourceLanguage>(Name.getName());
  if (!Lang)
    return false;
  switch (*Lang) {
  case dwarf::DW_LANG_C_plus_plus:
  case dwarf::DW_LANG_C_plus_plus_03:
  case dwarf::DW_LANG_C_plus_plus_11:
  case dwarf::DW_LANG_C_plus_plus_14:
  case dwarf::DW_LANG_C_plus_plus_17:
  case dwarf::DW_LANG_C_plus_plus_20:
    return true;
  default:
    return dwarf::isC(*Lang);
  }
}

/// Both locations lie on one line of one file.
static bool onSameLine(const DebugLoc &A, const DebugLoc &B) {
  // Directory and file name are compared as strings, so two different scopes of one file still
  // match. Both locations must be set, because the cast does not accept a null scope.
  auto *SA = cast<DIScope>(A.getScope()), *SB = cast<DIScope>(B.getScope());
  return A.getLine() == B.getLine() && SA->getDirectory() == SB->getDirectory() &&
         SA->getFilename() == SB->getFilename();
}

std::string DDRef::getNameAndDbgLocForOptRpt() const {
  const BlobUtils &BU = getBlobUtils();
  const auto *Blob = dyn_cast<BlobDDRef>(this);
  // A blob reference is located through its parent. Without a parent, R stays null and only the
  // variable names can be returned.
  const RegDDRef *R = Blob ? Blob->getParentDDRef() : cast<RegDDRef>(this);
  const HLDDNode *Node = R ? R->getHLDDNode() : nullptr;
  bool IsLval = Node && Node->isLval(R);

  Value *V = nullptr;
  if (Blob)
    V = BU.getTempBlobValue(Blob->getBlobIndex());
  else if (R->isMemRef())
    V = R->getBaseValue();
  else if (R->isSelfBlob())
    V = BU.getTempBlobValue(R->getSingleCanonExpr()->getSingleBlobIndex());
  else if (IsLval)
    if (unsigned Index = BU.findTempBlobIndex(R->getSymbase()))
      V = BU.getTempBlobValue(Index);

  std::string Text;
  if (V) {
    // A value loaded directly from a global is reported under the name of that global.
    if (auto *Load = dyn_cast<LoadInst>(V))
      if (auto *GV = dyn_cast<GlobalVariable>(Load->getPointerOperand()))
        V = GV;
    if (auto *GV = dyn_cast<GlobalVariable>(V)) {
      SmallVector<DIGlobalVariableExpression *, 1> Exprs;
      GV->getDebugInfo(Exprs);
      if (!Exprs.empty()) {
        Text += Exprs.front()->getVariable()->getName();
        Text += ' ';
      }
    } else if (V->isUsedByMetadata()) {
      SmallVector<DbgVariableRecord *, 2> Records;
      // Each debug record adds its variable, so a value that stands for two source variables is
      // printed with both names.
      findDbgUsers(V, Records);
      for (const DbgVariableRecord *DVR : Records) {
        Text += DVR->getVariable()->getName();
        Text += ' ';
      }
    }
  }
  if (!R)
    return Text;

  bool PreferGepLoc = R->isMemRef() && IsLval && R->getParentLoop() &&
                      isCOrCPlusPlusFunction(getDDRefUtils().getFunction());
  DebugLoc Loc;
  if (R->isTerminalRef()) {
    if (R->getNumDimensions())
      Loc = R->getDimensionIndex(1)->getDebugLoc();
  } else
    Loc = R->isAddressOf() ? R->getGepDebugLoc() : R->getMemDebugLoc();
  // The address computation's location replaces the access location only on the same source line,
  // so the reported line stays the same and just the column can move.
  if (Loc && PreferGepLoc && R->getGepDebugLoc() && onSameLine(Loc, R->getGepDebugLoc()))
    Loc = R->getGepDebugLoc();
  if (!Loc)
    return Text;
  Text += "[ ";
  Text += OptReportOptions::formatDebugLoc(Loc, true);
  Text += " ] ";
  return Text;
}

void DDRefDeleter::operator()(DDRef *Ref) const {
  // The factory also drops the reference from its set of live objects; a bare delete would leave a
  // dangling entry that its destructor deletes again.
  if (Ref)
    Ref->getDDRefUtils().destroy(Ref);
}
