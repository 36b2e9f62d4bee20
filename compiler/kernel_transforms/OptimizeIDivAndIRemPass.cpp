//===- OptimizeIDivAndIRemPass.cpp - Vector divisions as library calls ----===//

#include "OptimizeIDivAndIRemPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "PreventDivCrashesPass.h"
#include "Utils/NameMangleAPI.h"
#include "Utils/ParameterType.h"

#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

// Swaps wide 32-bit vector divisions and remainders for calls into the built-in library. The pass
// first rewrites remainders where needed, then gathers the division instructions, then tries each
// one against the rules and the library's contents. An instruction that fails a test is left
// untouched, and the number replaced decides whether a remark is emitted.
constexpr const char *kPassName = "sycl-kernel-optimize-idiv-and-irem";

/// Replaces I by a call of the library's division of its width when the
/// rules allow it.
bool replaceWithBuiltInCall(BinaryOperator *I, const RuntimeService &Runtime) {
  auto *type = dyn_cast<VectorType>(I->getType());
  if (!type || type->getScalarSizeInBits() != 32)
    return false;
  // The negated value is tested as well: for a splat of -8, -value is 8, a power of two, so the
  // instruction stays. A constant with differing lanes has no splat value and goes on to the next
  // test.
  if (auto *divisor = dyn_cast<Constant>(I->getOperand(1)))
    if (auto *splat = dyn_cast_or_null<ConstantInt>(divisor->getSplatValue())) {
      const APInt &value = splat->getValue();
      if (value.isPowerOf2() || (-value).isPowerOf2())
        return false;
    }
  // Scalable vectors are ruled out first, because their lane count has no fixed value to ask for.
  const ElementCount lanes = type->getElementCount();
  if (lanes.isScalable() ||
      (lanes.getFixedValue() != 8 && lanes.getFixedValue() != 16))
    return false;

  const char *name = nullptr;
  reflection::TypePrimitiveEnum element = reflection::PRIMITIVE_INT;
  // The default case is SRem, as run passes on just four opcodes. Signedness lives in the opcode
  // and not in the LLVM type, so the unsigned cases must switch the element type used for
  // mangling.
  switch (I->getOpcode()) {
  case Instruction::UDiv:
    name = "udiv";
    element = reflection::PRIMITIVE_UINT;
    break;
  case Instruction::SDiv:
    name = "idiv";
    break;
  case Instruction::URem:
    name = "urem";
    element = reflection::PRIMITIVE_UINT;
    break;
  default:
    name = "irem";
    break;
  }
  reflection::FunctionDescriptor descriptor;
  descriptor.name = name;
  reflection::RefParamType vector = new reflection::VectorType(
      new reflection::PrimitiveType(element), lanes.getFixedValue());
  descriptor.parameters = {vector, vector};
  const std::string mangled = NameMangleAPI::mangle(descriptor);
  // Looked up before the module is touched, so a missing function leaves no stray declaration
  // behind.
  if (!Runtime.findFunctionInBuiltinModules(mangled))
    return false;

  Module &M = *I->getModule();
  FunctionType *calleeType = FunctionType::get(type, {type, type}, false);
  // A function of that name with another type is not the library's.
  if (Function *existing = M.getFunction(mangled);
      existing && existing->getFunctionType() != calleeType)
    return false;
  FunctionCallee callee = M.getOrInsertFunction(mangled, calleeType);
  // Inserted at the division itself, where both operands are already available.
  CallInst *call = CallInst::Create(callee, {I->getOperand(0), I->getOperand(1)},
                                    mangled, I->getIterator());
  call->setDebugLoc(I->getDebugLoc());
  I->replaceAllUsesWith(call);
  I->eraseFromParent();
  return true;
}

} // namespace

PreservedAnalyses OptimizeIDivAndIRemPass::run(Function &F, FunctionAnalysisManager &FAM) {
  // A function pass can only read module results that are already cached, so the library analysis
  // must have run on the module earlier; otherwise nothing is changed.
  const auto &proxy = FAM.getResult<ModuleAnalysisManagerFunctionProxy>(F);
  const BuiltinLibInfo *library =
      proxy.getCachedResult<BuiltinLibInfoAnalysis>(*F.getParent());
  if (!library)
    return PreservedAnalyses::all();
  // The library's division of a zero divisor gives the dividend: a
  // remainder written as X - (X / Y) * Y would then give X, not 0.
  const bool recomposed = PreventDivCrashesPass::recomposeRemainders(F);

  // Gathered after the remainders are rewritten, so that the list reflects the final instructions,
  // and before any replacement, since erasing while iterating would invalidate the iterator.
  SmallVector<BinaryOperator *, 8> divisions;
  for (Instruction &I : instructions(F))
    switch (I.getOpcode()) {
    case Instruction::UDiv:
    case Instruction::SDiv:
    case Instruction::URem:
    case Instruction::SRem:
      divisions.push_back(cast<BinaryOperator>(&I));
      break;
    default:
      break;
    }
  unsigned replaced = 0;
  for (BinaryOperator *I : divisions)
    replaced += replaceWithBuiltInCall(I, library->getRuntimeService());
  // Rewritten remainders count as a change even when no call was inserted.
  if (replaced == 0)
    return recomposed ? PreservedAnalyses::none() : PreservedAnalyses::all();

  auto &remarks = FAM.getResult<OptimizationRemarkEmitterAnalysis>(F);
  remarks.emit([&] {
    return OptimizationRemark(kPassName, "OptimizeIDivAndIRem", &F)
           << std::to_string(replaced)
           << " udiv/urem/sdiv/srem instructions are replaced with builtins in function "
           << F.getName();
  });
  return PreservedAnalyses::none();
}
