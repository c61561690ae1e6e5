#pragma once
// A set of up to 32 flags in one word: the engine form of a layer mask.

#include <cstdint>

struct BitField
{
    uint32_t m_Bits = 0;

    BitField() = default;
    explicit constexpr BitField(uint32_t bits) : m_Bits(bits) {}
};
