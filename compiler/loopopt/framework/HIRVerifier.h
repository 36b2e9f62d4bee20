//===- HIRVerifier.h - Consistency of a function's HIR -----------*- C++ -*-===//
//
// Walks every region and checks the tree's shape: every node is registered
// and seen once, every child names its container as parent, every goto
// that jumps to a label finds it attached in the same region, and every
// node's own check holds. Each failure is one line naming the check, the
// region and the node number; the callers turn them into error diagnostics.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRVERIFIER_H
#define ZEMYX_LOOPOPT_HIRVERIFIER_H

namespace llvm {

class raw_ostream;

namespace loopopt {

class HIRFramework;

class HIRVerifier {
public:
  /// True when every check holds; each failure is written to `OS` as one
  /// line.
  static bool verifyAll(const HIRFramework &HIR, raw_ostream &OS);
};

} // namespace loopopt
} // namespace llvm

#endif
