//===- KernelEnumeration.cpp - Kernels and their argument records ---------===//
//
// Which functions are kernels and how their explicit arguments are laid out
// in the argument buffer that the kernel runner fills. The argument
// preparation pass, the back end and the CPU device all read this layout: a
// wrong offset here corrupts every run of the kernel.
//
//===----------------------------------------------------------------------===//

#include "Utils/CompilationUtils.h"
#include "Utils/ImplicitArgsUtils.h"
#include "Utils/TypeAlignment.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Error.h"

using namespace llvm::SYCLKernelMetadataAPI;

namespace llvm {
namespace CompilationUtils {

namespace {

/// Alloc size of a sized type of fixed size; 0 for every other type
/// (scalable vectors, functions, opaque target types).
uint32_t allocSizeOrZero(const DataLayout &DL, Type *T) {
  if (!T->isSized())
    return 0;
  TypeSize size = DL.getTypeAllocSize(T);
  if (size.isScalable())
    return 0;
  return static_cast<uint32_t>(size.getFixedValue());
}

/// Element count (3 kept or recorded as 4) in the low 16 bits, element bytes
/// in the high 16 bits.
uint32_t packVectorSize(FixedVectorType *T, bool keepThree) {
  uint32_t count = T->getNumElements();
  if (count == 3 && !keepThree)
    count = 4;
  uint32_t elementBytes = T->getElementType()->getPrimitiveSizeInBits() / 8;
  return (count & 0xFFFFu) | (elementBytes << 16);
}

struct PrefixKind {
  StringLiteral Prefix;
  KernelArgumentKind Kind;
  bool IsMemoryObject;
};

/// Base-type prefixes of pointer arguments, first match wins: the longer
/// image prefixes come before the shorter ones they start with.
constexpr PrefixKind PointerBaseTypes[] = {
    {"image1d_array_", KARG_IMAGE_1D_ARRAY, true},
    {"image1d_buffer_", KARG_IMAGE_1D_BUFFER, true},
    {"image1d_", KARG_IMAGE_1D, true},
    {"image2d_depth_", KARG_IMAGE_2D_DEPTH, true},
    {"image2d_array_depth_", KARG_IMAGE_2D_ARRAY_DEPTH, true},
    {"image2d_array_", KARG_IMAGE_2D_ARRAY, true},
    {"image2d_", KARG_IMAGE_2D, true},
    {"image3d_", KARG_IMAGE_3D, true},
    {"pipe_ro_t", KARG_PIPE, true},
    {"pipe_wo_t", KARG_PIPE, true},
    {"queue_t", KARG_QUEUE, false},
    {"clk_event_t", KARG_CLK_EVENT, false},
    {"sampler_t", KARG_SAMPLER_OBJECT, false},
};

/// True when the base-type name gave the kind.
bool classifyByBaseType(StringRef name, KernelArgument &arg) {
  // The SPIR-V reader names a pipe argument's base type just "pipe".
  if (name == "pipe") {
    arg.Kind = KARG_PIPE;
    arg.IsMemoryObject = true;
    return true;
  }
  if (name.size() < 7)
    return false;
  name.consume_front("opencl.");
  for (const PrefixKind &entry : PointerBaseTypes) {
    if (name.starts_with(entry.Prefix)) {
      arg.Kind = entry.Kind;
      arg.IsMemoryObject = entry.IsMemoryObject;
      return true;
    }
  }
  return false;
}

/// SPIR-V image dimensions.
enum ImageDim : unsigned { Dim1D = 0, Dim2D = 1, Dim3D = 2, DimBuffer = 5 };

void classifyImage(const TargetExtType *T, KernelArgument &arg) {
  ArrayRef<unsigned> params = T->int_params();
  unsigned dim = params.size() > 0 ? params[0] : ~0u;
  unsigned depth = params.size() > 1 ? params[1] : 0;
  unsigned arrayed = params.size() > 2 ? params[2] : 0;
  uint32_t kind = KARG_INT;
  if (arrayed) {
    if (dim == Dim1D)
      kind = KARG_IMAGE_1D_ARRAY;
    else if (dim == Dim2D)
      kind = depth ? KARG_IMAGE_2D_ARRAY_DEPTH : KARG_IMAGE_2D_ARRAY;
  } else if (depth && dim == Dim2D) {
    kind = KARG_IMAGE_2D_DEPTH;
  } else if (dim == Dim1D) {
    kind = KARG_IMAGE_1D;
  } else if (dim == Dim2D) {
    kind = KARG_IMAGE_2D;
  } else if (dim == Dim3D) {
    kind = KARG_IMAGE_3D;
  } else if (dim == DimBuffer) {
    kind = KARG_IMAGE_1D_BUFFER;
  }
  arg.Kind = kind;
  arg.IsMemoryObject = kind != KARG_INT;
}

void classifyTargetExtType(const DataLayout &DL, TargetExtType *T,
                           KernelArgument &arg) {
  arg.Size = allocSizeOrZero(DL, T->getLayoutType());
  StringRef name = T->getName();
  if (name == "spirv.Pipe") {
    arg.Kind = KARG_PIPE;
    arg.IsMemoryObject = true;
  } else if (name == "spirv.Image") {
    classifyImage(T, arg);
  } else if (name == "spirv.Queue") {
    arg.Kind = KARG_QUEUE;
  } else if (name == "spirv.Sampler") {
    arg.Kind = KARG_SAMPLER_OBJECT;
  } else if (name == "spirv.DeviceEvent") {
    arg.Kind = KARG_CLK_EVENT;
  }
}

void classifyPointer(const DataLayout &DL, Argument &param, unsigned index,
                     const NamedMDValueAccessor<int> &blockLiteralSize,
                     StringRef baseTypeName, KernelArgument &arg) {
  if (index == 0 && blockLiteralSize.hasValue()) {
    arg.Kind = KARG_BLOCK_LITERAL;
    arg.Size = static_cast<uint32_t>(blockLiteralSize.get());
    return;
  }
  Type *byValType = param.hasByValAttr() ? param.getParamByValType() : nullptr;
  if (auto *vector = dyn_cast_or_null<FixedVectorType>(byValType)) {
    arg.Kind = KARG_VECTOR_BYREF;
    arg.Size = packVectorSize(vector, /*keepThree=*/true);
    return;
  }
  auto *pointerType = cast<llvm::PointerType>(param.getType());
  arg.Size = DL.getPointerSize(0);
  if (classifyByBaseType(baseTypeName, arg))
    return;
  unsigned addressSpace = pointerType->getAddressSpace();
  if (byValType && byValType->isStructTy() && addressSpace == 0) {
    arg.Kind = KARG_STRUCT;
    arg.Size = allocSizeOrZero(DL, byValType);
    return;
  }
  if (addressSpace <= 1) {
    arg.Kind = KARG_GLOBAL_PTR;
    arg.IsMemoryObject = true;
  } else if (addressSpace == 2) {
    arg.Kind = KARG_CONSTANT_PTR;
    arg.IsMemoryObject = true;
  } else {
    arg.Kind = KARG_LOCAL_PTR;
  }
}

/// One piece of an encoded target-extension name: an unsigned number with a
/// 0x, 0b, 0o or 0 prefix choosing the base.
std::optional<unsigned> parseNumberPiece(StringRef piece) {
  unsigned radix = 10;
  if (piece.consume_front_insensitive("0x"))
    radix = 16;
  else if (piece.consume_front_insensitive("0b"))
    radix = 2;
  else if (piece.consume_front_insensitive("0o"))
    radix = 8;
  else if (piece.size() > 1 && piece.front() == '0')
    radix = 8;
  unsigned value = 0;
  // getAsInteger fails on an empty text, a stray character and on values
  // that do not fit.
  if (piece.getAsInteger(radix, value))
    return std::nullopt;
  return value;
}

} // namespace

SetVector<Function *> getAllKernels(Module &M) {
  SetVector<Function *> kernels;
  SetVector<Function *> vectorized;
  KernelList list(&M);
  for (Function *kernel : list.getList()) {
    if (!kernel)
      continue;
    kernels.insert(kernel);
    // Only the two keys read here, not the whole internal set of keys.
    NamedMDValueAccessor<Function *> vectorizedKernel(kernel, "vectorized_kernel");
    NamedMDValueAccessor<Function *> maskedKernel(kernel, "vectorized_masked_kernel");
    if (Function *variant = vectorizedKernel.get())
      vectorized.insert(variant);
    if (Function *variant = maskedKernel.get())
      vectorized.insert(variant);
  }
  kernels.insert(vectorized.begin(), vectorized.end());
  return kernels;
}

Function *getFnAttributeFunction(Module &M, Function &F, StringRef AttrName) {
  if (!F.hasFnAttribute(AttrName))
    return nullptr;
  return M.getFunction(F.getFnAttribute(AttrName).getValueAsString());
}

Type *parseTargetExtTyFromName(LLVMContext &Ctx, StringRef Name) {
  SmallVector<StringRef, 8> pieces;
  Name.split(pieces, '_', /*MaxSplit=*/-1, /*KeepEmpty=*/false);
  if (pieces.empty())
    return nullptr;
  SmallVector<unsigned, 8> intParams;
  for (StringRef piece : ArrayRef(pieces).drop_front()) {
    std::optional<unsigned> value = parseNumberPiece(piece);
    if (!value)
      return nullptr;
    intParams.push_back(*value);
  }
  SmallVector<Type *, 8> typeParams(intParams.size(), Type::getInt32Ty(Ctx));
  Expected<TargetExtType *> type =
      TargetExtType::getOrError(Ctx, pieces.front(), typeParams, intParams);
  if (!type) {
    consumeError(type.takeError());
    return nullptr;
  }
  return *type;
}

void parseKernelArguments(Module *M, Function *Kernel, bool UseTLSGlobals,
                          SmallVectorImpl<KernelArgument> &Out) {
  const DataLayout &DL = M->getDataLayout();
  LLVMContext &ctx = M->getContext();
  size_t explicitCount = Kernel->arg_size();
  if (!UseTLSGlobals) {
    size_t implicitCount = ImplicitArgsUtils::getNumImplicitArgs(M);
    explicitCount = explicitCount > implicitCount ? explicitCount - implicitCount : 0;
  }

  KernelMetadataAPI user(Kernel);
  KernelInternalMetadataAPI internal(Kernel);
  // Missing list entries read as empty: a short or absent list never
  // indexes past its end.
  SmallVector<StringRef, 8> baseTypes = user.ArgBaseTypeList.getList();
  SmallVector<std::string, 8> targetExtNames = internal.ArgTypeNullValList.getList();
  const bool fromSPIRV = M->getNamedMetadata("spirv.Generator") != nullptr;

  size_t offset = 0;
  for (size_t i = 0; i < explicitCount; ++i) {
    Argument &param = *Kernel->getArg(i);
    Type *type = param.getType();
    // An unreadable encoded name leaves the lowered parameter type, which
    // classifies as kind 0 below.
    bool badTargetExtName = false;
    if (i < targetExtNames.size() && !targetExtNames[i].empty()) {
      if (Type *decoded = parseTargetExtTyFromName(ctx, targetExtNames[i]))
        type = decoded;
      else
        badTargetExtName = true;
    }
    StringRef baseType = i < baseTypes.size() ? baseTypes[i] : StringRef();

    KernelArgument arg;
    if (badTargetExtName) {
      arg.Size = allocSizeOrZero(DL, param.getType());
    } else if (type->isHalfTy()) {
      arg.Kind = KARG_HALF;
      arg.Size = 2;
    } else if (type->isFloatTy()) {
      arg.Kind = KARG_FLOAT;
      arg.Size = 4;
    } else if (type->isFloatingPointTy()) {
      arg.Kind = KARG_DOUBLE;
      arg.Size = 8;
    } else if (type->isIntegerTy()) {
      if (baseType == "sampler_t") {
        arg.Kind = KARG_SAMPLER_INT;
        arg.Size = 4;
      } else {
        arg.Size = allocSizeOrZero(DL, param.getType());
      }
    } else if (type->isStructTy()) {
      arg.Kind = KARG_STRUCT;
      arg.Size = allocSizeOrZero(DL, param.getType());
    } else if (auto *vector = dyn_cast<FixedVectorType>(type)) {
      arg.Kind = KARG_VECTOR;
      arg.Size = packVectorSize(vector, /*keepThree=*/false);
    } else if (type->isPointerTy()) {
      classifyPointer(DL, param, i, internal.BlockLiteralSize,
                      fromSPIRV ? baseType : StringRef(), arg);
    } else if (auto *targetExt = dyn_cast<TargetExtType>(type)) {
      classifyTargetExtType(DL, targetExt, arg);
    } else {
      // Arrays, scalable vectors and other types outside the model.
      arg.Size = allocSizeOrZero(DL, param.getType());
    }

    arg.Offset = static_cast<uint32_t>(
        TypeAlignment::align(TypeAlignment::getAlignment(arg), offset));
    Out.push_back(arg);
    offset = arg.Offset + TypeAlignment::getSize(arg);
  }
}

} // namespace CompilationUtils
} // namespace llvm
