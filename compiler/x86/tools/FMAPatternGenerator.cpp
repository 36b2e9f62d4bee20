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
/// choice of the DAG's negations gives its form (sorted, without repeats).
std::vector<uint64_t> signPatterns(const FMADagCommon &Dag) {
  FMADagSigns Signs;
  SmallVector<uint64_t, 64> Patterns;
  if (Signs.init(Dag))
    Signs.getAllSignPatterns(Patterns);
  return std::vector<uint64_t>(Patterns.begin(), Patterns.end());
}

/// True when `Earlier` matches every signed form that `Later` can take:
/// then it also matches whatever `Later` matches (renamings compose), and
/// being first in the set, it is always chosen before `Later`.
///
/// The matcher's renamings and their validity do not depend on signs, so
/// instead of one search per signed form of `Later`, every renaming is
/// visited once and the signed forms that it reaches are struck off.
bool covers(const FMAExprSP &Earlier, const FMAExprSP &Later,
            std::vector<uint64_t> &LaterSigns) {
  FMASPToSPMatcher Matcher;
  bool Mapped = false;
  std::vector<uint64_t> Missing;
  Matcher.forEachTermsMapping(Earlier, Later, [&](const unsigned *Map) {
    if (!Mapped) {
      Mapped = true;
      if (LaterSigns.empty())
        LaterSigns = signPatterns(*Later.Dag);
      // The all-positive form needs a renaming only.
      for (uint64_t Pattern : LaterSigns)
        if (Pattern)
          Missing.push_back(Pattern);
    }
    if (Missing.empty())
      return true;
    FMADagCommon Renamed(*Earlier.Dag);
    Renamed.doTermsMapping(Map);
    const std::vector<uint64_t> Reached = signPatterns(Renamed);
    Missing.erase(std::remove_if(Missing.begin(), Missing.end(),
                                 [&](uint64_t Pattern) {
                                   return std::binary_search(Reached.begin(), Reached.end(),
                                                             Pattern);
                                 }),
                  Missing.end());
    return Missing.empty();
  });
  return Mapped && Missing.empty();
}

/// A hash of what every renaming of a form's terms keeps: per term its
/// counts (occurrences, products, multiplicities, product lengths, partner
/// terms) and per product its multiplicities, each list sorted. Forms with
/// the same number of terms where one covers the other are renamings of
/// each other, so they have equal hashes.
uint64_t renamingInvariant(const FMAExprSPCommon &SP) {
  constexpr unsigned NumSlots = FMAExprSPCommon::MaxNumRealTerms;
  struct TermCounts {
    unsigned Values[7] = {};
    unsigned Partners = 0;
  } Terms[NumSlots];
  std::vector<std::vector<unsigned>> Products;
  for (unsigned I = 0; I < SP.NumProducts; ++I) {
    const FMAExprProduct &P = SP.Products[I];
    unsigned Count[NumSlots] = {}, Present = 0;
    for (unsigned K = 0; K < P.NumTerms; ++K)
      if (P.Terms[K] < NumSlots) {
        ++Count[P.Terms[K]];
        Present |= 1u << P.Terms[K];
      }
    std::vector<unsigned> Multiplicities;
    for (unsigned T = 0; T < NumSlots; ++T) {
      if (!Count[T])
        continue;
      Multiplicities.push_back(Count[T]);
      unsigned *V = Terms[T].Values;
      V[0] += Count[T];
      V[1] += 1;
      V[2] = std::max(V[2], Count[T]);
      V[3] = V[3] ? std::min(V[3], Count[T]) : Count[T];
      V[4] = std::max(V[4], unsigned(P.NumTerms));
      V[5] += P.NumTerms;
      Terms[T].Partners |= Present & ~(1u << T);
    }
    // The constants, which no renaming moves, by number of occurrences.
    unsigned Constants = 0;
    for (unsigned K = 0; K < P.NumTerms; ++K)
      if (P.Terms[K] >= NumSlots)
        Constants += P.Terms[K] == FMAExprSPCommon::TermONE ? 0x100 : 1;
    Multiplicities.push_back(Constants);
    std::sort(Multiplicities.begin(), Multiplicities.end() - 1);
    Products.push_back(std::move(Multiplicities));
  }
  std::vector<std::vector<unsigned>> PerTerm;
  for (TermCounts &T : Terms)
    if (T.Values[0]) {
      T.Values[6] = static_cast<unsigned>(__builtin_popcount(T.Partners));
      PerTerm.emplace_back(std::begin(T.Values), std::end(T.Values));
    }
  std::sort(PerTerm.begin(), PerTerm.end());
  std::sort(Products.begin(), Products.end());
  uint64_t Hash = 0xcbf29ce484222325ULL;
  auto Mix = [&](uint64_t V) { Hash = (Hash ^ V) * 0x100000001b3ULL; };
  for (const std::vector<std::vector<unsigned>> *List : {&PerTerm, &Products})
    for (const std::vector<unsigned> &Item : *List) {
      Mix(Item.size());
      for (unsigned V : Item)
        Mix(V);
    }
  return Hash;
}

/// Drops the DAGs that an earlier kept DAG of the set covers.
///
/// A DAG covered by any earlier DAG of the set with as many terms (a
/// renaming) is dropped too: if that one was kept, it covers this one; if
/// it was dropped, the kept DAG that covers it also covers this one, as
/// the renaming carries its matches over. So each DAG is first tried
/// against the first earlier DAG of its renaming class, which usually
/// settles it with one search instead of one per kept DAG.
std::vector<uint64_t> prune(const std::vector<Candidate> &Set) {
  struct Form {
    std::unique_ptr<FMAExprSP> SP;
    unsigned NumTerms;
    uint64_t Invariant;
  };
  std::vector<uint64_t> Kept;
  std::vector<Form> KeptForms;
  std::unordered_map<uint64_t, std::vector<Form>> FirstOfClass;
  for (const Candidate &C : Set) {
    auto SP = std::make_unique<FMAExprSP>();
    SP->initForEncodedDag(C.Word);
    const unsigned NumTerms = SP->getNumUniqueTerms();
    const uint64_t Invariant = renamingInvariant(*SP);
    const uint64_t Class = Invariant ^ NumTerms;
    std::vector<uint64_t> Signs;
    std::vector<Form> &Firsts = FirstOfClass[Class];
    bool Covered = false;
    for (const Form &Earlier : Firsts)
      if (Earlier.NumTerms == NumTerms && Earlier.Invariant == Invariant) {
        Covered = covers(*Earlier.SP, *SP, Signs);
        break;
      }
    for (size_t I = 0; I < KeptForms.size() && !Covered; ++I) {
      const Form &Earlier = KeptForms[I];
      // The matcher never maps fewer terms onto more, and maps as many only
      // by a renaming.
      if (Earlier.NumTerms < NumTerms ||
          (Earlier.NumTerms == NumTerms && Earlier.Invariant != Invariant))
        continue;
      Covered = covers(*Earlier.SP, *SP, Signs);
    }
    bool FirstOfItsClass = true;
    for (const Form &Earlier : Firsts)
      FirstOfItsClass &= Earlier.NumTerms != NumTerms || Earlier.Invariant != Invariant;
    if (FirstOfItsClass) {
      auto Copy = std::make_unique<FMAExprSP>();
      Copy->initForEncodedDag(C.Word);
      Firsts.push_back({std::move(Copy), NumTerms, Invariant});
    }
    if (Covered)
      continue;
    Kept.push_back(C.Word);
    KeptForms.push_back({std::move(SP), NumTerms, Invariant});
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
    // The five-node DAG n1*n1 + t0 over n1 = n2*t1 + t2, n2 = n3*n3 + 1,
    // n3 = n4*t3, n4 = t4*t5 is the one kept for its 64-bit shape.
    const uint64_t Word = 0x48265B49919DULL, Shape = 0xFFFDFEFF7FBFDB6DULL;
    bool Found = false;
    for (const std::vector<uint64_t> &Set : Sets) {
      FMAExprSP SP;
      if (SP.initForEncodedDag(Set.front()) && SP.Shape == Shape) {
        Found = std::find(Set.begin(), Set.end(), Word) != Set.end();
        break;
      }
    }
    if (!Found)
      fail("the five-node DAG is missing from the set of shape 0xfffdfeff7fbfdb6d", Word);
  }
}

/// A random tree of up to `MaxOps` muls, adds, subs and fmas over a few
/// terms, in compact canonical form; null when it has no form or cancels
/// away.
std::unique_ptr<FMAExprSP> randomForm(std::mt19937_64 &Random, unsigned MaxOps) {
  const unsigned NumOps = 1 + Random() % MaxOps;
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

/// The table's packed words, and per set the index one past its last word.
struct PackedTable {
  std::vector<uint32_t> Codes;
  std::vector<uint32_t> SetEnds;
};

PackedTable pack(const std::vector<std::vector<uint64_t>> &Sets) {
  PackedTable Table;
  for (const std::vector<uint64_t> &Set : Sets) {
    for (uint64_t Word : Set) {
      uint32_t Code;
      if (!FMADagCode::encode(Word, Code) || FMADagCode::decode(Code) != Word)
        fail("the DAG does not pack into 32 bits", Word);
      Table.Codes.push_back(Code);
    }
    Table.SetEnds.push_back(static_cast<uint32_t>(Table.Codes.size()));
  }
  return Table;
}

class VectorPatterns : public FMAPatterns {
public:
  explicit VectorPatterns(const std::vector<std::vector<uint64_t>> &Sets) : Table(pack(Sets)) {
    setTable(Table.Codes, Table.SetEnds);
    init();
  }

private:
  PackedTable Table;
};

/// Trees of up to one operation more than the table's DAGs have nodes.
void selfCheck(const std::vector<std::vector<uint64_t>> &Pruned,
               const std::vector<std::vector<uint64_t>> &Full, unsigned NumTrees,
               unsigned MaxOps) {
  VectorPatterns PrunedTable(Pruned), FullTable(Full);
  std::mt19937_64 Random(94);
  unsigned Matched = 0;
  for (unsigned I = 0; I < NumTrees; ++I) {
    std::unique_ptr<FMAExprSP> Form = randomForm(Random, MaxOps);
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

void write(const char *Path, const PackedTable &Table) {
  std::string Text = "// Generated by zemyx-fma-pattern-gen. Do not edit.\n";
  auto List = [&](const char *Name, const std::vector<uint32_t> &Values) {
    Text += "static constexpr uint32_t ";
    Text += Name;
    Text += "[] = {";
    for (size_t I = 0; I < Values.size(); ++I) {
      Text += I % 8 ? " " : "\n    ";
      Text += std::to_string(Values[I]);
      Text += ",";
    }
    Text += "\n};\n";
  };
  List("DagCodes", Table.Codes);
  List("DagSetEnds", Table.SetEnds);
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
    selfCheck(Pruned, Full, NumTrees, MaxNodes + 1);
  const PackedTable Packed = pack(Pruned);
  write(Argv[1], Packed);

  std::printf("FMA patterns: %llu words tried, %zu sets, %zu DAGs, %zu bytes;",
              static_cast<unsigned long long>(Enumerate.Tried), Pruned.size(), NumWords,
              (Packed.Codes.size() + Packed.SetEnds.size()) * sizeof(uint32_t));
  for (unsigned N = 1; N <= MaxNodes; ++N)
    std::printf(" %u-node %u%s", N, PerNodes[N], N == MaxNodes ? "\n" : ",");
  return 0;
}
