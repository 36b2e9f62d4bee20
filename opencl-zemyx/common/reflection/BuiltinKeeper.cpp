/*
 * Answers whether a mangled name is an OpenCL built-in and holds the strategy registered for a
 * name at a vector width. The constructor fills a return-type table and then exceptionMap, which
 * queries only read afterwards. A query tries that map first, then demangles the name and compares
 * it with the signatures cached under its plain name. If there are none, it loads the run of the
 * build-time name table that the name belongs to into the cache. One mutex covers the creation of
 * the single instance and the use of the cache.
 */
#include "reflection/BuiltinKeeper.h"

#include "builtin_names/NameMangleAPI.h"

#include <algorithm>
#include <cstring>

using namespace llvm::reflection;
using llvm::StringRef;

namespace Reflection {

llvm::sys::SmartMutex<false> mutex;

namespace {

constexpr width::V AllWidths[] = {width::SCALAR, width::TWO,   width::THREE,
                                  width::FOUR,   width::EIGHT, width::SIXTEEN};
// Leaves out SCALAR, which the work-item functions register apart with another strategy and the
// conversion groups do not register at all.
constexpr width::V VectorWidths[] = {width::TWO, width::THREE, width::FOUR, width::EIGHT,
                                     width::SIXTEEN};

using ReturnTypeEntry = std::pair<FunctionDescriptor, RefParamType>;

FunctionDescriptor descriptor(std::string name, std::vector<RefParamType> parameters) {
  FunctionDescriptor fd;
  fd.name = std::move(name);
  fd.parameters = std::move(parameters);
  // The vector length lives in the parameter types alone; the descriptor's own width stays NONE.
  fd.width = width::NONE;
  return fd;
}

/// t for N 1, else a vector of N t; the primitive is shared.
template <int N> RefParamType typeN(const RefParamType& scalar) {
  return N == 1 ? scalar : RefParamType(new VectorType(scalar, N));
}

// Return-type builders: (parameters) -> return type, over t at N elements.
template <int N> ReturnTypeEntry createUniV_S(TypePrimitiveEnum t, std::string name) {
  RefParamType scalar = new PrimitiveType(t);
  RefParamType tn = typeN<N>(scalar);
  return {descriptor(std::move(name), {tn}), scalar};
}
template <int N> ReturnTypeEntry createUniV_V(TypePrimitiveEnum t, std::string name) {
  RefParamType tn = typeN<N>(new PrimitiveType(t));
  return {descriptor(std::move(name), {tn}), tn};
}
// The S builders return the element type, the V builders the argument type.
// createBiV_S<3>(PRIMITIVE_FLOAT, "dot") gives dot(float3, float3) with result float; with N 1 the
// arguments are plain floats.
template <int N> ReturnTypeEntry createBiV_S(TypePrimitiveEnum t, std::string name) {
  RefParamType scalar = new PrimitiveType(t);
  RefParamType tn = typeN<N>(scalar);
  return {descriptor(std::move(name), {tn, tn}), scalar};
}
template <int N> ReturnTypeEntry createBiV_V(TypePrimitiveEnum t, std::string name) {
  RefParamType tn = typeN<N>(new PrimitiveType(t));
  return {descriptor(std::move(name), {tn, tn}), tn};
}

using ConversionKey = std::pair<std::pair<StringRef, TypePrimitiveEnum>, width::V>;

// The width enumerator is passed on as the vector length: a key of PRIMITIVE_FLOAT and FOUR
// becomes float4.
RefParamType vectorOfKey(const ConversionKey& key) {
  RefParamType element = new PrimitiveType(key.first.second);
  return key.second == width::SCALAR ? element
                                     : RefParamType(new VectorType(element, key.second));
}

// Descriptor builders of the vector-with-scalar forms: V the key's vector,
// S the scalar type.
FunctionDescriptor createDescriptorVP_P(const ConversionKey& key, TypePrimitiveEnum s) {
  return descriptor(key.first.first.str(), {vectorOfKey(key), new PrimitiveType(s)});
}
// The suffix spells the parameter order, VP for the key's vector and P for the scalar:
// clamp(float4, float, float). Both scalar parameters share one type object.
FunctionDescriptor createDescriptorVP_P_P(const ConversionKey& key, TypePrimitiveEnum s) {
  RefParamType scalar = new PrimitiveType(s);
  return descriptor(key.first.first.str(), {vectorOfKey(key), scalar, scalar});
}
FunctionDescriptor createDescriptorVP_VP_P(const ConversionKey& key, TypePrimitiveEnum s) {
  RefParamType vector = vectorOfKey(key);
  return descriptor(key.first.first.str(), {vector, vector, new PrimitiveType(s)});
}
// The scalar comes first here, as in step(float, float4); createDescriptorP_P_VP does the same
// with two scalars for smoothstep(float, float, float4).
FunctionDescriptor createDescriptorP_VP(const ConversionKey& key, TypePrimitiveEnum s) {
  return descriptor(key.first.first.str(), {new PrimitiveType(s), vectorOfKey(key)});
}
FunctionDescriptor createDescriptorP_P_VP(const ConversionKey& key, TypePrimitiveEnum s) {
  RefParamType scalar = new PrimitiveType(s);
  return descriptor(key.first.first.str(), {scalar, scalar, vectorOfKey(key)});
}

// Binary search, so cacheLines must be sorted by key in strcmp order. lower_bound gives the first
// key not less than the wanted one, which may be a different key; hence the equality test. Returns
// null when the key is absent.
const CacheLineRange* findCacheLine(const std::string& key) {
  const CacheLineRange* end = cacheLines + cacheLineCount;
  const CacheLineRange* found =
      std::lower_bound(cacheLines, end, key, [](const CacheLineRange& line, const std::string& k) {
        return std::strcmp(line.key, k.c_str()) < 0;
      });
  return found != end && key == found->key ? found : nullptr;
}

} // namespace

// The keeper is a function-local static built on the first call, under the lock. Callers get a
// pointer they do not own and must not delete.
const BuiltinKeeper* BuiltinKeeper::instance() {
  llvm::sys::SmartScopedLock<false> lock(mutex);
  static const BuiltinKeeper keeper;
  return &keeper;
}

// The order matters: the return-type table must be full before the loop turns each of its
// functions into soaStrategy entries. soaStrategy keeps the address of returnTyMap, and
// exceptionMap holds the addresses of the strategies, which addresses must stay valid as long as
// the maps are used.
BuiltinKeeper::BuiltinKeeper() {
  populateReturnTyMap();
  soaStrategy.setTypeMap(&returnTyMap);
  initNullStrategyEntries();
  for (const auto& entry : returnTyMap)
    addTransposGroup(entry.first);
}

void BuiltinKeeper::populateReturnTyMap() {
  auto insert = [this](ReturnTypeEntry entry) { returnTyMap.insert(std::move(entry)); };
  const TypePrimitiveEnum floatDouble[] = {PRIMITIVE_FLOAT, PRIMITIVE_DOUBLE};
  for (TypePrimitiveEnum t : {PRIMITIVE_DOUBLE, PRIMITIVE_FLOAT}) {
    // OpenCL defines cross for 3 and 4 elements only, and the other geometric functions for 1 to
    // 4.
    insert(createBiV_V<3>(t, "cross"));
    insert(createBiV_V<4>(t, "cross"));
  }
  for (const char* name : {"dot", "distance"})
    for (TypePrimitiveEnum t : floatDouble) {
      insert(createBiV_S<1>(t, name));
      insert(createBiV_S<2>(t, name));
      insert(createBiV_S<3>(t, name));
      insert(createBiV_S<4>(t, name));
    }
  // The fast_ functions exist for float alone, so they stand outside the loops over float and
  // double.
  insert(createBiV_S<1>(PRIMITIVE_FLOAT, "fast_distance"));
  insert(createBiV_S<2>(PRIMITIVE_FLOAT, "fast_distance"));
  insert(createBiV_S<3>(PRIMITIVE_FLOAT, "fast_distance"));
  insert(createBiV_S<4>(PRIMITIVE_FLOAT, "fast_distance"));
  insert(createUniV_S<1>(PRIMITIVE_FLOAT, "fast_length"));
  insert(createUniV_S<2>(PRIMITIVE_FLOAT, "fast_length"));
  insert(createUniV_S<3>(PRIMITIVE_FLOAT, "fast_length"));
  insert(createUniV_S<4>(PRIMITIVE_FLOAT, "fast_length"));
  insert(createUniV_V<1>(PRIMITIVE_FLOAT, "fast_normalize"));
  insert(createUniV_V<2>(PRIMITIVE_FLOAT, "fast_normalize"));
  insert(createUniV_V<3>(PRIMITIVE_FLOAT, "fast_normalize"));
  insert(createUniV_V<4>(PRIMITIVE_FLOAT, "fast_normalize"));
  for (TypePrimitiveEnum t : floatDouble) {
    insert(createUniV_S<1>(t, "length"));
    insert(createUniV_S<2>(t, "length"));
    insert(createUniV_S<3>(t, "length"));
    insert(createUniV_S<4>(t, "length"));
    insert(createUniV_V<1>(t, "normalize"));
    insert(createUniV_V<2>(t, "normalize"));
    insert(createUniV_V<3>(t, "normalize"));
    insert(createUniV_V<4>(t, "normalize"));
  }
  // The result of any and all has the argument's element type.
  for (const char* name : {"any", "all"})
    for (TypePrimitiveEnum t : {PRIMITIVE_CHAR, PRIMITIVE_SHORT, PRIMITIVE_INT, PRIMITIVE_LONG}) {
      insert(createUniV_S<1>(t, name));
      insert(createUniV_S<2>(t, name));
      insert(createUniV_S<3>(t, name));
      insert(createUniV_S<4>(t, name));
      insert(createUniV_S<8>(t, name));
      insert(createUniV_S<16>(t, name));
    }
}

// Two ways of registering are mixed here: emplace keeps an entry that is already there, while the
// insert_or_assign in the group helpers replaces it. Mind this when moving or adding
// registrations.
void BuiltinKeeper::initNullStrategyEntries() {
  const TypePrimitiveEnum tenTypes[] = {PRIMITIVE_CHAR,  PRIMITIVE_SHORT, PRIMITIVE_INT,
                                        PRIMITIVE_LONG,  PRIMITIVE_UCHAR, PRIMITIVE_USHORT,
                                        PRIMITIVE_UINT,  PRIMITIVE_ULONG, PRIMITIVE_FLOAT,
                                        PRIMITIVE_DOUBLE};
  const TypePrimitiveEnum floatDouble[] = {PRIMITIVE_FLOAT, PRIMITIVE_DOUBLE};

  const StringRef workItemFunctions[] = {
      "get_global_id", "get_global_size", "get_local_size", "get_enqueued_local_size",
      "get_local_id",  "get_num_groups",  "get_group_id",   "get_global_offset",
      "barrier",       "mem_fence",       "read_mem_fence", "write_mem_fence"};
  // The names are mangled with one uint parameter, as in get_global_id(uint), the barrier and
  // fence functions included.
  addExceptionToWIFunctions(workItemFunctions, PRIMITIVE_UINT);

  // get_work_dim: the key of its empty parameter list, and also the usual
  // name with the void code, which the table does not hold.
  exceptionMap.emplace(PairSW({llvm::NameMangleAPI::mangle(descriptor("get_work_dim", {})),
                               width::SCALAR}),
                       &nullStrategy);
  exceptionMap.emplace(
      PairSW({llvm::NameMangleAPI::mangle(
                  descriptor("get_work_dim", {new PrimitiveType(PRIMITIVE_VOID)})),
              width::SCALAR}),
      &nullStrategy);

  const StringRef fminFmax[] = {"fmin", "fmax"};
  const StringRef minMax[] = {"min", "max"};
  const StringRef ldexp[] = {"ldexp"};
  const StringRef clamp[] = {"clamp"};
  const StringRef mix[] = {"mix"};
  const StringRef step[] = {"step"};
  const StringRef smoothstep[] = {"smoothstep"};
  addConversionGroup(fminFmax, {PRIMITIVE_FLOAT}, PRIMITIVE_FLOAT, createDescriptorVP_P);
  addConversionGroup(fminFmax, {PRIMITIVE_DOUBLE}, PRIMITIVE_DOUBLE, createDescriptorVP_P);
  // One call per type keeps vector and scalar alike: min(int4, int) is registered, min(int4,
  // float) is not.
  for (TypePrimitiveEnum t : tenTypes)
    addConversionGroup(minMax, {t}, t, createDescriptorVP_P);
  // The scalar of ldexp is an int whatever the element type, so both types fit in one call:
  // ldexp(float4, int) and ldexp(double4, int).
  addConversionGroup(ldexp, floatDouble, PRIMITIVE_INT, createDescriptorVP_P);
  for (TypePrimitiveEnum t : tenTypes)
    addConversionGroup(clamp, {t}, t, createDescriptorVP_P_P);
  for (TypePrimitiveEnum t : floatDouble) {
    addConversionGroup(mix, {t}, t, createDescriptorVP_VP_P);
  }
  for (TypePrimitiveEnum t : floatDouble)
    addConversionGroup(step, {t}, t, createDescriptorP_VP);
  for (TypePrimitiveEnum t : floatDouble)
    addConversionGroup(smoothstep, {t}, t, createDescriptorP_P_VP);

  // Names without a version at any width: math functions with a pointer
  // result, asynchronous copies and the work-group pipe functions.
  for (const char* pattern :
       {"_Z5fract*", "_Z5frexp*", "_Z8lgamma_r*", "_Z4modf*", "_Z6remquo*", "_Z6sincos*",
        "_Z21async_work_group_copy*", "_Z29async_work_group_strided_copy*",
        "_Z34__async_work_group_stream_to_image*", "_Z36__async_work_group_stream_from_image*",
        "_Z41__async_work_group_stream_to_image_direct*",
        "_Z43__async_work_group_stream_from_image_direct*", "__work_group_reserve_write_pipe",
        "__work_group_commit_write_pipe", "__work_group_reserve_read_pipe",
        "__work_group_commit_read_pipe"})
    for (width::V w : AllWidths)
      exceptionMap.emplace(PairSW({pattern, w}), &nullStrategy);
}

// The strategy depends on the width: identityStrategy for SCALAR, nullStrategy for the five vector
// widths.
void BuiltinKeeper::addExceptionToWIFunctions(llvm::ArrayRef<StringRef> names,
                                              TypePrimitiveEnum type) {
  for (StringRef name : names) {
    const std::string mangled =
        llvm::NameMangleAPI::mangle(descriptor(name.str(), {new PrimitiveType(type)}));
    for (width::V w : VectorWidths)
      exceptionMap.emplace(PairSW({mangled, w}), &nullStrategy);
    exceptionMap.emplace(PairSW({mangled, width::SCALAR}), &identityStrategy);
  }
}

// The length loop varies the argument and so the mangled name; the inner loop varies the width
// that name is registered under. fmin(float4, float) is thus entered at widths 2, 3, 4, 8 and 16,
// not just at 4. The fmin and fmax call for float makes 2 names x 1 type x 5 lengths x 5 widths =
// 50 entries.
void BuiltinKeeper::addConversionGroup(llvm::ArrayRef<StringRef> names,
                                       llvm::ArrayRef<TypePrimitiveEnum> types,
                                       TypePrimitiveEnum scalarType, DescriptorBuilder builder) {
  for (StringRef name : names)
    for (TypePrimitiveEnum type : types)
      for (width::V length : VectorWidths) {
        const std::string mangled =
            llvm::NameMangleAPI::mangle(builder({{name, type}, length}, scalarType));
        for (width::V w : VectorWidths)
          exceptionMap.insert_or_assign(PairSW({mangled, w}), &nullStrategy);
      }
}

// Widths TWO and THREE get no entry here. An existing entry under the same name and width is
// replaced.
void BuiltinKeeper::addTransposGroup(const FunctionDescriptor& fd) {
  const std::string mangled = llvm::NameMangleAPI::mangle(fd);
  for (width::V w : {width::SCALAR, width::FOUR, width::EIGHT, width::SIXTEEN})
    exceptionMap.insert_or_assign(PairSW({mangled, w}), &soaStrategy);
}

bool BuiltinKeeper::isBuiltin(const std::string& mangledName) const {
  if (mangledName.empty())
    return false;
  // The exception map is only read after construction and the demangled
  // descriptor is this query's own: neither needs the lock.
  if (isInExceptionMap(mangledName))
    return true;
  // A name that does not demangle to a descriptor is no built-in, and it is turned away before the
  // lock is taken.
  const FunctionDescriptor fd = llvm::NameMangleAPI::demangle(mangledName, false);
  if (fd.isNull())
    return false;
  // The cache fills during queries and its descriptors share their types
  // through plain reference counts: one thread at a time reads or fills it.
  llvm::sys::SmartScopedLock<false> lock(mutex);
  // One cached signature under this name is taken to mean that the name's overloads are all there,
  // so a mismatch answers false without another look at the table. This holds because
  // searchAndCacheUpdate caches the whole run. A name that was not found leaves no mark under its
  // own name and is searched again next time.
  const BuiltinMap::Range cached = cache.equalRange(fd.name);
  if (cached.first != cached.second)
    return std::any_of(cached.first, cached.second,
                       [&](const FunctionDescriptor& entry) { return entry == fd; });
  return searchAndCacheUpdate(fd);
}

// Counts what earlier queries have loaded and loads nothing itself, so it gives 0 for a name whose
// run has not been read yet. It takes the lock because a query may be filling the cache.
size_t BuiltinKeeper::cachedSignatureCount(StringRef name) const {
  llvm::sys::SmartScopedLock<false> lock(mutex);
  const BuiltinMap::Range cached = cache.equalRange(name);
  return static_cast<size_t>(cached.second - cached.first);
}

// Tries the six widths because the groups register different sets: get_work_dim has SCALAR alone,
// the conversion groups have the vector widths alone. One hit at whatever width is enough.
bool BuiltinKeeper::isInExceptionMap(const std::string& name) const {
  for (width::V w : {width::SCALAR, width::TWO, width::FOUR, width::EIGHT, width::SIXTEEN,
                     width::THREE})
    if (exceptionMap.count(PairSW({name, w})))
      return true;
  return false;
}

// The caller must hold the mutex, since this changes the cache although the method is const.
bool BuiltinKeeper::searchAndCacheUpdate(const FunctionDescriptor& fd) const {
  // The build-time index gives the run of the cache line at once; a scan of
  // the table from its start would stop at the same run's end.
  const CacheLineRange* line = findCacheLine(cacheLineKey(fd.name));
  if (!line)
    return false;
  bool found = false;
  // The run is half-open: begin is read, end is not. The loop goes on after a match, because
  // stopping there would leave later overloads out of the cache and isBuiltin would then deny
  // them.
  for (unsigned i = line->begin; i < line->end; ++i) {
    FunctionDescriptor entry = llvm::NameMangleAPI::demangle(mangledNames[i], false);
    // The width is set before the entry is compared and stored, so the cached copy equals the one
    // tested here.
    entry.assignAutomaticWidth();
    found |= entry == fd;
    cache.insert(entry);
  }
  return found;
}

} // namespace Reflection
