/*
 * Turns a till's byte stream into requests with a three-state machine that keeps its place between
 * calls. Idle waits for ENQ or STX, Frame collects content up to ETX, and Skipping swallows the
 * rest of a frame that grew too long.
 */
#include "DialogFrames.h"

#include "DialogBytes.h"

#include <utility>

using namespace dialog;

std::optional<DialogFrames::Request> DialogFrames::Take(char byte, TimePoint now) {
    if (byte == EOT) {
        FState = State::Idle;
        FContent.clear();
        return std::nullopt;
    }
    // Tills write a record in one go: a frame this old was abandoned.
    if (FState != State::Idle && now - FStarted > FTimeout) {
        FState = State::Idle;
        FContent.clear();
    }
    switch (FState) {
    case State::Idle:
        if (byte == ENQ) return Request{Request::Kind::ResultRequest, {}};
        if (byte == STX) {
            FState = State::Frame;
            FStarted = now;
        }
        return std::nullopt;
    case State::Frame:
        if (byte == ETX) {
            FState = State::Idle;
            return Request{Request::Kind::Record, std::exchange(FContent, {})};
        }
        if (byte == STX) {
            // A new start: what came before was never ended.
            FContent.clear();
            FStarted = now;
            return std::nullopt;
        }
        FContent += byte;
        // The 2 stands for STX and ETX: 58 content bytes make 60 and pass, the 59th makes 61.
        if (FContent.size() + 2 > LongestFrame) {
            FState = State::Skipping;
            FContent.clear();
            return Request{Request::Kind::TooLong, {}};
        }
        return std::nullopt;
    case State::Skipping:
        // STX starts nothing here, so one long frame is reported once.
        if (byte == ETX) FState = State::Idle;
        return std::nullopt;
    }
    return std::nullopt;
}
