//===- FMAOpcodesInfo.cpp - X86 instructions global FMA works on ----------===//

#include "FMAOpcodesInfo.h"

#include "X86NameBridge.h"

#include "llvm/CodeGen/MachineInstr.h"

#include <string>

using namespace llvm;

namespace {

// Builds opcode tables at construction by composing instruction names and resolving them through
// the name bridge, then answers lookups in both directions. Decoding goes through one hash map
// from opcode to kind, type and memory flag, while choosing an opcode scans the rows of a kind for
// a value type. Zeroing instructions are kept apart, keyed by size in bits. A name that does not
// resolve becomes opcode 0, and the lookups rely on 0 meaning "none". The tables are filled in the
// constructor and only read by the other methods.
struct TypeSuffix {
  const char *Suffix;
  MVT::SimpleValueType VT;
};

constexpr TypeSuffix VEXTypes[] = {{"SS", MVT::f32},   {"SD", MVT::f64},    {"PS", MVT::v4f32},
                                   {"PD", MVT::v2f64}, {"PSY", MVT::v8f32}, {"PDY", MVT::v4f64}};
constexpr TypeSuffix EVEXTypes[] = {
    {"SHZ", MVT::f16},      {"SSZ", MVT::f32},      {"SDZ", MVT::f64},      {"PHZ128", MVT::v8f16},
    {"PSZ128", MVT::v4f32}, {"PDZ128", MVT::v2f64}, {"PHZ256", MVT::v16f16}, {"PSZ256", MVT::v8f32},
    {"PDZ256", MVT::v4f64}, {"PHZ", MVT::v32f16},   {"PSZ", MVT::v16f32},   {"PDZ", MVT::v8f64}};

// Indexed by kind, so the order must follow ADD, SUB, MUL in FMAOpcodeKind.
constexpr const char *ArithmeticNames[] = {"VADD", "VSUB", "VMUL"};
// Together with FMAForms this mirrors the enum order of the FMA kinds, three forms per name;
// reordering either array would pair kinds with the wrong instructions.
constexpr const char *FMANames[] = {"VFMADD", "VFMSUB", "VFNMADD", "VFNMSUB"};
constexpr const char *FMAForms[] = {"213", "132", "231"};

struct VNNIRow {
  const char *Reg;
  const char *Mem;
  MVT::SimpleValueType VT;
};
// LLVM 22 spells the EVEX accumulating forms "rr" and "rm".
constexpr VNNIRow VNNIRows[3][5] = {
    {{"VPADDDrr", "VPADDDrm", MVT::v4i32},
     {"VPADDDZ128rr", "VPADDDZ128rm", MVT::v4i32},
     {"VPADDDYrr", "VPADDDYrm", MVT::v8i32},
     {"VPADDDZ256rr", "VPADDDZ256rm", MVT::v8i32},
     {"VPADDDZrr", "VPADDDZrm", MVT::v16i32}},
    {{"VPMADDWDrr", "VPMADDWDrm", MVT::v4i32},
     {"VPMADDWDZ128rr", "VPMADDWDZ128rm", MVT::v4i32},
     {"VPMADDWDYrr", "VPMADDWDYrm", MVT::v8i32},
     {"VPMADDWDZ256rr", "VPMADDWDZ256rm", MVT::v8i32},
     {"VPMADDWDZrr", "VPMADDWDZrm", MVT::v16i32}},
    {{"VPDPWSSDrr", "VPDPWSSDrm", MVT::v4i32},
     {"VPDPWSSDZ128rr", "VPDPWSSDZ128rm", MVT::v4i32},
     {"VPDPWSSDYrr", "VPDPWSSDYrm", MVT::v8i32},
     {"VPDPWSSDZ256rr", "VPDPWSSDZ256rm", MVT::v8i32},
     {"VPDPWSSDZrr", "VPDPWSSDZrm", MVT::v16i32}}};

// Size is the key used to choose a zeroing opcode; VT is only what recognition reports for it.
struct ZeroRow {
  const char *Name;
  MVT::SimpleValueType VT;
  unsigned Size;
  bool AVX512;
};
constexpr ZeroRow ZeroRows[] = {
    {"V_SET0", MVT::v2f64, 128, false},          {"AVX512_128_SET0", MVT::v2f64, 128, true},
    {"AVX_SET0", MVT::v4f64, 256, false},        {"AVX512_256_SET0", MVT::v4f64, 256, true},
    {"AVX512_512_SET0", MVT::v8f64, 512, true},  {"FsFLD0SS", MVT::f32, 32, false},
    {"AVX512_FsFLD0SS", MVT::f32, 32, true},     {"FsFLD0SD", MVT::f64, 64, false},
    {"AVX512_FsFLD0SD", MVT::f64, 64, true},     {"AVX512_FsFLD0SH", MVT::f16, 16, true}};

// 0 can stand for a missing name because LLVM gives opcode 0 to the generic PHI, never to a target
// instruction.
unsigned lookUp(const X86NameBridge &Bridge, const std::string &Name) {
  return Bridge.opcode(Name).value_or(0);
}

} // namespace

FMAOpcodesInfo::FMAOpcodesInfo(const X86NameBridge &Bridge) {
  auto AddRows = [&](auto &Table, const auto &Types) {
    // Stops before ZERO, whose slot in both tables stays empty.
    for (unsigned Kind = ADD; Kind < ZERO; ++Kind)
      for (const TypeSuffix &T : Types) {
        std::string Reg, Mem;
        if (Kind <= MUL) {
          Reg = ArithmeticNames[Kind];
          Reg += T.Suffix;
          Mem = Reg;
          Reg += "rr";
          Mem += "rm";
        } else {
          // FMSUB132 is kind 7, so FMA is 4: 4 / 3 picks "VFMSUB" and 4 % 3 picks "132". With
          // suffix "PSY" the names are VFMSUB132PSYr and VFMSUB132PSYm.
          const unsigned FMA = Kind - FMADD213;
          Reg = FMANames[FMA / 3];
          Reg += FMAForms[FMA % 3];
          Reg += T.Suffix;
          Mem = Reg;
          Reg += "r";
          Mem += "m";
        }
        Row R;
        R.RegOpcode = lookUp(Bridge, Reg);
        R.MemOpcode = lookUp(Bridge, Mem);
        R.VT = T.VT;
        // The row is kept even when both opcodes are 0, so a query for its type finds the row and
        // returns 0. Only resolved opcodes enter ByOpcode.
        Table[Kind].push_back(R);
        const FMAOpcodeKind K = static_cast<FMAOpcodeKind>(Kind);
        if (R.RegOpcode)
          ByOpcode.try_emplace(R.RegOpcode, Recognized{K, R.VT, false});
        if (R.MemOpcode)
          ByOpcode.try_emplace(R.MemOpcode, Recognized{K, R.VT, true});
      }
  };
  AddRows(VEXOpcodes, VEXTypes);
  AddRows(EVEXOpcodes, EVEXTypes);
  for (unsigned Family = 0; Family < 3; ++Family)
    for (const VNNIRow &V : VNNIRows[Family]) {
      Row R;
      R.RegOpcode = lookUp(Bridge, V.Reg);
      R.MemOpcode = lookUp(Bridge, V.Mem);
      R.VT = V.VT;
      VNNIOpcodes[Family].push_back(R);
      // VNNIRows must list its families in the enum order VPADDD, VPMADDWD, VPDPWSSD.
      const FMAOpcodeKind K = static_cast<FMAOpcodeKind>(VPADDD + Family);
      if (R.RegOpcode)
        ByOpcode.try_emplace(R.RegOpcode, Recognized{K, R.VT, false});
      if (R.MemOpcode)
        ByOpcode.try_emplace(R.MemOpcode, Recognized{K, R.VT, true});
    }
  for (const ZeroRow &Z : ZeroRows) {
    const unsigned Opcode = lookUp(Bridge, Z.Name);
    if (!Opcode)
      continue;
    ByOpcode.try_emplace(Opcode, Recognized{ZERO, Z.VT, false});
    // A new entry starts as {0, 0}, so a size with only an AVX-512 row, such as 512 or 16, keeps 0
    // as its plain choice.
    std::pair<unsigned, unsigned> &Choice = ZeroBySize[Z.Size];
    (Z.AVX512 ? Choice.second : Choice.first) = Opcode;
  }
}

// The output arguments are written only on success.
bool FMAOpcodesInfo::recognizeOpcode(unsigned Opcode, MVT &VT, FMAOpcodeKind &Kind,
                                     bool &IsMem) const {
  auto It = ByOpcode.find(Opcode);
  if (It == ByOpcode.end())
    return false;
  VT = It->second.VT;
  Kind = It->second.Kind;
  IsMem = It->second.IsMem;
  return true;
}

bool FMAOpcodesInfo::recognizeInstr(const MachineInstr &MI, MVT &VT, FMAOpcodeKind &Kind,
                                    bool &IsMem) const {
  return recognizeOpcode(MI.getOpcode(), VT, Kind, IsMem);
}

const FMAOpcodesInfo::Row *FMAOpcodesInfo::findByOpcode(unsigned Opcode, FMAOpcodeKind Kind,
                                                        bool EVEX) const {
  // Without this test, 0 would match the first row that has an unresolved opcode.
  if (!Opcode)
    return nullptr;
  // Each VNNI family has one table holding both encodings, so EVEX matters only for the other
  // kinds.
  ArrayRef<Row> Rows = Kind >= VPADDD ? ArrayRef<Row>(VNNIOpcodes[Kind - VPADDD])
                       : EVEX         ? ArrayRef<Row>(EVEXOpcodes[Kind])
                                      : ArrayRef<Row>(VEXOpcodes[Kind]);
  for (const Row &R : Rows)
    if (R.RegOpcode == Opcode || R.MemOpcode == Opcode)
      return &R;
  return nullptr;
}

unsigned FMAOpcodesInfo::getOpcodeOfKind(bool HasAVX512, bool HasVLX, FMAOpcodeKind Kind, MVT VT,
                                         bool Mem) const {
  // Zeroing depends on the width alone: v4f32 gets the 128-bit entry although its row says v2f64.
  // Without AVX-512, a 512-bit request yields 0.
  if (Kind == ZERO) {
    auto It = ZeroBySize.find(VT.getFixedSizeInBits());
    if (It == ZeroBySize.end())
      return 0;
    return HasAVX512 && It->second.second ? It->second.second : It->second.first;
  }
  ArrayRef<Row> Rows;
  if (Kind >= VPADDD) {
    Rows = VNNIOpcodes[Kind - VPADDD];
  } else {
    const unsigned Bits = VT.getFixedSizeInBits();
    // A 128- or 256-bit vector without VLX falls back to the VEX table. That table has no f16
    // rows, so v8f16 then yields 0.
    const bool EVEX = VT.isVector() ? (Bits == 512 || (HasVLX && (Bits == 128 || Bits == 256)))
                                    : HasAVX512;
    Rows = EVEX ? ArrayRef<Row>(EVEXOpcodes[Kind]) : ArrayRef<Row>(VEXOpcodes[Kind]);
  }
  for (const Row &R : Rows)
    if (R.VT == VT)
      return Mem ? R.MemOpcode : R.RegOpcode;
  return 0;
}
