//===- GeneratedPointerModule.h - The points-to benchmark's module -*- C++ -*-===//
//
// The generated module the points-to benchmark solves, shared with the
// tests that check the offline phase changes no points-to set on it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_BENCH_IPO_GENERATEDPOINTERMODULE_H
#define ZEMYX_BENCH_IPO_GENERATEDPOINTERMODULE_H

#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

#include <memory>
#include <string>
#include <vector>

/// `Groups` groups of ten internal functions of 20 blocks of work each:
/// the functions of a group call each other in a ring and through the
/// group's table, and keep pointers in the group's eight global slots, as a
/// kernel and its helpers do. Doubling the groups doubles the constraints
/// and the facts to find.
inline std::unique_ptr<llvm::Module> generatePointerModule(llvm::LLVMContext &Context,
                                                          unsigned Groups) {
  using namespace llvm;
  constexpr unsigned Functions = 10;
  constexpr unsigned Units = 20;
  constexpr unsigned Slots = 8;
  auto M = std::make_unique<Module>("generated", Context);
  M->setDataLayout("e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128");
  M->setTargetTriple(Triple("x86_64-unknown-linux-gnu"));
  Type *Ptr = PointerType::get(Context, 0);
  Type *I32 = Type::getInt32Ty(Context);
  Type *I64 = Type::getInt64Ty(Context);
  FunctionType *FT = FunctionType::get(Ptr, {Ptr, Ptr, I64}, false);
  Function *Kernel = Function::Create(FunctionType::get(Ptr, {Ptr, I64}, false),
                                      GlobalValue::ExternalLinkage, "kernel", *M);
  IRBuilder<> KB(BasicBlock::Create(Context, "entry", Kernel));
  for (unsigned Group = 0; Group < Groups; ++Group) {
    const std::string Prefix = "g" + std::to_string(Group) + "_";
    std::vector<GlobalVariable *> Globals;
    for (unsigned G = 0; G < Slots; ++G)
      Globals.push_back(new GlobalVariable(*M, Ptr, false, GlobalValue::InternalLinkage,
                                           ConstantPointerNull::get(cast<PointerType>(Ptr)),
                                           Prefix + "slot" + std::to_string(G)));
    std::vector<Function *> Fs;
    for (unsigned F = 0; F < Functions; ++F)
      Fs.push_back(Function::Create(FT, GlobalValue::InternalLinkage,
                                    Prefix + "f" + std::to_string(F), *M));
    ArrayType *TableType = ArrayType::get(Ptr, Functions);
    std::vector<Constant *> Entries(Fs.begin(), Fs.end());
    auto *Table = new GlobalVariable(*M, TableType, true, GlobalValue::InternalLinkage,
                                     ConstantArray::get(TableType, Entries), Prefix + "table");
    for (unsigned F = 0; F < Functions; ++F) {
      Function *Fn = Fs[F];
      IRBuilder<> B(BasicBlock::Create(Context, "entry", Fn));
      Value *Other = Fn->getArg(1);
      Value *Index = Fn->getArg(2);
      Value *Last = Fn->getArg(0);
      for (unsigned U = 0; U < Units; ++U) {
        Value *Slot = B.CreateAlloca(Ptr);
        Value *Cell = B.CreateAlloca(I32);
        B.CreateStore(Last, Slot);
        B.CreateStore(Cell, Slot);
        Value *Loaded = B.CreateLoad(Ptr, Slot);
        Value *Element = B.CreateGEP(Type::getInt8Ty(Context), Loaded, Index);
        Value *Chosen = B.CreateSelect(B.CreateICmpEQ(Index, B.getInt64(U)), Element, Other);
        B.CreateStore(Chosen, Globals[(F + U) % Slots]);
        Value *Kept = B.CreateLoad(Ptr, Globals[(F + U + 1) % Slots]);
        if (U % 8 == 0) {
          Value *Entry = B.CreateGEP(TableType, Table, {B.getInt64(0), Index});
          Value *Callee = B.CreateLoad(Ptr, Entry);
          Last = B.CreateCall(FT, Callee, {Kept, Chosen, Index});
        } else if (U % 4 == 1) {
          Last = B.CreateCall(Fs[(F + 1) % Functions], {Kept, Chosen, Index});
        } else {
          Last = Chosen;
        }
      }
      B.CreateRet(Last);
    }
    Value *Result = KB.CreateCall(Fs[0], {Kernel->getArg(0), Kernel->getArg(0), Kernel->getArg(1)});
    KB.CreateStore(Result, KB.CreateGEP(Ptr, Kernel->getArg(0), KB.getInt64(Group)));
  }
  KB.CreateRet(Kernel->getArg(0));
  return M;
}

#endif // ZEMYX_BENCH_IPO_GENERATEDPOINTERMODULE_H
