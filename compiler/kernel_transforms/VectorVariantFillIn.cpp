//===- VectorVariantFillIn.cpp - Tables and handles of SIMD variants ------===//

#include "VectorVariantFillIn.h"

#include "OptimizationDiagInfo.h"
#include "Utils/VectorizerUtils.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

/// Reports that `F` names a variant the module does not have.
static void reportMissingVariant(Function &F, StringRef Name) {
  std::string Message = "Function \"";
  Message += F.getName();
  Message += "\": vector variant ";
  Message += Name;
  Message += " does not exist";
  F.getContext().diagnose(OptimizationErrorDiagInfo(Message));
}

/// Calls through a table that holds no variants (no "vector_function_ptrs"
/// names it, so it keeps the scalar function in its first entry) would read
/// variant entries the table does not have: they lose their variants and
/// are made lane by lane with scalar arguments, as without the vectoriser.
/// An empty call-site list also hides the callee's.
static bool callUnlistedTablesLaneByLane(Module &M,
                                         const SmallPtrSetImpl<GlobalVariable *> &Rebuilt) {
  bool Changed = false;
  for (Function &F : M) {
    if (!VectorizerUtils::isIndirectCallFunction(F.getName()))
      continue;
    for (User *U : F.users()) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledOperand() != &F || Call->arg_size() == 0 ||
          !Call->hasFnAttr("vector-variants") ||
          Call->getFnAttr("vector-variants").getValueAsString().empty())
        continue;
      auto *Table = dyn_cast<GlobalVariable>(Call->getArgOperand(0)->stripPointerCasts());
      if (!Table || Rebuilt.contains(Table))
        continue;
      Call->removeFnAttr("vector-variants");
      if (F.hasFnAttribute("vector-variants"))
        Call->addFnAttr(Attribute::get(M.getContext(), "vector-variants", ""));
      Changed = true;
    }
  }
  return Changed;
}

bool VectorVariantFillIn::runImpl(Module &M) {
  if (!SYCLEnableVectorVariantPasses)
    return false;
  bool Changed = false;
  SmallPtrSet<GlobalVariable *, 8> Rebuilt;
  SmallVector<CallInst *, 8> ToErase;
  for (Function &F : M) {
    if (F.hasFnAttribute("vector_function_ptrs")) {
      const std::string Value =
          F.getFnAttribute("vector_function_ptrs").getValueAsString().str();
      for (const VectorizerUtils::FunctionPtrTable &Entry :
           VectorizerUtils::parseFunctionPtrTables(Value)) {
        GlobalVariable *Old = M.getGlobalVariable(Entry.Table);
        if (!Old || !Old->hasInitializer() || Rebuilt.contains(Old))
          continue;
        SmallVector<Constant *, 4> Elements;
        for (StringRef Name : Entry.Functions) {
          Function *Variant = M.getFunction(Name);
          if (!Variant) {
            reportMissingVariant(F, Name);
            Elements.clear();
            break;
          }
          Elements.push_back(Variant);
        }
        if (Elements.empty())
          continue;
        // Calls left scalar (kernels the vectoriser keeps scalar, remainder
        // loops) call the scalar function the table held, in the entry after
        // the variants, instead of a whole masked variant for one lane.
        if (Constant *First = Old->getInitializer()->getAggregateElement(0u))
          if (auto *Scalar = dyn_cast<Function>(First->stripPointerCasts()))
            Elements.push_back(Scalar);
        auto *TableTy = ArrayType::get(PointerType::get(M.getContext(), 0), Elements.size());
        auto *New = new GlobalVariable(M, TableTy, Old->isConstant(), Old->getLinkage(),
                                       ConstantArray::get(TableTy, Elements), "", Old,
                                       Old->getThreadLocalMode(), Old->getAddressSpace());
        Old->replaceAllUsesWith(New);
        New->takeName(Old);
        Old->eraseFromParent();
        Rebuilt.insert(New);
        Changed = true;
      }
    }
    for (Instruction &I : instructions(F)) {
      auto *Call = dyn_cast<CallInst>(&I);
      auto *Callee = Call ? dyn_cast<Function>(Call->getCalledOperand()) : nullptr;
      if (!Callee || !VectorizerUtils::isSimdVariantCreator(Callee->getName()) ||
          !Call->hasFnAttr("vector-variants"))
        continue;
      const StringRef Name = Call->getFnAttr("vector-variants").getValueAsString();
      Function *Variant = M.getFunction(Name);
      if (!Variant) {
        reportMissingVariant(F, Name);
        continue;
      }
      Value *Handle = Variant;
      if (Variant->getType() != Call->getType()) {
        auto *Cast = CastInst::CreatePointerBitCastOrAddrSpaceCast(Variant, Call->getType(), "",
                                                                   Call->getIterator());
        Cast->setDebugLoc(Call->getDebugLoc());
        Handle = Cast;
      }
      Call->replaceAllUsesWith(Handle);
      ToErase.push_back(Call);
    }
  }
  for (CallInst *Call : ToErase)
    Call->eraseFromParent();
  Changed |= callUnlistedTablesLaneByLane(M, Rebuilt);
  return Changed || !ToErase.empty();
}

PreservedAnalyses VectorVariantFillIn::run(Module &M, ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
