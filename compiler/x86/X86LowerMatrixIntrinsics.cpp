//===- X86LowerMatrixIntrinsics.cpp - Matrix intrinsics to AMX tiles ------===//

#include "X86LowerMatrixIntrinsics.h"

#include "codegen/CodeGenCallError.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/StringSwitch.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/IntrinsicsX86.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

#include <limits>

using namespace llvm;

namespace {

// Turns calls of the llvm.experimental.matrix intrinsics into AMX tile intrinsics, and row slices
// and prefetches into ordinary memory operations. runImpl collects the calls of a function, and
// ProcessMatrixIntrinsics checks the operands of each one and hands it to the handler of its kind.
// A handler validates types, layout and shape before it creates any instruction; when a check
// fails it reports a build error and returns false. Otherwise it builds the replacement in front
// of the call, redirects the uses and erases the call. Values stay fixed vectors between calls, so
// tiles are cast from and to vectors around each operation.
enum class MatrixIntrinsic {
  None,
  ExtractRowSlice,
  Fill,
  InsertRowSlice,
  Load,
  LoadPair,
  Mad,
  Prefetch,
  Store,
  SUMad,
  Transpose,
  USMad,
  UUMad,
};

// matrixIntrinsicOf strips this prefix, trailing dot included, so the names it compares start
// directly with the operation.
constexpr StringLiteral MatrixPrefix = "llvm.experimental.matrix.";

/// The matrix intrinsic `Name` calls: the base name alone or followed by
/// type suffixes. The ".checked" variants and the work-item slice
/// intrinsics are none of them.
MatrixIntrinsic matrixIntrinsicOf(StringRef Name) {
  // consume_front also shortens Name, so the offsets taken below count from the end of the prefix.
  if (!Name.consume_front(MatrixPrefix))
    return MatrixIntrinsic::None;
  // For "extract.row.slice.v4i8" Base is "extract" and Rest is ".row.slice.v4i8"; the branch below
  // widens Full to "extract.row.slice" and leaves ".v4i8" as Rest. A bare "extract" or "insert"
  // keeps its one-word name and ends in the default case.
  const StringRef Base = Name.take_while([](char C) { return C != '.'; });
  StringRef Rest = Name.drop_front(Base.size());
  // Two-word names.
  StringRef Full = Base;
  if ((Base == "extract" || Base == "insert") && Rest.starts_with(".row.slice")) {
    Full = Name.take_front(Base.size() + StringRef(".row.slice").size());
    Rest = Rest.drop_front(StringRef(".row.slice").size());
  }
  // What follows the name must be empty or start with a dot. Without the second test a name such
  // as "extract.row.slicer" would pass as the slice intrinsic, because the prefix match above
  // stops in the middle of a word.
  if (Rest.starts_with(".checked") || (!Rest.empty() && Rest.front() != '.'))
    return MatrixIntrinsic::None;
  return StringSwitch<MatrixIntrinsic>(Full)
      .Case("extract.row.slice", MatrixIntrinsic::ExtractRowSlice)
      .Case("fill", MatrixIntrinsic::Fill)
      .Case("insert.row.slice", MatrixIntrinsic::InsertRowSlice)
      .Case("load", MatrixIntrinsic::Load)
      .Case("loadpair", MatrixIntrinsic::LoadPair)
      .Case("mad", MatrixIntrinsic::Mad)
      .Case("prefetch", MatrixIntrinsic::Prefetch)
      .Case("store", MatrixIntrinsic::Store)
      .Case("sumad", MatrixIntrinsic::SUMad)
      .Case("transpose", MatrixIntrinsic::Transpose)
      .Case("usmad", MatrixIntrinsic::USMad)
      .Case("uumad", MatrixIntrinsic::UUMad)
      .Default(MatrixIntrinsic::None);
}

// An indirect call has no called function and counts as None. Any other result therefore
// guarantees that getCalledFunction() is not null, which ProcessMatrixIntrinsics relies on for its
// error message.
MatrixIntrinsic matrixIntrinsicOf(const IntrinsicInst *II) {
  const Function *Callee = II->getCalledFunction();
  return Callee ? matrixIntrinsicOf(Callee->getName()) : MatrixIntrinsic::None;
}

/// The string of a metadata operand; empty when it is not one.
StringRef metadataString(const Metadata *MD) {
  const auto *String = dyn_cast_or_null<MDString>(MD);
  return String ? String->getString() : StringRef();
}

// Gives null both for an index past the end and for an operand that is not metadata. The layout
// tests then simply fail to match, and the handler ends in its unsupported-layout error instead of
// reading a missing operand.
const Metadata *metadataOperand(const IntrinsicInst *II, unsigned Index) {
  if (Index >= II->arg_size())
    return nullptr;
  const auto *Wrapped = dyn_cast<MetadataAsValue>(II->getArgOperand(Index));
  return Wrapped ? Wrapped->getMetadata() : nullptr;
}

StringRef stringOperand(const IntrinsicInst *II, unsigned Index) {
  return metadataString(metadataOperand(II, Index));
}

// Accepts null, so the layout predicates can pass on the result of metadataOperand unchecked.
// Missing metadata equals no text, not even an empty one.
bool is(const Metadata *MD, StringRef Text) {
  const auto *String = dyn_cast_or_null<MDString>(MD);
  return String && String->getString() == Text;
}

/// Bytes of a matrix element; 0 for types tiles do not hold.
unsigned elementSize(const Type *T) {
  // Integer widths and floating-point types share the sizes. A bfloat element gives 0; bf16 data
  // is expected as i16, which is also the type ProcessMatrixMad maps to the bf16 dot product.
  if (T->isIntegerTy(8))
    return 1;
  if (T->isIntegerTy(16) || T->isHalfTy())
    return 2;
  if (T->isIntegerTy(32) || T->isFloatTy())
    return 4;
  return 0;
}

bool isSixteenBit(const Type *T) { return T->isIntegerTy(16) || T->isHalfTy(); }

/// Reports the pieces, printed one after another, as the build error of
/// `II`; returns false (nothing rewritten).
template <typename... Pieces> bool reportMatrixError(IntrinsicInst *II, const Pieces &...Piece) {
  // The pieces are streamed, so types, numbers and strings can be mixed. The constant false result
  // lets a handler report and leave in a single return statement.
  std::string Message;
  raw_string_ostream OS(Message);
  (OS << ... << Piece);
  reportCodeGenCallError(*II, Message);
  return false;
}

/// An integer constant operand, as a signed value.
std::optional<int64_t> constantOperand(const IntrinsicInst *II, unsigned Index) {
  if (Index >= II->arg_size())
    return std::nullopt;
  const auto *C = dyn_cast<ConstantInt>(II->getArgOperand(Index));
  // getSExtValue requires the value to fit 64 bits, so the width is tested on the value and not on
  // the type: an i128 constant 5 is accepted, while an i128 constant of 2 to the power 64 is
  // treated like a non-constant operand.
  if (!C || C->getValue().getSignificantBits() > 64)
    return std::nullopt;
  return C->getSExtValue();
}

/// `A` x `B`, saturated at the int64_t limits: shapes come from the program
/// and may be anything.
int64_t product(int64_t A, int64_t B) {
  int64_t Result;
  // On overflow the sign of the exact result picks the limit, negative when just one factor is
  // negative. A saturated value is far outside the accepted ranges, so the later checks reject it,
  // where a wrapped one could land back inside them.
  if (MulOverflow(A, B, Result))
    return (A < 0) != (B < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return Result;
}

bool reportShapeNotConstant(IntrinsicInst *II) {
  reportCodeGenCallError(*II, "The matrix shape operands must be integer constants!");
  return false;
}

/// The matrix type of operand `Index` or of the result: a fixed vector.
FixedVectorType *matrixType(Type *T) { return dyn_cast<FixedVectorType>(T); }

bool reportNotAMatrix(IntrinsicInst *II) {
  reportCodeGenCallError(*II, "The matrix operands and results must be fixed-length vectors, slices of "
                              "the matrix's element type and no longer than the matrix!");
  return false;
}

/// Whether a tile of `Rows` rows of `RowBytes` bytes fits the loads, stores
/// and fills: 1 to 16 rows of 1 to 64 bytes.
bool tileFits(int64_t Rows, int64_t RowBytes) { return Rows >= 1 && Rows <= 16 && RowBytes >= 1 && RowBytes <= 64; }

/// Rows and bytes per row of the tile that the `Operation` (tileload,
/// tilestore, tilezero) of `II` moves: a matrix of the constant shape in
/// operands `RowsIndex` and `ColumnsIndex`, of elements of `Size` bytes,
/// `Factor` rows packed into one. Reports the error and returns nothing when
/// the shape is not constant or the tile does not fit.
std::optional<std::pair<int64_t, int64_t>> tileShape(IntrinsicInst *II, unsigned RowsIndex, unsigned ColumnsIndex,
                                                     unsigned Size, int64_t Factor, StringRef Operation) {
  const std::optional<int64_t> R = constantOperand(II, RowsIndex), C = constantOperand(II, ColumnsIndex);
  if (!R || !C) {
    reportShapeNotConstant(II);
    return std::nullopt;
  }
  // Packing divides the rows by Factor and widens each row by it. An int8 B matrix of 64 rows and
  // 16 columns with Factor 4 becomes 64 / 4 = 16 rows of 16 * 1 * 4 = 64 bytes, the largest tile
  // accepted. A float matrix of 16 by 16 with Factor 1 gives the same tile.
  const int64_t Rows = *R / Factor, RowBytes = product(product(*C, Size), Factor);
  // Zero and negative shapes fail here as well. Passing also means that both numbers fit the i16
  // shape operands that the handlers build from them.
  if (!tileFits(Rows, RowBytes)) {
    reportMatrixError(II, "Unsupported Size for ", Operation, "! Rows = ", Rows, "Cols = ", RowBytes,
                      "!\nWe support Size: Rows <= 16 and Cols <= 64!\n");
    return std::nullopt;
  }
  return std::make_pair(Rows, RowBytes);
}

/// `Pointer` as an opaque pointer in address space 0.
Value *genericPointer(IRBuilder<> &Builder, Value *Pointer) {
  // The tile and prefetch intrinsics are given pointers of address space 0. A pointer already
  // there comes back unchanged, since a bitcast to the same type creates no instruction.
  PointerType *Generic = Builder.getPtrTy(0);
  if (Pointer->getType()->getPointerAddressSpace() != 0)
    return Builder.CreateAddrSpaceCast(Pointer, Generic);
  return Builder.CreateBitCast(Pointer, Generic);
}

/// The stride operand in bytes, as i64.
Value *strideBytes(IRBuilder<> &Builder, Value *Stride, unsigned ElementSize) {
  // The operand counts elements: a stride of 16 floats becomes 64 bytes. It may be a run-time
  // value, unlike the shape, and sign extension keeps a negative stride negative.
  return Builder.CreateMul(Builder.CreateSExtOrTrunc(Stride, Builder.getInt64Ty()),
                           Builder.getInt64(ElementSize));
}

Value *vectorToTile(IRBuilder<> &Builder, Value *Vector) {
  // The tile type itself carries no shape, which is why each tile operation also gets its rows and
  // row bytes as explicit operands.
  return Builder.CreateIntrinsic(Type::getX86_AMXTy(Builder.getContext()), Intrinsic::x86_cast_vector_to_tile, {Vector});
}

/// Replaces `II` by the vector of `Tile` and erases it.
void replaceWithTile(IRBuilder<> &Builder, IntrinsicInst *II, Value *Tile) {
  // The cast back gives users a value of the type the call had, so they need no change whether
  // they have been rewritten yet or not. Uses must be redirected before the erase, as an
  // instruction that still has uses may not be deleted.
  Value *Vector = Builder.CreateIntrinsic(II->getType(), Intrinsic::x86_cast_tile_to_vector, {Tile});
  II->replaceAllUsesWith(Vector);
  II->eraseFromParent();
}

/// No subtarget of LLVM 22 has "amx-transpose": the transposing load, load
/// pair, transpose and tile-row slices are not available.
constexpr bool HasAMXTranspose = false;

} // namespace

// There are two ways to qualify. With "matrix.use.unnecessary" the layouts must name the role
// themselves, so both have to be "matrix.packed.b"; with "matrix.use.b" the use names it, and only
// the memory layout is compared.
bool llvm::isMatBPacked(const Metadata *Use, const Metadata *MemoryLayout, const Metadata *MatrixLayout) {
  return (is(Use, "matrix.use.unnecessary") && is(MemoryLayout, "matrix.packed.b") &&
          is(MatrixLayout, "matrix.packed.b")) ||
         (is(MemoryLayout, "matrix.packed") && is(Use, "matrix.use.b"));
}

// The first alternative, no use given and both layouts row-major, is the same in the A, B and C
// row-major tests. Such a matrix satisfies all three, so the order in which a handler asks them
// can matter; only the explicit use in the second alternative tells them apart.
bool llvm::isMatBRowmajor(const Metadata *Use, const Metadata *MemoryLayout, const Metadata *MatrixLayout) {
  return (MatrixLayout && is(Use, "matrix.use.unnecessary") && is(MemoryLayout, "matrix.rowmajor") &&
          is(MatrixLayout, "matrix.rowmajor")) ||
         (is(MemoryLayout, "matrix.rowmajor") && is(Use, "matrix.use.b"));
}

bool llvm::isMatARowmajor(const Metadata *Use, const Metadata *MemoryLayout, const Metadata *MatrixLayout) {
  return (is(Use, "matrix.use.unnecessary") && is(MemoryLayout, "matrix.rowmajor") &&
          is(MatrixLayout, "matrix.rowmajor")) ||
         (is(MemoryLayout, "matrix.rowmajor") && is(Use, "matrix.use.a"));
}

// The accumulator goes by the name "matrix.use.accumulator" here, where A and B have one-letter
// uses.
bool llvm::isMatCRowmajor(const Metadata *Use, const Metadata *MemoryLayout, const Metadata *MatrixLayout) {
  return (is(Use, "matrix.use.unnecessary") && is(MemoryLayout, "matrix.rowmajor") &&
          is(MatrixLayout, "matrix.rowmajor")) ||
         (is(MemoryLayout, "matrix.rowmajor") && is(Use, "matrix.use.accumulator"));
}

// Creates a stack slot at the top of the entry block. There it is allocated once per function
// call, even when the slice operation sits in a loop, and it dominates each place that uses it.
// The alignment is the preferred one of the tile type, and accesses to the whole matrix take it
// from the slot.
AllocaInst *X86LowerMatrixIntrinsicsImpl::createAllocaInstAtEntry(BasicBlock *Entry, Type *Ty) {
  const DataLayout &DL = Entry->getDataLayout();
  IRBuilder<> Builder(Entry, Entry->begin());
  AllocaInst *Slot = Builder.CreateAlloca(Ty, DL.getAllocaAddrSpace());
  Slot->setAlignment(DL.getPrefTypeAlign(Type::getX86_AMXTy(Entry->getContext())));
  return Slot;
}

// Rewrites a load as tileloadd64. Operand 0 is the address, 1 the stride, 3 and 4 the rows and
// columns, 5 and 6 the matrix and memory layouts and 8 the use. The layout and element type
// together select the packing factor, which tileShape turns into the shape of the tile.
bool X86LowerMatrixIntrinsicsImpl::ProcessMatrixLoad(IntrinsicInst *II) {
  FixedVectorType *Matrix = matrixType(II->getType());
  if (!Matrix)
    return reportNotAMatrix(II);
  Type *Element = Matrix->getElementType();
  const unsigned Size = elementSize(Element);
  if (!Size) {
    return reportMatrixError(II, "Unsuppoted MatrixElemType:", *Element,
                             "AMX provides support for int8_t, uint8_t, int32_t, bf16, half, and float!\n");
  }
  const Metadata *MatrixLayout = metadataOperand(II, 5), *MemoryLayout = metadataOperand(II, 6),
                 *Use = metadataOperand(II, 8);
  int64_t Factor;
  // Packed B tiles group the rows into 4-byte units: four int8 or two 16-bit elements. Packed
  // layouts with 4-byte elements match neither branch. Row-major float B needs no packing, so it
  // shares Factor 1 with A and the accumulator.
  if (isMatBPacked(Use, MemoryLayout, MatrixLayout) && Element->isIntegerTy(8))
    Factor = 4;
  else if (isMatBPacked(Use, MemoryLayout, MatrixLayout) && isSixteenBit(Element))
    Factor = 2;
  else if (HasAMXTranspose && isMatBRowmajor(Use, MemoryLayout, MatrixLayout) && isSixteenBit(Element))
    Factor = 2;
  else if (isMatARowmajor(Use, MemoryLayout, MatrixLayout) || isMatCRowmajor(Use, MemoryLayout, MatrixLayout) ||
           (isMatBRowmajor(Use, MemoryLayout, MatrixLayout) && Element->isFloatTy()))
    Factor = 1;
  else {
    return reportMatrixError(II, "Unsuppoted Layout:", metadataString(MemoryLayout), "!\nUnsuppoted matrix.use:",
                             metadataString(Use),
                             "!\nWe support layout&use: matrix.rowmajor(A,C)(int8, int16) and matrix.packed(B)(float) "
                             "and matrix.rowmajor(B)(float)!\n");
  }
  const auto Shape = tileShape(II, 3, 4, Size, Factor, "tileload");
  if (!Shape)
    return false;
  const auto [Rows, RowBytes] = *Shape;
  IRBuilder<> Builder(II);
  Value *Pointer = genericPointer(Builder, II->getArgOperand(0));
  // The byte stride depends on the element size alone; Factor has no part in it, so for a packed
  // matrix the stride operand already has to describe the distance between packed rows.
  Value *Tile = Builder.CreateIntrinsic(Intrinsic::x86_tileloadd64_internal, {},
                                        {Builder.getInt16(Rows), Builder.getInt16(RowBytes), Pointer,
                                         strideBytes(Builder, II->getArgOperand(1), Size)});
  replaceWithTile(Builder, II, Tile);
  return true;
}

// Reads no operand and reports each call as a build error, so operandShapeOf can leave this kind
// without requirements.
bool X86LowerMatrixIntrinsicsImpl::ProcessMatrixLoadPair(IntrinsicInst *II) {
  // The pair is one transposing load of the amx-transpose extension.
  reportCodeGenCallError(*II, "Can't lowering pair load.\n");
  return false;
}

// Mirrors ProcessMatrixLoad with the operands moved up by one, because the stored matrix comes
// first: address 1, stride 2, shape 4 and 5, layouts 6 and 7, use 9. Changes to the packing rules
// of one usually concern the other, or a matrix could be loaded in a form that cannot be stored.
bool X86LowerMatrixIntrinsicsImpl::ProcessMatrixStore(IntrinsicInst *II) {
  FixedVectorType *Matrix = matrixType(II->getArgOperand(0)->getType());
  if (!Matrix)
    return reportNotAMatrix(II);
  Type *Element = Matrix->getElementType();
  const unsigned Size = elementSize(Element);
  if (!Size) {
    return reportMatrixError(II, "Unsuppoted MatrixElemType:", *Element,
                             "!\nAMX provides support for int8_t, uint8_t, int32_t, bf16 and float!\n");
  }
  const Metadata *MatrixLayout = metadataOperand(II, 6), *MemoryLayout = metadataOperand(II, 7),
                 *Use = metadataOperand(II, 9);
  // There is no separate case for row-major B here. A float matrix with "matrix.use.b" and a
  // row-major memory layout can be loaded but is reported when stored.
  int64_t Factor;
  if (isMatBPacked(Use, MemoryLayout, MatrixLayout) && Element->isIntegerTy(8))
    Factor = 4;
  else if (isMatBPacked(Use, MemoryLayout, MatrixLayout) && isSixteenBit(Element))
    Factor = 2;
  else if (isMatARowmajor(Use, MemoryLayout, MatrixLayout) || isMatCRowmajor(Use, MemoryLayout, MatrixLayout))
    Factor = 1;
  else {
    return reportMatrixError(II, "Unsuppoted Layout:", metadataString(MemoryLayout), "!\nUnsuppoted matrix.use:",
                             metadataString(Use), "!\nWe support layout&use: matrix.rowmajor(A,C) and matrix.packed(B)!\n");
  }
  const auto Shape = tileShape(II, 4, 5, Size, Factor, "tilestore");
  if (!Shape)
    return false;
  const auto [Rows, RowBytes] = *Shape;
  IRBuilder<> Builder(II);
  Value *Pointer = genericPointer(Builder, II->getArgOperand(1));
  Value *Tile = vectorToTile(Builder, II->getArgOperand(0));
  Builder.CreateIntrinsic(Intrinsic::x86_tilestored64_internal, {},
                          {Builder.getInt16(Rows), Builder.getInt16(RowBytes), Pointer,
                           strideBytes(Builder, II->getArgOperand(2), Size), Tile});
  // A store has no result, so there are no uses to redirect and the call can be erased at once.
  II->eraseFromParent();
  return true;
}

// A fill touches no memory and has no layout operands, so the use in operand 4 alone decides the
// packing. The shape is in operands 1 and 2.
bool X86LowerMatrixIntrinsicsImpl::ProcessMatrixFill(IntrinsicInst *II) {
  FixedVectorType *Matrix = matrixType(II->getType());
  if (!Matrix)
    return reportNotAMatrix(II);
  Type *Element = Matrix->getElementType();
  const unsigned Size = elementSize(Element);
  Value *FillValue = II->getArgOperand(0);
  if (!Size || (!isa<ConstantInt>(FillValue) && !isa<ConstantFP>(FillValue))) {
    return reportMatrixError(II, "Unsuppoted MatrixElemType:", *Element,
                             "!\nAMX provides support for int8_t, uint8_t, int32_t, bf16 and float!\n");
  }
  const StringRef Use = stringOperand(II, 4);
  int64_t Factor;
  if (Use == "matrix.use.b" && Element->isIntegerTy(8))
    Factor = 4;
  else if (Use == "matrix.use.b" && isSixteenBit(Element))
    Factor = 2;
  else if (Use == "matrix.use.a" || Use == "matrix.use.accumulator")
    Factor = 1;
  else {
    return reportMatrixError(II, "Unsuppoted matrix use:", Use,
                             "!\nWe support matrix use: matrix.use.a, matrix.use.b and matrix.use.accumulator!\n");
  }
  const auto Shape = tileShape(II, 1, 2, Size, Factor, "tilezero");
  if (!Shape)
    return false;
  const auto [Rows, RowBytes] = *Shape;
  // Fills of other values were rewritten before code generation into a zero
  // fill and a loop over the slices, so every fill here is all zero.
  IRBuilder<> Builder(II);
  Value *Tile = Builder.CreateIntrinsic(Intrinsic::x86_tilezero_internal, {},
                                        {Builder.getInt16(Rows), Builder.getInt16(RowBytes)});
  replaceWithTile(Builder, II, Tile);
  return true;
}

// Rewrites result = A * B + C as one tile dot product. Operands 0 to 2 are A, B and C, and 3 to 5
// are M, K and N: A has M rows of K elements, and the result has M rows of N.
bool X86LowerMatrixIntrinsicsImpl::ProcessMatrixMad(IntrinsicInst *II) {
  FixedVectorType *A = matrixType(II->getArgOperand(0)->getType());
  FixedVectorType *Result = matrixType(II->getType());
  if (!A || !Result || !matrixType(II->getArgOperand(1)->getType()) ||
      !matrixType(II->getArgOperand(2)->getType()))
    return reportNotAMatrix(II);
  Type *AElement = A->getElementType(), *ResultElement = Result->getElementType();
  Intrinsic::ID Tile;
  // The three named variants fix the signedness of the int8 factors, A first: sumad is signed by
  // unsigned. LLVM integer types have no sign, so it has to come from the name. Plain mad means
  // signed for int8, and its instruction follows from the element types of A and of the result.
  switch (matrixIntrinsicOf(II)) {
  case MatrixIntrinsic::SUMad:
    Tile = Intrinsic::x86_tdpbsud_internal;
    break;
  case MatrixIntrinsic::USMad:
    Tile = Intrinsic::x86_tdpbusd_internal;
    break;
  case MatrixIntrinsic::UUMad:
    Tile = Intrinsic::x86_tdpbuud_internal;
    break;
  default:
    if (AElement->isFloatTy() && ResultElement->isFloatTy())
      Tile = Intrinsic::x86_tmmultf32ps_internal;
    else if (AElement->isIntegerTy(16) && ResultElement->isFloatTy())
      Tile = Intrinsic::x86_tdpbf16ps_internal;
    else if (AElement->isIntegerTy(8) && ResultElement->isIntegerTy(32))
      Tile = Intrinsic::x86_tdpbssd_internal;
    else if (AElement->isHalfTy() && ResultElement->isFloatTy())
      Tile = Intrinsic::x86_tdpfp16ps_internal;
    else {
      reportCodeGenCallError(*II, "unsupported Matrix type of matrix.mad!");
      return false;
    }
  }
  const std::optional<int64_t> M = constantOperand(II, 3), K = constantOperand(II, 4), N = constantOperand(II, 5);
  if (!M || !K || !N)
    return reportShapeNotConstant(II);
  const int64_t AElementBytes = AElement->getPrimitiveSizeInBits().getFixedValue() / 8;
  // The shape operands are 16-bit: a larger one would name another shape.
  auto FitsShape = [](int64_t Value) { return Value >= 1 && Value <= 0xffff; };
  // Row lengths are in bytes. With int8 factors, M = 16, K = 64 and N = 16, a result row has 16 *
  // 4 = 64 bytes and an A row 64 * 1 = 64. The 4 stands for the 32-bit elements of the result.
  const int64_t CRowBytes = product(*N, 4), ARowBytes = product(*K, AElementBytes);
  // Keeps getInt16 from dropping bits: 65537 rows would otherwise turn into 1. Testing the row
  // bytes also rejects zero and negative N and K. This bound is the width of the operands, not the
  // limit of 16 rows and 64 bytes that tileShape applies.
  if (!FitsShape(*M) || !FitsShape(CRowBytes) || !FitsShape(ARowBytes)) {
    return reportMatrixError(II, "Unsupported size for matrix.mad! M = ", *M, " N = ", *N, " K = ", *K, "!");
  }
  IRBuilder<> Builder(II);
  Value *C = vectorToTile(Builder, II->getArgOperand(2));
  Value *ATile = vectorToTile(Builder, II->getArgOperand(0));
  Value *BTile = vectorToTile(Builder, II->getArgOperand(1));
  // The tile intrinsic wants the accumulator ahead of the two factors, while the matrix call has
  // it last. The shapes are the rows, the bytes of a result row and the bytes of an A row, in that
  // order.
  Value *Sum = Builder.CreateIntrinsic(
      Tile, {}, {Builder.getInt16(*M), Builder.getInt16(CRowBytes), Builder.getInt16(ARowBytes), C, ATile, BTile});
  replaceWithTile(Builder, II, Sum);
  return true;
}

// Like the pair load, this needs the transpose extension, so each call ends as a build error
// without a look at its operands.
bool X86LowerMatrixIntrinsicsImpl::ProcessMatrixTranspose(IntrinsicInst *II) {
  reportCodeGenCallError(*II, "Can't lowering transpose.\n");
  return false;
}

namespace {

/// The flat element index row × columns + column, in the row's type.
Value *sliceStart(IRBuilder<> &Builder, Value *Row, Value *Column, Value *Columns) {
  Type *T = Row->getType();
  // Row 2, column 3 of a matrix with 16 columns gives 2 * 16 + 3 = 35. All three may be run-time
  // values of different widths; they are brought to the type of the row because LLVM arithmetic
  // requires equal types.
  Value *RowStart = Builder.CreateMul(Row, Builder.CreateSExtOrTrunc(Columns, T));
  return Builder.CreateAdd(RowStart, Builder.CreateSExtOrTrunc(Column, T));
}

// Both slice handlers test the layout first, because the index computed by sliceStart holds only
// where the elements of a row are adjacent.
bool reportSlicingLayout(IntrinsicInst *II, StringRef Layout) {
  return reportMatrixError(II, "Unsuppoted Layout:", Layout, "!\nWe support layout for slicing: matrix.rowmajor!\n");
}

} // namespace

// Goes through memory: the whole matrix is stored in a stack slot and the slice is loaded from the
// computed address. This allows a row and column known only at run time. Operands 1 and 2 are the
// row and column, 5 the number of columns and 6 the layout.
bool X86LowerMatrixIntrinsicsImpl::ProcessMatrixExtractRowSlice(IntrinsicInst *II) {
  const StringRef Layout = stringOperand(II, 6);
  if (Layout != "matrix.rowmajor")
    return reportSlicingLayout(II, Layout);
  Value *Matrix = II->getArgOperand(0);
  auto *Slice = matrixType(II->getType());
  auto *MatrixVector = matrixType(Matrix->getType());
  if (!MatrixVector || !Slice || Slice->getElementType() != MatrixVector->getElementType() ||
      Slice->getNumElements() > MatrixVector->getNumElements())
    return reportNotAMatrix(II);
  AllocaInst *Slot = createAllocaInstAtEntry(&II->getFunction()->getEntryBlock(), Matrix->getType());
  IRBuilder<> Builder(II);
  Builder.CreateAlignedStore(Matrix, Slot, Slot->getAlign());
  Value *Start = sliceStart(Builder, II->getArgOperand(1), II->getArgOperand(2), II->getArgOperand(5));
  Type *Element = cast<FixedVectorType>(Matrix->getType())->getElementType();
  Value *Address = Builder.CreateGEP(Element, Slot, Start);
  const DataLayout &DL = II->getDataLayout();
  // The slice can start at any element, so only the alignment of one element may be promised. The
  // alignment of the slot or of the slice vector would be wrong for a start such as index 35.
  Value *Result = Builder.CreateAlignedLoad(Slice, Address, DL.getABITypeAlign(Slice->getElementType()));
  Result->takeName(II);
  II->replaceAllUsesWith(Result);
  II->eraseFromParent();
  return true;
}

// Stores the matrix in a stack slot, overwrites the slice there and loads the whole matrix back as
// the result. The slice in operand 1 moves the rest up by one compared with the extraction: row 2,
// column 3, columns 6, layout 7.
bool X86LowerMatrixIntrinsicsImpl::ProcessMatrixInsertRowSlice(IntrinsicInst *II) {
  const StringRef Layout = stringOperand(II, 7);
  if (Layout != "matrix.rowmajor")
    return reportSlicingLayout(II, Layout);
  Value *Matrix = II->getArgOperand(0);
  Value *Slice = II->getArgOperand(1);
  auto *SliceType = matrixType(Slice->getType());
  auto *MatrixVector = matrixType(Matrix->getType());
  // LLVM types are unique within a context, so comparing pointers compares types. The result must
  // have exactly the type of the matrix, as it is loaded from the slot made for that type.
  if (!MatrixVector || !SliceType || II->getType() != MatrixVector ||
      SliceType->getElementType() != MatrixVector->getElementType() ||
      SliceType->getNumElements() > MatrixVector->getNumElements())
    return reportNotAMatrix(II);
  AllocaInst *Slot = createAllocaInstAtEntry(&II->getFunction()->getEntryBlock(), Matrix->getType());
  IRBuilder<> Builder(II);
  Builder.CreateAlignedStore(Matrix, Slot, Slot->getAlign());
  Value *Start = sliceStart(Builder, II->getArgOperand(2), II->getArgOperand(3), II->getArgOperand(6));
  Value *Address = Builder.CreateGEP(SliceType->getElementType(), Slot, Start);
  const DataLayout &DL = II->getDataLayout();
  // The order of the three accesses matters: this store must follow that of the whole matrix and
  // precede the final load. As above, only element alignment holds at the slice address.
  Builder.CreateAlignedStore(Slice, Address, DL.getABITypeAlign(SliceType->getElementType()));
  Value *Result = Builder.CreateAlignedLoad(II->getType(), Slot, Slot->getAlign());
  Result->takeName(II);
  II->replaceAllUsesWith(Result);
  II->eraseFromParent();
  return true;
}

namespace {

/// Lines one prefetch call may ask for; a larger count would only make the
/// build slow and the code large.
constexpr int64_t MaxPrefetchLines = 4096;

} // namespace

// Expands into one prefetch instruction per line, a line being a row, a packed row or a column
// depending on the layout. The shape, cache level and element bits must be constants because the
// expansion happens at build time; the stride in operand 4 may vary.
bool X86LowerMatrixIntrinsicsImpl::ProcessMatrixPrefetch(IntrinsicInst *II) {
  const std::optional<int64_t> R = constantOperand(II, 1), C = constantOperand(II, 2),
                               Level = constantOperand(II, 3), Bits = constantOperand(II, 5);
  if (!R || !C || !Level || !Bits)
    return reportShapeNotConstant(II);
  const StringRef Layout = stringOperand(II, 6);
  // A combination not listed keeps zero lines: the call is then erased without a prefetch, which
  // is harmless for a hint. Packed 16-bit data joins two rows in a line and packed 8-bit data
  // four, so 64 rows of int8 need 16 prefetches.
  int64_t Lines = 0;
  if (Layout == "matrix.packed" && *Bits == 16)
    Lines = *R / 2;
  else if (Layout == "matrix.packed" && *Bits == 8)
    Lines = *R / 4;
  else if (Layout == "matrix.rowmajor")
    Lines = *R;
  else if (Layout == "matrix.columnmajor")
    Lines = *C;
  if (Lines > MaxPrefetchLines) {
    return reportMatrixError(II, "Too many lines for matrix.prefetch: ", Lines, " (at most ", MaxPrefetchLines, ")!");
  }
  const uint64_t CacheLevel = static_cast<uint64_t>(*Level);
  // Level 0 maps to locality 3, the strongest, level 1 to 2 and the rest to 1. The unsigned
  // conversion turns a negative level into a huge one, so it falls in the last group.
  const unsigned Locality = CacheLevel == 0 ? 3 : CacheLevel == 1 ? 2 : 1;
  IRBuilder<> Builder(II);
  Value *Base = genericPointer(Builder, II->getArgOperand(0));
  Value *Stride = Builder.CreateSExtOrTrunc(II->getArgOperand(4), Builder.getInt64Ty());
  for (int64_t Line = 0; Line < Lines; ++Line) {
    Value *Offset = Builder.CreateMul(Stride, Builder.getInt64(product(Line, *Bits) / 8));
    Value *Address = Builder.CreateGEP(Builder.getInt8Ty(), Base, Offset);
    // The constants after the address are 0 for a read, the locality, and 1 for the data cache.
    Builder.CreateIntrinsic(Intrinsic::prefetch, {Address->getType()},
                            {Address, Builder.getInt32(0), Builder.getInt32(Locality), Builder.getInt32(1)});
  }
  II->eraseFromParent();
  return true;
}

namespace {

/// What a call of one intrinsic must have for its rewrite to read it: at
/// least `Operands` operands, pointers and integers where it reads them.
struct OperandShape {
  // One more than the highest operand index that the handler reads.
  unsigned Operands;
  SmallVector<unsigned, 3> Pointers;
  SmallVector<unsigned, 3> Integers;
};

// Must stay in step with the handlers, which call getArgOperand without a bounds check. A load
// reads up to operand 8 and so asks for 9. Only operands used as addresses or in integer
// arithmetic are listed by type; shapes and metadata are checked where they are read. The default
// covers kinds that read nothing.
OperandShape operandShapeOf(MatrixIntrinsic Kind) {
  switch (Kind) {
  case MatrixIntrinsic::Load:
    return {9, {0}, {1}};
  case MatrixIntrinsic::Store:
    return {10, {1}, {2}};
  case MatrixIntrinsic::Fill:
    return {5, {}, {}};
  case MatrixIntrinsic::Mad:
  case MatrixIntrinsic::SUMad:
  case MatrixIntrinsic::USMad:
  case MatrixIntrinsic::UUMad:
    return {6, {}, {}};
  case MatrixIntrinsic::ExtractRowSlice:
    return {7, {}, {1, 2, 5}};
  case MatrixIntrinsic::InsertRowSlice:
    return {8, {}, {2, 3, 6}};
  case MatrixIntrinsic::Prefetch:
    return {7, {0}, {4}};
  default:
    return {0, {}, {}};
  }
}

/// Whether `II` has the operands its rewrite reads, as the declaration of
/// a name LLVM does not know may give it any.
bool hasOperandShape(const IntrinsicInst *II, MatrixIntrinsic Kind) {
  const OperandShape Shape = operandShapeOf(Kind);
  // The count has to be tested first, since the type checks below index the operands directly.
  if (II->arg_size() < Shape.Operands)
    return false;
  return all_of(Shape.Pointers, [II](unsigned I) { return II->getArgOperand(I)->getType()->isPointerTy(); }) &&
         all_of(Shape.Integers, [II](unsigned I) { return II->getArgOperand(I)->getType()->isIntegerTy(); });
}

} // namespace

// Returns true when the call was replaced or erased, and false when it is no matrix intrinsic or
// an error was reported. After a true result the pointer II is dangling.
bool X86LowerMatrixIntrinsicsImpl::ProcessMatrixIntrinsics(IntrinsicInst *II) {
  const MatrixIntrinsic Kind = matrixIntrinsicOf(II);
  if (Kind != MatrixIntrinsic::None && !hasOperandShape(II, Kind))
    return reportMatrixError(II, "The operands of ", II->getCalledFunction()->getName(),
                             " are not those of a matrix operation!");
  switch (Kind) {
  case MatrixIntrinsic::None:
    return false;
  case MatrixIntrinsic::Load:
    return ProcessMatrixLoad(II);
  case MatrixIntrinsic::LoadPair:
    return ProcessMatrixLoadPair(II);
  case MatrixIntrinsic::Store:
    return ProcessMatrixStore(II);
  case MatrixIntrinsic::Fill:
    return ProcessMatrixFill(II);
  case MatrixIntrinsic::Mad:
  case MatrixIntrinsic::SUMad:
  case MatrixIntrinsic::USMad:
  case MatrixIntrinsic::UUMad:
    return ProcessMatrixMad(II);
  case MatrixIntrinsic::Transpose:
    return ProcessMatrixTranspose(II);
  case MatrixIntrinsic::ExtractRowSlice:
    return ProcessMatrixExtractRowSlice(II);
  case MatrixIntrinsic::InsertRowSlice:
    return ProcessMatrixInsertRowSlice(II);
  case MatrixIntrinsic::Prefetch:
    return ProcessMatrixPrefetch(II);
  }
  return false;
}

bool X86LowerMatrixIntrinsicsImpl::runImpl(Function &F) {
  if (F.isDeclaration())
    return false;
  // The calls are gathered before any is rewritten, because the handlers erase and insert
  // instructions and would disturb the walk over the block. A handler erases just the call it was
  // given, so the other pointers stay valid. The depth-first walk from the entry leaves out
  // unreachable blocks.
  SmallVector<IntrinsicInst *, 16> Calls;
  for (BasicBlock *BB : depth_first(&F.getEntryBlock()))
    for (Instruction &I : *BB)
      if (auto *II = dyn_cast<IntrinsicInst>(&I); II && matrixIntrinsicOf(II) != MatrixIntrinsic::None)
        Calls.push_back(II);
  bool Changed = false;
  for (IntrinsicInst *II : Calls)
    Changed |= ProcessMatrixIntrinsics(II);
  return Changed;
}

PreservedAnalyses X86LowerMatrixIntrinsicsPass::run(Function &F, FunctionAnalysisManager &) {
  // A new implementation object serves each function. Any rewrite gives up all cached analyses,
  // even though the handlers add and remove no blocks.
  return X86LowerMatrixIntrinsicsImpl().runImpl(F) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

namespace {

// Wraps the same implementation for the legacy pass manager, so both managers give the same
// rewrite.
class X86LowerMatrixIntrinsicsLegacy : public FunctionPass {
public:
  static char ID;
  X86LowerMatrixIntrinsicsLegacy() : FunctionPass(ID) {
    // Registers the pass when it is first constructed; the function is defined by the
    // INITIALIZE_PASS macro below, and repeated calls have no further effect.
    initializeX86LowerMatrixIntrinsicsLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "X86 transform matrix intrinsics to amx intrinsics"; }

  // Runs on optnone functions too: no selector takes these calls.
  bool runOnFunction(Function &F) override { return X86LowerMatrixIntrinsicsImpl().runImpl(F); }
};

} // namespace

// The pass manager identifies the pass by the address of this variable; its value is irrelevant.
char X86LowerMatrixIntrinsicsLegacy::ID = 0;

// The two flags say that the pass does not merely look at the control flow graph and is not an
// analysis.
INITIALIZE_PASS(X86LowerMatrixIntrinsicsLegacy, "x86-lower-matrix-intrinsics",
                "X86 transform matrix intrinsics to amx intrinsics", false, false)

FunctionPass *llvm::createX86LowerMatrixIntrinsicsLegacyPass(const TargetMachine &) {
  // The pass is handed over as a raw pointer, and the pass manager it is added to takes ownership.
  return new X86LowerMatrixIntrinsicsLegacy();
}
