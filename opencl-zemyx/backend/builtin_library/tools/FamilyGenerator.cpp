//===- FamilyGenerator.cpp - Mechanical forms of the built-in library -----===//
//
// Adds to a linked built-in bitcode file the forms that follow from its own
// functions by rule (BuiltinFamilies.def):
//
//   zemyx-bif-families twins <in.bc> <out.bc>
//                      [--sub-group-variants | --sub-group-permutations=<bytes>]
//
// Every defined overload of a native_ base name gets a twin "native_" + base
// with the same parameter codes, and every overload of a relaxed base name a
// twin base + "_rm". A twin calls the function it is named after; a float
// _rm twin whose native_ form has a body of its own calls that body instead,
// so a kernel's own native_ call and the relaxed-math redirect run the same
// code. Twins that already have a body (written by hand) are kept.
// With --sub-group-variants the masked vector variants of the sub-group
// families (SubGroupVariantWriter) are linked in as well; a tier's file
// takes, with --sub-group-permutations, the shuffles permuted by parts of
// its register width (16 or 32 bytes).
//
//===----------------------------------------------------------------------===//

#include "SubGroupVariantWriter.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Linker/Linker.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

const std::set<std::string>& NativeTwinBases()
{
    static const std::set<std::string> names = {
#define BIF_NATIVE_TWIN(base) #base,
#include "BuiltinFamilies.def"
    };
    return names;
}

const std::set<std::string>& RelaxedTwinBases()
{
    static const std::set<std::string> names = {
#define BIF_RELAXED_TWIN(base) #base,
#include "BuiltinFamilies.def"
    };
    return names;
}

/// A mangled name "_Z" <length> <name> <parameters>, split.
struct MangledName
{
    std::string base;
    std::string parameters;
};

std::optional<MangledName> Split(llvm::StringRef name)
{
    if (!name.consume_front("_Z"))
        return std::nullopt;
    size_t digits = 0;
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
        ++digits;
    unsigned length = 0;
    if (digits == 0 || name.substr(0, digits).getAsInteger(10, length) || length > name.size() - digits)
        return std::nullopt;
    return MangledName{name.substr(digits, length).str(), name.substr(digits + length).str()};
}

std::string Join(const std::string& base, const std::string& parameters)
{
    return "_Z" + std::to_string(base.size()) + base + parameters;
}

/// Defines `name` with `target`'s type and attributes as a call of `callee`.
void DefineTwin(llvm::Module& m, const std::string& name, llvm::Function& target, llvm::Function& callee)
{
    // A declaration of the name (another body calls the twin) becomes the twin.
    llvm::Function* twin = m.getFunction(name);
    if (!twin)
        twin = llvm::Function::Create(target.getFunctionType(), llvm::GlobalValue::ExternalLinkage, name, m);
    twin->setLinkage(llvm::GlobalValue::ExternalLinkage);
    twin->setAttributes(target.getAttributes());
    twin->setCallingConv(target.getCallingConv());
    twin->removeFnAttr(llvm::Attribute::NoInline);
    twin->removeFnAttr(llvm::Attribute::OptimizeNone);
    llvm::IRBuilder<> b(llvm::BasicBlock::Create(m.getContext(), "entry", twin));
    std::vector<llvm::Value*> args;
    for (llvm::Argument& a : twin->args())
        args.push_back(&a);
    llvm::CallInst* call = b.CreateCall(&callee, args);
    call->setCallingConv(callee.getCallingConv());
    call->setAttributes(callee.getAttributes());
    if (twin->getReturnType()->isVoidTy())
        b.CreateRetVoid();
    else
        b.CreateRet(call);
}

bool IsFloatOverload(const llvm::Function& f)
{
    llvm::Type* t = f.getReturnType();
    if (t->isVoidTy() && f.arg_size() > 0)
        t = f.getArg(0)->getType();
    return t->getScalarType()->isFloatTy();
}

int Twins(llvm::Module& m)
{
    std::vector<llvm::Function*> originals;
    for (llvm::Function& f : m)
        if (!f.isDeclaration() && !f.hasLocalLinkage())
            originals.push_back(&f);
    for (llvm::Function* f : originals)
    {
        std::optional<MangledName> parts = Split(f->getName());
        if (!parts)
            continue;
        if (NativeTwinBases().count(parts->base))
        {
            std::string name = Join("native_" + parts->base, parts->parameters);
            llvm::Function* existing = m.getFunction(name);
            if (!existing || existing->isDeclaration())
                DefineTwin(m, name, *f, *f);
        }
        if (RelaxedTwinBases().count(parts->base))
        {
            std::string name = Join(parts->base + "_rm", parts->parameters);
            llvm::Function* existing = m.getFunction(name);
            if (existing && !existing->isDeclaration())
                continue;
            llvm::Function* callee = f;
            if (IsFloatOverload(*f))
            {
                llvm::Function* fast = m.getFunction(Join("native_" + parts->base, parts->parameters));
                if (fast && !fast->isDeclaration() &&
                    std::find(originals.begin(), originals.end(), fast) != originals.end())
                    callee = fast;
            }
            DefineTwin(m, name, *f, *callee);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The forms to link in: none, all variants, or a tier's permutations.
    std::string forms;
    bool ok = (argc == 4 || argc == 5) && llvm::StringRef(argv[1]) == "twins";
    if (ok && argc == 5)
    {
        llvm::StringRef option(argv[4]);
        unsigned bytes = 0;
        if (option == "--sub-group-variants")
            forms = WriteSubGroupVariants();
        else if (option.consume_front("--sub-group-permutations=") && !option.getAsInteger(10, bytes) &&
                 (bytes == 16 || bytes == 32))
            forms = WriteSubGroupPermutations(bytes);
        else
            ok = false;
    }
    if (!ok)
    {
        llvm::errs() << "usage: zemyx-bif-families twins <in.bc> <out.bc> "
                        "[--sub-group-variants | --sub-group-permutations=16|32]\n";
        return 2;
    }
    llvm::LLVMContext ctx;
    auto buffer = llvm::MemoryBuffer::getFile(argv[2]);
    if (!buffer)
    {
        llvm::errs() << argv[2] << ": " << buffer.getError().message() << "\n";
        return 1;
    }
    auto module = llvm::parseBitcodeFile((*buffer)->getMemBufferRef(), ctx);
    if (!module)
    {
        llvm::errs() << argv[2] << ": " << llvm::toString(module.takeError()) << "\n";
        return 1;
    }
    if (int rc = Twins(**module))
        return rc;
    if (!forms.empty())
    {
        llvm::SMDiagnostic diag;
        std::unique_ptr<llvm::Module> parsed = llvm::parseAssemblyString(forms, diag, ctx);
        if (!parsed)
        {
            diag.print("zemyx-bif-families", llvm::errs());
            return 1;
        }
        parsed->setTargetTriple((*module)->getTargetTriple());
        parsed->setDataLayout((*module)->getDataLayout());
        if (llvm::Linker::linkModules(**module, std::move(parsed)))
            return 1;
    }
    if (llvm::verifyModule(**module, &llvm::errs()))
        return 1;
    std::error_code ec;
    llvm::raw_fd_ostream out(argv[3], ec, llvm::sys::fs::OF_None);
    if (ec)
    {
        llvm::errs() << argv[3] << ": " << ec.message() << "\n";
        return 1;
    }
    llvm::WriteBitcodeToFile(**module, out);
    return 0;
}
