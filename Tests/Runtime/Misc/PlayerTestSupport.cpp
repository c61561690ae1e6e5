/*
 * Starts a real player for the tests on prepared data folders, with doubles bound to some engine
 * class IDs. SetUp makes a temporary preferences folder and installs RegisterPlayerTestClasses as
 * the binding function, so it has to run before StartPlayer. Class initialization then attaches
 * the listener's handlers, which record level and quit messages in the component itself for the
 * tests to read. TearDown ends the engine if the test did not, and only then resets the hooks and
 * removes the folder. FindUnresolvedReferences is a separate check that walks the references of
 * the live objects.
 */
#include "Tests/Runtime/Misc/PlayerTestSupport.h"

#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"
#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlaceholderManagers.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Mono/RegisterScriptingClasses.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdlib>

namespace
{

// The cast holds because this handler is registered only for ClassID_LevelListener. The active
// state is read here, at delivery, since it may change later.
void ListenerHearsLevel(Object* receiver, int, MessageData& data)
{
    LevelListener& listener = static_cast<LevelListener&>(*receiver);
    listener.heard.push_back({data.GetData<int>(), listener.GetGameObject()->IsActive()});
}

void ListenerHearsQuit(Object* receiver, int, MessageData&)
{
    LevelListener& listener = static_cast<LevelListener&>(*receiver);
    ++listener.quitMessages;
    // The quit message is counted even when there is no input manager, but then there is no
    // request to read or cancel.
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    // Read before the request is cleared below. In the other order a cancelling listener would
    // always record false.
    listener.quitRequestedOnInput = input->GetQuitRequested();
    if (listener.cancelQuit)
        input->SetQuitRequested(false);
}

// Collects what no lookup can bring back.
class UnresolvedReferenceFinder : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags) override
    {
        // Zero is the null reference and is not a fault. Any other ID is looked up, which may load
        // its object, and is listed only if that yields nothing: ID 57 held by a class named Foo
        // gives "Foo -> 57".
        if (instanceID != 0 && PPtr<Object>::FromInstanceID(instanceID) == nullptr)
            unresolved.push_back(holder + " -> " + std::to_string(instanceID));
        // Handing back the same ID makes the remap pass read-only, so the check leaves the
        // references as they were.
        return instanceID;
    }

    std::string holder;
    std::vector<std::string> unresolved;
};

} // namespace

// Counts class initializations over the whole process and is not reset between tests.
int LevelListener::s_InitializeCount = 0;

void LevelListener::InitializeClass()
{
    ++s_InitializeCount;
    // The payload kind named here must agree with the handler, which reads an int from the message
    // data.
    RegisterMessageCallback(ClassID_LevelListener, kOnLevelWasLoaded, &ListenerHearsLevel, kMessageDataInt);
    RegisterMessageCallback(ClassID_LevelListener, kOnApplicationQuit, &ListenerHearsQuit, kMessageDataNone);
}

template <class TransferFunction>
void TestRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Transferring the reference is what makes it visible to passes such as
    // FindUnresolvedReferences.
    TRANSFER(m_Material);
}
IMPLEMENT_OBJECT_SERIALIZE(TestRenderer)

template <class TransferFunction>
void TestMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Texture);
}
IMPLEMENT_OBJECT_SERIALIZE(TestMaterial)

template <class TransferFunction>
void UntrackedHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The held references are transferred like any others, even though the class opts out of
    // reference tracking.
    TRANSFER(m_Held);
}
IMPLEMENT_OBJECT_SERIALIZE(UntrackedHolder)

void RegisterPlayerTestClasses()
{
    RegisterGameObjectClasses();
    RegisterPersistClasses();
    RegisterScriptingClasses();
    RegisterShellClasses();
    // The real audio, physics and network managers open a sound device, make a
    // physics world and network peers; these tests need only their places, and the fixtures'
    // "mainData" leaves them to be made by default.
    RegisterClassImplementation<PlaceholderGlobalManager<ClassID(RenderManager)>>();
    RegisterClassImplementation<PlaceholderGlobalManager<ClassID(AudioManager)>>();
    RegisterClassImplementation<PlaceholderGlobalManager<ClassID(AnimationManager)>>();
    RegisterClassImplementation<PlaceholderGlobalManager<ClassID(NetworkManager)>>();
    RegisterClassImplementation<PlaceholderGlobalManager<ClassID(MasterServerInterface)>>();
    RegisterClassImplementation<PlaceholderGlobalManager<ClassID(PhysicsManager)>>();
    // The only registration here that passes an initializer. Without it the two message handlers
    // would never be attached.
    RegisterClassImplementation<LevelListener>(&LevelListener::InitializeClass);
    RegisterClassImplementation<TestRenderer>();
    RegisterClassImplementation<TestMaterial>();
    RegisterClassImplementation<UntrackedHolder>();
    RegisterClassImplementation<ScriptDouble>();
}

std::string PlayerFixtureFolder(const std::string& name)
{
    return std::string(KESTROM_PLAYER_FIXTURE_DIR) + "/" + name;
}

void PlayerTest::SetUp()
{
    // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
    char pattern[] = "/tmp/kestrom-player-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_UserDefaultsFolder = pattern;
    SetPlayerUserDefaultsFolder(m_UserDefaultsFolder);
    InstallShellPlayerHooks();
    PlayerSeams& seams = GetPlayerSeams();
    // Set after the shell's hooks are installed, so that nothing the installation writes can
    // replace it.
    seams.registerEngineClasses = &RegisterPlayerTestClasses;
}

void PlayerTest::TearDown()
{
    // Forced, so that a listener with cancelQuit set cannot keep the engine alive past its test.
    if (!m_CleanedUp)
        PlayerCleanup(true, true);
    ResetPlayerSeams();
    ResetPlayerLoopSeams();
    // The store is closed before its folder is deleted.
    CloseStandardUserDefaults();
    SetUserDefaultsFolder("");
    RemoveRecursive(m_UserDefaultsFolder);
}

bool PlayerTest::StartPlayer(const std::string& fixture)
{
    std::string dataFolder = PlayerFixtureFolder(fixture);
    // The second argument is the folder that contains the fixture's folder. The graphics stage
    // runs only if the first stage succeeded.
    return PlayerInitEngineNoGraphics(dataFolder, DeleteLastPathNameComponent(dataFolder)) &&
           PlayerInitEngineGraphics();
}

// Returns nothing because ASSERT_TRUE can be used only in a void function.
void PlayerTest::StartPlayerWithFirstLevel()
{
    ASSERT_TRUE(StartPlayer());
    PlayerLoadFirstLevel();
}

GameObject* PlayerTest::MakeListeningGameObject(const char* name, LevelListener** outListener)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    // The component is made by class ID, so the cast relies on RegisterPlayerTestClasses having
    // bound that ID to LevelListener.
    LevelListener* listener = static_cast<LevelListener*>(AddComponent(*gameObject, ClassID_LevelListener, nullptr,
                                                                       nullptr));
    if (outListener != nullptr)
        *outListener = listener;
    return gameObject;
}

// When several objects share the name, the one listed first by the type search is returned.
GameObject* PlayerTest::FindGameObject(const std::string& name)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
    for (Object* gameObject : gameObjects)
    {
        if (name == gameObject->GetName())
            return static_cast<GameObject*>(gameObject);
    }
    return nullptr;
}

std::vector<std::string> FindUnresolvedReferences()
{
    UnresolvedReferenceFinder finder;
    PPtrRemapTransfer transfer(kNoTransferInstructionFlags, false);
    transfer.SetGenerateIDFunctor(&finder);
    std::vector<Object*> objects;
    // The list is filled before the walk. Objects that get loaded while references are being
    // resolved are therefore not walked themselves.
    Object::FindObjectsOfType(ClassID(Object), &objects);
    for (Object* object : objects)
    {
        // Set before the transfer, because the finder is given only IDs and cannot tell whose
        // reference it is looking at.
        finder.holder = object->GetClassName();
        object->TransferRemapPPtr(transfer);
    }
    return finder.unresolved;
}
