#pragma once

#include "AsioContext.h"
#include "Link.h"

// The command-line program's links: each port read and written by the loop
// that runs its runtime, no thread of its own, so that an exchange costs one
// wake-up. Where the system offers no such wait, the window's link on a worker.
LinkFactory LoopLinks(boost::asio::io_context& loop);
