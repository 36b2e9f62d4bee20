// Pipes: the functions Clang calls for read_pipe, write_pipe and the
// reservations, over the header of pipe_header.h, in the forms the module
// passes leave (a pipe and a reservation are pointers to global memory).
//
// No call waits, locks or allocates. A side (writers or readers) reserves
// with one compare-and-swap on its reserved position; a commit adds its count
// to the side's done count, and when the done count reaches the reserved
// position every reservation below it is committed, so the committer hands
// that position to the other side. Packets thus become readable, and slots
// writable, once their reservation and every earlier one are committed.
//
// A reservation handed to the kernel is its tag (lap of its first position
// and side) in the upper half and its first slot in the lower half. Until its
// commit it also lives in the pipe's record of that slot (tag and count); the
// commit takes the record away with one compare-and-swap before it counts,
// so committing twice, committing a made-up id, or touching packets through a
// committed reservation does nothing. Packets of a reservation are found
// without a division. Slot indices are always below the capacity and packet
// sizes at most the pipe's own, so no call touches memory outside the pipe's
// storage, whatever its arguments.
#include "bif.h"
#include "pipe_header.h"

typedef __global struct zemyx_pipe_header pipe_header;

// All ones (CLK_NULL_RESERVE_ID) is no reservation: its slot half is above
// every slot, since the capacity plus one fits in 32 bits.
#define NO_RESERVATION (~(ulong)0)

// The tag of a reservation whose first position is on lap `lap`, in the upper
// half of its id and of its record; never zero for writers.
static inline ulong reservation_tag(ulong lap, bool writing) {
    return ((lap << 1) | (writing ? 1 : 0)) << 32;
}
#define TAG_MASK (~(ulong)0xFFFFFFFF)

// The record of the reservation starting at `slot`: its tag in the upper
// half, its count in the lower half. Zero is no record.
static inline volatile __global ulong *record(pipe_header *p, uint slot) {
    return (volatile __global ulong *)p->reservations + slot;
}

// The capacity in packets; 0 for a header no creation wrote.
static inline uint capacity(pipe_header *p) {
    uint end = p->end;
    return end == 0 ? 0 : end - 1;
}

// Positions wrap at a multiple of the capacity.
static inline ulong advance(ulong position, ulong n, ulong period) {
    return n >= period - position ? n - (period - position) : position + n;
}
static inline ulong distance(ulong from, ulong to, ulong period) {
    return to >= from ? to - from : to + (period - from);
}

// The side's shared positions.
struct side {
    volatile __global ulong *reserved;
    volatile __global ulong *done;
    volatile __global ulong *handed; // handed to the other side
    volatile __global ulong *limit;  // what the other side handed over
};

static inline struct side writers(pipe_header *p) {
    struct side s = {&p->write_reserved, &p->write_done, &p->write_published, &p->read_released};
    return s;
}
static inline struct side readers(pipe_header *p) {
    struct side s = {&p->read_reserved, &p->read_done, &p->read_released, &p->write_published};
    return s;
}

// Reserves n packets on one side; the first position in *start. Writers may
// fill what readers released (their limit is capacity packets past it),
// readers may take what writers published.
static bool reserve(pipe_header *p, struct side s, bool writing, uint n, ulong *start) {
    uint m = capacity(p);
    if (n == 0 || n > m)
        return false;
    ulong period = p->period;
    // Writers read the released position before their own, readers their own
    // before the published one: either way the limit is never behind the
    // reserved position it is compared with.
    ulong limit = writing ? __atomic_load_n(s.limit, __ATOMIC_ACQUIRE) : 0;
    ulong position = __atomic_load_n(s.reserved, __ATOMIC_SEQ_CST);
    for (;;) {
        ulong room;
        if (writing) {
            ulong used = distance(limit, position, period);
            if (used > m)
                return false; // a header no pipe function wrote
            room = m - used;
        } else {
            limit = __atomic_load_n(s.limit, __ATOMIC_ACQUIRE);
            room = distance(position, limit, period);
            if (room > m)
                return false;
        }
        if (n > room)
            return false;
        if (__atomic_compare_exchange_n(s.reserved, &position, advance(position, n, period), false,
                                        __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
            *start = position;
            return true;
        }
    }
}

// Marks n reserved packets of one side done; hands the reserved position
// over when every reservation below it is done.
static void commit(pipe_header *p, struct side s, uint n) {
    uint m = capacity(p);
    if (n == 0 || n > m)
        return;
    ulong period = p->period;
    ulong done = __atomic_load_n(s.done, __ATOMIC_RELAXED);
    ulong next;
    do {
        next = advance(done, n, period);
    } while (!__atomic_compare_exchange_n(s.done, &done, next, false, __ATOMIC_SEQ_CST,
                                          __ATOMIC_RELAXED));
    // Every reservation counted in `next` was made before this load, so the
    // two are equal only when nothing below the reserved position is pending.
    ulong reserved = __atomic_load_n(s.reserved, __ATOMIC_SEQ_CST);
    if (next != reserved)
        return;
    ulong handed = __atomic_load_n(s.handed, __ATOMIC_RELAXED);
    // Only forward: a committer that saw an older position leaves a newer one.
    while (handed != reserved && distance(handed, reserved, period) <= m) {
        if (__atomic_compare_exchange_n(s.handed, &handed, reserved, false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_RELAXED))
            break;
    }
}

// The packet storage of slot `slot`.
static inline __global uchar *packet(pipe_header *p, ulong slot) {
    return (__global uchar *)(p + 1) + slot * p->packet_size;
}

static inline void copy(__generic uchar *to, const __generic uchar *from, uint size) {
    for (uint i = 0; i < size; ++i)
        to[i] = from[i];
}

// A call whose packet type is larger than the pipe's packets: refused.
static inline bool fits(pipe_header *p, uint size) { return size <= p->packet_size; }

int __write_pipe_2(pipe_header *p, const __generic void *data, uint size, uint align) {
    ulong start;
    if (!fits(p, size) || !reserve(p, writers(p), true, 1, &start))
        return -1;
    copy((__generic uchar *)packet(p, start % capacity(p)), (const __generic uchar *)data, size);
    commit(p, writers(p), 1);
    return 0;
}

int __read_pipe_2(pipe_header *p, __generic void *data, uint size, uint align) {
    ulong start;
    if (!fits(p, size) || !reserve(p, readers(p), false, 1, &start))
        return -1;
    copy((__generic uchar *)data, (const __generic uchar *)packet(p, start % capacity(p)), size);
    commit(p, readers(p), 1);
    return 0;
}

// The first slot of reservation `id`, if it is below the capacity and the
// upper half of `id` is a tag of this side.
static inline bool first_slot(pipe_header *p, __global void *id, bool writing, uint *slot) {
    ulong word = (ulong)id;
    *slot = (uint)word;
    return *slot < capacity(p) && ((word >> 32) & 1) == (writing ? 1 : 0);
}

// The slot of packet `index` of an uncommitted reservation of this side;
// false outside it.
static bool reserved_slot(pipe_header *p, __global void *id, bool writing, uint index,
                          ulong *slot) {
    uint first;
    if (!first_slot(p, id, writing, &first))
        return false;
    ulong held = __atomic_load_n(record(p, first), __ATOMIC_ACQUIRE);
    // The record's count is at most the capacity unless the table was
    // overwritten; the index is held below both.
    uint m = capacity(p);
    if (held == 0 || (held & TAG_MASK) != ((ulong)id & TAG_MASK) || index >= (uint)held ||
        index >= m)
        return false;
    ulong at = (ulong)first + index;
    *slot = at >= m ? at - m : at;
    return true;
}

int __write_pipe_4(pipe_header *p, __global void *id, uint index, const __generic void *data,
                   uint size, uint align) {
    ulong slot;
    if (!fits(p, size) || !reserved_slot(p, id, true, index, &slot))
        return -1;
    copy((__generic uchar *)packet(p, slot), (const __generic uchar *)data, size);
    return 0;
}

int __read_pipe_4(pipe_header *p, __global void *id, uint index, __generic void *data, uint size,
                  uint align) {
    ulong slot;
    if (!fits(p, size) || !reserved_slot(p, id, false, index, &slot))
        return -1;
    copy((__generic uchar *)data, (const __generic uchar *)packet(p, slot), size);
    return 0;
}

// A reservation of n packets for the kernel: the side's positions move as for
// a single packet, and the record of the first slot names it until its
// commit. Every earlier reservation starting at that slot was committed
// before the slot could be reserved again, so the record is free.
static __global void *reserve_id(pipe_header *p, bool writing, uint n, uint size) {
    ulong start;
    if (!fits(p, size) || !reserve(p, writing ? writers(p) : readers(p), writing, n, &start))
        return (__global void *)NO_RESERVATION;
    uint m = capacity(p);
    uint slot = (uint)(start % m);
    ulong tag = reservation_tag(start / m, writing);
    __atomic_store_n(record(p, slot), tag | n, __ATOMIC_RELEASE);
    return (__global void *)(tag | slot);
}

// Commits a reservation the kernel holds: only the call that takes its record
// away counts it.
static void commit_id(pipe_header *p, __global void *id, bool writing) {
    uint first;
    if (!first_slot(p, id, writing, &first))
        return;
    volatile __global ulong *slot = record(p, first);
    ulong tag = (ulong)id & TAG_MASK;
    ulong held = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    do {
        if (held == 0 || (held & TAG_MASK) != tag)
            return;
    } while (!__atomic_compare_exchange_n(slot, &held, 0, false, __ATOMIC_ACQ_REL,
                                          __ATOMIC_ACQUIRE));
    commit(p, writing ? writers(p) : readers(p), (uint)held);
}

__global void *__reserve_write_pipe(pipe_header *p, uint n, uint size, uint align) {
    return reserve_id(p, true, n, size);
}
__global void *__reserve_read_pipe(pipe_header *p, uint n, uint size, uint align) {
    return reserve_id(p, false, n, size);
}
void __commit_write_pipe(pipe_header *p, __global void *id, uint size, uint align) {
    commit_id(p, id, true);
}
void __commit_read_pipe(pipe_header *p, __global void *id, uint size, uint align) {
    commit_id(p, id, false);
}

// The work-group forms: the barrier passes run these once per work-group, so
// each call is the group's one reservation or commit.
__global void *__work_group_reserve_write_pipe(pipe_header *p, uint n, uint size, uint align) {
    return reserve_id(p, true, n, size);
}
__global void *__work_group_reserve_read_pipe(pipe_header *p, uint n, uint size, uint align) {
    return reserve_id(p, false, n, size);
}
void __work_group_commit_write_pipe(pipe_header *p, __global void *id, uint size, uint align) {
    commit_id(p, id, true);
}
void __work_group_commit_read_pipe(pipe_header *p, __global void *id, uint size, uint align) {
    commit_id(p, id, false);
}

// The packets published and not yet taken by a reader.
static uint packets(pipe_header *p) {
    uint m = capacity(p);
    if (m == 0)
        return 0;
    ulong period = p->period;
    ulong taken = __atomic_load_n(&p->read_reserved, __ATOMIC_SEQ_CST);
    ulong published = __atomic_load_n(&p->write_published, __ATOMIC_SEQ_CST);
    ulong count = distance(taken, published, period);
    return count > m ? 0 : (uint)count;
}

uint __get_pipe_num_packets_ro(pipe_header *p, uint size, uint align) { return packets(p); }
uint __get_pipe_num_packets_wo(pipe_header *p, uint size, uint align) { return packets(p); }
uint __get_pipe_max_packets_ro(pipe_header *p, uint size, uint align) { return capacity(p); }
uint __get_pipe_max_packets_wo(pipe_header *p, uint size, uint align) { return capacity(p); }

// is_valid_reserve_id under its mangled name, over the lowered reservation.
bool valid_reservation(__global void *id) __asm__("_Z19is_valid_reserve_id13ocl_reserveid");
bool valid_reservation(__global void *id) { return (ulong)id != NO_RESERVATION; }
