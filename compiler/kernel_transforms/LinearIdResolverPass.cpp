//===- LinearIdResolverPass.cpp - Linear work-item ids as arithmetic ------===//

#include "LinearIdResolverPass.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

/// The per-dimension queries the expansion calls, named once per process.
struct QueryNames {
  std::string GlobalId = CompilationUtils::mangledGetGID();
  std::string GlobalOffset = CompilationUtils::mangledGetGlobalOffset();
  std::string GlobalSize = CompilationUtils::mangledGetGlobalSize();
  std::string LocalId = CompilationUtils::mangledGetLID();
  std::string LocalSize = CompilationUtils::mangledGetLocalSize();
};

const QueryNames &names() {
  static const QueryNames instance;
  return instance;
}

Value *query(Module &M, IRBuilderBase &builder, StringRef name, unsigned dim,
             StringRef valueName) {
  return CompilationUtils::createWIFunctionCall(&M, builder, name,
                                                builder.getInt32(dim),
                                                valueName);
}

/// The expansion is built only when every query the module already declares
/// has the form `index(i32)` and the replaced call returns the index type;
/// anything else is left as it was rather than made into mistyped IR.
bool canExpand(Module &M, CallInst *call, ArrayRef<StringRef> queries) {
  Type *index = LoopUtils::getIndTy(&M);
  if (call->getType() != index)
    return false;
  FunctionType *expected =
      FunctionType::get(index, {Type::getInt32Ty(M.getContext())}, false);
  for (StringRef name : queries) {
    GlobalValue *existing = M.getNamedValue(name);
    if (existing && (!isa<Function>(existing) ||
                     cast<Function>(existing)->getFunctionType() != expected))
      return false;
  }
  return true;
}

} // namespace

bool LinearIdResolverPass::replaceGetGlobalLinearId(Module &M, CallInst *Call) {
  const QueryNames &n = names();
  if (!canExpand(M, Call, {n.GlobalId, n.GlobalOffset, n.GlobalSize}))
    return false;
  IRBuilder<> builder(Call);
  Value *gid2 = query(M, builder, n.GlobalId, 2, "gid2");
  Value *gid1 = query(M, builder, n.GlobalId, 1, "gid1");
  Value *gid0 = query(M, builder, n.GlobalId, 0, "gid0");
  Value *goff2 = query(M, builder, n.GlobalOffset, 2, "goff2");
  Value *goff1 = query(M, builder, n.GlobalOffset, 1, "goff1");
  Value *goff0 = query(M, builder, n.GlobalOffset, 0, "goff0");
  Value *gsz1 = query(M, builder, n.GlobalSize, 1, "gsz1");
  Value *gsz0 = query(M, builder, n.GlobalSize, 0, "gsz0");
  Value *op0 = builder.CreateSub(gid2, goff2, "lgid.op0");
  Value *op1 = builder.CreateMul(op0, gsz1, "lgid.op1");
  Value *op2 = builder.CreateSub(gid1, goff1, "lgid.op2");
  Value *op3 = builder.CreateAdd(op1, op2, "lgid.op3");
  Value *op4 = builder.CreateMul(op3, gsz0, "lgid.op4");
  Value *op5 = builder.CreateSub(gid0, goff0, "lgid.op5");
  Value *result = builder.CreateAdd(op4, op5, "lgid.res");
  Call->replaceAllUsesWith(result);
  Call->eraseFromParent();
  return true;
}

bool LinearIdResolverPass::replaceGetLocalLinearId(Module &M, CallInst *Call) {
  const QueryNames &n = names();
  if (!canExpand(M, Call, {n.LocalId, n.LocalSize}))
    return false;
  IRBuilder<> builder(Call);
  Value *lid2 = query(M, builder, n.LocalId, 2, "lid2");
  Value *lid1 = query(M, builder, n.LocalId, 1, "lid1");
  Value *lid0 = query(M, builder, n.LocalId, 0, "lid0");
  Value *lsz1 = query(M, builder, n.LocalSize, 1, "lsz1");
  Value *lsz0 = query(M, builder, n.LocalSize, 0, "lsz0");
  Value *p0 = builder.CreateMul(lid2, lsz1, "llid.p0");
  Value *p1 = builder.CreateAdd(p0, lid1, "llid.p1");
  Value *p2 = builder.CreateMul(p1, lsz0, "llid.p2");
  Value *result = builder.CreateAdd(p2, lid0, "llid.res");
  Call->replaceAllUsesWith(result);
  Call->eraseFromParent();
  return true;
}

bool LinearIdResolverPass::runImpl(Module &M, CallGraph &CG) {
  bool changed = false;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    SmallVector<std::pair<CallInst *, bool>, 4> calls; // (call, is global)
    for (const CallGraphNode::CallRecord &record : *CG[&F]) {
      auto *call = dyn_cast_or_null<CallInst>(CompilationUtils::getCallSite(record));
      Function *callee = record.second->getFunction();
      if (!call || !callee || call->getCalledOperand() != callee ||
          callee->getFunctionType() != call->getFunctionType())
        continue;
      if (CompilationUtils::isGetGlobalLinearId(callee->getName()))
        calls.emplace_back(call, true);
      else if (CompilationUtils::isGetLocalLinearId(callee->getName()))
        calls.emplace_back(call, false);
    }
    for (auto [call, global] : calls)
      changed |= global ? replaceGetGlobalLinearId(M, call)
                        : replaceGetLocalLinearId(M, call);
  }
  return changed;
}

PreservedAnalyses LinearIdResolverPass::run(Module &M,
                                            ModuleAnalysisManager &MAM) {
  CallGraph &CG = MAM.getResult<CallGraphAnalysis>(M);
  return runImpl(M, CG) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
