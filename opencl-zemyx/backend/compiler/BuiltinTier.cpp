#include "compiler/BuiltinTier.h"

#include <llvm/IR/CallingConv.h>
#include <llvm/IR/InstrTypes.h>
#include <llvm/IR/Module.h>

#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

struct TierConvention {
  const char* suffix;
  unsigned callingConv;
  bool wideVectors;
};

// The tier with SSE registers only keeps xmm8-15 alive across the call, so
// its library uses that convention; the wider tiers use their own numbers,
// which the X86 back end lowers as the C convention.
constexpr TierConvention kTiers[] = {
    {"a1", llvm::CallingConv::Intel_OCL_BI, false},
    {"a2", 216, false},
    {"a3", 216, false},
    {"a4", 217, true},
    {"a5", 217, true},
};

const TierConvention* findTier(llvm::StringRef suffix) {
  for (const TierConvention& tier : kTiers)
    if (suffix == tier.suffix)
      return &tier;
  return nullptr;
}

constexpr llvm::StringLiteral kSharedVectorMath = "__ocl_kvlm_shared";
constexpr size_t kVectorMathPrefixLength = sizeof("__ocl_kvlm_") - 1;

void setCallsConv(llvm::Function& function, unsigned callingConv) {
  for (llvm::User* user : function.users())
    if (auto* call = llvm::dyn_cast<llvm::CallBase>(user))
      if (call->getCalledOperand() == &function)
        call->setCallingConv(callingConv);
}

} // namespace

unsigned GetVectorMathCallingConv(llvm::StringRef suffix) {
  const TierConvention* tier = findTier(suffix);
  return tier ? tier->callingConv : static_cast<unsigned>(llvm::CallingConv::C);
}

bool PrefersWideVectors(llvm::StringRef suffix) {
  const TierConvention* tier = findTier(suffix);
  return tier && tier->wideVectors;
}

void ApplyBuiltinTier(llvm::Module& module, llvm::StringRef suffix) {
  const unsigned vectorMathConv = GetVectorMathCallingConv(suffix);
  const bool wide = PrefersWideVectors(suffix);
  for (llvm::Function& function : module) {
    llvm::StringRef name = function.getName();
    if (name.starts_with(kSharedVectorMath) && name.size() > kSharedVectorMath.size()) {
      std::string tierName = name.str();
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
    function.removeFnAttr("target-cpu");
    function.removeFnAttr("target-features");
    if (wide && !function.isDeclaration())
      function.addFnAttr("prefer-vector-width", "512");
    if (function.getCallingConv() == llvm::CallingConv::SPIR_FUNC ||
        function.getCallingConv() == llvm::CallingConv::SPIR_KERNEL)
      function.setCallingConv(llvm::CallingConv::C);
    for (llvm::BasicBlock& block : function)
      for (llvm::Instruction& instruction : block)
        if (auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction))
          if (call->getCallingConv() == llvm::CallingConv::SPIR_FUNC ||
              call->getCallingConv() == llvm::CallingConv::SPIR_KERNEL)
            call->setCallingConv(llvm::CallingConv::C);
  }
}

} // namespace Zemyx::OpenCL::DeviceBackend
