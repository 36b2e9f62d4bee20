//===- AddFunctionAttrsPass.cpp - Attributes of built-ins and callers -----===//

#include "AddFunctionAttrsPass.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

// Runs five independent marking steps over a module, each finding its functions by name or through
// a utility and then editing attributes on them, on their calls, or on both. The matrix and printf
// steps touch call sites only. The synchronisation and work-item query steps also mark the
// functions that lead to those calls, and the last step strips nounwind from definitions and their
// calls. The steps share no state but the attributes in the IR.
void addStringAttr(CallBase &Call, StringRef Name) {
  Call.addFnAttr(Attribute::get(Call.getContext(), Name));
}

/// The call instructions among `F`'s users that call it.
SmallVector<CallInst *, 8> callsOf(Function *F) {
  SmallVector<CallInst *, 8> calls;
  for (User *user : F->users())
    if (auto *call = dyn_cast<CallInst>(user))
      calls.push_back(call);
  return calls;
}

bool addMatrixIntrinsicAttributes(Module &M) {
  static const char *const intrinsics[] = {
      "llvm.experimental.matrix.load", "llvm.experimental.matrix.mad",
      "llvm.experimental.matrix.prefetch", "llvm.experimental.matrix.store"};
  // The intrinsics are overloaded: a declaration carries its type suffixes
  // ("llvm.experimental.matrix.load.v4i32.p0").
  auto isMatrixIntrinsic = [](StringRef name) {
    return any_of(intrinsics, [&](StringRef base) {
      // The dot after the base name keeps a longer, unrelated name from matching: for the v4i32
      // load above, the rest is ".v4i32.p0".
      return name == base ||
             (name.starts_with(base) && name.drop_front(base.size()).starts_with("."));
    });
  };
  bool changed = false;
  for (Function &F : M) {
    if (!isMatrixIntrinsic(F.getName()))
      continue;
    changed = true;
    for (CallInst *call : callsOf(&F)) {
      call->addFnAttr(Attribute::Convergent);
      addStringAttr(*call, KernelAttribute::CallOnce);
      addStringAttr(*call, KernelAttribute::UniformCall);
      addStringAttr(*call, KernelAttribute::OCLVecUniformReturn);
    }
  }
  return changed;
}

bool handlePrintf(Module &M) {
  Function *printf = M.getFunction(CompilationUtils::namePrintf());
  if (!printf)
    return false;
  bool changed = false;
  for (CallInst *call : callsOf(printf)) {
    // A call with the format string alone is left as it is. For the others, nobuiltin stops LLVM
    // from turning, for example, a "%c" print into putchar.
    if (call->arg_size() <= 1)
      continue;
    call->addFnAttr(Attribute::NoBuiltin);
    changed = true;
  }
  return changed;
}

void markSynchronising(CallBase &Site) {
  Site.addFnAttr(Attribute::Convergent);
  addStringAttr(Site, KernelAttribute::ConvergentCall);
  addStringAttr(Site, KernelAttribute::CallOnce);
  // With noduplicate left on, passes could not copy the call at all; convergent still forbids
  // making it depend on additional control flow.
  Site.removeFnAttr(Attribute::NoDuplicate);
}

bool handleSyncBuiltins(Module &M) {
  SetVector<Function *> declarations =
      CompilationUtils::getAllSyncBuiltinsDeclsForNoDuplicateRelax(M);
  if (declarations.empty())
    return false;
  LoopUtils::FuncSet functions;
  LoopUtils::fillFuncUsersSet(declarations, functions);
  // The built-ins themselves join the functions gathered from them, so the loop below marks both
  // the declarations and their calls.
  functions.insert(declarations.begin(), declarations.end());
  for (Function *F : functions) {
    F->addFnAttr(Attribute::Convergent);
    F->addFnAttr(KernelAttribute::ConvergentCall);
    F->addFnAttr(KernelAttribute::CallOnce);
    F->removeFnAttr(Attribute::NoDuplicate);
    for (CallInst *call : callsOf(F))
      markSynchronising(*call);
  }
  return true;
}

/// Every function that reaches a work-item query, and every call on the
/// way, ends `convergent`. A query already `convergent` seeds nothing.
bool addConvergentToQueryCallers(Module &M) {
  const std::string queries[] = {CompilationUtils::mangledGetGID(),
                                 CompilationUtils::mangledGetLID(),
                                 CompilationUtils::mangledGetSubGroupLocalId(),
                                 "_Z21get_sub_group_eq_maskv",
                                 "_Z21get_sub_group_gt_maskv",
                                 "_Z21get_sub_group_ge_maskv",
                                 "_Z21get_sub_group_lt_maskv",
                                 "_Z21get_sub_group_le_maskv"};
  SmallVector<Function *, 16> work;
  SmallPtrSet<Function *, 16> visited;
  for (const std::string &name : queries) {
    Function *F = M.getFunction(name);
    if (F && !F->isConvergent() && visited.insert(F).second)
      work.push_back(F);
  }
  while (!work.empty()) {
    Function *F = work.pop_back_val();
    F->setConvergent();
    for (CallInst *call : callsOf(F)) {
      call->addFnAttr(Attribute::Convergent);
      Function *caller = call->getFunction();
      // Marking a function visited before it is queued makes recursion end and handles a function
      // reaching two queries once. If a kernel calls f and f calls a query, the query, f, the
      // kernel and both calls are marked.
      if (visited.insert(caller).second)
        work.push_back(caller);
    }
  }
  return !visited.empty();
}

bool handleNoUnwind(Module &M) {
  Function *exit = M.getFunction("__devicelib_exit");
  if (!exit)
    return false;
  // The exit function is listed by hand since it may be only a declaration, which the loop skips.
  // If it is defined it appears twice, and the second removal does nothing.
  SmallVector<Function *, 16> functions{exit};
  for (Function &F : M)
    if (!F.isDeclaration())
      functions.push_back(&F);
  for (Function *F : functions) {
    F->removeFnAttr(Attribute::NoUnwind);
    // The attribute on a call site is enough to promise no unwinding, so clearing the function
    // alone would not do.
    for (CallInst *call : callsOf(F))
      call->removeFnAttr(Attribute::NoUnwind);
  }
  return true;
}

} // namespace

bool AddFunctionAttrsPass::runImpl(Module &M) {
  bool changed = addMatrixIntrinsicAttributes(M);
  // The |= operator always evaluates its right side, so a step runs even when an earlier one has
  // already changed the module.
  changed |= handlePrintf(M);
  changed |= handleSyncBuiltins(M);
  changed |= addConvergentToQueryCallers(M);
  changed |= handleNoUnwind(M);
  return changed;
}

PreservedAnalyses AddFunctionAttrsPass::run(Module &M, ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
