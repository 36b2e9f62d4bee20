//===- X86NameBridge.cpp - X86 opcodes and classes by name ----------------===//

#include "X86NameBridge.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/Function.h"
#include "llvm/MC/MCInstrInfo.h"
#include "llvm/MC/MCRegisterInfo.h"
#include "llvm/MC/MCSubtargetInfo.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Target/TargetMachine.h"

#include <memory>
#include <mutex>

using namespace llvm;

// Fills two name-to-number tables, one for opcodes and one for register classes, and answers
// lookups from them. The constructor walks the target's descriptions once; the lookups after it
// are const and only read, so get can build one instance per target under a lock and share it.
// Going from a number to a name or to a memory operand uses the instruction descriptions directly.
// The feature and width queries are static and touch none of this state.
X86NameBridge::X86NameBridge(const TargetMachine &TM)
    : m_OwnedMII(TM.getTarget().createMCInstrInfo()), m_MII(*m_OwnedMII) {
  for (unsigned Opcode = 0; Opcode < m_MII.getNumOpcodes(); ++Opcode)
    m_Opcodes[m_MII.getName(Opcode)] = Opcode;
  const MCRegisterInfo &MRI = *TM.getMCRegisterInfo();
  for (unsigned ID = 0; ID < MRI.getNumRegClasses(); ++ID)
    m_RegisterClasses[MRI.getRegClassName(&MRI.getRegClass(ID))] = ID;
}

X86NameBridge::~X86NameBridge() = default;

const X86NameBridge &X86NameBridge::get(const TargetMachine &TM) {
  static std::mutex Lock;
  static DenseMap<const Target *, std::unique_ptr<X86NameBridge>> Bridges;
  std::lock_guard<std::mutex> Guard(Lock);
  // Keyed by the Target, so two machines of one target meet at the same slot. The slot reference
  // is used only under the lock; callers get the heap object, whose address stays put when the map
  // grows.
  std::unique_ptr<X86NameBridge> &Bridge = Bridges[&TM.getTarget()];
  if (!Bridge)
    Bridge = std::make_unique<X86NameBridge>(TM);
  return *Bridge;
}

std::optional<unsigned> X86NameBridge::opcode(StringRef Name) const {
  auto Found = m_Opcodes.find(Name);
  if (Found == m_Opcodes.end())
    return std::nullopt;
  return Found->second;
}

std::optional<unsigned> X86NameBridge::registerClass(StringRef Name) const {
  auto Found = m_RegisterClasses.find(Name);
  if (Found == m_RegisterClasses.end())
    return std::nullopt;
  return Found->second;
}

StringRef X86NameBridge::opcodeName(unsigned Opcode) const {
  return Opcode < m_MII.getNumOpcodes() ? m_MII.getName(Opcode) : StringRef();
}

int X86NameBridge::memoryOperandStart(unsigned Opcode) const {
  if (Opcode >= m_MII.getNumOpcodes())
    return -1;
  const MCInstrDesc &Desc = m_MII.get(Opcode);
  // The first memory-typed operand marks the start: a load with one def has its base at 1. An LEA
  // with one def has 1 + 5 = 6 operands and also gives 1.
  for (unsigned I = 0; I < Desc.getNumOperands(); ++I)
    if (Desc.operands()[I].OperandType == MCOI::OPERAND_MEMORY)
      return static_cast<int>(I);
  // LEA's address operands carry no operand type: they follow its result.
  if (m_MII.getName(Opcode).starts_with("LEA") && Desc.getNumOperands() == Desc.getNumDefs() + 5)
    return static_cast<int>(Desc.getNumDefs());
  return -1;
}

std::vector<std::string> X86NameBridge::missingNames() const {
  std::vector<std::string> Missing;
#define X86_OPCODE(NAME)                                                       \
  if (!opcode(NAME))                                                           \
    Missing.push_back(std::string("opcode ") + NAME);
#define X86_REGISTER_CLASS(NAME)                                               \
  if (!registerClass(NAME))                                                    \
    Missing.push_back(std::string("register class ") + NAME);
#include "X86BridgeNames.def"
  return Missing;
}

bool X86NameBridge::hasFeature(const MCSubtargetInfo &STI, StringRef Feature) {
  // checkFeatures ends the process on a name the target does not know.
  for (const SubtargetFeatureKV &Known : STI.getAllProcessorFeatures())
    if (Feature == Known.Key)
      return STI.checkFeatures(("+" + Feature).str());
  return false;
}

// getAsInteger returns true on failure, so text that is not wholly a decimal number gives 0, while
// "256" gives 256.
static unsigned widthAttribute(const Function &F, StringRef Kind) {
  unsigned Width = 0;
  Attribute Attr = F.getFnAttribute(Kind);
  if (!Attr.isStringAttribute() || Attr.getValueAsString().getAsInteger(10, Width))
    return 0;
  return Width;
}

unsigned X86NameBridge::preferVectorWidth(const Function &F) {
  return widthAttribute(F, "prefer-vector-width");
}

unsigned X86NameBridge::minLegalVectorWidth(const Function &F) {
  return widthAttribute(F, "min-legal-vector-width");
}
