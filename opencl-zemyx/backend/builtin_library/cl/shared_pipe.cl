// Pipes: the functions Clang calls for read_pipe, write_pipe and the
// reservations, over the header and slot words of pipe_header.h, in the
// forms the module passes leave (a pipe and a reservation are pointers to
// global memory).
//
// No call waits, locks or allocates. A side (writers or readers) reserves
// n packets at its position p with one compare-and-swap of its position
// word, once the slots of p .. p + n - 1 are ready for it: free for writers
// of their lap, full for readers of their lap. The same swap leaves up to
// ZEMYX_PIPE_TICKET_MAX of the slots it knows ready beyond them as tickets
// in the word, and a single packet takes the next ticket with one
// fetch-and-add: while the pipe is far from full (for writers) or empty (for
// readers), the side's work-items reserve without retries. A
// fetch-and-add only moves a count, so whether it got a ticket, and which
// position, is in the word it replaced; one that finds none changes no
// position. After such an empty add a work-item looks at the word before it
// adds again, and a side sets a count past COUNT_RESET without tickets back
// to zero, so the count stays below COUNT_RESET plus the threads of a process
// (fewer than 2^22 on Linux): far from wrapping its 24 bits into a false
// ticket. A commit turns the slots over to
// the other side, full or free for the next lap, with plain stores; a single
// packet is reserved and committed in one call. Readers take positions in
// order, so a packet becomes readable once its reservation and every
// earlier one are committed.
//
// Why a slot's state is current: a side's position only grows, and a slot
// ready for a side changes only when that side reserves it, so while the
// position is still p the slots of p .. p + n - 1 are at most one lap
// behind; the lap's parity tells the two laps apart, and the compare-and-swap
// fails if the position word changed since the slots were read. For the same
// reason slots once seen ready stay ready until reserved: a side publishes
// how far it saw them ready (`ready`), and a reservation inside that range
// reads no slot word between reading the position and swapping it, which
// keeps the swap's window short when many work-items reserve at once.
// Tickets are such slots too, handed out by a swap that saw them ready and
// their other side's commits (acquire, then release on the word, which each
// fetch-and-add reads with acquire).
//
// A reservation handed to the kernel is the lower half of its head slot's
// word (its lap's lowest 30 bits and its side) above its first slot. The
// commit changes the head word with one compare-and-swap before it touches
// the other slots, so committing twice, committing a made-up id, or touching
// packets through a committed reservation does nothing. Slot indices are
// always below the capacity and packet sizes at most the pipe's own, so no
// call touches memory outside the pipe's storage and slot words, whatever
// its arguments.
#include "bif.h"
#include "pipe_header.h"

typedef __global struct zemyx_pipe_header pipe_header;

// All ones (CLK_NULL_RESERVE_ID) is no reservation: its slot half is above
// every slot, since the capacity plus one fits in 32 bits.
#define NO_RESERVATION (~(ulong)0)

#define LAP_TAG_MASK 0x3FFFFFFFu

// One side's view of the pipe, from its own line of the header.
struct side {
    volatile __global ulong *position;
    volatile __global ulong *ready_end; // how far the slots were seen ready
    volatile __global ulong *slots;
    __global uchar *packets;
    ulong period;
    uint capacity; // 0 for a header no creation wrote
    uint packet_size;
    bool writing;
    uint ready; // the state of a slot this side may reserve
    uint done;  // the state it leaves its committed slots in
    // Set by a reservation that should read the slots ahead from
    // `ahead_from` on, once the call has handed its own slots over.
    bool look_ahead;
    ulong ahead_from;
};

// Each side takes the fixed facts from the other side's line, which only
// the other side's position and range change: while the other side is idle
// (one launch writes, the next reads) every worker keeps that line, and the
// side's own line is fetched only by the add or swap on its position.
static inline struct side writers(pipe_header *p) {
    uint end = p->end;
    struct side s = {&p->write_position,
                     &p->write_ready,
                     (volatile __global ulong *)p->slots,
                     (__global uchar *)(p + 1),
                     p->period,
                     end == 0 ? 0 : end - 1,
                     p->packet_size,
                     true,
                     ZEMYX_PIPE_SLOT_FREE,
                     ZEMYX_PIPE_SLOT_FULL};
    return s;
}
static inline struct side readers(pipe_header *p) {
    struct side s = {&p->read_position,
                     &p->read_ready,
                     (volatile __global ulong *)p->write_slots,
                     (__global uchar *)(p + 1),
                     p->write_period,
                     p->write_capacity,
                     p->write_packet_size,
                     false,
                     ZEMYX_PIPE_SLOT_FULL,
                     ZEMYX_PIPE_SLOT_FREE};
    return s;
}

// Positions wrap at the period.
static inline ulong advance(ulong position, ulong n, ulong period) {
    return n >= period - position ? n - (period - position) : position + n;
}
static inline ulong distance(ulong from, ulong to, ulong period) {
    return to >= from ? to - from : to + (period - from);
}
static inline ulong retreat(ulong position, ulong n, ulong period) {
    return n > position ? position + (period - n) : position - n;
}

// Tickets left in a position word; a count past ZEMYX_PIPE_TICKETS - k with
// k at most ZEMYX_PIPE_TICKET_MAX leaves k.
static inline uint tickets(ulong word) {
    uint count = (uint)(word >> ZEMYX_PIPE_POSITION_BITS);
    return count >= ZEMYX_PIPE_TICKETS - ZEMYX_PIPE_TICKET_MAX ? ZEMYX_PIPE_TICKETS - count : 0;
}
// The next position a position word hands out: the one before its tickets.
static inline ulong word_position(ulong word, ulong period) {
    return retreat(word & ZEMYX_PIPE_POSITION_MASK, tickets(word), period);
}
// The word for `position` with `count` tickets after it.
static inline ulong position_word(ulong position, uint count, ulong period) {
    return (ulong)((ZEMYX_PIPE_TICKETS - count) & (ZEMYX_PIPE_TICKETS - 1))
               << ZEMYX_PIPE_POSITION_BITS |
           advance(position, count, period);
}

// The word a slot of lap `lap` holds once this side's reservation of it is
// committed: full for readers of the same lap, or free for writers of the
// next one.
static inline ulong committed_word(struct side *s, ulong lap) {
    return ZEMYX_PIPE_SLOT_WORD(s->done, s->writing ? lap : lap + 1);
}

// How many slots from `position` on, up to `limit`, are ready for this side
// in their laps; the acquire pairs with the other side's commit, so its
// packet copies are done.
static uint ready_slots(struct side *s, ulong position, uint limit) {
    uint m = s->capacity;
    uint slot = (uint)(position % m);
    ulong lap = position / m;
    uint count = 0;
    for (; count < limit; ++count) {
        ulong word = __atomic_load_n(s->slots + slot, __ATOMIC_ACQUIRE);
        if (word != ZEMYX_PIPE_SLOT_WORD(s->ready, lap))
            break;
        if (++slot == s->capacity)
            slot = 0, ++lap;
    }
    return count;
}

// Slots a side tries to know ready past the position it swaps in, so the
// swap can leave the most tickets and the next one need not read slots.
#define READY_AHEAD (2 * ZEMYX_PIPE_TICKET_MAX)

// How many slots from `from` on are known ready, reading the slots past the
// published range `ready_end` until `wanted` are, and publishing what was
// read. `from` is a position this side read after the range, or one it has
// just passed, so the range it publishes starts no later than any position
// read after it.
static ulong learn(struct side *s, ulong from, ulong ready_end, uint wanted) {
    ulong known = distance(from, ready_end, s->period);
    if (known > s->capacity)
        known = 0; // seen before the position passed it
    if (known < wanted) {
        uint more = ready_slots(s, advance(from, known, s->period), wanted - (uint)known);
        if (more > 0) {
            known += more;
            __atomic_store_n(s->ready_end, advance(from, known, s->period), __ATOMIC_RELEASE);
        }
    }
    return known;
}

// A count without tickets this high goes back to zero, so the adds that find
// no ticket never wrap it into false ones: each work-item looks at the word
// after such an add before it adds again.
#define COUNT_RESET (ZEMYX_PIPE_TICKETS / 2)

// Reserves n packets at the side's position: their first slot and its lap.
static bool reserve(struct side *s, uint n, uint *first, ulong *lap) {
    uint m = s->capacity;
    if (n == 0 || n > m)
        return false;
    ulong period = s->period;
    ulong position;
    // A single packet first tries for a ticket without looking.
    bool take = n == 1;
    for (;;) {
        if (take) {
            take = false;
            ulong word = __atomic_fetch_add(s->position, ZEMYX_PIPE_TICKET_ONE, __ATOMIC_ACQUIRE);
            uint left = tickets(word);
            if (left > 0 && (word & ZEMYX_PIPE_POSITION_MASK) < period) {
                position = word_position(word, period);
                // Halfway through the tickets of a full swap, exactly one
                // work-item reads the slots the next swap will hand out.
                s->look_ahead = left == ZEMYX_PIPE_TICKET_MAX / 2;
                s->ahead_from = advance(position, 1, period);
                break;
            }
            // None left: the count moved, no position did.
        }
        // The range is read before the position: whoever saw it ready read
        // the position first, so the range starts at or before this one.
        // The acquire pairs with the release of whoever saw the slots ready.
        ulong ready_end = __atomic_load_n(s->ready_end, __ATOMIC_ACQUIRE);
        ulong word = __atomic_load_n(s->position, __ATOMIC_RELAXED);
        if ((word & ZEMYX_PIPE_POSITION_MASK) >= period)
            return false; // a header no pipe function wrote
        if (n == 1 && tickets(word) > 0) {
            take = true;
            continue;
        }
        position = word_position(word, period);
        ulong known = distance(position, ready_end, period);
        if (known > m || known < n + ZEMYX_PIPE_TICKET_MAX)
            known = learn(s, position, ready_end, (uint)min((ulong)n + READY_AHEAD, (ulong)m));
        if (known < n) {
            // Not ready, or the position moved on while the slots were read.
            ulong now = __atomic_load_n(s->position, __ATOMIC_RELAXED);
            if (word_position(now, period) != position)
                continue;
            if (tickets(now) > 0) {
                // Fewer than n, but one for a single packet.
                take = n == 1;
                if (take)
                    continue;
                return false;
            }
            if ((uint)(now >> ZEMYX_PIPE_POSITION_BITS) < COUNT_RESET ||
                __atomic_compare_exchange_n(s->position, &now, position_word(position, 0, period),
                                            false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
                return false;
            continue;
        }
        uint left = (uint)min(known - n, (ulong)ZEMYX_PIPE_TICKET_MAX);
        if (__atomic_compare_exchange_n(s->position, &word,
                                        position_word(advance(position, n, period), left, period),
                                        false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
            break;
    }
    *first = (uint)(position % m);
    *lap = position / m;
    return true;
}

// The reading ahead a reservation asked for, after its call's own slots are
// handed over or its id made, so that no reader or writer waits on them
// meanwhile. `ahead_from` is a position the side has passed.
static void read_ahead(struct side *s) {
    if (s->look_ahead)
        learn(s, s->ahead_from, __atomic_load_n(s->ready_end, __ATOMIC_ACQUIRE),
              min(READY_AHEAD + ZEMYX_PIPE_TICKET_MAX / 2, s->capacity));
}

// Hands n committed slots from `slot` on (lap `lap`) to the other side.
static void hand_over(struct side *s, uint slot, ulong lap, uint n) {
    for (uint i = 0; i < n; ++i) {
        __atomic_store_n(s->slots + slot, committed_word(s, lap), __ATOMIC_RELEASE);
        if (++slot == s->capacity)
            slot = 0, ++lap;
    }
}

// The packet storage of slot `slot`.
static inline __global uchar *packet(struct side *s, uint slot) {
    return s->packets + (ulong)slot * s->packet_size;
}

static inline void copy(__generic uchar *to, const __generic uchar *from, uint size) {
    for (uint i = 0; i < size; ++i)
        to[i] = from[i];
}

int __write_pipe_2(pipe_header *p, const __generic void *data, uint size, uint align) {
    struct side s = writers(p);
    uint slot;
    ulong lap;
    if (size > s.packet_size || !reserve(&s, 1, &slot, &lap))
        return -1;
    copy((__generic uchar *)packet(&s, slot), (const __generic uchar *)data, size);
    hand_over(&s, slot, lap, 1);
    read_ahead(&s);
    return 0;
}

int __read_pipe_2(pipe_header *p, __generic void *data, uint size, uint align) {
    struct side s = readers(p);
    uint slot;
    ulong lap;
    if (size > s.packet_size || !reserve(&s, 1, &slot, &lap))
        return -1;
    copy((__generic uchar *)data, (const __generic uchar *)packet(&s, slot), size);
    hand_over(&s, slot, lap, 1);
    read_ahead(&s);
    return 0;
}

// The head word of this side's uncommitted reservation `id`, and its first
// slot; false when `id` names none.
static bool reservation(struct side *s, __global void *id, uint *first, ulong *head) {
    ulong word = (ulong)id;
    uint tag = (uint)(word >> 32);
    *first = (uint)word;
    if (*first >= s->capacity ||
        (tag & 3) != (s->writing ? ZEMYX_PIPE_SLOT_WRITING : ZEMYX_PIPE_SLOT_READING))
        return false;
    *head = __atomic_load_n(s->slots + *first, __ATOMIC_ACQUIRE);
    return (uint)*head == tag;
}

// The slot of packet `index` of reservation `id`; false outside it. The
// head's count is at most the capacity unless the slot words were
// overwritten; the index is held below both.
static bool reserved_slot(struct side *s, __global void *id, uint index, uint *slot) {
    uint first;
    ulong head;
    if (!reservation(s, id, &first, &head) || index >= (uint)(head >> 32) || index >= s->capacity)
        return false;
    ulong at = (ulong)first + index;
    *slot = (uint)(at >= s->capacity ? at - s->capacity : at);
    return true;
}

int __write_pipe_4(pipe_header *p, __global void *id, uint index, const __generic void *data,
                   uint size, uint align) {
    struct side s = writers(p);
    uint slot;
    if (size > s.packet_size || !reserved_slot(&s, id, index, &slot))
        return -1;
    copy((__generic uchar *)packet(&s, slot), (const __generic uchar *)data, size);
    return 0;
}

int __read_pipe_4(pipe_header *p, __global void *id, uint index, __generic void *data, uint size,
                  uint align) {
    struct side s = readers(p);
    uint slot;
    if (size > s.packet_size || !reserved_slot(&s, id, index, &slot))
        return -1;
    copy((__generic uchar *)data, (const __generic uchar *)packet(&s, slot), size);
    return 0;
}

// A reservation of n packets for the kernel: the head slot names it until
// its commit. No other call changes a slot this side has reserved, so a
// plain store does.
static __global void *reserve_id(struct side s, uint n, uint size) {
    uint slot;
    ulong lap;
    if (size > s.packet_size || !reserve(&s, n, &slot, &lap))
        return (__global void *)NO_RESERVATION;
    uint tag = ((uint)lap & LAP_TAG_MASK) << 2 |
               (s.writing ? ZEMYX_PIPE_SLOT_WRITING : ZEMYX_PIPE_SLOT_READING);
    __atomic_store_n(s.slots + slot, (ulong)n << 32 | tag, __ATOMIC_RELAXED);
    read_ahead(&s);
    return (__global void *)((ulong)tag << 32 | slot);
}

// Commits a reservation the kernel holds: only the call that changes its
// head word hands its slots over.
static void commit_id(struct side s, __global void *id) {
    uint first;
    ulong head;
    if (!reservation(&s, id, &first, &head))
        return;
    uint n = (uint)(head >> 32);
    // The lap's parity is the tag's lowest bit above the state.
    ulong lap = (head >> 2) & 1;
    if (n == 0 || n > s.capacity ||
        !__atomic_compare_exchange_n(s.slots + first, &head, committed_word(&s, lap), false,
                                     __ATOMIC_RELEASE, __ATOMIC_RELAXED))
        return;
    if (++first == s.capacity)
        first = 0, ++lap;
    hand_over(&s, first, lap, n - 1);
}

__global void *__reserve_write_pipe(pipe_header *p, uint n, uint size, uint align) {
    return reserve_id(writers(p), n, size);
}
__global void *__reserve_read_pipe(pipe_header *p, uint n, uint size, uint align) {
    return reserve_id(readers(p), n, size);
}
void __commit_write_pipe(pipe_header *p, __global void *id, uint size, uint align) {
    commit_id(writers(p), id);
}
void __commit_read_pipe(pipe_header *p, __global void *id, uint size, uint align) {
    commit_id(readers(p), id);
}

// The work-group forms: the barrier passes run these once per work-group, so
// each call is the group's one reservation or commit.
__global void *__work_group_reserve_write_pipe(pipe_header *p, uint n, uint size, uint align) {
    return reserve_id(writers(p), n, size);
}
__global void *__work_group_reserve_read_pipe(pipe_header *p, uint n, uint size, uint align) {
    return reserve_id(readers(p), n, size);
}
void __work_group_commit_write_pipe(pipe_header *p, __global void *id, uint size, uint align) {
    commit_id(writers(p), id);
}
void __work_group_commit_read_pipe(pipe_header *p, __global void *id, uint size, uint align) {
    commit_id(readers(p), id);
}

// The packets reserved by writers and not yet by readers, at most the
// capacity (the two positions are read one after the other).
static uint packets(pipe_header *p) {
    struct side r = readers(p);
    if (r.capacity == 0)
        return 0;
    ulong taken = word_position(__atomic_load_n(r.position, __ATOMIC_SEQ_CST), r.period);
    ulong written =
        word_position(__atomic_load_n(&p->write_position, __ATOMIC_SEQ_CST), r.period);
    ulong count = distance(taken, written, r.period);
    return count > r.capacity ? r.capacity : (uint)count;
}

uint __get_pipe_num_packets_ro(pipe_header *p, uint size, uint align) { return packets(p); }
uint __get_pipe_num_packets_wo(pipe_header *p, uint size, uint align) { return packets(p); }
uint __get_pipe_max_packets_ro(pipe_header *p, uint size, uint align) {
    return readers(p).capacity;
}
uint __get_pipe_max_packets_wo(pipe_header *p, uint size, uint align) {
    return readers(p).capacity;
}

// is_valid_reserve_id under its mangled name, over the lowered reservation.
bool valid_reservation(__global void *id) __asm__("_Z19is_valid_reserve_id13ocl_reserveid");
bool valid_reservation(__global void *id) { return (ulong)id != NO_RESERVATION; }
