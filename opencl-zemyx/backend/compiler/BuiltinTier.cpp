/*
 * Turns a module with imported built-ins into code for one processor tier, in a single pass over
 * its functions. A tier-neutral vector-math function is renamed, or its uses move to a function
 * that already has the tier's name; either way the function and its direct calls take the
 * library's calling convention together. The other functions trade SPIR conventions for the C one,
 * on themselves and on the calls in their bodies.
 */
#include "compiler/BuiltinTier.h"

#include "codegen/VectorMathTiers.h"

#include "passes/AutoCPUClone.h"

#include <llvm/IR/CallingConv.h>
#include <llvm/IR/InstrTypes.h>
#include <llvm/IR/Module.h>

#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

constexpr llvm::StringLiteral kSharedVectorMath = "__ocl_kvlm_shared";
constexpr size_t kVectorMathPrefixLength = sizeof("__ocl_kvlm_") - 1;

// LLVM treats a call whose convention differs from its callee's as undefined behaviour, so both
// change together. The operand test skips calls that merely pass the function as an argument.
void setCallsConv(llvm::Function& function, unsigned callingConv) {
  for (llvm::User* user : function.users())
    if (auto* call = llvm::dyn_cast<llvm::CallBase>(user))
      if (call->getCalledOperand() == &function)
        call->setCallingConv(callingConv);
}

} // namespace

// The compiler's tier table: the calls the math-library mapping makes into
// the same libraries follow it too.
unsigned GetVectorMathCallingConv(llvm::StringRef suffix) {
  return llvm::getVectorMathCallingConv(suffix);
}

bool PrefersWideVectors(llvm::StringRef suffix) { return llvm::prefersWideVectors(suffix); }

void ApplyBuiltinTier(llvm::Module& module, llvm::StringRef suffix) {
  const unsigned vectorMathConv = GetVectorMathCallingConv(suffix);
  const bool wide = PrefersWideVectors(suffix);
  for (llvm::Function& function : module) {
    llvm::StringRef name = function.getName();
    if (name.starts_with(kSharedVectorMath) && name.size() > kSharedVectorMath.size()) {
      std::string tierName = name.str();
      // Only the word after the prefix is swapped: with suffix "a3", "__ocl_kvlm_sharedsinf4"
      // loses characters 11 to 16 and becomes "__ocl_kvlm_a3sinf4".
      tierName.replace(kVectorMathPrefixLength, kSharedVectorMath.size() - kVectorMathPrefixLength,
                       suffix.str());
      // A declaration of the tier's name made elsewhere in the module is the
      // same function.
      if (llvm::Function* existing = module.getFunction(tierName)) {
        function.replaceAllUsesWith(existing);
        existing->setCallingConv(vectorMathConv);
        setCallsConv(*existing, vectorMathConv);
        continue;
      }
      function.setName(tierName);
      function.setCallingConv(vectorMathConv);
      setCallsConv(function, vectorMathConv);
      continue;
    }
    if (!llvm::isTargetSpecificClone(function)) {
      function.removeFnAttr("target-cpu");
      function.removeFnAttr("target-features");
    }
    if (wide && !function.isDeclaration())
      function.addFnAttr("prefer-vector-width", "512");
    if (function.getCallingConv() == llvm::CallingConv::SPIR_FUNC ||
        function.getCallingConv() == llvm::CallingConv::SPIR_KERNEL)
      function.setCallingConv(llvm::CallingConv::C);
    // Visiting order does not matter for vector-math calls: one turned to C here gets its library
    // convention when its callee is reached, and one already given that convention is no longer
    // SPIR.
    for (llvm::BasicBlock& block : function)
      for (llvm::Instruction& instruction : block)
        if (auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction))
          if (call->getCallingConv() == llvm::CallingConv::SPIR_FUNC ||
              call->getCallingConv() == llvm::CallingConv::SPIR_KERNEL)
            call->setCallingConv(llvm::CallingConv::C);
  }
}

} // namespace Zemyx::OpenCL::DeviceBackend
