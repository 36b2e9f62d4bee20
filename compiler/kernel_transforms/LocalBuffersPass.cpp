//===- LocalBuffersPass.cpp - __local variables in the work-group block ---===//

#include "LocalBuffersPass.h"
#include "ImplicitArgsAnalysis.h"
#include "LocalBufferAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/ImplicitArgsUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ReplaceConstant.h"

#include <limits>

using namespace llvm;

namespace {

// Moves `__local` variables into the work-group's block in one pass over the module. The layout is
// computed first, then constant-expression uses are turned into instructions, and only then does
// each function that needs implicit arguments get its uses replaced by base plus offset. Kernels
// also have their block size recorded in that loop. Debug descriptions copied into functions are
// collected on the way and dropped from the compile units afterwards. Erasing globals comes last,
// because the earlier steps still read the variables and their debug information.
class LocalBuffersRewriter {
public:
  LocalBuffersRewriter(Module &M, LocalBufferInfo &Info)
      : m_module(M), m_info(Info) {}

  bool run();

private:
  void rewriteFunction(Function &F, const LocalBufferInfo::LocalSet &Locals);
  /// Describes `GV` in `F` at `Address`, from `Before` on.
  void attachDebugInfoToLocalAddr(GlobalVariable *GV, Value *Address,
                                  Function &F, Instruction *Before);
  void removeGlobalDebugInfo();
  void eraseUnusedLocals();

  Module &m_module;
  // Not const, because `run` has the analysis fill in its sizes and offsets before any are read.
  LocalBufferInfo &m_info;
  bool m_useTLSGlobals = false;
  /// Debug descriptions of the variables now described in functions.
  SmallPtrSet<Metadata *, 8> m_movedDebugGlobals;
};

// Returns false only on the two early exits, both taken before the IR is touched, so the caller
// can then report every analysis as preserved.
bool LocalBuffersRewriter::run() {
  m_info.computeSize();
  const LocalBufferInfo::LocalsMap &direct = m_info.getDirectLocalsMap();
  if (llvm::all_of(direct, [](const auto &entry) { return entry.second.empty(); }))
    return false;

  m_useTLSGlobals = CompilationUtils::hasTLSGlobals(m_module);
  SetVector<Function *> kernels = CompilationUtils::getAllKernels(m_module);
  if (kernels.empty())
    return false;

  // Uses through constant expressions become instructions of the functions
  // that hold them, so every use can be given the function's own address.
  SmallVector<Constant *, 8> locals;
  for (GlobalVariable &GV : m_module.globals())
    if (GV.getAddressSpace() == 3)
      locals.push_back(&GV);
  // Has to precede `rewriteFunction`, which replaces only uses whose user is an instruction; a use
  // inside a constant expression would be passed over there and keep the global alive.
  convertUsersOfConstantsToInstructions(locals);

  for (Function &F : m_module) {
    if (!ImplicitArgsUtils::needImplicitArgs(&F))
      continue;
    auto found = direct.find(&F);
    if (found != direct.end() && !found->second.empty())
      rewriteFunction(F, found->second);
    if (!kernels.contains(&F))
      continue;
    // Reached also by a kernel with no direct uses, since its block can hold variables used only
    // by functions it calls.
    uint64_t size = m_info.getLocalsSize(&F);
    // The metadata field takes an int. A block of 2147483648 bytes is one past the limit, so it is
    // reported as an error and recorded as 0 rather than as a negative number.
    if (size > uint64_t(std::numeric_limits<int>::max())) {
      m_module.getContext().diagnose(OptimizationErrorDiagInfo(
          "Function \"" + F.getName() + "\": __local variables take " +
          Twine(size) + " bytes, more than a work-group can hold"));
      size = 0;
    }
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI(&F).LocalBufferSize.set(
        static_cast<int>(size));
  }

  removeGlobalDebugInfo();
  eraseUnusedLocals();
  return true;
}

// Computes the addresses once, at the top of the entry block, so they dominate every use in the
// function. Without a base pointer it returns early, leaving the uses as they are.
void LocalBuffersRewriter::rewriteFunction(
    Function &F, const LocalBufferInfo::LocalSet &Locals) {
  Instruction *first = &*F.getEntryBlock().getFirstInsertionPt();
  IRBuilder<> builder(first);
  // The builder starts with the location of `first`; clearing it keeps the address code from being
  // attributed to that source line.
  builder.SetCurrentDebugLocation(DebugLoc());
  Value *base = nullptr;
  if (m_useTLSGlobals) {
    GlobalVariable *global =
        CompilationUtils::getTLSGlobal(&m_module, ImplicitArgsUtils::IA_SLM_BUFFER);
    if (!global)
      return;
    base = builder.CreateLoad(global->getValueType(), global, "LocalMemBase");
  } else {
    CompilationUtils::getImplicitArgs(&F, &base, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
    if (!base)
      return;
  }

  for (GlobalVariable *GV : Locals) {
    // The offset depends on the variable alone, not on the function, so a kernel and its callees
    // arrive at the same address for a shared variable.
    uint64_t offset = m_info.getLocalGVToOffset(GV);
    // Indexing by i8 makes the offset a byte count: offset 16 means base plus 16 bytes, whatever
    // the variable's type.
    Value *address =
        builder.CreateGEP(builder.getInt8Ty(), base,
                          builder.getInt32(static_cast<uint32_t>(offset)), GV->getName());
    address = builder.CreatePointerCast(address, GV->getType());
    // The address is an instruction of `F` and may not be referenced from another function, so
    // uses elsewhere wait for their own function's turn.
    GV->replaceUsesWithIf(address, [&F](Use &U) {
      auto *I = dyn_cast<Instruction>(U.getUser());
      return I && I->getFunction() == &F;
    });
    if (F.getSubprogram())
      attachDebugInfoToLocalAddr(GV, address, F, first);
  }
}

void LocalBuffersRewriter::attachDebugInfoToLocalAddr(GlobalVariable *GV,
                                                      Value *Address,
                                                      Function &F,
                                                      Instruction *Before) {
  DISubprogram *subprogram = F.getSubprogram();
  SmallVector<DIGlobalVariableExpression *, 2> expressions;
  GV->getDebugInfo(expressions);
  bool described = false;
  for (DIGlobalVariableExpression *expression : expressions) {
    DIGlobalVariable *variable = expression->getVariable();
    // Only variables scoped directly to this subprogram are described here; one whose scope is
    // another function or a nested lexical block is skipped.
    if (variable->getScope() != subprogram)
      continue;
    DIBuilder DIB(m_module, /*AllowUnresolved=*/false, subprogram->getUnit());
    DILocalVariable *local = DIB.createAutoVariable(
        subprogram, variable->getName(), variable->getFile(),
        variable->getLine(), variable->getType(), /*AlwaysPreserve=*/true,
        DINode::FlagArtificial);
    // The value handed to the debugger is the variable's address, so a dereference goes in front
    // of the existing expression.
    DIExpression *deref =
        DIExpression::prepend(expression->getExpression(), DIExpression::DerefBefore);
    auto *location = DILocation::get(F.getContext(), 0, 0, subprogram);
    // Inserted before the same instruction as the address computation but later, so it follows the
    // definition it refers to.
    DIB.insertDbgValueIntrinsic(Address, local, deref, location,
                                Before->getIterator());
    // Kept with the function even where the address is optimised away.
    SmallVector<Metadata *, 8> retained(subprogram->getRetainedNodes().begin(),
                                        subprogram->getRetainedNodes().end());
    // `DIBuilder` attaches preserved variables only when finalized, which is not done here, so the
    // list is extended by hand.
    retained.push_back(local);
    subprogram->replaceRetainedNodes(MDTuple::get(F.getContext(), retained));
    described = true;
  }
  if (described)
    for (DIGlobalVariableExpression *expression : expressions)
      m_movedDebugGlobals.insert(expression);
}

void LocalBuffersRewriter::removeGlobalDebugInfo() {
  if (m_movedDebugGlobals.empty())
    return;
  for (DICompileUnit *unit : m_module.debug_compile_units()) {
    DIGlobalVariableExpressionArray globals = unit->getGlobalVariables();
    SmallVector<Metadata *, 8> kept;
    bool changed = false;
    for (DIGlobalVariableExpression *expression : globals) {
      if (m_movedDebugGlobals.contains(expression))
        changed = true;
      else
        kept.push_back(expression);
    }
    // Units that lost nothing keep their existing list.
    if (changed)
      unit->replaceGlobalVariables(MDTuple::get(m_module.getContext(), kept));
  }
}

void LocalBuffersRewriter::eraseUnusedLocals() {
  SmallVector<GlobalVariable *, 8> dead;
  for (GlobalVariable &GV : m_module.globals()) {
    if (GV.getAddressSpace() != 3)
      continue;
    // Constant expressions left without users still count as uses and would make `use_empty`
    // false.
    GV.removeDeadConstantUsers();
    // An unused variable with external or weak linkage stays, as another module may refer to it.
    if (GV.use_empty() && (GV.hasAvailableExternallyLinkage() ||
                           GV.hasLinkOnceLinkage() || GV.hasLocalLinkage()))
      dead.push_back(&GV);
  }
  // Erased after the walk, since erasing during it would invalidate the iterator.
  for (GlobalVariable *GV : dead)
    GV->eraseFromParent();
}

} // namespace

PreservedAnalyses LocalBuffersPass::run(Module &M, ModuleAnalysisManager &MAM) {
  LocalBufferInfo &info = MAM.getResult<LocalBufferAnalysis>(M);
  if (!LocalBuffersRewriter(M, info).run())
    return PreservedAnalyses::all();
  // Instructions change but blocks and branches do not. The buffer analysis is not preserved, as
  // its maps may point to erased globals.
  PreservedAnalyses kept;
  kept.preserveSet<CFGAnalyses>();
  return kept;
}
