//===- X86PRAExpandPseudo.cpp - Mask constants through a general register -===//

#include "X86PRAExpandPseudo.h"

#include "X86NameBridge.h"

#include "llvm/CodeGen/MachineFunction.h"
#include "llvm/CodeGen/MachineFunctionPass.h"
#include "llvm/CodeGen/MachineInstr.h"
#include "llvm/CodeGen/MachineInstrBuilder.h"
#include "llvm/CodeGen/MachineRegisterInfo.h"
#include "llvm/CodeGen/TargetInstrInfo.h"
#include "llvm/CodeGen/TargetRegisterInfo.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetMachine.h"

#include <optional>

using namespace llvm;

#define DEBUG_TYPE "x86-pra-pseudo"

namespace {

/// One all-ones mask pseudo and what replaces it: `Move` puts `Ones` in a
/// register of `Temporary`, `Kmov` copies it into one of `Mask`.
struct AllOnesExpansion {
  unsigned Pseudo;
  unsigned Move;
  int64_t Ones;
  const TargetRegisterClass *Temporary;
  unsigned Kmov;
  const TargetRegisterClass *Mask;
};

class X86PRAExpandPseudoImpl {
public:
  bool run(MachineFunction &MF);

private:
  /// The expansions this LLVM can express; none when a name is missing.
  bool findExpansions(const X86NameBridge &Bridge);
  void expand(MachineInstr &MI, const AllOnesExpansion &E);

  const TargetInstrInfo *TII = nullptr;
  const TargetRegisterInfo *TRI = nullptr;
  MachineRegisterInfo *MRI = nullptr;
  SmallVector<AllOnesExpansion, 4> Expansions;
};

bool X86PRAExpandPseudoImpl::findExpansions(const X86NameBridge &Bridge) {
  // The 8-bit form leaves bits 8 to 15 clear, as KXNORB does, and needs no
  // byte KMOV: a 16-bit one of 0xFF writes the same bits.
  struct Row {
    StringRef Pseudo, Move;
    int64_t Ones;
    StringRef Temporary, Kmov, Mask;
  };
  const Row Rows[] = {
      {"KSET1B", "MOV32ri", 0xFF, "GR32", "KMOVWkr", "VK16"},
      {"KSET1W", "MOV32ri", 0xFFFF, "GR32", "KMOVWkr", "VK16"},
      {"KSET1D", "MOV32ri", -1, "GR32", "KMOVDkr", "VK32"},
      {"KSET1Q", "MOV64ri32", -1, "GR64", "KMOVQkr", "VK64"},
  };
  Expansions.clear();
  for (const Row &R : Rows) {
    std::optional<unsigned> Pseudo = Bridge.opcode(R.Pseudo), Move = Bridge.opcode(R.Move),
                            Kmov = Bridge.opcode(R.Kmov);
    std::optional<unsigned> Temporary = Bridge.registerClass(R.Temporary),
                            Mask = Bridge.registerClass(R.Mask);
    if (!Pseudo || !Move || !Kmov || !Temporary || !Mask)
      return false;
    Expansions.push_back({*Pseudo, *Move, R.Ones, TRI->getRegClass(*Temporary), *Kmov,
                          TRI->getRegClass(*Mask)});
  }
  return true;
}

void X86PRAExpandPseudoImpl::expand(MachineInstr &MI, const AllOnesExpansion &E) {
  MachineBasicBlock &MBB = *MI.getParent();
  const DebugLoc &DL = MI.getDebugLoc();
  const Register Temporary = MRI->createVirtualRegister(E.Temporary);
  const Register Mask = MRI->createVirtualRegister(E.Mask);
  BuildMI(MBB, MI, DL, TII->get(E.Move), Temporary).addImm(E.Ones);
  BuildMI(MBB, MI, DL, TII->get(E.Kmov), Mask).addReg(Temporary, RegState::Kill);
  // The pseudo's register may be of a narrower class (the write masks, k1
  // to k7): a copy lets the coalescer constrain the KMOV's result.
  BuildMI(MBB, MI, DL, TII->get(TargetOpcode::COPY), MI.getOperand(0).getReg())
      .addReg(Mask, RegState::Kill);
  MI.eraseFromParent();
}

bool X86PRAExpandPseudoImpl::run(MachineFunction &MF) {
  const TargetSubtargetInfo &STI = MF.getSubtarget();
  // The extended general registers need the EVEX forms of KMOV.
  if (X86NameBridge::hasFeature(STI, "egpr"))
    return false;
  TII = STI.getInstrInfo();
  TRI = STI.getRegisterInfo();
  MRI = &MF.getRegInfo();
  if (!MRI->isSSA() || !findExpansions(X86NameBridge::get(MF.getTarget())))
    return false;
  bool Changed = false;
  for (MachineBasicBlock &MBB : MF)
    for (MachineInstr &MI : make_early_inc_range(MBB)) {
      const AllOnesExpansion *E = nullptr;
      for (const AllOnesExpansion &Candidate : Expansions)
        if (MI.getOpcode() == Candidate.Pseudo)
          E = &Candidate;
      if (!E || !MI.getOperand(0).getReg().isVirtual())
        continue;
      expand(MI, *E);
      Changed = true;
    }
  return Changed;
}

class X86PRAExpandPseudoLegacy : public MachineFunctionPass {
public:
  static char ID;
  X86PRAExpandPseudoLegacy() : MachineFunctionPass(ID) {
    initializeX86PRAExpandPseudoLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override {
    return "X86 Pre-RA pseudo instruction expansion pass";
  }

  bool runOnMachineFunction(MachineFunction &MF) override {
    return X86PRAExpandPseudoImpl().run(MF);
  }
};

} // namespace

char X86PRAExpandPseudoLegacy::ID = 0;

INITIALIZE_PASS(X86PRAExpandPseudoLegacy, DEBUG_TYPE,
                "X86 Pre-RA pseudo instruction expansion pass", false, false)

FunctionPass *llvm::createX86PRAExpandPseudoLegacy() { return new X86PRAExpandPseudoLegacy(); }

PreservedAnalyses X86PRAExpandPseudoPass::run(MachineFunction &MF,
                                              MachineFunctionAnalysisManager &) {
  if (!X86PRAExpandPseudoImpl().run(MF))
    return PreservedAnalyses::all();
  return getMachineFunctionPassPreservedAnalyses();
}
