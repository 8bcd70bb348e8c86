/*
 * Turns a request body into a JSON object or a message for its sender. Blank text and NUL bytes
 * are refused up front; a callback then watches nesting and repeated fields while the library
 * parses, and the outcome is checked last.
 */
#include "JsonObject.h"

#include <set>
#include <vector>

using nlohmann::json;

JsonObject ParseJsonObject(std::string_view text) {
    JsonObject result;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        result.error = "the body is empty; send a JSON object";
        return result;
    }
    // The JSON reader takes a NUL byte for the end of its input and would act
    // on what comes before it; no JSON text holds one unescaped.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        // Counted from 1: a NUL right after "{}" is at byte 3.
        result.error = "the body is not valid JSON (at byte " + std::to_string(nul + 1) + ")";
        return result;
    }
    std::vector<std::set<std::string>> keys;  // of each object being read
    std::string problem;
    // Once a problem is noted, everything further is discarded, so the first one is reported,
    // unless the text also turns out to be malformed.
    const json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
        if (!problem.empty()) return false;
        if (depth > JsonObject::MaxDepth) {
            problem = "the body is nested deeper than " + std::to_string(JsonObject::MaxDepth) + " levels";
            return false;
        }
        switch (event) {
        case json::parse_event_t::object_start: keys.emplace_back(); break;
        case json::parse_event_t::object_end: keys.pop_back(); break;
        case json::parse_event_t::key:
            // Only the innermost open object's names count, so {"a": {"a": 1}} passes.
            if (!keys.back().insert(parsed.get<std::string>()).second)
                problem = "the field \"" + parsed.get<std::string>() + "\" is given twice";
            break;
        default: break;
        }
        return problem.empty();
    };
    try {
        result.value = json::parse(text.begin(), text.end(), check);
    } catch (const json::parse_error& e) {
        result.error = "the body is not valid JSON (at byte " + std::to_string(e.byte) + ")";
        return result;
    } catch (const json::exception&) {
        result.error = "the body holds a number too large";
        return result;
    }
    // Looked at before the value, which is incomplete after a discard.
    if (!problem.empty()) {
        result.error = problem;
    } else if (!result.value.is_object()) {
        result.error = "the body must be a JSON object";
    }
    return result;
}
