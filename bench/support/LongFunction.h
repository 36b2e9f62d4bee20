#pragma once

// A generated function of many blocks for the passes that walk the
// dominator tree: if-then diamonds in a row, each join dominating the next,
// so that the tree is as deep as the function is long; after every
// `loopEvery`-th diamond a loop, after every `nestEvery`-th a loop with a
// loop inside.

#include <llvm/IR/Function.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/Module.h>

#include <vector>

namespace BenchSupport
{

/// Defines `name(i1)` in `module` with `diamonds` diamonds; returns the
/// headers of the outer loops in program order.
inline std::vector<llvm::BasicBlock*> BuildLongFunction(llvm::Module& module, const char* name,
                                                        unsigned diamonds, unsigned loopEvery,
                                                        unsigned nestEvery)
{
    using namespace llvm;
    LLVMContext& context = module.getContext();
    auto* type = FunctionType::get(Type::getVoidTy(context), {Type::getInt1Ty(context)}, false);
    Function* f = Function::Create(type, Function::ExternalLinkage, name, module);
    Argument* flag = f->getArg(0);
    std::vector<BasicBlock*> headers;
    BasicBlock* current = BasicBlock::Create(context, "entry", f);
    IRBuilder<> b(current);
    auto block = [&] { return BasicBlock::Create(context, "", f); };
    for (unsigned d = 1; d <= diamonds; ++d)
    {
        BasicBlock* then = block();
        BasicBlock* join = block();
        b.SetInsertPoint(current);
        b.CreateCondBr(flag, then, join);
        b.SetInsertPoint(then);
        b.CreateBr(join);
        current = join;
        if (nestEvery && d % nestEvery == 0)
        {
            BasicBlock *outer = block(), *inner = block(), *latch = block(), *exit = block();
            b.SetInsertPoint(current);
            b.CreateBr(outer);
            b.SetInsertPoint(outer);
            b.CreateBr(inner);
            b.SetInsertPoint(inner);
            b.CreateCondBr(flag, inner, latch);
            b.SetInsertPoint(latch);
            b.CreateCondBr(flag, outer, exit);
            headers.push_back(outer);
            current = exit;
        }
        else if (loopEvery && d % loopEvery == 0)
        {
            BasicBlock *header = block(), *exit = block();
            b.SetInsertPoint(current);
            b.CreateBr(header);
            b.SetInsertPoint(header);
            b.CreateCondBr(flag, header, exit);
            headers.push_back(header);
            current = exit;
        }
    }
    b.SetInsertPoint(current);
    b.CreateRetVoid();
    return headers;
}

} // namespace BenchSupport
