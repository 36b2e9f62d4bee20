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
#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"

#include <gtest/gtest.h>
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

// A condition walk the visit already made is skipped. Skipping must leave
// every result as the full walks give it: on the data-layout fixtures (pairs
// linked and broken, bad casting, memory functions, calls), the C programs
// and generated programs with and without the call shapes, under both
// out-of-bounds rules.
TEST(SafetyAnalyzerModules, RememberedConditionWalksChangeNoResult) {
  std::vector<std::string> paths = {ZEMYX_DTRANS_FIXTURES "/programs.ll",
                                    ZEMYX_DTRANS_FIXTURES "/classes.ll"};
  std::error_code ec;
  for (sys::fs::directory_iterator it(ZEMYX_DTRANS_LIT, ec), end; it != end && !ec;
       it.increment(ec))
    if (StringRef(it->path()).ends_with(".ll"))
      paths.push_back(it->path());
  ASSERT_GT(paths.size(), 10u);
  struct Source {
    std::string name;
    std::function<std::unique_ptr<Module>(LLVMContext&)> make;
  };
  std::vector<Source> sources;
  for (const std::string& path : paths)
    sources.push_back({path, [path](LLVMContext& ctx) {
                         auto module = DTransTest::Load(ctx, path);
                         if (module && path.find("/fixtures/") != std::string::npos)
                           DTransTest::AnnotateFromDebugTypes(*module);
                         return module;
                       }});
  for (unsigned seed = 1; seed <= 24; ++seed)
    for (bool calls : {false, true})
      sources.push_back({"seed " + std::to_string(seed) + (calls ? " calls" : ""),
                         [seed, calls](LLVMContext& ctx) {
                           DTransTest::GeneratorShapes shapes;
                           shapes.calls = calls;
                           return std::move(
                               DTransTest::GeneratePointerProgram(ctx, seed, 600, shapes).module);
                         }});
  unsigned completed = 0;
  for (bool outOfBounds : {true, false}) {
    DTransTest::BoolOption outOfBoundsRule("dtrans-outofboundsok", outOfBounds);
    for (const Source& source : sources) {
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

} // namespace
