// Settings tests keep the user's real settings and documents out of reach: the folders the
// program keeps its settings in and saves to point into a scratch folder for the test's
// duration (XDG_CONFIG_HOME and HOME elsewhere, APPDATA on Windows).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace kvd::test {

// Sets (or, given none, unsets) an environment variable until the end of the scope.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        Set(value);
    }
    ~ScopedEnvironment() { Set(previous_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
        // Changes the system's copy too, which the program reads; "" removes the variable.
        ::_putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
#endif
    }

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// The user's settings folder root at root/config (XDG_CONFIG_HOME, or APPDATA on Windows)
// and the home folder at root/home, with no documents folder named by the environment.
class ScopedConfigHome {
  public:
    explicit ScopedConfigHome(const std::filesystem::path& root)
        : config_(root / "config"),
          home_(root / "home"),
#ifdef _WIN32
          xdg_("APPDATA", config_.string()),
#else
          xdg_("XDG_CONFIG_HOME", config_.string()),
#endif
          homeVariable_("HOME", home_.string()),
          documents_("XDG_DOCUMENTS_DIR", std::nullopt) {
    }

    const std::filesystem::path& config() const { return config_; }
    const std::filesystem::path& home() const { return home_; }
    // Where the settings are kept under this configuration folder.
    std::filesystem::path file() const {
#ifdef _WIN32
        return config_ / "KVD2730" / "KVD2730.ini";
#else
        return config_ / "kvd2730" / "KVD2730.ini";
#endif
    }
    // XDG_CONFIG_HOME, or APPDATA on Windows.
    ScopedEnvironment& xdg() { return xdg_; }

  private:
    std::filesystem::path config_;
    std::filesystem::path home_;
    ScopedEnvironment xdg_;
    ScopedEnvironment homeVariable_;
    ScopedEnvironment documents_;
};

}  // namespace kvd::test
