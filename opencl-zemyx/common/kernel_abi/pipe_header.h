/* The control header at the start of every pipe's storage, shared by the
 * framework, which writes it when it makes the pipe, and the kernel-side pipe
 * built-ins, which own it afterwards. The packets follow it.
 *
 * Positions count packets from creation and wrap at an even multiple of the
 * capacity below 2^40 (ZEMYX_PIPE_PERIOD), so a position names the same slot,
 * and a lap of the same parity, on both sides of the wrap. Writers and readers
 * each keep the next position they reserve in a position word, on a cache line
 * of their own. Each line also holds a copy of the fixed facts, which the other
 * side reads: a side's own line then moves between workers only for its
 * position. A position word's low 40 bits hold a position and its top 24 bits a
 * ticket count (ZEMYX_PIPE_TICKET_*): a word whose top bits are zero is the
 * position alone.
 *
 * Beside the storage, the framework gives every pipe one 64-bit word per
 * slot (`slots`, zeroed): whether the slot is free for the writer of its next
 * position or full for its reader, with the parity of that position's lap, or
 * the head of an uncommitted reservation (ZEMYX_PIPE_SLOT_*). */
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
    /* Readers' line (with the writers' copies of the fixed facts). The
       capacity in packets plus one. */
    zemyx_pipe_u32 end;
    /* Bytes per packet; a call whose packet type is larger changes nothing. */
    zemyx_pipe_u32 packet_size;
    /* The readers' position word: the next position a reader reserves. */
    zemyx_pipe_u64 read_position;
    /* ZEMYX_PIPE_PERIOD of the capacity. */
    zemyx_pipe_u64 period;
    /* Address of the slot words. */
    zemyx_pipe_u64 slots;
    /* The readers' positions from read_position up to this one were seen
       full for their laps (none when it is not ahead by at most the
       capacity). */
    zemyx_pipe_u64 read_ready;
    zemyx_pipe_u32 reserved0[6];
    /* Writers' line: their position, then the readers' copies of the fixed
       facts, and how far the writers' positions were seen free. */
    zemyx_pipe_u64 write_position;
    zemyx_pipe_u64 write_period;
    zemyx_pipe_u64 write_slots;
    zemyx_pipe_u32 write_capacity;
    zemyx_pipe_u32 write_packet_size;
    zemyx_pipe_u64 write_ready;
    zemyx_pipe_u32 reserved1[6];
};

#define ZEMYX_PIPE_HEADER_SIZE 128

/* Position words. The low bits are a position; the top bits count tickets:
 * a side that knows more slots ready than it reserves leaves the rest to
 * single packets as tickets, which one fetch-and-add of
 * ZEMYX_PIPE_TICKET_ONE takes. The word's position is then the end of those
 * slots, and a count of ZEMYX_PIPE_TICKETS - k (k at most
 * ZEMYX_PIPE_TICKET_MAX) means k tickets left, the next one for the position
 * k before that end. Any other count means none; the adds that find none
 * push it on without effect. */
#define ZEMYX_PIPE_POSITION_BITS 40
#define ZEMYX_PIPE_POSITION_MASK ((((zemyx_pipe_u64)1) << ZEMYX_PIPE_POSITION_BITS) - 1)
#define ZEMYX_PIPE_TICKET_ONE (((zemyx_pipe_u64)1) << ZEMYX_PIPE_POSITION_BITS)
#define ZEMYX_PIPE_TICKETS (1u << (64 - ZEMYX_PIPE_POSITION_BITS))
#define ZEMYX_PIPE_TICKET_MAX 1024u

/* The period of the positions for a capacity of `capacity` packets: the
 * largest multiple of twice the capacity below 2^40, so the last lap before
 * the wrap is odd and the first after it even. */
#define ZEMYX_PIPE_PERIOD(capacity)                                                                \
    ((zemyx_pipe_u64)(capacity)*2 * (ZEMYX_PIPE_POSITION_MASK / ((zemyx_pipe_u64)(capacity)*2)))

/* Slot words. The lowest two bits are the state. A free or full slot holds
 * the parity of its position's lap in bit 2 and nothing else, so zero is a
 * slot free for lap 0. The head slot of an uncommitted reservation holds, in
 * its lower half, the lowest 30 bits of the lap above the state, and in its
 * upper half the reservation's count; the reservation id the kernel gets is
 * that lower half above the first slot. */
#define ZEMYX_PIPE_SLOT_FREE 0u
#define ZEMYX_PIPE_SLOT_FULL 1u
#define ZEMYX_PIPE_SLOT_WRITING 2u /* head of a write reservation */
#define ZEMYX_PIPE_SLOT_READING 3u /* head of a read reservation */
#define ZEMYX_PIPE_SLOT_WORD(state, lap) ((((zemyx_pipe_u64)(lap)&1) << 2) | (state))

#ifdef __cplusplus
static_assert(sizeof(struct zemyx_pipe_header) == ZEMYX_PIPE_HEADER_SIZE,
              "the pipe header is 128 bytes");
static_assert(__builtin_offsetof(struct zemyx_pipe_header, write_position) == 64,
              "the writers' fields start a cache line");
#else
_Static_assert(sizeof(struct zemyx_pipe_header) == ZEMYX_PIPE_HEADER_SIZE,
               "the pipe header is 128 bytes");
_Static_assert(__builtin_offsetof(struct zemyx_pipe_header, write_position) == 64,
               "the writers' fields start a cache line");
#endif

#endif
