//===- LinearIdResolverPass.cpp - Linear work-item ids as arithmetic ------===//

#include "LinearIdResolverPass.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <array>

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
             const Twine &valueName) {
  return CompilationUtils::createWIFunctionCall(&M, builder, name,
                                                builder.getInt32(dim),
                                                valueName.str());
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

namespace {

/// One of the two linear ids: the queries it reads and the names it gives.
struct LinearIdForm {
  StringRef IdQuery, OffsetQuery, SizeQuery; ///< no offsets when empty
  const char *Id, *Offset, *Size;            ///< value names + dimension
  const char *StepPrefix, *Result;
};

/// Ids of dimensions 2, 1, 0, then their offsets, then the sizes of
/// dimensions 1 and 0, then the linear index over them.
bool expand(Module &M, CallInst *Call, const LinearIdForm &Form) {
  SmallVector<StringRef, 3> queries{Form.IdQuery, Form.SizeQuery};
  if (!Form.OffsetQuery.empty())
    queries.push_back(Form.OffsetQuery);
  if (!canExpand(M, Call, queries))
    return false;
  IRBuilder<> builder(Call);
  auto queryAll = [&](StringRef name, const char *valueName, unsigned from) {
    std::array<Value *, 3> values{};
    for (int d = from; d >= 0; --d)
      values[d] = query(M, builder, name, d, valueName + Twine(d));
    return values;
  };
  std::array<Value *, 3> ids = queryAll(Form.IdQuery, Form.Id, 2);
  std::array<Value *, 3> offsets{};
  if (!Form.OffsetQuery.empty())
    offsets = queryAll(Form.OffsetQuery, Form.Offset, 2);
  std::array<Value *, 3> sizes = queryAll(Form.SizeQuery, Form.Size, 1);
  Value *result = CompilationUtils::createLinearIndex(
      builder, ids, Form.OffsetQuery.empty() ? ArrayRef<Value *>() : offsets,
      sizes[0], sizes[1], Form.StepPrefix, Form.Result, /*NoWrap=*/false);
  Call->replaceAllUsesWith(result);
  Call->eraseFromParent();
  return true;
}

} // namespace

bool LinearIdResolverPass::replaceGetGlobalLinearId(Module &M, CallInst *Call) {
  const QueryNames &n = names();
  return expand(M, Call,
                {n.GlobalId, n.GlobalOffset, n.GlobalSize, "gid", "goff", "gsz",
                 "lgid.op", "lgid.res"});
}

bool LinearIdResolverPass::replaceGetLocalLinearId(Module &M, CallInst *Call) {
  const QueryNames &n = names();
  return expand(M, Call,
                {n.LocalId, "", n.LocalSize, "lid", nullptr, "lsz", "llid.p",
                 "llid.res"});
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
