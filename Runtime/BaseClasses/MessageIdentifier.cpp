/*
 * Keeps the registry of engine messages and turns it into lists sorted by name. Each identifier
 * adds its own address when constructed, so the global definitions at the end fill the registry
 * during static initialisation, before start-up code reads it. SortMessages copies one delivery
 * group into a map and has ReportConflict compare each repeated name with the stored definition.
 * The registry itself is not changed by sorting.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// Constant-initialised, so identifiers constructed during static
// initialisation of any unit find it null before the first one creates it.
RegisteredMessageList* s_RegisteredMessages = nullptr;

void ReportConflict(const MessageIdentifier& stored, const MessageIdentifier& other)
{
    std::string name = stored.messageName;
    // Script parameter names are literals: the same text is the same pointer.
    if (stored.parameterClassID != other.parameterClassID ||
        stored.scriptParameterName != other.scriptParameterName)
    {
        ErrorString(
            "There are conflicting definitions of the message: " + name +
            ". The parameter of one message has to be the same across all definitions of that message.");
    }
    if (stored.options != other.options)
        ErrorString("There are conflicting options of the message: " + name);
}

} // namespace

// Only pointers are kept, so both texts must live as long as the identifier and its copies, and
// the identifier must stay at its address while the registry is in use.
MessageIdentifier::MessageIdentifier(const char* name, int deliveryOptions, int parameterType,
                                     const char* scriptParameter)
    : messageName(name), scriptParameterName(scriptParameter), messageID(-1), parameterClassID(parameterType),
      options(deliveryOptions)
{
    if (s_RegisteredMessages == nullptr)
        s_RegisteredMessages = new RegisteredMessageList();
    s_RegisteredMessages->push_back(this);
}

const RegisteredMessageList& GetRegisteredMessages()
{
    // Gives callers a valid empty list to walk when the registry pointer is null.
    static const RegisteredMessageList s_NoMessages;
    return s_RegisteredMessages != nullptr ? *s_RegisteredMessages : s_NoMessages;
}

void CleanupMessageIdentifiers()
{
    // Frees only the list of pointers; the identifiers themselves live on. A reference obtained
    // earlier from GetRegisteredMessages must not be used after this.
    delete s_RegisteredMessages;
    s_RegisteredMessages = nullptr;
}

SortedMessageMap SortMessages(const RegisteredMessageList& registry, bool notificationMessages)
{
    SortedMessageMap sorted;
    for (const MessageIdentifier* identifier : registry)
    {
        // The groups are parted before names are compared, so a name defined once in each group
        // enters both lists without a conflict report.
        if (identifier->HasOption(MessageIdentifier::kUseNotificationManager) != notificationMessages)
            continue;
        // emplace leaves an existing entry alone: if a name comes first with kMessageDataInt and
        // then with kMessageDataBool, the map keeps 100000 and the second definition is only
        // reported.
        std::pair<SortedMessageMap::iterator, bool> inserted =
            sorted.emplace(identifier->messageName, *identifier);
        if (!inserted.second)
            ReportConflict(inserted.first->second, *identifier);
    }
    return sorted;
}

SortedMessageMap GetSortedMessages(bool notificationMessages)
{
    return SortMessages(GetRegisteredMessages(), notificationMessages);
}

// ---- The engine's messages, in the order the registry lists them ---------------------

namespace
{
const int kToScripts = MessageIdentifier::kSendToScripts;
const int kToEnabledScripts = MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled;
const int kNotification = MessageIdentifier::kUseNotificationManager;
// Without kSendToScripts a general handler does not count in the support matrix, so only a native
// handler, own or inherited, can set a class's bit.
const int kEngineOnly = MessageIdentifier::kNoOptions;
} // namespace

// Construction within this unit follows the order of these lines, but IDs follow the names:
// numbered alone, these messages give ForceRecreateCollider 0 and OnApplicationFocus 1. Adding or
// renaming a message can shift other IDs, so code must read messageID and not rely on a fixed
// number.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kToScripts, kMessageDataCollider);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kToScripts, kMessageDataCollider);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kToScripts, kMessageDataCollider);
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kToScripts, kMessageDataCollision);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kToScripts, kMessageDataCollision);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kToScripts, kMessageDataCollision);
MessageIdentifier kOnJointBreak("OnJointBreak", kToScripts, kMessageDataFloat);
MessageIdentifier kOnTransformChanged("OnTransformChanged", kEngineOnly, kMessageDataInt);
MessageIdentifier kOnParticleCollision("OnParticleCollision", kToScripts, kMessageDataGameObject);
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", kEngineOnly);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", kEngineOnly);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", kEngineOnly);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", kEngineOnly);
MessageIdentifier kOnLayersChanged("OnLayersChanged", kEngineOnly);
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", kNotification);
// The tag is Component's own class ID, whatever class the added component has. Tags are compared
// for equality, so a native handler must register with kMessageDataComponent or 0.
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", kEngineOnly, kMessageDataComponent);
MessageIdentifier kOnBecameVisible("OnBecameVisible", kToScripts);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", kToScripts);
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", kToEnabledScripts);
MessageIdentifier kOnPreCull("OnPreCull", kToEnabledScripts);
MessageIdentifier kOnPostRender("OnPostRender", kToEnabledScripts);
MessageIdentifier kOnPreRender("OnPreRender", kToEnabledScripts);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", kToScripts, kMessageDataControllerHit);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", kEngineOnly);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", kToScripts, kMessageDataInt);
// The native tag stays kMessageDataInt, and native handlers are checked against that. The managed
// type name plays no part in that check, but ReportConflict compares it between definitions.
MessageIdentifier kOnServerInitialized("OnServerInitialized", kToScripts, kMessageDataInt, "NetworkPlayer");
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", kToScripts, kMessageDataInt, "NetworkPlayer");
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", kToScripts);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", kToScripts, kMessageDataInt, "NetworkPlayer");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", kToScripts, kMessageDataInt,
                                            "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", kToScripts, kMessageDataInt,
                                     "NetworkConnectionError");
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kToScripts,
                                                   kMessageDataInt, "NetworkConnectionError");
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kToScripts,
                                                  kMessageDataInt, "NetworkDisconnection");
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", kToScripts, kMessageDataInt,
                                       "MasterServerEvent");
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", kToScripts, kMessageDataInt);
MessageIdentifier kOnApplicationPause("OnApplicationPause", kToScripts, kMessageDataBool);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", kToScripts, kMessageDataBool);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", kToScripts);
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", kToScripts, kMessageDataInt, "TerrainChangedFlags");
// Constructed last but not last by name: it sorts before ShiftLightmapIndex, so among the 39
// messages here that the handler delivers, the two get IDs 37 and 38.
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", kToScripts, kMessageDataInt);
