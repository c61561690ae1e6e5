#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdlib>

// A free block holds the link to the next one, so blocks are at least a
// pointer wide and a multiple of the pointer size, which keeps every block of
// a bubble pointer-aligned.
size_t MemoryPool::BlockSizeFor(size_t requestedSize)
{
    const size_t link = sizeof(FreeBlock);
    if (requestedSize < link)
        return link;
    return (requestedSize + link - 1) / link * link;
}

MemoryPool::MemoryPool(bool threadCheck, const char* name, size_t blockSize, size_t bubbleSize)
    : m_BlockSize(BlockSizeFor(blockSize))
    , m_BubbleSize(bubbleSize)
    , m_BlocksPerBubble(0)
    , m_FreeHead(nullptr)
    , m_AllocateAutomatically(true)
{
    // A bubble smaller than one block would hold nothing; make it one block.
    if (m_BubbleSize < m_BlockSize)
        m_BubbleSize = m_BlockSize;
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
    AllocNewBubble();
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void MemoryPool::AllocNewBubble()
{
    if (!m_AllocateAutomatically)
        return;
    char* bubble = static_cast<char*>(std::malloc(m_BubbleSize));
    if (bubble == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    m_Bubbles.push_back(bubble);

    // Chain in address order so a fresh bubble hands its blocks out in order.
    for (size_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
    {
        FreeBlock* block = reinterpret_cast<FreeBlock*>(bubble + i * m_BlockSize);
        block->next = reinterpret_cast<FreeBlock*>(bubble + (i + 1) * m_BlockSize);
    }
    FreeBlock* last = reinterpret_cast<FreeBlock*>(bubble + (m_BlocksPerBubble - 1) * m_BlockSize);
    last->next = m_FreeHead;
    m_FreeHead = reinterpret_cast<FreeBlock*>(bubble);
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        ErrorString("requested larger amount than block size!");
        return nullptr;
    }
    if (m_FreeHead == nullptr)
        AllocNewBubble();
    if (m_FreeHead == nullptr)
        return nullptr;
    FreeBlock* block = m_FreeHead;
    m_FreeHead = block->next;
    return block;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = m_FreeHead;
    m_FreeHead = freed;
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        std::free(bubble);
    m_Bubbles.clear();
    m_FreeHead = nullptr;
}
