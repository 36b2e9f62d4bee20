//===- ImplicitArgsAnalysis.cpp - Types and loads of the work-info record -===//

#include "ImplicitArgsAnalysis.h"
#include "Utils/CompilationUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Works out the IR types of the implicit arguments and of the work-info record once per module,
// and emits the loads that read them. The constructor fills two type tables through init, and the
// generator methods index those tables to build an address and a load at the caller's builder
// position. Field reads go through the record's structure type, while group ids are read from a
// separate pointer and base global ids from an array held by value. The local size combines these:
// it compares the group id with the number of groups to choose a row of the size table. The
// printer shows the same tables with offsets from the module's data layout.
AnalysisKey ImplicitArgsAnalysis::Key;

ImplicitArgsInfo ImplicitArgsAnalysis::run(Module &M, ModuleAnalysisManager &) {
  return ImplicitArgsInfo(M);
}

ImplicitArgsInfo::ImplicitArgsInfo(Module &M)
    : m_module(&M), m_context(&M.getContext()) {
  // Both tables are sized before init, which assigns entries by index and does not grow them.
  m_argTypes.resize(ImplicitArgsUtils::NUM_IMPLICIT_ARGS);
  m_recordTypes.resize(NDInfo::LAST);
  init(m_context, M.getDataLayout().getPointerSizeInBits(0));
}

void ImplicitArgsInfo::init(LLVMContext *Ctx, unsigned PointerBits) {
  m_context = Ctx;
  // The width starts at 0, so the call from the constructor does build the types.
  if (PointerBits == m_pointerBits)
    return;
  m_pointerBits = PointerBits;
  LLVMContext &C = *Ctx;
  // Sizes and ids are as wide as a pointer: with 64-bit pointers a per-dimension field is three
  // i64, and a two-row field is two such arrays, indexed by row first and dimension second.
  Type *index = IntegerType::get(C, PointerBits);
  Type *perDim = ArrayType::get(index, 3);
  Type *twoRows = ArrayType::get(perDim, 2);
  Type *ptr = PointerType::get(C, 0);

  m_recordTypes[NDInfo::WORK_DIM] = index;
  m_recordTypes[NDInfo::GLOBAL_OFFSET] = perDim;
  m_recordTypes[NDInfo::GLOBAL_SIZE] = perDim;
  m_recordTypes[NDInfo::LOCAL_SIZE] = twoRows;
  m_recordTypes[NDInfo::NUM_GROUPS] = perDim;
  m_recordTypes[NDInfo::RUNTIME_INTERFACE] = ptr;
  m_recordTypes[NDInfo::BLOCK2KERNEL_MAPPER] = ptr;
  m_recordTypes[NDInfo::INTERNAL_GLOBAL_SIZE] = perDim;
  m_recordTypes[NDInfo::INTERNAL_LOCAL_SIZE] = twoRows;
  m_recordTypes[NDInfo::INTERNAL_NUM_GROUPS] = perDim;

  // With opaque pointers every pointer argument is `ptr` in its address
  // space; the record and the work-group ids are reached through GEPs over
  // the types above.
  m_argTypes[ImplicitArgsUtils::IA_SLM_BUFFER] = PointerType::get(C, 3);
  m_argTypes[ImplicitArgsUtils::IA_WORK_GROUP_INFO] = ptr;
  m_argTypes[ImplicitArgsUtils::IA_WORK_GROUP_ID] = ptr;
  m_argTypes[ImplicitArgsUtils::IA_GLOBAL_BASE_ID] = ArrayType::get(index, 4);
  m_argTypes[ImplicitArgsUtils::IA_BARRIER_BUFFER] = ptr;
  m_argTypes[ImplicitArgsUtils::IA_RUNTIME_HANDLE] = ptr;
  m_argTypes[ImplicitArgsUtils::IA_PRIVATE_HEAP] = ptr;
}

StructType *ImplicitArgsInfo::getWorkGroupInfoType() const {
  return CompilationUtils::getWorkGroupInfoElementType(*m_context,
                                                       m_recordTypes);
}

// Dim may be a run-time value because it indexes an array, while the field number has to be a
// constant to index a structure. The field must therefore be an array. For the two-row local
// sizes, Dim would select a whole row of three values, which is why those go through
// GenerateGetLocalSizeGeneric.
Value *ImplicitArgsInfo::GenerateGetFromWorkInfo(unsigned RecordIndex,
                                                 Value *WorkInfo, Value *Dim,
                                                 IRBuilderBase &Builder) const {
  Type *i32 = Builder.getInt32Ty();
  StructType *record = getWorkGroupInfoType();
  Value *address = Builder.CreateGEP(
      record, WorkInfo,
      {ConstantInt::get(i32, 0), ConstantInt::get(i32, RecordIndex), Dim});
  // An opaque pointer does not tell what it points to, so the loaded type is derived from the same
  // indices as the address.
  Type *loaded = GetElementPtrInst::getIndexedType(
      record, ArrayRef<Value *>{ConstantInt::get(i32, 0),
                                ConstantInt::get(i32, RecordIndex), Dim});
  return Builder.CreateLoad(
      loaded, address,
      CompilationUtils::AppendWithDimension(NDInfo::getRecordName(RecordIndex),
                                            Dim));
}

Value *ImplicitArgsInfo::GenerateGetFromWorkInfo(unsigned RecordIndex,
                                                 Value *WorkInfo,
                                                 IRBuilderBase &Builder) const {
  Type *i32 = Builder.getInt32Ty();
  Value *address = Builder.CreateGEP(
      getWorkGroupInfoType(), WorkInfo,
      {ConstantInt::get(i32, 0), ConstantInt::get(i32, RecordIndex)});
  Type *loaded = m_recordTypes[RecordIndex];
  const char *name = NDInfo::getRecordName(RecordIndex);
  // The record keeps the number of dimensions at pointer width, but callers get an i32. With
  // 64-bit pointers an i64 is loaded and truncated; with 32-bit pointers the plain load below is
  // enough.
  if (RecordIndex == NDInfo::WORK_DIM && !loaded->isIntegerTy(32)) {
    Value *wide = Builder.CreateLoad(loaded, address);
    return Builder.CreateTrunc(wide, i32, name);
  }
  return Builder.CreateLoad(loaded, address, name);
}

Value *ImplicitArgsInfo::GenerateGetGlobalOffset(Value *WorkInfo, unsigned Dim,
                                                 IRBuilderBase &Builder) const {
  return GenerateGetFromWorkInfo(NDInfo::GLOBAL_OFFSET, WorkInfo,
                                 Builder.getInt32(Dim), Builder);
}

Value *ImplicitArgsInfo::GenerateGetGroupID(Value *WGId, Value *Dim,
                                            IRBuilderBase &Builder) const {
  // WGId points straight at the ids, so one index suffices, with no leading 0 as in the record
  // accesses.
  Type *element = CompilationUtils::getWorkGroupIDElementType(m_module);
  Value *address = Builder.CreateGEP(element, WGId, Dim);
  return Builder.CreateLoad(element, address,
                            CompilationUtils::AppendWithDimension("GroupID_",
                                                                  Dim));
}

Value *ImplicitArgsInfo::GenerateGetGroupID(Value *WGId, unsigned Dim,
                                            IRBuilderBase &Builder) const {
  return GenerateGetGroupID(WGId, Builder.getInt32(Dim), Builder);
}

Value *ImplicitArgsInfo::GenerateGetLocalSizeGeneric(
    Value *WorkInfo, bool User, Value *Row, Value *Dim,
    IRBuilderBase &Builder) const {
  unsigned index = User ? NDInfo::LOCAL_SIZE : NDInfo::INTERNAL_LOCAL_SIZE;
  Type *i32 = Builder.getInt32Ty();
  StructType *record = getWorkGroupInfoType();
  Value *indices[] = {ConstantInt::get(i32, 0), ConstantInt::get(i32, index),
                      Row, Dim};
  Value *address = Builder.CreateGEP(record, WorkInfo, indices);
  // Row and Dim strip both array levels, leaving a single pointer-sized integer.
  Type *loaded = GetElementPtrInst::getIndexedType(record, indices);
  return Builder.CreateLoad(
      loaded, address,
      CompilationUtils::AppendWithDimension(NDInfo::getRecordName(index), Dim));
}

Value *ImplicitArgsInfo::GenerateGetEnqueuedLocalSize(
    Value *WorkInfo, bool User, Value *Dim, IRBuilderBase &Builder) const {
  return GenerateGetLocalSizeGeneric(WorkInfo, User, Builder.getInt32(0), Dim,
                                     Builder);
}

Value *ImplicitArgsInfo::GenerateGetEnqueuedLocalSize(
    Value *WorkInfo, bool User, unsigned Dim, IRBuilderBase &Builder) const {
  return GenerateGetEnqueuedLocalSize(WorkInfo, User, Builder.getInt32(Dim),
                                      Builder);
}

Value *ImplicitArgsInfo::GenerateGetLocalSize(bool UniformWorkGroup,
                                              Value *WorkInfo, Value *WGId,
                                              bool User, Value *Dim,
                                              IRBuilderBase &Builder) const {
  // Uniform groups share one size, so neither the group count nor the group id is loaded, and WGId
  // is not used.
  if (UniformWorkGroup)
    return GenerateGetEnqueuedLocalSize(WorkInfo, User, Dim, Builder);
  unsigned groupsField = User ? NDInfo::NUM_GROUPS : NDInfo::INTERNAL_NUM_GROUPS;
  Value *groups = GenerateGetFromWorkInfo(groupsField, WorkInfo, Dim, Builder);
  Value *group = GenerateGetGroupID(WGId, Dim, Builder);
  // Group ids start at 0, so the last group is the one whose id plus one equals the group count.
  // With 4 groups, id 3 gives 4 and selects row 1, while id 2 gives 3 and selects row 0. The
  // comparison needs the id and the count to have the same integer type.
  Value *next = Builder.CreateNSWAdd(group, ConstantInt::get(group->getType(), 1));
  Value *isLast = Builder.CreateICmpEQ(groups, next);
  // The flag itself serves as the row number, which avoids a branch.
  Value *row = Builder.CreateZExt(isLast, Builder.getInt32Ty());
  return GenerateGetLocalSizeGeneric(WorkInfo, User, row, Dim, Builder);
}

Value *ImplicitArgsInfo::GenerateGetBaseGlobalID(Value *BaseGlbId, Value *Dim,
                                                 IRBuilderBase &Builder) const {
  std::string name =
      CompilationUtils::AppendWithDimension("BaseGlobalID_", Dim);
  // extractvalue accepts constant indices only. A run-time Dim needs memory: the array is stored
  // to a stack slot and the element is loaded through a GEP.
  if (auto *constant = dyn_cast<ConstantInt>(Dim))
    return Builder.CreateExtractValue(
        BaseGlbId, {static_cast<unsigned>(constant->getZExtValue())}, name);
  Type *arrayType = BaseGlbId->getType();
  Function *F = Builder.GetInsertBlock()->getParent();
  BasicBlock &entry = F->getEntryBlock();
  // The slot is allocated at the start of the entry block, so a read inside a loop does not
  // allocate stack again on each iteration. The store stays at the builder's position, just ahead
  // of the load. Each call with a run-time Dim adds a slot of its own.
  IRBuilder<> entryBuilder(&entry, entry.begin());
  AllocaInst *slot =
      entryBuilder.CreateAlloca(arrayType, nullptr, "alloc_BaseGlobalID");
  Builder.CreateStore(BaseGlbId, slot);
  Type *i32 = Builder.getInt32Ty();
  Value *address =
      Builder.CreateGEP(arrayType, slot, {ConstantInt::get(i32, 0), Dim});
  return Builder.CreateLoad(cast<ArrayType>(arrayType)->getElementType(),
                            address, name);
}

PreservedAnalyses ImplicitArgsAnalysisPrinter::run(Module &M,
                                                   ModuleAnalysisManager &MAM) {
  ImplicitArgsInfo &info = MAM.getResult<ImplicitArgsAnalysis>(M);
  SmallSetVector<unsigned, 8> used;
  // Just the arguments collected here for this module are printed, whereas the record's fields are
  // all listed below.
  ImplicitArgsUtils::getImplicitArgEnums(used, &M);
  m_os << "Implicit arguments:\n";
  for (unsigned index : used)
    m_os << "  " << ImplicitArgsUtils::getArgName(index) << ": "
         << *info.getArgType(index) << "\n";
  const StructLayout *layout =
      M.getDataLayout().getStructLayout(info.getWorkGroupInfoType());
  m_os << "Work-info record (" << layout->getSizeInBytes() << " bytes):\n";
  for (unsigned field = 0; field < NDInfo::LAST; ++field)
    m_os << "  " << NDInfo::getRecordName(field) << " at "
         << layout->getElementOffset(field) << ": "
         << *info.getWorkInfoElementType(field) << "\n";
  return PreservedAnalyses::all();
}
