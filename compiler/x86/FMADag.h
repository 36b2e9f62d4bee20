//===- FMADag.h - Instruction DAGs packed into one 64-bit word -*- C++ -*-===//
//
// A candidate replacement for an expression tree: up to seven nodes, each
// computing (+/-)A*B (+/-)C, packed into one word. Node 0 is the root and
// nodes refer only to higher-numbered nodes. An operand field holds 0 (the
// constant 0), 1 (the constant 1), 2 (a term leaf) or c >= 3 (the result of
// node k + c - 2). Term numbers and negations live beside the word.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_FMADAG_H
#define ZEMYX_X86_FMADAG_H

#include <cstdint>

namespace llvm {

class raw_ostream;

/// Instruction counts of a DAG or of an expression tree.
struct FMAOpsCounts {
  unsigned Adds = 0;
  unsigned Muls = 0;
  unsigned FMAs = 0;
};

class FMADagCommon {
public:
  static constexpr unsigned MaxNumNodes = 7;
  static constexpr unsigned NoTerm = 15;
  static constexpr unsigned TermZERO = 15;
  static constexpr unsigned TermONE = 16;

  /// Field widths per node, and bit offsets per node and operand (3k + j).
  static constexpr unsigned BitsForNodeOpnd[MaxNumNodes] = {4, 3, 3, 3, 3, 2, 2};
  static constexpr unsigned OpndOffsets[3 * MaxNumNodes] = {3,  7,  11, 15, 18, 21, 24,
                                                           27, 30, 33, 36, 39, 42, 45,
                                                           48, 51, 53, 55, 57, 59, 61};
  enum OperandCode : unsigned { CodeZero = 0, CodeOne = 1, CodeTerm = 2, CodeFirstNode = 3 };

  /// A DAG of the bare word: no term numbers, no negations.
  explicit FMADagCommon(uint64_t Word);
  FMADagCommon(const FMADagCommon &) = default;
  FMADagCommon &operator=(const FMADagCommon &) = default;
  virtual ~FMADagCommon();

  unsigned getNumNodes() const { return static_cast<unsigned>(EncodedDag & 7); }
  unsigned getNumTerms() const { return Flags & 0xF; }
  unsigned getOperandCode(unsigned Node, unsigned Opnd) const {
    const unsigned Width = BitsForNodeOpnd[Node];
    return static_cast<unsigned>(EncodedDag >> OpndOffsets[3 * Node + Opnd]) & ((1u << Width) - 1);
  }
  /// The term number, TermZERO or TermONE when `*IsLeaf` comes back true;
  /// otherwise the number of the node read.
  unsigned getOperand(unsigned Node, unsigned Opnd, bool *IsLeaf) const;
  bool isAddendNegated(unsigned Node) const { return (Flags >> (4 + 2 * Node)) & 1; }
  bool isProductNegated(unsigned Node) const { return (Flags >> (5 + 2 * Node)) & 1; }
  void setNegations(unsigned Node, bool NegAddend, bool NegProduct);
  void clearNegations() { Flags &= 0xF; }

  void renumberTerms();
  void doTermsMapping(const unsigned *Map);
  FMAOpsCounts getOpsDesc() const;

  void print(raw_ostream &OS) const;

  uint64_t EncodedDag = 0;
  /// For operand j, bits 4k..4k+3 hold the term of node k's operand j.
  uint32_t OperandTerms[3] = {};
  uint32_t Flags = 0;

protected:
  unsigned getTermSlot(unsigned Node, unsigned Opnd) const {
    return (OperandTerms[Opnd] >> (4 * Node)) & 0xF;
  }
  void setTermSlot(unsigned Node, unsigned Opnd, unsigned Term);
};

class FMADag : public FMADagCommon {
public:
  using FMADagCommon::FMADagCommon;
  explicit FMADag(const FMADagCommon &Common) : FMADagCommon(Common) {}

  bool isMul(unsigned Node) const;
  bool isAdd(unsigned Node) const;
  bool isFMA(unsigned Node) const;
  unsigned getLatency(unsigned MulLat, unsigned AddLat, unsigned FMALat, unsigned Node) const;
  /// The node's operand is the last read of its value in emission order
  /// (nodes are emitted from the highest number down).
  bool isLastUse(unsigned Node, unsigned Opnd) const;
  /// The number of nodes on the longest path from the root.
  unsigned getDepth(unsigned Node = 0) const;
};

/// DAG words of up to five nodes packed into 32 bits. An operand field
/// holds only the codes its position allows (A: a term or a higher node; B:
/// also the constant 1; C: also the constants 0 and 1), so the fields of a
/// word are the digits of one mixed-radix number; the numbers of DAGs with
/// more nodes follow those of DAGs with fewer.
struct FMADagCode {
  static constexpr unsigned MaxNumNodes = 5;

  /// False when the word has more than five nodes or no nodes, a field
  /// outside its position's codes, or bits set above its last field.
  static bool encode(uint64_t Word, uint32_t &Code);
  /// The word of a code that `encode` gave.
  static uint64_t decode(uint32_t Code);
};

} // namespace llvm

#endif // ZEMYX_X86_FMADAG_H
