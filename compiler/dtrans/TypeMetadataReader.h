//===- TypeMetadataReader.h - DTrans types from type metadata ---*- C++ -*-===//
//
// Turns a module's DTrans type metadata into types of a DTransTypeManager.
// The metadata comes with the module and is checked, never trusted: a
// reference that does not decode, or does not fit the IR it describes,
// gives no type, never a wrong one.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_TYPEMETADATAREADER_H
#define ZEMYX_DTRANS_TYPEMETADATAREADER_H

#include "DTransTypes.h"
#include "NamedStructTypes.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/PointerIntPair.h"

#include <string>
#include <vector>

namespace llvm {

class AttributeList;
class Function;
class FunctionType;
class MDNode;
class Metadata;
class Module;
class NamedMDNode;
class StructType;
class Type;
class Value;

namespace dtransOP {

class DTransFunctionType;
class DTransStructType;
class DTransType;
class DTransTypeManager;

/// Run-time type information and exception-handling records: named structs
/// beginning "rtti." or "eh.", which may stay undescribed.
bool isDTransSkippableType(StructType *Ty);

class TypeMetadataReader {
public:
  enum MetadataStatus { MS_NeedsMetadata = 0, MS_Simple = 1, MS_Populated = 2 };

  explicit TypeMetadataReader(DTransTypeManager &TM);

  /// Reads every structure descriptor into the manager and builds the
  /// function table. True when the module's structs are completely
  /// described; getVerdictReason says why not.
  bool initialize(Module &M, bool Strict = false, bool SkipSpecial = false);
  /// Our text for the last verdict of initialize.
  const std::string &getVerdictReason() const { return VerdictReason; }
  /// How many of M's instructions have a result or are calls, as the last
  /// initialize counted them while it walked M; 0 when it did not walk M
  /// (another module, or one without type metadata). A size hint only: the
  /// module may have changed since.
  size_t getInstructionValueCount(const Module &M) const {
    return &M == CountedModule ? CountedValues : 0;
  }
  /// Asks each later initialize to keep, of the module it walks, the uses of
  /// constants other than constant data as operands of instructions, which
  /// its walk passes anyway (see OperandConstantList).
  void keepOperandConstants() { KeepOperandConstants = true; }
  /// What the last initialize kept of M; null when it kept nothing of M (it
  /// was not asked to, walked another module or none, or M is read lazily
  /// and was not walked). Valid while M is unchanged.
  const OperandConstantList *getOperandConstants(const Module &M) const {
    return &M == CountedModule && KeepOperandConstants && !OperandConstants.FunctionBegin.empty()
               ? &OperandConstants
               : nullptr;
  }

  /// False only when the last initialize walked F's module and found no
  /// block of F with two or more phis of pointer type. Valid while the
  /// module is unchanged.
  bool mayHavePointerPhiPair(const Function &F) const;

  /// The DTrans type recorded for V; null when there is none, it does not
  /// decode, or it does not fit V's type.
  DTransType *getDTransTypeFromMD(const Value *V);
  /// The function type of F from its function metadata and index attributes;
  /// pointer positions without a usable entry become pointers to i8.
  DTransFunctionType *decodeDTransFuncType(Function &F, const MDNode &N);
  /// Decodes one type reference (successes cached per node).
  DTransType *decodeMDNode(MDNode *N);
  /// Whether a decoded type fits the LLVM type.
  bool validateMDFieldType(DTransType *DTy, Type *Ty) const;

  static NamedMDNode *getDTransTypesMetadata(Module &M);
  /// A function's function node, a global variable's, ifunc's or
  /// instruction's type node; null for every other value.
  static MDNode *getDTransMDNode(const Value &V);
  /// The descriptor of each described struct, without decoding anything;
  /// with IncludeOpaque the count -1 descriptors follow. The first
  /// descriptor of a type wins.
  static NamedMDNode *mapStructsToMDNodes(Module &M, MapVector<StructType *, MDNode *> &Map,
                                          bool IncludeOpaque);

private:
  /// What the function table needs of a function, taken while the struct
  /// walk passes it.
  struct FunctionRecord;
  /// One position (the result, then each parameter) of a signature: the
  /// type it has without metadata, or where in the function's node its
  /// type is found.
  struct SignaturePosition {
    /// The position's type when it holds no pointer (may be null); a type
    /// naming a struct is asked of the manager each time, as names may
    /// change.
    DTransType *Simple;
    bool NamesStruct;
    /// A position holding a pointer: its LLVM type, which the entry must
    /// fit, and its index attribute (0: none).
    Type *Ty;
    unsigned Index;
    bool HoldsPointer;
    /// Ty is a pointer: an entry fits exactly when it is a pointer type.
    bool IsPointer;
  };
  /// A decoded type and whether it is a pointer type, so that checking an
  /// entry against a pointer position reads no type object.
  using CachedType = PointerIntPair<DTransType *, 1, bool>;
  static CachedType cachedType(DTransType *Ty) { return CachedType(Ty, Ty && Ty->isPointerTy()); }

  DTransStructType *constructDTransStructType(MDNode *D);
  StructType *populateDTransStructType(MDNode *D, DTransStructType *S, bool SkipSpecial);
  struct FunctionEntry;
  /// Types the functions of Functions and makes Table, whose entries name
  /// them in the same order, the function table.
  void buildFunctionTypeTable(const std::vector<FunctionRecord> &Functions,
                              std::vector<FunctionEntry> &Table);
  /// F's type in the function table; null when it has none.
  DTransFunctionType *tableFunctionType(const Function *F);
  DTransFunctionType *decodeFunctionType(FunctionType &Ty, const AttributeList &Attrs,
                                         const MDNode &N);
  DTransType *decode(MDNode *N);
  /// The manager's struct of Ty's name.
  DTransStructType *structOf(StructType *Ty);
  /// What decoding a node takes: its type at once (a leaf, or none), or the
  /// types of its operands First to End, in order, from which finishForm
  /// makes it.
  struct DecodePlan {
    enum FormKind { Leaf, Function, Array, Vector, Literal, Pointers };
    FormKind Kind = Leaf;
    DTransType *Type = nullptr;
    unsigned First = 0, End = 0;
    /// An array's or a vector's element count; whether a function is
    /// variadic.
    uint32_t Count = 0;
    bool VarArg = false;
  };
  DecodePlan planForm(MDNode *N);
  DTransType *finishForm(MDNode *N, const DecodePlan &Plan, ArrayRef<DTransType *> Children);
  DTransType *wrapInPointers(DTransType *Ty, const MDNode *N, unsigned LevelOperand);
  const SignaturePosition *signaturePositions(FunctionType &Ty, const AttributeList &Attrs);

  DTransTypeManager &TM;
  /// The kinds of the type and function-type attachments in TM's context,
  /// found once instead of by name at every lookup.
  unsigned TypeMDKindID;
  unsigned FuncTypeMDKindID;
  /// Keyed by node; a metadata operand is looked up without reading it.
  DenseMap<const Metadata *, CachedType> DecodeCache;
  /// The function table of the last initialize, in module order. A query
  /// for the function after (or the same as) the one answered last reads
  /// the next entry, so a walk over the module's functions probes no hash
  /// table; any other query indexes the table by function once, and then
  /// moves the cursor to where it found the function.
  struct FunctionEntry {
    const Function *F;
    DTransFunctionType *Type;
  };
  std::vector<FunctionEntry> FunctionTable;
  size_t FunctionCursor = 0;
  /// Made at the first query the cursor does not answer.
  DenseMap<const Function *, unsigned> FunctionIndex;
  /// The types of earlier initializations, for functions the last one gave
  /// none.
  DenseMap<const Function *, DTransFunctionType *> EarlierFunctionTypes;
  /// While initialize runs (no struct is renamed meanwhile), one entry per
  /// LLVM struct met: the manager's struct of its name, found once without
  /// the name, and what the verdict needs of it. One probe of StructIndex
  /// answers both.
  struct StructEntry {
    DTransStructType *S = nullptr;
    /// Read only for the structs the verdict judges.
    MetadataStatus State = MS_NeedsMetadata;
  };
  DenseMap<StructType *, unsigned> StructIndex;
  std::vector<StructEntry> StructEntries;
  /// Ty's entry, made when Ty is met the first time.
  unsigned structIndex(StructType *Ty);
  /// The manager's struct of Ty's name, looked up once into Ty's Entry.
  DTransStructType *entryStruct(StructEntry &Entry, StructType *Ty);
  bool Initializing = false;
  /// Pointer to i8, the type of a pointer position without a usable entry.
  DTransType *I8Pointer = nullptr;
  /// The positions of each signature met so far, keyed by function type
  /// and attribute list (both uniqued by the context): functions sharing a
  /// signature read their index attributes and simple types once.
  DenseMap<std::pair<const void *, const void *>, unsigned> SignatureStart;
  std::vector<SignaturePosition> SignaturePositions;
  std::pair<const void *, const void *> LastSignature{nullptr, nullptr};
  unsigned LastSignatureStart = 0;
  /// Within one top-level decode: nodes being decoded (a node met again
  /// inside itself has no type) and nodes that failed.
  DenseSet<MDNode *> InProgress;
  DenseSet<MDNode *> FailedInDecode;
  unsigned DecodeDepth = 0;
  std::string VerdictReason;
  /// The module the last initialize walked, and what it counted there.
  const Module *CountedModule = nullptr;
  size_t CountedValues = 0;
  bool KeepOperandConstants = false;
  OperandConstantList OperandConstants;
  /// The module whose bodies the last initialize walked (null: none), and
  /// its functions with a block of two or more pointer phis.
  const Module *PhisModule = nullptr;
  DenseSet<const Function *> PointerPhiPairs;

public:
  /// Frees what the last initialize kept of the operand constants, once
  /// the one who asked for them has read them: getOperandConstants answers
  /// null after. A later initialize keeps them again.
  void releaseOperandConstants() { OperandConstants = OperandConstantList(); }
};

} // namespace dtransOP
} // namespace llvm

#endif // ZEMYX_DTRANS_TYPEMETADATAREADER_H
