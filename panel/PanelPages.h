#pragma once

#include "ControlPages.h"
#include "LiveFeed.h"

// The browser panel on the control interface: the page and its files at "/"
// and their own paths, and the live feed at "/live".
class PanelPages final : public ControlPages {
public:
    explicit PanelPages(LiveFeed& feed) : FFeed(feed) {}

    std::optional<ControlResponse> Page(std::string_view path) const override;
    bool Feeds(std::string_view path) const override { return path == "/live"; }
    std::optional<std::string> Refuses(std::string_view) override { return FFeed.Refusal(); }
    std::vector<std::string_view> Listed() const override { return {"/", "/live"}; }
    void Join(boost::beast::tcp_stream stream, ControlRequest request) override;

private:
    LiveFeed& FFeed;
};

// The panel's file served at `path` ("/" being `index`), with its headers;
// nothing when none is.
std::optional<ControlResponse> PanelFileAt(std::string_view path, std::string_view index = "/index.html");

// What every page and file is sent with: only the program's own script and
// style run, in no other site's frame, with no guessing at types.
inline constexpr const char* PanelSecurityPolicy =
    "default-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
