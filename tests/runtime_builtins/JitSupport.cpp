/*
 * Creates an LLJIT, loads textual IR into it and looks up compiled addresses, turning LLVM errors
 * into null or text so that callers handle no llvm::Error.
 */
#include "JitSupport.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Support/raw_ostream.h"

#include <mutex>

std::unique_ptr<llvm::orc::LLJIT> createDefaultJit()
{
    // Target registration is process-wide, so it runs once, before any JIT is built, even with
    // several threads.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       llvm::InitializeNativeTarget();
                       llvm::InitializeNativeTargetAsmPrinter();
                   });
    auto jit = llvm::orc::LLJITBuilder().create();
    if (!jit)
    {
        // An llvm::Error destroyed unhandled aborts in checked builds, so it is consumed first.
        llvm::consumeError(jit.takeError());
        return nullptr;
    }
    return std::move(*jit);
}

std::string addModule(llvm::orc::LLJIT& jit, const std::string& ir)
{
    auto context = std::make_unique<llvm::LLVMContext>();
    llvm::SMDiagnostic diagnostic;
    std::unique_ptr<llvm::Module> module =
        llvm::parseIR(llvm::MemoryBufferRef(ir, "test"), diagnostic, *context);
    if (!module)
    {
        std::string text;
        llvm::raw_string_ostream stream(text);
        diagnostic.print("test", stream);
        return text;
    }
    // addIRModule rejects a conflicting data layout, so the JIT's own replaces whatever the text
    // declares.
    module->setDataLayout(jit.getDataLayout());
    module->setTargetTriple(jit.getTargetTriple());
    if (llvm::Error error =
            jit.addIRModule(llvm::orc::ThreadSafeModule(std::move(module), std::move(context))))
        return llvm::toString(std::move(error));
    return "";
}

void* lookupAddress(llvm::orc::LLJIT& jit, const std::string& name, std::string* error)
{
    auto address = jit.lookup(name);
    if (!address)
    {
        // Converting to text also consumes the error, so this runs even when the caller wants no
        // message.
        std::string text = llvm::toString(address.takeError());
        if (error != nullptr)
            *error = text;
        return nullptr;
    }
    return address->toPtr<void*>();
}
