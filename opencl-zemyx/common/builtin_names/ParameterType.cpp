//===- ParameterType.cpp - Reflection types of built-in signatures --------===//

#include "builtin_names/ParameterType.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/Casting.h"

#include <cassert>
#include <utility>

namespace llvm {
namespace reflection {

namespace {

// Indexed by TypePrimitiveEnum. The codes are irregular on purpose: the five
// kinds without an access qualifier have no underscore before "depth",
// "buffer" or "array", and memory_order/memory_scope carry no "ocl_" prefix.
const char *const mangledTypes[PRIMITIVE_NUM] = {
    "b",                           // BOOL
    "h",                           // UCHAR
    "c",                           // CHAR
    "t",                           // USHORT
    "s",                           // SHORT
    "j",                           // UINT
    "i",                           // INT
    "m",                           // ULONG
    "l",                           // LONG
    "Dh",                          // HALF
    "f",                           // FLOAT
    "d",                           // DOUBLE
    "v",                           // VOID
    "z",                           // ELLIPSIS
    "11ocl_image1d",               // IMAGE1D_T
    "14ocl_image1d_ro",            // IMAGE1D_RO_T
    "14ocl_image1d_wo",            // IMAGE1D_WO_T
    "14ocl_image1d_rw",            // IMAGE1D_RW_T
    "11ocl_image2d",               // IMAGE2D_T
    "14ocl_image2d_ro",            // IMAGE2D_RO_T
    "14ocl_image2d_wo",            // IMAGE2D_WO_T
    "14ocl_image2d_rw",            // IMAGE2D_RW_T
    "16ocl_image2ddepth",          // IMAGE2D_DEPTH_T
    "20ocl_image2d_depth_ro",      // IMAGE2D_DEPTH_RO_T
    "20ocl_image2d_depth_wo",      // IMAGE2D_DEPTH_WO_T
    "20ocl_image2d_depth_rw",      // IMAGE2D_DEPTH_RW_T
    "11ocl_image3d",               // IMAGE3D_T
    "14ocl_image3d_ro",            // IMAGE3D_RO_T
    "14ocl_image3d_wo",            // IMAGE3D_WO_T
    "14ocl_image3d_rw",            // IMAGE3D_RW_T
    "17ocl_image1dbuffer",         // IMAGE1D_BUFFER_T
    "21ocl_image1d_buffer_ro",     // IMAGE1D_BUFFER_RO_T
    "21ocl_image1d_buffer_wo",     // IMAGE1D_BUFFER_WO_T
    "21ocl_image1d_buffer_rw",     // IMAGE1D_BUFFER_RW_T
    "16ocl_image1darray",          // IMAGE1D_ARRAY_T
    "20ocl_image1d_array_ro",      // IMAGE1D_ARRAY_RO_T
    "20ocl_image1d_array_wo",      // IMAGE1D_ARRAY_WO_T
    "20ocl_image1d_array_rw",      // IMAGE1D_ARRAY_RW_T
    "16ocl_image2darray",          // IMAGE2D_ARRAY_T
    "20ocl_image2d_array_ro",      // IMAGE2D_ARRAY_RO_T
    "20ocl_image2d_array_wo",      // IMAGE2D_ARRAY_WO_T
    "20ocl_image2d_array_rw",      // IMAGE2D_ARRAY_RW_T
    "21ocl_image2darraydepth",     // IMAGE2D_ARRAY_DEPTH_T
    "26ocl_image2d_array_depth_ro", // IMAGE2D_ARRAY_DEPTH_RO_T
    "26ocl_image2d_array_depth_wo", // IMAGE2D_ARRAY_DEPTH_WO_T
    "26ocl_image2d_array_depth_rw", // IMAGE2D_ARRAY_DEPTH_RW_T
    "9ocl_event",                  // EVENT_T
    "12ocl_clkevent",              // CLK_EVENT_T
    "9ocl_queue",                  // QUEUE_T
    "8ocl_pipe",                   // PIPE_T
    "11ocl_pipe_ro",               // PIPE_RO_T
    "11ocl_pipe_wo",               // PIPE_WO_T
    "12memory_order",              // MEMORY_ORDER
    "12memory_scope",              // MEMORY_SCOPE
    "11ocl_sampler",               // SAMPLER_T
};

// Indexed by TypePrimitiveEnum like mangledTypes, so a new kind needs an entry at the same
// position in the enum and in both tables. The array bound rejects extra entries, but a short list
// still compiles and leaves null pointers at the end.
const char *const PrimitiveNames[PRIMITIVE_NUM] = {
    "bool",
    "uchar",
    "char",
    "ushort",
    "short",
    "uint",
    "int",
    "ulong",
    "long",
    "half",
    "float",
    "double",
    "void",
    "...",
    "image1d_t",
    "image1d_ro_t",
    "image1d_wo_t",
    "image1d_rw_t",
    "image2d_t",
    "image2d_ro_t",
    "image2d_wo_t",
    "image2d_rw_t",
    "image2d_depth_t",
    "image2d_depth_ro_t",
    "image2d_depth_wo_t",
    "image2d_depth_rw_t",
    "image3d_t",
    "image3d_ro_t",
    "image3d_wo_t",
    "image3d_rw_t",
    "image1d_buffer_t",
    "image1d_buffer_ro_t",
    "image1d_buffer_wo_t",
    "image1d_buffer_rw_t",
    "image1d_array_t",
    "image1d_array_ro_t",
    "image1d_array_wo_t",
    "image1d_array_rw_t",
    "image2d_array_t",
    "image2d_array_ro_t",
    "image2d_array_wo_t",
    "image2d_array_rw_t",
    "image2d_array_depth_t",
    "image2d_array_depth_ro_t",
    "image2d_array_depth_wo_t",
    "image2d_array_depth_rw_t",
    "event_t",
    "clk_event_t",
    "queue_t",
    "pipe_t",
    "pipe_ro_t",
    "pipe_wo_t",
    "memory_order",
    "memory_scope",
    "sampler_t",
};

// The row order is that of TypeAttributeEnum. ATTR_PRIVATE has an empty code, so a pointer listing
// it adds the same text to a name as one with no attributes. The digit in each "U3AS" code equals
// the enum value, which ties the order of the address spaces to the grammar.
const char *const mangledAttribute[ATTR_NUM] = {
    "", "U3AS1", "U3AS2", "U3AS3", "U3AS4", "r", "V", "K",
};

// Here ATTR_PRIVATE does have a word, so an explicit private pointer prints "__private" while an
// empty attribute list prints nothing, although neither adds a mangled code.
const char *const readableAttribute[ATTR_NUM] = {
    "__private", "__global", "__constant", "__local",
    "__generic", "restrict", "volatile",   "const",
};

// Called only from asserts, hence maybe_unused: with NDEBUG defined no caller is left.
// PRIMITIVE_NONE equals PRIMITIVE_NUM, one past the last table row, and is rejected.
[[maybe_unused]] bool isValidPrimitive(TypePrimitiveEnum t) {
  return t >= PRIMITIVE_FIRST && t <= PRIMITIVE_LAST;
}

// ATTR_NONE is rejected because it equals ATTR_NUM. A result of getAddressSpace must therefore be
// tested for ATTR_NONE before it is turned into text.
[[maybe_unused]] bool isValidAttribute(TypeAttributeEnum a) {
  return a >= ATTR_PRIVATE && a < ATTR_NUM;
}

} // namespace

// The view points at a string literal, so callers may keep it for the life of the program. The
// range is a precondition, checked by the assert alone.
StringRef mangledPrimitiveString(TypePrimitiveEnum t) {
  assert(isValidPrimitive(t) && "primitive kind out of range");
  return mangledTypes[t];
}

StringRef readablePrimitiveString(TypePrimitiveEnum t) {
  assert(isValidPrimitive(t) && "primitive kind out of range");
  return PrimitiveNames[t];
}

// The kind is spelled with its readable name, not its mangled code: PRIMITIVE_EVENT_T gives
// "opencl.event_t".
std::string llvmPrimitiveString(TypePrimitiveEnum t) {
  return "opencl." + readablePrimitiveString(t).str();
}

StringRef getMangledAttribute(TypeAttributeEnum attribute) {
  assert(isValidAttribute(attribute) && "pointer attribute out of range");
  return mangledAttribute[attribute];
}

StringRef getReadableAttribute(TypeAttributeEnum attribute) {
  assert(isValidAttribute(attribute) && "pointer attribute out of range");
  return readableAttribute[attribute];
}

// The numbering is shifted by one because index 0 has no digits at all. Index 1 gives "S0_", 11
// gives "SA_", 36 gives "SZ_" and 37 gives "S10_".
std::string getDuplicateString(int index) {
  assert(index >= 0 && "negative substitution index");
  if (index == 0)
    return "S_";
  std::string digits;
  // The exit test sits after the digit is written, so n = 0 still yields "0" for index 1. For
  // index 37, n starts at 36, writes 0, becomes 1, writes 1 and stops.
  for (unsigned n = static_cast<unsigned>(index) - 1;; n /= 36) {
    unsigned digit = n % 36;
    // Digits come out lowest first, so each goes in at the front. Letters are upper case, as the
    // grammar's base-36 numbers require.
    digits.insert(digits.begin(), static_cast<char>(
                                      digit < 10 ? '0' + digit : 'A' + digit - 10));
    if (n < 36)
      break;
  }
  return "S" + digits + "_";
}

//===----------------------------------------------------------------------===//
// PrimitiveType
//===----------------------------------------------------------------------===//

namespace {

using EqualPairs = DenseSet<std::pair<const ParamType *, const ParamType *>>;

/// Structural equality. Demangled types share nodes through substitutions,
/// so the same pair of nodes is met again and again: a node equals itself
/// at once, and a pair found equal is remembered. Any unequal pair makes the
/// whole comparison false, so only equal pairs need remembering.
bool sameType(const ParamType *a, const ParamType *b, EqualPairs &equal) {
  // Two null pointers also count as equal here, which lets the recursion compare absent nested
  // types without a special case.
  if (a == b)
    return true;
  // At most one side can be null by now. The matching type ids are what make the unchecked casts
  // below valid, since both sides are then of the same class.
  if (!a || !b || a->getTypeId() != b->getTypeId())
    return false;
  if (equal.contains({a, b}))
    return true;
  bool same = false;
  switch (a->getTypeId()) {
  case TYPE_ID_PRIMITIVE:
    same = cast<PrimitiveType>(a)->getPrimitive() ==
           cast<PrimitiveType>(b)->getPrimitive();
    break;
  case TYPE_ID_POINTER: {
    const auto *p = cast<PointerType>(a), *q = cast<PointerType>(b);
    // Attribute lists are compared in order, not as sets: {ATTR_GLOBAL, ATTR_CONST} differs from
    // {ATTR_CONST, ATTR_GLOBAL}, and an empty list differs from {ATTR_PRIVATE}.
    same = p->getAttributes() == q->getAttributes() &&
           sameType(p->getPointee().get(), q->getPointee().get(), equal);
    break;
  }
  case TYPE_ID_VECTOR: {
    const auto *p = cast<VectorType>(a), *q = cast<VectorType>(b);
    same = p->getLength() == q->getLength() &&
           sameType(p->getElementType().get(), q->getElementType().get(),
                    equal);
    break;
  }
  case TYPE_ID_ATOMIC:
    same = sameType(cast<AtomicType>(a)->getBaseType().get(),
                    cast<AtomicType>(b)->getBaseType().get(), equal);
    break;
  case TYPE_ID_BLOCK: {
    const auto *p = cast<BlockType>(a), *q = cast<BlockType>(b);
    // The counts are compared first because the loop takes its bound from p alone; getParam does
    // no range check, so q must have as many parameters.
    same = p->getNumParams() == q->getNumParams();
    for (unsigned i = 0, e = p->getNumParams(); same && i != e; ++i)
      same = sameType(p->getParam(i).get(), q->getParam(i).get(), equal);
    break;
  }
  case TYPE_ID_STRUCTURE:
    // Names are compared by their characters, so two types viewing different buffers can still be
    // equal.
    same = cast<UserDefinedType>(a)->getName() ==
           cast<UserDefinedType>(b)->getName();
    break;
  }
  // Recorded only after all nested parts have matched. Without the memory, two separate chains of
  // 30 blocks, each block holding the next one twice, would take about 2^30 visits; with it, each
  // pair is expanded once.
  if (same)
    equal.insert({a, b});
  return same;
}

// The set lives for one comparison only. Types can be changed in place and their addresses reused
// after release, so a pair remembered across calls could be stale.
bool sameType(const ParamType *a, const ParamType *b) {
  EqualPairs equal;
  return sameType(a, b, equal);
}

} // namespace

PrimitiveType::PrimitiveType(TypePrimitiveEnum primitive)
    : ParamType(enumTy), primitive(primitive) {
  assert(isValidPrimitive(primitive) && "primitive kind out of range");
}

// Passing `this` from within the concrete class selects the matching visit overload, so a visitor
// needs no cast or type id test. The other accept methods work the same way.
void PrimitiveType::accept(TypeVisitor *v) const { v->visit(this); }

std::string PrimitiveType::toString() const {
  return readablePrimitiveString(primitive).str();
}

// `this` is never null, so a null argument ends as false in sameType. The equals of each other
// class forwards there too, keeping the rules for all classes in one switch.
bool PrimitiveType::equals(const ParamType *type) const {
  return sameType(this, type);
}

void PrimitiveType::setPrimitive(TypePrimitiveEnum t) {
  assert(isValidPrimitive(t) && "primitive kind out of range");
  primitive = t;
}

//===----------------------------------------------------------------------===//
// PointerType
//===----------------------------------------------------------------------===//

PointerType::PointerType(const RefParamType type)
    : ParamType(enumTy), pointee(type) {}

// The caller's list is moved from. Its order is kept as given, and both equality and toString
// depend on it.
PointerType::PointerType(const RefParamType type,
                         std::vector<TypeAttributeEnum> &&attrs)
    : ParamType(enumTy), pointee(type), attributes(std::move(attrs)) {}

// The base is built afresh because ParamType cannot be copied, so the new object starts with a
// reference count of zero. Later changes to the attributes stay with one copy, while a change
// inside the pointee shows through both.
PointerType::PointerType(const PointerType &other)
    : ParamType(enumTy), pointee(other.pointee),
      attributes(other.attributes) {}

PointerType::~PointerType() {
  // The attribute list goes first, then the pointee reference.
  attributes.clear();
  // clear() keeps the capacity, so this asks for the buffer to be freed before the pointee
  // reference is dropped, which may delete a whole chain of nested types.
  attributes.shrink_to_fit();
  pointee.reset();
}

void PointerType::accept(TypeVisitor *v) const { v->visit(this); }

std::string PointerType::toString() const {
  std::string text;
  // The list is printed from back to front: {ATTR_GLOBAL, ATTR_CONST} over float gives "const
  // __global float *".
  for (auto it = attributes.rbegin(), end = attributes.rend(); it != end; ++it) {
    text += getReadableAttribute(*it).str();
    text += ' ';
  }
  // The pointee must not be null here, although sameType tolerates one. For a pointer to a pointer
  // the inner text comes first, as in "float * *".
  text += pointee->toString();
  text += " *";
  return text;
}

bool PointerType::equals(const ParamType *type) const {
  return sameType(this, type);
}

// The first address space in list order wins. A list with only qualifiers gives ATTR_NONE, whereas
// an explicit ATTR_PRIVATE is returned as such. The range test relies on the address spaces being
// contiguous in the enum.
TypeAttributeEnum PointerType::getAddressSpace() const {
  for (TypeAttributeEnum attribute : attributes)
    if (attribute >= ATTR_ADDR_SPACE_FIRST && attribute <= ATTR_ADDR_SPACE_LAST)
      return attribute;
  return ATTR_NONE;
}

//===----------------------------------------------------------------------===//
// VectorType
//===----------------------------------------------------------------------===//

VectorType::VectorType(const RefParamType type, int len)
    : ParamType(enumTy), elementType(type), len(len) {}

void VectorType::accept(TypeVisitor *v) const { v->visit(this); }

// The length follows the element name directly, so four floats give "float4".
std::string VectorType::toString() const {
  return elementType->toString() + std::to_string(len);
}

bool VectorType::equals(const ParamType *type) const {
  return sameType(this, type);
}

//===----------------------------------------------------------------------===//
// AtomicType
//===----------------------------------------------------------------------===//

AtomicType::AtomicType(const RefParamType type)
    : ParamType(enumTy), baseType(type) {}

void AtomicType::accept(TypeVisitor *v) const { v->visit(this); }

std::string AtomicType::toString() const {
  return "atomic_" + baseType->toString();
}

bool AtomicType::equals(const ParamType *type) const {
  return sameType(this, type);
}

//===----------------------------------------------------------------------===//
// BlockType
//===----------------------------------------------------------------------===//

BlockType::BlockType() : ParamType(enumTy) {}

// Popping fixes the order, which the vector's own destructor does not promise. Each pop drops one
// reference, and a parameter held elsewhere lives on.
BlockType::~BlockType() {
  // Parameters are released from the last to the first.
  while (!params.empty())
    params.pop_back();
}

void BlockType::accept(TypeVisitor *v) const { v->visit(this); }

// A block taking int and float prints "void (int, float)*", and one without parameters prints
// "void ()*".
std::string BlockType::toString() const {
  std::string text = "void (";
  for (unsigned i = 0, e = params.size(); i != e; ++i) {
    if (i)
      text += ", ";
    text += params[i]->toString();
  }
  text += ")*";
  return text;
}

bool BlockType::equals(const ParamType *type) const {
  return sameType(this, type);
}

// Fill a new block in ascending order: on an empty one, index 1 is ignored without notice and the
// passed reference is simply dropped. A block must not come to hold itself, even through another
// type, since its count would never reach zero and toString would recurse without end.
void BlockType::setParam(unsigned index, RefParamType type) {
  if (index < params.size())
    params[index] = std::move(type);
  else if (index == params.size())
    params.push_back(std::move(type));
}

//===----------------------------------------------------------------------===//
// UserDefinedType
//===----------------------------------------------------------------------===//

UserDefinedType::UserDefinedType(StringRef name)
    : ParamType(enumTy), name(name) {}

void UserDefinedType::accept(TypeVisitor *v) const { v->visit(this); }

// Copies the characters, so the returned text stays valid after the buffer behind the name is
// gone.
std::string UserDefinedType::toString() const { return name.str(); }

bool UserDefinedType::equals(const ParamType *type) const {
  return sameType(this, type);
}

} // namespace reflection
} // namespace llvm
