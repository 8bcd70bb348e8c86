#pragma once

#include "Exception.h"
#include "SerialPort.h"

#include <functional>
#include <memory>
#include <string>

// A listening socket that can't be made: the address and the system's reason.
class ETcpPort : public Exception {
public:
    using Exception::Exception;
};

// A TCP listener standing where a serial port stands: the bytes of one
// connected host are the port's bytes. Connections are taken inside the
// link's poll, one host at a time: another that comes while one is served is
// closed at once. A host that leaves frees the place for the next one and is
// no lost port. Closing the port ends the host's connection; the listener
// stays until this object goes, so the address stays the same.
class TcpPort final : public SerialPort {
public:
    enum class HostEvent { Connected, Left, Refused };
    // A host that came, left or was turned away, and the line that says so;
    // called on the link's worker.
    using EventHandler = std::function<void(HostEvent kind, const std::string& event)>;

    // Listens at once; raises ETcpPort when it can't. Port 0 picks a free one.
    TcpPort(const std::string& address, unsigned short port, EventHandler onEvent = {});
    ~TcpPort() override;

    // Called whenever the host being served goes, for whatever reason: what
    // waited to be sent to it is no one else's. It runs on the thread that
    // found it gone with the port locked, so it must only hand the news on.
    // From then on nothing is written, to this host or the next, until
    // HostLeftHandled says that what waited is forgotten. Set it before the
    // port is opened.
    void OnHostLeft(std::function<void()> handler);
    void HostLeftHandled();

    // The address as bound: "127.0.0.1:41234".
    std::string Address() const;

    // The cable pulled: the host is disconnected and every host refused
    // until Plug listens again at the same address. Raises ETcpPort when
    // the address was taken meanwhile.
    void Unplug();
    void Plug();

    THandle Open(const std::string& name, int& error) override;
    bool Configure(THandle port, const LineSettings& line, int& error) override;
    bool BytesWaiting(THandle port, std::size_t& count) override;
    bool Read(THandle port, char* buffer, std::size_t count, std::size_t& done) override;
    bool Lost(THandle port) override;
    void Write(THandle port, const std::string& bytes) override;
    void Close(THandle port) override;
    void Pause(unsigned milliseconds) override;
    // Waits on the listener and the host's connection together.
    WaitEnd Wait(THandle port, const StopEvent& stop, unsigned milliseconds) override;
    // The listener and the host's connection, whichever are open.
    bool Watched(THandle port, std::vector<THandle>& descriptors) override;
    // Called with the port locked: it must only let go of its waits.
    void OnWatchedChanging(std::function<void()> handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};
