//===- FPBuiltinFnSelection.cpp - Implementations of fpbuiltin calls ------===//

#include "FPBuiltinFnSelection.h"

#include "codegen/CodeGenCallError.h"

#include "llvm/ADT/StringSwitch.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

using namespace llvm;

namespace {

// Turns calls of "llvm.fpbuiltin.*" functions into instructions or library calls that LLVM can
// lower. runImpl walks a function, wraps each matching call in an FPBuiltinCall, checks its
// operands, and lets select choose between plain IR, an alternative function and an error.
// Replacements are built in front of the old call and take over its uses at once, but the old
// calls are erased only after the walk. Refused calls are reported, replaced by poison and erased
// as well. The new and the legacy pass manager both enter through runImpl.
constexpr StringLiteral FPBuiltinPrefix = "llvm.fpbuiltin.";
constexpr StringLiteral MaxErrorAttr = "fpbuiltin-max-error";

/// The operations of the family.
enum class FPBuiltinOp {
  FAdd, FSub, FMul, FDiv, FRem, Ldexp, Sqrt, Other
};

/// A call of "llvm.fpbuiltin.<op>[.<types>]".
struct FPBuiltinCall {
  CallInst *Call;
  FPBuiltinOp Op;

  // Matches by name alone: "llvm.fpbuiltin.fadd.v4f32" loses its prefix and is cut at the next
  // dot, leaving "fadd". An operation outside the list is still a family member and becomes Other,
  // so that it gets a decision or an error instead of being passed over. Indirect calls have no
  // callee to name and are skipped.
  static std::optional<FPBuiltinCall> get(CallInst &CI) {
    Function *Callee = CI.getCalledFunction();
    if (!Callee)
      return std::nullopt;
    StringRef Name = Callee->getName();
    if (!Name.consume_front(FPBuiltinPrefix))
      return std::nullopt;
    StringRef Op = Name.split('.').first;
    return FPBuiltinCall{&CI, StringSwitch<FPBuiltinOp>(Op)
                                  .Case("fadd", FPBuiltinOp::FAdd)
                                  .Case("fsub", FPBuiltinOp::FSub)
                                  .Case("fmul", FPBuiltinOp::FMul)
                                  .Case("fdiv", FPBuiltinOp::FDiv)
                                  .Case("frem", FPBuiltinOp::FRem)
                                  .Case("ldexp", FPBuiltinOp::Ldexp)
                                  .Case("sqrt", FPBuiltinOp::Sqrt)
                                  .Default(FPBuiltinOp::Other)};
  }

  /// The required accuracy in ulps, when the call states one.
  std::optional<float> getRequiredAccuracy() const {
    Attribute Attr = Call->getFnAttr(MaxErrorAttr);
    if (!Attr.isStringAttribute())
      return std::nullopt;
    double Value;
    // getAsDouble returns true on failure, so unparsable text counts as no stated accuracy.
    if (Attr.getValueAsString().getAsDouble(Value))
      return std::nullopt;
    return static_cast<float>(Value);
  }

  // A "fpbuiltin-" attribute other than the maximum error states a requirement this code does not
  // know. select refuses such a call before anything else, since replacing it would silently drop
  // the requirement.
  bool hasUnrecognizedFPAttrs() const {
    for (const Attribute &Attr : Call->getAttributes().getFnAttrs())
      if (Attr.isStringAttribute() && Attr.getKindAsString().starts_with("fpbuiltin-") &&
          Attr.getKindAsString() != MaxErrorAttr)
        return true;
    return false;
  }

  /// The seven operations plain IR implements exactly.
  bool hasIRForm() const { return Op != FPBuiltinOp::Other; }

  /// Whether the operands are those of the operation: two of the result's
  /// type for arithmetic, one for sqrt, a value and an integer exponent of
  /// the value's shape for ldexp.
  bool hasItsOperands() const {
    Type *Ty = Call->getType();
    if (!Ty->isFPOrFPVectorTy())
      return false;
    auto operandIs = [&](unsigned I, Type *Want) { return Call->getArgOperand(I)->getType() == Want; };
    switch (Op) {
    case FPBuiltinOp::FAdd:
    case FPBuiltinOp::FSub:
    case FPBuiltinOp::FMul:
    case FPBuiltinOp::FDiv:
    case FPBuiltinOp::FRem:
      return Call->arg_size() == 2 && operandIs(0, Ty) && operandIs(1, Ty);
    case FPBuiltinOp::Sqrt:
      return Call->arg_size() == 1 && operandIs(0, Ty);
    case FPBuiltinOp::Ldexp: {
      if (Call->arg_size() != 2 || !operandIs(0, Ty))
        return false;
      Type *Exp = Call->getArgOperand(1)->getType();
      auto *VTy = dyn_cast<VectorType>(Ty);
      auto *VExp = dyn_cast<VectorType>(Exp);
      // Both types must be scalars, or both vectors of equal element count. A <4 x float> with <4
      // x i32> passes, while <4 x float> with a plain i32 does not. Comparing the null tests first
      // keeps VExp from being dereferenced when only the value is a vector.
      return Exp->isIntOrIntVectorTy() && (VTy == nullptr) == (VExp == nullptr) &&
             (!VTy || VTy->getElementCount() == VExp->getElementCount());
    }
    case FPBuiltinOp::Other:
      return true;
    }
    return false;
  }
};

/// The decisions of the target-library query.
enum class Selection {
  UnexpectedHalfUlp = 0,
  UnrecognizedAttributes = 1,
  NoSuitableImplementation = 2,
  LLVMIR = 3,
  AlternativeFunction = 4,
};

/// An alternative implementation: intrinsic, base type, element count,
/// accuracy and function name, sorted by the first four.
struct AltMathFunction {
  StringRef Intrinsic;
  Type::TypeID BaseType;
  unsigned Elements;
  float Accuracy;
  StringRef Name;
};

// No alternative math library is configured on this platform.
constexpr ArrayRef<AltMathFunction> AltMathFunctions;

std::optional<StringRef> findAlternative(const FPBuiltinCall &B, float Required) {
  StringRef Name = B.Call->getCalledFunction()->getName();
  // Cuts the type suffix by searching for a dot after the 15-character prefix:
  // "llvm.fpbuiltin.sin.f64" becomes "llvm.fpbuiltin.sin". Without a suffix, find returns npos and
  // the whole name stays.
  StringRef Intrinsic = Name.substr(0, Name.find('.', FPBuiltinPrefix.size()));
  Type *Ty = B.Call->getType();
  const Type::TypeID Base = Ty->getScalarType()->getTypeID();
  auto Range = std::equal_range(
      AltMathFunctions.begin(), AltMathFunctions.end(), AltMathFunction{Intrinsic, Base, 0, 0, ""},
      [](const AltMathFunction &A, const AltMathFunction &B) {
        // Compares only the first two fields, so the range covers every element count and accuracy
        // of one intrinsic and base type. It relies on the table being sorted by those fields
        // first.
        return std::tie(A.Intrinsic, A.BaseType) < std::tie(B.Intrinsic, B.BaseType);
      });
  for (auto It = Range.first; It != Range.second; ++It)
    if (It->Accuracy >= Required)
      return It->Name;
  return std::nullopt;
}

// The order of the tests decides the result. On x86, a square root the target calls fast becomes
// IR whatever accuracy it states. An accuracy of exactly 0.5 comes next, and there x86 takes plain
// IR or reports an error without looking for an alternative. For other accuracies an alternative
// function wins over IR: with none found, fdiv at 2.5 becomes an instruction, and an operation
// such as sin at 4 has no suitable implementation. Alternative is set only for
// AlternativeFunction.
Selection select(const FPBuiltinCall &B, const TargetTransformInfo &TTI, const Triple &T,
                 StringRef &Alternative) {
  if (B.hasUnrecognizedFPAttrs())
    return Selection::UnrecognizedAttributes;
  const bool X86 = T.isX86();
  if (X86 && B.Op == FPBuiltinOp::Sqrt && TTI.haveFastSqrt(B.Call->getType()))
    return Selection::LLVMIR;
  std::optional<float> Accuracy = B.getRequiredAccuracy();
  if (X86 && Accuracy && *Accuracy == 0.5f)
    return B.hasIRForm() ? Selection::LLVMIR : Selection::UnexpectedHalfUlp;
  if (Accuracy)
    if (std::optional<StringRef> Name = findAlternative(B, *Accuracy)) {
      Alternative = *Name;
      return Selection::AlternativeFunction;
    }
  return B.hasIRForm() ? Selection::LLVMIR : Selection::NoSuitableImplementation;
}

Value *replaceWithLLVMIR(const FPBuiltinCall &B) {
  CallInst *CI = B.Call;
  IRBuilder<> Builder(CI);
  Value *Replacement;
  switch (B.Op) {
  case FPBuiltinOp::FAdd:
    Replacement = Builder.CreateFAdd(CI->getArgOperand(0), CI->getArgOperand(1));
    break;
  case FPBuiltinOp::FSub:
    Replacement = Builder.CreateFSub(CI->getArgOperand(0), CI->getArgOperand(1));
    break;
  case FPBuiltinOp::FMul:
    Replacement = Builder.CreateFMul(CI->getArgOperand(0), CI->getArgOperand(1));
    break;
  case FPBuiltinOp::FDiv:
    Replacement = Builder.CreateFDiv(CI->getArgOperand(0), CI->getArgOperand(1));
    break;
  case FPBuiltinOp::FRem:
    Replacement = Builder.CreateFRem(CI->getArgOperand(0), CI->getArgOperand(1));
    break;
  case FPBuiltinOp::Ldexp:
    // llvm.ldexp is overloaded on both the value and the exponent type, so both are passed;
    // llvm.sqrt needs only the value type.
    Replacement = Builder.CreateIntrinsic(
        Intrinsic::ldexp, {CI->getType(), CI->getArgOperand(1)->getType()},
        {CI->getArgOperand(0), CI->getArgOperand(1)});
    break;
  case FPBuiltinOp::Sqrt:
    Replacement = Builder.CreateIntrinsic(Intrinsic::sqrt, {CI->getType()}, {CI->getArgOperand(0)});
    break;
  case FPBuiltinOp::Other:
    return nullptr;
  }
  // The builder folds arithmetic on constants, and the result is then a constant that can carry
  // neither flags nor metadata.
  if (auto *I = dyn_cast<Instruction>(Replacement)) {
    if (isa<FPMathOperator>(I))
      I->copyFastMathFlags(CI);
    // The exact instruction meets any accuracy; only a positive finite one
    // may travel as metadata (the verifier refuses the others).
    if (std::optional<float> Accuracy = B.getRequiredAccuracy();
        Accuracy && std::isfinite(*Accuracy) && *Accuracy > 0)
      I->setMetadata(LLVMContext::MD_fpmath, MDBuilder(CI->getContext()).createFPMath(*Accuracy));
  }
  Replacement->takeName(CI);
  return Replacement;
}

Value *replaceWithAltMathFunction(const FPBuiltinCall &B, StringRef Name) {
  CallInst *CI = B.Call;
  Module &M = *CI->getModule();
  // Reuses a function of this name if the module has one, otherwise declares it with the type of
  // the replaced call.
  FunctionCallee Callee = M.getOrInsertFunction(Name, CI->getFunctionType());
  SmallVector<OperandBundleDef, 1> Bundles;
  // Operand bundles belong to the call and not to its argument list, so they have to be carried
  // over separately.
  CI->getOperandBundlesAsDefs(Bundles);
  IRBuilder<> Builder(CI);
  SmallVector<Value *, 4> Args(CI->args());
  CallInst *Call = Builder.CreateCall(Callee, Args, Bundles);
  if (isa<FPMathOperator>(Call))
    Call->copyFastMathFlags(CI);
  Call->takeName(CI);
  return Call;
}

/// The accuracy as the messages print it: 4, 2.5.
std::string formatAccuracy(float Accuracy) {
  std::string Text;
  // %g keeps six significant digits, so 67108864 prints as 6.71089e+07.
  raw_string_ostream(Text) << format("%g", Accuracy);
  return Text;
}

} // namespace

bool FPBuiltinFnSelectionPass::runImpl(const TargetLibraryInfo &TLI,
                                       const TargetTransformInfo &TTI, Function &F) {
  const Triple &T = F.getParent()->getTargetTriple();
  SmallVector<CallInst *, 8> Replaced;
  // Calls refused with an error go too: the build fails, and instruction
  // selection, which runs before the error is read, would crash on a call
  // it cannot lower (one with a metadata operand, say).
  SmallVector<CallInst *, 4> Refused;
  // The calls stay in place during this loop, because erasing the current instruction would
  // invalidate the iterator. New instructions go in before the current call, so the walk does not
  // reach them.
  for (Instruction &I : instructions(F)) {
    auto *CI = dyn_cast<CallInst>(&I);
    if (!CI)
      continue;
    std::optional<FPBuiltinCall> B = FPBuiltinCall::get(*CI);
    if (!B)
      continue;
    StringRef Alternative;
    const StringRef Name = CI->getCalledFunction()->getName();
    // Checked before select, so that malformed calls never reach the code that builds a
    // replacement.
    if (!B->hasItsOperands()) {
      reportCodeGenCallError(*CI, Name + " was called with operands its operation does not take");
      Refused.push_back(CI);
      continue;
    }
    Value *Replacement = nullptr;
    switch (select(*B, TTI, T, Alternative)) {
    case Selection::UnexpectedHalfUlp:
      reportCodeGenCallError(*CI, "Unexpected fpbuiltin requiring 0.5 max error.");
      break;
    case Selection::UnrecognizedAttributes:
      reportCodeGenCallError(*CI, Name + " was called with unrecognized floating-point attributes.\n");
      break;
    case Selection::NoSuitableImplementation: {
      std::optional<float> Accuracy = B->getRequiredAccuracy();
      reportCodeGenCallError(*CI, Name + " was called with required accuracy = " +
                                      (Accuracy ? formatAccuracy(*Accuracy) : "(none)") +
                                      " but no suitable implementation was found.\n");
      break;
    }
    case Selection::LLVMIR:
      Replacement = replaceWithLLVMIR(*B);
      break;
    case Selection::AlternativeFunction:
      Replacement = replaceWithAltMathFunction(*B, Alternative);
      break;
    }
    if (!Replacement) {
      Refused.push_back(CI);
      continue;
    }
    // Later calls that take this result as an operand see the replacement from here on, so their
    // own replacements are built on it.
    CI->replaceAllUsesWith(Replacement);
    Replaced.push_back(CI);
  }
  // Poison gives the remaining users a valid operand of the right type. This loop must finish
  // before the erasing loop, since an instruction may not be deleted while it still has uses.
  // Adding the refused calls to Replaced also makes the function report a change when errors were
  // the only outcome.
  for (CallInst *CI : Refused) {
    CI->replaceAllUsesWith(PoisonValue::get(CI->getType()));
    Replaced.push_back(CI);
  }
  for (CallInst *CI : Replaced)
    CI->eraseFromParent();
  return !Replaced.empty();
}

PreservedAnalyses FPBuiltinFnSelectionPass::run(Function &F, FunctionAnalysisManager &AM) {
  const TargetLibraryInfo &TLI = AM.getResult<TargetLibraryAnalysis>(F);
  const TargetTransformInfo &TTI = AM.getResult<TargetIRAnalysis>(F);
  if (!runImpl(TLI, TTI, F))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  // Calls are swapped for other instructions inside their blocks and no branch or block changes,
  // so analyses of the control flow remain valid.
  PA.preserveSet<CFGAnalyses>();
  PA.preserve<TargetLibraryAnalysis>();
  return PA;
}

namespace {

class FPBuiltinFnSelectionLegacyPass : public FunctionPass {
public:
  // The legacy pass manager identifies a pass by the address of this member; its value does not
  // matter.
  static char ID;
  FPBuiltinFnSelectionLegacyPass() : FunctionPass(ID) {
    initializeFPBuiltinFnSelectionLegacyPassPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "FPBuiltin Function Selection"; }

  // Both wrappers must be required here because runOnFunction fetches them with getAnalysis, which
  // works only for declared analyses.
  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.setPreservesCFG();
    AU.addRequired<TargetLibraryInfoWrapperPass>();
    AU.addRequired<TargetTransformInfoWrapperPass>();
  }

  bool runOnFunction(Function &F) override {
    const TargetLibraryInfo &TLI = getAnalysis<TargetLibraryInfoWrapperPass>().getTLI(F);
    const TargetTransformInfo &TTI = getAnalysis<TargetTransformInfoWrapperPass>().getTTI(F);
    return FPBuiltinFnSelectionPass::runImpl(TLI, TTI, F);
  }
};

} // namespace

char FPBuiltinFnSelectionLegacyPass::ID = 0;

// Registers the two analysis wrappers before this pass, so the legacy pass manager can create them
// when it schedules the pass.
INITIALIZE_PASS_BEGIN(FPBuiltinFnSelectionLegacyPass, "fpbuiltin-fn-selection",
                      "FPBuiltin Function Selection", false, false)
INITIALIZE_PASS_DEPENDENCY(TargetLibraryInfoWrapperPass)
INITIALIZE_PASS_DEPENDENCY(TargetTransformInfoWrapperPass)
INITIALIZE_PASS_END(FPBuiltinFnSelectionLegacyPass, "fpbuiltin-fn-selection",
                    "FPBuiltin Function Selection", false, false)

FunctionPass *llvm::createFPBuiltinFnSelectionPass() { return new FPBuiltinFnSelectionLegacyPass(); }
