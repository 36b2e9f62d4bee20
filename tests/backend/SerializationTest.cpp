/*
 * Checks that a program's compiled state survives being written to a byte blob and read back, and
 * that cut, altered or out-of-range blobs are refused. In the round trips, a filled FakeProgram is
 * measured and written through SerializationService, and a second FakeProgram is then reloaded
 * from the bytes and compared or probed. Other tests build the bytes by hand, so that the reader
 * is judged against a layout its own writer did not produce. A refusal takes one of two forms, an
 * exception with a fixed text or the code CL_DEV_ERROR_FAIL, and each test expects the form that
 * its path through the service gives. The kernels point into the LLVM module of an Ir, so that
 * object has to outlive their use.
 */
#include "ForkedChild.h"
#include "UniformKernelArgs.h"
#include "exceptions/Exceptions.h"
#include "kernel/CPUJITContainer.h"
#include "kernel/WorkDescription.h"
#include "serialization/InputBufferStream.h"
#include "serialization/ProgramSerialState.h"
#include "serialization/SerializationService.h"
#include "serialization/SerializationStatus.h"

#include <gtest/gtest.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;
using Exceptions::DeviceBackendExceptionBase;
using Exceptions::SerializationException;

namespace {

/// The program class stand-in: holds the serialized state and, like the
/// program on reload, registers its module and itself under the marks.
class FakeProgram : public ISerializableProgram {
public:
  ProgramSerialState State;
  llvm::Module* Module = nullptr;
  std::map<std::string, const void*> Entries;
  bool ProfileLibLoaded = false;

  void Serialize(IOutputStream& stream, SerializationStatus* status) const override {
    State.Serialize(stream, status);
  }
  // The marks, the lookup and the profile hook have to be in place before the state is read,
  // because they are consulted while the records are being read. The hook captures this, so a
  // FakeProgram that has been deserialized must not be copied or moved and then read again through
  // the old hook.
  void Deserialize(IInputStream& stream, SerializationStatus* status) override {
    status->SetPointerMark("pModule", Module);
    status->SetPointerMark("pProgram", this);
    status->SetFunctionLookup(&FakeProgram::Lookup);
    State.LoadProfileLib = [this] { ProfileLibLoaded = true; };
    State.Deserialize(stream, status);
  }
  // The untyped pointer is cast straight back to FakeProgram, so the "pProgram" mark has to be a
  // FakeProgram and nothing else. An unknown name gives null, which the reload accepts: several
  // tests below reload with no entries at all and still succeed.
  static const void* Lookup(void* program, const std::string& name) {
    auto& entries = static_cast<FakeProgram*>(program)->Entries;
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second;
  }
};

/// Little-endian stream builder for hand-made streams.
struct Bytes {
  std::vector<char> data;
  Bytes& u8(uint8_t v) { return raw(&v, 1); }
  Bytes& u32(uint32_t v) { return raw(&v, 4); }
  Bytes& u64(uint64_t v) { return raw(&v, 8); }
  // A string is a four-byte length followed by its characters, with no terminator: "log" becomes
  // 03 00 00 00 and then three bytes. An empty string is just four zero bytes.
  Bytes& str(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    return raw(s.data(), s.size());
  }
  // Copies the value's bytes as the host holds them, so the integer writers give little-endian
  // output because the host is little-endian. Returning the builder itself lets a record be
  // written as one chain.
  Bytes& raw(const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    data.insert(data.end(), c, c + n);
    return *this;
  }
};

// The order of the two members matters: members are destroyed in reverse, so the module goes
// before the context it lives in. Swapping them would leave the module referring to a dead
// context.
struct Ir {
  llvm::LLVMContext context;
  llvm::Module module{"m", context};
  llvm::Function* add(const std::string& name) {
    auto* type = llvm::FunctionType::get(llvm::Type::getVoidTy(context), false);
    // The module owns the new function. LLVM renames a function whose name is already taken in the
    // module, so callers have to use distinct kernel names within one Ir, or the names the tests
    // look up would no longer match.
    return llvm::Function::Create(type, llvm::Function::ExternalLinkage, name, module);
  }
};

// Sets the properties to recognisable values so that one dropped or swapped by the reader shows up
// in the comparison. The seed makes the records of two kernels differ: seed 0 gives 3, 32 and a
// required size of 16, 2, 1, while seed 1 gives 4, 33 and 16, 2, 2. The attribute text is plain
// text and does not follow the seed.
KernelProperties offDefaultProperties(unsigned seed) {
  KernelProperties p;
  p.SetHasNoBarrierPath(true);
  p.SetHasMatrixCall(true);
  p.SetHasGlobalSync(true);
  p.SetDAZ(true);
  p.SetCpuId({3 + seed, 7, true});
  p.SetOptWGSize(32 + seed);
  const size_t reqd[3] = {16, 2, 1 + seed}, hint[3] = {8, 4, 2};
  p.SetReqdWGSize(reqd);
  p.SetHintWGSize(hint);
  p.SetTotalImplSize(100);
  p.SetBarrierBufferSize(256);
  p.SetPrivateMemorySize(384);
  p.SetMaxPrivateMemorySize(7602176);
  p.SetReqdNumSG(4);
  p.SetKernelExecutionLength(1234);
  p.SetVectorizationWidth(16);
  p.SetReqdSubGroupSize(16);
  p.SetKernelAttributes("reqd_work_group_size(16,2,1)");
  p.SetMinGroupSizeFactorial(16);
  p.SetIsVectorizedWithTail(true);
  p.SetSizeT(4);
  p.SetIsBlock(true);
  p.SetNeedSerializeWGs(true);
  p.SetIsTask(true);
  p.SetCanUseGlobalWorkOffset(false);
  p.SetIsNonUniformWGSizeSupported(true);
  p.SetCanUniteWG(true);
  p.SetVectorizedDimention(2);
  p.SetDebugInfo(true);
  p.SetDeviceMaxWGSize(8192);
  // A negative value checks that the sign survives storage in a 32-bit field.
  p.SetSubGroupConstructionMode(-1);
  p.SetHasRootGroupBarrier(true);
  return p;
}

// Each kernel gets two containers in a fixed order that the tests index by: 0 is the scalar one
// under the kernel's own name, 1 is the 16-wide one with the "__vectorized_" prefix.
std::unique_ptr<KernelSerialState> makeKernel(Ir& ir, const std::string& name, unsigned seed) {
  auto kernel = std::make_unique<KernelSerialState>();
  kernel->Name = name;
  kernel->FPControlMask = 0xE040;
  kernel->FPControlValue = 0x8040;
  // The second argument packs two factors into its size, 4 in the upper half and 4 in the lower,
  // which makes 16 bytes. It starts at 16 and ends at 32, and the last argument takes 8 bytes from
  // there, so the block ends at exactly 40. The bounds test depends on this tight fit.
  kernel->ExplicitArguments = {{0, 4, 0, false}, {4, (4u << 16) | 4, 16, false}, {8, 8, 32, false}};
  kernel->ExplicitArgumentBufferSize = 40;
  kernel->ArgumentBufferAlignment = 16;
  kernel->MemoryObjectArgumentIndexes = {0, 2};
  kernel->Properties = std::make_unique<KernelProperties>(offDefaultProperties(seed));
  for (unsigned width : {1u, 16u}) {
    auto* props = new KernelJITProperties();
    props->SetUseTesko(width == 16);
    props->SetVectorSize(width);
    std::string function = width == 1 ? name : "__vectorized_" + name;
    // The entry address is a made-up number that is compared but never called: width 1 gives
    // 0x1001 and width 16 gives 0x1010. A reload that should match has to offer the same addresses
    // in its Entries.
    kernel->JITContainers.push_back(std::make_unique<CPUJITContainer>(
        reinterpret_cast<const void*>(0x1000 + width), ir.add(function), &ir.module, props));
  }
  return kernel;
}

// The profiling kind keeps its default, which the round trip relies on when it expects the profile
// library not to be loaded. The two global variables take 16 and 32 bytes, matching the total of
// 48.
void fillProgram(Ir& ir, ProgramSerialState& state) {
  state.BuildLog = "Kernel <a> was successfully vectorized (16)\nDone.";
  state.Kernels.push_back(makeKernel(ir, "a", 0));
  state.Kernels.push_back(makeKernel(ir, "b", 1));
  state.GlobalVariableTotalSize = 48;
  state.GlobalVariables = {{"gv0", "", 1, 0, 16}, {"gv1", "host_gv1", 2, 1, 32}};
  state.GlobalCtors = {"ctor0", "ctor1"};
  state.GlobalDtors = {"dtor0"};
}

void expectSameKernel(const KernelSerialState& a, const KernelSerialState& b) {
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.FPControlMask, b.FPControlMask);
  EXPECT_EQ(a.FPControlValue, b.FPControlValue);
  EXPECT_EQ(a.ExplicitArguments, b.ExplicitArguments);
  EXPECT_EQ(a.ExplicitArgumentBufferSize, b.ExplicitArgumentBufferSize);
  EXPECT_EQ(a.ArgumentBufferAlignment, b.ArgumentBufferAlignment);
  EXPECT_EQ(a.MemoryObjectArgumentIndexes, b.MemoryObjectArgumentIndexes);
  // A fatal assertion leaves only this function, not the calling test. It is needed here because
  // the next line dereferences both pointers, and again for the container counts because the loop
  // indexes both lists with one counter.
  ASSERT_TRUE(a.Properties && b.Properties);
  EXPECT_TRUE(*a.Properties == *b.Properties);
  ASSERT_EQ(a.JITContainers.size(), b.JITContainers.size());
  for (size_t i = 0; i < a.JITContainers.size(); ++i) {
    EXPECT_EQ(a.JITContainers[i]->GetFunctionName(), b.JITContainers[i]->GetFunctionName());
    EXPECT_EQ(a.JITContainers[i]->GetJITCode(), b.JITContainers[i]->GetJITCode());
    EXPECT_EQ(a.JITContainers[i]->GetProps()->GetUseTesko(),
              b.JITContainers[i]->GetProps()->GetUseTesko());
    EXPECT_EQ(a.JITContainers[i]->GetProps()->GetVectorSize(),
              b.JITContainers[i]->GetProps()->GetVectorSize());
  }
}

// Works in two passes, since the service demands a buffer of exactly the counted size: the first
// call counts, the second writes. The checks are the non-fatal kind because a fatal one cannot be
// used in a function that returns a value.
std::vector<char> serialize(const ISerializableProgram& program) {
  SerializationService service;
  size_t size = 0;
  EXPECT_EQ(CL_DEV_SUCCESS, service.GetSerializationBlobSize(program, &size));
  std::vector<char> blob(size);
  EXPECT_EQ(CL_DEV_SUCCESS, service.SerializeProgram(program, blob.data(), blob.size()));
  return blob;
}

// Sees only exceptions. A call that reports failure through its return code also gives "no error",
// so cases that end in a code have to check that code directly.
template <class F> std::string errorText(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

} // namespace

TEST(Serialization, ProgramRoundTripsToEqualRecords) {
  Ir ir;
  FakeProgram original;
  fillProgram(ir, original.State);
  std::vector<char> blob = serialize(original);

  FakeProgram reloaded;
  reloaded.Module = &ir.module;
  reloaded.Entries = {{"a", reinterpret_cast<const void*>(0x1001)},
                      {"__vectorized_a", reinterpret_cast<const void*>(0x1010)},
                      {"b", reinterpret_cast<const void*>(0x1001)},
                      {"__vectorized_b", reinterpret_cast<const void*>(0x1010)}};
  SerializationService service;
  // The final argument is the binary version, which the caller supplies separately from the blob.
  ASSERT_EQ(CL_DEV_SUCCESS, service.ReloadProgram(reloaded, blob.data(), blob.size(), 22));

  const ProgramSerialState& a = original.State;
  const ProgramSerialState& b = reloaded.State;
  EXPECT_EQ(a.BuildLog, b.BuildLog);
  EXPECT_EQ(a.ProfilingKind, b.ProfilingKind);
  EXPECT_FALSE(reloaded.ProfileLibLoaded);
  ASSERT_EQ(2u, b.Kernels.size());
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    expectSameKernel(*a.Kernels[i], *b.Kernels[i]);
    auto* container = static_cast<CPUJITContainer*>(b.Kernels[i]->JITContainers[0].get());
    EXPECT_EQ(&ir.module, container->GetModule());
    // Only the module pointer and the function's name come back with a container; the link to the
    // LLVM function does not, so code running after a reload has to go by name or entry address.
    EXPECT_EQ(nullptr, container->GetFunction());
  }
  EXPECT_EQ(a.GlobalVariableTotalSize, b.GlobalVariableTotalSize);
  EXPECT_EQ(a.GlobalVariables, b.GlobalVariables);
  EXPECT_EQ(a.GlobalCtors, b.GlobalCtors);
  EXPECT_EQ(a.GlobalDtors, b.GlobalDtors);

  // Serializing the reloaded state gives the same bytes, except that the
  // function of a reloaded container is gone (its presence byte and name).
  // Without a program mark the entry stays null and the name is kept.
  FakeProgram noMarks;
  SerializationStatus status;
  status.SetBinaryVersion(22);
  InputBufferStream stream(blob.data(), blob.size());
  // The head of the stream has to be consumed first, because the state's reader carries on from
  // wherever the stream then stands.
  status.DeserialVersion(stream);
  noMarks.State.Deserialize(stream, &status);
  EXPECT_EQ(nullptr, noMarks.State.Kernels[0]->JITContainers[1]->GetJITCode());
  EXPECT_EQ("__vectorized_a", noMarks.State.Kernels[0]->JITContainers[1]->GetFunctionName());
}

TEST(Serialization, MemoryObjectFlagIsNotStored) {
  Ir ir;
  FakeProgram original;
  original.State.Kernels.push_back(makeKernel(ir, "k", 0));
  // The flag is set against its usual value so that its loss can be seen. After a reload, the
  // separate index list, here 0 and 2, is what still tells which arguments are memory objects.
  original.State.Kernels[0]->ExplicitArguments[0].IsMemoryObject = true;
  std::vector<char> blob = serialize(original);
  FakeProgram reloaded;
  ASSERT_EQ(CL_DEV_SUCCESS, SerializationService().ReloadProgram(reloaded, blob.data(),
                                                                 blob.size(), 22));
  EXPECT_FALSE(reloaded.State.Kernels[0]->ExplicitArguments[0].IsMemoryObject);
  EXPECT_EQ(original.State.Kernels[0]->MemoryObjectArgumentIndexes,
            reloaded.State.Kernels[0]->MemoryObjectArgumentIndexes);
}

TEST(Serialization, EmptyKernelNameRoundTrips) {
  Ir ir;
  FakeProgram original;
  original.State.Kernels.push_back(makeKernel(ir, "", 0));
  std::vector<char> blob = serialize(original);
  FakeProgram reloaded;
  ASSERT_EQ(CL_DEV_SUCCESS,
            SerializationService().ReloadProgram(reloaded, blob.data(), blob.size(), 22));
  ASSERT_EQ(1u, reloaded.State.Kernels.size());
  EXPECT_EQ("", reloaded.State.Kernels[0]->Name);
  EXPECT_EQ("__vectorized_", reloaded.State.Kernels[0]->JITContainers[1]->GetFunctionName());
}

TEST(Serialization, BufferMustHaveExactlyTheCountedSize) {
  Ir ir;
  FakeProgram program;
  fillProgram(ir, program.State);
  SerializationService service;
  size_t size = 0;
  service.GetSerializationBlobSize(program, &size);

  // The extra byte acts as a guard: if it still holds its pattern after a write of the exact size,
  // nothing was written past the end. A size one too large or one too small then fails with a text
  // of its own.
  std::vector<char> buffer(size + 1, '\x5A');
  EXPECT_EQ(CL_DEV_SUCCESS, service.SerializeProgram(program, buffer.data(), size));
  EXPECT_EQ('\x5A', buffer[size]);
  EXPECT_EQ("Program serialization isn't complete.",
            errorText([&] { service.SerializeProgram(program, buffer.data(), size + 1); }));
  EXPECT_EQ("Program serializing count is out of range.",
            errorText([&] { service.SerializeProgram(program, buffer.data(), size - 1); }));
}

TEST(Serialization, TrailingByteAndTruncatedBlob) {
  Ir ir;
  FakeProgram original;
  fillProgram(ir, original.State);
  std::vector<char> blob = serialize(original);
  SerializationService service;

  std::vector<char> longer = blob;
  longer.push_back(0);
  FakeProgram filled;
  // The leftover byte is noticed only after the whole program has been read into the caller's
  // object. A caller that catches this error therefore holds a filled program and must not take
  // that as success.
  EXPECT_EQ("Program deserialization isn't complete.", errorText([&] {
              service.ReloadProgram(filled, longer.data(), longer.size(), 22);
            }));
  EXPECT_EQ(2u, filled.State.Kernels.size()); // filled before the check

  auto sentinel = std::make_unique<FakeProgram>();
  // Keeps the address of the object already in the output slot. DeSerializeProgram may replace it
  // only on success, so after each failed cut the slot must still hold this same object, neither
  // reset nor swapped.
  ISerializableProgram* before = sentinel.get();
  std::unique_ptr<ISerializableProgram> out = std::move(sentinel);
  auto create = [] { return std::make_unique<FakeProgram>(); };
  // The cuts cover an empty blob, one ending a single byte into the second four-byte word, one in
  // the middle, and one that lacks only the last byte.
  for (size_t cut : {size_t(0), size_t(5), blob.size() / 2, blob.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ("Program deserializing count is out of range.", errorText([&] {
                service.DeSerializeProgram(create, &out, blob.data(), cut, 22);
              }));
    EXPECT_EQ(before, out.get());
  }
  std::unique_ptr<ISerializableProgram> created;
  EXPECT_EQ(CL_DEV_SUCCESS, service.DeSerializeProgram(create, &created, blob.data(),
                                                       blob.size(), 22));
  ASSERT_NE(nullptr, created);
  EXPECT_EQ(2u, static_cast<FakeProgram*>(created.get())->State.Kernels.size());
}

TEST(Serialization, EmptyProgramBytes) {
  FakeProgram empty;
  std::vector<char> blob = serialize(empty);
  Bytes expected;
  // The leading words 1 and 32 are followed by an empty log, the profiling kind, a zero kernel
  // count, the eight-byte globals size and three zero counts. That makes 40 bytes, so any field
  // added to the format changes this test.
  expected.u32(1).u32(32).u32(0).u32(0).u32(0).u64(0).u32(0).u32(0).u32(0);
  EXPECT_EQ(expected.data, blob);
}

TEST(Serialization, NonzeroProfilingKindLoadsTheProfileLibrary) {
  FakeProgram profiled;
  profiled.State.ProfilingKind = 2;
  std::vector<char> blob = serialize(profiled);
  FakeProgram reloaded;
  ASSERT_EQ(CL_DEV_SUCCESS,
            SerializationService().ReloadProgram(reloaded, blob.data(), blob.size(), 22));
  EXPECT_EQ(2u, reloaded.State.ProfilingKind);
  EXPECT_TRUE(reloaded.ProfileLibLoaded);
}

namespace {

// One kernel whose properties are laid out as a binary of `version` wrote
// them, built independently of the reader.
std::vector<char> versionedStream(uint32_t version, uint64_t dims = 3) {
  // The filler bytes of 0xEE stand where older layouts hold a field the reader has to skip.
  // Skipping too much or too little shifts every later field. Version 15 is the one layout that
  // carries both the matrix-call byte and the filler after the global-sync byte; 14 has only the
  // filler and 16 only the matrix-call byte.
  Bytes b;
  b.u32(1).u32(32).str("log");
  if (version >= 17)
    b.u32(0);
  // Presence bytes run opposite to the boolean fields further down: zero means the record is
  // there, while a boolean uses 1 for true.
  b.u32(1).u8(0);                  // one kernel, present
  b.str("k").u32(0xE040).u32(0);   // name, control mask and value
  b.u32(1).u32(0).u32(4).u32(0).u32(0); // one argument
  b.u32(8).u32(8);                 // buffer size and alignment
  b.u32(0);                        // memory-object indexes
  b.u8(0);                         // properties present
  b.u8(1).u8(1);                   // isBlock, hasNoBarrierPath
  if (version >= 15)
    b.u8(1);                       // hasMatrixCall
  b.u8(1);                         // hasGlobalSync
  if (version <= 15)
    b.u8(0xEE);
  b.u8(1).u32(64).u32(3).u32(7).u32(1); // DAZ, optWGSize, CPUId
  // Six size values follow whatever count is given here. A count of 2 is therefore refused for the
  // count itself, not because the bytes after it are out of step.
  b.u64(dims);
  b.u64(4).u64(2).u64(1).u64(8).u64(1).u64(1); // reqd, hint
  b.u64(10).u64(128).u64(256).u64(1 << 20).u64(2); // sizes, reqdNumSG
  b.u8(1);                         // isVectorizedWithTail
  b.u64(99).u64(0).u64(16);        // length, width 0, reqdSubGroupSize
  b.str("attrs");
  b.u32(4).u32(8);                 // factorial, sizeT
  b.u8(1).u8(1).u32(1).u8(1);      // non-uniform, unite, dimension, debug info
  if (version < 22)
    b.u8(0xEE);
  b.u8(1).u8(1).u8(0);             // serialize WGs, task, global offset
  if (version <= 21)
    b.u32(0xEEEEEEEE);
  b.u64(4096);
  if (version >= 18)
    b.u32(2);
  if (version >= 21)
    b.u8(1);
  b.u32(0);                        // no JIT containers
  b.u64(0).u32(0).u32(0).u32(0);   // globals, ctors, dtors
  return b.data;
}

} // namespace

TEST(Serialization, VersionGatesReadEachLayout) {
  // The versions sit on both sides of the gates: 14 to 16 for the matrix-call byte and its filler,
  // 17 and 18 for the added words, 20 to 22 for the last changes. The leading words are the same
  // in all of them, so only the version argument tells the reader which layout to expect. Success
  // also proves that every byte was consumed, since a leftover one would throw.
  for (uint32_t version : {10u, 14u, 15u, 16u, 17u, 18u, 20u, 21u, 22u}) {
    SCOPED_TRACE(version);
    std::vector<char> blob = versionedStream(version);
    FakeProgram program;
    ASSERT_EQ(CL_DEV_SUCCESS,
              SerializationService().ReloadProgram(program, blob.data(), blob.size(), version));
    ASSERT_EQ(1u, program.State.Kernels.size());
    const KernelProperties& p = *program.State.Kernels[0]->Properties;
    EXPECT_TRUE(p.IsBlock());
    EXPECT_EQ(version >= 15, p.HasMatrixCall());
    EXPECT_TRUE(p.HasGlobalSyncOperation());
    EXPECT_TRUE(p.IsDAZ());
    EXPECT_EQ(64u, p.GetKernelPackCount());
    EXPECT_EQ(7u, p.GetCpuId().m_CPUFeatures);
    EXPECT_EQ(4u, p.GetRequiredWorkGroupSize()[0]);
    EXPECT_EQ(8u, p.GetHintWGSize()[0]);
    EXPECT_EQ(256u, p.GetPrivateMemorySize());
    // The stream stores a width of 0 in every version. Below version 11 the reader turns that into
    // 1; from then on the zero is kept.
    EXPECT_EQ(version < 11 ? 1u : 0u, p.GetVectorizationWidth());
    EXPECT_EQ(16u, p.GetRequiredSubGroupSize());
    EXPECT_STREQ("attrs", p.GetKernelAttributes());
    EXPECT_EQ(1u, p.GetVectorizedDimention());
    EXPECT_TRUE(p.HasDebugInfo());
    EXPECT_TRUE(p.IsTask());
    EXPECT_FALSE(p.CanUseGlobalWorkOffset());
    EXPECT_EQ(4096u, p.GetDeviceMaxWGSize());
    EXPECT_EQ(version >= 18 ? 2 : 0, p.GetSubGroupConstructionMode());
    EXPECT_EQ(version >= 21, p.HasRootGroupBarrier());
    EXPECT_EQ("log", program.State.BuildLog);
  }
}

TEST(Serialization, DimensionCountOtherThanThreeIsRejected) {
  std::vector<char> blob = versionedStream(22, 2);
  FakeProgram program;
  EXPECT_EQ("invalid MAX WORK DIM in program binary.", errorText([&] {
              SerializationService().ReloadProgram(program, blob.data(), blob.size(), 22);
            }));
}

namespace {

enum class Craft { None, Kernels, Arguments, Indexes, Containers, Globals, Ctors, Dtors,
                   NameMax, NameNegative };

// A version-22 stream with one of every record, one count or length replaced.
std::vector<char> craftedStream(Craft craft) {
  // Puts 0xFFFFFFFF in place of the one count being tested and leaves the others real. Just one
  // record still follows it, so the stream runs out long before such a count could be met.
  auto count = [&](Craft which, uint32_t real) { return craft == which ? 0xFFFFFFFFu : real; };
  Bytes props;
  {
    // The properties come from the real writer, so this stream follows the current layout without
    // being edited by hand, unlike the versioned one above.
    struct VectorStream : IOutputStream {
      std::vector<char>* out;
      void Write(const char* d, size_t n) override { out->insert(out->end(), d, d + n); }
    } stream;
    stream.out = &props.data;
    KernelProperties properties;
    // The reader refuses a maximum work-group size of 0, so a usable one is set to let the
    // unaltered stream read through to its end.
    properties.SetDeviceMaxWGSize(8192);
    properties.Serialize(stream, nullptr);
  }
  Bytes b;
  b.u32(1).u32(32).str("").u32(0);
  b.u32(count(Craft::Kernels, 1)).u8(0);
  // The two bad lengths end differently. 0x7FFFFFFF is the largest positive signed value and fails
  // as more than the stream holds, while 0xFFFFFFFF is -1 when read as signed and fails as an
  // allocation error.
  if (craft == Craft::NameMax)
    b.u32(0x7FFFFFFF).raw("k", 1);
  else if (craft == Craft::NameNegative)
    b.u32(0xFFFFFFFF).raw("k", 1);
  else
    b.str("k");
  b.u32(0).u32(0);
  b.u32(count(Craft::Arguments, 1)).u32(0).u32(4).u32(0).u32(0);
  b.u32(8).u32(8);
  b.u32(count(Craft::Indexes, 1)).u32(0);
  b.u8(0).raw(props.data.data(), props.data.size());
  b.u32(count(Craft::Containers, 1)).u8(0);
  b.u8(0).u8(0).str("k").u8(0).u8(0).u8(0).u32(1);
  b.u64(8).u32(count(Craft::Globals, 1)).str("g").str("").u32(0).u8(0).u64(8);
  b.u32(count(Craft::Ctors, 1)).str("c");
  b.u32(count(Craft::Dtors, 1)).str("d");
  return b.data;
}

// Runs the reader on the stream; returns the error text, or "ok".
std::string readStream(const std::vector<char>& blob) {
  FakeProgram program;
  SerializationStatus status;
  status.SetBinaryVersion(22);
  InputBufferStream stream(blob.data(), blob.size());
  try {
    status.DeserialVersion(stream);
    program.State.Deserialize(stream, &status);
  } catch (const std::exception& e) {
    return e.what();
  }
  return stream.GetRemainingSize() == 0 ? "ok" : "trailing bytes";
}

const struct {
  Craft craft;
  const char* expected;
} craftedCases[] = {
    {Craft::Kernels, "Program deserializing count is out of range."},
    {Craft::Arguments, "Program deserializing count is out of range."},
    {Craft::Indexes, "Program deserializing count is out of range."},
    {Craft::Containers, "Program deserializing count is out of range."},
    {Craft::Globals, "Program deserializing count is out of range."},
    {Craft::Ctors, "Program deserializing count is out of range."},
    {Craft::Dtors, "Program deserializing count is out of range."},
    {Craft::NameMax, "Program deserializing count is out of range."},
    {Craft::NameNegative, "Cannot Allocate Memory"},
};

} // namespace

TEST(Serialization, CraftedStreamsFailWithTheirTexts) {
  const std::vector<char> good = craftedStream(Craft::None);
  // The unaltered stream has to pass first; otherwise the failures below could come from a mistake
  // in the stream rather than from the replaced count.
  ASSERT_EQ("ok", readStream(good));
  for (const auto& c : craftedCases) {
    SCOPED_TRACE(static_cast<int>(c.craft));
    EXPECT_EQ(c.expected, readStream(craftedStream(c.craft)));
  }
  // Every cut of the good stream ends mid-record.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<char> truncated(good.begin(), good.begin() + cut);
    EXPECT_EQ("Program deserializing count is out of range.", readStream(truncated)) << cut;
  }
  // Through the service a "Cannot Allocate Memory" becomes the failure code.
  std::vector<char> negative = craftedStream(Craft::NameNegative);
  FakeProgram program;
  EXPECT_EQ(CL_DEV_ERROR_FAIL, SerializationService().ReloadProgram(
                                   program, negative.data(), negative.size(), 22));
}

// Kernel records that consumers would index or size with: each limit is
// accepted exactly and refused one step beyond it.
TEST(Serialization, KernelRecordsOutsideTheirBoundsAreRefused) {
  const struct {
    const char* name;
    std::function<void(KernelSerialState&)> change;
    bool accepted;
  } cases[] = {
      {"vectorised dimension 2", [](KernelSerialState& k) { k.Properties->SetVectorizedDimention(2); },
       true},
      {"vectorised dimension 3", [](KernelSerialState& k) { k.Properties->SetVectorizedDimention(3); },
       false},
      {"vectorised dimension 40", [](KernelSerialState& k) { k.Properties->SetVectorizedDimention(40); },
       false},
      {"maximum work-group size 1", [](KernelSerialState& k) { k.Properties->SetDeviceMaxWGSize(1); },
       true},
      {"maximum work-group size 0", [](KernelSerialState& k) { k.Properties->SetDeviceMaxWGSize(0); },
       false},
      {"last argument as memory object",
       [](KernelSerialState& k) { k.MemoryObjectArgumentIndexes = {2}; }, true},
      {"memory object beyond the arguments",
       [](KernelSerialState& k) { k.MemoryObjectArgumentIndexes = {0, 3}; }, false},
      {"last argument ends the block", [](KernelSerialState& k) { k.ExplicitArgumentBufferSize = 40; },
       true},
      {"last argument one byte past the block",
       [](KernelSerialState& k) { k.ExplicitArgumentBufferSize = 39; }, false},
      {"offset beyond the block", [](KernelSerialState& k) { k.ExplicitArguments[0].Offset = 41; },
       false},
      {"offset and size wrap",
       [](KernelSerialState& k) {
         // Added in 32 bits, 0xFFFFFFF0 and 0x20 wrap round to 0x10, which would appear to fit in
         // the 40-byte block. The reader has to compare without letting the sum overflow.
         k.ExplicitArguments[0].Offset = 0xFFFFFFF0u;
         k.ExplicitArguments[0].Size = 0x20;
       },
       false},
      {"vector argument past the block",
       [](KernelSerialState& k) { k.ExplicitArguments[1].Size = (4u << 16) | 7; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh module for each case keeps the function names as given, since adding "a" and "b"
    // again to the same one would get them renamed.
    Ir ir;
    FakeProgram original;
    fillProgram(ir, original.State);
    // Only the second kernel is changed, and the writer accepts the bad value without complaint,
    // so the refusal has to come from the reader.
    c.change(*original.State.Kernels[1]);
    const std::vector<char> blob = serialize(original);
    FakeProgram reloaded;
    reloaded.Module = &ir.module;
    EXPECT_EQ(c.accepted ? CL_DEV_SUCCESS : CL_DEV_ERROR_FAIL,
              SerializationService().ReloadProgram(reloaded, blob.data(), blob.size(), 22));
  }
}

// Random byte changes of a valid blob: the reader either succeeds or fails
// with a back-end error; it never reads outside the blob or crashes, and what
// it accepts is safe to hand to the kernel's consumers.
TEST(Serialization, MutatedStreamsFailCleanly) {
  Ir ir;
  FakeProgram original;
  fillProgram(ir, original.State);
  const std::vector<char> good = serialize(original);
  // A fixed start value makes the sequence of changes the same on each run, so a failing round can
  // be repeated. The unsigned arithmetic wraps by definition.
  uint32_t state = 777;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    std::vector<char> blob = good;
    const int changes = 1 + next() % 3;
    // Each change draws a position and then a value from the top byte, as the low bits of such a
    // generator repeat quickly. A drawn value may equal the old byte, so a round can leave the
    // blob as it was, and success is a valid outcome.
    for (int i = 0; i < changes; ++i)
      blob[next() % blob.size()] = static_cast<char>(next() >> 24);
    // A heap block of exactly the blob's size lets a memory checker notice a read even one byte
    // past the end, which spare vector capacity could hide.
    std::unique_ptr<char[]> exact(new char[blob.size()]);
    std::memcpy(exact.get(), blob.data(), blob.size());
    FakeProgram program;
    try {
      if (SerializationService().ReloadProgram(program, exact.get(), blob.size(), 22) != CL_DEV_SUCCESS)
        continue;
    } catch (const DeviceBackendExceptionBase&) {
      continue;
    }
    for (const auto& kernel : program.State.Kernels) {
      // A changed presence byte can turn the properties into an absent record, which the reader
      // accepts, so there is nothing to compute with here.
      if (!kernel->Properties)
        continue;
      const KernelProperties& properties = *kernel->Properties;
      // Runs once with no local size given, where zeros leave the choice to CreateWorkDescription,
      // and once with 4 in each dimension. Either way the resulting sizes must be at least 1
      // before they are passed on to the sub-group count.
      for (bool localGiven : {false, true}) {
        UniformKernelArgs args;
        std::memset(&args, 0, sizeof(args));
        args.WorkDim = 3;
        args.DeviceConcurrency = 4;
        for (size_t d = 0; d < 3; ++d) {
          args.GlobalSize_[d] = 64;
          args.LocalSize_[0][d] = args.LocalSize_[1][d] = localGiven ? 4 : 0;
        }
        CreateWorkDescription(properties, &args, 4);
        for (size_t d = 0; d < 3; ++d)
          EXPECT_GE(args.LocalSize_[0][d], 1u);
        EXPECT_GE(properties.GetNumberOfSubGroups(3, args.LocalSize_[0]), 1u);
      }
      // The results of these calls are not checked; the point is that accepted properties let them
      // return at all, for instance without dividing by zero.
      size_t local[3] = {};
      properties.GetLocalSizeForSubGroupCount(2, properties.GetDeviceMaxWGSize(), 1 << 20, local, 3);
      properties.GetMaxNumSubGroups(properties.GetMaxWorkGroupSize(8192, 1 << 20));
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The readers allocate only what the bounded counts allow: in a child whose
// address space is capped at 256 MiB above its current size, every crafted
// count still fails with its text instead of running out of memory.
TEST(Serialization, CraftedCountsAllocateNothingLarge) {
  // The limit cannot be lifted again, so it is set in a child process and the test runner keeps
  // its own. The child reports by exit code: 2 if the limit could not be set, 1 if a case gave the
  // wrong text, 0 if all matched. At even one byte per record, a count of 0xFFFFFFFF would need
  // about 4 GiB, sixteen times the allowance.
  int code = ZemyxTest::ExitCodeOfChild([] {
    if (!ZemyxTest::LowerHardLimitForGood(RLIMIT_AS, uint64_t(256) << 20))
      return 2;
    for (const auto& c : craftedCases)
      if (readStream(craftedStream(c.craft)) != c.expected)
        return 1;
    return 0;
  });
  EXPECT_EQ(0, code);
}
#endif
