#include "BackendTestSupport.h"

#include "compiler/BuiltinLibrary.h"
#include "compiler/Compiler.h"
#include "config/GlobalCompilerConfig.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace BackendTest {

using namespace Zemyx::OpenCL::DeviceBackend;

void StartBackend() {
  static std::once_flag once;
  std::call_once(once, [] {
    Compiler::Init();
    BuiltinModuleManager::Init();
    GlobalCompilerConfig config;
    config.LoadConfig();
    Compiler::InitGlobalState(config);
  });
}

std::unique_ptr<llvm::Module> ParseIR(const std::string& text, llvm::LLVMContext& context) {
  llvm::SMDiagnostic error;
  auto module = llvm::parseAssemblyString(text, error, context);
  if (!module) {
    std::string message;
    llvm::raw_string_ostream out(message);
    error.print("fixture", out);
    ADD_FAILURE() << message;
  }
  return module;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadFixture(const std::string& name) {
  std::string text = ReadFile(std::string(ZEMYX_BACKEND_FIXTURES_DIR) + "/" + name);
  if (text.empty())
    ADD_FAILURE() << "fixture " << name << " is missing";
  return text;
}

std::string WriteBitcode(const llvm::Module& module) {
  std::string bytes;
  llvm::raw_string_ostream out(bytes);
  llvm::WriteBitcodeToFile(module, out);
  return bytes;
}

std::string BitcodeOf(const std::string& text) {
  llvm::LLVMContext context;
  auto module = ParseIR(text, context);
  return module ? WriteBitcode(*module) : std::string();
}

ScopedEnv& ScopedEnv::Set(const char* name, const char* value) {
  const char* old = std::getenv(name);
  m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
  return *this;
}

ScopedEnv::~ScopedEnv() {
  for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zemyx-backend-XXXXXX");
  if (mkdtemp(pattern.data()))
    m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!m_path.empty())
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = m_path + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string BuiltinLibraryDir() { return ZEMYX_BUILTIN_LIBRARY_DIR; }

} // namespace BackendTest
