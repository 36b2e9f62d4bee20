// SIMD variants run: each scalar function of the table is cloned into its
// variant, the directives are cleaned up, and both are compiled for this
// host; every lane of the variant computes what the scalar function
// computes on that lane's values, and a masked-off lane runs nothing.

#include "IRFixtures.h"
#include "KernelPassHarness.h"

#include "VPORegistry.h"

#include "llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/TargetParser/Host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <iostream>
#include <thread>
#include <vector>

using namespace llvm;

namespace {

/// How a scalar argument takes its lane values.
enum class Across { Vector, Uniform, Linear, LinearInParameter, LinearUVal };

/// Scalar types: 'b' i1, 'i' i32, 'l' i64, 'f' float, 'p' pointer to the
/// row's i32 memory (values are element offsets into it).
struct Arg {
  Across Kind;
  char Type;
  /// Vector: one value per lane. Otherwise the first value is the base.
  std::vector<double> Values;
  /// Linear: the step (bytes for pointers); LinearInParameter: the step's
  /// parameter, whose value counts elements of 4 bytes for pointers;
  /// LinearUVal: the step of the pointee.
  int Step = 0;
};

struct Row {
  const char *Name;
  const char *IR;
  const char *Variant;
  unsigned Lanes;
  std::vector<Arg> Args;
  char Return; ///< a type letter, or 'v'
  /// Masked variants: the mask per lane; packed when the variant's mask is
  /// a bit set.
  std::vector<int> Mask = {};
  bool PackedMask = false;
  /// Registers each vector argument and the result are split into.
  unsigned Chunks = 1;
  /// A host feature the variant's processor needs, or empty.
  const char *Needs = "";
};

size_t sizeOf(char Type) {
  switch (Type) {
  case 'b':
    return 1;
  case 'i':
  case 'f':
    return 4;
  case 'l':
  case 'p':
    return 8;
  default:
    return 0;
  }
}

/// The bytes of `Value` as a `Type` value; pointers point into `Memory`.
void encode(char Type, double Value, int32_t *Memory, uint8_t *Out) {
  switch (Type) {
  case 'b': {
    const uint8_t Byte = Value != 0;
    std::memcpy(Out, &Byte, 1);
    break;
  }
  case 'i': {
    const int32_t Int = static_cast<int32_t>(Value);
    std::memcpy(Out, &Int, 4);
    break;
  }
  case 'l': {
    const int64_t Long = static_cast<int64_t>(Value);
    std::memcpy(Out, &Long, 8);
    break;
  }
  case 'f': {
    const float Float = static_cast<float>(Value);
    std::memcpy(Out, &Float, 4);
    break;
  }
  case 'p': {
    const int32_t *Pointer = Memory + static_cast<int64_t>(Value);
    std::memcpy(Out, &Pointer, 8);
    break;
  }
  }
}

/// `void <Name>.call(ptr args, ptr ret)`: loads each parameter of `Callee`
/// from the pointer in args[i], calls it and stores its result to ret.
void addCallWrapper(Function &Callee) {
  Module &M = *Callee.getParent();
  LLVMContext &C = M.getContext();
  auto *Ptr = PointerType::get(C, 0);
  Function *Wrapper = Function::Create(FunctionType::get(Type::getVoidTy(C), {Ptr, Ptr}, false),
                                       GlobalValue::ExternalLinkage,
                                       Callee.getName() + ".call", M);
  // A vector wider than the registers of the callee's processor passes
  // differently on another one: the caller is built for the same.
  for (StringRef Key : {"target-cpu", "target-features", "tune-cpu"})
    if (Callee.hasFnAttribute(Key))
      Wrapper->addFnAttr(Callee.getFnAttribute(Key));
  IRBuilder<> B(BasicBlock::Create(C, "entry", Wrapper));
  SmallVector<Value *, 8> Args;
  for (Argument &Param : Callee.args()) {
    Value *Slot = B.CreateConstGEP1_64(Ptr, Wrapper->getArg(0), Param.getArgNo());
    Value *Address = B.CreateLoad(Ptr, Slot);
    Args.push_back(B.CreateAlignedLoad(Param.getType(), Address, Align(1)));
  }
  CallInst *Call = B.CreateCall(&Callee, Args);
  Call->setCallingConv(Callee.getCallingConv());
  if (!Callee.getReturnType()->isVoidTy())
    B.CreateAlignedStore(Call, Wrapper->getArg(1), Align(1));
  B.CreateRetVoid();
}

std::unique_ptr<TargetMachine> hostMachine() {
  InitializeNativeTarget();
  InitializeNativeTargetAsmPrinter();
  Expected<orc::JITTargetMachineBuilder> Builder = orc::JITTargetMachineBuilder::detectHost();
  if (!Builder) {
    consumeError(Builder.takeError());
    return nullptr;
  }
  Expected<std::unique_ptr<TargetMachine>> Machine = Builder->createTargetMachine();
  if (!Machine) {
    consumeError(Machine.takeError());
    return nullptr;
  }
  return std::move(*Machine);
}

/// Clones the variants of `M` and removes the directives; an error text,
/// empty on success.
std::string cloneAndClean(Module &M, TargetMachine *TM) {
  harness::setHostTarget(M);
  if (Error E = runKernelPassPipeline(M, "vec-clone,function(vpo-directive-cleanup)", {}, TM,
                                      false,
                                      [TM](PassBuilder &PB) { registerVPOPasses(PB, TM); }))
    return toString(std::move(E));
  return verifierErrors(M);
}

/// Runs one row; failures are reported on the row.
void runRow(const Row &R, TargetMachine *TM) {
  SCOPED_TRACE(R.Variant);
  auto Context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M =
      parseIR(*Context, std::string(X86Layout) + "declare void @llvm.zemyx.directive.elementsize(ptr, i64)\n" + R.IR);
  ASSERT_TRUE(M);
  ASSERT_EQ(cloneAndClean(*M, TM), "");
  Function *Scalar = M->getFunction(R.Name);
  Function *Variant = M->getFunction(R.Variant);
  ASSERT_TRUE(Scalar && Variant) << "no variant";
  for (Instruction &I : instructions(*Variant))
    ASSERT_FALSE(isa<CallInst>(I) && cast<CallInst>(I).getCalledFunction() &&
                 cast<CallInst>(I).getCalledFunction()->getName().starts_with("llvm.directive"));
  addCallWrapper(*Scalar);
  addCallWrapper(*Variant);

  harness::KernelJit Jit;
  ASSERT_EQ(Jit.error(), "");
  ASSERT_EQ(Jit.addModule(std::move(M), std::move(Context)), "");
  using Call = void(void **, void *);
  Call *CallScalar = Jit.lookupFunction<Call>(std::string(R.Name) + ".call");
  Call *CallVariant = Jit.lookupFunction<Call>(std::string(R.Variant) + ".call");
  ASSERT_TRUE(CallScalar && CallVariant);

  const unsigned VF = R.Lanes;
  auto memoryOf = [] {
    std::vector<int32_t> Memory(256);
    for (size_t I = 0; I < Memory.size(); ++I)
      Memory[I] = static_cast<int32_t>(1000 + 7 * I);
    return Memory;
  };
  std::vector<int32_t> Expected = memoryOf(), Actual = memoryOf();

  // The lane's value of each scalar argument.
  auto laneValue = [&](const Arg &A, unsigned Lane, const std::vector<Arg> &All) -> double {
    switch (A.Kind) {
    case Across::Vector:
      return A.Values[Lane];
    case Across::Uniform:
    case Across::LinearUVal:
      return A.Values[0];
    case Across::Linear:
      return A.Values[0] + Lane * (A.Type == 'p' ? A.Step / 4.0 : A.Step);
    case Across::LinearInParameter:
      return A.Values[0] + Lane * All[A.Step].Values[0];
    }
    return 0;
  };
  const size_t ReturnSize = R.Return == 'v' ? 0 : sizeOf(R.Return);

  // The scalar function, lane after lane, on its own copy of memory.
  std::vector<std::vector<uint8_t>> ExpectedResults(VF, std::vector<uint8_t>(ReturnSize));
  for (unsigned Lane = 0; Lane < VF; ++Lane) {
    if (!R.Mask.empty() && !R.Mask[Lane])
      continue;
    std::vector<std::vector<uint8_t>> Storage;
    std::vector<int32_t> UValCopies(R.Args.size());
    std::vector<void *> Pointers;
    for (size_t I = 0; I < R.Args.size(); ++I) {
      const Arg &A = R.Args[I];
      Storage.emplace_back(8);
      if (A.Kind == Across::LinearUVal) {
        UValCopies[I] = Expected[static_cast<size_t>(A.Values[0])] + Lane * A.Step;
        int32_t *Copy = &UValCopies[I];
        std::memcpy(Storage.back().data(), &Copy, 8);
      } else {
        encode(A.Type, laneValue(A, Lane, R.Args), Expected.data(), Storage.back().data());
      }
    }
    for (auto &Bytes : Storage)
      Pointers.push_back(Bytes.data());
    CallScalar(Pointers.data(), ExpectedResults[Lane].data());
  }

  // The variant: vector arguments as lane buffers (split into chunks),
  // the others as scalars.
  std::vector<std::vector<uint8_t>> Storage;
  std::vector<void *> Pointers;
  auto laneSize = [](char Type) { return Type == 'b' ? size_t(1) : sizeOf(Type); };
  for (const Arg &A : R.Args) {
    if (A.Kind == Across::Vector) {
      std::vector<uint8_t> Lanes(VF * laneSize(A.Type));
      for (unsigned Lane = 0; Lane < VF; ++Lane)
        encode(A.Type, A.Values[Lane], Actual.data(), &Lanes[Lane * laneSize(A.Type)]);
      Storage.push_back(std::move(Lanes));
      continue;
    }
    Storage.emplace_back(8);
    encode(A.Type, A.Values[0], Actual.data(), Storage.back().data());
  }
  if (!R.Mask.empty()) {
    if (R.PackedMask) {
      uint32_t Bits = 0;
      for (unsigned Lane = 0; Lane < VF; ++Lane)
        Bits |= (R.Mask[Lane] ? 1u : 0u) << Lane;
      Storage.emplace_back(4);
      std::memcpy(Storage.back().data(), &Bits, 4);
    } else {
      // The characteristic type of these rows is i32.
      std::vector<uint8_t> Lanes(VF * 4);
      for (unsigned Lane = 0; Lane < VF; ++Lane)
        encode('i', R.Mask[Lane] ? -1 : 0, nullptr, &Lanes[Lane * 4]);
      Storage.push_back(std::move(Lanes));
    }
  }
  for (size_t I = 0; I < Storage.size(); ++I) {
    const bool Split = I < R.Args.size() && R.Args[I].Kind == Across::Vector;
    const unsigned Chunks = Split ? R.Chunks : 1;
    for (unsigned Chunk = 0; Chunk < Chunks; ++Chunk)
      Pointers.push_back(Storage[I].data() + Chunk * Storage[I].size() / Chunks);
  }
  std::vector<uint8_t> Results(VF * (R.Return == 'b' ? 1 : ReturnSize));
  CallVariant(Pointers.data(), Results.data());

  for (unsigned Lane = 0; Lane < VF; ++Lane) {
    if (ReturnSize == 0 || (!R.Mask.empty() && !R.Mask[Lane]))
      continue;
    const uint8_t *Got = &Results[Lane * ReturnSize];
    if (R.Return == 'b')
      EXPECT_EQ(*Got & 1, ExpectedResults[Lane][0] & 1) << "lane " << Lane;
    else
      EXPECT_EQ(std::memcmp(Got, ExpectedResults[Lane].data(), ReturnSize), 0) << "lane " << Lane;
  }
  EXPECT_EQ(Actual, Expected) << "memory";
}

bool hostHas(StringRef Feature) {
  if (Feature.empty())
    return true;
  StringMap<bool> Features = sys::getHostCPUFeatures();
  auto It = Features.find(Feature);
  return It != Features.end() && It->getValue();
}

TEST(VecCloneJit, EachLaneComputesWhatTheScalarFunctionDoes) {
  std::unique_ptr<TargetMachine> TM = hostMachine();
  ASSERT_TRUE(TM);
  const std::vector<double> Ints8 = {3, -4, 5, 100, -7, 0, 2147483647, -2147483647};
  const std::vector<double> Ints16 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const Row Rows[] = {
      {"add", R"(
define i32 @add(i32 %a, i32 %b) "vector-variants"="_ZGVbN4vv_add" {
  %s = mul i32 %a, %b
  %r = sub i32 %s, %a
  ret i32 %r
})",
       "_ZGVbN4vv_add", 4,
       {{Across::Vector, 'i', {3, -4, 5, 100}}, {Across::Vector, 'i', {7, 8, -9, 0}}}, 'i'},
      {"scale", R"(
define float @scale(float %x, float %s) "vector-variants"="_ZGVdN8vu_scale" {
entry:
  %neg = fcmp olt float %x, 0.0
  br i1 %neg, label %flip, label %keep
flip:
  %m = fmul float %x, %s
  ret float %m
keep:
  %a = fadd float %x, %s
  ret float %a
})",
       "_ZGVdN8vu_scale", 8,
       {{Across::Vector, 'f', {1.5, -2, 3, -4.25, 0, -1, 7, -8}}, {Across::Uniform, 'f', {2.5}}},
       'f', {}, false, 1, "avx2"},
      // Constant steps: a pointer advancing 8 bytes a lane, an integer 3.
      {"readl", R"(
define i32 @readl(ptr %p, i32 %x) "vector-variants"="_ZGVbN4l8l3_readl" {
  %v = load i32, ptr %p
  %w = add i32 %v, %x
  store i32 %x, ptr %p
  ret i32 %w
})",
       "_ZGVbN4l8l3_readl", 4, {{Across::Linear, 'p', {10}, 8}, {Across::Linear, 'i', {20}, 3}},
       'i'},
      // Steps held in a parameter: negative, and narrower than the value;
      // a pointer's counts elements of the recorded size.
      {"linp", R"(
define i64 @linp(i64 %x, i32 %s, ptr %p) "vector-variants"="_ZGVbN4ls1uls1_linp" {
  call void @llvm.zemyx.directive.elementsize(ptr %p, i64 4)
  %v = load i32, ptr %p
  %w = sext i32 %v to i64
  %r = add i64 %x, %w
  ret i64 %r
})",
       "_ZGVbN4ls1uls1_linp", 4,
       {{Across::LinearInParameter, 'l', {5000000000.0}, 1},
        {Across::Uniform, 'i', {-3}},
        {Across::LinearInParameter, 'p', {100}, 1}},
       'l'},
      // A pointer to a value that is linear across the lanes: each lane
      // sees its own copy, written through without effect outside.
      {"uval", R"(
define i32 @uval(ptr %p, i32 %k) "vector-variants"="_ZGVbN4U2v_uval" {
  %v = load i32, ptr %p
  %r = mul i32 %v, %k
  store i32 0, ptr %p
  ret i32 %r
})",
       "_ZGVbN4U2v_uval", 4, {{Across::LinearUVal, 'p', {30}, 2}, {Across::Vector, 'i', {1, 2, 3, 4}}},
       'i'},
      // Lane 1 is masked off: it neither stores nor returns.
      {"twice", R"(
define i32 @twice(ptr %out, i32 %x) "vector-variants"="_ZGVbM4l4v_twice" {
  %y = shl i32 %x, 1
  store i32 %y, ptr %out
  ret i32 %y
})",
       "_ZGVbM4l4v_twice", 4, {{Across::Linear, 'p', {40}, 4}, {Across::Vector, 'i', {9, 8, 7, 6}}},
       'i', {1, 0, 1, 1}},
      {"flag", R"(
define i1 @flag(i1 %a, i1 %b, i32 %n) "vector-variants"="_ZGVbN8vvv_flag" {
  %x = xor i1 %a, %b
  %c = icmp sgt i32 %n, 0
  %r = and i1 %x, %c
  ret i1 %r
})",
       "_ZGVbN8vvv_flag", 8,
       {{Across::Vector, 'b', {0, 1, 0, 1, 1, 0, 1, 1}},
        {Across::Vector, 'b', {0, 0, 1, 1, 0, 1, 1, 0}},
        {Across::Vector, 'i', Ints8}},
       'b'},
      // 16 lanes of i32 on AVX: four chunks in, a structure of four out.
      {"chunked", R"(
define i32 @chunked(i32 %x) "vector-variants"="_ZGVyN16v_chunked" {
  %y = mul i32 %x, %x
  ret i32 %y
})",
       "_ZGVyN16v_chunked", 16, {{Across::Vector, 'i', Ints16}}, 'i', {}, false, 4, "avx"},
      // A packed mask, on a processor this host has.
      {"packed", R"(
define i32 @packed(i32 %x) "vector-variants"="_ZGVZM16v_packed" "vector-dispatch"="_ZGVZM16v_packed:tarvo3" {
  %y = add i32 %x, 100
  ret i32 %y
})",
       "_ZGVZM16v_packed", 16, {{Across::Vector, 'i', Ints16}}, 'i',
       {1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, true, 1, "avx2"},
  };
  for (const Row &R : Rows) {
    if (!hostHas(R.Needs)) {
      std::cout << "[  SKIPPED ] " << R.Variant << ": the host lacks " << R.Needs << "\n";
      continue;
    }
    runRow(R, TM.get());
  }
}

// Two modules cloned and cleaned up at once, each with its own context
// and target machine.
TEST(VecCloneJit, TwoModulesOnTwoThreads) {
  const char *IR = R"(
define i32 @f(i32 %x, ptr %p, i32 %s) "vector-variants"="_ZGVbN4vl4u_f,_ZGVbM8vl4u_f,_ZGVyN16vl4u_f" {
  %v = load i32, ptr %p
  %r = add i32 %v, %x
  ret i32 %r
}
)";
  auto work = [IR]() -> std::string {
    std::unique_ptr<TargetMachine> TM = hostMachine();
    if (!TM)
      return "no target machine";
    std::string Errors;
    for (int Round = 0; Round < 20; ++Round) {
      LLVMContext Context;
      SMDiagnostic Diagnostic;
      std::unique_ptr<Module> M =
          parseAssemblyString(std::string(X86Layout) + IR, Diagnostic, Context);
      if (!M)
        return "parse";
      Errors += cloneAndClean(*M, TM.get());
      if (!M->getFunction("_ZGVyN16vl4u_f"))
        Errors += "no clone";
    }
    return Errors;
  };
  std::future<std::string> First = std::async(std::launch::async, work);
  std::future<std::string> Second = std::async(std::launch::async, work);
  ASSERT_EQ(First.wait_for(std::chrono::minutes(5)), std::future_status::ready);
  ASSERT_EQ(Second.wait_for(std::chrono::minutes(5)), std::future_status::ready);
  EXPECT_EQ(First.get(), "");
  EXPECT_EQ(Second.get(), "");
}

} // namespace
