//===- SubGroupVectInfoStandIn.cpp - Sub-group rows of the variant table -===//

#include "Utils/SubGroupVectInfoStandIn.h"

#include "Utils/FunctionDescriptor.h"
#include "Utils/NameMangleAPI.h"
#include "Utils/ParameterType.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"


#include <algorithm>

using namespace llvm;
using namespace llvm::reflection;

namespace {

using Row = std::tuple<std::string, std::string, std::string>;

// Builds, once and on first use, a sorted table that maps scalar sub-group built-ins to their
// masked vector forms. The family list and the block read and write loops in pushSubGroupRows
// supply scalar signatures; pushMaskedRows widens each one for the five vector lengths and appends
// the mangled names here. subGroupVectInfosStandIn then sorts the rows, drops duplicates and hands
// out rows of raw pointers into these strings. The vector must therefore not change once those
// pointers have been taken.
std::vector<Row> &table() {
  static std::vector<Row> Rows;
  return Rows;
}

constexpr const char *CallOnce = "kernel-call-once";
constexpr unsigned VectorLengths[] = {4, 8, 16, 32, 64};

// The parameter list of a family, where T is the element type: Value is (T), ValueAndUniform and
// Copy are (T, uint), CopyTwo is (T, T, uint), None is empty, Ballot is (int) and BallotWords is
// (uint4). Whether the uint is uniform is decided later from the family name.
enum class Shape { Value, ValueAndUniform, None, Ballot, BallotWords, Copy, CopyTwo };
// Which element types a family is expanded over. INTEGER drops the three floating-point types,
// LOGICAL is int alone, and ALL_WIDTHS adds the vector widths 2, 3, 4, 8 and 16 to each scalar
// type.
enum class Types { ALL, INTEGER, LOGICAL, ALL_WIDTHS, NONE };

/// The masked sub-group families of the built-in library, by the canonical
/// spelling and the other spellings that share its vector forms.
struct Family {
  const char *Name;
  Shape Params;
  Types ElementTypes;
  std::vector<const char *> Aliases;
};

Shape shapeOfKind(StringRef Kind) {
  if (Kind == "Clustered" || Kind == "Broadcast" || Kind == "Shuffle" ||
      Kind == "ShuffleXor" || Kind == "ShuffleUp" || Kind == "ShuffleDown")
    return Kind == "Clustered" || Kind == "ShuffleUp" || Kind == "ShuffleDown"
               ? Shape::ValueAndUniform
               : Shape::Copy;
  if (Kind == "TwoShuffleUp" || Kind == "TwoShuffleDown")
    return Shape::CopyTwo;
  if (Kind == "Elect" || Kind.starts_with("Mask"))
    return Shape::None;
  // The exact name must come before the prefix test below, which would otherwise give the plain
  // ballot four words instead of one int.
  if (Kind == "Ballot")
    return Shape::Ballot;
  if (Kind == "InverseBallot" || Kind.starts_with("Ballot"))
    return Shape::BallotWords;
  return Shape::Value;
}

// Each alias gets its own scalar rows, but they name the vector function of the canonical
// spelling. A name without aliases gives an empty list.
std::vector<const char *> aliasesOf(StringRef Name) {
  static const std::pair<const char *, const char *> Aliases[] = {
#define NON_UNIFORM(OP)                                                        \
  {"sub_group_reduce_" #OP, "sub_group_non_uniform_reduce_" #OP},             \
      {"sub_group_scan_inclusive_" #OP, "sub_group_non_uniform_scan_inclusive_" #OP}, \
      {"sub_group_scan_exclusive_" #OP, "sub_group_non_uniform_scan_exclusive_" #OP},
      NON_UNIFORM(add) NON_UNIFORM(mul) NON_UNIFORM(min) NON_UNIFORM(max)
#undef NON_UNIFORM
      {"sub_group_all", "sub_group_non_uniform_all"},
      {"sub_group_any", "sub_group_non_uniform_any"},
      {"sub_group_broadcast", "sub_group_non_uniform_broadcast"},
      {"sub_group_shuffle", "zemyx_sub_group_shuffle"},
      {"sub_group_shuffle_xor", "zemyx_sub_group_shuffle_xor"},
  };
  std::vector<const char *> Result;
  for (const auto &[Canonical, Alias] : Aliases)
    if (Name == Canonical)
      Result.push_back(Alias);
  return Result;
}

const std::vector<Family> &families() {
  static const std::vector<Family> List = [] {
    std::vector<Family> Result;
// Each entry of the included list becomes one push_back. The `types` argument must be an
// enumerator of Types, while an unknown `kind` still compiles and falls back to Shape::Value. The
// `op` argument is not used.
#define BIF_SG_FAMILY(name, kind, op, types)                                   \
  Result.push_back({#name, shapeOfKind(#kind), Types::types, aliasesOf(#name)});
#include "../../../opencl-zemyx/backend/builtin_library/families/BuiltinFamilies.def"
    return Result;
  }();
  return List;
}

RefParamType primitive(TypePrimitiveEnum P) { return RefParamType(new reflection::PrimitiveType(P)); }
RefParamType vector(RefParamType Element, unsigned N) {
  return RefParamType(new reflection::VectorType(Element, int(N)));
}

/// A parameter of every lane: n elements become n x VL, anything else a
/// vector of VL of it.
RefParamType widen(const RefParamType &Param, unsigned VL) {
  // Vectors are flattened, as a vector of vectors is not possible: a 3-element parameter at length
  // 8 becomes 24 elements, and a scalar or a pointer becomes 8.
  if (const auto *Vec = dyn_cast<reflection::VectorType>(Param.get()))
    return vector(Vec->getElementType(), Vec->getLength() * VL);
  return vector(Param, VL);
}

std::string mangled(StringRef Name, std::vector<RefParamType> Params) {
  FunctionDescriptor FD;
  FD.name = Name.str();
  FD.parameters = std::move(Params);
  // A built-in without parameters is mangled with the void code.
  if (FD.parameters.empty())
    FD.parameters.push_back(primitive(PRIMITIVE_VOID));
  return NameMangleAPI::mangle(FD);
}

/// The masked rows of one scalar signature at every length: parameters at
/// the `Uniform` positions are passed unchanged.
void pushMaskedRows(StringRef Name, ArrayRef<const char *> Aliases,
                    const std::vector<RefParamType> &Params, unsigned Uniform,
                    function_ref<std::string(unsigned)> VectorNameOf = nullptr) {
  for (unsigned VL : VectorLengths) {
    std::vector<RefParamType> Wide;
    std::string Codes;
    // Codes gets one letter per scalar parameter, "v" for widened and "u" for uniform, so a
    // broadcast of (T, uint) gives "vu". An empty parameter list leaves it empty.
    for (unsigned I = 0; I < Params.size(); ++I) {
      bool IsUniform = I == Uniform;
      Wide.push_back(IsUniform ? Params[I] : widen(Params[I], VL));
      Codes += IsUniform ? "u" : "v";
    }
    // The mask is the last parameter of the vector form, one uint per lane. It gets no letter in
    // Codes; the "M" in the descriptor announces it.
    Wide.push_back(vector(primitive(PRIMITIVE_UINT), VL));
    // The string returned by VectorNameOf lives until the end of this statement, which is long
    // enough because mangled copies the name.
    std::string VectorName =
        mangled(VectorNameOf ? StringRef(VectorNameOf(VL)) : Name, Wide);
    auto Push = [&](StringRef Scalar) {
      std::string ScalarName = mangled(Scalar, Params);
      // For one varying parameter at length 4 the descriptor starts with "_ZGVbM4v_", followed by
      // the scalar name and the vector name in parentheses.
      table().emplace_back(ScalarName, CallOnce,
                           "_ZGVbM" + std::to_string(VL) + Codes + "_" + ScalarName +
                               "(" + VectorName + ")");
    };
    Push(Name);
    for (const char *Alias : Aliases)
      Push(Alias);
  }
}

void pushSubGroupRows() {
  static const TypePrimitiveEnum AllTypes[] = {
      PRIMITIVE_CHAR, PRIMITIVE_UCHAR, PRIMITIVE_SHORT, PRIMITIVE_USHORT,
      PRIMITIVE_INT,  PRIMITIVE_UINT,  PRIMITIVE_LONG,  PRIMITIVE_ULONG,
      PRIMITIVE_HALF, PRIMITIVE_FLOAT, PRIMITIVE_DOUBLE};
  // No parameter has this index, so passing it as `Uniform` widens all of them.
  constexpr unsigned NoUniform = ~0u;
  for (const Family &F : families()) {
    // The inline size fits the largest case, ALL_WIDTHS: 11 types times 6 widths is 66.
    SmallVector<RefParamType, 66> Elements;
    switch (F.ElementTypes) {
    case Types::NONE:
      // One null entry makes the loop below run once. It may only be paired with the shapes that
      // never read T: None, Ballot and BallotWords.
      Elements.push_back(nullptr);
      break;
    case Types::LOGICAL:
      Elements.push_back(primitive(PRIMITIVE_INT));
      break;
    case Types::INTEGER:
    case Types::ALL:
      for (TypePrimitiveEnum P : AllTypes)
        if (F.ElementTypes == Types::ALL || (P != PRIMITIVE_HALF && P != PRIMITIVE_FLOAT &&
                                             P != PRIMITIVE_DOUBLE))
          Elements.push_back(primitive(P));
      break;
    case Types::ALL_WIDTHS:
      for (TypePrimitiveEnum P : AllTypes)
        for (unsigned N : {1u, 2u, 3u, 4u, 8u, 16u})
          Elements.push_back(N == 1 ? primitive(P) : vector(primitive(P), N));
      break;
    }
    RefParamType UInt = primitive(PRIMITIVE_UINT);
    for (const RefParamType &T : Elements) {
      switch (F.Params) {
      case Shape::Value:
        pushMaskedRows(F.Name, F.Aliases, {T}, NoUniform);
        break;
      case Shape::ValueAndUniform:
        // Clustered sizes are uniform; up and down deltas vary per lane.
        pushMaskedRows(F.Name, F.Aliases, {T, UInt},
                       StringRef(F.Name).contains("clustered") ? 1 : NoUniform);
        break;
      case Shape::Copy:
        // The source lane of a broadcast is the same for all lanes, so position 1 stays scalar.
        // The index of a shuffle differs per lane and is widened.
        pushMaskedRows(F.Name, F.Aliases, {T, UInt},
                       StringRef(F.Name).ends_with("broadcast") ? 1 : NoUniform);
        break;
      case Shape::CopyTwo:
        pushMaskedRows(F.Name, F.Aliases, {T, T, UInt}, NoUniform);
        break;
      case Shape::None:
        pushMaskedRows(F.Name, F.Aliases, {}, NoUniform);
        break;
      case Shape::Ballot:
        pushMaskedRows(F.Name, F.Aliases, {primitive(PRIMITIVE_INT)}, NoUniform);
        break;
      case Shape::BallotWords:
        // The four words are kept per lane, so at length 8 the parameter has 32 elements.
        pushMaskedRows(F.Name, F.Aliases, {vector(UInt, 4)}, NoUniform);
        break;
      }
    }
  }

  // Block reads and writes of a global or local pointer: the vector forms
  // carry the length and the lane count in their names.
  struct BlockRow {
    const char *Suffix;
    TypePrimitiveEnum Element;
  };
  static const BlockRow Blocks[] = {{"", PRIMITIVE_UINT},
                                    {"_uc", PRIMITIVE_UCHAR},
                                    {"_us", PRIMITIVE_USHORT},
                                    {"_ui", PRIMITIVE_UINT},
                                    {"_ul", PRIMITIVE_ULONG}};
  for (const BlockRow &Block : Blocks)
    for (unsigned Length : {1u, 2u, 4u, 8u})
      for (bool Write : {false, true})
        for (TypeAttributeEnum Space : {ATTR_GLOBAL, ATTR_LOCAL}) {
          std::string Base = std::string(Write ? "zemyx_sub_group_block_write"
                                               : "zemyx_sub_group_block_read") +
                             Block.Suffix;
          // A read takes a pointer to const and a write does not. The qualifier is part of the
          // pointer type that gets mangled, so the two must stay distinct.
          std::vector<TypeAttributeEnum> Attributes{Space};
          if (!Write)
            Attributes.push_back(ATTR_CONST);
          std::vector<RefParamType> Params{RefParamType(
              new reflection::PointerType(primitive(Block.Element), std::move(Attributes)))};
          if (Write)
            Params.push_back(Length == 1 ? primitive(Block.Element)
                                         : vector(primitive(Block.Element), Length));
          // A count of 1 is left out of the scalar name but written in the vector name: the "_uc"
          // read ends in "_uc" and maps to "_uc1_8" at length 8, while the count of 4 ends in
          // "_uc4" and maps to "_uc4_8".
          std::string Scalar = Length == 1 ? Base : Base + std::to_string(Length);
          pushMaskedRows(Scalar, {}, Params, NoUniform, [&](unsigned VL) {
            return Base + std::to_string(Length) + "_" + std::to_string(VL);
          });
        }
}

} // namespace

ArrayRef<CompilationUtils::VectorVariantRow> CompilationUtils::subGroupVectInfosStandIn() {
  // The strings live in table(); the rows point into them.
  static const std::vector<VectorVariantRow> Rows = [] {
    // Runs once, inside the initialisation of a static, so the rows are not appended twice.
    pushSubGroupRows();
    // Sorted by scalar name, then descriptor, each pair once: the order the
    // passes search in.
    std::vector<Row> &All = table();
    llvm::sort(All, [](const Row &A, const Row &B) {
      return std::tie(std::get<0>(A), std::get<2>(A)) < std::tie(std::get<0>(B), std::get<2>(B));
    });
    // std::unique only drops neighbours, so it depends on the sort above using the same two
    // fields. The middle field is the same in all rows and needs no comparison.
    All.erase(std::unique(All.begin(), All.end(),
                          [](const Row &A, const Row &B) {
                            return std::get<0>(A) == std::get<0>(B) &&
                                   std::get<2>(A) == std::get<2>(B);
                          }),
              All.end());
    std::vector<VectorVariantRow> Result;
    Result.reserve(table().size());
    // The c_str pointers are taken last, after sorting and erasing have finished moving strings
    // around.
    for (const Row &R : table())
      Result.push_back({std::get<0>(R).c_str(), std::get<1>(R).c_str(), std::get<2>(R).c_str()});
    return Result;
  }();
  return Rows;
}
