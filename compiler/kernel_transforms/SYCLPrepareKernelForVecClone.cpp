//===- SYCLPrepareKernelForVecClone.cpp - Vector variants of kernels ------===//

#include "SYCLPrepareKernelForVecClone.h"

#include "Utils/VFABIDemangle.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Function.h"

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

// Turns a kernel's metadata into mangled variant names: addVectorVariantAttrsToKernel reads the
// vector length and sub-group flag, and createEncodingForVectorVariants encodes them for the one
// ISA settled here at construction.
SYCLPrepareKernelForVecClone::SYCLPrepareKernelForVecClone(VFISAKind ISA)
    : m_ISA(CompilationUtils::getVectorVariantISAOverride().value_or(ISA)) {}

void SYCLPrepareKernelForVecClone::addVectorVariantAttrsToKernel(Function &Kernel) {
  KernelInternalMetadataAPI Metadata(&Kernel);
  // Without the metadata the factor is 1, so SetVectorizationFactorPass, which writes
  // RecommendedVL, has to run earlier for its choice to reach the names.
  const unsigned VF = Metadata.RecommendedVL.hasValue()
                          ? static_cast<unsigned>(Metadata.RecommendedVL.get())
                          : 1;
  const bool AddMasked =
      Metadata.KernelHasSubgroups.hasValue() && Metadata.KernelHasSubgroups.get();
  // One kind per argument, in signature order, since the encoding describes parameters by
  // position.
  SmallVector<VFParamKind, 8> Kinds(Kernel.arg_size(), VFParamKind::OMP_Uniform);
  createEncodingForVectorVariants(Kernel, VF, Kinds, AddMasked);
}

void SYCLPrepareKernelForVecClone::createEncodingForVectorVariants(Function &F, unsigned VF,
                                                                   ArrayRef<VFParamKind> Kinds,
                                                                   bool AddMasked) {
  const StringRef Name = F.getName();
  std::string Variants =
      CompilationUtils::NamedVFInfo::get(m_ISA, /*Masked=*/false, VF, Kinds, Name).FullName;
  // The masked name differs in the mask flag alone; the comma separates the two entries of the
  // list.
  if (AddMasked) {
    Variants += ',';
    Variants +=
        CompilationUtils::NamedVFInfo::get(m_ISA, /*Masked=*/true, VF, Kinds, Name).FullName;
  }
  F.addFnAttr("vector-variants", Variants);
}
