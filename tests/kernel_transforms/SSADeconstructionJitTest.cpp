//===- SSADeconstructionJitTest.cpp - Loop-optimiser copies, run ----------===//
//
// SSA deconstruction on and off: every function of the loop-nest kernel set
// and of the loop optimiser's IR fixtures goes through
// "lcssa,hir-ssa-deconstruction,default<O2>" and through "default<O2>", both
// results are verified and JIT-compiled, and both are called on the same
// generated arguments (several seeds): every buffer and every returned value
// must agree.
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"
#include "LoopNestBuiltins.h"

#include "LoopOptRegistry.h"
#include "VPORegistry.h"
#include "framework/HIRRegionIdentification.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace llvm;

namespace {

constexpr const char *WithPass = "function(lcssa,hir-ssa-deconstruction),default<O2>";
/// Input not in loop-closed form, for the pieces of hostile shapes.
constexpr const char *WithPassNoLCSSA = "function(hir-ssa-deconstruction),default<O2>";
/// The framework's round trip of regions no transform changed, once and
/// twice over one analysis manager.
constexpr const char *WithCodeGen =
    "function(loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify),default<O2>";
constexpr const char *WithCodeGenTwice =
    "function(loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,hir-ssa-deconstruction,hir-cg,"
    "verify),default<O2>";
constexpr const char *WithoutPass = "default<O2>";
/// The round trip through the code generator with every region lowered,
/// checked before the clean-up.
constexpr const char *WithForcedCodeGen =
    "function(loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify)";
/// The same with the temp clean-up's rewritten HIR lowered.
constexpr const char *WithTempCleanup =
    "function(loop-simplify,lcssa,hir-ssa-deconstruction,hir-temp-cleanup,verify<hir>,hir-cg,"
    "verify)";

/// Sets a boolean option of the code generator for one scope.
class ScopedFlag {
public:
  explicit ScopedFlag(StringRef Name)
      : Option(static_cast<cl::opt<bool> *>(cl::getRegisteredOptions().lookup(Name))) {
    if (Option) {
      Saved = *Option;
      *Option = true;
    }
  }
  ~ScopedFlag() {
    if (Option)
      *Option = Saved;
  }
  explicit operator bool() const { return Option != nullptr; }
  ScopedFlag(const ScopedFlag &) = delete;
  ScopedFlag &operator=(const ScopedFlag &) = delete;

private:
  cl::opt<bool> *Option;
  bool Saved = false;
};
/// Words per pointer argument; the generated scalars keep every index of
/// the functions below within it.
constexpr unsigned BufferWords = 512;
constexpr unsigned ArgumentSlots = 8;

/// The text of `IR` from the first place that names `Name` up to the next
/// function's definition; empty when `Name` is nowhere.
StringRef functionText(StringRef IR, StringRef Name) {
  const size_t At = IR.find(Name);
  if (At == StringRef::npos)
    return StringRef();
  const StringRef Rest = IR.drop_front(At);
  return Rest.take_front(Rest.find("\ndefine "));
}

std::string readFile(const std::string &Path) {
  std::ifstream In(Path);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

/// The split-file pieces of `Text` ("--- name" lines), each a module.
std::vector<std::pair<std::string, std::string>> splitPieces(const std::string &Text) {
  std::vector<std::pair<std::string, std::string>> Pieces;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    if (Line.rfind(";--- ", 0) == 0) {
      Pieces.emplace_back(Line.substr(5), "");
      continue;
    }
    if (!Pieces.empty())
      Pieces.back().second += Line + "\n";
  }
  return Pieces;
}

/// `Text` without the functions that call a function it does not define
/// (the JIT has none of them).
std::string withoutUndefinedCalls(const std::string &Text) {
  LLVMContext Context;
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseIR(MemoryBufferRef(Text, "fixture"), Diagnostic, Context);
  if (!M)
    return Text;
  std::vector<Function *> Gone;
  for (Function &F : *M)
    for (BasicBlock &BB : F)
      for (Instruction &I : BB)
        if (auto *Call = dyn_cast<CallInst>(&I);
            Call && Call->getCalledFunction() && Call->getCalledFunction()->isDeclaration() &&
            !Call->getCalledFunction()->isIntrinsic() &&
            (Gone.empty() || Gone.back() != &F))
          Gone.push_back(&F);
  for (Function *F : Gone)
    F->eraseFromParent();
  std::string Out;
  raw_string_ostream OS(Out);
  M->print(OS, nullptr);
  return Out;
}

void setHostFunctionsExternal(Module &M) {
  for (Function &F : M)
    if (!F.isDeclaration())
      F.setLinkage(GlobalValue::ExternalLinkage);
}

/// A wrapper "<name>.call(ptr slots, ptr result)" per defined function: it
/// reads each argument from its 8-byte slot (pointers in any address
/// space), calls the function and stores what it returns.
void addCallWrappers(Module &M) {
  std::vector<Function *> Defined;
  for (Function &F : M)
    if (!F.isDeclaration() && !F.getName().ends_with(".call"))
      Defined.push_back(&F);
  LLVMContext &Context = M.getContext();
  Type *Ptr = PointerType::get(Context, 0);
  for (Function *F : Defined) {
    auto *Wrapper = Function::Create(
        FunctionType::get(Type::getVoidTy(Context), {Ptr, Ptr}, false),
        GlobalValue::ExternalLinkage, F->getName() + ".call", M);
    IRBuilder<> B(BasicBlock::Create(Context, "entry", Wrapper));
    std::vector<Value *> Args;
    for (Argument &A : F->args()) {
      Value *Slot = B.CreateConstGEP1_64(B.getInt8Ty(), Wrapper->getArg(0), 8 * A.getArgNo());
      Type *Ty = A.getType();
      if (Ty->isPointerTy())
        Args.push_back(B.CreateAddrSpaceCast(B.CreateLoad(Ptr, Slot), Ty));
      else
        Args.push_back(B.CreateLoad(Ty, Slot));
    }
    CallInst *Call = B.CreateCall(F, Args);
    if (!Call->getType()->isVoidTy())
      B.CreateStore(Call, Wrapper->getArg(1));
    B.CreateRetVoid();
  }
}

/// The variadic callee of the call fixtures: an int, a long and a double
/// after the first argument, each weighed differently.
int32_t vaSum(int32_t First, ...) {
  va_list Args;
  va_start(Args, First);
  const int32_t V = va_arg(Args, int32_t);
  const int64_t I = va_arg(Args, int64_t);
  const double D = va_arg(Args, double);
  va_end(Args);
  return First + 5 * V + 7 * static_cast<int32_t>(I) + static_cast<int32_t>(4 * D);
}

uint64_t zeroId(uint32_t) { return 0; }
uint64_t oneSize(uint32_t) { return 1; }
void noBarrier(uint32_t) {}
void noCall() {}

/// One function's arguments: buffers for the pointers, small values for
/// the scalars.
struct Arguments {
  std::vector<std::vector<uint32_t>> Buffers;
  std::vector<uint64_t> Slots = std::vector<uint64_t>(ArgumentSlots, 0);
  std::vector<uint8_t> Result = std::vector<uint8_t>(256, 0);
};

Arguments makeArguments(const Function &F, std::mt19937 &Random) {
  Arguments A;
  const StringRef Name = F.getName();
  // Pointer walks read links from their buffers: theirs stay zero (null,
  // or link 0), and their counts stay small.
  const bool Walk = Name == "list.walk" || Name == "through.load";
  // Counts start at 3: the kernels' loops run under guards the kernel's
  // caller checked (the stencil's interior is at least one cell).
  std::uniform_int_distribution<uint32_t> Word(0, 15), Count(3, 8), Bit(0, 1);
  for (const Argument &Arg : F.args()) {
    Type *Ty = Arg.getType();
    uint64_t &Slot = A.Slots[Arg.getArgNo()];
    if (Ty->isPointerTy()) {
      A.Buffers.emplace_back(BufferWords);
      if (!Walk)
        for (uint32_t &W : A.Buffers.back())
          W = Word(Random);
      continue;
    }
    if (Ty->isFloatTy()) {
      const float Value = 0.25f * static_cast<float>(Word(Random));
      std::memcpy(&Slot, &Value, sizeof(Value));
    } else if (Ty->isIntegerTy(1)) {
      Slot = Bit(Random);
    } else {
      Slot = Walk ? 1 : Count(Random);
    }
  }
  // walk(begin, end, nodes, out): end lies after begin in one buffer, and
  // the links run 0, 1, ... to a negative one.
  if (Name == "walk") {
    const unsigned Length = Count(Random);
    A.Buffers.resize(4);
    std::vector<uint32_t> &Nodes = A.Buffers[2];
    const unsigned Links = Count(Random);
    for (unsigned I = 0; I < Links; ++I)
      Nodes[2 * I + 1] = I + 1;
    Nodes[2 * Links + 1] = static_cast<uint32_t>(-1);
    A.Slots[1] = Length;
  }
  return A;
}

/// Points the pointer slots at the buffers (`walk`'s end at begin plus its
/// length).
void bindBuffers(const Function &F, Arguments &A) {
  unsigned Buffer = 0;
  for (const Argument &Arg : F.args())
    if (Arg.getType()->isPointerTy()) {
      if (F.getName() == "walk" && Arg.getArgNo() == 1) {
        A.Slots[1] = reinterpret_cast<uint64_t>(A.Buffers[0].data() + A.Slots[1]);
        ++Buffer;
        continue;
      }
      A.Slots[Arg.getArgNo()] = reinterpret_cast<uint64_t>(A.Buffers[Buffer++].data());
    }
}

/// Whether `M` opens a directive region anywhere.
bool hasDirectives(const Module &M) {
  const Function *Entry = M.getFunction("llvm.directive.region.entry");
  return Entry && !Entry->use_empty();
}

/// A module through `Pipeline` (with the loop optimiser registered) into a
/// JIT of its own; empty when it succeeded. `IRText` gets the module as
/// the pipeline left it. Instruction selection cannot lower the operand
/// bundles of directive calls (it stops the process), so a module that
/// still has directives loses them afterwards, as the kernel pipeline
/// removes them before code generation: the same pass on both sides of a
/// comparison.
std::string build(const std::string &Text, StringRef Pipeline, harness::KernelJit &Jit,
                  std::string *IRText = nullptr) {
  auto Context = std::make_unique<LLVMContext>();
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M =
      parseIR(MemoryBufferRef(Text, "fixture"), Diagnostic, *Context);
  if (!M)
    return "does not parse: " + Diagnostic.getMessage().str();
  harness::setHostTarget(*M);
  setHostFunctionsExternal(*M);
  auto Register = [](PassBuilder &PB) {
    registerLoopOptPasses(PB, nullptr);
    registerVPOPasses(PB, nullptr);
  };
  if (Error E = runKernelPassPipeline(*M, Pipeline, {}, nullptr, false, Register))
    return toString(std::move(E));
  std::string Problems;
  raw_string_ostream Stream(Problems);
  if (verifyModule(*M, &Stream))
    return "not verifier-clean: " + Problems;
  if (IRText) {
    raw_string_ostream Out(*IRText);
    M->print(Out, nullptr);
  }
  if (hasDirectives(*M)) {
    if (Error E = runKernelPassPipeline(*M, "function(vpo-directive-cleanup)", {}, nullptr, false,
                                        Register))
      return toString(std::move(E));
    if (hasDirectives(*M))
      return "directives survived their clean-up";
    if (verifyModule(*M, &Stream))
      return "not verifier-clean without directives: " + Problems;
  }
  addCallWrappers(*M);
  if (!Jit.error().empty())
    return Jit.error();
  for (const char *Name : {"_Z13get_global_idj", "_Z12get_local_idj", "get_base_global_id."})
    Jit.defineSymbol(Name, reinterpret_cast<const void *>(&zeroId));
  Jit.defineSymbol("_Z14get_local_sizej", reinterpret_cast<const void *>(&oneSize));
  Jit.defineSymbol("_Z7barrierj", reinterpret_cast<const void *>(&noBarrier));
  Jit.defineSymbol("g", reinterpret_cast<const void *>(&noCall));
  Jit.defineSymbol("va.sum", reinterpret_cast<const void *>(&vaSum));
  for (const auto &[Name, Address] : LoopNestBuiltins::Symbols())
    Jit.defineSymbol(Name, Address);
  return Jit.addModule(std::move(M), std::move(Context));
}

/// Runs every function of `Text` with and without the pass on `Seeds`
/// argument sets; `What` names the module in failures.
void expectSameResults(const std::string &Text, const std::string &What,
                       StringRef Pipeline = WithPass, bool ForceCodeGen = false) {
  harness::KernelJit On, Off;
  std::string OnIR;
  {
    std::optional<ScopedFlag> Force;
    if (ForceCodeGen) {
      Force.emplace("force-hir-cg");
      ASSERT_TRUE(*Force);
    }
    ASSERT_EQ(build(Text, Pipeline, On, &OnIR), "") << What;
  }
  ASSERT_EQ(build(Text, WithoutPass, Off), "") << What;
  // Without the clean-up an unused declaration of the copy stays.
  for (StringRef Line : split(OnIR, '\n')) {
    if (!Line.starts_with("declare")) {
      EXPECT_FALSE(Line.contains("@llvm.ssa.copy")) << What << ": a copy survived: " << Line.str();
    }
  }
  if (Pipeline == WithCodeGen || Pipeline == WithCodeGenTwice || Pipeline == WithTempCleanup ||
      ForceCodeGen) {
    for (const char *Mark : {"hir_ssa_deconstructed", "pre_loopopt", "!in.de.ssa", "!out.de.ssa",
                             "!live.range.de.ssa", "!traceback.de.ssa"}) {
      EXPECT_EQ(OnIR.find(Mark), std::string::npos) << What << ": " << Mark << " survived";
    }
  }

  LLVMContext Context;
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseIR(MemoryBufferRef(Text, "fixture"), Diagnostic, Context);
  ASSERT_TRUE(M) << What;
  for (const Function &F : *M) {
    if (F.isDeclaration() || F.arg_size() > ArgumentSlots)
      continue;
    const std::string Name = F.getName().str();
    using Wrapper = void(uint64_t *, uint8_t *);
    std::string Error;
    auto *CallOn = reinterpret_cast<Wrapper *>(On.lookup(Name + ".call", &Error));
    auto *CallOff = reinterpret_cast<Wrapper *>(Off.lookup(Name + ".call", &Error));
    ASSERT_TRUE(CallOn && CallOff) << What << " " << Name << ": " << Error;
    for (unsigned Seed = 1; Seed <= 4; ++Seed) {
      std::mt19937 Random(Seed);
      Arguments ForOn = makeArguments(F, Random);
      Arguments ForOff = ForOn;
      bindBuffers(F, ForOn);
      bindBuffers(F, ForOff);
      CallOn(ForOn.Slots.data(), ForOn.Result.data());
      CallOff(ForOff.Slots.data(), ForOff.Result.data());
      EXPECT_EQ(ForOn.Buffers, ForOff.Buffers) << What << " " << Name << " seed " << Seed;
      EXPECT_EQ(ForOn.Result, ForOff.Result) << What << " " << Name << " seed " << Seed;
    }
  }
}

TEST(SSADeconstructionJit, LoopNestKernelsComputeTheSame) {
  expectSameResults(readFile(ZEMYX_LOOPOPT_KERNELS_DIR "/loopnests.ll"), "loopnests.ll");
}

TEST(SSADeconstructionJit, FixturesComputeTheSame) {
  for (const auto &[Name, Text] :
       splitPieces(readFile(ZEMYX_LOOPOPT_LIT_DIR "/SSADeconstruction/deconstruction.test")))
    expectSameResults(Text, Name);
  expectSameResults(readFile(ZEMYX_LOOPOPT_LIT_DIR "/SCCFormation/components.ll"),
                    "components.ll");
}

TEST(SSADeconstructionJit, HostileShapesComputeTheSameWithAndWithoutLoopClosedForm) {
  for (const auto &[Name, Text] :
       splitPieces(readFile(ZEMYX_LOOPOPT_LIT_DIR "/SSADeconstruction/bad-input.test")))
    for (StringRef Pipeline : {WithPass, WithPassNoLCSSA})
      expectSameResults(Text, Name + " " + Pipeline.str(), Pipeline);
}

TEST(SSADeconstructionJit, UnchangedRegionsThroughCodeGenComputeTheSame) {
  for (const char *Pipeline : {WithCodeGen, WithCodeGenTwice}) {
    expectSameResults(readFile(ZEMYX_LOOPOPT_KERNELS_DIR "/loopnests.ll"), "loopnests.ll",
                      Pipeline);
    for (const auto &[Name, Text] :
         splitPieces(readFile(ZEMYX_LOOPOPT_LIT_DIR "/SSADeconstruction/deconstruction.test")))
      expectSameResults(Text, Name + " " + Pipeline, Pipeline);
    // Adjacent regions, switch entries, a hundred regions, phis of every
    // type.
    for (const auto &[Name, Text] :
         splitPieces(readFile(ZEMYX_LOOPOPT_LIT_DIR "/SSADeconstruction/bad-input.test")))
      expectSameResults(Text, Name + " " + Pipeline, Pipeline);
  }
}

/// A loop over a switch of `Cases` cases on a scaled load; the cases add
/// different amounts and store them back.
std::string switchLoop(unsigned Cases) {
  std::string T = "define i32 @bigswitch(ptr %a, i32 %n) \"pre_loopopt\" {\n"
                  "entry:\n  br label %loop\n"
                  "loop:\n"
                  "  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]\n"
                  "  %s = phi i32 [ 0, %entry ], [ %s.next, %latch ]\n"
                  "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n"
                  "  %v = load i32, ptr %p\n"
                  "  %k = mul i32 %v, 7\n"
                  "  switch i32 %k, label %def [\n";
  // Appended piece by piece: gcc 12 takes "literal" + std::string for an
  // overlapping copy (-Wrestrict) where it inlines it.
  for (unsigned C = 0; C < Cases; ++C) {
    T += "    i32 ";
    T += std::to_string(int(C) * 7 - 35);
    T += ", label %c";
    T += std::to_string(C);
    T += "\n";
  }
  T += "  ]\n";
  for (unsigned C = 0; C < Cases; ++C) {
    T += 'c';
    T += std::to_string(C);
    T += ":\n  br label %latch\n";
  }
  T += "def:\n  br label %latch\nlatch:\n  %add = phi i32 ";
  for (unsigned C = 0; C < Cases; ++C) {
    T += "[ ";
    T += std::to_string(C % 13);
    T += ", %c";
    T += std::to_string(C);
    T += " ], ";
  }
  T += "[ 100, %def ]\n"
       "  %s.next = add i32 %s, %add\n"
       "  store i32 %add, ptr %p\n"
       "  %i.next = add nuw nsw i64 %i, 1\n"
       "  %ni = zext i32 %n to i64\n"
       "  %d = icmp eq i64 %i.next, %ni\n"
       "  br i1 %d, label %exit, label %loop\n"
       "exit:\n  %r = phi i32 [ %s.next, %latch ]\n  ret i32 %r\n}\n";
  return T;
}

/// A perfect nest `Depth` deep of two iterations each, its innermost body
/// bumping a word the IVs' sum picks and summing what it read.
std::string deepNest(unsigned Depth) {
  auto N = [](const char *Prefix, unsigned D) { return std::string(Prefix) + std::to_string(D); };
  std::string T = "define i64 @deep(ptr %a, i64 %n) \"pre_loopopt\" {\nentry:\n  br label %h0\n";
  for (unsigned D = 0; D < Depth; ++D) {
    const std::string Prev = D == 0 ? "entry" : N("h", D - 1);
    const std::string Init = D == 0 ? "0" : "%" + N("s", D - 1);
    T += N("h", D) + ":\n";
    T += "  %" + N("i", D) + " = phi i64 [ 0, %" + Prev + " ], [ %" + N("i", D) + ".next, %" +
         N("l", D) + " ]\n";
    T += "  %" + N("s", D) + " = phi i64 [ " + Init + ", %" + Prev + " ], [ %" + N("s", D) +
         ".next, %" + N("l", D) + " ]\n";
    if (D + 1 < Depth)
      T += "  br label %" + N("h", D + 1) + "\n";
  }
  const unsigned Last = Depth - 1;
  T += "  %x0 = add i64 %i0, 0\n";
  for (unsigned D = 1; D < Depth; ++D)
    T += "  %" + N("x", D) + " = add i64 %" + N("x", D - 1) + ", %" + N("i", D) + "\n";
  T += "  %p = getelementptr inbounds i32, ptr %a, i64 %" + N("x", Last) + "\n"
       "  %v = load i32, ptr %p\n  %w = add i32 %v, 1\n  store i32 %w, ptr %p\n"
       "  %vv = zext i32 %v to i64\n"
       "  %" + N("s", Last) + ".in = add i64 %" + N("s", Last) + ", %vv\n"
       "  br label %" + N("l", Last) + "\n";
  for (unsigned D = Depth; D-- > 0;) {
    T += N("l", D) + ":\n";
    if (D == Last)
      T += "  %" + N("s", D) + ".next = phi i64 [ %" + N("s", D) + ".in, %" + N("h", D) + " ]\n";
    else
      T += "  %" + N("s", D) + ".next = phi i64 [ %" + N("s", D + 1) + ".next, %" +
           N("l", D + 1) + " ]\n";
    T += "  %" + N("i", D) + ".next = add nuw nsw i64 %" + N("i", D) + ", 1\n";
    T += "  %" + N("d", D) + " = icmp eq i64 %" + N("i", D) + ".next, 2\n";
    T += "  br i1 %" + N("d", D) + ", label %" + (D == 0 ? std::string("exit") : N("l", D - 1)) +
         ", label %" + N("h", D) + "\n";
  }
  T += "exit:\n  %r = phi i64 [ %s0.next, %l0 ]\n  ret i64 %r\n}\n";
  return T;
}

/// Every region the code generator can lower goes IR -> HIR -> IR; the
/// result verifies and computes what the input computed. Regions it
/// lowers must show up: a lowering that always declined would pass the
/// comparison unnoticed.
TEST(SSADeconstructionJit, ForcedRoundTripComputesTheSame) {
  const std::string Nests = readFile(ZEMYX_LOOPOPT_KERNELS_DIR "/loopnests.ll");
  expectSameResults(Nests, "loopnests.ll forced", WithForcedCodeGen, true);
  expectSameResults(Nests, "loopnests.ll forced, cleaned", WithCodeGen, true);
  for (const auto &[Name, Text] :
       splitPieces(readFile(ZEMYX_LOOPOPT_LIT_DIR "/SSADeconstruction/deconstruction.test")))
    expectSameResults(Text, Name + " forced", WithForcedCodeGen, true);
  for (const auto &[Name, Text] :
       splitPieces(readFile(ZEMYX_LOOPOPT_LIT_DIR "/SSADeconstruction/bad-input.test")))
    expectSameResults(Text, Name + " forced", WithForcedCodeGen, true);
  expectSameResults(readFile(ZEMYX_LOOPOPT_LIT_DIR "/SCCFormation/components.ll"),
                    "components.ll forced", WithForcedCodeGen, true);

  // Wrapping i8 and i1 IVs, an i128 IV beyond 64 bits, a bound at the
  // largest i64 left early, an unsigned outer IV past the signed maximum, a
  // preheader region whose value reaches a later phi, an irreducible body.
  expectSameResults(readFile(ZEMYX_LOOPOPT_LIT_DIR "/CodeGen/Inputs/hostile-shapes.ll"),
                    "hostile-shapes.ll forced", WithForcedCodeGen, true);
  // Do-while loops inside and around counted loops, nested, left early;
  // with the thresholds relaxed the outer loops join the regions too.
  const std::string DoWhile = readFile(ZEMYX_LOOPOPT_LIT_DIR "/CodeGen/Inputs/do-while.ll");
  expectSameResults(DoWhile, "do-while.ll forced", WithForcedCodeGen, true);
  // Whole float3 and int4 values, lane extracts and inserts, a shuffle,
  // struct results taken apart and built, a stack buffer per iteration.
  const std::string Aggregates = readFile(ZEMYX_LOOPOPT_LIT_DIR "/CodeGen/Inputs/aggregates.ll");
  expectSameResults(Aggregates, "aggregates.ll forced", WithForcedCodeGen, true);
  expectSameResults(Aggregates, "aggregates.ll forced, cleaned", WithCodeGen, true);
  // Regions spanning sibling loops and the code between them, SIMD loops
  // beside plain ones among them (the functions without calls of undefined
  // functions).
  expectSameResults(
      withoutUndefinedCalls(
          readFile(ZEMYX_LOOPOPT_LIT_DIR "/RegionIdentification/fusion-spans.ll")),
      "fusion-spans.ll forced", WithForcedCodeGen, true);
  // SIMD-directive loops: the directive calls made again around the new
  // loop, a clause naming a private variable, a stride of two; a distribute
  // point and loops with pragmas beside them. Each SIMD loop is lowered, not
  // kept.
  for (const char *Fixture :
       {"/CodeGen/simd-loops.ll", "/RegionIdentification/directives.ll"}) {
    const std::string Text = readFile(std::string(ZEMYX_LOOPOPT_LIT_DIR) + Fixture);
    expectSameResults(Text, std::string(Fixture) + " forced", WithForcedCodeGen, true);
    expectSameResults(Text, std::string(Fixture) + " forced, cleaned", WithCodeGen, true);
  }
  {
    ScopedFlag Force("force-hir-cg");
    struct Row {
      const char *Fixture;
      std::vector<const char *> Functions;
    } Rows[] = {
        {"/CodeGen/simd-loops.ll", {"@simd.plain(", "@simd.by.two("}},
        {"/RegionIdentification/directives.ll", {"@simd("}},
        {"/SSADeconstruction/deconstruction.test", {"@directive("}},
        {"/RegionIdentification/fusion-spans.ll", {"@plain.then.simd(", "@simd.then.plain("}},
    };
    for (const Row &R : Rows) {
      std::string Text = readFile(std::string(ZEMYX_LOOPOPT_LIT_DIR) + R.Fixture);
      if (StringRef(R.Fixture).ends_with(".test"))
        for (const auto &[Name, Piece] : splitPieces(Text))
          if (Name == "directive.ll")
            Text = Piece;
      harness::KernelJit Jit;
      std::string IR;
      ASSERT_EQ(build(withoutUndefinedCalls(Text), WithForcedCodeGen, Jit, &IR), "") << R.Fixture;
      for (const char *Function : R.Functions) {
        const StringRef Rest = functionText(IR, Function);
        ASSERT_FALSE(Rest.empty()) << Function;
        EXPECT_TRUE(Rest.contains("region.1:")) << Function << " was not lowered";
        EXPECT_TRUE(Rest.contains("\"DIR.OMP.END.SIMD\"")) << Function << ": no exit directive";
      }
    }
  }
  // Each of these fixtures forced, and forced with the clean-up after:
  // blobs of every kind the expression emitter makes, and region-invariant
  // ones read from the code before the region; whole expressions computed
  // before the loops in which they are invariant, and ones that stay
  // because a blob may trap or varies; addresses computed before the loops
  // in which their base and subscripts are invariant, dimension by
  // dimension, and one that stays in its loop; structure fields after a
  // subscript (arrays of structures, structures of arrays, fields after
  // both of two dimensions, nested structures, fields of globals and a
  // subscript that is not in bounds).
  for (const std::string Fixture : {"blobs.ll", "expressions.ll", "addresses.ll", "structs.ll"}) {
    const std::string IR = readFile(ZEMYX_LOOPOPT_LIT_DIR "/CodeGen/Inputs/" + Fixture);
    expectSameResults(IR, Fixture + " forced", WithForcedCodeGen, true);
    expectSameResults(IR, Fixture + " forced, cleaned", WithCodeGen, true);
  }
  // Loops around an inlined helper with restrict parameters: each
  // iteration declares its scopes anew, a counted loop and a do-while loop.
  const std::string Scopes = readFile(ZEMYX_LOOPOPT_LIT_DIR "/CodeGen/Inputs/scopes.ll");
  expectSameResults(Scopes, "scopes.ll forced", WithForcedCodeGen, true);
  expectSameResults(Scopes, "scopes.ll forced, cleaned", WithCodeGen, true);
  {
    const loopopt::StressTestingMode Saved = loopopt::StressTestingVal;
    loopopt::StressTestingVal = loopopt::StressMax;
    expectSameResults(DoWhile, "do-while.ll forced, every loop", WithForcedCodeGen, true);
    expectSameResults(Nests, "loopnests.ll forced, every loop", WithForcedCodeGen, true);
    loopopt::StressTestingVal = Saved;
  }
  // A switch of 100 cases (lowered) and one of 1,000 (too big for a
  // region); nests 9 and 12 deep.
  for (unsigned Cases : {100u, 1000u})
    expectSameResults(switchLoop(Cases), "switch of " + std::to_string(Cases) + " cases",
                      WithForcedCodeGen, true);
  for (unsigned Depth : {9u, 12u})
    expectSameResults(deepNest(Depth), std::to_string(Depth) + "-deep nest", WithForcedCodeGen,
                      true);

  // Calls made again: through a pointer chosen in the loop, with variable
  // arguments, and musttail calls ending function-level regions; each of
  // these functions is lowered, not kept (the loops with calls form regions
  // only with the thresholds relaxed).
  {
    const loopopt::StressTestingMode Saved = loopopt::StressTestingVal;
    loopopt::StressTestingVal = loopopt::StressMax;
    const std::string Calls = readFile(ZEMYX_LOOPOPT_LIT_DIR "/CodeGen/Inputs/calls.ll");
    expectSameResults(Calls, "calls.ll forced", WithForcedCodeGen, true);
    expectSameResults(Calls, "calls.ll forced, cleaned", WithCodeGen, true);
    harness::KernelJit CallsJit;
    std::string CallsIR;
    ScopedFlag Force("force-hir-cg");
    ASSERT_EQ(build(Calls, WithForcedCodeGen, CallsJit, &CallsIR), "");
    for (const char *Function : {"@indirect(", "@varargs(", "@musttail(", "@musttail.void("}) {
      const StringRef Rest = functionText(CallsIR, Function);
      ASSERT_FALSE(Rest.empty()) << Function;
      EXPECT_TRUE(Rest.contains("region.1:")) << Function << " was not lowered";
    }
    loopopt::StressTestingVal = Saved;
  }

  harness::KernelJit Jit;
  std::string IR;
  ScopedFlag Force("force-hir-cg");
  ASSERT_EQ(build(Nests, WithForcedCodeGen, Jit, &IR), "");
  EXPECT_NE(IR.find("region."), std::string::npos) << "no region was lowered";
  EXPECT_NE(IR.find("afterloop."), std::string::npos) << "no loop was lowered";
  // Both loops of the scopes' fixture are lowered, not kept.
  harness::KernelJit ScopesJit;
  std::string ScopesIR;
  ASSERT_EQ(build(Scopes, WithForcedCodeGen, ScopesJit, &ScopesIR), "");
  EXPECT_NE(ScopesIR.find("afterloop."), std::string::npos) << "the counted loop was kept";
  EXPECT_NE(ScopesIR.find("hir.L."), std::string::npos) << "the do-while loop was kept";
}

/// The temp clean-up rewrites HIR (loads folded into their uses, copies
/// replaced by what they copy); lowered with every region forced, each
/// input computes what it computed without the loop optimiser, and the
/// clean-up must have changed the lowered code of the loop-nest kernels.
TEST(SSADeconstructionJit, TempCleanupThroughForcedRoundTripComputesTheSame) {
  const std::string Nests = readFile(ZEMYX_LOOPOPT_KERNELS_DIR "/loopnests.ll");
  expectSameResults(Nests, "loopnests.ll cleaned temps", WithTempCleanup, true);
  for (const char *Fixture : {"/Framework/temp-cleanup.ll", "/CodeGen/Inputs/round-trip.ll",
                              "/CodeGen/Inputs/hostile-shapes.ll", "/CodeGen/Inputs/do-while.ll",
                              "/SCCFormation/components.ll", "/CodeGen/simd-loops.ll",
                              "/RegionIdentification/directives.ll"})
    expectSameResults(readFile(std::string(ZEMYX_LOOPOPT_LIT_DIR) + Fixture),
                      std::string(Fixture) + " cleaned temps", WithTempCleanup, true);
  for (const auto &[Name, Text] :
       splitPieces(readFile(ZEMYX_LOOPOPT_LIT_DIR "/SSADeconstruction/deconstruction.test")))
    expectSameResults(Text, Name + " cleaned temps", WithTempCleanup, true);

  harness::KernelJit Plain, Cleaned;
  std::string PlainIR, CleanedIR;
  ScopedFlag Force("force-hir-cg");
  ASSERT_EQ(build(Nests, WithForcedCodeGen, Plain, &PlainIR), "");
  ASSERT_EQ(build(Nests, WithTempCleanup, Cleaned, &CleanedIR), "");
  EXPECT_NE(PlainIR, CleanedIR) << "the temp clean-up changed nothing that was lowered";
}

/// Function-level regions: each function is one region after its entry
/// block's body, left through its returns or its unreachable end. Lowered,
/// every input computes what it computed, and the new code is what runs.
TEST(SSADeconstructionJit, FunctionLevelRegionsThroughForcedRoundTripComputeTheSame) {
  ScopedFlag FunctionLevel("hir-create-function-level-region");
  ASSERT_TRUE(FunctionLevel);
  const std::string Nests = readFile(ZEMYX_LOOPOPT_KERNELS_DIR "/loopnests.ll");
  expectSameResults(Nests, "loopnests.ll function-level", WithForcedCodeGen, true);
  expectSameResults(Nests, "loopnests.ll function-level, cleaned", WithCodeGen, true);
  for (const char *Fixture : {"/Framework/function-level.ll", "/CodeGen/Inputs/round-trip.ll",
                              "/CodeGen/Inputs/hostile-shapes.ll", "/CodeGen/Inputs/do-while.ll",
                              "/SCCFormation/components.ll"})
    expectSameResults(readFile(std::string(ZEMYX_LOOPOPT_LIT_DIR) + Fixture),
                      std::string(Fixture) + " function-level", WithForcedCodeGen, true);

  harness::KernelJit Jit;
  std::string IR;
  ScopedFlag Force("force-hir-cg");
  ASSERT_EQ(build(readFile(ZEMYX_LOOPOPT_LIT_DIR "/Framework/function-level.ll"),
                  WithForcedCodeGen, Jit, &IR),
            "");
  for (const char *Function : {"@one(", "@guard(", "@early(", "@two.exits(", "@dead.end("}) {
    StringRef Rest = StringRef(IR);
    const size_t At = Rest.find(Function);
    ASSERT_NE(At, StringRef::npos) << Function;
    Rest = Rest.drop_front(At);
    Rest = Rest.take_front(Rest.find("\ndefine "));
    EXPECT_TRUE(Rest.contains("region.1:")) << Function << " was not lowered";
  }
}

/// Generated nests whose inner loop's exit block SSA deconstruction splits
/// while it splits an edge: the new block belongs to the region, so the
/// lowered early exit stays in the new code (it used to branch into the
/// old code, whose values the new code had bypassed), and the phis the
/// split gives it are deconstructed (their values used to be read from
/// slots nothing wrote).
TEST(SSADeconstructionJit, LoopExitSplitBySSADeconstructionStaysInTheRegion) {
  for (const char *Fixture : {"/CodeGen/Inputs/exit-split.ll", "/CodeGen/Inputs/exit-split-phis.ll"}) {
    const std::string Text = readFile(std::string(ZEMYX_LOOPOPT_LIT_DIR) + Fixture);
    expectSameResults(Text, std::string(Fixture) + " forced", WithForcedCodeGen, true);
    expectSameResults(Text, std::string(Fixture) + " cleaned temps", WithTempCleanup, true);
  }
}

} // namespace

