//===- Zemyx_UVKUtils.cpp - Math-library call utilities -------------------===//

#include "Zemyx_UVKUtils.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/MathExtras.h"

using namespace llvm;

bool llvm::isKVLMCallingConv(unsigned CC) {
  switch (CC) {
  case KVLMCallingConv::Legacy128:
  case KVLMCallingConv::Legacy256:
  case KVLMCallingConv::Legacy512:
  case KVLMCallingConv::Unified128:
  case KVLMCallingConv::Unified256:
  case KVLMCallingConv::Unified512:
  case KVLMCallingConv::AvxImplementation256:
    return true;
  default:
    return false;
  }
}

unsigned llvm::getLegacyCKVLMCallingConvFromUnified(unsigned CC) { return CC - 6; }

VectorType *llvm::getVectorTypeForCKVLMFunction(FunctionType *FTy) {
  Type *Ret = FTy->getReturnType();
  if (auto *ST = dyn_cast<StructType>(Ret))
    Ret = ST->getNumElements() ? ST->getElementType(0) : nullptr;
  return dyn_cast_or_null<VectorType>(Ret);
}

namespace {

// The dispatch codes of the built-in library's vector-math entry points:
// 128-bit code ("a1", "b1", and the SSE4.2 codes "c0" and "c1"), 256-bit
// code ("a2", "b2", "a3", "d3") and 512-bit code ("a4", "b4", "a5", "b5",
// and "e4" for the many-core accelerator line).
const StringMap<unsigned> &targetIDToCallConvMap() {
  static const StringMap<unsigned> Map = {
      {"a1", KVLMCallingConv::Unified128}, {"b1", KVLMCallingConv::Unified128},
      {"c0", KVLMCallingConv::Unified128}, {"c1", KVLMCallingConv::Unified128},
      {"a2", KVLMCallingConv::Unified256}, {"b2", KVLMCallingConv::Unified256},
      {"a3", KVLMCallingConv::Unified256}, {"d3", KVLMCallingConv::Unified256},
      {"a4", KVLMCallingConv::Unified512}, {"b4", KVLMCallingConv::Unified512},
      {"a5", KVLMCallingConv::Unified512}, {"b5", KVLMCallingConv::Unified512},
      {"e4", KVLMCallingConv::Unified512},
  };
  return Map;
}

} // namespace

std::optional<unsigned> llvm::getOCLKVLMCallingConvByName(StringRef Name) {
  if (Name.size() <= 13 || !Name.starts_with("__ocl_kvlm_") || Name[13] != '_')
    return std::nullopt;
  const StringMap<unsigned> &Map = targetIDToCallConvMap();
  auto Found = Map.find(Name.substr(11, 2));
  if (Found == Map.end())
    return std::nullopt;
  return Found->second;
}

std::optional<unsigned> llvm::getKVLMCallingConvByNameAndType(StringRef Name, FunctionType *FTy) {
  if (Name.size() > 6 && Name.starts_with("__kvlm_")) {
    VectorType *VTy = FTy ? getVectorTypeForCKVLMFunction(FTy) : nullptr;
    if (!VTy)
      return std::nullopt;
    TypeSize Size = VTy->getPrimitiveSizeInBits();
    uint64_t Bits = Size.getKnownMinValue();
    if (!isPowerOf2_64(Bits))
      return std::nullopt;
    if (Bits <= 128)
      return KVLMCallingConv::Unified128;
    if (Bits == 256)
      return KVLMCallingConv::Unified256;
    if (Bits == 512)
      return KVLMCallingConv::Unified512;
    return std::nullopt;
  }
  return getOCLKVLMCallingConvByName(Name);
}

AttrBuilder llvm::getZORAttributes(CallInst *CI) {
  AttrBuilder Builder(CI->getContext());
  for (const Attribute &Attr : CI->getAttributes().getFnAttrs()) {
    if (!Attr.isStringAttribute())
      continue;
    StringRef Kind = Attr.getKindAsString();
    if (Kind.size() > 3 && Kind.starts_with("zor-"))
      Builder.addAttribute(Attr);
  }
  return Builder;
}

bool llvm::shouldUseZemyxFeaturesInitCallConv(StringRef Name) {
  static const StringSet<> FeatureInitFuncs = {
      "__zemyx_cpu_features_init",      "__zemyx_cpu_features_init_x",
      "__zemyx_cpu_features_init_body", "__zemyx_set_cpu_indicator",
      "__libvhq_set_cpu_feature",       "__libvhq_isa_init_once",
      "__libvhq_get_feature_bitpos",
  };
  return FeatureInitFuncs.contains(Name);
}
