#include "BackendTestSupport.h"

#include "CPUDetect.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/CPUCompiler.h"
#include "exceptions/Exceptions.h"

#include <gtest/gtest.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/MemoryBuffer.h>

#include <dlfcn.h>

#include <atomic>
#include <set>
#include <thread>

using namespace Zemyx::OpenCL::DeviceBackend;
using Zemyx::OpenCL::Utils::CPUDetect;
using Zemyx::OpenCL::Utils::ECPU;

namespace {

std::unique_ptr<CPUDetect> processor(int tier, std::vector<std::string> features = {}) {
  return BackendTest::ProcessorAtTier(tier, features);
}

TEST(BuiltinLibrary, TierSuffixFollowsTheProcessorsTier) {
  struct Case {
    int tier;
    std::vector<std::string> features;
    const char* suffix;
  } cases[] = {
      {1, {}, "a1"},  {2, {}, "a2"},  {2, {"-avx"}, "a1"}, {3, {}, "a3"},
      {4, {}, "a4"},  {7, {}, "a4"},  {8, {}, "a5"},       {9, {}, "a5"},
      {10, {}, "a5"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(GetBuiltinTierSuffix(*processor(c.tier, c.features)), c.suffix) << c.tier;
}

/// A folder "lib" inside a fresh temporary folder, holding the tier-1 files
/// a test asks for.
class LibraryFolder {
public:
  std::string Dir() const { return m_root.Path() + "/lib"; }
  void Copy(const std::string& file, const std::string& as) const {
    m_root.Write("lib/" + as, BackendTest::ReadFile(BackendTest::BuiltinLibraryDir() + "/" + file));
  }
  void Put(const std::string& relative, const std::string& bytes) const {
    m_root.Write(relative, bytes);
  }

private:
  BackendTest::TempDir m_root;
};

std::string loadError(CPUBuiltinLibrary& library) {
  try {
    library.Load();
  } catch (const Exceptions::DeviceBackendExceptionBase& e) {
    EXPECT_EQ(e.GetErrorCode(), CL_DEV_ERROR_FAIL);
    return e.what();
  }
  return "";
}

TEST(BuiltinLibrary, VectorMathLibraryFallsBackToItsSecondName) {
  auto cpu = processor(1);
  LibraryFolder folder;
  folder.Copy("vexabifa1.rtl", "vexabifa1.rtl");
  folder.Copy("vexabifshared.rtl", "vexabifshared.rtl");
  folder.Copy("libocl_kvlm_a1.so", "__ocl_kvlm_a1.so");
  CPUBuiltinLibrary library(cpu.get(), true, folder.Dir());
  EXPECT_EQ(loadError(library), "");
  void* handle = dlopen((folder.Dir() + "/__ocl_kvlm_a1.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_TRUE(handle != nullptr) << "the fallback name was not loaded";
  if (handle)
    dlclose(handle);
}

TEST(BuiltinLibrary, LoadFailuresNameWhatIsMissing) {
  auto cpu = processor(1);
  {
    LibraryFolder folder;
    folder.Copy("vexabifa1.rtl", "vexabifa1.rtl");
    folder.Copy("vexabifshared.rtl", "vexabifshared.rtl");
    CPUBuiltinLibrary library(cpu.get(), true, folder.Dir());
    const std::string error = loadError(library);
    EXPECT_EQ(error.rfind("Loading KVLM library failed - ", 0), 0u) << error;
    EXPECT_NE(error.find("libocl_kvlm_a1.so"), std::string::npos) << error;
  }
  {
    LibraryFolder folder;
    folder.Copy("vexabifshared.rtl", "vexabifshared.rtl");
    CPUBuiltinLibrary library(cpu.get(), false, folder.Dir());
    EXPECT_EQ(loadError(library), "Failed to load the builtins rtl library");
  }
  {
    LibraryFolder folder;
    folder.Copy("vexabifa1.rtl", "vexabifa1.rtl");
    CPUBuiltinLibrary library(cpu.get(), false, folder.Dir());
    EXPECT_EQ(loadError(library), "Failed to load the shared builtins rtl library");
  }
}

TEST(BuiltinLibrary, SharedFileOfTheParentFolderWins) {
  auto cpu = processor(1);
  LibraryFolder folder;
  folder.Copy("vexabifa1.rtl", "vexabifa1.rtl");
  folder.Put("lib/vexabifshared.rtl", "the folder's own");
  folder.Put("vexabifshared.rtl", "the parent's");
  CPUBuiltinLibrary library(cpu.get(), false, folder.Dir());
  ASSERT_EQ(loadError(library), "");
  EXPECT_EQ(library.GetSharedImage()->getBuffer(), "the parent's");
}

TEST(BuiltinLibrary, CorruptTierFileBecomesAnEmptyModuleAndCorruptSharedFileFails) {
  BackendTest::StartBackend();
  auto cpu = processor(1);
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  {
    LibraryFolder folder;
    folder.Put("lib/vexabifa1.rtl", "garbage");
    folder.Copy("vexabifshared.rtl", "vexabifshared.rtl");
    CPUBuiltinLibrary library(cpu.get(), false, folder.Dir());
    ASSERT_EQ(loadError(library), "");
    auto modules = compiler.LoadBuiltinModules(&library);
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0]->getModuleIdentifier(), "dummy");
    EXPECT_TRUE(modules[0]->empty());
    EXPECT_FALSE(modules[1]->empty());
  }
  {
    LibraryFolder folder;
    folder.Copy("vexabifa1.rtl", "vexabifa1.rtl");
    folder.Put("lib/vexabifshared.rtl", "garbage");
    CPUBuiltinLibrary library(cpu.get(), false, folder.Dir());
    ASSERT_EQ(loadError(library), "");
    try {
      compiler.LoadBuiltinModules(&library);
      ADD_FAILURE() << "garbage loaded";
    } catch (const Exceptions::CompilerException& e) {
      EXPECT_STREQ(e.what(), "CompilerException Failed to allocate/parse buitin module");
      EXPECT_EQ(e.GetErrorCode(), CL_DEV_ERROR_FAIL);
    }
  }
}

TEST(BuiltinLibrary, ModulesAreLazyAndNamedAfterTheirRole) {
  BackendTest::StartBackend();
  BackendTest::TestCompilerConfig config;
  CPUCompiler compiler(config);
  llvm::SmallVector<llvm::Module*, 2>& modules = compiler.GetBuiltinModuleList();
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0]->getModuleIdentifier(), "RTLibrary");
  EXPECT_EQ(modules[1]->getTargetTriple(), modules[0]->getTargetTriple());
  llvm::Function* sine = modules[0]->getFunction("_Z3sinf");
  ASSERT_TRUE(sine);
  EXPECT_TRUE(sine->isMaterializable()) << "bodies are read on demand";
}

TEST(BuiltinModuleManager, EachThreadReadsItsOwnLibraryOnce) {
  BackendTest::StartBackend();
  CPUDetect* cpu = CPUDetect::GetInstance();
  BuiltinModuleManager* manager = BuiltinModuleManager::GetInstance();
  CPUBuiltinLibrary* mine = manager->GetOrLoadCPULibrary(cpu);
  EXPECT_EQ(manager->GetOrLoadCPULibrary(cpu), mine);

  // Many threads at once: each gets one library of its own.
  constexpr int kThreads = 8;
  std::vector<CPUBuiltinLibrary*> first(kThreads), second(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      first[i] = manager->GetOrLoadCPULibrary(cpu);
      second[i] = manager->GetOrLoadCPULibrary(cpu);
    });
  for (std::thread& thread : threads)
    thread.join();
  std::set<CPUBuiltinLibrary*> distinct(first.begin(), first.end());
  distinct.insert(mine);
  EXPECT_EQ(distinct.size(), size_t(kThreads + 1));
  EXPECT_EQ(first, second);
}

TEST(BuiltinModuleManager, ModulesArePerThreadAndReloadable) {
  BackendTest::StartBackend();
  BackendTest::TestCompilerConfig config;
  CPUCompiler compiler(config);
  BuiltinModules* mine = compiler.GetOrLoadBuiltinModules(false);
  EXPECT_EQ(compiler.GetOrLoadBuiltinModules(false), mine);
  BuiltinModules* other = nullptr;
  llvm::Module* otherTier = nullptr;
  std::thread([&] {
    other = compiler.GetOrLoadBuiltinModules(false);
    otherTier = other->GetBuiltinModuleList()[0];
  }).join();
  EXPECT_NE(other, mine);
  EXPECT_NE(otherTier, mine->GetBuiltinModuleList()[0]);
  BuiltinModules* reloaded = compiler.GetOrLoadBuiltinModules(true);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->GetBuiltinModuleList().size(), 2u);
}

} // namespace
