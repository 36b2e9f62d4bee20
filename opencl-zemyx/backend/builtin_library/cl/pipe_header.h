/* The control header at the start of every pipe's storage, shared by the
 * framework, which writes it when it makes the pipe, and the kernel-side pipe
 * built-ins, which own it afterwards. The packets follow it.
 *
 * Positions count packets from creation and wrap at a multiple of the
 * capacity (ZEMYX_PIPE_PERIOD), so a position names the same slot on both
 * sides of the wrap. Each side keeps three positions: how far it reserved,
 * how many of its reserved packets are done (reserved and committed in any
 * order), and how far its packets are handed to the other side (advanced to
 * the reserved position whenever the done count catches up with it).
 *
 * A reservation the kernel holds is named by its first slot and a tag of
 * its lap and side; the framework gives every pipe a table with one 64-bit
 * record per slot (`reservations`), where a reservation starting at that slot
 * keeps its count and its tag until it is committed. A commit clears the
 * record first, so a second commit of one reservation, or one of a
 * reservation that never was, finds nothing and changes nothing. */
#ifndef ZEMYX_PIPE_HEADER_H
#define ZEMYX_PIPE_HEADER_H

#ifdef __OPENCL_C_VERSION__
typedef uint zemyx_pipe_u32;
typedef ulong zemyx_pipe_u64;
#else
#include <stdint.h>
typedef uint32_t zemyx_pipe_u32;
typedef uint64_t zemyx_pipe_u64;
#endif

struct zemyx_pipe_header
{
    /* The capacity in packets plus one. */
    zemyx_pipe_u32 end;
    /* Bytes per packet; a call whose packet type is larger changes nothing. */
    zemyx_pipe_u32 packet_size;
    /* Readers: reserved, done, and released to the writers as free space. */
    zemyx_pipe_u64 read_reserved;
    zemyx_pipe_u64 read_done;
    zemyx_pipe_u64 read_released;
    /* Address of the reservation records: one 64-bit word per slot, zero
       while no uncommitted reservation starts at that slot. */
    zemyx_pipe_u64 reservations;
    /* ZEMYX_PIPE_PERIOD of the capacity, written at creation so that no
       call divides for it. */
    zemyx_pipe_u64 period;
    zemyx_pipe_u32 reserved0[4];
    /* Writers, on their own cache line: reserved, done, and published to
       the readers. */
    zemyx_pipe_u64 write_reserved;
    zemyx_pipe_u64 write_done;
    zemyx_pipe_u64 write_published;
    zemyx_pipe_u32 reserved1[10];
};

#define ZEMYX_PIPE_HEADER_SIZE 128

/* The period of the positions for a capacity of `capacity` packets: the
 * largest multiple of it below 2^64. */
#define ZEMYX_PIPE_PERIOD(capacity) ((zemyx_pipe_u64)(capacity) * (~(zemyx_pipe_u64)0 / (capacity)))

#ifdef __cplusplus
static_assert(sizeof(struct zemyx_pipe_header) == ZEMYX_PIPE_HEADER_SIZE,
              "the pipe header is 128 bytes");
#else
_Static_assert(sizeof(struct zemyx_pipe_header) == ZEMYX_PIPE_HEADER_SIZE,
               "the pipe header is 128 bytes");
#endif

#endif
