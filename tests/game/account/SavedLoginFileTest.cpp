// The saved login file: where it lies, what it holds, how broken files read,
// and that a write is all or nothing (a crash before the rename leaves the
// old file, and a leftover temporary file is ignored).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "game/account/StartupFixture.h"

namespace {

using game::SaveAndLoad;

const std::vector<std::string> kFreshFile = {"Login memo: keep safe", "False", ""};

const std::set<std::string> kPrefixes = {"Qemvora", "Tillask", "Brundel", "Ospirex", "Kavethu"};

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

class SavedLoginFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start-up scene gives the interface panels; with no deployment
        // settings loaded its start checks stay idle.
        ASSERT_TRUE(peer.world->LoadSceneNow("Startup"));
        peer.world->Step(1);
        file = peer.world->FindObjectOfType<SaveAndLoad>();
        ASSERT_NE(file, nullptr);
    }
    std::string Line() const { return plat::files::ReadAll(file->savePath).value_or("<missing>"); }
    std::string PanelTitle() const {
        const auto& t = game::UIStuff::Get().errorTitle;
        return t.Get() ? t.Get()->text : std::string();
    }
    std::string PanelMessage() const {
        const auto& t = game::UIStuff::Get().errorText;
        return t.Get() ? t.Get()->text : std::string();
    }
    void ClosePanel() {
        if (auto* p = game::UIStuff::Get().errorPanel.Get()) p->SetActive(false);
        if (auto* t = game::UIStuff::Get().errorTitle.Get()) t->text.clear();
    }
    const game::LangStrings& S() const { return game::LangStrings::Get(); }

    testing_support::StartupPeer peer;
    plat::Ref<SaveAndLoad> file;
};

TEST_F(SavedLoginFileTest, TheFirstReadMakesAFileInsideTheDataFolderThatDoesNotLogIn) {
    const std::string data = peer.world->App().persistentDataPath;
    const auto besideBefore = Entries(peer.root);
    EXPECT_EQ(file->savePath, data + "/config.tolvane");
    EXPECT_FALSE(plat::files::Exists(file->savePath));
    EXPECT_EQ(file->LoadLoginInfo(), kFreshFile);
    EXPECT_TRUE(plat::files::Exists(data + "/config.tolvane"));
    EXPECT_EQ(Entries(peer.root), besideBefore);  // nothing lands beside the data folder
    EXPECT_FALSE(plat::files::Exists(data + "\\config.tolvane"));
    EXPECT_EQ(ModeOf(file->savePath), 0600u);
    // Byte for byte the line of earlier versions: a 7-letter prefix, then
    // the Base64 of "Login memo: keep safe|False|", no line break.
    const std::string line = Line();
    EXPECT_TRUE(kPrefixes.contains(line.substr(0, 7))) << line;
    EXPECT_EQ(line.substr(7), "TG9naW4gbWVtbzoga2VlcCBzYWZlfEZhbHNlfA==");
    EXPECT_EQ(PanelTitle(), "");
}

TEST_F(SavedLoginFileTest, AFileOfAnEarlierVersionReadsBackFromTheDataFolder) {
    // "Login memo: keep safe|True|$2a$07$abc", as an earlier version wrote it.
    const std::string path = peer.world->App().persistentDataPath + "/config.tolvane";
    ASSERT_EQ(plat::files::WriteAllAtomic(path, "KavethuTG9naW4gbWVtbzoga2VlcCBzYWZlfFRydWV8JDJhJDA3JGFiYw=="), "");
    EXPECT_EQ(file->LoadLoginInfo(), (std::vector<std::string>{"Login memo: keep safe", "True", "$2a$07$abc"}));
    ASSERT_TRUE(file->SaveAutoLoginInfo(true, "$2a$07$abc"));
    EXPECT_EQ(plat::files::ReadAll(path).value_or("").substr(7),
              "TG9naW4gbWVtbzoga2VlcCBzYWZlfFRydWV8JDJhJDA3JGFiYw==");
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(SavedLoginFileTest, EachWriteReplacesTheFileAndReadsBackTheSameFields) {
    const std::string hash = "$2a$07$abcdefghijklmnopqrstuuv0123456789ABCDEFGHIJKLMNOPQRSTU./";
    ASSERT_TRUE(file->SaveAutoLoginInfo(true, hash));
    const std::vector<std::string> remembered = {"Login memo: keep safe", "True", hash};
    EXPECT_EQ(file->LoadLoginInfo(), remembered);
    std::set<std::string> prefixes;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(file->SaveAutoLoginInfo(true, hash));
        EXPECT_EQ(file->LoadLoginInfo(), remembered);
        prefixes.insert(Line().substr(0, 7));
    }
    EXPECT_GT(prefixes.size(), 1u);  // the prefix changes from write to write
    EXPECT_LE(prefixes.size(), 5u);

    // The prefix is never read back.
    std::string line = Line();
    line.replace(0, 7, "#######");
    ASSERT_EQ(plat::files::WriteAllAtomic(file->savePath, line), "");
    EXPECT_EQ(file->LoadLoginInfo(), remembered);
    ASSERT_TRUE(file->SaveAutoLoginInfo(false, hash));
    EXPECT_EQ(file->LoadLoginInfo()[1], "False");
}

TEST_F(SavedLoginFileTest, ABrokenFileReadsAsOneFieldAfterItsPanel) {
    struct Case {
        const char* content;
        std::string title;
        std::string field;
    } cases[] = {
        // No first line at all: the unknown error.
        {"", S().errorUnknownTitle, "Unknown error!"},
        // An empty first line with more after it does not decode.
        {"\n", S().errorFileOperationTitle, "The saved login file is shorter than its prefix."},
        {"\nTillaskTG9naW4gbWVtbzoga2VlcCBzYWZlfEZhbHNlfA==", S().errorFileOperationTitle,
         "The saved login file is shorter than its prefix."},
        {"short", S().errorFileOperationTitle, "The saved login file is shorter than its prefix."},
        {"Prefix7not*base64", S().errorFileOperationTitle, "The saved login file is not valid Base64."},
        {"Prefix7Zm9v=", S().errorFileOperationTitle, "The saved login file is not valid Base64."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        ClosePanel();
        peer.world->GetLog().ClearRecorded();
        ASSERT_EQ(plat::files::WriteAllAtomic(file->savePath, c.content), "");
        EXPECT_EQ(file->LoadLoginInfo(), (std::vector<std::string>{c.field}));
        EXPECT_EQ(PanelTitle(), c.title);
        if (c.title == S().errorFileOperationTitle) {
            EXPECT_EQ(PanelMessage(), S().errorFileOperationText + c.field);
            EXPECT_TRUE(peer.world->GetLog().Contains(plat::LogLevel::Error, c.field));
        }
    }
}

// A "file" that cannot be read as one (here a folder of that name) is the
// file-operation panel with the system's reason, and a log line.
TEST_F(SavedLoginFileTest, AFolderInPlaceOfTheFileShowsTheFilePanelWithTheReason) {
    std::filesystem::create_directories(file->savePath);
    peer.world->GetLog().ClearRecorded();
    EXPECT_EQ(file->LoadLoginInfo(), (std::vector<std::string>{"Is a directory"}));
    EXPECT_EQ(PanelTitle(), S().errorFileOperationTitle);
    EXPECT_EQ(PanelMessage(), S().errorFileOperationText + "Is a directory");
    EXPECT_TRUE(peer.world->GetLog().Contains(plat::LogLevel::Error, "Is a directory"));
    std::filesystem::remove(file->savePath);
}

TEST_F(SavedLoginFileTest, ACrashBeforeTheRenameLeavesTheLastGoodFile) {
    const std::vector<std::string> remembered = {"Login memo: keep safe", "True", "H"};
    ASSERT_TRUE(file->SaveAutoLoginInfo(true, "H"));
    // A write that died after filling its temporary file and before the
    // rename: half a record beside the file.
    const std::string leftover = file->savePath + ".tmp.Ab12Cd";
    ASSERT_EQ(plat::files::WriteAllAtomic(leftover, "Tillask"), "");
    EXPECT_EQ(file->LoadLoginInfo(), remembered);

    ASSERT_TRUE(file->SaveAutoLoginInfo(false, "H"));
    EXPECT_EQ(file->LoadLoginInfo(), (std::vector<std::string>{"Login memo: keep safe", "False", "H"}));
    EXPECT_EQ(ModeOf(file->savePath), 0600u);
    // The dead write's file is left as it was (another process may still be
    // writing through it); the good write left no temporary of its own.
    EXPECT_EQ(plat::files::ReadAll(leftover), "Tillask");
    size_t besides = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(file->savePath).parent_path()))
        if (entry.path().string().starts_with(file->savePath + ".tmp")) ++besides;
    EXPECT_EQ(besides, 1u);
}

TEST_F(SavedLoginFileTest, AFailedWriteShowsTheFilePanel) {
    file->savePath = peer.root + "/no such folder/config.tolvane";
    EXPECT_FALSE(file->SaveAutoLoginInfo(true, "H"));
    EXPECT_EQ(PanelTitle(), S().errorFileOperationTitle);
    EXPECT_EQ(PanelMessage().rfind(S().errorFileOperationText, 0), 0u);
    EXPECT_GT(PanelMessage().size(), S().errorFileOperationText.size());
    // A missing file that cannot be made is the unknown error.
    ClosePanel();
    EXPECT_EQ(file->LoadLoginInfo(), (std::vector<std::string>{"Unknown error!"}));
    EXPECT_EQ(PanelTitle(), S().errorUnknownTitle);
}

TEST(Base64Test, StandardWithPaddingAndNothingElse) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"\xC3\xA9|\xFF", "w6l8/w=="}, {"a>b?", "YT5iPw=="}};
    for (const auto& c : cases) {
        EXPECT_EQ(SaveAndLoad::Base64Encode(c.plain), c.encoded);
        EXPECT_EQ(SaveAndLoad::Base64Decode(c.encoded), std::string(c.plain));
    }
    for (const char* bad : {"Zg=", "Z===", "Zm9v!", "Zg==Zg==", "Zm 9v", "Zg=a", "=Zg="})
        EXPECT_EQ(SaveAndLoad::Base64Decode(bad), std::nullopt) << bad;
}

}  // namespace
