//===- InstToFuncCallPass.cpp - Instructions as built-in calls ------------===//

#include "InstToFuncCallPass.h"
#include "Utils/VFABIDemangle.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

static cl::opt<bool>
    ReplaceFDivFastWithKVLM("sycl-kernel-replace-fdiv-fast-with-kvlm",
                            cl::init(false), cl::Hidden,
                            cl::desc("Replace fdiv fast with kvlm relaxed divide"));

namespace {

/// The classes of value types the tables are written in; a type without
/// one is never replaced.
enum TypeKind : unsigned {
  NoKind = 0,
  Int32 = 1,
  Int64 = 2,
  Float = 3,
  Double = 4,
  Half = 5,
  Float2 = 6,
  Float3 = 7,
  Float4 = 8,
  Float8 = 9,
  Int64x16 = 10,
  Float16 = 11,
  Double16 = 12,
};

TypeKind kindOf(Type *T) {
  if (T->isIntegerTy(32))
    return Int32;
  if (T->isIntegerTy(64))
    return Int64;
  if (T->isFloatTy())
    return Float;
  if (T->isDoubleTy())
    return Double;
  if (T->isHalfTy())
    return Half;
  auto *vector = dyn_cast<FixedVectorType>(T);
  if (!vector)
    return NoKind;
  Type *element = vector->getElementType();
  const unsigned lanes = vector->getNumElements();
  if (element->isFloatTy())
    switch (lanes) {
    case 2:
      return Float2;
    case 3:
      return Float3;
    case 4:
      return Float4;
    case 8:
      return Float8;
    case 16:
      return Float16;
    default:
      return NoKind;
    }
  if (lanes == 16 && element->isIntegerTy(64))
    return Int64x16;
  if (lanes == 16 && element->isDoubleTy())
    return Double16;
  return NoKind;
}

/// A table entry: the built-in and its calling convention.
struct Entry {
  const char *name;
  CallingConv::ID callingConv;
};

/// opcode -> (result kind, operand 0 kind) -> entry.
using OpcodeMap = DenseMap<std::pair<unsigned, unsigned>, Entry>;
using Table = DenseMap<unsigned, OpcodeMap>;

struct Row {
  unsigned opcode;
  TypeKind result, operand;
  const char *name;
};

/// The normal and fast tables of one instruction set.
class Inst2FunctionLookup {
public:
  explicit Inst2FunctionLookup(VFISAKind ISA) {
    static const Row always[] = {
        {Instruction::FPToUI, Int64, Double, "_Z13convert_ulongd"},
        {Instruction::FPToUI, Int64, Float, "_Z13convert_ulongf"},
        {Instruction::FPToUI, Int32, Double, "_Z12convert_uintd"},
        {Instruction::SIToFP, Double, Int64, "_Z14convert_doublel"},
    };
    // No row turns 16 64-bit integers into 16 doubles by sitofp.
    static const Row avx512[] = {
        {Instruction::FPToUI, Int64x16, Float16, "_Z15convert_ulong16Dv16_f"},
        {Instruction::FPToUI, Int64x16, Double16, "_Z15convert_ulong16Dv16_d"},
        {Instruction::FPToSI, Int64, Float, "_Z12convert_longf"},
        {Instruction::FPToSI, Int64x16, Float16, "_Z14convert_long16Dv16_f"},
        {Instruction::FPToSI, Int64, Double, "_Z12convert_longd"},
        {Instruction::FPToSI, Int64x16, Double16, "_Z14convert_long16Dv16_d"},
        {Instruction::SIToFP, Float, Int64, "_Z13convert_floatl"},
        {Instruction::SIToFP, Float16, Int64x16, "_Z15convert_float16Dv16_l"},
        {Instruction::UIToFP, Double, Int64, "_Z14convert_doublem"},
        {Instruction::UIToFP, Float, Int64, "_Z13convert_floatm"},
        {Instruction::UIToFP, Float16, Int64x16, "_Z15convert_float16Dv16_m"},
        {Instruction::UIToFP, Double16, Int64x16, "_Z16convert_double16Dv16_m"},
    };
    static const Row fast[] = {
        {Instruction::FDiv, Float, Float, "_Z9divide_rmff"},
        {Instruction::FDiv, Float2, Float2, "_Z9divide_rmDv2_fS_"},
        {Instruction::FDiv, Float3, Float3, "_Z9divide_rmDv3_fS_"},
        {Instruction::FDiv, Float4, Float4, "_Z9divide_rmDv4_fS_"},
        {Instruction::FDiv, Float8, Float8, "_Z9divide_rmDv8_fS_"},
        {Instruction::FDiv, Float16, Float16, "_Z9divide_rmDv16_fS_"},
    };
    add(m_normal, always);
    if (ISA == VFISAKind::AVX512)
      add(m_normal, avx512);
    if (ReplaceFDivFastWithKVLM || ISA == VFISAKind::SSE || ISA == VFISAKind::AVX)
      add(m_fast, fast);
  }

  /// The entry for I in the table its flags choose; null when none.
  const Entry *find(const Instruction &I) const {
    const bool fastMath = isa<FPMathOperator>(I) && I.isFast();
    const Table &table = fastMath ? m_fast : m_normal;
    auto opcode = table.find(I.getOpcode());
    if (opcode == table.end() || I.getNumOperands() == 0)
      return nullptr;
    const TypeKind result = kindOf(I.getType());
    const TypeKind operand = kindOf(I.getOperand(0)->getType());
    if (result == NoKind || operand == NoKind)
      return nullptr;
    auto entry = opcode->second.find({result, operand});
    return entry == opcode->second.end() ? nullptr : &entry->second;
  }

private:
  template <size_t N> static void add(Table &table, const Row (&rows)[N]) {
    for (const Row &row : rows)
      table[row.opcode][{row.result, row.operand}] = {row.name, CallingConv::C};
  }

  Table m_normal;
  Table m_fast;
};

} // namespace

bool InstToFuncCallImpl::run(Module &M, VFISAKind ISA) {
  const Inst2FunctionLookup lookup(ISA);
  SmallVector<Instruction *, 16> replaced;
  for (Function &F : M) {
    for (Instruction &I : instructions(F)) {
      const Entry *entry = lookup.find(I);
      if (!entry)
        continue;
      SmallVector<Type *, 2> params;
      for (Value *operand : I.operands())
        params.push_back(operand->getType());
      FunctionType *type = FunctionType::get(I.getType(), params, false);
      // A function of that name with another type is not the built-in.
      Function *existing = M.getFunction(entry->name);
      if (existing && existing->getFunctionType() != type)
        continue;
      FunctionCallee callee = M.getOrInsertFunction(entry->name, type);
      // A declaration made here says what the built-in is, as the library's
      // declarations do: the vectoriser calls a variant only of a function
      // that neither touches memory nor throws and that returns, whatever
      // the call site says.
      if (auto *made = dyn_cast<Function>(callee.getCallee()); made && !existing) {
        made->addFnAttr(Attribute::NoUnwind);
        made->addFnAttr(Attribute::WillReturn);
        made->setDoesNotAccessMemory();
      }
      IRBuilder<> builder(&I);
      SmallVector<Value *, 2> args(I.operands());
      CallInst *call = builder.CreateCall(callee, args, "call_conv");
      call->setCallingConv(entry->callingConv);
      call->setDebugLoc(I.getDebugLoc());
      call->addFnAttr(Attribute::NoUnwind);
      call->addFnAttr(Attribute::WillReturn);
      call->setDoesNotAccessMemory();
      I.replaceAllUsesWith(call);
      replaced.push_back(&I);
    }
  }
  for (Instruction *I : replaced)
    I->eraseFromParent();
  return !replaced.empty();
}

PreservedAnalyses InstToFuncCallPass::run(Module &M, ModuleAnalysisManager &) {
  const VFISAKind isa =
      CompilationUtils::getVectorVariantISAOverride().value_or(m_isa);
  return InstToFuncCallImpl().run(M, isa) ? PreservedAnalyses::none()
                                          : PreservedAnalyses::all();
}
