#pragma once
// One GUI input event as the shell builds it and the GUI manager queues and
// dispatches it. The managed "Event" holds the same fields in the same order
// and receives a copy of them field for field, so the order below is fixed.
// Copies are deep: each event owns its command text.

#include "Runtime/Math/Vector2.h"

#include <cstdint>

struct InputEvent
{
    // The event types the player handles itself.
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kRepaint = 7,
        kLayout = 8,
        kIgnore = 11,
        kUsed = 12,
    };

    enum Modifiers
    {
        kShift = 1 << 0,
    };

    // Type 11 (ignore), every other field zero, no command text.
    InputEvent();
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Null clears it; otherwise the text is copied.
    void SetCommandString(const char* text);
    const char* GetCommandString() const { return m_CommandString; }

    int32_t type;
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;

private:
    char* m_CommandString;  // owned, zero-terminated, or null
};
