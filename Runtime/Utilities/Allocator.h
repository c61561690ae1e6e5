#pragma once
// Allocators. Every engine object remembers the allocator that made it and
// gives its memory back to it. The default allocator is the process heap; the
// temporary allocator bumps a pointer in a linear block allocator and frees
// nothing until that block allocator is reset (once per frame for the
// process-wide one).

#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    virtual ~BaseAllocator() {}
    virtual void* Allocate(size_t size) = 0;
    virtual void Deallocate(void* memory) = 0;
};

class KestromDefaultAllocator : public BaseAllocator
{
public:
    void* Allocate(size_t size) override;
    void Deallocate(void* memory) override;
};

// The process-wide default allocator; lives from first use to process exit.
KestromDefaultAllocator& GetKestromDefaultAllocator();

// Scratch memory by pointer bump. Earlier blocks are never filled again once
// a later block exists; memory comes back only at Reset. No lock: each
// instance belongs to one thread.
class LinearBlockAllocator
{
public:
    // Fit for any type; callers that need a specific alignment pass it.
    static const size_t kDefaultAlignment = alignof(std::max_align_t);

    explicit LinearBlockAllocator(size_t minimumBlockSize);
    ~LinearBlockAllocator();
    LinearBlockAllocator(const LinearBlockAllocator&) = delete;
    LinearBlockAllocator& operator=(const LinearBlockAllocator&) = delete;

    // alignment: a power of two no larger than kDefaultAlignment. Never null.
    void* Allocate(size_t size, size_t alignment = kDefaultAlignment);
    // releaseAll false keeps the first block and rewinds it.
    void Reset(bool releaseAll);

    size_t GetMinimumBlockSize() const { return m_MinimumBlockSize; }
    // Introspection for tests and statistics.
    size_t GetBlockCount() const;
    size_t GetLastBlockSize() const;
    size_t GetLastBlockUsed() const;

private:
    struct Block
    {
        Block* prev;
        Block* next;
        char* begin;
        char* fill;
        size_t size;
    };

    Block* AddBlock(size_t size);
    static size_t PaddingFor(const char* fill, size_t alignment);

    Block* m_First;
    Block* m_Last;
    size_t m_MinimumBlockSize;
};

// The per-frame scratch allocator (minimum block size 0x20000); the player
// loop resets it with false at the end of every frame. Main thread only.
LinearBlockAllocator& GetTemporaryBlockAllocator();

class TemporaryAllocator : public BaseAllocator
{
public:
    explicit TemporaryAllocator(LinearBlockAllocator& blockAllocator) : m_BlockAllocator(&blockAllocator) {}
    void* Allocate(size_t size) override;
    // Memory lives until the block allocator is reset.
    void Deallocate(void*) override {}

private:
    LinearBlockAllocator* m_BlockAllocator;
};
