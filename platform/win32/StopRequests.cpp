// Stop requests on Win32: the console's control events.
#include "StopRequests.h"

#include "WindowsApi.h"

#include <atomic>
#include <boost/asio/post.hpp>

struct StopRequests::Impl {
    boost::asio::io_context& loop;
    std::function<void()> onStop;
    HANDLE done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

namespace {

std::atomic<StopRequests::Impl*> current{nullptr};

// How long closing the console waits for the program to clean up; the
// system ends it soon after anyway.
constexpr DWORD CleanUpLimit = 4000;  // ms

BOOL WINAPI OnControl(DWORD event) {
    StopRequests::Impl* impl = current.load();
    if (!impl) return FALSE;
    boost::asio::post(impl->loop, [impl] { impl->onStop(); });
    // These end the process as soon as the handler returns: wait for the
    // port to be freed first.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(impl->done, CleanUpLimit);
    return TRUE;
}

}  // namespace

StopRequests::StopRequests(boost::asio::io_context& loop, std::function<void()> onStop)
    : FImpl(std::make_unique<Impl>(Impl{loop, std::move(onStop)})) {
    current.store(FImpl.get());
    ::SetConsoleCtrlHandler(&OnControl, TRUE);
}

StopRequests::~StopRequests() {
    ::SetConsoleCtrlHandler(&OnControl, FALSE);
    current.store(nullptr);
    ::SetEvent(FImpl->done);
    // A handler may still be waiting on it: it stays for the process's life.
    static_cast<void>(FImpl.release());
}
