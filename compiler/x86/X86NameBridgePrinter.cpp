//===- X86NameBridgePrinter.cpp - The name bridge on a machine function ---===//

#include "X86NameBridgePrinter.h"

#include "X86NameBridge.h"

#include "llvm/CodeGen/MachineFunction.h"
#include "llvm/CodeGen/MachineFunctionPass.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetMachine.h"

using namespace llvm;

namespace {

// Prints a function's subtarget answers and then one line per instruction to the error stream,
// leaving the function as it was. Each opcode goes to its name and back through the shared bridge,
// and the line is marked when the round trip ends at no opcode or a different one.
class X86NameBridgePrinter : public MachineFunctionPass {
public:
  static char ID;
  X86NameBridgePrinter() : MachineFunctionPass(ID) {
    initializeX86NameBridgePrinterPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "X86 name bridge printer"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override {
    // Holds because runOnMachineFunction only reads; a change made there would leave stale
    // analyses behind this promise.
    AU.setPreservesAll();
    MachineFunctionPass::getAnalysisUsage(AU);
  }

  bool runOnMachineFunction(MachineFunction &MF) override {
    const X86NameBridge &Bridge = X86NameBridge::get(MF.getTarget());
    const Function &F = MF.getFunction();
    const TargetSubtargetInfo &STI = MF.getSubtarget();
    raw_ostream &OS = errs();
    OS << "name bridge of " << MF.getName() << ": avx2 " << X86NameBridge::hasFeature(STI, "avx2")
       << ", avx512f " << X86NameBridge::hasFeature(STI, "avx512f") << ", prefer-vector-width "
       << X86NameBridge::preferVectorWidth(F) << ", min-legal-vector-width "
       << X86NameBridge::minLegalVectorWidth(F) << "\n";
    for (const MachineBasicBlock &MBB : MF)
      for (const MachineInstr &MI : MBB) {
        StringRef Name = Bridge.opcodeName(MI.getOpcode());
        std::optional<unsigned> Back = Bridge.opcode(Name);
        OS << "  " << Name << (Back && *Back == MI.getOpcode() ? "" : " (not mapped back)");
        int Memory = Bridge.memoryOperandStart(MI.getOpcode());
        // Zero is a valid start: a plain store has no defs, so its address begins at operand 0 and
        // prints "memory@0". Only -1 means that there is no memory reference to print.
        if (Memory >= 0)
          OS << " memory@" << Memory;
        OS << "\n";
      }
    return false;
  }
};

} // namespace

char X86NameBridgePrinter::ID = 0;

INITIALIZE_PASS(X86NameBridgePrinter, "print-x86-name-bridge", "X86 name bridge printer", false,
                true)

MachineFunctionPass *llvm::createX86NameBridgePrinterPass() { return new X86NameBridgePrinter(); }
