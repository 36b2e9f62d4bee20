// The planner's per-loop option lists through LLVM's option library: the
// values each parser takes or rejects with its message, and which loops
// they then select or force, by the loop order number.

#include "planner/Planner.h"


#include "llvm/Support/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// Gives option `Name` the values `Values`, one occurrence each, and puts
/// it back to its default afterwards.
class ListOption {
public:
  // An unknown name records a test failure but leaves a usable object: add then answers "no
  // option" and reset does nothing.
  explicit ListOption(StringRef Name) : Name(Name.str()) {
    Option = cl::getRegisteredOptions().lookup(Name);
    EXPECT_NE(Option, nullptr) << this->Name;
  }
  ~ListOption() { reset(); }
  void reset() {
    // The destructor also gets here after a failed lookup, when there is no option to restore.
    if (Option)
      Option->setDefault();
  }
  /// The option library's error text, empty when the value parsed.
  std::string add(StringRef Value) {
    if (!Option)
      return "no option";
    ::testing::internal::CaptureStderr();
    // LLVM's option library returns true on failure and prints the reason to stderr, which is why
    // the stream is captured around this call.
    bool Failed = Option->addOccurrence(0, Name, Value);
    std::string Err = ::testing::internal::GetCapturedStderr();
    // An empty result means success to the callers, so a failure that printed nothing needs a text
    // of its own.
    return Failed ? (Err.empty() ? std::string("failed without a message") : Err)
                  : std::string();
  }

private:
  std::string Name;
  cl::Option *Option = nullptr;
};

/// Runs `Check` as if the driver processed loop `N`.
template <class F> auto atLoop(int32_t N, F Check) {
  // The exchange installs N and hands back the former number in one step. Check must run before
  // the number is restored, so its result is held in a local until then.
  int32_t Old = VPlanner::VPlanOrderNumber.exchange(N);
  auto Result = Check();
  VPlanner::VPlanOrderNumber = Old;
  return Result;
}

// The rows probe the limits of both fields. A loop number is a signed 32-bit value, so 2147483648
// is one too many; a factor is unsigned 32-bit, so 4294967295 passes and 4294967296 does not.
// "3:16,4:8" fails because one occurrence holds one pair.
TEST(PlannerOptions, ForceListsRejectBadLoopNumbersAndFactors) {
  struct Case {
    const char *Value;
    const char *Error; // nullptr: accepted
  } Cases[] = {
      {"3:16", nullptr},
      {"-2:4", nullptr},
      {"+7:0", nullptr},
      {"3:4294967295", nullptr},
      {"x:16", "Cannot parse LoopID!"},
      {":16", "Cannot parse LoopID!"},
      {"2147483648:4", "Cannot parse LoopID!"},
      {"+-1:4", "Cannot parse LoopID!"},
      {"3", "Cannot parse VF!"},
      {"3:", "Cannot parse VF!"},
      {"3:-1", "Cannot parse VF!"},
      {"3:4294967296", "Cannot parse VF!"},
      {"3:0x10", "Cannot parse VF!"},
      {"3:16,4:8", "Cannot parse VF!"},
  };
  for (const char *Name : {"vplan-force-loop-vf", "vplan-force-loop-uf"}) {
    // Built once per option name, so accepted values pile up over the table; its destructor clears
    // them before the next name.
    ListOption Option(Name);
    for (const Case &C : Cases) {
      std::string Err = Option.add(C.Value);
      if (!C.Error) {
        EXPECT_EQ(Err, "") << Name << "=" << C.Value;
      } else {
        EXPECT_NE(Err.find(C.Error), std::string::npos) << Name << "=" << C.Value << ": " << Err;
      }
    }
  }
}

// Each list is keyed by loop number, so an entry for loop 3 must leave loops 2 and 4 alone.
TEST(PlannerOptions, ForcedFactorsHoldForTheirLoopOnlyAndTheFirstEntryWins) {
  ListOption VF("vplan-force-loop-vf"), UF("vplan-force-loop-uf");
  ASSERT_EQ(VF.add("3:16"), "");
  ASSERT_EQ(UF.add("5:4"), "");
  // A second entry for loop 5 is accepted by the parser but never reached: the lookup below still
  // yields 4, not 8.
  ASSERT_EQ(UF.add("5:8"), "");
  ASSERT_EQ(UF.add("6:2"), "");
  EXPECT_EQ(atLoop(3, [] { return VPlanner::getForcedLoopVF(); }), std::optional<unsigned>(16));
  EXPECT_EQ(atLoop(2, [] { return VPlanner::getForcedLoopVF(); }), std::nullopt);
  EXPECT_EQ(atLoop(4, [] { return VPlanner::getForcedLoopVF(); }), std::nullopt);
  EXPECT_EQ(atLoop(5, [] { return VPlanner::getForcedUF(); }), 4u);
  EXPECT_EQ(atLoop(6, [] { return VPlanner::getForcedUF(); }), 2u);
  // Loop 3 has a forced vector factor but no unroll entry. The missing unroll factor reads as 0,
  // whereas a missing vector factor is an empty optional.
  EXPECT_EQ(atLoop(3, [] { return VPlanner::getForcedUF(); }), 0u);
  // Once the list is back at its default, loop 5 loses its factor of 4.
  UF.reset();
  EXPECT_EQ(atLoop(5, [] { return VPlanner::getForcedUF(); }), 0u);
  // A loop's own number decides, wherever another thread has moved the
  // counter since it was drawn.
  EXPECT_EQ(atLoop(9, [] { return VPlanner::getForcedLoopVF(3); }), std::optional<unsigned>(16));
  // The reverse case: the counter stands at 3, which has an entry, yet the passed 9 decides and
  // finds none.
  EXPECT_EQ(atLoop(3, [] { return VPlanner::getForcedLoopVF(9); }), std::nullopt);
}

// An empty list selects each loop, and several entries select the union of what they cover.
// Swapped bounds are put in order, so "5:2" covers 2 to 5. "~5" selects everything but 5, and
// adding "5:6" brings 5 back, which is why that row rejects nothing.
TEST(PlannerOptions, VecRangeSelectsTheLoopsOfItsEntries) {
  struct Case {
    std::vector<const char *> Values;
    std::vector<int32_t> Selected, Rejected;
  } Cases[] = {
      {{}, {-1, 0, 1, 1000}, {}},
      {{"5:2"}, {2, 3, 4, 5}, {1, 6, -5}},
      {{"~2:3"}, {1, 4, 100, -1}, {2, 3}},
      {{"20"}, {20}, {19, 21}},
      {{"20:"}, {20}, {19, 21}},
      {{"1:1", "4:4"}, {1, 4}, {2, 3, 5}},
      {{"-3:-1"}, {-3, -2, -1}, {0, -4}},
      {{"~5", "5:6"}, {4, 5, 6, 7}, {}},
      {{"2147483647"}, {2147483647}, {2147483646}},
  };
  ListOption Range("vplan-vec-range");
  for (const Case &C : Cases) {
    // Occurrences accumulate, so each row must start from the default; the row without values
    // depends on a list that is really empty.
    Range.reset();
    std::string Values;
    for (const char *V : C.Values) {
      ASSERT_EQ(Range.add(V), "") << V;
      Values += V;
      Values += ' ';
    }
    for (int32_t N : C.Selected) {
      EXPECT_TRUE(atLoop(N, [] { return VPlanner::isLoopInVecRange(); })) << Values << N;
    }
    for (int32_t N : C.Rejected) {
      EXPECT_FALSE(atLoop(N, [] { return VPlanner::isLoopInVecRange(); })) << Values << N;
    }
  }
}

// The message tells which bound failed. A single leading "~" is taken as negation, so "~~2" fails
// on its start, and in "2:3:4" the trouble lies after the first colon and is reported for the end.
TEST(PlannerOptions, VecRangeRejectsBadBounds) {
  struct Case {
    const char *Value;
    const char *Error;
  } Cases[] = {
      {"x", "Cannot parse Start for vplan range!"},
      {"~", "Cannot parse Start for vplan range!"},
      {":3", "Cannot parse Start for vplan range!"},
      {"~~2", "Cannot parse Start for vplan range!"},
      {"2147483648", "Cannot parse Start for vplan range!"},
      {"2:x", "Cannot parse End for vplan range!"},
      {"2:3:4", "Cannot parse End for vplan range!"},
      {"2:-2147483649", "Cannot parse End for vplan range!"},
  };
  ListOption Range("vplan-vec-range");
  for (const Case &C : Cases) {
    std::string Err = Range.add(C.Value);
    // A substring search is used because the option library puts its own text around the parser's
    // message.
    EXPECT_NE(Err.find(C.Error), std::string::npos) << C.Value << ": " << Err;
  }
  // A rejected value adds no entry: every loop stays selected.
  EXPECT_TRUE(atLoop(7, [] { return VPlanner::isLoopInVecRange(); }));
}

} // namespace
