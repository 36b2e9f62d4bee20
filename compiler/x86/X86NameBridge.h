//===- X86NameBridge.h - X86 opcodes and classes by name ----------*- C++ -*-===//
//
// Our machine passes cannot include the X86 target's generated enums: LLVM
// does not install them. The bridge maps the names LLVM gives opcodes and
// register classes (MCInstrInfo::getName, MCRegisterInfo::getRegClassName)
// to their numbers, finds where an instruction's memory reference begins
// from its operand descriptions, and answers subtarget queries from the
// feature bits and the function's vector-width attributes.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86NAMEBRIDGE_H
#define ZEMYX_X86_X86NAMEBRIDGE_H

#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace llvm {

class Function;
class MCInstrInfo;
class MCRegisterInfo;
class MCSubtargetInfo;
class TargetMachine;

class X86NameBridge {
public:
  explicit X86NameBridge(const TargetMachine &TM);
  ~X86NameBridge();

  /// The bridge of `TM`'s target, built on first use. Every machine of a
  /// target numbers opcodes and classes alike, so machines share it.
  static const X86NameBridge &get(const TargetMachine &TM);

  std::optional<unsigned> opcode(StringRef Name) const;
  /// The register class ID of `Name`.
  std::optional<unsigned> registerClass(StringRef Name) const;
  StringRef opcodeName(unsigned Opcode) const;

  /// Index of the first operand of `Opcode`'s memory reference (base,
  /// scale, index, displacement, segment), defs counted, from the operand
  /// descriptions (and, for LEA, whose address has none, after its
  /// result); -1 without one.
  int memoryOperandStart(unsigned Opcode) const;

  /// The names of X86BridgeNames.def this LLVM does not have, each as
  /// "opcode NAME" or "register class NAME".
  std::vector<std::string> missingNames() const;

  /// Subtarget queries.
  static bool hasFeature(const MCSubtargetInfo &STI, StringRef Feature);
  /// "prefer-vector-width" and "min-legal-vector-width" of `F`; 0 when
  /// absent or not a number.
  static unsigned preferVectorWidth(const Function &F);
  static unsigned minLegalVectorWidth(const Function &F);

private:
  /// The bridge's own instruction descriptions: it outlives the machine it
  /// was built from.
  std::unique_ptr<const MCInstrInfo> m_OwnedMII;
  const MCInstrInfo &m_MII;
  StringMap<unsigned> m_Opcodes;
  StringMap<unsigned> m_RegisterClasses;
};

} // namespace llvm

#endif // ZEMYX_X86_X86NAMEBRIDGE_H
