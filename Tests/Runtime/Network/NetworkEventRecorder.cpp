/*
 * Five network messages are bound to handlers of a component, and each handler appends one line of
 * text to a list shared by the whole process. Tests bind the classes, let the manager send its
 * messages, then look up the lines in that list.
 */
#include "Tests/Runtime/Network/NetworkEventRecorder.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Network/RegisterNetworkClasses.h"

void NetworkEventRecorder::InitializeClass()
{
    REGISTER_MESSAGE(NetworkEventRecorder, kOnPlayerConnected, OnPlayerConnected, int, kMessageDataInt);
    REGISTER_MESSAGE(NetworkEventRecorder, kOnPlayerDisconnected, OnPlayerDisconnected, int, kMessageDataInt);
    REGISTER_MESSAGE(NetworkEventRecorder, kOnFailedToConnect, OnFailedToConnect, int, kMessageDataInt);
    REGISTER_MESSAGE(NetworkEventRecorder, kOnDisconnectedFromServer, OnDisconnectedFromServer, int,
                     kMessageDataInt);
    REGISTER_MESSAGE_VOID(NetworkEventRecorder, kOnConnectedToServer, OnConnectedToServer);
}

std::vector<std::string>& NetworkEventRecorder::Heard()
{
    // Created on first use and kept until the process ends, so lines outlive a test unless it
    // clears them.
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

void NetworkEventRecorder::Hear(const char* message, int argument)
{
    // "OnPlayerDisconnected" with argument 1 becomes "OnPlayerDisconnected 1".
    Heard().push_back(std::string(message) + " " + std::to_string(argument));
}

void BindNetworkTestClasses()
{
    RegisterClassImplementation<NetworkEventRecorder>(&NetworkEventRecorder::InitializeClass);
    RegisterNetworkClasses();
}
