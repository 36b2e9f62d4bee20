//===- ImageLowering.cpp - Image built-ins in the forms kernels call -------===//
//
//   zemyx-bif-images <in.bc> <out.bc>
//
// The image built-ins are written over Clang's image and sampler types;
// kernels call them after the back end has lowered those types. This lowers
// them the same way (KernelTargetExtTypeLowerPass: images become pointers to
// global memory, samplers pointers to constant memory) and then replaces the
// two helpers the sources use to get at the lowered values: every call of
// an overload of zemyx_image_record by the pointer it is given, every call of
// zemyx_sampler_bits by the low 32 bits of the sampler's pointer value.
// Loads through such a pointer read the image's record, which the image
// service fills before any kernel runs and which no kernel writes: they are
// marked invariant. The only indirect calls of these built-ins are those of
// the record's callbacks, which always return and throw nothing, and are
// marked so; they are called with the convention that keeps the caller's
// general registers, the one the library-kernels build gives the callbacks.
// Together this lets a kernel load a record's fields once for all its
// work-items, across the callbacks it calls.
//
//===----------------------------------------------------------------------===//

#include "KernelTargetExtTypeLowerPass.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/CallingConv.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <vector>

namespace {

constexpr llvm::StringLiteral RecordHelper = "_Z18zemyx_image_record";
constexpr llvm::StringLiteral SamplerHelper = "zemyx_sampler_bits";

/// Marks every load through `record` (or an address computed from it) as
/// invariant.
void MarkRecordLoads(llvm::Value* record)
{
    std::vector<llvm::Value*> pending{record};
    llvm::SmallPtrSet<llvm::Value*, 16> seen{record};
    while (!pending.empty())
    {
        llvm::Value* address = pending.back();
        pending.pop_back();
        for (llvm::User* user : address->users())
        {
            if (auto* load = llvm::dyn_cast<llvm::LoadInst>(user))
            {
                if (load->getPointerOperand() == address)
                    load->setMetadata(llvm::LLVMContext::MD_invariant_load,
                                      llvm::MDNode::get(load->getContext(), {}));
            }
            else if (llvm::isa<llvm::GetElementPtrInst>(user) && seen.insert(user).second)
            {
                pending.push_back(user);
            }
        }
    }
}

/// Marks every call through a function pointer as returning and throwing
/// nothing, and gives it the callbacks' calling convention, which keeps the
/// caller's general registers across the call (the library-kernels build
/// defines every callback with it).
void MarkCallbackCalls(llvm::Module& module)
{
    for (llvm::Function& function : module)
        for (llvm::BasicBlock& block : function)
            for (llvm::Instruction& instruction : block)
                if (auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction); call && call->isIndirectCall())
                {
                    call->addFnAttr(llvm::Attribute::NoUnwind);
                    call->addFnAttr(llvm::Attribute::WillReturn);
                    call->setCallingConv(llvm::CallingConv::PreserveMost);
                }
}

/// Replaces the calls of one helper; false when a use is no call of it.
bool ReplaceHelper(llvm::Function& helper)
{
    std::vector<llvm::CallInst*> calls;
    std::vector<llvm::Value*> records;
    for (llvm::User* user : helper.users())
    {
        auto* call = llvm::dyn_cast<llvm::CallInst>(user);
        if (!call || call->getCalledOperand() != &helper || call->arg_size() != 1)
            return false;
        calls.push_back(call);
    }
    for (llvm::CallInst* call : calls)
    {
        llvm::Value* argument = call->getArgOperand(0);
        llvm::Value* replacement = nullptr;
        if (helper.getName() == SamplerHelper)
        {
            llvm::IRBuilder<> builder(call);
            llvm::Value* bits = builder.CreatePtrToInt(argument, builder.getInt64Ty());
            replacement = builder.CreateTrunc(bits, call->getType());
        }
        else if (argument->getType() == call->getType())
        {
            replacement = argument;
            records.push_back(argument);
        }
        else
        {
            return false;
        }
        call->replaceAllUsesWith(replacement);
        call->eraseFromParent();
    }
    for (llvm::Value* record : records)
        MarkRecordLoads(record);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        llvm::errs() << "usage: zemyx-bif-images <in.bc> <out.bc>\n";
        return 2;
    }
    llvm::LLVMContext ctx;
    auto buffer = llvm::MemoryBuffer::getFile(argv[1]);
    if (!buffer)
    {
        llvm::errs() << argv[1] << ": " << buffer.getError().message() << "\n";
        return 1;
    }
    auto module = llvm::parseBitcodeFile((*buffer)->getMemBufferRef(), ctx);
    if (!module)
    {
        llvm::errs() << argv[1] << ": " << llvm::toString(module.takeError()) << "\n";
        return 1;
    }
    llvm::KernelTargetExtTypeLowerPass::runImpl(**module);

    std::vector<llvm::Function*> helpers;
    for (llvm::Function& F : **module)
        if (F.isDeclaration() && (F.getName().starts_with(RecordHelper) || F.getName() == SamplerHelper))
            helpers.push_back(&F);
    for (llvm::Function* helper : helpers)
    {
        if (!ReplaceHelper(*helper))
        {
            llvm::errs() << argv[1] << ": " << helper->getName() << " is used other than called with its lowered value\n";
            return 1;
        }
        helper->eraseFromParent();
    }
    MarkCallbackCalls(**module);
    for (llvm::Function& F : **module)
        for (llvm::Type* type : F.getFunctionType()->params())
            if (type->isTargetExtTy())
            {
                llvm::errs() << argv[1] << ": " << F.getName() << " still takes a target type\n";
                return 1;
            }
    if (llvm::verifyModule(**module, &llvm::errs()))
        return 1;
    std::error_code ec;
    llvm::raw_fd_ostream out(argv[2], ec, llvm::sys::fs::OF_None);
    if (ec)
    {
        llvm::errs() << argv[2] << ": " << ec.message() << "\n";
        return 1;
    }
    llvm::WriteBitcodeToFile(**module, out);
    return 0;
}
