//===- FMAOpcodesInfo.h - X86 instructions global FMA works on --*- C++ -*-===//
//
// Which X86 instructions become FMA expressions, in which operand order,
// and which opcode performs an operation on a value type. X86's instruction
// enums are private, so the tables are built by opcode name; an instruction
// is recognised by membership of a row (intrinsic `_Int` forms, masked and
// broadcast forms are in no row).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_FMAOPCODESINFO_H
#define ZEMYX_X86_FMAOPCODESINFO_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/CodeGenTypes/MachineValueType.h"

namespace llvm {

class MachineInstr;
class X86NameBridge;

class FMAOpcodesInfo {
public:
  enum FMAOpcodeKind : unsigned {
    ADD = 0,
    SUB,
    MUL,
    FMADD213,
    FMADD132,
    FMADD231,
    FMSUB213,
    FMSUB132,
    FMSUB231,
    FNMADD213,
    FNMADD132,
    FNMADD231,
    FNMSUB213,
    FNMSUB132,
    FNMSUB231,
    ZERO,
    VPADDD,
    VPMADDWD,
    VPDPWSSD,
    NumKinds
  };

  /// One row of a kind's table; an opcode this LLVM lacks is 0.
  struct Row {
    unsigned RegOpcode = 0;
    unsigned MemOpcode = 0;
    MVT VT;
  };

  explicit FMAOpcodesInfo(const X86NameBridge &Bridge);

  bool recognizeInstr(const MachineInstr &MI, MVT &VT, FMAOpcodeKind &Kind, bool &IsMem) const;
  bool recognizeOpcode(unsigned Opcode, MVT &VT, FMAOpcodeKind &Kind, bool &IsMem) const;
  const Row *findByOpcode(unsigned Opcode, FMAOpcodeKind Kind, bool EVEX) const;
  /// The opcode performing `Kind` on `VT`: the EVEX table for 128- and
  /// 256-bit vectors with `HasVLX`, for 512-bit vectors and for scalars with
  /// `HasAVX512`; else the VEX table. 0 when no row has the type.
  unsigned getOpcodeOfKind(bool HasAVX512, bool HasVLX, FMAOpcodeKind Kind, MVT VT,
                           bool Mem) const;

  static bool isFMAKind(FMAOpcodeKind Kind) { return Kind >= FMADD213 && Kind <= FNMSUB231; }
  static bool negatesProduct(FMAOpcodeKind Kind) { return Kind >= FNMADD213 && Kind <= FNMSUB231; }
  static bool negatesAddend(FMAOpcodeKind Kind) {
    return Kind == SUB || (Kind >= FMSUB213 && Kind <= FMSUB231) ||
           (Kind >= FNMSUB213 && Kind <= FNMSUB231);
  }
  /// 213, 132 or 231 for the FMA kinds.
  static unsigned getForm(FMAOpcodeKind Kind) {
    static constexpr unsigned Forms[] = {213, 132, 231};
    return Forms[(Kind - FMADD213) % 3];
  }

  SmallVector<Row, 6> VEXOpcodes[ZERO + 1];
  SmallVector<Row, 12> EVEXOpcodes[ZERO + 1];
  SmallVector<Row, 5> VNNIOpcodes[3];

private:
  struct Recognized {
    FMAOpcodeKind Kind;
    MVT VT;
    bool IsMem;
  };
  DenseMap<unsigned, Recognized> ByOpcode;
  /// Zeroing opcodes by value size in bits: {without, with AVX-512}.
  DenseMap<unsigned, std::pair<unsigned, unsigned>> ZeroBySize;
};

} // namespace llvm

#endif // ZEMYX_X86_FMAOPCODESINFO_H
