// A server and two clients as three player processes (network-role-player)
// on the network roles' bundle, which the data tool builds: a scene with a
// hub whose network view has a scene ID, ship and flash prefabs carrying
// network views listed in the network manager's prefab map, and role
// scripts (Roles/NetworkRoles.cs) that play each part and check what they
// heard. The processes keep in step through their own messages: the test
// starts client A once the server says its port, and client B once the
// server says A's buffered calls are in; everything after that goes over
// the network. Each process ends with "passed" and exit code 0, or names
// what it missed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{

// One role's process, its standard output and error on one pipe.
class RoleProcess
{
public:
    explicit RoleProcess(std::string role) : m_Role(std::move(role)) {}
    RoleProcess(const RoleProcess&) = delete;
    RoleProcess& operator=(const RoleProcess&) = delete;
    ~RoleProcess()
    {
        if (m_Output >= 0)
            close(m_Output);
        if (m_Pid > 0 && !m_Exited)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }

    bool Start(const std::string& userDefaults, const std::string& port = std::string())
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        std::vector<std::string> arguments = {KESTROM_NETWORK_ROLE_PLAYER, "--bundle", KESTROM_NETWORK_ROLES_BUNDLE,
                                              "--user-defaults", userDefaults, "--role", m_Role};
        if (!port.empty())
            arguments.insert(arguments.end(), {"--port", port});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        const int result = posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_Output = fds[0];
        return result == 0;
    }

    bool IsRunning() const { return m_Output >= 0; }
    int Output() const { return m_Output; }

    // Reads what the pipe holds; complete lines are appended to lines. At
    // the end of the output the process is waited for.
    void Read(std::vector<std::string>& lines)
    {
        char chunk[4096];
        const ssize_t count = read(m_Output, chunk, sizeof(chunk));
        if (count <= 0)
        {
            close(m_Output);
            m_Output = -1;
            m_Exited = waitpid(m_Pid, &m_Status, 0) == m_Pid;
            return;
        }
        m_Pending.append(chunk, size_t(count));
        for (size_t end; (end = m_Pending.find('\n')) != std::string::npos; m_Pending.erase(0, end + 1))
        {
            lines.push_back(m_Pending.substr(0, end));
            m_Transcript += lines.back() + "\n";
        }
    }

    bool Succeeded() const { return m_Exited && WIFEXITED(m_Status) && WEXITSTATUS(m_Status) == 0; }
    std::string Describe() const
    {
        std::string state = !m_Exited ? "still running"
                            : WIFEXITED(m_Status) ? "exit code " + std::to_string(WEXITSTATUS(m_Status))
                                                  : "signal " + std::to_string(WTERMSIG(m_Status));
        return "role " + m_Role + " (" + state + "):\n" + m_Transcript + m_Pending;
    }

private:
    std::string m_Role;
    pid_t m_Pid = -1;
    int m_Output = -1;
    int m_Status = 0;
    bool m_Exited = false;
    std::string m_Pending;
    std::string m_Transcript;
};

const char kPortLine[] = "role server: port ";

TEST(ThreeRolePlayers, ModesBufferingInstantiationAndDestructionReachEachRoleAsRouted)
{
    char folder[] = "/tmp/kestrom-network-roles-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string userDefaults = folder;
    setenv("ALSOFT_DRIVERS", "null", 1);

    RoleProcess server("server"), a("a"), b("b");
    ASSERT_TRUE(server.Start(userDefaults + "/server"));
    RoleProcess* roles[] = {&server, &a, &b};

    // A bound on the whole run, never a wait for a result: three players
    // start their runtimes, more slowly under the sanitizers.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    std::string port;
    bool startedA = false, startedB = false;
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::vector<pollfd> waits;
        std::vector<RoleProcess*> polled;
        for (RoleProcess* role : roles)
        {
            if (role->IsRunning())
            {
                waits.push_back({role->Output(), POLLIN, 0});
                polled.push_back(role);
            }
        }
        if (waits.empty())
            break;
        if (poll(waits.data(), waits.size(), 1000) <= 0)
            continue;
        for (size_t i = 0; i < waits.size(); ++i)
        {
            if (waits[i].revents == 0)
                continue;
            std::vector<std::string> lines;
            polled[i]->Read(lines);
            if (polled[i] != &server)
                continue;
            for (const std::string& line : lines)
            {
                if (!startedA && line.compare(0, strlen(kPortLine), kPortLine) == 0)
                {
                    port = line.substr(strlen(kPortLine));
                    startedA = a.Start(userDefaults + "/a", port);
                }
                else if (startedA && !startedB && line == "role server: ready for b")
                {
                    startedB = b.Start(userDefaults + "/b", port);
                }
            }
        }
    }
    std::error_code error;
    std::filesystem::remove_all(userDefaults, error);

    EXPECT_TRUE(startedA) << server.Describe();
    EXPECT_TRUE(startedB) << server.Describe();
    for (RoleProcess* role : roles)
        EXPECT_TRUE(role->Succeeded()) << role->Describe();
}

} // namespace
