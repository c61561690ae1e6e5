/*
 * Scans a parse's messages, stopping at the first non-warning.
 */
#include "Runtime/Shaders/ShaderErrors.h"

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& error : m_Errors)
    {
        if (!error.warning)
            return true;
    }
    return false;
}
