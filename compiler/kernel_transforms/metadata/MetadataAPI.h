//===- MetadataAPI.h - Typed access to kernel metadata ---------*- C++ -*-===//
//
// Kernel facts travel with the module as metadata: the module's kernel list
// in the named metadata "sycl.kernels" and per-kernel keys as attachments on
// the kernel function. Three shapes: a one-operand tuple (single value), a
// tuple of elements (list), and a tuple of a type and an integer.
//
// Metadata may come from application bitcode. Every reader accepts only the
// forms the writers produce; an operand of another form makes the key read
// as absent, never an assertion.
//
//===----------------------------------------------------------------------===//

#pragma once

#include "KernelArgument.h"

#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringRef.h>
#include <llvm/IR/GlobalObject.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>

#include <cstdint>
#include <optional>
#include <string>

namespace llvm {
class Function;
class Type;

namespace SYCLKernelMetadataAPI {

/// Element encoding of one value type: `load` reads an operand, returning
/// false when it is not of the written form; `generateValue` writes one.
template <class T> struct MDValueTraits;

template <> struct MDValueTraits<int> {
  static bool load(const Metadata* md, int& out);
  static Metadata* generateValue(LLVMContext& context, const int& value);
};

template <> struct MDValueTraits<unsigned long> {
  static bool load(const Metadata* md, unsigned long& out);
  static Metadata* generateValue(LLVMContext& context, const unsigned long& value);
};

template <> struct MDValueTraits<bool> {
  static bool load(const Metadata* md, bool& out);
  static Metadata* generateValue(LLVMContext& context, const bool& value);
};

/// A null operand, or one that is not a function, reads as null.
template <> struct MDValueTraits<Function*> {
  static bool load(const Metadata* md, Function*& out);
  static Metadata* generateValue(LLVMContext& context, Function* const& value);
};

/// A null operand reads as the empty string.
template <> struct MDValueTraits<std::string> {
  static bool load(const Metadata* md, std::string& out);
  static Metadata* generateValue(LLVMContext& context, const std::string& value);
};

template <> struct MDValueTraits<StringRef> {
  static bool load(const Metadata* md, StringRef& out);
  static Metadata* generateValue(LLVMContext& context, const StringRef& value);
};

/// Value metadata of any value of the type; the type is what counts.
template <> struct MDValueTraits<Type*> {
  static bool load(const Metadata* md, Type*& out);
  static Metadata* generateValue(LLVMContext& context, Type* const& value);
};

/// A tuple of i32 kind, i64 size descriptor, i64 offset and i1 flag.
template <> struct MDValueTraits<KernelArgument> {
  static bool load(const Metadata* md, KernelArgument& out);
  static Metadata* generateValue(LLVMContext& context, const KernelArgument& value);
};

/// Per-function keys: attachments on the function.
struct MDValueGlobalObjectStrategy {
  using Owner = GlobalObject;
  static MDNode* getMetadata(const GlobalObject* owner, StringRef name) {
    return owner->getMetadata(name);
  }
  static void setMetadata(GlobalObject* owner, StringRef name, MDNode* node) {
    owner->setMetadata(name, node);
  }
};

/// Module keys: operand 0 of a named metadata.
struct MDValueModuleStrategy {
  using Owner = Module;
  /// Operand 0 of the named metadata, null when it is missing or empty.
  static MDNode* getMetadata(const Module* owner, StringRef name);
  /// Erases the named metadata and creates it again with `node` as its only
  /// operand.
  static void setMetadata(Module* owner, StringRef name, MDNode* node);
};

/// Walks a node's operands through the element encoding.
template <class T, class Traits = MDValueTraits<T>> class MetaDataIterator {
public:
  explicit MetaDataIterator(const MDNode* node) : m_node(node) {}
  /// Appends every element; false (and `out` unchanged) when one operand is
  /// not of the written form.
  bool loadAll(SmallVectorImpl<T>& out) const {
    SmallVector<T, 8> values;
    for (const MDOperand& operand : m_node->operands()) {
      T value{};
      if (!Traits::load(operand.get(), value))
        return false;
      values.push_back(value);
    }
    out.append(values.begin(), values.end());
    return true;
  }

private:
  const MDNode* m_node;
};

/// One value stored as a one-operand tuple. Reads are lazy and cached.
template <class T, class Strategy = MDValueGlobalObjectStrategy,
          class Traits = MDValueTraits<T>>
class NamedMDValue {
public:
  NamedMDValue(typename Strategy::Owner* owner, StringRef name) : m_owner(owner), m_name(name) {}

  /// Present when the attachment exists, has one non-null operand of the
  /// written form.
  bool hasValue() const {
    load();
    return m_value.has_value();
  }
  /// The value, or the type's zero when absent.
  T get() const {
    load();
    return m_value ? *m_value : T{};
  }
  void set(const T& value) { Strategy::setMetadata(m_owner, m_name, generateNode(value)); }

  void load() const {
    if (m_loaded)
      return;
    m_loaded = true;
    const MDNode* node = Strategy::getMetadata(m_owner, m_name);
    if (!node || node->getNumOperands() < 1 || !node->getOperand(0))
      return;
    T value{};
    if (Traits::load(node->getOperand(0).get(), value))
      m_value = value;
  }
  MDNode* generateNode(const T& value) const {
    LLVMContext& context = m_owner->getContext();
    return MDTuple::get(context, {Traits::generateValue(context, value)});
  }

private:
  typename Strategy::Owner* m_owner;
  std::string m_name;
  mutable bool m_loaded = false;
  mutable std::optional<T> m_value;
};

/// A single value attached to a function.
template <class T>
class NamedMDValueAccessor : public NamedMDValue<T, MDValueGlobalObjectStrategy> {
public:
  using NamedMDValue<T, MDValueGlobalObjectStrategy>::NamedMDValue;
};

/// A list of elements stored as one tuple. Reads are lazy and cached.
template <class T, class Strategy = MDValueGlobalObjectStrategy,
          class Traits = MDValueTraits<T>>
class NamedMDList {
public:
  NamedMDList(typename Strategy::Owner* owner, StringRef name) : m_owner(owner), m_name(name) {}

  /// Present when the attachment exists and every element is of the
  /// written form; an empty tuple is a present, empty list.
  bool hasValue() const {
    load();
    return m_present;
  }
  size_t size() const {
    load();
    return m_values.size();
  }
  T getItem(size_t index) const {
    load();
    return m_values[index];
  }
  SmallVector<T, 8> getList() const {
    load();
    return m_values;
  }
  void set(const SmallVector<T, 8>& values) {
    LLVMContext& context = m_owner->getContext();
    SmallVector<Metadata*, 8> operands;
    for (const T& value : values)
      operands.push_back(Traits::generateValue(context, value));
    Strategy::setMetadata(m_owner, m_name, MDTuple::get(context, operands));
  }

  void load() const {
    if (m_loaded)
      return;
    m_loaded = true;
    const MDNode* node = Strategy::getMetadata(m_owner, m_name);
    if (!node)
      return;
    m_present = MetaDataIterator<T, Traits>(node).loadAll(m_values);
  }

private:
  typename Strategy::Owner* m_owner;
  std::string m_name;
  mutable bool m_loaded = false;
  mutable bool m_present = false;
  mutable SmallVector<T, 8> m_values;
};

/// A type and an integer ("vec_type_hint": the hinted type and 1 for
/// signed, 0 for unsigned).
template <class A = Type*, class B = int> class NamedHeteroTupleMDList {
public:
  NamedHeteroTupleMDList(GlobalObject* owner, StringRef name) : m_owner(owner), m_name(name) {}

  /// Present when the attachment has both operands of the written forms.
  bool hasValue() const {
    load();
    return m_present;
  }
  A getType() const {
    load();
    return m_first;
  }
  B getInt() const {
    load();
    return m_second;
  }
  void set(const A& first, const B& second) {
    LLVMContext& context = m_owner->getContext();
    m_owner->setMetadata(m_name, MDTuple::get(context, {MDValueTraits<A>::generateValue(context, first),
                                                        MDValueTraits<B>::generateValue(context, second)}));
  }

  void load() const {
    if (m_loaded)
      return;
    m_loaded = true;
    const MDNode* node = m_owner->getMetadata(m_name);
    if (!node || node->getNumOperands() < 2)
      return;
    A first{};
    B second{};
    if (MDValueTraits<A>::load(node->getOperand(0).get(), first) &&
        MDValueTraits<B>::load(node->getOperand(1).get(), second)) {
      m_first = first;
      m_second = second;
      m_present = true;
    }
  }

private:
  GlobalObject* m_owner;
  std::string m_name;
  mutable bool m_loaded = false;
  mutable bool m_present = false;
  mutable A m_first{};
  mutable B m_second{};
};

} // namespace SYCLKernelMetadataAPI
} // namespace llvm
