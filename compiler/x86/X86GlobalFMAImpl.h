//===- X86GlobalFMAImpl.h - Global FMA on X86 machine code ------*- C++ -*-===//
//
// The X86 side of global FMA: block parsing, the latency model and the
// switches, and code generation of a chosen DAG.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86GLOBALFMAIMPL_H
#define ZEMYX_X86_X86GLOBALFMAIMPL_H

#include "FMAOpcodesInfo.h"
#include "GlobalFMA.h"
#include "X86NameBridge.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/CodeGen/MachineOperand.h"
#include "llvm/CodeGen/TargetRegisterInfo.h"
#include "llvm/CodeGen/TargetSchedule.h"
#include "llvm/IR/DebugLoc.h"

#include <cmath>
#include <memory>
#include <optional>

namespace llvm {

class MachineLoopInfo;
class MachineMemOperand;
class MCInstrDesc;
class TargetInstrInfo;
class TargetRegisterClass;
class TargetRegisterInfo;
class TargetSubtargetInfo;
class X86FMABasicBlock;

enum class FMADomain { FloatingPoint = 0, IntegerDotProduct = 1 };

/// Latencies and multiply units of one domain, from the scheduling model.
template <FMADomain Domain> struct FMASchedInfo {
  FMASchedInfo(const TargetSchedModel &Model, const X86NameBridge &Bridge) {
    const bool FP = Domain == FMADomain::FloatingPoint;
    auto Latency = [&](StringRef Name) -> unsigned {
      std::optional<unsigned> Opcode = Bridge.opcode(Name);
      return Opcode ? Model.computeInstrLatency(*Opcode) : 0;
    };
    AddLatency = Latency(FP ? "VADDSSrr" : "VPADDDrr");
    MulLatency = Latency(FP ? "VMULSSrr" : "VPMADDWDrr");
    FMALatency = Latency(FP ? "VFMADD213SSr" : "VPDPWSSDrr");
    if (std::optional<unsigned> Mul = Bridge.opcode(FP ? "VMULSSrr" : "VPMADDWDrr")) {
      const double Reciprocal = Model.computeReciprocalThroughput(*Mul);
      NumUnits = Reciprocal > 0 ? static_cast<unsigned>(std::ceil(1 / Reciprocal)) : 1;
    }
  }

  unsigned AddLatency = 0;
  unsigned MulLatency = 0;
  unsigned FMALatency = 0;
  unsigned NumUnits = 1;
};

/// The opcodes and registers code generation uses besides the kinds'
/// tables, by name.
struct X86GlobalFMANames {
  explicit X86GlobalFMANames(const X86NameBridge &Bridge, const TargetRegisterInfo &TRI)
      : Bridge(Bridge) {
    for (unsigned Reg = 1, E = TRI.getNumRegs(); Reg < E; ++Reg)
      if (StringRef(TRI.getName(Reg)) == "RIP")
        RIP = Reg;
    for (unsigned Index = 1, E = TRI.getNumSubRegIndices(); Index < E; ++Index) {
      const StringRef Name = TRI.getSubRegIndexName(Index);
      if (Name == "sub_xmm")
        SubXMM = Index;
      else if (Name == "sub_ymm")
        SubYMM = Index;
    }
  }
  unsigned opcode(StringRef Name) const { return Bridge.opcode(Name).value_or(0); }

  const X86NameBridge &Bridge;
  unsigned RIP = 0;
  unsigned SubXMM = 0;
  unsigned SubYMM = 0;
};

/// One link of a loop-carried chain: an instruction that receives the
/// chain value.
struct FMAChainNode {
  FMAChainNode(MachineOperand &Use, const FMAChainNode *Prev, unsigned AddLat, unsigned FMALat,
               FMADomain Domain, const FMAOpcodesInfo &Opcodes);

  MachineInstr *MI;
  /// The operand through which the chain value enters as the accumulator;
  /// 0 when it does not.
  unsigned AddendOperand = 0;
  unsigned PathLatency = 0;
  unsigned CrackedPathLatency = 0;
  unsigned NumNodes = 0;
  unsigned NumCrackable = 0;
  FMAOpcodesInfo::FMAOpcodeKind Kind = FMAOpcodesInfo::NumKinds;
  MVT VT;
  bool IsMem = false;
};

class MachineBasicBlock;
class MachineLoop;

class X86GlobalFMAImpl : public GlobalFMA {
public:
  X86GlobalFMAImpl() : GlobalFMA(nullptr) {}

  bool runImpl(MachineFunction &MF, MachineLoopInfo *MLI);
  bool overrideSchedModelWithFMAControl();
  /// Records the function and its target and sets the latencies; false when
  /// a gate keeps the pass off the function.
  bool prepare(MachineFunction &MF, MachineLoopInfo *MLI);
  /// Splits the FMAs of loop-carried chains in small innermost loops into a
  /// multiply off the chain and an add on it, where that shortens the
  /// recurrence.
  bool crackCyclicFMAs(MachineFunction &MF);
  template <FMADomain Domain> bool crackCyclicFMAs(MachineBasicBlock &Header, MachineLoop &Loop);
  bool crackFMAInstr(FMAChainNode &Link);
  /// A register holding 1.0 of `VT`, materialised before `InsertBefore`.
  unsigned createConstOne(MVT VT, MachineInstr *InsertBefore);
  unsigned createConstOneFromImm(MVT VT, MachineInstr *InsertBefore);

  MachineFunction *MF = nullptr;
  const TargetSubtargetInfo *Subtarget = nullptr;
  const TargetInstrInfo *TII = nullptr;
  MachineRegisterInfo *MRI = nullptr;
  MachineLoopInfo *MLI = nullptr;
  TargetSchedModel SchedModel;

protected:
  std::unique_ptr<FMABasicBlock> parseBasicBlock(MachineBasicBlock &MBB) override;
  void generateOutputIR(FMAExpr &E, const FMADag &Dag) override;
  bool shouldSkipFMA4Precision(MachineInstr *MI, unsigned Shape) const override;

private:
  MachineOperand generateMachineOperandForFMATerm(FMATerm *T, MachineInstr *InsertBefore);
  MachineInstr *genInstruction(unsigned Opcode, unsigned DestReg,
                               const SmallVectorImpl<MachineOperand> &Ops, const DebugLoc &DL,
                               MachineBasicBlock &MBB, MachineInstr *InsertBefore);
  unsigned getRegister(MachineBasicBlock &MBB, MachineInstr *InsertBefore, const DebugLoc &DL,
                       const MCInstrDesc &Desc, const TargetRegisterInfo *TRI,
                       const MachineOperand &MO, unsigned Index);
  SmallVector<MachineMemOperand *, 2> extractLoadMMOs(ArrayRef<MachineMemOperand *> MMOs,
                                                      MachineFunction &MF) const;
  MachineInstr *loadRegFromAddr(MachineFunction &MF, Register DestReg,
                                ArrayRef<MachineOperand> AddrOps, const TargetRegisterClass *RC,
                                ArrayRef<MachineMemOperand *> MMOs);
  /// The opcode of a load of `Bytes` into a register of `RC`.
  unsigned loadOpcodeFor(const TargetRegisterClass *RC, unsigned Bytes, bool Aligned) const;
  /// Removes the instructions of a regenerated tree whose results nothing
  /// reads any more; their debug users lose the register.
  void eraseConsumedInstructions(FMAExpr &E);
  void putKillOnLastReader(Register Reg, MachineBasicBlock &MBB);

  bool HasAVX512 = false;
  bool HasVLX = false;
  std::unique_ptr<FMAOpcodesInfo> Opcodes;
  std::unique_ptr<X86GlobalFMANames> Names;
  X86FMABasicBlock *CurrentBlock = nullptr;
};

} // namespace llvm

#endif // ZEMYX_X86_X86GLOBALFMAIMPL_H
