#include "SocatPair.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

SocatPair::SocatPair() {
    static std::atomic<int> count{0};
    FName = "simbalanza-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
    Start();
}

SocatPair::~SocatPair() {
    Kill();
    ::unlink(("/dev/" + LinkPort()).c_str());
    ::unlink(HostPath().c_str());
}

void SocatPair::Start() {
    Kill();
    const std::string link = "/dev/" + LinkPort();
    // Links a killed socat left behind would look like the new pair.
    ::unlink(link.c_str());
    ::unlink(HostPath().c_str());
    FSocat = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/socat", "pty,raw,echo=0,link=" + link, "pty,raw,echo=0,link=" + HostPath()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    struct stat st {};
    while (::stat(link.c_str(), &st) != 0 || ::stat(HostPath().c_str(), &st) != 0) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("socat made no pair");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void SocatPair::Kill() {
    if (!FSocat) return;
    FSocat->Signal(SIGTERM);
    FSocat->Wait();
    FSocat.reset();
    // socat removes its links on SIGTERM; a link left dangling would lead to
    // whichever pair gets the freed pts number next.
    ::unlink(("/dev/" + LinkPort()).c_str());
    ::unlink(HostPath().c_str());
}
