//===- NameMangleAPI.cpp - Built-in name mangler and demangler ------------===//

#include "builtin_names/NameMangleAPI.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

using namespace llvm;
using namespace llvm::reflection;

namespace {

//===----------------------------------------------------------------------===//
// Mangling
//===----------------------------------------------------------------------===//

/// Numbers types by structure: two types get the same number exactly when
/// they are equal. Each node is numbered once, from its children's numbers,
/// so a descriptor whose nodes are shared many times over costs its number
/// of distinct nodes, not the size of its expansion.
class StructuralNumbers {
public:
  unsigned numberOf(const ParamType *t) {
    auto known = numbers.find(t);
    if (known != numbers.end())
      return known->second;
    std::vector<uint64_t> key{t->getTypeId()};
    if (const auto *p = dyn_cast<PrimitiveType>(t)) {
      key.push_back(p->getPrimitive());
    } else if (const auto *p = dyn_cast<PointerType>(t)) {
      key.push_back(p->getAttributes().size());
      key.insert(key.end(), p->getAttributes().begin(), p->getAttributes().end());
      key.push_back(numberOf(p->getPointee().get()));
    } else if (const auto *v = dyn_cast<VectorType>(t)) {
      key.push_back(static_cast<uint64_t>(v->getLength()));
      key.push_back(numberOf(v->getElementType().get()));
    } else if (const auto *a = dyn_cast<AtomicType>(t)) {
      key.push_back(numberOf(a->getBaseType().get()));
    } else if (const auto *b = dyn_cast<BlockType>(t)) {
      for (unsigned i = 0, e = b->getNumParams(); i != e; ++i)
        key.push_back(numberOf(b->getParam(i).get()));
    } else if (const auto *u = dyn_cast<UserDefinedType>(t)) {
      key.push_back(names.try_emplace(u->getName(), names.size()).first->second);
    }
    unsigned number = shapes.try_emplace(std::move(key), shapes.size()).first->second;
    numbers[t] = number;
    return number;
  }

private:
  DenseMap<const ParamType *, unsigned> numbers;
  std::map<std::vector<uint64_t>, unsigned> shapes;
  StringMap<unsigned> names;
};

/// Writes types and keeps the candidate list of one name. The candidates are
/// non-owning pointers to the descriptor's own type objects; a placeholder
/// (the qualified pointee of a pointer) is a null entry and matches nothing.
/// Candidates are found by structural number, one look-up per type written.
class MangleVisitor : public TypeVisitor {
public:
  explicit MangleVisitor(raw_ostream &stream) : stream(stream) {}

  void visit(const PrimitiveType *t) override {
    if (writeSubstitution(t))
      return;
    stream << mangledPrimitiveString(t->getPrimitive());
    if (t->getPrimitive() >= PRIMITIVE_FIRST_NAMED)
      addCandidate(t);
  }

  void visit(const VectorType *t) override {
    if (writeSubstitution(t))
      return;
    stream << "Dv" << t->getLength() << "_";
    t->getElementType()->accept(this);
    addCandidate(t);
  }

  void visit(const PointerType *t) override {
    if (writeSubstitution(t))
      return;
    stream << "P";
    for (TypeAttributeEnum attribute : t->getAttributes())
      stream << getMangledAttribute(attribute);
    t->getPointee()->accept(this);
    addPlaceholder();
    addCandidate(t);
  }

  void visit(const AtomicType *t) override {
    if (writeSubstitution(t))
      return;
    stream << "U7_Atomic";
    t->getBaseType()->accept(this);
    addCandidate(t);
  }

  void visit(const BlockType *t) override {
    if (writeSubstitution(t))
      return;
    stream << "U13block_pointerFv";
    for (unsigned i = 0, e = t->getNumParams(); i != e; ++i)
      t->getParam(i)->accept(this);
    addCandidate(t);
    stream << "E";
  }

  void visit(const UserDefinedType *t) override {
    if (writeSubstitution(t))
      return;
    StringRef name = t->getName();
    stream << name.size() << name;
    addCandidate(t);
  }

private:
  void addPlaceholder() { ++candidateCount; }
  /// Only the first candidate of a structure is ever substituted.
  void addCandidate(const ParamType *t) {
    firstCandidate.try_emplace(numbers.numberOf(t), candidateCount);
    ++candidateCount;
  }

  /// The index of the first candidate the type equals, or -1.
  int getTypeIndex(const ParamType *t) {
    auto found = firstCandidate.find(numbers.numberOf(t));
    return found == firstCandidate.end() ? -1 : static_cast<int>(found->second);
  }

  bool writeSubstitution(const ParamType *t) {
    int index = getTypeIndex(t);
    if (index < 0)
      return false;
    stream << getDuplicateString(index);
    return true;
  }

  raw_ostream &stream;
  StructuralNumbers numbers;
  DenseMap<unsigned, unsigned> firstCandidate;
  unsigned candidateCount = 0;
};

//===----------------------------------------------------------------------===//
// Demangling
//===----------------------------------------------------------------------===//

/// Builtin kinds by their one-letter code; PRIMITIVE_NONE for letters that
/// are no code. "Dh" (half) is handled apart.
TypePrimitiveEnum getBuiltinKind(char c) {
  switch (c) {
  case 'b': return PRIMITIVE_BOOL;
  case 'h': return PRIMITIVE_UCHAR;
  case 'c': return PRIMITIVE_CHAR;
  case 't': return PRIMITIVE_USHORT;
  case 's': return PRIMITIVE_SHORT;
  case 'j': return PRIMITIVE_UINT;
  case 'i': return PRIMITIVE_INT;
  case 'm': return PRIMITIVE_ULONG;
  case 'l': return PRIMITIVE_LONG;
  case 'f': return PRIMITIVE_FLOAT;
  case 'd': return PRIMITIVE_DOUBLE;
  case 'v': return PRIMITIVE_VOID;
  case 'z': return PRIMITIVE_ELLIPSIS;
  default:  return PRIMITIVE_NONE;
  }
}

/// The OpenCL type names without their length prefix. "ocl_pipe" has no
/// entry: it is read as a user-defined type.
const StringMap<TypePrimitiveEnum> &getOpenCLTypeNames() {
  static const StringMap<TypePrimitiveEnum> names = [] {
    StringMap<TypePrimitiveEnum> map;
    for (int k = PRIMITIVE_FIRST_NAMED; k <= PRIMITIVE_LAST; ++k) {
      auto kind = static_cast<TypePrimitiveEnum>(k);
      if (kind == PRIMITIVE_PIPE_T)
        continue;
      StringRef code = mangledPrimitiveString(kind);
      map[code.drop_while([](char c) { return c >= '0' && c <= '9'; })] = kind;
    }
    return map;
  }();
  return names;
}

/// Numbers of the grammar are bounded: anything larger than this cannot be a
/// length or a count within a name and is refused.
constexpr uint64_t MaxNumber = std::numeric_limits<int32_t>::max();

/// Nesting bound for vectors, pointers, atomics and blocks; built-in names
/// nest a few levels, and the bound keeps hostile names off the stack.
constexpr unsigned MaxNesting = 64;

/// Bound on a name's expansion: its length with every substitution replaced
/// by the text it stands for. Substitutions let a short name stand for an
/// expansion exponential in its length; nothing that long is a built-in, and
/// printing or comparing it would exhaust the host.
constexpr uint64_t MaxExpandedLength = 65536;

class DemangleParser {
public:
  DemangleParser(StringRef text, bool isSpir12Name)
      : text(text), isSpir12Name(isSpir12Name) {}

  /// Reads every parameter; false on any error.
  bool parse(std::vector<RefParamType> &parameters) {
    while (RefParamType type = getNextType())
      parameters.push_back(std::move(type));
    return !error && pos == text.size();
  }

private:
  bool atEnd() const { return pos >= text.size(); }
  StringRef rest() const { return text.substr(pos); }

  bool consume(StringRef word) {
    if (!rest().starts_with(word))
      return false;
    pos += word.size();
    return true;
  }

  RefParamType fail() {
    error = true;
    return nullptr;
  }

  /// A run of decimal digits, saturated above MaxNumber. Only digits are
  /// read: the text is a view, not a terminated string.
  bool getNextNumber(uint64_t &value) {
    size_t start = pos;
    value = 0;
    while (!atEnd() && text[pos] >= '0' && text[pos] <= '9') {
      if (value <= MaxNumber)
        value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    return pos != start;
  }

  /// How far the parse has come in the expanded name.
  uint64_t expandedPosition() const { return pos + substitutedExtra; }

  RefParamType getNextType() {
    if (atEnd() || error)
      return nullptr;
    if (depth >= MaxNesting)
      return fail();
    const uint64_t start = expandedPosition();
    ++depth;
    RefParamType type = readType();
    --depth;
    if (!type || expandedPosition() > MaxExpandedLength)
      return fail();
    // A substitution yields a node whose length is known already.
    expandedLengths.try_emplace(type.get(), expandedPosition() - start);
    return type;
  }

  RefParamType readType() {
    char c = text[pos];
    if (c >= 'a' && c <= 'z') {
      TypePrimitiveEnum kind = getBuiltinKind(c);
      if (kind == PRIMITIVE_NONE)
        return fail();
      ++pos;
      return new PrimitiveType(kind);
    }
    if (consume("Dh"))
      return new PrimitiveType(PRIMITIVE_HALF);
    if (consume("Dv"))
      return createVectorType();
    if (consume("P"))
      return createPointerType();
    if (consume("U7_Atomic"))
      return createAtomicType();
    if (consume("U13block_pointer"))
      return createBlockType();
    if (consume("S"))
      return getDuplicationSNumber();
    if (c >= '0' && c <= '9')
      return createUserDefinedType();
    return fail();
  }

  RefParamType createVectorType() {
    uint64_t length;
    if (!getNextNumber(length) || length == 0 || length > MaxNumber ||
        !consume("_"))
      return fail();
    RefParamType element = getNextType();
    if (!element)
      return fail();
    RefParamType vector = new VectorType(element, static_cast<int>(length));
    candidates.push_back(vector);
    return vector;
  }

  void getAddressQualifiers(std::vector<TypeAttributeEnum> &qualifiers) {
    if (consume("r"))
      qualifiers.push_back(ATTR_RESTRICT);
    if (consume("V"))
      qualifiers.push_back(ATTR_VOLATILE);
    if (consume("K"))
      qualifiers.push_back(ATTR_CONST);
  }

  /// Reads "U<n>AS<space>" or nothing (the private space). An atomic or a
  /// block pointee also starts with "U" and is left for the pointee.
  bool getAddressSpace(TypeAttributeEnum &space) {
    space = ATTR_PRIVATE;
    if (atEnd() || text[pos] != 'U' || rest().starts_with("U7_Atomic") ||
        rest().starts_with("U13block_pointer"))
      return true;
    ++pos;
    uint64_t length;
    if (!getNextNumber(length) || length < 2 || length > text.size() - pos ||
        !consume("AS"))
      return false;
    StringRef number = text.substr(pos, length - 2);
    pos += length - 2;
    long long value;
    if (getAsSignedInteger(number, 0, value) || value < ATTR_ADDR_SPACE_FIRST ||
        value > ATTR_ADDR_SPACE_LAST)
      return false;
    space = static_cast<TypeAttributeEnum>(value);
    return true;
  }

  RefParamType createPointerType() {
    const uint64_t start = expandedPosition() - 1; // the "P"
    std::vector<TypeAttributeEnum> qualifiers;
    getAddressQualifiers(qualifiers);
    TypeAttributeEnum space;
    if (!getAddressSpace(space))
      return fail();
    if (qualifiers.empty())
      getAddressQualifiers(qualifiers);
    RefParamType pointee = getNextType();
    if (!pointee)
      return fail();
    std::vector<TypeAttributeEnum> attributes;
    attributes.reserve(qualifiers.size() + 1);
    attributes.push_back(space);
    attributes.insert(attributes.end(), qualifiers.begin(), qualifiers.end());
    auto *pointer = new PointerType(pointee, std::move(attributes));
    RefParamType result = pointer;
    candidates.push_back(nullptr);
    candidates.push_back(new PointerType(*pointer));
    expandedLengths[candidates.back().get()] = expandedPosition() - start;
    return result;
  }

  RefParamType createAtomicType() {
    RefParamType base = getNextType();
    if (!base || !isa<PrimitiveType>(base.get()))
      return fail();
    RefParamType atomic = new AtomicType(base);
    candidates.push_back(atomic);
    return atomic;
  }

  RefParamType createBlockType() {
    if (!consume("Fv"))
      return fail();
    IntrusiveRefCntPtr<BlockType> block = new BlockType();
    unsigned index = 0;
    while (!consume("E")) {
      RefParamType param = getNextType();
      if (!param)
        return fail();
      block->setParam(index++, std::move(param));
    }
    candidates.push_back(block);
    return block;
  }

  /// "S_" is candidate 0; "S<base-36 run>_" is the run's value plus one.
  RefParamType getDuplicationSNumber() {
    const size_t start = pos - 1; // the "S"
    uint64_t index = 0;
    if (!consume("_")) {
      uint64_t value = 0;
      size_t start = pos;
      while (!atEnd() && ((text[pos] >= '0' && text[pos] <= '9') ||
                          (text[pos] >= 'A' && text[pos] <= 'Z'))) {
        char c = text[pos];
        if (value <= MaxNumber)
          value = value * 36 + (c <= '9' ? c - '0' : c - 'A' + 10);
        ++pos;
      }
      if (pos == start || !consume("_"))
        return fail();
      index = value + 1;
    }
    // A placeholder stands for a qualified pointee and has no type to yield.
    if (index >= candidates.size() || !candidates[index])
      return fail();
    // The substitution stands for its candidate's whole expansion.
    substitutedExtra += expandedLengths.lookup(candidates[index].get());
    substitutedExtra -= std::min<uint64_t>(substitutedExtra, pos - start);
    if (expandedPosition() > MaxExpandedLength)
      return fail();
    return candidates[index];
  }

  RefParamType createUserDefinedType() {
    uint64_t length;
    if (!getNextNumber(length) || length > text.size() - pos)
      return fail();
    StringRef name = text.substr(pos, length);
    pos += length;
    const auto &names = getOpenCLTypeNames();
    auto it = names.find(name);
    if (it != names.end()) {
      RefParamType type = new PrimitiveType(it->second);
      if (!isSpir12Name)
        candidates.push_back(type);
      return type;
    }
    RefParamType type = new UserDefinedType(name);
    candidates.push_back(type);
    return type;
  }

  StringRef text;
  size_t pos = 0;
  bool error = false;
  bool isSpir12Name;
  unsigned depth = 0;
  SmallVector<RefParamType, 16> candidates;
  /// Expanded length of each node read, bounded by MaxExpandedLength.
  DenseMap<const ParamType *, uint64_t> expandedLengths;
  /// What substitutions add to the expansion beyond their own characters.
  uint64_t substitutedExtra = 0;
};

} // namespace

namespace llvm {
namespace NameMangleAPI {

std::string mangle(const FunctionDescriptor &fd) {
  if (fd.isNull())
    return FunctionDescriptor::nullString().str();
  std::string result;
  raw_string_ostream stream(result);
  stream << "_Z" << fd.name.size() << fd.name;
  MangleVisitor visitor(stream);
  for (const RefParamType &param : fd.parameters)
    param->accept(&visitor);
  stream.flush();
  return result;
}

FunctionDescriptor demangle(StringRef name, bool isSpir12Name) {
  if (name.empty() || name == FunctionDescriptor::nullString() ||
      !name.starts_with("_Z"))
    return FunctionDescriptor::null();
  StringRef rest = name.drop_front(2);
  size_t digits = 0;
  uint64_t length = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    if (length <= MaxNumber)
      length = length * 10 + (rest[digits] - '0');
    ++digits;
  }
  // Without a length, or with an empty function name, there is no built-in.
  if (digits == 0 || length == 0)
    return FunctionDescriptor::null();
  rest = rest.drop_front(digits);
  if (length > rest.size())
    length = rest.size();
  StringRef functionName = rest.take_front(length);
  StringRef parameterText = rest.drop_front(length);
  if (parameterText.empty())
    return FunctionDescriptor::null();

  FunctionDescriptor fd;
  DemangleParser parser(parameterText, isSpir12Name);
  if (!parser.parse(fd.parameters))
    return FunctionDescriptor::null();
  fd.name = functionName.str();
  fd.width = width::NONE;
  return fd;
}

bool isMangledName(StringRef name) {
  return name.size() >= 3 && name.starts_with("_Z") && name[2] >= '0' &&
         name[2] <= '9';
}

StringRef stripName(StringRef name) {
  if (!name.starts_with("_Z"))
    return StringRef();
  StringRef rest = name.drop_front(2);
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
    ++digits;
  if (digits == 0)
    return StringRef();
  long long value;
  if (getAsSignedInteger(rest.take_front(digits), 0, value) || value < 0 ||
      value > std::numeric_limits<int32_t>::max())
    return StringRef();
  return rest.drop_front(digits).take_front(static_cast<size_t>(value));
}

} // namespace NameMangleAPI
} // namespace llvm
