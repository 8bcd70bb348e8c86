// Reading a whole small file or nothing, with the reason in errno, for any
// kind of path the /proc and sysfs scans may meet.
#include "TempFolder.h"
#include "linux/SmallFile.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

struct FileCase {
    const char* what;
    std::function<void(const std::string& path)> make;  // makes the thing at `path`
    std::optional<std::string> content;
    int error;  // errno when there is no content
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.what; }

const std::string kFull(kSmallFileLimit, 'x');

const FileCase kCases[] = {
    {"Text", [](const std::string& p) { Write(p, "4\n"); }, "4\n", 0},
    {"BytesKeptAsTheyAre", [](const std::string& p) { Write(p, std::string("a\0\xff\n", 4)); },
     std::string("a\0\xff\n", 4), 0},
    {"Empty", [](const std::string& p) { Write(p, ""); }, "", 0},
    {"LargerThanOneRead", [](const std::string& p) { Write(p, std::string(10000, 'y')); },
     std::string(10000, 'y'), 0},
    {"AtTheLimit", [](const std::string& p) { Write(p, kFull); }, kFull, 0},
    {"OverTheLimit", [](const std::string& p) { Write(p, kFull + "x"); }, std::nullopt, EFBIG},
    {"Missing", [](const std::string&) {}, std::nullopt, ENOENT},
    {"Folder", [](const std::string& p) { fs::create_directory(p); }, std::nullopt, EISDIR},
    // Opening a pipe nobody writes would wait for a writer.
    {"Pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, std::nullopt, EINVAL},
    {"LinkToAFile",
     [](const std::string& p) {
         Write(p + ".target", "linked");
         fs::create_symlink(p + ".target", p);
     },
     "linked", 0},
    {"DanglingLink", [](const std::string& p) { fs::create_symlink(p + ".nowhere", p); }, std::nullopt, ENOENT},
};

class SmallFile : public testing::TestWithParam<FileCase> {};

TEST_P(SmallFile, ReadsAllOrNothingAndSaysWhy) {
    const FileCase& c = GetParam();
    const TempFolder folder("smallfile");
    const std::string path = (folder.Path() / "file").string();
    c.make(path);
    errno = 0;
    const auto content = ReadSmallFile(path);
    const int error = errno;
    EXPECT_EQ(content, c.content);
    if (!c.content) {
        EXPECT_EQ(error, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SmallFile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FileCase>& row) { return row.param.what; });

TEST(SmallFileOfTheSystem, ProcAndSysfsFilesReadWholeThoughTheirSizeSaysOtherwise) {
    const auto stat = ReadSmallFile("/proc/self/stat");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->rfind(std::to_string(::getpid()) + " (", 0), 0u) << *stat;
    EXPECT_EQ(stat->back(), '\n');
    // A file a process can't read is nothing, not an error thrown.
    if (::geteuid() != 0) {
        errno = 0;
        EXPECT_FALSE(ReadSmallFile("/proc/1/environ"));
        EXPECT_EQ(errno, EACCES);
    }
}

}  // namespace
