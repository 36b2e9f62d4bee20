/*
 * Appends six function passes to the caller's manager, which runs them in the order added, so the
 * clean-up passes see pointers whose address space is already resolved where it could be.
 */
#include "compiler/GenericAddressSpacePasses.h"

#include <llvm/Transforms/InstCombine/InstCombine.h>
#include <llvm/Transforms/Scalar/EarlyCSE.h>
#include <llvm/Transforms/Scalar/InferAddressSpaces.h>
#include <llvm/Transforms/Scalar/SROA.h>
#include <llvm/Transforms/Scalar/SimplifyCFG.h>
#include <llvm/Transforms/Utils/Mem2Reg.h>

namespace Zemyx::OpenCL::DeviceBackend {

void addGenericAddressSpacePasses(llvm::FunctionPassManager& FPM) {
  FPM.addPass(llvm::InferAddressSpacesPass(4));
  FPM.addPass(llvm::SimplifyCFGPass());
  // ModifyCFG lets SROA split blocks, for example to turn a load through a selected pointer into a
  // branch.
  FPM.addPass(llvm::SROAPass(llvm::SROAOptions::ModifyCFG));
  FPM.addPass(llvm::EarlyCSEPass(/*UseMemorySSA=*/false));
  FPM.addPass(llvm::PromotePass());
  // One combining round without fix-point verification, as everywhere in
  // the kernel pipelines.
  FPM.addPass(llvm::InstCombinePass(
      llvm::InstCombineOptions().setMaxIterations(1).setVerifyFixpoint(false)));
}

} // namespace Zemyx::OpenCL::DeviceBackend
