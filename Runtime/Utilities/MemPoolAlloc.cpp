#include "Runtime/Utilities/MemPoolAlloc.h"

namespace
{
// The size of one node of a set of ints in this build: a red-black tree node
// (colour, three links) followed by the key.
struct IntTreeNodeSize
{
    int colour;
    void* links[3];
    int key;
};
} // namespace

MemoryPool& GetMemPoolAlloc()
{
    static MemoryPool s_Pool(true, "mempoolalloc", sizeof(IntTreeNodeSize), kMemPoolAllocBubbleSize);
    return s_Pool;
}
