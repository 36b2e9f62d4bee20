#include "metadata/MetadataAPI.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/Type.h>

namespace llvm::SYCLKernelMetadataAPI {

namespace {

// The integer constant of an operand, sign-extended to 64 bits; none for
// other operand forms and for constants wider than 64 bits.
std::optional<int64_t> loadInteger(const Metadata* md) {
  const auto* constant = mdconst::dyn_extract_or_null<ConstantInt>(md);
  if (!constant)
    return std::nullopt;
  return constant->getValue().trySExtValue();
}

Metadata* integer(LLVMContext& context, unsigned bits, uint64_t value, bool isSigned) {
  return ConstantAsMetadata::get(
      ConstantInt::get(IntegerType::get(context, bits), value, isSigned));
}

} // namespace

bool MDValueTraits<int>::load(const Metadata* md, int& out) {
  std::optional<int64_t> value = loadInteger(md);
  if (!value)
    return false;
  out = static_cast<int>(*value);
  return true;
}

Metadata* MDValueTraits<int>::generateValue(LLVMContext& context, const int& value) {
  return integer(context, 32, static_cast<uint64_t>(static_cast<int64_t>(value)), true);
}

bool MDValueTraits<unsigned long>::load(const Metadata* md, unsigned long& out) {
  std::optional<int64_t> value = loadInteger(md);
  if (!value)
    return false;
  out = static_cast<unsigned long>(*value);
  return true;
}

Metadata* MDValueTraits<unsigned long>::generateValue(LLVMContext& context,
                                                      const unsigned long& value) {
  return integer(context, 64, value, false);
}

bool MDValueTraits<bool>::load(const Metadata* md, bool& out) {
  const auto* constant = mdconst::dyn_extract_or_null<ConstantInt>(md);
  if (!constant)
    return false;
  out = constant->isOne();
  return true;
}

Metadata* MDValueTraits<bool>::generateValue(LLVMContext& context, const bool& value) {
  return integer(context, 1, value ? 1 : 0, false);
}

bool MDValueTraits<Function*>::load(const Metadata* md, Function*& out) {
  out = mdconst::dyn_extract_or_null<Function>(md);
  return true;
}

Metadata* MDValueTraits<Function*>::generateValue(LLVMContext&, Function* const& value) {
  return value ? ValueAsMetadata::get(value) : nullptr;
}

bool MDValueTraits<std::string>::load(const Metadata* md, std::string& out) {
  StringRef text;
  if (!MDValueTraits<StringRef>::load(md, text))
    return false;
  out = text.str();
  return true;
}

Metadata* MDValueTraits<std::string>::generateValue(LLVMContext& context,
                                                    const std::string& value) {
  return MDString::get(context, value);
}

bool MDValueTraits<StringRef>::load(const Metadata* md, StringRef& out) {
  if (!md) {
    out = StringRef();
    return true;
  }
  const auto* text = dyn_cast<MDString>(md);
  if (!text)
    return false;
  out = text->getString();
  return true;
}

Metadata* MDValueTraits<StringRef>::generateValue(LLVMContext& context, const StringRef& value) {
  return MDString::get(context, value);
}

bool MDValueTraits<Type*>::load(const Metadata* md, Type*& out) {
  const auto* value = dyn_cast_or_null<ValueAsMetadata>(md);
  if (!value)
    return false;
  out = value->getValue()->getType();
  return true;
}

Metadata* MDValueTraits<Type*>::generateValue(LLVMContext&, Type* const& value) {
  return ValueAsMetadata::get(UndefValue::get(value));
}

bool MDValueTraits<KernelArgument>::load(const Metadata* md, KernelArgument& out) {
  const auto* tuple = dyn_cast_or_null<MDTuple>(md);
  if (!tuple || tuple->getNumOperands() != 4)
    return false;
  std::optional<int64_t> kind = loadInteger(tuple->getOperand(0));
  std::optional<int64_t> size = loadInteger(tuple->getOperand(1));
  std::optional<int64_t> offset = loadInteger(tuple->getOperand(2));
  bool isMemoryObject = false;
  if (!kind || !size || !offset ||
      !MDValueTraits<bool>::load(tuple->getOperand(3), isMemoryObject))
    return false;
  out.Kind = static_cast<uint32_t>(*kind);
  out.Size = static_cast<uint32_t>(*size);
  out.Offset = static_cast<uint32_t>(*offset);
  out.IsMemoryObject = isMemoryObject;
  return true;
}

Metadata* MDValueTraits<KernelArgument>::generateValue(LLVMContext& context,
                                                       const KernelArgument& value) {
  return MDTuple::get(context, {integer(context, 32, value.Kind, false),
                                integer(context, 64, value.Size, false),
                                integer(context, 64, value.Offset, false),
                                integer(context, 1, value.IsMemoryObject ? 1 : 0, false)});
}

MDNode* MDValueModuleStrategy::getMetadata(const Module* owner, StringRef name) {
  const NamedMDNode* named = owner->getNamedMetadata(name);
  if (!named || named->getNumOperands() == 0)
    return nullptr;
  return named->getOperand(0);
}

void MDValueModuleStrategy::setMetadata(Module* owner, StringRef name, MDNode* node) {
  if (NamedMDNode* old = owner->getNamedMetadata(name))
    owner->eraseNamedMetadata(old);
  owner->getOrInsertNamedMetadata(name)->addOperand(node);
}

} // namespace llvm::SYCLKernelMetadataAPI
