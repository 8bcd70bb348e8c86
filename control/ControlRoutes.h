#pragma once

#include "AllowedHosts.h"
#include "Control.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <optional>
#include <string>
#include <string_view>

using ControlRequest = boost::beast::http::request<boost::beast::http::string_body>;
using ControlResponse = boost::beast::http::response<boost::beast::http::string_body>;

class ControlPages;
class ControlScales;

// The control interface's answer to one whole request: the checks on where it
// comes from, then its path, method and body, then what the Control does.
// Every answer of a JSON route is JSON: the state, or {"error": "..."} with
// nothing changed. A GET of any other path is one of `pages`, when given.
ControlResponse AnswerControlRequest(const ControlRequest& request, Control& control, const AllowedHosts& hosts,
                                     const ControlPages* pages = nullptr);
// The same for a run of named scales: GET /scales and /scales/NAME/... for
// each of them; the routes at the top address `control`, when the run has a
// scale they stand for (its only one), and `pages` serve beside them.
ControlResponse AnswerControlRequest(const ControlRequest& request, Control* control, ControlScales& scales,
                                     const AllowedHosts& hosts, const ControlPages* pages);

// Where an upgrade to `path` finds its feed: `pages` at the top, a scale's
// under /scales/NAME/, with the feed's own path in `feed`; null for none.
ControlPages* FeedPages(std::string_view path, ControlPages* pages, ControlScales* scales, std::string_view& feed);

// The refusal of a request that comes from another site or under a name that
// isn't this server's; nothing when it may be answered. The same checks for
// every request, WebSocket upgrades included.
std::optional<ControlResponse> RefusedSource(const ControlRequest& request, const AllowedHosts& hosts);

// Every path the interface answers, as a list for messages: the routes'
// paths in their table's order, then what `pages` lists.
std::string ControlPaths(const ControlPages* pages);

// The request's path, without its query.
std::string_view RequestPath(const ControlRequest& request);

// An answer of the interface's kind, for errors found before a request is whole.
ControlResponse ControlError(boost::beast::http::status status, const std::string& message);
