//===- FMAPatternGenerator.cpp - Writes the table of candidate FMA DAGs ---===//
//
// Run at build time. Enumerates the DAG words of one to `MaxNodes` nodes,
// builds each word's all-positive sum-of-products form, groups the words by
// shape, orders each set by node count, depth and word, drops the DAGs that
// can never be the first match of their set, checks the result and writes
// it as C++ arrays. Usage:
//
//   zemyx-fma-pattern-gen <output.inc> [max-nodes] [self-check-trees]
//
//===----------------------------------------------------------------------===//

#include "FMADag.h"
#include "FMAExprSP.h"
#include "FMAPatterns.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace llvm;

namespace {

struct Candidate {
  uint64_t Word;
  unsigned NumNodes;
  unsigned Depth;
};

using DagSets = std::map<uint64_t, std::vector<Candidate>>;

class Enumerator {
public:
  explicit Enumerator(DagSets &Sets) : Sets(Sets) {}

  void run(unsigned NumNodes) {
    N = NumNodes;
    place(0, 0, uint64_t(NumNodes), 1);
  }

  uint64_t Tried = 0;

private:
  // Operand codes: 0 and 1 the constants, 2 a term, 3 + i node k + 1 + i.
  // Nodes are numbered in the order they are first read, scanning node 0's
  // A, B, C, then node 1's, and so on: every DAG has exactly one such
  // numbering among its isomorphic copies, and it reads only higher nodes.
  void place(unsigned Node, unsigned Opnd, uint64_t Word, unsigned NextNew) {
    if (Node == N) {
      if (NextNew == N)
        finish(Word);
      return;
    }
    if (Node >= NextNew)
      return;
    const unsigned Higher = N - 1 - Node;
    const unsigned First = Opnd == 0 ? 2 : Opnd == 1 ? 1 : 0;
    for (unsigned Code = First; Code < FMADagCommon::CodeFirstNode + Higher; ++Code) {
      unsigned Next = NextNew;
      if (Code >= FMADagCommon::CodeFirstNode) {
        const unsigned Read = Node + Code - 2;
        if (Read > NextNew)
          continue;
        if (Read == NextNew)
          ++Next;
      }
      const uint64_t Extended =
          Word | (uint64_t(Code) << FMADagCommon::OpndOffsets[3 * Node + Opnd]);
      if (Opnd == 2)
        place(Node + 1, 0, Extended, Next);
      else
        place(Node, Opnd + 1, Extended, Next);
    }
  }

  void finish(uint64_t Word) {
    ++Tried;
    const FMADag Dag(Word);
    FMAExprSP SP;
    if (!SP.initForEncodedDag(Word))
      return;
    // A lone constant 1 never matches, and a single one-term form is a copy.
    for (unsigned I = 0; I < SP.NumProducts; ++I)
      if (SP.Products[I].isSingleTerm(FMAExprSPCommon::TermONE))
        return;
    if (SP.Shape == 1)
      return;
    Sets[SP.Shape].push_back({Word, N, Dag.getDepth()});
  }

  DagSets &Sets;
  unsigned N = 0;
};

bool comesBefore(const Candidate &A, const Candidate &B) {
  if (A.NumNodes != B.NumNodes)
    return A.NumNodes < B.NumNodes;
  if (A.Depth != B.Depth)
    return A.Depth < B.Depth;
  return A.Word < B.Word;
}

/// The sign patterns, product by product in canonical order, that some
/// choice of the DAG's negations gives its form.
std::vector<uint64_t> signPatterns(uint64_t Word) {
  FMADagCommon Dag(Word);
  Dag.renumberTerms();
  const unsigned NumNodes = Dag.getNumNodes();
  std::vector<uint64_t> Patterns;
  for (unsigned S = 0; S < (1u << (2 * NumNodes)); ++S) {
    for (unsigned Node = 0; Node < NumNodes; ++Node)
      Dag.setNegations(Node, (S >> (2 * Node)) & 1, (S >> (2 * Node + 1)) & 1);
    FMAExprSPCommon Signed;
    if (!Signed.initForDag(Dag))
      continue;
    Signed.canonize();
    uint64_t Mask = 0;
    for (unsigned I = 0; I < Signed.NumProducts; ++I)
      Mask |= uint64_t(Signed.Products[I].Sign) << I;
    Patterns.push_back(Mask);
  }
  std::sort(Patterns.begin(), Patterns.end());
  Patterns.erase(std::unique(Patterns.begin(), Patterns.end()), Patterns.end());
  return Patterns;
}

/// True when `Earlier` matches every signed form that `Later` can take:
/// then it also matches whatever `Later` matches (renamings compose), and
/// being first in the set, it is always chosen before `Later`.
bool covers(const FMAExprSP &Earlier, const FMAExprSP &Later,
            std::vector<uint64_t> &LaterSigns) {
  FMASPToSPMatcher Matcher;
  if (!Matcher.getDagToMatchSPs(Earlier, Later))
    return false;
  if (LaterSigns.empty())
    LaterSigns = signPatterns(Later.Dag->EncodedDag);
  FMAExprSPCommon Signed(Later);
  for (uint64_t Mask : LaterSigns) {
    if (Mask == 0)
      continue;
    // Products with equal terms sit together, positive first, so setting the
    // signs in place keeps the canonical order.
    for (unsigned I = 0; I < Signed.NumProducts; ++I)
      Signed.Products[I].Sign = (Mask >> I) & 1;
    if (!Matcher.getDagToMatchSPs(Earlier, Signed))
      return false;
  }
  return true;
}

/// Drops the DAGs that an earlier kept DAG of the set covers.
std::vector<uint64_t> prune(const std::vector<Candidate> &Set) {
  std::vector<uint64_t> Kept;
  std::vector<std::unique_ptr<FMAExprSP>> KeptForms;
  for (const Candidate &C : Set) {
    auto SP = std::make_unique<FMAExprSP>();
    SP->initForEncodedDag(C.Word);
    bool Covered = false;
    std::vector<uint64_t> Signs;
    for (const std::unique_ptr<FMAExprSP> &Earlier : KeptForms)
      if (covers(*Earlier, *SP, Signs)) {
        Covered = true;
        break;
      }
    if (Covered)
      continue;
    Kept.push_back(C.Word);
    KeptForms.push_back(std::move(SP));
  }
  return Kept;
}

[[noreturn]] void fail(const std::string &Message, uint64_t Word) {
  std::fprintf(stderr, "zemyx-fma-pattern-gen: %s: word 0x%llx\n", Message.c_str(),
               static_cast<unsigned long long>(Word));
  std::exit(1);
}

void checkTable(const std::vector<std::vector<uint64_t>> &Sets, unsigned MaxNodes) {
  uint64_t PreviousShape = 0;
  std::unordered_map<uint64_t, bool> Seen;
  for (const std::vector<uint64_t> &Set : Sets) {
    FMAExprSP First;
    if (Set.empty() || !First.initForEncodedDag(Set.front()))
      fail("a set without a valid first DAG", Set.empty() ? 0 : Set.front());
    if (First.Shape <= PreviousShape)
      fail("shapes are not strictly ascending", Set.front());
    PreviousShape = First.Shape;
    Candidate Previous{0, 0, 0};
    for (uint64_t Word : Set) {
      FMAExprSP SP;
      if (!SP.initForEncodedDag(Word) || SP.Shape != First.Shape)
        fail("the DAG's shape differs from its set's", Word);
      if (!Seen.emplace(Word, true).second)
        fail("the DAG appears twice", Word);
      const Candidate This{Word, FMADag(Word).getNumNodes(), FMADag(Word).getDepth()};
      if (Previous.Word && !comesBefore(Previous, This))
        fail("the DAG is out of order in its set", Word);
      Previous = This;
    }
  }
  const std::vector<std::vector<uint64_t>> Expected = {
      {0x111}, {0x1091}, {0x9011A}, {0x1111}, {0x9019A, 0x1209021B}};
  for (size_t I = 0; I < Expected.size(); ++I) {
    if (I >= Sets.size())
      fail("set " + std::to_string(I) + " is missing", Expected[I].front());
    for (size_t K = 0; K < std::max(Sets[I].size(), Expected[I].size()); ++K)
      if (K >= Sets[I].size() || K >= Expected[I].size() || Sets[I][K] != Expected[I][K])
        fail("set " + std::to_string(I) + " differs from the expected one at position " +
                 std::to_string(K),
             K < Sets[I].size() ? Sets[I][K] : Expected[I][K]);
  }
  if (MaxNodes >= 5) {
    const uint64_t Word = 0x48265B49919DULL;
    const std::vector<uint64_t> &Last = Sets.back();
    FMAExprSP SP;
    SP.initForEncodedDag(Last.front());
    if (SP.Shape != 0xFFFDFEFF7FBFDB6DULL || std::find(Last.begin(), Last.end(), Word) == Last.end())
      fail("the five-node DAG of the largest shape is missing", Word);
  }
}

/// A random tree of mul, add, sub and fma over a few terms, in compact
/// canonical form; null when it has no form or cancels away.
std::unique_ptr<FMAExprSP> randomForm(std::mt19937_64 &Random) {
  const unsigned NumOps = 1 + Random() % 4;
  const unsigned NumTerms = 1 + Random() % 6;
  std::vector<std::unique_ptr<FMAExprSP>> Values;
  auto Leaf = [&]() {
    auto V = std::make_unique<FMAExprSP>();
    V->initForTerm(Random() % NumTerms);
    return V;
  };
  auto Pick = [&]() -> std::unique_ptr<FMAExprSP> {
    if (!Values.empty() && Random() % 3 != 0) {
      const size_t I = Random() % Values.size();
      std::unique_ptr<FMAExprSP> V = std::move(Values[I]);
      Values.erase(Values.begin() + I);
      return V;
    }
    return Leaf();
  };
  for (unsigned Op = 0; Op < NumOps; ++Op) {
    std::unique_ptr<FMAExprSP> A = Pick(), B = Pick();
    auto R = std::make_unique<FMAExprSP>();
    const unsigned Kind = Random() % 3;
    bool Ok;
    if (Kind == 0) {
      Ok = R->initForMul(*A, *B);
    } else if (Kind == 1) {
      Ok = R->initForAdd(*A, *B, Random() & 1, Random() & 1);
    } else {
      FMAExprSP M;
      std::unique_ptr<FMAExprSP> C = Pick();
      Ok = M.initForMul(*A, *B) && R->initForAdd(M, *C, Random() & 1, Random() & 1);
    }
    if (!Ok)
      return nullptr;
    Values.push_back(std::move(R));
  }
  std::unique_ptr<FMAExprSP> Root = std::move(Values.back());
  Root->canonize();
  if (Root->isZero())
    return nullptr;
  if (std::unique_ptr<unsigned[]> Map = Root->getTermsMappingToCompactTerms())
    Root->doTermsMapping(Map.get());
  Root->canonize();
  Root->computeShape();
  return Root;
}

class VectorPatterns : public FMAPatterns {
public:
  explicit VectorPatterns(const std::vector<std::vector<uint64_t>> &Sets) {
    for (const std::vector<uint64_t> &Set : Sets)
      Dags.push_back(ArrayRef<uint64_t>(Set));
    init();
  }
};

void selfCheck(const std::vector<std::vector<uint64_t>> &Pruned,
               const std::vector<std::vector<uint64_t>> &Full, unsigned NumTrees) {
  VectorPatterns PrunedTable(Pruned), FullTable(Full);
  std::mt19937_64 Random(94);
  unsigned Matched = 0;
  for (unsigned I = 0; I < NumTrees; ++I) {
    std::unique_ptr<FMAExprSP> Form = randomForm(Random);
    if (!Form)
      continue;
    std::unique_ptr<FMADag> A = PrunedTable.getDagForBestSPMatch(*Form);
    std::unique_ptr<FMADag> B = FullTable.getDagForBestSPMatch(*Form);
    if (!A != !B || (A && (A->EncodedDag != B->EncodedDag || A->Flags != B->Flags ||
                           std::memcmp(A->OperandTerms, B->OperandTerms,
                                       sizeof(A->OperandTerms)) != 0)))
      fail("pruning changed the best match of tree " + std::to_string(I),
           B ? B->EncodedDag : A->EncodedDag);
    Matched += A != nullptr;
  }
  std::printf("self-check: %u random trees, %u matched, results unchanged by pruning\n",
              NumTrees, Matched);
}

void write(const char *Path, const std::vector<std::vector<uint64_t>> &Sets) {
  std::string Text = "// Generated by zemyx-fma-pattern-gen. Do not edit.\n";
  char Buffer[32];
  for (size_t I = 0; I < Sets.size(); ++I) {
    Text += "static constexpr uint64_t DagsSet" + std::to_string(I) + "[] = {";
    for (size_t K = 0; K < Sets[I].size(); ++K) {
      std::snprintf(Buffer, sizeof(Buffer), "%s0x%llX", K ? ", " : "",
                    static_cast<unsigned long long>(Sets[I][K]));
      Text += Buffer;
    }
    Text += "};\n";
  }
  Text += "static constexpr ArrayRef<uint64_t> DagsSets[] = {\n";
  for (size_t I = 0; I < Sets.size(); ++I)
    Text += "    DagsSet" + std::to_string(I) + ",\n";
  Text += "};\n";
  // An unchanged table keeps its timestamp, so a rebuilt generator does not
  // recompile the table's users.
  {
    std::ifstream In(Path, std::ios::binary);
    const std::string Existing((std::istreambuf_iterator<char>(In)),
                               std::istreambuf_iterator<char>());
    if (Existing == Text)
      return;
  }
  const std::string Temporary = std::string(Path) + ".tmp";
  std::ofstream Out(Temporary, std::ios::binary | std::ios::trunc);
  Out << Text;
  Out.close();
  if (!Out || std::rename(Temporary.c_str(), Path) != 0) {
    std::fprintf(stderr, "zemyx-fma-pattern-gen: cannot write %s\n", Path);
    std::exit(1);
  }
}

} // namespace

int main(int Argc, char **Argv) {
  if (Argc < 2 || Argc > 4) {
    std::fprintf(stderr, "usage: zemyx-fma-pattern-gen <output.inc> [max-nodes] [self-check-trees]\n");
    return 2;
  }
  const unsigned MaxNodes = Argc > 2 ? static_cast<unsigned>(std::atoi(Argv[2])) : 4;
  const unsigned NumTrees = Argc > 3 ? static_cast<unsigned>(std::atoi(Argv[3])) : 0;
  if (MaxNodes < 1 || MaxNodes > 5) {
    std::fprintf(stderr, "zemyx-fma-pattern-gen: max-nodes must be 1 to 5\n");
    return 2;
  }
  DagSets Sets;
  Enumerator Enumerate(Sets);
  for (unsigned N = 1; N <= MaxNodes; ++N)
    Enumerate.run(N);

  std::vector<std::vector<uint64_t>> Full, Pruned;
  size_t NumWords = 0;
  unsigned PerNodes[FMADagCommon::MaxNumNodes + 1] = {};
  for (auto &[Shape, Set] : Sets) {
    std::sort(Set.begin(), Set.end(), comesBefore);
    std::vector<uint64_t> Words;
    for (const Candidate &C : Set)
      Words.push_back(C.Word);
    Full.push_back(std::move(Words));
    Pruned.push_back(prune(Set));
    NumWords += Pruned.back().size();
    for (uint64_t Word : Pruned.back())
      ++PerNodes[Word & 7];
  }
  checkTable(Pruned, MaxNodes);
  if (NumTrees)
    selfCheck(Pruned, Full, NumTrees);
  write(Argv[1], Pruned);

  std::printf("FMA patterns: %llu words tried, %zu sets, %zu DAGs;",
              static_cast<unsigned long long>(Enumerate.Tried), Pruned.size(), NumWords);
  for (unsigned N = 1; N <= MaxNodes; ++N)
    std::printf(" %u-node %u%s", N, PerNodes[N], N == MaxNodes ? "\n" : ",");
  return 0;
}
