//===- IRFixtures.h - Loading and checking .ll fixtures ---------*- C++ -*-===//

#ifndef ZEMYX_TESTS_KERNEL_TRANSFORMS_IRFIXTURES_H
#define ZEMYX_TESTS_KERNEL_TRANSFORMS_IRFIXTURES_H

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

/// Target lines of the kernel compiler's modules, to put before IR text.
constexpr const char *X86Layout =
    "target datalayout = \"e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-"
    "i128:128-f80:128-n8:16:32:64-S128\"\n"
    "target triple = \"x86_64-pc-linux\"\n";

/// Debug metadata to put after IR text whose function `function` carries
/// `!dbg !4`: a compile unit, the subprogram !4 and the location !7 (line 2,
/// column 3) in it. The text may use ids from !8 on.
inline std::string debugInfoFor(llvm::StringRef function) {
  return "!llvm.dbg.cu = !{!0}\n"
         "!llvm.module.flags = !{!3}\n"
         "!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, "
         "emissionKind: FullDebug)\n"
         "!1 = !DIFile(filename: \"k.cl\", directory: \"/\")\n"
         "!3 = !{i32 2, !\"Debug Info Version\", i32 3}\n"
         "!4 = distinct !DISubprogram(name: \"" +
         function.str() +
         "\", scope: !1, file: !1, line: 1, type: !5, unit: !0, "
         "spFlags: DISPFlagDefinition)\n"
         "!5 = !DISubroutineType(types: !6)\n"
         "!6 = !{}\n"
         "!7 = !DILocation(line: 2, column: 3, scope: !4)\n";
}

/// Parses a fixture of the fixtures folder; a parse error fails the test.
inline std::unique_ptr<llvm::Module> loadFixture(llvm::LLVMContext &context,
                                                 llvm::StringRef file) {
  llvm::SMDiagnostic error;
  std::string path = std::string(ZEMYX_KT_FIXTURES_DIR) + "/" + file.str();
  std::unique_ptr<llvm::Module> module =
      llvm::parseAssemblyFile(path, error, context);
  if (!module) {
    std::string message;
    llvm::raw_string_ostream stream(message);
    error.print(file.str().c_str(), stream);
    ADD_FAILURE() << message;
  }
  return module;
}

/// Parses IR text; a parse error fails the test.
inline std::unique_ptr<llvm::Module> parseIR(llvm::LLVMContext &context,
                                             llvm::StringRef text) {
  llvm::SMDiagnostic error;
  std::unique_ptr<llvm::Module> module =
      llvm::parseAssemblyString(text, error, context);
  if (!module) {
    std::string message;
    llvm::raw_string_ostream stream(message);
    error.print("inline", stream);
    ADD_FAILURE() << message;
  }
  return module;
}

/// The verifier's complaints, empty for a valid module.
inline std::string verifierErrors(const llvm::Module &module) {
  std::string message;
  llvm::raw_string_ostream stream(message);
  if (llvm::verifyModule(module, &stream))
    return message.empty() ? "invalid module" : message;
  return "";
}

#define EXPECT_MODULE_VALID(module) EXPECT_EQ(verifierErrors(module), "")

#endif
