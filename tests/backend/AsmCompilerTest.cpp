/*
 * Assembles a small x86-64 function into object files in a temporary directory and checks what
 * comes of it: the assembler's result code, the symbols in the object and the text listing made
 * from it. Error paths are covered beside the good ones: an unknown instruction, an unknown
 * triple, and bitcode given to the dumper. The last test needs no assembler: it gives a loader
 * plain text files and buffers and checks which one comes back for a module.
 */
#include "BackendTestSupport.h"

#include "builder/StaticObjectLoader.h"
#include "compiler/AsmCompiler.h"
#include "compiler/ObjectDump.h"
#include "exceptions/Exceptions.h"
#include "services/DumpFile.h"

#include <gtest/gtest.h>
#include <llvm/Object/ObjectFile.h>
#include <llvm/Support/MemoryBuffer.h>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::TempDir;

namespace {

const char* const kTriple = "x86_64-pc-linux";

/// `assembly` assembled into the file `name` of `directory`; the assembler's
/// result.
int assemble(const TempDir& directory, const std::string& name, const std::string& assembly) {
  std::error_code error;
  auto out = OpenDumpFile(directory.Path() + "/" + name, error);
  // ASSERT_TRUE returns without a value, so it cannot be used in a function that returns int.
  EXPECT_TRUE(out) << error.message();
  return AsmCompiler::compileAsmToObjectFile(llvm::MemoryBuffer::getMemBufferCopy(assembly),
                                             out.get(), kTriple);
}

// The call to the undefined `helper` leaves a relocation in the object for the dump to list.
const char* const kAssembly = R"(
  .text
  .globl answer
  .type answer,@function
answer:
  movl $42, %eax
  call helper@PLT
  retq
  .size answer, .-answer
)";

TEST(AsmCompiler, AssemblesTextIntoAnObjectAndReportsErrors) {
  BackendTest::StartBackend();
  TempDir directory;
  ASSERT_EQ(assemble(directory, "good.o", kAssembly), 0);
  auto buffer = llvm::MemoryBuffer::getFile(directory.Path() + "/good.o");
  ASSERT_TRUE(buffer);
  // The object only refers to the buffer's memory, so `buffer` must outlive it.
  auto object = llvm::object::ObjectFile::createObjectFile((*buffer)->getMemBufferRef());
  ASSERT_TRUE(bool(object)) << llvm::toString(object.takeError());
  bool found = false;
  for (const llvm::object::SymbolRef& symbol : (*object)->symbols())
    if (auto name = symbol.getName(); name && *name == "answer")
      found = true;
  EXPECT_TRUE(found);

  EXPECT_NE(assemble(directory, "bad.o", "  frobnicate %eax\n"), 0);
  try {
    AsmCompiler::getTarget("no-such-triple");
    // Reached only if getTarget returns without throwing.
    ADD_FAILURE() << "a triple without a target";
  } catch (const Exceptions::CompilerException& error) {
    EXPECT_STREQ(error.what(), "CompilerException Unable to get Target");
  }
}

TEST(ObjectDump, ListsSectionsSymbolsCodeAndRelocations) {
  BackendTest::StartBackend();
  TempDir directory;
  ASSERT_EQ(assemble(directory, "code.o", kAssembly), 0);
  auto buffer = llvm::MemoryBuffer::getFile(directory.Path() + "/code.o");
  ASSERT_TRUE(buffer);
  std::string listing;
  llvm::raw_string_ostream out(listing);
  ObjectDump dumper;
  ASSERT_FALSE(dumper.dumpObject(buffer->get(), out));
  // 42 is printed as $0x2a. The relocation reads helper-0x4 because the call's displacement counts
  // from the end of its own 4-byte field.
  for (const char* part :
       {"file format elf64-x86-64", "Sections:", ".text", "SYMBOL TABLE:", " F .text",
        "Disassembly of section .text:", "<answer>:", "$0x2a", "RELOCATION RECORDS FOR [.text]:",
        "R_X86_64_PLT32", "helper-0x4"})
    EXPECT_NE(listing.find(part), std::string::npos) << part << "\n" << listing;
  // No raw instruction bytes: "movl $0x2a" is b8 2a 00 00 00.
  EXPECT_EQ(listing.find("b8 2a"), std::string::npos);
}

TEST(ObjectDump, BitcodeIsNoObjectAndNothingIsWritten) {
  BackendTest::StartBackend();
  auto bitcode = llvm::MemoryBuffer::getMemBufferCopy(
      BackendTest::BitcodeOf("target triple = \"x86_64-pc-linux\"\n"));
  std::string listing;
  llvm::raw_string_ostream out(listing);
  ObjectDump dumper;
  llvm::Error error = dumper.dumpObject(bitcode.get(), out);
  EXPECT_TRUE(bool(error));
  // An llvm::Error that still holds a failure must be consumed before it is destroyed; checking it
  // is not enough.
  llvm::consumeError(std::move(error));
  EXPECT_EQ(listing, "");
}

TEST(StaticObjectLoader, HandsEachModulesObjectOutOnce) {
  TempDir directory;
  const std::string path = directory.Write("first.o", "first");
  // A made-up address that serves only as a key: the test holds only while the loader never
  // dereferences it.
  auto* module = reinterpret_cast<const llvm::Module*>(0x10);
  StaticObjectLoader loader;
  loader.addLocation(module, path);
  loader.addPreCompiled(module, llvm::MemoryBuffer::getMemBufferCopy("second"));
  loader.addLocation(reinterpret_cast<const llvm::Module*>(0x20), directory.Path() + "/missing.o");
  auto object = loader.getObject(module);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->getBuffer(), "first") << "the first object given stays";
  // The first call took the object, so a second request for the same module gets null.
  EXPECT_FALSE(loader.getObject(module));
  // A location whose file does not exist also gives null.
  EXPECT_FALSE(loader.getObject(reinterpret_cast<const llvm::Module*>(0x20)));
}

} // namespace
