//===- VectorizerUtilsTest.cpp - Helpers of the vector-variant passes -----===//

#include "IRFixtures.h"

#include "Utils/VectorizerUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/VFABIDemangler.h"

#include <gtest/gtest.h>

#include <set>

using namespace llvm;

namespace {

// A broadcast is an "insert" at lane 0 then a "vector" shuffle with an
// all-zero mask, before the given instruction; it takes the debug location of
// an instruction it broadcasts, and none for a constant.
TEST(VectorizerUtils, BroadcastInsertsThenShufflesWithTheValuesLocation) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, std::string(X86Layout) + R"(
define float @f(float %x) !dbg !4 {
  %y = fadd float %x, 1.0, !dbg !7
  ret float %y, !dbg !8
}
)" + debugInfoFor("f") +
                                             "!8 = !DILocation(line: 3, column: 1, scope: !4)\n");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  Instruction *y = &F->getEntryBlock().front();
  Instruction *ret = F->getEntryBlock().getTerminator();

  for (Value *value : {static_cast<Value *>(y),
                       static_cast<Value *>(ConstantFP::get(Type::getFloatTy(context), 2.0))}) {
    Value *broadcast = VectorizerUtils::createBroadcast(value, 8, ret);
    auto *shuffle = dyn_cast<ShuffleVectorInst>(broadcast);
    ASSERT_NE(shuffle, nullptr);
    auto *insert = dyn_cast<InsertElementInst>(shuffle->getOperand(0));
    ASSERT_NE(insert, nullptr);
    EXPECT_TRUE(insert->getName().starts_with("insert"));
    EXPECT_TRUE(shuffle->getName().starts_with("vector"));
    EXPECT_EQ(insert->getOperand(1), value);
    EXPECT_TRUE(cast<ConstantInt>(insert->getOperand(2))->isZero());
    EXPECT_TRUE(isa<UndefValue>(insert->getOperand(0)));
    EXPECT_EQ(cast<FixedVectorType>(shuffle->getType())->getNumElements(), 8u);
    EXPECT_TRUE(all_of(shuffle->getShuffleMask(), [](int lane) { return lane == 0; }));
    EXPECT_EQ(insert->getNextNode(), shuffle);
    EXPECT_EQ(shuffle->getNextNode(), ret);
    DebugLoc expected = isa<Instruction>(value) ? y->getDebugLoc() : DebugLoc();
    EXPECT_EQ(insert->getDebugLoc(), expected);
    EXPECT_EQ(shuffle->getDebugLoc(), expected);
  }
}

/// The instructions of `F` not in `Before`, in order, one a line: opcode,
/// name and type.
std::string newInstructions(Function &F, const std::set<Instruction *> &Before) {
  std::string text;
  raw_string_ostream out(text);
  for (Instruction &I : instructions(F))
    if (!Before.count(&I)) {
      out << I.getOpcodeName() << " " << I.getName() << " ";
      I.getType()->print(out);
      if (auto *Shuffle = dyn_cast<ShuffleVectorInst>(&I)) {
        out << " <";
        for (int Lane : Shuffle->getShuffleMask())
          out << " " << Lane;
        out << " >";
      }
      out << "\n";
    }
  return text;
}

std::set<Instruction *> instructionSet(Function &F) {
  std::set<Instruction *> Set;
  for (Instruction &I : instructions(F))
    Set.insert(&I);
  return Set;
}

// Converting a value between types: one shuffle between vectors of one
// element type, one bit-cast between types of one size, otherwise through
// integers of the two sizes; nothing for types no bit-cast reaches.
TEST(VectorizerUtils, BitCastValToTypeBuildsTheConversionOfEachPairOfTypes) {
  struct Case {
    const char *From;
    const char *To;
    const char *Built; // the new instructions, "" for none; "null" for no value
  };
  const Case Cases[] = {
      {"<3 x float>", "<4 x float>", "shufflevector  <4 x float> < 0 1 2 -1 >\n"},
      {"<4 x float>", "<3 x float>", "shufflevector  <3 x float> < 0 1 2 >\n"},
      {"double", "<2 x float>", "bitcast cast_val <2 x float>\n"},
      {"<2 x i32>", "i128", "bitcast cast1 i64\nzext conv i128\n"},
      {"<4 x i32>", "i32", "bitcast cast1 i128\ntrunc conv i32\n"},
      {"i8", "<2 x i8>", "zext conv i16\nbitcast cast_val <2 x i8>\n"},
      {"float", "half", "bitcast cast1 i32\ntrunc conv i16\nbitcast cast_val half\n"},
      {"<2 x float>", "<2 x i32>", "bitcast cast_val <2 x i32>\n"},
      {"i32", "i32", ""},
      {"ptr", "i64", "null"},
      {"i64", "ptr", "null"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::string(C.From) + " to " + C.To);
    LLVMContext context;
    std::unique_ptr<Module> M = parseIR(
        context, std::string(X86Layout) + "define void @f(" + C.From + " %v) {\n  ret void\n}\n");
    ASSERT_TRUE(M);
    Function *F = M->getFunction("f");
    std::unique_ptr<Module> Types =
        parseIR(context, std::string("declare void @g(") + C.To + ")\n");
    ASSERT_TRUE(Types);
    Type *To = Types->getFunction("g")->getFunctionType()->getParamType(0);
    const std::set<Instruction *> Before = instructionSet(*F);
    Value *Converted = VectorizerUtils::bitCastValToType(F->getArg(0), To,
                                                         F->getEntryBlock().getTerminator());
    if (std::string(C.Built) == "null") {
      EXPECT_EQ(Converted, nullptr);
      EXPECT_EQ(newInstructions(*F, Before), "");
      continue;
    }
    ASSERT_NE(Converted, nullptr);
    EXPECT_EQ(Converted->getType(), To);
    EXPECT_EQ(newInstructions(*F, Before), C.Built);
    EXPECT_MODULE_VALID(*M);
  }
}

/// A module whose function @f calls @use once; the call of the root test.
struct RootFixture {
  LLVMContext Context;
  std::unique_ptr<Module> M;
  Function *F = nullptr;
  CallInst *Call = nullptr;

  explicit RootFixture(const std::string &Body) {
    M = parseIR(Context, std::string(X86Layout) + Body);
    if (!M)
      return;
    F = M->getFunction("f");
    for (Instruction &I : instructions(*F))
      if (auto *CI = dyn_cast<CallInst>(&I))
        if (CI->getCalledFunction() && CI->getCalledFunction()->getName().starts_with("use"))
          Call = CI;
  }
  Value *named(StringRef Name) {
    for (Instruction &I : instructions(*F))
      if (I.getName() == Name)
        return &I;
    for (Argument &A : F->args())
      if (A.getName() == Name)
        return &A;
    return nullptr;
  }
  Type *type(const std::string &Text) {
    std::unique_ptr<Module> Types = parseIR(Context, "declare void @g(" + Text + ")\n");
    return Types ? Types->getFunction("g")->getFunctionType()->getParamType(0) : nullptr;
  }
};

// The value a built-in's argument carries behind the calling convention's
// re-shaping: the value stored in a temporary the call alone reads, the
// source of casts, widening shuffles, element insertions and one-lane
// extractions; a shuffle of what it can find when the walk stops, and null
// where the argument stands for no such value.
TEST(VectorizerUtils, RootInputArgumentFindsTheValueBehindTheReShaping) {
  struct Case {
    const char *Name;
    const char *Type;
    const char *Body;
    // The root: the name of an existing value; "shuffle:<operand>" for a new
    // shuffle of that value; "insert" for a new insertion chain; "const" for
    // a constant; "null" for none.
    const char *Root;
  };
  const Case Cases[] = {
      {"temporary stored once", "<3 x float>",
       "  %t = alloca <3 x float>\n  store <3 x float> %x, ptr %t\n"
       "  call void (...) @use(ptr %t)\n",
       "x"},
      {"temporary stored twice", "<3 x float>",
       "  %t = alloca <3 x float>\n  store <3 x float> %x, ptr %t\n"
       "  store <3 x float> zeroinitializer, ptr %t\n  call void (...) @use(ptr %t)\n",
       "null"},
      {"temporary stored after the call", "<3 x float>",
       "  %t = alloca <3 x float>\n  call void (...) @use(ptr %t)\n"
       "  store <3 x float> %x, ptr %t\n",
       "null"},
      {"temporary of another type", "<3 x float>",
       "  %t = alloca <4 x float>\n  store <4 x float> %w, ptr %t\n  call void (...) @use(ptr %t)\n",
       "null"},
      {"array temporary", "<3 x float>",
       "  %t = alloca <3 x float>, i32 2\n  store <3 x float> %x, ptr %t\n"
       "  call void (...) @use(ptr %t)\n",
       "null"},
      {"three lanes stored as four through a cast", "<3 x float>",
       "  %t = alloca <3 x float>\n  %c = bitcast ptr %t to ptr\n"
       "  %wide = shufflevector <3 x float> %x, <3 x float> undef, <4 x i32> <i32 0, i32 1, "
       "i32 2, i32 undef>\n  store <4 x float> %wide, ptr %c\n  call void (...) @use(ptr %t)\n",
       "x"},
      {"integer extensions and casts", "i8",
       "  %z = zext i8 %b to i16\n  %s = sext i16 %z to i32\n  call void (...) @use(i32 %s)\n", "b"},
      {"vector passed as an integer", "<2 x float>",
       "  %i = bitcast <2 x float> %p to i64\n  call void (...) @use(i64 %i)\n", "p"},
      {"widening shuffle", "<3 x float>",
       "  %wide = shufflevector <3 x float> %x, <3 x float> undef, <4 x i32> <i32 0, i32 1, "
       "i32 2, i32 undef>\n  call void (...) @use(<4 x float> %wide)\n",
       "x"},
      {"shuffle whose third lane comes from the second operand", "<3 x float>",
       "  %wide = shufflevector <2 x float> %p, <2 x float> %q, <4 x i32> <i32 0, i32 1, "
       "i32 2, i32 3>\n  call void (...) @use(<4 x float> %wide)\n",
       "shuffle:wide"},
      {"insertions of three lanes", "<3 x float>",
       "  %e0 = extractelement <3 x float> %x, i32 0\n"
       "  %e1 = extractelement <3 x float> %x, i32 1\n"
       "  %i0 = insertelement <4 x float> undef, float %e1, i32 0\n"
       "  %i1 = insertelement <4 x float> %i0, float %e0, i32 1\n"
       "  %i2 = insertelement <4 x float> %i1, float %e0, i32 0\n"
       "  call void (...) @use(<4 x float> %i2)\n",
       "insert"},
      {"insertions past the narrow lanes", "<3 x float>",
       "  %i0 = insertelement <4 x float> poison, float 1.0, i32 0\n"
       "  %i3 = insertelement <4 x float> %i0, float 2.0, i32 3\n"
       "  call void (...) @use(<4 x float> %i3)\n",
       "shuffle:i3"},
      {"one-lane extraction", "<1 x float>",
       "  %one = extractelement <1 x float> %u, i32 0\n  call void (...) @use(float %one)\n", "u"},
      {"load, no re-shaping", "<3 x float>",
       "  %l = load <2 x float>, ptr %ptr\n  call void (...) @use(<2 x float> %l)\n", "null"},
      {"load wide enough for a shuffle", "<3 x float>",
       "  %l = load <4 x float>, ptr %ptr\n  call void (...) @use(<4 x float> %l)\n", "shuffle:l"},
      {"constant", "<2 x float>", "  call void (...) @use(i64 4575657222482165760)\n", "const"},
      {"function argument", "<3 x float>", "  call void (...) @use(<4 x float> %w)\n", "shuffle:w"},
      // Unreachable code whose values feed themselves: the walks end.
      {"insertion into itself", "<3 x float>",
       "  br label %live\ndead:\n  %self = insertelement <4 x float> %self, float 1.0, i32 0\n"
       "  call void (...) @use(<4 x float> %self)\n  br label %live\nlive:\n",
       "shuffle:self"},
      {"widening of itself", "<3 x float>",
       "  br label %live\ndead:\n  %loop = shufflevector <4 x float> %loop, <4 x float> undef, "
       "<4 x i32> <i32 0, i32 1, i32 2, i32 3>\n  call void (...) @use(<4 x float> %loop)\n"
       "  br label %live\nlive:\n",
       "shuffle:loop"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    RootFixture Fix(std::string("declare void @use(...)\n"
                                "define void @f(<3 x float> %x, <4 x float> %w, <2 x float> %p,"
                                " <2 x float> %q, i8 %b, <1 x float> %u, ptr %ptr) {\n") +
                    C.Body + "  ret void\n}\n");
    ASSERT_TRUE(Fix.M);
    ASSERT_NE(Fix.Call, nullptr);
    Type *Ty = Fix.type(C.Type);
    ASSERT_NE(Ty, nullptr);
    const std::set<Instruction *> Before = instructionSet(*Fix.F);
    Value *Root =
        VectorizerUtils::rootInputArgument(Fix.Call->getArgOperand(0), Ty, Fix.Call);
    const std::string Expected = C.Root;
    if (Expected == "null") {
      EXPECT_EQ(Root, nullptr);
      EXPECT_EQ(newInstructions(*Fix.F, Before), "");
      continue;
    }
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(Root->getType(), Ty);
    EXPECT_MODULE_VALID(*Fix.M);
    if (Expected.rfind("shuffle:", 0) == 0) {
      auto *Shuffle = dyn_cast<ShuffleVectorInst>(Root);
      ASSERT_NE(Shuffle, nullptr);
      EXPECT_FALSE(Before.count(Shuffle));
      EXPECT_EQ(Shuffle->getOperand(0), Fix.named(Expected.substr(8)));
      EXPECT_TRUE(VectorizerUtils::isShuffleVectorTruncate(Shuffle));
    } else if (Expected == "insert") {
      // Lane 0 takes the last insertion at 0 (%e0), lane 1 %e0, lane 2
      // nothing.
      auto *Last = dyn_cast<InsertElementInst>(Root);
      ASSERT_NE(Last, nullptr);
      EXPECT_EQ(cast<ConstantInt>(Last->getOperand(2))->getZExtValue(), 1u);
      EXPECT_EQ(Last->getOperand(1), Fix.named("e0"));
      auto *First = dyn_cast<InsertElementInst>(Last->getOperand(0));
      ASSERT_NE(First, nullptr);
      EXPECT_EQ(cast<ConstantInt>(First->getOperand(2))->getZExtValue(), 0u);
      EXPECT_EQ(First->getOperand(1), Fix.named("e0"));
      EXPECT_TRUE(isa<UndefValue>(First->getOperand(0)));
      EXPECT_EQ(First->getPrevNode(), Fix.named("i2"));
    } else if (Expected == "const") {
      // 0x3F800000_40000000: lane 0 2.0, lane 1 1.0.
      auto *Constant = dyn_cast<llvm::Constant>(Root);
      ASSERT_NE(Constant, nullptr);
      auto *Lane0 = dyn_cast_or_null<ConstantFP>(Constant->getAggregateElement(0u));
      auto *Lane1 = dyn_cast_or_null<ConstantFP>(Constant->getAggregateElement(1u));
      ASSERT_TRUE(Lane0 && Lane1);
      EXPECT_EQ(Lane0->getValueAPF().convertToFloat(), 2.0f);
      EXPECT_EQ(Lane1->getValueAPF().convertToFloat(), 1.0f);
      EXPECT_EQ(newInstructions(*Fix.F, Before), "");
    } else {
      EXPECT_EQ(Root, Fix.named(Expected));
    }
  }
}

// A function argument is converted at the start of the function once: asked
// again, the conversion built the first time is the answer and nothing more
// is built. A like conversion after the call stands too late to serve.
TEST(VectorizerUtils, RootInputArgumentConvertsAnArgumentOnce) {
  struct Case {
    const char *Param;
    const char *Type;
    const char *Late; // an instruction after the call, or ""
    const char *Built;
  };
  const Case Cases[] = {
      {"<4 x float>", "<3 x float>", "", "shufflevector  <3 x float> < 0 1 2 >\n"},
      {"float", "half", "", "bitcast cast1 i32\ntrunc conv i16\nbitcast cast_val half\n"},
      {"double", "<2 x float>", "  %late = bitcast double %a to <2 x float>\n",
       "bitcast cast_val <2 x float>\n"},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(std::string(C.Param) + " to " + C.Type);
    RootFixture Fix(std::string("declare void @use(...)\ndefine void @f(") + C.Param +
                    " %a) {\n  call void (...) @use(" + C.Param + " %a)\n" + C.Late +
                    "  ret void\n}\n");
    ASSERT_TRUE(Fix.M);
    Type *Ty = Fix.type(C.Type);
    ASSERT_NE(Ty, nullptr);
    const std::set<Instruction *> Before = instructionSet(*Fix.F);
    Value *First = VectorizerUtils::rootInputArgument(Fix.Call->getArgOperand(0), Ty, Fix.Call);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->getType(), Ty);
    EXPECT_EQ(newInstructions(*Fix.F, Before), C.Built);
    for (int Again = 0; Again < 2; ++Again)
      EXPECT_EQ(VectorizerUtils::rootInputArgument(Fix.Call->getArgOperand(0), Ty, Fix.Call),
                First);
    EXPECT_EQ(newInstructions(*Fix.F, Before), C.Built);
    EXPECT_MODULE_VALID(*Fix.M);
  }
}

// A later query finds the first step of its conversion built by an earlier
// one that other conversions have since pushed down the entry block: the
// steps it builds go after the one it found.
TEST(VectorizerUtils, RootInputArgumentBuildsAfterTheStepItFinds) {
  RootFixture Fix("declare void @use(...)\n"
                  "define void @f(float %a, double %d) {\n"
                  "  call void (...) @use(float %a, double %d)\n  ret void\n}\n");
  ASSERT_TRUE(Fix.M);
  Value *A = Fix.Call->getArgOperand(0), *D = Fix.Call->getArgOperand(1);
  Value *AsInt = VectorizerUtils::rootInputArgument(A, Fix.type("i32"), Fix.Call);
  ASSERT_NE(VectorizerUtils::rootInputArgument(D, Fix.type("<2 x float>"), Fix.Call), nullptr);
  Value *AsHalf = VectorizerUtils::rootInputArgument(A, Fix.type("half"), Fix.Call);
  ASSERT_TRUE(AsInt && AsHalf);
  auto *Trunc = dyn_cast<TruncInst>(cast<Instruction>(AsHalf)->getOperand(0));
  ASSERT_NE(Trunc, nullptr);
  EXPECT_EQ(Trunc->getOperand(0), AsInt);
  EXPECT_MODULE_VALID(*Fix.M);
}

// A sampler parameter is taken as a 32-bit integer.
TEST(VectorizerUtils, RootInputArgumentBySignatureTakesASamplerAsAnInteger) {
  RootFixture Fix("declare void @_Z4take11ocl_sampler(i32)\n"
                  "define void @f(i32 %s) {\n  call void @_Z4take11ocl_sampler(i32 %s)\n"
                  "  ret void\n}\n");
  ASSERT_TRUE(Fix.M);
  auto *Take = cast<CallInst>(&Fix.F->getEntryBlock().front());
  EXPECT_EQ(VectorizerUtils::rootInputArgumentBySignature(Take->getArgOperand(0), 0, Take),
            Fix.named("s"));
}

// Against the parameter types the built-in's mangled name declares.
TEST(VectorizerUtils, RootInputArgumentBySignatureReadsTheParameterTypeFromTheName) {
  RootFixture Fix("declare float @_Z3dotDv3_fS_(<4 x float>, <4 x float>)\n"
                  "declare <3 x float> @_Z6vload3mPU3AS1Kf(i64, ptr addrspace(1))\n"
                  "declare float @plain(<4 x float>)\n"
                  "define float @f(<3 x float> %x, ptr addrspace(1) %p) {\n"
                  "  %wide = shufflevector <3 x float> %x, <3 x float> undef, <4 x i32> <i32 0, "
                  "i32 1, i32 2, i32 undef>\n"
                  "  %d = call float @_Z3dotDv3_fS_(<4 x float> %wide, <4 x float> %wide)\n"
                  "  %l = call <3 x float> @_Z6vload3mPU3AS1Kf(i64 0, ptr addrspace(1) %p)\n"
                  "  %n = call float @plain(<4 x float> %wide)\n"
                  "  ret float %d\n}\n");
  ASSERT_TRUE(Fix.M);
  auto *Dot = cast<CallInst>(Fix.named("d"));
  auto *Load = cast<CallInst>(Fix.named("l"));
  auto *Plain = cast<CallInst>(Fix.named("n"));
  EXPECT_EQ(VectorizerUtils::rootInputArgumentBySignature(Dot->getArgOperand(1), 1, Dot),
            Fix.named("x"));
  EXPECT_EQ(VectorizerUtils::rootInputArgumentBySignature(Load->getArgOperand(1), 1, Load),
            Fix.named("p"));
  EXPECT_EQ(VectorizerUtils::rootInputArgumentBySignature(Load->getArgOperand(0), 0, Load),
            Load->getArgOperand(0));
  // Past the declared parameters, and a name that declares none.
  EXPECT_EQ(VectorizerUtils::rootInputArgumentBySignature(Dot->getArgOperand(1), 2, Dot),
            nullptr);
  EXPECT_EQ(VectorizerUtils::rootInputArgumentBySignature(Plain->getArgOperand(0), 0, Plain),
            nullptr);
}

// A structure parameter names the module's structure type: the value stored
// into its temporary is found, and asking twice makes no new type.
TEST(VectorizerUtils, RootInputArgumentBySignatureTakesTheModulesStructure) {
  RootFixture Fix("%Point = type { float, float }\n"
                  "declare void @_Z4take5Point(ptr)\n"
                  "declare void @_Z4lost5Other(ptr)\n"
                  "define void @f(%Point %v) {\n"
                  "  %t = alloca %Point\n  store %Point %v, ptr %t\n"
                  "  call void @_Z4take5Point(ptr %t)\n"
                  "  %u = alloca %Point\n  store %Point %v, ptr %u\n"
                  "  call void @_Z4lost5Other(ptr %u)\n  ret void\n}\n");
  ASSERT_TRUE(Fix.M);
  CallInst *Take = nullptr, *Lost = nullptr;
  for (Instruction &I : instructions(*Fix.F))
    if (auto *CI = dyn_cast<CallInst>(&I))
      (CI->getCalledFunction()->getName().contains("take") ? Take : Lost) = CI;
  ASSERT_TRUE(Take && Lost);
  for (int Round = 0; Round < 2; ++Round) {
    EXPECT_EQ(VectorizerUtils::rootInputArgumentBySignature(Take->getArgOperand(0), 0, Take),
              Fix.named("v"));
    // A structure the module does not have.
    EXPECT_EQ(VectorizerUtils::rootInputArgumentBySignature(Lost->getArgOperand(0), 0, Lost),
              nullptr);
  }
  EXPECT_EQ(StructType::getTypeByName(Fix.Context, "Point.0"), nullptr);
  EXPECT_EQ(StructType::getTypeByName(Fix.Context, "Other"), nullptr);
}

// The value standing for a call's result: read back from the temporary after
// the call, or the call's low bits built right after it, to which the users
// of its re-shaping chains move; a root wider than the call changes nothing.
TEST(VectorizerUtils, RootReturnValueBuildsTheLowBitsAndMovesTheUsers) {
  {
    SCOPED_TRACE("three lanes returned as four, truncated by a shuffle");
    RootFixture Fix("declare <4 x float> @use()\n"
                    "define <3 x float> @f() {\n"
                    "  %r = call <4 x float> @use()\n"
                    "  %n = shufflevector <4 x float> %r, <4 x float> undef, <3 x i32> <i32 0, "
                    "i32 1, i32 2>\n"
                    "  %s = fadd <3 x float> %n, %n\n  ret <3 x float> %s\n}\n");
    ASSERT_TRUE(Fix.M);
    const std::set<Instruction *> Before = instructionSet(*Fix.F);
    Value *Root = VectorizerUtils::rootReturnValue(Fix.Call, Fix.type("<3 x float>"), Fix.Call);
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(newInstructions(*Fix.F, Before),
              "bitcast  i128\ntrunc  i96\nbitcast  <3 x float>\n");
    auto *Sum = cast<Instruction>(Fix.named("s"));
    EXPECT_EQ(Sum->getOperand(0), Root);
    EXPECT_EQ(Sum->getOperand(1), Root);
    EXPECT_TRUE(Fix.named("n")->use_empty());
    EXPECT_MODULE_VALID(*Fix.M);
  }
  {
    SCOPED_TRACE("the call itself used: its users take the root back");
    RootFixture Fix("declare i64 @use()\n"
                    "define i64 @f(ptr %out) {\n"
                    "  %r = call i64 @use()\n  store i64 %r, ptr %out\n"
                    "  %h = trunc i64 %r to i32\n  %k = add i32 %h, 1\n  ret i64 %r\n}\n");
    ASSERT_TRUE(Fix.M);
    Value *Root = VectorizerUtils::rootReturnValue(Fix.Call, Fix.type("<2 x float>"), Fix.Call);
    ASSERT_NE(Root, nullptr);
    auto *Cast = dyn_cast<BitCastInst>(Root);
    ASSERT_NE(Cast, nullptr);
    EXPECT_EQ(Cast->getOperand(0), Fix.Call);
    EXPECT_EQ(Fix.Call->getNumUses(), 1u);
    // The store and the return read the root cast back to i64, after it;
    // the truncation's user reads the root's low 32 bits.
    auto *Back = dyn_cast<BitCastInst>(Fix.F->getEntryBlock().getTerminator()->getOperand(0));
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->getOperand(0), Root);
    EXPECT_EQ(cast<StoreInst>(Fix.Call->getNextNode()->getNextNode()->getNextNode())
                  ->getValueOperand(),
              Back);
    auto *Add = cast<Instruction>(Fix.named("k"));
    auto *Low = dyn_cast<TruncInst>(Add->getOperand(0));
    ASSERT_NE(Low, nullptr);
    auto *AsInt = dyn_cast<BitCastInst>(Low->getOperand(0));
    ASSERT_NE(AsInt, nullptr);
    EXPECT_EQ(AsInt->getOperand(0), Root);
    EXPECT_MODULE_VALID(*Fix.M);
  }
  // The temporary read back after the call is the result; read before it,
  // it holds none.
  for (bool ReadAfter : {true, false}) {
    SCOPED_TRACE(ReadAfter ? "the temporary read back after the call"
                           : "the temporary read before the call");
    const char *Call = "  call void (...) @use(ptr %t)\n";
    const char *Read = "  %l = load <3 x float>, ptr %t\n";
    RootFixture Fix(std::string("declare void @use(...)\n"
                                "define <3 x float> @f() {\n  %t = alloca <3 x float>\n") +
                    (ReadAfter ? Call : Read) + (ReadAfter ? Read : Call) +
                    "  ret <3 x float> %l\n}\n");
    ASSERT_TRUE(Fix.M);
    EXPECT_EQ(VectorizerUtils::rootReturnValue(Fix.Call->getArgOperand(0),
                                               Fix.type("<3 x float>"), Fix.Call),
              ReadAfter ? Fix.named("l") : nullptr);
  }
  {
    SCOPED_TRACE("a root wider than the call, and a call without users");
    RootFixture Fix("declare <2 x float> @use()\n"
                    "define <2 x float> @f() {\n  %r = call <2 x float> @use()\n"
                    "  %u = call <2 x float> @use()\n  ret <2 x float> %r\n}\n");
    ASSERT_TRUE(Fix.M);
    auto *Used = cast<CallInst>(Fix.named("r"));
    const std::set<Instruction *> Before = instructionSet(*Fix.F);
    EXPECT_EQ(VectorizerUtils::rootReturnValue(Used, Fix.type("<4 x float>"), Used), nullptr);
    EXPECT_EQ(newInstructions(*Fix.F, Before), "");
    EXPECT_EQ(Fix.F->getEntryBlock().getTerminator()->getOperand(0), Used);
    EXPECT_EQ(VectorizerUtils::rootReturnValue(Fix.Call, Fix.type("<1 x i64>"), Fix.Call),
              Fix.Call);
  }
}

// A variant is masked when its last parameter is the mask, never without
// parameters.
TEST(VectorizerUtils, VariantQueriesReadTheParameterKinds) {
  VFInfo Info;
  Info.Shape.VF = ElementCount::getFixed(8);
  EXPECT_FALSE(VectorizerUtils::VFIsMasked(Info));
  EXPECT_EQ(VectorizerUtils::getVFLength(Info), 8u);
  Info.Shape.Parameters.push_back({0, VFParamKind::OMP_Uniform});
  Info.Shape.Parameters.push_back({1, VFParamKind::Vector});
  EXPECT_FALSE(VectorizerUtils::VFIsMasked(Info));
  EXPECT_TRUE(VectorizerUtils::VFParamIsUniform(Info.Shape.Parameters[0]));
  EXPECT_FALSE(VectorizerUtils::VFParamIsVector(Info.Shape.Parameters[0]));
  Info.Shape.Parameters.push_back({2, VFParamKind::GlobalPredicate});
  EXPECT_TRUE(VectorizerUtils::VFIsMasked(Info));
  EXPECT_TRUE(VectorizerUtils::VFParamIsVector(Info.Shape.Parameters[2]));
}

} // namespace
