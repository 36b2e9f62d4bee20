//===- DTransTypesPrinter.cpp - Printing a module's DTrans types ----------===//

#include "DTransTypesPrinter.h"

#include "DTransAllocation.h"
#include "DTransLibraryInfo.h"
#include "DTransTypeManager.h"
#include "DTransUtils.h"
#include "TypeMetadataReader.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::dtransOP;

namespace {

void printField(raw_ostream &OS, const DTransFieldMember &Field) {
  ArrayRef<DTransType *> Candidates = Field.types();
  if (Candidates.empty()) {
    OS << "<unknown>";
    return;
  }
  if (Candidates.size() > 1)
    OS << "{ ";
  ListSeparator Bar(" | ");
  for (DTransType *Candidate : Candidates) {
    OS << Bar;
    if (Candidate)
      OS << *Candidate;
    else
      OS << "<unknown>";
  }
  if (Candidates.size() > 1)
    OS << " }";
}

void printStruct(raw_ostream &OS, const DTransStructType &S) {
  OS << "  %" << (S.hasName() ? S.getName() : "<unnamed>") << ":";
  if (S.isPacked())
    OS << " packed";
  if (S.isOpaque())
    OS << " opaque";
  if (S.isLiteralStruct())
    OS << " literal";
  if (S.hasFieldConflict())
    OS << " field-conflict";
  OS << " fields " << S.getNumFields() << "\n";
  for (unsigned I = 0, E = S.getNumFields(); I != E; ++I) {
    OS << "    " << I << ": ";
    printField(OS, S.getField(I));
    OS << "\n";
  }
}

void printValueName(raw_ostream &OS, const Value &V) {
  if (V.hasName())
    OS << (isa<GlobalValue>(V) ? "@" : "%") << V.getName();
  else
    V.printAsOperand(OS, false);
}

} // namespace

PreservedAnalyses DTransTypesPrinterPass::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  DTransTypeManager TM(M.getContext());
  TypeMetadataReader Reader(TM);
  const bool Verdict = Reader.initialize(M, /*Strict=*/true, /*SkipSpecial=*/true);
  DTransLibraryInfo Library(TM, [&FAM](const Function &F) -> const TargetLibraryInfo & {
    return FAM.getResult<TargetLibraryAnalysis>(const_cast<Function &>(F));
  });
  Library.initialize(M);

  OS << "DTrans types of '" << M.getModuleIdentifier() << "'\n";
  OS << "verdict: " << (Verdict ? "true" : "false") << " (" << Reader.getVerdictReason()
     << ")\n";

  std::vector<DTransStructType *> Structs = TM.getIdentifiedStructTypes();
  llvm::sort(Structs, [](DTransStructType *A, DTransStructType *B) {
    return A->getName() < B->getName();
  });
  OS << "structs:\n";
  for (DTransStructType *S : Structs)
    printStruct(OS, *S);

  // What the IR alone says of its structs: pointer-free bodies are typed
  // from their elements; a pointer field needs a descriptor.
  std::vector<StructType *> IRStructs = M.getIdentifiedStructTypes();
  llvm::sort(IRStructs, [](StructType *A, StructType *B) { return A->getName() < B->getName(); });
  OS << "IR structs:\n";
  for (StructType *Ty : IRStructs) {
    OS << "  %" << (Ty->hasName() ? Ty->getName() : "<unnamed>") << ": ";
    if (Ty->isOpaque()) {
      OS << "opaque\n";
      continue;
    }
    if (dtrans::hasOpaquePointerFields(Ty)) {
      OS << "pointer fields, needs a descriptor\n";
      continue;
    }
    OS << "typed from the IR, fields " << Ty->getNumElements() << "\n";
    for (unsigned I = 0, E = Ty->getNumElements(); I != E; ++I) {
      OS << "    " << I << ": ";
      if (DTransType *Field = TM.getOrCreateSimpleType(Ty->getElementType(I)))
        OS << *Field;
      else
        OS << "<unknown>";
      OS << "\n";
    }
  }

  OS << "functions:\n";
  for (Function &F : M) {
    OS << "  @" << F.getName() << ": ";
    if (DTransType *Ty = Reader.getDTransTypeFromMD(&F))
      OS << *Ty;
    else
      OS << "<no type>";
    OS << "\n";
  }

  OS << "globals:\n";
  for (GlobalVariable &G : M.globals()) {
    if (!TypeMetadataReader::getDTransMDNode(G))
      continue;
    OS << "  @" << G.getName() << ": ";
    if (DTransType *Ty = Reader.getDTransTypeFromMD(&G))
      OS << *Ty;
    else
      OS << "<no type>";
    OS << "\n";
  }

  OS << "values:\n";
  for (Function &F : M)
    for (Instruction &I : instructions(F)) {
      if (!TypeMetadataReader::getDTransMDNode(I))
        continue;
      OS << "  @" << F.getName() << " ";
      printValueName(OS, I);
      OS << ": ";
      if (DTransType *Ty = Reader.getDTransTypeFromMD(&I))
        OS << *Ty;
      else
        OS << "<no type>";
      OS << "\n";
    }

  OS << "calls:\n";
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    const TargetLibraryInfo &TLI = FAM.getResult<TargetLibraryAnalysis>(F);
    for (Instruction &I : instructions(F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call)
        continue;
      Function *Callee = dtrans::getCalledFunction(*Call);
      OS << "  @" << F.getName() << " calls ";
      if (Callee)
        OS << "@" << Callee->getName();
      else
        OS << "<indirect>";
      const dtrans::AllocKind Alloc = dtrans::getAllocFnKind(Call, TLI);
      OS << ": alloc " << dtrans::getAllocKindName(Alloc);
      if (Alloc != dtrans::NotAllocation) {
        unsigned Size = dtrans::NoArgument;
        unsigned Count = dtrans::NoArgument;
        dtrans::getAllocSizeArgs(Alloc, Call, Size, Count, TLI);
        auto Arg = [](unsigned Index) {
          return Index == dtrans::NoArgument ? std::string("none") : std::to_string(Index);
        };
        OS << " (size " << Arg(Size) << ", count " << Arg(Count) << ")";
      }
      dtrans::FreeKind Free = dtrans::NotFree;
      if (dtrans::isFreeFn(Call, TLI))
        Free = dtrans::isDeleteFn(Call, TLI) ? dtrans::Delete : dtrans::Free;
      OS << ", free " << dtrans::getFreeKindName(Free);
      if (Free != dtrans::NotFree) {
        unsigned Ptr = 0;
        dtrans::getFreePtrArg(Free, Call, Ptr, TLI);
        OS << " (pointer " << Ptr << ")";
      }
      OS << ", library ";
      if (DTransFunctionType *Signature = Library.getDTransFunctionType(Callee))
        OS << *Signature;
      else
        OS << "<none>";
      OS << "\n";
    }
  }
  return PreservedAnalyses::all();
}

void dtransOP::printDTransTypes(Module &M, raw_ostream &OS) {
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  DTransTypesPrinterPass(OS).run(M, MAM);
}
