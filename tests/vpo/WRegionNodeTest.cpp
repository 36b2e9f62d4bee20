//===- WRegionNodeTest.cpp - Region kinds, predicates and members ---------===//

#include "WRegionTestSupport.h"

#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/ADT/StringSet.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"

#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;
using namespace wregion_test;

namespace {

using K = WRegionNode;

// The kinds as the construct model describes them: class, attribute bits,
// loop information, and every predicate that answers true.
struct KindRow {
  // Passed to makeNodeOfKind to build the node, and used as the key into the map from
  // ownedMembers().
  unsigned Kind;
  const char *Class;
  // Checked twice, once on a built node and once through the static lookup by kind id, so the two
  // sources cannot drift apart.
  uint16_t Attributes;
  bool HasLoopInfo;
  // Spelled as in Predicate::Name. A predicate missing from this set is expected to answer false,
  // so the set must be complete; a string that matches no Predicate entry is never looked up and
  // goes unnoticed.
  std::set<std::string> Predicates;
};

// Rows run from id 0 to 40 without gaps, and the first test uses 41 as the first unknown id. A new
// kind therefore needs a row here and a new value in those checks for unknown ids.
const KindRow KindRows[] = {
    {0, "WRNParallelNode", 0x2, false,
     {"Private", "Firstprivate", "Shared", "Reduction", "ReductionTask", "Copyin", "If",
      "CancellationPoints", "Outlining", "Allocate"}},
    {1, "WRNParallelLoopNode", 0x6, true,
     {"Private", "Firstprivate", "Lastprivate", "Shared", "Reduction", "ReductionTask", "Copyin",
      "Linear", "Schedule", "Collapse", "OrderedTripCounts", "If", "CancellationPoints",
      "Outlining", "Allocate"}},
    {2, "WRNParallelSectionsNode", 0xE, true,
     {"Private", "Firstprivate", "Lastprivate", "Shared", "Reduction", "ReductionTask", "Copyin",
      "If", "CancellationPoints", "Outlining", "Allocate"}},
    {3, "WRNParallelWorkshareNode", 0x6, true,
     {"Private", "Firstprivate", "Shared", "Reduction", "ReductionTask", "Copyin", "If",
      "Outlining", "Allocate"}},
    {4, "WRNTeamsNode", 0x40, false,
     {"Private", "Firstprivate", "Shared", "Reduction", "If", "Outlining", "Allocate"}},
    {5, "WRNDistributeParLoopNode", 0x7, true,
     {"Private", "Firstprivate", "Lastprivate", "Shared", "Reduction", "ReductionTask", "Copyin",
      "Linear", "Schedule", "DistSchedule", "Collapse", "If", "Outlining", "Allocate"}},
    {6, "WRNTargetNode", 0x10, false,
     {"Private", "Firstprivate", "Livein", "Map", "IsDevicePtr", "Subdevice", "Depend", "If",
      "Nowait", "Outlining", "Allocate"}},
    {7, "WRNTargetDataNode", 0x10, false,
     {"Livein", "Map", "UseDevicePtr", "Subdevice", "If", "Outlining"}},
    {8, "WRNTargetEnterDataNode", 0x10, false, {"Map", "Subdevice", "Depend", "If", "Nowait"}},
    {9, "WRNTargetExitDataNode", 0x10, false, {"Map", "Subdevice", "Depend", "If", "Nowait"}},
    {10, "WRNTargetUpdateNode", 0x10, false, {"Map", "Subdevice", "Depend", "If", "Nowait"}},
    {11, "WRNTargetVariantNode", 0x10, false, {"Map", "UseDevicePtr", "Subdevice", "Nowait"}},
    {12, "WRNDispatchNode", 0, false, {"IsDevicePtr", "Subdevice", "Nowait"}},
    {13, "WRNTaskNode", 0x20, false,
     {"Private", "Firstprivate", "Shared", "InReduction", "Livein", "Depend", "Affinity", "If",
      "CancellationPoints", "Outlining", "Allocate"}},
    {14, "WRNTaskloopNode", 0x24, true,
     {"Private", "Firstprivate", "Lastprivate", "Shared", "Reduction", "InReduction", "Collapse",
      "If", "Outlining", "Allocate"}},
    {15, "WRNGenericLoopNode", 0x4, true,
     {"Private", "Firstprivate", "Lastprivate", "Shared", "Reduction", "ReductionInscan",
      "Collapse", "Livein"}},
    {16, "WRNVecLoopNode", 0x4, true,
     {"Private", "Lastprivate", "Reduction", "ReductionInscan", "Linear", "Collapse", "Livein",
      "If"}},
    {17, "WRNWksLoopNode", 0x4, true,
     {"Private", "Firstprivate", "Lastprivate", "Reduction", "ReductionTask", "Linear",
      "Schedule", "Collapse", "OrderedTripCounts", "Livein", "Nowait", "CancellationPoints",
      "Allocate"}},
    {18, "WRNSectionsNode", 0xC, true,
     {"Private", "Firstprivate", "Lastprivate", "Reduction", "ReductionTask", "Nowait",
      "CancellationPoints", "Allocate"}},
    {19, "WRNWorkshareNode", 0x4, true, {"Nowait"}},
    {20, "WRNDistributeNode", 0x5, true,
     {"Private", "Firstprivate", "Lastprivate", "DistSchedule", "Collapse", "Allocate"}},
    {21, "WRNInterchangeNode", 0x100, true, {"Livein"}},
    {22, "WRNTileNode", 0x100, true, {"Firstprivate", "Livein"}},
    {23, "WRNUnrollNode", 0x100, true, {}},
    {24, "WRNStripeNode", 0x100, true, {"Firstprivate", "Livein"}},
    {25, "WRNAtomicNode", 0, false, {}},
    {26, "WRNBarrierNode", 0, false, {}},
    {27, "WRNCancelNode", 0, false, {"If"}},
    {28, "WRNCriticalNode", 0, false, {}},
    {29, "WRNFlushNode", 0, false, {}},
    {30, "WRNPrefetchNode", 0, false, {"Data"}},
    {31, "WRNOrderedNode", 0, false, {}},
    {32, "WRNMaskedNode", 0, false, {}},
    {33, "WRNSingleNode", 0, false, {"Private", "Firstprivate", "Nowait", "Allocate"}},
    {34, "WRNTaskgroupNode", 0, false, {"Reduction", "Allocate"}},
    {35, "WRNTaskwaitNode", 0, false, {"Depend"}},
    {36, "WRNTaskyieldNode", 0, false, {}},
    {37, "WRNInteropNode", 0x80, false, {"Depend"}},
    {38, "WRNScopeNode", 0, false,
     {"Private", "Firstprivate", "Reduction", "ReductionTask", "Nowait", "Allocate"}},
    {39, "WRNGuardMemMotionNode", 0, false, {"Livein"}},
    {40, "WRNScanNode", 0, false, {"Inclusive", "Exclusive"}},
};

// Ties the name used in KindRow::Predicates to a member function pointer, so that one loop can ask
// a node all the questions through its base class.
struct Predicate {
  const char *Name;
  bool (WRegionNode::*Query)() const;
  /// The member a caller reaches once the predicate said yes; null when the
  /// predicate has no single member.
  const char *Member;
};

// Several predicates may lead to one member: the three plain reduction questions all end at Red.
// Nowait has no member because a target task answers yes to it and yet keeps no expression to
// read.
const Predicate Predicates[] = {
    {"Private", &K::canHavePrivate, "Priv"},
    {"Firstprivate", &K::canHaveFirstprivate, "Fpriv"},
    {"Lastprivate", &K::canHaveLastprivate, "Lpriv"},
    {"Shared", &K::canHaveShared, "Shared"},
    {"Reduction", &K::canHaveReduction, "Red"},
    {"ReductionTask", &K::canHaveReductionTask, "Red"},
    {"ReductionInscan", &K::canHaveReductionInscan, "Red"},
    {"InReduction", &K::canHaveInReduction, "InRed"},
    {"Copyin", &K::canHaveCopyin, "Copyin"},
    {"Linear", &K::canHaveLinear, "Linear"},
    {"Schedule", &K::canHaveSchedule, "Schedule"},
    {"DistSchedule", &K::canHaveDistSchedule, "DistSchedule"},
    {"Collapse", &K::canHaveCollapse, "Collapse"},
    {"OrderedTripCounts", &K::canHaveOrderedTripCounts, "OrderedTripCounts"},
    {"Livein", &K::canHaveLivein, "Livein"},
    {"Map", &K::canHaveMap, "Map"},
    {"UseDevicePtr", &K::canHaveUseDevicePtr, "UseDevicePtr"},
    {"IsDevicePtr", &K::canHaveIsDevicePtr, "IsDevicePtr"},
    {"Subdevice", &K::canHaveSubdevice, "Subdevice"},
    {"Depend", &K::canHaveDepend, "Depend"},
    {"Affinity", &K::canHaveAffinity, "AffArray"},
    {"If", &K::canHaveIf, "If"},
    {"Nowait", &K::canHaveNowait, nullptr},
    {"CancellationPoints", &K::canHaveCancellationPoints, "CancellationPoints"},
    {"Inclusive", &K::canHaveInclusive, "Inclusive"},
    {"Exclusive", &K::canHaveExclusive, "Exclusive"},
    {"Data", &K::canHaveData, "Data"},
    {"Outlining", &K::needsOutlining, nullptr},
    {"Allocate", &K::canHaveAllocate, "Allocate"},
};

// The clause id a fresh container of each item class starts with.
template <typename T> int initialId(const Clause<T> &C) { return C.getClauseID(); }
// Overload resolution prefers this to the template for a ScheduleClause, so the number compared is
// the schedule kind and not a clause id. These overloads must stay above members(), whose lambdas
// are not templates and see only what is declared before them.
int initialId(const ScheduleClause &S) { return S.getKind(); }
// Position sets have no clause id to report, so emptiness is turned into a number. Both results
// are negative and cannot be mistaken for an id in the table below; a set that starts with entries
// gives -3 and fails against the expected -2.
int initialId(const PositionSetTy &S) { return S.empty() ? -2 : -3; }

// Read with at(), so a by-reference member that some kind holds must have an entry here, or the
// lookup throws. Entries are needed for WRN_REF members only; values of scalars and vectors are
// not compared.
const std::map<std::string, int> InitialClauseIds = {
    {"Shared", 144}, {"Priv", 118}, {"Fpriv", 49}, {"Lpriv", 76}, {"Red", 125},
    {"InRed", 125}, {"Copyin", 15}, {"Cpriv", 16}, {"Linear", 77}, {"Uniform", 153},
    {"Map", 90}, {"IsDevicePtr", 74}, {"UseDevicePtr", 159}, {"Inclusive", 58},
    {"Exclusive", 46}, {"Subdevice", 147}, {"Depend", 31}, {"Detach", 37},
    {"DoacrossSource", 45}, {"DoacrossSink", 44}, {"Aligned", 2}, {"Nontemporal", 97},
    {"Flush", 50}, {"Permutation", 116}, {"Sizes", 146}, {"Livein", 78}, {"Allocate", 3},
    {"Data", 17}, {"InteropAction", 59}, {"Interop", 73},
    // Schedules start as "Static Even"; position sets empty.
    {"Schedule", 34}, {"DistSchedule", 34}, {"IsDevicePtrPositional", -2},
    {"NeedDevicePtr", -2}, {"NeedDevicePtrToPtr", -2}};

/// One member of the vocabulary, reached through the base.
struct Member {
  const char *Name;
  // A negative value means that the member belongs to no clause; the test then skips the check for
  // a clause name in the fatal message.
  int Clause;
  // True where Read gives an initial id that can be compared with InitialClauseIds.
  bool IsRef;
  // Calls the getter through a const base reference, which is what triggers the fatal error on a
  // kind without the member. The result is the initial id for references, 0 for scalars and the
  // size for vectors.
  std::function<int(const WRegionNode &)> Read;
};

// The .def file is expanded once into a function-local static, on the first call. Each entry turns
// the member name into both a string and a getter call, so a member added to the .def file is
// tested without a change here.
const std::vector<Member> &members() {
  static const std::vector<Member> All = {
#define WRN_REF(NAME, TYPE, CLAUSE)                                            \
  {#NAME, CLAUSE, true, [](const WRegionNode &W) { return initialId(W.get##NAME()); }},
#define WRN_SCALAR(NAME, TYPE, CLAUSE)                                         \
  {#NAME, CLAUSE, false, [](const WRegionNode &W) { return (void)W.get##NAME(), 0; }},
#define WRN_VECTOR(NAME, ELEM, ADD, CLAUSE)                                    \
  {#NAME, CLAUSE, false, [](const WRegionNode &W) { return int(W.get##NAME().size()); }},
#include "WRegionInfo/WRegionMembers.def"
  };
  return All;
}

/// The members each kind's row of the kind table holds (the taskloop's
/// with the task's).
std::map<unsigned, StringSet<>> ownedMembers() {
  // Local mirror of one WRN_KIND entry. The member macros each expand to a string with a trailing
  // comma, so the whole MEMBERS argument becomes the initializer list of Names; a kind without
  // members gives an empty list.
  struct Row {
    unsigned Kind;
    // Class name of the base as text; the loop below compares it with WRNTaskNode to decide
    // whether members are inherited.
    const char *Base;
    std::vector<const char *> Names;
  };
  const Row Rows[] = {
#define WRN_R(NAME) #NAME,
#define WRN_S(NAME, INIT) #NAME,
#define WRN_V(NAME, ADD) #NAME,
#define WRN_H(NAME) "@" #NAME,
#define WRN_KIND(ID, CLASS, BASE, ATTR, MEMBERS) {ID, #BASE, {MEMBERS}},
#include "WRegionInfo/WRegionKinds.def"
#undef WRN_R
#undef WRN_S
#undef WRN_V
#undef WRN_H
  };
  std::map<unsigned, StringSet<>> Owned;
  for (const Row &R : Rows) {
    // The reference stays valid while other keys are added, because std::map does not move its
    // nodes. The lookup of the task's set below relies on this.
    StringSet<> &Set = Owned[R.Kind];
    // Starts from a copy of the task's members, to which the row's own names are then added. The
    // task row has to come earlier in the .def file: otherwise operator[] would create an empty
    // set and the inherited members would be missing.
    if (StringRef(R.Base) == "WRNTaskNode")
      Set = Owned[K::WRN_KIND_WRNTaskNode];
    for (StringRef Name : R.Names) {
      // Names that came through WRN_H carry an "@" and need translating to the names members()
      // uses. Any other "@" name falls through to the last branch with its mark, matches no
      // member, and makes the test expect a fatal error where the kind does hold it.
      if (Name == "@NowaitExpr")
        Set.insert("NowaitExpr");
      else if (Name == "@OrderedFlags")
        Set.insert("IsSIMD"), Set.insert("IsThreads");
      else
        Set.insert(Name);
    }
  }
  return Owned;
}

// Adds nothing to the fixture; the separate type gives these tests a suite name of their own. The
// other empty fixtures below serve the same purpose.
struct WRegionKindTable : IRFixture {};

TEST_F(WRegionKindTable, EveryKindHasItsClassAttributesLoopInformationAndPredicates) {
  for (const KindRow &Row : KindRows) {
    SCOPED_TRACE(Row.Class);
    std::unique_ptr<WRegionNode> W(makeNodeOfKind(Row.Kind, Entry));
    // Stops the test on a null node, since the checks that follow dereference it.
    ASSERT_TRUE(W);
    EXPECT_EQ(W->getWRegionKindID(), Row.Kind);
    EXPECT_EQ(K::getKindName(Row.Kind), Row.Class);
    EXPECT_EQ(W->getAttributes(), Row.Attributes);
    EXPECT_EQ(K::getKindAttributes(Row.Kind), Row.Attributes);
    EXPECT_EQ(W->hasLoopInfo(), Row.HasLoopInfo);
    EXPECT_EQ(W->getEntryBBlock(), Entry);
    // A node built from a basic block has no directive id until setDirID is called, and -1 marks
    // that state.
    EXPECT_EQ(W->getDirID(), -1);
    EXPECT_FALSE(W->getIsFromHIR());
    // Checks both directions: a predicate listed in the row must say yes and an unlisted one must
    // say no.
    for (const Predicate &P : Predicates)
      EXPECT_EQ((W.get()->*P.Query)(), Row.Predicates.count(P.Name) != 0) << P.Name;
    // fatalReason gives an empty string when the call went through. Kinds with loop information
    // must therefore yield an empty reason, and the others must report a fatal error.
    EXPECT_EQ(fatalReason([&] { (void)W->getWRNLoopInfo(); }).empty(), Row.HasLoopInfo);
  }
  // An id past the last kind is answered with an empty name and zero bits, not with a fatal error.
  EXPECT_EQ(K::getKindName(41), "");
  EXPECT_EQ(K::getKindTraits(41), 0u);
  EXPECT_EQ(K::getKindAttributes(41), 0u);
}

// Tries the full product of kinds and members. A held member must be readable and start with its
// known id; one that is not held must end in a fatal error that names the node's class and, if
// there is one, the clause.
TEST_F(WRegionKindTable, MembersAnswerWhereTheKindHoldsThemAndNameTheirClauseElsewhere) {
  const std::map<unsigned, StringSet<>> Owned = ownedMembers();
  for (const KindRow &Row : KindRows) {
    SCOPED_TRACE(Row.Class);
    std::unique_ptr<WRegionNode> W(makeNodeOfKind(Row.Kind, Entry));
    const StringSet<> &Holds = Owned.at(Row.Kind);
    for (const Member &M : members()) {
      SCOPED_TRACE(M.Name);
      int Value = 0;
      // Value is written from inside the lambda and keeps its 0 when the read ends in a fatal
      // error. The reason is looked at first for that cause.
      const std::string Reason = fatalReason([&] { Value = M.Read(*W); });
      if (Holds.contains(M.Name)) {
        EXPECT_EQ(Reason, "");
        if (M.IsRef) {
          EXPECT_EQ(Value, InitialClauseIds.at(M.Name));
        }
        continue;
      }
      ASSERT_NE(Reason, "");
      EXPECT_NE(Reason.find(Row.Class), std::string::npos) << Reason;
      if (M.Clause >= 0) {
        EXPECT_NE(Reason.find(("clause " + K::errorClause(M.Clause)).str()), std::string::npos)
            << Reason;
      }
    }
    // Whatever a predicate allows is there to be read.
    for (const Predicate &P : Predicates) {
      // The implication goes one way only: a yes requires the member, but a kind may hold a member
      // without a predicate announcing it. Predicates without a member are skipped.
      if (P.Member && (W.get()->*P.Query)()) {
        EXPECT_TRUE(Holds.contains(P.Member)) << P.Name;
      }
    }
  }
}

TEST(WRegionFatalMember, TheMisuseStopsTheBuildWithTheClauseName) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                                 Function::ExternalLinkage, "f", &M);
  BasicBlock *BB = BasicBlock::Create(Ctx, "entry", F);
  WRNParallelNode W(BB);
  // EXPECT_DEATH runs the statement in a child process, so this node is untouched by it. The call
  // below repeats the misuse in this process, where fatalReason catches the message.
  EXPECT_DEATH((void)W.getSimdlen(), "SIMDLEN");
  const std::string Reason = fatalReason([&] { (void)W.getSimdlen(); });
  EXPECT_NE(Reason.find("clause SIMDLEN"), std::string::npos) << Reason;
  // The process lives on and the node still works.
  W.setNumThreads(nullptr);
  EXPECT_EQ(W.getNumThreads(), nullptr);
}

struct WRegionDefaults : IRFixture {};

TEST_F(WRegionDefaults, KindsStartWithTheirConstructionValues) {
  // The nodes are on the heap because the list holds base pointers to different classes; each is
  // deleted at the end of its turn.
  for (auto *W : std::initializer_list<WRegionNode *>{
           new WRNParallelLoopNode(Entry, nullptr), new WRNDistributeParLoopNode(Entry, nullptr),
           new WRNWksLoopNode(Entry, nullptr)}) {
    EXPECT_EQ(W->getOrdered(), -1);
    EXPECT_EQ(W->getCollapse(), 0);
    EXPECT_EQ(W->getSchedule().getKind(), WRNScheduleStaticEven);
    EXPECT_EQ(W->getSchedule().getChunkExpr(), nullptr);
    EXPECT_EQ(W->getSchedule().getChunk(), 0);
    delete W;
  }
  WRNTargetNode Target(Entry);
  EXPECT_EQ(Target.getSubGroupSize(), -1);
  EXPECT_EQ(Target.getOffloadEntryIdx(), -1);
  for (unsigned C = 0; C < WRNDefaultmapCategorySize; ++C)
    EXPECT_EQ(Target.getDefaultmap(WRNDefaultmapCategory(C)), WRNDefaultmapAbsent);
  WRNTaskNode Task(Entry);
  EXPECT_EQ(Task.getTaskFlag(), 1u);
  // The third constructor argument is what getIsAutoVec reports, here read from temporaries.
  EXPECT_TRUE(WRNVecLoopNode(Entry, nullptr, true).getIsAutoVec());
  EXPECT_FALSE(WRNVecLoopNode(Entry, nullptr, false).getIsAutoVec());
  WRNGenericLoopNode Generic(Entry, nullptr);
  EXPECT_EQ(Generic.getMappedDir(), -1);
  WRNDistributeNode Distribute(Entry, nullptr);
  EXPECT_EQ(Distribute.getDistSchedule().getKind(), WRNScheduleStaticEven);

  // The taskloop is built on the task, so this checks that it reports its own kind and attributes
  // while keeping the task's starting flag of 1.
  WRNTaskloopNode Taskloop(Entry, nullptr);
  EXPECT_EQ(Taskloop.getWRegionKindID(), 14u);
  EXPECT_EQ(Taskloop.getAttributes(), 0x24);
  EXPECT_EQ(Taskloop.getTaskFlag(), 1u);
  EXPECT_EQ(Taskloop.getSchedCode(), 0);
  EXPECT_TRUE(Taskloop.getInRed().empty());
  EXPECT_EQ(Taskloop.getDefault(), WRNDefaultAbsent);

  WRNCriticalNode Critical(Entry);
  EXPECT_EQ(Critical.getUserLockName(), "");
  std::string Name = "lock";
  Critical.setUserLockName(Name);
  // Overwriting the caller's string shows that the node holds its own copy; a stored reference
  // would read "gone" below.
  Name = "gone";
  EXPECT_EQ(Critical.getUserLockName(), "lock");
}

TEST_F(WRegionDefaults, HIRNodesHaveNoEntryBlock) {
  // The cast of the null pointer selects the HIR constructor; a bare nullptr would not say which
  // pointer type is meant.
  WRNVecLoopNode Vec(static_cast<loopopt::HLNode *>(nullptr), true);
  WRNParallelLoopNode Par(static_cast<loopopt::HLNode *>(nullptr));
  WRNGuardMemMotionNode Guard(static_cast<loopopt::HLNode *>(nullptr));
  for (WRegionNode *W : {static_cast<WRegionNode *>(&Vec), static_cast<WRegionNode *>(&Par),
                         static_cast<WRegionNode *>(&Guard)}) {
    EXPECT_TRUE(W->getIsFromHIR());
    EXPECT_EQ(W->getEntryBBlock(), nullptr);
  }
  EXPECT_EQ(Vec.getWRNLoopInfo().getLoopInfo(), nullptr);
  // Asked for either loop type, a node without loop information answers null, so callers have to
  // test the result before use.
  EXPECT_EQ(Vec.getTheLoop<Loop>(), nullptr);
  EXPECT_EQ(Vec.getTheLoop<loopopt::HLLoop>(), nullptr);
  EXPECT_TRUE(Vec.getIsAutoVec());
  // Names of HIR regions come from the C family.
  Vec.setDirID(DIR_OMP_SIMD);
  EXPECT_EQ(Vec.getSourceName(), VPOAnalysisUtils::getOmpDirectiveSourceName(DIR_OMP_SIMD, false));
}

struct WRegionPredicates : IRFixture {};

TEST_F(WRegionPredicates, ATaskCanHaveNowaitOnlyAsATargetTask) {
  WRNTaskNode Task(Entry);
  EXPECT_FALSE(Task.canHaveNowait());
  Task.setIsTargetTask(true);
  EXPECT_TRUE(Task.canHaveNowait());
  // Clearing the flag takes the permission back, so the answer follows the current flag and is not
  // fixed once it has been set.
  Task.setIsTargetTask(false);
  EXPECT_FALSE(Task.canHaveNowait());
  // The other predicates do not move with it.
  Task.setIsTargetTask(true);
  WRNTaskNode Fresh(Entry);
  // Compares a flagged task with an untouched one on every other predicate, which shows that the
  // flag changes Nowait alone.
  for (const Predicate &P : Predicates) {
    if (StringRef(P.Name) != "Nowait") {
      EXPECT_EQ((Task.*P.Query)(), (Fresh.*P.Query)()) << P.Name;
    }
  }
  Task.setIsTargetTask(false);
  WRNTaskloopNode Taskloop(Entry, nullptr);
  EXPECT_FALSE(Taskloop.canHaveNowait());
  Taskloop.setIsTargetTask(true);
  EXPECT_TRUE(Taskloop.getIsTargetTask());
  // A taskloop accepts and reports the target task flag, but unlike a plain task it still refuses
  // nowait.
  EXPECT_FALSE(Taskloop.canHaveNowait());
  // Through the base, as clause parsing sets it.
  std::unique_ptr<WRegionNode> Base(new WRNTaskNode(Entry));
  Base->setIsTargetTask(true);
  EXPECT_TRUE(Base->canHaveNowait());
}

// Children must be heap nodes, because a parent deletes them. Deleting Root frees Loop and Leaf,
// and Loop in turn frees Inner, so none of the three may be deleted here.
TEST_F(WRegionPredicates, ChildrenAreOwnedAndDeletedOnce) {
  auto *Root = new WRNParallelNode(Entry);
  auto *Loop = new WRNWksLoopNode(Entry, nullptr);
  auto *Inner = new WRNVecLoopNode(Entry, nullptr, false);
  auto *Leaf = new WRNBarrierNode(Entry);
  Root->addChild(Loop);
  Root->addChild(Leaf);
  Loop->addChild(Inner);
  EXPECT_EQ(Root->getFirstChild(), Loop);
  EXPECT_EQ(Inner->getParent(), Loop);
  EXPECT_EQ(Leaf->getFirstChild(), nullptr);
  EXPECT_EQ(Inner->getFirstChild(), nullptr);
  delete Root; // AddressSanitizer sees a double or missed delete.
}

struct WRegionBehaviour : IRFixture {};

// A loop depth is never below 1. With neither value set it is 1, collapse 2 gives 2, ordered 3
// then gives 3, and ordered 0 falls back to the collapse value of 2.
TEST_F(WRegionBehaviour, LoopDepthFollowsOrderedCollapseSizesAndPermutation) {
  WRNParallelLoopNode Par(Entry, nullptr);
  EXPECT_EQ(Par.getOmpLoopDepth(), 1u);
  Par.setCollapse(2);
  EXPECT_EQ(Par.getOmpLoopDepth(), 2u);
  Par.setOrdered(3);
  EXPECT_EQ(Par.getOmpLoopDepth(), 3u);
  Par.setOrdered(0);
  EXPECT_EQ(Par.getOmpLoopDepth(), 2u);

  WRNVecLoopNode Vec(Entry, nullptr, false);
  Vec.setCollapse(1);
  EXPECT_EQ(Vec.getOmpLoopDepth(), 1u);
  Vec.setCollapse(4);
  EXPECT_EQ(Vec.getOmpLoopDepth(), 4u);

  WRNTileNode Tile(Entry, nullptr);
  // For tile the number of sizes counts, not their values: three entries of 8 give depth 3.
  // Interchange likewise counts its permutation entries, and unroll has depth 1.
  for (int I = 0; I < 3; ++I)
    Tile.getSizes().add(i32(8));
  EXPECT_EQ(Tile.getOmpLoopDepth(), 3u);
  WRNInterchangeNode Interchange(Entry, nullptr);
  Interchange.getPermutation().add(i32(2));
  Interchange.getPermutation().add(i32(1));
  EXPECT_EQ(Interchange.getOmpLoopDepth(), 2u);
  EXPECT_EQ(WRNUnrollNode(Entry, nullptr).getOmpLoopDepth(), 1u);
}

TEST_F(WRegionBehaviour, NowaitIsConstantTrueOnlyForTheConstantOne) {
  WRNWksLoopNode W(Entry, nullptr);
  // Being nonzero is not enough, as 2 gives false, and a value known only at run time also gives
  // false. The width does not matter: both the 32-bit 1 and the one-bit true qualify.
  const std::pair<Value *, bool> Cases[] = {
      {nullptr, false}, {arg(0), false}, {i32(2), false}, {i32(0), false}, {i32(1), true},
      {B.getTrue(), true}};
  for (const auto &[Expr, Expected] : Cases) {
    W.setNowaitExpr(Expr);
    EXPECT_EQ(W.isNowaitConstantTrue(), Expected);
  }
}

TEST_F(WRegionBehaviour, OrderedFlagsDependOnEachOther) {
  WRNOrderedNode W(Entry);
  // A fresh ordered region counts as threads. Setting SIMD switches that off, setting threads
  // brings it back, and doacross overrides both, so the order of the setter calls decides the
  // result.
  EXPECT_TRUE(W.getIsThreads());
  EXPECT_FALSE(W.getIsSIMD());
  W.setIsSIMD(true);
  EXPECT_FALSE(W.getIsThreads());
  EXPECT_TRUE(W.getIsSIMD());
  W.setIsThreads(true);
  EXPECT_TRUE(W.getIsThreads());
  W.setIsDoacross(true);
  EXPECT_FALSE(W.getIsThreads());
  EXPECT_FALSE(W.getIsSIMD());
}

TEST_F(WRegionBehaviour, TaskNowaitIsForTargetTasksOnly) {
  WRNTaskNode Task(Entry);
  const std::string Reason = fatalReason([&] { Task.setNowaitExpr(i32(1)); });
  EXPECT_NE(Reason.find("NOWAIT"), std::string::npos) << Reason;
  // The flag has to be set before the expression, since the setter is a fatal error on an ordinary
  // task. Afterwards the expression is reduced to a yes or no: 1 turns the nowait state on and 0
  // turns it off.
  Task.setIsTargetTask(true);
  Task.setNowaitExpr(i32(1));
  EXPECT_TRUE(Task.getIsTargetNowaitTask());
  Task.setNowaitExpr(i32(0));
  EXPECT_FALSE(Task.getIsTargetNowaitTask());
  // The task keeps no expression.
  EXPECT_NE(fatalReason([&] { (void)Task.getNowaitExpr(); }), "");
}

TEST_F(WRegionBehaviour, OffloadListsKeepTheirOrder) {
  WRNTargetNode Target(Entry);
  Value *A = i64(1), *Bv = i64(2), *C = i64(3);
  // Each call puts its list in front of what is already there and keeps the order within the list.
  // Storing {C} and then {A, Bv} therefore reads back as A, Bv, C; the types below follow the same
  // rule.
  Target.setUncollapsedNDRangeDimensions({C});
  Target.setUncollapsedNDRangeDimensions({A, Bv});
  EXPECT_EQ(Target.getUncollapsedNDRangeDimensions(), ArrayRef<Value *>({A, Bv, C}));
  Target.setUncollapsedNDRangeTypes({B.getInt64Ty()});
  Target.setUncollapsedNDRangeTypes({B.getInt32Ty()});
  EXPECT_EQ(Target.getUncollapsedNDRangeTypes(),
            ArrayRef<Type *>({B.getInt32Ty(), B.getInt64Ty()}));
  EXPECT_FALSE(Target.getHasTeamsReduction());
  Target.setHasTeamsReduction();
  EXPECT_TRUE(Target.getHasTeamsReduction());
  Target.setDefaultmap(WRNDefaultmapScalar, WRNDefaultmapToFrom);
  EXPECT_EQ(Target.getDefaultmap(WRNDefaultmapScalar), WRNDefaultmapToFrom);
  // Categories beyond the table are ignored, not stored out of bounds.
  Target.setDefaultmap(WRNDefaultmapCategory(9), WRNDefaultmapTo);
  EXPECT_EQ(Target.getDefaultmap(WRNDefaultmapCategory(9)), WRNDefaultmapAbsent);

  WRNDispatchNode Dispatch(Entry);
  // Repeated positions are dropped and the first insertion fixes the place, so 3, 1, 3, 2, 1 is
  // kept as 3, 1, 2 and is not sorted.
  for (unsigned P : {3u, 1u, 3u, 2u, 1u})
    Dispatch.getNeedDevicePtr().insert(P);
  EXPECT_EQ(Dispatch.getNeedDevicePtr().getArrayRef(), ArrayRef<unsigned>({3, 1, 2}));
  for (unsigned P : {0u, 0u, 4u})
    Dispatch.getIsDevicePtrPositional().insert(P);
  EXPECT_EQ(Dispatch.getIsDevicePtrPositional().getArrayRef(), ArrayRef<unsigned>({0, 4}));
}

/// A generic loop whose normalized upper bound is stored once as `UB`.
void setTripCount(IRFixture &T, WRNGenericLoopNode &L, Value *UB) {
  // UB must be a 64-bit value to match this slot. It is the last iteration number of a loop
  // counted from zero, which is one less than the trip count.
  AllocaInst *Slot = T.B.CreateAlloca(T.B.getInt64Ty());
  T.B.CreateStore(UB, Slot);
  L.getWRNLoopInfo().addNormUB(Slot, T.B.getInt64Ty());
}

struct GenericLoopMapping : IRFixture {};

TEST_F(GenericLoopMapping, BothSchemesMapByBindParentAndChildren) {
  // The option is found by its registered name, and the cast holds only while it is declared as
  // cl::opt<bool>. An unknown name gives null, which the assertion below catches.
  cl::opt<bool> *Ignore = static_cast<cl::opt<bool> *>(
      cl::getRegisteredOptions().lookup("vpo-paropt-omp-loop-scheme-ignore-inner-reduction"));
  ASSERT_TRUE(Ignore);
  struct Case {
    const char *Name;
    // Returns the loop to be mapped and sets Root to the top of the tree, which the test deletes.
    // Where the loop has no parent, Root is the loop itself.
    std::function<WRNGenericLoopNode *(WRegionNode *&Root)> Build;
    bool IgnoreInnerReduction;
    int Scheme0, Scheme1;
  };
  auto Generic = [&] { return new WRNGenericLoopNode(Entry, nullptr); };
  auto TeamsBound = [&](WRegionNode *&Root, int TripCount, bool ChildReduction,
                        bool WithChild) {
    auto *Teams = new WRNTeamsNode(Entry);
    Teams->setDirID(DIR_OMP_TEAMS);
    auto *L = Generic();
    L->setLoopBind(WRNLoopBindTeams);
    Teams->addChild(L);
    // A count of 100 is stored as the constant bound 99. A negative TripCount asks for an unknown
    // count, so the bound comes from a function argument widened to 64 bits.
    setTripCount(*this, *L,
                 TripCount >= 0 ? i64(TripCount - 1) : B.CreateSExt(arg(0), B.getInt64Ty()));
    if (WithChild) {
      auto *Child = Generic();
      if (ChildReduction)
        Child->getRed().add(arg(1));
      L->addChild(Child);
    }
    Root = Teams;
    return L;
  };
  // Under scheme 1 a teams-bound loop becomes DISTRIBUTE_PARLOOP when it has no child, or when its
  // child reduces, inner reductions count and the trip count is 100 or unknown. The remaining
  // teams-bound cases stay DISTRIBUTE. The cases place the trip count limit between 8 and 100 but
  // do not pin it down.
  const Case Cases[] = {
      {"unbound without parent", [&](WRegionNode *&Root) { auto *L = Generic(); Root = L; return L; },
       false, DIR_OMP_SIMD, DIR_OMP_PARALLEL_LOOP},
      {"inside a generic loop mapped to LOOP",
       [&](WRegionNode *&Root) {
         auto *Outer = Generic();
         Outer->setDirID(DIR_OMP_GENERICLOOP);
         // The mapped directive is set by hand, so the case does not depend on mapLoop having run
         // on the outer loop.
         Outer->setMappedDir(DIR_OMP_LOOP);
         auto *L = Generic();
         Outer->addChild(L);
         Root = Outer;
         return L;
       },
       false, DIR_OMP_SIMD, DIR_OMP_SIMD},
      {"teams-bound without children",
       [&](WRegionNode *&Root) { return TeamsBound(Root, 100, false, false); }, false,
       DIR_OMP_DISTRIBUTE, DIR_OMP_DISTRIBUTE_PARLOOP},
      {"teams-bound, reducing child, 100 trips",
       [&](WRegionNode *&Root) { return TeamsBound(Root, 100, true, true); }, false,
       DIR_OMP_DISTRIBUTE, DIR_OMP_DISTRIBUTE_PARLOOP},
      {"teams-bound, reducing child, 8 trips",
       [&](WRegionNode *&Root) { return TeamsBound(Root, 8, true, true); }, false,
       DIR_OMP_DISTRIBUTE, DIR_OMP_DISTRIBUTE},
      {"teams-bound, child without reduction",
       [&](WRegionNode *&Root) { return TeamsBound(Root, 100, false, true); }, false,
       DIR_OMP_DISTRIBUTE, DIR_OMP_DISTRIBUTE},
      {"teams-bound, reducing child, inner reductions ignored",
       [&](WRegionNode *&Root) { return TeamsBound(Root, 100, true, true); }, true,
       DIR_OMP_DISTRIBUTE, DIR_OMP_DISTRIBUTE},
      {"teams-bound, unknown trip count",
       [&](WRegionNode *&Root) { return TeamsBound(Root, -1, true, true); }, false,
       DIR_OMP_DISTRIBUTE, DIR_OMP_DISTRIBUTE_PARLOOP},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    Ignore->setValue(C.IgnoreInnerReduction);
    for (unsigned Scheme : {0u, 1u}) {
      // The tree is rebuilt for each scheme because mapLoop records its result in the node; a
      // shared tree would carry the first answer into the second run.
      WRegionNode *Root = nullptr;
      WRNGenericLoopNode *L = C.Build(Root);
      L->mapLoop(Scheme);
      EXPECT_EQ(L->getMappedDir(), Scheme == 0 ? C.Scheme0 : C.Scheme1) << "scheme " << Scheme;
      delete Root;
    }
  }
  // The option is shared by the whole process, so it is put back for the tests that run later.
  Ignore->setValue(false);
}

TEST_F(GenericLoopMapping, SchemeZeroFollowsTheParentKind) {
  // No parent gets a directive id, so its kind is what tells the cases apart. The loops have no
  // bind clause set either.
  const std::pair<WRegionNode *, int> Parents[] = {
      {new WRNParallelNode(Entry), DIR_OMP_LOOP},
      {new WRNTeamsNode(Entry), DIR_OMP_DISTRIBUTE},
      {new WRNTargetNode(Entry), DIR_OMP_PARALLEL_LOOP},
      {new WRNDistributeNode(Entry, nullptr), DIR_OMP_PARALLEL_LOOP},
      {new WRNTaskNode(Entry), DIR_OMP_SIMD}};
  for (const auto &[Parent, Expected] : Parents) {
    auto *L = new WRNGenericLoopNode(Entry, nullptr);
    Parent->addChild(L);
    L->mapLoop(0);
    EXPECT_EQ(L->getMappedDir(), Expected) << K::getKindName(Parent->getWRegionKindID()).str();
    L->setIsDoConcurrent(true);
    // Mapping again replaces the earlier result. For a teams parent the do-concurrent flag turns
    // DISTRIBUTE into DISTRIBUTE_PARLOOP; for the other parents the second call is made but its
    // result is not checked.
    L->mapLoop(0);
    if (Parent->getWRegionKindID() == K::WRN_KIND_WRNTeamsNode) {
      EXPECT_EQ(L->getMappedDir(), DIR_OMP_DISTRIBUTE_PARLOOP);
    }
    delete Parent;
  }
}

TEST_F(GenericLoopMapping, ChildCountsCoverParallelKindsAndGenericLoops) {
  WRNTeamsNode Teams(Entry);
  auto *G = new WRNGenericLoopNode(Entry, nullptr);
  G->getRed().add(arg(1));
  Teams.addChild(G);
  Teams.addChild(new WRNParallelSectionsNode(Entry, nullptr));
  Teams.addChild(new WRNBarrierNode(Entry));
  G->addChild(new WRNParallelNode(Entry));
  int Generic = 0, WithReduction = 0;
  // Without descending, the generic loop and the sections node are counted and the barrier is not,
  // which makes 2. With the last argument true, the parallel node below the generic loop is found
  // as well, which makes 3.
  EXPECT_EQ(WRegionUtils::countParallelOrGenericLoop(&Teams, Generic, WithReduction, false), 2);
  EXPECT_EQ(Generic, 1);
  EXPECT_EQ(WithReduction, 1);
  Generic = WithReduction = 0;
  EXPECT_EQ(WRegionUtils::countParallelOrGenericLoop(&Teams, Generic, WithReduction, true), 3);
}

TEST_F(WRegionBehaviour, InscanItemsPairAcrossTheScanRegion) {
  WRNVecLoopNode Vec(Entry, nullptr, false);
  auto *Scan = new WRNScanNode(Entry);
  Vec.addChild(Scan);
  // The reduction item and the exclusive item added below share inscan index 1, and that index is
  // what links them across the two regions. Plain is given no index and so has no partner.
  auto *R = new ReductionItem(arg(1), WRNReductionAdd);
  R->setIsInscan(true);
  R->setInscanIdx(1);
  Vec.getRed().add(R);
  auto *Plain = new ReductionItem(arg(0), WRNReductionMax);
  Vec.getRed().add(Plain);
  Scan->getExclusive().add(arg(1));
  Scan->getExclusive().back()->setInscanIdx(1);

  EXPECT_EQ(WRegionUtils::getClauseItemForInscanIdx(&Vec, 1), R);
  EXPECT_EQ(WRegionUtils::getClauseItemForInscanIdx(&Vec, 7), nullptr);
  EXPECT_EQ(WRegionUtils::getInclusiveExclusiveItemForReductionItem(&Vec, R),
            Scan->getExclusive().back());
  EXPECT_EQ(WRegionUtils::getInclusiveExclusiveItemForReductionItem(&Vec, Plain), nullptr);
  // The search starts at the scan region but the reduction item sits on its parent, so Scan must
  // already be a child of Vec for this to find R.
  EXPECT_EQ(WRegionUtils::getReductionItemForInclusiveExclusiveItem(Scan, Scan->getExclusive().back()), R);
  // A parallel region cannot carry inscan reductions: nothing is searched.
  WRNParallelNode Par(Entry);
  // The item has a matching index on purpose: the null result then comes from the kind of region
  // and not from a failed match.
  Par.getRed().add(new ReductionItem(arg(1), WRNReductionAdd));
  Par.getRed().back()->setInscanIdx(1);
  EXPECT_EQ(WRegionUtils::getClauseItemForInscanIdx(&Par, 1), nullptr);
}

// Node numbers come from a counter shared by the process, so this holds only if no node was built
// before. Run together with the other tests in one process, the expected 1 and 2 would already be
// taken.
TEST(WRegionNumberingFresh, TheFirstNodeOfAProcessIsOne) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), false),
                                 Function::ExternalLinkage, "f", &M);
  BasicBlock *BB = BasicBlock::Create(Ctx, "entry", F);
  WRNBarrierNode First(BB);
  WRNTargetNode Second(BB);
  EXPECT_EQ(First.getNumber(), 1u);
  EXPECT_EQ(Second.getNumber(), 2u);
}

TEST_F(WRegionPredicates, NodesBuiltOnTwoThreadsGetDistinctNumbers) {
  constexpr int PerThread = 2000;
  std::vector<unsigned> Numbers[2];
  // Each thread fills its own vector, so appending needs no lock and the numbering is what the two
  // threads contend for.
  auto Build = [&](std::vector<unsigned> &Out) {
    for (int I = 0; I < PerThread; ++I) {
      WRNParallelNode W(Entry);
      Out.push_back(W.getNumber());
    }
  };
  // std::ref is needed because std::thread copies its arguments, and Build takes a non-const
  // reference to the vector it fills.
  std::thread T0(Build, std::ref(Numbers[0]));
  std::thread T1(Build, std::ref(Numbers[1]));
  T0.join();
  T1.join();
  std::set<unsigned> All(Numbers[0].begin(), Numbers[0].end());
  All.insert(Numbers[1].begin(), Numbers[1].end());
  // Both threads are joined before the vectors are read. The set drops duplicates, so a single
  // number handed out twice would leave 3999 entries instead of 4000.
  EXPECT_EQ(All.size(), size_t(2 * PerThread));
}

} // namespace
