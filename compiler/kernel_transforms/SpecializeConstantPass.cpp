//===- SpecializeConstantPass.cpp - Specialization constants folded -------===//

#include "SpecializeConstantPass.h"
#include "OptimizationDiagInfo.h"

#include "llvm/ADT/APFloat.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Error.h"

using namespace llvm;

// Resolves specialization constants at compile time. collectSpecializations parses the option
// strings into a table keyed by id, with parseTypeName and parseValue rejecting what does not fit.
// runImpl then replaces each well-formed call by the table's value or by the call's own default
// operand. A bad option costs a warning and falls back to the default, whereas a call without a
// usable default is an error and stays in the module.
static cl::list<std::string>
    SpecConstantOptions("sycl-spec-constant", cl::Hidden,
                        cl::value_desc("id:type:value"),
                        cl::desc("Specialize specific constant."));

namespace {

constexpr const char *SpecConstantName = "__spirv_SpecConstant";

// The option text is kept beside the value so that later warnings can quote it.
struct Specialization {
  Constant *Value;
  std::string Option;
};

void warn(Module &M, const Twine &Option, const Twine &Reason) {
  M.getContext().diagnose(OptimizationWarningDiagInfo(
      "Option --sycl-spec-constant=" + Option + " is ignored because " + Reason));
}

/// "i<width>" for a width LLVM supports, "f16", "f32", "f64".
Type *parseTypeName(LLVMContext &Ctx, StringRef Name) {
  if (Name == "f16")
    return Type::getHalfTy(Ctx);
  if (Name == "f32")
    return Type::getFloatTy(Ctx);
  if (Name == "f64")
    return Type::getDoubleTy(Ctx);
  unsigned width = 0;
  // getAsInteger returns true on failure, so "i", "ix" and "i0" all end here, while "i32" leaves
  // "32" and gives width 32.
  if (!Name.consume_front("i") || Name.getAsInteger(10, width) || width == 0 ||
      width > IntegerType::MAX_INT_BITS)
    return nullptr;
  return IntegerType::get(Ctx, width);
}

/// A decimal integer that fits `Type` as a signed or an unsigned value, or
/// a floating-point literal within the range of `Type` (rounded to it);
/// null otherwise.
Constant *parseValue(Type *T, StringRef Text) {
  if (auto *integer = dyn_cast<IntegerType>(T)) {
    // The sign is taken off first, so the range checks work on an unsigned magnitude of whatever
    // width the text needs.
    bool negative = Text.consume_front("-");
    APInt magnitude;
    if (Text.empty() || Text.getAsInteger(10, magnitude))
      return nullptr;
    unsigned width = integer->getBitWidth();
    if (negative) {
      // -2^(w-1) is the most negative value of w bits.
      if (magnitude.getActiveBits() > width ||
          (magnitude.getActiveBits() == width && !magnitude.isPowerOf2()))
        return nullptr;
      return ConstantInt::get(integer, -magnitude.zextOrTrunc(width));
    }
    // The full unsigned range is allowed: for i8, 255 passes and gives the same bits as -1, while
    // 256 needs 9 bits and is refused.
    if (magnitude.getActiveBits() > width)
      return nullptr;
    return ConstantInt::get(integer, magnitude.zextOrTrunc(width));
  }
  APFloat value(T->getFltSemantics());
  Expected<APFloat::opStatus> status =
      value.convertFromString(Text, APFloat::rmNearestTiesToEven);
  if (!status) {
    // LLVM's checked builds abort when an Expected is destroyed with its error unhandled.
    consumeError(status.takeError());
    return nullptr;
  }
  // A finite text that the type can only hold as an infinity does not fit.
  if (*status & (APFloat::opInvalidOp | APFloat::opOverflow))
    return nullptr;
  return ConstantFP::get(T->getContext(), value);
}

MapVector<uint32_t, Specialization>
collectSpecializations(Module &M, ArrayRef<std::string> Options) {
  // Insertion order is kept, so the warnings about unmatched ids follow the order of the options.
  MapVector<uint32_t, Specialization> table;
  for (const std::string &option : Options) {
    StringRef text(option);
    auto [idText, rest] = text.split(':');
    auto [typeText, valueText] = rest.split(':');
    // split returns an empty second half when there is no colon, so the colons are looked for
    // separately: "5:i32" is a format error, while "5:i32:" gets through and fails later as an
    // empty value.
    if (!text.contains(':') || !rest.contains(':')) {
      warn(M, option, "the format is invalid. The expected format is id:type:value");
      continue;
    }
    // Parsing into 64 bits lets 4294967296 be read and refused instead of being cut to 0.
    uint64_t id = 0;
    if (idText.getAsInteger(10, id) || id > UINT32_MAX) {
      warn(M, option, "the id must be an unsigned int");
      continue;
    }
    Type *type = parseTypeName(M.getContext(), typeText);
    if (!type) {
      warn(M, option,
           "the type is invalid. The expected type is one of i1, i8, i16, i32, "
           "i64, f16, f32 and f64");
      continue;
    }
    Constant *value = parseValue(type, valueText);
    if (!value) {
      warn(M, option, "the value is invalid for the type");
      continue;
    }
    // The last valid option for an id wins. An invalid one has already been skipped, so it cannot
    // displace an earlier good value. The warning comes before the assignment because it quotes
    // the text about to be overwritten.
    auto found = table.find(uint32_t(id));
    if (found != table.end()) {
      warn(M, found->second.Option,
           "it is overrided by the later option with same id (" + option + ")");
      found->second = {value, option};
      continue;
    }
    table.insert({uint32_t(id), {value, option}});
  }
  return table;
}

} // namespace

SpecializeConstantPass::SpecializeConstantPass()
    : m_options(SpecConstantOptions.begin(), SpecConstantOptions.end()) {}

bool SpecializeConstantPass::runImpl(Module &M) {
  Function *specConstant = M.getFunction(SpecConstantName);
  if (!specConstant)
    return false;
  MapVector<uint32_t, Specialization> table = collectSpecializations(M, m_options);
  DenseSet<uint32_t> matched;
  // The calls are gathered first because erasing one while walking users() would invalidate the
  // iteration.
  SmallVector<CallInst *, 8> calls;
  for (User *user : specConstant->users())
    if (auto *call = dyn_cast<CallInst>(user); call && call->getCalledOperand() == specConstant)
      calls.push_back(call);
  for (CallInst *call : calls) {
    // Without a default of its own type the call cannot be resolved, and the
    // declaration has no definition anywhere.
    if (call->arg_size() < 2 || call->getArgOperand(1)->getType() != call->getType()) {
      M.getContext().diagnose(OptimizationErrorDiagInfo(
          "Function \"" + call->getFunction()->getName() + "\": a call of " +
          SpecConstantName + " without a default value of its type"));
      // The refused call stays a user of the declaration, which therefore also survives the end of
      // this function.
      continue;
    }
    Value *replacement = call->getArgOperand(1);
    auto *id = dyn_cast<ConstantInt>(call->getArgOperand(0));
    // The width check comes before the lookup, whose key has 32 bits: an i64 id of 4294967301
    // would otherwise be cut to 5 and take that entry. An id that is not a constant gets the
    // default.
    auto entry = id && id->getValue().isIntN(32) ? table.find(id->getZExtValue())
                                                 : table.end();
    if (entry != table.end()) {
      // Marked before the types are compared, so a mismatch gives the type warning alone and not
      // also the one about an unmatched id.
      matched.insert(entry->first);
      if (entry->second.Value->getType() == call->getType())
        replacement = entry->second.Value;
      else
        warn(M, entry->second.Option,
             "the specified type doesn't match with the spec constant type "
             "defined in the module");
    }
    call->replaceAllUsesWith(replacement);
    call->eraseFromParent();
  }
  for (auto &[id, specialization] : table)
    if (!matched.contains(id))
      warn(M, specialization.Option,
           "there's no matched spec constant in the module of the given id");
  // Uses other than the replaced calls, such as a stored address, keep the declaration.
  if (specConstant->use_empty())
    specConstant->eraseFromParent();
  return true;
}

PreservedAnalyses SpecializeConstantPass::run(Module &M, ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
