//===- WRegionPrint.cpp - Region dumps ------------------------------------===//
//
// The region dump that tests and debugging output read: a bracketed block
// per region with its clauses, blocks, loop and nested regions. Its text is
// fixed, misspellings included.
//
//===----------------------------------------------------------------------===//

#include "WRegionInfo/WRegion.h"

#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionPrintUtils.h"

#include "llvm/IR/BasicBlock.h"
#include "llvm/Support/FormattedStream.h"

using namespace llvm;
using namespace llvm::vpo;

void WRegionNode::print(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const {
  printBegin(OS, Depth);
  printExtra(OS, Depth + 1, Verbosity);
  printBody(OS, true, Depth + 1, Verbosity);
  printEnd(OS, Depth);
}

void WRegionNode::printBegin(formatted_raw_ostream &OS, unsigned Depth) const {
  OS.indent(2 * Depth) << "BEGIN " << VPOAnalysisUtils::getOmpDirectiveName(DirID)
                       << " ID=" << Number << " {\n\n";
}

void WRegionNode::printEnd(formatted_raw_ostream &OS, unsigned Depth) const {
  OS.indent(2 * Depth) << "} END " << VPOAnalysisUtils::getOmpDirectiveName(DirID)
                       << " ID=" << Number << "\n\n";
}

void WRegionNode::printBody(formatted_raw_ostream &OS, bool PrintChildren, unsigned Depth,
                            unsigned Verbosity) const {
  printClauses(OS, Depth, Verbosity);
  if (IsFromHIR) {
    printHIR(OS, Depth, Verbosity);
  } else {
    printEntryExitBB(OS, Depth, Verbosity);
    if (hasLoopInfo())
      getWRNLoopInfo().print(OS, Depth, Verbosity);
  }
  if (PrintChildren)
    for (const WRegionNode *Child : Children)
      Child->print(OS, Depth, Verbosity);
}

void WRegionNode::printClauses(formatted_raw_ostream &OS, unsigned Depth,
                               unsigned Verbosity) const {
  const int Indent = 2 * Depth;
  bool Printed = false;
  auto Entry = [&Printed](bool Wrote) { Printed |= Wrote; };
  auto Schedule = [&](const ScheduleClause &S) {
    S.print(OS, Depth, Verbosity);
    Entry(Verbosity != 0 || S.getChunkExpr());
  };
  auto Is = [this](unsigned Kind) { return KindID == Kind; };

  if (IsImplicit) {
    printBool("IMPLICIT", true, OS, Indent, Verbosity);
    Printed = true;
  }
  if (IsPerfectlyNested) {
    printBool("PEFECTLY_NESTED", true, OS, Indent, Verbosity);
    Printed = true;
  }
  if (Attributes & IsDistribute)
    Schedule(getDistSchedule());
  if (canHaveSchedule())
    Schedule(getSchedule());
  if (canHaveShared())
    Entry(getShared().print(OS, Depth, Verbosity));
  if (canHavePrivate())
    Entry(getPriv().print(OS, Depth, Verbosity));
  if (canHaveFirstprivate())
    Entry(getFpriv().print(OS, Depth, Verbosity));
  if (canHaveLastprivate())
    Entry(getLpriv().print(OS, Depth, Verbosity));
  if (canHaveLivein())
    Entry(getLivein().print(OS, Depth, Verbosity));
  if (canHaveInReduction())
    Entry(getInRed().print(OS, Depth, Verbosity));
  if (canHaveReduction())
    Entry(getRed().print(OS, Depth, Verbosity));
  if (canHaveAllocate())
    Entry(getAllocate().print(OS, Depth, Verbosity));
  if (canHaveCopyin())
    Entry(getCopyin().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNSingleNode))
    Entry(getCpriv().print(OS, Depth, Verbosity));
  if (canHaveLinear())
    Entry(getLinear().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNVecLoopNode))
    Entry(getUniform().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNScanNode)) {
    Entry(getInclusive().print(OS, Depth, Verbosity));
    Entry(getExclusive().print(OS, Depth, Verbosity));
  }
  if (Attributes & IsTarget)
    Entry(getMap().print(OS, Depth, Verbosity));
  if (canHaveSubdevice())
    Entry(getSubdevice().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNDispatchNode))
    Entry(getInterop().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNInteropNode))
    Entry(getInteropAction().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNTargetNode) || Is(WRN_KIND_WRNDispatchNode))
    Entry(getIsDevicePtr().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNTargetDataNode) || Is(WRN_KIND_WRNTargetVariantNode))
    Entry(getUseDevicePtr().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNTaskNode) || Is(WRN_KIND_WRNTaskloopNode)) {
    Entry(getDetach().print(OS, Depth, Verbosity));
    Entry(printAffArray(this, OS, Depth, Verbosity));
  }
  if (canHaveDepend()) {
    const bool Depend = getDepend().print(OS, Depth, Verbosity);
    const bool DepArray = printDepArray(this, OS, Depth, Verbosity);
    Entry(Depend || DepArray);
  }
  if (Is(WRN_KIND_WRNOrderedNode) && getIsDoacross()) {
    Entry(getDoacrossSink().print(OS, Depth, Verbosity));
    Entry(getDoacrossSource().print(OS, Depth, Verbosity));
  }
  if (Is(WRN_KIND_WRNVecLoopNode)) {
    Entry(getAligned().print(OS, Depth, Verbosity));
    Entry(getNontemporal().print(OS, Depth, Verbosity));
  }
  if (Is(WRN_KIND_WRNFlushNode))
    Entry(getFlush().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNPrefetchNode))
    Entry(getData().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNInterchangeNode))
    Entry(getPermutation().print(OS, Depth, Verbosity));
  if (Is(WRN_KIND_WRNTileNode) || Is(WRN_KIND_WRNStripeNode))
    Entry(getSizes().print(OS, Depth, Verbosity));
  if (Printed)
    OS << "\n";
}

void WRegionNode::printEntryExitBB(formatted_raw_ostream &OS, unsigned Depth,
                                   unsigned Verbosity) const {
  if (IsFromHIR)
    return;
  const int Indent = 2 * Depth;
  printBB("EntryBB", EntryBBlock, OS, Indent, Verbosity);
  printBB("ExitBB", ExitBBlock, OS, Indent, Verbosity);
  if (Verbosity >= 3) {
    OS.indent(Indent) << "BBSet";
    if (BBlockSet.empty()) {
      OS << " is empty\n";
    } else {
      OS << ":\n";
      for (const BasicBlock *BB : BBlockSet) {
        OS.indent(Indent + 2);
        if (Verbosity == 3)
          BB->printAsOperand(OS, false);
        else
          BB->print(OS);
        OS << "\n";
      }
    }
  }
  OS << "\n";
}
