//===- OptRemark.h - One remark of an optimisation report -------*- C++ -*-===//
//
// A remark is a uniqued tuple !{"zemyx.optreport.remark", i32 ID, argument...}
// whose arguments are strings and i32 constants; equal remarks are one node.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_OPTREMARK_H
#define ZEMYX_OPTREPORT_OPTREMARK_H

#include "OptReportDiag.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/Metadata.h"

#include <cstdint>
#include <type_traits>

namespace llvm {

class LLVMContext;
class raw_ostream;

/// One remark: an ID from the message table and its arguments (texts and
/// 32-bit integers). Operand 0 is the ID, operand i >= 1 argument i.
class OptRemark {
public:
  static constexpr StringLiteral Tag = "zemyx.optreport.remark";

  OptRemark() = default;
  /// Wraps `Node` as it is; a null node is a null remark.
  explicit OptRemark(const MDNode *Node) : Node(Node) {}

  /// Builds (or finds) the remark `ID` with `Args`: texts (anything a
  /// StringRef is made from) become strings, integers i32 constants, an
  /// `AuxRemarkID` the string of its auxiliary text ("" for an unknown ID).
  template <typename... ArgTs>
  static OptRemark get(LLVMContext &Context, OptRemarkID ID, const ArgTs &...Args) {
    Metadata *Arguments[] = {nullptr, argument(Context, Args)...};
    return getWithArguments(Context, ID, ArrayRef<Metadata *>(Arguments).drop_front());
  }
  static OptRemark getWithArguments(LLVMContext &Context, OptRemarkID ID,
                                    ArrayRef<Metadata *> Arguments);

  const MDNode *getNode() const { return Node; }
  explicit operator bool() const { return Node; }
  bool operator==(const OptRemark &Other) const = default;

  /// The ID and the arguments: the tuple's operands without the tag.
  unsigned getNumOperands() const;
  const MDOperand &getOperand(unsigned I) const;
  /// The ID, truncated to 32 bits; 0 when the remark has none or it is not
  /// an integer.
  unsigned getRemarkID() const;

  /// Indentation of 4 * `Depth`, "remark #ID: ", the message, a line break.
  void printAsRemark(raw_ostream &OS, unsigned Depth) const;
  /// Indentation of 4 * `Depth`, "<", the message, ">", a line break.
  void printAsOrigin(raw_ostream &OS, unsigned Depth) const;

private:
  static Metadata *argument(LLVMContext &Context, StringRef Text);
  static Metadata *argument(LLVMContext &Context, AuxRemarkID ID);
  static Metadata *integerArgument(LLVMContext &Context, uint32_t Value);
  template <typename IntT>
    requires std::is_integral_v<IntT>
  static Metadata *argument(LLVMContext &Context, IntT Value) {
    return integerArgument(Context, static_cast<uint32_t>(Value));
  }

  const MDNode *Node = nullptr;
};

} // namespace llvm

#endif // ZEMYX_OPTREPORT_OPTREMARK_H
