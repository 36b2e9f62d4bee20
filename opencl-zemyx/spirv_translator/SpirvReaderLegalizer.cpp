#include "SpirvReaderLegalizer.h"

#include <unordered_map>

namespace Zemyx::OpenCL::SpirvTranslator {

namespace {

constexpr size_t kHeaderWords = 5;

enum Opcode : uint32_t {
  OpTypeBool = 20,
  OpTypeInt = 21,
  OpTypeFloat = 22,
  OpConstantFalse = 42,
  OpConstant = 43,
  OpConstantNull = 46,
};

uint32_t Instruction(uint32_t opcode, uint32_t wordCount) { return wordCount << 16 | opcode; }

} // namespace

bool LegalizeForReader(const uint32_t* words, size_t count, std::vector<uint32_t>& legalized)
{
  legalized.clear();
  if (!words || count < kHeaderWords)
    return false;
  // Result id of each scalar type: its width in words, 0 for a boolean.
  std::unordered_map<uint32_t, uint32_t> scalarWords;
  bool needed = false;
  for (size_t index = kHeaderWords; index < count;) {
    const uint32_t opcode = words[index] & 0xffff;
    const uint32_t wordCount = words[index] >> 16;
    if (wordCount == 0 || wordCount > count - index)
      return false;
    if ((opcode == OpTypeInt || opcode == OpTypeFloat) && wordCount >= 3)
      scalarWords[words[index + 1]] = words[index + 2] > 32 ? 2 : 1;
    else if (opcode == OpTypeBool && wordCount >= 2)
      scalarWords[words[index + 1]] = 0;
    else if (opcode == OpConstantNull && wordCount == 3 && scalarWords.count(words[index + 1]))
      needed = true;
    index += wordCount;
  }
  if (!needed)
    return false;

  legalized.reserve(count + count / 8);
  legalized.assign(words, words + kHeaderWords);
  for (size_t index = kHeaderWords; index < count;) {
    const uint32_t opcode = words[index] & 0xffff;
    const uint32_t wordCount = words[index] >> 16;
    auto scalar = opcode == OpConstantNull && wordCount == 3 ? scalarWords.find(words[index + 1]) : scalarWords.end();
    if (scalar == scalarWords.end()) {
      legalized.insert(legalized.end(), words + index, words + index + wordCount);
    } else if (scalar->second == 0) {
      legalized.insert(legalized.end(), {Instruction(OpConstantFalse, 3), words[index + 1], words[index + 2]});
    } else {
      // The literal of a zero is zero words, also for a 16-bit float, whose
      // high bits are zero.
      legalized.insert(legalized.end(), {Instruction(OpConstant, 3 + scalar->second), words[index + 1], words[index + 2]});
      legalized.insert(legalized.end(), scalar->second, 0u);
    }
    index += wordCount;
  }
  return true;
}

} // namespace Zemyx::OpenCL::SpirvTranslator
