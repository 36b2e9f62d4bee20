//===- VPAnalysisManager.cpp - The analyses of one plan -------------------===//

#include "Vectorizer/VPlan/VPAnalysisManager.h"

using namespace llvm;
using namespace llvm::vpo;

// Keeps a plan's dominator and post-dominator trees up to date and tells registered callbacks
// about it. computeDT and computePDT pass their own tree pointer, kind and name to the shared
// computeTree, which runs the before- and after-invalidation callbacks around dropping a valid
// result, then creates the tree if it is missing and computes it from the plan. Callback lists are
// arrays indexed by kind, so a kind must stay below NumKinds.
VPAnalysisBase::~VPAnalysisBase() = default;

VPAnalysisManager::~VPAnalysisManager() = default;

void VPAnalysisManager::addCreationCallback(unsigned Kind, Callback CB) {
  assert(Kind < NumKinds && "unknown analysis kind");
  OnCreate[Kind].push_back(std::move(CB));
}

void VPAnalysisManager::addBeforeInvalidationCallback(unsigned Kind,
                                                      Callback CB) {
  assert(Kind < NumKinds && "unknown analysis kind");
  BeforeInvalidate[Kind].push_back(std::move(CB));
}

void VPAnalysisManager::addAfterInvalidationCallback(unsigned Kind,
                                                     Callback CB) {
  assert(Kind < NumKinds && "unknown analysis kind");
  AfterInvalidate[Kind].push_back(std::move(CB));
}

void VPAnalysisManager::call(
    const std::array<SmallVector<Callback, 1>, NumKinds> &Lists, unsigned Kind,
    const AnalysisInfo &Info) const {
  // Callbacks run in the order they were registered. One that registers another for the same list
  // and kind would grow the vector being walked here.
  for (const Callback &CB : Lists[Kind])
    CB(Plan, Info);
}

template <typename TreeT>
void VPAnalysisManager::computeTree(std::unique_ptr<TreeT> &Tree, unsigned Kind,
                                    StringRef Name) {
  call(BeforeInvalidate, Kind, {Kind, Name, Tree.get()});
  if (Tree && Tree->isValid())
    Tree->invalidateAnalysis(Plan);
  call(AfterInvalidate, Kind, {Kind, Name, Tree.get()});
  if (!Tree) {
    call(OnCreate, Kind, {Kind, Name, Tree.get()});
    Tree = std::make_unique<TreeT>();
  }
  if (!Tree->isValid())
    Tree->computeAnalysis(Plan);
}

void VPAnalysisManager::computeDT() {
  computeTree(DT, VPAnalysisBase::DominatorTreeKind, "VPDominatorTree");
}

void VPAnalysisManager::computePDT() {
  computeTree(PDT, VPAnalysisBase::PostDominatorTreeKind, "VPPostDominatorTree");
}
