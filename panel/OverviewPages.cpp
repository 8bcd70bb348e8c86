/*
 * Serves the overview page and joins one tab to every scale's feed through a single session, so
 * all their messages share one queue.
 */
#include "OverviewPages.h"

#include "LiveSession.h"
#include "PanelPages.h"

#include <algorithm>

std::optional<ControlResponse> OverviewPages::Page(std::string_view path) const {
    // One scale's page needs its scale's path under it.
    if (path == "/index.html") return std::nullopt;
    return PanelFileAt(path, "/overview.html");
}

std::optional<std::string> OverviewPages::Refuses(std::string_view) {
    // One refusing feed is enough to turn the tab away; the first refusal found is given.
    for (LiveFeed* feed : FFeeds)
        if (auto refusal = feed->Refusal()) return refusal;
    return std::nullopt;
}

void OverviewPages::Join(boost::beast::tcp_stream stream, ControlRequest request) {
    if (FFeeds.empty()) return;
    // Room for every scale's first messages at once.
    LiveLimits limits = FFeeds.front()->Limits();
    // Three feeds get at least 12288 bytes; a larger configured limit stands.
    limits.queuedBytes = std::max(limits.queuedBytes, FFeeds.size() * 4096);
    auto session = std::make_shared<LiveSession>(std::move(stream), limits);
    for (LiveFeed* feed : FFeeds) feed->Add(session);
    session->Accept(std::move(request));
}
