// What every QtTest binary of the desktop program shares: the user's language for one test,
// and private user folders, so that neither Qt nor the program touches the real user's
// configuration or runtime folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>

#include "presenters/presenters.h"

namespace kvd::test {

// The language the windows under test are made in.
inline uint16_t& TestLanguage() {
    static uint16_t language = kLangIdEnglishUs;
    return language;
}

// What the windows under test are handed: the test's language, and its current folder as the
// folder the program started in.
inline DesktopContext QtTestContext() {
    return {TestLanguage(), std::filesystem::current_path(), nullptr};  // no icon check: offline
}

// Windows made while it lives speak `langId`.
class LanguageScope {
  public:
    explicit LanguageScope(uint16_t langId) : previous_(TestLanguage()) { TestLanguage() = langId; }
    ~LanguageScope() { TestLanguage() = previous_; }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

  private:
    uint16_t previous_;
};

// XDG_CONFIG_HOME and XDG_RUNTIME_DIR in a temporary folder for as long as it lives.
class PrivateUserFolders {
  public:
    PrivateUserFolders() {
        const QString config = folder_.filePath("config");
        const QString runtime = folder_.filePath("runtime");
        QDir().mkpath(config);
        QDir().mkpath(runtime);
        // A runtime folder must be private to its user, or Qt and the lock refuse it.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        // Where a first run saves: never the real documents.
        qputenv("XDG_DOCUMENTS_DIR", folder_.filePath("documents").toUtf8());
    }
    QString Runtime() const { return folder_.filePath("runtime"); }

  private:
    QTemporaryDir folder_;
};

// For a test class's static initMain(), which runs before QApplication is made.
inline void UsePrivateUserFolders() { static PrivateUserFolders folders; }

}  // namespace kvd::test
