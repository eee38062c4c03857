#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace plat {
namespace {

std::string TempFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Writers in several processes share a data folder; each write goes through
// a temporary file of its own, so the file is always one writer's whole text.
TEST(FilesTest, ConcurrentWritersNeverMixTheirBytes) {
    const std::string dir = TempFolder("vayle-files");
    const std::string path = dir + "/prefs.json";
    std::vector<std::string> texts;
    for (char c : std::string("abcdef")) texts.emplace_back(64 * 1024, c);
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (const auto& text : texts)
        writers.emplace_back([&, text] {
            for (int i = 0; i < 20; ++i)
                if (!files::WriteAllAtomic(path, text).empty()) ++failures;
        });
    for (auto& w : writers) w.join();
    EXPECT_EQ(failures, 0);
    auto result = files::ReadAll(path);
    ASSERT_TRUE(result);
    EXPECT_NE(std::find(texts.begin(), texts.end(), *result), texts.end()) << "the file mixes writers";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(dir);
}

TEST(FilesTest, AFolderIsNoFileToRead) {
    const std::string dir = TempFolder("vayle-files-dir");
    std::string error;
    EXPECT_FALSE(files::ReadAll(dir, &error));
    EXPECT_EQ(error, "Is a directory");
    EXPECT_FALSE(files::ReadAll(dir + "/missing", &error));
    EXPECT_EQ(error, "No such file or directory");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// The device identifier is this install's own random one, kept owner-only in
// the data folder; the operating system's id, readable by every local user,
// never stands in for it.
TEST(DeviceIdentifierTest, IsARandomIdOfThisInstallKeptOwnerOnly) {
    const std::string dir = TempFolder("vayle-device");
    Log log;
    const std::string id = ReadDeviceIdentifier(dir, log);
    EXPECT_EQ(id.size(), 32u);
    if (auto machine = files::ReadFirstLine("/etc/machine-id")) {
        EXPECT_NE(id, *machine);
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/device-id").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Read back the same, and made owner-only again if someone opened it up.
    ::chmod((dir + "/device-id").c_str(), 0644);
    EXPECT_EQ(ReadDeviceIdentifier(dir, log), id);
    ASSERT_EQ(::stat((dir + "/device-id").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadDeviceIdentifier(TempFolder("vayle-device-other"), log), id);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace plat
