#pragma once
// The native JSON reader of the game-service component. It reads the first
// complete value of a UTF-8 text and never looks at what follows. Its
// leniencies are the component's own: one trailing comma in an array or
// object, a backslash before any character standing for that character, a
// later member replacing an earlier one of the same key.
//
// Numbers: digits alone give an integer (the whole 64-bit value); a ".", "e"
// or "E" gives a real. Failures carry the kind and reason of the fault
// ("Comma expected", "String/Key expected", "Colon expected", or the
// reader's file name with the code of the check that failed, as
// "JsonReader.cpp(441)"), and nothing partial is returned. Beyond those, the
// reader fails cleanly on nesting deeper than 512, integers beyond 64 bits,
// non-finite numbers, broken UTF-8 and a text that ends inside a token.
// No state: any thread.

#include "Plugins/Json/JsonValue.h"

#include <string_view>

enum class JsonReadResult
{
    kValue,   // outValue holds the value
    kNoValue, // the first token is no value of the asked kind; not an error
    kFailed,  // outError says why
};

// Any top-level value.
JsonReadResult ObjectWithJSON(std::string_view text, JsonValue& outValue, JsonError* outError = nullptr);
// Only when the first token is "[".
JsonReadResult ArrayWithJSON(std::string_view text, JsonValue& outValue, JsonError* outError = nullptr);
// Only when the first token is "{".
JsonReadResult DictionaryWithJSON(std::string_view text, JsonValue& outValue, JsonError* outError = nullptr);

// The deepest nesting of arrays and objects the reader accepts.
const int kJsonMaximumDepth = 512;
