// The internal calls of KestromEngine.Random.

#include "Runtime/Export/RandomBindings.h"

#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Utilities/Random.h"

#include <ctime>

namespace
{
Rand s_ScriptRandom(static_cast<uint32_t>(std::time(nullptr)));

float Random_Range(float min, float max)
{
    return RandomRangeFloat(s_ScriptRandom, min, max);
}

int Random_RandomRangeInt(int min, int max)
{
    return RandomRangeInt(s_ScriptRandom, min, max);
}

} // namespace

Rand& GetScriptRandom()
{
    return s_ScriptRandom;
}

float RandomRangeFloat(Rand& random, float min, float max)
{
    // Multiplying by 2^-23 maps the low 23 bits to a step in [0, 1): a masked draw of 4194304
    // gives c = 0.5, so (0, 10) returns 5, while a masked draw of 0 returns 10.
    float c = static_cast<float>(random.Get() & 0x7FFFFFu) * 1.1920929e-07f;
    return (1.0f - c) * max + c * min;
}

// With min -2 and max 3 the span is 5, so a draw of 7 adds 7 % 5 = 2 and returns 0.
int RandomRangeInt(Rand& random, int min, int max)
{
    // The spans are taken as unsigned, so (INT_MIN, INT_MAX) does not overflow.
    if (min < max)
        return static_cast<int>(static_cast<uint32_t>(min) +
                                random.Get() % (static_cast<uint32_t>(max) - static_cast<uint32_t>(min)));
    // The offset is subtracted here: min 5 and max 2 give offsets 0 to 2, hence 5, 4 or 3.
    if (min > max)
        return static_cast<int>(static_cast<uint32_t>(min) -
                                random.Get() % (static_cast<uint32_t>(min) - static_cast<uint32_t>(max)));
    // Equal bounds must not reach a modulo, whose divisor would be 0.
    return min;
}

void RegisterRandomBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("Random", "Range", Random_Range),
        KESTROM_CALL("Random", "RandomRangeInt", Random_RandomRangeInt),
    };
    RegisterInternalCallTable(kCalls);
}
