//===- ProfileLoadersTest.cpp - Profile loaders on a real kernel ----------===//
//
// An OpenCL C kernel compiled with -g, simplified, given cache-miss and
// misprediction profiles for its own lines: the loaders add their prefetch
// region and unpredictable marks, the kernel built from that IR, and the
// kernel built by the pipeline with the profile options, compute what it
// computes without them. A profile that cannot be read gives one warning in
// the build log and the build goes on.
//
//===----------------------------------------------------------------------===//

#include "BackendTestSupport.h"

#include "compiler/CPUCompiler.h"
#include "passes/DataPrefetchProfileLoader.h"
#include "passes/UnpredictableProfileLoader.h"

#include <gtest/gtest.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/DebugInfoMetadata.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/ProfileData/SampleProf.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 256;

// Gathered loads and a data-dependent branch in one loop.
const char* const kKernel = R"(
kernel void k(global const int* a, global const int* idx, global int* out) {
  int acc = 0;
  for (int i = 0; i < 256; ++i) {
    int v = a[idx[i]];
    if (v > 100)
      acc += v;
    else
      acc -= 1;
    out[i] = acc;
  }
}
)";

/// Sets a string option for one scope.
class StringOption {
public:
  StringOption(const char* name, const std::string& value)
      : m_option(static_cast<llvm::cl::opt<std::string>*>(
            llvm::cl::getRegisteredOptions().lookup(name))) {
    EXPECT_NE(m_option, nullptr) << name;
    if (m_option)
      m_option->setValue(value);
  }
  ~StringOption() {
    if (m_option)
      m_option->setValue("");
  }

private:
  llvm::cl::opt<std::string>* m_option;
};

std::string Print(const llvm::Module& module) {
  std::string text;
  llvm::raw_string_ostream stream(text);
  module.print(stream, nullptr);
  return text;
}

template <typename Pass> void RunModulePass(llvm::Module& module, Pass pass) {
  llvm::PassBuilder PB;
  llvm::ModulePassManager MPM;
  MPM.addPass(std::move(pass));
  BackendTest::RunModulePasses(PB, MPM, module);
}

/// Profiles for every load (by line offset and column) and every branch and
/// select (by line offset and discriminator, under the call site of the
/// frame it was inlined from) of k: half the loads miss, and half the
/// branches mispredict.
struct Profiles {
  std::string misses = "k:1000:0\n", loads = "k:1000:0\n";
  std::string hints = "k:1000:0\n", frequencies = "k:1000:0\n";
};

std::string LineOf(const llvm::DILocation* location, unsigned second) {
  std::string line = std::to_string(llvm::sampleprof::FunctionSamples::getOffset(location));
  if (second != 0) {
    line += '.';
    line += std::to_string(second);
  }
  return line;
}

Profiles ProfilesFor(llvm::Function& kernel) {
  Profiles profiles;
  std::set<std::string> loadLines;
  // Call site line and callee name (empty: k's own body) to body lines.
  std::map<std::pair<std::string, std::string>, std::set<std::string>> branchLines;
  for (llvm::Instruction& instruction : llvm::instructions(kernel)) {
    const llvm::DILocation* location = instruction.getDebugLoc().get();
    if (!location)
      continue;
    if (llvm::isa<llvm::LoadInst>(instruction)) {
      loadLines.insert(LineOf(location, location->getColumn()));
      continue;
    }
    if (!llvm::isa<llvm::BranchInst>(instruction) && !llvm::isa<llvm::SelectInst>(instruction))
      continue;
    const llvm::DILocation* site = location->getInlinedAt();
    if (site && site->getInlinedAt())
      continue;
    std::pair<std::string, std::string> frame;
    if (site) {
      const llvm::DISubprogram* callee = location->getScope()->getSubprogram();
      frame = {LineOf(site, site->getBaseDiscriminator()),
               callee->getLinkageName().empty() ? callee->getName().str()
                                                : callee->getLinkageName().str()};
    }
    branchLines[frame].insert(LineOf(location, location->getBaseDiscriminator()));
  }
  for (const std::string& line : loadLines) {
    profiles.misses += " " + line + ": 50\n";
    profiles.loads += " " + line + ": 100\n";
  }
  for (const auto& [frame, lines] : branchLines) {
    std::string indent = " ";
    if (!frame.first.empty()) {
      profiles.hints += " " + frame.first + ": " + frame.second + ":100\n";
      profiles.frequencies += " " + frame.first + ": " + frame.second + ":100\n";
      indent = "  ";
    }
    for (const std::string& line : lines) {
      profiles.hints += indent + line + ": 50\n";
      profiles.frequencies += indent + line + ": 100\n";
    }
  }
  return profiles;
}

bool BuildAndRun(const std::string& ir, const std::vector<int32_t>& a,
                 const std::vector<int32_t>& idx, std::vector<int32_t>& out) {
  BackendTest::TestCompilerConfig config;
  Zemyx::OpenCL::DeviceBackend::CPUCompiler compiler(config);
  auto jit = BackendTest::BuildAndJit(compiler, ir);
  if (!jit)
    return false;
  auto entry = jit->lookup("k");
  if (!entry) {
    ADD_FAILURE() << llvm::toString(entry.takeError());
    return false;
  }
  out.assign(kCount, 0x5a5a5a5a);
  return BackendTest::RunOneWorkItem(entry->toPtr<void*>(), {a.data(), idx.data(), out.data()});
}

TEST(ProfileLoaders, ProfiledKernelsComputeWhatTheyComputeWithoutProfiles) {
  BackendTest::StartBackend();
  const std::string bitcode = BackendTest::CompileKernels(kKernel, "-cl-std=CL3.0 -g");
  ASSERT_FALSE(bitcode.empty());
  llvm::LLVMContext context;
  auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "kernel"), context);
  ASSERT_TRUE(static_cast<bool>(parsed)) << llvm::toString(parsed.takeError());
  std::unique_ptr<llvm::Module> module = std::move(*parsed);
  // The loaders run after the inliner and the simplification of the loops;
  // the front end's IR is not yet simplified.
  {
    llvm::PassBuilder PB;
    llvm::ModulePassManager MPM;
    ASSERT_FALSE(static_cast<bool>(
        PB.parsePassPipeline(MPM, "function(sroa,early-cse,simplifycfg,loop-simplify)")));
    BackendTest::RunModulePasses(PB, MPM, *module);
  }
  llvm::Function* kernel = module->getFunction("k");
  ASSERT_NE(kernel, nullptr);
  const Profiles profiles = ProfilesFor(*kernel);
  BackendTest::TempDir dir;
  const std::string missesPath = dir.Write("misses.prof", profiles.misses);
  const std::string loadsPath = dir.Write("loads.prof", profiles.loads);
  const std::string hintsPath = dir.Write("hints.prof", profiles.hints);
  const std::string frequenciesPath = dir.Write("frequencies.prof", profiles.frequencies);
  const std::string plain = Print(*module);

  // The loaders on the simplified IR: the profiles match its lines.
  std::string marked, profiled;
  {
    StringOption misses("cache-misses-profile-file", missesPath);
    StringOption loads("all-loads-profile-file", loadsPath);
    StringOption hints("unpredictable-hints-file", hintsPath);
    RunModulePass(*module, llvm::UnpredictableProfileLoaderPass(frequenciesPath));
    marked = Print(*module);
    RunModulePass(*module, llvm::DataPrefetchProfileLoaderPass());
    profiled = Print(*module);
  }
  EXPECT_NE(marked.find("!unpredictable"), std::string::npos) << marked;
  EXPECT_NE(profiled.find("\"DIR.PRAGMA.PREFETCH_LOOP\"()"), std::string::npos) << profiled;
  EXPECT_NE(profiled.find("\"QUAL.PRAGMA.VAR\"(ptr addrspace(1) %a)"), std::string::npos)
      << profiled;

  std::vector<int32_t> a(kCount), idx(kCount);
  for (int i = 0; i < kCount; ++i) {
    a[i] = (i * 37) % 211;
    idx[i] = (i * 101) % kCount;
  }
  // The marked IR through the back end, and the plain IR through the
  // pipeline with the profile options (where the prefetch region is made
  // after early simplification and cleaned up without the loop optimiser).
  std::vector<int32_t> want, fromMarkedIR, fromPipeline;
  ASSERT_TRUE(BuildAndRun(plain, a, idx, want));
  ASSERT_TRUE(BuildAndRun(marked, a, idx, fromMarkedIR));
  EXPECT_EQ(fromMarkedIR, want);
  {
    StringOption misses("cache-misses-profile-file", missesPath);
    StringOption loads("all-loads-profile-file", loadsPath);
    StringOption hints("unpredictable-hints-file", hintsPath);
    StringOption frequencies("unpredictable-hints-frequency-profile", frequenciesPath);
    ASSERT_TRUE(BuildAndRun(plain, a, idx, fromPipeline));
  }
  EXPECT_EQ(fromPipeline, want);
}

TEST(ProfileLoaders, AnUnreadableProfileIsOneWarningInTheBuildLog) {
  BackendTest::StartBackend();
  const std::string bitcode = BackendTest::CompileKernels(kKernel, "-cl-std=CL3.0 -g");
  ASSERT_FALSE(bitcode.empty());
  BackendTest::TempDir dir;
  const std::string garbage = dir.Write("garbage.prof", "k:1000:0\n 1.2 3\n\x01\x02\n");
  std::string absent = dir.Path();
  absent += "/absent.prof";
  for (const std::string& missing : {absent, garbage}) {
    StringOption misses("cache-misses-profile-file", missing);
    StringOption loads("all-loads-profile-file", missing);
    StringOption hints("unpredictable-hints-file", missing);
    StringOption frequencies("unpredictable-hints-frequency-profile", missing);
    llvm::LLVMContext context;
    auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "kernel"), context);
    ASSERT_TRUE(static_cast<bool>(parsed)) << llvm::toString(parsed.takeError());
    BackendTest::TestCompilerConfig config;
    Zemyx::OpenCL::DeviceBackend::CPUCompiler compiler(config);
    const BackendTest::BuildFailure build = BackendTest::BuildExpectingFailure(compiler, **parsed);
    EXPECT_FALSE(build.failed) << build.what << "\n" << build.log;
    // One warning per loader.
    size_t warnings = 0;
    for (size_t at = build.log.find("warning: "); at != std::string::npos;
         at = build.log.find("warning: ", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, 2u) << build.log;
    EXPECT_NE(build.log.find(missing), std::string::npos) << build.log;
  }
}

} // namespace
