//===- WRegion.cpp - Work-region node -------------------------------------===//

#include "WRegionInfo/WRegion.h"

#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/ErrorHandling.h"

#include <array>

using namespace llvm;
using namespace llvm::vpo;

// Creates and numbers the nodes of a region tree, releases them, and words the messages about
// them. One process-wide counter supplies the numbers, starting at 1; relaxed ordering suffices
// because they need only be distinct. A node copies its trait answers from the kind table at
// construction and deletes its children when destroyed.
std::atomic<unsigned> WRegionNode::UniqueNum{0};

// An unknown kind answers false to every predicate instead of reading past the table.
WRegionNode::WRegionNode(unsigned KindID, BasicBlock *EntryBB)
    : Number(UniqueNum.fetch_add(1, std::memory_order_relaxed) + 1), KindID(KindID),
      Traits(KindID < WRN_KIND_COUNT ? wregion_traits::KindTraitAnswers[KindID] : TraitAnswers{}),
      EntryBBlock(EntryBB) {}

WRegionNode::WRegionNode(unsigned KindID) : WRegionNode(KindID, nullptr) { IsFromHIR = true; }

WRegionNode::~WRegionNode() {
  for (WRegionNode *Child : Children)
    delete Child;
}

// `W` must be heap-allocated and in no other child list, since each parent deletes its children.
void WRegionNode::addChild(WRegionNode *W) {
  W->setParent(this);
  Children.push_back(W);
}

StringRef WRegionNode::getKindName(unsigned KindID) {
  static constexpr StringLiteral Names[] = {
#define WRN_KIND(ID, CLASS, BASE, ATTR, MEMBERS) #CLASS,
#include "WRegionInfo/WRegionKinds.def"
  };
  // Names sit in table order, so the ids must run from 0 without gaps.
  return KindID < std::size(Names) ? StringRef(Names[KindID]) : StringRef();
}

/// Whether the function is written in the Fortran family; every function
/// this platform compiles is of the C family.
static bool isFortran(const Function *) { return false; }

StringRef WRegionNode::getSourceName() const {
  const Function *F = EntryBBlock ? EntryBBlock->getParent() : nullptr;
  return VPOAnalysisUtils::getOmpDirectiveSourceName(DirID, F && isFortran(F));
}

StringRef WRegionNode::errorClause(int ClauseId) {
  return VPOAnalysisUtils::getOmpClauseName(ClauseId);
}

void WRegionNode::fatalMember(const char *Member, int ClauseId) const {
  std::string Message = "work region ";
  Message += getKindName(KindID).str();
  Message += " has no ";
  Message += Member;
  // Members tied to no clause pass -1, which leaves the clause name out.
  if (ClauseId >= 0) {
    Message += ": clause ";
    Message += errorClause(ClauseId).str();
  }
  Message += " is not accepted by this construct";
  reportFatalInternalError(Twine(Message));
}


