#pragma once

#include <atomic>
#include <cstddef>
#include <new>

namespace Zemyx::OpenCL::Utils
{

/// Blocks of `Size` bytes handed back by any thread and taken again by the
/// threads that allocate: the storage of objects made on the enqueuing thread
/// and let go on the worker that completes them, which the C library's
/// allocator serves only through its slow cross-thread road. A freeing thread
/// keeps its blocks on a list of its own, where it takes them again first,
/// and hands them to the shared list kBatch at a time (one exchange); an
/// allocating thread takes its own given blocks first, then its own list,
/// and when both are empty takes the whole shared list at once (an exchange,
/// so no pop of one block ever races a push). About kMaxReturned blocks at
/// most wait on the shared list; more go back to the C library. A thread's
/// lists go to the shared list when the thread ends. One recycler per size,
/// never destroyed, so blocks freed during static destruction still have
/// somewhere to go. Under AddressSanitizer every block goes straight back to
/// the C library, so a use after the object's end is still caught.
template <size_t Size> class BlockRecycler
{
    static_assert(Size >= sizeof(void*), "a block holds the link of its list");

public:
    static BlockRecycler& Instance()
    {
        static BlockRecycler* recycler = new BlockRecycler();
        return *recycler;
    }

    /// A block of Size bytes at the alignment of operator new; throws
    /// std::bad_alloc as operator new does.
    void* Take()
    {
        if constexpr (!kEnabled)
            return ::operator new(Size);
        ThreadBlocks& blocks = OwnBlocks();
        if (blocks.ended)
            return ::operator new(Size);
        if (Block* block = blocks.given)
        {
            blocks.given = block->next;
            if (--blocks.givenCount == 0)
                blocks.givenTail = nullptr;
            return block;
        }
        Block*& own = blocks.head;
        if (own == nullptr && m_returned.load(std::memory_order_relaxed) != nullptr)
        {
            own = m_returned.exchange(nullptr, std::memory_order_acquire);
            m_returnedCount.store(0, std::memory_order_relaxed);
        }
        if (Block* block = own)
        {
            own = block->next;
            return block;
        }
        return ::operator new(Size);
    }

    /// A block from Take, or any block of Size bytes from operator new.
    void Give(void* storage) noexcept
    {
        if constexpr (!kEnabled)
        {
            ::operator delete(storage);
            return;
        }
        ThreadBlocks& blocks = OwnBlocks();
        auto* block = static_cast<Block*>(storage);
        if (blocks.ended)
        {
            // A block freed by a thread-local or static object's end, after
            // this thread's lists went.
            if (m_returnedCount.fetch_add(1, std::memory_order_relaxed) >= kMaxReturned)
            {
                m_returnedCount.fetch_sub(1, std::memory_order_relaxed);
                ::operator delete(storage);
                return;
            }
            Push(block, block);
            return;
        }
        block->next = blocks.given;
        blocks.given = block;
        if (blocks.givenTail == nullptr)
            blocks.givenTail = block;
        if (++blocks.givenCount >= kBatch)
            HandOverGiven(blocks);
    }

private:
    static constexpr size_t kMaxReturned = 4096;
    /// Blocks a thread gives before it hands them to the shared list.
    static constexpr size_t kBatch = 16;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kEnabled = false;
#else
    static constexpr bool kEnabled = true;
#endif

    struct Block
    {
        Block* next;
    };
    /// A thread's own blocks, handed to the shared list when the thread ends:
    /// those it took from the shared list, and those it gave since its last
    /// hand-over.
    struct ThreadBlocks
    {
        Block* head = nullptr;
        Block* given = nullptr;
        Block* givenTail = nullptr;
        size_t givenCount = 0;
        /// Set as the lists go; the storage of a thread-local stays readable
        /// until the thread is gone.
        bool ended = false;
        ~ThreadBlocks()
        {
            ended = true;
            if (given != nullptr)
                Instance().HandOverGiven(*this);
            if (head == nullptr)
                return;
            Block* tail = head;
            while (tail->next != nullptr)
                tail = tail->next;
            Instance().Push(head, tail);
            head = nullptr;
        }
    };

    BlockRecycler() = default;

    static ThreadBlocks& OwnBlocks()
    {
        thread_local ThreadBlocks blocks;
        return blocks;
    }

    void HandOverGiven(ThreadBlocks& blocks) noexcept
    {
        Block* first = blocks.given;
        Block* last = blocks.givenTail;
        const size_t count = blocks.givenCount;
        blocks.given = blocks.givenTail = nullptr;
        blocks.givenCount = 0;
        if (m_returnedCount.fetch_add(count, std::memory_order_relaxed) >= kMaxReturned)
        {
            m_returnedCount.fetch_sub(count, std::memory_order_relaxed);
            while (first != nullptr)
            {
                Block* next = first->next;
                ::operator delete(first);
                first = next;
            }
            return;
        }
        Push(first, last);
    }

    void Push(Block* first, Block* last) noexcept
    {
        Block* head = m_returned.load(std::memory_order_relaxed);
        do
            last->next = head;
        while (!m_returned.compare_exchange_weak(head, first, std::memory_order_release,
                                                 std::memory_order_relaxed));
    }

    std::atomic<Block*> m_returned{nullptr};
    std::atomic<size_t> m_returnedCount{0};
};

/// The sized operator delete of a class whose objects recycle their storage:
/// a block of the class's own size goes to its recycler, a derived object's
/// larger one to the C library.
template <class T> void GiveObjectStorage(void* storage, size_t size) noexcept
{
    if (storage == nullptr)
        return;
    if (size == sizeof(T))
        BlockRecycler<sizeof(T)>::Instance().Give(storage);
    else
        ::operator delete(storage);
}

} // namespace Zemyx::OpenCL::Utils
