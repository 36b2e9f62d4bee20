//===- X86MIPeepholeOpt.cpp - Narrowing stack loads for store forwarding --===//

#include "X86MIPeepholeOpt.h"

#include "X86NameBridge.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/CodeGen/MachineFunction.h"
#include "llvm/CodeGen/MachineFunctionPass.h"
#include "llvm/CodeGen/MachineInstr.h"
#include "llvm/CodeGen/MachineRegisterInfo.h"
#include "llvm/CodeGen/TargetInstrInfo.h"
#include "llvm/CodeGen/TargetRegisterInfo.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetMachine.h"

#include <optional>

using namespace llvm;

// Replaces the opcode of a qualifying MOV64rm or MOV32rm in place and leaves its operands as they
// are. Two separate questions decide it: the use walk (fitsIn16Bits64 and fitsIn16Bits32, calling
// each other) proves the upper bits are unread, so the change keeps the program's meaning, while
// the backward scan in needsStoreForwarding judges whether the change pays. Both pass manager
// wrappers build a fresh X86MIPeepholeOptImpl per function, whose run fills the shared pointers
// and opcodes before the helpers read them.
#define DEBUG_TYPE "x86-mi-peephole-opt"

namespace {

/// The opcodes the peephole reads, by name; a name this LLVM lacks leaves
/// the pass idle.
struct PeepholeOpcodes {
  unsigned MOV64rm, MOV32rm, MOVZX64rm16, MOVZX32rm16;
  unsigned AND32ri, TEST32ri, NOT32r, SHLD32rri8;

  static std::optional<PeepholeOpcodes> find(const X86NameBridge &Bridge) {
    // Starts uninitialised; it is returned only once every name in the table has filled its field,
    // so a caller never sees a partial set.
    PeepholeOpcodes Ops;
    const std::pair<unsigned *, StringRef> Names[] = {
        {&Ops.MOV64rm, "MOV64rm"},         {&Ops.MOV32rm, "MOV32rm"},
        {&Ops.MOVZX64rm16, "MOVZX64rm16"}, {&Ops.MOVZX32rm16, "MOVZX32rm16"},
        {&Ops.AND32ri, "AND32ri"},         {&Ops.TEST32ri, "TEST32ri"},
        {&Ops.NOT32r, "NOT32r"},           {&Ops.SHLD32rri8, "SHLD32rri8"}};
    for (const auto &[Field, Name] : Names) {
      std::optional<unsigned> Opcode = Bridge.opcode(Name);
      if (!Opcode)
        return std::nullopt;
      *Field = *Opcode;
    }
    return Ops;
  }
};

// Address operands, from the first: base, scale, index, displacement,
// segment.
enum : unsigned { AddrBase = 0, AddrIndex = 2, AddrDisp = 3, AddrNumOperands = 5 };

// Holds state for one function: MRI belongs to the function passed to run, and the private helpers
// may be called only after run has set the members.
class X86MIPeepholeOptImpl {
public:
  bool run(MachineFunction &MF);

private:
  bool fitsIn16Bits64(Register Reg) const;
  bool fitsIn16Bits32(Register Reg) const;
  bool needsStoreForwarding(const MachineInstr &Load, unsigned AddrStart) const;
  /// The first address operand of `MI`, when it has a whole address.
  std::optional<unsigned> addressStart(const MachineInstr &MI) const;
  unsigned subRegisterBits(const MachineOperand &Use) const;

  const X86NameBridge *Bridge = nullptr;
  const TargetInstrInfo *TII = nullptr;
  const TargetRegisterInfo *TRI = nullptr;
  const MachineRegisterInfo *MRI = nullptr;
  PeepholeOpcodes Ops{};
};

std::optional<unsigned> X86MIPeepholeOptImpl::addressStart(const MachineInstr &MI) const {
  int Start = Bridge->memoryOperandStart(MI.getOpcode());
  // The length check lets callers index base, index and displacement from the returned position
  // without testing the operand count again.
  if (Start < 0 || static_cast<unsigned>(Start) + AddrNumOperands > MI.getNumOperands())
    return std::nullopt;
  return static_cast<unsigned>(Start);
}

unsigned X86MIPeepholeOptImpl::subRegisterBits(const MachineOperand &Use) const {
  // Zero stands for a use of the whole register, which callers must treat as the widest case, not
  // the narrowest.
  return Use.getSubReg() ? TRI->getSubRegIdxSize(Use.getSubReg()) : 0;
}

// A 64-bit value qualifies when each use reads a subregister of at most 16 bits, or copies the low
// 32 bits to a virtual register that itself qualifies. A register with no non-debug uses qualifies
// too.
bool X86MIPeepholeOptImpl::fitsIn16Bits64(Register Reg) const {
  for (const MachineOperand &Use : MRI->use_nodbg_operands(Reg)) {
    const unsigned Bits = subRegisterBits(Use);
    if (Bits == 0)
      return false;
    if (Bits <= 16)
      continue;
    const MachineInstr &User = *Use.getParent();
    // The copy must define a whole virtual register: the uses of a physical one, or of a partly
    // written one, are not followed here.
    if (Bits != 32 || !User.isCopy() || !User.getOperand(0).getReg().isVirtual() ||
        User.getOperand(0).getSubReg() || !fitsIn16Bits32(User.getOperand(0).getReg()))
      return false;
  }
  return true;
}

// Accepts users whose outcome cannot depend on bits 16 to 31, or whose result carries those bits
// on to uses that ignore them. PHIs taking the whole register are refused, so in SSA form the
// recursion with fitsIn16Bits64 cannot circle back.
bool X86MIPeepholeOptImpl::fitsIn16Bits32(Register Reg) const {
  auto ResultFits = [this](const MachineInstr &User, bool SixtyFour) {
    const MachineOperand &Result = User.getOperand(0);
    if (!Result.isReg() || !Result.getReg().isVirtual() || Result.getSubReg())
      return false;
    return SixtyFour ? fitsIn16Bits64(Result.getReg()) : fitsIn16Bits32(Result.getReg());
  };
  // An immediate of 0x8000 passes and 0x10000 fails; -1 fails as well, since its sign-extended
  // form has the upper half set.
  auto HighHalfClear = [](const MachineOperand &Imm) {
    return Imm.isImm() && (static_cast<uint64_t>(Imm.getImm()) & 0xFFFF0000u) == 0;
  };
  for (const MachineOperand &Use : MRI->use_nodbg_operands(Reg)) {
    const unsigned Bits = subRegisterBits(Use);
    if (Bits != 0 && Bits <= 16)
      continue;
    const MachineInstr &User = *Use.getParent();
    const unsigned Opcode = User.getOpcode();
    bool Fits = false;
    // SUBREG_TO_REG and NOT32r pass the upper half through to their result, so that result is
    // checked in turn. AND32ri and TEST32ri with a clear upper half discard it, and their results
    // need no check.
    if (Opcode == TargetOpcode::SUBREG_TO_REG)
      Fits = ResultFits(User, true);
    else if (Opcode == Ops.AND32ri)
      Fits = User.getNumOperands() > 2 && HighHalfClear(User.getOperand(2));
    else if (Opcode == Ops.TEST32ri)
      Fits = User.getNumOperands() > 1 && HighHalfClear(User.getOperand(1));
    else if (Opcode == Ops.NOT32r)
      Fits = ResultFits(User, false);
    else if (Opcode == Ops.SHLD32rri8)
      // The first source is the shifted (tied) value; a count of 16 or more
      // shifts its upper half out. The carry flag takes the last bit shifted
      // out, which may come from the upper half, so the flags must be dead.
      Fits = User.getNumOperands() > 3 && User.getOperandNo(&Use) == 1 &&
             User.getOperand(3).isImm() && User.getOperand(3).getImm() >= 16 &&
             llvm::none_of(User.implicit_operands(), [](const MachineOperand &Op) {
               return Op.isReg() && Op.isDef() && !Op.isDead();
             });
    if (!Fits)
      return false;
  }
  return true;
}

// Finds the nearest earlier store in the block to the load's slot at a known offset, and compares
// byte ranges. The caller must already have checked that the load's base is a frame index.
bool X86MIPeepholeOptImpl::needsStoreForwarding(const MachineInstr &Load,
                                                unsigned AddrStart) const {
  const MachineOperand &Base = Load.getOperand(AddrStart + AddrBase);
  const MachineOperand &Index = Load.getOperand(AddrStart + AddrIndex);
  const MachineOperand &Disp = Load.getOperand(AddrStart + AddrDisp);
  // With a symbolic displacement or an index register the load's offset within the slot is not a
  // known constant.
  if (!Disp.isImm() || (Index.isReg() && Index.getReg()))
    return false;
  const int64_t LoadOffset = Disp.getImm();
  const int64_t LoadBytes = TRI->getRegSizeInBits(Load.getOperand(0).getReg(), *MRI) / 8;

  const MachineBasicBlock &MBB = *Load.getParent();
  // The increment comes before the end test, so the scan starts at the instruction above the load
  // and stops at the top of the block; stores in predecessor blocks are not considered.
  for (auto It = MachineBasicBlock::const_reverse_iterator(Load); ++It != MBB.rend();) {
    const MachineInstr &Prior = *It;
    std::optional<unsigned> Start = addressStart(Prior);
    if (!Start || !Prior.getOperand(*Start + AddrBase).isFI())
      continue;
    // Tested before the slots are compared, so a read of a different stack slot ends the scan too,
    // as does an instruction that both reads and writes a slot.
    if (Prior.mayLoad())
      return false;
    if (!Prior.mayStore() || Prior.hasUnmodeledSideEffects())
      continue;
    if (Prior.getOperand(*Start + AddrBase).getIndex() != Base.getIndex())
      continue;
    const MachineOperand &PriorIndex = Prior.getOperand(*Start + AddrIndex);
    // A store with an index register is passed over and the scan goes on to older ones, because
    // its offset is unknown.
    if (!PriorIndex.isReg() || PriorIndex.getReg())
      continue;
    const MachineOperand &PriorDisp = Prior.getOperand(*Start + AddrDisp);
    if (!PriorDisp.isImm())
      continue;

    // The stored width comes from the register operand after the address, or from its subregister:
    // storing a 16-bit subregister of a 64-bit register counts as 2 bytes. Otherwise, as for an
    // immediate, the first memory operand gives the size.
    int64_t StoreBytes = 0;
    const unsigned Stored = *Start + AddrNumOperands;
    if (Stored < Prior.getNumOperands() && Prior.getOperand(Stored).isReg() &&
        Prior.getOperand(Stored).getReg()) {
      const MachineOperand &Value = Prior.getOperand(Stored);
      StoreBytes = (Value.getSubReg() ? TRI->getSubRegIdxSize(Value.getSubReg())
                                      : TRI->getRegSizeInBits(Value.getReg(), *MRI)) /
                   8;
    } else if (LocationSize Size = Prior.memoperands_empty() ? LocationSize::beforeOrAfterPointer()
                                                             : Prior.memoperands().front()->getSize();
               Size.hasValue() && !Size.isScalable()) {
      StoreBytes = static_cast<int64_t>(Size.getValue().getFixedValue());
    } else {
      // Without a fixed size the ranges cannot be compared, and the scan gives up instead of
      // trying an older store.
      return false;
    }
    // A 2-byte store at offset 0 followed by an 8-byte load at 0 qualifies: 0 + 2 <= 2 and 0 + 8 >
    // 2. A 4-byte store and a 4-byte load at 0 do not, as 4 > 4 is false. The first store that
    // gets this far settles the answer.
    const int64_t StoreOffset = PriorDisp.getImm();
    // The store covers the load's first two bytes, and the load runs past
    // the store's end.
    return LoadOffset >= StoreOffset && LoadOffset + 2 <= StoreOffset + StoreBytes &&
           LoadOffset + LoadBytes > StoreOffset + StoreBytes;
  }
  return false;
}

bool X86MIPeepholeOptImpl::run(MachineFunction &MF) {
  Bridge = &X86NameBridge::get(MF.getTarget());
  std::optional<PeepholeOpcodes> Found = PeepholeOpcodes::find(*Bridge);
  if (!Found)
    return false;
  Ops = *Found;
  const TargetSubtargetInfo &STI = MF.getSubtarget();
  if (X86NameBridge::hasFeature(STI, "no-store-forward-mov"))
    return false;
  TII = STI.getInstrInfo();
  TRI = STI.getRegisterInfo();
  MRI = &MF.getRegInfo();

  bool Changed = false;
  for (MachineBasicBlock &MBB : MF)
    for (MachineInstr &MI : MBB) {
      const bool Is64 = MI.getOpcode() == Ops.MOV64rm;
      if (!Is64 && MI.getOpcode() != Ops.MOV32rm)
        continue;
      const Register Dest = MI.getOperand(0).getReg();
      // The use walk relies on the use lists of virtual registers, so loads into physical
      // registers are left alone.
      if (!Dest.isVirtual())
        continue;
      std::optional<unsigned> Start = addressStart(MI);
      if (!Start || !MI.getOperand(*Start + AddrBase).isFI())
        continue;
      if (!(Is64 ? fitsIn16Bits64(Dest) : fitsIn16Bits32(Dest)))
        continue;
      if (!needsStoreForwarding(MI, *Start))
        continue;
      // Changing the descriptor is enough because both forms take a destination and then the same
      // five address operands. x86 is little-endian, so the low 16 bits lie at the unchanged
      // address, and the destination keeps its register class.
      MI.setDesc(TII->get(Is64 ? Ops.MOVZX64rm16 : Ops.MOVZX32rm16));
      Changed = true;
    }
  return Changed;
}

class X86MIPeepholeOptLegacy : public MachineFunctionPass {
public:
  static char ID;
  X86MIPeepholeOptLegacy() : MachineFunctionPass(ID) {
    // Registers the pass through the function that INITIALIZE_PASS defines below.
    initializeX86MIPeepholeOptLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "X86 MI Peephole Optimization pass"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override {
    // Blocks and branches are untouched, since only load opcodes change.
    AU.setPreservesCFG();
    MachineFunctionPass::getAnalysisUsage(AU);
  }

  bool runOnMachineFunction(MachineFunction &MF) override {
    // Honours optnone and pass bisection for the legacy pipeline.
    if (skipFunction(MF.getFunction()))
      return false;
    return X86MIPeepholeOptImpl().run(MF);
  }
};

} // namespace

// LLVM identifies the pass by the address of this variable, so its value does not matter.
char X86MIPeepholeOptLegacy::ID = 0;

INITIALIZE_PASS(X86MIPeepholeOptLegacy, DEBUG_TYPE, "X86 MI Peephole Optimization", false, false)

FunctionPass *llvm::createX86MIPeepholeOptLegacyPass() { return new X86MIPeepholeOptLegacy(); }

PreservedAnalyses X86MIPeepholeOptPass::run(MachineFunction &MF, MachineFunctionAnalysisManager &) {
  if (!X86MIPeepholeOptImpl().run(MF))
    return PreservedAnalyses::all();
  // After a change, analyses of the control flow graph are kept on top of the standard set for
  // machine passes.
  PreservedAnalyses PA = getMachineFunctionPassPreservedAnalyses();
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
