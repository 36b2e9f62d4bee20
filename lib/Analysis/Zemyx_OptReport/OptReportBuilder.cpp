//===- OptReportBuilder.cpp - Reports of modules, functions and loops -----===//

#include "OptReportBuilder.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;

//===----------------------------------------------------------------------===//
// Module
//===----------------------------------------------------------------------===//

OptReport OptReportTraits<Module>::getOptReport(const Module &M) {
  const NamedMDNode *Named = M.getNamedMetadata(OptReport::ModuleReportName);
  // The named node can exist without operands, since getOrInsertNamedMetadata creates it empty, so
  // the count is checked before operand 0 is read.
  if (!Named || Named->getNumOperands() == 0)
    return nullptr;
  return OptReport::fromMetadata(Named->getOperand(0));
}

void OptReportTraits<Module>::setOptReport(Module &M, OptReport R) {
  // The module's report lives in operand 0 alone: the first call appends it and later calls
  // overwrite it, so repeated calls never pile up reports.
  NamedMDNode *Named = M.getOrInsertNamedMetadata(OptReport::ModuleReportName);
  if (Named->getNumOperands() == 0)
    Named->addOperand(R.getNode());
  else
    Named->setOperand(0, R.getNode());
}

void OptReportTraits<Module>::eraseOptReport(Module &M) {
  if (NamedMDNode *Named = M.getNamedMetadata(OptReport::ModuleReportName))
    M.eraseNamedMetadata(Named);
}

std::optional<StringRef> OptReportTraits<Module>::getOptReportName(const Module &M) {
  // The result points into the module's own identifier string, so it must not outlive the module
  // or a change of its identifier.
  return StringRef(M.getModuleIdentifier());
}

//===----------------------------------------------------------------------===//
// Function
//===----------------------------------------------------------------------===//

OptReport OptReportTraits<Function>::getOptReport(const Function &F) {
  return OptReport::fromMetadata(F.getMetadata(OptReport::Tag));
}

void OptReportTraits<Function>::setOptReport(Function &F, OptReport R) {
  // A null report has a null node, and setMetadata with null drops the attachment, so setting a
  // null report here equals eraseOptReport.
  F.setMetadata(OptReport::Tag, R.getNode());
}

void OptReportTraits<Function>::eraseOptReport(Function &F) {
  F.setMetadata(OptReport::Tag, nullptr);
}

std::optional<StringRef> OptReportTraits<Function>::getOptReportName(const Function &F) {
  return F.getName();
}

//===----------------------------------------------------------------------===//
// Loop
//===----------------------------------------------------------------------===//

namespace {

using LoopHandle = OptReportTraits<Loop>::ObjectHandleTy;

LLVMContext &contextOf(const Loop &L) { return L.getHeader()->getContext(); }

/// The loops of `L`'s level in program order: LoopInfo keeps sub-loops in
/// program order and top-level loops in reverse.
template <typename Visit> OptReport visitLoopBefore(const LoopHandle &H, Visit &&Found) {
  Loop &L = H.first;
  // Sub-loops are in program order, so the loop before is the previous element. The first sub-loop
  // has none and gives a null report without calling Found.
  if (const Loop *Parent = L.getParentLoop()) {
    const std::vector<Loop *> &Siblings = Parent->getSubLoops();
    auto It = find(Siblings, &L);
    return It == Siblings.end() || It == Siblings.begin() ? OptReport() : Found(**std::prev(It));
  }
  // Top-level loops are stored in reverse, so the loop before is the next element. With A, B, C in
  // the source, the list is C, B, A: for B the step leads to A, and for A it reaches the end and
  // gives null.
  auto It = find(H.second, &L);
  if (It == H.second.end() || std::next(It) == H.second.end())
    return nullptr;
  return Found(**std::next(It));
}

} // namespace

OptReport OptReportTraits<Loop>::getOptReport(const ObjectHandleTy &Handle) {
  return OptReport::findOptReportInLoopID(Handle.first.getLoopID());
}

void OptReportTraits<Loop>::setOptReport(const ObjectHandleTy &Handle, OptReport R) {
  Loop &L = Handle.first;
  LLVMContext &Context = contextOf(L);
  MDNode *LoopID = L.getLoopID();
  // The old report must go first: addOptReportToLoopID keeps existing reports and lookup returns
  // the first, so the old one would hide R. For example, {self, old, hint} becomes {self, hint},
  // then {self, hint, R}. If only self would remain, LoopID becomes null, which
  // addOptReportToLoopID accepts.
  if (OptReport::findOptReportInLoopID(LoopID))
    LoopID = OptReport::eraseOptReportFromLoopID(LoopID, Context);
  L.setLoopID(OptReport::addOptReportToLoopID(LoopID, R, Context));
}

void OptReportTraits<Loop>::eraseOptReport(const ObjectHandleTy &Handle) {
  Loop &L = Handle.first;
  MDNode *LoopID = L.getLoopID();
  // A loop without a report keeps its loop ID node, as erasing builds a new one. A null result
  // removes the loop ID altogether.
  if (OptReport::findOptReportInLoopID(LoopID))
    L.setLoopID(OptReport::eraseOptReportFromLoopID(LoopID, contextOf(L)));
}

DILocation *OptReportTraits<Loop>::getDebugLoc(const ObjectHandleTy &Handle) {
  // Null when the loop has no start location.
  return Handle.first.getLocRange().getStart().get();
}

OptReport OptReportTraits<Loop>::getOrCreateParentOptReport(const ObjectHandleTy &Handle,
                                                            const OptReportBuilder &Builder) {
  // The parent may itself be top-level, so the list of top-level loops travels on with it. An
  // outermost loop hangs under its function's report.
  if (Loop *Parent = Handle.first.getParentLoop())
    return OptReportThunk<Loop>({*Parent, Handle.second}, Builder).getOrCreateOptReport();
  return OptReportThunk<Function>(*Handle.first.getHeader()->getParent(), Builder)
      .getOrCreateOptReport();
}

OptReport OptReportTraits<Loop>::getOrCreatePrevOptReport(const ObjectHandleTy &Handle,
                                                          const OptReportBuilder &Builder) {
  return visitLoopBefore(Handle, [&](Loop &Prev) {
    return OptReportThunk<Loop>({Prev, Handle.second}, Builder).getOrCreateOptReport();
  });
}

void OptReportTraits<Loop>::traverseChildNodesBackward(
    const ObjectHandleTy &Handle, function_ref<void(const ObjectHandleTy &)> Visit) {
  // Visits direct sub-loops only, last in program order first.
  for (Loop *Child : reverse(Handle.first.getSubLoops()))
    Visit({*Child, Handle.second});
}
