/*
 * Groups a recording's chunks into requests and replies in one pass. Host bytes gather until a
 * reply or a long pause closes the request; Add then files it under a matching earlier request or
 * as a new one. Gathering works on the raw bytes, and the match rules come in only at Add.
 */
#include "ReplayScript.h"

ReplayScript::ReplayScript(const Recording& recording, const MatchRules& rules)
    : FRules(rules), FUnmatched(recording.unmatched) {
    std::optional<std::string> request;
    std::int64_t requestEnd = 0;
    Reply reply;
    for (const RecordedChunk& chunk : recording.chunks) {
        if (chunk.direction == RecordedChunk::Direction::Rx) {
            // With no reply yet, a host chunk 30,000 us after the last one joins it, while one
            // 60,000 us after starts a new request.
            if (request && (!reply.empty() || chunk.us - requestEnd > JoinedWithinUs)) {
                Add(*request, std::move(reply));
                // A moved-from vector has no specified content, so it is emptied before the next
                // reply gathers in it.
                reply.clear();
                request.reset();
            }
            request = request.value_or("") + chunk.bytes;
            requestEnd = chunk.us;
        } else if (!request) {
            FUnasked.push_back(chunk);
        } else {
            // Request pieces at 0 and 30,000 with a reply at 45,000 give 15,000, since requestEnd
            // follows the last piece.
            reply.push_back({chunk.us - requestEnd, chunk.bytes});
        }
    }
    // No later chunk closes the last request, so it is filed here, with or without a reply.
    if (request) Add(*request, std::move(reply));
}

void ReplayScript::Add(const std::string& request, Reply reply) {
    std::string compared = Compared(request, FRules);
    // Only blanks, under the whitespace rule: nothing a host's request could match.
    if (compared.empty()) return;
    // Sizes are compared first because Against also answers Whole for input that merely begins
    // with the pattern.
    for (Request& known : FRequests)
        if (known.pattern.Size() == compared.size() &&
            known.pattern.Against(compared) == RequestPattern::Fit::Whole) {
            known.replies.push_back(std::move(reply));
            return;
        }
    FRequests.push_back({RequestPattern(std::move(compared), FRules), {std::move(reply)}});
}
