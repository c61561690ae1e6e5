/*
 * Checks a URL for control characters and an accepted scheme, then passes it to the installed
 * opener or else to a spawned xdg-open. On the spawn path, true means only that the process
 * started.
 */
#include "PlatformDependent/iPhonePlayer/OpenURL.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <thread>

#include "Runtime/Utilities/LogAssert.h"

extern char** environ;

namespace
{

bool HasScheme(const std::string& url, const char* scheme)
{
    size_t length = std::char_traits<char>::length(scheme);
    return url.size() > length && strncasecmp(url.c_str(), scheme, length) == 0;
}

URLOpener s_Opener = nullptr;

} // namespace

void SetURLOpener(URLOpener opener)
{
    s_Opener = opener;
}

bool IsOpenableURL(const std::string& url)
{
    // Read as unsigned so that UTF-8 bytes from 0x80 up pass; as negative chars they would count
    // as below 0x20.
    for (unsigned char c : url)
    {
        if (c < 0x20 || c == 0x7f)
            return false;
    }
    return HasScheme(url, "http://") || HasScheme(url, "https://") || HasScheme(url, "mailto:");
}

bool OpenURL(const std::string& url)
{
    if (!IsOpenableURL(url))
    {
        ErrorString("Refusing to open a URL that is not http, https or mailto");
        return false;
    }
    if (s_Opener != nullptr)
        return s_Opener(url);
    std::string program = "xdg-open";
    char* arguments[] = {&program[0], const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
    {
        ErrorString("Could not start xdg-open to open a URL");
        return false;
    }
    // The opener runs on its own; its exit is collected off the main thread.
    std::thread([child] {
        int status = 0;
        // Without this wait the ended child would stay a zombie for as long as the player runs.
        waitpid(child, &status, 0);
    }).detach();
    return true;
}
