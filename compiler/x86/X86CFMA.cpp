//===- X86CFMA.cpp - Splitting chains of complex half FMAs ----------------===//

#include "X86CFMA.h"

#include "X86NameBridge.h"
#include "codegen/ZemyxCodeGenOptions.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/CodeGen/MachineFunction.h"
#include "llvm/CodeGen/MachineFunctionPass.h"
#include "llvm/CodeGen/MachineInstrBuilder.h"
#include "llvm/CodeGen/MachineRegisterInfo.h"
#include "llvm/CodeGen/TargetInstrInfo.h"
#include "llvm/CodeGen/TargetRegisterInfo.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Target/TargetMachine.h"

using namespace llvm;

// Breaks a serial chain of complex half FMAs, each adding to the previous result, into two
// interleaved chains whose ends are added together. runCFMA checks the options, the SSA form and
// the opcodes the LLVM in use offers, then X86CFMAImpl handles one block at a time. findChains
// gathers the links of a block before splitChain rewires their accumulator operands, inserting a
// zero and a final add. Both the legacy pass and the new one go through runCFMA.
#define DEBUG_TYPE "x86-cfma"

static cl::opt<unsigned> CFMAMin("x86-cfma-min", cl::init(2), cl::Hidden,
                                 cl::desc("Min CFMA instructions for optimizing."));

namespace {

/// The opcodes of the pass, by name; 0 for a name this LLVM lacks.
struct CFMAOps {
  explicit CFMAOps(const X86NameBridge &Bridge) {
    // Zero can mark a missing name because opcode 0 is PHI, which none of these names stands for.
    // It must stay out of the `Chain` set below, or PHIs would be taken for links.
    auto Op = [&](StringRef Name) { return Bridge.opcode(Name).value_or(0); };
    const char *const ChainNames[] = {
        "VFMADDCPHZ128r", "VFCMADDCPHZ128r", "VFMADDCPHZ128m", "VFCMADDCPHZ128m",
        "VFMADDCPHZ256r", "VFCMADDCPHZ256r", "VFMADDCPHZ256m", "VFCMADDCPHZ256m",
        "VFMADDCPHZr",    "VFCMADDCPHZr",    "VFMADDCPHZm",    "VFCMADDCPHZm"};
    for (const char *Name : ChainNames)
      if (unsigned Opcode = Op(Name))
        Chain.insert(Opcode);
    FMADDCPHZr = Op("VFMADDCPHZr");
    FMADDCPHZm = Op("VFMADDCPHZm");
    const char *const ZeroNames[] = {"AVX512_128_SET0", "AVX512_256_SET0", "AVX512_512_SET0"};
    const char *const AddNames[] = {"VADDPHZ128rr", "VADDPHZ256rr", "VADDPHZrr"};
    for (unsigned Width = 0; Width < 3; ++Width) {
      Zero[Width] = Op(ZeroNames[Width]);
      Add[Width] = Op(AddNames[Width]);
    }
  }

  SmallDenseSet<unsigned, 16> Chain;
  unsigned FMADDCPHZr = 0, FMADDCPHZm = 0;
  /// By width: 128, 256, 512 bits.
  unsigned Zero[3] = {}, Add[3] = {};
};

// Splitting changes the order of the additions and starts one sum from zero, so rounding, signed
// zeros and special values may come out differently; the flags must permit that.
bool hasAllFastMathFlags(const MachineInstr &MI) {
  return MI.getFlag(MachineInstr::FmNoNans) && MI.getFlag(MachineInstr::FmNoInfs) &&
         MI.getFlag(MachineInstr::FmNsz) && MI.getFlag(MachineInstr::FmArcp) &&
         MI.getFlag(MachineInstr::FmContract) && MI.getFlag(MachineInstr::FmAfn) &&
         MI.getFlag(MachineInstr::FmReassoc);
}

using Chain = SmallVector<MachineInstr *, 8>;

class X86CFMAImpl {
public:
  X86CFMAImpl(MachineFunction &MF, const CFMAOps &Ops)
      : MF(MF), MRI(MF.getRegInfo()), TII(*MF.getSubtarget().getInstrInfo()), Ops(Ops) {}

  bool run();

private:
  void findChains(MachineBasicBlock &MBB, SmallVectorImpl<Chain> &Chains);
  /// The width index of `Reg`'s class: 0, 1 or 2; -1 for another class.
  int widthOf(Register Reg) const;
  bool splitChain(const Chain &Links);

  MachineFunction &MF;
  MachineRegisterInfo &MRI;
  const TargetInstrInfo &TII;
  const CFMAOps &Ops;
};

int X86CFMAImpl::widthOf(Register Reg) const {
  // Null for a register that has no class assigned, such as one with just a register bank.
  const TargetRegisterClass *RC = MRI.getRegClassOrNull(Reg);
  if (!RC)
    return -1;
  const StringRef Name = MF.getSubtarget().getRegisterInfo()->getRegClassName(RC);
  if (Name == "VR128X" || Name == "VR128")
    return 0;
  if (Name == "VR256X" || Name == "VR256")
    return 1;
  if (Name == "VR512" || Name == "VR512_0_15")
    return 2;
  return -1;
}

void X86CFMAImpl::findChains(MachineBasicBlock &MBB, SmallVectorImpl<Chain> &Chains) {
  // Links already in a chain. Without it, the second link of a chain of five would start another
  // chain of four over the same instructions.
  SmallPtrSet<MachineInstr *, 8> Placed;
  for (MachineInstr &Head : MBB) {
    if (!Ops.Chain.contains(Head.getOpcode()) || Placed.contains(&Head))
      continue;
    Chain Links{&Head};
    Placed.insert(&Head);
    while (true) {
      const MachineOperand &Def = Links.back()->getOperand(0);
      // With a second reader the intermediate sum would have to keep its value, but after the
      // split each link holds just part of the total.
      if (!Def.isReg() || !Def.getReg().isVirtual() || !MRI.hasOneNonDBGUse(Def.getReg()))
        break;
      MachineOperand &Use = *MRI.use_nodbg_begin(Def.getReg());
      MachineInstr &User = *Use.getParent();
      // Flags are asked of the links after the head. The head keeps its accumulator and its value,
      // so its own flags do not matter.
      if (!hasAllFastMathFlags(User) || User.getParent() != &MBB)
        break;
      // Links share the head's opcode, with one exception: a 512-bit head that loads from memory
      // may be followed by register forms.
      const bool SameOpcode = User.getOpcode() == Head.getOpcode() ||
                              (Ops.FMADDCPHZm && Head.getOpcode() == Ops.FMADDCPHZm &&
                               User.getOpcode() == Ops.FMADDCPHZr);
      // Operand 1 is the accumulator. A result used as a factor is no sum that could be split.
      if (!SameOpcode || User.getOperandNo(&Use) != 1)
        break;
      Links.push_back(&User);
      Placed.insert(&User);
    }
    if (Links.size() >= CFMAMin)
      Chains.push_back(std::move(Links));
  }
}

bool X86CFMAImpl::splitChain(const Chain &Links) {
  const int Width = widthOf(Links.front()->getOperand(0).getReg());
  if (Width < 0 || !Ops.Zero[Width] || !Ops.Add[Width])
    return false;
  // The latest link of each partial sum: even links in slot 0, odd links in slot 1.
  MachineInstr *Slots[2] = {nullptr, nullptr};
  for (unsigned I = 0; I < Links.size(); ++I) {
    MachineInstr &Link = *Links[I];
    MachineOperand &Accumulator = Link.getOperand(1);
    // Link 1 opens the second sum. Its slot is still empty, so the step below does not overwrite
    // the zero set here.
    if (I == 1) {
      const Register Zero = MRI.createVirtualRegister(MRI.getRegClass(Link.getOperand(0).getReg()));
      BuildMI(*Link.getParent(), Link, Link.getDebugLoc(), TII.get(Ops.Zero[Width]), Zero);
      Accumulator.setReg(Zero);
      Accumulator.setIsKill(false);
    }
    // From link 2 on, each link adds to the one two places before it. Kill flags are cleared
    // because they described the old operand; a missing kill flag is allowed, a wrong one is not.
    if (MachineInstr *Previous = Slots[I % 2]) {
      Accumulator.setReg(Previous->getOperand(0).getReg());
      Accumulator.setIsKill(false);
    }
    Slots[I % 2] = &Link;
  }
  // With 5 links, L0, L2, L4 and L1, L3 form the sums, Last is 0, X is L4 and Y is L3. With 4
  // links, Last is 1, X is L3 and Y is L2. X is the chain's end either way, so an add placed after
  // it sees both sums.
  const unsigned Last = (Links.size() - 1) % 2;
  MachineInstr &X = *Slots[Last];
  MachineInstr &Y = *Slots[1 - Last];
  const Register Final = X.getOperand(0).getReg();
  const Register Sum = MRI.cloneVirtualRegister(Y.getOperand(0).getReg());
  MachineInstr *Add =
      BuildMI(*X.getParent(), std::next(X.getIterator()), X.getDebugLoc(), TII.get(Ops.Add[Width]),
              Sum)
          .addReg(Y.getOperand(0).getReg(), RegState::Kill)
          .addReg(Final, RegState::Kill);
  // Fast-math and similar flags carry over, but the bundle bits describe X's own place among its
  // neighbours.
  Add->setFlags(X.getFlags() & ~(MachineInstr::BundledPred | MachineInstr::BundledSucc));
  SmallVector<MachineOperand *, 4> Uses;
  // Operands are collected first because setReg moves them off the use list being walked. The add
  // is left out, or it would read its own result.
  for (MachineOperand &MO : MRI.use_operands(Final))
    if (MO.getParent() != Add)
      Uses.push_back(&MO);
  // The sum is read where the chain's end was, so their kill flags hold.
  for (MachineOperand *MO : Uses)
    MO->setReg(Sum);
  return true;
}

bool X86CFMAImpl::run() {
  bool Changed = false;
  for (MachineBasicBlock &MBB : MF) {
    SmallVector<Chain, 4> Chains;
    findChains(MBB, Chains);
    // Counts chains that reached the minimum length. With three or more the block stays as it is;
    // each split keeps a second partial sum live and adds two instructions.
    if (Chains.size() > 2)
      continue;
    // splitChain erases nothing, so the link pointers of the other chain stay valid.
    for (auto It = Chains.rbegin(); It != Chains.rend(); ++It)
      Changed |= splitChain(*It);
  }
  return Changed;
}

bool runCFMA(MachineFunction &MF) {
  // A minimum below 2 would admit chains of one link, for which splitChain has no second slot to
  // add.
  if (!ZemyxCodeGenOptions::forMachine(&MF.getTarget()).GlobalFMA || CFMAMin < 2)
    return false;
  // Following a register to its one reader and rewiring operands relies on a single definition per
  // virtual register.
  if (!MF.getRegInfo().isSSA())
    return false;
  const CFMAOps Ops(X86NameBridge::get(MF.getTarget()));
  if (Ops.Chain.empty())
    return false;
  return X86CFMAImpl(MF, Ops).run();
}

class X86CFMALegacy : public MachineFunctionPass {
public:
  static char ID;
  X86CFMALegacy() : MachineFunctionPass(ID) {
    initializeX86CFMALegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "Complex FMA Optimization"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.setPreservesAll();
    MachineFunctionPass::getAnalysisUsage(AU);
  }

  bool runOnMachineFunction(MachineFunction &MF) override {
    if (skipFunction(MF.getFunction()))
      return false;
    return runCFMA(MF);
  }
};

} // namespace

char X86CFMALegacy::ID = 0;

INITIALIZE_PASS(X86CFMALegacy, DEBUG_TYPE, "Complex FMA Opt", false, false)

FunctionPass *llvm::createX86CFMALegacyPass() { return new X86CFMALegacy(); }

PreservedAnalyses X86CFMAPass::run(MachineFunction &MF, MachineFunctionAnalysisManager &) {
  runCFMA(MF);
  return PreservedAnalyses::all();
}
