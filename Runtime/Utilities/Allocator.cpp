/*
 * Provides a heap allocator and a linear one that hands out memory from a chain of blocks. The
 * linear Allocate tries only the last block: it pads the fill pointer to the alignment, and if the
 * request does not fit, it appends a block and leaves the rest of the old one unused. Reset frees
 * the whole chain, or all but the first block, and ends the life of the pointers handed out before
 * it.
 */
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdlib>

void* KestromDefaultAllocator::Allocate(size_t size)
{
    return std::malloc(size);
}

void KestromDefaultAllocator::Deallocate(void* memory)
{
    std::free(memory);
}

KestromDefaultAllocator& GetKestromDefaultAllocator()
{
    static KestromDefaultAllocator s_DefaultAllocator;
    return s_DefaultAllocator;
}

LinearBlockAllocator::LinearBlockAllocator(size_t minimumBlockSize)
    : m_First(nullptr), m_Last(nullptr), m_MinimumBlockSize(minimumBlockSize)
{
}

LinearBlockAllocator::~LinearBlockAllocator()
{
    Reset(true);
}

size_t LinearBlockAllocator::PaddingFor(const char* fill, size_t alignment)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(fill);
    // Rounds up to the next multiple of a power of two. For address 13 and alignment 8, 12 | 7 is
    // 15, plus 1 is 16, so the padding is 3; address 16 needs 0.
    return (((address - 1) | (alignment - 1)) + 1) - address;
}

LinearBlockAllocator::Block* LinearBlockAllocator::AddBlock(size_t size)
{
    Block* block = new Block;
    // A request above the minimum gets a block of its own size, so the allocation that caused it
    // fits.
    block->size = size > m_MinimumBlockSize ? size : m_MinimumBlockSize;
    block->begin = new char[block->size];
    block->fill = block->begin;
    block->next = nullptr;
    block->prev = m_Last;
    if (m_Last != nullptr)
        m_Last->next = block;
    else
        m_First = block;
    m_Last = block;
    return block;
}

void* LinearBlockAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
    {
        ErrorString(FormatString("LinearBlockAllocator: alignment %zu is not a power of two", alignment));
        alignment = kDefaultAlignment;
    }
    // New blocks start at the heap's alignment; a stricter request reserves
    // room to align inside the block.
    size_t blockRequest = alignment > kDefaultAlignment ? size + alignment - 1 : size;

    Block* block = m_Last != nullptr ? m_Last : AddBlock(blockRequest);
    size_t padding = PaddingFor(block->fill, alignment);
    size_t room = block->size - static_cast<size_t>(block->fill - block->begin);
    // The padding is tested first because the sizes are unsigned: room - padding would wrap to a
    // huge value if the padding were larger.
    if (padding > room || size > room - padding)
    {
        block = AddBlock(blockRequest);
        padding = PaddingFor(block->fill, alignment);
    }
    char* result = block->fill + padding;
    block->fill = result + size;
    return result;
}

void LinearBlockAllocator::Reset(bool releaseAll)
{
    if (m_First == nullptr)
        return;
    Block* block = releaseAll ? m_First : m_First->next;
    while (block != nullptr)
    {
        Block* next = block->next;
        delete[] block->begin;
        delete block;
        block = next;
    }
    if (releaseAll)
    {
        m_First = nullptr;
        m_Last = nullptr;
        return;
    }
    // The other blocks are gone, so the link and m_Last must stop pointing at them. The kept block
    // retains its size, even if a large first request made it bigger than the minimum.
    m_First->next = nullptr;
    m_First->fill = m_First->begin;
    m_Last = m_First;
}

size_t LinearBlockAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t LinearBlockAllocator::GetLastBlockSize() const
{
    return m_Last != nullptr ? m_Last->size : 0;
}

size_t LinearBlockAllocator::GetLastBlockUsed() const
{
    return m_Last != nullptr ? static_cast<size_t>(m_Last->fill - m_Last->begin) : 0;
}

LinearBlockAllocator& GetTemporaryBlockAllocator()
{
    static LinearBlockAllocator s_TemporaryBlockAllocator(0x20000);
    return s_TemporaryBlockAllocator;
}

void* TemporaryAllocator::Allocate(size_t size)
{
    // The BaseAllocator interface passes no alignment, so the one that fits any type is used.
    return m_BlockAllocator->Allocate(size, LinearBlockAllocator::kDefaultAlignment);
}
