//===- X86FMABasicBlock.cpp - An X86 machine block as FMA expressions ----===//

#include "X86FMABasicBlock.h"

#include "llvm/CodeGen/MachineBasicBlock.h"
#include "llvm/CodeGen/MachineInstr.h"
#include "llvm/CodeGen/MachineRegisterInfo.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Turns a machine block into expressions of two factors and an addend. The walk in parseBasicBlock
// goes in program order, so a register set to zero is recorded before its later uses are parsed.
// parseInstr then puts each eligible instruction into the common form and asks the create
// functions for its terms. Those functions return the existing node for a key already seen, so
// expressions that share a value share its term. The block's maps own the terms, and the
// expressions only point to them.
static bool hasAllFastMathFlags(const MachineInstr &MI) {
  return MI.getFlag(MachineInstr::FmNoNans) && MI.getFlag(MachineInstr::FmNoInfs) &&
         MI.getFlag(MachineInstr::FmNsz) && MI.getFlag(MachineInstr::FmArcp) &&
         MI.getFlag(MachineInstr::FmContract) && MI.getFlag(MachineInstr::FmAfn) &&
         MI.getFlag(MachineInstr::FmReassoc);
}

unsigned X86FMABasicBlock::parseBasicBlock(MachineRegisterInfo *MRI) {
  for (MachineInstr &MI : *MBB) {
    // Returning 0 looks to the caller like a block without expressions, but whatever was parsed so
    // far stays in place.
    if (Exprs.size() > MaxNumExprs)
      return 0;
    MVT VT;
    FMAOpcodesInfo::FMAOpcodeKind Kind;
    bool IsMem = false;
    if (!Opcodes.recognizeInstr(MI, VT, Kind, IsMem))
      continue;
    // A zeroing instruction gets no expression. Its register is mapped to the zero constant, which
    // later uses then receive instead of a register term.
    if (Kind == FMAOpcodesInfo::ZERO) {
      const MachineOperand &Def = MI.getOperand(0);
      if (Def.isReg() && Def.getReg().isVirtual())
        ZeroRegs[Def.getReg()] = createZeroTerm(VT);
      continue;
    }
    // This comparison relies on the order of the enumerators: kinds from VPADDD on get no
    // expression.
    if (Kind >= FMAOpcodesInfo::VPADDD || !hasAllFastMathFlags(MI))
      continue;
    parseInstr(MI, VT, Kind, IsMem);
  }
  setDefHasUnknownUsersForRegisterTerms(MRI);
  return Exprs.size();
}

bool X86FMABasicBlock::parseInstr(MachineInstr &MI, MVT VT, FMAOpcodesInfo::FMAOpcodeKind Kind,
                                  bool IsMem) {
  // Register sources and the result: op0 the result, then the sources; a
  // memory form reads its memory operand in place of the last source.
  const unsigned NumSources = Kind <= FMAOpcodesInfo::MUL ? 2 : 3;
  // For a folded three-source FMA this is 2, so operands 0 to 2 must be registers and the address
  // operands behind them are not tested.
  const unsigned NumRegSources = IsMem ? NumSources - 1 : NumSources;
  if (MI.getNumOperands() < 1 + NumRegSources)
    return false;
  for (unsigned I = 0; I <= NumRegSources; ++I) {
    const MachineOperand &MO = MI.getOperand(I);
    // Terms are keyed by register number alone, so a subregister operand would be confused with
    // the whole register.
    if (!MO.isReg() || !MO.getReg().isVirtual() || MO.getSubReg())
      return false;
  }
  if (!MI.getOperand(0).isDef())
    return false;
  auto Source = [&](unsigned OpNo) -> FMANode * {
    if (IsMem && OpNo == NumSources)
      return createMemoryTerm(VT, &MI);
    return createRegisterOrSpecialTerm(VT, MI.getOperand(OpNo));
  };
  std::array<FMANode *, 3> Operands;
  // Operands holds factor, factor, addend.
  switch (Kind) {
  case FMAOpcodesInfo::ADD:
  case FMAOpcodesInfo::SUB:
    // a + b is written a * 1 + b. A subtraction has the same operands and differs only in the
    // signs passed to createFMA.
    Operands = {Source(1), createOneTerm(VT), Source(2)};
    break;
  case FMAOpcodesInfo::MUL:
    Operands = {Source(1), Source(2), createZeroTerm(VT)};
    break;
  default:
    // The first two digits of the form name the factors and the last the addend: 213 is op2 * op1
    // + op3, and the default is 231, op2 * op3 + op1.
    switch (FMAOpcodesInfo::getForm(Kind)) {
    case 213:
      Operands = {Source(2), Source(1), Source(3)};
      break;
    case 132:
      Operands = {Source(1), Source(3), Source(2)};
      break;
    default:
      Operands = {Source(2), Source(3), Source(1)};
      break;
    }
    break;
  }
  FMARegisterTerm *Result = createRegisterTerm(VT, MI.getOperand(0));
  createFMA(VT, &MI, Result, Operands, FMAOpcodesInfo::negatesProduct(Kind),
            FMAOpcodesInfo::negatesAddend(Kind));
  return true;
}

FMARegisterTerm *X86FMABasicBlock::createRegisterTerm(MVT VT, const MachineOperand &MO) {
  // The lookup has already added the empty slot when the number is computed, hence the minus one.
  // Registers and memory terms share one numbering: with two registers and one load present, the
  // next register gets 3 - 1 + 1 = 3.
  std::unique_ptr<FMARegisterTerm> &Slot = RegisterTerms[MO.getReg()];
  if (!Slot)
    Slot = std::make_unique<FMARegisterTerm>(this, VT, MO.getReg(),
                                             RegisterTerms.size() - 1 + MemoryTerms.size());
  // One killing use is enough, and later uses do not clear the mark.
  if (MO.isUse() && MO.isKill())
    Slot->IsEverKilled = true;
  return Slot.get();
}

FMATerm *X86FMABasicBlock::createRegisterOrSpecialTerm(MVT VT, const MachineOperand &MO) {
  auto It = ZeroRegs.find(MO.getReg());
  if (It != ZeroRegs.end())
    return It->second;
  return createRegisterTerm(VT, MO);
}

FMAMemoryTerm *X86FMABasicBlock::createMemoryTerm(MVT VT, MachineInstr *MI) {
  // The key is the instruction, so two loads from the same address remain separate terms.
  std::unique_ptr<FMAMemoryTerm> &Slot = MemoryTerms[MI];
  if (!Slot)
    Slot = std::make_unique<FMAMemoryTerm>(this, VT, MI,
                                           RegisterTerms.size() + MemoryTerms.size() - 1);
  return Slot.get();
}

FMAImmediateTerm *X86FMABasicBlock::createZeroTerm(MVT VT) {
  // Zero has the same bits for every element type, so vectors of equal width share one term, which
  // keeps the type first asked for. The bits of one depend on the type, so OneTerms is keyed by
  // the type itself.
  std::unique_ptr<FMAImmediateTerm> &Slot = ZeroTerms[VT.getFixedSizeInBits()];
  if (!Slot)
    Slot = std::make_unique<X86FMAImmediateTerm>(this, VT, 0);
  return Slot.get();
}

FMAImmediateTerm *X86FMABasicBlock::createOneTerm(MVT VT) {
  std::unique_ptr<FMAImmediateTerm> &Slot = OneTerms[VT];
  if (!Slot)
    Slot = std::make_unique<X86FMAImmediateTerm>(this, VT, 1);
  return Slot.get();
}

void X86FMABasicBlock::updateIsKilledAttributeForTerms(MachineRegisterInfo *MRI) {
  for (auto &Entry : RegisterTerms)
    Entry.second->updateIsKilledAttribute(MRI);
  for (auto &Entry : MemoryTerms)
    Entry.second->updateIsKilledAttribute(MRI);
  for (auto &Entry : ZeroTerms)
    Entry.second->updateIsKilledAttribute(MRI);
  for (auto &Entry : OneTerms)
    Entry.second->updateIsKilledAttribute(MRI);
}

void X86FMABasicBlock::print(raw_ostream &OS) const {
  OS << "\nFMA MEMORY TERMs:\n";
  for (const auto &Entry : MemoryTerms) {
    OS << "  ";
    Entry.second->print(OS, true);
  }
  OS << "\nFMA REGISTER TERMs:\n  ";
  for (const auto &Entry : RegisterTerms) {
    Entry.second->print(OS, true);
    OS << "\n  ";
  }
  FMABasicBlock::print(OS);
}
