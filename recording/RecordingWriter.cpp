/*
 * Writes a recording as JSON lines that RecordingReader can read back. Create opens the file and
 * writes the header before anyone gets the writer, so chunks passed to Add always follow it.
 * Header and chunks both go through Put, which flushes each line and remembers the first failure.
 */
#include "RecordingWriter.h"

#include "ByteText.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

namespace {

using Json = nlohmann::ordered_json;

// A port name needn't be UTF-8.
std::string Dumped(const Json& line) { return line.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string RecordingWriter::HeaderLine(const RecordingHeader& header) {
    return Dumped({{"format", RecordingHeader::Format},
                   {"version", header.version},
                   {"program", header.program},
                   {"started", header.started},
                   {"host", header.host},
                   {"scale", header.scale},
                   {"line", header.line}});
}

// The bytes are written twice, readable and as hex; the reader insists that the two agree.
std::string RecordingWriter::ChunkLine(const RecordedChunk& chunk) {
    return Dumped({{"dir", chunk.direction == RecordedChunk::Direction::Rx ? "rx" : "tx"},
                   {"us", chunk.us},
                   {"text", ReadableBytes(chunk.bytes)},
                   {"hex", HexBytes(chunk.bytes)}});
}

std::unique_ptr<RecordingWriter> RecordingWriter::Create(const std::string& path, const RecordingHeader& header,
                                                         std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "can't write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // From here the writer owns the file, so the failed return below closes it through the
    // destructor. `error` is built before that, while errno still tells of the write.
    std::unique_ptr<RecordingWriter> writer(new RecordingWriter(file, path));
    if (!writer->Put(HeaderLine(header))) {
        error = "can't write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return writer;
}

RecordingWriter::~RecordingWriter() { std::fclose(FFile); }

bool RecordingWriter::Add(const RecordedChunk& chunk) { return Put(ChunkLine(chunk)); }

bool RecordingWriter::Put(const std::string& line) {
    // A failed write may have left half a line, so nothing more is appended after it.
    if (FFailed) return false;
    const std::string text = line + '\n';
    // The flush runs only when the whole line was taken. It passes the line to the system, which
    // isn't a promise that it has reached the disk.
    FFailed = std::fwrite(text.data(), 1, text.size(), FFile) != text.size() || std::fflush(FFile) != 0;
    return !FFailed;
}
