#include "DueTimer.h"

#include <algorithm>

namespace {

// A protocol that names a moment already past and then owes nothing must
// not spin the loop.
constexpr auto Least = std::chrono::milliseconds(1);

}  // namespace

DueTimer::DueTimer(boost::asio::io_context& context, ScaleRuntime& runtime) : FTimer(context), FRuntime(runtime) {
    FRuntime.OnDueChanged([this] { Arm(); });
    Arm();
}

DueTimer::~DueTimer() { FRuntime.OnDueChanged({}); }

void DueTimer::Arm() {
    FTimer.cancel();
    const auto next = FRuntime.NextDue();
    if (!next) return;
    FTimer.expires_at(std::max(*next, Scale::Clock::now() + Least));
    FTimer.async_wait([this](const boost::system::error_code& error) {
        if (!error) Fired();
    });
}

void DueTimer::Fired() {
    FRuntime.SendDue();
    Arm();
}
