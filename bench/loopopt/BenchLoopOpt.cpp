// Creating, cloning, adding and destroying canonical expressions and
// three-dimensional memory references, and inserting scalar-evolution
// expressions into the blob table. Each benchmark runs at a count and at
// twice that count; the time per object should stay flat. The
// "allocs_per_object" counter shows the allocations beyond the objects
// themselves (small expressions and references allocate nothing more).

#include "AllocationCounter.h"
#include "HIRBenchFixture.h"

#include "DDRefUtils.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

struct Fixture : BenchSupport::HIRFunctionFixture {
  std::vector<unsigned> Blobs;

  Fixture()
      : HIRFunctionFixture("define void @f(ptr %A, i64 %a, i64 %b, i64 %c) { ret void }") {
    HIRF->setMaxSymbase(10);
    unsigned Symbase = 3;
    for (Argument &A : F->args()) {
      unsigned Index = 0;
      HIRF->getBlobUtils().createBlob(&A, Symbase++, true, &Index);
      Blobs.push_back(Index);
    }
  }
};

Type *i64(Fixture &X) { return Type::getInt64Ty(X.Context); }

void BM_CanonExprs(benchmark::State &State) {
  const unsigned N = static_cast<unsigned>(State.range(0));
  Fixture X;
  CanonExprUtils &CEU = X.HIRF->getCanonExprUtils();
  std::vector<CanonExpr *> Exprs(N), Clones(N);
  uint64_t Allocations = 0;
  for (auto _ : State) {
    uint64_t Before = BenchSupport::AllocationCount();
    for (unsigned I = 0; I < N; ++I) {
      CanonExpr *CE = CEU.createCanonExpr(i64(X), 0, I);
      CE->addIV(1 + I % 3, 0, 2);
      CE->addBlob(X.Blobs[1], 3);
      CE->addBlob(X.Blobs[2], -1);
      Exprs[I] = CE;
      Clones[I] = CE->clone();
      CanonExprUtils::add(CE, Clones[I]);
    }
    Allocations += BenchSupport::AllocationCount() - Before;
    for (unsigned I = 0; I < N; ++I) {
      CEU.destroy(Clones[I]);
      CEU.destroy(Exprs[I]);
    }
  }
  // Two objects per round; the factory's set grows now and then.
  State.counters["allocs_per_object"] =
      static_cast<double>(Allocations) / (2.0 * N * State.iterations()) - 1.0;
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_CanonExprs)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_MemRefs(benchmark::State &State) {
  const unsigned N = static_cast<unsigned>(State.range(0));
  Fixture X;
  DDRefUtils &DDRU = X.HIRF->getDDRefUtils();
  CanonExprUtils &CEU = X.HIRF->getCanonExprUtils();
  Type *I32 = Type::getInt32Ty(X.Context);
  Type *Plane = ArrayType::get(ArrayType::get(I32, 64), 64);
  std::vector<RegDDRef *> Refs(N), Clones(N);
  for (auto _ : State) {
    for (unsigned I = 0; I < N; ++I) {
      RegDDRef *R = DDRU.createMemRef(Plane, X.Blobs[0], 0, 20);
      for (unsigned D = 0; D < 3; ++D) {
        CanonExpr *Index = CEU.createCanonExpr(i64(X), 0, I % 7);
        Index->addIV(D + 1, 0, 1);
        if (D == 0)
          Index->addBlob(X.Blobs[1], 1);
        R->addDimension(Index);
      }
      R->makeConsistent({}, 4);
      Refs[I] = R;
      Clones[I] = R->clone();
      benchmark::DoNotOptimize(DDRefUtils::areEqual(R, Clones[I]));
    }
    // A reference leaves its expressions and blob references to their
    // factories: destroy them too, so each round frees what it made.
    auto Destroy = [&](RegDDRef *R) {
      SmallVector<CanonExpr *, 12> Exprs{R->getBaseCE()};
      for (unsigned D = 1; D <= R->getNumDimensions(); ++D) {
        Exprs.push_back(R->getDimensionIndex(D));
        Exprs.push_back(R->getDimensionLower(D));
        Exprs.push_back(R->getDimensionStride(D));
      }
      SmallVector<BlobDDRef *, 2> Blobs(R->blob_begin(), R->blob_end());
      DDRU.destroy(R);
      for (BlobDDRef *B : Blobs) {
        CanonExpr *CE = B->getSingleCanonExpr();
        DDRU.destroy(B);
        CEU.destroy(CE);
      }
      for (CanonExpr *CE : Exprs)
        CEU.destroy(CE);
    };
    for (unsigned I = 0; I < N; ++I) {
      Destroy(Clones[I]);
      Destroy(Refs[I]);
    }
  }
  // Objects the rounds left behind in the factories (0).
  State.counters["left_in_factories"] = double(CEU.getNumCanonExprs() + DDRU.getNumDDRefs());
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_MemRefs)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A memory reference at the small-size limits: three dimensions with two
// trailing offsets each, two blob references and six metadata entries. Its
// expressions and blob references are made before counting.
// "allocs_attaching" counts what adding the dimensions, offsets, metadata
// and blob references allocates per reference (0: the inline capacities
// hold); "allocs_creating" what creating the reference does (its object,
// its address record and its base expression, plus the factories' sets
// growing now and then).
void BM_MemRefAllocations(benchmark::State &State) {
  const unsigned N = static_cast<unsigned>(State.range(0));
  Fixture X;
  Type *I32 = Type::getInt32Ty(X.Context);
  Type *Plane = ArrayType::get(ArrayType::get(I32, 64), 64);
  MDNode *Tag = MDNode::get(X.Context, {});
  const unsigned Kinds[] = {LLVMContext::MD_tbaa,    LLVMContext::MD_alias_scope,
                            LLVMContext::MD_noalias, LLVMContext::MD_nontemporal,
                            LLVMContext::MD_range,   LLVMContext::MD_invariant_load};
  const unsigned Offsets[] = {0, 1};
  uint64_t Creating = 0, Attaching = 0;
  std::vector<RegDDRef *> Refs(N);
  std::vector<CanonExpr *> Exprs(9 * size_t(N));
  std::vector<BlobDDRef *> BlobRefs(2 * size_t(N));
  for (auto _ : State) {
    State.PauseTiming();
    CanonExprUtils &CEU = X.HIRF->getCanonExprUtils();
    DDRefUtils &DDRU = X.HIRF->getDDRefUtils();
    for (size_t K = 0; K != Exprs.size(); ++K)
      Exprs[K] = CEU.createCanonExpr(i64(X), 0, int64_t(K % 5));
    for (size_t K = 0; K != BlobRefs.size(); ++K)
      BlobRefs[K] = DDRU.createBlobDDRef(X.Blobs[1 + K % 2], 0);
    State.ResumeTiming();
    for (unsigned I = 0; I < N; ++I) {
      uint64_t Before = BenchSupport::AllocationCount();
      RegDDRef *R = DDRU.createMemRef(Plane, X.Blobs[0], 0, 20);
      uint64_t Created = BenchSupport::AllocationCount();
      Creating += Created - Before;
      for (unsigned D = 0; D < 3; ++D)
        R->addDimension(Exprs[9 * size_t(I) + 3 * D], Offsets, Exprs[9 * size_t(I) + 3 * D + 1],
                        Exprs[9 * size_t(I) + 3 * D + 2], I32, I32);
      for (unsigned Kind : Kinds)
        R->setMetadata(Kind, Tag);
      R->addBlobDDRef(BlobRefs[2 * size_t(I)]);
      R->addBlobDDRef(BlobRefs[2 * size_t(I) + 1]);
      Attaching += BenchSupport::AllocationCount() - Created;
      Refs[I] = R;
    }
    State.PauseTiming();
    for (RegDDRef *R : Refs)
      DDRU.destroy(R);
    X.HIRF = std::make_unique<HIRFramework>(*X.F, *X.SE);
    State.ResumeTiming();
  }
  const double Made = double(N) * double(State.iterations());
  State.counters["allocs_creating"] = double(Creating) / Made;
  State.counters["allocs_attaching"] = double(Attaching) / Made;
}
BENCHMARK(BM_MemRefAllocations)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_InsertSCEVs(benchmark::State &State) {
  const unsigned N = static_cast<unsigned>(State.range(0));
  Fixture X;
  ScalarEvolution &SE = *X.SE;
  const SCEV *A = SE.getUnknown(X.F->getArg(1));
  std::vector<const SCEV *> Blobs;
  for (unsigned I = 0; I < N; ++I)
    Blobs.push_back(SE.getAddExpr(A, SE.getConstant(i64(X), I + 1)));
  for (auto _ : State) {
    // A fresh table per round; its destruction is timed with it.
    HIRBlobTable Table(SE, X.F->getDataLayout(), nullptr);
    for (const SCEV *S : Blobs)
      benchmark::DoNotOptimize(Table.findOrInsertBlob(S, 0));
    for (const SCEV *S : Blobs)
      benchmark::DoNotOptimize(Table.findBlob(S));
  }
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_InsertSCEVs)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
