//===- DataPerBarrierPass.cpp - Barrier ids and barrier predecessors ------===//

#include "DataPerBarrierPass.h"

#include "llvm/IR/CFG.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Builds, once per module, the tables that relate synchronisation instructions to each other and
// to blocks. The constructor first assigns ids and groups the instructions by function, then walks
// the control flow from each of them; the walks read that grouping, so the order is fixed.
// Predecessor blocks are instead computed on request. The const accessors look up the finished
// tables, and the printer pass writes them out.
AnalysisKey DataPerBarrierAnalysis::Key;

namespace {
// Shared empty results let the const accessors return a reference for an unknown key without
// adding an entry.
const DataPerBarrier::InstSet NoInstructions;
const DataPerBarrier::BlockSet NoBlocks;
const DataPerBarrier::BarrierData NoBarrierData;
} // namespace

DataPerBarrier::DataPerBarrier(Module &M) {
  m_utils.init(&M);
  initSynchronizeData();
  for (Function &F : M)
    runOnFunction(F);
}

// Ids count from 0 across the whole module, in the order the utility lists the instructions, so
// they do not restart per function.
void DataPerBarrier::initSynchronizeData() {
  uint32_t id = 0;
  for (Instruction *I : m_utils.getAllSynchronizeInstructions()) {
    m_dataPerInst[I] = {id++, m_utils.getSyncType(I)};
    m_syncPerFunction[I->getFunction()].insert(I);
  }
}

void DataPerBarrier::runOnFunction(Function &F) {
  auto found = m_syncPerFunction.find(&F);
  if (found == m_syncPerFunction.end())
    return;
  for (Instruction *I : found->second) {
    findSuccessors(I->getParent());
    findBarrierPredecessors(I);
  }
}

// The start block is put in before the walk, so it is a member even without a cycle. The insert
// test makes each block enter the stack once, which ends the walk on loops.
void DataPerBarrier::findSuccessors(BasicBlock *BB) {
  BlockSet &reachable = m_successors[BB];
  reachable.clear();
  reachable.insert(BB);
  SmallVector<BasicBlock *, 16> stack{BB};
  while (!stack.empty()) {
    BasicBlock *block = stack.pop_back_val();
    // Successors are read from the terminator, so a block without one is passed over.
    if (!block->getTerminator())
      continue;
    for (BasicBlock *successor : successors(block))
      if (reachable.insert(successor))
        stack.push_back(successor);
  }
}

const DataPerBarrier::BlockSet &DataPerBarrier::getPredecessors(BasicBlock *BB) {
  auto found = m_predecessors.find(BB);
  if (found != m_predecessors.end())
    return found->second;
  // BB is not inserted up front; it gets in only when the walk comes back to it. The returned
  // reference lasts until a request for a new block, as the MapVector may then move its entries.
  BlockSet &preds = m_predecessors[BB];
  SmallVector<BasicBlock *, 16> stack{BB};
  while (!stack.empty()) {
    BasicBlock *block = stack.pop_back_val();
    for (BasicBlock *pred : predecessors(block))
      if (preds.insert(pred))
        stack.push_back(pred);
  }
  return preds;
}

// Walks backwards from I's block and stops each path at the first block that begins with a
// synchronisation instruction. For A (sync 0) -> B -> C (sync 1), C gets {0}; with an extra edge C
// -> B it gets {0, 1}, since sync 1 can then precede itself.
void DataPerBarrier::findBarrierPredecessors(Instruction *I) {
  const InstSet &sync = m_syncPerFunction[I->getFunction()];
  BarrierRelated &related = m_barrierPredecessors[I];
  related.clear();
  SmallPtrSet<BasicBlock *, 16> visited;
  SmallVector<BasicBlock *, 16> stack{I->getParent()};
  while (!stack.empty()) {
    BasicBlock *block = stack.pop_back_val();
    for (BasicBlock *pred : predecessors(block)) {
      if (!visited.insert(pred).second)
        continue;
      // Looking at the front alone is enough because synchronisation instructions begin their
      // blocks. The path is not followed further, as earlier ones are hidden behind this one.
      if (!pred->empty() && sync.contains(&pred->front()))
        related.insert(&pred->front());
      else
        stack.push_back(pred);
    }
  }
}

bool DataPerBarrier::hasSyncInstruction(Function *F) const {
  auto found = m_syncPerFunction.find(F);
  return found != m_syncPerFunction.end() && !found->second.empty();
}

const DataPerBarrier::InstSet &
DataPerBarrier::getSyncInstructions(Function *F) const {
  auto found = m_syncPerFunction.find(F);
  return found == m_syncPerFunction.end() ? NoInstructions : found->second;
}

const DataPerBarrier::BarrierData &
DataPerBarrier::getBarrierData(Instruction *I) const {
  auto found = m_dataPerInst.find(I);
  return found == m_dataPerInst.end() ? NoBarrierData : found->second;
}

const DataPerBarrier::BlockSet &
DataPerBarrier::getSuccessors(BasicBlock *BB) const {
  auto found = m_successors.find(BB);
  return found == m_successors.end() ? NoBlocks : found->second;
}

const DataPerBarrier::BarrierRelated &
DataPerBarrier::getBarrierPredecessors(Instruction *I) const {
  auto found = m_barrierPredecessors.find(I);
  return found == m_barrierPredecessors.end() ? NoInstructions : found->second;
}

static void printBlock(raw_ostream &OS, BasicBlock *BB) {
  OS << ' ';
  BB->printAsOperand(OS, false);
}

void DataPerBarrier::print(raw_ostream &OS) const {
  OS << "DataPerBarrier\n";
  for (const auto &[F, sync] : m_syncPerFunction) {
    OS << "function " << F->getName() << '\n';
    for (Instruction *I : sync) {
      const BarrierData &data = getBarrierData(I);
      OS << "  sync " << data.Id
         << (data.Type == SyncType::Barrier ? " barrier" : " dummy-barrier")
         << " in";
      printBlock(OS, I->getParent());
      OS << "\n    barrier predecessors:";
      for (Instruction *pred : getBarrierPredecessors(I))
        OS << ' ' << getBarrierData(pred).Id;
      OS << "\n    successors:";
      for (BasicBlock *successor : getSuccessors(I->getParent()))
        printBlock(OS, successor);
      OS << '\n';
    }
  }
}

PreservedAnalyses DataPerBarrierPrinter::run(Module &M,
                                             ModuleAnalysisManager &MAM) {
  MAM.getResult<DataPerBarrierAnalysis>(M).print(m_os);
  return PreservedAnalyses::all();
}
