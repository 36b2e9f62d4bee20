//===- OptReportTestSupport.h - Modules and reports for the tests -*- C++ -*-===//

#ifndef ZEMYX_TESTS_OPTREPORT_OPTREPORTTESTSUPPORT_H
#define ZEMYX_TESTS_OPTREPORT_OPTREPORTTESTSUPPORT_H

#include "OptRemark.h"
#include "OptReport.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace OptReportTest {

inline std::unique_ptr<llvm::Module> parse(const std::string &Text, llvm::LLVMContext &Context) {
  llvm::SMDiagnostic Error;
  std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(Text, Error, Context);
  if (!M) {
    std::string Message;
    llvm::raw_string_ostream OS(Message);
    Error.print("fixture", OS);
    ADD_FAILURE() << Message << Text;
  }
  return M;
}

/// A module whose function @f has the subprogram !4 in file "a.c" of
/// directory "/src" (relative names, so reports print relative paths).
inline std::string withDebugInfo(const std::string &Body, const std::string &CompileUnitFile = "a.c") {
  return Body + "\n!llvm.dbg.cu = !{!0}\n"
                "!llvm.module.flags = !{!3}\n"
                "!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, "
                "emissionKind: FullDebug)\n"
                "!1 = !DIFile(filename: \"" +
         CompileUnitFile +
         "\", directory: \"/src\")\n"
         "!2 = !DIFile(filename: \"a.c\", directory: \"/src\")\n"
         "!3 = !{i32 2, !\"Debug Info Version\", i32 3}\n"
         "!4 = distinct !DISubprogram(name: \"f\", scope: !2, file: !2, line: 1, "
         "type: !5, unit: !0, spFlags: DISPFlagDefinition)\n"
         "!5 = !DISubroutineType(types: !6)\n"
         "!6 = !{}\n";
}

/// Locations in a.c, with a context and module of their own.
class Locations {
public:
  Locations() : M(parse(withDebugInfo("define void @f() !dbg !4 { ret void }"), Context)) {}

  llvm::LLVMContext &context() { return Context; }
  llvm::Module &module() { return *M; }
  llvm::DILocation *at(unsigned Line, unsigned Column) {
    return llvm::DILocation::get(Context, Line, Column,
                                 M->getFunction("f")->getSubprogram());
  }

private:
  llvm::LLVMContext Context;
  std::unique_ptr<llvm::Module> M;
};

inline llvm::OptRemark remark(llvm::LLVMContext &Context, unsigned ID) {
  return llvm::OptRemark::get(Context, static_cast<llvm::OptRemarkID>(ID));
}

/// The remark IDs of `R`'s remarks, in order.
inline std::vector<unsigned> remarkIDs(llvm::OptReport R) {
  std::vector<unsigned> IDs;
  for (llvm::OptRemark Remark : R.remarks())
    IDs.push_back(Remark.getRemarkID());
  return IDs;
}

/// Parses `Args` as a command line: a child process's options.
inline bool parseOptions(std::vector<const char *> Args) {
  Args.insert(Args.begin(), "optreport_tests");
  std::string Errors;
  llvm::raw_string_ostream Stream(Errors);
  return llvm::cl::ParseCommandLineOptions(static_cast<int>(Args.size()), Args.data(), "",
                                           &Stream);
}

} // namespace OptReportTest

#endif // ZEMYX_TESTS_OPTREPORT_OPTREPORTTESTSUPPORT_H
