//===- CodeGenCallError.h - Build errors about one call -----------*- C++ -*-===//
//
// Our code-generation passes stop nothing: what they cannot compile they
// report as an error of the module's context, naming the function and the
// call, and the compiler's handler fails the build.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_CODEGEN_CODEGENCALLERROR_H
#define ZEMYX_SCALAR_CODEGEN_CODEGENCALLERROR_H

#include "llvm/ADT/Twine.h"

namespace llvm {

class Instruction;

/// Reports `Text` (a trailing newline dropped), then the function and the
/// instruction, as an error diagnostic.
void reportCodeGenCallError(const Instruction &I, const Twine &Text);

} // namespace llvm

#endif // ZEMYX_SCALAR_CODEGEN_CODEGENCALLERROR_H
