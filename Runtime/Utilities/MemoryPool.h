#pragma once
// Fixed-size blocks carved from large heap chunks ("bubbles"); freed blocks go
// on a LIFO free list threaded through their first word. Memory goes back to
// the heap only at DeallocateAll or destruction. No lock.

#include <cstddef>
#include <vector>

class MemoryPool
{
public:
    // The thread-check flag and the name are accepted and not kept. The block
    // size is raised to hold the free-list link and rounded up to pointer
    // alignment (a 20-byte request gives 24-byte blocks).
    MemoryPool(bool threadCheck, const char* name, size_t blockSize, size_t bubbleSize);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Null, with a logged error, when size exceeds the block size.
    void* Allocate(size_t size);
    void* AllocateBlock() { return Allocate(m_BlockSize); }
    void Deallocate(void* block);
    // Blocks handed out before are invalid afterwards; the pool stays usable.
    void DeallocateAll();

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBubbleSize() const { return m_BubbleSize; }
    size_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    void SetAllocateAutomatically(bool value) { m_AllocateAutomatically = value; }

    static size_t BlockSizeFor(size_t requestedSize);

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    void AllocNewBubble();

    size_t m_BlockSize;
    size_t m_BubbleSize;
    size_t m_BlocksPerBubble;
    std::vector<void*> m_Bubbles;
    FreeBlock* m_FreeHead;
    bool m_AllocateAutomatically;
};
