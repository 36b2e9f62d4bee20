// The report options and the ordered output. The options are process-wide
// and the output appears when the process ends: every case that sets an
// option or writes report text runs in a forked child.

#include "OptReportTestSupport.h"

#include "OptReportOptions.h"

#include "ForkedChild.h"

#include "llvm/IR/DebugLoc.h"
#include "llvm/Support/CommandLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace llvm;
using namespace OptReportTest;
using ZemyxTest::ForkedChild;

namespace {

// The names, help texts and hidden flags are in the table of the pipeline
// options (PipelineExtension.OptionsAreOursWithTheirHelpTexts); the phase
// list's default shows in the gating table below.
TEST(OptReportOptions, OptionsStartAtTheirDefaults) {
  // These checks run in the test process itself, without a fork. They hold as long as each case
  // that parses options does so in a child, so a new case that calls parseOptions here in the
  // parent would break them.
  EXPECT_EQ(OptReportOptions::getVerbosity(), OptReportVerbosity::None);
  EXPECT_EQ(ZemyxOptReportEmitter, OptReportOptions::None);
  EXPECT_FALSE(OptReportOptions::shouldUseMetadataTree());
  // Compares addresses: the default destination must be the errs() object itself, not another
  // stream on the same descriptor.
  EXPECT_EQ(&OptReportRAII::getOutputStream(), &errs());
  EXPECT_EQ(OptReportOptions::formatFunctionName("_Z3fooi"), "foo(int)");
}

/// Runs `Body` in a child whose command line is `Args`; the child's standard
/// output. A line "parse error" when the options did not parse.
std::string childOutput(std::vector<const char *> Args, const std::function<void()> &Body) {
  // The fork gives the child its own copy of memory, so whatever Body changes is lost to the
  // parent and results come back only as printed text. A parse failure also ends with code 0 and
  // skips Body; the text tells the two outcomes apart.
  ForkedChild Child;
  const int Code = Child.Run([&] {
    if (!parseOptions(Args)) {
      std::cout << "parse error\n";
      return 0;
    }
    Body();
    return 0;
  });
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns a string.
  EXPECT_EQ(Code, 0);
  return Child.Stdout();
}

TEST(OptReportOptions, EveryLiteralParsesAndOthersAreRefused) {
  // Each argument gets a child of its own, so no value carries over to the next one. Success shows
  // as empty output, since the empty body prints nothing.
  const std::vector<const char *> Good = {
      "-zemyx-opt-report=none",           "-zemyx-opt-report=low",
      "-zemyx-opt-report=medium",         "-zemyx-opt-report=high",
      "-zemyx-opt-report-phases=all,cg,ipo,loop,openmp,par,pgo,tcollect,vec",
      "-zemyx-opt-report-emitter=none",   "-zemyx-opt-report-emitter=ir",
      "-zemyx-opt-report-emitter=hir",    "-zemyx-opt-report-emitter=mir",
      "-zemyx-opt-report-file=r.txt",     "-zemyx-opt-report-use-absolute-paths",
      "-zemyx-opt-report-mangled-names",  "-debug-optimization-report-options-pass",
      "-zemyx-opt-report-meta-tree"};
  for (const char *Arg : Good)
    EXPECT_EQ(childOutput({Arg}, [] {}), "") << Arg;
  // The refusals cover an unknown value, a missing value, an empty value and a list with one bad
  // element: "vec,gpu" fails as a whole although vec alone is accepted.
  for (const char *Arg : {"-zemyx-opt-report=max", "-zemyx-opt-report", "-zemyx-opt-report=",
                          "-zemyx-opt-report-phases=vec,gpu", "-zemyx-opt-report-emitter=asm"})
    EXPECT_EQ(childOutput({Arg}, [] {}), "parse error\n") << Arg;
  // Checks that the options reach their accessors together. Medium and hir each print as 2,
  // counting from none as 0, and the flag prints as 1.
  EXPECT_EQ(childOutput({"-zemyx-opt-report=medium", "-zemyx-opt-report-emitter=hir",
                         "-zemyx-opt-report-meta-tree"},
                        [] {
                          std::cout << OptReportOptions::getVerbosity() << " "
                                    << ZemyxOptReportEmitter << " "
                                    << OptReportOptions::shouldUseMetadataTree() << "\n";
                        }),
            "2 2 1\n");
}

TEST(OptReportOptions, VerbosityAndPhasesGateEveryPhase) {
  // The order here fixes the digit positions in Expected: the first digit is All, the fourth Loop,
  // the ninth Vec. Reordering or adding a phase means rewriting every row below.
  const OptReportPhase Phases[] = {OptReportPhase::All,    OptReportPhase::CG,
                                   OptReportPhase::IPO,    OptReportPhase::Loop,
                                   OptReportPhase::OpenMP, OptReportPhase::Par,
                                   OptReportPhase::PGO,    OptReportPhase::TCollect,
                                   OptReportPhase::Vec};
  // Without a verbosity the union is 0 even when phases are named. With one, no phase list means
  // all 32 bits. Asking for vec and loop gives 132 = 128 + 4, and the digit for All is on too, as
  // it is in each row with a nonzero union. Two phase options add up instead of the last one
  // winning: ipo and then cg give 3 = 1 + 2.
  struct Row {
    std::vector<const char *> Args;
    // The phase union, then whether each phase above is on.
    const char *Expected;
  } Rows[] = {
      {{}, "0 000000000"},
      {{"-zemyx-opt-report-phases=vec"}, "0 000000000"},
      {{"-zemyx-opt-report=low"}, "4294967295 111111111"},
      {{"-zemyx-opt-report=low", "-zemyx-opt-report-phases=vec,loop"}, "132 100100001"},
      {{"-zemyx-opt-report=high", "-zemyx-opt-report-phases=all,vec"}, "4294967295 111111111"},
      {{"-zemyx-opt-report=medium", "-zemyx-opt-report-phases=ipo",
        "-zemyx-opt-report-phases=cg"},
       "3 111000000"},
  };
  for (const Row &R : Rows) {
    const std::string Out = childOutput(R.Args, [&] {
      std::cout << OptReportOptions::getUserSpecifiedPhases() << " ";
      for (OptReportPhase P : Phases)
        std::cout << OptReportOptions::isOptReportOn(P);
      std::cout << "\n";
    });
    // Joined only to name the failing row in the message.
    std::string Args;
    for (const char *A : R.Args)
      Args += std::string(A) + " ";
    EXPECT_EQ(Out, std::string(R.Expected) + "\n") << Args;
  }
}

TEST(OptReportOptions, FileNamesLocationsAndFunctionNames) {
  Locations L;
  // The flag chooses between the bare file name and the name joined to its directory, here "a.c"
  // and "/src/a.c". The line and column follow in the same form either way.
  EXPECT_EQ(OptReportOptions::formatDebugLoc(DebugLoc(L.at(10, 5)), false), "a.c (10, 5)");
  EXPECT_EQ(OptReportOptions::formatDebugLoc(DebugLoc(L.at(10, 5)), true), "/src/a.c (10, 5)");
  // A missing location yields no text at all, not a name with zeros, so callers can append the
  // result without a check.
  EXPECT_EQ(OptReportOptions::formatDebugLoc(DebugLoc(), false), "");
  // The file name is already absolute, so the directory "/src" must not be put in front of it, and
  // both values of the flag give the same text.
  auto *AbsoluteFile = DIFile::get(L.context(), "/abs/b.c", "/src");
  EXPECT_EQ(OptReportOptions::formatFileName(AbsoluteFile, true), "/abs/b.c");
  EXPECT_EQ(OptReportOptions::formatFileName(AbsoluteFile, false), "/abs/b.c");
  EXPECT_EQ(OptReportOptions::formatFunctionName("_Z3fooi"), "foo(int)");
  EXPECT_EQ(OptReportOptions::formatFunctionName("foo"), "foo");
  EXPECT_EQ(OptReportOptions::formatFunctionName(""), "");
  // The option changes process-wide state, hence the child. The same input that came out as
  // foo(int) above now passes through unchanged.
  EXPECT_EQ(childOutput({"-zemyx-opt-report-mangled-names"},
                        [] { std::cout << OptReportOptions::formatFunctionName("_Z3fooi"); }),
            "_Z3fooi");
}

TEST(OptReportOptions, AbsolutePathsFollowTheModuleUnlessTheOptionIsGiven) {
  // Declared before the modules so that it is destroyed after them; an LLVM module must not
  // outlive its context.
  LLVMContext Context;
  auto Relative = parse(withDebugInfo("define void @f() !dbg !4 { ret void }"), Context);
  // Two different sources of an absolute path: this module has it in its debug information, while
  // the next has no debug information and is judged by its source_filename.
  auto AbsoluteUnit =
      parse(withDebugInfo("define void @f() !dbg !4 { ret void }", "/src/a.c"), Context);
  auto AbsoluteSource = parse("source_filename = \"/src/k.cl\"", Context);
  ASSERT_TRUE(Relative && AbsoluteUnit && AbsoluteSource);
  EXPECT_FALSE(OptReportOptions::shouldPrintAbsolutePaths(*Relative));
  EXPECT_TRUE(OptReportOptions::shouldPrintAbsolutePaths(*AbsoluteUnit));
  EXPECT_TRUE(OptReportOptions::shouldPrintAbsolutePaths(*AbsoluteSource));
  // The child inherits the parsed modules through the fork, so they need not be parsed again. The
  // three answers print as digits in the order relative, absolute unit, absolute source.
  auto answers = [&] {
    std::cout << OptReportOptions::shouldPrintAbsolutePaths(*Relative)
              << OptReportOptions::shouldPrintAbsolutePaths(*AbsoluteUnit)
              << OptReportOptions::shouldPrintAbsolutePaths(*AbsoluteSource);
  };
  // An explicit false must differ from an option that was not given: it turns the answer off for
  // the two absolute modules as well, hence 000 instead of 011.
  EXPECT_EQ(childOutput({"-zemyx-opt-report-use-absolute-paths=false"}, answers), "000");
  EXPECT_EQ(childOutput({"-zemyx-opt-report-use-absolute-paths"}, answers), "111");
}

//===----------------------------------------------------------------------===//
// Ordered output
//===----------------------------------------------------------------------===//

/// Runs `Body` with `Args` in a child that ends normally, so the report is
/// flushed at its exit. The child fails when report text reached standard
/// error before the exit.
int runReportingChild(ForkedChild &Child, std::vector<const char *> Args,
                      const std::function<void()> &Body) {
  // The exit code tells the caller what went wrong: 2 when the options did not parse, 3 when
  // report text came too early or the check itself failed, 0 when all is well. Callers assert 0
  // before they look at the output, which is complete only after the child has ended.
  return Child.Run([&] {
    if (!parseOptions(Args))
      return 2;
    Body();
    // Flushed first so that the size below counts everything written through std::cerr so far.
    std::cerr.flush();
    struct stat Status {};
    if (fstat(2, &Status) != 0 || Status.st_size != 0)
      return 3;
    return 0;
  });
}

// Asks for the stream on each call, so the text goes to whatever chunk is current for the calling
// thread at that moment.
void write(const char *Text) { OptReportOptions::getOutputStream() << Text; }

TEST(OptReportOutput, ChunksMergeInOrderingIDOrderAtExit) {
  ForkedChild Child;
  ASSERT_EQ(runReportingChild(Child, {}, [] {
              // The loading thread registered ID 0 when the library loaded.
              write("zero\n");
              // Each thread is joined before the next starts, so the order of writing is fixed. ID
              // 2 writes before ID 1 on purpose: the output can match only if it is sorted by ID,
              // not by time.
              std::thread([] {
                OptReportMTTaskOrderingRegisterRAII Order(1, 1);
                write("two\n");
              }).join();
              std::thread([] {
                // The ordering ID is the sum of the two arguments: 1 + 0 = 1 here, 1 + 1 = 2 in
                // the thread above.
                OptReportMTTaskOrderingRegisterRAII Order(1, 0);
                write("one\n");
              }).join();
              // A thread that registers no ID still gets its text out, after the chunks of all
              // registered IDs.
              std::thread([] { write("unregistered\n"); }).join();
              std::thread([] {
                // The sum wraps in 32 bits: 4294967295 + 2 gives 1. Two threads then share ID 1,
                // and the later one's text follows the earlier one's.
                OptReportMTTaskOrderingRegisterRAII Order(4294967295u, 2);
                write("wrapped to one\n");
              }).join();
            }),
            0);
  EXPECT_EQ(Child.Stderr(), "zero\none\nwrapped to one\ntwo\nunregistered\n");
  EXPECT_EQ(Child.Stdout(), "");
}

TEST(OptReportOutput, RegisteringAnIDTwiceInARowReusesItsChunk) {
  ForkedChild Child;
  ASSERT_EQ(Child.Run([] {
              // The debug option puts a line on standard error for each registration and one for
              // the merge, which makes the number of chunks visible to the checks below.
              if (!parseOptions({"-debug-optimization-report-options-pass"}))
                return 2;
              std::thread([] {
                {
                  // The inner scope ends this registration before "b" is written.
                  OptReportMTTaskOrderingRegisterRAII Order(3, 0);
                  write("a");
                }
                // The chunk stays current after the registration ends.
                write("b");
                // 0 + 3 is the same ID as 3 + 0 above. It must continue the current chunk, so the
                // text comes out as "abc" in one piece.
                OptReportMTTaskOrderingRegisterRAII Again(0, 3);
                write("c\n");
              }).join();
              return 0;
            }),
            0);
  // Two registrations, one chunk beside the loading thread's.
  const std::string Err = Child.Stderr();
  // Position 0 means nothing was printed earlier, in particular no line for the loading thread,
  // whose registration came before the option was parsed.
  const size_t First = Err.find("Register ordering ID(3) for thread ");
  ASSERT_EQ(First, 0u) << Err;
  const size_t Second = Err.find("Register ordering ID(3) for thread ", First + 1);
  ASSERT_NE(Second, std::string::npos) << Err;
  // Starts after the line break that ends the second registration line, which skips the thread's
  // varying identity. Everything that remains is compared, so a third registration or an extra
  // chunk would fail here.
  EXPECT_EQ(Err.substr(Err.find('\n', Second) + 1),
            "Merge optimization reports from 2 chunks.\nabc\n");
}

TEST(OptReportOutput, ReportFiles) {
  const std::string Warning = "warning #13022: could not open file '%s' for optimization "
                              "report output, reverting to stdout\n";
  // Puts the file name in place of the two characters "%s"; the line break at the end of the
  // template stays.
  auto warningFor = [&](const std::string &Name) {
    std::string Text = Warning;
    Text.replace(Text.find("%s"), 2, Name);
    return Text;
  };
  auto report = [] {
    // A second question of the destination warns no more.
    OptReportRAII::getOutputStream();
    OptReportRAII::getOutputStream();
    write("report\n");
  };
  {
    SCOPED_TRACE("a file in a folder that does not exist");
    ForkedChild Child;
    // Nothing creates the folder "missing", so opening the file must fail.
    const std::string Name = (Child.Dir() / "missing" / "r.txt").string();
    // Kept in a named string because parseOptions receives only a pointer to its characters.
    const std::string Option = "-zemyx-opt-report-file=" + Name;
    ASSERT_EQ(Child.Run([&] {
                if (!parseOptions({Option.c_str()}))
                  return 2;
                report();
                return 0;
              }),
              0);
    EXPECT_EQ(Child.Stderr(), warningFor(Name));
    // The fallback is standard output, not the standard error stream that is used when no file is
    // named. Standard error holds the warning exactly once, although the destination was asked for
    // three times.
    EXPECT_EQ(Child.Stdout(), "report\n");
  }
  {
    SCOPED_TRACE("a symbolic link");
    ForkedChild Child;
    Child.WriteFile("target.txt", "keep");
    // The target exists and is an ordinary file, so what leads to the refusal is the link itself.
    // The unchanged "keep" at the end shows that the target was neither truncated nor written
    // through the link.
    std::filesystem::create_symlink(Child.Dir() / "target.txt", Child.Dir() / "link.txt");
    ASSERT_EQ(Child.Run([&] {
                if (!parseOptions({"-zemyx-opt-report-file=link.txt"}))
                  return 2;
                report();
                return 0;
              }),
              0);
    EXPECT_EQ(Child.Stderr(), warningFor("link.txt"));
    EXPECT_EQ(Child.Stdout(), "report\n");
    EXPECT_EQ(Child.ReadFile("target.txt"), "keep");
  }
  for (bool Existing : {false, true}) {
    SCOPED_TRACE(Existing ? "an existing file is truncated" : "a new file is the owner's only");
    ForkedChild Child;
    // The old content is longer than the new report, so a file that was overwritten but not
    // truncated would show a leftover tail.
    if (Existing)
      Child.WriteFile("r.txt", "an older and longer report\n");
    ASSERT_EQ(Child.Run([&] {
                // With the mask cleared, the file gets exactly the mode requested at its creation.
                // Under a strict mask such as 077 a request for 0666 would also end as 0600 and
                // the check below would prove nothing.
                umask(0);
                if (!parseOptions({"-zemyx-opt-report-file=r.txt"}))
                  return 2;
                write("report\n");
                return 0;
              }),
              0);
    EXPECT_EQ(Child.ReadFile("r.txt"), "report\n");
    EXPECT_EQ(Child.Stderr(), "");
    EXPECT_EQ(Child.Stdout(), "");
    struct stat Status {};
    ASSERT_EQ(stat((Child.Dir() / "r.txt").c_str(), &Status), 0);
    // The mode given when a file is opened applies only if the call creates it, so an existing
    // file says nothing about the requested mode.
    if (!Existing) {
      EXPECT_EQ(Status.st_mode & 0777, 0600u);
    }
  }
  {
    SCOPED_TRACE("standard output");
    ForkedChild Child;
    // The name "stdout" selects the stream instead of creating a file of that name.
    ASSERT_EQ(runReportingChild(Child, {"-zemyx-opt-report-file=stdout"},
                                [] { write("report\n"); }),
              0);
    EXPECT_EQ(Child.Stdout(), "report\n");
    EXPECT_EQ(Child.Stderr(), "");
  }
}

// Four threads write while a fifth registers ordering IDs; each writer's
// text stays whole, in its ID's place.
TEST(OptReportOutput, ThreadsWriteWhileOthersRegister) {
  constexpr unsigned Writers = 4, Lines = 500;
  ForkedChild Child;
  ASSERT_EQ(runReportingChild(Child, {}, [] {
              // The writers start once the registrar is under way.
              std::atomic<bool> Go{false};
              // The threads hold a reference to Go, so all of them must be joined before this body
              // returns.
              std::vector<std::thread> Threads;
              Threads.emplace_back([&Go] {
                // Registers 2000 IDs in a row from one thread. The writers are released at ID 110,
                // which leaves 1989 registrations to run against their output.
                for (unsigned ID = 100; ID != 2100; ++ID) {
                  OptReportMTTaskOrderingRegisterRAII Order(ID, 0);
                  if (ID == 110)
                    Go = true;
                }
                // The chunk of the last ID, 2099, is still current after the loop, so this line
                // sorts behind the writers with their IDs 1 to 4.
                OptReportOptions::getOutputStream() << "registrar\n";
              });
              for (unsigned W = 0; W != Writers; ++W)
                Threads.emplace_back([W, &Go] {
                  // W + 1, because ID 0 belongs to the loading thread.
                  OptReportMTTaskOrderingRegisterRAII Order(W + 1, 0);
                  while (!Go)
                    std::this_thread::yield();
                  // The stream is fetched once and used for all 500 lines. The reference must stay
                  // valid while the other thread adds chunks, so the storage behind it must not
                  // move.
                  raw_ostream &OS = OptReportOptions::getOutputStream();
                  for (unsigned I = 0; I != Lines; ++I)
                    OS << "writer " << W + 1 << " line " << I << "\n";
                });
              for (std::thread &T : Threads)
                T.join();
            }),
            0);
  // The expected text is 4 times 500 lines, writer by writer, although the threads ran at the same
  // time.
  std::string Expected;
  for (unsigned W = 1; W <= Writers; ++W)
    for (unsigned I = 0; I != Lines; ++I)
      Expected += "writer " + std::to_string(W) + " line " + std::to_string(I) + "\n";
  Expected += "registrar\n";
  // A plain comparison, so that a failure does not print two texts of about 2000 lines.
  EXPECT_TRUE(Child.Stderr() == Expected);
}

} // namespace
