//===- CodeGenOptionsTest.cpp - Our settings of one target machine --------===//
//
// The record of a machine while the core registers it, the command line's
// values otherwise; the per-function advanced-optimisation override; the
// vector-math tier and convention of a function's subtarget.
//
//===----------------------------------------------------------------------===//

#include "codegen/VectorMathTiers.h"
#include "codegen/ZemyxCodeGenOptions.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace {

// Checks how code-generation settings are found for a target machine and how they combine with a
// function's own properties. The helper builds an x86-64 Linux machine for a named CPU, and the
// tests query the settings directly, through a scoped registration, or together with a function in
// an otherwise empty module. A registration is visible to both lookup and forMachine only until
// its Scope is destroyed, so the inner block of the first test is part of what it checks.
std::unique_ptr<TargetMachine> machineFor(StringRef CPU) {
  InitializeAllTargets();
  InitializeAllTargetMCs();
  Triple T("x86_64-unknown-linux-gnu");
  std::string Error;
  const Target *X86 = TargetRegistry::lookupTarget(T, Error);
  EXPECT_TRUE(X86) << Error;
  return std::unique_ptr<TargetMachine>(
      X86->createTargetMachine(T, CPU, "", TargetOptions(), std::nullopt));
}

TEST(CodeGenOptions, RegisteredMachinesHaveTheirRecordWhileTheScopeLives) {
  std::unique_ptr<TargetMachine> TM = machineFor("x86-64-v3");
  ASSERT_TRUE(TM);
  // With no Scope alive, lookup yields an empty optional, for a null machine too, while forMachine
  // still returns a usable record.
  EXPECT_FALSE(ZemyxCodeGenMachines::lookup(TM.get()));
  EXPECT_FALSE(ZemyxCodeGenMachines::lookup(nullptr));
  ZemyxCodeGenOptions Defaults = ZemyxCodeGenOptions::forMachine(TM.get());
  EXPECT_TRUE(Defaults.GlobalFMA);
  EXPECT_TRUE(Defaults.KVLMEnabled);
  EXPECT_FALSE(Defaults.SupportLibraryAllowed);
  EXPECT_FALSE(Defaults.ApproxFuncFPMath);
  EXPECT_EQ(Defaults.X87Precision, 0u);
  {
    ZemyxCodeGenOptions Core;
    Core.VectorMathTier = "a1";
    // The default checked above is true, so a false read back through forMachine can only come
    // from this record.
    Core.KVLMEnabled = false;
    ZemyxCodeGenMachines::Scope Scope(*TM, Core);
    std::optional<ZemyxCodeGenOptions> Found = ZemyxCodeGenMachines::lookup(TM.get());
    ASSERT_TRUE(Found);
    EXPECT_EQ(Found->VectorMathTier, "a1");
    EXPECT_FALSE(ZemyxCodeGenOptions::forMachine(TM.get()).KVLMEnabled);
  }
  EXPECT_FALSE(ZemyxCodeGenMachines::lookup(TM.get())) << "gone with its scope";
}

TEST(CodeGenOptions, TierAndConventionOfAFunction) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                                 GlobalValue::ExternalLinkage, "f", M);
  const struct {
    const char *CPU;
    const char *Tier;
    unsigned CC;
  } Cases[] = {{"x86-64-v2", "a1", CallingConv::Intel_OCL_BI},
               {"sandybridge", "a2", 216},
               {"x86-64-v3", "a3", 216},
               {"x86-64-v4", "a4", 217}};
  // VectorMathTier stays unset during the loop, so each answer has to come from the machine's CPU.
  // For example, x86-64-v3 gives "a3" and 216.
  ZemyxCodeGenOptions Options;
  for (const auto &C : Cases) {
    std::unique_ptr<TargetMachine> TM = machineFor(C.CPU);
    ASSERT_TRUE(TM) << C.CPU;
    EXPECT_EQ(Options.vectorMathTier(TM.get(), *F), C.Tier) << C.CPU;
    EXPECT_EQ(Options.vectorMathCallingConv(TM.get(), *F), C.CC) << C.CPU;
  }
  // The core's tier wins over the subtarget's; no machine, no tier.
  Options.VectorMathTier = "a5";
  // This CPU gave Intel_OCL_BI in the table, so 217 shows that "a5" decided. The temporary machine
  // lives until the end of the full expression, long enough for the call.
  EXPECT_EQ(Options.vectorMathCallingConv(machineFor("x86-64-v2").get(), *F), 217u);
  // A fresh record is needed here because Options now carries a tier of its own.
  EXPECT_EQ(ZemyxCodeGenOptions().vectorMathTier(nullptr, *F), "");
  EXPECT_EQ(getVectorMathCallingConv("zz"), unsigned(CallingConv::C));
  EXPECT_TRUE(prefersWideVectors("a5"));
  EXPECT_FALSE(prefersWideVectors("a3"));
  EXPECT_EQ(getVectorMathRegisterBits("a2"), 256u);
}

TEST(CodeGenOptions, AdvancedOptimisationPerFunction) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  auto make = [&](const char *Name, const char *Value) {
    Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                                   GlobalValue::ExternalLinkage, Name, M);
    // A null Value leaves the attribute off altogether, which is a different case from "false".
    if (Value)
      F->addFnAttr("advanced-optim", Value);
    return F;
  };
  ZemyxCodeGenOptions Off, On;
  On.AdvancedOptimization = true;
  Function *Plain = make("plain", nullptr), *Yes = make("yes", "true"), *No = make("no", "false"),
           *Odd = make("odd", "maybe");
  EXPECT_FALSE(Off.advancedOptimization(*Plain));
  EXPECT_TRUE(On.advancedOptimization(*Plain));
  EXPECT_TRUE(Off.advancedOptimization(*Yes));
  EXPECT_FALSE(On.advancedOptimization(*No));
  // On is the telling record here: if "maybe" were read as false, the result would flip to false.
  EXPECT_TRUE(On.advancedOptimization(*Odd)) << "an unreadable value overrides nothing";
}

} // namespace
