//===- VPRecordSlab.h - Instruction records of a plan copy ------*- C++ -*-===//
//
// A plan copy makes one instruction record per original, in block order. On
// the general heap those records land wherever earlier plans left holes, so
// after a few plans a walk over a copy reads a random line per record. A
// slab hands the copy's records out one after another from chunks of its
// own, so every later walk in block order reads memory in sequence.
//
// Records stay individually owned: whoever holds one deletes it as before
// (its block, or the loop's list of unlinked instructions, which outlives
// the plan). Each chunk counts the records it still holds and goes back to
// the heap with its last one, whatever thread or owner deletes it.
//
// Under AddressSanitizer every record comes from the heap, so a use after
// delete stays visible.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPRECORDSLAB_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPRECORDSLAB_H

#include <cstddef>

namespace llvm {
namespace vpo {

class VPInstruction;

class VPRecordSlab {
public:
  /// Chunks are aligned to their size, so a record finds its chunk from its
  /// own address. Small enough that an erased record kept alive by the
  /// loop's unlinked list keeps little memory of a dropped plan with it.
  static constexpr size_t ChunkSize = 16 * 1024;

  /// Becomes the slab of this thread until destroyed.
  VPRecordSlab();
  VPRecordSlab(const VPRecordSlab &) = delete;
  VPRecordSlab &operator=(const VPRecordSlab &) = delete;
  /// Gives up its hold on the chunk being filled; records already made
  /// keep their chunks.
  ~VPRecordSlab();

  /// The next instruction record this thread allocates comes from the
  /// slab: one record, so records a constructor might make on the way stay
  /// on the heap.
  void arm() { Armed = true; }
  /// Marks `I`, the record made since arm(), as the slab's; a record made
  /// on the heap (the slab off, or a record too large) is left alone.
  /// Fatal when the slab gave its record to anything but `I`.
  void adopt(VPInstruction *I);

  /// For VPInstruction's operator new: a record of `Size` bytes from the
  /// armed slab of this thread, else null.
  static void *allocateArmed(size_t Size);
  /// For VPInstruction's operator delete: gives back a record the slab
  /// marked, already destroyed.
  static void release(void *Record);
  /// For a record whose construction failed: true when it came from this
  /// thread's slab, which then takes it back.
  static bool releaseUnconstructed(void *Record);

private:
  void *allocate(size_t Size);
  void startChunk();

  VPRecordSlab *Outer;
  char *Chunk = nullptr;
  size_t Used = 0;
  void *Unadopted = nullptr;
  bool Armed = false;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPRECORDSLAB_H
