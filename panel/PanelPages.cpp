#include "PanelPages.h"

#include "LiveSession.h"
#include "PanelFiles.h"

namespace {

namespace http = boost::beast::http;

}  // namespace

std::optional<ControlResponse> PanelPages::Page(std::string_view path) const {
    return PanelFileAt(path);
}

std::optional<ControlResponse> PanelFileAt(std::string_view path, std::string_view index) {
    if (path == "/") path = index;
    for (const PanelFile& file : PanelFiles()) {
        if (file.path != path) continue;
        ControlResponse response(http::status::ok, 11);
        response.set(http::field::content_type, std::string(file.type));
        response.set("Content-Security-Policy", PanelSecurityPolicy);
        response.set("X-Frame-Options", "DENY");
        response.set("X-Content-Type-Options", "nosniff");
        response.set("Referrer-Policy", "no-referrer");
        // The page is the program's own: a newer program must not show an older page.
        response.set(http::field::cache_control, "no-store");
        response.body() = std::string(file.bytes);
        response.prepare_payload();
        return response;
    }
    return std::nullopt;
}

void PanelPages::Join(boost::beast::tcp_stream stream, ControlRequest request) {
    auto session = std::make_shared<LiveSession>(std::move(stream), FFeed.Limits());
    // Joined before the handshake, so the feed holds it however that ends.
    FFeed.Add(session);
    session->Accept(std::move(request));
}
