#pragma once

#include <memory>
#include <string>

// One tab's end of the live feed, as the feed sees it. Main thread only.
class LiveClient {
public:
    virtual ~LiveClient() = default;
    // Queues one message; false when the tab is too far behind, and then it
    // is closed.
    virtual bool Send(std::shared_ptr<const std::string> message) = 0;
    // Ends the feed politely once what is queued is written: `reason` is what
    // the tab is told.
    virtual void End(const std::string& reason) = 0;
    // Drops the connection at once.
    virtual void Close() = 0;
    virtual bool Open() const = 0;
};
