#include "WebTestServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

// Debian's interpreter (scripts/packages.txt), not whichever a PATH finds first.
const char kPython[] = "/usr/bin/python3";

#ifndef KESTROM_WEB_TEST_FOLDER
#error "KESTROM_WEB_TEST_FOLDER names the folder of the server script"
#endif

WebTestServer::WebTestServer(Mode mode) : m_Mode(mode)
{
    std::string folder = KESTROM_WEB_TEST_FOLDER;
    if (mode == kHttp)
        Launch("", "");
    else
        Launch(folder + "/self_signed_cert.pem", folder + "/self_signed_key.pem");
}

WebTestServer::WebTestServer(const std::string& certificate, const std::string& key) : m_Mode(kHttpsSelfSigned)
{
    Launch(certificate, key);
}

// Without a certificate the server speaks plain HTTP.
void WebTestServer::Launch(const std::string& certificate, const std::string& key)
{
    std::string script = std::string(KESTROM_WEB_TEST_FOLDER) + "/web_test_server.py";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return;
    m_Child = fork();
    if (m_Child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (certificate.empty())
            execl(kPython, "python3", script.c_str(), (char*)nullptr);
        else
            execl(kPython, "python3", script.c_str(), "--tls", certificate.c_str(), key.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(pipeEnds[1]);
    // The server's first line is its port; the read waits for it.
    FILE* output = fdopen(pipeEnds[0], "r");
    if (output == nullptr || std::fscanf(output, "%d", &m_Port) != 1)
        m_Port = 0;
    if (output != nullptr)
        std::fclose(output);
}

WebTestServer::~WebTestServer()
{
    if (m_Child <= 0)
        return;
    kill(m_Child, SIGTERM);
    int status = 0;
    waitpid(m_Child, &status, 0);
}

std::string WebTestServer::Url(const std::string& path) const
{
    return std::string(m_Mode == kHttp ? "http" : "https") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}
