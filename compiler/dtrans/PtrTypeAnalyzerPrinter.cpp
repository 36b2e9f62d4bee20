//===- PtrTypeAnalyzerPrinter.cpp - Printing the pointer types of a module -===//

#include "PtrTypeAnalyzerPrinter.h"

#include "DTransTypeManager.h"
#include "DTransTypes.h"
#include "DTransUtils.h"
#include "PtrTypeAnalyzer.h"
#include "PtrTypeAnalyzerImpl.h"
#include "TypeMetadataReader.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::dtransOP;

// Runs the pointer type analysis over a module and writes its results as indented text. The pass
// builds a type manager, a metadata reader and the analyzer, in that order, and runs the analyzer
// before any result is read. It then prints a short header, the records of module-level values and
// other constants, those of each function body, and finally four tables about GEPs, allocations
// and frees. The helpers turn types, values and pointees into strings, and lists are sorted as
// strings before printing, so their order does not depend on container iteration. The option below
// chooses between one merged list per record and separate declared and usage lists.
static cl::opt<bool>
    DTransPTAEmitCombinedSets("dtrans-pta-emit-combined-sets", cl::init(true), cl::Hidden,
                              cl::desc("Print merged results of declaration and usage types"));

namespace {

using VAT = ValueTypeInfo::ValueAnalysisType;

std::string typeText(const DTransType *Ty) {
  std::string Text;
  raw_string_ostream OS(Text);
  if (Ty)
    OS << *Ty;
  else
    OS << "<null>";
  return Text;
}

/// A value's name, or for an unnamed instruction its text.
std::string valueLabel(const Value &V) {
  // Named values get only their sigil and name. An unnamed instruction has no such label, so its
  // whole text is used; this also covers void calls, which have no result number.
  std::string Text;
  raw_string_ostream OS(Text);
  if (V.hasName()) {
    OS << (isa<GlobalValue>(V) ? "@" : "%") << V.getName();
  } else if (isa<Instruction>(V)) {
    V.print(OS);
    // Printing an instruction starts with indentation, which would break the layout here. The
    // str() call makes a separate copy before Text, which the StringRef points into, is
    // overwritten.
    Text = StringRef(Text).ltrim().str();
  } else {
    V.printAsOperand(OS, false);
  }
  return Text;
}

// Formats a pointee as its type and location, then the path if there is one. For type T at field
// 2, reached through index 1 of S, the result is "(T, field 2) path [S 1]"; byte offset 8 with no
// path gives "(T, offset 8)".
std::string pointeeText(const ValueTypeInfo::ElementPointee &P) {
  std::string Text = "(";
  Text += typeText(P.first);
  Text += ", ";
  switch (P.second.Kind) {
  case ValueTypeInfo::PointeeLoc::PLK_Field:
    Text += "field ";
    Text += std::to_string(P.second.IndexOrOffset);
    break;
  case ValueTypeInfo::PointeeLoc::PLK_ByteOffset:
    Text += "offset ";
    Text += std::to_string(P.second.IndexOrOffset);
    break;
  case ValueTypeInfo::PointeeLoc::PLK_UnknownOffset:
    Text += "unknown offset";
    break;
  }
  Text += ")";
  if (!P.second.Path.empty()) {
    Text += " path [";
    // A ListSeparator yields nothing on first use and ", " afterwards, so each list needs a fresh
    // one.
    ListSeparator Comma;
    for (const auto &[Ty, Index] : P.second.Path) {
      Text += Comma;
      Text += typeText(Ty);
      Text += " ";
      Text += std::to_string(Index);
    }
    Text += "]";
  }
  return Text;
}

std::string stateText(ValueTypeInfo::AnalysisState State) {
  switch (State) {
  case ValueTypeInfo::NotAnalyzed:
    return "NotAnalyzed";
  case ValueTypeInfo::PartiallyAnalyzed:
    return "PartiallyAnalyzed";
  case ValueTypeInfo::CompletelyAnalyzed:
    return "CompletelyAnalyzed";
  }
  // Reached only for a value outside the three states; the switch has no default, so compilers can
  // warn when an enumerator is added.
  return "?";
}

void printList(raw_ostream &OS, StringRef Title, std::vector<std::string> Items) {
  llvm::sort(Items);
  OS << "    " << Title << ": ";
  if (Items.empty())
    OS << "<none>";
  ListSeparator Comma;
  for (const std::string &Item : Items)
    OS << Comma << Item;
  OS << "\n";
}

// Writes one header line with the state and whichever flags are set, then the type lists indented
// below it.
void printRecord(raw_ostream &OS, StringRef Label, const ValueTypeInfo &Info) {
  OS << "  " << Label << ": " << stateText(Info.getAnalysisState());
  if (Info.isUnhandled())
    OS << ", Unhandled";
  if (Info.dependsOnUnhandled())
    OS << ", DependsOnUnhandled";
  if (Info.hasUnresolvedByteFlattenedGEP())
    OS << ", UnresolvedByteFlattenedGEP";
  if (Info.isPartialPointerUse())
    OS << ", PartialPointerUse";
  OS << "\n";
  const VAT D = ValueTypeInfo::VAT_Declared;
  const VAT U = ValueTypeInfo::VAT_Usage;
  // Merged form: walks the usage set and tags entries that are also in the declared set. With
  // usage {A, B} and declared {A}, the line reads "A (declared), B". The tag is added before
  // printList sorts, so it is part of the sort key.
  if (DTransPTAEmitCombinedSets) {
    std::vector<std::string> Types;
    for (DTransType *T : Info.getTypeAliases(U)) {
      Types.push_back(typeText(T));
      if (Info.canPointTo(T, D))
        Types.back() += " (declared)";
    }
    printList(OS, "aliases", Types);
    // Unlike aliases, an empty pointee set prints no line at all.
    if (!Info.getElementPointees(U).empty()) {
      std::vector<std::string> Pointees;
      for (const auto &P : Info.getElementPointees(U)) {
        Pointees.push_back(pointeeText(P));
        if (Info.getElementPointees(D).count(P))
          Pointees.back() += " (declared)";
      }
      printList(OS, "pointees", Pointees);
    }
    return;
  }
  // Separate form: both alias lines appear even when empty, declared first, while the pointee
  // lines below are skipped when empty.
  for (VAT Kind : {D, U}) {
    std::vector<std::string> Types;
    for (DTransType *T : Info.getTypeAliases(Kind))
      Types.push_back(typeText(T));
    printList(OS, Kind == D ? "declared" : "usage", Types);
  }
  for (VAT Kind : {D, U}) {
    if (Info.getElementPointees(Kind).empty())
      continue;
    std::vector<std::string> Pointees;
    for (const auto &P : Info.getElementPointees(Kind))
      Pointees.push_back(pointeeText(P));
    printList(OS, Kind == D ? "declared pointees" : "usage pointees", Pointees);
  }
}

} // namespace

PreservedAnalyses PtrTypeAnalyzerPrinterPass::run(Module &M, ModuleAnalysisManager &MAM) {
  FunctionAnalysisManager &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  // Reader and Analyzer are both built from TM, so it is declared first and destroyed last.
  DTransTypeManager TM(M.getContext());
  TypeMetadataReader Reader(TM);
  const bool Verdict = Reader.initialize(M);
  // The analyzer asks for library info one function at a time through this callback. The
  // const_cast is needed because getResult takes a non-const Function.
  PtrTypeAnalyzer Analyzer(M.getContext(), TM, Reader, M.getDataLayout(),
                           [&FAM](const Function &F) -> const TargetLibraryInfo & {
                             return FAM.getResult<TargetLibraryAnalysis>(
                                 const_cast<Function &>(F));
                           });
  Analyzer.run(M);
  PtrTypeAnalyzerImpl &Impl = Analyzer.getImpl();

  OS << "pointer types of '" << M.getModuleIdentifier() << "'\n";
  OS << "verdict: " << (Verdict ? "true" : "false") << "\n";
  OS << "unsupported address space: "
     << (Analyzer.getUnsupportedAddressSpaceSeen() ? "yes" : "no") << "\n";

  OS << "module values:\n";
  // Records of pointer-free values that hold nothing (a void call) are
  // left out.
  auto PrintValue = [&](const Value &V) {
    ValueTypeInfo *Info = Analyzer.getValueTypeInfo(&V);
    if (!Info)
      return;
    // A value of non-pointer type is still printed if it has a usage alias, a usage pointee or any
    // of the four flags, for example an integer that carries a pointer's type.
    if (!dtrans::hasPointerType(V.getType()) &&
        Info->getTypeAliases(ValueTypeInfo::VAT_Usage).empty() &&
        Info->getElementPointees(ValueTypeInfo::VAT_Usage).empty() && !Info->isUnhandled() &&
        !Info->dependsOnUnhandled() && !Info->isPartialPointerUse() &&
        !Info->hasUnresolvedByteFlattenedGEP())
      return;
    printRecord(OS, valueLabel(V), *Info);
  };
  for (const Function &F : M)
    PrintValue(F);
  for (const GlobalVariable &G : M.globals())
    PrintValue(G);
  for (const GlobalAlias &A : M.aliases())
    PrintValue(A);
  for (const GlobalIFunc &I : M.ifuncs())
    PrintValue(I);

  // Constant expressions and other constants: by their text.
  std::vector<std::pair<std::string, const ValueTypeInfo *>> Constants;
  // Globals are excluded because the loops above have already handled them. The rest are collected
  // first so that they can be sorted by label.
  Impl.ValueRecords.forEach([&](const Value *V, const ValueTypeInfo *Info) {
    if (isa<Constant>(V) && !isa<GlobalValue>(V))
      Constants.push_back({valueLabel(*V), Info});
  });
  llvm::sort(Constants, [](const auto &A, const auto &B) { return A.first < B.first; });
  for (const auto &[Label, Info] : Constants)
    printRecord(OS, Label, *Info);

  for (const Function &F : M) {
    // A declaration has no body, so it gets no section here and its arguments are not listed; the
    // function itself was handled under module values.
    if (F.isDeclaration())
      continue;
    OS << "function @" << F.getName() << ":\n";
    for (const Argument &A : F.args())
      PrintValue(A);
    for (const Instruction &I : instructions(F)) {
      PrintValue(I);
      // Constants such as null are shared by all their uses, so a record for one is looked up by
      // the using instruction and operand number. The label names both, as in "operand 1 of
      // `...`".
      for (unsigned N = 0, E = I.getNumOperands(); N != E; ++N)
        if (isa<ConstantData>(I.getOperand(N)))
          if (ValueTypeInfo *Info = Analyzer.getValueTypeInfo(&I, N)) {
            std::string Label = "operand ";
            Label += std::to_string(N);
            Label += " of `";
            Label += valueLabel(I);
            Label += "`";
            printRecord(OS, Label, *Info);
          }
    }
  }

  // The tables, in module order for instructions and by text otherwise.
  auto Ordered = [&](auto &Table) {
    std::vector<std::pair<std::string, const Value *>> Entries;
    for (const auto &Entry : Table) {
      const Value *V = Entry.first;
      std::string Label;
      if (auto *I = dyn_cast<Instruction>(V)) {
        Label = "@";
        Label += I->getFunction()->getName();
        Label += " ";
        Label += valueLabel(*V);
      } else {
        Label = valueLabel(*V);
      }
      Entries.push_back({Label, V});
    }
    llvm::sort(Entries, [](const auto &A, const auto &B) { return A.first < B.first; });
    return Entries;
  };
  OS << "byte-flattened:\n";
  for (const auto &[Label, V] : Ordered(Impl.ByteFlattenedGEPs)) {
    // GEPOperator matches both GEP instructions and constant expression GEPs, so the cast accepts
    // either kind of key.
    auto Element = Analyzer.getByteFlattenedGEPElement(cast<GEPOperator>(V));
    OS << "  " << Label << ": " << typeText(Element.first) << " " << Element.second << "\n";
  }
  OS << "flattened:\n";
  for (const auto &[Label, V] : Ordered(Impl.FlattenedGEPs)) {
    // The result is dereferenced without a check, which relies on the lookup finding an entry for
    // each key of FlattenedGEPs.
    auto Element = *Analyzer.getFlattenedGEPElement(cast<GEPOperator>(V));
    OS << "  " << Label << ": " << typeText(Element.Struct) << " " << Element.Field << " size "
       << Element.ElementSize << "\n";
  }
  OS << "allocations:\n";
  for (const auto &[Label, V] : Ordered(Impl.AllocKinds))
    OS << "  " << Label << ": "
       << dtrans::getAllocKindName(Analyzer.getAllocationCallKind(cast<CallBase>(V))) << "\n";
  OS << "frees:\n";
  for (const auto &[Label, V] : Ordered(Impl.FreeKinds))
    OS << "  " << Label << ": "
       << dtrans::getFreeKindName(Analyzer.getFreeCallKind(cast<CallBase>(V))) << "\n";
  // Reports every analysis as preserved, so the pass manager invalidates none after printing.
  return PreservedAnalyses::all();
}
