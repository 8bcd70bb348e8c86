#pragma once

#include "ControlRoutes.h"

#include <boost/beast/core/tcp_stream.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the control interface serves beside its JSON routes: pages to GET and
// live feeds a WebSocket upgrade joins (the browser panel). Asked only for
// requests that passed the interface's checks on where they come from.
class ControlPages {
public:
    virtual ~ControlPages() = default;
    // The answer to a GET of `path`; nothing when it is none of its pages.
    virtual std::optional<ControlResponse> Page(std::string_view path) const = 0;
    // Whether `path` is a feed an upgrade may join.
    virtual bool Feeds(std::string_view path) const = 0;
    // Why the feed at `path` takes no upgrade now, not even to tell it why on
    // its own socket; nothing when it takes one. The refused are answered at
    // once, so that no client can hold descriptors beyond the feed's share.
    virtual std::optional<std::string> Refuses(std::string_view path) = 0;
    // The paths to name beside the JSON routes' when a path is unknown.
    virtual std::vector<std::string_view> Listed() const = 0;
    // Takes over the connection of an upgrade to a feed.
    virtual void Join(boost::beast::tcp_stream stream, ControlRequest request) = 0;
};
