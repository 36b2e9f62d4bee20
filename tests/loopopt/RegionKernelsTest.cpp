// Region identification over the loop-nest kernels as a -loopopt build gives
// them to SSA deconstruction: the regions of every function are disjoint,
// hold their entry and exit blocks and their loops, and the entry dominates
// every member; the loop with a barrier gets none.

#include "LoopOptTestSupport.h"

#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/Dominators.h>
#include <llvm/Support/MemoryBuffer.h>

#include <zstd.h>

#include <set>
#include <string>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// Failure is reported without a fatal assertion, which cannot be used in a function that returns a
// value. The caller gets an empty string and has to check for it.
std::string readKernels(StringRef File) {
  SmallString<256> Path(ZEMYX_LOOPOPT_KERNELS_DIR);
  Path += "/";
  Path += File;
  auto Buffer = MemoryBuffer::getFile(Path);
  if (!Buffer) {
    ADD_FAILURE() << "cannot read " << Path.str().str();
    return std::string();
  }
  // The text is copied out because the buffer is freed on return. The copy keeps zero bytes, which
  // compressed input may contain.
  return (*Buffer)->getBuffer().str();
}

/// The compressed corpus file, decompressed.
std::string readCompressedKernels(StringRef File) {
  const std::string Packed = readKernels(File);
  const unsigned long long Size = ZSTD_getFrameContentSize(Packed.data(), Packed.size());
  // The size comes from the frame header and decides the allocation below, so it is checked first.
  // The cap is 64 * 2^20 = 67108864 bytes, and exactly that many still pass. An unreadable file
  // arrives here empty and is reported a second time.
  if (Size == ZSTD_CONTENTSIZE_ERROR || Size == ZSTD_CONTENTSIZE_UNKNOWN || Size > (64u << 20)) {
    ADD_FAILURE() << File.str() << " is no zstd frame of a known size";
    return std::string();
  }
  std::string Text(Size, '\0');
  const size_t Got = ZSTD_decompress(Text.data(), Text.size(), Packed.data(), Packed.size());
  // A frame that decodes to fewer bytes than its header promised is refused too, or the text would
  // end in zero bytes.
  if (ZSTD_isError(Got) || Got != Size) {
    ADD_FAILURE() << File.str() << " does not decompress";
    return std::string();
  }
  return Text;
}

void checkRegionsOf(zemyx_test::AnalysedModule &AM, Function &F, unsigned Level) {
  SCOPED_TRACE(F.getName().str() + " at level " + std::to_string(Level));
  DominatorTree &DT = AM.get<DominatorTreeAnalysis>(F.getName());
  auto RI = AM.identify(F.getName(), Level);
  // Shared by all regions of this function at this level, so a block listed twice fails whether
  // the repeat is in another region or the same one.
  std::set<const BasicBlock *> Seen;
  for (const IRRegion &R : *RI) {
    ASSERT_NE(R.getEntryBBlock(), nullptr);
    EXPECT_TRUE(R.containsBBlock(R.getEntryBBlock()));
    // Only a function-level region may lack an exit block.
    if (R.getExitBBlock()) {
      EXPECT_TRUE(R.containsBBlock(R.getExitBBlock()));
    } else {
      EXPECT_TRUE(R.isFunctionLevel());
    }
    for (const BasicBlock *BB : R.getBBlocks()) {
      EXPECT_TRUE(Seen.insert(BB).second) << "block in two regions";
      EXPECT_TRUE(R.containsBBlock(BB));
      // LLVM treats an unreachable block as dominated by every block, so the check would prove
      // nothing there.
      if (DT.isReachableFromEntry(BB)) {
        EXPECT_TRUE(DT.dominates(R.getEntryBBlock(), BB));
      }
    }
    for (const BasicBlock *BB : R.getNonLoopBBlocks())
      EXPECT_TRUE(R.containsBBlock(BB));
    // The blocks of an outermost loop include those of the loops nested in it, so whole nests are
    // covered.
    for (const Loop *L : R.getOutermostLoops())
      for (const BasicBlock *BB : L->blocks())
        EXPECT_TRUE(R.containsBBlock(BB));
  }
  if (F.getName().contains("barrier_loop")) {
    EXPECT_EQ(RI->getNumRegions(), 0u);
  }
}

TEST(RegionKernels, RegionsOfEveryFunctionAreWellFormed) {
  const std::string Text = readKernels("loopnests.ll");
  ASSERT_FALSE(Text.empty());
  zemyx_test::AnalysedModule AM(Text);
  ASSERT_TRUE(AM.ok());
  unsigned WithRegions = 0;
  for (Function &F : AM.module()) {
    if (F.isDeclaration())
      continue;
    for (unsigned Level : {2u, 3u})
      checkRegionsOf(AM, F, Level);
    // The comparison adds 0 or 1, so this counts functions with a region at level 2, not regions.
    WithRegions += AM.identify(F.getName(), 2)->getNumRegions() != 0;
  }
  // Every kernel but the barrier loop has loops HIR takes.
  EXPECT_GE(WithRegions, 10u);
}

// No minimum number of regions is asked for here, so a function without any passes.
TEST(RegionKernels, PipelineCorpusRegionsAreWellFormed) {
  const std::string Text = readCompressedKernels("pipeline-corpus.ll.zst");
  ASSERT_FALSE(Text.empty());
  zemyx_test::AnalysedModule AM(Text);
  ASSERT_TRUE(AM.ok());
  for (Function &F : AM.module())
    if (!F.isDeclaration())
      for (unsigned Level : {2u, 3u})
        checkRegionsOf(AM, F, Level);
}

} // namespace
