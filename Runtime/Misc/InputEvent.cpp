/*
 * Manages the heap copy of an event's command text: copy construction and SetCommandString
 * duplicate it through CopyText, assignment goes through SetCommandString, and the destructor
 * frees it.
 */
#include "Runtime/Misc/InputEvent.h"

#include <cstring>

namespace
{

char* CopyText(const char* text)
{
    // Null stays null, so having no text remains distinct from an empty text.
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text);
    // One byte more for the terminating zero, which the memcpy brings along: "Copy" takes 5 bytes.
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

InputEvent::InputEvent()
    : type(kIgnore), mousePosition(0.0f, 0.0f), delta(0.0f, 0.0f), button(0), modifiers(0), pressure(0.0f),
      clickCount(0), character(0), keyCode(0), m_CommandString(nullptr)
{
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount),
      character(other.character), keyCode(other.keyCode), m_CommandString(CopyText(other.m_CommandString))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    // Assigning the pointer like the fields above would leak the old text and make both
    // destructors delete the same buffer.
    SetCommandString(other.m_CommandString);
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] m_CommandString;
}

void InputEvent::SetCommandString(const char* text)
{
    // Copied before the old text goes, so a text taken from this event survives.
    char* copy = CopyText(text);
    // Deleting null does nothing, so an event without text needs no check.
    delete[] m_CommandString;
    m_CommandString = copy;
}
