/*
 * Turns the command line into a PlayerOptions in one pass from left to right. Each option is
 * resolved to a pointer to the field it fills: a flag is set at once, while a text or count option
 * also consumes the next argument. The first problem ends the pass with a message in error, and
 * fields filled before it keep their new values. Options that do not appear keep the defaults the
 * caller passed in.
 */
#include "Classes/PlayerOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{

// A whole number from 1 to a billion (frames, seconds).
bool ParseCount(const char* text, int& count)
{
    // strtol sets errno on overflow but does not clear it on success, so it is zeroed first. The
    // end pointer catches the rest: "abc" leaves it at the start and "12x" leaves it at the x, and
    // both are refused. The upper bound fits a 32-bit int, which keeps the cast below exact.
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 1000000000L)
        return false;
    count = static_cast<int>(value);
    return true;
}

} // namespace

const char* GetPlayerUsage()
{
    return "usage: kestrom-player [--bundle DIR] [--frames N] [--screenshot FILE.png] [--headless]\n"
           "                      [--input FILE] [--user-defaults DIR] [--loading-script-limit SECONDS] [--help]\n";
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* option = argv[i];
        bool* flag = std::strcmp(option, "--headless") == 0 ? &options.headless
                     : std::strcmp(option, "--help") == 0   ? &options.help
                                                            : nullptr;
        if (flag != nullptr)
        {
            *flag = true;
            continue;
        }
        // Exactly one of these two is set once the chain below has matched, which is why a null
        // text means count can be dereferenced.
        std::string* text = nullptr;
        int* count = nullptr;
        if (std::strcmp(option, "--bundle") == 0)
            text = &options.bundle;
        else if (std::strcmp(option, "--screenshot") == 0)
            text = &options.screenshot;
        else if (std::strcmp(option, "--input") == 0)
            text = &options.input;
        else if (std::strcmp(option, "--user-defaults") == 0)
            text = &options.userDefaults;
        else if (std::strcmp(option, "--frames") == 0)
            count = &options.frames;
        else if (std::strcmp(option, "--loading-script-limit") == 0)
            count = &options.loadingScriptLimit;
        else
        {
            error = std::string("unknown option '") + option + "'";
            return false;
        }
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
        {
            error = std::string("option '") + option + "' needs a value";
            return false;
        }
        // Steps past the value so that the loop does not read it as an option. A repeated option
        // overwrites its earlier value.
        const char* value = argv[++i];
        if (text != nullptr)
            *text = value;
        else if (!ParseCount(value, *count))
        {
            error = std::string(option) + " needs a whole number above 0, not '" + value + "'";
            return false;
        }
    }
    return true;
}
