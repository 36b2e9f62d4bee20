//===- FunctionDescriptor.cpp - Signature of a built-in function ----------===//

#include "builtin_names/FunctionDescriptor.h"

#include <algorithm>

namespace llvm {
namespace reflection {

namespace {

/// Finds the lane count of one parameter; pointers pass on to their pointee.
struct VWidthResolver : public TypeVisitor {
  int width = 1;

  void visit(const PrimitiveType *) override { width = 1; }
  void visit(const VectorType *v) override { width = v->getLength(); }
  // Double dispatch on the pointee replaces `width`, so a pointer to a float4 counts as 4 lanes,
  // at any pointer depth.
  void visit(const PointerType *p) override { p->getPointee()->accept(this); }
  void visit(const AtomicType *) override { width = 1; }
  void visit(const BlockType *) override { width = 1; }
  void visit(const UserDefinedType *) override { width = 1; }
};

} // namespace

FunctionDescriptor::~FunctionDescriptor() {
  // std::vector does not promise an order when it destroys its elements, so they are popped one by
  // one.
  while (!parameters.empty())
    parameters.pop_back();
}

FunctionDescriptor FunctionDescriptor::null() { return FunctionDescriptor(); }

bool FunctionDescriptor::isNull() const {
  return name.empty() && parameters.empty();
}

StringRef FunctionDescriptor::nullString() { return "<invalid>"; }

bool FunctionDescriptor::operator==(const FunctionDescriptor &other) const {
  if (this == &other)
    return true;
  // The size test must come first: the loop indexes both lists with this one's length.
  if (name != other.name || parameters.size() != other.parameters.size())
    return false;
  for (size_t i = 0, e = parameters.size(); i != e; ++i)
    if (!parameters[i]->equals(other.parameters[i].get()))
      return false;
  return true;
}

bool FunctionDescriptor::operator<(const FunctionDescriptor &other) const {
  if (int c = name.compare(other.name))
    return c < 0;
  // Settling unequal counts here keeps the indices below valid for both lists and puts fewer
  // parameters first.
  if (parameters.size() != other.parameters.size())
    return parameters.size() < other.parameters.size();
  for (size_t i = 0, e = parameters.size(); i != e; ++i) {
    if (int c = parameters[i]->toString().compare(other.parameters[i]->toString()))
      return c < 0;
  }
  return false;
}

void FunctionDescriptor::assignAutomaticWidth() {
  int result = 1;
  for (const RefParamType &param : parameters) {
    // A fresh resolver for each parameter; the parameters float4, int and pointer to float8 give
    // 4, 1 and 8, so the result is 8.
    VWidthResolver resolver;
    param->accept(&resolver);
    result = std::max(result, resolver.width);
  }
  // The enum's underlying type is int, so a count without an enumerator, such as 5, is kept
  // unchanged.
  width = static_cast<width::V>(result);
}

} // namespace reflection
} // namespace llvm
