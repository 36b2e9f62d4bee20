//===- Catalogue.cpp - Built-in tables from the family list ---------------===//

#include "Catalogue.h"

#include "builtin_names/FunctionDescriptor.h"
#include "builtin_names/NameMangleAPI.h"
#include "builtin_names/ParameterType.h"
#include "Utils/VFABIDemangle.h"
#include "reflection/BuiltinMap.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/Twine.h"
#include "llvm/IR/VFABIDemangler.h"

#include <algorithm>
#include <fnmatch.h>
#include <map>
#include <optional>
#include <tuple>

using namespace llvm;
using namespace llvm::reflection;

namespace BuiltinCatalogue {

SourceError::SourceError(int line, const std::string &message)
    : std::runtime_error(message), errorLine(line) {}

namespace {

// Being noreturn, this lets callers test an optional, call fail and then dereference the optional
// without a further branch.
[[noreturn]] void fail(int line, const Twine &message) { throw SourceError(line, message.str()); }

/// Primitive kind of a mangling code ("i", "Dh", "b").
std::optional<TypePrimitiveEnum> primitiveOfCode(StringRef code) {
  // A linear search that mangles each kind from bool to double and compares the text, so the
  // spelling stays the mangler's own and no second list of codes has to agree with it. It steps
  // through the enumerators by number and so depends on their order in the enum.
  for (int k = PRIMITIVE_BOOL; k <= PRIMITIVE_DOUBLE; ++k)
    if (mangledPrimitiveString(static_cast<TypePrimitiveEnum>(k)) == code)
      return static_cast<TypePrimitiveEnum>(k);
  // Void is answered apart from the search above, so a row can name it as a type or as a return
  // code.
  if (code == "v")
    return PRIMITIVE_VOID;
  return std::nullopt;
}

/// Primitive kind of an OpenCL type word ("image2d_ro_t", "event_t").
std::optional<TypePrimitiveEnum> primitiveOfWord(StringRef word) {
  // Unlike primitiveOfCode this covers the whole enum and compares readable names, which is how
  // the '@' codes reach kinds such as images and events.
  for (int k = PRIMITIVE_FIRST; k <= PRIMITIVE_LAST; ++k)
    if (readablePrimitiveString(static_cast<TypePrimitiveEnum>(k)) == word)
      return static_cast<TypePrimitiveEnum>(k);
  return std::nullopt;
}

/// Size in bytes of an integer or floating-point kind; 0 for others.
unsigned sizeOf(TypePrimitiveEnum t) {
  // Callers use the 0 as a test for "not an arithmetic kind" before they derive another integer
  // type from the size. Bool counts as one byte, so the code 'U' at element type bool gives uchar.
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

// Sizes other than 1, 2 and 4 fall to the 64-bit kinds, including a size of 0. Callers therefore
// check sizeOf first; without that an image or event kind would silently turn into long or ulong.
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

// Length 1 gives the bare scalar instead of a one-element vector. The two mangle differently, and
// OpenCL built-ins at width 1 take plain scalars, so 'G' at length 1 and element type float must
// come out as "f".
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
  // The colon at index 2 fixes the shape to a letter, one digit and a colon, for example "K1:G",
  // so the rest of the code starts at index 3.
  if (code.size() > 2 && (code[0] == 'P' || code[0] == 'K' || code[0] == 'V') &&
      isDigit(code[1]) && code[2] == ':') {
    // The address space goes in first and the qualifier after it. llvmTypeText reads the space
    // with front(), so this order has to stay.
    std::vector<TypeAttributeEnum> attributes = {static_cast<TypeAttributeEnum>(code[1] - '0')};
    if (attributes.front() > ATTR_GENERIC)
      fail(line, "address space out of range in '" + code + "'");
    if (code[0] == 'K')
      attributes.push_back(ATTR_CONST);
    if (code[0] == 'V')
      attributes.push_back(ATTR_VOLATILE);
    // The pointee is parsed by the same function with the same t, n and m, so pointee codes follow
    // the same rules. With t float and n 4, "P1:G" is a pointer in address space 1 to float4.
    return new reflection::PointerType(parameter(line, code.drop_front(3), t, n, m),
                                       std::move(attributes));
  }
  // The code behind '#' is read as a whole before it is wrapped, so "#P1:S" at lengths "32:8" is a
  // vector of eight pointers. ofLength cannot build that, as it starts from a primitive kind.
  if (code.consume_front("#"))
    return new reflection::VectorType(parameter(line, code, t, n, m), m);
  if (code.consume_front("a:"))
    return new AtomicType(parameter(line, code, t, n, m));
  if (code.consume_front("^")) {
    // With lengths "32:8" the code "^2:f" gives 2 x 8 = 16 floats. The first length, 32, plays no
    // part here.
    auto [factor, element] = code.split(':');
    unsigned times = 0;
    std::optional<TypePrimitiveEnum> kind = primitiveOfCode(element);
    // getAsInteger returns true when it fails, so the first operand catches a factor that is
    // missing, not a number or too large. A factor of zero is refused as well, since it would ask
    // for an empty vector.
    if (factor.getAsInteger(10, times) || times == 0 || !kind)
      fail(line, "bad code '^" + code + "'");
    return ofLength(*kind, static_cast<int>(times) * m);
  }
  if (code.consume_front("@")) {
    if (std::optional<TypePrimitiveEnum> kind = primitiveOfWord(code))
      return new PrimitiveType(*kind);
    fail(line, "unknown type word '" + code + "'");
  }
  // The letter serves two purposes: "v" alone is void, while "v4:f" is float4 and "v4:S" is four
  // of the row's element type. A count of 1 is refused, because the scalar has a code of its own.
  if (code.consume_front("v")) {
    auto [count, element] = code.split(':');
    unsigned lanes = 0;
    if (!element.empty() && !count.getAsInteger(10, lanes) && lanes > 1) {
      if (element == "S")
        return ofLength(t, static_cast<int>(lanes));
      if (std::optional<TypePrimitiveEnum> kind = primitiveOfCode(element))
        return ofLength(*kind, static_cast<int>(lanes));
    }
    // The test comes after the vector form has been tried, so what is left is either the bare "v"
    // or an error. The message puts back the 'v' that consume_front removed.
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
    // Without this check integerOfSize would answer with a 64-bit integer for a kind that has no
    // size.
    if (!sizeOf(t))
      fail(line, "'" + code + "' of a type without a size");
    // With t float and lengths "32:8", 'U' is a vector of 32 uint, 'N' of 32 int and 'M' of 8
    // uint. In a row without a second length m equals n, and 'M' means the same as 'U'.
    return ofLength(integerOfSize(sizeOf(t), code == "N"), code == "M" ? m : n);
  }
  // 'W' is the integer of twice t's size at length n: short at length 8 gives int8, uchar gives
  // ushort8. Eight-byte types are refused since there is no wider integer kind to go to.
  if (code == "W") {
    if (!sizeOf(t) || sizeOf(t) > 4)
      fail(line, "'W' of a type without an integer twice its size");
    // Signedness follows t. Char, short and int widen to signed integers; the other accepted
    // kinds, half and float among them, widen to unsigned ones.
    const bool isSigned = t == PRIMITIVE_CHAR || t == PRIMITIVE_SHORT || t == PRIMITIVE_INT;
    return ofLength(integerOfSize(2 * sizeOf(t), isSigned), n);
  }
  // 'R' follows the result rule of the OpenCL relational built-ins: plain int for scalars, and for
  // vectors a signed integer as wide as the element. Double gives int at length 1 but long4 at
  // length 4.
  if (code == "R") {
    if (!sizeOf(t))
      fail(line, "'R' of a type without a size");
    return n == 1 ? RefParamType(new PrimitiveType(PRIMITIVE_INT))
                  : ofLength(integerOfSize(sizeOf(t), true), n);
  }
  // Without the star the type stays scalar whatever the row's length: at length 8, "i" is int and
  // "*i" is int8.
  const bool atLength = code.consume_front("*");
  if (std::optional<TypePrimitiveEnum> kind = primitiveOfCode(code))
    return atLength ? ofLength(*kind, n) : RefParamType(new PrimitiveType(*kind));
  fail(line, "unknown parameter code '" + code + "'");
}

// Shared by the widening rule for keeper rows and by the VL check in expandVariants, so a new
// vector length added here is accepted in both.
constexpr unsigned VectorLengths[] = {4, 8, 16, 32, 64};
// Used to judge widening factors and also by openCLType to decide which vectors can be spelled in
// a declaration.
constexpr unsigned OpenCLWidths[] = {1, 2, 3, 4, 8, 16};

bool isOneOf(unsigned value, ArrayRef<unsigned> values) { return llvm::is_contained(values, value); }

/// A row whose codes hold vectors of the second length ('#', '^') lists a
/// group built-in's vector forms: the second length is the VL and the first
/// an OpenCL width widened VL times.
void checkWideningRule(int line, ArrayRef<StringRef> codes, unsigned n, unsigned m) {
  // One code with a vector of the second length is enough to put the whole row under the rule.
  // Rows that use the second length just for 'M' are left alone.
  const bool vectorForm = llvm::any_of(codes, [](StringRef code) {
    return code.contains('#') || code.contains('^');
  });
  if (!vectorForm)
    return;
  if (!isOneOf(m, VectorLengths))
    fail(line, "a vector form at VL " + Twine(m) + ", not 4, 8, 16, 32 or 64");
  // "32:8" passes as an OpenCL width of 4 at VL 8. "40:8" fails because 5 is no OpenCL width, and
  // "4:8" fails because 4 is not a multiple of 8.
  if (n % m || !isOneOf(n / m, OpenCLWidths))
    fail(line, "a vector form of " + Twine(n) + " elements at VL " + Twine(m) +
                   " widens no OpenCL width");
}

// Expands one row into the product of its names, types and lengths, with names outermost: two
// names, three types and four lengths give 24 entries. The split words point into the row's own
// text, so the row has to stay alive while they are used.
std::vector<Entry> expandRow(const KeeperRow &row) {
  SmallVector<StringRef, 16> names, codes, types, lengths;
  SplitString(row.names, names);
  SplitString(row.parameters, codes);
  SplitString(row.types, types);
  SplitString(row.lengths, lengths);
  // The parameter list may be empty, which has the same effect as writing "-": the descriptor gets
  // no parameters.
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
        // "8" leaves m at 0 and "32:8" sets both. Since m = 0 stands for "no second length" below,
        // a written zero has to be an error.
        if (first.getAsInteger(10, n) || n == 0 ||
            (!second.empty() && (second.getAsInteger(10, m) || m == 0)))
          fail(row.line, "bad length '" + lengthText + "'");
        if (!second.empty())
          checkWideningRule(row.line, codes, n, m);
        FunctionDescriptor fd;
        fd.name = name.str();
        // A lone "-" is the marker for no parameters and must not reach parameter(), which would
        // reject it as an unknown code.
        if (!(codes.size() == 1 && codes.front() == "-"))
          for (StringRef code : codes)
            fd.parameters.push_back(
                parameter(row.line, code, *t, static_cast<int>(n), static_cast<int>(m ? m : n)));
        std::string mangled = NameMangleAPI::mangle(fd);
        // Every name must read back into itself, as the keeper reads it.
        if (NameMangleAPI::mangle(NameMangleAPI::demangle(mangled, false)) != mangled)
          fail(row.line, "'" + mangled + "' does not read back into itself");
        RefParamType returns;
        // With "?" the return type stays null. checkNameTable accepts that for marked entries and
        // fails on others, and writeDeclarations skips such entries.
        if (StringRef(row.returns) != "?")
          returns = parameter(row.line, row.returns, *t, static_cast<int>(n),
                              static_cast<int>(m ? m : n));
        entries.push_back({fd.name, std::move(mangled), row.family, row.line, row.tag, fd, returns});
      }
    }
  return entries;
}

/// The mangling code of a conversion's destination type.
StringRef destinationCode(StringRef destination) {
  // The transparent comparator lets a StringRef be looked up without building a std::string first.
  // The map is static, so the returned reference stays valid after the call.
  static const std::map<std::string, std::string, std::less<>> codes = {
      {"char", "c"}, {"uchar", "h"}, {"short", "s"}, {"ushort", "t"}, {"int", "i"},   {"uint", "j"},
      {"long", "l"}, {"ulong", "m"}, {"half", "Dh"}, {"float", "f"},  {"double", "d"}};
  // The lookup has no miss path: the argument must be a key above, as the eleven destinations of
  // conversionBlock are. A destination added there needs its code here as well.
  return codes.find(destination)->second;
}

/// The conversion block: destination, length, saturation and rounding
/// suffixes, each name from the eleven source types at its length.
std::vector<Entry> conversionBlock() {
  // The loops below give 10 suffixes x 11 destinations x 8 lengths x 11 sources = 9680 entries.
  // Their nesting fixes the table order, because buildNameTable puts this block first and does not
  // sort it.
  const char *const destinations[] = {"char", "double", "float", "half",  "int",  "long",
                                      "short", "uchar", "uint",  "ulong", "ushort"};
  const TypePrimitiveEnum sources[] = {
      PRIMITIVE_CHAR, PRIMITIVE_UCHAR, PRIMITIVE_SHORT, PRIMITIVE_USHORT,
      PRIMITIVE_INT,  PRIMITIVE_UINT,  PRIMITIVE_LONG,  PRIMITIVE_ULONG,
      PRIMITIVE_HALF, PRIMITIVE_FLOAT, PRIMITIVE_DOUBLE};
  const char *const suffixes[] = {"",     "_rte",     "_rtn",     "_rtp",     "_rtz",
                                  "_sat", "_sat_rte", "_sat_rtn", "_sat_rtp", "_sat_rtz"};
  const int lengths[] = {1, 2, 3, 4, 8, 16, 32, 64};
  std::vector<Entry> entries;
  for (const char *suffix : suffixes)
    for (const char *destination : destinations)
      for (int length : lengths) {
        // For destination char, length 4 and suffix "_rte" this gives "convert_char4_rte". Length
        // 1 adds no digits, so the scalar form is "convert_char_rte".
        const std::string name = std::string("convert_") + destination +
                                 (length == 1 ? "" : std::to_string(length)) + suffix;
        for (TypePrimitiveEnum source : sources) {
          FunctionDescriptor fd;
          fd.name = name;
          fd.parameters.push_back(ofLength(source, length));
          entries.push_back({name, NameMangleAPI::mangle(fd), "Conversions", 0, "", fd,
                             ofLength(*primitiveOfCode(destinationCode(destination)), length)});
        }
      }
  return entries;
}

bool isGlobMatch(const std::string &glob, StringRef text) {
  // fnmatch needs terminated strings, so the StringRef is copied. The pattern has to cover the
  // whole text: a glob for a part of a name needs '*' at its open ends.
  return fnmatch(glob.c_str(), text.str().c_str(), 0) == 0;
}

/// `type` widened `lanes` times: a vector of n elements to n x lanes,
/// anything else to a vector of lanes of it.
RefParamType widen(const RefParamType &type, int lanes) {
  // At 8 lanes float4 becomes a flat vector of 32 floats, not a vector of vectors, while float
  // becomes float8 and a pointer becomes a vector of eight pointers.
  if (const auto *vector = dyn_cast<reflection::VectorType>(type.get()))
    return new reflection::VectorType(vector->getElementType(), vector->getLength() * lanes);
  return new reflection::VectorType(type, lanes);
}

/// Per parameter: 'v' varying (widened), 'u' uniform, 'l' and a step
/// linear; uniform and linear pointers point at the widened pointee.
std::vector<VFParameter> parseCoding(int line, StringRef coding, size_t count) {
  // The letters are read left to right, one parameter each: "vul4" is a varying parameter at
  // position 0, a uniform one at 1 and a linear one with step 4 at 2.
  std::vector<VFParameter> kinds;
  while (!coding.empty()) {
    const char letter = coding.front();
    coding = coding.drop_front();
    // The position is the number of parameters read so far, and the kind starts as varying. That
    // is why 'v' has no branch of its own and is merely kept out of the error case.
    VFParameter parameter{static_cast<unsigned>(kinds.size()), VFParamKind::Vector};
    if (letter == 'u') {
      parameter.ParamKind = VFParamKind::OMP_Uniform;
    } else if (letter == 'l') {
      size_t digits = 0;
      while (digits < coding.size() && isDigit(coding[digits]))
        ++digits;
      // An 'l' without digits means step 1. With digits present the conversion can fail just by
      // overflow.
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
  // expandVariants indexes the scalar's parameters by position in this result, so the two counts
  // must agree before it goes on.
  if (kinds.size() != count)
    fail(line, "a coding of " + Twine(kinds.size()) + " parameters for " + Twine(count));
  return kinds;
}

/// A masked vector function named apart from its scalar built-in: "__" and
/// the scalar name, or, as the block reads and writes are named, the scalar
/// name with its length written out (also 1), "_" and the VL ("%").
void checkMaskedName(int line, StringRef scalar, StringRef masked) {
  if (masked == ("__" + scalar).str())
    return;
  // Splits a trailing number off the scalar name. "sub_group_block_read8" allows
  // "sub_group_block_read8_%", and "sub_group_block_read" allows "sub_group_block_read1_%". The
  // '%' is compared literally here; expandVariants puts the VL in its place later.
  const StringRef base = scalar.rtrim("0123456789");
  const StringRef length = scalar.size() == base.size() ? StringRef("1") : scalar.drop_front(base.size());
  if (masked == (base + length + "_%").str())
    return;
  fail(line, "the masked vector name '" + masked + "' of '" + scalar + "' is neither '__" +
                 scalar + "' nor '" + base + length + "_%'");
}

// Expands one row into the product of names, types, lengths, codings, VLs and forms. Each result
// ties a mangled scalar name to a vector function name through a vector function ABI descriptor.
// Whether the library has that function is decided later, in checkVariants.
std::vector<Variant> expandVariants(const VariantRow &row) {
  SmallVector<StringRef, 16> names, codes, types, lengths, codings, vls;
  SplitString(row.names, names);
  SplitString(row.parameters, codes);
  SplitString(row.types, types);
  SplitString(row.lengths, lengths);
  SplitString(row.codings, codings);
  SplitString(row.vls, vls);
  // Each letter asks for one variant: 'N' without a mask, 'M' with a mask of the first varying
  // parameter's widened type, 'G' with a mask of one uint per lane.
  const StringRef forms = row.forms;
  if (forms.empty() || forms.find_first_not_of("NMG") != StringRef::npos)
    fail(row.line, "forms are N, M and G");
  std::vector<Variant> variants;
  for (StringRef entry : names) {
    // "name=masked" gives the masked forms a base name of their own. Without '=' maskedName is
    // empty, and masked and unmasked forms share the scalar's name and differ by the added mask
    // parameter.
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
        scalar.name = name.str();
        if (!(codes.size() == 1 && codes.front() == "-"))
          for (StringRef code : codes)
            scalar.parameters.push_back(
                parameter(row.line, code, *t, static_cast<int>(n), static_cast<int>(n)));
        if (!maskedName.empty())
          checkMaskedName(row.line, name, maskedName);
        // Calls name a built-in without parameters with the void code
        // ("_Z15sub_group_electv"); its vector forms take the mask alone.
        FunctionDescriptor called = scalar;
        if (called.parameters.empty())
          called.parameters.push_back(new PrimitiveType(PRIMITIVE_VOID));
        const std::string scalarName = NameMangleAPI::mangle(called);
        for (StringRef coding : codings) {
          // "-" is the coding of a built-in without parameters. It is passed on as an empty
          // string, which gives zero kinds to match zero parameters.
          const std::vector<VFParameter> kinds =
              parseCoding(row.line, coding == "-" ? "" : coding, scalar.parameters.size());
          for (StringRef vlText : vls) {
            unsigned vl = 0;
            if (vlText.getAsInteger(10, vl) || !isOneOf(vl, VectorLengths))
              fail(row.line, "bad VL '" + vlText + "'");
            const int lanes = static_cast<int>(vl);
            // Built once per coding and VL without a mask; the forms below each start from it. The
            // kinds decide how each scalar parameter is carried over.
            FunctionDescriptor vector;
            RefParamType firstVarying;
            for (size_t i = 0; i < kinds.size(); ++i) {
              const RefParamType &p = scalar.parameters[i];
              if (kinds[i].ParamKind == VFParamKind::Vector) {
                vector.parameters.push_back(widen(p, lanes));
                // Remembers the type after widening, because a same-typed mask has to match the
                // vector argument: for float4 at VL 8 it is a vector of 32 floats.
                if (!firstVarying)
                  firstVarying = vector.parameters.back();
              } else if (const auto *pointer = dyn_cast<reflection::PointerType>(p.get())) {
                // A uniform or linear pointer stays a single pointer with its address space and
                // qualifiers, but what it points at grows: a pointer to float at VL 16 becomes a
                // pointer to float16.
                std::vector<TypeAttributeEnum> attributes = pointer->getAttributes();
                vector.parameters.push_back(new reflection::PointerType(
                    widen(pointer->getPointee(), lanes), std::move(attributes)));
              } else {
                vector.parameters.push_back(p);
              }
            }
            for (char form : forms) {
              // A fresh copy for each form, so the mask parameter of one form does not carry over
              // into the next.
              FunctionDescriptor candidate = vector;
              const bool masked = form != 'N';
              std::string vectorBase = scalar.name;
              // Form 'N' keeps the scalar's name even when a masked name is given.
              if (masked && !maskedName.empty()) {
                vectorBase = maskedName.str();
                const size_t at = vectorBase.find('%');
                // At VL 16 "sub_group_block_read8_%" becomes "sub_group_block_read8_16". Names of
                // the "__" kind hold no '%' and stay as they are.
                if (at != std::string::npos)
                  vectorBase.replace(at, 1, std::to_string(vl));
              }
              candidate.name = vectorBase;
              if (form == 'M') {
                // Reached when the coding has no 'v', for example for a built-in without
                // parameters. Such a row can use 'G', whose mask does not depend on the
                // parameters.
                if (!firstVarying)
                  fail(row.line, "a same-typed mask needs a varying parameter");
                candidate.parameters.push_back(firstVarying);
              } else if (form == 'G') {
                // One element per lane however wide the parameters are: at VL 8 the mask is uint8
                // even when the data is a vector of 32 floats.
                candidate.parameters.push_back(ofLength(PRIMITIVE_UINT, lanes));
              }
              std::string vectorName = NameMangleAPI::mangle(candidate);
              if (NameMangleAPI::mangle(NameMangleAPI::demangle(vectorName, false)) != vectorName)
                fail(row.line, "'" + vectorName + "' does not read back into itself");
              std::vector<VFParameter> shape = kinds;
              // The mask is described as one more parameter after the others, its position being
              // the old size of the list. It mirrors the parameter appended to candidate above, so
              // both have to change together.
              if (masked)
                shape.push_back(VFParameter{static_cast<unsigned>(shape.size()),
                                            VFParamKind::GlobalPredicate});
              // The SSE kind is written as the letter 'b', so descriptors start with "_ZGVbM" or
              // "_ZGVbN". checkVariantFamilies and checkVariants recognise masked variants by that
              // first prefix, which ties them to the kind chosen here.
              std::string descriptor = CompilationUtils::mangleVectorVariant(
                  VFISAKind::SSE, masked, vl, shape, scalarName, vectorName);
              // The passes decode the descriptor with our decoder; what they
              // read must be what was meant, and encode back the same.
              std::optional<VFInfo> info = CompilationUtils::demangleForVFABI(descriptor);
              if (!info || info->ScalarName != scalarName || info->VectorName != vectorName ||
                  CompilationUtils::mangleVectorVariant(
                      info->ISA, info->isMasked(), info->Shape.VF.getKnownMinValue(),
                      info->Shape.Parameters, info->ScalarName, info->VectorName) != descriptor)
                fail(row.line, "'" + descriptor + "' does not decode into itself");
              // The flag form == 'M' is kept because the descriptor alone does not tell a
              // same-typed mask from a uint mask; checkVariants needs it for its masked set.
              variants.push_back({scalarName, row.call, std::move(descriptor),
                                  std::move(vectorName), form == 'M', row.family, row.line});
            }
          }
        }
      }
    }
  }
  return variants;
}

/// The unmangled name of a scalar built-in's name as variants list it.
std::string baseOf(StringRef scalar) {
  // The overloads of a built-in share this name, which lets checkVariantFamilies gather their
  // variants under one family.
  return NameMangleAPI::isMangledName(scalar) ? NameMangleAPI::stripName(scalar).str()
                                              : scalar.str();
}

} // namespace

// Spells a type as LLVM IR text, so that checkNameTable can compare it with the return type found
// in the library as a plain string. Vectors recurse into their element: float4 gives "<4 x
// float>".
std::string llvmTypeText(const RefParamType &type) {
  if (const auto *vector = dyn_cast<reflection::VectorType>(type.get()))
    return "<" + std::to_string(vector->getLength()) + " x " +
           llvmTypeText(vector->getElementType()) + ">";
  if (const auto *pointer = dyn_cast<reflection::PointerType>(type.get())) {
    // Relies on the address space being the first attribute, as parameter() stores it. The number
    // is printed as it is, so space 3 gives "ptr addrspace(3)"; qualifiers are dropped because IR
    // pointer types have none.
    const TypeAttributeEnum space = pointer->getAttributes().front();
    return space == ATTR_PRIVATE ? "ptr" : "ptr addrspace(" + std::to_string(space) + ")";
  }
  if (const auto *primitive = dyn_cast<PrimitiveType>(type.get()))
    switch (primitive->getPrimitive()) {
    case PRIMITIVE_BOOL:
      return "i1";
    case PRIMITIVE_VOID:
      return "void";
    case PRIMITIVE_HALF:
      return "half";
    case PRIMITIVE_FLOAT:
      return "float";
    case PRIMITIVE_DOUBLE:
      return "double";
    default:
      // IR integers carry no sign, so int and uint both give "i32". A difference in signedness
      // therefore does not show in the comparison of return types.
      if (unsigned size = sizeOf(primitive->getPrimitive()))
        return "i" + std::to_string(8 * size);
      break;
    }
  // Reached by kinds without a size, such as images and events, and by types that are none of
  // vector, pointer and primitive, such as atomics.
  return "<" + type->toString() + ">";
}

// Builds the table in three steps: the conversion block, then the expanded rows, then the checks
// and the cache line ranges. Those ranges are indexes into entries, so entries must not be
// reordered once they are made.
NameTable buildNameTable(const Source &source) {
  NameTable table;
  table.entries = conversionBlock();
  // Marks the boundary: entries before this index are the conversions in their own order, entries
  // from it on are sorted by function name.
  table.conversions = table.entries.size();
  std::vector<Entry> others;
  for (const KeeperRow &row : source.keeperRows) {
    std::vector<Entry> entries = expandRow(row);
    others.insert(others.end(), entries.begin(), entries.end());
  }
  // Sorting brings the overloads of a name together even when several rows list them. The sort is
  // stable, so overloads of one name keep the order of their rows.
  std::stable_sort(others.begin(), others.end(),
                   [](const Entry &a, const Entry &b) { return a.function < b.function; });
  table.entries.insert(table.entries.end(), others.begin(), others.end());

  std::map<std::string, int> seen;
  for (const Entry &entry : table.entries) {
    auto [it, inserted] = seen.emplace(entry.mangled, entry.line);
    if (!inserted)
      fail(entry.line, "'" + entry.mangled + "' is listed twice (first on line " +
                           Twine(it->second) + ")");
  }

  std::map<std::string, size_t> counts;
  for (const Entry &entry : table.entries)
    ++counts[entry.family];
  for (const FamilyCount &family : source.familyCounts) {
    // A family without entries is created here with count 0 and so compares like the others.
    const size_t have = counts[family.family];
    if (have != family.count)
      fail(family.line, Twine("family ") + family.family + " has " + Twine(have) +
                            " entries, not " + Twine(family.count));
  }

  // Cache lines in table order; each must be one run.
  std::set<std::string> functions;
  for (unsigned i = 0; i < table.entries.size(); ++i) {
    functions.insert(table.entries[i].function);
    // The ranges are half-open: entries with the keys A, A, B give A the range 0 to 2 and B the
    // range 2 to 3. An entry whose key differs from the last one starts a new range.
    std::string key = Reflection::cacheLineKey(table.entries[i].function);
    if (!table.lines.empty() && table.lines.back().key == key) {
      table.lines.back().end = i + 1;
      continue;
    }
    table.lines.push_back({std::move(key), i, i + 1});
  }
  std::sort(table.lines.begin(), table.lines.end(),
            [](const CacheLine &a, const CacheLine &b) { return a.key < b.key; });
  // After sorting by key, two ranges with equal keys are neighbours, so comparing each with the
  // one before finds a key whose entries were not contiguous.
  for (size_t i = 1; i < table.lines.size(); ++i)
    if (table.lines[i].key == table.lines[i - 1].key)
      fail(table.entries[table.lines[i].begin].line,
           "cache line '" + table.lines[i].key + "' is split");
  table.functions = functions.size();
  return table;
}

void checkNameTableFigures(const NameTable &table) {
  // Pins the size of the table, so a row added or lost by accident stops the build of the tables.
  // With the 9680 conversions fixed, 17888 entries come from rows. A wanted change has to update
  // the three numbers here and in the message.
  if (table.entries.size() != 27568 || table.functions != 1696 || table.lines.size() != 926)
    fail(0, "the table holds " + Twine(table.entries.size()) + " entries, " +
                Twine(table.functions) + " function names and " + Twine(table.lines.size()) +
                " cache lines, not 27568, 1696 and 926");
}

// Lists the variants that the rows describe, before the library is consulted; checkVariants
// narrows them down to those it defines.
std::vector<Variant> variantCandidates(const Source &source) {
  std::vector<Variant> candidates;
  for (const VariantRow &row : source.variantRows) {
    std::vector<Variant> variants = expandVariants(row);
    candidates.insert(candidates.end(), std::make_move_iterator(variants.begin()),
                      std::make_move_iterator(variants.end()));
  }
  std::map<std::pair<std::string, std::string>, int> seen;
  for (const Variant &variant : candidates) {
    // Catches a pair that comes from two rows as well as one repeated inside a single row, for
    // example by the forms "NN".
    auto [it, inserted] = seen.emplace(std::pair{variant.scalar, variant.descriptor}, variant.line);
    if (!inserted)
      fail(variant.line, "the variant '" + variant.descriptor + "' is listed twice (first on line " +
                             Twine(it->second) + ")");
  }
  return candidates;
}

// Compares the variants with the family list in both directions: a name with variants must be
// listed with the same mask kinds and call, and a listed name must have variants. It works on
// unmangled names, so a family stands for all overloads.
void checkVariantFamilies(const Source &source, ArrayRef<Variant> candidates) {
  struct Listed {
    int line;
    std::string forms;
    std::string call;
  };
  std::map<std::string, Listed> listed;
  std::map<std::string, size_t> byForms;
  size_t callOnce = 0;
  for (const VariantFamilies &row : source.variantFamilies) {
    SmallVector<StringRef, 64> names;
    SplitString(row.names, names);
    const StringRef forms = row.forms;
    // The spelling is fixed with M before N, because the text built from the variants further down
    // has that order and is compared as a string. 'M' here means masked in general and covers the
    // forms 'M' and 'G' of the variant rows.
    if (forms != "MN" && forms != "M" && forms != "N")
      fail(row.line, "the mask kinds of a family are MN, M or N");
    for (StringRef name : names) {
      if (!listed.emplace(name.str(), Listed{row.line, row.forms, row.call}).second)
        fail(row.line, "the family '" + name + "' is listed twice");
      ++byForms[row.forms];
      callOnce += StringRef(row.call) == "kernel-call-once";
    }
  }
  struct Seen {
    bool masked = false, unmasked = false;
    std::set<std::string> calls;
    int line = 0;
  };
  std::map<std::string, Seen> seen;
  for (const Variant &variant : candidates) {
    Seen &s = seen[baseOf(variant.scalar)];
    const bool masked = StringRef(variant.descriptor).starts_with("_ZGVbM");
    s.masked |= masked;
    s.unmasked |= !masked;
    s.calls.insert(variant.call);
    // Later variants overwrite the line, so messages about a name point at the last row that lists
    // it.
    s.line = variant.line;
  }
  for (const auto &[name, s] : seen) {
    auto it = listed.find(name);
    if (it == listed.end())
      fail(s.line, "'" + name + "' has variants but is no listed family");
    const std::string forms = std::string(s.masked ? "M" : "") + (s.unmasked ? "N" : "");
    if (forms != it->second.forms)
      fail(s.line, "'" + name + "' has " + forms + " variants, its family " + it->second.forms);
    // A name needs exactly one kind of call over all its rows; two rows that disagree fail here
    // even when one of them matches the family.
    if (s.calls.size() != 1 || *s.calls.begin() != it->second.call)
      fail(s.line, "'" + name + "' is called as '" + *s.calls.begin() + "', its family as '" +
                       it->second.call + "'");
  }
  for (const auto &[name, family] : listed)
    if (!seen.count(name))
      fail(family.line, "the family '" + name + "' has no variants");
  // The three mask kinds add up to the total: 189 + 129 + 117 = 435. The 157 names called once are
  // counted across those kinds. As in checkNameTableFigures, a wanted change must update test and
  // message together.
  if (listed.size() != 435 || byForms["MN"] != 189 || byForms["M"] != 129 || byForms["N"] != 117 ||
      callOnce != 157)
    fail(source.variantFamilies.empty() ? 0 : source.variantFamilies.front().line,
         "the families hold " + Twine(listed.size()) + " names (" + Twine(byForms["MN"]) +
             " masked and unmasked, " + Twine(byForms["M"]) + " masked only, " +
             Twine(byForms["N"]) + " unmasked only, " + Twine(callOnce) +
             " called once), not 435 (189, 129, 117, 157)");
}

std::vector<std::pair<std::string, std::string>> aliasTable(const Source &source) {
  // Every group sort with a local-memory pointer maps to the same sort on
  // global memory; the values follow the keys' address space.
  std::vector<std::pair<std::string, std::string>> aliases;
  // Each prefix yields 11 keys x 12 value choices x 3 address space pairs = 396 aliases. The value
  // index -1 stands for a sort of keys without values.
  const char *const elements[] = {"i8", "i16", "i32", "i64", "u8", "u16",
                                  "u32", "u64", "f16", "f32", "f64"};
  for (const char *prefix : source.sortAliasPrefixes)
    for (const char *key : elements)
      for (int value = -1; value < 11; ++value)
        for (const auto &[keys, scratch] : {std::pair{"p3", "p1"}, {"p1", "p3"}, {"p3", "p3"}}) {
          // With keys in p3, key i32, value f32 and scratch p1, the text after the prefix is
          // "p3i32_p3f32_u32_p1i8", and its canonical name is "p1i32_p1f32_u32_p1i8". The pair p1
          // and p1 is left out of the loop, since that name is the canonical one itself.
          std::string alias = std::string(prefix) + keys + key;
          if (value >= 0)
            alias += std::string("_") + keys + elements[value];
          alias += std::string("_u32_") + scratch + "i8";
          std::string canonical = alias;
          // Rewrites each "p3" in the name, the prefix included. The search can resume at the same
          // position because the text there now reads "p1".
          for (size_t at = canonical.find("p3"); at != std::string::npos;
               at = canonical.find("p3", at))
            canonical[at + 1] = '1';
          aliases.emplace_back(std::move(alias), std::move(canonical));
        }
  for (const auto &[alias, canonical] : source.aliasRows)
    aliases.emplace_back(alias, canonical);
  // Uniqueness is asked of the aliases alone. Canonical names repeat by design: the three address
  // space pairs of a combination lead to the same one.
  std::set<std::string> keys;
  for (const auto &alias : aliases)
    if (!keys.insert(alias.first).second)
      fail(0, "the alias '" + alias.first + "' is listed twice");
  if (aliases.size() != 2433)
    fail(0, "the alias table must hold 2433 rows, not " + Twine(aliases.size()));
  return aliases;
}

// Splits the marks once so that match() need not do it per entry. The matcher keeps pointers to
// the marks, so the list passed in must outlive it.
MarkMatcher::MarkMatcher(ArrayRef<Mark> list) {
  for (const Mark &mark : list) {
    SmallVector<StringRef, 8> families, globs;
    SplitString(mark.families, families);
    SplitString(mark.patterns, globs);
    Compiled compiled{&mark, {}, {}};
    for (StringRef family : families)
      compiled.families.push_back(family.str());
    for (StringRef glob : globs) {
      // The index is taken before the push and so names the pattern added next. Marks hold indexes
      // because patterns grows during this loop, which could move its elements.
      compiled.patterns.push_back(patterns.size());
      patterns.push_back({&mark, glob.str()});
    }
    marks.push_back(std::move(compiled));
  }
}

// The first mark in list order that fits wins, and within it the first pattern. Just that pattern
// is flagged as matched, so a pattern whose texts are all taken by earlier ones counts as unused
// later. Order in the list therefore matters.
const Mark *MarkMatcher::match(StringRef family, StringRef text, StringRef tag) {
  for (const Compiled &mark : marks) {
    // A mark without families applies to all of them.
    if (!mark.families.empty() && !llvm::is_contained(mark.families, family))
      continue;
    for (size_t index : mark.patterns) {
      Pattern &pattern = patterns[index];
      // A pattern may also name a row's tag. That comparison is exact, not a glob, and an empty
      // tag is left out so that untagged entries match by name alone.
      if ((!tag.empty() && pattern.glob == tag) || isGlobMatch(pattern.glob, text)) {
        pattern.matched = true;
        return mark.mark;
      }
    }
  }
  return nullptr;
}

// Has to run after match() has seen the complete set of entries; run earlier it would report
// patterns whose turn has not come.
void MarkMatcher::checkEveryPatternMatched() const {
  for (const Pattern &pattern : patterns)
    if (!pattern.matched)
      fail(pattern.mark->line, "the pattern '" + pattern.glob + "' of the mark " +
                                   pattern.mark->mark + " matches nothing");
}

// Compares the table with what the library defines. Contradictions inside the catalogue throw at
// once, while disagreements with the library are printed and counted, so one run shows all of
// them. The count is the return value.
size_t checkNameTable(const Source &source, const NameTable &table, const Definitions &defined,
                      const ReturnTypes &returnTypes, raw_ostream &out, raw_ostream &errors) {
  const std::set<std::string> runtime(source.runtimeFunctions.begin(),
                                      source.runtimeFunctions.end());
  std::set<std::string, std::less<>> tierFunctions;
  for (const char *names : source.tierFunctions) {
    SmallVector<StringRef, 64> words;
    SplitString(names, words);
    for (StringRef word : words)
      tierFunctions.insert(word.str());
  }
  // Each family's promise, and the functions that differ from it.
  std::map<std::string, std::string, std::less<>> familyKind;
  std::map<std::pair<std::string, std::string>, std::string> functionKind;
  for (const FamilyCount &family : source.familyCounts) {
    SmallVector<StringRef, 4> words;
    SplitString(family.attributes, words);
    for (StringRef word : words) {
      // A word without a colon sets the kind of the family, and "name:kind" sets an exception for
      // one function. "pure foo:memory" makes the family pure except for foo. For a word without a
      // colon split leaves the second part empty, hence the swap below.
      auto [name, kind] = word.split(':');
      if (kind.empty())
        kind = name;
      if (kind != "pure" && kind != "memory" && kind != "any")
        fail(family.line, "unknown attribute kind '" + kind + "'");
      if (word.contains(':'))
        functionKind[{family.family, name.str()}] = kind.str();
      else
        familyKind[family.family] = kind.str();
    }
  }
  // The exception for a function goes before the family's kind. Families without one count as
  // "any", which asks nothing about memory, unwinding or convergence.
  auto attributesOf = [&](const Entry &entry) -> std::string {
    auto function = functionKind.find({entry.family, entry.function});
    if (function != functionKind.end())
      return function->second;
    auto family = familyKind.find(entry.family);
    return family == familyKind.end() ? "any" : family->second;
  };
  MarkMatcher marks(source.keeperMarks);
  std::map<std::string, size_t> perMark;
  size_t unresolved = 0;
  for (const Entry &entry : table.entries) {
    // Library definitions are looked up by mangled name, runtime functions by plain name, so one
    // runtime name covers all its overloads.
    const bool resolves = defined.count(entry.mangled) || runtime.count(entry.function);
    const Mark *mark = marks.match(entry.family, entry.mangled, entry.tag);
    // A mark stands for an entry that the library lacks, so it has to be removed from the
    // catalogue once the function exists.
    if (mark && resolves)
      fail(mark->line, "'" + entry.mangled + "' is marked " + mark->mark +
                           " but the library defines it");
    if (mark) {
      ++perMark[std::string(mark->mark) + " (" + entry.family + ")"];
      continue;
    }
    // Must come before the call to llvmTypeText below, which dereferences the type. Marked entries
    // have left the loop by now, so a null return type is allowed for them.
    if (!entry.returns)
      fail(entry.line, "'" + entry.mangled + "' has no return type, but no mark holds it");
    if (!resolves) {
      errors << "BuiltinFamilies.def:" << entry.line << ": error: '" << entry.mangled << "' ("
             << entry.family << ") is neither defined by the library nor marked\n";
      ++unresolved;
      continue;
    }
    auto found = returnTypes.find(entry.mangled);
    // Without a recorded definition there is nothing to compare; an entry that resolves through
    // the runtime list can end here.
    if (found == returnTypes.end())
      continue;
    const Definition &definition = found->second;
    const std::string expected = llvmTypeText(entry.returns);
    // Holds at most one reason. The checks after the return type assign to the same string, so an
    // entry adds one message and one to the count however many checks it misses.
    std::string wrong;
    if (definition.returns != expected)
      wrong = "returns " + definition.returns + " in the library, not " + expected;
    const std::string kind = attributesOf(entry);
    // Decides how strict "pure" is: a function with a pointer parameter may use the memory its
    // arguments point at, one without must not read memory at all.
    const bool pointers = llvm::any_of(entry.descriptor.parameters, [](const RefParamType &p) {
      return isa<reflection::PointerType>(p.get());
    });
    // A shared function may have tier forms, each marked as such.
    if (tierFunctions.count(entry.function)
            ? !definition.inEveryTier || definition.inShared
            : !definition.inShared || (definition.inSomeTier && !definition.tierForm))
      wrong = tierFunctions.count(entry.function)
                  ? "is a tier function: every tier file, and no other, must define it"
                  : "belongs in the shared file alone, or in tier files as a marked tier form";
    else if (kind == "pure" && !(pointers ? definition.argumentMemoryOnly : definition.readsNoMemory))
      wrong = pointers ? "touches memory beyond its arguments" : "accesses memory";
    else if (kind == "pure" && !definition.noUnwind)
      wrong = "may unwind";
    else if (kind == "pure" && definition.convergent)
      wrong = "is convergent";
    else if (kind == "memory" && definition.readsNoMemory)
      wrong = "claims to access no memory";
    if (!wrong.empty()) {
      errors << "BuiltinFamilies.def:" << entry.line << ": error: '" << entry.mangled << "' ("
             << kind << ") " << wrong << "\n";
      ++unresolved;
    }
  }
  // Placed after the loop, since patterns are flagged as used while entries are matched.
  marks.checkEveryPatternMatched();
  size_t marked = 0;
  for (const auto &[mark, count] : perMark) {
    out << "zemyx-bif-catalogue: marked " << mark << ": " << count << " entries\n";
    marked += count;
  }
  out << "zemyx-bif-catalogue: " << table.entries.size() - marked << " of "
      << table.entries.size() << " name table entries resolve, " << marked << " are marked\n";
  return unresolved;
}

namespace {

/// The OpenCL C spelling of `type`; nothing when OpenCL C cannot spell it
/// (vectors of pointers, of 32 or 64 elements).
std::optional<std::string> openCLType(const RefParamType &type) {
  if (const auto *vector = dyn_cast<reflection::VectorType>(type.get())) {
    const auto *element = dyn_cast<PrimitiveType>(vector->getElementType().get());
    // The element must be primitive, which rules out vectors of pointers, and the length must be
    // an OpenCL width, so float8 is spelled and a vector of 32 floats is not.
    if (!element || !isOneOf(static_cast<unsigned>(vector->getLength()), OpenCLWidths))
      return std::nullopt;
    std::optional<std::string> scalar = openCLType(vector->getElementType());
    if (!scalar)
      return std::nullopt;
    return *scalar + std::to_string(vector->getLength());
  }
  if (const auto *atomic = dyn_cast<AtomicType>(type.get())) {
    std::optional<std::string> base = openCLType(atomic->getBaseType());
    // "atomic_" is glued to the front to make one word, as in atomic_int. A base spelled with
    // several words, such as a pointer or a qualified image, cannot be joined that way.
    if (!base || base->find(' ') != std::string::npos)
      return std::nullopt;
    return "atomic_" + *base;
  }
  if (const auto *pointer = dyn_cast<reflection::PointerType>(type.get())) {
    std::optional<std::string> pointee = openCLType(pointer->getPointee());
    if (!pointee)
      return std::nullopt;
    std::string qualifiers;
    // Qualifiers are written in the order the attributes are stored, address space first: global
    // and const on int give "__global const int *".
    for (TypeAttributeEnum attribute : pointer->getAttributes())
      switch (attribute) {
      case ATTR_PRIVATE:
        qualifiers += "__private ";
        break;
      case ATTR_GLOBAL:
        qualifiers += "__global ";
        break;
      case ATTR_CONSTANT:
        qualifiers += "__constant ";
        break;
      case ATTR_LOCAL:
        qualifiers += "__local ";
        break;
      case ATTR_GENERIC:
        qualifiers += "__generic ";
        break;
      case ATTR_CONST:
        qualifiers += "const ";
        break;
      case ATTR_VOLATILE:
        qualifiers += "volatile ";
        break;
      default:
        return std::nullopt;
      }
    return qualifiers + *pointee + " *";
  }
  const auto *primitive = dyn_cast<PrimitiveType>(type.get());
  if (!primitive)
    return std::nullopt;
  StringRef word = readablePrimitiveString(primitive->getPrimitive());
  // Images carry their access as a qualifier: "image2d_ro_t" is
  // "read_only image2d_t".
  for (auto [suffix, access] : {std::pair{"_ro_t", "read_only "}, {"_wo_t", "write_only "},
                                {"_rw_t", "read_write "}})
    if (word.starts_with("image") && word.ends_with(suffix))
      return access + word.drop_back(5).str() + "_t";
  return word.str();
}

} // namespace

// Writes one overloadable prototype per table entry and returns how many were written. Entries
// that have no return type, belong to the runtime, are marked or cannot be spelled in OpenCL C are
// skipped without a message, so the count can be lower than the table's size.
size_t writeDeclarations(const Source &source, const NameTable &table, raw_ostream &out) {
  const std::set<std::string> runtime(source.runtimeFunctions.begin(),
                                      source.runtimeFunctions.end());
  MarkMatcher marks(source.keeperMarks);
  size_t written = 0;
  out << "// Generated by zemyx-bif-catalogue from BuiltinFamilies.def: the signatures\n"
         "// of the built-in name table that the library defines.\n";
  for (const Entry &entry : table.entries) {
    if (!entry.returns || runtime.count(entry.function) ||
        marks.match(entry.family, entry.mangled, entry.tag))
      continue;
    std::optional<std::string> result = openCLType(entry.returns);
    if (!result)
      continue;
    std::string parameters;
    bool spelled = true;
    for (const RefParamType &parameter : entry.descriptor.parameters) {
      // Void parameters are dropped here and the empty list is printed as "void" below, so a
      // descriptor with a void parameter and one with no parameters give the same prototype.
      if (const auto *primitive = dyn_cast<PrimitiveType>(parameter.get()))
        if (primitive->getPrimitive() == PRIMITIVE_VOID)
          continue;
      std::optional<std::string> text = openCLType(parameter);
      if (!text) {
        spelled = false;
        break;
      }
      parameters += (parameters.empty() ? "" : ", ") + *text;
    }
    // One parameter that cannot be spelled drops the whole prototype; leaving out just the
    // parameter would declare a different overload.
    if (!spelled)
      continue;
    out << "__attribute__((overloadable)) " << *result << " " << entry.function << "("
        << (parameters.empty() ? "void" : parameters) << ");\n";
    ++written;
  }
  return written;
}

// Sorts the candidates into those the library defines, which become table rows, and those that are
// marked. Anything else is printed and counted in unresolved, which is reset here and need not be
// set by the caller. A mark on a defined function throws.
VariantTables checkVariants(const Source &source, ArrayRef<Variant> candidates,
                            ArrayRef<std::pair<std::string, std::string>> generated,
                            const Definitions &defined, raw_ostream &out, raw_ostream &errors,
                            size_t &unresolved) {
  MarkMatcher marks(source.variantMarks);
  VariantTables tables;
  std::map<std::string, std::pair<size_t, size_t>> perFamily;
  std::map<std::string, size_t> perMark;
  unresolved = 0;
  // Shared by the candidates and the generated rows, so both use the same marks and counters. True
  // means that the library defines the vector function.
  auto resolve = [&](StringRef family, StringRef descriptor, StringRef vector, int line) {
    const Mark *mark = marks.match(family, descriptor);
    const bool resolves = defined.count(vector) != 0;
    if (mark && resolves)
      fail(mark->line, "the variant '" + descriptor + "' is marked " + mark->mark +
                           " but the library defines its vector function");
    if (mark) {
      ++perMark[std::string(mark->mark) + " (" + family.str() + ")"];
      return false;
    }
    if (!resolves) {
      errors << "BuiltinFamilies.def:" << line << ": error: the variant '" << descriptor
             << "' names no function of the library and is not marked\n";
      ++unresolved;
      return false;
    }
    return true;
  };
  for (const Variant &variant : candidates) {
    auto &[kept, all] = perFamily[variant.family];
    ++all;
    if (!resolve(variant.family, variant.descriptor, variant.vector, variant.line))
      continue;
    ++kept;
    tables.rows.push_back(variant);
  }
  // The rows the process-wide table adds itself: a row without a vector
  // name in parentheses is its own vector function.
  for (const auto &[scalar, descriptor] : generated) {
    std::optional<VFInfo> info = CompilationUtils::demangleForVFABI(descriptor);
    if (!info)
      fail(0, "the generated row '" + descriptor + "' does not decode");
    auto &[kept, all] = perFamily["Generated"];
    ++all;
    // Generated rows are checked and counted under "Generated" but not added to tables.rows. The
    // bool adds 1 or 0.
    kept += resolve("Generated", descriptor, info->VectorName, 0);
  }
  // Both loops have to be done before this, as a pattern may be there for a generated row alone.
  marks.checkEveryPatternMatched();

  // Groups the rows of a scalar and gives an order that does not depend on the order of the
  // catalogue. Pairs that passed variantCandidates are unique, so there are no ties.
  std::sort(tables.rows.begin(), tables.rows.end(), [](const Variant &a, const Variant &b) {
    return std::tie(a.scalar, a.descriptor) < std::tie(b.scalar, b.descriptor);
  });
  std::set<std::string> scalars;
  size_t maskedRows = 0;
  for (const Variant &row : tables.rows) {
    scalars.insert(row.scalar);
    const bool isMasked = StringRef(row.descriptor).starts_with("_ZGVbM");
    maskedRows += isMasked;
    // Takes in vector functions whose mask has the type of an argument, not those with a uint
    // mask. As a set it holds a function once even if several scalars lead to it.
    if (isMasked && row.sameTypeMask)
      tables.masked.insert(row.vector);
  }
  // The same figures for all candidates, marked ones included, so the summary can set the rows
  // kept against those listed.
  std::set<std::string> candidateScalars;
  size_t candidateMasked = 0, candidateSameType = 0;
  for (const Variant &variant : candidates) {
    candidateScalars.insert(variant.scalar);
    const bool isMasked = StringRef(variant.descriptor).starts_with("_ZGVbM");
    candidateMasked += isMasked;
    candidateSameType += isMasked && variant.sameTypeMask;
  }
  for (const auto &[mark, count] : perMark)
    out << "zemyx-bif-catalogue: variants marked " << mark << ": " << count << "\n";
  for (const auto &[family, counts] : perFamily)
    out << "zemyx-bif-catalogue: variants of " << family << ": " << counts.first << " of "
        << counts.second << " defined by the library, " << counts.second - counts.first
        << " marked\n";
  // The figures for the full table at the end of the message are fixed text for the reader and are
  // not compared with anything.
  out << "zemyx-bif-catalogue: " << tables.rows.size() << " variant rows (" << maskedRows
      << " masked, " << tables.rows.size() - maskedRows << " unmasked), " << scalars.size()
      << " scalar names, " << tables.masked.size() << " masked built-ins; of "
      << candidates.size() << " candidates (" << candidateMasked << " masked, "
      << candidates.size() - candidateMasked << " unmasked), " << candidateScalars.size()
      << " scalar names, " << candidateSameType
      << " masked built-ins; the full table has 15109 (8160 masked, 6949 unmasked), 2191 "
         "scalar names, 6776 masked built-ins\n";
  return tables;
}

// Checks declared names from the other side: each must be defined by the library and be known to
// the catalogue. The two tests are independent, so a name that misses both adds two to the result.
size_t checkDeclarations(const Source &source, const NameTable &table,
                         const std::set<std::string> &declared, const Definitions &defined,
                         raw_ostream &errors) {
  std::set<std::string> listed;
  for (const Entry &entry : table.entries)
    listed.insert(entry.mangled);
  // Holds the aliases written as rows in the catalogue, not the sort aliases that aliasTable
  // generates.
  std::set<std::string> aliases;
  for (const auto &[alias, canonical] : source.aliasRows)
    aliases.insert(alias);
  size_t misses = 0;
  for (const std::string &name : declared) {
    if (!defined.count(name)) {
      errors << "error: '" << name << "' is declared but the library does not define it\n";
      ++misses;
    }
    // Table entries are compared by mangled name, but aliases are listed unmangled, so the
    // declared name is stripped for the second lookup. An alias is thus accepted with any
    // parameter list.
    if (!listed.count(name) && !aliases.count(NameMangleAPI::stripName(name).str())) {
      errors << "error: '" << name << "' is declared but BuiltinFamilies.def lists it nowhere\n";
      ++misses;
    }
  }
  return misses;
}

} // namespace BuiltinCatalogue
