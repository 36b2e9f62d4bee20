//===- HandleVPlanMask.cpp - Masks of built-in variants as i32 lanes ------===//

#include "HandleVPlanMask.h"

#include "AddFunctionAttrsPass.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

/// `Name` on the call site, else on its callee.
static Attribute callAttribute(const CallBase &Call, StringRef Name) {
  if (Call.getAttributes().hasFnAttr(Name))
    return Call.getAttributes().getFnAttr(Name);
  if (const Function *Callee = Call.getCalledFunction())
    return Callee->getFnAttribute(Name);
  // For an indirect call this empty Attribute makes both isValid() and isStringAttribute() false.
  return {};
}

// Candidates are listed before any work, because the main loop creates functions in the module
// being walked. Processed collects marked declarations whose calls lose their markers, Obsolete
// the declarations that were replaced.
bool HandleVPlanMask::runImpl(Module &M) {
  SetVector<Function *> Processed;
  SmallVector<Function *, 8> Obsolete;
  SmallVector<Function *, 16> Declarations;
  for (Function &F : M)
    if (F.isDeclaration() && F.arg_size() > 0 && !F.use_empty() &&
        !(m_skip && m_skip->contains(F.getName())))
      Declarations.push_back(&F);

  for (Function *F : Declarations) {
    // The first use decides for the whole declaration: unless it is a direct, marked call of F,
    // nothing is changed.
    auto *First = dyn_cast<CallInst>(F->use_begin()->getUser());
    if (!First || First->getCalledOperand() != F)
      continue;
    if (callAttribute(*First, KernelAttribute::HasVPlanMask).isValid()) {
      Processed.insert(F);
    } else if (Attribute Count = callAttribute(*First, KernelAttribute::CallParamNum);
               Count.isStringAttribute()) {
      Processed.insert(F);
      unsigned N = 0;
      // The count leaves out the mask, so "2" needs three arguments. With an unparsable count or
      // another argument number the mask keeps its type, though the markers are still removed.
      if (Count.getValueAsString().getAsInteger(10, N) || First->arg_size() != N + 1)
        continue;
    } else {
      continue;
    }
    if (callAttribute(*First, "vector-variants").isValid())
      continue;
    auto *MaskTy = dyn_cast<FixedVectorType>(F->getFunctionType()->params().back());
    if (!MaskTy)
      continue;
    Type *Element = MaskTy->getElementType();
    if (Element->isIntegerTy(32))
      continue;
    const unsigned Lanes = MaskTy->getNumElements();
    const unsigned Width = Element->getPrimitiveSizeInBits().getFixedValue();
    if (Width == 0)
      continue;
    // Floating-point lanes are reinterpreted as integers of their own width before resizing: eight
    // double lanes become i64 and are truncated to i32, float lanes need the bitcast alone, and i8
    // lanes are sign-extended, so an all-ones lane stays all ones.
    const bool NeedsCast = !Element->isIntegerTy();
    LLVMContext &Context = M.getContext();
    auto *IntegerMaskTy = FixedVectorType::get(IntegerType::get(Context, Width), Lanes);
    auto *I32MaskTy = FixedVectorType::get(Type::getInt32Ty(Context), Lanes);

    const std::string Name = F->getName().str();
    // The old declaration gives up its name first; otherwise LLVM would add a suffix to the new
    // one.
    F->setName(Name + ".before");
    SmallVector<Type *, 8> Params(F->getFunctionType()->params().drop_back());
    Params.push_back(I32MaskTy);
    Function *NF = Function::Create(
        FunctionType::get(F->getReturnType(), Params, F->isVarArg()), F->getLinkage(), Name, M);
    NF->setAttributes(F->getAttributes());
    Obsolete.push_back(F);
    Processed.remove(F);
    Processed.insert(NF);

    // setCalledFunction takes the visited use out of F's list, hence the early increment.
    for (User *U : make_early_inc_range(F->users())) {
      auto *C = dyn_cast<CallInst>(U);
      if (!C || C->getCalledOperand() != F)
        continue;
      IRBuilder<> Builder(C);
      Value *Mask = C->getArgOperand(C->arg_size() - 1);
      if (NeedsCast)
        Mask = Builder.CreateBitCast(Mask, IntegerMaskTy, "mask.cast.i.");
      if (Width != 32)
        Mask = Builder.CreateSExtOrTrunc(Mask, I32MaskTy, "mask.i32.");
      C->setCalledFunction(NF);
      C->setArgOperand(C->arg_size() - 1, Mask);
    }
  }

  for (Function *F : Processed)
    for (User *U : F->users())
      if (auto *C = dyn_cast<CallInst>(U)) {
        C->removeFnAttr(KernelAttribute::HasVPlanMask);
        C->removeFnAttr(KernelAttribute::CallParamNum);
      }
  // A declaration with remaining uses, such as a stored address, stays under its ".before" name.
  for (Function *F : Obsolete)
    if (F->use_empty())
      F->eraseFromParent();
  return !Processed.empty() || !Obsolete.empty();
}

PreservedAnalyses HandleVPlanMask::run(Module &M, ModuleAnalysisManager &) {
  if (!runImpl(M))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
