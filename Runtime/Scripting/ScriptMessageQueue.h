#pragma once
// Messages that native plug-ins send to scripts. Plug-ins answer from any
// thread (completion handlers, background work) and never call scripts
// directly: KestromSendMessage copies the message into one process-wide
// queue, and the player loop delivers the queue once a frame on the main
// thread, finding each target game object by its path among the active
// ones and calling the named method on its script components.
//
// The drain holds the queue's (recursive) mutex while scripts run, so a
// script that makes a plug-in answer at once on the main thread gets that
// answer in the same drain. It also means a script must never wait for a
// worker thread that sends messages: the worker blocks on the mutex.

#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"

struct ScriptMessageArgument
{
    enum Type
    {
        kNone = 1,
        kInteger = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    int type = kNone;
    int intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;  // an absent text is empty
    std::vector<ScriptMessageArgument> array;

    // The only kind plug-ins send: -1 and -1.0 in the number fields.
    static ScriptMessageArgument FromString(const char* text);
};

struct ScriptMessage
{
    std::string objectName;
    std::string methodName;
    ScriptMessageArgument argument;
};

// Appends copies of the records, in order, under the queue's mutex. Any thread.
void PushScriptMessages(const ScriptMessage* messages, size_t count);
// The player loop's once-a-frame delivery (main thread).
void DeliverScriptMessages();
// The argument as a managed value: a boxed int or float, a string, an
// object array of the converted elements; arrays nested deeper than 10
// levels become null. Main thread.
MonoObject* ConvertScriptMessageArgument(const ScriptMessageArgument& argument);

// The plug-ins' entry point, callable from any thread; each text may be
// null. The plug-in keeps its texts.
extern "C" void KestromSendMessage(const char* objectName, const char* methodName, const char* message);
