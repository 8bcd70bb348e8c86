#pragma once

// Winsock's headers before <windows.h>, which would bring the old ones.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <string>

// A TCP host with Winsock: connect, ask, read with a limit.
class TcpHost {
public:
    explicit TcpHost(const std::string& address) {
        const auto colon = address.rfind(':');
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<u_short>(std::stoi(address.substr(colon + 1))));
        ::inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr);
        FSocket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        FConnected = ::connect(FSocket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    ~TcpHost() { ::closesocket(FSocket); }
    bool Connected() const { return FConnected; }
    void Send(const std::string& request) { ::send(FSocket, request.data(), static_cast<int>(request.size()), 0); }
    std::string Ask(const std::string& request, std::size_t size = 8) {
        Send(request);
        return Receive(size);
    }
    std::string Receive(std::size_t size, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::string got;
        while (got.size() < size && std::chrono::steady_clock::now() < deadline) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(FSocket, &readable);
            timeval wait{0, 20000};
            if (::select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
            char buffer[64];
            const int n = ::recv(FSocket, buffer, static_cast<int>(std::min(sizeof buffer, size - got.size())), 0);
            if (n <= 0) {
                FClosedByPeer = true;
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    bool ClosedByPeer() const { return FClosedByPeer; }

private:
    SOCKET FSocket;
    bool FConnected = false;
    bool FClosedByPeer = false;
};


// Winsock, started for as long as this lives.
class Winsock {
public:
    Winsock() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~Winsock() { ::WSACleanup(); }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
};
