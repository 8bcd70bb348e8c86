#pragma once

#include "ControlRoutes.h"

#include <boost/beast/core/tcp_stream.hpp>

#include <optional>
#include <string_view>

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
    // Takes over the connection of an upgrade to a feed.
    virtual void Join(boost::beast::tcp_stream stream, ControlRequest request) = 0;
};
