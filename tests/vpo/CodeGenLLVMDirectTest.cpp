// The code generator driven directly, for plans no loop of the LLVM road
// makes. The plan's instructions are built with the plan builder and the
// generator's dispatch lowers them into a function of the test.
//
// A division induction, x = x / St each iteration (LLVM's induction
// descriptors know only sums): its init, step and update lowered into a
// loop of vector iterations, JIT-compiled and run. Lane k starts at the
// start divided k times; each vector iteration divides by St^VF, which is
// 0 where that power wraps (every quotient by the true power is 0 then).
// No lane may divide by 0, and every lane must hold what the scalar
// recurrence holds.
//
// Instructions the pre-flight walk refuses, handed to the dispatch anyway:
// the generator records the failure, which the driver reports as the
// function's, and goes on with well-formed placeholders; nothing stops the
// process.

#include "HostJitModule.h"
#include "ImportedPlanSupport.h"

#include "Vectorizer/CodeGenLLVM.h"
#include "Vectorizer/VPLoopEntityInstructions.h"

#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// The generator's dispatch, reached for single plan instructions.
class DirectLowering final : public CodeGenLLVM {
public:
  using CodeGenLLVM::CodeGenLLVM;
  using CodeGenLLVM::generateScalarInstruction;
  /// `I` lowered before `Before`.
  void lower(VPInstruction *I, Instruction *Before) {
    Builder.SetInsertPoint(Before);
    generateVectorCode(I);
  }
  void setInsertPoint(Instruction *Before) { Builder.SetInsertPoint(Before); }
  /// `V`'s vector is `IR`, made outside the plan.
  void setVector(VPValue *V, Value *IR) { VPWidenMap[V] = IR; }
  Value *vector(VPValue *V) { return VPWidenMap.lookup(V); }
  Value *lane0(VPValue *V) { return getScalarValue(V, 0); }
};

/// void run(iN %s, iN %st, ptr %out, ptr %lane0, i32 %iters): a counted
/// loop the lowering fills.
std::string loopOf(unsigned Bits) {
  std::string T = "i" + std::to_string(Bits);
  return "define void @run(" + T + " %s, " + T + R"IR( %st, ptr %out, ptr %lane0, i32 %iters) {
entry:
  br label %loop
loop:
  %j = phi i32 [ 0, %entry ], [ %j.next, %loop ]
  %j.next = add nuw i32 %j, 1
  %c = icmp ult i32 %j.next, %iters
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)IR";
}

struct DivisionCase {
  unsigned Opcode;
  unsigned Bits;
  unsigned VF;
  int64_t Start, Step;
  const char *Why;
};

/// The scalar recurrence's value after `N` divisions, as an N-bit word.
uint64_t scalarValue(const DivisionCase &C, unsigned N) {
  const uint64_t Mask = C.Bits == 64 ? ~uint64_t(0) : (uint64_t(1) << C.Bits) - 1;
  auto Signed = [&](uint64_t W) {
    return C.Bits == 64 ? int64_t(W) : int64_t(W << (64 - C.Bits)) >> (64 - C.Bits);
  };
  uint64_t X = uint64_t(C.Start) & Mask;
  for (unsigned K = 0; K < N; ++K)
    X = (C.Opcode == Instruction::UDiv ? X / (uint64_t(C.Step) & Mask)
                                       : uint64_t(Signed(X) / C.Step)) &
        Mask;
  return X;
}

/// Lowers the division induction of `C` into @run, compiles it and runs
/// `Iterations` vector iterations.
void runCase(const DivisionCase &C, unsigned Iterations) {
  SCOPED_TRACE(C.Why);
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(loopOf(C.Bits), Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  M->setTargetTriple(Triple("x86_64-pc-linux"));
  Function &F = *M->getFunction("run");
  vpo_test::AnalysedPlan P;
  P.importLoop(*M, F, /*OwnAssumptions=*/false);
  PredicatedScalarEvolution PSE(*P.SE, **P.LI->begin());
  TargetTransformInfo TTI(M->getDataLayout());

  // The entity's plan instructions, as the loop-entity lowering makes them.
  Type *T = IntegerType::get(Ctx, C.Bits);
  VPValue *Start = P.Externals->getVPExternalDef(F.getArg(0));
  VPValue *Step = P.Externals->getVPExternalDef(F.getArg(1));
  VPBuilder B(P.Plan->getEntryBlock());
  auto *Init = B.create<VPInductionInit>("x.ind.init", Start, Step, nullptr, nullptr, C.Opcode);
  auto *InitStep = B.create<VPInductionInitStep>("x.ind.init.step", Step, C.Opcode);
  VPPHINode *Phi = B.createPhiInstruction(T, "x");
  VPInstruction *Next = B.createInstruction(C.Opcode, T, {Phi, InitStep}, "x.next");

  DirectLowering CG(*P.LI->begin(), Ctx, PSE, P.LI.get(), P.DT.get(), P.TLI.get(), &TTI, C.VF,
                    1, nullptr, P.Plan.get());
  BasicBlock *Entry = &F.getEntryBlock();
  BasicBlock *Loop = Entry->getSingleSuccessor();
  CG.lower(Init, Entry->getTerminator());
  CG.lower(InitStep, Entry->getTerminator());
  IRBuilder<> IRB(Loop, Loop->begin());
  PHINode *Vec = IRB.CreatePHI(FixedVectorType::get(T, C.VF), 2, "x.vec");
  CG.setVector(Phi, Vec);
  CG.lower(Next, Loop->getTerminator());
  Vec->addIncoming(CG.vector(Init), Entry);
  Vec->addIncoming(CG.vector(Next), Loop);
  // Each iteration stores its lanes, and the update's lane 0 kept apart.
  IRB.SetInsertPoint(Loop->getTerminator());
  PHINode *J = nullptr;
  for (PHINode &Counter : Loop->phis())
    if (Counter.getName() == "j")
      J = &Counter;
  ASSERT_TRUE(J);
  IRB.CreateAlignedStore(Vec, IRB.CreateGEP(Vec->getType(), F.getArg(2), J), Align(1));
  IRB.CreateAlignedStore(CG.lane0(Next), IRB.CreateGEP(T, F.getArg(3), J), Align(1));

  // The update divides by nothing that can be 0.
  for (Instruction &I : instructions(F)) {
    if (I.getOpcode() == C.Opcode && I.getParent() == Loop) {
      EXPECT_TRUE(I.getOperand(1)->getName().starts_with("ind.step.divisor"))
          << "the update divides by " << I.getOperand(1)->getName().str();
    }
  }

  std::string Text;
  raw_string_ostream(Text) << *M;
  vpo_test::HostJitModule Compiled = vpo_test::compileForHost(Text, "verify");
  ASSERT_TRUE(Compiled.Error.empty()) << Compiled.Error;
  Expected<orc::ExecutorAddr> Addr = Compiled.Jit->lookup("run");
  ASSERT_TRUE(bool(Addr)) << toString(Addr.takeError());

  const unsigned Bytes = C.Bits / 8;
  std::vector<uint8_t> Out(size_t(Iterations) * C.VF * Bytes), Lane0(size_t(Iterations) * Bytes);
  auto Word = [&](const uint8_t *At) {
    uint64_t W = 0;
    std::memcpy(&W, At, Bytes);
    return W;
  };
  switch (C.Bits) {
  case 8:
    Addr->toPtr<void (*)(int8_t, int8_t, void *, void *, int32_t)>()(
        int8_t(C.Start), int8_t(C.Step), Out.data(), Lane0.data(), int32_t(Iterations));
    break;
  case 32:
    Addr->toPtr<void (*)(int32_t, int32_t, void *, void *, int32_t)>()(
        int32_t(C.Start), int32_t(C.Step), Out.data(), Lane0.data(), int32_t(Iterations));
    break;
  default:
    FAIL() << "no signature for i" << C.Bits;
  }
  for (unsigned It = 0; It < Iterations; ++It) {
    for (unsigned K = 0; K < C.VF; ++K)
      EXPECT_EQ(Word(&Out[(size_t(It) * C.VF + K) * Bytes]), scalarValue(C, It * C.VF + K))
          << "iteration " << It << ", lane " << K;
    EXPECT_EQ(Word(&Lane0[size_t(It) * Bytes]), scalarValue(C, (It + 1) * C.VF))
        << "the update's lane 0 after iteration " << It;
  }
}

TEST(CodeGenDivisionInduction, EveryLaneHoldsTheScalarQuotientAndNoLaneDividesByZero) {
  const int64_t IntMin = INT32_MIN;
  const DivisionCase Cases[] = {
      {Instruction::UDiv, 32, 4, 0xffffffffll, 65536, "65536^4 wraps to 0 in i32 (65536^2 already)"},
      {Instruction::SDiv, 32, 4, IntMin, 65536, "signed 65536^4 wraps to 0"},
      {Instruction::SDiv, 32, 4, IntMin + 1, -65536, "a negative step whose power wraps to 0"},
      {Instruction::UDiv, 32, 16, 0xffffffffll, 2, "2^16 fits: one division by 65536"},
      {Instruction::SDiv, 32, 16, IntMin, 2, "2^16 fits, signed"},
      {Instruction::UDiv, 32, 8, 123456789, 1, "step 1"},
      {Instruction::SDiv, 32, 4, -5, 1, "step 1, signed"},
      {Instruction::SDiv, 32, 8, -987654321, -1, "step -1: the sign flips each lane"},
      {Instruction::SDiv, 32, 16, 2147483647, 7, "7^16 wraps to a non-zero power"},
      {Instruction::UDiv, 8, 8, 255, 3, "3^8 wraps to 161 in i8"},
      {Instruction::SDiv, 8, 4, -128, -3, "(-3)^4 = 81 fits in i8"},
      {Instruction::SDiv, 8, 8, -128, -3, "(-3)^8 wraps in i8"},
      {Instruction::UDiv, 8, 16, 200, 128, "128^2 wraps to 0 in i8"},
  };
  for (const DivisionCase &C : Cases)
    runCase(C, 3);
}

TEST(CodeGenLLVMFailure, WhatThePreflightRefusesIsRecordedNotFatal) {
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(loopOf(32), Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  Function &F = *M->getFunction("run");
  vpo_test::AnalysedPlan P;
  P.importLoop(*M, F, /*OwnAssumptions=*/false);
  PredicatedScalarEvolution PSE(*P.SE, **P.LI->begin());
  TargetTransformInfo TTI(M->getDataLayout());
  Type *I32 = Type::getInt32Ty(Ctx);
  VPBuilder B(P.Plan->getEntryBlock());
  VPValue *S = P.Externals->getVPExternalDef(F.getArg(0));
  struct Case {
    VPInstruction *I;
    bool Scalar;
    const char *Failure;
  } Cases[] = {
      // No lowering in the dispatch.
      {B.createInstruction(Instruction::Fence, Type::getVoidTy(Ctx), {}), false,
       "plan opcode fence reached the code generator without a lowering"},
      {B.createInstruction(Instruction::VAArg, I32, {S}), false,
       "plan opcode va_arg reached the code generator without a lowering"},
      // None in the per-lane builder.
      {B.createInstruction(Instruction::Fence, Type::getVoidTy(Ctx), {}), true,
       "Scalarization support for opcode fence is not implemented."},
      {B.createNot(S), true, "Scalarization support for opcode"},
  };
  for (const Case &C : Cases) {
    DirectLowering CG(*P.LI->begin(), Ctx, PSE, P.LI.get(), P.DT.get(), P.TLI.get(), &TTI, 4, 1,
                      nullptr, P.Plan.get());
    EXPECT_FALSE(CG.hasFailed());
    Instruction *At = F.getEntryBlock().getTerminator();
    if (C.Scalar) {
      CG.setInsertPoint(At);
      SmallVector<Value *, 2> Ops;
      for (VPValue *Op : C.I->operands())
        Ops.push_back(CG.lane0(Op));
      EXPECT_NE(CG.generateScalarInstruction(C.I, Ops), nullptr) << C.Failure;
    } else {
      CG.lower(C.I, At);
      EXPECT_NE(CG.lane0(C.I), nullptr) << C.Failure;
    }
    EXPECT_TRUE(CG.hasFailed()) << C.Failure;
    EXPECT_TRUE(CG.getFailure().starts_with(C.Failure)) << CG.getFailure().str();
  }
  // What was made stays well formed: the function verifies.
  EXPECT_FALSE(verifyFunction(F, &errs()));
}

} // namespace
