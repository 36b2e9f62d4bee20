//===- VPRecordSlab.cpp - Instruction records of a plan copy --------------===//

#include "Vectorizer/VPlan/VPRecordSlab.h"

#include "Vectorizer/VPlan/VPInstruction.h"

#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/MathExtras.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>

using namespace llvm;
using namespace llvm::vpo;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Hands out instruction records from aligned chunks and frees a chunk once its last hold is
// dropped. Slabs nest per thread: a new one becomes current, and its destructor brings back the
// outer one. allocateArmed gives at most one record per arming, which adopt then claims for the
// instruction built in it or releaseUnconstructed takes back. Records and the filling slab each
// hold the chunk, so records may outlive their slab. Under address sanitizing no record is handed
// out.
constexpr bool SlabEnabled = false;
#else
constexpr bool SlabEnabled = true;
#endif

/// At the start of every chunk: one hold per record still in it, plus one
/// while the slab fills it.
struct ChunkHeader {
  std::atomic<uint32_t> Holds;
};

/// What the heap promises, so no record class can be misaligned here.
constexpr size_t RecordAlign = alignof(std::max_align_t);
constexpr size_t FirstRecordOffset = alignTo(sizeof(ChunkHeader), RecordAlign);
static_assert(isPowerOf2_64(VPRecordSlab::ChunkSize), "chunks are found by masking");

thread_local VPRecordSlab *CurrentSlab = nullptr;

ChunkHeader *chunkOf(const void *Record) {
  return reinterpret_cast<ChunkHeader *>(reinterpret_cast<uintptr_t>(Record) &
                                         ~uintptr_t(VPRecordSlab::ChunkSize - 1));
}

void dropHold(ChunkHeader *Chunk) {
  if (Chunk->Holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Chunk->~ChunkHeader();
    std::free(Chunk);
  }
}

} // namespace

VPRecordSlab::VPRecordSlab() : Outer(CurrentSlab) { CurrentSlab = this; }

VPRecordSlab::~VPRecordSlab() {
  assert(CurrentSlab == this && "slabs end in the order they began");
  CurrentSlab = Outer;
  if (Chunk)
    dropHold(reinterpret_cast<ChunkHeader *>(Chunk));
}

void VPRecordSlab::startChunk() {
  if (Chunk)
    dropHold(reinterpret_cast<ChunkHeader *>(Chunk));
  // Aligned to its own size, so that chunkOf can find the header by clearing the low bits of a
  // record's address.
  void *Memory = std::aligned_alloc(ChunkSize, ChunkSize);
  if (!Memory)
    report_bad_alloc_error("plan record slab");
  new (Memory) ChunkHeader{{1}};
  Chunk = static_cast<char *>(Memory);
  Used = FirstRecordOffset;
}

void *VPRecordSlab::allocate(size_t Size) {
  size_t Bytes = alignTo(Size, RecordAlign);
  if (!SlabEnabled || Bytes > ChunkSize - FirstRecordOffset)
    return nullptr;
  if (!Chunk || ChunkSize - Used < Bytes)
    startChunk();
  void *Record = Chunk + Used;
  Used += Bytes;
  // The slab's own hold keeps the count above zero here, so a relaxed increment is enough.
  reinterpret_cast<ChunkHeader *>(Chunk)->Holds.fetch_add(1, std::memory_order_relaxed);
  Unadopted = Record;
  return Record;
}

void *VPRecordSlab::allocateArmed(size_t Size) {
  VPRecordSlab *Slab = CurrentSlab;
  if (!Slab || !Slab->Armed)
    return nullptr;
  // Cleared before allocating, so one arming serves one request, even one that gets null.
  Slab->Armed = false;
  return Slab->allocate(Size);
}

void VPRecordSlab::adopt(VPInstruction *I) {
  Armed = false;
  if (!Unadopted)
    return;
  if (Unadopted != I)
    report_fatal_error("a plan copy's slab record went to another record than the copy");
  Unadopted = nullptr;
  I->markInRecordSlab();
}

void VPRecordSlab::release(void *Record) { dropHold(chunkOf(Record)); }

bool VPRecordSlab::releaseUnconstructed(void *Record) {
  VPRecordSlab *Slab = CurrentSlab;
  // Only the record still awaiting adoption is taken back; on false nothing has been released.
  if (!Slab || !Record || Slab->Unadopted != Record)
    return false;
  Slab->Unadopted = nullptr;
  release(Record);
  return true;
}
