//===- OptReportVerifier.cpp - Verifying modules that hold reports --------===//

#include "OptReportVerifier.h"

#include "OptReport.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"

using namespace llvm;

// Takes the report attachments off functions and instructions, hangs them on a temporary named
// metadata node, runs LLVM's verifier and puts them back. The order matters: each pair of owner
// and report is recorded before its attachment is removed, since that record is what the restoring
// loops work from.
bool llvm::verifyModuleWithOptReports(Module &M, raw_ostream *OS) {
  const unsigned ReportKind = M.getContext().getMDKindID(OptReport::Tag);
  SmallVector<std::pair<Function *, MDNode *>, 8> FunctionReports;
  SmallVector<std::pair<Instruction *, MDNode *>, 8> InstructionReports;
  for (Function &F : M) {
    if (MDNode *Report = F.getMetadata(ReportKind)) {
      FunctionReports.emplace_back(&F, Report);
      F.eraseMetadata(ReportKind);
    }
    for (BasicBlock &BB : F)
      for (Instruction &I : BB)
        if (MDNode *Report = I.hasMetadata() ? I.getMetadata(ReportKind) : nullptr) {
          InstructionReports.emplace_back(&I, Report);
          I.setMetadata(ReportKind, nullptr);
        }
  }
  // With no reports there is nothing to move, so the module is verified directly and no named node
  // is created.
  if (FunctionReports.empty() && InstructionReports.empty())
    return verifyModule(M, OS);

  // A name no other code uses, so the node is ours alone.
  NamedMDNode *Held = M.getOrInsertNamedMetadata("zemyx.optreport.verifying");
  for (auto &[F, Report] : FunctionReports)
    Held->addOperand(Report);
  for (auto &[I, Report] : InstructionReports)
    Held->addOperand(Report);
  // The result is kept until the end, so that a broken module gets its attachments back too.
  const bool Broken = verifyModule(M, OS);
  // The temporary node goes before the attachments return, leaving no trace of it in the module.
  M.eraseNamedMetadata(Held);
  for (auto &[F, Report] : FunctionReports)
    F->setMetadata(ReportKind, Report);
  for (auto &[I, Report] : InstructionReports)
    I->setMetadata(ReportKind, Report);
  return Broken;
}
