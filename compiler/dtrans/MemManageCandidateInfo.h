//===- MemManageCandidateInfo.h - Arena string allocators -------*- C++ -*-===//
//
// Recognises one family of classes: a string allocator built on a reusable
// arena allocator, which keeps a doubly linked list of reusable arena
// blocks; each block holds string objects and a basic allocator referring
// to a shared memory-manager interface. Checks the shapes of all these
// types, collects the methods involved and splits them into functions to
// keep out of line and small auxiliary functions to inline.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_MEMMANAGECANDIDATEINFO_H
#define ZEMYX_DTRANS_MEMMANAGECANDIDATEINFO_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallPtrSet.h"

#include <set>

namespace llvm {

class CallBase;
class Function;
class Module;

namespace dtransOP {

class DTransStructType;
class DTransType;
class FunctionTypeResolver;

class MemManageCandidateInfo {
public:
  explicit MemManageCandidateInfo(Module &M) : M(M) {}

  /// The shape checks, top-down; each records the type it accepts, so a
  /// string allocator that passes has recorded its whole family.
  bool isStringAllocatorType(DTransType *Ty);
  bool isReusableArenaAllocatorType(DTransType *Ty);
  bool isArenaAllocatorType(DTransType *Ty);
  bool isListType(DTransType *Ty);
  bool isListNodeType(DTransType *Ty);
  bool isReusableArenaBlockType(DTransType *Ty);
  bool isBlockBaseType(DTransType *Ty);
  bool isBasicAllocatorType(DTransType *Ty);
  /// Ty points to a string object of at least 64 bytes.
  bool isStringObjectType(DTransType *Ty);
  /// An interface without data; the first one seen is the memory-manager
  /// interface, and only it passes afterwards.
  bool isStructWithNoRealData(DTransType *Ty);

  /// The methods of the string allocator, of the allocators and of the
  /// string object, and the auxiliary functions the allocator methods
  /// reach. Strict tightens the limits and asks every call for a callee.
  bool collectMemberFunctions(FunctionTypeResolver &Resolver, bool Strict);
  /// Auxiliary functions into Inline, every method into NoInline; nothing
  /// added when the auxiliaries are too large or too often called.
  bool collectInlineNoInlineMethods(std::set<Function *> *Inline,
                                    SmallPtrSet<Function *, 16> *NoInline) const;

  DTransStructType *getStringAllocatorType() const { return StringAllocatorType; }
  DTransStructType *getMemInterfaceType() const { return MemInterfaceType; }
  DTransStructType *getStringObjectType() const { return StringObjectType; }
  DTransStructType *getReusableArenaAllocatorType() const { return ReusableArenaAllocatorType; }
  DTransStructType *getArenaAllocatorType() const { return ArenaAllocatorType; }
  DTransStructType *getListNodeType() const { return ListNodeType; }
  DTransStructType *getReusableArenaBlockType() const { return ReusableArenaBlockType; }
  DTransStructType *getBlockBaseType() const { return BlockBaseType; }
  DTransStructType *getListType() const { return ListType; }
  const std::set<Function *> &getAuxiliaryFunctions() const { return AuxiliaryFunctions; }
  const std::set<CallBase *> &getAuxiliaryCalls() const { return AuxiliaryCalls; }

private:
  bool isMethod(Function *F) const;

  Module &M;

  DTransStructType *StringAllocatorType = nullptr;
  DTransStructType *MemInterfaceType = nullptr;
  DTransStructType *StringObjectType = nullptr;
  DTransStructType *ReusableArenaAllocatorType = nullptr;
  DTransStructType *ArenaAllocatorType = nullptr;
  DTransStructType *ListNodeType = nullptr;
  DTransStructType *ReusableArenaBlockType = nullptr;
  DTransStructType *BlockBaseType = nullptr;
  DTransStructType *ListType = nullptr;

  SmallPtrSet<Function *, 8> StringAllocatorMethods;
  SmallPtrSet<Function *, 4> StringObjectMethods;
  SmallPtrSet<Function *, 8> AllocatorMethods;
  std::set<Function *> AuxiliaryFunctions;
  std::set<CallBase *> AuxiliaryCalls;

  int RAArenaAllocatorField = -1;
  int RAFlagField = -1;
  int ArenaListField = -1;
  int ArenaInt16Field = -1;
  int ListInterfaceField = -1;
  int ListFirstNodeField = -1;
  int ListSecondNodeField = -1;
  int BlockBaseAllocatorField = -1;
  int BlockBaseFirstInt16Field = -1;
  int BlockBaseSecondInt16Field = -1;
  int BlockBaseStringObjectField = -1;
  int BlockBaseField = -1;
  int BlockFirstInt16Field = -1;
  int BlockSecondInt16Field = -1;
  int NodeBlockField = -1;
  int NodeFirstSelfField = -1;
  int NodeSecondSelfField = -1;
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_MEMMANAGECANDIDATEINFO_H
