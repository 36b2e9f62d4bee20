//===- X86GenerateLEAs.cpp - LEAs for addresses differing in displacement -===//

#include "X86GenerateLEAs.h"

#include "X86NameBridge.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/Hashing.h"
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
#include "llvm/Support/MathExtras.h"
#include "llvm/Target/TargetMachine.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace llvm;

// Groups the memory instructions of a block whose addresses agree in everything but the
// displacement's value, and moves the address computation of worthwhile groups into LEAs. runImpl
// first sets up the target state that the other methods read, then sorts instructions into groups
// with addressStart and MemOpKey. shouldRewrite estimates the saving of a whole group, and rewrite
// changes one member at a time. Keys point into the instructions themselves, so a block is grouped
// completely before any of it is rewritten.
#define DEBUG_TYPE "x86-generate-lea-opt"

static cl::opt<bool> DisableGenLEA("disable-x86-gen-lea-opt", cl::init(false), cl::Hidden,
                                   cl::desc("X86: Disable generate LEA optimizations."));
static cl::opt<unsigned>
    SizeThreshold("gen-lea-size-threshold", cl::init(50), cl::Hidden,
                  cl::desc("Generate LEA when we can save more than this number's bytes."));
static cl::opt<unsigned>
    DSBThreshold("gen-lea-dsb-threshold", cl::init(4), cl::Hidden,
                 cl::desc("Generate LEA when we can save more than this number's DSB entry."));
static cl::opt<unsigned>
    PortThreshold("gen-lea-port-threshold", cl::init(8), cl::Hidden,
                  cl::desc("Generate LEA when we can save more than this number's port."));

namespace {

// Address operands, from the first: base, scale, index, displacement,
// segment.
enum : unsigned { AddrBase = 0, AddrScale = 1, AddrIndex = 2, AddrDisp = 3, AddrSegment = 4 };

/// The address of a memory instruction, referenced in place.
struct MemOpKey {
  // These point into the instruction's operand list, so the key describes the address only until
  // that instruction is rewritten.
  const MachineOperand *Operands[5];

  const MachineOperand &base() const { return *Operands[AddrBase]; }
  const MachineOperand &index() const { return *Operands[AddrIndex]; }
  const MachineOperand &disp() const { return *Operands[AddrDisp]; }
  const MachineOperand &segment() const { return *Operands[AddrSegment]; }

  /// Displacements of one kind and symbol, whatever their values.
  static bool similarDisplacements(const MachineOperand &A, const MachineOperand &B) {
    // Values and offsets are ignored on purpose: displacements 8 and 64 match, as do two offsets
    // from one global, but an immediate never matches a symbol.
    if (A.getType() != B.getType())
      return false;
    switch (A.getType()) {
    case MachineOperand::MO_Immediate:
      return true;
    case MachineOperand::MO_ConstantPoolIndex:
    case MachineOperand::MO_JumpTableIndex:
      return A.getIndex() == B.getIndex();
    case MachineOperand::MO_ExternalSymbol:
      // Names are compared by content because equal names may be stored at different addresses.
      // The hash follows the same rule.
      return StringRef(A.getSymbolName()) == B.getSymbolName();
    case MachineOperand::MO_GlobalAddress:
      return A.getGlobal() == B.getGlobal();
    case MachineOperand::MO_BlockAddress:
      return A.getBlockAddress() == B.getBlockAddress();
    case MachineOperand::MO_MCSymbol:
      return A.getMCSymbol() == B.getMCSymbol();
    case MachineOperand::MO_MachineBasicBlock:
      return A.getMBB() == B.getMBB();
    default:
      return false;
    }
  }

  bool operator==(const MemOpKey &Other) const {
    // A physical register can be redefined between two instructions, so equal operands would not
    // prove equal addresses. Such a key does not even equal itself.
    if (base().isReg() && base().getReg().isPhysical())
      return false;
    for (unsigned I : {AddrBase, AddrScale, AddrIndex, AddrSegment})
      if (!Operands[I]->isIdenticalTo(*Other.Operands[I]))
        return false;
    return similarDisplacements(disp(), Other.disp());
  }

  // Must stay in step with operator==, since equal keys need equal hashes. The displacement's
  // value or offset is therefore left out, and an immediate contributes only its kind.
  size_t hash() const {
    const MachineOperand &D = disp();
    const void *Symbol = nullptr;
    int64_t SymbolIndex = 0;
    switch (D.getType()) {
    case MachineOperand::MO_ConstantPoolIndex:
    case MachineOperand::MO_JumpTableIndex:
      SymbolIndex = D.getIndex();
      break;
    case MachineOperand::MO_ExternalSymbol:
      SymbolIndex = static_cast<int64_t>(hash_value(StringRef(D.getSymbolName())));
      break;
    case MachineOperand::MO_GlobalAddress:
      Symbol = D.getGlobal();
      break;
    case MachineOperand::MO_BlockAddress:
      Symbol = D.getBlockAddress();
      break;
    case MachineOperand::MO_MCSymbol:
      Symbol = D.getMCSymbol();
      break;
    case MachineOperand::MO_MachineBasicBlock:
      Symbol = D.getMBB();
      break;
    default:
      break;
    }
    return hash_combine(hash_value(*Operands[AddrBase]), hash_value(*Operands[AddrScale]),
                        hash_value(*Operands[AddrIndex]), hash_value(*Operands[AddrSegment]),
                        static_cast<unsigned>(D.getType()), Symbol, SymbolIndex);
  }
};

// Key refers to the operands of the first member, and Members keeps block order.
struct Group {
  MemOpKey Key;
  SmallVector<MachineInstr *, 16> Members;
};

class GenerateLEAImpl {
public:
  bool runImpl(MachineFunction &MF);

private:
  /// The first address operand of `MI` when it may join a group.
  std::optional<unsigned> addressStart(const MachineInstr &MI) const;
  bool shouldRewrite(const Group &G) const;
  void rewrite(MachineInstr &MI);

  MachineRegisterInfo *MRI = nullptr;
  const TargetInstrInfo *TII = nullptr;
  const TargetRegisterInfo *TRI = nullptr;
  const X86NameBridge *Bridge = nullptr;
  // Zero means that no LEA opcode was found for the target, and runImpl then stops.
  unsigned LEAOpcode = 0;
  // The general register classes without the stack pointer. An entry stays null when the bridge
  // does not know the class.
  const TargetRegisterClass *NoSPClasses[2] = {nullptr, nullptr};
};

std::optional<unsigned> GenerateLEAImpl::addressStart(const MachineInstr &MI) const {
  if (MI.isBundled() || MI.isInlineAsm() || (!MI.mayLoad() && !MI.mayStore()))
    return std::nullopt;
  // A negative start means the opcode has no memory operand. Otherwise all five address operands
  // must be present.
  const int Start = Bridge->memoryOperandStart(MI.getOpcode());
  if (Start < 0 || static_cast<unsigned>(Start) + 5 > MI.getNumOperands())
    return std::nullopt;
  // The tile loads and stores need a SIB byte.
  const StringRef Name = Bridge->opcodeName(MI.getOpcode());
  for (StringRef Prefix : {"TILELOADD", "TILESTORED", "PTILELOADD", "PTILESTORED", "T2RPNTLVW",
                           "PT2RPNTLVW"})
    if (Name.starts_with(Prefix))
      return std::nullopt;
  const unsigned S = static_cast<unsigned>(Start);
  const MachineOperand &Base = MI.getOperand(S + AddrBase);
  const MachineOperand &Index = MI.getOperand(S + AddrIndex);
  const MachineOperand &Segment = MI.getOperand(S + AddrSegment);
  // A missing base is acceptable, since register 0 stands for none, but a physical one is not. The
  // index follows the same rule.
  if (!Base.isReg() || (Base.getReg() && !Base.getReg().isVirtual()))
    return std::nullopt;
  if (!Index.isReg() || (Index.getReg() && !Index.getReg().isVirtual()))
    return std::nullopt;
  // LEA computes an offset without adding the segment base, so an address with a segment register
  // cannot be replaced by its result.
  if (!Segment.isReg() || Segment.getReg())
    return std::nullopt;
  // The stack pointer cannot be encoded as an index, so the register's class must lie within one
  // that excludes it; plain GR64 is refused. The same test turns away the vector indices of
  // gathers and scatters.
  if (Index.getReg()) {
    const TargetRegisterClass *RC = MRI->getRegClassOrNull(Index.getReg());
    if (!RC || llvm::none_of(NoSPClasses, [RC](const TargetRegisterClass *NoSP) {
          return NoSP && NoSP->hasSubClassEq(RC);
        }))
      return std::nullopt;
  }
  // A jump table operand carries no offset for displacementValue to read.
  if (MI.getOperand(S + AddrDisp).isJTI())
    return std::nullopt;
  return S;
}

// For a symbolic displacement this is the constant added to the symbol, not the final address.
static int64_t displacementValue(const MachineOperand &Disp) {
  return Disp.isImm() ? Disp.getImm() : Disp.getOffset();
}

bool GenerateLEAImpl::shouldRewrite(const Group &G) const {
  const bool HasBase = G.Key.base().getReg().isValid();
  const bool HasIndex = G.Key.index().getReg().isValid();
  // An address made of a displacement alone has no register part to compute.
  if (!HasBase && !HasIndex)
    return false;
  int64_t Min = std::numeric_limits<int64_t>::max(), Max = std::numeric_limits<int64_t>::min();
  for (const MachineInstr *MI : G.Members) {
    const int64_t Value = displacementValue(MI->getOperand(*addressStart(*MI) + AddrDisp));
    Min = std::min(Min, Value);
    Max = std::max(Max, Value);
  }
  // The span, saturated: a wrapped difference must not look small.
  const uint64_t Span = static_cast<uint64_t>(Max) - static_cast<uint64_t>(Min);
  unsigned Bytes = 0;
  for (const MachineInstr *MI : G.Members) {
    const MachineOperand &Disp = MI->getOperand(*addressStart(*MI) + AddrDisp);
    // A displacement outside -128 to 127 takes four bytes instead of one, hence the 3 counted
    // below. A global counts as wide whatever its offset, because its address is filled in as a
    // four-byte field.
    const bool Wide = Disp.isGlobal() || !isInt<8>(displacementValue(Disp));
    if (Wide && Span <= 127)
      Bytes += 3;
    // An index register requires a SIB byte in the encoding.
    if (HasIndex)
      ++Bytes;
    if (G.Key.segment().getReg())
      ++Bytes;
  }
  // Each indexed member counts as one port. With the default limits, eight indexed members qualify
  // by ports alone. Without an index, 17 wide displacements within a span of 127 give 51 bytes and
  // qualify, while 16 give 48 and do not.
  const unsigned Ports = HasIndex ? G.Members.size() : 0;
  // No subtarget of this LLVM has the decoded-stream-buffer features
  // ("gen-lea-dsb-threshold"), so that criterion never holds.
  return Bytes >= SizeThreshold || Ports >= PortThreshold;
}

void GenerateLEAImpl::rewrite(MachineInstr &MI) {
  // Has to be read while the address is still in its original form. The dereference holds because
  // only instructions accepted by addressStart become members.
  const unsigned Start = *addressStart(MI);
  const TargetRegisterClass *RC = TII->getRegClass(MI.getDesc(), Start + AddrBase);
  const Register Address = MRI->createVirtualRegister(RC);
  MachineInstrBuilder LEA =
      BuildMI(*MI.getParent(), MI, MI.getDebugLoc(), TII->get(LEAOpcode), Address);
  // Copies the old address, kill flags included, so this has to happen before the operands are
  // overwritten below.
  for (unsigned I : {AddrBase, AddrScale, AddrIndex, AddrDisp, AddrSegment})
    LEA.add(MI.getOperand(Start + I));
  // The new register is defined by the LEA and used as the instruction's base, so its class must
  // suit both.
  MRI->constrainRegClass(Address, TII->getRegClass(TII->get(LEAOpcode), 0));
  MI.getOperand(Start + AddrBase).setReg(Address);
  // The flag belonged to the old base register, whose use has moved to the LEA.
  MI.getOperand(Start + AddrBase).setIsKill(false);
  // Scale 1, no index, displacement 0 and no segment leave the new register as the complete
  // address.
  MI.getOperand(Start + AddrScale).setImm(1);
  MI.getOperand(Start + AddrIndex).setReg(Register());
  MI.getOperand(Start + AddrIndex).setIsKill(false);
  // The displacement may be a symbol, so the operand's kind has to change and not just its value.
  MI.getOperand(Start + AddrDisp).ChangeToImmediate(0);
  MI.getOperand(Start + AddrSegment).setReg(Register());
}

bool GenerateLEAImpl::runImpl(MachineFunction &MF) {
  if (DisableGenLEA)
    return false;
  Bridge = &X86NameBridge::get(MF.getTarget());
  const Triple &TT = MF.getTarget().getTargetTriple();
  // X32 is a 64-bit architecture with 32-bit pointers. It matches neither branch, so the opcode
  // stays 0 and the function is left unchanged.
  if (TT.isArch64Bit() && !TT.isX32())
    LEAOpcode = Bridge->opcode("LEA64r").value_or(0);
  else if (TT.isArch32Bit())
    LEAOpcode = Bridge->opcode("LEA32r").value_or(0);
  if (!LEAOpcode)
    return false;
  MRI = &MF.getRegInfo();
  TII = MF.getSubtarget().getInstrInfo();
  TRI = MF.getSubtarget().getRegisterInfo();
  const char *const NoSPNames[] = {"GR32_NOSP", "GR64_NOSP"};
  // Must be filled before the first call of addressStart, which refuses every indexed address
  // while both entries are null.
  for (unsigned I = 0; I < 2; ++I)
    if (std::optional<unsigned> ID = Bridge->registerClass(NoSPNames[I]))
      NoSPClasses[I] = TRI->getRegClass(*ID);

  bool Changed = false;
  for (MachineBasicBlock &MBB : MF) {
    // Groups start afresh in each block, so addresses are never matched across blocks.
    std::vector<Group> Groups;
    // Maps a hash to positions in Groups rather than to pointers, because the vector may move its
    // elements as it grows.
    DenseMap<size_t, SmallVector<unsigned, 1>> ByHash;
    for (MachineInstr &MI : MBB) {
      std::optional<unsigned> Start = addressStart(MI);
      if (!Start)
        continue;
      MemOpKey Key;
      for (unsigned I = 0; I < 5; ++I)
        Key.Operands[I] = &MI.getOperand(*Start + I);
      SmallVector<unsigned, 1> &Bucket = ByHash[Key.hash()];
      // Different addresses can share a hash, so the bucket is searched with the full comparison.
      auto Found = llvm::find_if(Bucket, [&](unsigned G) { return Groups[G].Key == Key; });
      if (Found != Bucket.end()) {
        Groups[*Found].Members.push_back(&MI);
        continue;
      }
      // The current size is the position the new group is about to take, so it is recorded before
      // the group is appended.
      Bucket.push_back(Groups.size());
      Groups.push_back(Group{Key, {&MI}});
    }
    // Runs after the walk over the block, so the inserted LEAs are not visited and no group is
    // formed from an already rewritten address.
    for (Group &G : Groups) {
      if (!shouldRewrite(G))
        continue;
      for (MachineInstr *MI : G.Members)
        rewrite(*MI);
      Changed = true;
    }
  }
  return Changed;
}

class GenerateLEALegacy : public MachineFunctionPass {
public:
  static char ID;
  GenerateLEALegacy() : MachineFunctionPass(ID) {
    initializeGenerateLEALegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "X86 generate LEAs"; }

  bool runOnMachineFunction(MachineFunction &MF) override {
    // Honours optnone and pass bisection under the legacy pass manager.
    if (skipFunction(MF.getFunction()))
      return false;
    // A fresh object for each function keeps registers and target pointers from carrying over.
    return GenerateLEAImpl().runImpl(MF);
  }
};

} // namespace

char GenerateLEALegacy::ID = 0;

INITIALIZE_PASS(GenerateLEALegacy, DEBUG_TYPE, "Generate LEA optimizations", false, false)

FunctionPass *llvm::createX86GenerateLEAsLegacy() { return new GenerateLEALegacy(); }

PreservedAnalyses GenerateLEAPass::run(MachineFunction &MF, MachineFunctionAnalysisManager &) {
  if (!GenerateLEAImpl().runImpl(MF))
    return PreservedAnalyses::all();
  // Only machine instructions changed, so analyses of the underlying IR remain valid.
  return getMachineFunctionPassPreservedAnalyses();
}
