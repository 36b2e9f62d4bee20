//===- CatalogueGenerator.cpp - Built-in tables from the family list ------===//
//
// Writes the tables of the built-in catalogue from BuiltinFamilies.def:
//
//   zemyx-bif-catalogue names <out.inc> <declarations.h>
//     the keeper's built-in name table (BIF_KEEPER rows). Every row expands
//     into mangled names (NameMangleAPI) that must read back into
//     themselves. The table holds the conversion block first, then every
//     other name in ascending byte order of its function name; each cache
//     line (a function name, or a conversion core name) is one run, and the
//     output indexes the runs. The family counts, 27,568 entries, 1,696
//     function names and 926 cache lines bind. Also the OpenCL C
//     declarations, with their return types, of the signatures the library
//     provides, which its sources include.
//
//   zemyx-bif-catalogue header <declarations.json> <shared.rtl> <tier.rtl>...
//     the check of the functions a header declares (clang's JSON dump of
//     its declarations): each is defined by the library and listed here.
//
//   zemyx-bif-catalogue variants <out.inc> <shared.rtl> <tier.rtl>...
//     the optimiser's vector-variant, alias and masked tables (BIF_VARIANTS,
//     BIF_ALIAS, BIF_SORT_ALIAS_PREFIX rows), keeping the variants whose
//     vector function the built library defines (in the shared file or in
//     every tier's file); variants it does not define must carry a mark
//     (BIF_VARIANTS_MARK), as must the rows the process-wide table generates
//     itself; and the check of the name table against the library, with its
//     marks (BIF_KEEPER_MARK).
//
// A row that cannot be read, a signature or alias listed twice, a family
// count off, a marked entry that the library defines or a mark that marks
// nothing fails the build with the row's line (Catalogue.h).
//
//===----------------------------------------------------------------------===//

#include "Catalogue.h"

#include "Utils/BuiltinVectInfo.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <map>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>

using namespace llvm;
using namespace BuiltinCatalogue;

namespace {

/// The functions a bitcode file defines, with the types they return and
/// their attributes; fails the build when it cannot be read.
ReturnTypes definedFunctions(const char *path) {
  auto buffer = MemoryBuffer::getFile(path);
  if (!buffer) {
    errs() << path << ": " << buffer.getError().message() << "\n";
    std::exit(1);
  }
  LLVMContext context;
  Expected<std::unique_ptr<Module>> module =
      getOwningLazyBitcodeModule(std::move(*buffer), context);
  if (!module) {
    errs() << path << ": " << toString(module.takeError()) << "\n";
    std::exit(1);
  }
  ReturnTypes functions;
  for (const Function &function : **module)
    if (!function.isDeclaration()) {
      Definition definition;
      raw_string_ostream stream(definition.returns);
      function.getReturnType()->print(stream);
      definition.readsNoMemory = function.doesNotAccessMemory();
      definition.argumentMemoryOnly = function.onlyAccessesArgMemory();
      definition.noUnwind = function.doesNotThrow();
      definition.convergent = function.isConvergent();
      definition.tierForm = function.hasFnAttribute("zemyx-tier-form");
      functions.emplace(function.getName().str(), std::move(definition));
    }
  return functions;
}

/// What the library defines: the shared file's definitions and those every
/// tier's file has, with their return types, attributes and files.
Definitions libraryDefinitions(const char *sharedLibrary, ArrayRef<char *> tiers,
                               ReturnTypes &returnTypes) {
  returnTypes = definedFunctions(sharedLibrary);
  for (auto &[name, definition] : returnTypes)
    definition.inShared = true;
  std::map<std::string, size_t> tierCount;
  std::set<std::string> unmarked;
  ReturnTypes tierDefinitions;
  for (const char *tier : tiers)
    for (auto &[name, definition] : definedFunctions(tier)) {
      ++tierCount[name];
      if (!definition.tierForm)
        unmarked.insert(name);
      tierDefinitions.try_emplace(name, std::move(definition));
    }
  for (auto &[name, definition] : tierDefinitions) {
    auto [it, inserted] = returnTypes.try_emplace(name, std::move(definition));
    it->second.inSomeTier = true;
    it->second.tierForm = !unmarked.count(name);
    it->second.inEveryTier = tierCount[name] == tiers.size();
    // Defined by some tier files only: not the library's.
    if (inserted && !it->second.inEveryTier)
      returnTypes.erase(it);
  }
  Definitions defined;
  for (const auto &entry : returnTypes)
    defined.insert(entry.first);
  return defined;
}

std::unique_ptr<raw_fd_ostream> openOutput(const char *path) {
  std::error_code ec;
  auto out = std::make_unique<raw_fd_ostream>(path, ec, sys::fs::OF_Text);
  if (ec) {
    errs() << path << ": " << ec.message() << "\n";
    return nullptr;
  }
  return out;
}

int writeNameTable(const char *path, const char *declarationsPath) {
  NameTable table = buildNameTable(familyList());
  outs() << "zemyx-bif-catalogue: " << table.entries.size() << " entries (" << table.conversions
         << " conversions), " << table.functions << " function names, " << table.lines.size()
         << " cache lines\n";
  checkNameTableFigures(table);
  std::unique_ptr<raw_fd_ostream> out = openOutput(path);
  if (!out)
    return 1;
  *out << "// Generated by zemyx-bif-catalogue from BuiltinFamilies.def.\n";
  *out << "const char* const mangledNames[] = {\n";
  for (const Entry &entry : table.entries)
    *out << "  \"" << entry.mangled << "\",\n";
  *out << "};\nconst size_t mangledNamesCount = " << table.entries.size() << ";\n";
  *out << "const CacheLineRange cacheLines[] = {\n";
  for (const CacheLine &line : table.lines)
    *out << "  {\"" << line.key << "\", " << line.begin << ", " << line.end << "},\n";
  *out << "};\nconst size_t cacheLineCount = " << table.lines.size() << ";\n";
  std::unique_ptr<raw_fd_ostream> declarations = openOutput(declarationsPath);
  if (!declarations)
    return 1;
  const size_t written = writeDeclarations(familyList(), table, *declarations);
  outs() << "zemyx-bif-catalogue: " << written << " declarations of the library's signatures\n";
  return 0;
}

void writeString(raw_ostream &out, StringRef text) { out << '"' << text << '"'; }

/// The rows the process-wide vector-variant table generates itself (the
/// sub-group ballot, block reads and writes, row slices), for a module that
/// declares nothing.
std::vector<std::pair<std::string, std::string>> generatedVectInfoRows() {
  LLVMContext context;
  Module empty("catalogue", context);
  CompilationUtils::initializeVectInfo({}, empty);
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto &[scalar, kind, descriptor] : CompilationUtils::getExtendedVectInfos())
    rows.emplace_back(scalar, descriptor);
  return rows;
}

/// The vector-variant, alias and masked tables, keeping the variants whose
/// vector function the built library defines.
int writeVariantTables(const char *path, const char *sharedLibrary, ArrayRef<char *> tiers) {
  ReturnTypes returnTypes;
  const Definitions defined = libraryDefinitions(sharedLibrary, tiers, returnTypes);
  const NameTable names = buildNameTable(familyList());
  const size_t unresolvedEntries =
      checkNameTable(familyList(), names, defined, returnTypes, outs(), errs());
  if (unresolvedEntries)
    errs() << "zemyx-bif-catalogue: error: " << unresolvedEntries
           << " name table entries are not defined as listed and not marked\n";

  const std::vector<Variant> candidates = variantCandidates(familyList());
  checkVariantFamilies(familyList(), candidates);
  size_t unresolvedVariants = 0;
  const VariantTables tables = checkVariants(familyList(), candidates, generatedVectInfoRows(), defined,
                                             outs(), errs(), unresolvedVariants);
  if (unresolvedVariants)
    errs() << "zemyx-bif-catalogue: error: " << unresolvedVariants
           << " variants name no function of the library and are not marked\n";
  if (unresolvedEntries || unresolvedVariants)
    return 1;
  const auto aliases = aliasTable(familyList());
  outs() << "zemyx-bif-catalogue: " << aliases.size() << " aliases\n";

  std::unique_ptr<raw_fd_ostream> out = openOutput(path);
  if (!out)
    return 1;
  *out << "// Generated by zemyx-bif-catalogue from BuiltinFamilies.def and the built\n"
          "// library files.\n";
  // Accessors over function-local arrays; an empty table is an empty view.
  *out << "llvm::ArrayRef<VectorVariantRow> vectorVariantTable() {\n";
  if (tables.rows.empty()) {
    *out << "  return {};\n}\n";
  } else {
    *out << "  static const VectorVariantRow rows[] = {\n";
    for (const Variant &row : tables.rows) {
      *out << "    {";
      writeString(*out, row.scalar);
      *out << ", ";
      writeString(*out, row.call);
      *out << ", ";
      writeString(*out, row.descriptor);
      *out << "},\n";
    }
    *out << "  };\n  return rows;\n}\n";
  }
  *out << "llvm::ArrayRef<std::pair<const char*, const char*>> builtinAliasTable() {\n"
          "  static const std::pair<const char*, const char*> rows[] = {\n";
  for (const auto &[alias, canonical] : aliases) {
    *out << "    {";
    writeString(*out, alias);
    *out << ", ";
    writeString(*out, canonical);
    *out << "},\n";
  }
  *out << "  };\n  return rows;\n}\n";
  *out << "llvm::ArrayRef<const char*> maskedVectorBuiltinTable() {\n";
  if (tables.masked.empty()) {
    *out << "  return {};\n}\n";
  } else {
    *out << "  static const char* const names[] = {\n";
    for (const std::string &name : tables.masked) {
      *out << "    ";
      writeString(*out, name);
      *out << ",\n";
    }
    *out << "  };\n  return names;\n}\n";
  }
  return 0;
}

/// The functions a header declares, from clang's JSON dump of its
/// declarations: every "mangledName" value.
std::set<std::string> declaredFunctions(const char *path) {
  auto buffer = MemoryBuffer::getFile(path);
  if (!buffer) {
    errs() << path << ": " << buffer.getError().message() << "\n";
    std::exit(1);
  }
  std::set<std::string> names;
  StringRef text = (*buffer)->getBuffer();
  const StringRef key = "\"mangledName\": \"";
  for (size_t at = text.find(key); at != StringRef::npos; at = text.find(key, at)) {
    at += key.size();
    const size_t end = text.find('"', at);
    if (end == StringRef::npos)
      break;
    names.insert(text.slice(at, end).str());
  }
  return names;
}

int checkHeader(const char *astDump, const char *sharedLibrary, ArrayRef<char *> tiers) {
  const std::set<std::string> declared = declaredFunctions(astDump);
  if (declared.empty()) {
    errs() << astDump << ": error: no declarations\n";
    return 1;
  }
  ReturnTypes returnTypes;
  const size_t misses =
      checkDeclarations(familyList(), buildNameTable(familyList()), declared,
                        libraryDefinitions(sharedLibrary, tiers, returnTypes), errs());
  outs() << "zemyx-bif-catalogue: " << declared.size() << " declarations checked\n";
  return misses ? 1 : 0;
}

int run(int argc, char **argv) {
  if (argc == 4 && StringRef(argv[1]) == "names")
    return writeNameTable(argv[2], argv[3]);
  if (argc >= 5 && StringRef(argv[1]) == "variants")
    return writeVariantTables(argv[2], argv[3], ArrayRef<char *>(argv + 4, argc - 4));
  if (argc >= 5 && StringRef(argv[1]) == "header")
    return checkHeader(argv[2], argv[3], ArrayRef<char *>(argv + 4, argc - 4));
  errs() << "usage: zemyx-bif-catalogue names <out.inc> <declarations.h>\n"
            "       zemyx-bif-catalogue variants <out.inc> <shared.rtl> <tier.rtl>...\n"
            "       zemyx-bif-catalogue header <declarations.json> <shared.rtl> <tier.rtl>...\n";
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const SourceError &error) {
    errs() << "BuiltinFamilies.def:" << error.line() << ": error: " << error.what() << "\n";
    return 1;
  }
}
