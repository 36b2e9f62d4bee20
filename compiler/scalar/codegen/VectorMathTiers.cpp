//===- VectorMathTiers.cpp - Processor tiers of the vector-math libraries -===//

#include "VectorMathTiers.h"

#include "llvm/IR/CallingConv.h"
#include "llvm/MC/MCSubtargetInfo.h"

using namespace llvm;

namespace {

struct VectorMathTier {
  StringLiteral Suffix;
  unsigned CallingConv;
  bool WideVectors;
  unsigned RegisterBits;
};

// The tier with SSE registers only keeps xmm8-15 alive across the call, so
// its library uses that convention; the wider tiers use numbers of their
// own, which the X86 back end lowers as the C convention.
constexpr VectorMathTier Tiers[] = {
    {"a1", CallingConv::Intel_OCL_BI, false, 128},
    {"a2", 216, false, 256},
    {"a3", 216, false, 256},
    {"a4", 217, true, 512},
    {"a5", 217, true, 512},
};

const VectorMathTier *findTier(StringRef Suffix) {
  for (const VectorMathTier &Tier : Tiers)
    if (Suffix == Tier.Suffix)
      return &Tier;
  return nullptr;
}

} // namespace

unsigned llvm::getVectorMathCallingConv(StringRef Suffix) {
  const VectorMathTier *Tier = findTier(Suffix);
  return Tier ? Tier->CallingConv : static_cast<unsigned>(CallingConv::C);
}

bool llvm::prefersWideVectors(StringRef Suffix) {
  const VectorMathTier *Tier = findTier(Suffix);
  return Tier && Tier->WideVectors;
}

unsigned llvm::getVectorMathRegisterBits(StringRef Suffix) {
  const VectorMathTier *Tier = findTier(Suffix);
  return Tier ? Tier->RegisterBits : 0;
}

StringRef llvm::getVectorMathTierForSubtarget(const MCSubtargetInfo &STI) {
  if (STI.checkFeatures("+avx512f"))
    return "a4";
  if (STI.checkFeatures("+avx2"))
    return "a3";
  if (STI.checkFeatures("+avx"))
    return "a2";
  return "a1";
}
