//===- LocalBufferAnalysis.cpp - __local variables of every function ------===//

#include "LocalBufferAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Finds which local address space variables each function uses, directly or through the functions
// it calls, and lays them out in one buffer per kernel. Construction collects direct uses and then
// spreads them from callees to callers along the call graph. Sizes and offsets are a separate
// step: computeSize must run before the two getters give meaningful values, and it rebuilds both
// maps from the usage sets. The printer shows that order: fetch the cached result, compute, then
// read. The key's address identifies the analysis to the manager.
AnalysisKey LocalBufferAnalysis::Key;

namespace {

constexpr unsigned LocalAddressSpace = 3;
constexpr StringLiteral AsanLaunchInfo = "__AsanLaunchInfo";

/// Instructions that describe a variable for the debugger and carry
/// "dbg_declare_inst" true do not count as uses.
bool isDebugOnlyUse(const Instruction &I) {
  MDNode *node = I.getMetadata("dbg_declare_inst");
  if (!node || node->getNumOperands() == 0)
    return false;
  // The flag must be a constant with all bits set: an i1 true qualifies, while an i32 1 does not
  // and leaves the instruction counted as a use.
  auto *value = dyn_cast_or_null<ConstantAsMetadata>(node->getOperand(0));
  auto *flag = value ? dyn_cast<ConstantInt>(value->getValue()) : nullptr;
  return flag && flag->isAllOnesValue();
}

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
  // The test subtracts instead of adding, so it cannot wrap itself. Oversized sums stick at
  // UINT64_MAX rather than becoming small.
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

uint64_t alignUp(uint64_t value, uint64_t alignment) {
  // For 13 and 8 the rest is 5, so 3 is added to give 16; 16 stays 16. The alignment must not be
  // zero.
  uint64_t rest = value % alignment;
  return rest ? saturatingAdd(value, alignment - rest) : value;
}

/// Bytes the variable takes: its size rounded up to its type's ABI
/// alignment.
uint64_t localSize(const DataLayout &DL, GlobalVariable *GV) {
  Type *type = GV->getValueType();
  // A store size of 3 with an ABI alignment of 4 counts as 4 bytes. getFixedValue requires a type
  // that is not scalable.
  return alignUp(DL.getTypeStoreSize(type).getFixedValue(),
                 DL.getABITypeAlign(type).value());
}

bool isLocal(const GlobalVariable &GV) {
  return GV.getAddressSpace() == LocalAddressSpace;
}

} // namespace

LocalBufferInfo::LocalBufferInfo(Module &M, CallGraph &CG) : m_module(&M) {
  computeDirectLocals();
  computeLocalUsage(CG);
}

void LocalBufferInfo::computeDirectLocals() {
  for (GlobalVariable &GV : m_module->globals()) {
    if (!isLocal(GV))
      continue;
    // Uses can be hidden behind nested constant expressions, which belong to no function, so the
    // walk follows their users until it meets instructions. The seen set keeps shared expressions
    // from being walked twice.
    SmallVector<User *, 16> work(GV.users());
    SmallPtrSet<User *, 16> seen;
    while (!work.empty()) {
      User *user = work.pop_back_val();
      if (!seen.insert(user).second)
        continue;
      if (auto *expression = dyn_cast<ConstantExpr>(user)) {
        work.append(expression->user_begin(), expression->user_end());
        continue;
      }
      auto *I = dyn_cast<Instruction>(user);
      if (!I || isDebugOnlyUse(*I))
        continue;
      Function *F = I->getFunction();
      m_directLocals[F].insert(&GV);
      // The direct set stays as it is from here on; this copy is the seed that computeLocalUsage
      // extends with the callees' variables.
      m_localUsage[F].insert(&GV);
    }
  }
}

void LocalBufferInfo::computeLocalUsage(CallGraph &CG) {
  // Callees before callers, so a caller takes its callees' complete sets.
  for (CallGraphNode *node : post_order(CG.getExternalCallingNode())) {
    Function *F = node->getFunction();
    if (!F || F->isDeclaration() ||
        WGBoundDecoder::isWGBoundFunction(F->getName()))
      continue;
    for (const CallGraphNode::CallRecord &record : *node) {
      Function *callee = record.second->getFunction();
      if (!callee || callee == F || callee->isDeclaration() ||
          WGBoundDecoder::isWGBoundFunction(callee->getName()))
        continue;
      auto found = m_localUsage.find(callee);
      if (found == m_localUsage.end())
        continue;
      // Copied because m_localUsage[F] may insert an entry and move the map's storage, which would
      // invalidate the iterator.
      LocalSet calleeSet = found->second;
      m_localUsage[F].insert(calleeSet.begin(), calleeSet.end());
    }
  }
}

void LocalBufferInfo::computeSize() {
  m_sizes.clear();
  m_offsets.clear();
  const DataLayout &DL = m_module->getDataLayout();
  const bool asan = CompilationUtils::isModuleUsingAsan(*m_module);
  // With the address sanitizer the first 8 bytes are kept for the launch info variable, which
  // place puts at offset 0; other variables start behind it.
  const uint64_t start = asan ? 8 : 0;

  SmallVector<Function *, 8> kernels;
  for (Function *kernel : SYCLKernelMetadataAPI::KernelList(m_module).getList())
    if (kernel)
      kernels.push_back(kernel);

  auto place = [&](GlobalVariable *GV, uint64_t &running) {
    if (asan && GV->getName().starts_with(AsanLaunchInfo)) {
      m_offsets[GV] = 0;
      return;
    }
    // No explicit alignment means 1. With running at 10, an alignment of 8 and a size of 4, the
    // offset is 16 and running becomes 20.
    uint64_t alignment = GV->getAlign() ? GV->getAlign()->value() : 1;
    uint64_t offset = alignUp(running, alignment);
    m_offsets[GV] = offset;
    running = saturatingAdd(offset, localSize(DL, GV));
  };

  // A variable reached from several kernels gets one offset for all.
  DenseMap<GlobalVariable *, unsigned> users;
  for (Function *kernel : kernels)
    for (GlobalVariable *GV : m_localUsage.lookup(kernel))
      ++users[GV];
  uint64_t sharedEnd = start;
  for (GlobalVariable &GV : m_module->globals())
    if (users.lookup(&GV) > 1)
      place(&GV, sharedEnd);

  for (Function *kernel : kernels) {
    const LocalSet &used = m_localUsage[kernel];
    bool usesShared = llvm::any_of(
        used, [&](GlobalVariable *GV) { return users.lookup(GV) > 1; });
    // If the shared area ends at 32, a kernel using any shared variable puts its own from 32 on,
    // and another starts at the beginning. Variables private to different kernels may thus have
    // equal offsets.
    uint64_t running = usesShared ? sharedEnd : start;
    for (GlobalVariable *GV : used)
      if (users.lookup(GV) <= 1)
        place(GV, running);
    m_sizes[kernel] = running;
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(kernel);
    // The vectorised forms get the scalar kernel's size, as they are not laid out separately.
    if (Function *vector = internal.VectorizedKernel.get())
      m_sizes[vector] = running;
    if (Function *masked = internal.VectorizedMaskedKernel.get())
      m_sizes[masked] = running;
  }
}

uint64_t LocalBufferInfo::getLocalsSize(Function *F) const {
  // Zero also comes back for a function that has no recorded size.
  return m_sizes.lookup(F);
}

uint64_t LocalBufferInfo::getLocalGVToOffset(GlobalVariable *GV) const {
  return m_offsets.lookup(GV);
}

LocalBufferInfo LocalBufferAnalysis::run(Module &M, ModuleAnalysisManager &MAM) {
  return LocalBufferInfo(M, MAM.getResult<CallGraphAnalysis>(M));
}

PreservedAnalyses LocalBufferAnalysisPrinter::run(Module &M,
                                                  ModuleAnalysisManager &MAM) {
  LocalBufferInfo &info = MAM.getResult<LocalBufferAnalysis>(M);
  info.computeSize();
  for (Function *kernel : SYCLKernelMetadataAPI::KernelList(&M).getList()) {
    if (!kernel)
      continue;
    m_os << "kernel " << kernel->getName() << ": "
         << info.getLocalsSize(kernel) << " bytes\n";
    for (GlobalVariable *GV : info.getLocalUsageMap().lookup(kernel))
      m_os << "  " << GV->getName() << " at " << info.getLocalGVToOffset(GV)
           << "\n";
  }
  return PreservedAnalyses::all();
}
