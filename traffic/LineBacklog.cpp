#include "LineBacklog.h"

#include <cstdio>

LineBacklog::LineBacklog(Sink sink, DropNotice notice, std::size_t limit, std::size_t byteLimit)
    : FSink(std::move(sink)), FNotice(std::move(notice)), FLimit(limit), FByteLimit(byteLimit),
      FWriter([this] { Write(); }) {}

LineBacklog::~LineBacklog() {
    {
        std::lock_guard lock(FMutex);
        FEnding = true;
    }
    FChanged.notify_all();
    FWriter.join();
}

void LineBacklog::Add(std::string line) {
    {
        std::lock_guard lock(FMutex);
        if (FLines.size() >= FLimit || FBytes + line.size() > FByteLimit) {
            ++FDropped;
            return;
        }
        // The notice stands where the lines went missing.
        if (FDropped > 0) {
            FLines.push_back(FNotice(FDropped));
            FBytes += FLines.back().size();
            FDropped = 0;
        }
        FBytes += line.size();
        FLines.push_back(std::move(line));
    }
    FChanged.notify_all();
}

bool LineBacklog::Drain(std::chrono::milliseconds limit) {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, limit, [this] { return FLines.empty() && FDropped == 0 && !FWriting; });
}

void LineBacklog::Write() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FChanged.wait(lock, [this] { return FEnding || !FLines.empty() || FDropped > 0; });
        if (FLines.empty() && FDropped == 0) return;  // ending with nothing left
        std::string line;
        if (!FLines.empty()) {
            line = std::move(FLines.front());
            FLines.pop_front();
            FBytes -= line.size();
        } else {
            // Everything before the gap is out and nothing came after it.
            line = FNotice(FDropped);
            FDropped = 0;
        }
        FWriting = true;
        lock.unlock();
        FSink(line + '\n');
        lock.lock();
        FWriting = false;
        FChanged.notify_all();
    }
}

namespace {

void WriteTo(std::FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

}  // namespace

void WriteToStandardError(const std::string& line) { WriteTo(stderr, line); }
void WriteToStandardOutput(const std::string& line) { WriteTo(stdout, line); }
