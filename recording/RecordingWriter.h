#pragma once

#include "Recording.h"

#include <cstdio>
#include <memory>
#include <string>

// Writes a recording file as it goes, one JSON line a chunk, each handed to
// the system at once: a writer killed at any moment leaves every chunk it
// was given but the one it was writing, and at worst that line cut short.
class RecordingWriter {
public:
    // Creates (or empties) `path` and writes `header`; null, with `error`
    // saying why, when it can't.
    static std::unique_ptr<RecordingWriter> Create(const std::string& path, const RecordingHeader& header,
                                                   std::string& error);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // False once a write has failed (a full disk): the file ends there.
    bool Add(const RecordedChunk& chunk);
    const std::string& Path() const { return FPath; }

    // The lines as they are written, for whoever writes them elsewhere.
    static std::string HeaderLine(const RecordingHeader& header);
    static std::string ChunkLine(const RecordedChunk& chunk);

private:
    RecordingWriter(std::FILE* file, std::string path) : FFile(file), FPath(std::move(path)) {}
    bool Put(const std::string& line);

    std::FILE* FFile;
    std::string FPath;
    bool FFailed = false;
};
