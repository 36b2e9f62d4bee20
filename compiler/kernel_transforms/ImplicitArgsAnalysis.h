//===- ImplicitArgsAnalysis.h - Types and loads of the work-info record -*- C++ -*-===//
//
// The IR types of the implicit arguments and of the work-info record for a
// module, and the IR that reads the record: the whole-field and element
// loads, group ids, local sizes and base global ids.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_IMPLICITARGSANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_IMPLICITARGSANALYSIS_H

#include "Utils/ImplicitArgsUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class LLVMContext;
class Module;
class StructType;
class Type;
class Value;

class ImplicitArgsInfo {
public:
  explicit ImplicitArgsInfo(Module &M);

  /// Builds the seventeen types for pointers of `PointerBits` bits; nothing
  /// when they were built for that width already.
  void init(LLVMContext *Ctx, unsigned PointerBits);

  /// IR type of implicit argument `Index`.
  Type *getArgType(unsigned Index) const { return m_argTypes[Index]; }
  /// IR type of work-info field `Index` (NDInfo order).
  Type *getWorkInfoElementType(unsigned Index) const {
    return m_recordTypes[Index];
  }
  /// The literal structure of the ten work-info fields.
  StructType *getWorkGroupInfoType() const;

  /// Element `Dim` of field `RecordIndex`, named after the field and the
  /// dimension.
  Value *GenerateGetFromWorkInfo(unsigned RecordIndex, Value *WorkInfo,
                                 Value *Dim, IRBuilderBase &Builder) const;
  /// The whole field; WorkDim comes as i32.
  Value *GenerateGetFromWorkInfo(unsigned RecordIndex, Value *WorkInfo,
                                 IRBuilderBase &Builder) const;
  Value *GenerateGetGlobalOffset(Value *WorkInfo, unsigned Dim,
                                 IRBuilderBase &Builder) const;
  Value *GenerateGetGroupID(Value *WGId, Value *Dim,
                            IRBuilderBase &Builder) const;
  Value *GenerateGetGroupID(Value *WGId, unsigned Dim,
                            IRBuilderBase &Builder) const;
  /// Row 0 of LocalSize_ (`User`) or InternalLocalSize_.
  Value *GenerateGetEnqueuedLocalSize(Value *WorkInfo, bool User, Value *Dim,
                                      IRBuilderBase &Builder) const;
  Value *GenerateGetEnqueuedLocalSize(Value *WorkInfo, bool User, unsigned Dim,
                                      IRBuilderBase &Builder) const;
  /// The size of the current group: row 0 when every group is uniform,
  /// otherwise row 1 in the last group of the dimension.
  Value *GenerateGetLocalSize(bool UniformWorkGroup, Value *WorkInfo,
                              Value *WGId, bool User, Value *Dim,
                              IRBuilderBase &Builder) const;
  Value *GenerateGetLocalSizeGeneric(Value *WorkInfo, bool User, Value *Row,
                                     Value *Dim, IRBuilderBase &Builder) const;
  /// Element `Dim` of the by-value BaseGlbId array.
  Value *GenerateGetBaseGlobalID(Value *BaseGlbId, Value *Dim,
                                 IRBuilderBase &Builder) const;

private:
  Module *m_module;
  LLVMContext *m_context;
  unsigned m_pointerBits = 0;
  SmallVector<Type *, ImplicitArgsUtils::NUM_IMPLICIT_ARGS> m_argTypes;
  SmallVector<Type *, NDInfo::LAST> m_recordTypes;
};

/// "sycl-kernel-implicit-args-analysis".
class ImplicitArgsAnalysis : public AnalysisInfoMixin<ImplicitArgsAnalysis> {
  friend AnalysisInfoMixin<ImplicitArgsAnalysis>;
  static AnalysisKey Key;

public:
  using Result = ImplicitArgsInfo;
  Result run(Module &M, ModuleAnalysisManager &);
};

/// "print<sycl-kernel-implicit-args-analysis>": the module's implicit
/// arguments with their types, and the work-info fields with their offsets.
class ImplicitArgsAnalysisPrinter
    : public PassInfoMixin<ImplicitArgsAnalysisPrinter> {
public:
  explicit ImplicitArgsAnalysisPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_IMPLICITARGSANALYSIS_H
