//===- OptVLSTest.cpp - Grouping, sequences and costs of strided accesses -===//
//
// The library is driven through a small fake memory reference: a table row
// gives its offset, stride, mask state, movability and dominance. Sequences
// are checked by running them, once through an interpreter over labelled
// values and once as JIT-compiled IR against a scalar loop.
//
//===----------------------------------------------------------------------===//

#include "OptVLS/OVLSConverter.h"
#include "OptVLS/OptVLS.h"
#include "Vectorizer/VPOTargetQueries.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/TargetTransformInfoImpl.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace llvm;
using namespace OptVLS;

namespace {

/// One access as a table row describes it.
struct FakeSpec {
  // In bytes, like the stride. The defaults describe eight lanes of i32 with 8 bytes between
  // iterations, so offsets 0 and 4 are a[2i] and a[2i+1].
  int64_t Offset = 0;
  // Empty means that the stride is not known at compile time.
  std::optional<int64_t> Stride = 8;
  OVLSAccessKind Kind = OVLSAK_StridedLoad;
  uint32_t ElementBits = 32;
  uint32_t Lanes = 8;
  bool Masked = false;
  /// False: this access may move nowhere but onto itself.
  bool Movable = true;
  /// False: this access dominates and post-dominates nothing but itself.
  bool Dominating = true;
};

// Answers the library's queries from its table row alone, with no IR behind it, so a test can
// combine answers freely, even ones that real code would hardly give.
class FakeMemref : public OVLSMemref {
public:
  FakeMemref(OVLSContext &Context, const FakeSpec &Spec)
      : OVLSMemref(Context, VLSK_VPlanVLSClientMemref, OVLSType(Spec.ElementBits, Spec.Lanes),
                   Spec.Kind),
        Spec(Spec) {}

  bool isMasked() const override { return Spec.Masked; }
  // The signed distance from Other to this access in bytes. The subtraction can overflow, as
  // INT64_MAX minus INT64_MIN does, and is then reported as unknown; plain signed overflow would
  // be undefined behaviour.
  std::optional<int64_t> getConstDistanceFrom(const OVLSMemref &Other) const override {
    int64_t Distance;
    if (__builtin_sub_overflow(Spec.Offset, fake(Other).Spec.Offset, &Distance))
      return std::nullopt;
    return Distance;
  }
  // Identity is tested first because an access can stay where it is even when its row forbids
  // movement; the dominance answers below follow the same pattern.
  bool canMoveTo(const OVLSMemref &Other) const override { return &Other == this || Spec.Movable; }
  std::optional<int64_t> getConstStride() const override { return Spec.Stride; }
  bool dominates(const OVLSMemref &Other) const override {
    return &Other == this || Spec.Dominating;
  }
  bool postDominates(const OVLSMemref &Other) const override {
    return &Other == this || Spec.Dominating;
  }

  FakeSpec Spec;

private:
  // The cast holds because makeMemrefs creates nothing but FakeMemref objects.
  static const FakeMemref &fake(const OVLSMemref &Memref) {
    return static_cast<const FakeMemref &>(Memref);
  }
};

// The order of the specs stands for program order, and a position in the returned vector is the
// index that describeGroups prints.
OVLSVector<OVLSMemref *> makeMemrefs(OVLSContext &Context, const std::vector<FakeSpec> &Specs) {
  OVLSVector<OVLSMemref *> Memrefs;
  for (const FakeSpec &Spec : Specs)
    Memrefs.push_back(Context.create<FakeMemref>(Context, Spec));
  return Memrefs;
}

// An unknown memref gives SIZE_MAX, which prints as a huge number, so a stray member or insert
// point shows up as a text mismatch.
size_t indexOf(const OVLSVector<OVLSMemref *> &Memrefs, const OVLSMemref *Memref) {
  for (size_t I = 0; I < Memrefs.size(); ++I)
    if (Memrefs[I] == Memref)
      return I;
  return SIZE_MAX;
}

/// Groups as lists of input indexes (member order), each followed by its
/// insert point after a '@'.
std::string describeGroups(const OVLSVector<OVLSMemref *> &Memrefs,
                           const OVLSVector<OVLSGroup *> &Groups) {
  std::string Text;
  // Keeps the library's order of groups and of members, so the expected text pins both. "{1 0@0}"
  // is one group whose lowest address is input 1 and whose insert point is input 0.
  for (const OVLSGroup *Group : Groups) {
    Text += "{";
    for (size_t I = 0; I < Group->size(); ++I) {
      if (I)
        Text += " ";
      Text += std::to_string(indexOf(Memrefs, Group->getMembers()[I]));
    }
    Text += "@";
    Text += std::to_string(indexOf(Memrefs, Group->getInsertPoint()));
    Text += "}";
  }
  return Text;
}

// Sets only offset and stride; the remaining fields keep the FakeSpec defaults, i32 with eight
// lanes, unmasked and free to move.
FakeSpec load(int64_t Offset, std::optional<int64_t> Stride = 8) {
  FakeSpec Spec;
  Spec.Offset = Offset;
  Spec.Stride = Stride;
  return Spec;
}

FakeSpec store(int64_t Offset, std::optional<int64_t> Stride = 8) {
  FakeSpec Spec = load(Offset, Stride);
  Spec.Kind = OVLSAK_StridedStore;
  return Spec;
}

// Changes a copy of the spec and returns it, so it can be used inline in a table row. A plain
// function pointer suffices because the lambdas passed to it capture nothing.
FakeSpec with(FakeSpec Spec, void (*Change)(FakeSpec &)) {
  Change(Spec);
  return Spec;
}

// Accesses are listed in program order, and VectorLength is the most bytes that one group may
// span.
struct GroupingCase {
  const char *Name;
  uint32_t VectorLength;
  std::vector<FakeSpec> Accesses;
  /// describeGroups of the result.
  const char *Groups;
};

TEST(OVLSGrouping, FormsGroupsOfNeighbouringAccesses) {
  auto Masked = [](FakeSpec &S) { S.Masked = true; };
  auto Wide = [](FakeSpec &S) { S.ElementBits = 64; };
  auto FourLanes = [](FakeSpec &S) { S.Lanes = 4; };
  auto Fixed = [](FakeSpec &S) { S.Movable = false; };
  auto NoKind = [](FakeSpec &S) { S.Kind = OVLSAK_None; };
  // The spans count from the lowest byte to the end of the highest element. At length 16, i32
  // loads at 0 and 8 span 12 bytes and fit, while adding the one at 16 would make 20 and starts a
  // new group. In the widening case the i64 loads at 0 and 40 span 48 bytes; taking in -30 would
  // make 78, over the limit of 64.
  const GroupingCase Cases[] = {
      {"same-address loads share a group", 64, {load(0), load(0)}, "{0 1@0}"},
      {"same-address stores stay apart", 64, {store(0), store(0)}, "{1@1}{0@0}"},
      // Program order a[2i+1], a[2i]: members in address order, loads placed
      // at the first, stores at the last in program order.
      {"a[2i], a[2i+1] loads", 64, {load(4), load(0)}, "{1 0@0}"},
      {"a[2i], a[2i+1] stores", 64, {store(4), store(0)}, "{1 0@1}"},
      {"span cut at the vector length", 16, {load(0), load(8), load(16), load(24)},
       "{0 1@0}{2 3@2}"},
      {"lower address widens the span",
       64,
       {with(load(0, 64), Wide), with(load(40, 64), Wide), with(load(-30, 64), Wide)},
       "{0 1@0}{2@2}"},
      {"masked load one stride away starts a set",
       64,
       {with(load(0, 16), Masked), with(load(32, 16), Masked)},
       "{0@0}{1@1}"},
      {"unmasked load one stride away joins", 64, {load(0, 16), load(32, 16)}, "{0 1@0}"},
      {"masked and unmasked never meet", 64, {load(0), with(load(4), Masked)}, "{0@0}{1@1}"},
      {"element sizes never meet", 64, {load(0), with(load(4), Wide)}, "{0@0}{1@1}"},
      {"lane counts never meet", 64, {load(0), with(load(4), FourLanes)}, "{0@0}{1@1}"},
      {"a refusal to move cuts the group",
       16,
       {load(0), load(4), with(load(8), Fixed), load(12), load(20)},
       "{0 1@0}{2 3 4@2}"},
      {"no kind: no group", 64, {load(0), with(load(4), NoKind), load(8)}, "{0 2@0}"},
      {"negative stride limits the set", 64, {load(0, -8), load(8, -8)}, "{0@0}{1@1}"},
      {"unknown stride has no limit", 64, {load(0, std::nullopt), load(40, std::nullopt)},
       "{0 1@0}"},
  };
  for (const GroupingCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // A new context per row, so no row sees memrefs or groups of another.
    OVLSContext Context;
    OVLSVector<OVLSMemref *> Memrefs = makeMemrefs(Context, Case.Accesses);
    OVLSVector<OVLSGroup *> Groups;
    // A multimap, which is why the check below counts the entries of a member and does not just
    // look one up.
    OVLSMap<OVLSMemref *, OVLSGroup *> Map;
    OptVLSInterface::getGroups(Memrefs, Groups, Case.VectorLength, &Map);
    EXPECT_EQ(describeGroups(Memrefs, Groups), Case.Groups);
    // Two checks together pin the map: each grouped member has exactly one entry, which names its
    // group, and the total size leaves no room for entries of ungrouped accesses, such as the one
    // without a kind.
    size_t Grouped = 0;
    for (const OVLSGroup *Group : Groups) {
      Grouped += Group->size();
      for (OVLSMemref *Member : Group->getMembers()) {
        auto [From, To] = Map.equal_range(Member);
        ASSERT_EQ(std::distance(From, To), 1);
        EXPECT_EQ(From->second, Group);
      }
    }
    EXPECT_EQ(Map.size(), Grouped);
  }
}

// An empty input must not clear the output vector: the group found by the first call is still
// there after the second.
TEST(OVLSGrouping, EmptyInputLeavesGroupsAlone) {
  OVLSContext Context;
  OVLSVector<OVLSMemref *> Memrefs = makeMemrefs(Context, {load(0)});
  OVLSVector<OVLSGroup *> Groups;
  OptVLSInterface::getGroups(Memrefs, Groups, 64);
  ASSERT_EQ(Groups.size(), 1u);
  OptVLSInterface::getGroups({}, Groups, 64);
  EXPECT_EQ(Groups.size(), 1u);
}

// The mask has one bit per byte, counted from the group's lowest address and not from the offset
// the client gave.
TEST(OVLSGrouping, ByteAccessMaskCoversOneIteration) {
  OVLSContext Context;
  auto Bytes = [](FakeSpec &S) { S.ElementBits = 8; };
  OVLSVector<OVLSMemref *> Memrefs =
      makeMemrefs(Context, {load(12, 16), load(0, 16), with(load(5, 16), Bytes)});
  OVLSVector<OVLSGroup *> Groups;
  OptVLSInterface::getGroups(Memrefs, Groups, 64);
  // The byte load differs in element size: its own group.
  ASSERT_EQ(Groups.size(), 2u);
  // The group holds four bytes at 0 and four at 12: bits 0 to 3 give 0x000F, bits 12 to 15 give
  // 0xF000, together 0xF00F.
  APInt Mask = Groups[0]->computeByteAccessMask();
  EXPECT_EQ(Mask.getBitWidth(), 16u);
  EXPECT_EQ(Mask.getZExtValue(), 0xF00Fu);
  // The byte load sits at offset 5, but alone in its group it is the lowest address, so its bit is
  // bit 0.
  EXPECT_EQ(Groups[1]->computeByteAccessMask().getZExtValue(), 0x1u);
}

// Client answers at the limits of 64-bit arithmetic: nothing overflows into
// a group, and nothing is sized by a distance.
TEST(OVLSGrouping, SurvivesDistancesAndStridesAtTheLimits) {
  const int64_t Min = std::numeric_limits<int64_t>::min();
  const int64_t Max = std::numeric_limits<int64_t>::max();
  // Each row makes some obvious formula overflow. A stride of 2^62 over eight lanes would reach
  // 2^65, INT64_MIN has no positive counterpart in 64 bits, and the distance from INT64_MIN to
  // INT64_MAX is not representable. With length 0 no two accesses fit together, yet each still
  // gets its own group.
  const GroupingCase Cases[] = {
      {"distance INT64_MIN", 64, {load(0), load(Min)}, "{0@0}{1@1}"},
      {"far apart both ways", 64, {load(Max), load(Min)}, "{0@0}{1@1}"},
      {"stride 2^62 stores", 64, {store(0, int64_t(1) << 62), store(8, int64_t(1) << 62)},
       "{0 1@1}"},
      {"stride -2^62 loads", 64, {load(0, -(int64_t(1) << 62)), load(8, -(int64_t(1) << 62))},
       "{0 1@0}"},
      {"stride INT64_MIN loads", 64, {load(0, Min), load(8, Min)}, "{0 1@0}"},
      {"vector length 0", 0, {load(0), load(4)}, "{0@0}{1@1}"},
      {"overlap test near the limits", 64, {store(Max), store(Min)}, "{1@1}{0@0}"},
  };
  for (const GroupingCase &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    OVLSContext Context;
    OVLSVector<OVLSMemref *> Memrefs = makeMemrefs(Context, Case.Accesses);
    OVLSVector<OVLSGroup *> Groups;
    OptVLSInterface::getGroups(Memrefs, Groups, Case.VectorLength);
    EXPECT_EQ(describeGroups(Memrefs, Groups), Case.Groups);
  }
  // A vector length above 2^31 lets accesses 2^31 bytes apart meet; their
  // byte mask would be 2^34 bits wide and is refused, so no sequence.
  OVLSContext Context;
  // The two i32 loads span 2^31 + 4 bytes, which is below the limit of 2^32 - 1 passed next, so
  // they form one group.
  OVLSVector<OVLSMemref *> Memrefs = makeMemrefs(Context, {load(0), load(int64_t(1) << 31)});
  OVLSVector<OVLSGroup *> Groups;
  OptVLSInterface::getGroups(Memrefs, Groups, 0xFFFFFFFFu);
  ASSERT_EQ(Groups.size(), 1u);
  // A width of zero bits is how the refusal shows; a caller has to check for it before it reads
  // bits.
  EXPECT_EQ(Groups[0]->computeByteAccessMask().getBitWidth(), 0u);
  auto DL = DataLayout("");
  // Built from a data layout only, so it answers with LLVM's target-independent defaults.
  TargetTransformInfo TTI(DL);
  LLVMContext LLVMCtx;
  OVLSCostModel CostModel(TTI, LLVMCtx);
  OVLSVector<OVLSInstruction *> Insts;
  EXPECT_FALSE(OptVLSInterface::getSequence(*Groups[0], CostModel, Insts));
}

//===----------------------------------------------------------------------===//
// Sequences
//===----------------------------------------------------------------------===//

/// Costs every instruction 1, or `UnknownCost` for one chosen id.
class UnitCostModel : public OVLSCostModel {
public:
  using OVLSCostModel::OVLSCostModel;
  // With unit costs the cost of a group equals the number of its instructions, which lets a test
  // check one against the other.
  int64_t getInstructionCost(const OVLSInstruction &Inst) const override {
    return Unknown && *Unknown == Inst.getInstructionId() ? UnknownCost : 1;
  }
  // Instruction id to answer with UnknownCost; while it is empty no instruction is special.
  std::optional<uint64_t> Unknown;
};

// Members are initialised in declaration order and the cost model refers to TTI and LLVMCtx, so it
// has to stay below both.
struct SequenceFixture {
  DataLayout DL{""};
  TargetTransformInfo TTI{DL};
  LLVMContext LLVMCtx;
  UnitCostModel CostModel{TTI, LLVMCtx};
  OVLSContext Context;

  // Returns the group only if the accesses form exactly one. Null means that grouping itself went
  // differently from what the test assumes, so callers check it before they ask for a sequence.
  OVLSGroup *group(const std::vector<FakeSpec> &Specs, uint32_t VectorLength) {
    OVLSVector<OVLSMemref *> Memrefs = makeMemrefs(Context, Specs);
    OVLSVector<OVLSGroup *> Groups;
    OptVLSInterface::getGroups(Memrefs, Groups, VectorLength);
    return Groups.size() == 1 ? Groups[0] : nullptr;
  }
};

FakeSpec i32Load(int64_t Offset, int64_t Stride) { return load(Offset, Stride); }
// Four lanes by default: two such members at stride 16 cover 64 bytes, a single full vector.
FakeSpec i64Load(int64_t Offset, int64_t Stride, uint32_t Lanes = 4) {
  FakeSpec Spec = load(Offset, Stride);
  Spec.ElementBits = 64;
  Spec.Lanes = Lanes;
  return Spec;
}

TEST(OVLSSequence, RefusesShapesWithoutASequence) {
  struct Case {
    const char *Name;
    std::vector<FakeSpec> Members;
    uint32_t VectorLength;
    bool HasSequence;
  };
  // A sequence needs every byte of the stride covered exactly once by whole elements. Members at
  // 0, 4 and 12 of stride 16 leave bytes 8 to 11 open. Two i64 at stride 17 leave byte 16 open,
  // and at stride 15 the second member runs into the next iteration. The i32 at offset 2 is
  // refused although the bytes are all covered, since it straddles two elements.
  const Case Cases[] = {
      {"single member", {i32Load(0, 16)}, 64, false},
      {"vector length 48", {i32Load(0, 16), i32Load(4, 16), i32Load(8, 16), i32Load(12, 16)}, 48,
       false},
      {"stride 32", {i32Load(0, 32), i32Load(4, 32), i32Load(8, 32), i32Load(12, 32)}, 64, false},
      {"a hole", {i32Load(0, 16), i32Load(4, 16), i32Load(12, 16)}, 64, false},
      {"2 x i64 at stride 15", {i64Load(0, 15), i64Load(8, 15)}, 64, false},
      {"2 x i64 at stride 16", {i64Load(0, 16), i64Load(8, 16)}, 64, true},
      {"2 x i64 at one address", {i64Load(0, 16), i64Load(0, 16)}, 64, false},
      {"2 x i64 at stride 17", {i64Load(0, 17), i64Load(8, 17)}, 64, false},
      {"4 x i32 at stride 16", {i32Load(0, 16), i32Load(4, 16), i32Load(8, 16), i32Load(12, 16)},
       64, true},
      // Full coverage, but a member between two element positions.
      {"misaligned i32 member",
       {i32Load(0, 16), i32Load(2, 16), i32Load(4, 16), i32Load(8, 16), i32Load(12, 16)}, 64,
       false},
      {"overlapping 2 x i64", {i64Load(0, 16), i64Load(4, 16)}, 64, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    SequenceFixture F;
    OVLSGroup *Group = F.group(C.Members, C.VectorLength);
    // Separates the two stages: a row is about a refused sequence only if the accesses did form
    // one group.
    ASSERT_NE(Group, nullptr);
    OVLSVector<OVLSInstruction *> Insts;
    EXPECT_EQ(OptVLSInterface::getSequence(*Group, F.CostModel, Insts), C.HasSequence);
    // A refusal must leave the output vector empty, without a partly built sequence.
    EXPECT_EQ(Insts.empty(), !C.HasSequence);
    // Prices the group independently of the call above; under unit costs the result must equal the
    // instruction count, and a group without a sequence has UnknownCost.
    int64_t Cost = OptVLSInterface::getGroupCost(*Group, F.CostModel);
    if (C.HasSequence) {
      EXPECT_EQ(Cost, int64_t(Insts.size()));
    } else {
      EXPECT_EQ(Cost, UnknownCost);
    }
  }
}

TEST(OVLSSequence, OneUnknownInstructionCostMakesTheGroupUnknown) {
  SequenceFixture F;
  OVLSGroup *Group =
      F.group({i32Load(0, 16), i32Load(4, 16), i32Load(8, 16), i32Load(12, 16)}, 64);
  ASSERT_NE(Group, nullptr);
  OVLSVector<OVLSInstruction *> Insts;
  ASSERT_TRUE(OptVLSInterface::getSequence(*Group, F.CostModel, Insts));
  // Instruction ids grow by one per instruction: the next sequence's fifth
  // instruction is the one after this sequence's last plus five.
  F.CostModel.Unknown = Insts.back()->getInstructionId() + 5;
  // getGroupCost builds a sequence of its own with new ids, so the id to mark has to lie ahead of
  // those already handed out. This shape takes 20 instructions, so last plus five falls inside the
  // new sequence. One unknown cost must make the sum unknown and not be added as a number.
  EXPECT_EQ(OptVLSInterface::getGroupCost(*Group, F.CostModel), UnknownCost);
}

/// Runs a sequence over values: memory is a byte array, a load reads it, a
/// shuffle picks lanes, an address stands for its member's stored values, a
/// store writes memory.
class Interpreter {
public:
  using Vector = std::vector<uint64_t>;

  // Keeps a reference, so the memory must outlive the interpreter, and stores are visible in the
  // caller's vector.
  explicit Interpreter(std::vector<uint8_t> &Memory) : Memory(Memory) {}

  // Lane values of the store members. They must be filled in before run, because a member that is
  // not found makes the lookup throw.
  std::map<const OVLSMemref *, Vector> StoredValues;
  // Result of each load and shuffle executed so far, left in place after run so that tests can
  // look up a member's final vector.
  std::map<const OVLSInstruction *, Vector> Values;

  // Executes in list order, so this also checks that operands come before their users: valueOf
  // throws for an instruction that has not run yet.
  void run(const OVLSVector<OVLSInstruction *> &Insts) {
    for (const OVLSInstruction *Inst : Insts) {
      switch (Inst->getOperationCode()) {
      case OVLSInstruction::OC_Load: {
        const auto &Load = static_cast<const OVLSLoad &>(*Inst);
        OVLSType Type = Load.getType();
        Vector Result;
        // The address offset is used directly as an index into the memory. This works because the
        // groups run here have their lowest member at offset 0.
        for (uint32_t I = 0; I < Type.getNumElements(); ++I)
          Result.push_back(read(Load.getAddress().getOffset() + I * Type.getElementByteSize(),
                                Type.getElementByteSize()));
        Values[Inst] = Result;
        break;
      }
      case OVLSInstruction::OC_Shuffle: {
        const auto &Shuffle = static_cast<const OVLSShuffle &>(*Inst);
        // Both operands are evaluated even if the mask uses only one; an undefined operand simply
        // yields filler.
        Vector First = valueOf(Shuffle.getFirst()), Second = valueOf(Shuffle.getSecond());
        SmallVector<int, 16> Lanes;
        Shuffle.getShuffleMask(Lanes);
        Vector Result;
        // Lanes number the two operands as one row. With four lanes in the first, lane 6 is lane 2
        // of the second; a negative lane is undefined and becomes all ones, which matches no
        // label. The bounds-checked access catches a lane past the second operand.
        for (int Lane : Lanes) {
          if (Lane < 0)
            Result.push_back(~0ull);
          else if (size_t(Lane) < First.size())
            Result.push_back(First[size_t(Lane)]);
          else
            Result.push_back(Second.at(size_t(Lane) - First.size()));
        }
        Values[Inst] = Result;
        break;
      }
      case OVLSInstruction::OC_Store: {
        const auto &Store = static_cast<const OVLSStore &>(*Inst);
        // The value is either a shuffle's result or a member's vector from StoredValues, and its
        // length decides how many elements are written.
        Vector Stored = valueOf(Store.getValue());
        uint32_t Bytes = Store.getType().getElementByteSize();
        for (size_t I = 0; I < Stored.size(); ++I)
          write(Store.getAddress().getOffset() + int64_t(I * Bytes), Bytes, Stored[I]);
        break;
      }
      }
    }
  }

private:
  Vector valueOf(const OVLSOperand &Operand) {
    // The kind tag decides which static_cast is valid. An address used as a value means the vector
    // that its base member stores; any other kind counts as undefined and is filled with all ones
    // of the right lane count.
    switch (Operand.getKind()) {
    case OVLSOperand::OK_Instruction:
      return Values.at(static_cast<const OVLSInstruction *>(&Operand));
    case OVLSOperand::OK_Address:
      return StoredValues.at(&static_cast<const OVLSAddress &>(Operand).getBase());
    default:
      return Vector(Operand.getType().getNumElements(), ~0ull);
    }
  }
  uint64_t read(int64_t Offset, uint32_t Bytes) const {
    // Starts from zero and copies only the element's bytes, which zero-extends narrow elements on
    // a little-endian host.
    uint64_t Value = 0;
    std::memcpy(&Value, &Memory.at(size_t(Offset)), Bytes);
    return Value;
  }
  void write(int64_t Offset, uint32_t Bytes, uint64_t Value) {
    // Checks the end of the element against the memory before copying; on failure it leaves only
    // this function, and the sequence goes on.
    ASSERT_LE(size_t(Offset) + Bytes, Memory.size());
    std::memcpy(&Memory[size_t(Offset)], &Value, Bytes);
  }
  std::vector<uint8_t> &Memory;
};

/// 128 bytes whose element k (of `Bytes` bytes) holds k + 1.
std::vector<uint8_t> labelledMemory(uint32_t Bytes) {
  // 128 bytes are eight iterations of 16 bytes. Labels start at 1, so a lane that was left zero
  // cannot pass for element 0.
  std::vector<uint8_t> Memory(128);
  for (uint32_t K = 0; K < 128 / Bytes; ++K) {
    uint64_t Label = K + 1;
    std::memcpy(&Memory[K * Bytes], &Label, Bytes);
  }
  return Memory;
}

// A load group of `Members` adjacent elements per iteration, with `Lanes` iterations in one
// vector.
struct LoadShape {
  const char *Name;
  uint32_t ElementBits;
  uint32_t Members;
  uint32_t Lanes;
  int64_t Stride;
  size_t Instructions; // 0: any
};

// In each row Members times element size equals the stride, so there are no holes. The 20
// instructions of the first row are eight 16-byte loads and twelve shuffles; the 3 of the last are
// one 64-byte load and one shuffle per member.
const LoadShape LoadShapes[] = {
    {"8 x i32, stride 16", 32, 4, 8, 16, 20},
    {"8 x i16, stride 16", 16, 8, 8, 16, 32},
    {"4 lanes of 2 x i64, stride 16", 64, 2, 4, 16, 3},
};

// Puts member M at M element sizes, so the i16 shape gets offsets 0, 2, up to 14 in a stride of
// 16. Program order equals address order here.
OVLSGroup *loadGroup(SequenceFixture &F, const LoadShape &Shape) {
  std::vector<FakeSpec> Specs;
  for (uint32_t M = 0; M < Shape.Members; ++M) {
    FakeSpec Spec = load(int64_t(M * Shape.ElementBits / 8), Shape.Stride);
    Spec.ElementBits = Shape.ElementBits;
    Spec.Lanes = Shape.Lanes;
    Specs.push_back(Spec);
  }
  return F.group(Specs, 64);
}

TEST(OVLSSequence, LoadSequencesYieldEachMemberInIterationOrder) {
  for (const LoadShape &Shape : LoadShapes) {
    SCOPED_TRACE(Shape.Name);
    SequenceFixture F;
    OVLSGroup *Group = loadGroup(F, Shape);
    ASSERT_NE(Group, nullptr);
    OVLSVector<OVLSInstruction *> Insts;
    // Maps each member to the instruction whose result is that member's full vector; this is how a
    // client finds what to replace its loads with.
    OVLSMap<OVLSMemref *, OVLSInstruction *> Map;
    ASSERT_TRUE(OptVLSInterface::getSequence(*Group, F.CostModel, Insts, &Map));
    if (Shape.Instructions) {
      EXPECT_EQ(Insts.size(), Shape.Instructions);
    }
    uint32_t Bytes = Shape.ElementBits / 8;
    std::vector<uint8_t> Memory = labelledMemory(Bytes);
    Interpreter Run(Memory);
    Run.run(Insts);
    ASSERT_EQ(Map.size(), Group->size());
    for (uint32_t M = 0; M < Group->size(); ++M) {
      OVLSMemref *Member = Group->getMembers()[M];
      auto Found = Map.find(Member);
      ASSERT_NE(Found, Map.end());
      const Interpreter::Vector &Values = Run.Values.at(Found->second);
      ASSERT_EQ(Values.size(), Shape.Lanes);
      for (uint32_t Lane = 0; Lane < Shape.Lanes; ++Lane) {
        // Index of the element that iteration Lane reads for member M. For i32 at stride 16, lane
        // 2 of member 1 is (32 + 4) / 4 = 9, so its label is 10.
        uint64_t Element = (Lane * uint64_t(Shape.Stride) + M * Bytes) / Bytes;
        EXPECT_EQ(Values[Lane], Element + 1) << "member " << M << " lane " << Lane;
      }
    }
  }
}

TEST(OVLSSequence, StoreSequenceInterleavesTheMembers) {
  SequenceFixture F;
  std::vector<FakeSpec> Specs;
  // Program order is reversed against address order on purpose.
  for (int M = 3; M >= 0; --M)
    Specs.push_back(store(4 * M, 16));
  // Members come back in address order whatever the program order, so member 0 is the store at
  // offset 0 although it was listed last. The value tables below rely on that.
  OVLSGroup *Group = F.group(Specs, 64);
  ASSERT_NE(Group, nullptr);
  OVLSVector<OVLSInstruction *> Insts;
  OVLSMap<OVLSMemref *, OVLSInstruction *> Map;
  ASSERT_TRUE(OptVLSInterface::getSequence(*Group, F.CostModel, Insts, &Map));
  // Sixteen shuffles and eight stores of 16 bytes, which cover the 128 bytes.
  EXPECT_EQ(Insts.size(), 24u);
  // Stores produce no vector that a client could use, so the map gets no entries.
  EXPECT_TRUE(Map.empty());
  // The filler is different from the values written below, so a byte the sequence misses is
  // noticed.
  std::vector<uint8_t> Memory(128, 0xEE);
  Interpreter Run(Memory);
  for (uint32_t M = 0; M < 4; ++M)
    for (uint32_t Lane = 0; Lane < 8; ++Lane)
      Run.StoredValues[Group->getMembers()[M]].push_back(100 * (M + 1) + Lane);
  Run.run(Insts);
  // Each value names its origin: member 2 in lane 5 holds 305 and must land at byte 5 * 16 + 2 * 4
  // = 88.
  for (uint32_t Lane = 0; Lane < 8; ++Lane)
    for (uint32_t M = 0; M < 4; ++M) {
      uint32_t Value;
      std::memcpy(&Value, &Memory[Lane * 16 + M * 4], 4);
      EXPECT_EQ(Value, 100 * (M + 1) + Lane) << "member " << M << " lane " << Lane;
    }
}

//===----------------------------------------------------------------------===//
// Shuffle costs
//===----------------------------------------------------------------------===//

/// Records the shuffle queries and answers 10 + kind.
class RecordingTTIImpl : public TargetTransformInfoImplBase {
public:
  // What one call to getShuffleCost was asked; SubLanes is 0 when no subvector type was passed.
  struct Query {
    TargetTransformInfo::ShuffleKind Kind;
    int Index;
    unsigned SubLanes;
    std::vector<int> Mask;
  };
  RecordingTTIImpl(const DataLayout &DL, std::vector<Query> &Queries)
      : TargetTransformInfoImplBase(DL), Queries(Queries) {}
  InstructionCost getShuffleCost(TargetTransformInfo::ShuffleKind Kind, VectorType *, VectorType *,
                                 ArrayRef<int> Mask, TargetTransformInfo::TargetCostKind,
                                 int Index, VectorType *SubTp, ArrayRef<const Value *>,
                                 const Instruction *) const override {
    // The recorder is owned by the TargetTransformInfo, so it writes to a vector of the test,
    // which stays readable from outside.
    Queries.push_back({Kind, Index,
                       SubTp ? unsigned(cast<FixedVectorType>(SubTp)->getNumElements()) : 0u,
                       std::vector<int>(Mask.begin(), Mask.end())});
    // Depends on the kind, so the returned cost alone already tells which kind was asked, and it
    // stays apart from the lane-by-lane costs of 6 and 8 in the table.
    return 10 + int(Kind);
  }
  std::vector<Query> &Queries;
};

// Mask value for a lane whose content does not matter; converted to int it is -1, LLVM's marker
// for an undefined mask element.
constexpr uint32_t Free = 0xFFFFFFFFu;

TEST(OVLSCostModelTest, ClassifiesShuffleMasks) {
  struct Case {
    std::vector<uint32_t> Mask;
    bool TargetMasks;
    int64_t Cost;
    std::optional<TargetTransformInfo::ShuffleKind> Kind;
    int Index;
    unsigned SubLanes;
  };
  using TTI = TargetTransformInfo;
  // For subvectors the index counts subvectors, not lanes: {2, 3, free, free} extracts two lanes
  // at index 1. Rows without a kind fall back to a price per lane, which is 2 for each defined
  // lane, so four lanes cost 8 and three cost 6. {0, 5, 2, 7} is a select because each lane keeps
  // its position; in {0, 4, 2, 6} lane 4 moves to position 1.
  const Case Cases[] = {
      {{0, 1, 2, 3, Free, Free, Free, Free}, false, 10 + TTI::SK_ExtractSubvector,
       TTI::SK_ExtractSubvector, 0, 4},
      {{2, 3, Free, Free}, false, 10 + TTI::SK_ExtractSubvector, TTI::SK_ExtractSubvector, 1, 2},
      {{0, 1, 4, 5}, false, 10 + TTI::SK_InsertSubvector, TTI::SK_InsertSubvector, 1, 2},
      {{4, 5, 2, 3}, false, 10 + TTI::SK_InsertSubvector, TTI::SK_InsertSubvector, 0, 2},
      {{3, 2, 1, 0}, false, 10 + TTI::SK_Reverse, TTI::SK_Reverse, 0, 0},
      {{0, 5, 2, 7}, false, 10 + TTI::SK_Select, TTI::SK_Select, 0, 0},
      {{1, 0, 3, 2}, false, 8, std::nullopt, 0, 0},
      {{1, Free, 3, 2}, false, 6, std::nullopt, 0, 0},
      // The interleave masks: plain lanes without the target, one permute
      // with it.
      {{0, 4, 2, 6}, false, 8, std::nullopt, 0, 0},
      {{0, 4, 2, 6}, true, 10 + TTI::SK_PermuteTwoSrc, TTI::SK_PermuteTwoSrc, 0, 0},
      {{1, 5, 3, 7}, true, 10 + TTI::SK_PermuteTwoSrc, TTI::SK_PermuteTwoSrc, 0, 0},
  };
  DataLayout DL("");
  LLVMContext Context;
  for (const Case &C : Cases) {
    std::string Name;
    for (uint32_t Lane : C.Mask)
    {
      // The signed conversion prints a free lane as -1 in the trace.
      Name += std::to_string(int32_t(Lane));
      Name += ' ';
    }
    SCOPED_TRACE(Name);
    // Declared before the TTI object, whose implementation holds a reference to it.
    std::vector<RecordingTTIImpl::Query> Queries;
    TargetTransformInfo TTI(std::make_unique<RecordingTTIImpl>(DL, Queries));
    OVLSCostModel CostModel(TTI, Context, C.TargetMasks);
    auto *VecTy = FixedVectorType::get(Type::getInt32Ty(Context), unsigned(C.Mask.size()));
    EXPECT_EQ(CostModel.getShuffleCost(C.Mask, VecTy), C.Cost);
    // The lane-by-lane price must come about without any shuffle query to the target.
    if (!C.Kind) {
      EXPECT_TRUE(Queries.empty());
      continue;
    }
    ASSERT_EQ(Queries.size(), 1u);
    EXPECT_EQ(Queries[0].Kind, *C.Kind);
    EXPECT_EQ(Queries[0].Index, C.Index);
    EXPECT_EQ(Queries[0].SubLanes, C.SubLanes);
    // The mask is compared only for the two-source permute, where kind and index do not describe
    // the shuffle by themselves.
    if (*C.Kind == TTI::SK_PermuteTwoSrc) {
      EXPECT_EQ(Queries[0].Mask, std::vector<int>(C.Mask.begin(), C.Mask.end()));
    }
  }
}

TEST(OVLSCostModelTest, InterleaveMasksBelongToX86Functions) {
  LLVMContext Context;
  // Both modules get a function with the same CPU attribute, so the triple is the only thing that
  // can make the answers differ.
  auto function = [&](Module &M) {
    Function *F = Function::Create(FunctionType::get(Type::getVoidTy(Context), false),
                                   GlobalValue::ExternalLinkage, "f", M);
    F->addFnAttr("target-cpu", "x86-64-v3");
    return F;
  };
  Module X86("x86", Context);
  X86.setTargetTriple(Triple("x86_64-unknown-linux-gnu"));
  Module Other("other", Context);
  Other.setTargetTriple(Triple("aarch64-unknown-linux-gnu"));
  Function *OnX86 = function(X86);
  Function *Elsewhere = function(Other);
  // The even and the odd interleave of two eight-lane vectors; the empty mask is accepted on x86
  // as well.
  const std::vector<std::vector<uint32_t>> Interleaves = {
      {0, 8, 2, 10, 4, 12, 6, 14}, {1, 9, 3, 11, 5, 13, 7, 15}, {}};
  // Both come from a data layout only, so the differing answers cannot stem from target-backed
  // cost tables.
  TargetTransformInfo X86TTI(X86.getDataLayout()), OtherTTI(Other.getDataLayout());
  llvm::vpo::VPOTargetQueries X86Queries(*OnX86, X86TTI), OtherQueries(*Elsewhere, OtherTTI);
  EXPECT_TRUE(X86Queries.hasTargetSpecificShuffleMasks());
  EXPECT_FALSE(OtherQueries.hasTargetSpecificShuffleMasks());
  for (const std::vector<uint32_t> &Mask : Interleaves) {
    EXPECT_TRUE(X86Queries.isTargetSpecificShuffleMask(Mask));
    EXPECT_FALSE(OtherQueries.isTargetSpecificShuffleMask(Mask));
  }
  // Interleaving the low halves, or copying one source, does not count: the accepted patterns take
  // every second lane.
  for (const std::vector<uint32_t> &Mask :
       {std::vector<uint32_t>{0, 8, 1, 9, 2, 10, 3, 11}, std::vector<uint32_t>{0, 1, 2, 3}})
    EXPECT_FALSE(X86Queries.isTargetSpecificShuffleMask(Mask));
}

//===----------------------------------------------------------------------===//
// LLVM IR of a sequence
//===----------------------------------------------------------------------===//

struct ConvertedFunction {
  // Must stay the first member: the module refers to its context and, being declared later, is
  // destroyed before it.
  std::unique_ptr<LLVMContext> Context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M;
  // Owned by M, so it must not be used once compile has moved the module into the JIT.
  Function *F = nullptr;
  // IR value of each sequence instruction, keyed by instruction id.
  DenseMap<uint64_t, Value *> Values;
};

/// void f(ptr In, ptr Out). Loads: the sequence reads In; member m's vector
/// is stored at Out + m * lanes. Stores: member m's values are In[m * 8 ...],
/// the sequence writes Out.
ConvertedFunction convert(const OVLSGroup &Group, const OVLSVector<OVLSInstruction *> &Insts,
                          const OVLSMap<OVLSMemref *, OVLSInstruction *> &Map,
                          MaybeAlign Alignment) {
  ConvertedFunction Result;
  LLVMContext &Ctx = *Result.Context;
  Result.M = std::make_unique<Module>("vls", Ctx);
  Type *Ptr = PointerType::get(Ctx, 0);
  Result.F = Function::Create(FunctionType::get(Type::getVoidTy(Ctx), {Ptr, Ptr}, false),
                              GlobalValue::ExternalLinkage, "f", *Result.M);
  IRBuilder<> Builder(BasicBlock::Create(Ctx, "entry", Result.F));
  // From here on Type names this variable and hides the LLVM class, hence the qualified llvm::Type
  // on the next line.
  OVLSType Type = Group.getFirstMember()->getType();
  llvm::Type *ElemTy = IntegerType::get(Ctx, Type.getElementSize());
  Value *In = Result.F->getArg(0), *Out = Result.F->getArg(1);
  if (isLoadKind(Group.getAccessKind())) {
    Result.Values = OVLSConverter::genLLVMIR(Builder, Insts, nullptr, In, ElemTy, Alignment);
    for (uint32_t M = 0; M < Group.size(); ++M) {
      // Goes from member to sequence instruction through Map, and from its id to the IR value; Map
      // must therefore have an entry for each member of a load group.
      Value *Member = Result.Values.lookup(Map.find(Group.getMembers()[M])->second->getInstructionId());
      Builder.CreateAlignedStore(
          Member, Builder.CreateConstGEP1_64(ElemTy, Out, uint64_t(M) * Type.getNumElements()),
          Align(1));
    }
  } else {
    // The store path is written for four members. It reads their values as two halves of two
    // members each, with eight lanes In[0..15] and In[16..31].
    auto *Half = FixedVectorType::get(ElemTy, 2 * Type.getNumElements());
    Value *Low = Builder.CreateAlignedLoad(Half, In, Align(1));
    Value *High = Builder.CreateAlignedLoad(
        Half, Builder.CreateConstGEP1_64(ElemTy, In, 2 * Type.getNumElements()), Align(1));
    // Lists lane 0 of the four members, then lane 1 and so on: 0, 8, 16, 24, 1, 9 for eight lanes.
    // This is the interleaved vector from which the converter takes the members back out.
    SmallVector<int, 32> Interleave;
    for (uint32_t Lane = 0; Lane < Type.getNumElements(); ++Lane)
      for (uint32_t M = 0; M < 4; ++M)
        Interleave.push_back(int(M * Type.getNumElements() + Lane));
    // The cast needs a real instruction; the operands are loads, so the builder cannot fold the
    // shuffle to a constant.
    auto *Shuffle = cast<ShuffleVectorInst>(Builder.CreateShuffleVector(Low, High, Interleave));
    Result.Values = OVLSConverter::genLLVMIR(Builder, Insts, Shuffle, Out, ElemTy, Alignment);
  }
  Builder.CreateRetVoid();
  return Result;
}

size_t countInstructions(const Function &F, unsigned Opcode) {
  size_t Count = 0;
  // Adds 1 for each match, since the comparison converts to 0 or 1.
  for (const BasicBlock &Block : F)
    for (const Instruction &Inst : Block)
      Count += Inst.getOpcode() == Opcode;
  return Count;
}

TEST(OVLSConverterTest, WritesTheLoadSequenceAsVectorLoadsAndShuffles) {
  SequenceFixture F;
  OVLSGroup *Group = loadGroup(F, LoadShapes[0]);
  ASSERT_NE(Group, nullptr);
  OVLSVector<OVLSInstruction *> Insts;
  OVLSMap<OVLSMemref *, OVLSInstruction *> Map;
  ASSERT_TRUE(OptVLSInterface::getSequence(*Group, F.CostModel, Insts, &Map));
  // The loads lie 16 bytes apart, so a base aligned to 64 gives only 16 as alignment common to
  // them, while a base aligned to 8 stays at 8. Claiming more would let the backend use aligned
  // moves on addresses that are not.
  for (auto [Given, Expected] : {std::pair<unsigned, unsigned>{64, 16}, {8, 8}}) {
    SCOPED_TRACE(Given);
    ConvertedFunction IR = convert(*Group, Insts, Map, Align(Given));
    EXPECT_EQ(IR.Values.size(), 20u);
    // verifyFunction returns true for broken IR, hence the negated check.
    EXPECT_FALSE(verifyFunction(*IR.F, &errs()));
    int Index = 0;
    for (const Instruction &Inst : IR.F->getEntryBlock()) {
      const auto *Load = dyn_cast<LoadInst>(&Inst);
      if (!Load)
        continue;
      EXPECT_EQ(Load->getType(), FixedVectorType::get(Type::getInt32Ty(*IR.Context), 4));
      EXPECT_EQ(Load->getAlign().value(), Expected);
      const auto *Address = cast<GetElementPtrInst>(Load->getPointerOperand());
      EXPECT_TRUE(Address->isInBounds());
      // Address indexes count whole 16-byte vectors. Walking the block in order, they must run 0,
      // 1, 2 up to 7, which pins both the addresses and the order of the loads.
      EXPECT_EQ(cast<ConstantInt>(Address->getOperand(1))->getSExtValue(), Index++);
    }
    EXPECT_EQ(Index, 8);
    EXPECT_EQ(countInstructions(*IR.F, Instruction::ShuffleVector), 12u);
  }
}

TEST(OVLSConverterTest, StoreSequenceExtractsEachMemberOnce) {
  SequenceFixture F;
  OVLSGroup *Group = F.group({store(0, 16), store(4, 16), store(8, 16), store(12, 16)}, 64);
  ASSERT_NE(Group, nullptr);
  OVLSVector<OVLSInstruction *> Insts;
  ASSERT_TRUE(OptVLSInterface::getSequence(*Group, F.CostModel, Insts));
  // An empty map will do, as convert does not look at it for stores.
  ConvertedFunction IR = convert(*Group, Insts, {}, Align(16));
  EXPECT_FALSE(verifyFunction(*IR.F, &errs()));
  // The interleaving shuffle, four member extracts, the sequence's sixteen.
  EXPECT_EQ(countInstructions(*IR.F, Instruction::ShuffleVector), 1u + 4u + 16u);
  // The 32 i32 values leave in vectors of four, and convert adds no stores of its own on this
  // path.
  EXPECT_EQ(countInstructions(*IR.F, Instruction::Store), 8u);
}

// The block has to stay empty, without even address computations, so the result is checked
// directly; lacking a terminator, it would not pass the verifier.
TEST(OVLSConverterTest, EmptySequenceMakesNoIR) {
  LLVMContext Ctx;
  Module M("empty", Ctx);
  Function *F = Function::Create(
      FunctionType::get(Type::getVoidTy(Ctx), {PointerType::get(Ctx, 0)}, false),
      GlobalValue::ExternalLinkage, "f", M);
  IRBuilder<> Builder(BasicBlock::Create(Ctx, "entry", F));
  EXPECT_TRUE(OVLSConverter::genLLVMIR(Builder, {}, nullptr, F->getArg(0),
                                       Type::getInt32Ty(Ctx), Align(4))
                  .empty());
  EXPECT_TRUE(F->getEntryBlock().empty());
}

// Returns null if no JIT can be created for the host. The error must be consumed first, since LLVM
// aborts on an unhandled Expected in builds that check for it.
std::unique_ptr<orc::LLJIT> makeJit() {
  InitializeNativeTarget();
  InitializeNativeTargetAsmPrinter();
  Expected<std::unique_ptr<orc::LLJIT>> Jit = orc::LLJITBuilder().create();
  if (!Jit) {
    consumeError(Jit.takeError());
    return nullptr;
  }
  return std::move(*Jit);
}

using Kernel = void(const void *, void *);

// Moves module and context into the JIT and returns the address of the compiled code, which is
// usable as long as the JIT lives. On failure it records a test failure and returns null.
Kernel *compile(orc::LLJIT &Jit, ConvertedFunction IR, const std::string &Name) {
  // Every converted function is called "f"; without a name of its own the second one added to the
  // same JIT would be a duplicate symbol.
  IR.F->setName(Name);
  // Data layout and triple must match the JIT's before the module is added, or it is rejected or
  // compiled for other type sizes.
  IR.M->setDataLayout(Jit.getDataLayout());
  IR.M->setTargetTriple(Jit.getTargetTriple());
  if (Error E = Jit.addIRModule(orc::ThreadSafeModule(std::move(IR.M), std::move(IR.Context)))) {
    ADD_FAILURE() << toString(std::move(E));
    return nullptr;
  }
  Expected<orc::ExecutorAddr> Address = Jit.lookup(Name);
  if (!Address) {
    ADD_FAILURE() << toString(Address.takeError());
    return nullptr;
  }
  return Address->toPtr<Kernel *>();
}

TEST(OVLSConverterTest, JitRunsEachSequenceLikeAScalarLoop) {
  std::unique_ptr<orc::LLJIT> Jit = makeJit();
  ASSERT_TRUE(Jit);
  int Next = 0;
  for (const LoadShape &Shape : LoadShapes) {
    SCOPED_TRACE(Shape.Name);
    SequenceFixture F;
    OVLSGroup *Group = loadGroup(F, Shape);
    ASSERT_NE(Group, nullptr);
    OVLSVector<OVLSInstruction *> Insts;
    OVLSMap<OVLSMemref *, OVLSInstruction *> Map;
    ASSERT_TRUE(OptVLSInterface::getSequence(*Group, F.CostModel, Insts, &Map));
    std::string Name = "load";
    Name += std::to_string(Next++);
    Kernel *Run = compile(*Jit, convert(*Group, Insts, Map, Align(4)), Name);
    ASSERT_NE(Run, nullptr);
    uint32_t Bytes = Shape.ElementBits / 8;
    // Exactly the bytes the group reads: 128 for the first two shapes, 16 * 4 = 64 for the last.
    std::vector<uint8_t> In(size_t(Shape.Stride) * Shape.Lanes);
    // 7 is odd, so I * 7 + 3 takes a different value modulo 256 for each of the at most 128 bytes,
    // and a misplaced byte cannot match by chance.
    for (size_t I = 0; I < In.size(); ++I)
      In[I] = uint8_t(I * 7 + 3);
    std::vector<uint8_t> Out(Group->size() * Shape.Lanes * Bytes, 0);
    Run(In.data(), Out.data());
    // Out holds the members one after another while In is interleaved, so this comparison is the
    // scalar loop the kernel has to equal.
    for (uint32_t M = 0; M < Group->size(); ++M)
      for (uint32_t Lane = 0; Lane < Shape.Lanes; ++Lane)
        EXPECT_EQ(std::memcmp(&Out[(M * Shape.Lanes + Lane) * Bytes],
                              &In[Lane * size_t(Shape.Stride) + M * Bytes], Bytes),
                  0)
            << "member " << M << " lane " << Lane;
  }
  SequenceFixture F;
  OVLSGroup *Group = F.group({store(0, 16), store(4, 16), store(8, 16), store(12, 16)}, 64);
  ASSERT_NE(Group, nullptr);
  OVLSVector<OVLSInstruction *> Insts;
  ASSERT_TRUE(OptVLSInterface::getSequence(*Group, F.CostModel, Insts));
  Kernel *Run = compile(*Jit, convert(*Group, Insts, {}, Align(4)), "store");
  ASSERT_NE(Run, nullptr);
  // Four members of eight lanes. The element type gives the arrays the 4-byte alignment promised
  // to the converter.
  uint32_t In[32], Out[32];
  for (uint32_t I = 0; I < 32; ++I)
    In[I] = 1000 + I;
  std::memset(Out, 0, sizeof(Out));
  Run(In, Out);
  // Member 1 in lane 2 comes from In[10], which is 1010, and must arrive at Out[9].
  for (uint32_t Lane = 0; Lane < 8; ++Lane)
    for (uint32_t M = 0; M < 4; ++M)
      EXPECT_EQ(Out[Lane * 4 + M], In[M * 8 + Lane]) << "member " << M << " lane " << Lane;
}

// Contexts belong to one thread each; the process-wide numbering is the one
// thing they share.
TEST(OVLSGrouping, ContextsOnSeveralThreads) {
  // Each round has a fixture of its own, so the threads share no context, group or cost model. The
  // factor 3 is the number of rows in LoadShapes.
  auto Work = [] {
    for (int Round = 0; Round < 50; ++Round) {
      SequenceFixture F;
      OVLSGroup *Group = loadGroup(F, LoadShapes[Round % 3]);
      OVLSVector<OVLSInstruction *> Insts;
      if (!Group || !OptVLSInterface::getSequence(*Group, F.CostModel, Insts))
        ADD_FAILURE() << "no sequence";
    }
  };
  std::thread A(Work), B(Work);
  A.join();
  B.join();
}


/// The target's own costs, for an x86-64-v3 function.
struct X86CostFixture {
  LLVMContext LLVMCtx;
  Module M{"x86", LLVMCtx};
  std::unique_ptr<TargetMachine> Machine;
  Function *F = nullptr;
  std::optional<TargetTransformInfo> TTI;

  X86CostFixture() {
    // Registers only the host's target, so on a host other than x86 the lookup below may find
    // nothing. The constructor then returns early with TTI empty, which the test checks before
    // using it.
    InitializeNativeTarget();
    Triple TargetTriple("x86_64-unknown-linux-gnu");
    std::string Error;
    const Target *X86 = TargetRegistry::lookupTarget(TargetTriple, Error);
    if (!X86)
      return;
    Machine.reset(X86->createTargetMachine(TargetTriple, "x86-64-v3", "", TargetOptions(),
                                           std::nullopt));
    M.setTargetTriple(TargetTriple);
    // The layout is set before the cost information is taken, so type sizes in the queries are
    // those of the target.
    M.setDataLayout(Machine->createDataLayout());
    F = Function::Create(FunctionType::get(Type::getVoidTy(LLVMCtx), false),
                         GlobalValue::ExternalLinkage, "f", M);
    F->addFnAttr("target-cpu", "x86-64-v3");
    // Needs the finished function, whose CPU attribute selects the subtarget; as the last member,
    // TTI is destroyed before the machine it came from.
    TTI.emplace(Machine->getTargetTransformInfo(*F));
  }
};

/// Prices loads and stores 1 and shuffles through the mask classification.
class ShuffleCostModel : public OVLSCostModel {
public:
  using OVLSCostModel::OVLSCostModel;
  int64_t getInstructionCost(const OVLSInstruction &Inst) const override {
    if (Inst.getOperationCode() != OVLSInstruction::OC_Shuffle)
      return 1;
    const auto &Shuffle = static_cast<const OVLSShuffle &>(Inst);
    SmallVector<int, 16> Lanes;
    Shuffle.getShuffleMask(Lanes);
    // Undefined lanes are -1 in the shuffle mask and turn into 0xFFFFFFFF here, the form in which
    // getShuffleCost takes free lanes.
    SmallVector<uint32_t, 16> Mask(Lanes.begin(), Lanes.end());
    auto *VecTy = FixedVectorType::get(
        IntegerType::get(getContext(), Shuffle.getType().getElementSize()), unsigned(Mask.size()));
    return getShuffleCost(Mask, VecTy);
  }
};

TEST(OVLSSequence, GeneralMethodFollowsTheLaneCount) {
  X86CostFixture X86;
  ASSERT_TRUE(X86.TTI);
  std::unique_ptr<orc::LLJIT> Jit = makeJit();
  ASSERT_TRUE(Jit);
  struct Case {
    uint32_t Lanes;
    std::optional<bool> HasSequence; // none: either, by the costs
  };
  // Two i64 members at stride 16 with a varying lane count. Eight lanes may go either way, so that
  // row checks the result only if a sequence was built; 64 and 300 lanes must be refused under
  // both cost models.
  const Case Cases[] = {{4, true}, {8, std::nullopt}, {64, false}, {300, false}};
  int Next = 0;
  for (bool Target : {false, true})
    for (Case C : Cases) {
      SCOPED_TRACE(testing::Message() << C.Lanes << " lanes, target costs " << Target);
      SequenceFixture F;
      ShuffleCostModel X86Model(*X86.TTI, X86.LLVMCtx,
                                llvm::vpo::VPOTargetQueries(*X86.F, *X86.TTI).hasTargetSpecificShuffleMasks());
      // The cast gives both arms the same base-class type, so the reference binds to the chosen
      // model itself and the virtual cost function stays in effect.
      const OVLSCostModel &CostModel =
          Target ? static_cast<const OVLSCostModel &>(X86Model) : F.CostModel;
      OVLSGroup *Group = F.group({i64Load(0, 16, C.Lanes), i64Load(8, 16, C.Lanes)}, 64);
      ASSERT_NE(Group, nullptr);
      OVLSVector<OVLSInstruction *> Insts;
      OVLSMap<OVLSMemref *, OVLSInstruction *> Map;
      bool Built = OptVLSInterface::getSequence(*Group, CostModel, Insts, &Map);
      if (C.HasSequence) {
        EXPECT_EQ(Built, *C.HasSequence);
      }
      if (!Built) {
        EXPECT_TRUE(Insts.empty());
        continue;
      }
      size_t Loads = 0;
      for (const OVLSInstruction *Inst : Insts)
        Loads += Inst->getOperationCode() == OVLSInstruction::OC_Load;
      // One load takes eight i64, which is four iterations of two members: four lanes need one
      // load, eight lanes need two.
      EXPECT_EQ(Loads, C.Lanes / 4);
      EXPECT_EQ(Insts.front()->getOperationCode(), OVLSInstruction::OC_Load);
      // Four lanes fit one load, so each member is one shuffle of it: the even elements for member
      // 0, the odd ones for member 1, with no second operand.
      if (C.Lanes == 4) {
        ASSERT_EQ(Insts.size(), 3u);
        EXPECT_EQ(Insts[0]->getType(), OVLSType(64, 8));
        const char *Expected[] = {"0 2 4 6", "1 3 5 7"};
        for (int M = 0; M < 2; ++M) {
          auto &Shuffle = static_cast<const OVLSShuffle &>(*Insts[size_t(M) + 1]);
          SmallVector<int, 8> Lanes;
          Shuffle.getShuffleMask(Lanes);
          std::string Text;
          for (int Lane : Lanes) {
            if (!Text.empty())
              Text += ' ';
            Text += std::to_string(Lane);
          }
          EXPECT_EQ(Text, Expected[M]);
          EXPECT_EQ(Shuffle.getSecond().getKind(), OVLSOperand::OK_Undef);
        }
      }
      // Sized by the lane count, with the same k + 1 labels that labelledMemory uses.
      std::vector<uint8_t> Memory(16 * C.Lanes);
      for (uint32_t K = 0; K < 2 * C.Lanes; ++K) {
        uint64_t Label = K + 1;
        std::memcpy(&Memory[K * 8], &Label, 8);
      }
      Interpreter Run(Memory);
      Run.run(Insts);
      for (uint32_t M = 0; M < 2; ++M) {
        const Interpreter::Vector &Values =
            Run.Values.at(Map.find(Group->getMembers()[M])->second);
        // Iteration Lane starts at element 2 * Lane, so lane 3 of member 1 is element 7 with label
        // 8.
        for (uint32_t Lane = 0; Lane < C.Lanes; ++Lane)
          EXPECT_EQ(Values.at(Lane), 2 * Lane + M + 1);
      }
      // The JIT is shared by both passes over the table, so the counter runs on across them to
      // keep the names distinct.
      std::string Name = "general";
      Name += std::to_string(Next++);
      Kernel *Kernel = compile(*Jit, convert(*Group, Insts, Map, Align(8)), Name);
      ASSERT_NE(Kernel, nullptr);
      // uint64_t elements provide the 8-byte alignment that convert was told; inputs start at
      // 0x1000, so an output lane left at zero is noticed.
      std::vector<uint64_t> In(2 * C.Lanes), Out(2 * C.Lanes, 0);
      for (size_t I = 0; I < In.size(); ++I)
        In[I] = 0x1000 + I;
      Kernel(In.data(), Out.data());
      for (uint32_t M = 0; M < 2; ++M)
        for (uint32_t Lane = 0; Lane < C.Lanes; ++Lane)
          EXPECT_EQ(Out[M * C.Lanes + Lane], In[2 * Lane + M]);
    }
}

} // namespace
