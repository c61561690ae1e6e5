#pragma once
// The loopback server of the web request tests (web_test_server.py), run as
// a child process for the life of the object: plain HTTP, or HTTPS with the
// self-signed certificate in this folder or with a certificate of the test's
// own (one a test authority signed, which the web session is told to trust).

#include <string>
#include <sys/types.h>

class WebTestServer
{
public:
    enum Mode
    {
        kHttp,
        kHttpsSelfSigned
    };

    explicit WebTestServer(Mode mode = kHttp);
    // HTTPS with this certificate and key (PEM files).
    WebTestServer(const std::string& certificate, const std::string& key);
    ~WebTestServer();
    WebTestServer(const WebTestServer&) = delete;
    WebTestServer& operator=(const WebTestServer&) = delete;

    bool IsRunning() const { return m_Port != 0; }
    // "http://127.0.0.1:port" + path (or https).
    std::string Url(const std::string& path) const;

private:
    void Launch(const std::string& certificate, const std::string& key);

    pid_t m_Child = -1;
    int m_Port = 0;
    Mode m_Mode;
};
