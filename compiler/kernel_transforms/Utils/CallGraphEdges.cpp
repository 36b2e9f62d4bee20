//===- CallGraphEdges.cpp - Calls behind call-graph edges -----------------===//

#include "Utils/CompilationUtils.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/InstrTypes.h"

namespace llvm {
namespace CompilationUtils {

CallBase *getCallSite(const CallGraphNode::CallRecord &Record) {
  if (!Record.first || !*Record.first)
    return nullptr;
  return dyn_cast<CallBase>(static_cast<Value *>(*Record.first));
}

} // namespace CompilationUtils
} // namespace llvm
