//===- IndirectCallLowering.cpp - Calls through function-pointer tables ---===//

#include "IndirectCallLowering.h"

#include "OptimizationDiagInfo.h"
#include "Utils/VFABIDemangle.h"
#include "Utils/VectorizerUtils.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

// Turns placeholder calls through function-pointer tables into real indirect calls. First, calls
// that create a SIMD variant are replaced by their first argument, so that the table pointer
// itself reaches the call sites. Each placeholder call then loads a target from a table slot: the
// scalar entry if its position is known for the whole module, otherwise a masked vector variant
// run with a single active lane. Calls that list no variants use slot 0 as a scalar function.
// Replaced calls are collected and erased at the end, after the walk over the instructions.
static constexpr StringLiteral VectorVariantsAttr = "vector-variants";

bool IndirectCallLowering::resolveZemyxCreateSIMDVariant(Module &M) {
  bool Changed = false;
  for (Function &F : M) {
    if (!VectorizerUtils::isSimdVariantCreator(F.getName()))
      continue;
    for (User *U : make_early_inc_range(F.users())) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->arg_size() == 0)
        continue;
      Value *Target = Call->getArgOperand(0);
      // The result may be in another address space than the argument, and replaceAllUsesWith
      // requires equal types.
      if (Target->getType() != Call->getType())
        Target = CastInst::CreatePointerBitCastOrAddrSpaceCast(Target, Call->getType(), "",
                                                               Call->getIterator());
      Call->replaceAllUsesWith(Target);
      Call->eraseFromParent();
      Changed = true;
    }
  }
  return Changed;
}

// Picks the element type from which the vector mask is built: the return type, or for void the
// first vector argument, or i32 if there is none. A void call with a double vector argument gives
// double, a pointer becomes an integer of its size, and vectors and aggregates fall back to i32.
// Args must not contain the table pointer, because parameter positions count from the first real
// argument.
Type *IndirectCallLowering::calcCharacteristicType(Type *RetTy, ArrayRef<Value *> Args,
                                                   const VFInfo &V, const DataLayout &DL) {
  Type *Ty = RetTy;
  if (RetTy->isVoidTy()) {
    Ty = Type::getInt32Ty(RetTy->getContext());
    for (const VFParameter &Param : V.Shape.Parameters)
      if (VectorizerUtils::VFParamIsVector(Param) && Param.ParamPos < Args.size()) {
        Ty = Args[Param.ParamPos]->getType();
        break;
      }
  }
  if (!Ty->isSingleValueType() || Ty->isVectorTy())
    return Type::getInt32Ty(RetTy->getContext());
  if (Ty->isPointerTy())
    return DL.getIntPtrType(Ty);
  return Ty;
}

/// `Table` as a pointer, whatever integer or pointer type it came as.
static Value *tableAddress(IRBuilder<> &Builder, Value *Table) {
  if (Table->getType()->isPointerTy())
    return Table;
  return Builder.CreateIntToPtr(Table, Builder.getPtrTy());
}

/// The number of variants that every table of the module holds ahead of
/// its scalar function (VectorVariantFillIn puts the scalar function last);
/// none when the module has no such table, or a table lacks the scalar
/// entry or holds another number of variants.
static std::optional<unsigned> variantsBeforeScalarEntry(Module &M) {
  std::optional<unsigned> Count;
  for (Function &F : M) {
    if (!F.hasFnAttribute("vector_function_ptrs"))
      continue;
    for (const VectorizerUtils::FunctionPtrTable &Entry : VectorizerUtils::parseFunctionPtrTables(
             F.getFnAttribute("vector_function_ptrs").getValueAsString())) {
      GlobalVariable *Table = M.getGlobalVariable(Entry.Table);
      if (!Table)
        continue;
      const unsigned Variants = Entry.Functions.size();
      // The extra element is the scalar function: with two variants the array must have three
      // entries, and entry 2 must be a function.
      auto *Type = dyn_cast<ArrayType>(Table->getValueType());
      Constant *Last = Table->hasInitializer() && Type && Type->getNumElements() == Variants + 1
                           ? Table->getInitializer()->getAggregateElement(Variants)
                           : nullptr;
      // One slot number is used for the whole module, so a single table that disagrees rules the
      // scalar entry out for all calls.
      if (!Last || !isa<Function>(Last->stripPointerCasts()) || (Count && *Count != Variants))
        return std::nullopt;
      Count = Variants;
    }
  }
  return Count;
}

/// A scalar call of entry `Slot` of `Table` with `Args`; its result
/// replaces `C`'s.
static void callScalarEntry(IRBuilder<> &Builder, CallInst *C, Value *Table, unsigned Slot,
                            ArrayRef<Value *> Args, const DataLayout &DL) {
  // The function type comes from the actual arguments, because the placeholder may be variadic and
  // would not show the target's parameters.
  SmallVector<Type *, 8> ArgTypes;
  for (Value *Arg : Args)
    ArgTypes.push_back(Arg->getType());
  auto *ScalarTy = FunctionType::get(C->getType(), ArgTypes, false);
  Value *SlotAddress = Builder.CreateGEP(Builder.getPtrTy(), tableAddress(Builder, Table),
                                         Builder.getInt32(Slot));
  Value *Target = Builder.CreateAlignedLoad(Builder.getPtrTy(), SlotAddress,
                                            DL.getABITypeAlign(Builder.getPtrTy()));
  CallInst *Call = Builder.CreateCall(ScalarTy, Target, Args);
  // The old call is only stripped of its uses; the caller has to erase it.
  if (!C->getType()->isVoidTy())
    C->replaceAllUsesWith(Call);
}

bool IndirectCallLowering::runImpl(Module &M) {
  // Tested before anything else, so a disabled pass leaves the module untouched.
  if (!SYCLEnableVectorVariantPasses)
    return false;
  bool Changed = resolveZemyxCreateSIMDVariant(M);
  const DataLayout &DL = M.getDataLayout();
  const std::optional<unsigned> ScalarSlot = variantsBeforeScalarEntry(M);
  // Erasing a call during the walk would invalidate the instruction iterator.
  SmallVector<CallInst *, 8> ToErase;
  for (Function &F : M) {
    for (Instruction &I : instructions(F)) {
      auto *C = dyn_cast<CallInst>(&I);
      auto *Callee = C ? dyn_cast<Function>(C->getCalledOperand()) : nullptr;
      if (!Callee || !VectorizerUtils::isIndirectCallFunction(Callee->getName()) ||
          C->arg_size() == 0)
        continue;
      FunctionType *FT = C->getFunctionType();
      Value *Table = C->getArgOperand(0);
      IRBuilder<> Builder(C);
      Builder.SetCurrentDebugLocation(C->getDebugLoc());
      // Argument 0 is the table; the function's own arguments start at 1.
      SmallVector<Value *, 8> ScalarArgs(drop_begin(C->args()));

      StringRef Variants;
      if (C->hasFnAttr(VectorVariantsAttr))
        Variants = C->getFnAttr(VectorVariantsAttr).getValueAsString();

      if (!Variants.empty()) {
        SmallVector<StringRef, 4> Names;
        SplitString(Variants, Names, ",");
        std::optional<VFInfo> Masked;
        // The position of a name in the attribute is also its slot in the table. The first masked
        // variant wins, and an "unknown" anywhere in the list rules out all of them.
        unsigned Slot = 0;
        if (!Variants.contains("unknown"))
          for (unsigned I = 0; I < Names.size(); ++I)
            if (std::optional<VFInfo> Info = CompilationUtils::demangleForVFABI(Names[I]);
                Info && Info->isMasked()) {
              Masked = std::move(Info);
              Slot = I;
              break;
            }
        // The scalar entry is taken only if this call lists as many variants as the tables hold.
        // With two names and two variants per table, slot 2 is called and no vectors are built.
        if (Masked && ScalarSlot && *ScalarSlot == Names.size()) {
          callScalarEntry(Builder, C, Table, *ScalarSlot, ScalarArgs, DL);
          ToErase.push_back(C);
          Changed = true;
          continue;
        }
        if (!Masked) {
          std::string Message = "Function \"";
          Message += F.getName();
          Message += "\": failed to find a masked vector variant for an indirect call";
          // The placeholder call stays in place after the error, and the walk goes on with the
          // next instruction.
          F.getContext().diagnose(OptimizationErrorDiagInfo(Message));
          continue;
        }
        const unsigned VF = VectorizerUtils::getVFLength(*Masked);
        // The scalar call is carried out in lane 0 of the vector variant; the other lanes are
        // masked off.
        Value *Lane = Builder.getInt32(0);
        SmallVector<Value *, 8> Args;
        // The placeholder functions may be variadic: the arguments give the
        // types then.
        const unsigned Fixed = FT->isVarArg() ? C->arg_size() : FT->getNumParams();
        // J counts the call's arguments with the table at 0, so argument J belongs to parameter J
        // - 1 of the variant. Vector parameters get the value in lane 0 and poison elsewhere,
        // while the others are passed as scalars.
        unsigned J = 1;
        for (; J < C->arg_size() && J < Fixed && J < Masked->Shape.Parameters.size(); ++J) {
          Value *Arg = C->getArgOperand(J);
          if (VectorizerUtils::VFParamIsVector(Masked->Shape.Parameters[J - 1]))
            Arg = Builder.CreateInsertElement(
                PoisonValue::get(FixedVectorType::get(Arg->getType(), VF)), Arg, Lane);
          Args.push_back(Arg);
        }
        // For eight lanes this is true followed by seven false; the inactive lanes must be false
        // because their arguments are poison.
        Value *Mask = Builder.CreateInsertElement(
            Constant::getNullValue(FixedVectorType::get(Builder.getInt1Ty(), VF)),
            Builder.getTrue(), Lane);
        Type *Characteristic = calcCharacteristicType(FT->getReturnType(), ScalarArgs,
                                                      *Masked, DL);
        Args.push_back(VectorizerUtils::createVectorMaskArg(Builder, Characteristic, Mask));
        // Arguments beyond those matched with the variant's parameters go behind the mask,
        // unchanged.
        for (; J < C->arg_size(); ++J)
          Args.push_back(C->getArgOperand(J));

        Type *RetTy = FT->getReturnType()->isVoidTy()
                          ? FT->getReturnType()
                          : FixedVectorType::get(FT->getReturnType(), VF);
        SmallVector<Type *, 8> ArgTypes;
        for (Value *Arg : Args)
          ArgTypes.push_back(Arg->getType());
        auto *VariantTy = FunctionType::get(RetTy, ArgTypes, false);
        Value *SlotAddress = Builder.CreateGEP(Builder.getPtrTy(), tableAddress(Builder, Table),
                                               Builder.getInt32(Slot));
        Value *Target = Builder.CreateLoad(Builder.getPtrTy(), SlotAddress);
        CallInst *Call = Builder.CreateCall(VariantTy, Target, Args);
        // Lane 0 alone holds a meaningful result.
        if (!FT->getReturnType()->isVoidTy())
          C->replaceAllUsesWith(Builder.CreateExtractElement(Call, Lane));
      } else {
        callScalarEntry(Builder, C, Table, 0, ScalarArgs, DL);
      }
      ToErase.push_back(C);
      Changed = true;
    }
  }
  for (CallInst *C : ToErase)
    C->eraseFromParent();
  return Changed;
}

PreservedAnalyses IndirectCallLowering::run(Module &M, ModuleAnalysisManager &) {
  if (!runImpl(M))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  // Calls are replaced within their blocks, so the control flow stays the same.
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
