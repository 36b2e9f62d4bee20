//===- LoopUtils.cpp - Shared helpers of the work-group loop passes -------===//

#include "Utils/LoopUtils.h"

#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Module.h"

namespace llvm {
namespace LoopUtils {

IntegerType *getIndTy(Module *M) {
  return IntegerType::get(M->getContext(),
                          M->getDataLayout().getPointerSizeInBits(0));
}

} // namespace LoopUtils
} // namespace llvm
