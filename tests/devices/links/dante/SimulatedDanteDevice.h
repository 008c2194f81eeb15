#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** A stand-in device on a loopback address: every datagram it receives on its port is
    remembered and answered, to the sender's address on the host's port 5646, with
    F0 <last byte of its address> <port - 5640> F7, so a test can tell who answered. */
class SimulatedDanteDevice
{
public:
    SimulatedDanteDevice (const char* address, uint16_t port)
    {
        handle = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons (port);
        ::inet_pton (AF_INET, address, &local.sin_addr);
        bound = handle >= 0 && ::bind (handle, reinterpret_cast<sockaddr*> (&local), sizeof (local)) == 0;
        answer = {0xF0, (uint8_t)(ntohl (local.sin_addr.s_addr) & 0xFF), (uint8_t)(port - 5640), 0xF7};
        if (bound)
            thread = std::thread ([this]
                                  { run(); });
    }

    ~SimulatedDanteDevice()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (handle >= 0)
            ::close (handle);
    }

    bool isBound() const { return bound; }
    const std::vector<uint8_t>& answerBytes() const { return answer; }

    std::vector<std::vector<uint8_t>> received() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return datagrams;
    }

private:
    void run()
    {
        // Bounded: the owner stops it, and it gives up by itself after half a minute.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (!stop && std::chrono::steady_clock::now() < giveUp)
        {
            pollfd entry{handle, POLLIN, 0};
            if (::poll (&entry, 1, 10) <= 0)
                continue;

            uint8_t buffer[4096];
            sockaddr_in sender{};
            socklen_t senderLength = sizeof (sender);
            const auto n = ::recvfrom (handle, buffer, sizeof (buffer), 0, reinterpret_cast<sockaddr*> (&sender), &senderLength);
            if (n < 0)
                continue;
            {
                std::lock_guard<std::mutex> lock (mutex);
                datagrams.emplace_back (buffer, buffer + n);
            }

            // Answers go to loopback only: the host's address as seen here, port 5646.
            if ((ntohl (sender.sin_addr.s_addr) >> 24) != 127)
                continue;
            sender.sin_port = htons (5646);
            ::sendto (handle, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*> (&sender), sizeof (sender));
        }
    }

    int handle = -1;
    bool bound = false;
    std::vector<uint8_t> answer;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::vector<std::vector<uint8_t>> datagrams;
    std::thread thread;
};
