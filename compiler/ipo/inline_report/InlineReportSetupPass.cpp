//===- InlineReportSetupPass.cpp - Reports for every function -------------===//

#include "InlineReportSetupPass.h"

#include "InlineReportBuilder.h"
#include "MDInliningReport.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"

#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::InlineReportTypes;

namespace {

InlineReason startingReason(const CallBase *CB) {
  if (isa<IntrinsicInst>(CB))
    return NinlrIntrinsic;
  const Function *Callee = CB->getCalledFunction();
  if (!Callee)
    return NinlrIndirect;
  return Callee->isDeclaration() ? NinlrExtern : NinlrNotTested;
}

std::vector<CallBase *> reportedCalls(Function &F, const InlineReportBuilder &Builder) {
  std::vector<CallBase *> Calls;
  for (Instruction &I : instructions(F))
    if (auto *CB = dyn_cast<CallBase>(&I))
      if (!Builder.shouldSkipCallBase(CB))
        Calls.push_back(CB);
  return Calls;
}

/// A temporary tree over one function report, used to re-link the report
/// to the function's calls. Nodes are owned by their parent.
struct InlineReportTreeNode {
  std::string Name;
  unsigned Position = 0;
  unsigned Depth = 0;
  MDTuple *Report = nullptr;
  MDTuple *List = nullptr;
  InlineReportTreeNode *Parent = nullptr;
  std::vector<std::unique_ptr<InlineReportTreeNode>> Children;

  /// Places a new report for I among this node's children at Index (which
  /// may equal the child count) and in this report's call-site list.
  InlineReportTreeNode *insertNewChild(CallBase *I, unsigned Index, InlineReportBuilder &Builder);
};

InlineReportTreeNode *InlineReportTreeNode::insertNewChild(CallBase *I, unsigned Index,
                                                           InlineReportBuilder &Builder) {
  // A call that matched no leaf in place gets a fresh report: reusing one it
  // carries could list that tuple twice in this tree.
  CallSiteInliningReport CallReport(I, nullptr, startingReason(I), Builder.getLevel(), false);
  I->setMetadata(getCallSiteReportKind(I->getContext()), CallReport.get());
  Builder.addCallback(I);

  std::vector<MDTuple *> Reports;
  Reports.reserve(Children.size() + 1);
  for (const auto &Child : Children)
    Reports.push_back(Child->Report);
  Reports.insert(Reports.begin() + Index, CallReport.get());
  List = makeCallSiteList(I->getContext(), Reports);
  Report->replaceOperandWith(Depth == 0 ? unsigned(FMDIR_CSs) : unsigned(CSMDIR_CSs), List);

  auto Child = std::make_unique<InlineReportTreeNode>();
  if (const Function *Callee = I->getCalledFunction())
    Child->Name = Callee->getName().str();
  Child->Position = Index;
  Child->Depth = Depth + 1;
  Child->Report = CallReport.get();
  Child->Parent = this;
  InlineReportTreeNode *Result = Child.get();
  Children.insert(Children.begin() + Index, std::move(Child));
  for (unsigned P = Index + 1, E = Children.size(); P < E; ++P)
    Children[P]->Position = P;
  return Result;
}

/// Builds the tree of a function report, depth first; null when the tree is
/// malformed: a list entry that is not a call-site report, a list operand
/// that is not a list, or a tuple met twice (shared or cyclic).
std::unique_ptr<InlineReportTreeNode> buildInlineReportTree(MDTuple *FunctionReport) {
  SmallPtrSet<const MDNode *, 32> Visited;
  auto Root = std::make_unique<InlineReportTreeNode>();
  Root->Name = FunctionInliningReport(FunctionReport).getName().str();
  Root->Report = FunctionReport;
  Visited.insert(FunctionReport);
  std::vector<InlineReportTreeNode *> Work{Root.get()};
  while (!Work.empty()) {
    InlineReportTreeNode *Node = Work.back();
    Work.pop_back();
    const Metadata *ListOp =
        Node->Report->getOperand(Node->Depth == 0 ? unsigned(FMDIR_CSs) : unsigned(CSMDIR_CSs))
            .get();
    if (!ListOp)
      continue;
    if (!isCallSiteList(ListOp))
      return nullptr;
    Node->List = const_cast<MDTuple *>(cast<MDTuple>(ListOp));
    for (unsigned I = 1, E = Node->List->getNumOperands(); I < E; ++I) {
      Metadata *Op = Node->List->getOperand(I).get();
      if (!isCallSiteReport(Op) || !Visited.insert(cast<MDNode>(Op)).second)
        return nullptr;
      auto Child = std::make_unique<InlineReportTreeNode>();
      Child->Report = cast<MDTuple>(Op);
      Child->Name = CallSiteInliningReport(Child->Report).getName().str();
      Child->Position = I - 1;
      Child->Depth = Node->Depth + 1;
      Child->Parent = Node;
      Node->Children.push_back(std::move(Child));
    }
    for (auto It = Node->Children.rbegin(); It != Node->Children.rend(); ++It)
      Work.push_back(It->get());
  }
  return Root;
}

/// The leaves still standing for calls, depth first, children in order:
/// childless nodes below the root that were neither inlined nor deleted.
void collectIRCallSites(InlineReportTreeNode *Node, std::vector<InlineReportTreeNode *> &Leaves) {
  std::vector<InlineReportTreeNode *> Work{Node};
  while (!Work.empty()) {
    InlineReportTreeNode *N = Work.back();
    Work.pop_back();
    if (N->Children.empty()) {
      if (N->Depth > 0 && getCallSiteReportVal(N->Report, CSMDIR_IsInlined, 0) == 0 &&
          getCallSiteReportVal(N->Report, CSMDIR_Reason, NinlrNotTested) != NinlrDeleted)
        Leaves.push_back(N);
      continue;
    }
    for (auto It = N->Children.rbegin(); It != N->Children.rend(); ++It)
      Work.push_back(It->get());
  }
}

/// A call with a report matches only that report; otherwise a direct call
/// matches a leaf of its callee's name, any other call a leaf without name.
bool matchCallSiteToMetadata(const CallBase *CB, const InlineReportTreeNode *Leaf) {
  if (const MDTuple *Own = getCallSiteReport(CB))
    return Own == Leaf->Report;
  const Function *Callee = CB->getCalledFunction();
  const StringRef Name = Callee && Callee->hasName() ? Callee->getName() : StringRef();
  return Leaf->Name == Name;
}

} // namespace

PreservedAnalyses InlineReportSetupPass::run(Module &M, ModuleAnalysisManager &) {
  InlineReportBuilder &Builder = *getMDInlineReport();
  if (!Builder.isMDIREnabled())
    return PreservedAnalyses::all();
  ReportFieldScope Fields(M.getContext());
  NamedMDNode *List = getOrInsertModuleReportList(M);
  removeDuplicatedFunctionMDNodes(List, Builder, M);
  for (Function &F : M)
    if (shouldCreateFunctionInliningReport(F, Builder.getLevel()))
      findOrCreateFunctionInliningReport(F, List, Builder);
  return PreservedAnalyses::all();
}

void InlineReportSetupPass::removeDuplicatedFunctionMDNodes(NamedMDNode *List,
                                                            InlineReportBuilder &Builder,
                                                            Module &M) {
  Builder.deleteAllFunctionTemps();
  std::vector<MDNode *> Kept;
  for (MDNode *Entry : List->operands()) {
    // Entries of other kinds describe nothing: they go.
    if (!isFunctionReport(Entry))
      continue;
    Function *F = M.getFunction(FunctionInliningReport(cast<MDTuple>(Entry)).getName());
    if (F) {
      const bool Survives = getFunctionReportVal(Entry, FMDIR_IsDeclaration, 0) == 0 ||
                            (F->isDeclaration() && getFunctionReport(F) == Entry);
      if (!Survives)
        continue;
      Builder.initFunctionTempsAtIndex(F, Kept.size());
    }
    Kept.push_back(Entry);
  }
  List->clearOperands();
  for (MDNode *Entry : Kept)
    List->addOperand(Entry);
}

bool InlineReportSetupPass::shouldCreateFunctionInliningReport(const Function &F,
                                                               uint32_t Level) {
  if (!F.isDeclaration())
    return true;
  for (const User *U : F.users()) {
    const auto *CB = dyn_cast<CallBase>(U);
    if (!CB || !shouldSkipCallBase(CB, Level))
      return true;
  }
  return false;
}

MDTuple *InlineReportSetupPass::createFunctionInliningReport(Function &F,
                                                             InlineReportBuilder &Builder) {
  const unsigned Kind = getCallSiteReportKind(F.getContext());
  std::vector<MDTuple *> Reports;
  for (CallBase *CB : reportedCalls(F, Builder)) {
    CallSiteInliningReport Report(CB, nullptr, startingReason(CB), Builder.getLevel(), false);
    CB->setMetadata(Kind, Report.get());
    Builder.addCallback(CB);
    Reports.push_back(Report.get());
  }
  FunctionInliningReport Report(&F, &Reports, false, (Builder.getLevel() & AlwaysCompact) != 0,
                                false);
  Builder.addCallback(&F);
  return Report.get();
}

bool InlineReportSetupPass::verifyFunctionInliningReport(Function &F,
                                                         InlineReportBuilder &Builder) {
  MDTuple *Report = getFunctionReport(&F);
  if (!F.hasName() || !Report)
    return false;
  std::unique_ptr<InlineReportTreeNode> Root = buildInlineReportTree(Report);
  if (!Root)
    return false;
  std::vector<InlineReportTreeNode *> Leaves;
  collectIRCallSites(Root.get(), Leaves);
  const std::vector<CallBase *> Calls = reportedCalls(F, Builder);
  const unsigned CallSiteKind = getCallSiteReportKind(F.getContext());
  auto Attach = [&](CallBase *CB, const InlineReportTreeNode *Leaf) {
    CB->setMetadata(CallSiteKind, Leaf->Report);
    Builder.addCallback(CB);
  };

  // Each reported call already carries one of the leaves, each leaf once.
  if (Calls.size() == Leaves.size()) {
    SmallPtrSet<const MDTuple *, 32> Open;
    for (const InlineReportTreeNode *Leaf : Leaves)
      Open.insert(Leaf->Report);
    if (llvm::all_of(Calls, [&](CallBase *CB) { return Open.erase(getCallSiteReport(CB)); })) {
      for (CallBase *CB : Calls)
        Builder.addCallback(CB);
      return true;
    }
  }

  // Otherwise leaves and calls are matched in order; a call that matches no
  // leaf is inserted beside its neighbour's leaf. A function without calls
  // keeps its leaves unattached.
  size_t Matched = 0;
  if (!Leaves.empty() && !Calls.empty()) {
    if (matchCallSiteToMetadata(Calls[0], Leaves[0]))
      Attach(Calls[0], Leaves[0]);
    else
      Leaves.insert(Leaves.begin(), Root->insertNewChild(Calls[0], 0, Builder));
    if (Leaves.size() < 2 || Calls.size() < 2) {
      if (Leaves.size() >= 2)
        return false;
      Matched = 1;
    } else {
      size_t I = 1;
      for (; I < Leaves.size() && I < Calls.size(); ++I) {
        if (matchCallSiteToMetadata(Calls[I], Leaves[I])) {
          Attach(Calls[I], Leaves[I]);
          continue;
        }
        // The lowest common ancestor of the two leaves: the new call goes
        // into it right after the branch that holds the previous leaf.
        InlineReportTreeNode *Before = Leaves[I - 1];
        InlineReportTreeNode *After = Leaves[I];
        while (Before->Depth > After->Depth)
          Before = Before->Parent;
        while (After->Depth > Before->Depth)
          After = After->Parent;
        while (Before->Parent != After->Parent) {
          Before = Before->Parent;
          After = After->Parent;
        }
        Leaves.insert(Leaves.begin() + I,
                      Before->Parent->insertNewChild(Calls[I], Before->Position + 1, Builder));
      }
      if (I < Leaves.size())
        return false;
      Matched = I;
    }
  }
  for (size_t I = Matched; I < Calls.size(); ++I)
    Root->insertNewChild(Calls[I], Root->Children.size(), Builder);
  return true;
}

void InlineReportSetupPass::findOrCreateFunctionInliningReport(Function &F, NamedMDNode *List,
                                                               InlineReportBuilder &Builder) {
  if (!F.hasName())
    return;
  const unsigned FunctionKind = getFunctionReportKind(F.getContext());
  std::optional<unsigned> Position;
  MDTuple *Old = getFunctionReport(&F);
  if (Old) {
    for (unsigned I = 0, E = List->getNumOperands(); I < E && !Position; ++I)
      if (List->getOperand(I) == Old)
        Position = I;
    if (Builder.getLevel() & KeepModuleReports) {
      if (!Position) {
        Position = List->getNumOperands();
        Builder.initFunctionTemps(&F);
        List->addOperand(Old);
      }
      if (verifyFunctionInliningReport(F, Builder)) {
        Builder.addCallback(&F);
        return;
      }
      MDTuple *Fresh = createFunctionInliningReport(F, Builder);
      List->setOperand(*Position, Fresh);
      F.setMetadata(FunctionKind, Fresh);
      return;
    }
  }
  MDTuple *Fresh = createFunctionInliningReport(F, Builder);
  if (auto *CloneInfo = dyn_cast_or_null<MDTuple>(F.getMetadata("function.clone.info"))) {
    setFunctionReportField(Fresh, FMDIR_CloneInfo, getOpStr(CloneInfo, StringRef()));
    F.setMetadata("function.clone.info", nullptr);
  } else if (Old) {
    // The attachment went into the report this one replaces.
    StringRef Origin = getFunctionReportStr(Old, FMDIR_CloneInfo);
    if (!Origin.empty())
      setFunctionReportField(Fresh, FMDIR_CloneInfo, Origin);
  }
  F.setMetadata(FunctionKind, Fresh);
  if (Position) {
    List->setOperand(*Position, Fresh);
    return;
  }
  Builder.initFunctionTemps(&F);
  List->addOperand(Fresh);
}
