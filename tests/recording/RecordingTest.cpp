// Recording files: what the writer leaves is what the reader reads, whatever
// moment the writer was killed at; hand edits and traffic logs read too.
#include "RecordingReader.h"
#include "RecordingWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using Direction = RecordedChunk::Direction;

// Every byte value once, so the round trip covers NUL, CR, LF, the quote and backslash that JSON
// escapes, and bytes that are not valid UTF-8 on their own.
std::string AllBytes() {
    std::string all;
    // The counter is an int because a char could not reach 256, and the loop would not end.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    return all;
}

// The version is left at the struct's own default, which the round trip compares with
// RecordingHeader::Version.
RecordingHeader Header() {
    RecordingHeader header;
    header.program = "simbalanza-cli 1.0.0";
    header.started = "2027-01-03T12:00:00.000Z";
    header.host = "/dev/pts/3";
    header.scale = "ttyUSB0";
    header.line = "9600,7E1";
    return header;
}

// The last two chunks share a time on purpose: equal times are accepted, only a step back is
// refused. The last one contains the four characters <CR> as plain data, which must not come back
// as a carriage return, and its length is given because the leading NUL would otherwise end the
// string at once.
const std::vector<RecordedChunk> Chunks = {
    {Direction::Rx, 0, "S\r\n"},
    {Direction::Tx, 310, "S S      1.234 kg\r\n"},
    {Direction::Rx, 1'000'000, AllBytes()},
    {Direction::Tx, 1'000'000, std::string("\0<CR>\xff", 6)},
};

// The expected file is one header line, then one line per chunk, each ended by a newline. The
// round trip compares the disk with it, and the cut test takes its prefixes.
std::string FileText() {
    std::string text = RecordingWriter::HeaderLine(Header()) + "\n";
    for (const RecordedChunk& chunk : Chunks) text += RecordingWriter::ChunkLine(chunk) + "\n";
    return text;
}

TEST(Recording, WhatTheWriterWritesReadsBackByteForByte) {
    // A name of its own: the suite may run beside itself.
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      ("recording-" + std::to_string(std::random_device()()) + ".jsonl");
    std::string error;
    {
        auto writer = RecordingWriter::Create(path.string(), Header(), error);
        ASSERT_TRUE(writer) << error;
        // ASSERT_TRUE inside the loop stops at the first chunk that fails to write, before the
        // file is compared.
        for (const RecordedChunk& chunk : Chunks) ASSERT_TRUE(writer->Add(chunk));
        // Flushed as it goes: the file holds every line before the writer ends.
        std::ifstream file(path, std::ios::binary);
        // The writer is still open here; it goes out of scope at the end of this block, before the
        // recording is loaded.
        std::stringstream written;
        written << file.rdbuf();
        EXPECT_EQ(written.str(), FileText());
    }
    const auto recording = LoadRecording(path.string(), error);
    // Removed before the checks on the result, so a recording that fails to load doesn't leave its
    // file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(recording) << error;
    // The header is optional, so it must be there before the lines below look into it.
    ASSERT_TRUE(recording->header);
    EXPECT_EQ(recording->header->line, "9600,7E1");
    EXPECT_EQ(recording->header->scale, "ttyUSB0");
    EXPECT_EQ(recording->header->version, RecordingHeader::Version);
    EXPECT_EQ(recording->chunks, Chunks);
    EXPECT_FALSE(recording->cut);
}

TEST(Recording, AFileCutAnywhereReadsUpToItsLastWholeLine) {
    const std::string text = FileText();
    // Both ends count: size 0 is an empty file, which reads as a recording without header or
    // chunks, and the full size is the file with nothing missing.
    for (std::size_t size = 0; size <= text.size(); ++size) {
        const std::string cut = text.substr(0, size);
        std::string error;
        const auto recording = ReadRecording(cut, error);
        ASSERT_TRUE(recording) << size << ": " << error;
        // Whole lines are the chunks before the cut; a cut line that still reads as JSON is whole too.
        const std::size_t lines = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\n'));
        // The first newline ends the header, so three newlines mean two whole chunks.
        const std::size_t chunks = lines == 0 ? 0 : lines - 1;
        ASSERT_GE(recording->chunks.size(), chunks) << size;
        // The extra chunk appears when the cut takes only the newline, as the line before it is
        // still complete JSON.
        ASSERT_LE(recording->chunks.size(), chunks + 1) << size;
        // What was read must be the first chunks in their order, with nothing altered or skipped.
        for (std::size_t i = 0; i < recording->chunks.size(); ++i) EXPECT_EQ(recording->chunks[i], Chunks[i]) << size;
        // Cut when a part of a line was left: neither a header nor a chunk came of it.
        const bool partLeft = !cut.empty() && cut.back() != '\n';
        // With no newline at all, the part may be the header itself, whole but for its line end.
        // Later parts show as one chunk more than the newlines account for.
        const bool partRead = recording->chunks.size() > chunks || (lines == 0 && recording->header);
        // Without just its final newline the file has four newlines and four chunks: a part was
        // left but it was read, so it isn't cut. One byte less leaves broken JSON, three chunks
        // and cut set.
        EXPECT_EQ(recording->cut, partLeft && !partRead) << size;
    }
}

TEST(Recording, ReadsTrafficLogsAndHandEdits) {
    const std::string text =
        // A traffic log: milliseconds, and lines that are no traffic.
        "{\"ms\":5,\"event\":\"port lost: ttyUSB0\"}\n"
        "{\"ms\":12,\"dir\":\"rx\",\"text\":\"$<CR>\",\"hex\":\"24 0d\"}\n"
        "{\"ms\":12,\"fault\":\"withheld (drop)\",\"of\":\"reply\",\"text\":\"x\",\"hex\":\"78\"}\n"
        "\n"
        // Edited by hand: bytes as text alone or hex alone, a note, Windows line ends.
        "{\"ms\":14,\"dir\":\"tx\",\"text\":\"012.345<cr><0x0d>\",\"note\":\"lower case is fine\"}\r\n"
        "{\"us\":15000,\"dir\":\"tx\",\"hex\":\"00ff 0a\"}\n"
        "{\"unmatched\":{\"text\":\"?<CR>\"}}\n"
        "{\"dropped\":3}\n";
    std::string error;
    auto recording = ReadRecording(text, error);
    // "<cr>" is no name: the reader says where.
    ASSERT_FALSE(recording);
    EXPECT_EQ(error.rfind("line 5: \"text\" at character 8", 0), 0u) << error;

    std::string fixed = text;
    // The search minds case, so it passes over the <CR> on the second line and finds the bad name.
    fixed.replace(fixed.find("<cr>"), 4, "<CR>");
    recording = ReadRecording(fixed, error);
    ASSERT_TRUE(recording) << error;
    // Logs have no header line, and a recording reads without one.
    EXPECT_FALSE(recording->header);
    // Milliseconds become microseconds, 12 to 12'000, while "us" is taken as it stands. The second
    // chunk ends in two CRs, one from <CR> and one from <0x0d>. Hex may have spaces between its
    // bytes. The event, fault and dropped lines leave no chunk, even though the fault line carries
    // text and hex, since it has no "dir".
    const std::vector<RecordedChunk> expected = {{Direction::Rx, 12'000, "$\r"},
                                                 {Direction::Tx, 14'000, "012.345\r\r"},
                                                 {Direction::Tx, 15'000, std::string("\0\xff\n", 3)}};
    EXPECT_EQ(recording->chunks, expected);
    // Unmatched bytes are kept apart from the chunks, as they have no time or direction.
    EXPECT_EQ(recording->unmatched, "?\r");
}

TEST(Recording, SaysWhichLineIsWrongAndWhy) {
    const std::string header = RecordingWriter::HeaderLine(Header()) + "\n";
    // Each text ends in a newline, so a broken line is an error here and not the cut tail that the
    // test above accepts. Text and hex may both be given only if they agree: "a" is 61, not 62. In
    // the last case the doubled backslash puts \x into the JSON, which has no such escape.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"{\"dir\":\"rx\",\"us\":1,\"text\":\"a\"}\n[1]\n", "line 2: a line is one JSON object"},
        {"{\"dir\":\"rx\",\"us\":1,\"text\":\"a\"\n{}\n", "line 1: not JSON"},
        {"{\"dir\":\"up\",\"us\":1,\"text\":\"a\"}\n", "line 1: \"dir\" is"},
        {"{\"dir\":\"rx\",\"us\":-1,\"text\":\"a\"}\n", "line 1: \"us\""},
        {"{\"dir\":\"rx\",\"us\":1.5,\"text\":\"a\"}\n", "line 1: \"us\""},
        {"{\"dir\":\"rx\",\"text\":\"a\"}\n", "line 1: \"us\""},
        // A log's milliseconds past what the microseconds may hold.
        {"{\"ms\":66633333333316,\"dir\":\"rx\",\"text\":\"a\"}\n", "line 1: \"us\""},
        {"{\"dir\":\"rx\",\"us\":1}\n", "line 1: give the bytes"},
        {"{\"dir\":\"rx\",\"us\":1,\"text\":\"a\",\"hex\":\"62\"}\n", "line 1: \"text\" and \"hex\" are different"},
        {"{\"dir\":\"rx\",\"us\":1,\"hex\":\"6\"}\n", "line 1: \"hex\" is two"},
        {"{\"dir\":\"rx\",\"us\":1,\"hex\":\"zz\"}\n", "line 1: \"hex\" is two"},
        {"{\"dir\":\"rx\",\"us\":1,\"text\":7}\n", "line 1: \"text\" and \"hex\" are strings"},
        {"{\"dir\":\"rx\",\"us\":9,\"text\":\"a\"}\n{\"dir\":\"tx\",\"us\":8,\"text\":\"b\"}\n", "line 2: its time is before"},
        {"{\"what\":1}\n", "line 1: neither"},
        {"{\"unmatched\":\"x\"}\n", "line 1: \"unmatched\" is an object"},
        {"{\"format\":\"simbalanza-recording\",\"version\":2}\n", "line 1: version 2 is newer"},
        {"{\"format\":\"simbalanza-recording\"}\n", "line 1: \"version\""},
        {"{\"format\":\"other\",\"version\":1}\n", "line 1: \"format\" is"},
        {"{\"format\":\"simbalanza-recording\",\"version\":1,\"line\":9600}\n", "line 1: \"line\" is a string"},
        {header + header, "line 2: the header"},
        {"{\"dir\":\"rx\",\"us\":1,\"text\":\"\\xff\"}\n", "line 1: not JSON"},
    };
    // The checks are EXPECTs, so one wrong message doesn't hide the cases after it.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadRecording(c.text, error)) << c.text;
        // rfind from position 0 can match only at the start, so the table gives just the opening
        // of each message and the rest may change freely.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
}

TEST(Recording, AFileThatIsNoneSaysSo) {
    std::string error;
    // The directory doesn't exist, so the file can be neither opened nor created, whoever runs the
    // test.
    EXPECT_FALSE(LoadRecording("/nonexistent/recording.jsonl", error));
    EXPECT_EQ(error.rfind("/nonexistent/recording.jsonl: ", 0), 0u) << error;
    // The same string is used again, and the prefix below shows that the old message was replaced
    // and not added to.
    EXPECT_FALSE(RecordingWriter::Create("/nonexistent/recording.jsonl", Header(), error));
    EXPECT_EQ(error.rfind("can't write /nonexistent/recording.jsonl: ", 0), 0u) << error;
}

}  // namespace
