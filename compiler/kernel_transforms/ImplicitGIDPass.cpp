//===- ImplicitGIDPass.cpp - The global id as debug variables -------------===//

#include "ImplicitGIDPass.h"

#include "DataPerBarrierPass.h"
#include "Utils/BarrierUtils.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "Utils/SGHelper.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <array>

using namespace llvm;

// Gives work-item code volatile stack variables with the global id and describes them as debug
// variables. ImplicitGIDPass hands the module to an ImplicitGID object, whose run method picks the
// kernels and functions for the current mode and passes them to processFunction. That method
// creates the three slots, leaves them in m_gids and has storeGlobalIds fill them at each chosen
// position. Without barrier handling the ids are stored once at entry; with it they are stored
// after synchronisation instructions too. Functions that already have the variables are skipped in
// barrier mode, so the run without barrier handling has to come first.
static cl::opt<bool> HandleBarrierOption("implicit-gid-handle-barrier", cl::init(true),
                                         cl::Hidden,
                                         cl::desc("Only handle barrier path"));

namespace {

using SYCLKernelMetadataAPI::KernelInternalMetadataAPI;

constexpr unsigned Dims = 3;

/// One run of the pass over a module.
class ImplicitGID {
public:
  ImplicitGID(Module &M, DataPerBarrier &DPB, bool HandleBarrier)
      : m_module(M), m_dataPerBarrier(DPB), m_handleBarrier(HandleBarrier), m_builder(M) {}

  bool run();

private:
  static bool qualifies(Function *F);
  DIType *indType();
  bool processFunction(Function *F, bool WithDebugVariables);
  void storeGlobalIds(Instruction *InsertBefore);

  Module &m_module;
  DataPerBarrier &m_dataPerBarrier;
  bool m_handleBarrier;
  DIBuilder m_builder;
  DebugInfoFinder m_finder;
  BarrierUtils m_utils;
  SGHelper m_sgHelper;
  DIType *m_indType = nullptr;
  // The slots of the function being processed; processFunction replaces them before storeGlobalIds
  // uses them.
  std::array<AllocaInst *, Dims> m_gids{};
};

// Line-table-only debug information does not qualify, since it has no place for variables.
bool ImplicitGID::qualifies(Function *F) {
  DISubprogram *SP = F->getSubprogram();
  return SP && SP->getUnit() &&
         SP->getUnit()->getEmissionKind() == DICompileUnit::FullDebug;
}

// An existing "ind type" is reused, so a later run shares the type made by an earlier one. The
// finder must have processed the module before this is called.
DIType *ImplicitGID::indType() {
  for (DIType *type : m_finder.types())
    if (auto *basic = dyn_cast<DIBasicType>(type); basic && basic->getName() == "ind type")
      return basic;
  unsigned bits = LoopUtils::getIndTy(&m_module)->getBitWidth();
  return m_builder.createBasicType("ind type", bits, dwarf::DW_ATE_unsigned);
}

void ImplicitGID::storeGlobalIds(Instruction *InsertBefore) {
  IRBuilder<> builder(InsertBefore);
  // The stores describe the program, not a source line.
  builder.SetCurrentDebugLocation(DebugLoc());
  for (unsigned d = 0; d < Dims; ++d) {
    Value *gid = m_utils.createGetGlobalId(d, builder);
    if (auto *call = dyn_cast<Instruction>(gid))
      call->setDebugLoc(DebugLoc());
    // Nothing in the program reads these slots, so ordinary stores could be deleted as dead;
    // volatile ones are kept.
    builder.CreateStore(gid, m_gids[d], /*isVolatile=*/true);
  }
}

bool ImplicitGID::processFunction(Function *F, bool WithDebugVariables) {
  DISubprogram *SP = F->getSubprogram();
  if (!SP || CompilationUtils::isGlobalCtorDtorOrCPPFunc(F) || F->empty())
    return false;
  // The second run leaves what the first one made.
  for (BasicBlock &BB : *F)
    for (Instruction &I : BB)
      if (m_handleBarrier && CompilationUtils::isImplicitGID(dyn_cast<AllocaInst>(&I)))
        return false;

  bool isSGSync = m_sgHelper.getAllSyncFunctions().contains(F);
  bool hasSync = m_dataPerBarrier.hasSyncInstruction(F);
  BasicBlock &entry = F->getEntryBlock();
  // A function that synchronises begins with its synchronisation call; the
  // variables come after it.
  Instruction *insertPoint = &entry.front();
  if ((hasSync || isSGSync) && insertPoint->getNextNode())
    insertPoint = insertPoint->getNextNode();

  IntegerType *indTy = LoopUtils::getIndTy(&m_module);
  unsigned addressSpace = 0;
  for (unsigned d = 0; d < Dims; ++d) {
    std::string name = "__ocl_dbg_gid" + std::to_string(d);
    m_gids[d] = new AllocaInst(indTy, addressSpace, name, insertPoint->getIterator());
    // Vector forms get the slots and the stores, but no variable descriptions of their own.
    if (!WithDebugVariables)
      continue;
    // AlwaysPreserve keeps the variable listed in the subprogram even if optimisation removes its
    // uses.
    DILocalVariable *variable = m_builder.createAutoVariable(
        SP, name, /*File=*/nullptr, /*LineNo=*/1, m_indType, /*AlwaysPreserve=*/true,
        DINode::FlagArtificial);
    DILocation *location =
        DILocation::get(F->getContext(), SP->getLine(), 0, SP);
    m_builder.insertDeclare(m_gids[d], variable, m_builder.createExpression(), location,
                            insertPoint->getIterator());
  }

  if (!m_handleBarrier) {
    storeGlobalIds(insertPoint);
    return true;
  }
  const auto &syncInsts = isSGSync ? m_sgHelper.getSyncInstsForFunction(F)
                                   : m_dataPerBarrier.getSyncInstructions(F);
  // A synchronisation call at the very start is passed over here. The slots were inserted directly
  // after it, so its next instruction is the first alloca, and stores placed there would come
  // before the slots they write. The position insertPoint, behind the allocas, covers that case.
  Instruction *first = &entry.front();
  SmallVector<Instruction *, 8> positions;
  for (Instruction *sync : syncInsts)
    if (sync != first && sync->getNextNode())
      positions.push_back(sync->getNextNode());
  // The store at entry is added when the dummy region is empty, unless the function has both kinds
  // of synchronisation.
  BarrierUtils::InstRange dummyRegion = m_utils.findDummyRegion(*F);
  if (dummyRegion.first == dummyRegion.second && !(isSGSync && hasSync))
    positions.push_back(insertPoint);
  for (Instruction *position : positions)
    storeGlobalIds(position);
  return true;
}

bool ImplicitGID::run() {
  m_utils.init(&m_module);
  m_sgHelper.initialize(m_module);
  m_finder.processModule(m_module);
  // The finder has to be filled first, or an existing type would be missed and a second one
  // created.
  m_indType = indType();

  SetVector<Function *> kernels = CompilationUtils::getAllKernels(m_module);
  SmallVector<Function *, 8> others;
  for (Function &F : m_module)
    if (!F.isDeclaration() && !kernels.contains(&F) && qualifies(&F))
      others.push_back(&F);

  bool changed = false;
  // Filled in the run without barrier handling only, and only with qualifying kernels; a kernel
  // absent from it counts below as having barriers.
  MapVector<Function *, bool> noBarrierPath;
  for (Function *kernel : SYCLKernelMetadataAPI::KernelList(&m_module).getList()) {
    if (!kernel || !qualifies(kernel))
      continue;
    KernelInternalMetadataAPI metadata(kernel);
    // Missing metadata is taken to mean that the kernel may have barriers.
    bool noBarrier = metadata.NoBarrierPath.hasValue() && metadata.NoBarrierPath.get();
    if (m_handleBarrier) {
      if (!noBarrier)
        changed |= processFunction(kernel, true);
      continue;
    }
    noBarrierPath[kernel] = noBarrier;
    if (!noBarrier)
      continue;
    changed |= processFunction(kernel, true);
    // The vector forms run the same work-items: the scalar kernel's
    // variables describe them.
    for (Function *vector : {metadata.VectorizedKernel.hasValue() ? metadata.VectorizedKernel.get() : nullptr,
                             metadata.VectorizedMaskedKernel.hasValue()
                                 ? metadata.VectorizedMaskedKernel.get()
                                 : nullptr})
      if (vector)
        changed |= processFunction(vector, false);
  }

  for (Function *F : others) {
    // A helper is handled in this run only if every kernel among its users is without a barrier
    // path. If one kernel without barriers and one with them both use it, it is left to the
    // barrier run. A helper that no kernel uses passes the test.
    if (!m_handleBarrier) {
      LoopUtils::FuncSet roots, users;
      roots.insert(F);
      LoopUtils::fillFuncUsersSet(roots, users);
      bool onlyWithoutBarriers = all_of(users, [&](Function *user) {
        if (!kernels.contains(user))
          return true;
        auto found = noBarrierPath.find(user);
        return found != noBarrierPath.end() && found->second;
      });
      if (!onlyWithoutBarriers)
        continue;
    }
    changed |= processFunction(F, true);
  }
  // DIBuilder completes the lists of preserved variables here, so this must follow the last
  // processFunction call.
  m_builder.finalize();
  return changed;
}

} // namespace

// The count of occurrences is tested rather than the value, so an explicit false on the command
// line also overrides the argument.
ImplicitGIDPass::ImplicitGIDPass(bool HandleBarrier)
    : m_handleBarrier(HandleBarrierOption.getNumOccurrences() ? HandleBarrierOption
                                                              : HandleBarrier) {}

bool ImplicitGIDPass::runImpl(Module &M, DataPerBarrier &DPB) {
  return ImplicitGID(M, DPB, m_handleBarrier).run();
}

PreservedAnalyses ImplicitGIDPass::run(Module &M, ModuleAnalysisManager &MAM) {
  if (!runImpl(M, MAM.getResult<DataPerBarrierAnalysis>(M)))
    return PreservedAnalyses::all();
  PreservedAnalyses kept;
  kept.preserve<DataPerBarrierAnalysis>();
  return kept;
}
