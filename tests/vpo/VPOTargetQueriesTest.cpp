// The target queries of the vectoriser on each processor tier: the class
// vector variants are matched against, AVX-512 vector-length support, the
// math library's instruction-set name and the advanced-optimisation levels,
// through a real x86 target machine and without one (from the function's
// attributes alone); then variant classes against target classes.

#include "Vectorizer/VPOTargetQueries.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Checks what the vectoriser's target queries answer for each processor tier, with one row giving
// the attributes to compile for and the answers expected. `moduleFor` turns a row into IR whose
// functions carry those attributes, and the parameterised fixture parses it and makes a machine
// for a plain x86-64. The tier therefore reaches the queries through the function and not through
// the machine. The later tests ask across several tiers and threads, for another architecture, and
// about variant classes alone. `OptionValue` changes process-wide options for the length of a
// scope.
struct TierCase {
  const char *Name;
  const char *CPU;
  const char *Features;
  const char *PreferWidth; // "" for none
  VFISAKind ISAClass;
  bool VLX;
  const char *MathISA;
};

// Neighbouring rows often differ in one input to show what it decides. Preferring 512 bits changes
// the math set on v4 but not on v3, which stays at `avx2`, and removing VL clears `VLX` but keeps
// the AVX512 class. Position matters as well: a later test takes the plain v4 row as `Tiers[5]`.
// Names must stay distinct after every character that is not a letter or digit becomes an
// underscore, because they become test names.
const TierCase Tiers[] = {
    {"generic", "x86-64", "", "", VFISAKind::SSE, false, "all"},
    {"v2", "x86-64-v2", "", "", VFISAKind::SSE, false, "sse42"},
    {"generic with AVX", "x86-64", "+avx", "", VFISAKind::AVX, false, "avx"},
    {"v3", "x86-64-v3", "", "", VFISAKind::AVX2, false, "avx2"},
    {"v3 preferring 512 bits", "x86-64-v3", "", "512", VFISAKind::AVX2, false, "avx2"},
    {"v4", "x86-64-v4", "", "", VFISAKind::AVX512, true, "mainavx512zmmlow"},
    {"v4 preferring 512 bits", "x86-64-v4", "", "512", VFISAKind::AVX512, true, "mainavx512"},
    {"v4 preferring 256 bits", "x86-64-v4", "", "256", VFISAKind::AVX512, true,
     "mainavx512zmmlow"},
    {"v4 without VL", "x86-64-v4", "-avx512vl", "512", VFISAKind::AVX512, false, "mainavx512"},
    {"v3 with AVX-512F", "x86-64-v3", "+avx512f", "512", VFISAKind::AVX512, false, "mainavx512"},
};

/// A module with one function per tier and advanced-optimisation setting
/// ("" none, "true", "false").
std::string moduleFor(const TierCase &T, const char *Triple) {
  std::string IR = "target triple = \"";
  IR += Triple;
  IR += "\"\n";
  for (const char *Advanced : {"", "true", "false"}) {
    IR += "define void @f";
    IR += Advanced;
    IR += "() #";
    // Picks the attribute group by first letter: "true" gives group 1, "false" gives group 2, and
    // the empty string, whose first character is the terminator, gives group 0. The loop below
    // writes the groups with the same numbering, so the two must change together.
    IR += Advanced[0] == 't' ? "1" : Advanced[0] == 'f' ? "2" : "0";
    IR += " {\n  ret void\n}\n";
  }
  for (unsigned I = 0; I < 3; ++I) {
    IR += "attributes #";
    IR += std::to_string(I);
    IR += " = { \"target-cpu\"=\"";
    IR += T.CPU;
    IR += "\"";
    // An empty column leaves the attribute out altogether, so those functions show the behaviour
    // without it and not with an empty value.
    if (*T.Features) {
      IR += " \"target-features\"=\"";
      IR += T.Features;
      IR += "\"";
    }
    if (*T.PreferWidth) {
      IR += " \"prefer-vector-width\"=\"";
      IR += T.PreferWidth;
      IR += "\"";
    }
    if (I == 1)
      IR += " \"advanced-optim\"=\"true\"";
    if (I == 2)
      IR += " \"advanced-optim\"=\"false\"";
    IR += " }\n";
  }
  return IR;
}

// Sets a registered boolean option for a scope and puts the old value back at its end, so that
// tests running later in the process see the earlier setting. An unknown name fails the test and
// leaves the object without effect. The cast is not checked: the named option must really be a
// `cl::opt<bool>`. The option is shared by the whole process, so objects for the same option have
// to end in reverse order of their creation.
class OptionValue {
public:
  OptionValue(StringRef Name, bool Value)
      : Option(static_cast<cl::opt<bool> *>(cl::getRegisteredOptions().lookup(Name))) {
    EXPECT_NE(Option, nullptr) << Name.str();
    if (Option) {
      Old = *Option;
      Option->setValue(Value);
    }
  }
  ~OptionValue() {
    if (Option)
      Option->setValue(Old);
  }

private:
  cl::opt<bool> *Option;
  bool Old = false;
};

// Parses the module of one tier and creates the machine for it. If the x86 target is not built in,
// the skip in `SetUp` also keeps the test body from running, so the bodies can use `TM` without a
// check.
struct TargetQueriesOnTiers : ::testing::TestWithParam<TierCase> {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<TargetMachine> TM;

  void SetUp() override {
    InitializeAllTargets();
    InitializeAllTargetMCs();
    SMDiagnostic Err;
    M = parseAssemblyString(moduleFor(GetParam(), "x86_64-unknown-linux-gnu"), Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    std::string Error;
    const Target *T = TargetRegistry::lookupTarget(M->getTargetTriple(), Error);
    if (!T)
      GTEST_SKIP() << "no x86 target: " << Error;
    // The machine itself is the baseline for every tier. Differences between tiers come from the
    // attributes of the function that is passed when its target information is requested.
    TM.reset(T->createTargetMachine(M->getTargetTriple(), "x86-64", "", TargetOptions(),
                                    std::nullopt));
    ASSERT_TRUE(TM);
  }
};

TEST_P(TargetQueriesOnTiers, AnswerFromTheFunctionsProcessorFeaturesAndAttributes) {
  const TierCase &T = GetParam();
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  for (const char *Name : {"f", "ftrue", "ffalse"}) {
    const Function &F = *M->getFunction(Name);
    TargetTransformInfo TTI = TM->getTargetTransformInfo(F);
    // Both passes expect the same answers, so a query that works only through the machine's
    // subtarget fails in the second one.
    for (const TargetMachine *Machine : {static_cast<const TargetMachine *>(TM.get()),
                                         static_cast<const TargetMachine *>(nullptr)}) {
      SCOPED_TRACE(std::string(Name) + (Machine ? " with the machine" : " from attributes"));
      VPOTargetQueries Q(F, TTI, &TLI, Machine);
      EXPECT_EQ(Q.getTargetISAClass(), T.ISAClass);
      EXPECT_EQ(VPOTargetQueries::getTargetISAClass(F), T.ISAClass);
      EXPECT_EQ(Q.hasVLX(), T.VLX);
      std::optional<StringRef> MathISA = Q.getISASetForUVKFunctions();
      ASSERT_TRUE(MathISA.has_value());
      EXPECT_EQ(*MathISA, T.MathISA);
      EXPECT_EQ(Q.isAVX512WithNarrowRegistersMathISA(), StringRef(T.MathISA) == "mainavx512zmmlow");
      EXPECT_FALSE(Q.doesVectorFuncNeedArgRepacking("__kvlm_sinf8"));
      // Only the function with the attribute set to "true" counts as advanced, which assumes that
      // the command-line option is off. Levels 0 to 3 then follow the attribute, level 4 also
      // needs the AVX512 class, and level 5 is off on every tier.
      const bool Advanced = StringRef(Name) == "ftrue";
      for (unsigned Level = 0; Level <= 3; ++Level)
        EXPECT_EQ(Q.isAdvancedOptEnabled(Level), Advanced) << Level;
      EXPECT_EQ(Q.isAdvancedOptEnabled(4), Advanced && T.ISAClass == VFISAKind::AVX512);
      EXPECT_FALSE(Q.isAdvancedOptEnabled(5));
      // Strided-access grouping pays below AVX-512, and on AVX-512 only
      // without the advanced optimisations; x86 groups aggressively and has
      // the unpack shuffles.
      EXPECT_EQ(Q.isVPlanVLSProfitable(), !(Advanced && T.ISAClass == VFISAKind::AVX512));
      EXPECT_TRUE(Q.isAggressiveVLSProfitable());
      EXPECT_TRUE(Q.hasTargetSpecificShuffleMasks());
      // With four elements per input, 0 to 3 name the first vector and 4 to 7 the second. The mask
      // 0, 4, 2, 6 thus interleaves the even elements of both, while 0, 1, 2, 3 just returns the
      // first vector.
      EXPECT_TRUE(Q.isTargetSpecificShuffleMask({0, 4, 2, 6}));
      EXPECT_FALSE(Q.isTargetSpecificShuffleMask({0, 1, 2, 3}));
    }
  }
}

TEST_P(TargetQueriesOnTiers, TheOptionEnablesAdvancedLevelsUnlessTheFunctionTurnsThemOff) {
  const TierCase &T = GetParam();
  // Stays in force until the test ends. The function without the attribute now follows the option,
  // while "false" on a function still wins over it; level 4 keeps its need for AVX512 either way.
  OptionValue Advanced("enable-zemyx-advanced-opts", true);
  EXPECT_TRUE(VPOTargetQueries::getAdvancedOptsOption());
  for (const char *Name : {"f", "ftrue", "ffalse"}) {
    const Function &F = *M->getFunction(Name);
    TargetTransformInfo TTI = TM->getTargetTransformInfo(F);
    VPOTargetQueries Q(F, TTI, nullptr, TM.get());
    const bool On = StringRef(Name) != "ffalse";
    EXPECT_EQ(Q.isAdvancedOptEnabled(0), On) << Name;
    EXPECT_EQ(Q.isAdvancedOptEnabled(2), On) << Name;
    EXPECT_EQ(Q.isAdvancedOptEnabled(4), On && T.ISAClass == VFISAKind::AVX512) << Name;
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, TargetQueriesOnTiers, ::testing::ValuesIn(Tiers),
                         [](const ::testing::TestParamInfo<TierCase> &Info) {
                           // Test names may hold only letters, digits and underscores, so "v3 with
                           // AVX-512F" becomes "v3_with_AVX_512F". The cast to unsigned char is
                           // needed because `isalnum` is undefined for negative values.
                           std::string Name;
                           for (const char *C = Info.param.Name; *C; ++C)
                             Name += isalnum(static_cast<unsigned char>(*C)) ? *C : '_';
                           return Name;
                         });

// What a function without a machine has is remembered between calls, by
// the class query and by the queries made for a loop: functions of every
// pair of tiers asked one after the other (so also tiers that differ only
// in their feature string), on several threads at once, each get their own
// tier's class, vector-length support and math set, never the one asked
// before.
TEST(TargetQueries, ClassWithoutAMachineFollowsEachFunctionsTierAcrossCallsAndThreads) {
  InitializeAllTargets();
  InitializeAllTargetMCs();
  LLVMContext Ctx;
  std::vector<std::unique_ptr<Module>> Modules;
  for (const TierCase &T : Tiers) {
    SMDiagnostic Err;
    Modules.push_back(parseAssemblyString(moduleFor(T, "x86_64-unknown-linux-gnu"), Err, Ctx));
    ASSERT_TRUE(Modules.back()) << Err.getMessage().str();
  }
  // The register width the math set reads comes from a machine's TTI, made
  // here, before the threads start.
  std::string Error;
  const Target *X86 = TargetRegistry::lookupTarget(Modules[0]->getTargetTriple(), Error);
  if (!X86)
    GTEST_SKIP() << "no x86 target: " << Error;
  std::unique_ptr<TargetMachine> TM(X86->createTargetMachine(
      Modules[0]->getTargetTriple(), "x86-64", "", TargetOptions(), std::nullopt));
  ASSERT_TRUE(TM);
  // Runs parallel to `Modules` and `Tiers`: the same index means the same tier in all three, and
  // the expected values below rely on it.
  std::vector<TargetTransformInfo> TTIs;
  for (const std::unique_ptr<Module> &M : Modules)
    TTIs.push_back(TM->getTargetTransformInfo(*M->getFunction("f")));
  // The threads only count mismatches, and the single check comes after they have joined.
  std::atomic<unsigned> Wrong{0};
  // Each step asks about two tiers in a row, the shifted `I` and then `J`, so over a round every
  // tier follows every other. With `Start` 1 and both indexes 0, tier 1 is asked and then tier 0.
  // The different starts make the threads tend to work on different tiers at the same moment.
  auto Ask = [&](unsigned Start) {
    for (unsigned Round = 0; Round < 4; ++Round)
      for (size_t I = 0; I < std::size(Tiers); ++I)
        for (size_t J = 0; J < std::size(Tiers); ++J)
          for (size_t Tier : {(I + Start) % std::size(Tiers), J}) {
            const Function &F = *Modules[Tier]->getFunction("f");
            if (VPOTargetQueries::getTargetISAClass(F) != Tiers[Tier].ISAClass)
              ++Wrong;
            VPOTargetQueries Q(F, TTIs[Tier], nullptr, nullptr);
            std::optional<StringRef> MathISA = Q.getISASetForUVKFunctions();
            if (Q.getTargetISAClass() != Tiers[Tier].ISAClass || Q.hasVLX() != Tiers[Tier].VLX ||
                !MathISA || *MathISA != Tiers[Tier].MathISA)
              ++Wrong;
          }
  };
  std::vector<std::thread> Threads;
  for (unsigned Start = 0; Start < 4; ++Start)
    Threads.emplace_back(Ask, Start);
  // The main thread joins in with a shift that none of the four workers uses.
  Ask(7);
  for (std::thread &T : Threads)
    T.join();
  EXPECT_EQ(Wrong.load(), 0u);
}

TEST(TargetQueries, OtherTargetsHaveNoMathSetAndNoAVX512Level) {
  LLVMContext Ctx;
  SMDiagnostic Err;
  // Keeps the x86 processor name of the v4 row but changes the triple. An answer taken from the
  // processor name alone would report AVX512 here.
  std::unique_ptr<Module> M =
      parseAssemblyString(moduleFor(Tiers[5], "aarch64-unknown-linux-gnu"), Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  const Function &F = *M->getFunction("ftrue");
  // Built from the data layout only, so this test needs no registered target and gets the generic
  // answers of the target information.
  TargetTransformInfo TTI(M->getDataLayout());
  VPOTargetQueries Q(F, TTI);
  EXPECT_FALSE(Q.getISASetForUVKFunctions().has_value());
  EXPECT_FALSE(Q.isAVX512WithNarrowRegistersMathISA());
  EXPECT_FALSE(Q.hasVLX());
  EXPECT_EQ(Q.getTargetISAClass(), VFISAKind::SSE);
  EXPECT_TRUE(Q.isAdvancedOptEnabled(0));
  EXPECT_FALSE(Q.isAdvancedOptEnabled(4));
  // The generic answers of strided-access grouping.
  EXPECT_TRUE(Q.isVPlanVLSProfitable());
  EXPECT_FALSE(Q.isAggressiveVLSProfitable());
  EXPECT_FALSE(Q.hasTargetSpecificShuffleMasks());
  EXPECT_FALSE(Q.isTargetSpecificShuffleMask({0, 4, 2, 6}));
}

TEST(TargetQueries, VariantClassesRunOnTargetsOfTheirClassOrAbove) {
  const VFISAKind Classes[] = {VFISAKind::SSE, VFISAKind::AVX, VFISAKind::AVX2,
                               VFISAKind::AVX512};
  // The array lists the classes from lowest to highest, so an index doubles as a rank. An AVX2
  // variant (2) can be used on an AVX512 target (3) but not on an AVX one (1). `Unknown` has no
  // rank and is refused on either side, as is an `LLVM` variant on each of the four targets.
  for (unsigned V = 0; V < 4; ++V)
    for (unsigned T = 0; T < 4; ++T) {
      EXPECT_EQ(VPOTargetQueries::isVariantISAUsable(Classes[V], Classes[T]), V <= T)
          << V << " on " << T;
    }
  for (VFISAKind C : Classes) {
    EXPECT_FALSE(VPOTargetQueries::isVariantISAUsable(VFISAKind::Unknown, C));
    EXPECT_FALSE(VPOTargetQueries::isVariantISAUsable(C, VFISAKind::Unknown));
    EXPECT_FALSE(VPOTargetQueries::isVariantISAUsable(VFISAKind::LLVM, C));
  }
  // Must come after the checks above, since it lasts to the end of the test and narrows the rule
  // to equal classes. The AVX2 variant that was accepted on AVX512 is now refused there.
  OptionValue Strict("tti-use-strict-target-isa-for-variant", true);
  for (unsigned V = 0; V < 4; ++V)
    for (unsigned T = 0; T < 4; ++T) {
      EXPECT_EQ(VPOTargetQueries::isVariantISAUsable(Classes[V], Classes[T]), V == T)
          << V << " on " << T << " (strict)";
    }
}

} // namespace
