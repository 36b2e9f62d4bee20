//===- SimdLoopFixture.h - A generated SIMD loop and its analyses -*- C++ -*-===//
//
// The SIMD loops the plan benchmarks import: about `Size` body instructions
// in groups of four (address, load, add, store) after the induction, a
// reduction clause variable carried by a PHI, and private clause variables.
// `SimdLoopSetup` parses one, runs the region graph and hands out the loop,
// its region and the function's analyses.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_BENCH_VPO_SIMDLOOPFIXTURE_H
#define ZEMYX_BENCH_VPO_SIMDLOOPFIXTURE_H

#include "Analysis/WRegionInfo.h"
#include "VPORegistry.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"

#include <memory>
#include <string>

namespace BenchSupport {

struct SimdLoopShape {
  /// About this many instructions in the body, in groups of four.
  unsigned Size = 2000;
  /// Private clause variables.
  unsigned Privates = 1;
  /// Every private is stored to in the body, a linear pointer clause is
  /// read and passed to a call, and a second sum (of an invariant) is the
  /// function's result. Otherwise the privates are never touched and the
  /// first value of the chain is used after the loop.
  bool MoreEntities = false;
};

inline std::string simdLoop(const SimdLoopShape &Shape) {
  using llvm::Twine;
  std::string Clauses, Allocas, Stores;
  for (unsigned P = 0; P < Shape.Privates; ++P) {
    const std::string N = std::to_string(P);
    Allocas += "  %priv";
    Allocas += N;
    Allocas += " = alloca i32\n";
    Clauses += ", \"QUAL.OMP.PRIVATE:TYPED\"(ptr %priv";
    Clauses += N;
    Clauses += ", i32 0, i32 1)";
    Stores += "  store i32 %k, ptr %priv";
    Stores += N;
    Stores += "\n";
  }
  const bool More = Shape.MoreEntities;
  std::string IR = R"(
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @use(ptr)
define i32 @f(ptr %a, i64 %n, i32 %k) {
entry:
  %red = alloca i32
)";
  if (More)
    IR += "  %lin = alloca ptr\n";
  IR += Allocas;
  IR += R"(  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %red, i32 0, i32 1))";
  if (More)
    IR += R"(, "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %lin, i32 0, i32 1, i32 1))";
  IR += Clauses;
  IR += R"( ]
  %r0 = load i32, ptr %red
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [%r0, %region], [%s.next, %loop]
)";
  if (More)
    IR += R"(  %u = phi i32 [0, %region], [%u.next, %loop]
  %lv = load ptr, ptr %lin
  call void @use(ptr %lv)
)";
  IR += "  %v0 = add i32 %k, 0\n";
  if (More)
    IR += Stores;
  for (unsigned G = 0; G < Shape.Size / 4; ++G)
    IR += (Twine("  %p") + Twine(G) + " = getelementptr i32, ptr %a, i64 %i\n  %l" + Twine(G) +
           " = load i32, ptr %p" + Twine(G) + "\n  %v" + Twine(G + 1) + " = add i32 %v" +
           Twine(G) + ", %l" + Twine(G) + "\n  store i32 %v" + Twine(G + 1) + ", ptr %p" +
           Twine(G) + "\n")
              .str();
  IR += (Twine("  %s.next = add i32 %s, %v") + Twine(Shape.Size / 4) + "\n").str();
  if (More)
    IR += "  %u.next = add i32 %u, %v0\n";
  IR += R"(  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [%s.next, %loop]
)";
  IR += More ? "  %u.l = phi i32 [%u.next, %loop]\n" : "  %v.l = phi i32 [%v1, %loop]\n";
  IR += R"(  store i32 %s.l, ptr %red
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
)";
  IR += More ? "  ret i32 %u.l\n}\n" : "  ret i32 %v.l\n}\n";
  return IR;
}

/// The parsed loop with its region and the function's analyses.
struct SimdLoopSetup {
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  llvm::PassBuilder PB;
  llvm::LoopAnalysisManager LAM;
  llvm::FunctionAnalysisManager FAM;
  llvm::CGSCCAnalysisManager CGAM;
  llvm::ModuleAnalysisManager MAM;
  llvm::Function *F = nullptr;
  llvm::Loop *L = nullptr;
  llvm::vpo::WRNVecLoopNode *Region = nullptr;
  llvm::DominatorTree *DT = nullptr;
  llvm::LoopInfo *LI = nullptr;
  llvm::ScalarEvolution *SE = nullptr;
  llvm::AssumptionCache *AC = nullptr;

  explicit SimdLoopSetup(const SimdLoopShape &Shape) {
    using namespace llvm;
    SMDiagnostic Err;
    M = parseAssemblyString(simdLoop(Shape), Err, Ctx);
    if (!M)
      report_fatal_error("benchmark loop does not parse");
    registerVPOPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    F = M->getFunction("f");
    vpo::WRegionInfo &WRI = FAM.getResult<vpo::WRegionInfoAnalysis>(*F);
    WRI.buildWRGraph(vpo::WRegionCollection::LLVMIR);
    Region = static_cast<vpo::WRNVecLoopNode *>((*WRI.getWRGraph())[0]);
    L = Region->getTheLoop<Loop>();
    if (!L)
      report_fatal_error("benchmark region has no loop");
    DT = &FAM.getResult<DominatorTreeAnalysis>(*F);
    LI = &FAM.getResult<LoopAnalysis>(*F);
    SE = &FAM.getResult<ScalarEvolutionAnalysis>(*F);
    AC = &FAM.getResult<AssumptionAnalysis>(*F);
  }
};

} // namespace BenchSupport

#endif // ZEMYX_BENCH_VPO_SIMDLOOPFIXTURE_H
