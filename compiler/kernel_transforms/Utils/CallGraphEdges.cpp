//===- CallGraphEdges.cpp - Calls behind call-graph edges -----------------===//

#include "Utils/CompilationUtils.h"
#include "Utils/IndirectCallInfo.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"

namespace llvm {
namespace CompilationUtils {

CallBase *getCallSite(const CallGraphNode::CallRecord &Record) {
  // A record's handle is absent for an edge without a call instruction and turns null once its
  // call is deleted, so both are tested before the cast.
  if (!Record.first || !*Record.first)
    return nullptr;
  return dyn_cast<CallBase>(static_cast<Value *>(*Record.first));
}

PointerCallTargets::PointerCallTargets(Module &M) : m_module(M) {}

PointerCallTargets::~PointerCallTargets() = default;

SmallVector<Function *, 4> PointerCallTargets::of(const CallBase &Call) {
  SmallVector<Function *, 4> targets;
  if (Call.getCalledFunction() || Call.isInlineAsm())
    return targets;
  // No called function, yet not indirect: the operand is a constant, such as a function called
  // with another type. It can name one target only, so the callee analysis is not needed.
  if (!Call.isIndirectCall()) {
    if (auto *named = dyn_cast<Function>(Call.getCalledOperand()->stripPointerCasts());
        named && !named->isDeclaration())
      targets.push_back(named);
    return targets;
  }
  // Built on the first truly indirect call and kept for later queries.
  if (!m_info)
    m_info = std::make_unique<IndirectCallInfo>(m_module);
  for (Function *callee : m_info->getPossibleCallees(&Call))
    if (!callee->isDeclaration())
      targets.push_back(callee);
  return targets;
}

bool addPointerCallEdges(CallGraph &CG, PointerCallTargets &Targets) {
  // The calls are gathered first because addCalledFunction appends to the record list that this
  // loop walks, which could invalidate its iterators.
  SmallVector<std::pair<CallGraphNode *, CallBase *>, 8> pointerCalls;
  for (auto &[function, node] : CG)
    for (const CallGraphNode::CallRecord &record : *node)
      if (record.second == CG.getCallsExternalNode())
        if (CallBase *call = getCallSite(record))
          pointerCalls.push_back({node.get(), call});
  bool added = false;
  for (auto [node, call] : pointerCalls)
    for (Function *target : Targets.of(*call)) {
      node->addCalledFunction(call, CG[target]);
      added = true;
    }
  return added;
}

} // namespace CompilationUtils
} // namespace llvm
