/*
 * Turns one HTTP request into one answer by way of a table of paths and methods.
 * AnswerControlRequest has a dispatcher check where the request comes from, pick the scale when
 * the path names one, and pass the remaining path to Routed. Routed checks the body and calls the
 * handler, which works on the scale through its Control, or turns to the pages for a GET no route
 * knows. FeedPages finds the owner of a live feed by the same path rules but checks no headers, so
 * RefusedSource has to be asked separately.
 */
#include "ControlRoutes.h"

#include "ControlPages.h"
#include "ControlScales.h"
#include "JsonObject.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

namespace http = boost::beast::http;
using nlohmann::json;

// The 11 stands for HTTP/1.1 and is provisional: Answered later sets the version the request used.
// Nothing is to be cached, as a state may differ at the next request.
ControlResponse Json(http::status status, const json& body) {
    ControlResponse response(status, 11);
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    // Texts from the Control or the sender may hold bytes that aren't UTF-8.
    response.body() = body.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    // Takes Content-Length from the body, so it must follow the last change to it.
    response.prepare_payload();
    return response;
}

// The change has already been made when this is called, so the state sent back is the new one. A
// refusal gives 409 when the scale's doings forbid it and 400 when the request is wrong.
ControlResponse Answer(Control& control, const Control::Result& result) {
    if (!result.ok)
        return ControlError(result.conflict ? http::status::conflict : http::status::bad_request, result.error);
    return Json(http::status::ok, control.State());
}

// Starting or stopping fails for what the port does, not for anything sent.
ControlResponse Switched(Control& control, const Control::Result& result) {
    // `conflict` isn't consulted: every failure here is a 409.
    if (!result.ok) return ControlError(http::status::conflict, result.error);
    return Json(http::status::ok, control.State());
}

// Playing fails for what is loaded, not for anything sent.
ControlResponse Played(Control& control, const Control::Result& result) {
    if (!result.ok) return ControlError(http::status::conflict, result.error);
    return Json(http::status::ok, control.ScenarioState());
}

// One field alone, one of `fields`; the Control judges its value.
bool HoldsOneOf(const json& body, std::initializer_list<std::string_view> fields) {
    // {"grams": 1, "kg": 1} fails on its size and {"unit": "kg"} on its name. Without this,
    // /weight and /separator would take any change that /state takes.
    return body.size() == 1 &&
           std::any_of(fields.begin(), fields.end(), [&](std::string_view f) { return body.contains(f); });
}

using Handler = ControlResponse (*)(Control&, const json& body);

// The path is compared whole, so "/state/" isn't "/state". The handler is a plain function
// pointer, which a lambda converts to only while it captures nothing.
struct Route {
    std::string_view path;
    http::verb method;
    bool takesBody;
    Handler handler;
    // No body at all reads as {}.
    bool bodyMayBeEmpty = false;
};

// A path has one entry for each method it takes. The order of entries is also the order of methods
// in an Allow header and of paths in the message for an unknown one.
const Route Routes[] = {
    {"/state", http::verb::get, false, [](Control& c, const json&) { return Json(http::status::ok, c.State()); }},
    {"/state", http::verb::put, true, [](Control& c, const json& body) { return Answer(c, c.Change(body)); }},
    {"/weight", http::verb::put, true,
     [](Control& c, const json& body) {
         if (!HoldsOneOf(body, {"grams", "kg"}))
             return ControlError(http::status::bad_request, R"(give exactly one of "grams" and "kg")");
         return Answer(c, c.Change(body));
     }},
    {"/separator", http::verb::put, true,
     [](Control& c, const json& body) {
         if (!HoldsOneOf(body, {"separator"}))
             return ControlError(http::status::bad_request, R"(give "separator" alone)");
         return Answer(c, c.Change(body));
     }},
    {"/key", http::verb::post, true, [](Control& c, const json& body) { return Answer(c, c.PressKey(body)); }},
    {"/faults", http::verb::put, true, [](Control& c, const json& body) { return Answer(c, c.ChangeFaults(body)); }},
    {"/unplug", http::verb::post, true, [](Control& c, const json& body) { return Answer(c, c.Unplug(body)); }, true},
    // Plugging back fails for what the port does (its address taken), like a start.
    {"/plug", http::verb::post, false, [](Control& c, const json&) { return Switched(c, c.Plug()); }},
    {"/start", http::verb::post, false, [](Control& c, const json&) { return Switched(c, c.Start()); }},
    {"/stop", http::verb::post, false, [](Control& c, const json&) { return Switched(c, c.Stop()); }},
    {"/scenario", http::verb::get, false,
     [](Control& c, const json&) { return Json(http::status::ok, c.ScenarioState()); }},
    {"/scenario", http::verb::put, true,
     [](Control& c, const json& body) {
         // Unlike playing, loading fails for the text that was sent, hence 400 and not 409.
         const auto result = c.LoadScenario(body);
         if (!result.ok) return ControlError(http::status::bad_request, result.error);
         return Json(http::status::ok, c.ScenarioState());
     }},
    {"/scenario/play", http::verb::post, false, [](Control& c, const json&) { return Played(c, c.PlayScenario(true)); }},
    {"/scenario/pause", http::verb::post, false,
     [](Control& c, const json&) { return Played(c, c.PlayScenario(false)); }},
};

// Beast's string_view may be Boost's own type, so it is rebuilt as the standard one. The result
// points into the request and is valid only as long as that is.
std::string_view View(boost::beast::string_view text) { return {text.data(), text.size()}; }

// "application/json", with or without parameters such as a charset.
bool IsJson(std::string_view contentType) {
    // "application/json ; charset=utf-8" is cut at the semicolon, then trimmed of the blank before
    // it. Without a semicolon, find gives npos and substr keeps the whole text.
    std::string_view type = contentType.substr(0, contentType.find(';'));
    const auto first = type.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    type = type.substr(first, type.find_last_not_of(" \t") - first + 1);
    return boost::beast::iequals(boost::beast::string_view(type.data(), type.size()), "application/json");
}

// /scales/NAME/REST as NAME and /REST ("/" for nothing); false for other paths.
bool ScalePath(std::string_view path, std::string_view& name, std::string_view& rest) {
    // "/scales/a/state" gives "a" and "/state"; "/scales/a" gives "a" and "/". "/scales//state"
    // has an empty name and is false, though `name` and `rest` have been written by then.
    constexpr std::string_view prefix = "/scales/";
    if (path.substr(0, prefix.size()) != prefix) return false;
    path.remove_prefix(prefix.size());
    const std::size_t slash = path.find('/');
    name = path.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
    return !name.empty();
}

// Declared ahead because both dispatchers below end in it.
ControlResponse Routed(const ControlRequest& request, std::string_view path, Control* control,
                      const ControlPages* pages);

ControlResponse Dispatch(const ControlRequest& request, Control& control, const AllowedHosts& hosts,
                         const ControlPages* pages) {
    // Comes before the path is looked at, so a refused sender can't learn which paths exist or
    // reach a handler.
    if (auto refused = RefusedSource(request, hosts)) return std::move(*refused);
    return Routed(request, RequestPath(request), &control, pages);
}

ControlResponse DispatchScales(const ControlRequest& request, Control* control, ControlScales& scales,
                               const AllowedHosts& hosts, const ControlPages* pages) {
    if (auto refused = RefusedSource(request, hosts)) return std::move(*refused);
    const std::string_view path = RequestPath(request);
    // The list belongs to no single scale, so it is answered here and not from the table.
    if (path == "/scales" || path == "/scales/") {
        if (request.method() != http::verb::get) {
            ControlResponse response = ControlError(http::status::method_not_allowed, "use GET on /scales");
            response.set(http::field::allow, "GET");
            return response;
        }
        return Json(http::status::ok, scales.List());
    }
    std::string_view name, rest;
    if (ScalePath(path, name, rest)) {
        const ControlScales::Scale scale = scales.Find(name);
        if (!scale.control)
            return ControlError(http::status::not_found, "no scale is called " + std::string(name) + "; GET /scales lists them");
        // From here on the request is treated as if sent to that scale alone, with its own control
        // and its own pages.
        return Routed(request, rest, scale.control, scale.pages);
    }
    return Routed(request, path, control, pages);
}

ControlResponse Routed(const ControlRequest& request, std::string_view path, Control* control,
                      const ControlPages* pages) {
    // Collects the methods of entries whose path fits but whose method doesn't. After the loop, an
    // empty text means an unknown path; DELETE on /state leaves "GET, PUT" and leads to a 405.
    std::string allow;
    for (const Route& route : Routes) {
        if (route.path != path) continue;
        if (route.method != request.method()) {
            allow += (allow.empty() ? "" : ", ") + std::string(http::to_string(route.method));
            continue;
        }
        json body = json::object();
        // A form on a web page can only send other types.
        if (route.method != http::verb::get && request.count(http::field::content_type) > 0 &&
            !IsJson(View(request[http::field::content_type])))
            return ControlError(http::status::unsupported_media_type, "send bodies as Content-Type: application/json");
        // For /unplug, a body that is empty or only blanks leaves `body` as {}. On other routes
        // that take a body, such a text goes to the parser like any other.
        if (route.takesBody && !(route.bodyMayBeEmpty && request.body().find_first_not_of(" \t\r\n") == std::string::npos)) {
            JsonObject parsed = ParseJsonObject(request.body());
            if (!parsed.error.empty()) return ControlError(http::status::bad_request, parsed.error);
            body = std::move(parsed.value);
        }
        // Tested only after path, method and body have passed, so a wrong method still gets its
        // 405 in a run without a default scale.
        if (!control)
            return ControlError(http::status::not_found, "this run has several scales: address one as /scales/NAME" +
                                                             std::string(path) + "; GET /scales lists them");
        return route.handler(*control, body);
    }
    // Pages are asked only when no route has the path, so a page can't hide a route.
    if (allow.empty() && pages && request.method() == http::verb::get)
        if (auto page = pages->Page(path)) return std::move(*page);
    if (allow.empty()) return ControlError(http::status::not_found, "no such path; there are " + ControlPaths(pages));
    ControlResponse response = ControlError(http::status::method_not_allowed, "use " + allow + " on " + std::string(path));
    response.set(http::field::allow, allow);
    return response;
}

}  // namespace

std::string ControlPaths(const ControlPages* pages) {
    std::vector<std::string_view> paths;
    // /state and /scenario have two entries each but are named once.
    for (const Route& route : Routes)
        if (std::find(paths.begin(), paths.end(), route.path) == paths.end()) paths.push_back(route.path);
    if (pages)
        for (const std::string_view path : pages->Listed()) paths.push_back(path);
    std::string list;
    for (const std::string_view path : paths) list += (list.empty() ? "" : ", ") + std::string(path);
    return list;
}

std::string_view RequestPath(const ControlRequest& request) {
    const std::string_view target = View(request.target());
    // "/state?x=1" gives "/state"; without a question mark the whole target is the path.
    return target.substr(0, target.find('?'));
}

std::optional<ControlResponse> RefusedSource(const ControlRequest& request, const AllowedHosts& hosts) {
    // Indexing a field gives only the first of several, so a repeated Host must be refused before
    // its value is read.
    if (request.count(http::field::host) != 1)
        return ControlError(http::status::bad_request, "send one Host header");
    if (!hosts.AcceptsHost(View(request[http::field::host])))
        return ControlError(http::status::forbidden, "the Host header doesn't name this server");
    // Programs other than browsers usually send no Origin, so its absence is accepted. When
    // present it must be single and match the Host of this same request.
    if (request.count(http::field::origin) > 0 &&
        (request.count(http::field::origin) > 1 || !hosts.AcceptsOrigin(View(request[http::field::origin]), View(request[http::field::host]))))
        return ControlError(http::status::forbidden, "requests from other sites are refused");
    // What browsers say of a request they send for a page, with or without an Origin.
    const std::string_view site = View(request["Sec-Fetch-Site"]);
    // An absent header reads as an empty text and passes. "none" is what a browser sends when the
    // user opens the address directly; "same-site" and "cross-site" are refused.
    if (!site.empty() && site != "same-origin" && site != "none")
        return ControlError(http::status::forbidden, "requests from other sites are refused");
    return std::nullopt;
}

ControlResponse ControlError(http::status status, const std::string& message) {
    return Json(status, json{{"error", message}});
}

namespace {

// Takes the dispatching as a callable so that both forms of AnswerControlRequest share one
// handling of exceptions.
template <typename Dispatcher>
ControlResponse Answered(const ControlRequest& request, Dispatcher dispatch) {
    ControlResponse response;
    try {
        response = dispatch();
    } catch (const std::exception& e) {
        // The Control failed in a way it didn't report: say so, keep serving.
        response = ControlError(http::status::internal_server_error, std::string("internal error: ") + e.what());
    }
    // Set after the try block so that error answers get them too. The version goes first, since
    // keep_alive chooses the Connection header by the version already in the response.
    response.version(request.version());
    response.keep_alive(request.keep_alive());
    return response;
}

}  // namespace

ControlResponse AnswerControlRequest(const ControlRequest& request, Control& control, const AllowedHosts& hosts,
                                     const ControlPages* pages) {
    return Answered(request, [&] { return Dispatch(request, control, hosts, pages); });
}

ControlResponse AnswerControlRequest(const ControlRequest& request, Control* control, ControlScales& scales,
                                     const AllowedHosts& hosts, const ControlPages* pages) {
    return Answered(request, [&] { return DispatchScales(request, control, scales, hosts, pages); });
}

// Returns the pages that own the feed and sets `feed` to the path as they know it, a view into
// `path`. A path under /scales/NAME is looked for only with that scale, never with the run's own
// pages.
ControlPages* FeedPages(std::string_view path, ControlPages* pages, ControlScales* scales, std::string_view& feed) {
    std::string_view name;
    if (scales && ScalePath(path, name, feed)) {
        ControlPages* own = scales->Find(name).pages;
        return own && own->Feeds(feed) ? own : nullptr;
    }
    // Also overwrites what a failed ScalePath may have left in `feed`.
    feed = path;
    return pages && pages->Feeds(path) ? pages : nullptr;
}
