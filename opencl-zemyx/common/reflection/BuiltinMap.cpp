/*
 * Files built-in signatures under a key, so that a query for any width of one conversion reaches
 * the descriptors of all its widths. Insertion and lookup derive the key by the same rule, which
 * is what lets a query find what was stored.
 */
#include "reflection/BuiltinMap.h"

#include <cctype>

namespace Reflection {

namespace {

bool isConversionName(llvm::StringRef name) {
  return name.size() >= 8 && name.starts_with("convert_");
}

} // namespace

std::string getConversionCoreName(std::string name) {
  const size_t underscore = name.find('_');
  if (underscore == std::string::npos)
    return name;
  size_t first = underscore;
  while (first < name.size() && !std::isdigit(static_cast<unsigned char>(name[first])))
    ++first;
  if (first == name.size())
    return name;
  size_t last = first;
  while (last < name.size() && std::isdigit(static_cast<unsigned char>(name[last])))
    ++last;
  return name.erase(first, last - first);
}

std::string cacheLineKey(llvm::StringRef name) {
  return isConversionName(name) ? getConversionCoreName(name.str()) : name.str();
}

void BuiltinMap::insert(const llvm::reflection::FunctionDescriptor& fd) {
  m_map[cacheLineKey(fd.name)].push_back(fd);
}

BuiltinMap::Range BuiltinMap::equalRange(llvm::StringRef name) const {
  // A plain name is looked up as it is, without building a string; either branch must give the key
  // that cacheLineKey gave at insertion.
  auto found = isConversionName(name) ? m_map.find(getConversionCoreName(name.str()))
                                      : m_map.find(name);
  if (found == m_map.end())
    return {nullptr, nullptr};
  return {found->second.begin(), found->second.end()};
}

bool BuiltinMap::isInSameCacheLine(llvm::StringRef a, llvm::StringRef b) const {
  // Equal names share a key under either rule, so no core name is needed.
  if (a == b)
    return true;
  if (!isConversionName(a) || !isConversionName(b))
    return false;
  return getConversionCoreName(a.str()) == getConversionCoreName(b.str());
}

} // namespace Reflection
