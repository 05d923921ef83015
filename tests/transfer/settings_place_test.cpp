// Where the settings are kept and where logs go before the user picks a folder, on both
// systems: this file also runs under Wine.
#include <gtest/gtest.h>

#include "scoped_config_home.h"
#include "test_support.h"
#include "transfer/transfer.h"
#ifdef _WIN32
#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>
#endif

namespace kvd {
namespace {

namespace fs = std::filesystem;

using test::Bytes;

TEST(SettingsPlace, TheFormerFileIsReadUntilTheUsersOwnIsThere) {
    struct Case {
        const char* name;
        bool former;  // a file in the current folder, as earlier versions kept it
        bool own;     // one in the user's settings folder
        const char* read;
    };
    const Case cases[] = {
        {"neither", false, false, ""},
        {"only the former", true, false, "/former"},
        {"both", true, true, "/own"},
        {"only the own", false, true, "/own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::ScopedConfigHome home(dir.path());
        const fs::path current = dir.path() / "current";
        fs::create_directories(current);
        // The name and place an earlier version used for its file, the same place SettingsFilePath
        // gives.
        const fs::path former = current / "KVD2730.ini";
        if (c.former)
            test::WriteBytes(former, Bytes("[KVD2730]\r\nGPS=/former\r\n[Other]\r\nx=1\r\n"));
        if (c.own) {
            fs::create_directories(home.file().parent_path());
            test::WriteBytes(home.file(), Bytes("[KVD2730]\r\nGPS=/own\r\n"));
        }
        const SettingsLocation where = LocateSettingsFile(current);
        EXPECT_EQ(where.writeTo, home.file());
        // The former file is read only while the user's own file is missing.
        EXPECT_EQ(where.readFrom, c.former && !c.own ? former : home.file());
        const std::string first = PathToUtf8(*DefaultSaveFolder());
        // An empty read entry means no file holds a folder, so the default save folder is
        // expected.
        EXPECT_EQ(ReadSaveFolder(current), *c.read ? std::string(c.read) : first);

        // A write goes to the user's file, starting from the one read; the former file stays
        // as it was, for an earlier version to read.
        const std::vector<uint8_t> formerBefore = c.former ? test::ReadBytes(former) : Bytes("");
        std::string error;
        ASSERT_TRUE(WriteSaveFolder(current, "/picked", error)) << error;
        EXPECT_EQ(ReadSaveFolder(current), "/picked");
        EXPECT_EQ(LocateSettingsFile(current).readFrom, home.file());
        const auto other = ReadProfileString(home.file(), "Other", "x");
        // [Other] x=1 lives only in the former file. It reaches the user's file only when the
        // former file was the one read and copied.
        EXPECT_EQ(other.has_value(), c.former && !c.own);
        if (c.former) {
            EXPECT_EQ(test::ReadBytes(former), formerBefore);
        }
        // The write neither creates the former file nor removes it.
        EXPECT_EQ(fs::exists(former), c.former);
    }
}

#ifdef _WIN32

std::optional<fs::path> KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::optional<fs::path> folder;
    // CoTaskMemFree is called whether the lookup succeeds or fails. A null pointer is accepted
    // there, so the failed case frees nothing.
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
    CoTaskMemFree(path);
    return folder;
}

TEST(SettingsPlace, WindowsKeepsThemInTheRoamingApplicationData) {
    test::TempDir dir;
    test::ScopedConfigHome home(dir.path());
    // %APPDATA% as the process has it; the known folder when it is unset.
    EXPECT_EQ(LocateSettingsFile(dir.path()).writeTo,
              dir.path() / "config" / "KVD2730" / "KVD2730.ini");
    // Without APPDATA, the location falls back to the roaming application data known folder.
    home.xdg().Set(std::nullopt);
    const auto roaming = KnownFolder(FOLDERID_RoamingAppData);
    ASSERT_TRUE(roaming);
    EXPECT_EQ(LocateSettingsFile(dir.path()).writeTo, *roaming / "KVD2730" / "KVD2730.ini");
}

TEST(DefaultSaveFolder, IsKvd2730InTheUsersDocuments) {
    const auto documents = KnownFolder(FOLDERID_Documents);
    ASSERT_TRUE(documents);
    // On Windows the default is KVD-2730 inside the Documents known folder.
    EXPECT_EQ(DefaultSaveFolder(), *documents / "KVD-2730");
}

#else

TEST(DefaultSaveFolder, IsKvd2730InTheDocumentsTheXdgUserFoldersName) {
    test::TempDir dir;
    test::ScopedConfigHome home(dir.path());
    const fs::path config = home.config();
    fs::create_directories(config);
    const fs::path inHome = home.home() / "KVD-2730";
    struct Case {
        const char* name;
        std::optional<std::string> variable;  // XDG_DOCUMENTS_DIR
        std::optional<std::string> userDirs;  // user-dirs.dirs
        fs::path expected;
    };
    const Case cases[] = {
        {"nothing named", std::nullopt, std::nullopt, inHome},
        {"the variable", "/data/docs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "/data/docs/KVD-2730"},
        {"a relative variable is ignored", "docs", std::nullopt, inHome},
        {"the file, under $HOME", std::nullopt,
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n",
         home.home() / "ドキュメント" / "KVD-2730"},
        {"the file, absolute", std::nullopt, "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n",
         "/srv/papers/KVD-2730"},
        {"the file says there is none", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", inHome},
        {"the file names a relative one", std::nullopt, "XDG_DOCUMENTS_DIR=\"Documents\"\n",
         inHome},
    };
    // Each case sets its own XDG_DOCUMENTS_DIR and its own user-dirs.dirs. The variable wins over
    // the file, relative names are ignored, and "$HOME/" counts as no documents folder, giving
    // home/KVD-2730.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnvironment variable("XDG_DOCUMENTS_DIR", c.variable);
        // Clears the previous case's file so that a case without one sees none.
        fs::remove(config / "user-dirs.dirs");
        if (c.userDirs) test::WriteBytes(config / "user-dirs.dirs", Bytes(*c.userDirs));
        EXPECT_EQ(DefaultSaveFolder(), c.expected);
        // Named, not made: the first get makes it.
        EXPECT_FALSE(fs::exists(c.expected));
        // With no settings file present, reading the save folder gives this same default, named
        // but not yet made.
        EXPECT_EQ(ReadSaveFolder(dir.path()), PathToUtf8(c.expected));
    }
}

#endif

}  // namespace
}  // namespace kvd
