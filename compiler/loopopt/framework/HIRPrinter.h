//===- HIRPrinter.h - Textual form of HIR ------------------------*- C++ -*-===//
//
// Every line starts with the node's prefix (`HLNode::indent`: "<number>",
// then a "|" guide per enclosing loop; "hir-details-no-verbose-indent" drops
// the number). Nothing printed depends on addresses or hash orders.
//
//   region 1 {
//     L2:                          a label, named by its node number
//     ir: %x = add i32 %a, 1       an instruction before parsing
//     %x = add %a, 1               a parsed one: lval, opcode, operands
//     %A[i1][i2 + 1] = store %x    a memory reference, highest dimension
//                                  first; ".1" a trailing struct offset
//     if (i1 + %n sgt 7 && ...) {  parsed predicates
//     if (ir: %c) {                an if whose condition is not parsed yet
//       goto L7                    a jump to a label of the region
//     } else {
//       goto exit %out             a jump out of the region to block %out
//     }
//     switch (ir: %v) {
//     case 3:                      the case value of the source switch
//     default:
//     }
//     loop i1 [unknown] [nsw] [ztt: ir: %g] [ivtype i64]
//     loop i1 = 0 to %n - 1 step 1 [ztt: %n sgt 0]   a parsed loop
//     pre: ...  post: ...          preheader and postexit nodes
//     end loop i1
//   }
//
// Expressions list IV terms by level, then blob terms by blob index, then
// the constant: `2*i1 + 3*%b*i2 + %n - 7`; a division is `(i1 + 1) /s 2`
// (`/u` unsigned) and a cast `sext.i32.i64(...)` (`zext`, `trunc`); a blob
// that is not a plain value prints as its scalar-evolution form in
// parentheses.
//
// "hir-details" adds `{sb:<symbase> def:<defined-at level>}` after each
// reference but constants ("hir-details-constants" adds those too);
// "hir-details-dims" each dimension's lower bound and stride:
// `%A[i1 : lower 0, stride 4]`.
// "hir-framework-details" adds each region's entry and exit blocks and its
// block list and live-in and live-out temps (by symbase), each label's
// block and each loop's branch weights; "hir-details" adds each loop's
// live-in and live-out symbases and the symbase of each value an unparsed
// instruction defines (`; symbase 3`); "hir-print-modified" prints only
// regions marked modified, "hir-print-only=1,3" only those numbers.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRPRINTER_H
#define ZEMYX_LOOPOPT_HIRPRINTER_H

namespace llvm {

class formatted_raw_ostream;
class raw_ostream;

namespace loopopt {

class CanonExpr;
class HIRCreation;
class HIRLoopFormation;
class HIRScalarSymbaseAssignment;
class HLNode;
class HLRegion;
class RegDDRef;

class HIRPrinter {
public:
  /// `Creation`, when given, names the source conditions of ifs and
  /// switches that are not parsed yet; `LoopFormation` tells which
  /// zero-trip tests came from an else branch (and so hold the inverse).
  explicit HIRPrinter(const HIRCreation *Creation,
                      const HIRLoopFormation *LoopFormation = nullptr,
                      HIRScalarSymbaseAssignment *ScalarSA = nullptr)
      : Creation(Creation), LoopFormation(LoopFormation), ScalarSA(ScalarSA) {}

  /// Prints `N` and its subtree at nesting depth `Depth`.
  void print(formatted_raw_ostream &OS, const HLNode *N, unsigned Depth) const;
  /// Prints a region unless the printer filters select it away.
  void printRegion(raw_ostream &OS, const HLRegion *Reg) const;
  /// Whether the "hir-print-modified" and "hir-print-only" filters keep it.
  static bool isSelected(const HLRegion *Reg);
  /// Prints a reference (`%A[i1][i2 + 1]`, `2*i1 + %n`); `Details` adds
  /// its symbase and defined-at level.
  static void printRef(raw_ostream &OS, const RegDDRef *Ref, bool Details = false);
  /// Prints an expression: `2*i1 + 3*%b + 7`, `(i1 + 1) /s 2`,
  /// `sext.i32.i64(i1 + 1)`.
  static void printExpr(raw_ostream &OS, const CanonExpr &CE);
  /// Whether "hir-framework-details" is on.
  static bool printsFrameworkDetails();

private:
  const HIRCreation *Creation;
  const HIRLoopFormation *LoopFormation;
  /// Names the symbase of each unparsed instruction's value under
  /// "hir-details".
  HIRScalarSymbaseAssignment *ScalarSA;
};

} // namespace loopopt
} // namespace llvm

#endif
