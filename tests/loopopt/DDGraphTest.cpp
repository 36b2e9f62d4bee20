// The dependence graphs: edges of generated nests against an execution
// trace, the independence of the graph from the order of requests and
// invalidations, the edge and view queries, refinement and alias queries,
// the sinking utilities, perfect-nest enabling and permutation legality.
// Functions are built through the framework from IR as the pipeline builds
// them, and the analysis is the pass's result.

#include "LoopOptTestSupport.h"

#include "BlobDDRef.h"
#include "DDRefGatherer.h"
#include "DDRefUtils.h"
#include "HIRInvalidationUtils.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "RegDDRef.h"
#include "dd/DDGraph.h"
#include "dd/DDUtils.h"
#include "dd/HIRDDAnalysis.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIRPrinter.h"
#include "framework/HIRSCCFormation.h"
#include "framework/HIRSSADeconstruction.h"

#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/Analysis/BasicAliasAnalysis.h>
#include <llvm/IR/Instructions.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Transforms/Utils/LCSSA.h>
#include <llvm/Transforms/Utils/LoopSimplify.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// Sets a command-line option for the scope of the object.
template <typename T> class ScopedOption {
public:
  ScopedOption(StringRef Name, T Value) {
    O = static_cast<cl::opt<T> *>(cl::getRegisteredOptions().lookup(Name));
    if (!O)
      return;
    Old = O->getValue();
    O->setValue(Value);
  }
  ~ScopedOption() {
    if (O)
      O->setValue(Old);
  }

private:
  cl::opt<T> *O = nullptr;
  T Old{};
};

/// A module whose functions are built into HIR, with the dependence
/// analysis as the function analysis manager serves it.
class DDModule {
public:
  explicit DDModule(const std::string &IR)
      : Throttle("hir-cost-model-throttling", false), AM(IR) {
    if (!AM.ok())
      return;
    FunctionAnalysisManager &FAM = AM.fam();
    FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
    FAM.registerPass([] { return HIRFrameworkAnalysis(); });
    FAM.registerPass([] { return HIRDDAnalysisPass(); });
    for (Function &F : AM.module()) {
      if (F.isDeclaration())
        continue;
      FunctionPassManager FPM;
      FPM.addPass(LoopSimplifyPass());
      FPM.addPass(LCSSAPass());
      FPM.addPass(HIRSSADeconstructionPass());
      FPM.run(F, FAM);
      FAM.getResult<AAManager>(F);
    }
  }
  bool ok() const { return AM.ok(); }
  FunctionAnalysisManager &fam() { return AM.fam(); }
  Function &fn(StringRef Name) { return AM.fn(Name); }
  HIRFramework &hir(StringRef Name) {
    return fam().getResult<HIRFrameworkAnalysis>(fn(Name)).get();
  }
  HIRDDAnalysis &dda(StringRef Name) { return fam().getResult<HIRDDAnalysisPass>(fn(Name)); }
  /// A second analysis over the same HIR, with nothing cached.
  std::unique_ptr<HIRDDAnalysis> freshDDA(StringRef Name) {
    Function &F = fn(Name);
    auto AA = std::make_unique<AAResults>(fam().getResult<TargetLibraryAnalysis>(F));
    AA->addAAResult(fam().getResult<BasicAA>(F));
    return std::make_unique<HIRDDAnalysis>(hir(Name), nullptr, std::move(AA));
  }
  HLRegion *region(StringRef Name, unsigned I = 0) {
    ArrayRef<HLRegion *> Regions = hir(Name).getRegions();
    return I < Regions.size() ? Regions[I] : nullptr;
  }

private:
  ScopedOption<bool> Throttle;
  zemyx_test::AnalysedModule AM;
};

/// Loops of a subtree in program order.
std::vector<HLLoop *> loopsOf(HLNode *Root) {
  std::vector<HLLoop *> Out;
  HLNodeList *Children = HLNodeUtils::getChildList(Root);
  HLNodeUtils::walkRange(Root, Children->begin(), Children->end(), [&](HLNode *N) {
    if (auto *L = dyn_cast<HLLoop>(N))
      Out.push_back(L);
    return true;
  });
  return Out;
}

/// Every instruction of a subtree in program order.
std::vector<HLInst *> instsOf(HLNode *Root) {
  std::vector<HLInst *> Out;
  HLNodeList *Children = HLNodeUtils::getChildList(Root);
  HLNodeUtils::walkRange(Root, Children->begin(), Children->end(), [&](HLNode *N) {
    if (auto *I = dyn_cast<HLInst>(N))
      Out.push_back(I);
    return true;
  });
  return Out;
}

/// The instruction whose LLVM instruction (or, for a store or load, whose
/// pointer) has this name.
HLInst *instNamed(HLNode *Root, StringRef Name) {
  for (HLInst *I : instsOf(Root)) {
    Instruction *Inst = I->getLLVMInstruction();
    if (Inst->getName() == Name)
      return I;
    if (auto *S = dyn_cast<StoreInst>(Inst); S && S->getPointerOperand()->getName() == Name)
      return I;
    if (auto *L = dyn_cast<LoadInst>(Inst); L && L->getPointerOperand()->getName() == Name)
      return I;
  }
  return nullptr;
}

std::string text(const DDEdge &E) {
  std::string S;
  raw_string_ostream OS(S);
  E.print(OS);
  return S;
}

std::string text(const DirectionVector &V) {
  std::string S;
  raw_string_ostream OS(S);
  V.print(OS);
  return S;
}

/// The region's edges as sorted lines (ends as gathering positions, type,
/// vectors and flags).
std::vector<std::string> edgeLines(HIRDDAnalysis &DDA, HLRegion *R) {
  DDGraph G = DDA.getGraph(R);
  DDRefGatherer::SymbaseGroups Groups;
  DDRefGatherer::gatherDDRefs(R, false, Groups);
  std::map<const DDRef *, unsigned> Id;
  for (auto &[SB, Refs] : Groups)
    for (DDRef *Ref : Refs)
      Id.emplace(Ref, Id.size());
  std::vector<std::string> Lines;
  for (auto &[SB, Refs] : Groups)
    for (DDRef *Ref : Refs)
      for (const DDEdge *E : G.outgoing(Ref))
        Lines.push_back(std::to_string(Id[E->getSrc()]) + "->" + std::to_string(Id[E->getSink()]) +
                        " " + (E->isDominatedTempRead() ? "D " : "") + text(*E));
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

//===----------------------------------------------------------------------===//
// Generated nests against an execution trace.
//===----------------------------------------------------------------------===//

struct Access {
  bool Store = false;
  unsigned Depth = 1;           // the loop level whose body holds it
  unsigned Sibling = 0;         // with sibling loops: which one
  std::vector<int64_t> Coeffs;  // per level 1..Depth
  int64_t Const = 0;
  int GuardLevel = 0;           // 0: unguarded; else runs when iv(GuardLevel) == GuardValue
  int64_t GuardValue = 0;
};

struct Nest {
  std::vector<int64_t> Trips; // per level; with siblings, Trips[0] and the siblings' one level
  bool Siblings = false;      // two one-level loops in a row
  std::vector<Access> Accesses;
};

/// IR of a nest: loops counting 0..Trip-1, accesses to the i32 array %A
/// through pointers named %p<k>. Accesses of a depth sit before the next
/// loop of that body.
std::string nestIR(const Nest &N, const std::string &Name) {
  std::string S;
  raw_string_ostream OS(S);
  OS << "define void @" << Name << "(ptr noalias %A) {\nentry:\n  br label %l1s0\n";
  unsigned Guards = 0;
  std::string Current; // the block the next instruction goes to
  auto EmitAccesses = [&](unsigned Depth, unsigned Sibling, unsigned Levels) {
    for (size_t K = 0; K < N.Accesses.size(); ++K) {
      const Access &A = N.Accesses[K];
      if (A.Depth != Depth || A.Sibling != Sibling)
        continue;
      std::string Label;
      if (A.GuardLevel) {
        Label = (Twine("g") + Twine(Guards++)).str();
        OS << "  %" << Label << "c = icmp eq i64 %iv" << A.GuardLevel << "s" << Sibling << ", "
           << A.GuardValue << "\n  br i1 %" << Label << "c, label %" << Label << "t, label %"
           << Label << "e\n" << Label << "t:\n";
      }
      std::string Idx = std::to_string(A.Const);
      for (unsigned L = 1; L <= Levels && L <= A.Coeffs.size(); ++L) {
        if (!A.Coeffs[L - 1])
          continue;
        std::string T = "%x" + std::to_string(K) + "_" + std::to_string(L);
        OS << "  " << T << "m = mul nsw i64 %iv" << L << "s" << Sibling << ", " << A.Coeffs[L - 1]
           << "\n  " << T << " = add nsw i64 " << T << "m, " << Idx << "\n";
        Idx = T;
      }
      OS << "  %p" << K << " = getelementptr inbounds i32, ptr %A, i64 " << Idx << "\n";
      if (A.Store)
        OS << "  store i32 " << K << ", ptr %p" << K << "\n";
      else
        OS << "  %v" << K << " = load i32, ptr %p" << K << "\n";
      if (A.GuardLevel) {
        OS << "  br label %" << Label << "e\n" << Label << "e:\n";
        Current = Label + "e";
      }
    }
  };
  const unsigned Levels = N.Siblings ? 1 : N.Trips.size();
  for (unsigned Sib = 0; Sib < (N.Siblings ? 2u : 1u); ++Sib) {
    std::string From = Sib ? "l1s0.exit" : "entry";
    if (Sib)
      OS << "l1s0.exit:\n  br label %l1s1\n";
    for (unsigned L = 1; L <= Levels; ++L) {
      std::string P = (Twine("l") + Twine(L) + "s" + Twine(Sib)).str();
      std::string Pred = L == 1 ? From : Current;
      Current = P;
      OS << P << ":\n  %iv" << L << "s" << Sib << " = phi i64 [ 0, %" << Pred << " ], [ %iv" << L
         << "s" << Sib << "n, %" << P << ".latch ]\n";
      EmitAccesses(L, Sib, L);
      if (L < Levels)
        OS << "  br label %l" << L + 1 << "s" << Sib << "\n";
      else
        OS << "  br label %" << P << ".latch\n";
    }
    for (unsigned L = Levels; L >= 1; --L) {
      std::string P = (Twine("l") + Twine(L) + "s" + Twine(Sib)).str();
      int64_t Trip = N.Trips[N.Siblings ? Sib : L - 1];
      std::string Exit = L == 1 ? (Sib == 0 && N.Siblings ? "l1s0.exit" : "exit")
                                : (Twine("l") + Twine(L - 1) + "s" + Twine(Sib) + ".latch").str();
      OS << P << ".latch:\n  %iv" << L << "s" << Sib << "n = add nuw nsw i64 %iv" << L << "s"
         << Sib << ", 1\n  %c" << L << "s" << Sib << " = icmp eq i64 %iv" << L << "s" << Sib
         << "n, " << Trip << "\n  br i1 %c" << L << "s" << Sib << ", label %" << Exit
         << ", label %" << P << "\n";
    }
  }
  OS << "exit:\n  ret void\n}\n";
  return S;
}

struct Event {
  unsigned Access;
  std::vector<int64_t> Iter; // per level
};

/// Program-order trace of the nest, by address.
std::map<int64_t, std::vector<Event>> traceOf(const Nest &N) {
  std::map<int64_t, std::vector<Event>> ByAddress;
  const unsigned Levels = N.Siblings ? 1 : N.Trips.size();
  for (unsigned Sib = 0; Sib < (N.Siblings ? 2u : 1u); ++Sib) {
    std::vector<int64_t> Iv(Levels, 0);
    // Odometer over the levels; accesses of depth d run at every
    // iteration of level d, before the deeper loop.
    std::function<void(unsigned)> Run = [&](unsigned L) {
      int64_t Trip = N.Trips[N.Siblings ? Sib : L - 1];
      for (Iv[L - 1] = 0; Iv[L - 1] < Trip; ++Iv[L - 1]) {
        for (size_t K = 0; K < N.Accesses.size(); ++K) {
          const Access &A = N.Accesses[K];
          if (A.Depth != L || A.Sibling != Sib)
            continue;
          if (A.GuardLevel && Iv[A.GuardLevel - 1] != A.GuardValue)
            continue;
          int64_t Addr = A.Const;
          for (unsigned M = 0; M < L && M < A.Coeffs.size(); ++M)
            Addr += A.Coeffs[M] * Iv[M];
          ByAddress[Addr].push_back({static_cast<unsigned>(K),
                                     std::vector<int64_t>(Iv.begin(), Iv.begin() + L)});
        }
        if (L < Levels)
          Run(L + 1);
      }
    };
    Run(1);
  }
  return ByAddress;
}

DVKind directionOf(int64_t Distance) { return Distance > 0 ? LT : (Distance < 0 ? GT : EQ); }

/// A random nest: 1 to 3 levels (or two siblings), trip counts 1 to 7,
/// two to four accesses with small subscripts, some guarded by an IV test.
/// With `EqualCoefficients`, one loop and subscripts i + c, where the graph
/// must equal the trace.
Nest randomNest(std::mt19937 &R, bool EqualCoefficients) {
  auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(R); };
  Nest N;
  // The exact rows: one loop, subscripts i + c.
  N.Siblings = !EqualCoefficients && Pick(0, 5) == 0;
  const unsigned Levels = N.Siblings || EqualCoefficients ? 1 : Pick(1, 3);
  // Sibling loops share a region only when they run long enough.
  for (unsigned L = 0; L < (N.Siblings ? 2u : Levels); ++L)
    N.Trips.push_back(N.Siblings ? Pick(20, 27) : Pick(1, 7));
  const int Count = Pick(2, 4);
  bool AnyStore = false;
  for (int K = 0; K < Count; ++K) {
    Access A;
    A.Store = Pick(0, 1) || (K == Count - 1 && !AnyStore);
    AnyStore |= A.Store;
    A.Sibling = N.Siblings ? Pick(0, 1) : 0;
    A.Depth = N.Siblings ? 1 : Pick(std::max(1, int(Levels) - 1), Levels);
    if (EqualCoefficients) {
      // One IV of the access's innermost loop, coefficient 1.
      A.Coeffs.assign(A.Depth, 0);
      A.Coeffs[A.Depth - 1] = 1;
    } else {
      for (unsigned L = 0; L < A.Depth; ++L)
        A.Coeffs.push_back(Pick(-2, 2));
    }
    A.Const = Pick(0, 3) + 16; // every address stays non-negative
    if (!EqualCoefficients && Pick(0, 3) == 0) {
      A.GuardLevel = Pick(1, A.Depth);
      A.GuardValue = Pick(0, 2);
    }
    N.Accesses.push_back(A);
  }
  // Every innermost loop holds an access: the framework drops empty loops.
  for (unsigned Sib = 0; Sib < (N.Siblings ? 2u : 1u); ++Sib) {
    bool Inner = false;
    for (const Access &A : N.Accesses)
      Inner |= A.Sibling == Sib && A.Depth == Levels;
    if (!Inner) {
      Access A = N.Accesses.back();
      A.Sibling = Sib;
      A.Depth = Levels;
      A.Coeffs.resize(Levels, 1);
      A.GuardLevel = 0;
      N.Accesses.push_back(A);
    }
  }
  return N;
}

/// The memory reference of each access of the function.
std::vector<RegDDRef *> accessRefs(HLRegion *R, size_t Count) {
  std::vector<RegDDRef *> Out(Count, nullptr);
  for (HLInst *I : instsOf(R)) {
    Instruction *Inst = I->getLLVMInstruction();
    StringRef Ptr;
    RegDDRef *Ref = nullptr;
    if (auto *S = dyn_cast<StoreInst>(Inst)) {
      Ptr = S->getPointerOperand()->getName();
      Ref = I->getLvalDDRef();
    } else if (auto *L = dyn_cast<LoadInst>(Inst)) {
      Ptr = L->getPointerOperand()->getName();
      Ref = I->getRvalDDRef();
    }
    unsigned K = 0;
    if (Ref && Ref->isMemRef() && Ptr.consume_front("p") && !Ptr.getAsInteger(10, K) && K < Count)
      Out[K] = Ref;
  }
  return Out;
}

/// Checks a region graph against the trace: every ordered pair of
/// accesses of one address with a write has its edge; with `Exact`, the
/// graph holds nothing else.
void checkAgainstTrace(const Nest &N, HIRDDAnalysis &DDA, ArrayRef<HLRegion *> Regions,
                       bool Exact, std::string &Failures) {
  std::vector<RegDDRef *> Refs(N.Accesses.size(), nullptr);
  for (HLRegion *R : Regions) {
    std::vector<RegDDRef *> Of = accessRefs(R, N.Accesses.size());
    for (size_t K = 0; K < Refs.size(); ++K)
      if (Of[K])
        Refs[K] = Of[K];
  }
  for (size_t K = 0; K < Refs.size(); ++K)
    if (!Refs[K]) {
      Failures += "access " + std::to_string(K) + " has no reference\n";
      return;
    }
  // Observed directions per ordered reference pair, per level.
  std::map<std::pair<unsigned, unsigned>, std::vector<std::set<DVKind>>> Observed;
  for (auto &[Addr, Events] : traceOf(N))
    for (size_t X = 0; X < Events.size(); ++X)
      for (size_t Y = X + 1; Y < Events.size(); ++Y) {
        const Event &E1 = Events[X], &E2 = Events[Y];
        if (!N.Accesses[E1.Access].Store && !N.Accesses[E2.Access].Store)
          continue;
        // Each region has a graph of its own; transforms never cross one.
        const HLRegion *R = Refs[E1.Access]->getHLDDNode()->getParentRegion();
        if (R != Refs[E2.Access]->getHLDDNode()->getParentRegion())
          continue;
        DDGraph G = DDA.getGraph(R);
        const bool SameNest =
            !N.Siblings || N.Accesses[E1.Access].Sibling == N.Accesses[E2.Access].Sibling;
        const size_t Common = SameNest ? std::min(E1.Iter.size(), E2.Iter.size()) : 0;
        std::vector<int64_t> Dist;
        for (size_t L = 0; L < Common; ++L)
          Dist.push_back(E2.Iter[L] - E1.Iter[L]);
        auto &Sets = Observed[{E1.Access, E2.Access}];
        Sets.resize(std::max<size_t>(Sets.size(), Common));
        for (size_t L = 0; L < Common; ++L)
          Sets[L].insert(directionOf(Dist[L]));
        // Some edge from the earlier to the later reference covers it.
        bool Covered = false;
        std::string Seen;
        for (const DDEdge *Edge : G.outgoing(Refs[E1.Access])) {
          if (Edge->getSink() != Refs[E2.Access])
            continue;
          Seen += text(*Edge);
          const DDEdge::DepType Want = N.Accesses[E1.Access].Store
                                           ? (N.Accesses[E2.Access].Store ? DDEdge::OUTPUT
                                                                          : DDEdge::FLOW)
                                           : DDEdge::ANTI;
          if (Edge->getEdgeType() != Want)
            continue;
          bool Fits = Edge->getDV().size() >= Common;
          for (size_t L = 0; Fits && L < Common; ++L) {
            Fits = (Edge->getDV()[L] & directionOf(Dist[L])) != 0;
            int64_t D = Edge->getDist()[L];
            if (Fits && D != UnknownDistance && D != 0 && D != Dist[L])
              Fits = false;
          }
          Covered |= Fits;
        }
        if (!Covered) {
          std::string T;
          for (int64_t D : Dist)
            T += std::to_string(D) + " ";
          Failures += "access " + std::to_string(E1.Access) + " -> " + std::to_string(E2.Access) +
                      " at distance (" + T + ") has no edge; edges: " + Seen + "\n";
          return;
        }
      }
  // No edge joins two reads; with Exact, no edge or direction is extra.
  std::map<const DDRef *, unsigned> AccessOf;
  for (size_t K = 0; K < Refs.size(); ++K)
    AccessOf[Refs[K]] = K;
  for (RegDDRef *Ref : Refs)
    for (const DDEdge *E : DDA.getGraph(Ref->getHLDDNode()->getParentRegion()).outgoing(Ref)) {
      if (E->getEdgeType() == DDEdge::INPUT)
        Failures += "read-read edge " + text(*E);
      if (!Exact || !AccessOf.count(E->getSink()))
        continue;
      auto It = Observed.find({AccessOf[E->getSrc()], AccessOf[E->getSink()]});
      if (It == Observed.end()) {
        Failures += "edge without a trace pair: " + text(*E);
        continue;
      }
      for (size_t L = 0; L < It->second.size() && L < E->getDV().size(); ++L) {
        unsigned Seen = 0;
        for (DVKind K : It->second[L])
          Seen |= K;
        if (E->getDV()[L] & ~Seen)
          Failures += "direction not in the trace at level " + std::to_string(L + 1) + ": " +
                      text(*E);
      }
    }
}

std::string describe(const Nest &N) {
  std::string S;
  raw_string_ostream OS(S);
  OS << (N.Siblings ? "siblings trips" : "trips");
  for (int64_t T : N.Trips)
    OS << " " << T;
  for (const Access &A : N.Accesses) {
    OS << (A.Store ? "; st" : "; ld") << " d" << A.Depth << " s" << A.Sibling << " [";
    for (int64_t C : A.Coeffs)
      OS << C << " ";
    OS << "+" << A.Const << "]";
    if (A.GuardLevel)
      OS << " if i" << A.GuardLevel << "==" << A.GuardValue;
  }
  return S;
}

TEST(DDGraphBruteForce, EveryTracePairHasItsEdge) {
  std::mt19937 R(1087);
  unsigned Count = 160;
  if (const char *Env = std::getenv("ZEMYX_DD_GRAPH_SWEEP"))
    Count = std::max(1, std::atoi(Env));
  std::vector<Nest> Nests;
  std::string IR;
  for (unsigned I = 0; I < Count; ++I) {
    Nests.push_back(randomNest(R, I % 4 == 0));
    IR += nestIR(Nests.back(), (Twine("n") + Twine(I)).str());
  }
  DDModule M(IR);
  ASSERT_TRUE(M.ok());
  unsigned Checked = 0;
  for (unsigned I = 0; I < Count; ++I) {
    std::string Name = (Twine("n") + Twine(I)).str();
    if (M.hir(Name).getRegions().empty())
      continue;
    ++Checked;
    std::string Failures;
    const bool Exact = I % 4 == 0;
    checkAgainstTrace(Nests[I], M.dda(Name), M.hir(Name).getRegions(), Exact, Failures);
    EXPECT_TRUE(Failures.empty()) << describe(Nests[I]) << "\n" << Failures;
  }
  EXPECT_GT(Checked, Count / 2);
}

TEST(DDGraphBruteForce, RequestOrderDoesNotChangeTheGraph) {
  std::mt19937 R(2087);
  constexpr unsigned Count = 40;
  std::vector<Nest> Nests;
  std::string IR;
  for (unsigned I = 0; I < Count; ++I) {
    Nests.push_back(randomNest(R, false));
    IR += nestIR(Nests.back(), (Twine("n") + Twine(I)).str());
  }
  DDModule M(IR);
  ASSERT_TRUE(M.ok());
  for (unsigned I = 0; I < Count; ++I) {
    std::string Name = (Twine("n") + Twine(I)).str();
    HLRegion *Reg = M.region(Name);
    if (!Reg)
      continue;
    HIRDDAnalysis &DDA = M.dda(Name);
    // Innermost loops first, then outward, then the region.
    std::vector<HLLoop *> Loops = loopsOf(Reg);
    std::stable_sort(Loops.begin(), Loops.end(), [](HLLoop *A, HLLoop *B) {
      return A->getNestingLevel() > B->getNestingLevel();
    });
    for (HLLoop *L : Loops)
      DDA.getGraph(L);
    std::vector<std::string> Incremental = edgeLines(DDA, Reg);
    std::vector<std::string> Fresh = edgeLines(*M.freshDDA(Name), Reg);
    EXPECT_EQ(Incremental, Fresh) << describe(Nests[I]);

    // A body mark and a change: the next request equals a fresh build.
    if (!Loops.empty()) {
      HLLoop *Inner = Loops.front();
      HLInst *Last = instsOf(Inner).empty() ? nullptr : instsOf(Inner).back();
      if (Last && Last->getParentLoop() == Inner) {
        HLNodeUtils &HNU = Inner->getHLNodeUtils();
        HNU.moveAsFirstChild(Inner, Last);
        HIRInvalidationUtils::invalidateBody(Inner);
        EXPECT_EQ(DDA.getState(Reg), HIRDDAnalysis::GraphState::Invalid);
        EXPECT_EQ(edgeLines(DDA, Reg), edgeLines(*M.freshDDA(Name), Reg)) << describe(Nests[I]);
      }
    }
  }
}

//===----------------------------------------------------------------------===//
// Fixtures.
//===----------------------------------------------------------------------===//

// A temp defined at the top of the body and read below, a temp read at the
// top and written at the bottom (a phi), a store and a load of one address
// in one iteration, a 2-level nest and an address-of reference.
const char *FixtureIR = R"(
define void @dominated(ptr noalias %a, ptr noalias %b) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %t = load i32, ptr %p
  %u = add i32 %t, 1
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  store i32 %u, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}

define void @carried(ptr noalias %a, ptr noalias %b) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i32 [ 0, %entry ], [ %v, %loop ]
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  store i32 %s, ptr %q
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}

define void @shift(ptr noalias %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %i1 = add nuw nsw i64 %i, 1
  %p = getelementptr inbounds i32, ptr %a, i64 %i1
  %v = load i32, ptr %p
  %q = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 %v, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}

define void @nest(ptr noalias %a, ptr noalias %b) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pb
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %j1 = add nuw nsw i64 %j, 1
  %pr = getelementptr inbounds [101 x i32], ptr %a, i64 %i, i64 %j1
  %v = load i32, ptr %pr
  %w = add i32 %v, %x
  %pw = getelementptr inbounds [101 x i32], ptr %a, i64 %i, i64 %j
  store i32 %w, ptr %pw
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}

define void @branches(ptr noalias %a, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %k = trunc i64 %i to i32
  %cmp = icmp slt i32 %k, %n
  br i1 %cmp, label %then, label %else
then:
  store i32 1, ptr %p
  br label %latch
else:
  %v = load i32, ptr %p
  %v1 = add i32 %v, 2
  store i32 %v1, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
)";

class DDFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() { M = new DDModule(FixtureIR); }
  static void TearDownTestSuite() {
    delete M;
    M = nullptr;
  }
  static DDModule *M;
};
DDModule *DDFixture::M = nullptr;

/// The edges of a graph view out of the references of a subtree.
std::vector<const DDEdge *> edgesOf(const DDGraph &G, HLNode *Root) {
  DDRefGatherer::SymbaseGroups Groups;
  DDRefGatherer::gatherDDRefs(Root, false, Groups);
  std::vector<const DDEdge *> Out;
  for (auto &[SB, Refs] : Groups)
    for (DDRef *Ref : Refs)
      for (const DDEdge *E : G.outgoing(Ref))
        Out.push_back(E);
  return Out;
}

TEST_F(DDFixture, TempEdgesFollowDominanceAndKills) {
  ASSERT_TRUE(M->ok());
  // t = a[i]; u = t + 1: one forward FLOW edge with all EQ, marked as a
  // dominated read, and no loop-carried edge.
  HLRegion *R = M->region("dominated");
  ASSERT_NE(R, nullptr);
  HLInst *Load = instNamed(R, "t");
  ASSERT_NE(Load, nullptr);
  DDGraph G = M->dda("dominated").getGraph(R);
  std::vector<const DDEdge *> TempEdges;
  for (const DDEdge *E : G.outgoing(Load->getLvalDDRef()))
    TempEdges.push_back(E);
  ASSERT_EQ(TempEdges.size(), 1u);
  EXPECT_TRUE(TempEdges[0]->isFlow());
  EXPECT_TRUE(TempEdges[0]->isDominatedTempRead());
  EXPECT_EQ(text(TempEdges[0]->getDV()), "(=) ");
  EXPECT_EQ(G.getNumIncomingEdges(Load->getLvalDDRef()), 0u);

  // b[i] = s at the top, s = a[i] at the bottom: ANTI (=) from the read to
  // the write, FLOW (<) back from the write to the read.
  HLRegion *C = M->region("carried");
  ASSERT_NE(C, nullptr);
  HLInst *Top = instNamed(C, "q");
  ASSERT_NE(Top, nullptr);
  const RegDDRef *Read = Top->getRvalDDRef();
  DDGraph CG = M->dda("carried").getGraph(C);
  bool SawAnti = false, SawFlow = false;
  for (const DDEdge *E : edgesOf(CG, C)) {
    if (E->getSrc() == Read && E->isAnti() && text(E->getDV()) == "(=) ")
      SawAnti = true;
    if (E->getSink() == Read && E->isFlow() && text(E->getDV()) == "(<) ")
      SawFlow = true;
  }
  // After deconstruction the phi's temp may be copied; the write of the
  // loaded value reaches the store's read around the back edge.
  if (!SawAnti || !SawFlow) {
    std::string Dump;
    raw_string_ostream OS(Dump);
    for (const DDEdge *E : edgesOf(CG, C))
      E->print(OS);
    ADD_FAILURE() << Dump;
  }
}

TEST_F(DDFixture, KillingWriteBetweenRemovesTheEdge) {
  ASSERT_TRUE(M->ok());
  // t = a[i]; t = a[i]; u = t + 1 in the body: the second write dominates
  // the read, so only it has a FLOW edge to the read.
  auto Fresh = M->freshDDA("dominated");
  HLRegion *R = M->region("dominated");
  HLInst *Load = instNamed(R, "t");
  HLNodeUtils &HNU = R->getHLNodeUtils();
  HLInst *Second = HNU.createLoad(Load->getRvalDDRef()->clone(), "t2", Load->getLvalDDRef()->clone());
  HNU.insertAfter(Load, Second);
  DDGraph G = Fresh->getGraph(R);
  unsigned FirstFlows = 0, SecondFlows = 0;
  for (const DDEdge *E : G.outgoing(Load->getLvalDDRef()))
    FirstFlows += E->isFlow();
  for (const DDEdge *E : G.outgoing(Second->getLvalDDRef()))
    SecondFlows += E->isFlow();
  EXPECT_EQ(FirstFlows, 0u);
  EXPECT_EQ(SecondFlows, 1u);
  // An OUTPUT edge joins the two writes.
  bool Output = false;
  for (const DDEdge *E : G.outgoing(Load->getLvalDDRef()))
    Output |= E->isOutput() && E->getSink() == Second->getLvalDDRef();
  EXPECT_TRUE(Output);
  HNU.remove(Second);
  M->dda("dominated").markLoopBodyModified(Second->getParentLoop() ? Second->getParentLoop()
                                                                    : loopsOf(R).front());
}

TEST_F(DDFixture, EdgeTextAndReportText) {
  ASSERT_TRUE(M->ok());
  HLRegion *R = M->region("shift");
  DDGraph G = M->dda("shift").getGraph(R);
  HLInst *Store = instNamed(R, "q");
  ASSERT_NE(Store, nullptr);
  // a[i] = a[i + 1]: the read of a[i + 1] at i precedes the write at
  // i + 1: ANTI (<) with distance 1.
  std::vector<std::string> Lines;
  for (const DDEdge *E : edgesOf(G, R))
    Lines.push_back(text(*E));
  bool Found = false;
  for (const DDEdge *E : edgesOf(G, R))
    if (E->isAnti() && E->getSink() == Store->getLvalDDRef()) {
      Found = true;
      std::string Want = std::to_string(E->getSrc()->getHLDDNode()->getNumber()) + ":" +
                         std::to_string(Store->getNumber()) + " ";
      EXPECT_EQ(text(*E).rfind(Want, 0), 0u) << text(*E);
      EXPECT_NE(text(*E).find(" --> "), std::string::npos);
      EXPECT_NE(text(*E).find(" ANTI (<) (1)  \n"), std::string::npos) << text(*E);
      EXPECT_EQ(StringRef(E->getOptReportStr()).take_front(21), "assumed ANTI dependen");
    }
  EXPECT_TRUE(Found);

  std::string S;
  raw_string_ostream OS(S);
  OS << DDEdge::FLOW << DDEdge::ANTI << DDEdge::OUTPUT << DDEdge::INPUT
     << static_cast<DDEdge::DepType>(4);
  EXPECT_EQ(S, "FLOWANTIOUTPUTINPUT");
}

TEST_F(DDFixture, ReportTextNamesBothEndsOnlyWhenNamed) {
  ASSERT_TRUE(M->ok());
  HLRegion *R = M->region("shift");
  HLInst *Store = instNamed(R, "q");
  HLInst *Load = instNamed(R, "v");
  DirectionVector DV{LT};
  DistanceVector Dist{1};
  DDEdge Named(Load->getRvalDDRef(), Store->getLvalDDRef(), DV, Dist, false, false);
  std::string SrcName = Load->getRvalDDRef()->getNameAndDbgLocForOptRpt();
  std::string SinkName = Store->getLvalDDRef()->getNameAndDbgLocForOptRpt();
  if (!SrcName.empty() && !SinkName.empty()) {
    EXPECT_EQ(Named.getOptReportStr(),
              "assumed ANTI dependence between " + SrcName + "and " + SinkName);
  }
  // A constant operand has no name: no " between " part.
  RegDDRef *Constant = Store->getRvalDDRef();
  DDEdge Unnamed(Store->getLvalDDRef(), Constant, DV, Dist, false, false);
  if (Constant->getNameAndDbgLocForOptRpt().empty()) {
    EXPECT_EQ(Unnamed.getOptReportStr(), "assumed FLOW dependence");
  }
}

TEST_F(DDFixture, ForwardOrderInOneNodeAndAcrossBranches) {
  ASSERT_TRUE(M->ok());
  HLRegion *R = M->region("shift");
  HLInst *Store = instNamed(R, "q");
  HLInst *Load = instNamed(R, "v");
  DirectionVector DV{LT};
  DistanceVector Dist{1};
  // One node: its operands are read before its lval is written.
  RegDDRef *Lval = Load->getLvalDDRef(), *Rval = Load->getRvalDDRef();
  EXPECT_TRUE(DDEdge(Rval, Lval, DV, Dist, false, false).isForwardDep(false));
  EXPECT_FALSE(DDEdge(Lval, Rval, DV, Dist, false, false).isForwardDep(false));
  EXPECT_TRUE(DDEdge(Load->getRvalDDRef(), Store->getLvalDDRef(), DV, Dist, false, false)
                  .isForwardDep(true));
  EXPECT_FALSE(DDEdge(Store->getLvalDDRef(), Load->getRvalDDRef(), DV, Dist, false, false)
                   .isForwardDep(true));
  // A self edge never prevents vectorisation; a backward LT edge does.
  EXPECT_FALSE(DDEdge(Lval, Lval, DV, Dist, false, false).preventsVectorization(1));
  EXPECT_TRUE(DDEdge(Store->getLvalDDRef(), Load->getRvalDDRef(), DV, Dist, false, false)
                  .preventsVectorization(1));
  EXPECT_FALSE(DDEdge(Store->getLvalDDRef(), Load->getRvalDDRef(), DirectionVector{EQ}, Dist,
                      false, false)
                   .preventsVectorization(1));

  // Then and else branches: never forward with branches considered; by
  // numbers without.
  HLRegion *B = M->region("branches");
  ASSERT_NE(B, nullptr);
  std::vector<HLInst *> Stores;
  for (HLInst *I : instsOf(B))
    if (isa<StoreInst>(I->getLLVMInstruction()))
      Stores.push_back(I);
  ASSERT_EQ(Stores.size(), 2u);
  ASSERT_TRUE(isa<HLIf>(Stores[0]->getParent()));
  DDEdge ThenToElse(Stores[0]->getLvalDDRef(), Stores[1]->getLvalDDRef(), DV, Dist, false, false);
  DDEdge ElseToThen(Stores[1]->getLvalDDRef(), Stores[0]->getLvalDDRef(), DV, Dist, false, false);
  EXPECT_FALSE(ThenToElse.isForwardDep(true));
  EXPECT_FALSE(ElseToThen.isForwardDep(true));
  EXPECT_TRUE(ThenToElse.isForwardDep(false));
  EXPECT_FALSE(ElseToThen.isForwardDep(false));
}

TEST_F(DDFixture, LoopViewsShowOnlyTheirLevelAndBody) {
  ASSERT_TRUE(M->ok());
  HLRegion *R = M->region("nest");
  ASSERT_NE(R, nullptr);
  std::vector<HLLoop *> Loops = loopsOf(R);
  ASSERT_EQ(Loops.size(), 2u);
  HLLoop *Outer = Loops[0], *Inner = Loops[1];
  HIRDDAnalysis &DDA = M->dda("nest");
  DDGraph RG = DDA.getGraph(R), OG = DDA.getGraph(Outer), IG = DDA.getGraph(Inner);
  HLInst *Store = instNamed(R, "pw");
  ASSERT_NE(Store, nullptr);
  unsigned AtLevel1 = 0, AtLevel2 = 0, Shown = 0;
  for (const DDEdge *E : RG.incoming(Store->getLvalDDRef())) {
    ++Shown;
    AtLevel1 += E->getDV()[0] != NONE;
    AtLevel2 += E->getDV().size() >= 2 && E->getDV()[1] != NONE;
  }
  ASSERT_GT(Shown, 0u);
  // a[i][j] = a[i][j + 1]: (= <) at level 2 only; the outer loop's view
  // hides nothing whose level-1 entry is set, the inner loop's view shows
  // what is possible at level 2.
  EXPECT_EQ(OG.getNumIncomingEdges(Store->getLvalDDRef()), AtLevel1);
  EXPECT_EQ(IG.getNumIncomingEdges(Store->getLvalDDRef()), AtLevel2);

  // The load of b[i] sits in the outer body: the inner view shows no edge
  // of its temp whose other end is outside the inner body.
  HLInst *X = instNamed(R, "x");
  ASSERT_NE(X, nullptr);
  EXPECT_EQ(IG.getNumIncomingEdges(X->getLvalDDRef()), 0u);
  EXPECT_GE(RG.getNumOutgoingEdges(X->getLvalDDRef()), 1u);
  for (const DDEdge *E : IG.outgoing(X->getLvalDDRef()))
    EXPECT_EQ(E->getSink()->getHLDDNode()->getParentLoop(), Inner);

  // Totals count the blob uses: w = v + x reads x through a blob.
  HLInst *W = Store;
  unsigned BlobEdges = 0;
  for (unsigned Op = 1; Op < W->getNumOperands(); ++Op) {
    RegDDRef *Ref = W->getDDRef(Op);
    for (auto It = Ref->blob_begin(); It != Ref->blob_end(); ++It)
      BlobEdges += RG.getNumIncomingEdges(*It);
    unsigned Own = 0;
    for (const DDEdge *E : RG.incoming(Ref))
      Own += E->isFlow();
    unsigned BlobsOnly = 0;
    for (auto It = Ref->blob_begin(); It != Ref->blob_end(); ++It)
      BlobsOnly += RG.getNumIncomingEdges(*It);
    EXPECT_EQ(RG.getTotalNumIncomingFlowEdges(Ref), Own + BlobsOnly);
    for (auto It = Ref->blob_begin(); It != Ref->blob_end(); ++It) {
      unsigned Flow = 0;
      for (const DDEdge *E : RG.incoming(*It))
        Flow += E->isFlow();
      EXPECT_EQ(RG.getTotalNumIncomingFlowEdges(*It), Flow);
    }
  }
  (void)BlobEdges;
}

TEST_F(DDFixture, ReadOnlyArraysAndAddressOfGiveNoMemoryEdges) {
  ASSERT_TRUE(M->ok());
  // a[i] read twice in one fixture would show read-read edges if they were
  // stored: no edge joins two reads anywhere.
  for (const char *Name : {"dominated", "carried", "shift", "nest", "branches"}) {
    HLRegion *R = M->region(Name);
    ASSERT_NE(R, nullptr) << Name;
    for (const DDEdge *E : edgesOf(M->dda(Name).getGraph(R), R))
      EXPECT_NE(E->getEdgeType(), DDEdge::INPUT) << Name << ": " << text(*E);
  }
}

TEST_F(DDFixture, CachingTestsOnlyNewPairs) {
  ASSERT_TRUE(M->ok());
  auto DDA = M->freshDDA("nest");
  HLRegion *R = M->region("nest");
  std::vector<HLLoop *> Loops = loopsOf(R);
  DDA->getGraph(Loops[1]);
  const uint64_t Inner = DDA->getNumTestedPairs();
  EXPECT_GT(Inner, 0u);
  // Asking again tests nothing.
  DDA->getGraph(Loops[1]);
  EXPECT_EQ(DDA->getNumTestedPairs(), Inner);
  DDA->getGraph(Loops[0]);
  const uint64_t Outer = DDA->getNumTestedPairs() - Inner;
  DDA->getGraph(R);
  const uint64_t Region = DDA->getNumTestedPairs() - Inner - Outer;

  auto Whole = M->freshDDA("nest");
  Whole->getGraph(R);
  EXPECT_EQ(Inner + Outer + Region, Whole->getNumTestedPairs());
  EXPECT_LT(Outer, Whole->getNumTestedPairs());

  // A body mark of the inner loop invalidates the outer loop and the
  // region; the next request rebuilds.
  DDA->markLoopBodyModified(Loops[1]);
  EXPECT_EQ(DDA->getState(Loops[0]), HIRDDAnalysis::GraphState::Invalid);
  EXPECT_EQ(DDA->getState(R), HIRDDAnalysis::GraphState::Invalid);
  DDA->getGraph(Loops[0]);
  EXPECT_EQ(DDA->getState(Loops[0]), HIRDDAnalysis::GraphState::Valid);
  EXPECT_EQ(DDA->getState(Loops[1]), HIRDDAnalysis::GraphState::Valid);
  EXPECT_EQ(DDA->getState(R), HIRDDAnalysis::GraphState::NoData);

  // A bounds mark also marks the loops inside.
  DDA->getGraph(R);
  DDA->markLoopBoundsModified(Loops[0]);
  EXPECT_EQ(DDA->getState(Loops[1]), HIRDDAnalysis::GraphState::Invalid);
  DDA->markNonLoopRegionModified(R);
  DDA->resetInvalidGraphs(R);
  EXPECT_EQ(DDA->getState(R), HIRDDAnalysis::GraphState::NoData);
  EXPECT_EQ(DDA->getState(Loops[1]), HIRDDAnalysis::GraphState::NoData);

  // The force option rebuilds at every request.
  {
    ScopedOption<bool> Force("force-hir-dd-analysis", true);
    DDA->getGraph(R);
    const uint64_t Before = DDA->getNumTestedPairs();
    DDA->getGraph(R);
    EXPECT_EQ(DDA->getNumTestedPairs() - Before, Whole->getNumTestedPairs());
  }
}

TEST_F(DDFixture, RefinementAndAliasQueries) {
  ASSERT_TRUE(M->ok());
  HLRegion *R = M->region("shift");
  HIRDDAnalysis &DDA = M->dda("shift");
  HLInst *Store = instNamed(R, "q");
  HLInst *Load = instNamed(R, "v");
  RegDDRef *W = Store->getLvalDDRef(), *Rd = Load->getRvalDDRef();
  DistanceVector Dist{0};

  // A backward edge whose one level is EQ: independent without a test.
  RefinedDependence Shortcut =
      DDA.refineDV(&*std::make_unique<DDEdge>(W, Rd, DirectionVector{EQ}, Dist, false, false), 1,
                   1, false);
  EXPECT_TRUE(Shortcut.Independent);
  EXPECT_FALSE(Shortcut.Refined);
  EXPECT_TRUE(Shortcut.DV.empty());

  // Forward edge read -> write: re-tested; the answer is (<).
  DDEdge Anti(Rd, W, DirectionVector{LT}, DistanceVector{1}, false, false);
  RefinedDependence Forward = DDA.refineDV(&Anti, 1, 1, false);
  EXPECT_TRUE(Forward.Refined);
  EXPECT_FALSE(Forward.Independent);
  ASSERT_EQ(Forward.DV.size(), 1u);
  EXPECT_EQ(Forward.DV[0], LT);
  EXPECT_EQ(Forward.Dist[0], 1);

  // The backward form (write -> read, EQ) with ForFusion: no shortcut,
  // tested from the sink to the source.
  DDEdge BackEQ(W, Rd, DirectionVector{EQ}, Dist, false, false);
  RefinedDependence Fusion = DDA.refineDV(&BackEQ, 1, 1, true);
  EXPECT_TRUE(Fusion.Refined || Fusion.Independent);
  EXPECT_TRUE(Fusion.Refined) << "the read a[i + 1] precedes the write a[i + 1]";
  if (Fusion.Refined) {
    EXPECT_NE(Fusion.DV[0], NONE) << int(Fusion.DV[0]);
  }

  // A temp sink: nothing re-tested.
  HLInst *Def = instNamed(R, "v");
  DDEdge ToTemp(Rd, Def->getLvalDDRef(), DirectionVector{EQ}, Dist, false, false);
  RefinedDependence None = DDA.refineDV(&ToTemp, 1, 1, false);
  EXPECT_FALSE(None.Refined);
  EXPECT_FALSE(None.Independent);

  // Alias queries: level 0 is level 1.
  EXPECT_EQ(DDA.doRefsAlias(W, Rd, 0), DDA.doRefsAlias(W, Rd, 1));
  EXPECT_TRUE(DDA.doRefsAlias(W, Rd, 1));
  EXPECT_TRUE(DDA.areRefsMustAliasOrPartialAlias(W, W));
  HLRegion *D = M->region("dominated");
  HLInst *A = instNamed(D, "t"), *B = instNamed(D, "q");
  EXPECT_FALSE(M->dda("dominated").doRefsAlias(A->getRvalDDRef(), B->getLvalDDRef(), 0));
  EXPECT_FALSE(
      M->dda("dominated").areRefsMustAliasOrPartialAlias(A->getRvalDDRef(), B->getLvalDDRef()));
}

//===----------------------------------------------------------------------===//
// Permutation legality.
//===----------------------------------------------------------------------===//

TEST(DDPermutation, ShiftLegalityTable) {
  struct Row {
    unsigned Dst, Src, Outmost;
    std::vector<DirectionVector> DVs;
    bool Legal;
  } Rows[] = {
      {1, 1, 1, {}, true},
      {2, 2, 1, {DirectionVector{LT, GT}}, true},
      {2, 1, 1, {DirectionVector{LT, GT}}, false},
      {2, 1, 1, {DirectionVector{LT, EQ}}, true},
      {2, 1, 1, {DirectionVector{EQ, LT}}, true},
      {1, 2, 1, {DirectionVector{LT, GT}}, false},
      {1, 2, 1, {DirectionVector{EQ, GT}}, true},
      {3, 2, 1, {DirectionVector{LT, LT, GT}}, true},  // carried outside
      {3, 2, 1, {DirectionVector{EQ, LT, GT}}, false},
      {3, 1, 1, {DirectionVector{LT, LE, GT}}, true},  // LE ends the walk
      {3, 1, 1, {DirectionVector{LT, EQ, GE}}, false},
      {2, 1, 1, {}, true},
      {2, 1, 1, {DirectionVector{LT, EQ}, DirectionVector{LE, GT}}, false},
  };
  for (const Row &R : Rows) {
    std::string V;
    for (const DirectionVector &D : R.DVs)
      V += text(D);
    EXPECT_EQ(DDUtils::isLegalForPermutation(R.Dst, R.Src, R.Outmost, R.DVs), R.Legal)
        << R.Src << " to " << R.Dst << " with " << V;
  }
}

/// Marks chosen instructions and references as safe reductions.
class MarkedReductions final : public SafeReductionInfoStandIn {
public:
  bool isSafeReduction(const HLInst *I) const override { return Insts.count(I); }
  bool isReductionRef(const RegDDRef *R) const override { return Refs.count(R); }
  std::set<const HLInst *> Insts;
  std::set<const RegDDRef *> Refs;
};

TEST(DDPermutation, CollectedVectorsMatchTheTrace) {
  // Two-level nests: interchange is legal exactly when no pair of accesses
  // of one address runs at distance (+, -); the vectors the collector keeps
  // must say illegal whenever the trace has one.
  std::mt19937 R(3087);
  constexpr unsigned Count = 50;
  std::vector<Nest> Nests;
  std::string IR;
  for (unsigned I = 0; I < Count; ++I) {
    Nest N;
    auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(R); };
    N.Trips = {Pick(2, 6), Pick(2, 6)};
    for (int K = 0; K < 2; ++K) {
      Access A;
      A.Store = K == 0 || Pick(0, 1);
      A.Depth = 2;
      A.Coeffs = {Pick(-2, 2) * 8, Pick(-1, 1)};
      A.Const = 40 + Pick(-9, 9);
      N.Accesses.push_back(A);
    }
    Nests.push_back(N);
    IR += nestIR(N, (Twine("n") + Twine(I)).str());
  }
  DDModule M(IR);
  ASSERT_TRUE(M.ok());
  SafeReductionInfoStandIn NoReductions;
  unsigned Illegal = 0;
  for (unsigned I = 0; I < Count; ++I) {
    std::string Name = (Twine("n") + Twine(I)).str();
    HLRegion *Reg = M.region(Name);
    if (!Reg)
      continue;
    std::vector<HLLoop *> Loops = loopsOf(Reg);
    if (Loops.size() != 2)
      continue;
    bool Crossing = false;
    for (auto &[Addr, Events] : traceOf(Nests[I]))
      for (size_t X = 0; X < Events.size(); ++X)
        for (size_t Y = X + 1; Y < Events.size(); ++Y)
          if ((Nests[I].Accesses[Events[X].Access].Store ||
               Nests[I].Accesses[Events[Y].Access].Store) &&
              Events[Y].Iter[0] > Events[X].Iter[0] && Events[Y].Iter[1] < Events[X].Iter[1])
            Crossing = true;
    for (bool Refine : {false, true}) {
      SmallVector<DirectionVector, 8> DVs;
      DDUtils::computeDVsForPermuteWithSBs(DVs, Loops[0], 2, M.dda(Name), NoReductions, Refine,
                                           nullptr);
      const bool Legal = DDUtils::isLegalForPermutation(2, 1, 1, DVs);
      if (Crossing) {
        EXPECT_FALSE(Legal) << describe(Nests[I]) << (Refine ? " refined" : "");
      }
    }
    Illegal += Crossing;
  }
  EXPECT_GT(Illegal, 0u);
}

const char *PermuteIR = R"(
define void @rows(ptr noalias %a, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %j1 = add nuw nsw i64 %j, 1
  %pr = getelementptr inbounds i32, ptr %a, i64 %j1
  %v = load i32, ptr %pr
  %pw = getelementptr inbounds i32, ptr %a, i64 %j
  store i32 %v, ptr %pw
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}

define i32 @sum(ptr noalias %a) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %s = phi i32 [ 0, %entry ], [ %s.in, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %t = phi i32 [ %s, %outer ], [ %t.next, %inner ]
  %p = getelementptr inbounds [100 x i32], ptr %a, i64 %j, i64 %i
  %v = load i32, ptr %p
  %t.next = add i32 %t, %v
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %s.in = phi i32 [ %t.next, %inner ]
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  %r = phi i32 [ %s.in, %outer.latch ]
  ret i32 %r
}
)";

TEST(DDPermutation, StarOuterLevelsAreNormalisedAndTempsFiltered) {
  DDModule M(PermuteIR);
  ASSERT_TRUE(M.ok());
  // a[j] = a[j + 1] in every i: any outer distance with (<) inside; the
  // collector records (< >) (or keeps a vector with a later GT bit).
  HLRegion *R = M.region("rows");
  ASSERT_NE(R, nullptr);
  std::vector<HLLoop *> Loops = loopsOf(R);
  ASSERT_EQ(Loops.size(), 2u);
  SafeReductionInfoStandIn NoReductions;
  SmallVector<std::pair<DirectionVector, unsigned>, 8> Pairs;
  SmallVector<const DDEdge *, 8> Edges;
  DDUtils::computeDVsForPermuteWithSBs(Pairs, Loops[0], 2, M.dda("rows"), NoReductions, false,
                                       nullptr, &Edges);
  ASSERT_FALSE(Pairs.empty());
  EXPECT_EQ(Edges.size(), Pairs.size());
  // Every kept vector has a GT bit after its first LT bit.
  SmallVector<DirectionVector, 8> DVs;
  for (auto &[V, Blob] : Pairs) {
    DVs.push_back(V);
    EXPECT_TRUE((V[0] & LT) && (V[1] & GT)) << text(V);
  }
  EXPECT_FALSE(DDUtils::isLegalForPermutation(2, 1, 1, DVs));
  // Re-tested, the read of a[j + 1] before the write of a[j] is (* <):
  // recorded as (< >).
  SmallVector<DirectionVector, 8> Refined;
  DDUtils::computeDVsForPermuteWithSBs(Refined, Loops[0], 2, M.dda("rows"), NoReductions, true,
                                       nullptr);
  bool SawNormalised = false;
  for (const DirectionVector &V : Refined)
    SawNormalised |= text(V) == "(< >) ";
  EXPECT_TRUE(SawNormalised);
  EXPECT_FALSE(DDUtils::isLegalForPermutation(2, 1, 1, Refined));
  // Self pairs of one memory reference carry its base blob.
  for (size_t K = 0; K < Pairs.size(); ++K)
    if (Edges[K]->getSrc() == Edges[K]->getSink()) {
      EXPECT_NE(Pairs[K].second, 0u);
    }

  // The sum over the inner loop: its temps constrain; with an empty SBs
  // set, or marked as safe reductions, only memory is left (a read-only
  // array: nothing).
  HLRegion *S = M.region("sum");
  ASSERT_NE(S, nullptr);
  std::vector<HLLoop *> SumLoops = loopsOf(S);
  ASSERT_EQ(SumLoops.size(), 2u);
  SmallVector<DirectionVector, 8> All, Filtered, Reduced;
  DDUtils::computeDVsForPermuteWithSBs(All, SumLoops[0], 2, M.dda("sum"), NoReductions, false,
                                       nullptr);
  SmallSet<unsigned, 16> NoTemps;
  DDUtils::computeDVsForPermuteWithSBs(Filtered, SumLoops[0], 2, M.dda("sum"), NoReductions,
                                       false, &NoTemps);
  EXPECT_TRUE(Filtered.empty());
  MarkedReductions Marks;
  for (HLInst *I : instsOf(SumLoops[1])) {
    Marks.Insts.insert(I);
    for (RegDDRef *Ref : I->ddrefs())
      if (Ref && !Ref->isMemRef())
        Marks.Refs.insert(Ref);
  }
  DDUtils::computeDVsForPermuteWithSBs(Reduced, SumLoops[0], 2, M.dda("sum"), Marks, false,
                                       nullptr);
  EXPECT_LE(Reduced.size(), All.size());
}

//===----------------------------------------------------------------------===//
// Utilities and perfect nests.
//===----------------------------------------------------------------------===//

const char *UtilsIR = R"(
define void @fpind(ptr noalias %a, float %s, ptr noalias %st) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %x = phi float [ 0.0, %entry ], [ %x.next, %loop ]
  %y = phi float [ 0.0, %entry ], [ %y.next, %loop ]
  %z = phi float [ 0.0, %entry ], [ %z.next, %loop ]
  %ps = getelementptr inbounds float, ptr %st, i64 %i
  %ls = load float, ptr %ps
  %x.next = fadd reassoc float %x, %s
  %y.next = fadd float %y, %s
  %z.next = fadd reassoc float %z, %ls
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %w = fadd float %x, %y
  %w2 = fadd float %w, %z
  store float %w2, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}

define void @fpind2(ptr noalias %a, float %s) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %v = phi float [ 1.0, %entry ], [ %v.back, %latch ]
  %v.next = fadd reassoc float %v, %s
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %l = load float, ptr %p
  %cmp = fcmp ogt float %l, 0.0
  br i1 %cmp, label %reset, label %latch
reset:
  br label %latch
latch:
  %v.back = phi float [ %v.next, %loop ], [ 0.0, %reset ]
  store float %v.back, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}

define void @reduction(ptr noalias %a, ptr noalias %b) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %t = phi i32 [ 0, %outer ], [ %t.next, %inner ]
  %p = getelementptr inbounds [100 x i32], ptr %a, i64 %i, i64 %j
  %v = load i32, ptr %p
  %t.next = add i32 %t, %v
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %t.out = phi i32 [ %t.next, %inner ]
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  store i32 %t.out, ptr %pb
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}

define void @writtenload(ptr noalias %a, ptr noalias %b) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pb
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr inbounds [100 x i32], ptr %a, i64 %i, i64 %j
  store i32 %x, ptr %p
  store i32 %x, ptr %b
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}

define void @twoinner(ptr noalias %a) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %in1
in1:
  %j = phi i64 [ 0, %outer ], [ %j.next, %in1 ]
  %p = getelementptr inbounds [100 x i32], ptr %a, i64 %i, i64 %j
  store i32 1, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %mid, label %in1
mid:
  br label %in2
in2:
  %k = phi i64 [ 0, %mid ], [ %k.next, %in2 ]
  %q = getelementptr inbounds [100 x i32], ptr %a, i64 %i, i64 %k
  store i32 2, ptr %q
  %k.next = add nuw nsw i64 %k, 1
  %kc = icmp eq i64 %k.next, 100
  br i1 %kc, label %outer.latch, label %in2
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}

define void @arith(ptr noalias %a, ptr noalias %b) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %pb = getelementptr inbounds float, ptr %b, i64 %i
  %x = load float, ptr %pb
  %x2 = fmul float %x, %x
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr inbounds [100 x float], ptr %a, i64 %i, i64 %j
  store float %x2, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}
declare void @opaque()

define void @ifbefore(ptr noalias %a, ptr noalias %b, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %cmp = icmp slt i64 %i, %n
  br i1 %cmp, label %then, label %inner.pre
then:
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  store i32 0, ptr %pb
  br label %inner.pre
inner.pre:
  br label %inner
inner:
  %j = phi i64 [ 0, %inner.pre ], [ %j.next, %inner ]
  %p = getelementptr inbounds [100 x i32], ptr %a, i64 %i, i64 %j
  store i32 1, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}

define void @callbefore(ptr noalias %a) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  call void @opaque()
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr inbounds [100 x i32], ptr %a, i64 %i, i64 %j
  store i32 1, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}

define void @innervalue(ptr noalias %a, ptr noalias %b) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr inbounds [100 x i32], ptr %a, i64 %i, i64 %j
  %v = load i32, ptr %p
  %w = mul i32 %v, %v
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %w.out = phi i32 [ %w, %inner ]
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  store i32 %w.out, ptr %pb
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}

define i32 @zttlive(ptr noalias %a, ptr noalias %b, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pb
  %guard = icmp sgt i64 %n, 0
  br i1 %guard, label %inner, label %outer.latch
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr inbounds [100 x i32], ptr %a, i64 %i, i64 %j
  store i32 %x, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, %n
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  %x.out = phi i32 [ %x, %outer.latch ]
  ret i32 %x.out
}

define void @order(ptr noalias %a, ptr noalias %b, ptr noalias %c) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pb
  %pc = getelementptr inbounds i32, ptr %c, i64 %i
  %y = load i32, ptr %pc
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr inbounds [100 x i32], ptr %a, i64 %i, i64 %j
  %s = add i32 %x, %y
  store i32 %s, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 100
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 100
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}

define void @baseload(ptr noalias %tab, ptr noalias %out) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pt = getelementptr inbounds ptr, ptr %tab, i64 %i
  %base = load ptr, ptr %pt
  %v = load i32, ptr %base
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %v, ptr %po
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
)";

TEST(DDUtilsQueries, FloatingPointInductions) {
  DDModule M(UtilsIR);
  ASSERT_TRUE(M.ok());
  HLRegion *R = M.region("fpind");
  ASSERT_NE(R, nullptr);
  HLLoop *L = loopsOf(R).front();
  SmallVector<FPInductionInfo, 4> Out;
  DDUtils::populateFPInductions(L, M.dda("fpind").getGraph(L), Out);
  // x = x + s qualifies; y has no reassociation flag, z's step is loaded.
  ASSERT_EQ(Out.size(), 1u) << "found " << Out.size();
  EXPECT_EQ(Out[0].Inst->getLLVMInstruction()->getName(), "x.next");
  EXPECT_EQ(Out[0].Step, Out[0].Inst->getDDRef(2));

  // v = v + s, and v = 0 under an if of the body: the second write of the
  // temp makes the first no induction.
  HLRegion *R2 = M.region("fpind2");
  ASSERT_NE(R2, nullptr);
  HLLoop *L2 = loopsOf(R2).front();
  const HLInst *Add = nullptr;
  for (const HLNode &N : make_range(L2->child_begin(), L2->child_end()))
    if (auto *H = dyn_cast<HLInst>(&N); H && H->getLLVMInstruction()->getName() == "v.next")
      Add = H;
  ASSERT_TRUE(Add);
  ASSERT_TRUE(DDRefUtils::areEqual(Add->getLvalDDRef(), Add->getDDRef(1), false))
      << "the add reads the temp it writes";
  Out.clear();
  DDUtils::populateFPInductions(L2, M.dda("fpind2").getGraph(L2), Out);
  EXPECT_TRUE(Out.empty());
}

TEST(DDUtilsQueries, UsesEdgesAndCounters) {
  DDModule M(UtilsIR);
  ASSERT_TRUE(M.ok());
  HLRegion *R = M.region("writtenload");
  ASSERT_NE(R, nullptr);
  std::vector<HLLoop *> Loops = loopsOf(R);
  ASSERT_EQ(Loops.size(), 2u);
  DDGraph G = M.dda("writtenload").getGraph(Loops[0]);
  HLInst *X = instNamed(R, "x");
  ASSERT_NE(X, nullptr);
  // x is read twice in the inner loop.
  EXPECT_FALSE(DDUtils::maxUsesInLoop(X->getLvalDDRef(), Loops[1], G, 0));
  EXPECT_FALSE(DDUtils::maxUsesInLoop(X->getLvalDDRef(), Loops[1], G, 1));
  EXPECT_TRUE(DDUtils::maxUsesInLoop(X->getLvalDDRef(), Loops[1], G, 2));
  // b[i] is read in the outer body and b[0] written in the inner loop.
  RegDDRef *Loaded = X->getRvalDDRef();
  EXPECT_TRUE(DDUtils::anyEdgeToLoop(G, Loaded, Loops[1]));
  EXPECT_FALSE(DDUtils::anyEdgeToLoop(G, Loaded, Loops[0]));
  unsigned Lvals = 0, Rvals = 0;
  EXPECT_TRUE(DDUtils::countEdgeToLoop(G, Loaded, Loops[1], Lvals, Rvals));
  const unsigned L1 = Lvals, R1 = Rvals;
  EXPECT_GT(L1, 0u);
  EXPECT_EQ(R1, 0u);
  DDUtils::countEdgeToLoop(G, Loaded, Loops[1], Lvals, Rvals);
  EXPECT_EQ(Lvals, 2 * L1);
  EXPECT_EQ(Rvals, 2 * R1);

  // Nested loops do not count as "directly in" the outer loop.
  HLRegion *T = M.region("twoinner");
  ASSERT_NE(T, nullptr);
  std::vector<HLLoop *> TL = loopsOf(T);
  ASSERT_EQ(TL.size(), 3u);
  DDGraph TG = M.dda("twoinner").getGraph(TL[0]);
  HLInst *First = instsOf(TL[1]).front();
  EXPECT_TRUE(DDUtils::anyEdgeToLoop(TG, First->getLvalDDRef(), TL[2]));
  EXPECT_FALSE(DDUtils::anyEdgeToLoop(TG, First->getLvalDDRef(), TL[0]));

  // The base pointer of a[i][j] is a region live-in, defined by no load.
  HLInst *Store = instsOf(TL[1]).front();
  EXPECT_EQ(DDUtils::getSingleBasePtrLoadRef(TG, Store->getLvalDDRef()), nullptr);
}

TEST(DDUtilsQueries, LiveSetsAfterSinkingAStoreFromAfterTheLoop) {
  DDModule M(UtilsIR);
  ASSERT_TRUE(M.ok());
  HLRegion *R = M.region("reduction");
  ASSERT_NE(R, nullptr);
  std::vector<HLLoop *> Loops = loopsOf(R);
  ASSERT_EQ(Loops.size(), 2u);
  HLLoop *Outer = Loops[0], *Inner = Loops[1];
  HLInst *Store = instNamed(R, "pb");
  ASSERT_NE(Store, nullptr);
  RegDDRef *Stored = Store->getRvalDDRef();
  const unsigned S = Stored->getSymbase();
  // Sink the store by hand, then repair.
  const bool OuterIn = Outer->isLiveIn(S), OuterOut = Outer->isLiveOut(S);
  Inner->addLiveOutTemp(S);
  HLNodeUtils &HNU = Inner->getHLNodeUtils();
  HNU.moveAsLastChild(Inner, Store);
  DDUtils::updateLiveinsLiveoutsForSinkedInst(Inner, Store, false);
  EXPECT_EQ(Inner->isLiveIn(S), OuterIn || Inner->isLiveIn(S));
  if (!OuterOut) {
    EXPECT_FALSE(Inner->isLiveOut(S));
  }
  SmallSet<unsigned, 16> Symbases;
  SmallVector<HLInst *, 1> Moved{Store};
  DDUtils::gatherTempRegDDRefSymbases(Moved, Symbases);
  EXPECT_TRUE(Symbases.count(S));
}

/// The HIR text of a region.
std::string hirText(HIRFramework &HIR, HLRegion *R) {
  std::string S;
  raw_string_ostream OS(S);
  HIRPrinter P(HIR.getHIRCreation(), HIR.getHIRLoopFormation(), HIR.getHIRScalarSymbaseAssignment());
  P.printRegion(OS, R);
  return S;
}

TEST(DDPerfectNest, RefusalsLeaveTheNestAlone) {
  DDModule M(UtilsIR);
  ASSERT_TRUE(M.ok());
  for (const char *Name :
       {"writtenload", "twoinner", "arith", "ifbefore", "callbefore", "innervalue", "zttlive"}) {
    HLRegion *R = M.region(Name);
    ASSERT_NE(R, nullptr) << Name;
    std::vector<HLLoop *> Loops = loopsOf(R);
    const std::string Before = hirText(M.hir(Name), R);
    SmallSet<unsigned, 16> Sunk;
    EXPECT_FALSE(DDUtils::enablePerfectLoopNest(Loops[1], M.dda(Name).getGraph(Loops[0]), Sunk,
                                                true))
        << Name;
    EXPECT_EQ(hirText(M.hir(Name), R), Before) << Name;
    EXPECT_TRUE(Sunk.empty()) << Name;
  }
}

TEST(DDPerfectNest, SumReductionGoesThroughMemory) {
  DDModule M(UtilsIR);
  ASSERT_TRUE(M.ok());
  HLRegion *R = M.region("reduction");
  ASSERT_NE(R, nullptr);
  std::vector<HLLoop *> Loops = loopsOf(R);
  ASSERT_EQ(Loops.size(), 2u);
  HLLoop *Outer = Loops[0], *Inner = Loops[1];
  const std::string Before = hirText(M.hir("reduction"), R);
  SmallSet<unsigned, 16> Sunk;
  const bool Done =
      DDUtils::enablePerfectLoopNest(Inner, M.dda("reduction").getGraph(Outer), Sunk, true);
  ASSERT_TRUE(Done) << Before;
  // b[i] = 0 before the loop; t = b[i] at the top, b[i] = t at the bottom.
  const HLNode *OnlyChild = Outer->getFirstChild();
  ASSERT_NE(OnlyChild, nullptr);
  std::vector<HLInst *> Body;
  for (auto It = Inner->child_begin(); It != Inner->child_end(); ++It)
    if (auto *I = dyn_cast<HLInst>(&*It))
      Body.push_back(I);
  ASSERT_GE(Body.size(), 2u);
  HLInst *Top = Body.front(), *Bottom = Body.back();
  EXPECT_TRUE(isa<LoadInst>(Top->getLLVMInstruction())) << hirText(M.hir("reduction"), R);
  EXPECT_TRUE(isa<StoreInst>(Bottom->getLLVMInstruction())) << hirText(M.hir("reduction"), R);
  EXPECT_TRUE(Top->isSinked());
  EXPECT_TRUE(Bottom->isSinked());
  EXPECT_TRUE(Inner->hasPerfectNestSinking());
  EXPECT_TRUE(DDRefUtils::areEqual(Top->getRvalDDRef(), Bottom->getLvalDDRef()));
  EXPECT_EQ(Top->getLvalDDRef()->getSymbase(), Bottom->getRvalDDRef()->getSymbase());
  // Before the inner loop, only the store of the initial value.
  unsigned Before0 = 0;
  for (auto It = Outer->child_begin(); &*It != Inner; ++It) {
    auto *I = dyn_cast<HLInst>(&*It);
    ASSERT_NE(I, nullptr);
    EXPECT_TRUE(isa<StoreInst>(I->getLLVMInstruction()));
    EXPECT_TRUE(DDRefUtils::areEqual(I->getLvalDDRef(), Bottom->getLvalDDRef()));
    ++Before0;
  }
  EXPECT_EQ(Before0, 1u);
  EXPECT_EQ(Inner->getNextNode(), nullptr);
  EXPECT_TRUE(Sunk.count(Top->getLvalDDRef()->getSymbase()));
}

} // namespace

namespace {

TEST(DDPerfectNest, PreLoopLoadsKeepTheirOrder) {
  DDModule M(UtilsIR);
  ASSERT_TRUE(M.ok());
  HLRegion *R = M.region("order");
  ASSERT_NE(R, nullptr);
  std::vector<HLLoop *> Loops = loopsOf(R);
  ASSERT_EQ(Loops.size(), 2u);
  SmallSet<unsigned, 16> Sunk;
  ASSERT_TRUE(DDUtils::enablePerfectLoopNest(Loops[1], M.dda("order").getGraph(Loops[0]), Sunk,
                                             true))
      << hirText(M.hir("order"), R);
  std::vector<StringRef> Names;
  for (auto It = Loops[1]->child_begin(); It != Loops[1]->child_end(); ++It)
    if (auto *I = dyn_cast<HLInst>(&*It); I && I->isSinked())
      Names.push_back(I->getLLVMInstruction()->getName());
  ASSERT_EQ(Names.size(), 2u) << hirText(M.hir("order"), R);
  EXPECT_EQ(Names[0], "x");
  EXPECT_EQ(Names[1], "y");
  EXPECT_EQ(Loops[0]->getFirstChild(), Loops[1]);
}

TEST(DDUtilsQueries, SingleBasePointerLoad) {
  DDModule M(UtilsIR);
  ASSERT_TRUE(M.ok());
  HLRegion *R = M.region("baseload");
  ASSERT_NE(R, nullptr);
  HLLoop *L = loopsOf(R).front();
  HLInst *Use = instNamed(R, "v");
  HLInst *Def = instNamed(R, "base");
  ASSERT_NE(Use, nullptr);
  ASSERT_NE(Def, nullptr);
  RegDDRef *Loaded = DDUtils::getSingleBasePtrLoadRef(M.dda("baseload").getGraph(L),
                                                      Use->getRvalDDRef());
  EXPECT_EQ(Loaded, Def->getRvalDDRef()) << hirText(M.hir("baseload"), R);
}

} // namespace

namespace {

// The analysis keys its graphs and states by the framework's nodes: when
// the framework goes, the analysis goes with it, and the next request
// builds over the new HIR with the same edges.
TEST(DDAnalysisPass, DroppedWithTheFramework) {
  DDModule M(FixtureIR);
  ASSERT_TRUE(M.ok());
  Function &F = M.fn("nest");
  const std::vector<std::string> Before = edgeLines(M.dda("nest"), M.region("nest"));
  ASSERT_FALSE(Before.empty());
  PreservedAnalyses PA = PreservedAnalyses::all();
  PA.abandon<HIRFrameworkAnalysis>();
  M.fam().invalidate(F, PA);
  EXPECT_EQ(M.fam().getCachedResult<HIRFrameworkAnalysis>(F), nullptr);
  EXPECT_EQ(M.fam().getCachedResult<HIRDDAnalysisPass>(F), nullptr);
  EXPECT_EQ(edgeLines(M.dda("nest"), M.region("nest")), Before);

  // Kept when everything is preserved; dropped when it is not preserved.
  HIRDDAnalysis *Kept = &M.dda("nest");
  M.fam().invalidate(F, PreservedAnalyses::all());
  EXPECT_EQ(M.fam().getCachedResult<HIRDDAnalysisPass>(F), Kept);
  PreservedAnalyses NotDD = PreservedAnalyses::all();
  NotDD.abandon<HIRDDAnalysisPass>();
  M.fam().invalidate(F, NotDD);
  EXPECT_EQ(M.fam().getCachedResult<HIRDDAnalysisPass>(F), nullptr);
  EXPECT_NE(M.fam().getCachedResult<HIRFrameworkAnalysis>(F), nullptr);
}

// A loop whose trip count only its body knows, a region without loops and
// a loop with a store and two loads of one array.
const char *AwkwardShapesIR = R"(
define void @unknown(ptr noalias %a, ptr noalias %b) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %i1 = add nuw nsw i64 %i, 1
  %q = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 %v, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i32 %v, 0
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
define void @straight(ptr noalias %a, i32 %n) {
entry:
  %c = icmp sgt i32 %n, 0
  br i1 %c, label %then, label %exit
then:
  store i32 1, ptr %a
  %v = load i32, ptr %a
  %p = getelementptr inbounds i32, ptr %a, i64 1
  store i32 %v, ptr %p
  br label %exit
exit:
  ret void
}
define void @shifted(ptr noalias %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %i1 = add nuw nsw i64 %i, 1
  %q = getelementptr inbounds i32, ptr %a, i64 %i1
  %w = load i32, ptr %q
  %s = add i32 %v, %w
  store i32 %s, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
)";

/// The edge texts of `G` leaving the references under `Root`, in order.
std::vector<std::string> edgeTexts(const DDGraph &G, HLNode *Root) {
  std::vector<std::string> Out;
  for (const DDEdge *E : edgesOf(G, Root))
    Out.push_back(text(*E));
  return Out;
}

// Shapes a transform may hand the analysis: an unknown loop gets its
// carried edges like any other; a region without loops gets its edges; a
// view filters out the edges of a node taken out of the HIR; a view kept
// across a reset reads the rebuilt graph, never freed edges (ASan).
TEST(DDGraphBadInput, UnknownLoopsLooplessRegionsDetachedNodesAndOldViews) {
  ScopedOption<bool> WholeFunction("hir-create-function-level-region", true);
  DDModule M(AwkwardShapesIR);
  ASSERT_TRUE(M.ok());

  {
    HLRegion *R = M.region("unknown");
    ASSERT_NE(R, nullptr);
    std::vector<HLLoop *> Loops = loopsOf(R);
    ASSERT_EQ(Loops.size(), 1u);
    EXPECT_TRUE(Loops[0]->isUnknown());
    // a[i] read, a[i+1] written: the write reaches the next iteration's read.
    bool Carried = false;
    for (const DDEdge *E : edgesOf(M.dda("unknown").getGraph(Loops[0]), R))
      Carried |= E->getEdgeType() == DDEdge::FLOW && isa<RegDDRef>(E->getSrc()) &&
                 cast<RegDDRef>(E->getSrc())->isLval() && E->getDV()[0] != NONE;
    EXPECT_TRUE(Carried);
  }
  {
    HLRegion *R = M.region("straight");
    ASSERT_NE(R, nullptr);
    EXPECT_TRUE(loopsOf(R).empty());
    const std::vector<std::string> Edges = edgeTexts(M.dda("straight").getGraph(R), R);
    EXPECT_FALSE(Edges.empty());
    EXPECT_EQ(std::count_if(Edges.begin(), Edges.end(),
                            [](const std::string &T) { return T.find("FLOW") != std::string::npos; }),
              2);
  }
  {
    HLRegion *R = M.region("shifted");
    ASSERT_NE(R, nullptr);
    HLLoop *L = loopsOf(R).front();
    auto DDA = M.freshDDA("shifted");
    DDGraph Old = DDA->getGraph(R);
    const std::vector<std::string> Before = edgeTexts(Old, R);
    ASSERT_FALSE(Before.empty());
    // Reset and rebuilt: the old view shows the new graph.
    DDA->markNonLoopRegionModified(R);
    DDA->resetInvalidGraphs(R);
    EXPECT_EQ(DDA->getState(R), HIRDDAnalysis::GraphState::NoData);
    EXPECT_TRUE(edgeTexts(Old, R).empty());
    DDGraph New = DDA->getGraph(R);
    EXPECT_EQ(edgeTexts(Old, R), edgeTexts(New, R));
    EXPECT_EQ(edgeTexts(New, R), Before);

    // The second load taken out: no view shows an edge with an end in it.
    std::vector<HLInst *> Insts = instsOf(L);
    HLInst *Second = nullptr;
    for (HLInst *I : Insts)
      if (I->getLvalDDRef() && I->getLvalDDRef()->isTerminalRef() && !Second &&
          I != Insts.front() && I->getRvalDDRef() && I->getRvalDDRef()->isMemRef())
        Second = I;
    ASSERT_NE(Second, nullptr);
    const DDRef *Load = Second->getRvalDDRef();
    unsigned Touching = 0;
    for (const DDEdge *E : edgesOf(New, R))
      Touching += E->getSrc() == Load || E->getSink() == Load;
    EXPECT_GT(Touching, 0u);
    L->getHLNodeUtils().remove(Second);
    for (DDGraph View : {New, DDA->getGraph(L)})
      for (const DDEdge *E : edgesOf(View, R))
        EXPECT_TRUE(E->getSrc() != Load && E->getSink() != Load) << text(*E);
  }
}

} // namespace
