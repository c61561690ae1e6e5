#pragma once
// The native JSON writer of the game-service answers. Its output is exactly
// the text scripts receive: no blanks, members in the object's order, every
// text escaped into 7-bit ASCII (quotation mark, solidus and backslash after
// a backslash; backspace, form feed, line feed, carriage return and tab by
// their letters; every other unit outside 32..126 as \u and four lower-case
// hexadecimal digits of its UTF-16 unit, so a character beyond the basic
// plane becomes two escapes). Integers are written in decimal; reals in their
// shortest form that reads back the same; dates as seconds since 1970 with
// six decimals. Numbers never depend on the locale.
//
// A value it cannot write (a text that is not UTF-8, a number or date that
// is NaN or infinite) gives false with an invalid-argument error, and
// nothing is appended. No state: any thread.

#include "Plugins/Json/JsonValue.h"

#include <string>

// Appends the JSON text of value to outText.
bool AppendObjectAsJSON(const JsonValue& value, std::string& outText, JsonError* outError = nullptr);

// The JSON text of value; an empty text (and the error) when it cannot be written.
std::string StringWithObjectAsJSON(const JsonValue& value, JsonError* outError = nullptr);
