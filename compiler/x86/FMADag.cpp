//===- FMADag.cpp - Instruction DAGs packed into one 64-bit word ----------===//

#include "FMADag.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cstdint>

using namespace llvm;

// Holds a small expression DAG in one 64-bit word, answers questions about its nodes and converts
// words to and from dense 32-bit codes. The low three bits of the word are the node count, and
// fixed fields above them say what each operand reads. Term numbers and negations live outside the
// word, in OperandTerms and Flags, so a DAG built from a bare word has every term slot at 0 until
// renumberTerms numbers the leaves. The recursive queries end because an operand can name only a
// higher-numbered node. FMADagCode sees the word alone, so term numbers and negations do not
// survive a round trip.
FMADagCommon::FMADagCommon(uint64_t Word) : EncodedDag(Word) {}

FMADagCommon::~FMADagCommon() = default;

// A node code is relative to its reader: code 3 in node 1 names node 2. The result is not compared
// with the node count, so initForDag does that itself. Term and node numbers overlap, which makes
// the result meaningless without `*IsLeaf`.
unsigned FMADagCommon::getOperand(unsigned Node, unsigned Opnd, bool *IsLeaf) const {
  const unsigned Code = getOperandCode(Node, Opnd);
  *IsLeaf = Code < CodeFirstNode;
  switch (Code) {
  case CodeZero:
    return TermZERO;
  case CodeOne:
    return TermONE;
  case CodeTerm:
    return getTermSlot(Node, Opnd);
  default:
    return Node + Code - 2;
  }
}

void FMADagCommon::setNegations(unsigned Node, bool NegAddend, bool NegProduct) {
  // Bits 0 to 3 of Flags are the term count; node k's addend sign is bit 4 + 2k and its product
  // sign bit 5 + 2k. For node 2 the mask covers bits 8 and 9.
  const uint32_t Mask = 3u << (4 + 2 * Node);
  Flags = (Flags & ~Mask) | (uint32_t(NegAddend) << (4 + 2 * Node)) |
          (uint32_t(NegProduct) << (5 + 2 * Node));
}

void FMADagCommon::setTermSlot(unsigned Node, unsigned Opnd, unsigned Term) {
  // Term must fit in four bits, or it would spill into the next node's slot.
  OperandTerms[Opnd] = (OperandTerms[Opnd] & ~(0xFu << (4 * Node))) | (Term << (4 * Node));
}

// Every term leaf gets a number of its own, in node and then operand order, so leaves that shared
// a term no longer do.
void FMADagCommon::renumberTerms() {
  unsigned Next = 0;
  for (unsigned Node = 0; Node < getNumNodes(); ++Node)
    for (unsigned Opnd = 0; Opnd < 3; ++Opnd) {
      if (getOperandCode(Node, Opnd) != CodeTerm || getTermSlot(Node, Opnd) == NoTerm)
        continue;
      setTermSlot(Node, Opnd, Next++);
    }
  // The count has four bits. Seven nodes have 21 operands; if each of the six nodes below the root
  // is read, at most 15 operands are terms, which just fits.
  Flags = (Flags & ~0xFu) | Next;
}

// Map is indexed by the current term number and may merge leaves: terms 0, 1, 2 under the map 0,
// 0, 1 become 0, 0, 1 with a count of 2.
void FMADagCommon::doTermsMapping(const unsigned *Map) {
  unsigned Count = 0;
  for (unsigned Node = 0; Node < getNumNodes(); ++Node)
    for (unsigned Opnd = 0; Opnd < 3; ++Opnd) {
      if (getOperandCode(Node, Opnd) != CodeTerm)
        continue;
      const unsigned Term = getTermSlot(Node, Opnd);
      if (Term == NoTerm)
        continue;
      setTermSlot(Node, Opnd, Map[Term]);
      // This is the highest new number plus one, not the number of distinct terms, so a map with
      // gaps gives a larger count.
      Count = std::max(Count, Map[Term] + 1);
    }
  Flags = (Flags & ~0xFu) | Count;
}

FMAOpsCounts FMADagCommon::getOpsDesc() const {
  FMAOpsCounts Counts;
  for (unsigned Node = 0; Node < getNumNodes(); ++Node) {
    // One add or subtract can give a + c, a - c or c - a but not -a - c, so an add node with both
    // signs set costs two.
    const bool NegBoth = isAddendNegated(Node) && isProductNegated(Node);
    // A factor of 1 is tested first, so such a node counts as an add even when its addend is 0.
    // Past this test, a negated product without an addend counts as an FMA, since a plain multiply
    // cannot negate its result.
    if (getOperandCode(Node, 0) == CodeOne || getOperandCode(Node, 1) == CodeOne)
      Counts.Adds += NegBoth ? 2 : 1;
    else if (getOperandCode(Node, 2) == CodeZero)
      ++(isProductNegated(Node) ? Counts.FMAs : Counts.Muls);
    else
      ++Counts.FMAs;
  }
  return Counts;
}

// Word 0x490192, once its terms are renumbered, prints as "dag 0x490192; n0 = t0*n1+0; n1 =
// t1*t2+t3".
void FMADagCommon::print(raw_ostream &OS) const {
  OS << "dag 0x";
  OS.write_hex(EncodedDag);
  for (unsigned Node = 0; Node < getNumNodes(); ++Node) {
    OS << "; n" << Node << " = " << (isProductNegated(Node) ? "-" : "");
    for (unsigned Opnd = 0; Opnd < 3; ++Opnd) {
      bool IsLeaf = false;
      const unsigned V = getOperand(Node, Opnd, &IsLeaf);
      if (Opnd == 1)
        OS << "*";
      if (Opnd == 2)
        OS << (isAddendNegated(Node) ? "-" : "+");
      if (!IsLeaf)
        OS << "n" << V;
      else if (V == TermZERO)
        OS << "0";
      else if (V == TermONE)
        OS << "1";
      else
        OS << "t" << V;
    }
  }
}

// isMul, isAdd and isFMA exclude one another but do not cover every node: 1*x + 0 matches none of
// them. Negations play no part.
bool FMADag::isMul(unsigned Node) const {
  return getOperandCode(Node, 0) >= CodeTerm && getOperandCode(Node, 1) >= CodeTerm &&
         getOperandCode(Node, 2) == CodeZero;
}

bool FMADag::isAdd(unsigned Node) const {
  const unsigned A = getOperandCode(Node, 0);
  const unsigned B = getOperandCode(Node, 1);
  return A != CodeZero && B != CodeZero && (A == CodeOne || B == CodeOne) &&
         getOperandCode(Node, 2) != CodeZero;
}

bool FMADag::isFMA(unsigned Node) const {
  return getOperandCode(Node, 0) >= CodeTerm && getOperandCode(Node, 1) >= CodeTerm &&
         getOperandCode(Node, 2) != CodeZero;
}

// Adds the node's own cost to its slowest operand; a node that matches no predicate is charged
// FMALat. The multiply latency comes first here, whereas FMAExpr::getLatency takes the add latency
// first.
unsigned FMADag::getLatency(unsigned MulLat, unsigned AddLat, unsigned FMALat,
                            unsigned Node) const {
  unsigned Operands = 0;
  for (unsigned Opnd = 0; Opnd < 3; ++Opnd) {
    bool IsLeaf = false;
    const unsigned V = getOperand(Node, Opnd, &IsLeaf);
    if (!IsLeaf)
      Operands = std::max(Operands, getLatency(MulLat, AddLat, FMALat, V));
  }
  return Operands + (isMul(Node) ? MulLat : isAdd(Node) ? AddLat : FMALat);
}

bool FMADag::isLastUse(unsigned Node, unsigned Opnd) const {
  bool IsLeaf = false;
  const unsigned V = getOperand(Node, Opnd, &IsLeaf);
  auto ReadsSame = [&](unsigned N, unsigned O) {
    bool OtherLeaf = false;
    const unsigned W = getOperand(N, O, &OtherLeaf);
    // Term 1 and node 1 have the same number, so the kinds must match too.
    return OtherLeaf == IsLeaf && W == V;
  };
  // If one node reads a value twice, only the lowest operand position can be the last use: in
  // t0*t0 + t1 that is operand 0.
  for (unsigned O = 0; O < Opnd; ++O)
    if (ReadsSame(Node, O))
      return false;
  // Lower-numbered nodes are emitted later, so a read in any of them comes after this one.
  for (unsigned N = 0; N < Node; ++N)
    for (unsigned O = 0; O < 3; ++O)
      if (ReadsSame(N, O))
        return false;
  return true;
}

unsigned FMADag::getDepth(unsigned Node) const {
  unsigned Deepest = 0;
  for (unsigned Opnd = 0; Opnd < 3; ++Opnd) {
    bool IsLeaf = false;
    const unsigned V = getOperand(Node, Opnd, &IsLeaf);
    if (!IsLeaf)
      Deepest = std::max(Deepest, getDepth(V));
  }
  return Deepest + 1;
}

namespace {

/// Node `Node` of an `NumNodes`-node DAG reads up to `NumNodes - 1 - Node`
/// higher nodes; operand j then takes one of `Higher + 1 + j` codes, from
/// `2 - j` (A: the term code, B: the constant 1, C: the constant 0) up.
constexpr unsigned codeRange(unsigned NumNodes, unsigned Node, unsigned Opnd) {
  // In a two-node DAG the root's operands have 2, 3 and 4 codes, and those of node 1 have 1, 2 and
  // 3.
  return NumNodes - Node + Opnd;
}

constexpr unsigned lowestCode(unsigned Opnd) { return 2 - Opnd; }

/// The number of codes given to DAGs of fewer than `NumNodes` nodes.
constexpr uint64_t firstCode(unsigned NumNodes) {
  // One node gives 1*2*3 = 6 words and two nodes give 24*6 = 144, so two-node codes start at 6 and
  // three-node codes at 150.
  uint64_t First = 0;
  for (unsigned N = 1; N < NumNodes; ++N) {
    uint64_t Count = 1;
    for (unsigned Node = 0; Node < N; ++Node)
      for (unsigned Opnd = 0; Opnd < 3; ++Opnd)
        Count *= codeRange(N, Node, Opnd);
    First += Count;
  }
  return First;
}

} // namespace

bool FMADagCode::encode(uint64_t Word, uint32_t &Code) {
  const FMADagCommon Dag(Word);
  const unsigned N = Dag.getNumNodes();
  if (N < 1 || N > MaxNumNodes)
    return false;
  const unsigned LastField = 3 * N - 1;
  const unsigned UsedBits =
      FMADagCommon::OpndOffsets[LastField] + FMADagCommon::BitsForNodeOpnd[N - 1];
  if (Word >> UsedBits)
    return false;
  uint64_t Value = 0;
  for (unsigned Node = 0; Node < N; ++Node)
    for (unsigned Opnd = 0; Opnd < 3; ++Opnd) {
      const unsigned Field = Dag.getOperandCode(Node, Opnd);
      const unsigned Range = codeRange(N, Node, Opnd);
      // The lower bound is tested first because the subtraction is unsigned and would wrap.
      if (Field < lowestCode(Opnd) || Field - lowestCode(Opnd) >= Range)
        return false;
      // For 0x490192 the digits 0, 2, 0, 0, 1, 2 in ranges 2, 3, 4, 1, 2, 3 give 53; adding the 6
      // one-node codes makes 59.
      Value = Value * Range + (Field - lowestCode(Opnd));
    }
  Value += firstCode(N);
  static_assert(firstCode(MaxNumNodes + 1) - 1 <= UINT32_MAX, "codes fit in 32 bits");
  Code = static_cast<uint32_t>(Value);
  return true;
}

uint64_t FMADagCode::decode(uint32_t Code) {
  static constexpr uint64_t First[MaxNumNodes + 2] = {0,
                                                  firstCode(1),
                                                  firstCode(2),
                                                  firstCode(3),
                                                  firstCode(4),
                                                  firstCode(5),
                                                  firstCode(6)};
  unsigned N = 1;
  while (N < MaxNumNodes && Code >= First[N + 1])
    ++N;
  uint64_t Value = Code - First[N];
  uint64_t Word = N;
  // The last digit encoded is the least significant, so fields come off in reverse. Code 59 leaves
  // 53, whose first remainder, 53 % 3 = 2, is operand C of node 1.
  for (unsigned Node = N; Node-- > 0;)
    for (unsigned Opnd = 3; Opnd-- > 0;) {
      const unsigned Range = codeRange(N, Node, Opnd);
      const uint64_t Field = Value % Range + lowestCode(Opnd);
      Value /= Range;
      Word |= Field << FMADagCommon::OpndOffsets[3 * Node + Opnd];
    }
  return Word;
}
