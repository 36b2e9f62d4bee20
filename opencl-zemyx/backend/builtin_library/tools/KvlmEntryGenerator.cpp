//===- KvlmEntryGenerator.cpp - Products of the vector-math data file -----===//
//
// Reads kvlm/KvlmEntries.def (compiled in) and writes what is made from it:
//
//   zemyx-kvlm-entries generate <include dir> <ir dir>
//     <include dir>/MathLibraryCatalogue.inc  the compiler's catalogue: the
//         64-bit vector-math rows, the scalar library's rows and its
//         description table;
//     <include dir>/KvlmVectorFunctions.inc  the vector-function list and
//         the OpenCL bound of every scalar name;
//     <ir dir>/kvlm_entries_<tier>.ll  the "__kvlm_" entry points of each
//         tier library, over SLEEF.
//     Checks every row (column-0 name, claim within its class, the
//     catalogue's row order) and prints what the catalogue leaves out.
//
//   zemyx-kvlm-entries check <tier>=<library.so> ...
//     each name a tier's library is to export (KvlmNaming.h) is in its
//     dynamic symbol table.
//
// A failed check names the row and ends with status 1.
//
//===----------------------------------------------------------------------===//

#include "KvlmNaming.h"
#include "VectorMathTiers.h"

#include "llvm/ADT/StringSet.h"
#include "llvm/Object/ELFObjectFile.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/FormatVariadic.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace llvm;
namespace naming = libuvk_attr::kvlm_naming;

namespace {

// Expands the rows of KvlmEntries.def, held in constant tables, into one ordered list of entries,
// and derives every product from that list. The catalogue, the vector-function list, the IR of
// each tier and the export check all walk the same entries and take their names from the same
// helpers, so they agree on every symbol. Problems in the rows go through fail(), which records
// them in a shared flag and lets the work go on; generate() and check() test the flag between
// their steps. Expansion and the row checks therefore come before any file is written.
enum class Shape { Unary, Binary, Pair };

// One function, whatever its type or accuracy. `safe` is the argument fed to the lanes a mask
// turns off, the two bounds are the ulps printed as OpenCL bounds, and an empty `intrinsic` means
// that no LLVM intrinsic is mapped to the function.
struct Stem {
  std::string name;
  Shape shape;
  double safe;
  double boundFloat, boundDouble;
  std::string intrinsic;
  bool cLibrary;
};

// Accuracy classes, as the catalogue numbers them.
constexpr int ClassMedium = 0, ClassHigh = 3, ClassExact = 5;

// One accuracy variant of a stem, tied to it by name. `type` is 'f' or 'd', the two letters
// expandEntries() looks for; `routine` and `accuracy` are pieces of the SLEEF function name, and
// `claim` is the largest error in ulps.
struct Row {
  std::string stem;
  char type;
  int accuracyClass;
  std::string routine, accuracy;
  double claim;
};

// The ending of SLEEF's function names for one tier at one width. One-lane entries look it up
// under their element width, 32 or 64, not under a vector width.
struct TierIsa {
  std::string tier;
  unsigned bits;
  std::string isa;
};

struct LeftOut {
  std::string stems, reason;
};

/// What a zero result of a period-two member is given: x's sign (a sine)
/// or +0 (a cosine).
enum class Member { Sine, Cosine, Pair };

// A stem whose argument is reduced by multiples of two before the SLEEF call and whose zero
// results then have their sign set.
struct PeriodTwo {
  std::string stem;
  Member member;
};

// The .def writes shapes and classes as bare words, which these macros turn into values while it
// is included. They have to be undefined afterwards: `pair` gets another meaning further down and
// would also break any later use of std::pair. Arguments stringised with # are not macro-expanded,
// so names keep their spelling.
#define unary Shape::Unary
#define binary Shape::Binary
#define pair Shape::Pair
#define medium ClassMedium
#define high ClassHigh
#define exact ClassExact
const std::vector<Stem> Stems = {
#define KVLM_STEM(stem, shape, safe, bound_float, bound_double, intrinsic, c_library)              \
  {#stem, shape, safe, bound_float, bound_double, intrinsic, c_library != 0},
#include "KvlmEntries.def"
};
// The type is stored as the first character of the stringised argument, so f in the .def becomes
// 'f'.
const std::vector<Row> Rows = {
#define KVLM_ROW(stem, type, class, routine, accuracy, claim)                                      \
  {#stem, #type[0], class, #routine, #accuracy, claim},
#include "KvlmEntries.def"
};
#undef unary
#undef binary
#undef pair
#undef medium
#undef high
#undef exact
const std::vector<TierIsa> TierIsas = {
#define KVLM_TIER_ISA(tier, bits, isa) {#tier, bits, #isa},
#include "KvlmEntries.def"
};
const std::vector<LeftOut> LeftOuts = {
#define KVLM_LEFT_OUT(stems, reason) {stems, reason},
#include "KvlmEntries.def"
};
// The same technique for the members of period-two rows; here `pair` stands for Member::Pair
// instead of Shape::Pair.
#define sine Member::Sine
#define cosine Member::Cosine
#define pair Member::Pair
const std::vector<PeriodTwo> PeriodTwos = {
#define KVLM_PERIOD_TWO(stem, member) {#stem, member},
#include "KvlmEntries.def"
};
#undef sine
#undef cosine
#undef pair

// The tiers generate() writes IR for. Each needs a KVLM_TIER_ISA row for every width at which it
// exports an entry, or the run fails.
const char *const Tiers[] = {"a1", "a2", "a3", "a4", "a5"};

// Set by fail() and never cleared, so one bad row decides the exit status however much work
// follows it.
bool Failed = false;

// Reports and returns instead of ending the run, so that one run can name several bad rows.
// Callers have to test Failed before they rely on what they computed.
void fail(const std::string &Message) {
  errs() << "KvlmEntries.def: " << Message << "\n";
  Failed = true;
}

std::string number(double Value) { return formatv("{0}", Value).str(); }

/// The catalogue's order of classes: correctly rounded first, then low,
/// medium, high, arch-consistent, reference.
int classRank(int accuracyClass) {
  // Indexed by the class number, which must lie in 0 to 5. Classes 3, 0 and 5 get the ranks 3, 2
  // and 0, and so sort as 5, 0, 3.
  static const int Rank[] = {2, 1, 4, 3, 5, 0};
  return Rank[accuracyClass];
}

// One lane is the scalar form; the others fill 128, 256 and 512 bits, for example 8 floats or 4
// doubles for 256.
std::vector<unsigned> lanesOf(char type) {
  return type == 'f' ? std::vector<unsigned>{1, 4, 8, 16} : std::vector<unsigned>{1, 2, 4, 8};
}

unsigned elementBits(char type) { return type == 'f' ? 32 : 64; }

/// One catalogue row, fully named.
struct Entry {
  // Both pointers lead into the constant tables Stems and Rows, which outlive every entry.
  const Stem *stem;
  const Row *row;
  unsigned lanes;
  bool masked;
  // The name without its accuracy class, shared by all classes of the same function, type, lane
  // count and masking. column0 adds the class suffix and has to be unique.
  std::string baseName;
  std::string column0;

  // A one-lane entry yields 32 or 64 here, not the width of a vector register.
  unsigned widthBits() const { return lanes * elementBits(row->type); }
  std::string cName() const { return stem->name + (row->type == 'f' ? "f" : ""); }
};

const Stem *findStem(const std::string &Name) {
  for (const Stem &S : Stems)
    if (S.name == Name)
      return &S;
  return nullptr;
}

// Null is the usual answer: the stem's routine is then called on the argument as it stands.
const PeriodTwo *findPeriodTwo(const std::string &Name) {
  for (const PeriodTwo &P : PeriodTwos)
    if (P.stem == Name)
      return &P;
  return nullptr;
}

/// Every row of the catalogue, in the catalogue's order.
std::vector<Entry> expandEntries() {
  // The nesting of the loops is the catalogue's order: stem, type, lanes, unmasked before masked,
  // then class. Each row gives seven entries, one for a single lane and two for each of the three
  // vector widths.
  std::vector<Entry> Entries;
  for (const Stem &S : Stems) {
    for (char Type : {'f', 'd'}) {
      std::vector<const Row *> Mine;
      for (const Row &R : Rows)
        if (R.stem == S.name && R.type == Type)
          Mine.push_back(&R);
      if (Mine.empty())
        continue;
      // Stable, so rows of equal rank keep the order of the .def and end up side by side, where
      // checkEntries() finds them.
      std::stable_sort(Mine.begin(), Mine.end(), [](const Row *A, const Row *B) {
        return classRank(A->accuracyClass) < classRank(B->accuracyClass);
      });
      for (unsigned Lanes : lanesOf(Type)) {
        for (bool Masked : {false, true}) {
          if (Masked && Lanes == 1)
            continue;
          // For a stem sin, the masked form of 8 floats has the base name __kvlm_sinf8_mask. In
          // column 0 the class suffix goes between the lane count and _mask.
          std::string Stem = "__kvlm_" + S.name + (Type == 'f' ? "f" : "") + std::to_string(Lanes);
          std::string Mask = Masked ? "_mask" : "";
          for (const Row *R : Mine)
            Entries.push_back({&S, R, Lanes, Masked, Stem + Mask,
                               Stem + naming::classSuffix(R->accuracyClass) + Mask});
        }
      }
    }
  }
  // The expansion starts from the stems, so a row with a misspelt stem would vanish without a
  // word; this turns it into an error. The next loop catches the opposite case, a stem that yields
  // no entry.
  for (const Row &R : Rows)
    if (!findStem(R.stem))
      fail("row of " + R.stem + " has no KVLM_STEM");
  for (const Stem &S : Stems)
    if (std::none_of(Rows.begin(), Rows.end(), [&](const Row &R) { return R.stem == S.name; }))
      fail("stem " + S.name + " has no row");
  for (const PeriodTwo &P : PeriodTwos) {
    const Stem *S = findStem(P.stem);
    // Only the first argument is ever reduced, so a binary stem cannot be period-two. A pair stem
    // needs the member Pair, and no other stem may have it, because writeEntryPoint() picks the
    // sign rule by shape and member together.
    if (!S || S->shape == Shape::Binary || (S->shape == Shape::Pair) != (P.member == Member::Pair))
      fail("KVLM_PERIOD_TWO of " + P.stem + " names no unary stem of its member or pair stem");
  }
  return Entries;
}

void checkEntries(const std::vector<Entry> &Entries) {
  std::set<std::string> Names;
  for (size_t I = 0; I < Entries.size(); ++I) {
    const Entry &E = Entries[I];
    const std::string Where = E.baseName + " (" + E.row->stem + ", " + E.row->type + ")";
    if (E.column0.empty())
      fail(Where + ": no column-0 name");
    // Column-0 names become symbols of the tier libraries, so they must differ over the whole
    // catalogue and not just within one stem.
    if (!Names.insert(E.column0).second)
      fail(Where + ": " + E.column0 + " named twice");
    const double Claim = E.row->claim;
    // The limit in ulps: 0.5 for the exact class, 0.6 for the high one and 4 for any other.
    double Limit = E.row->accuracyClass == ClassExact ? 0.5
                   : E.row->accuracyClass == ClassHigh ? 0.6
                                                       : 4.0;
    // Written as !(Claim > 0) so that a NaN fails as well as zero and negative claims.
    // accuracyBits() takes the logarithm of the claim and relies on this.
    if (!(Claim > 0) || Claim > Limit)
      fail(Where + ": a claim of " + number(Claim) + " ulps does not fit class " +
           std::to_string(E.row->accuracyClass) + " (at most " + number(Limit) + ")");
    // expandEntries() has already sorted the classes under each base name, so what this finds is
    // two rows of the same class.
    if (I > 0 && Entries[I - 1].baseName == E.baseName &&
        classRank(Entries[I - 1].row->accuracyClass) >= classRank(E.row->accuracyClass))
      fail(Where + ": rows out of the catalogue's class order");
  }
}

/// floor(mantissa bits - log2(claim)), at most one bit above the mantissa.
int accuracyBits(const Entry &E) {
  // For a float, a claim of 0.5 gives 23 + 1 = 24 bits, 0.6 gives floor(23.74) = 23 and 4 gives
  // 21. Claims under 0.5 still give 24, the cap.
  int Mantissa = E.row->type == 'f' ? 23 : 52;
  return std::min(Mantissa + 1, static_cast<int>(std::floor(Mantissa - std::log2(E.row->claim))));
}

// Nothing is escaped, so the text must hold no quotes or backslashes.
std::string quoted(const std::string &Text) { return "\"" + Text + "\""; }

std::string columnName(const Entry &E, int Column) {
  // A null suffix means that the entry has no name in this column; the catalogue then shows an
  // empty string.
  const char *Suffix = naming::columnSuffix(Column, E.widthBits());
  return Suffix ? E.column0 + Suffix : std::string();
}

const char *className(int AccuracyClass) {
  switch (AccuracyClass) {
  case ClassMedium:
    return "ClassMedium";
  case ClassHigh:
    return "ClassHigh";
  default:
    return "ClassCorrectlyRounded";
  }
}

// Creates the file or replaces its contents. The directory must exist already, as the stream does
// not create it.
bool writeFile(const std::string &Path, const std::string &Text) {
  std::error_code EC;
  raw_fd_ostream Out(Path, EC);
  if (EC) {
    errs() << Path << ": " << EC.message() << "\n";
    return false;
  }
  Out << Text;
  return true;
}

std::string writeCatalogue(const std::vector<Entry> &Entries) {
  std::string Text;
  raw_string_ostream O(Text);
  O << "// Generated by zemyx-kvlm-entries from KvlmEntries.def.\n"
    << "// base, ordinal, precision, class, isa, max error, absolute error, bits,\n"
    << "// domain exclusion, arch-consistency, valid-status-bits, use-kvlm, zmm-low,\n"
    << "// fusa, variants.\n"
    << "const FunctionDescriptionType GeneratedKvlm64[] = {\n";
  // Counts through the whole table, so inserting a row in the .def renumbers all entries after it.
  unsigned Ordinal = 0;
  for (const Entry &E : Entries) {
    // The # flag keeps the decimal point, which the appended f needs: a claim of 4 prints as
    // 4.00000000f, whereas 4f would not be a C++ literal.
    O << "    {" << quoted(E.baseName) << ", " << Ordinal++ << ", "
      << (E.row->type == 'f' ? "PrecisionSingle" : "PrecisionDouble") << ", "
      << className(E.row->accuracyClass) << ", 0, " << format("%#.9g", E.row->claim)
      << "f, 1e30f, " << accuracyBits(E) << ", 0, "
      << (E.row->accuracyClass == ClassExact ? 1 : 0) << ", 0, 1, 0, 0,\n     {";
    for (int C = 0; C < naming::NumColumns; ++C)
      O << (C ? ", " : "") << quoted(columnName(E, C));
    O << "}},\n";
  }
  O << "};\n\n";

  // The 32-bit table and the scalar library's rows with specialised
  // variants: none; a placeholder each.
  const char *Placeholder =
      "    {\"empty_function\", 0, PrecisionDouble, ClassHigh, 0, 0.6f, 1e30f, 52, 0, 0, 1, 0, 0, "
      "0,\n     {\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", "
      "nullptr}},\n";
  // C++ has no arrays of zero elements, which is why an empty table still carries one row.
  O << "const FunctionDescriptionType GeneratedKvlm32[] = {\n" << Placeholder << "};\n\n";
  O << "const FunctionDescriptionType GeneratedLibm64[] = {\n" << Placeholder << "};\n\n";
  O << "const FunctionDescriptionType GeneratedLibm32[] = {\n" << Placeholder << "};\n\n";

  // The C library's names of the stems, sorted.
  std::map<std::string, char> Scalar;
  // The map sorts the names by their bytes across stems and types together: sin, sinf, sinh,
  // sinhf.
  for (const Stem &S : Stems) {
    if (!S.cLibrary)
      continue;
    Scalar[S.name] = 'd';
    Scalar[S.name + "f"] = 's';
  }
  O << "// name, precision, fusa-capable, medium, low, arch-consistent, high.\n"
    << "const LibmDescriptionType GeneratedDescriptions[] = {\n";
  // The medium, low and high variants are all the plain C name; the arch-consistent one stays
  // empty.
  for (const auto &[Name, Letter] : Scalar)
    O << "    {" << quoted(Name) << ", \"" << Letter << "\", \"false\", " << quoted(Name) << ", "
      << quoted(Name) << ", \"\", " << quoted(Name) << "},\n";
  O << "};\n";
  return Text;
}

std::string intrinsicName(const Stem &S, char Type) {
  return "llvm." + S.intrinsic + (Type == 'f' ? ".f32" : ".f64");
}

std::string writeVectorFunctions(const std::vector<Entry> &Entries) {
  std::string Text;
  raw_string_ostream O(Text);
  O << "// Generated by zemyx-kvlm-entries from KvlmEntries.def.\n"
    << "// ZEMYX_KVLM_VECTOR_FUNCTION(scalar or intrinsic, vector, lanes, masked, bits,\n"
    << "//                            vector-function ABI prefix)\n";
  // Entries that differ only in accuracy class share a base name, and one line per base name is
  // enough: what is printed depends on the lanes, the mask and the stem, not on the class.
  std::set<std::string> Done;
  for (const Entry &E : Entries) {
    if (E.lanes == 1 || !Done.insert(E.baseName).second)
      continue;
    const std::string Vector = quoted(E.baseName);
    std::string Prefix = "_ZGV_LLVM_" + std::string(E.masked ? "M" : "N") + std::to_string(E.lanes);
    // One v per vector argument, so a masked binary function of 8 lanes gets _ZGV_LLVM_M8vv. The
    // mask is told by the M alone.
    Prefix.append(E.stem->shape == Shape::Binary ? 2 : 1, 'v');
    auto Tail = [&E](const std::string &Prefix) {
      return ", " + std::to_string(E.lanes) + ", " + (E.masked ? "true" : "false") + ", " +
             std::to_string(E.widthBits()) + ", " + quoted(Prefix);
    };
    // The C functions of the pair shape take the angle and two result
    // pointers, each lane's results one element apart: that is what the
    // prefix describes. Their vector form takes the angles alone and
    // returns the sines and the cosines as a pair of vectors, which is how
    // the vectorisers call it.
    const std::string Step = "l" + std::to_string(elementBits(E.row->type) / 8);
    // For 8 unmasked floats of a pair stem this makes _ZGV_LLVM_N8vl4l4, the steps being in bytes.
    const std::string CPrefix = E.stem->shape == Shape::Pair ? Prefix + Step + Step : Prefix;
    O << "ZEMYX_KVLM_VECTOR_FUNCTION(" << quoted(E.cName()) << ", " << Vector << Tail(CPrefix)
      << ")\n";
    // The intrinsic returns its results by value and has no pointer arguments, so it takes the
    // prefix without the steps.
    if (!E.stem->intrinsic.empty())
      O << "ZEMYX_KVLM_VECTOR_FUNCTION(" << quoted(intrinsicName(*E.stem, E.row->type)) << ", "
        << Vector << Tail(Prefix) << ")\n";
  }
  O << "\n// ZEMYX_KVLM_OPENCL_BOUND(scalar name, ulps)\n";
  // Every stem gets both bounds, whether or not the C library has the function: the plain name
  // stands for double, the name with f for float.
  for (const Stem &S : Stems) {
    O << "ZEMYX_KVLM_OPENCL_BOUND(" << quoted(S.name) << ", " << format("%#g", S.boundDouble)
      << "f)\n";
    O << "ZEMYX_KVLM_OPENCL_BOUND(" << quoted(S.name + "f") << ", "
      << format("%#g", S.boundFloat) << "f)\n";
  }
  return Text;
}

//===-- Tier libraries ----------------------------------------------------===//

const std::string *tierIsa(const std::string &Tier, unsigned Bits) {
  // Null when the tier has no SLEEF code of this width. writeEntryPoint() dereferences the result,
  // so writeTierLibrary() asks first with the same width.
  for (const TierIsa &T : TierIsas)
    if (T.tier == Tier && T.bits == Bits)
      return &T.isa;
  return nullptr;
}

/// The names of `E` that `Tier`'s library exports, column 0 first.
std::vector<std::string> exportedNames(const Entry &E, const std::string &Tier) {
  // Several columns can share a name, and defining a symbol twice would make the IR invalid, so
  // repeats are dropped. The order matters: the first name carries the code and the rest become
  // its aliases. An empty list means that the tier does not have the entry.
  std::vector<std::string> Names;
  for (int C = 0; C < naming::NumColumns; ++C) {
    if (!naming::tierExportsColumn(Tier, C, E.widthBits()))
      continue;
    std::string Name = columnName(E, C);
    if (std::find(Names.begin(), Names.end(), Name) == Names.end())
      Names.push_back(Name);
  }
  return Names;
}

std::string hexDouble(double Value) {
  uint64_t Bits;
  // LLVM IR writes float constants too as the 64 bits of a double, so 1.0 is 0x3FF0000000000000
  // for both types. For a float the value must be exactly representable as one, or the IR parser
  // rejects it.
  std::memcpy(&Bits, &Value, sizeof Bits);
  char Text[24];
  std::snprintf(Text, sizeof Text, "0x%016llX", static_cast<unsigned long long>(Bits));
  return Text;
}

/// One entry point of a tier's library: its implementation under the first
/// exported name, the others as aliases.
void writeEntryPoint(raw_ostream &O, const Entry &E, const std::vector<std::string> &Names,
                     const std::string &Tier, std::set<std::string> &Declared,
                     std::string &Declarations) {
  const Row &R = *E.row;
  const Stem &S = *E.stem;
  const unsigned Lanes = E.lanes;
  const std::string T = R.type == 'f' ? "float" : "double";
  const std::string V = "<" + std::to_string(Lanes) + " x " + T + ">";
  const std::string Ret = S.shape == Shape::Pair ? "{ " + V + ", " + V + " }" : V;
  const unsigned Arity = S.shape == Shape::Binary ? 2 : 1;
  // Decides the masking convention: from 512 bits on, a vector of i1 and a source operand for the
  // off lanes; below that, an integer mask as wide as the elements and no source.
  const bool Wide = E.widthBits() >= 512;
  const std::string IntMask =
      "<" + std::to_string(Lanes) + " x i" + std::to_string(elementBits(R.type)) + ">";
  const std::string BoolMask = "<" + std::to_string(Lanes) + " x i1>";
  // The number goes into the IR as it is. Callers must use the same convention for the tier, or
  // arguments and preserved registers will not match.
  const unsigned CC = getVectorMathCallingConv(Tier);

  // Routine sin for 8 floats with accuracy u10 and ISA avx2 gives Sleef_sinf8_u10avx2.
  const std::string Sleef = "Sleef_" + R.routine + R.type + std::to_string(Lanes) + "_" +
                            R.accuracy + *tierIsa(Tier, Lanes == 1 ? elementBits(R.type)
                                                                   : E.widthBits());
  const unsigned Align = E.widthBits() / 8;
  std::string SleefRet, SleefParams;
  const std::string Scalar = Lanes == 1 ? T : V;
  for (unsigned I = 0; I < Arity; ++I)
    SleefParams += (I ? ", " : "") + Scalar;
  // The declared return type has to match the C ABI of x86-64. A struct of two vectors comes back
  // through a hidden pointer, two floats packed in one SSE register, hence <2 x float>, and two
  // doubles in two registers.
  if (S.shape != Shape::Pair)
    SleefRet = Scalar;
  else if (Lanes > 1)
    SleefRet = "void";
  else
    SleefRet = R.type == 'f' ? "<2 x float>" : "{ double, double }";
  // The masked and unmasked entries call the same routine, and a second declaration of a name is
  // an error in IR, so the set covers the whole tier.
  if (Declared.insert(Sleef).second) {
    std::string Params = SleefParams;
    if (S.shape == Shape::Pair && Lanes > 1)
      Params = "ptr sret(" + Ret + ") align " + std::to_string(Align) + ", " + SleefParams;
    Declarations += "declare " + SleefRet + " @" + Sleef + "(" + Params + ") nounwind\n";
  }

  // Parameters.
  std::string Params, ParamTypes;
  // Keeps two lists in step: the parameters with their names for the definition, and the bare
  // types that the aliases at the end must repeat.
  auto param = [&](const std::string &Type, const std::string &Name) {
    Params += (Params.empty() ? "" : ", ") + Type + " " + Name;
    ParamTypes += (ParamTypes.empty() ? "" : ", ") + Type;
  };
  // The mask's place depends on the width. A masked binary entry takes (src, m, x0, x1) at 512
  // bits and (x0, x1, m) below. For a pair, src is itself a pair of vectors.
  if (E.masked && Wide) {
    param(Ret, "%src");
    param(BoolMask, "%m");
  }
  for (unsigned I = 0; I < Arity; ++I)
    param(V, "%x" + std::to_string(I));
  if (E.masked && !Wide)
    param(IntMask, "%m");

  O << "define cc" << CC << " " << Ret << " @" << Names.front() << "(" << Params
    << ") #0 {\nentry:\n";
  // Off lanes compute on a value in the function's domain.
  std::vector<std::string> Args;
  if (E.masked) {
    std::string On = "%m";
    if (!Wide) {
      // Any non-zero element turns its lane on, not just one with the sign bit set. %on is used
      // again for the final select.
      O << "  %on = icmp ne " << IntMask << " %m, zeroinitializer\n";
      On = "%on";
    }
    for (unsigned I = 0; I < Arity; ++I) {
      // The results go to new names because %x0 is still needed unchanged: below 512 bits it is
      // what the off lanes return.
      O << "  %a" << I << " = select " << BoolMask << " " << On << ", " << V << " %x" << I << ", "
        << V << " splat (" << T << " " << hexDouble(S.safe) << ")\n";
      Args.push_back("%a" + std::to_string(I));
    }
  } else {
    for (unsigned I = 0; I < Arity; ++I)
      Args.push_back("%x" + std::to_string(I));
  }
  // A period-two routine runs on x - 2 rint(x / 2): exact, and NaN for
  // infinite x, as the result must be.
  const PeriodTwo *Period = findPeriodTwo(S.name);
  const std::string VT = "v" + std::to_string(Lanes) + (R.type == 'f' ? "f32" : "f64");
  // Declares an intrinsic on its first use in the tier and returns its name for the call. It suits
  // only intrinsics whose operands and result all have the entry's vector type.
  auto needIntrinsic = [&](const std::string &Name, unsigned Operands) {
    const std::string Full = "llvm." + Name + "." + VT;
    if (Declared.insert(Full).second) {
      std::string Types;
      for (unsigned I = 0; I < Operands; ++I)
        Types += (I ? ", " : "") + V;
      Declarations += "declare " + V + " @" + Full + "(" + Types + ")\n";
    }
    return "@" + Full;
  };
  // With x = 2.75 the half is 1.375, rint gives 1 and the reduced argument is 0.75; it always lies
  // within -1 to 1. An x of -0 or -2 reduces to +0, so the sign is lost here and has to be
  // restored after the call. The operations carry no fast-math flags, which would allow the NaN
  // and signed-zero handling to be folded away.
  if (Period) {
    O << "  %half = fmul " << V << " " << Args[0] << ", splat (" << T << " 0.5)\n";
    O << "  %k = call " << V << " " << needIntrinsic("rint", 1) << "(" << V << " %half)\n";
    O << "  %twok = fmul " << V << " %k, splat (" << T << " 2.0)\n";
    O << "  %red = fsub " << V << " " << Args[0] << ", %twok\n";
  }
  // Saved before the reduced value takes its place: the sine's zeros get their sign from the
  // argument before reduction.
  const std::string X0 = Args[0];
  if (Period)
    Args[0] = "%red";
  std::string CallArgs;
  for (unsigned I = 0; I < Arity; ++I) {
    // The entry's own type is a vector of one element even for a single lane, but SLEEF's one-lane
    // functions take and return plain scalars.
    if (Lanes == 1) {
      O << "  %s" << I << " = extractelement " << V << " " << Args[I] << ", i64 0\n";
      CallArgs += (I ? ", " : "") + T + " %s" + std::to_string(I);
    } else {
      CallArgs += (I ? ", " : "") + V + " " + Args[I];
    }
  }
  // %r: the result in the entry's return type (%raw before a period-two
  // routine's zeros are given their signs).
  const std::string Raw = Period ? "%raw" : "%r";
  if (S.shape != Shape::Pair) {
    if (Lanes == 1) {
      O << "  %c = call " << T << " @" << Sleef << "(" << CallArgs << ")\n";
      O << "  " << Raw << " = insertelement " << V << " poison, " << T << " %c, i64 0\n";
    } else {
      O << "  " << Raw << " = call " << V << " @" << Sleef << "(" << CallArgs << ")\n";
    }
  } else if (Lanes > 1) {
    // The slot's type and alignment must agree with the sret declaration above: for two vectors of
    // 256 bits, 32 bytes.
    O << "  %p = alloca " << Ret << ", align " << Align << "\n";
    O << "  call void @" << Sleef << "(ptr sret(" << Ret << ") align " << Align << " %p, "
      << CallArgs << ")\n";
    O << "  " << Raw << " = load " << Ret << ", ptr %p, align " << Align << "\n";
  } else {
    O << "  %c = call " << SleefRet << " @" << Sleef << "(" << CallArgs << ")\n";
    for (int K = 0; K < 2; ++K) {
      if (R.type == 'f')
        O << "  %c" << K << " = extractelement <2 x float> %c, i64 " << K << "\n";
      else
        O << "  %c" << K << " = extractvalue { double, double } %c, " << K << "\n";
      O << "  %v" << K << " = insertelement " << V << " poison, " << T << " %c" << K
        << ", i64 0\n";
    }
    O << "  %r0 = insertvalue " << Ret << " poison, " << V << " %v0, 0\n";
    O << "  " << Raw << " = insertvalue " << Ret << " %r0, " << V << " %v1, 1\n";
  }
  if (Period) {
    // sign(name, value, member): value with its zeros signed as member's.
    auto sign = [&](const std::string &Name, const std::string &Value, Member M) {
      if (M == Member::Cosine) {
        // Adding +0 turns -0 into +0 and leaves every other value.
        O << "  " << Name << " = fadd " << V << " " << Value << ", zeroinitializer\n";
        return;
      }
      // The ordered comparison is true for both +0 and -0 and false for NaN, so a NaN passes
      // through unchanged. For x = -3, a sine's zero becomes -0.
      O << "  " << Name << ".zero = fcmp oeq " << V << " " << Value << ", zeroinitializer\n";
      O << "  " << Name << ".signed = call " << V << " " << needIntrinsic("copysign", 2) << "("
        << V << " zeroinitializer, " << V << " " << X0 << ")\n";
      O << "  " << Name << " = select " << BoolMask << " " << Name << ".zero, " << V << " "
        << Name << ".signed, " << V << " " << Value << "\n";
    };
    if (S.shape != Shape::Pair) {
      sign("%r", "%raw", Period->member);
    } else {
      // Element 0 is the sine and element 1 the cosine, and each follows its own sign rule before
      // the pair is put together again.
      O << "  %raw.sin = extractvalue " << Ret << " %raw, 0\n";
      O << "  %raw.cos = extractvalue " << Ret << " %raw, 1\n";
      sign("%fix.sin", "%raw.sin", Member::Sine);
      sign("%fix.cos", "%raw.cos", Member::Cosine);
      O << "  %fix = insertvalue " << Ret << " poison, " << V << " %fix.sin, 0\n";
      O << "  %r = insertvalue " << Ret << " %fix, " << V << " %fix.cos, 1\n";
    }
  }
  if (!E.masked) {
    O << "  ret " << Ret << " %r\n}\n";
  } else {
    const std::string On = Wide ? "%m" : "%on";
    // Off lanes return the source (512 bits) or the first argument.
    if (S.shape != Shape::Pair) {
      O << "  %res = select " << BoolMask << " " << On << ", " << V << " %r, " << V << " "
        << (Wide ? "%src" : "%x0") << "\n";
    } else {
      // Each half of a pair is selected separately. At 512 bits its off lanes come from the same
      // half of %src; below that, both halves return the argument %x0.
      for (int K = 0; K < 2; ++K) {
        O << "  %r" << K << "m = extractvalue " << Ret << " %r, " << K << "\n";
        std::string Through = "%x0";
        if (Wide) {
          O << "  %s" << K << "m = extractvalue " << Ret << " %src, " << K << "\n";
          Through = "%s" + std::to_string(K) + "m";
        }
        O << "  %t" << K << " = select " << BoolMask << " " << On << ", " << V << " %r" << K
          << "m, " << V << " " << Through << "\n";
      }
      O << "  %res0 = insertvalue " << Ret << " poison, " << V << " %t0, 0\n";
      O << "  %res = insertvalue " << Ret << " %res0, " << V << " %t1, 1\n";
    }
    O << "  ret " << Ret << " %res\n}\n";
  }
  // Aliases share the address of the first name, so further columns add symbols but no code.
  for (size_t I = 1; I < Names.size(); ++I)
    O << "@" << Names[I] << " = alias " << Ret << " (" << ParamTypes << "), ptr @"
      << Names.front() << "\n";
}

std::string writeTierLibrary(const std::vector<Entry> &Entries, const std::string &Tier) {
  std::string Body, Declarations;
  raw_string_ostream O(Body);
  std::set<std::string> Declared;
  for (const Entry &E : Entries) {
    std::vector<std::string> Names = exportedNames(E, Tier);
    if (Names.empty())
      continue;
    // Must be computed as in writeEntryPoint(), because this lookup is what guarantees that the
    // one there finds a row.
    const unsigned Bits = E.lanes == 1 ? elementBits(E.row->type) : E.widthBits();
    if (!tierIsa(Tier, Bits)) {
      // Skips the entry and goes on, so all missing widths of the tier are reported. generate()
      // tests the flag before it writes the file, so the incomplete text is not used.
      fail(E.baseName + ": no SLEEF code of " + std::to_string(Bits) + " bits for tier " + Tier);
      continue;
    }
    writeEntryPoint(O, E, Names, Tier, Declared, Declarations);
  }
  const bool Wide = prefersWideVectors(Tier);
  std::string Text = "; Generated by zemyx-kvlm-entries from KvlmEntries.def: the \"__kvlm_\"\n"
                     "; entry points of libocl_kvlm_" + Tier + ".so.\n"
                     "target triple = \"x86_64-unknown-linux-gnu\"\n\n";
  // The declarations are complete only after the last entry, so they follow the bodies; IR allows
  // a function to be used before it is declared.
  Text += Body + "\n" + Declarations + "\n";
  // 512-bit arguments travel in zmm registers only where the function
  // prefers 512-bit vectors, as the kernels of these tiers do.
  Text += std::string("attributes #0 = { nounwind") +
          (Wide ? " \"prefer-vector-width\"=\"512\" \"min-legal-vector-width\"=\"512\"" : "") +
          " }\n";
  return Text;
}

int generate(const std::string &IncludeDir, const std::string &IRDir) {
  std::vector<Entry> Entries = expandEntries();
  checkEntries(Entries);
  // Nothing has been written yet, so bad rows leave the outputs of an earlier run as they were.
  if (Failed)
    return 1;
  if (!writeFile(IncludeDir + "/MathLibraryCatalogue.inc", writeCatalogue(Entries)) ||
      !writeFile(IncludeDir + "/KvlmVectorFunctions.inc", writeVectorFunctions(Entries)))
    return 1;
  for (const char *Tier : Tiers) {
    std::string IR = writeTierLibrary(Entries, Tier);
    // The flag is tested again because writeTierLibrary() can fail too. Files of the tiers before
    // this one stay in place, and the status tells the build.
    if (Failed || !writeFile(IRDir + "/kvlm_entries_" + Tier + ".ll", IR))
      return 1;
  }
  outs() << "KvlmEntries.def: " << Entries.size() << " catalogue rows; left out:\n";
  for (const LeftOut &L : LeftOuts)
    outs() << "  " << L.stems << ": " << L.reason << "\n";
  return 0;
}

//===-- Export check ------------------------------------------------------===//

bool readExports(const std::string &Path, StringSet<> &Names) {
  auto File = object::ObjectFile::createObjectFile(Path);
  if (!File) {
    errs() << Path << ": " << toString(File.takeError()) << "\n";
    return false;
  }
  auto *Elf = dyn_cast<object::ELFObjectFileBase>(File->getBinary());
  if (!Elf) {
    errs() << Path << ": not an ELF file\n";
    return false;
  }
  for (const object::ELFSymbolRef &Symbol : Elf->getDynamicSymbolIterators()) {
    Expected<StringRef> Name = Symbol.getName();
    Expected<uint32_t> Flags = Symbol.getFlags();
    // Undefined symbols are those the library imports; counting them would let a name pass that
    // the library only refers to.
    if (Name && Flags && !(*Flags & object::SymbolRef::SF_Undefined))
      Names.insert(*Name);
    // An LLVM Expected that holds an error must have it taken out, or builds with checks abort. A
    // symbol that cannot be read is skipped, and if it was needed it shows up as not exported.
    if (!Name)
      consumeError(Name.takeError());
    if (!Flags)
      consumeError(Flags.takeError());
  }
  return true;
}

int check(ArrayRef<const char *> Libraries) {
  std::vector<Entry> Entries = expandEntries();
  if (Failed)
    return 1;
  for (const char *Argument : Libraries) {
    // Splits at the first '=', so a3=lib.so gives the tier a3 and the path lib.so. Without an '='
    // the path is empty and the run ends with status 1.
    auto [Tier, Path] = StringRef(Argument).split('=');
    StringSet<> Exports;
    if (Path.empty() || !readExports(Path.str(), Exports))
      return 1;
    // Asks for exactly the names writeTierLibrary() defines, as both use exportedNames(). Missing
    // names are collected over all libraries, while a library that cannot be read stops the run at
    // once.
    for (const Entry &E : Entries)
      for (const std::string &Name : exportedNames(E, Tier.str()))
        if (!Exports.contains(Name))
          fail(E.baseName + " (" + E.row->stem + ", " + E.row->type + "): " + Name +
               " is not exported by " + Path.str());
  }
  return Failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
  // A wrong command line ends with status 2, which keeps it apart from the status 1 of a failed
  // check or file error.
  if (argc == 4 && std::strcmp(argv[1], "generate") == 0)
    return generate(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "check") == 0)
    return check(ArrayRef<const char *>(argv + 2, argv + argc));
  errs() << "usage: zemyx-kvlm-entries generate <include dir> <ir dir>\n"
            "       zemyx-kvlm-entries check <tier>=<library.so> ...\n";
  return 2;
}
