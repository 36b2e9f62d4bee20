/*
 * Reads LLVM bitcode to find its target triple or the argument records of its kernels. Both
 * readers copy the bytes into an aligned buffer and run the LLVM work inside
 * Krestfe::RunWithFatalErrorRecovery, with false as the answer when the input cannot be read.
 * Argument records come from the kernel_arg metadata lists, where operand i describes argument i,
 * and some fields fall back to the IR type when an operand is missing.
 */
#include "ProgramIR.h"

#include "FatalErrorRecovery.h"

#include <llvm/ADT/StringRef.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/IR/CallingConv.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/Error.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>

#include <memory>

namespace Zemyx::OpenCL::Framework::ProgramIR
{

namespace
{

/// The bitcode reader wants a 4-byte aligned buffer; the application's bytes
/// come at any address. Null when the copy cannot be allocated.
std::unique_ptr<llvm::MemoryBuffer> AlignedCopy(const char* bytes, size_t size)
{
    return llvm::MemoryBuffer::getMemBufferCopy(llvm::StringRef(bytes, size), "program binary");
}

/// Operand i of a metadata node as an integer; false when the node is
/// missing, too short or the operand is not an integer.
bool IntegerOperand(const llvm::MDNode* node, unsigned i, uint64_t& value)
{
    if (!node || i >= node->getNumOperands())
        return false;
    // The "or_null" form is needed because a metadata operand may itself be null.
    auto* constant = llvm::mdconst::dyn_extract_or_null<llvm::ConstantInt>(node->getOperand(i));
    if (!constant)
        return false;
    // Wider integers keep their low 64 bits; getZExtValue would assert.
    value = constant->getValue().zextOrTrunc(64).getZExtValue();
    return true;
}

/// Operand i as a string; false as for IntegerOperand.
bool StringOperand(const llvm::MDNode* node, unsigned i, llvm::StringRef& value)
{
    if (!node || i >= node->getNumOperands())
        return false;
    auto* text = llvm::dyn_cast_or_null<llvm::MDString>(node->getOperand(i).get());
    if (!text)
        return false;
    value = text->getString();
    return true;
}

// The default case stands for address space 3 only, because ReadKernel turns away larger values
// before calling this.
cl_kernel_arg_address_qualifier AddressQualifierOf(uint64_t addressSpace)
{
    switch (addressSpace)
    {
    case 0:
        return CL_KERNEL_ARG_ADDRESS_PRIVATE;
    case 1:
        return CL_KERNEL_ARG_ADDRESS_GLOBAL;
    case 2:
        return CL_KERNEL_ARG_ADDRESS_CONSTANT;
    default:
        return CL_KERNEL_ARG_ADDRESS_LOCAL;
    }
}

cl_kernel_arg_access_qualifier AccessQualifierOf(llvm::StringRef text)
{
    if (text == "read_only")
        return CL_KERNEL_ARG_ACCESS_READ_ONLY;
    if (text == "write_only")
        return CL_KERNEL_ARG_ACCESS_WRITE_ONLY;
    if (text == "read_write")
        return CL_KERNEL_ARG_ACCESS_READ_WRITE;
    return CL_KERNEL_ARG_ACCESS_NONE;
}

// Collects bits, since one argument can carry several qualifiers: "restrict const" gives RESTRICT
// and CONST together.
cl_kernel_arg_type_qualifier TypeQualifierOf(llvm::StringRef text)
{
    cl_kernel_arg_type_qualifier bits = 0;
    // Substring tests: "constant" sets CONST as well.
    if (text.contains("const"))
        bits |= CL_KERNEL_ARG_TYPE_CONST;
    if (text.contains("restrict"))
        bits |= CL_KERNEL_ARG_TYPE_RESTRICT;
    if (text.contains("volatile"))
        bits |= CL_KERNEL_ARG_TYPE_VOLATILE;
    if (text.contains("pipe"))
        bits |= CL_KERNEL_ARG_TYPE_PIPE;
    return bits;
}

/// The records of one kernel; false when an address space is not OpenCL's.
bool ReadKernel(const llvm::Function& kernel, std::vector<SKernelArgumentInfo>& records)
{
    // getMetadata returns null for a list the kernel does not have; the operand helpers accept
    // that and report the operand as missing.
    const llvm::MDNode* addressSpaces = kernel.getMetadata("kernel_arg_addr_space");
    const llvm::MDNode* accessQualifiers = kernel.getMetadata("kernel_arg_access_qual");
    const llvm::MDNode* typeNames = kernel.getMetadata("kernel_arg_type");
    const llvm::MDNode* typeQualifiers = kernel.getMetadata("kernel_arg_type_qual");
    const llvm::MDNode* names = kernel.getMetadata("kernel_arg_name");
    const llvm::MDNode* hostAccessible = kernel.getMetadata("kernel_arg_host_accessible");
    const llvm::MDNode* localSizes = kernel.getMetadata("local_mem_size");

    records.reserve(kernel.arg_size());
    for (const llvm::Argument& argument : kernel.args())
    {
        const unsigned i = argument.getArgNo();
        SKernelArgumentInfo record;

        uint64_t addressSpace = 0;
        // The metadata wins. Without it a pointer uses the address space of its IR type, and any
        // other argument stays at 0, which is private.
        if (!IntegerOperand(addressSpaces, i, addressSpace) && argument.getType()->isPointerTy())
            addressSpace = argument.getType()->getPointerAddressSpace();
        // Rejects the whole kernel, not just this argument, so a caller never gets a record list
        // with gaps.
        if (addressSpace > 3)
            return false;
        record.addressQualifier = AddressQualifierOf(addressSpace);

        llvm::StringRef text;
        if (StringOperand(accessQualifiers, i, text))
            record.accessQualifier = AccessQualifierOf(text);
        if (StringOperand(typeQualifiers, i, text))
            record.typeQualifier = TypeQualifierOf(text);
        if (StringOperand(typeNames, i, text))
        {
            // Copied into the record because the StringRef points into memory owned by the
            // LLVMContext, which is gone once the read ends.
            record.typeName = text.str();
        }
        else
        {
            // Without a type name in the metadata, the IR type is printed instead, for example
            // "i32". The stream writes straight into the record's string.
            llvm::raw_string_ostream printed(record.typeName);
            argument.getType()->print(printed);
        }
        if (StringOperand(names, i, text))
            record.name = text.str();

        uint64_t value = 0;
        // Only the value 1 counts as accessible; a missing operand or any other number gives 0.
        record.hostAccessible = IntegerOperand(hostAccessible, i, value) && value == 1 ? 1 : 0;
        // A missing operand leaves the record's default, and a larger value keeps its low 32 bits.
        if (IntegerOperand(localSizes, i, value))
            record.localMemSize = static_cast<uint32_t>(value);
        records.push_back(std::move(record));
    }
    return true;
}

} // namespace

// Reads the triple without parsing the whole module. `triple` changes only on success.
bool ReadBitcodeTriple(const char* bytes, size_t size, std::string& triple)
{
    if (!bytes || size == 0)
        return false;
    std::unique_ptr<llvm::MemoryBuffer> buffer = AlignedCopy(bytes, size);
    if (!buffer)
        return false;
    bool read = false;
    std::string reason;
    Krestfe::RunWithFatalErrorRecovery(
        [&] {
            llvm::Expected<std::string> answer = llvm::getBitcodeTargetTriple(*buffer);
            if (!answer)
            {
                // An llvm::Error must be consumed before it is destroyed; LLVM builds with error
                // checking abort otherwise.
                llvm::consumeError(answer.takeError());
                return;
            }
            triple = std::move(*answer);
            read = true;
        },
        reason);
    return read;
}

bool IsSpirX86_64Triple(const std::string& triple)
{
    // Only the part before the first dash is compared, so "spir64_x86_64-unknown-unknown" matches,
    // while plain "spir64-unknown-unknown" does not.
    const llvm::StringRef architecture = llvm::StringRef(triple).split('-').first;
    return architecture == "spir64_x86_64" || architecture == "spir_x86_64";
}

// Returns whether the bitcode parsed, not whether kernels were found: a module without kernels
// gives true and adds nothing. Entries are added to `out` without clearing it.
bool ReadKernelArgumentInfo(const char* bitcode, size_t size,
                            std::unordered_map<std::string, std::vector<SKernelArgumentInfo>>& out)
{
    if (!bitcode || size == 0)
        return false;
    std::unique_ptr<llvm::MemoryBuffer> buffer = AlignedCopy(bitcode, size);
    if (!buffer)
        return false;
    bool parsed = false;
    std::string reason;
    Krestfe::RunWithFatalErrorRecovery(
        [&] {
            // Declared before the module so that it is destroyed after it; a module must not
            // outlive its context.
            llvm::LLVMContext context;
            llvm::Expected<std::unique_ptr<llvm::Module>> module =
                llvm::parseBitcodeFile(*buffer, context);
            if (!module)
            {
                llvm::consumeError(module.takeError());
                return;
            }
            // Set before the kernels are read, so one rejected by ReadKernel is left out without
            // turning the answer into false.
            parsed = true;
            for (const llvm::Function& function : **module)
            {
                // Skips bodiless declarations and ordinary helper functions; kernels are
                // recognized by their calling convention, not by their metadata.
                if (function.isDeclaration() ||
                    function.getCallingConv() != llvm::CallingConv::SPIR_KERNEL)
                    continue;
                std::vector<SKernelArgumentInfo> records;
                // emplace keeps an existing entry, so a kernel name already in `out` retains its
                // earlier records.
                if (ReadKernel(function, records))
                    out.emplace(function.getName().str(), std::move(records));
            }
        },
        reason);
    return parsed;
}

} // namespace Zemyx::OpenCL::Framework::ProgramIR
