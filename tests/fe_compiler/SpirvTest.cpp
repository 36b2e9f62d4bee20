// SPIR-V header checks, translation through the translator library, and
// the SPIR-V materializer.
#include "FeTestUtils.h"

#include "ClangFECompilerMaterializeSPIRVTask.h"
#include "ClangFECompilerParseSPIRVTask.h"
#include "FrontEndCompiler.h"
#include "SPIRVTranslatorLibrary.h"
#include "AnalysisManagers.h"
#include "BuiltinImportPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "DTransTypesPrinter.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IRReader/IRReader.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;
using namespace Zemyx::OpenCL::ClangFE::Test;

namespace {

using Words = std::vector<uint32_t>;

// A module starts with this word. Read byte-swapped, it tells that the module has the other byte
// order, which isSPIRV accepts as well.
constexpr uint32_t kMagic = 0x07230203;

// Packs the first word of an instruction: the word count in the upper 16 bits, the opcode in the
// lower. The count includes this word, so a capability with one operand is Op(17, 2), or
// 0x00020011.
uint32_t Op(uint32_t opcode, uint32_t count) { return count << 16 | opcode; }

// The five header words: magic, version, generator, id bound and schema. The version holds the
// major number in bits 16 to 23 and the minor in bits 8 to 15, so 0x00010000 is 1.0. With a bound
// of 16, ids have to be below 16.
Words Header(uint32_t version = 0x00010000) { return {kMagic, version, 0, 16, 0}; }

// Takes its first argument by value, so calls can be nested and the module passed in stays as it
// was.
Words Append(Words words, const Words& more)
{
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

/// Capability Addresses, Kernel; memory model Physical64 OpenCL.
Words GoodModule(uint32_t version = 0x00010000)
{
  // Five header words and 2 + 2 + 3 words of instructions make 12, so whatever a case appends
  // starts at word 12, the position many expected messages name.
  return Append(Header(version), {Op(17, 2), 4, Op(17, 2), 6, Op(14, 3), 2, 2});
}

// Writes the words lowest byte first, or highest byte first when swapped, and leaves out the last
// `cut` bytes. The cut must not exceed the size, which is unsigned. Example: 13 words with a cut
// of 3 give 49 bytes, no whole number of words.
std::vector<uint8_t> Bytes(const Words& words, bool swapped, size_t cut = 0)
{
  std::vector<uint8_t> bytes(words.size() * 4 - cut);
  for (size_t i = 0; i < words.size(); ++i) {
    uint32_t word = swapped ? __builtin_bswap32(words[i]) : words[i];
    // The second bound stops inside the last word when bytes were cut from it.
    for (size_t b = 0; b < 4 && i * 4 + b < bytes.size(); ++b)
      bytes[i * 4 + b] = static_cast<uint8_t>(word >> (8 * b));
  }
  return bytes;
}

// One module, the device it is checked against and the exact message expected, compared in full by
// the table test.
struct HeaderCase {
  const char* name;
  Words words;
  size_t cut;
  FECompilerAPI::CLANG_DEV_INFO device;
  const char* error; // empty: supported
};

// A device with everything the checks ask for. Each of the three below clears one flag, so a
// refusal can be traced to that one feature.
const FECompilerAPI::CLANG_DEV_INFO kFull{"", "", true, true, true, false};
const FECompilerAPI::CLANG_DEV_INFO kNoDoubles{"", "", true, true, false, false};
const FECompilerAPI::CLANG_DEV_INFO kNoHalf{"", "", true, false, true, false};
const FECompilerAPI::CLANG_DEV_INFO kNoImages{"", "", false, true, true, false};

// The rows also fix where the scan stops. Capabilities are still read after the memory model, and
// the first problem wins: with 10 and then 1, the fp64 message comes out. OpName (5) or OpSource
// (3) ends the scan, so a bad capability after it goes unnoticed and a memory model after it
// counts as not declared. The version message prints the raw word in decimal: 0x00010700 is 67328
// and 0x00010600 is 67072.
std::vector<HeaderCase> HeaderCases()
{
  return {
      {"empty", {}, 0, kFull, "SPIR-V module is empty"},
      {"20 bytes", Header(), 0, kFull, "SPIR-V module has no instructions"},
      {"24 bytes", Append(Header(), {Op(0, 1)}), 0, kFull,
       "Memory model declared in SPIRV module is not OpenCL(the only supported memory model)"},
      {"bad magic", Append({0xdeadbeef, 0x00010000, 0, 16, 0}, {Op(0, 1)}), 0, kFull,
       "Invalid magic number: deadbeef"},
      {"version 1.6", GoodModule(0x00010600), 0, kFull, ""},
      {"version 1.7", GoodModule(0x00010700), 0, kFull,
       "Version required by the module (67328) is higher than supported version (67072)"},
      {"fp64 before unsupported", Append(GoodModule(), {Op(17, 2), 10, Op(17, 2), 1}), 0, kNoDoubles,
       "SPIRV module requires fp64 data type, but device doesn't support it"},
      {"fp64 supported", Append(Header(), {Op(17, 2), 10, Op(14, 3), 2, 2}), 0, kFull, ""},
      {"fp16", Append(Header(), {Op(17, 2), 9, Op(14, 3), 2, 2}), 0, kNoHalf,
       "SPIRV module requires fp16 data type, but device doesn't support it"},
      {"image", Append(Header(), {Op(17, 2), 46, Op(14, 3), 2, 2}), 0, kNoImages,
       "SPIRV module requires image capabilities, but device doesn't support it"},
      {"unsupported", Append(Header(), {Op(17, 2), 1, Op(14, 3), 2, 2}), 0, kFull,
       "SPIRV module requires unsupported capability 1"},
      {"extension capability", Append(Header(), {Op(17, 2), 6441, Op(14, 3), 2, 2}), 0, kFull, ""},
      {"GLSL memory model", Append(Header(), {Op(17, 2), 6, Op(14, 3), 2, 1}), 0, kFull,
       "Memory model declared in SPIRV module is not OpenCL(the only supported memory model)"},
      {"after OpName", Append(GoodModule(), {Op(5, 3), 1, 0, Op(17, 2), 1}), 0, kFull, ""},
      {"after OpSource", Append(Header(), {Op(17, 2), 6, Op(3, 3), 3, 120, Op(14, 3), 2, 2}), 0, kFull,
       "Memory model declared in SPIRV module is not OpenCL(the only supported memory model)"},
      {"word count 0", Append(GoodModule(), {Op(17, 0), 1}), 0, kFull,
       "Instruction at word 12 has a word count of 0"},
      {"past the end", Append(GoodModule(), {Op(17, 9), 1}), 0, kFull,
       "Instruction at word 12 runs past the end of the module"},
      {"capability without operand", Append(Header(), {Op(17, 1)}), 0, kFull,
       "OpCapability at word 5 has no operand 1"},
      {"memory model without operand", Append(Header(), {Op(14, 2), 2}), 0, kFull,
       "OpMemoryModel at word 5 has no operand 2"},
      {"partial word", Append(GoodModule(), {Op(0, 1)}), 3, kFull,
       "SPIR-V module size (49 bytes) is not a whole number of words"},
  };
}

// Reads the header first and asks for support only if that succeeded, as parseSPIRV-style callers
// do; the message of the step that failed is returned, or an empty string. An empty module is
// passed as a null pointer.
std::string CheckHeader(const std::vector<uint8_t>& bytes, const FECompilerAPI::CLANG_DEV_INFO& device)
{
  FECompilerAPI::FESPIRVProgramDescriptor request{bytes.empty() ? nullptr : bytes.data(), bytes.size(), "", 0,
                                                  nullptr, nullptr};
  ClangFECompilerParseSPIRVTask task(&request, device);
  std::string error;
  if (task.readSPIRVHeader(error) && task.isSPIRVSupported(error))
    return "";
  return error;
}

// The answer to one parse request, held in copies that outlive the released result.
struct ParseOutcome {
  int code;
  std::string ir;
  std::string log;
  int irType;
};

ParseOutcome Parse(const std::string& spirv, const char* options, const std::vector<uint32_t>& ids = {},
                   const std::vector<uint64_t>& values = {})
{
  // The count is taken from the ids alone, so `values` must have at least as many entries. The two
  // lists run in parallel: values[i] belongs to ids[i].
  FECompilerAPI::FESPIRVProgramDescriptor request{spirv.data(), spirv.size(), options, ids.size(),
                                                  ids.data(), values.data()};
  IOCLFEBinaryResult* result = nullptr;
  ParseOutcome outcome;
  outcome.code = SharedCompiler().ParseSPIRV(&request, &result);
  // Failed requests come through here as well, so a result object is expected with any code; a
  // null IR has to come with size 0.
  outcome.ir.assign(result->GetIR() ? result->GetIR() : "", result->GetIRSize());
  outcome.log = result->GetErrorLog();
  outcome.irType = result->GetIRType();
  result->Release();
  return outcome;
}

// Changes one word in a copy of the module. The index counts words, not bytes, and the value is
// stored in the host's byte order, so the module has to be in that order too.
std::string WithWord(std::string spirv, size_t index, uint32_t value)
{
  std::memcpy(spirv.data() + index * 4, &value, 4);
  return spirv;
}

/// The word index of the first instruction with `opcode`, or 0.
size_t FindInstruction(const std::string& spirv, uint32_t opcode)
{
  // Walks from instruction to instruction by their word counts, starting behind the five header
  // words. Since index 0 is the magic number, 0 can stand for "not found".
  size_t words = spirv.size() / 4;
  for (size_t i = 5; i < words;) {
    uint32_t word;
    std::memcpy(&word, spirv.data() + i * 4, 4);
    if ((word & 0xffff) == opcode)
      return i;
    // A count of 0 would keep the walk at the same place for ever.
    if ((word >> 16) == 0)
      return 0;
    i += word >> 16;
  }
  return 0;
}

/// The value the kernel stores through max(spec constant, 1).
std::vector<int64_t> StoredConstants(const std::string& ir)
{
  // Gathers the integer constants among the arguments of all calls, not only those of max. Callers
  // should therefore look for a value in the list and not compare the whole list.
  llvm::LLVMContext context;
  auto module = ParseBitcode(ir, context);
  std::vector<int64_t> constants;
  // Unreadable bitcode gives an empty list, which fails a search for a value but would pass a
  // check that a value is absent.
  if (!module)
    return constants;
  for (llvm::Function& function : *module)
    for (llvm::Instruction& instruction : llvm::instructions(function))
      if (auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction))
        for (llvm::Value* argument : call->args())
          if (auto* constant = llvm::dyn_cast<llvm::ConstantInt>(argument))
            constants.push_back(constant->getSExtValue());
  return constants;
}

} // namespace

TEST(SpirvHeaderTest, Table)
{
  for (const HeaderCase& c : HeaderCases()) {
    // Each module is checked in both byte orders and must give the same message, since the reader
    // is expected to swap the words before judging them.
    for (bool swapped : {false, true}) {
      // The magic number is printed as read, so it differs when swapped.
      if (swapped && c.error == std::string("Invalid magic number: deadbeef"))
        continue;
      std::vector<uint8_t> bytes = Bytes(c.words, swapped, c.cut);
      EXPECT_EQ(c.error, CheckHeader(bytes, c.device)) << c.name << (swapped ? " (swapped)" : "");
    }
  }
}

namespace {

/// The words of a literal string, ended by a zero byte.
Words Literal(const std::string& text)
{
  // Rounds up so that at least one zero byte follows the text: "k" takes one word, four characters
  // take two, and the empty string still takes one.
  Words words((text.size() + 4) / 4, 0);
  // Character i lands in bits 8 * (i % 4) of its word, lowest byte first. The cast to uint8_t
  // keeps a character above 0x7f from spreading its sign bits over the neighbouring bytes.
  for (size_t i = 0; i < text.size(); ++i)
    words[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * (i % 4));
  return words;
}

/// OpEntryPoint Kernel of function `function` named `name`.
Words EntryPoint(uint32_t function, const std::string& name)
{
  Words literal = Literal(name);
  // Three fixed words come before the name, so "k" makes an instruction of four words and a second
  // entry point appended after it begins four words later.
  return Append({Op(15, static_cast<uint32_t>(3 + literal.size())), 6, function}, literal);
}

/// A function `id` of type 3 returning type 1; with a body when `body`.
Words Function(uint32_t id, bool body)
{
  // OpFunction takes five words. Types 1 and 3 are not declared in the modules built from this, so
  // such a module suits the body scan but not a translation.
  Words words = {Op(54, 5), 1, id, 0, 3};
  if (body)
    words = Append(words, {Op(248, 2), 7 + id});
  // Closes the function with or without a body; the label alone makes the difference between the
  // two.
  return Append(words, {Op(56, 1)});
}

Words WithBound(Words words, uint32_t bound)
{
  // Word 3 of the header is the id bound.
  words[3] = bound;
  return words;
}

/// Capabilities Addresses, Kernel and `capability`; the OpenCL memory model.
Words ModuleWith(uint32_t capability)
{
  // One capability more than GoodModule, so this prefix is 14 words long and appended instructions
  // start at word 14.
  return Append(Header(), {Op(17, 2), 4, Op(17, 2), 6, Op(17, 2), capability, Op(14, 3), 2, 2});
}

// Runs the three checks in the order header, support, body and returns the message of the first
// that fails. The short-circuit keeps a later check from running on a module that an earlier one
// refused.
std::string CheckBody(const Words& words)
{
  std::vector<uint8_t> bytes = Bytes(words, false);
  FECompilerAPI::FESPIRVProgramDescriptor request{bytes.data(), bytes.size(), "", 0, nullptr, nullptr};
  ClangFECompilerParseSPIRVTask task(&request, kFull);
  std::string error;
  if (!task.readSPIRVHeader(error) || !task.isSPIRVSupported(error) || !task.checkSPIRVBody(error))
    return error;
  return "";
}

} // namespace

// What the SPIR-V rules for OpenCL do not allow is refused before the
// translator sees it, with the word it lies at; what they allow passes.
TEST(SpirvHeaderTest, BodyTable)
{
  // Repeated four times in one word further down, to make a name that fills its instruction
  // without a zero byte.
  const uint32_t k = 'k';
  // Positions in the messages follow from the lengths. After the 12-word prefix an OpTypeInt of
  // four words puts the vector at word 16, the one-word name "k" puts the second entry point at
  // 16, and a five-word OpFunction puts a nested one at 17. Ids have to be below the bound, so 16
  // is refused under a bound of 16. The unusual widths and vector sizes pass once their capability
  // is declared.
  const struct {
    const char* name;
    Words words;
    const char* error; // empty: accepted
  } cases[] = {
      {"no entry point", GoodModule(), ""},
      {"a kernel with a body", Append(GoodModule(), Append(EntryPoint(5, "k"), Function(5, true))), ""},
      {"a long name", Append(GoodModule(), Append(EntryPoint(5, std::string(300, 'n')), Function(5, true))), ""},
      {"id bound 0", WithBound(GoodModule(), 0), "The id bound of the module (0) is not in 1..4194304"},
      {"id bound 0xffffffff", WithBound(GoodModule(), 0xffffffffu),
       "The id bound of the module (4294967295) is not in 1..4194304"},
      {"an id at the bound", Append(GoodModule(), {Op(21, 4), 16, 32, 0}),
       "An id at word 12 (16) lies outside the bound 16"},
      {"a 24-bit integer", Append(GoodModule(), {Op(21, 4), 1, 24, 0}),
       "OpTypeInt at word 12 declares a 24-bit integer, which needs the ArbitraryPrecisionIntegersINTEL capability"},
      {"8388608 bits", Append(GoodModule(), {Op(21, 4), 1, 8388608, 0}),
       "OpTypeInt at word 12 declares a 8388608-bit integer"},
      {"24 bits with the capability", Append(ModuleWith(5844), {Op(21, 4), 1, 24, 0}), ""},
      {"5 components", Append(GoodModule(), {Op(21, 4), 1, 32, 0, Op(23, 4), 2, 1, 5}),
       "OpTypeVector at word 16 declares a vector of 5 components, which needs the VectorAnyINTEL capability"},
      {"1048576 components", Append(GoodModule(), {Op(21, 4), 1, 32, 0, Op(23, 4), 2, 1, 1048576}),
       "declares a vector of 1048576 components"},
      {"5 components with the capability", Append(ModuleWith(5619), {Op(21, 4), 1, 32, 0, Op(23, 4), 2, 1, 5}),
       ""},
      {"an entry point without a function", Append(GoodModule(), EntryPoint(5, "k")),
       "Kernel \"k\" has no function body"},
      {"an entry point of a declaration", Append(GoodModule(), Append(EntryPoint(5, "k"), Function(5, false))),
       "Kernel \"k\" has no function body"},
      {"a kernel named byte 1", Append(GoodModule(), Append(EntryPoint(5, "\x01"), Function(5, true))),
       "OpEntryPoint at word 12 names its kernel \"\\01\", which is no symbol name"},
      {"a kernel without a name", Append(GoodModule(), Append(EntryPoint(5, ""), Function(5, true))),
       "OpEntryPoint at word 12 names its kernel \"\", which is no symbol name"},
      {"two kernels of one name",
       Append(GoodModule(), Append(Append(EntryPoint(5, "k"), EntryPoint(6, "k")),
                                   Append(Function(5, true), Function(6, true)))),
       "OpEntryPoint at word 16 names a second kernel \"k\""},
      {"a name without its end", Append(GoodModule(), {Op(15, 4), 6, 5, k | k << 8 | k << 16 | k << 24}),
       "OpEntryPoint at word 12 has a name without its end"},
      {"the end inside a function", Append(GoodModule(), {Op(54, 5), 1, 5, 0, 3, Op(248, 2), 7}),
       "The module ends inside function 5"},
      {"a function inside a function", Append(GoodModule(), {Op(54, 5), 1, 5, 0, 3, Op(54, 5), 1, 6, 0, 3}),
       "OpFunction at word 17 begins a function inside function 5"},
      {"a label outside functions", Append(GoodModule(), {Op(248, 2), 7}),
       "OpLabel at word 12 lies outside any function"},
      {"an end without a function", Append(GoodModule(), {Op(56, 1)}), "OpFunctionEnd at word 12 ends no function"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = CheckBody(c.words);
    // An accepted module must leave no message at all, while a refused one need only contain the
    // expected text, because some rows give just part of it.
    if (*c.error == '\0')
      EXPECT_EQ("", error);
    else
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
  }
}

// Both byte orders of the magic number count. A size below one word or a null pointer has to be
// answered with false without reading anything.
TEST(SpirvHeaderTest, IsSPIRV)
{
  uint32_t native = kMagic;
  uint32_t swapped = __builtin_bswap32(kMagic);
  uint32_t other = 0x0b17c0de;
  EXPECT_TRUE(ClangFECompilerParseSPIRVTask::isSPIRV(&native, 4));
  EXPECT_TRUE(ClangFECompilerParseSPIRVTask::isSPIRV(&swapped, 4));
  EXPECT_FALSE(ClangFECompilerParseSPIRVTask::isSPIRV(&other, 4));
  EXPECT_FALSE(ClangFECompilerParseSPIRVTask::isSPIRV(&native, 3));
  EXPECT_FALSE(ClangFECompilerParseSPIRVTask::isSPIRV(nullptr, 4));
}

TEST(SpirvHeaderTest, RejectedModulesAndOptions)
{
  // A bare header, readable but without instructions, so the support check refuses it before any
  // translation.
  std::vector<uint8_t> bytes = Bytes(Header(), false);
  std::string twenty(bytes.begin(), bytes.end());
  ParseOutcome outcome = Parse(twenty, "");
  EXPECT_EQ(-44, outcome.code);
  EXPECT_EQ("Unsupported SPIR-V module\nSPIR-V module has no instructions\n", outcome.log);
  // A module refused by the check reports type 0; one that the translator turns down reports 3, as
  // VersionsAndByteOrder shows.
  EXPECT_EQ(0, outcome.irType);

  // The same bad module with a bad option gives -66 and only the option's message, so options are
  // judged before the module. The valid -cl-std is not listed.
  outcome = Parse(twenty, "-cl-std=CL3.0 -foo");
  EXPECT_EQ(-66, outcome.code);
  EXPECT_EQ("Unrecognized build options: -foo\n", outcome.log);
}

TEST(SpirvTranslateTest, TranslatesWithSpecializationValues)
{
  std::string spirv = ReadFixture("specialization_kernel.spv");
  ParseOutcome plain = Parse(spirv, "");
  ASSERT_EQ(0, plain.code) << plain.log;
  EXPECT_EQ(3, plain.irType);
  llvm::LLVMContext context;
  auto module = ParseBitcode(plain.ir, context);
  ASSERT_TRUE(module);
  ASSERT_TRUE(module->getFunction("spec_kernel"));
  EXPECT_EQ(llvm::CallingConv::SPIR_KERNEL, module->getFunction("spec_kernel")->getCallingConv());
  EXPECT_TRUE(module->getNamedMetadata("spirv.Source"));
  auto constants = StoredConstants(plain.ir);
  // Without values from the caller the constant keeps the 3 it has in the module.
  EXPECT_NE(constants.end(), std::find(constants.begin(), constants.end(), 3));

  // Id 7 is given twice and the later value has to win: 99 is found and 42 is not. Id 8 is not
  // among the constants that SpecConstInfoAppends gets from this fixture, so an unknown id must
  // not fail the build.
  ParseOutcome specialized = Parse(spirv, "", {7, 8, 7}, {42, 5, 99});
  ASSERT_EQ(0, specialized.code) << specialized.log;
  constants = StoredConstants(specialized.ir);
  EXPECT_NE(constants.end(), std::find(constants.begin(), constants.end(), 99));
  EXPECT_EQ(constants.end(), std::find(constants.begin(), constants.end(), 42));
}

TEST(SpirvTranslateTest, VersionsAndByteOrder)
{
  std::string spirv = ReadFixture("specialization_kernel.spv");
  // The minor version sits in bits 8 to 15, so minor 4 gives 0x00010400. The shift binds tighter
  // than the bitwise or.
  for (uint32_t minor = 0; minor <= 4; ++minor) {
    ParseOutcome outcome = Parse(WithWord(spirv, 1, 0x00010000 | minor << 8), "");
    EXPECT_EQ(0, outcome.code) << "1." << minor << ": " << outcome.log;
  }
  // Passes the header check, the translator stops at 1.4.
  ParseOutcome newer = Parse(WithWord(spirv, 1, 0x00010500), "");
  EXPECT_EQ(-44, newer.code);
  EXPECT_EQ(3, newer.irType);
  EXPECT_TRUE(newer.ir.empty());
  EXPECT_FALSE(newer.log.empty());

  std::string swapped = spirv;
  // Reverses the bytes of each word in place, which turns the whole module into the other byte
  // order.
  for (size_t i = 0; i + 4 <= swapped.size(); i += 4)
    std::reverse(swapped.begin() + i, swapped.begin() + i + 4);
  ParseOutcome native = Parse(spirv, "");
  ParseOutcome other = Parse(swapped, "");
  ASSERT_EQ(0, other.code) << other.log;
  // The bitcode must match byte for byte, so the byte order of the input leaves no trace in the
  // output.
  EXPECT_EQ(native.ir, other.ir);
}

TEST(SpirvTranslateTest, BuiltinFormsAndUserFunctionsNamedLikeBuiltins)
{
  std::string spirv = ReadFixture("specialization_kernel.spv");
  // Asks the task for its form without translating. The header has to be read first, because the
  // source language the form depends on comes from the module.
  auto form = [&](const std::string& module, const char* options) {
    FECompilerAPI::FESPIRVProgramDescriptor request{module.data(), module.size(), options, 0, nullptr, nullptr};
    ClangFECompilerParseSPIRVTask task(&request, CpuDeviceInfo());
    std::string error;
    EXPECT_TRUE(task.readSPIRVHeader(error)) << error;
    return task.builtinForm();
  };
  size_t source = FindInstruction(spirv, 3);
  // With 0 for "not found", the edit below would overwrite word 1, the version, instead of the
  // source language.
  ASSERT_NE(0u, source);
  // The word after the opcode of OpSource is the source language; 4 turns the module into a C++
  // one.
  std::string cpp = WithWord(spirv, source + 1, 4);
  // For a C module the language version decides: none or CL1.2 gives form 0, CL2.0 and CL3.0 give
  // form 1, wherever the option stands in the string. For a C++ module the form is 2 whatever the
  // options say.
  EXPECT_EQ(0, form(spirv, ""));
  EXPECT_EQ(0, form(spirv, "-cl-std=CL1.2"));
  EXPECT_EQ(1, form(spirv, "-cl-std=CL2.0"));
  EXPECT_EQ(1, form(spirv, "-g -cl-std=CL3.0"));
  EXPECT_EQ(2, form(cpp, ""));
  EXPECT_EQ(2, form(cpp, "-cl-std=CL3.0"));

  // True only for a function with a body. An unreadable module, an unknown name and a mere
  // declaration all give false.
  auto definesUserMax = [](const std::string& ir, const char* name) {
    llvm::LLVMContext context;
    auto module = ParseBitcode(ir, context);
    llvm::Function* function = module ? module->getFunction(name) : nullptr;
    return function && !function->isDeclaration();
  };
  ParseOutcome c = Parse(spirv, "-cl-std=CL3.0");
  ASSERT_EQ(0, c.code) << c.log;
  EXPECT_TRUE(definesUserMax(c.ir, "_Z3maxii"));
  ParseOutcome cplusplus = Parse(cpp, "");
  ASSERT_EQ(0, cplusplus.code) << cplusplus.log;
  // Form 2 puts "__userlib" in front of the whole mangled name, so the user's function and the
  // built-in of the same signature can live side by side; the old name must not stay defined.
  EXPECT_TRUE(definesUserMax(cplusplus.ir, "__userlib_Z3maxii"));
  EXPECT_FALSE(definesUserMax(cplusplus.ir, "_Z3maxii"));
}

// The pipe kernels hold a struct type and composite constants (after which
// the reader seeks back) and pipe and reservation instructions (whose
// OpenCL forms need typed pointers in the reader): every form translates,
// and the OpenCL forms call the pipe functions with pipes in the global
// space.
TEST(SpirvTranslateTest, PipesStructsAndCompositeConstantsInEachForm)
{
  std::string spirv = ReadFixture("pipe_kernels.spv");
  size_t source = FindInstruction(spirv, 3);
  ASSERT_NE(0u, source);
  // One row per form, 0, 1 and 2 in this order. The last name can be read from its mangling: after
  // PU3AS1, a pointer to address space 1, comes 15__spirv_Pipe__1, a name of 15 characters, and
  // then three ints.
  const struct {
    std::string module;
    const char* options;
    const char* reserve; // the reservation call of putReserved
  } cases[] = {
      {spirv, "", "__reserve_write_pipe"},
      {spirv, "-cl-std=CL2.0", "__reserve_write_pipe"},
      {WithWord(spirv, source + 1, 4), "", "_Z31__spirv_ReserveWritePipePacketsPU3AS115__spirv_Pipe__1iii"},
  };
  for (const auto& c : cases) {
    ParseOutcome outcome = Parse(c.module, c.options);
    ASSERT_EQ(0, outcome.code) << c.options << ": " << outcome.log;
    llvm::LLVMContext context;
    auto module = ParseBitcode(outcome.ir, context);
    ASSERT_TRUE(module);
    for (const char* kernel : {"putRecord", "putReserved", "putGroup", "relay"})
      EXPECT_TRUE(module->getFunction(kernel)) << kernel;
    llvm::Function* reserve = module->getFunction(c.reserve);
    ASSERT_TRUE(reserve) << c.reserve;
    // Fatal, because getArg(0) on the next line needs at least one argument.
    ASSERT_LT(0u, reserve->arg_size());
    EXPECT_EQ(1u, reserve->getArg(0)->getType()->getPointerAddressSpace()) << c.reserve;
  }
}

// Form 2 renames the definitions whose names are a built-in's signature;
// other names, declarations and the other forms stay as they are.
TEST(SpirvMaterializeTest, RenamesDefinitionsOfBuiltinSignaturesOnly)
{
  // Only the first function should be renamed: max with two ints is a built-in signature and has a
  // body. foo is no built-in, max of int and char is no overload, sin is only declared, and k is a
  // kernel.
  const char* text = R"(
define i32 @_Z3maxii(i32 %a, i32 %b) {
  ret i32 %a
}
define i32 @_Z3fooi(i32 %a) {
  ret i32 %a
}
define i32 @_Z3maxic(i32 %a, i8 %b) {
  ret i32 %a
}
declare float @_Z3sinf(float)
define spir_kernel void @k() {
  ret void
}
)";
  for (int form : {0, 1, 2})
  {
    // A new context and module for each form, since the materializer edits the module in place and
    // a rename would carry over into the next round.
    llvm::LLVMContext context;
    llvm::SMDiagnostic error;
    std::unique_ptr<llvm::Module> owner = llvm::parseAssemblyString(text, error, context);
    ASSERT_TRUE(owner);
    llvm::Module* module = owner.get();
    EXPECT_TRUE(ClangFECompilerMaterializeSPIRVTask(form).MaterializeSPIRV(module));
    const bool renamed = form == 2;
    // The two checks complement each other: exactly one of the old and the new name may exist,
    // which rules out a copy as well as a lost function.
    EXPECT_EQ(renamed, module->getFunction("__userlib_Z3maxii") != nullptr) << form;
    EXPECT_EQ(!renamed, module->getFunction("_Z3maxii") != nullptr) << form;
    EXPECT_NE(nullptr, module->getFunction("_Z3fooi"));
    EXPECT_NE(nullptr, module->getFunction("_Z3maxic"));
    EXPECT_NE(nullptr, module->getFunction("_Z3sinf"));
    EXPECT_NE(nullptr, module->getFunction("k"));
  }
}

// SPIR-V 1.4's additions the reader does not know: a pointer difference, a
// copy with memory operands for both sides, and string annotations on a
// structure and its member. The module builds, and the difference divides
// the distance of the addresses by the element size.
TEST(SpirvTranslateTest, VersionOnePointFourAdditionsBuild)
{
  // The module is written out by hand, so each instruction's count must match the words that
  // follow it. The version is 1.4 because the instructions under test were added with it, and both
  // copy operand sets are written out, Aligned 4 for the target and then for the source.
  const Words module = Append(Header(0x00010400), {
      Op(17, 2), 4, Op(17, 2), 6, Op(17, 2), 11, Op(14, 3), 2, 2,
      Op(15, 4), 6, 9, 0x6b,                      // OpEntryPoint Kernel %9 "k"
      Op(16, 3), 9, 31,                           // OpExecutionMode %9 ContractionOff
      Op(5632, 4), 5, 5635, 0x00676174,           // OpDecorateString %5 UserSemantic "tag"
      Op(5633, 5), 5, 0, 5635, 0x6d,              // OpMemberDecorateString %5 0 UserSemantic "m"
      Op(19, 2), 1,                               // void
      Op(21, 4), 2, 32, 0, Op(21, 4), 3, 64, 0,   // int, long
      Op(32, 4), 4, 5, 2,                         // global int*
      Op(30, 4), 5, 2, 2,                         // struct { int, int }
      Op(32, 4), 6, 5, 5, Op(32, 4), 7, 5, 3,     // global struct*, global long*
      Op(33, 8), 8, 1, 4, 4, 7, 6, 6,             // void (int*, int*, long*, struct*, struct*)
      Op(54, 5), 1, 9, 0, 8,
      Op(55, 3), 4, 10, Op(55, 3), 4, 11, Op(55, 3), 7, 12, Op(55, 3), 6, 13, Op(55, 3), 6, 14,
      Op(248, 2), 15,
      Op(403, 5), 3, 16, 11, 10,                  // %16 = OpPtrDiff %long %11 %10
      Op(62, 5), 12, 16, 2, 8,                    // OpStore %12 %16 Aligned 8
      Op(63, 7), 14, 13, 2, 4, 2, 4,              // OpCopyMemory %14 %13 Aligned 4 Aligned 4
      Op(253, 1), Op(56, 1)});
  Words bounded = module;
  // The bound must be above the highest id, which is 16, the result of the pointer difference; the
  // default of 16 would refuse it.
  bounded[3] = 17;
  std::vector<uint8_t> bytes = Bytes(bounded, false);
  ParseOutcome outcome = Parse(std::string(bytes.begin(), bytes.end()), "");
  ASSERT_EQ(0, outcome.code) << outcome.log;
  llvm::LLVMContext context;
  auto parsed = ParseBitcode(outcome.ir, context);
  ASSERT_TRUE(parsed);
  llvm::Function* kernel = parsed->getFunction("k");
  ASSERT_TRUE(kernel);
  bool dividesByFour = false, copies = false;
  for (llvm::Instruction& instruction : llvm::instructions(*kernel)) {
    // The pointers are to 32-bit ints, so the byte distance has to be divided by 4. The division
    // is signed because the difference can be negative.
    if (instruction.getOpcode() == llvm::Instruction::SDiv)
      if (auto* divisor = llvm::dyn_cast<llvm::ConstantInt>(instruction.getOperand(1)))
        dividesByFour |= divisor->getZExtValue() == 4;
    // The structure copied whole, as a load and a store or a copy call.
    copies |= llvm::isa<llvm::MemCpyInst>(instruction) ||
              (llvm::isa<llvm::LoadInst>(instruction) && instruction.getType()->isStructTy());
  }
  EXPECT_TRUE(dividesByFour);
  EXPECT_TRUE(copies);
}

// A copy whose source operand set says Aligned without its literal: the
// load the copy becomes takes no alignment from the word that follows.
TEST(SpirvTranslateTest, CopyWithTruncatedAlignmentBuilds)
{
  // The copy is six words long and ends with the second Aligned mask, with no literal after it.
  // The next word in the module is the first word of OpReturn, 1 << 16 | 253 = 65789, which must
  // not be read as the alignment.
  const Words module = Append(Header(0x00010400), {
      Op(17, 2), 4, Op(17, 2), 6, Op(17, 2), 11, Op(14, 3), 2, 2,
      Op(15, 4), 6, 9, 0x6b,                      // OpEntryPoint Kernel %9 "k"
      Op(19, 2), 1,                               // void
      Op(21, 4), 2, 32, 0,                        // int
      Op(30, 4), 5, 2, 2,                         // struct { int, int }
      Op(32, 4), 6, 5, 5,                         // global struct*
      Op(33, 5), 8, 1, 6, 6,                      // void (struct*, struct*)
      Op(54, 5), 1, 9, 0, 8,
      Op(55, 3), 6, 13, Op(55, 3), 6, 14,
      Op(248, 2), 15,
      Op(63, 6), 14, 13, 2, 4, 2,                 // OpCopyMemory %14 %13 Aligned 4 Aligned
      Op(253, 1), Op(56, 1)});
  Words bounded = module;
  // The highest id here is the label 15, so 16 is enough.
  bounded[3] = 16;
  std::vector<uint8_t> bytes = Bytes(bounded, false);
  ParseOutcome outcome = Parse(std::string(bytes.begin(), bytes.end()), "");
  ASSERT_EQ(0, outcome.code) << outcome.log;
  llvm::LLVMContext context;
  auto parsed = ParseBitcode(outcome.ir, context);
  ASSERT_TRUE(parsed);
  llvm::Function* kernel = parsed->getFunction("k");
  ASSERT_TRUE(kernel);
  for (llvm::Instruction& instruction : llvm::instructions(*kernel)) {
    if (auto* load = llvm::dyn_cast<llvm::LoadInst>(&instruction)) {
      // The structure is two ints, 8 bytes in all, so an alignment above 8 could not come from the
      // type.
      EXPECT_LE(load->getAlign().value(), 8u);
    }
  }
}

TEST(SpirvTranslateTest, MalformedModuleThatPassesTheCheck)
{
  // A function of a result type and a function type that nothing declares:
  // well formed for the scan, not for the translator.
  std::vector<uint8_t> bytes = Bytes(Append(GoodModule(), {Op(54, 5), 1, 2, 0, 3, Op(248, 2), 4, Op(56, 1)}), false);
  ParseOutcome outcome = Parse(std::string(bytes.begin(), bytes.end()), "");
  // Without this the test would also pass if the header check refused the module, since both
  // stages answer with -44.
  EXPECT_EQ(std::string::npos, outcome.log.find("Unsupported SPIR-V module")) << outcome.log;
  EXPECT_EQ(-44, outcome.code);
  EXPECT_FALSE(outcome.log.empty());
  // The translator's own assertions and source positions stay out of the log.
  EXPECT_EQ(std::string::npos, outcome.log.find("Assertion")) << outcome.log;
  EXPECT_EQ(std::string::npos, outcome.log.find(".cpp:")) << outcome.log;
  EXPECT_EQ(std::string::npos, outcome.log.find(".h:")) << outcome.log;
  // A failed translation must not hand out a partly built module.
  EXPECT_TRUE(outcome.ir.empty());
}

TEST(SpirvTranslateTest, SpecConstInfoAppends)
{
  std::string spirv = ReadFixture("specialization_kernel.spv");
  Framework::FrontEndCompiler compiler;
  ASSERT_EQ(0, compiler.Initialize(&CpuDeviceInfo(), sizeof(FECompilerAPI::CLANG_DEV_INFO)));
  // The vector starts with an entry of its own to show that the call adds to the list and leaves
  // what is there in place and in front.
  std::vector<std::pair<uint32_t, uint32_t>> info{{100, 8}};
  compiler.GetSpecConstInfo(spirv.data(), spirv.size(), info);
  ASSERT_EQ(2u, info.size());
  EXPECT_EQ((std::pair<uint32_t, uint32_t>(100, 8)), info[0]);
  // The fixture contributes a single pair, for id 7, the constant that
  // TranslatesWithSpecializationValues sets.
  EXPECT_EQ((std::pair<uint32_t, uint32_t>(7, 4)), info[1]);
}

TEST(TranslatorMissing, RequestsFailAndTheProcessGoesOn)
{
  // Loading fails without ending the process: the object can be used, says that it is not loaded
  // and keeps the loader's text for later requests.
  SPIRVTranslatorLibrary missing("/nonexistent/libzemyx_spirv_translator.so");
  EXPECT_FALSE(missing.IsLoaded());
  std::string bitcode, error;
  EXPECT_FALSE(missing.Translate("x", 1, {}, bitcode, error));
  EXPECT_NE(std::string::npos, error.find("libzemyx_spirv_translator.so")) << error;

  // A well-formed module fails its build with the loader's text.
  std::vector<uint8_t> bytes = Bytes(GoodModule(), false);
  FECompilerAPI::FESPIRVProgramDescriptor request{bytes.data(), bytes.size(), "", 0, nullptr, nullptr};
  IOCLFEBinaryResult* result = nullptr;
  // The task is a temporary, gone at the end of this statement, while the result is read and
  // released afterwards, so it must not depend on the task.
  EXPECT_EQ(-44, ClangFECompilerParseSPIRVTask(&request, CpuDeviceInfo(), {}, missing).ParseSPIRV(&result));
  ASSERT_NE(nullptr, result);
  EXPECT_NE(std::string::npos, std::string(result->GetErrorLog()).find("libzemyx_spirv_translator.so"))
      << result->GetErrorLog();
  result->Release();
  // The caller owns the returned object. Without a translator it is still an object, with a count
  // of 0, and not a null pointer.
  std::unique_ptr<OCLFESpecConstInfo> constants(
      ClangFECompilerParseSPIRVTask(&request, CpuDeviceInfo(), {}, missing).getSpecConstInfo());
  ASSERT_NE(nullptr, constants);
  EXPECT_EQ(0u, constants->getSpecConstCount());
}

namespace {

/// A front end that answers every compile with a SPIR-V module.
class SpirvAnsweringCompiler final : public ClangFECompiler {
public:
  // Keeps a reference to the caller's flag and passes it on to its results, so the flag must
  // outlive the compiler and the results it handed out.
  SpirvAnsweringCompiler(std::string spirv, bool& released)
      : ClangFECompiler(CpuDeviceInfo()), m_spirv(std::move(spirv)), m_released(released)
  {
  }

protected:
  // Stands in for the real compile and ignores the descriptor, options included. What
  // CompileProgram does with a SPIR-V answer can thus be seen alone.
  int RunCompileTask(FECompilerAPI::FECompileProgramDescriptor*, IOCLFEBinaryResult** out) override
  {
    class Result final : public IOCLFEBinaryResult {
    public:
      // Copies the module, so the result stays valid apart from the compiler that made it.
      Result(const std::string& ir, bool& released) : m_ir(ir), m_released(released) {}
      size_t GetIRSize() const override { return m_ir.size(); }
      const char* GetIR() const override { return m_ir.data(); }
      const char* GetIRName() const override { return ""; }
      int GetIRType() const override { return 0; }
      const char* GetErrorLog() const override { return ""; }
      void Release() override
      {
        // The flag is set before the delete because the reference to it is a member of the object
        // being destroyed.
        m_released = true;
        delete this;
      }

    private:
      std::string m_ir;
      bool& m_released;
    };
    *out = new Result(m_spirv, m_released);
    return 0;
  }

private:
  std::string m_spirv;
  bool& m_released;
};

} // namespace

TEST(SpirvTranslateTest, CompileAnsweredWithSpirvIsTranslated)
{
  bool released = false;
  // Created with new and given up through Release at the end of the test, like a compiler obtained
  // from the factory function.
  auto* compiler = new SpirvAnsweringCompiler(ReadFixture("specialization_kernel.spv"), released);
  FECompilerAPI::FECompileProgramDescriptor descriptor{"", 0, nullptr, nullptr, "-cl-std=CL3.0"};
  IOCLFEBinaryResult* result = nullptr;
  EXPECT_EQ(0, compiler->CompileProgram(&descriptor, &result));
  // CompileProgram has to release the intermediate result itself, since the caller receives only
  // the translated one.
  EXPECT_TRUE(released);
  ASSERT_TRUE(result);
  EXPECT_EQ(3, result->GetIRType());
  std::string ir(result->GetIR(), result->GetIRSize());
  result->Release();
  llvm::LLVMContext context;
  auto module = ParseBitcode(ir, context);
  ASSERT_TRUE(module);
  EXPECT_TRUE(module->getFunction("spec_kernel"));

  // Options the front end would reject fail the re-parse.
  descriptor.options = "-foo";
  EXPECT_EQ(-66, compiler->CompileProgram(&descriptor, &result));
  // A failed request hands out a result as well, and the caller has to release it.
  result->Release();
  compiler->Release();
}

namespace {

/// Runs "sycl-kernel-builtin-import" over `module` with the shared and the
/// a3 tier library, read lazily into its context and kept in `library`;
/// false with the reason when a library does not read.
bool ImportBuiltins(llvm::Module& module, std::vector<std::unique_ptr<llvm::Module>>& library,
                    std::string& error)
{
  // Plain pointers for the analysis; ownership stays with `library`, which the caller keeps alive.
  std::vector<llvm::Module*> modules;
  for (const char* file : {"vexabifshared.rtl", "vexabifa3.rtl"}) {
    llvm::SMDiagnostic diagnostic;
    // Read into the context of the target module, because functions can be linked only between
    // modules that share one. The read is lazy, so bodies are loaded when they are needed.
    library.push_back(llvm::getLazyIRFileModule(std::string(ZEMYX_BUILTIN_LIBRARY_DIR) + "/" + file,
                                                diagnostic, module.getContext()));
    if (!library.back()) {
      error = std::string(file) + ": " + diagnostic.getMessage().str();
      return false;
    }
    modules.push_back(library.back().get());
  }
  llvm::PassBuilder builder;
  ZemyxTest::AnalysisManagers managers(builder);
  // The factory captures the local list by reference, which holds because the pass runs before
  // this function returns. The analysis has to be registered before the run that asks for it.
  managers.MAM.registerPass([&] { return llvm::BuiltinLibInfoAnalysis(modules); });
  llvm::BuiltinImportPass("a3").run(module, managers.MAM);
  return true;
}

} // namespace

// Modules of the SPIR-V reader carry no data-layout type metadata, as read
// and once the built-in import has linked the tier library's bodies in: the
// reader's verdict says so, pointer-free structs are typed from the IR, the
// list node (a pointer field) is not, target-extension types are atomic and
// printing changes nothing.
TEST(SpirvTranslateTest, ReadModulesCarryNoDataLayoutTypes)
{
  // The lines are fragments that must occur in the printed report. The flag tells whether the
  // kernels use built-ins with bodies in the library, which decides if the import should add
  // definitions.
  const struct {
    const char* fixture;
    std::vector<const char*> lines;
    bool usesLibraryBodies;
  } cases[] = {
      {"struct_kernels.spv",
       {"verdict: false (no zemyx.dtrans.types)", "%struct.node: pointer fields, needs a descriptor",
        "%struct.particle: typed from the IR, fields 3"},
       false},
      {"vector_add.spv", {"verdict: false (no zemyx.dtrans.types)"}, false},
      {"ext_types.spv", {"verdict: false (no zemyx.dtrans.types)"}, true},
      {"image_kernels.spv", {"verdict: false (no zemyx.dtrans.types)"}, true},
      {"pipe_kernels.spv",
       {"verdict: false (no zemyx.dtrans.types)", "%struct.Record: typed from the IR, fields 4"},
       true},
  };
  // Counts functions with bodies, so the import can be judged by the growth of this number
  // whatever the functions are called.
  auto Definitions = [](const llvm::Module& module) {
    size_t count = 0;
    for (const llvm::Function& function : module)
      count += !function.isDeclaration();
    return count;
  };
  // First the modules as read, then the same fixtures parsed afresh and run through the import.
  // The expected lines are the same in both rounds.
  for (const bool imported : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.fixture) + (imported ? ", built-ins imported" : ""));
      ParseOutcome outcome = Parse(ReadFixture(c.fixture), "");
      ASSERT_EQ(0, outcome.code) << outcome.log;
      llvm::LLVMContext context;
      auto module = ParseBitcode(outcome.ir, context);
      ASSERT_TRUE(module);
      // Declared after the context, and so destroyed before it, and kept until the end of the
      // round so that the library modules live through the checks.
      std::vector<std::unique_ptr<llvm::Module>> library;
      if (imported) {
        std::string error;
        const size_t before = Definitions(*module);
        ASSERT_TRUE(ImportBuiltins(*module, library, error)) << error;
        // Image and pipe built-ins have bodies in the library.
        EXPECT_EQ(Definitions(*module) > before, c.usesLibraryBodies);
      }
      std::string before, after, printed;
      llvm::raw_string_ostream beforeStream(before), afterStream(after), printedStream(printed);
      // The module is printed as text before and after the report, and the two texts are compared
      // to show that the report does not change the module.
      module->print(beforeStream, nullptr);
      llvm::dtransOP::printDTransTypes(*module, printedStream);
      module->print(afterStream, nullptr);
      EXPECT_EQ(before, after);
      for (const char* line : c.lines)
        EXPECT_NE(std::string::npos, printed.find(line)) << line << " not in\n" << printed;
      // Whatever the reader made of the run-time's opaque types is opaque
      // or atomic, never a struct with fields.
      for (llvm::StructType* type : module->getIdentifiedStructTypes()) {
        // Only the types whose names start with "opencl." are held to this; a module without such
        // types passes.
        if (type->getName().starts_with("opencl.")) {
          EXPECT_NE(std::string::npos, printed.find(("%" + type->getName() + ": opaque").str()))
              << type->getName().str();
        }
      }
    }
  }
}
