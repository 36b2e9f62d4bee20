#pragma once

// Small helpers of the data-layout tests: modules parsed from IR text or
// read from files, and the library-function table of the x86-64 triple.

#include <gtest/gtest.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IRReader/IRReader.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <string>

namespace DTransTest {

inline const char* const kHeader =
    "target datalayout = \"e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-"
    "n8:16:32:64-S128\"\ntarget triple = \"x86_64-pc-linux\"\n";

/// `ir` after the x86-64 header; a parse error fails the test.
inline std::unique_ptr<llvm::Module> Parse(llvm::LLVMContext& ctx, const std::string& ir) {
  llvm::SMDiagnostic error;
  std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(kHeader + ir, error, ctx);
  if (!module) {
    std::string text;
    llvm::raw_string_ostream stream(text);
    error.print("dtrans test", stream);
    ADD_FAILURE() << text;
  }
  return module;
}

/// The module of an IR file; a read error fails the test.
inline std::unique_ptr<llvm::Module> Load(llvm::LLVMContext& ctx, const std::string& path) {
  llvm::SMDiagnostic error;
  std::unique_ptr<llvm::Module> module = llvm::parseIRFile(path, error, ctx);
  if (!module)
    ADD_FAILURE() << path << ": " << error.getMessage().str();
  return module;
}

/// The target library information of a module's triple.
struct LibraryInfo {
  explicit LibraryInfo(const llvm::Module& module) : impl(module.getTargetTriple()), info(impl) {}
  llvm::TargetLibraryInfoImpl impl;
  llvm::TargetLibraryInfo info;
};

/// Sets a registered boolean option for one scope; a missing option fails
/// the test.
class BoolOption {
public:
  BoolOption(llvm::StringRef name, bool value)
      : option(static_cast<llvm::cl::opt<bool>*>(llvm::cl::getRegisteredOptions().lookup(name))) {
    if (!option) {
      ADD_FAILURE() << "no option " << name.str();
      return;
    }
    saved = option->getValue();
    option->setValue(value);
  }
  ~BoolOption() {
    if (option)
      option->setValue(saved);
  }
  BoolOption(const BoolOption&) = delete;
  BoolOption& operator=(const BoolOption&) = delete;

private:
  llvm::cl::opt<bool>* option;
  bool saved = false;
};

/// The text form of a DTrans type (or "null").
template <class T> std::string Text(const T* type) {
  if (!type)
    return "null";
  std::string out;
  llvm::raw_string_ostream stream(out);
  stream << *type;
  return out;
}

} // namespace DTransTest
