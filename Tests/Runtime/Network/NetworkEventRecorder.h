#pragma once
// What scripts hear of the network manager, in the network tests: a
// component that stands for a script handling the manager's events and
// records each one its game object hears, in order. Bound to the class ID
// of a component the network tests never register.

#include "Runtime/BaseClasses/GameObject.h"

#include <string>
#include <vector>

constexpr int ClassID_NetworkEventRecorder = ClassID(ParticleAnimator);

class NetworkEventRecorder : public Component
{
    DECLARE_OBJECT_CLASS(NetworkEventRecorder, Component)

public:
    NetworkEventRecorder(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    static void InitializeClass();
    // "OnPlayerDisconnected 1", "OnConnectedToServer", ... as heard by any recorder.
    static std::vector<std::string>& Heard();

protected:
    ~NetworkEventRecorder() override = default;

private:
    void OnPlayerConnected(int player) { Hear("OnPlayerConnected", player); }
    void OnPlayerDisconnected(int player) { Hear("OnPlayerDisconnected", player); }
    void OnFailedToConnect(int error) { Hear("OnFailedToConnect", error); }
    void OnDisconnectedFromServer(int reason) { Hear("OnDisconnectedFromServer", reason); }
    void OnConnectedToServer() { Heard().push_back("OnConnectedToServer"); }
    static void Hear(const char* message, int argument);
};

// The network classes and the recorder: the network tests' start of the engine.
void BindNetworkTestClasses();
