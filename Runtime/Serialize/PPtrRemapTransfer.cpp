/*
 * Keeps the stack of meta flags, whose top combines the flags of the enclosing fields.
 */
#include "Runtime/Serialize/PPtrRemapTransfer.h"

PPtrRemapTransfer::PPtrRemapTransfer(UInt32 options, bool writeBack)
    : m_Functor(nullptr)
    , m_CurrentMetaFlags(kNoTransferFlags)
    , m_Options(options)
    , m_WriteBack(writeBack)
{
    m_MetaFlagStack.reserve(4);
    // The bottom entry gives back() a value for the first push and after the last pop.
    m_MetaFlagStack.push_back(kNoTransferFlags);
}

void PPtrRemapTransfer::PushMetaFlag(TransferMetaFlags metaFlags)
{
    m_CurrentMetaFlags = metaFlags | m_MetaFlagStack.back();
    m_MetaFlagStack.push_back(m_CurrentMetaFlags);
}

void PPtrRemapTransfer::PopMetaFlag()
{
    // The bottom entry stays: every push is matched by one pop.
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}
