//===- OptReportTreeInserterTest.cpp - Placing reports in the tree form ---===//
//
// Runs in the tree-form process (the TreeForm suites).
//
//===----------------------------------------------------------------------===//

#include "OptReportTestSupport.h"

#include "llvm/IR/DebugInfoMetadata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace llvm;
using namespace OptReportTest;

namespace {

class TreeFormInserter : public ::testing::Test {
protected:
  OptReport report(const std::string &Title, DILocation *Location = nullptr) {
    OptReport R = OptReport::createEmptyOptReport(Locations_.context());
    R.setTitle(Title);
    if (Location)
      R.setDebugLoc(Location);
    return R;
  }
  /// A parent with children titled `Titles`, each at the line of the same
  /// index in `Lines` (no location for 0).
  OptReport parentWith(const std::vector<std::string> &Titles,
                       const std::vector<unsigned> &Lines = {}) {
    OptReport P = report("P");
    for (size_t I = 0; I != Titles.size(); ++I) {
      const unsigned Line = I < Lines.size() ? Lines[I] : 0;
      report(Titles[I], Line ? Locations_.at(Line, 1) : nullptr).moveAsLastChildDeep(P);
    }
    return P;
  }
  static std::vector<std::string> childTitles(OptReport P) {
    std::vector<std::string> Titles;
    for (OptReport C : P.children())
      Titles.push_back(C.title().str());
    return Titles;
  }
  static OptReport child(OptReport P, unsigned I) {
    unsigned K = 0;
    for (OptReport C : P.children())
      if (K++ == I)
        return C;
    return nullptr;
  }

  Locations Locations_;
};

TEST_F(TreeFormInserter, AnAncestorWithoutChildrenTakesTheGroupInArrayOrder) {
  OptReport A = report("A");
  const OptReport Group[] = {report("R1"), report("R2"), report("R3")};
  OptReport::TreeInserter Inserter(Group);
  EXPECT_TRUE(Inserter.tryInsertionUsingAncestor(A));
  EXPECT_EQ(childTitles(A), (std::vector<std::string>{"R1", "R2", "R3"}));
  for (OptReport R : Group)
    EXPECT_EQ(R.parent(), A);
  // Nothing left: every later try succeeds at once and changes nothing.
  EXPECT_TRUE(Inserter.tryInsertionUsingPredReport(child(A, 0)));
  Inserter.insert();
  EXPECT_EQ(childTitles(A), (std::vector<std::string>{"R1", "R2", "R3"}));
}

TEST_F(TreeFormInserter, StructuralBoundsPlaceTheGroup) {
  struct Row {
    const char *name;
    std::vector<std::string> children;
    /// The child given as the report before the group; -1 for none.
    int before;
    bool placedByTry;
    std::vector<std::string> expected;
  } rows[] = {
      // The predecessor is the last child: the group follows it, not
      // reversed.
      {"after the last child", {"X", "Y"}, 1, true, {"X", "Y", "R1", "R2"}},
      // The predecessor is not the last child: the tries cannot decide and
      // the inserter's fallback appends to the ancestor.
      {"fallback to the end", {"X", "Y"}, 0, false, {"X", "Y", "R1", "R2"}},
      // No predecessor at all.
      {"ancestor only", {"X"}, -1, false, {"X", "R1", "R2"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    OptReport A = parentWith(row.children);
    const OptReport Group[] = {report("R1"), report("R2")};
    OptReport::TreeInserter Inserter(Group);
    bool Placed = Inserter.tryInsertionUsingAncestor(A);
    if (!Placed && row.before >= 0)
      Placed = Inserter.tryInsertionUsingPredReport(child(A, row.before));
    EXPECT_EQ(Placed, row.placedByTry);
    if (!Placed)
      Inserter.insert();
    EXPECT_EQ(childTitles(A), row.expected);
  }
}

TEST_F(TreeFormInserter, OutOfRangeBoundsAreRefused) {
  OptReport A = parentWith({"X"});
  OptReport Elsewhere = parentWith({"Z"});
  const OptReport Group[] = {report("R")};
  OptReport::TreeInserter Inserter(Group);
  ASSERT_FALSE(Inserter.tryInsertionUsingAncestor(A));
  // Not under the ancestor: refused, nothing moves.
  EXPECT_FALSE(Inserter.tryInsertionUsingPredReport(child(Elsewhere, 0)));
  EXPECT_FALSE(Group[0].parent());
  EXPECT_EQ(childTitles(Elsewhere), std::vector<std::string>{"Z"});
}

TEST_F(TreeFormInserter, LocationsBreakTheTie) {
  struct Row {
    const char *name;
    unsigned line;
    /// The group's location in another file.
    bool otherFile;
    std::vector<std::string> expected;
  } rows[] = {
      {"between lines 20 and 30", 25, false, {"L10", "L20", "R", "L30"}},
      {"before everything", 5, false, {"R", "L10", "L20", "L30"}},
      {"after everything", 40, false, {"L10", "L20", "L30", "R"}},
      // Reports of another file never serve as a bound: the fallback.
      {"another file", 25, true, {"L10", "L20", "L30", "R"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    OptReport A = parentWith({"L10", "L20", "L30"}, {10, 20, 30});
    DILocation *Location = Locations_.at(row.line, 1);
    if (row.otherFile) {
      DIFile *Other = DIFile::get(Locations_.context(), "b.c", "/src");
      auto *Scope = DILexicalBlockFile::get(Locations_.context(), Location->getScope(), Other, 0);
      Location = DILocation::get(Locations_.context(), row.line, 1, Scope);
    }
    const OptReport Group[] = {report("R", Location)};
    OptReport::TreeInserter Inserter(Group);
    EXPECT_FALSE(Inserter.tryInsertionUsingAncestor(A));
    Inserter.insert();
    EXPECT_EQ(childTitles(A), row.expected);
  }
}

TEST_F(TreeFormInserter, LocationsRefineAStructuralBound) {
  // The report before the group is L20; locations then pick the spot among
  // the later children, and nested children are searched too.
  struct Row {
    const char *name;
    unsigned line;
    std::vector<std::string> expected;
  } rows[] = {
      {"between lines 30 and 40", 35, {"L10", "L20", "L30", "R", "L40"}},
      {"between lines 20 and 30", 25, {"L10", "L20", "R", "L30", "L40"}},
      {"after everything", 50, {"L10", "L20", "L30", "L40", "R"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    OptReport A = parentWith({"L10", "L20", "L30", "L40"}, {10, 20, 30, 40});
    const OptReport L30 = child(A, 2);
    report("L32", Locations_.at(32, 1)).moveAsLastChildDeep(L30);
    const OptReport Group[] = {report("R", Locations_.at(row.line, 1))};
    OptReport::TreeInserter Inserter(Group);
    EXPECT_FALSE(Inserter.tryInsertionUsingAncestor(A));
    EXPECT_FALSE(Inserter.tryInsertionUsingPredReport(child(A, 1)));
    Inserter.insert();
    EXPECT_EQ(childTitles(A), row.expected);
    EXPECT_EQ(childTitles(L30), (std::vector<std::string>{"L32"}));
  }
}

TEST_F(TreeFormInserter, InlinedLocationsCountAtTheirOutermostCallSite) {
  OptReport A = parentWith({"L10", "L20", "L30"}, {10, 20, 30});
  // Line 2 of the inlined code, called from line 25.
  DILocation *Call = Locations_.at(25, 1);
  DILocation *Inlined =
      DILocation::get(Locations_.context(), 2, 1, Call->getScope(), /*InlinedAt=*/Call);
  const OptReport Group[] = {report("R", Inlined)};
  OptReport::TreeInserter Inserter(Group);
  EXPECT_FALSE(Inserter.tryInsertionUsingAncestor(A));
  Inserter.insert();
  EXPECT_EQ(childTitles(A), (std::vector<std::string>{"L10", "L20", "R", "L30"}));
}

TEST_F(TreeFormInserter, AReportAlreadyInPlaceStaysAndTheOthersJoinIt) {
  OptReport A = parentWith({"X"});
  OptReport R1 = report("R1");
  OptReport R2 = report("R2");
  R2.moveAsLastChildDeep(A);
  const OptReport Group[] = {R1, R2};
  OptReport::TreeInserter Inserter(Group);
  EXPECT_FALSE(Inserter.tryInsertionUsingAncestor(A));
  // R2 follows the predecessor and ends both the group and the children:
  // the group is arranged around it.
  EXPECT_TRUE(Inserter.tryInsertionUsingPredReport(child(A, 0)));
  EXPECT_EQ(childTitles(A), (std::vector<std::string>{"X", "R1", "R2"}));
}

} // namespace
