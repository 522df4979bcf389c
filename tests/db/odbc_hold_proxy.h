#pragma once

// A TCP proxy between an ODBC driver and a private database server that can
// make the server fall silent: once held, nothing more passes either way on
// the connections it holds, as if the server process had stopped, while
// what the driver sends is still read (and counted), so that a test knows
// the driver asked the server something during the silence. Connections
// made later pass again, unless the proxy holds new connections too.
//
// hold() holds every connection open now; holdOn(mark) holds a connection
// when the driver sends a packet holding `mark` (the packet is not passed
// on), which lands a test in the one call that sends it. The proxy closes
// every connection it made when it is destroyed, so that nothing is left
// waiting on the server after a test, failed or not.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace omx::db::test
{

class HoldingProxy
{
public:
    // Forwards to the server at host:port (IPv4).
    HoldingProxy(const std::string& host, int port)
        : m_host(host)
        , m_port(port)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::listen(m_listen, 16) != 0)
            return;
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_ownPort = ntohs(a.sin_port);
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            return;
        m_thread = std::thread([this] { run(); });
    }

    ~HoldingProxy()
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            poke();
            m_thread.join();
        }
        for (int fd : { m_listen, m_wake[0], m_wake[1] })
            if (fd >= 0)
                ::close(fd);
    }

    HoldingProxy(const HoldingProxy&) = delete;
    HoldingProxy& operator=(const HoldingProxy&) = delete;

    // 0 when the proxy could not start.
    int port() const { return m_thread.joinable() ? m_ownPort : 0; }

    // Holds every connection open now; returns once the proxy has taken it.
    void hold()
    {
        command([this] { m_holdAll = true; });
    }
    // Holds new connections too, from their first byte on.
    void holdNew(bool on)
    {
        command([this, on] { m_holdNew = on; });
    }
    // Holds a connection when the driver sends `mark`.
    void holdOn(const std::string& mark)
    {
        command([this, mark] { m_mark = mark; });
    }
    // Closes every connection made so far: a driver still waiting on one
    // sees it closed (a test ends a wait that its bound did not).
    void closeAll()
    {
        command([this] { m_closeAll = true; });
    }

    // Bytes the driver sent on held connections since they were held.
    std::size_t sentWhileHeld() const { return m_sentWhileHeld; }
    // Whether a packet holding the mark was seen.
    bool markSeen() const { return m_markSeen; }

private:
    struct Pair {
        int client = -1;
        int server = -1;
        bool held = false;
        bool closed = false;
    };

    template <typename F> void command(F f)
    {
        std::unique_lock lock(m_mutex);
        f();
        const std::uint64_t wanted = ++m_asked;
        poke();
        m_done.wait(lock, [&] { return m_taken >= wanted || !m_thread.joinable(); });
    }

    void poke() const
    {
        const char c = 'x';
        [[maybe_unused]] const auto n = ::write(m_wake[1], &c, 1);
    }

    int connectServer() const
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(m_port));
        ::inet_pton(AF_INET, m_host.c_str(), &a.sin_addr);
        if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return s;
        if (s >= 0)
            ::close(s);
        return -1;
    }

    static void closePair(Pair& p)
    {
        if (p.closed)
            return;
        ::close(p.client);
        ::close(p.server);
        p.closed = true;
    }

    void run()
    {
        std::vector<Pair> pairs;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stop)
                    break;
                if (m_holdAll) {
                    for (Pair& p : pairs)
                        p.held = true;
                    m_holdAll = false;
                }
                if (m_closeAll) {
                    for (Pair& p : pairs)
                        closePair(p);
                    m_closeAll = false;
                }
                m_taken = m_asked;
                m_done.notify_all();
            }
            std::vector<pollfd> fds { { m_wake[0], POLLIN, 0 }, { m_listen, POLLIN, 0 } };
            for (const Pair& p : pairs) {
                fds.push_back({ p.closed ? -1 : p.client, POLLIN, 0 });
                // A held connection's server is not read: its answers wait.
                fds.push_back({ p.closed || p.held ? -1 : p.server, POLLIN, 0 });
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents) {
                char buffer[64];
                [[maybe_unused]] const auto n = ::read(m_wake[0], buffer, sizeof buffer);
            }
            if (fds[1].revents & POLLIN) {
                const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectServer() : -1;
                if (server >= 0) {
                    std::lock_guard lock(m_mutex);
                    pairs.push_back({ client, server, m_holdNew });
                } else if (client >= 0) {
                    ::close(client);
                }
            }
            for (std::size_t i = 0, k = 2; k + 1 < fds.size(); ++i, k += 2) {
                Pair& p = pairs[i];
                if (fds[k].revents & (POLLIN | POLLHUP | POLLERR))
                    fromClient(p);
                if (!p.closed && (fds[k + 1].revents & (POLLIN | POLLHUP | POLLERR))
                    && !pass(p.server, p.client))
                    closePair(p);
            }
        }
        for (Pair& p : pairs)
            closePair(p);
    }

    void fromClient(Pair& p)
    {
        char buffer[65536];
        const ssize_t n = ::read(p.client, buffer, sizeof buffer);
        if (n <= 0) {
            closePair(p);
            return;
        }
        const std::string_view packet(buffer, std::size_t(n));
        if (!p.held) {
            std::lock_guard lock(m_mutex);
            if (!m_mark.empty() && packet.find(m_mark) != std::string_view::npos) {
                p.held = true;
                m_markSeen = true;
            }
        }
        if (p.held) {
            m_sentWhileHeld += std::size_t(n);
            return;
        }
        if (!writeAll(p.server, buffer, std::size_t(n)))
            closePair(p);
    }

    // Copies what `from` has to `to`; false when `from` closed or `to` failed.
    static bool pass(int from, int to)
    {
        char buffer[65536];
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        return n > 0 && writeAll(to, buffer, std::size_t(n));
    }

    static bool writeAll(int to, const char* data, std::size_t n)
    {
        for (std::size_t done = 0; done < n;) {
            const ssize_t w = ::send(to, data + done, n - done, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            done += std::size_t(w);
        }
        return true;
    }

    std::string m_host;
    int m_port;
    int m_listen = -1;
    int m_ownPort = 0;
    int m_wake[2] = { -1, -1 };
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::uint64_t m_asked = 0;
    std::uint64_t m_taken = 0;
    bool m_stop = false;
    bool m_holdAll = false;
    bool m_closeAll = false;
    bool m_holdNew = false;
    std::string m_mark;
    std::atomic<std::size_t> m_sentWhileHeld { 0 };
    std::atomic<bool> m_markSeen { false };
    std::thread m_thread;
};

} // namespace omx::db::test
