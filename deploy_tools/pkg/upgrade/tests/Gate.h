#pragma once
// A loopback port a fixture strategy reports to and then waits on (its
// parameter "hold_port"), so a test holds a step inside the strategy for as
// long as it wants.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace paneltest {

class Gate {
public:
    Gate()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_listen, 1) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("the gate cannot listen");
        m_port = ntohs(address.sin_port);
    }
    ~Gate()
    {
        Release();
        close(m_listen);
    }
    int Port() const { return m_port; }
    // Whether the strategy reported that it holds (a bound wait, only so a
    // broken step cannot hang the test).
    bool WaitHeld()
    {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, 120000) != 1) return false;
        m_held = accept(m_listen, nullptr, nullptr);
        char said[5];
        return m_held >= 0 && recv(m_held, said, sizeof(said), MSG_WAITALL) == 5;
    }
    void Release()
    {
        if (m_held < 0) return;
        send(m_held, "g", 1, MSG_NOSIGNAL);
        close(m_held);
        m_held = -1;
    }

private:
    int m_listen = -1;
    int m_held = -1;
    int m_port = 0;
};

}  // namespace paneltest
