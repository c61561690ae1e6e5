// network-role-player --bundle <folder> --user-defaults <folder> --role server|a|b [--port <server port>]
//
// The player, headless, on the network roles' bundle: its scene's Director
// script plays the role. Scripts have no sending side of networking, so
// this program gives them one (the RoleNet internal calls), together with
// a line to the test that started it ("role <name>: ..." on standard
// output) and the process's exit code (RoleNet.Finish, which also quits).
// Without a finish the exit code is 3.

#include "Classes/AppController.h"
#include "Classes/GLView.h"
#include "Classes/PlayerEntryPoints.h"
#include "Platform/Input/PlatformInput.h"
#include "Platform/NetKit/NetKit.h"
#include "PlatformDependent/iPhonePlayer/ShellInputDelegate.h"
#include "PlatformDependent/iPhonePlayer/ShellPlayerHooks.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <mono/metadata/loader.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Role and port are set from the command line before any script runs, and the internal calls read
// them.
std::string s_Role;
uint16_t s_ServerPort = 0;
int s_ExitCode = 3;

NetworkManager* Manager()
{
    return GetNetworkManagerPtr();
}

MonoString* RoleNet_Role()
{
    return CreateMonoString(s_Role);
}

// Starts on port 0 and reads back the port the server really has, which a client role needs as its
// --port. 0 tells the script that the start failed.
int RoleNet_StartServer()
{
    NetworkManager* manager = Manager();
    if (manager == nullptr || !manager->StartServer(4, "127.0.0.1", 0))
        return 0;
    return manager->GetOwnAddress().port;
}

MonoBoolean RoleNet_Connect()
{
    NetworkManager* manager = Manager();
    // Connect gives 0 on success. True means only that the attempt has begun: the manager becomes
    // a client later, when the server's initialisation arrives.
    return manager != nullptr && manager->Connect("127.0.0.1", s_ServerPort, "") == 0;
}

MonoObject* RoleNet_Instantiate(MonoObject* prefab, const Vector3f* position)
{
    GameObject* source = MonoObjectToObject<GameObject>(prefab);
    NetworkManager* manager = Manager();
    if (source == nullptr || manager == nullptr)
        return nullptr;
    return ObjectToMonoObject(manager->NetworkInstantiate(*source, *position, Quaternionf::identity(), 0));
}

void RoleNet_ViewID(MonoObject* wrapper, NetworkViewID* outID)
{
    *outID = NetworkViewID();
    // The ID is already set to the default, so a missing object or one without a view still gives
    // the script a defined value.
    GameObject* gameObject = MonoObjectToObject<GameObject>(wrapper);
    if (NetworkView* view = gameObject != nullptr ? gameObject->QueryComponent<NetworkView>() : nullptr)
        *outID = view->GetViewID();
}

MonoBoolean RoleNet_Call(const NetworkViewID* viewID, MonoString* function, int mode, int target, int value)
{
    NetworkManager* manager = Manager();
    netkit::BitStream arguments;
    // A negative value means a call without arguments: -1 leaves the stream empty, while 0 is sent
    // as an integer.
    if (value >= 0)
        WriteIntBE(arguments, value);
    return manager != nullptr && manager->SendRPC(*viewID, MonoStringToCpp(function), mode, target, arguments);
}

MonoBoolean RoleNet_Destroy(const NetworkViewID* viewID)
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->NetworkDestroy(*viewID);
}

void RoleNet_Say(MonoString* line)
{
    std::printf("role %s: %s\n", s_Role.c_str(), MonoStringToCpp(line).c_str());
    // The test waits for these lines while the player is still running, so they cannot stay in a
    // buffer.
    std::fflush(stdout);
}

// Does not exit by itself. It keeps the code and asks for a quit, so the player can end its frames
// and shut down before main returns the code.
void RoleNet_Finish(int code)
{
    s_ExitCode = code;
    if (InputManager* input = GetInputManagerPtr())
        input->SetQuitRequested(true);
}

void RegisterRoleCalls()
{
    // Each name has the form namespace.class::method and must match the method the script
    // declares. The functions are stored as untyped pointers, so the compiler cannot check their
    // parameters against the script's.
    static const struct
    {
        const char* name;
        const void* function;
    } kCalls[] = {
        {"NetworkRoles.RoleNet::Role", (const void*)&RoleNet_Role},
        {"NetworkRoles.RoleNet::StartServer", (const void*)&RoleNet_StartServer},
        {"NetworkRoles.RoleNet::Connect", (const void*)&RoleNet_Connect},
        {"NetworkRoles.RoleNet::Instantiate", (const void*)&RoleNet_Instantiate},
        {"NetworkRoles.RoleNet::ViewID", (const void*)&RoleNet_ViewID},
        {"NetworkRoles.RoleNet::Call", (const void*)&RoleNet_Call},
        {"NetworkRoles.RoleNet::Destroy", (const void*)&RoleNet_Destroy},
        {"NetworkRoles.RoleNet::Say", (const void*)&RoleNet_Say},
        {"NetworkRoles.RoleNet::Finish", (const void*)&RoleNet_Finish},
    };
    for (const auto& call : kCalls)
        AddInternalCall(call.name, call.function);
}

int PrintUsage()
{
    std::fprintf(stderr, "usage: network-role-player --bundle <folder> --user-defaults <folder> --role server|a|b\n"
                         "           [--port <server port>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Output to a pipe is fully buffered by default. Line buffering lets the test that reads it
    // see each line as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string bundle;
    std::string userDefaults;
    // Options come in pairs of name and value, hence the step of two.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--bundle") == 0)
            bundle = argv[i + 1];
        else if (std::strcmp(argv[i], "--user-defaults") == 0)
            userDefaults = argv[i + 1];
        else if (std::strcmp(argv[i], "--role") == 0)
            s_Role = argv[i + 1];
        else if (std::strcmp(argv[i], "--port") == 0)
            s_ServerPort = static_cast<uint16_t>(std::strtoul(argv[i + 1], nullptr, 10));
        else
            return PrintUsage();
    }
    // The port may be left out. It then stays 0, and only RoleNet_Connect reads it.
    if (bundle.empty() || userDefaults.empty() || (s_Role != "server" && s_Role != "a" && s_Role != "b"))
        return PrintUsage();

    // The calls must be known before the scene's scripts first run; the
    // player's start-up finds the runtime already up.
    const std::string managedFolder = AppendPathName(AppendPathName(bundle, "Data"), "Managed");
    if (!InitializeMono({managedFolder}, managedFolder))
        return 1;
    RegisterRoleCalls();
    SetPlayerUserDefaultsFolder(userDefaults);

    // The controller is built from the other three, so it is declared last and destroyed first.
    ShellInputDelegate input;
    AccelerometerSimulation accelerometer;
    DevicePlayer player(bundle);
    AppController controller(player, accelerometer, input);
    if (!controller.ApplicationDidFinishLaunching("4.3", true))
        return 1;
    controller.RunFrames(GetSystemFrameClock(), -1, [](int) {});
    // A player that has already quit or been terminated must not be told to terminate a second
    // time.
    if (!controller.HasQuit() && !controller.IsTerminated())
        controller.ApplicationWillTerminate();
    // Runs after termination but while the controller and player still exist, since they are
    // destroyed only when main returns.
    DestroyGfxDevice();
    DestroyGLView();
    return s_ExitCode;
}
