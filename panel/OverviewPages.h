#pragma once

#include "ControlPages.h"
#include "LiveFeed.h"

#include <vector>

// The top of the control interface in a run of several scales: an overview
// page of them all at "/" (each opening its own panel, /scales/NAME/), the
// panel's files at their paths, and at "/live" one feed of every scale's
// messages, each carrying its scale's name.
class OverviewPages final : public ControlPages {
public:
    explicit OverviewPages(std::vector<LiveFeed*> feeds) : FFeeds(std::move(feeds)) {}

    std::optional<ControlResponse> Page(std::string_view path) const override;
    bool Feeds(std::string_view path) const override { return path == "/live"; }
    // A tab of the overview joins every scale's feed: refused when any is full.
    std::optional<std::string> Refuses(std::string_view path) override;
    std::vector<std::string_view> Listed() const override { return {"/", "/live", "/scales"}; }
    void Join(boost::beast::tcp_stream stream, ControlRequest request) override;

private:
    std::vector<LiveFeed*> FFeeds;
};
