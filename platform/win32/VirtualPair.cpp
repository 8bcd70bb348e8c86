// Virtual pairs on Win32: the system has no pseudo-terminals to make one of.
#include "VirtualPair.h"

// Never completes, so no VirtualPair object comes to exist here. The members below only give the
// class its definitions, and answer as a port that can't be opened, configured or read.
VirtualPair::VirtualPair(const std::string&) {
    throw EVirtualPair(
        "--virtual needs pseudo-terminals, which Windows doesn't have: install a virtual null-modem "
        "pair driver (such as com0com) and use --port with one of its ports, or use --tcp");
}

VirtualPair::~VirtualPair() = default;

void VirtualPair::Unplug() {}
void VirtualPair::Plug() {}
void VirtualPair::Make() {}

THandle VirtualPair::Open(const std::string&, int& error) {
    error = 0;
    return INVALID_HANDLE_VALUE;
}
bool VirtualPair::Configure(THandle, const LineSettings&, int&) { return false; }
bool VirtualPair::BytesWaiting(THandle, std::size_t&) { return false; }
bool VirtualPair::Read(THandle, char*, std::size_t, std::size_t&) { return false; }
bool VirtualPair::Lost(THandle) { return true; }
void VirtualPair::Write(THandle, const std::string&) {}
void VirtualPair::Close(THandle) {}
void VirtualPair::Pause(unsigned) {}
SerialPort::WaitEnd VirtualPair::Wait(THandle, const StopEvent&, unsigned) { return WaitEnd::Failed; }
bool VirtualPair::Watched(THandle, std::vector<THandle>& descriptors) {
    descriptors.clear();
    return false;
}
