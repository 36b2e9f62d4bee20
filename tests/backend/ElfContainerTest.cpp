/*
 * Writes ELF64 containers with the two writers and checks them twice: byte by byte at fixed
 * offsets, and through the readers. Small helpers produce valid images, which the later tests then
 * damage. Two separate guards are exercised: the structural validation, which bounds the offsets
 * and wants the part sizes to add up to the image size, and the checksum, which catches changed
 * bytes. A cached executable has to pass both, while a framework binary can still be read with its
 * checksum missing.
 */
#include "elf/CElfReader.h"
#include "elf/CElfWriter.h"
#include "elf/CacheBinaryReader.h"
#include "elf/CacheBinaryWriter.h"
#include "elf/OCLElfBinaryReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace CLElfLib;
using namespace Zemyx::OpenCL::ELFUtils;

namespace {

// Copies instead of casting a pointer, because fields need not be aligned: the version in the
// layout test lies at offset 498, which is no multiple of 4. Nothing checks the offset, so callers
// must keep offset + sizeof(T) within the image.
template <class T> T readAt(const std::vector<char>& image, size_t offset) {
  T value;
  std::memcpy(&value, image.data() + offset, sizeof(T));
  return value;
}

// Callers name T explicitly, since it decides how many bytes change. A plain 0 at offset 58 would
// deduce int and also clear the section count at offset 60.
template <class T> void writeAt(std::vector<char>& image, size_t offset, T value) {
  std::memcpy(image.data() + offset, &value, sizeof(T));
}

// Resolves in two steps: a null buffer only yields the size, then the image is written into a
// vector of that size. The writer stays with the caller, who must delete it.
std::vector<char> resolve(CElfWriter* writer) {
  char* none = nullptr;
  unsigned size = 0;
  EXPECT_EQ(0, writer->ResolveBinary(none, size));
  std::vector<char> image(size);
  char* buffer = image.data();
  EXPECT_EQ(0, writer->ResolveBinary(buffer, size));
  return image;
}

// A framework binary holding one ".ocl.ir" section.
std::vector<char> frameworkBinary(E_EH_TYPE type, const std::string& ir) {
  CElfWriter* writer = CElfWriter::Create(type, EM_NONE, 0);
  SSectionNode node;
  node.Type = SH_TYPE_OPENCL_LLVM_BINARY;
  node.Name = ".ocl.ir";
  // The field is not const, hence the cast. `ir` outlives the writer, so the pointer stays valid
  // until the image is resolved.
  node.pData = const_cast<char*>(ir.data());
  node.DataSize = static_cast<uint32_t>(ir.size());
  EXPECT_EQ(0, writer->AddSection(&node));
  std::vector<char> image = resolve(writer);
  CElfWriter::Delete(writer);
  // Delete takes the pointer by reference and clears it.
  EXPECT_EQ(nullptr, writer);
  return image;
}

// A cache image whose sections have chosen sizes, each filled with its own letter, plus a
// four-byte version. Its size is 489 + a + b + c: 448 bytes of headers, 4 of version and 37 of
// section names.
std::vector<char> cachedExecutable(size_t a, size_t b, size_t c) {
  std::string ir(a, 'i'), meta(b, 'm'), obj(c, 'o');
  uint32_t version = 22;
  CacheBinaryWriter writer(EM_X86_64, 3);
  EXPECT_TRUE(writer.AddSection(".ocl.ir", ir.data(), ir.size()));
  EXPECT_TRUE(writer.AddSection(".ocl.meta", meta.data(), meta.size()));
  EXPECT_TRUE(writer.AddSection(".ocl.obj", obj.data(), obj.size()));
  EXPECT_TRUE(writer.AddSection(".ocl.ver", reinterpret_cast<char*>(&version), 4));
  std::vector<char> image(writer.GetBinarySize());
  EXPECT_TRUE(writer.GetBinary(image.data()));
  return image;
}

} // namespace

TEST(ElfContainer, EmptyWriterResolvesToHeaderTwoSectionsAndOneNameByte) {
  CElfWriter* writer = CElfWriter::Create(EH_TYPE_OPENCL_OBJECTS, EM_NONE, 0);
  std::vector<char> image = resolve(writer);
  CElfWriter::Delete(writer);
  // 64 bytes of ELF header, two section headers of 64 (null and string table) and the single NUL
  // of the string table at offset 192.
  ASSERT_EQ(193u, image.size());
  EXPECT_EQ(2, readAt<uint16_t>(image, 60));
  EXPECT_EQ(1, readAt<uint16_t>(image, 62));
  EXPECT_EQ('\0', image[192]);
  EXPECT_TRUE(CElfReader::IsValidElf64(image.data(), image.size()));
}

TEST(ElfContainer, CachedExecutableLayoutIsByteExact) {
  const size_t a = 10, b = 7, c = 33;
  // Three different sizes, so that swapped sections would show up as wrong offsets. The total is
  // 448 + 50 + 4 + 37 = 539 bytes.
  std::vector<char> image = cachedExecutable(a, b, c);
  ASSERT_EQ(128 + 64 * 5 + a + b + c + 4 + 37, image.size());

  // ELF header.
  const unsigned char ident[16] = {0x7F, 'E', 'L', 'F', 2, 1};
  EXPECT_EQ(0, std::memcmp(image.data(), ident, 16));
  EXPECT_EQ(0xFF04, readAt<uint16_t>(image, 16));
  EXPECT_EQ(62, readAt<uint16_t>(image, 18));
  EXPECT_EQ(0u, readAt<uint32_t>(image, 20));
  // Bytes 24 to 39 hold the checksum.
  EXPECT_EQ(EChecksumState::Verified, CElfReader::CheckChecksum(image.data(), image.size()));
  EXPECT_EQ(64u, readAt<uint64_t>(image, 40));
  // The 3 that cachedExecutable passes to the writer's constructor ends up in the flags field of
  // the header.
  EXPECT_EQ(3u, readAt<uint32_t>(image, 48));
  EXPECT_EQ(64, readAt<uint16_t>(image, 52));
  EXPECT_EQ(0, readAt<uint16_t>(image, 54));
  EXPECT_EQ(0, readAt<uint16_t>(image, 56));
  EXPECT_EQ(64, readAt<uint16_t>(image, 58));
  EXPECT_EQ(6, readAt<uint16_t>(image, 60));
  EXPECT_EQ(5, readAt<uint16_t>(image, 62));

  // Section headers: null, four sections, string table.
  const size_t dataStart = 64 * 7;
  struct Expected {
    uint32_t name, type;
    uint64_t offset, size;
  };
  // 448 + 10 + 7 + 33 + 4 = 502; the 37 name bytes from there end the image at 539.
  const size_t strtab = dataStart + a + b + c + 4;
  // Name offsets count from the start of the string table: 1 skips the leading NUL, and ".ocl.ir"
  // with its NUL takes 8 bytes, which puts the next name at 9. The null section has the offset
  // where data begins although it is empty. The string table has no name of its own and points at
  // the leading NUL.
  const Expected expected[] = {
      {0, 0, dataStart, 0},
      {1, 0, dataStart, a},
      {9, 0, dataStart + a, b},
      {19, 0, dataStart + a + b, c},
      {28, 0, dataStart + a + b + c, 4},
      {0, 3, strtab, 37},
  };
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const size_t h = 64 + 64 * i;
    EXPECT_EQ(expected[i].name, readAt<uint32_t>(image, h));
    EXPECT_EQ(expected[i].type, readAt<uint32_t>(image, h + 4));
    EXPECT_EQ(0u, readAt<uint64_t>(image, h + 8));
    EXPECT_EQ(0u, readAt<uint64_t>(image, h + 16));
    EXPECT_EQ(expected[i].offset, readAt<uint64_t>(image, h + 24));
    EXPECT_EQ(expected[i].size, readAt<uint64_t>(image, h + 32));
    // The last three 8-byte fields of a section header: link and info together, alignment, entry
    // size.
    for (size_t field = 40; field < 64; field += 8)
      EXPECT_EQ(0u, readAt<uint64_t>(image, h + field));
  }
  // The literal's own closing NUL ends the last name, which makes 37 bytes. The NULs inside rule
  // out a string comparison.
  const char names[] = "\0.ocl.ir\0.ocl.meta\0.ocl.obj\0.ocl.ver";
  EXPECT_EQ(0, std::memcmp(image.data() + strtab, names, 37));
  EXPECT_EQ(22u, readAt<uint32_t>(image, strtab - 4));

  CacheBinaryReader reader(image.data(), image.size());
  EXPECT_TRUE(reader.IsCachedObject());
  EXPECT_EQ(b, reader.GetSectionSize(".ocl.meta"));
  // The reader hands out pointers into the caller's buffer and no copies, so the image must
  // outlive what is read from it.
  EXPECT_EQ(image.data() + dataStart + a, reader.GetSectionData(".ocl.meta"));
  EXPECT_EQ(0u, reader.GetSectionSize(".ocl.missing"));
  EXPECT_EQ(nullptr, reader.GetSectionData(".ocl.missing"));
}

TEST(ElfContainer, FrameworkIrSectionHasItsOwnTypeAndIsFoundAtIndexOne) {
  std::vector<char> image = frameworkBinary(EH_TYPE_OPENCL_OBJECTS, "bitcode");
  // Skips the ELF header and the null section's header; the type is 4 bytes into the next one. The
  // cache writer leaves this field 0 for its sections.
  EXPECT_EQ(0xFF000003u, readAt<uint32_t>(image, 64 + 64 + 4));
  CElfReader* reader = CElfReader::Create(image.data(), image.size());
  ASSERT_NE(nullptr, reader);
  const char* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(0, reader->GetSectionData(".ocl.ir", data, size));
  EXPECT_EQ("bitcode", std::string(data, size));
  EXPECT_EQ(1, CacheBinaryReader::GetSectionIndexByName(reader, ".ocl.ir"));
  // The empty name matches the null section first, so 0 is a valid hit and only -1 means not
  // found.
  EXPECT_EQ(0, CacheBinaryReader::GetSectionIndexByName(reader, ""));
  EXPECT_EQ(-1, CacheBinaryReader::GetSectionIndexByName(reader, ".ocl.obj"));
  // Index 2 is the string table, the last section. One past it, the data call returns 1 and the
  // name call below gives null.
  EXPECT_EQ(0, reader->GetSectionData(2u, data, size));
  EXPECT_EQ(1, reader->GetSectionData(3u, data, size));
  EXPECT_STREQ(".ocl.ir", reader->GetSectionName(1));
  EXPECT_EQ(nullptr, reader->GetSectionName(3));
  CElfReader::Delete(reader);

  OCLElfBinaryReader binary(image.data(), image.size());
  binary.GetIR(data, size);
  EXPECT_EQ("bitcode", std::string(data, size));
}

TEST(ElfContainer, OneAppendedByteMakesTheImageInvalid) {
  std::vector<char> image = cachedExecutable(3, 3, 3);
  EXPECT_TRUE(CElfReader::IsValidElf64(image.data(), image.size()));
  // The extra byte belongs to no header, section or string table, so the parts no longer add up to
  // the image size.
  image.push_back(0);
  EXPECT_FALSE(CElfReader::IsValidElf64(image.data(), image.size()));
  EXPECT_FALSE(CacheBinaryReader::IsValidCacheObject(image.data(), image.size()));
}

TEST(ElfContainer, ContainerKindsSeparateCacheObjectsFromOpenCLBinaries) {
  // Only the executable type counts as a cache object, and it is not an OpenCL binary in turn.
  // EH_TYPE_NONE is neither, although its container is well formed.
  const struct {
    E_EH_TYPE type;
    bool cache, opencl;
  } cases[] = {
      {EH_TYPE_OPENCL_OBJECTS, false, true},
      {EH_TYPE_OPENCL_LIBRARY, false, true},
      {EH_TYPE_OPENCL_EXECUTABLE, true, false},
      {EH_TYPE_OPENCL_LINKED_OBJECTS, false, true},
      {EH_TYPE_NONE, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<char> image = frameworkBinary(c.type, "ir");
    EXPECT_EQ(c.cache, CacheBinaryReader::IsValidCacheObject(image.data(), image.size()));
    EXPECT_EQ(c.opencl, OCLElfBinaryReader::IsValidOpenCLBinary(image.data(), image.size()));
    CacheBinaryReader reader(image.data(), image.size());
    EXPECT_EQ(c.cache, reader.IsCachedObject());
  }
}

TEST(ElfContainer, ReadersWithoutValidImageAnswerNone) {
  const char junk[100] = {};
  // The two readers differ on bad input: this one constructs and then answers with false, 0 or
  // null, while OCLElfBinaryReader throws from its constructor.
  CacheBinaryReader reader(junk, sizeof(junk));
  EXPECT_FALSE(reader.IsCachedObject());
  EXPECT_EQ(0u, reader.GetSectionSize(".ocl.ir"));
  EXPECT_EQ(nullptr, reader.GetSectionData(".ocl.ir"));
  EXPECT_EQ(nullptr, reader.GetElfHeader());
  EXPECT_THROW(OCLElfBinaryReader(junk, sizeof(junk)), std::bad_alloc);
}

TEST(ElfContainer, FrameworkBinaryWithoutIrSectionReportsIt) {
  CElfWriter* writer = CElfWriter::Create(EH_TYPE_OPENCL_LIBRARY, EM_NONE, 0);
  SSectionNode node;
  // Without data and size the section is empty, which the writer accepts. The container is valid,
  // so the constructor below succeeds and only GetIR throws.
  node.Name = ".other";
  writer->AddSection(&node);
  std::vector<char> image = resolve(writer);
  CElfWriter::Delete(writer);
  OCLElfBinaryReader binary(image.data(), image.size());
  const char* data = nullptr;
  size_t size = 0;
  try {
    binary.GetIR(data, size);
    // FAIL returns from the test and does not throw, so the handler cannot swallow it.
    FAIL() << "expected an error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ("no .ocl.ir section", error.what());
  }
}

TEST(ElfContainer, WriterRefusesSectionsBeyond32Bits) {
  CacheBinaryWriter writer(EM_X86_64, 1);
  // The data is never read: the size alone is refused.
  static const char byte = 0;
  EXPECT_FALSE(writer.AddSection(".huge", &byte, size_t(1) << 32));
  // This size still fits 32 bits by itself, but not once the headers and names are added.
  EXPECT_FALSE(writer.AddSection(".huge", &byte, 0xFFFFFFFFu));
  // Still the 193 bytes of an empty container: a refused section leaves nothing behind, neither
  // header nor name.
  EXPECT_EQ(193u, writer.GetBinarySize());
  CElfWriter* raw = CElfWriter::Create(EH_TYPE_NONE, EM_NONE, 0);
  EXPECT_EQ(1, raw->AddSection(nullptr));
  SSectionNode sizeWithoutData;
  // A size with a null data pointer is refused, whereas a null pointer with size 0 is fine, as the
  // other tests show.
  sizeWithoutData.DataSize = 16;
  EXPECT_EQ(1, raw->AddSection(&sizeWithoutData));
  CElfWriter::Delete(raw);
}

TEST(ElfContainer, SectionCountStopsAtTheLimitOfSixteenBits) {
  CElfWriter* writer = CElfWriter::Create(EH_TYPE_OPENCL_LIBRARY, EM_NONE, 0);
  SSectionNode node;
  node.Name = "s";
  unsigned added = 0;
  // The loop ends only through the writer's refusal. One more section would make the count 65536,
  // which a 16-bit field stores as 0.
  while (writer->AddSection(&node) == 0)
    ++added;
  EXPECT_EQ(65533u, added); // with the null and string-table sections: 65535
  std::vector<char> image = resolve(writer);
  CElfWriter::Delete(writer);
  EXPECT_EQ(65535, readAt<uint16_t>(image, 60));
  // The string table is the last section, so its index is one below the count.
  EXPECT_EQ(65534, readAt<uint16_t>(image, 62));
  EXPECT_TRUE(CElfReader::IsValidElf64(image.data(), image.size()));
}

TEST(ElfContainer, ImageIsLaidOutOnce) {
  CacheBinaryWriter writer(EM_X86_64, 2);
  ASSERT_TRUE(writer.AddSection(".ocl.ir", "ir", 2));
  // Asking for the size does not use up the writer; only GetBinary does, and the size stays the
  // same afterwards.
  const size_t size = writer.GetBinarySize();
  std::vector<char> first(size), second(size);
  EXPECT_TRUE(writer.GetBinary(first.data()));
  EXPECT_FALSE(writer.GetBinary(second.data()));
  EXPECT_EQ(size, writer.GetBinarySize());
  EXPECT_TRUE(CacheBinaryReader::IsValidCacheObject(first.data(), first.size()));
}

// Crafted containers: each is invalid, and validation reads nothing outside
// the buffer (the suite also runs under AddressSanitizer). Every image is
// copied into a buffer of exactly its size so that an overread is caught.
TEST(ElfContainer, CraftedContainersAreInvalid) {
  const std::vector<char> good = frameworkBinary(EH_TYPE_OPENCL_OBJECTS, "0123456789");
  // Layout of `good`: header, 3 section headers (null, .ocl.ir, strtab) at 64,
  // data at 256 (10 bytes), string table at 266 (9 bytes: "\0.ocl.ir\0").
  ASSERT_EQ(275u, good.size());
  // Section headers start at 64 and take 64 bytes each, so index 1 is at 128 and index 2 at 192.
  // Within a header, sh_offset is at 24 and sh_size at 32.
  const size_t irHeader = 128, strHeader = 192;

  // Each case starts from a fresh copy of `good` and spoils one property. Some cannot be caught by
  // range checks alone: with sh_size 11 the section ends at 267, still inside the 275 bytes, but
  // the parts then add up to 276.
  const struct {
    const char* name;
    std::function<void(std::vector<char>&)> craft;
  } cases[] = {
      {"below 64 bytes", [](std::vector<char>& i) { i.resize(63); }},
      {"truncated", [](std::vector<char>& i) { i.resize(i.size() - 1); }},
      {"header straddles the end", [](std::vector<char>& i) { i.resize(64 + 64 + 20); }},
      {"wrong magic", [](std::vector<char>& i) { i[1] = 'X'; }},
      {"wrong class", [](std::vector<char>& i) { i[4] = 1; }},
      {"e_shoff past the end", [](std::vector<char>& i) { writeAt<uint64_t>(i, 40, 1u << 20); }},
      {"e_shoff wraps", [](std::vector<char>& i) { writeAt<uint64_t>(i, 40, ~uint64_t(0) - 63); }},
      {"e_shoff straddles", [](std::vector<char>& i) { writeAt<uint64_t>(i, 40, i.size() - 100); }},
      {"e_shentsize 0", [](std::vector<char>& i) { writeAt<uint16_t>(i, 58, 0); }},
      {"e_shentsize 32", [](std::vector<char>& i) { writeAt<uint16_t>(i, 58, 32); }},
      {"e_shentsize 65535", [](std::vector<char>& i) { writeAt<uint16_t>(i, 58, 65535); }},
      {"e_ehsize 0", [](std::vector<char>& i) { writeAt<uint16_t>(i, 52, 0); }},
      {"e_ehsize 65", [](std::vector<char>& i) { writeAt<uint16_t>(i, 52, 65); }},
      {"huge e_shnum", [](std::vector<char>& i) { writeAt<uint16_t>(i, 60, 65535); }},
      {"e_shnum 0 with sections", [](std::vector<char>& i) { writeAt<uint16_t>(i, 60, 0); }},
      {"e_shstrndx = e_shnum", [](std::vector<char>& i) { writeAt<uint16_t>(i, 62, 3); }},
      {"e_shstrndx huge", [](std::vector<char>& i) { writeAt<uint16_t>(i, 62, 65535); }},
      {"sh_offset + sh_size wraps",
       [=](std::vector<char>& i) {
         // The offset becomes 2^64 - 5, so adding the size 10 wraps to 5, which a plain comparison
         // with the image size would accept.
         writeAt<uint64_t>(i, irHeader + 24, ~uint64_t(0) - 4);
         writeAt<uint64_t>(i, irHeader + 32, 10);
       }},
      {"sh_size wraps the total",
       [=](std::vector<char>& i) {
         // With offset 0 and size 2^64 - 251, the other parts' 265 bytes make the sum wrap to 14.
         writeAt<uint64_t>(i, irHeader + 24, 0);
         writeAt<uint64_t>(i, irHeader + 32, ~uint64_t(0) - 250);
       }},
      {"sh_size past the end", [=](std::vector<char>& i) { writeAt<uint64_t>(i, irHeader + 32, 11); }},
      {"sh_name past the string table", [=](std::vector<char>& i) { writeAt<uint32_t>(i, irHeader, 9); }},
      {"sh_name huge", [=](std::vector<char>& i) { writeAt<uint32_t>(i, irHeader, 0xFFFFFFFFu); }},
      {"string table without final NUL", [](std::vector<char>& i) { i.back() = 'x'; }},
      {"empty string table",
       [=](std::vector<char>& i) {
         // Leaves no byte for the NUL that even the empty name at offset 0 needs.
         writeAt<uint64_t>(i, strHeader + 32, 0);
       }},
      {"string table past the end",
       [=](std::vector<char>& i) { writeAt<uint64_t>(i, strHeader + 24, 1u << 30); }},
      {"gap between parts",
       [=](std::vector<char>& i) {
         // Every part still lies inside the image, but the sizes add up to 270 instead of 275.
         writeAt<uint64_t>(i, irHeader + 32, 5); // five bytes belong to nothing
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> image = good;
    c.craft(image);
    std::unique_ptr<char[]> exact(new char[image.size()]);
    std::memcpy(exact.get(), image.data(), image.size());
    EXPECT_FALSE(CElfReader::IsValidElf64(exact.get(), image.size()));
    // An invalid image gives a null reader and no exception.
    EXPECT_EQ(nullptr, CElfReader::Create(exact.get(), image.size()));
    CacheBinaryReader reader(exact.get(), image.size());
    EXPECT_EQ(0u, reader.GetSectionSize(".ocl.ir"));
    EXPECT_FALSE(OCLElfBinaryReader::IsValidOpenCLBinary(exact.get(), image.size()));
  }
  // A null buffer is refused even with a plausible size.
  EXPECT_FALSE(CElfReader::IsValidElf64(nullptr, 275));
}

// Section data may overlap other parts as long as the sizes add up; such an
// image is accepted and every section still lies inside the buffer.
TEST(ElfContainer, OverlappingSectionDataStaysInsideTheImage) {
  std::vector<char> image = frameworkBinary(EH_TYPE_OPENCL_OBJECTS, "0123456789");
  // The size stays 10, so the sum is still 275. The checksum is not renewed after this change, and
  // the framework reader below takes the image all the same: it validates structure and leaves the
  // checksum to its caller.
  writeAt<uint64_t>(image, 128 + 24, 0); // .ocl.ir now overlays the header
  std::unique_ptr<char[]> exact(new char[image.size()]);
  std::memcpy(exact.get(), image.data(), image.size());
  OCLElfBinaryReader reader(exact.get(), image.size());
  const char* data = nullptr;
  size_t size = 0;
  reader.GetIR(data, size);
  // The section now begins at the first byte of the image, so its data is the start of the ELF
  // header.
  EXPECT_EQ(exact.get(), data);
  EXPECT_EQ(10u, size);
}

// Random byte changes of a valid image: whatever validation accepts is read
// whole without leaving the buffer (checked under AddressSanitizer).
TEST(ElfContainer, MutatedImagesAreReadInBoundsOrRejected) {
  const std::vector<char> good = cachedExecutable(5, 9, 3);
  // A fixed seed makes the 3000 rounds repeatable, so a failing round comes back on every run.
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    std::vector<char> image = good;
    // One to four writes; they may hit the same offset or store the value already there, so an
    // image can also come out unchanged.
    const int changes = 1 + next() % 4;
    for (int i = 0; i < changes; ++i)
      image[next() % image.size()] = static_cast<char>(next() >> 24);
    std::unique_ptr<char[]> exact(new char[image.size()]);
    std::memcpy(exact.get(), image.data(), image.size());
    CElfReader* reader = CElfReader::Create(exact.get(), image.size());
    // Rejection is as good a result as a clean read; only accepted images are read further.
    if (!reader)
      continue;
    // The count comes from the possibly altered header. Validation has accepted it, so every index
    // below it must be readable, which the ASSERT_EQ in the loop demands.
    const unsigned count = reader->GetElfHeader()->NumSectionHeaderEntries;
    size_t touched = 0;
    for (unsigned s = 0; s < count; ++s) {
      const char* data = nullptr;
      size_t size = 0;
      ASSERT_EQ(0, reader->GetSectionData(s, data, size));
      // Adding up the bytes forces a real read of each one, which is what lets AddressSanitizer
      // notice a section reaching past the buffer.
      for (size_t b = 0; b < size; ++b)
        touched += static_cast<unsigned char>(data[b]);
      // strlen runs to the next NUL, so this relies on validation having required the string table
      // to end with one.
      if (const char* name = reader->GetSectionName(s))
        touched += std::strlen(name);
    }
    CElfReader::Delete(reader);
    (void)touched;
  }
}

// Every byte of a written container is covered by its checksum: flipping any
// one of them is caught before anything reads a section, and a cached
// executable is then refused outright.
TEST(ElfContainer, EveryFlippedByteFailsTheChecksum) {
  const std::vector<char> good = cachedExecutable(40, 30, 20);
  ASSERT_EQ(EChecksumState::Verified, CElfReader::CheckChecksum(good.data(), good.size()));
  // Covers all 579 bytes, the magic and the stored checksum included. The test expects Mismatch
  // even there, not another state.
  for (size_t offset = 0; offset < good.size(); ++offset) {
    SCOPED_TRACE(offset);
    std::vector<char> image = good;
    // XOR with a nonzero mask changes the byte whatever its value; storing a constant could leave
    // it as it was.
    image[offset] = static_cast<char>(image[offset] ^ 0x5A);
    EXPECT_EQ(EChecksumState::Mismatch, CElfReader::CheckChecksum(image.data(), image.size()));
    EXPECT_FALSE(CacheBinaryReader::IsValidCacheObject(image.data(), image.size()));
    CacheBinaryReader reader(image.data(), image.size());
    EXPECT_FALSE(reader.IsCachedObject());
    EXPECT_EQ(nullptr, reader.GetSectionData(".ocl.ir"));
  }
}

// Containers of other producers hold no checksum: they are read as such,
// never as this platform's own, and a cached executable needs one.
TEST(ElfContainer, ContainerWithoutChecksumIsForeign) {
  std::vector<char> binary = frameworkBinary(EH_TYPE_OPENCL_OBJECTS, "bitcode");
  std::vector<char> cache = cachedExecutable(3, 3, 3);
  // Clears the checksum field, bytes 24 to 39 of the header. All zeros there mean that no checksum
  // was stored, which is a different state from a wrong one.
  for (std::vector<char>* image : {&binary, &cache})
    std::fill(image->begin() + ChecksumOffset, image->begin() + ChecksumOffset + ChecksumSize, 0);

  EXPECT_EQ(EChecksumState::Absent, CElfReader::CheckChecksum(binary.data(), binary.size()));
  // The reader accepts the binary and passes the state on, so the caller can tell a foreign
  // container from one of this platform's.
  OCLElfBinaryReader reader(binary.data(), binary.size());
  EXPECT_EQ(EChecksumState::Absent, reader.GetChecksumState());
  const char* data = nullptr;
  size_t size = 0;
  reader.GetIR(data, size);
  EXPECT_EQ("bitcode", std::string(data, size));

  // The structure is still valid; the missing checksum alone is enough to refuse a cached
  // executable.
  EXPECT_FALSE(CacheBinaryReader::IsValidCacheObject(cache.data(), cache.size()));
  EXPECT_FALSE(CacheBinaryReader(cache.data(), cache.size()).IsCachedObject());
  const std::vector<char> ours = frameworkBinary(EH_TYPE_OPENCL_LIBRARY, "x");
  EXPECT_EQ(EChecksumState::Verified, OCLElfBinaryReader(ours.data(), ours.size()).GetChecksumState());
}
