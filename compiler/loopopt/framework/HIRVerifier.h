//===- HIRVerifier.h - Consistency of a function's HIR -----------*- C++ -*-===//
//
// Walks every region and checks the tree's shape: every node is registered
// and seen once, every child names its container as parent, every goto
// that jumps to a label finds it attached in the same region, and every
// node's own check holds. A second walk gathers, per loop level, the temps
// defined and used there: a temp read in a loop but defined outside it must
// be live into every loop between the use and the common ancestor loop, one
// defined in a loop and read outside it (or live out of the region) live
// out of every loop between the definition and that ancestor; with
// "hir-verify-cf-def-level" a temp used below its defined-at level must not
// be defined in that loop, and with "hir-verify-quality" a temp whose
// defined-at level is a loop's level must be defined in it. Each failure
// is one line naming the check, the region and the node number; the
// callers turn them into error diagnostics.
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
