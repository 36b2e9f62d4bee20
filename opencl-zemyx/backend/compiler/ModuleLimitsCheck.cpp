/*
 * Refuses modules that break a limit on names, unroll counts or constant data, before passes work
 * on them. Three independent checks read the module without changing it, each stopping at its
 * first violation or, for constant data, summing up first. They share only the error string, which
 * is written on failure and left alone on success.
 */
#include "compiler/ModuleLimitsCheck.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/GlobalVariable.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/raw_ostream.h>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

// The number of OpenCL's constant address space in SPIR modules.
constexpr unsigned kConstantAddressSpace = 2;

/// A name as a log may show it: other bytes than printable ones escaped,
/// and cut after 64 of them.
std::string Printable(llvm::StringRef name) {
  // The cut counts bytes of the name, not of the output: an escaped byte takes up to three
  // characters, as in \01, so the text can be longer than 64.
  std::string text;
  llvm::raw_string_ostream stream(text);
  llvm::printEscapedString(name.take_front(64), stream);
  if (name.size() > 64)
    stream << "...";
  return text;
}

// An unnamed symbol passes the first test, since its name is empty. Only kernels with a body must
// have a name; a nameless helper function or kernel declaration is accepted.
bool CheckNames(const llvm::Module& module, std::string& error) {
  auto refuse = [&](const char* kind, llvm::StringRef name) {
    error = std::string("the ") + kind + " \"" + Printable(name) +
            "\" has a name that starts with byte 1, which is no symbol name";
    return false;
  };
  for (const llvm::Function& function : module) {
    if (function.getName().starts_with("\1"))
      return refuse("function", function.getName());
    if (function.getCallingConv() == llvm::CallingConv::SPIR_KERNEL && !function.isDeclaration() &&
        !function.hasName()) {
      error = "a kernel of the program has no name";
      return false;
    }
  }
  for (const llvm::GlobalVariable& variable : module.globals())
    if (variable.getName().starts_with("\1"))
      return refuse("variable", variable.getName());
  return true;
}

/// The count a loop's metadata asks its unroller for under `key`, 0 when none.
uint64_t UnrollCount(const llvm::MDNode* loop, llvm::StringRef key) {
  // Loop metadata refers to itself in its first operand. That entry is skipped like any other that
  // is not a pair of a string and a value, as are null operands and debug locations.
  for (const llvm::MDOperand& operand : loop->operands()) {
    const auto* hint = llvm::dyn_cast_or_null<llvm::MDNode>(operand.get());
    if (!hint || hint->getNumOperands() != 2)
      continue;
    const auto* name = llvm::dyn_cast_or_null<llvm::MDString>(hint->getOperand(0).get());
    if (!name || name->getString() != key)
      continue;
    // A count that needs more than 64 bits is reported as UINT64_MAX, which still exceeds the
    // limit; getZExtValue must not be called on it. The value is read as unsigned, so a 32-bit -1
    // becomes 4294967295 and is refused too.
    if (const auto* count = llvm::mdconst::dyn_extract_or_null<llvm::ConstantInt>(hint->getOperand(1)))
      return count->getValue().getActiveBits() > 64 ? UINT64_MAX : count->getZExtValue();
  }
  return 0;
}

bool CheckUnrollCounts(const llvm::Module& module, std::string& error) {
  for (const llvm::Function& function : module)
    for (const llvm::Instruction& instruction : llvm::instructions(function)) {
      // The metadata hangs on a branch instruction of the loop, so all instructions are visited;
      // declarations have none.
      const llvm::MDNode* loop = instruction.getMetadata(llvm::LLVMContext::MD_loop);
      if (!loop)
        continue;
      for (const char* key : {"llvm.loop.unroll.count", "llvm.loop.unroll_and_jam.count"}) {
        const uint64_t count = UnrollCount(loop, key);
        // The limit itself is allowed: 4096 passes, 4097 does not. A loop without the hint yields
        // 0 and passes.
        if (count > kMaxUnrollCount) {
          error = "a loop of \"" + Printable(function.getName()) + "\" asks to be unrolled " +
                  std::to_string(count) + " times, more than the limit of " +
                  std::to_string(kMaxUnrollCount);
          return false;
        }
      }
    }
  return true;
}

bool CheckConstantData(const llvm::Module& module, uint64_t maxConstantBytes, std::string& error) {
  const llvm::DataLayout& layout = module.getDataLayout();
  uint64_t total = 0;
  for (const llvm::GlobalVariable& variable : module.globals()) {
    // Declarations take no space in this module.
    if (variable.isDeclaration() || variable.getAddressSpace() != kConstantAddressSpace)
      continue;
    llvm::Type* type = variable.getValueType();
    if (!type->isSized())
      continue;
    // The allocation size includes tail padding; for a scalable type the smallest possible size is
    // counted.
    const uint64_t size = layout.getTypeAllocSize(type).getKnownMinValue();
    // The sum sticks at UINT64_MAX instead of wrapping round to a small total that would pass.
    total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
  }
  if (total <= maxConstantBytes)
    return true;
  error = "the program's constant data takes " + std::to_string(total) +
          " bytes, more than CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE (" + std::to_string(maxConstantBytes) +
          " bytes)";
  return false;
}

} // namespace

// Evaluation stops at the first check that fails, so the error names one problem only.
bool CheckModuleLimits(const llvm::Module& module, uint64_t maxConstantBytes, std::string& error) {
  return CheckNames(module, error) && CheckUnrollCounts(module, error) &&
         CheckConstantData(module, maxConstantBytes, error);
}

} // namespace Zemyx::OpenCL::DeviceBackend
