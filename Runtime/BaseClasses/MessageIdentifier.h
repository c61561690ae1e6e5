#pragma once
// Named engine messages. Each message is one static MessageIdentifier; its
// constructor appends it to the process-wide registry, so the registry lists
// the identifiers in construction order. Engine start-up gives every
// identifier that the message handler delivers a dense ID (its position in
// name order); identifiers delivered by the notification manager are numbered
// by that manager among themselves.

#include <list>
#include <map>
#include <string>

struct MessageIdentifier
{
    enum Options
    {
        kNoOptions = 0,
        // A class's general handler (the script component's) takes it when
        // the class has no handler of its own for it.
        kSendToScripts = 1,
        // Delivered by the notification manager: no ID, no column in the handler tables.
        kUseNotificationManager = 2,
        // The script component's general handler skips disabled script components.
        kDontSendToDisabled = 4,
    };

    // Registers the identifier. Identifiers are static objects that nothing destroys.
    MessageIdentifier(const char* name, int deliveryOptions, int parameterType = 0,
                      const char* scriptParameter = nullptr);
    // Copies (the handler's tables, sorted lists) are not registered.
    MessageIdentifier(const MessageIdentifier&) = default;
    MessageIdentifier& operator=(const MessageIdentifier&) = default;

    bool HasOption(int option) const { return (options & option) != 0; }

    const char* messageName;         // also the name of the script method that receives it
    const char* scriptParameterName; // managed parameter type where it differs from the native one, or null
    int messageID;                   // -1 until start-up assigns it
    int parameterClassID;            // the MessageData type tag it carries; 0 = none
    int options;
};

typedef std::list<MessageIdentifier*> RegisteredMessageList;
// Name -> copy of the identifier, in byte order of the names.
typedef std::map<std::string, MessageIdentifier> SortedMessageMap;

// Every identifier constructed so far, in construction order (empty after cleanup).
const RegisteredMessageList& GetRegisteredMessages();
// Engine cleanup: frees the registry list.
void CleanupMessageIdentifiers();

// The registered identifiers whose notification option equals
// notificationMessages, by name. A name defined twice with another parameter
// or other options is reported; the first definition stays.
SortedMessageMap GetSortedMessages(bool notificationMessages);
SortedMessageMap SortMessages(const RegisteredMessageList& registry, bool notificationMessages);

// The engine's messages, in construction order.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnDestroyedComponent;
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;
