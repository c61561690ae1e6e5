/*
 * Defines the recording sink; a null message is stored as empty text, leaving a trailing space.
 */
#include "Tests/Plugins/Bridges/BridgeTestSupport.h"

std::vector<std::string> g_SentMessages;

extern "C" void KestromSendMessage(const char* objectName, const char* methodName, const char* message)
{
    g_SentMessages.push_back(std::string(objectName) + " " + methodName + " " + (message != nullptr ? message : ""));
}
