// The object-form report's call sites and the calls they watch: a site
// stops pointing at its call when the call is deleted, also when two sites
// came to stand for one call, and a report that is gone hears nothing of
// the calls it watched.

#include "inline_report/InlineReport.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <string>

using namespace llvm;

namespace {

// Report on (0x1), ShowManual (0x400000): a site that still stood for a
// deleted call would read that call while printing.
constexpr uint32_t ManualLevel = 0x400001;

class InlineReportSites : public ::testing::Test {
protected:
  void SetUp() override {
    SMDiagnostic Error;
    M = parseAssemblyString(R"(
define void @hinted() inlinehint {
  ret void
}
define void @k() {
  call void @hinted()
  call void @hinted()
  ret void
}
)",
                            Error, Context);
    ASSERT_TRUE(M) << Error.getMessage().str();
    Function &K = *M->getFunction("k");
    First = cast<CallBase>(&*K.getEntryBlock().begin());
    Second = cast<CallBase>(First->getNextNode());
  }

  static std::string text(InlineReport &Report) {
    std::string Text;
    raw_string_ostream OS(Text);
    Report.print(OS);
    return Text;
  }

  LLVMContext Context;
  std::unique_ptr<Module> M;
  CallBase *First = nullptr;
  CallBase *Second = nullptr;
};

TEST_F(InlineReportSites, DeletedCallsLeaveNoSitePointingAtThem) {
  struct Row {
    const char *Name;
    /// The first call's site comes to stand for the second call.
    bool Replace;
    const char *Expected;
  };
  const Row Rows[] = {
      {"plain", false,
       "COMPILE FUNC: k\n   -> (MANUAL) hinted\n   -> DELETE: hinted\n"},
      // Both sites stand for the second call when it goes.
      {"replaced", true, "COMPILE FUNC: k\n   -> DELETE: hinted\n   -> DELETE: hinted\n"},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Name);
    SetUp();
    InlineReport Report(ManualLevel, false);
    Report.makeCurrent(M->getFunction("k"));
    EXPECT_EQ(Report.getCallSite(First)->getCall(), First);
    if (R.Replace)
      Report.replaceCallBaseWithCallBase(First, Second, false);
    Second->eraseFromParent();
    const std::string Text = text(Report);
    EXPECT_NE(Text.find(R.Expected), std::string::npos) << Text;
    if (R.Replace)
      First->eraseFromParent();
  }
}

TEST_F(InlineReportSites, AReportGoneHearsNothingOfItsCalls) {
  {
    InlineReport Report(ManualLevel, false);
    Report.makeCurrent(M->getFunction("k"));
    Report.addCallSite(First, false);
  }
  // Deleting the watched calls and the module after the report fires into
  // nothing (AddressSanitizer sees a callback into a freed report).
  First->eraseFromParent();
  M.reset();
}

TEST_F(InlineReportSites, AFreshCallAtAFreedAddressIsANewSite) {
  InlineReport Report(ManualLevel, false);
  Report.makeCurrent(M->getFunction("k"));
  Function *Hinted = M->getFunction("hinted");
  Instruction *Ret = First->getParent()->getTerminator();
  // Freed calls may hand their memory to the next call made.
  for (int I = 0; I < 8; ++I) {
    First->eraseFromParent();
    First = CallInst::Create(Hinted, {}, "", Ret->getIterator());
    EXPECT_EQ(Report.getCallSite(First), nullptr) << I;
    Report.addCallSite(First, true);
  }
  const std::string Text = text(Report);
  size_t Deleted = 0;
  for (size_t At = Text.find("-> DELETE: hinted"); At != std::string::npos;
       At = Text.find("-> DELETE: hinted", At + 1))
    ++Deleted;
  EXPECT_EQ(Deleted, 8u) << Text;
}

} // namespace
