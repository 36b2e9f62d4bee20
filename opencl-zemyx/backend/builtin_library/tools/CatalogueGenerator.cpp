//===- CatalogueGenerator.cpp - Built-in tables from the family list ------===//
//
// Writes the tables of the built-in catalogue from BuiltinFamilies.def:
//
//   zemyx-bif-catalogue names <out.inc>
//     the keeper's built-in name table (BIF_KEEPER rows). Every row expands
//     into mangled names (NameMangleAPI) that must read back into
//     themselves. The table holds the conversion block first, then every
//     other name in ascending byte order of its function name; each cache
//     line (a function name, or a conversion core name) is one run, and the
//     output indexes the runs. The family counts, 27,556 entries, 1,684
//     function names and 914 cache lines bind.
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
//     (BIF_VARIANTS_MARK); and the check of the name table against the
//     library, with its marks (BIF_KEEPER_MARK).
//
// A row that cannot be read, a signature or alias listed twice, a family
// count off or a marked entry that the library defines fails the build with
// the row's line.
//
//===----------------------------------------------------------------------===//

#include "Utils/FunctionDescriptor.h"
#include "Utils/NameMangleAPI.h"
#include "Utils/ParameterType.h"
#include "Utils/VFABIDemangle.h"
#include "reflection/BuiltinMap.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Bitcode/BitcodeReader.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/VFABIDemangler.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <fnmatch.h>
#include <iterator>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace llvm;
using namespace llvm::reflection;

namespace {

struct KeeperRow {
  int line;
  const char* family;
  const char* names;
  const char* parameters;
  const char* types;
  const char* lengths;
  const char* tag; // "" for rows the library defines
};

const KeeperRow keeperRows[] = {
#define BIF_KEEPER(family, names, parameters, types, lengths)                                     \
  {__LINE__, #family, names, parameters, types, lengths, ""},
#define BIF_KEEPER_MASKED(family, names, parameters, types, lengths)                              \
  {__LINE__, #family, names, parameters, types, lengths, "masked"},
#define BIF_KEEPER_TAGGED(tag, family, names, parameters, types, lengths)                         \
  {__LINE__, #family, names, parameters, types, lengths, #tag},
#include "BuiltinFamilies.def"
};

struct KeeperMark {
  int line;
  const char* mark;
  const char* families;
  const char* patterns;
};

const KeeperMark keeperMarks[] = {
#define BIF_KEEPER_MARK(mark, families, patterns) {__LINE__, #mark, families, patterns},
#include "BuiltinFamilies.def"
};

const std::set<std::string> runtimeFunctions = {
#define BIF_KEEPER_RUNTIME(name) #name,
#include "BuiltinFamilies.def"
};

struct FamilyCount {
  int line;
  const char* family;
  size_t count;
};

const FamilyCount familyCounts[] = {
#define BIF_KEEPER_FAMILY(family, count) {__LINE__, #family, count},
#include "BuiltinFamilies.def"
};


[[noreturn]] void fail(int line, const Twine& message) {
  errs() << "BuiltinFamilies.def:" << line << ": error: " << message << "\n";
  std::exit(1);
}

/// Primitive kind of a mangling code ("i", "Dh", "b").
std::optional<TypePrimitiveEnum> primitiveOfCode(StringRef code) {
  for (int k = PRIMITIVE_BOOL; k <= PRIMITIVE_DOUBLE; ++k)
    if (mangledPrimitiveString(static_cast<TypePrimitiveEnum>(k)) == code)
      return static_cast<TypePrimitiveEnum>(k);
  if (code == "v")
    return PRIMITIVE_VOID;
  return std::nullopt;
}

/// Primitive kind of an OpenCL type word ("image2d_ro_t", "event_t").
std::optional<TypePrimitiveEnum> primitiveOfWord(StringRef word) {
  for (int k = PRIMITIVE_FIRST; k <= PRIMITIVE_LAST; ++k)
    if (readablePrimitiveString(static_cast<TypePrimitiveEnum>(k)) == word)
      return static_cast<TypePrimitiveEnum>(k);
  return std::nullopt;
}

/// Size in bytes of an integer or floating-point kind; 0 for others.
unsigned sizeOf(TypePrimitiveEnum t) {
  switch (t) {
  case PRIMITIVE_BOOL:
  case PRIMITIVE_CHAR:
  case PRIMITIVE_UCHAR:
    return 1;
  case PRIMITIVE_SHORT:
  case PRIMITIVE_USHORT:
  case PRIMITIVE_HALF:
    return 2;
  case PRIMITIVE_INT:
  case PRIMITIVE_UINT:
  case PRIMITIVE_FLOAT:
    return 4;
  case PRIMITIVE_LONG:
  case PRIMITIVE_ULONG:
  case PRIMITIVE_DOUBLE:
    return 8;
  default:
    return 0;
  }
}

TypePrimitiveEnum integerOfSize(unsigned size, bool isSigned) {
  switch (size) {
  case 1:
    return isSigned ? PRIMITIVE_CHAR : PRIMITIVE_UCHAR;
  case 2:
    return isSigned ? PRIMITIVE_SHORT : PRIMITIVE_USHORT;
  case 4:
    return isSigned ? PRIMITIVE_INT : PRIMITIVE_UINT;
  default:
    return isSigned ? PRIMITIVE_LONG : PRIMITIVE_ULONG;
  }
}

RefParamType ofLength(TypePrimitiveEnum t, int length) {
  RefParamType element = new PrimitiveType(t);
  return length == 1 ? element : RefParamType(new reflection::VectorType(element, length));
}

/// One parameter code at element type `t`, length `n` and second length `m`:
///   G  t at length n          S  t alone
///   I  int at length n        U  unsigned of t's size at length n
///   N  signed of t's size at length n
///   M  unsigned of t's size at length m
///   x  (a mangling code) that type alone; *x: that type at length n
///   vK:x  a vector of K of x; @word: an OpenCL type by name
///   PA:code  pointer in address space A; KA:code  the same to a const;
///   VA:code  the same to a volatile; a:code  an atomic of code
///   #code  a vector of m of code; ^K:x  x at length K x m
RefParamType parameter(int line, StringRef code, TypePrimitiveEnum t, int n, int m) {
  if (code.size() > 2 && (code[0] == 'P' || code[0] == 'K' || code[0] == 'V') &&
      isDigit(code[1]) && code[2] == ':') {
    std::vector<TypeAttributeEnum> attributes = {
        static_cast<TypeAttributeEnum>(code[1] - '0')};
    if (attributes.front() > ATTR_GENERIC)
      fail(line, "address space out of range in '" + code + "'");
    if (code[0] == 'K')
      attributes.push_back(ATTR_CONST);
    if (code[0] == 'V')
      attributes.push_back(ATTR_VOLATILE);
    return new reflection::PointerType(parameter(line, code.drop_front(3), t, n, m),
                                       std::move(attributes));
  }
  if (code.consume_front("#"))
    return new reflection::VectorType(parameter(line, code, t, n, m), m);
  if (code.consume_front("a:"))
    return new AtomicType(parameter(line, code, t, n, m));
  if (code.consume_front("^")) {
    auto [factor, element] = code.split(':');
    unsigned times = 0;
    std::optional<TypePrimitiveEnum> kind = primitiveOfCode(element);
    if (factor.getAsInteger(10, times) || times == 0 || !kind)
      fail(line, "bad code '^" + code + "'");
    return ofLength(*kind, static_cast<int>(times) * m);
  }
  if (code.consume_front("@")) {
    if (std::optional<TypePrimitiveEnum> kind = primitiveOfWord(code))
      return new PrimitiveType(*kind);
    fail(line, "unknown type word '" + code + "'");
  }
  if (code.consume_front("v")) {
    auto [count, element] = code.split(':');
    unsigned lanes = 0;
    if (!element.empty() && !count.getAsInteger(10, lanes) && lanes > 1)
      if (std::optional<TypePrimitiveEnum> kind = primitiveOfCode(element))
        return ofLength(*kind, static_cast<int>(lanes));
    if (code.empty())
      return new PrimitiveType(PRIMITIVE_VOID);
    fail(line, "bad vector code 'v" + code + "'");
  }
  if (code == "G")
    return ofLength(t, n);
  if (code == "S")
    return new PrimitiveType(t);
  if (code == "I")
    return ofLength(PRIMITIVE_INT, n);
  if (code == "U" || code == "N" || code == "M") {
    if (!sizeOf(t))
      fail(line, "'" + code + "' of a type without a size");
    return ofLength(integerOfSize(sizeOf(t), code == "N"), code == "M" ? m : n);
  }
  const bool atLength = code.consume_front("*");
  if (std::optional<TypePrimitiveEnum> kind = primitiveOfCode(code))
    return atLength ? ofLength(*kind, n) : RefParamType(new PrimitiveType(*kind));
  fail(line, "unknown parameter code '" + code + "'");
}

struct Entry {
  std::string function;
  std::string mangled;
  const char* family;
  int line;
  const char* tag;
};

std::vector<Entry> expandRow(const KeeperRow& row) {
  SmallVector<StringRef, 16> names, codes, types, lengths;
  SplitString(row.names, names);
  SplitString(row.parameters, codes);
  SplitString(row.types, types);
  SplitString(row.lengths, lengths);
  if (names.empty() || types.empty() || lengths.empty())
    fail(row.line, "a row needs names, types and lengths");
  std::vector<Entry> entries;
  for (StringRef name : names)
    for (StringRef typeCode : types) {
      std::optional<TypePrimitiveEnum> t = primitiveOfCode(typeCode);
      if (!t)
        fail(row.line, "unknown type code '" + typeCode + "'");
      for (StringRef lengthText : lengths) {
        auto [first, second] = lengthText.split(':');
        unsigned n = 0, m = 0;
        if (first.getAsInteger(10, n) || n == 0 ||
            (!second.empty() && (second.getAsInteger(10, m) || m == 0)))
          fail(row.line, "bad length '" + lengthText + "'");
        FunctionDescriptor fd;
        fd.name = name.str();
        if (!(codes.size() == 1 && codes.front() == "-"))
          for (StringRef code : codes)
            fd.parameters.push_back(
                parameter(row.line, code, *t, static_cast<int>(n), static_cast<int>(m ? m : n)));
        std::string mangled = NameMangleAPI::mangle(fd);
        // Every name must read back into itself, as the keeper reads it.
        if (NameMangleAPI::mangle(NameMangleAPI::demangle(mangled, false)) != mangled)
          fail(row.line, "'" + mangled + "' does not read back into itself");
        entries.push_back({fd.name, std::move(mangled), row.family, row.line, row.tag});
      }
    }
  return entries;
}

/// The conversion block: destination, length, saturation and rounding
/// suffixes, each name from the eleven source types at its length.
std::vector<Entry> conversionBlock() {
  const char* const destinations[] = {"char", "double", "float", "half",  "int",  "long",
                                      "short", "uchar", "uint",  "ulong", "ushort"};
  const TypePrimitiveEnum sources[] = {
      PRIMITIVE_CHAR, PRIMITIVE_UCHAR, PRIMITIVE_SHORT, PRIMITIVE_USHORT,
      PRIMITIVE_INT,  PRIMITIVE_UINT,  PRIMITIVE_LONG,  PRIMITIVE_ULONG,
      PRIMITIVE_HALF, PRIMITIVE_FLOAT, PRIMITIVE_DOUBLE};
  const char* const suffixes[] = {"",     "_rte",     "_rtn",     "_rtp",     "_rtz",
                                  "_sat", "_sat_rte", "_sat_rtn", "_sat_rtp", "_sat_rtz"};
  const int lengths[] = {1, 2, 3, 4, 8, 16, 32, 64};
  std::vector<Entry> entries;
  for (const char* suffix : suffixes)
    for (const char* destination : destinations)
      for (int length : lengths) {
        const std::string name = std::string("convert_") + destination +
                                 (length == 1 ? "" : std::to_string(length)) + suffix;
        for (TypePrimitiveEnum source : sources) {
          FunctionDescriptor fd;
          fd.name = name;
          fd.parameters.push_back(ofLength(source, length));
          entries.push_back({name, NameMangleAPI::mangle(fd), "Conversions", 0, ""});
        }
      }
  return entries;
}

/// The keeper's name table; see the file comment.
/// The conversion block, then every other entry by function name.
std::vector<Entry> nameTable() {
  std::vector<Entry> table = conversionBlock();
  std::vector<Entry> others;
  for (const KeeperRow& row : keeperRows) {
    std::vector<Entry> entries = expandRow(row);
    others.insert(others.end(), entries.begin(), entries.end());
  }
  std::stable_sort(others.begin(), others.end(), [](const Entry& a, const Entry& b) {
    return a.function < b.function;
  });
  table.insert(table.end(), others.begin(), others.end());
  return table;
}

int writeNameTable(const char* path) {
  std::vector<Entry> table = nameTable();
  const size_t conversions = std::count_if(table.begin(), table.end(), [](const Entry& entry) {
    return StringRef(entry.family) == "Conversions";
  });

  std::map<std::string, int> seen;
  for (const Entry& entry : table) {
    auto [it, inserted] = seen.emplace(entry.mangled, entry.line);
    if (!inserted)
      fail(entry.line, "'" + entry.mangled + "' is listed twice (first on line " +
                           Twine(it->second) + ")");
  }

  // Per-family counts.
  std::map<std::string, size_t> counts;
  for (const Entry& entry : table)
    ++counts[entry.family];
  for (const FamilyCount& family : familyCounts) {
    const size_t have = counts[family.family];
    if (have != family.count)
      fail(family.line, Twine("family ") + family.family + " has " + Twine(have) +
                            " entries, not " + Twine(family.count));
  }

  // Cache lines, in table order; each must be one run.
  struct Line {
    std::string key;
    unsigned begin, end;
  };
  std::vector<Line> lines;
  std::set<std::string> functions;
  for (unsigned i = 0; i < table.size(); ++i) {
    functions.insert(table[i].function);
    std::string key = Reflection::cacheLineKey(table[i].function);
    if (!lines.empty() && lines.back().key == key) {
      lines.back().end = i + 1;
      continue;
    }
    lines.push_back({std::move(key), i, i + 1});
  }
  std::vector<Line> sorted = lines;
  std::sort(sorted.begin(), sorted.end(),
            [](const Line& a, const Line& b) { return a.key < b.key; });
  for (size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i].key == sorted[i - 1].key)
      fail(0, "cache line '" + sorted[i].key + "' is split");
  outs() << "zemyx-bif-catalogue: " << table.size() << " entries (" << conversions
         << " conversions), " << functions.size() << " function names, " << lines.size()
         << " cache lines\n";
  if (table.size() != 27556 || functions.size() != 1684 || lines.size() != 914)
    fail(0, "the table must hold 27556 entries, 1684 function names and 914 cache lines");

  std::error_code ec;
  raw_fd_ostream out(path, ec, sys::fs::OF_Text);
  if (ec) {
    errs() << path << ": " << ec.message() << "\n";
    return 1;
  }
  out << "// Generated by zemyx-bif-catalogue from BuiltinFamilies.def.\n";
  out << "const char* const mangledNames[] = {\n";
  for (const Entry& entry : table)
    out << "  \"" << entry.mangled << "\",\n";
  out << "};\nconst size_t mangledNamesCount = " << table.size() << ";\n";
  out << "const CacheLineRange cacheLines[] = {\n";
  for (const Line& line : sorted)
    out << "  {\"" << line.key << "\", " << line.begin << ", " << line.end << "},\n";
  out << "};\nconst size_t cacheLineCount = " << sorted.size() << ";\n";
  return 0;
}

struct VariantRow {
  int line;
  const char* family;
  const char* names;
  const char* parameters;
  const char* types;
  const char* lengths;
  const char* codings;
  const char* forms;
  const char* vls;
  const char* call;
};

const VariantRow variantRows[] = {
#define BIF_VARIANTS(family, names, parameters, types, lengths, codings, forms, vls, call)         \
  {__LINE__, #family, names, parameters, types, lengths, codings, forms, vls, call},
#include "BuiltinFamilies.def"
};

const KeeperMark variantMarks[] = {
#define BIF_VARIANTS_MARK(mark, families, patterns) {__LINE__, #mark, families, patterns},
#include "BuiltinFamilies.def"
};

const std::pair<const char*, const char*> aliasRows[] = {
#define BIF_ALIAS(alias, canonical) {alias, canonical},
#include "BuiltinFamilies.def"
};

const char* const sortAliasPrefixes[] = {
#define BIF_SORT_ALIAS_PREFIX(prefix) prefix,
#include "BuiltinFamilies.def"
};

/// The names a bitcode file defines; fails the build when it cannot be read.
std::set<std::string> definedFunctions(const char* path) {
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
  std::set<std::string> names;
  for (const Function& function : **module)
    if (!function.isDeclaration())
      names.insert(function.getName().str());
  return names;
}

/// `type` widened `lanes` times: a vector of n elements to n x lanes,
/// anything else to a vector of lanes of it.
RefParamType widen(const RefParamType& type, int lanes) {
  if (const auto* vector = dyn_cast<reflection::VectorType>(type.get()))
    return new reflection::VectorType(vector->getElementType(), vector->getLength() * lanes);
  return new reflection::VectorType(type, lanes);
}

struct Variant {
  std::string scalar;
  std::string call;
  std::string descriptor;
  std::string vector;
  bool sameTypeMask;
  const char* family;
};

/// Per parameter: 'v' varying (widened), 'u' uniform, 'l' and a step
/// linear; uniform and linear pointers point at the widened pointee.
std::vector<VFParameter> parseCoding(int line, StringRef coding, size_t count) {
  std::vector<VFParameter> kinds;
  while (!coding.empty()) {
    const char letter = coding.front();
    coding = coding.drop_front();
    VFParameter parameter{static_cast<unsigned>(kinds.size()), VFParamKind::Vector};
    if (letter == 'u') {
      parameter.ParamKind = VFParamKind::OMP_Uniform;
    } else if (letter == 'l') {
      size_t digits = 0;
      while (digits < coding.size() && isDigit(coding[digits]))
        ++digits;
      unsigned step = 1;
      if (digits && coding.take_front(digits).getAsInteger(10, step))
        fail(line, "bad linear step in '" + coding + "'");
      coding = coding.drop_front(digits);
      parameter.ParamKind = VFParamKind::OMP_Linear;
      parameter.LinearStepOrPos = static_cast<int>(step);
    } else if (letter != 'v') {
      fail(line, Twine("unknown parameter kind '") + Twine(letter) + "'");
    }
    kinds.push_back(parameter);
  }
  if (kinds.size() != count)
    fail(line, "a coding of " + Twine(kinds.size()) + " parameters for " + Twine(count));
  return kinds;
}

std::vector<Variant> expandVariants(const VariantRow& row) {
  SmallVector<StringRef, 16> names, codes, types, lengths, codings, vls;
  SplitString(row.names, names);
  SplitString(row.parameters, codes);
  SplitString(row.types, types);
  SplitString(row.lengths, lengths);
  SplitString(row.codings, codings);
  SplitString(row.vls, vls);
  const StringRef forms = row.forms;
  if (forms.empty() || forms.find_first_not_of("NMG") != StringRef::npos)
    fail(row.line, "forms are N, M and G");
  std::vector<Variant> variants;
  // "#" in a name stands for the length of the signature ("" for 1), "%"
  // for the VL of the variant.
  auto substitute = [](StringRef text, char mark, unsigned value, bool emptyForOne) {
    std::string result;
    for (char c : text)
      result += c == mark ? (emptyForOne && value == 1 ? "" : std::to_string(value))
                          : std::string(1, c);
    return result;
  };
  for (StringRef entry : names) {
    auto [name, maskedName] = entry.split('=');
    for (StringRef typeCode : types) {
      std::optional<TypePrimitiveEnum> t = primitiveOfCode(typeCode);
      if (!t)
        fail(row.line, "unknown type code '" + typeCode + "'");
      for (StringRef lengthText : lengths) {
        unsigned n = 0;
        if (lengthText.getAsInteger(10, n) || n == 0)
          fail(row.line, "bad length '" + lengthText + "'");
        FunctionDescriptor scalar;
        scalar.name = substitute(name, '#', n, true);
        if (!(codes.size() == 1 && codes.front() == "-"))
          for (StringRef code : codes)
            scalar.parameters.push_back(
                parameter(row.line, code, *t, static_cast<int>(n), static_cast<int>(n)));
        // Calls name a built-in without parameters with the void code
        // ("_Z15sub_group_electv"); its vector forms take the mask alone.
        FunctionDescriptor called = scalar;
        if (called.parameters.empty())
          called.parameters.push_back(new PrimitiveType(PRIMITIVE_VOID));
        const std::string scalarName = NameMangleAPI::mangle(called);
        for (StringRef coding : codings) {
          const std::vector<VFParameter> kinds =
              parseCoding(row.line, coding == "-" ? "" : coding, scalar.parameters.size());
          for (StringRef vlText : vls) {
            unsigned vl = 0;
            if (vlText.getAsInteger(10, vl) || vl == 0)
              fail(row.line, "bad VL '" + vlText + "'");
            const int lanes = static_cast<int>(vl);
            FunctionDescriptor vector;
            RefParamType firstVarying;
            for (size_t i = 0; i < kinds.size(); ++i) {
              const RefParamType& p = scalar.parameters[i];
              if (kinds[i].ParamKind == VFParamKind::Vector) {
                vector.parameters.push_back(widen(p, lanes));
                if (!firstVarying)
                  firstVarying = vector.parameters.back();
              } else if (const auto* pointer = dyn_cast<reflection::PointerType>(p.get())) {
                std::vector<TypeAttributeEnum> attributes = pointer->getAttributes();
                vector.parameters.push_back(new reflection::PointerType(
                    widen(pointer->getPointee(), lanes), std::move(attributes)));
              } else {
                vector.parameters.push_back(p);
              }
            }
            for (char form : forms) {
              FunctionDescriptor candidate = vector;
              const bool masked = form != 'N';
              candidate.name = masked && !maskedName.empty()
                                   ? substitute(maskedName, '%', vl, false)
                                   : scalar.name;
              if (form == 'M') {
                if (!firstVarying)
                  fail(row.line, "a same-typed mask needs a varying parameter");
                candidate.parameters.push_back(firstVarying);
              } else if (form == 'G') {
                candidate.parameters.push_back(ofLength(PRIMITIVE_UINT, lanes));
              }
              std::string vectorName = NameMangleAPI::mangle(candidate);
              std::vector<VFParameter> shape = kinds;
              if (masked)
                shape.push_back(VFParameter{static_cast<unsigned>(shape.size()),
                                            VFParamKind::GlobalPredicate});
              std::string descriptor = CompilationUtils::mangleVectorVariant(
                  VFISAKind::SSE, masked, vl, shape, scalarName, vectorName);
              variants.push_back({scalarName, row.call, std::move(descriptor),
                                  std::move(vectorName), form == 'M', row.family});
            }
          }
        }
      }
    }
  }
  return variants;
}

void writeString(raw_ostream& out, StringRef text) { out << '"' << text << '"'; }

/// The mark of an entry of the name table: the first mark whose families
/// (all when empty) hold the entry's family and one of whose patterns (globs
/// over the mangled name, or the tag of the entry's row) matches it.
const KeeperMark* markOf(const Entry& entry) {
  for (const KeeperMark& mark : keeperMarks) {
    SmallVector<StringRef, 8> families, patterns;
    SplitString(mark.families, families);
    SplitString(mark.patterns, patterns);
    if (!families.empty() && llvm::find(families, StringRef(entry.family)) == families.end())
      continue;
    for (StringRef pattern : patterns)
      if (pattern == entry.tag || fnmatch(pattern.str().c_str(), entry.mangled.c_str(), 0) == 0)
        return &mark;
  }
  return nullptr;
}

/// The mark of a variant: the first whose families (all when empty) hold the
/// variant's family and one of whose patterns (globs over the descriptor)
/// matches it.
const KeeperMark* variantMarkOf(const Variant& variant) {
  for (const KeeperMark& mark : variantMarks) {
    SmallVector<StringRef, 8> families, patterns;
    SplitString(mark.families, families);
    SplitString(mark.patterns, patterns);
    if (!families.empty() && llvm::find(families, StringRef(variant.family)) == families.end())
      continue;
    for (StringRef pattern : patterns)
      if (fnmatch(pattern.str().c_str(), variant.descriptor.c_str(), 0) == 0)
        return &mark;
  }
  return nullptr;
}

/// Every entry of the name table is defined by the library (or bound by the
/// run-time table) unless a mark says which work provides it; a marked entry
/// that resolves fails, so marks only shrink. An entry that resolves nowhere
/// and carries no mark fails too; each such entry is named with its row.
/// Returns the number of such entries.
size_t checkNameTable(const std::set<std::string>& defined) {
  std::map<std::string, size_t> perMark;
  std::vector<const Entry*> unresolved;
  const std::vector<Entry> table = nameTable();
  for (const Entry& entry : table) {
    const bool resolves =
        defined.count(entry.mangled) || runtimeFunctions.count(entry.function);
    const KeeperMark* mark = markOf(entry);
    if (mark && resolves)
      fail(mark->line, "'" + entry.mangled + "' is marked " + mark->mark +
                           " but the library defines it");
    if (mark)
      ++perMark[std::string(mark->mark) + " (" + entry.family + ")"];
    else if (!resolves)
      unresolved.push_back(&entry);
  }
  for (const auto& [mark, count] : perMark)
    outs() << "zemyx-bif-catalogue: marked " << mark << ": " << count << " entries\n";
  for (const Entry* entry : unresolved)
    errs() << "BuiltinFamilies.def:" << entry->line << ": error: '" << entry->mangled
           << "' (" << entry->family << ") is neither defined by the library nor marked\n";
  if (!unresolved.empty())
    errs() << "zemyx-bif-catalogue: error: " << unresolved.size()
           << " name table entries are neither defined by the library nor marked\n";
  return unresolved.size();
}

/// What the library defines: the shared file's definitions and those every
/// tier's file has.
std::set<std::string> libraryDefinitions(const char* sharedLibrary, ArrayRef<char*> tiers) {
  std::set<std::string> defined = definedFunctions(sharedLibrary);
  std::optional<std::set<std::string>> everyTier;
  for (const char* tier : tiers) {
    std::set<std::string> names = definedFunctions(tier);
    if (!everyTier) {
      everyTier = std::move(names);
      continue;
    }
    std::set<std::string> both;
    std::set_intersection(everyTier->begin(), everyTier->end(), names.begin(), names.end(),
                          std::inserter(both, both.end()));
    everyTier = std::move(both);
  }
  if (everyTier)
    defined.insert(everyTier->begin(), everyTier->end());
  return defined;
}

/// The vector-variant, alias and masked tables, keeping the variants whose
/// vector function the built library defines.
int writeVariantTables(const char* path, const char* sharedLibrary, ArrayRef<char*> tiers) {
  const std::set<std::string> defined = libraryDefinitions(sharedLibrary, tiers);
  const size_t unresolvedEntries = checkNameTable(defined);

  // A variant whose vector function the library does not define is left
  // out of the table when a mark says which work provides it, and fails the
  // build otherwise; a marked variant that the library defines fails too.
  std::vector<Variant> rows;
  std::map<std::string, std::pair<size_t, size_t>> perFamily;
  std::map<std::string, size_t> perMark;
  size_t unresolved = 0;
  for (const VariantRow& row : variantRows)
    for (Variant& variant : expandVariants(row)) {
      auto& [kept, candidates] = perFamily[variant.family];
      ++candidates;
      const KeeperMark* mark = variantMarkOf(variant);
      const bool resolves = defined.count(variant.vector) != 0;
      if (mark && resolves)
        fail(mark->line, "the variant '" + variant.descriptor + "' is marked " + mark->mark +
                             " but the library defines its vector function");
      if (mark) {
        ++perMark[std::string(mark->mark) + " (" + variant.family + ")"];
        continue;
      }
      if (!resolves) {
        errs() << "BuiltinFamilies.def:" << row.line << ": error: the variant '"
               << variant.descriptor << "' names no function of the library and is not marked\n";
        ++unresolved;
        continue;
      }
      ++kept;
      rows.push_back(std::move(variant));
    }
  for (const auto& [mark, count] : perMark)
    outs() << "zemyx-bif-catalogue: variants marked " << mark << ": " << count << "\n";
  if (unresolved)
    errs() << "zemyx-bif-catalogue: error: " << unresolved
           << " variants name no function of the library and are not marked\n";
  if (unresolved || unresolvedEntries)
    std::exit(1);
  std::sort(rows.begin(), rows.end(), [](const Variant& a, const Variant& b) {
    return std::tie(a.scalar, a.descriptor) < std::tie(b.scalar, b.descriptor);
  });
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i].scalar == rows[i - 1].scalar && rows[i].descriptor == rows[i - 1].descriptor)
      fail(0, "the variant '" + rows[i].descriptor + "' is listed twice");

  std::set<std::string> scalars, masked;
  size_t maskedRows = 0;
  for (const Variant& row : rows) {
    scalars.insert(row.scalar);
    const bool isMasked = StringRef(row.descriptor).starts_with("_ZGVbM");
    maskedRows += isMasked;
    if (isMasked && row.sameTypeMask)
      masked.insert(row.vector);
  }
  for (const auto& [family, counts] : perFamily)
    if (counts.first != counts.second)
      outs() << "zemyx-bif-catalogue: variants of " << family << ": " << counts.first << " of "
             << counts.second << " defined by the library\n";
  outs() << "zemyx-bif-catalogue: " << rows.size() << " variant rows (" << maskedRows
         << " masked, " << rows.size() - maskedRows << " unmasked; the full table has 15109: "
         << "8160 masked, 6949 unmasked), " << scalars.size()
         << " scalar names (of 2191), " << masked.size() << " masked built-ins (of 6776)\n";

  // Aliases: every group sort with a local-memory pointer maps to the same
  // sort on global memory; the values follow the keys' address space.
  std::vector<std::pair<std::string, std::string>> aliases;
  const char* const elements[] = {"i8", "i16", "i32", "i64", "u8", "u16",
                                  "u32", "u64", "f16", "f32", "f64"};
  for (const char* prefix : sortAliasPrefixes)
    for (const char* key : elements)
      for (int value = -1; value < 11; ++value)
        for (const auto& [keys, scratch] : {std::pair{"p3", "p1"}, {"p1", "p3"}, {"p3", "p3"}}) {
          std::string alias = std::string(prefix) + keys + key;
          if (value >= 0)
            alias += std::string("_") + keys + elements[value];
          alias += std::string("_u32_") + scratch + "i8";
          std::string canonical = alias;
          for (size_t at = canonical.find("p3"); at != std::string::npos;
               at = canonical.find("p3", at))
            canonical[at + 1] = '1';
          aliases.emplace_back(std::move(alias), std::move(canonical));
        }
  for (const auto& [alias, canonical] : aliasRows)
    aliases.emplace_back(alias, canonical);
  std::set<std::string> aliasKeys;
  for (const auto& alias : aliases)
    if (!aliasKeys.insert(alias.first).second)
      fail(0, "the alias '" + alias.first + "' is listed twice");
  outs() << "zemyx-bif-catalogue: " << aliases.size() << " aliases\n";
  if (aliases.size() != 2433)
    fail(0, "the alias table must hold 2433 rows, not " + Twine(aliases.size()));

  std::error_code ec;
  raw_fd_ostream out(path, ec, sys::fs::OF_Text);
  if (ec) {
    errs() << path << ": " << ec.message() << "\n";
    return 1;
  }
  out << "// Generated by zemyx-bif-catalogue from BuiltinFamilies.def and the built\n"
         "// library files.\n";
  // Accessors over function-local arrays; an empty table is an empty view.
  out << "llvm::ArrayRef<VectorVariantRow> vectorVariantTable() {\n";
  if (rows.empty()) {
    out << "  return {};\n}\n";
  } else {
    out << "  static const VectorVariantRow rows[] = {\n";
    for (const Variant& row : rows) {
      out << "    {";
      writeString(out, row.scalar);
      out << ", ";
      writeString(out, row.call);
      out << ", ";
      writeString(out, row.descriptor);
      out << "},\n";
    }
    out << "  };\n  return rows;\n}\n";
  }
  out << "llvm::ArrayRef<std::pair<const char*, const char*>> builtinAliasTable() {\n"
         "  static const std::pair<const char*, const char*> rows[] = {\n";
  for (const auto& [alias, canonical] : aliases) {
    out << "    {";
    writeString(out, alias);
    out << ", ";
    writeString(out, canonical);
    out << "},\n";
  }
  out << "  };\n  return rows;\n}\n";
  out << "llvm::ArrayRef<const char*> maskedVectorBuiltinTable() {\n";
  if (masked.empty()) {
    out << "  return {};\n}\n";
  } else {
    out << "  static const char* const names[] = {\n";
    for (const std::string& name : masked) {
      out << "    ";
      writeString(out, name);
      out << ",\n";
    }
    out << "  };\n  return names;\n}\n";
  }
  return 0;
}

/// The functions a header declares, from clang's JSON dump of its
/// declarations: every "mangledName" value.
std::set<std::string> declaredFunctions(const char* path) {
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

/// Every function the header declares is defined by the library, and is an
/// entry of the name table or, by its unmangled name, an alias the
/// equalizer renames.
int checkHeader(const char* astDump, const char* sharedLibrary, ArrayRef<char*> tiers) {
  const std::set<std::string> declared = declaredFunctions(astDump);
  if (declared.empty()) {
    errs() << astDump << ": error: no declarations\n";
    return 1;
  }
  const std::set<std::string> defined = libraryDefinitions(sharedLibrary, tiers);
  std::set<std::string> listed;
  for (const Entry& entry : nameTable())
    listed.insert(entry.mangled);
  std::set<std::string> aliases;
  for (const auto& [alias, canonical] : aliasRows)
    aliases.insert(alias);
  size_t errors = 0;
  for (const std::string& name : declared) {
    if (!defined.count(name)) {
      errs() << "error: '" << name << "' is declared but the library does not define it\n";
      ++errors;
    }
    if (!listed.count(name) && !aliases.count(NameMangleAPI::stripName(name).str())) {
      errs() << "error: '" << name << "' is declared but BuiltinFamilies.def lists it nowhere\n";
      ++errors;
    }
  }
  outs() << "zemyx-bif-catalogue: " << declared.size() << " declarations checked\n";
  return errors ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && StringRef(argv[1]) == "names")
    return writeNameTable(argv[2]);
  if (argc >= 5 && StringRef(argv[1]) == "variants")
    return writeVariantTables(argv[2], argv[3], ArrayRef<char*>(argv + 4, argc - 4));
  if (argc >= 5 && StringRef(argv[1]) == "header")
    return checkHeader(argv[2], argv[3], ArrayRef<char*>(argv + 4, argc - 4));
  errs() << "usage: zemyx-bif-catalogue names <out.inc>\n"
            "       zemyx-bif-catalogue variants <out.inc> <shared.rtl> <tier.rtl>...\n"
            "       zemyx-bif-catalogue header <declarations.json> <shared.rtl> <tier.rtl>...\n";
  return 2;
}
