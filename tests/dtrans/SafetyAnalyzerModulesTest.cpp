// The registered safety analysis on real modules: the kernel fixtures stop
// before any walk (no metadata, not a whole program, buffers in address
// spaces other than 0) and leave the module as it was; the annotated C
// programs are analysed to the end, and the printed result is compared with
// an expected file checked in beside them. Setting ZEMYX_DTRANS_REGENERATE
// rewrites the expected files instead (review the diff before committing).

#include "AnalysisManagers.h"
#include "DTransRegistry.h"
#include "DTransSafetyAnalyzer.h"
#include "DTransTestSupport.h"
#include "DTransTypeManager.h"
#include "DebugTypeAnnotator.h"
#include "IPORegistry.h"
#include "PointerProgramGenerator.h"
#include "TypeMetadataReader.h"
#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IRReader/IRReader.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

using Stop = DTransSafetyInfo::StopReason;

std::string ModuleText(const Module& module) {
  std::string text;
  raw_string_ostream stream(text);
  module.print(stream, nullptr);
  return text;
}

bool HasBuffer(const Module& module) {
  for (const Function& f : module)
    for (const Argument& arg : f.args())
      if (auto* p = dyn_cast<PointerType>(arg.getType()); p && p->getAddressSpace())
        return true;
  return false;
}

/// A pass builder that knows the interprocedural and data-layout passes; the
/// build's settings decide the library support.
PassBuilder& WithIPOAndDTrans(PassBuilder& builder, bool libSupport) {
  TargetSettings settings;
  settings.LibVHQAllowed = libSupport;
  registerIPOPasses(builder, nullptr, settings);
  registerDTransPasses(builder);
  return builder;
}

/// The registered analysis; the whole program is assumed when asked.
struct Registered {
  Registered(Module& module, bool libSupport, bool assumeWhole)
      : module(module), managers(WithIPOAndDTrans(builder, libSupport)) {
    saved = llvm_zemyx_wp_analysis::AssumeWholeProgram;
    llvm_zemyx_wp_analysis::AssumeWholeProgram = assumeWhole;
  }
  ~Registered() {
    managers.FAM.clear();
    managers.MAM.clear();
    llvm_zemyx_wp_analysis::AssumeWholeProgram = saved;
  }
  DTransSafetyInfo& Result() { return managers.MAM.getResult<DTransSafetyAnalyzer>(module); }

  Module& module;
  bool saved = false;
  PassBuilder builder;
  ZemyxTest::AnalysisManagers managers;
};

TEST(SafetyAnalyzerModules, KernelsStopBeforeTheWalkAndStayUnchanged) {
  for (const char* name : {"structs-g.ll", "work_groups-g.ll", "called_kernels-g.ll"}) {
    SCOPED_TRACE(name);
    struct Row {
      bool annotate, libSupport, assumeWhole;
      Stop expected;
    } const rows[] = {
        {false, true, true, Stop::NoTypeMetadata},
        {true, false, false, Stop::NotWholeProgram},
        {true, false, true, Stop::LibrarySupportNotAllowed},
        {true, true, true, Stop::UnsupportedAddressSpace},
    };
    for (const Row& row : rows) {
      LLVMContext ctx;
      std::string path = ZEMYX_KT_INPUTS;
      path += "/";
      path += name;
      auto module = DTransTest::Load(ctx, path);
      ASSERT_TRUE(module);
      ASSERT_TRUE(HasBuffer(*module));
      if (row.annotate)
        DTransTest::AnnotateFromDebugTypes(*module);
      const std::string before = ModuleText(*module);
      Registered r(*module, row.libSupport, row.assumeWhole);
      DTransSafetyInfo& info = r.Result();
      EXPECT_EQ(info.getStopReason(), row.expected) << row.annotate << row.libSupport;
      EXPECT_FALSE(info.useDTransSafetyAnalysis());
      EXPECT_TRUE(info.typeInfos().empty()) << "nothing is visited";
      EXPECT_EQ(ModuleText(*module), before);
    }
  }
}

TEST(SafetyAnalyzerModules, AnnotatedCProgramsMatchTheirExpectedResults) {
  {
    // The oddities leave structs the debug types cannot describe: the
    // reader refuses the module.
    LLVMContext ctx;
    auto module = DTransTest::Load(ctx, ZEMYX_DTRANS_FIXTURES "/oddities.ll");
    ASSERT_TRUE(module);
    DTransTest::AnnotateFromDebugTypes(*module);
    Registered r(*module, /*libSupport=*/true, /*assumeWhole=*/true);
    EXPECT_EQ(r.Result().getStopReason(), Stop::NoTypeMetadata);
    EXPECT_TRUE(r.Result().typeInfos().empty());
  }
  for (const char* name : {"programs"}) {
    SCOPED_TRACE(name);
    LLVMContext ctx;
    std::string base = ZEMYX_DTRANS_FIXTURES;
    base += "/";
    base += name;
    auto module = DTransTest::Load(ctx, base + ".ll");
    ASSERT_TRUE(module);
    DTransTest::AnnotateFromDebugTypes(*module);
    const std::string before = ModuleText(*module);
    Registered r(*module, /*libSupport=*/true, /*assumeWhole=*/true);
    DTransSafetyInfo& info = r.Result();
    EXPECT_EQ(info.getStopReason(), Stop::Completed);
    EXPECT_FALSE(info.typeInfos().empty());
    EXPECT_EQ(ModuleText(*module), before);

    std::string printed;
    raw_string_ostream stream(printed);
    printDTransSafetyInfo(info, stream);
    const std::string expectedPath = base + ".safety.txt";
    if (std::getenv("ZEMYX_DTRANS_REGENERATE")) {
      std::error_code ec;
      raw_fd_ostream out(expectedPath, ec);
      ASSERT_FALSE(ec) << ec.message();
      out << printed;
      continue;
    }
    auto expected = MemoryBuffer::getFile(expectedPath);
    ASSERT_TRUE(expected) << expectedPath;
    EXPECT_EQ(printed, (*expected)->getBuffer().str());
  }
}

/// The printed result of a whole-program run with library support on, as
/// the benchmarks and the recorded outputs run it.
std::string PrintedSafety(Module& module) {
  DTransTest::LibraryInfo tli(module);
  DTransSafetyInfo info;
  info.analyzeModule(
      module, [&](const Function&) -> const TargetLibraryInfo& { return tli.info; }, true, true,
      nullptr, nullptr);
  std::string printed;
  raw_string_ostream stream(printed);
  printDTransSafetyInfo(info, stream);
  return printed;
}

/// The C programs' fixtures, then every module of the data-layout lit
/// directory.
std::vector<std::string> fixtureAndLitPaths() {
  std::vector<std::string> paths = {ZEMYX_DTRANS_FIXTURES "/programs.ll",
                                    ZEMYX_DTRANS_FIXTURES "/classes.ll"};
  std::error_code ec;
  for (sys::fs::directory_iterator it(ZEMYX_DTRANS_LIT, ec), end; it != end && !ec;
       it.increment(ec))
    if (StringRef(it->path()).ends_with(".ll"))
      paths.push_back(it->path());
  return paths;
}

// The modules the differential tests compare two roads on: every fixture
// and lit module (fixtures annotated from their debug types), then generated
// programs of seeds 1..`seeds`, each without and with the call shapes.
struct DifferentialSource {
  std::string name;
  std::function<std::unique_ptr<Module>(LLVMContext&)> make;
};

std::vector<DifferentialSource> differentialSources(unsigned seeds) {
  std::vector<DifferentialSource> sources;
  for (const std::string& path : fixtureAndLitPaths())
    sources.push_back({path, [path](LLVMContext& ctx) {
                         auto module = DTransTest::Load(ctx, path);
                         if (module && path.find("/fixtures/") != std::string::npos)
                           DTransTest::AnnotateFromDebugTypes(*module);
                         return module;
                       }});
  for (unsigned seed = 1; seed <= seeds; ++seed)
    for (bool calls : {false, true})
      sources.push_back({"seed " + std::to_string(seed) + (calls ? " calls" : ""),
                         [seed, calls](LLVMContext& ctx) {
                           DTransTest::GeneratorShapes shapes;
                           shapes.calls = calls;
                           return std::move(
                               DTransTest::GeneratePointerProgram(ctx, seed, 600, shapes).module);
                         }});
  return sources;
}

// A condition walk the visit already made is skipped, and so is a setting
// of the same conditions on the same type made since the walks were last
// forgotten (a pair linked). Skipping must leave
// every result as the full walks give it: on the data-layout fixtures (pairs
// linked and broken, bad casting, memory functions, calls), the C programs
// and generated programs with and without the call shapes, under both
// out-of-bounds rules.
TEST(SafetyAnalyzerModules, RememberedConditionWalksChangeNoResult) {
  ASSERT_GT(fixtureAndLitPaths().size(), 10u);
  const std::vector<DifferentialSource> sources = differentialSources(24);
  unsigned completed = 0;
  for (bool outOfBounds : {true, false}) {
    DTransTest::BoolOption outOfBoundsRule("dtrans-outofboundsok", outOfBounds);
    for (const DifferentialSource& source : sources) {
      SCOPED_TRACE(source.name + (outOfBounds ? "" : ", out of bounds not allowed"));
      std::string printed[2];
      for (bool remember : {true, false}) {
        DTransTest::BoolOption remembered("dtrans-remember-condition-walks", remember);
        LLVMContext ctx;
        auto module = source.make(ctx);
        ASSERT_TRUE(module);
        printed[remember] = PrintedSafety(*module);
      }
      EXPECT_EQ(printed[1], printed[0]);
      completed += StringRef(printed[0]).starts_with("dtrans-safety: completed");
    }
  }
  // Most sources run to the end, where the walks happen.
  EXPECT_GT(completed, sources.size());
}

// The call sub-graph step takes the constants among the operands from the
// type-metadata reader's walk, which a module read lazily does not get (the
// reader answers from the bitcode there): the step then scans the operands
// itself. Both must give the same results, on the same module read from
// bitcode at once and lazily (each function materialized, the reader kept),
// and the reader's list is freed when the step is done with it.
TEST(SafetyAnalyzerModules, HandedOverConstantsChangeNoResult) {
  const std::vector<DifferentialSource> sources = differentialSources(16);
  unsigned completed = 0;
  for (const auto& [name, make] : sources) {
    SCOPED_TRACE(name);
    SmallVector<char, 0> bitcode;
    {
      LLVMContext ctx;
      auto module = make(ctx);
      ASSERT_TRUE(module);
      raw_svector_ostream stream(bitcode);
      WriteBitcodeToFile(*module, stream);
    }
    const MemoryBufferRef buffer(StringRef(bitcode.data(), bitcode.size()), name);
    std::string printed[2];
    for (bool lazily : {false, true}) {
      LLVMContext ctx;
      Expected<std::unique_ptr<Module>> read =
          lazily ? getLazyBitcodeModule(buffer, ctx) : parseBitcodeFile(buffer, ctx);
      ASSERT_TRUE(bool(read)) << toString(read.takeError());
      Module& module = **read;
      if (lazily) {
        for (Function& f : module)
          ASSERT_FALSE(bool(f.materialize()));
      }
      ASSERT_EQ(module.getMaterializer() != nullptr, lazily);
      DTransTest::LibraryInfo tli(module);
      DTransSafetyInfo info;
      info.analyzeModule(
          module, [&](const Function&) -> const TargetLibraryInfo& { return tli.info; }, true,
          true, nullptr, nullptr);
      raw_string_ostream stream(printed[lazily]);
      printDTransSafetyInfo(info, stream);
      // Whether the analysis ran to its end or stopped.
      ASSERT_NE(info.getTypeMetadataReader(), nullptr);
      EXPECT_EQ(info.getTypeMetadataReader()->getOperandConstants(module), nullptr);
    }
    EXPECT_EQ(printed[1], printed[0]);
    completed += StringRef(printed[0]).starts_with("dtrans-safety: completed");
  }
  // Most sources run to the end, where the step runs.
  EXPECT_GT(completed, sources.size() / 2);
}

} // namespace

namespace {

// With "dtrans-usecrulecompat" on, an indirect call asks whether each type
// it passes has a C-compatible twin; the twin is looked for among the
// types of the same shape only. That must give every result the scan of
// all types gives: on the data-layout fixtures and the C programs, and on
// generated programs with calls through function pointers.
TEST(SafetyAnalyzerModules, TwinIndexChangesNoResult) {
  const std::vector<std::string> paths = fixtureAndLitPaths();
  ASSERT_GT(paths.size(), 10u);
  std::vector<std::pair<std::string, std::function<std::unique_ptr<Module>(LLVMContext&)>>> sources;
  for (const std::string& path : paths)
    sources.push_back({path, [path](LLVMContext& ctx) {
                         auto module = DTransTest::Load(ctx, path);
                         if (module && path.find("/fixtures/") != std::string::npos)
                           DTransTest::AnnotateFromDebugTypes(*module);
                         return module;
                       }});
  for (unsigned seed = 1; seed <= 40; ++seed)
    sources.push_back({"seed " + std::to_string(seed), [seed](LLVMContext& ctx) {
                         DTransTest::GeneratorShapes shapes;
                         shapes.calls = true;
                         return std::move(
                             DTransTest::GeneratePointerProgram(ctx, seed, 600, shapes).module);
                       }});
  // Structures of a few shapes, some with C-compatible twins (i32 and i64
  // fields) and some alone (float fields), pointing to each other, each
  // passed through a function pointer.
  sources.push_back({"many shapes", [](LLVMContext& ctx) {
    const unsigned n = 48;
    std::string types, functions, descriptors, refs;
    auto Name = [](unsigned i) { return "%struct.T" + std::to_string(i); };
    auto Ref = [&](unsigned i) { return "!{" + Name(i) + " zeroinitializer, i32 1}"; };
    for (unsigned i = 0; i != n; ++i) {
      std::string ir, md;
      const unsigned count = 1 + i % 3;
      for (unsigned f = 0; f != count; ++f) {
        const char* sep = f ? ", " : "";
        switch (((i / 3) >> (2 * f)) % 4) {
        case 0: ir += sep + std::string("i32"); md += ", !{i32 0, i32 0}"; break;
        case 1: ir += sep + std::string("i64"); md += ", !{i64 0, i32 0}"; break;
        case 2: ir += sep + std::string("float"); md += ", !{float 0.0, i32 0}"; break;
        default: ir += sep + std::string("ptr"); md += ", " + Ref((i * 5 + f) % n); break;
        }
      }
      types += Name(i) + " = type { " + ir + " }\n";
      descriptors += (i ? ", !" : "!") + std::to_string(100 + i);
      refs += "!" + std::to_string(100 + i) + " = !{!\"S\", " + Name(i) + " zeroinitializer, i32 " +
              std::to_string(count) + md + "}\n";
      const std::string fn = "!{!\"F\", i1 false, i32 1, !{!\"void\", i32 0}, " + Ref(i) + "}";
      refs += "!" + std::to_string(200 + i) + " = " + fn + "\n";
      refs += "!" + std::to_string(300 + i) + " = distinct !{!{!" + std::to_string(200 + i) +
              ", i32 1}, " + Ref(i) + "}\n";
      functions += "define void @call" + std::to_string(i) +
                   "(ptr \"zemyx_dtrans_func_index\"=\"1\" %fp, ptr \"zemyx_dtrans_func_index\"=\"2\" "
                   "%p) !zemyx.dtrans.func.type !" + std::to_string(300 + i) +
                   " {\n  call void %fp(ptr %p), !zemyx_dtrans_type !" + std::to_string(200 + i) +
                   "\n  ret void\n}\n";
    }
    const std::string text =
        "target datalayout = \"e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:"
        "32:64-S128\"\ntarget triple = \"x86_64-pc-linux\"\n" +
        types + functions + "!zemyx.dtrans.types = !{" + descriptors + "}\n" + refs;
    SMDiagnostic error;
    auto module = parseAssemblyString(text, error, ctx);
    EXPECT_TRUE(module) << error.getMessage().str();
    return module;
  }});
  unsigned asked = 0;
  for (const auto& [name, make] : sources) {
    SCOPED_TRACE(name);
    std::string printed[3];
    for (int run = 0; run != 3; ++run) {
      DTransTest::BoolOption cRule("dtrans-usecrulecompat", run != 2);
      DTransTest::BoolOption index("dtrans-crule-twin-index", run == 1);
      LLVMContext ctx;
      auto module = make(ctx);
      ASSERT_TRUE(module);
      printed[run] = PrintedSafety(*module);
    }
    EXPECT_EQ(printed[1], printed[0]);
    asked += printed[0] != printed[2];
  }
  // Some sources must have had a result that depends on the twins.
  EXPECT_GT(asked, 5u);
}

} // namespace
