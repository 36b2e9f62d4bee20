/*
 * Orders the exception map's keys and computes, for a built-in at a given width, the key of its
 * version. A transposing request demangles the name, looks up its return type, lets that type
 * choose a transposition through the visitor and mangles the result again. The choice passes
 * through a member, so one object must not serve two requests at once. A missing version is
 * reported as the null pair.
 */
#include "reflection/VersionStrategy.h"

#include "builtin_names/NameMangleAPI.h"

#include <llvm/Support/Casting.h>

#include <cstring>

using namespace llvm::reflection;

namespace Reflection {

bool PairSW::compareWild(const std::string& pattern, const std::string& text) const {
  if (pattern.find('*') == std::string::npos)
    return pattern == text;
  // p stays on a star while t moves on. Pattern "a*b" against "axb": the star absorbs x, sees b
  // and steps aside, and b matches b. Against "ab" the star absorbs nothing.
  size_t p = 0, t = 0;
  while (t < text.size()) {
    if (p == pattern.size())
      return false;
    if (pattern[p] != '*') {
      if (pattern[p] != text[t])
        return false;
      ++p;
      ++t;
    } else if (p + 1 < pattern.size() && pattern[p + 1] == text[t]) {
      ++p;
    } else {
      ++t;
    }
  }
  // With the text used up, the pattern must be too, save for one closing star: "a*" matches "a",
  // "a*b" does not.
  return p == pattern.size() || (pattern[p] == '*' && p + 1 == pattern.size());
}

bool PairSW::operator<(const PairSW& other) const {
  if (second != other.second)
    return static_cast<int>(second) < static_cast<int>(other.second);
  // The wildcard test runs both ways because either operand may hold the pattern, and it is
  // skipped for two plain names.
  if ((pattern || other.pattern) &&
      (compareWild(first, other.first) || compareWild(other.first, first)))
    return false;
  const size_t common = std::min(first.size(), other.first.size());
  if (int order = std::memcmp(first.data(), other.first.data(), common))
    return order < 0;
  return first.size() < other.first.size();
}

PairSW nullPair() { return PairSW({FunctionDescriptor::nullString().str(), width::NONE}); }

PairSW NullDescriptorStrategy::operator()(const PairSW&) const { return nullPair(); }

PairSW IdentityStrategy::operator()(const PairSW& key) const { return key; }

PairSW SoaDescriptorStrategy::operator()(const PairSW& key) const {
  if (key.second == width::SCALAR) {
    if (llvm::StringRef(key.first).starts_with("soa_"))
      return nullPair();
    FunctionDescriptor fd = llvm::NameMangleAPI::demangle(key.first);
    fd.width = width::SCALAR;
    return PairSW({llvm::NameMangleAPI::mangle(fd), width::SCALAR});
  }
  FunctionDescriptor fd = llvm::NameMangleAPI::demangle(key.first);
  // The keeper registers this strategy only for the return-type map's own
  // signatures; any other name, or a pointer result, has no version.
  auto found = m_returnTypes ? m_returnTypes->find(fd) : ReturnTypeMap::const_iterator();
  if (!m_returnTypes || found == m_returnTypes->end())
    return nullPair();
  const RefParamType returnType = found->second;
  // Cleared first, since visiting a pointer type selects nothing and an earlier request's choice
  // would otherwise be used.
  m_transpose = nullptr;
  returnType->accept(const_cast<SoaDescriptorStrategy*>(this));
  if (!m_transpose)
    return nullPair();
  FunctionDescriptor soa = (this->*m_transpose)(key);
  soa.width = key.second;
  return PairSW({llvm::NameMangleAPI::mangle(soa), key.second});
}

// A function f(float4, float) with 8 lanes becomes soa_f4 with five float8 parameters: four from
// the vector, one from the scalar. Without parameters the null descriptor comes back.
FunctionDescriptor SoaDescriptorStrategy::scalarReturnTranspose(const PairSW& key) const {
  const int lanes = static_cast<int>(key.second);
  const FunctionDescriptor fd = llvm::NameMangleAPI::demangle(key.first);
  FunctionDescriptor result = FunctionDescriptor::null();
  if (fd.parameters.empty())
    return result;
  int elements = 1;
  if (const auto* vector = llvm::dyn_cast<VectorType>(fd.parameters.front().get()))
    elements = vector->getLength();
  result.name = "soa_" + fd.name + std::to_string(elements);
  for (const RefParamType& parameter : fd.parameters) {
    if (const auto* vector = llvm::dyn_cast<VectorType>(parameter.get())) {
      const auto* element = llvm::dyn_cast<PrimitiveType>(vector->getElementType().get());
      if (!element)
        continue;
      for (int i = 0; i < vector->getLength(); ++i)
        result.parameters.push_back(
            new VectorType(new PrimitiveType(element->getPrimitive()), lanes));
    } else if (const auto* primitive = llvm::dyn_cast<PrimitiveType>(parameter.get())) {
      result.parameters.push_back(
          new VectorType(new PrimitiveType(primitive->getPrimitive()), lanes));
    }
  }
  result.width = width::NONE;
  return result;
}

FunctionDescriptor SoaDescriptorStrategy::vectorReturnTranspose(const PairSW& key) const {
  FunctionDescriptor result = scalarReturnTranspose(key);
  const FunctionDescriptor fd = llvm::NameMangleAPI::demangle(key.first);
  // The lookup is not checked: the key must be one that operator() has already found in the map.
  auto found = m_returnTypes->find(fd);
  const auto* vector = llvm::dyn_cast<VectorType>(found->second.get());
  if (!vector)
    return result;
  // All output parameters share this one type object. A float4 result with 8 lanes adds four
  // private pointers to float8 after the inputs.
  RefParamType output = new PointerType(
      new VectorType(vector->getElementType(), static_cast<int>(key.second)), {ATTR_PRIVATE});
  for (int i = 0; i < vector->getLength(); ++i)
    result.parameters.push_back(output);
  return result;
}

void SoaDescriptorStrategy::visit(const PrimitiveType*) {
  m_transpose = &SoaDescriptorStrategy::scalarReturnTranspose;
}
void SoaDescriptorStrategy::visit(const VectorType*) {
  m_transpose = &SoaDescriptorStrategy::vectorReturnTranspose;
}
void SoaDescriptorStrategy::visit(const PointerType*) {}
void SoaDescriptorStrategy::visit(const AtomicType*) {
  m_transpose = &SoaDescriptorStrategy::scalarReturnTranspose;
}
void SoaDescriptorStrategy::visit(const BlockType*) {
  m_transpose = &SoaDescriptorStrategy::scalarReturnTranspose;
}
void SoaDescriptorStrategy::visit(const UserDefinedType*) {
  m_transpose = &SoaDescriptorStrategy::scalarReturnTranspose;
}

} // namespace Reflection
