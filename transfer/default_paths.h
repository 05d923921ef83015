// Where the transfer window's paths come from: the save folder kept in the settings file,
// the upload files found in the current folder, and the choosers' file filters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/path_text.h"  // PathToUtf8, PathFromUtf8
#include "gpslog/gpslog.h"

namespace kvd {

inline constexpr char kSettingsFileName[] = "KVD2730.ini";
inline constexpr char kSettingsSection[] = "KVD2730";
inline constexpr char kSaveFolderKey[] = "GPS";
// Our own key beside the save folder: the formats the window saves logs in ("kml,gpx").
inline constexpr char kSaveFormatsKey[] = "Formats";
// Another: the transfer window's size when it last closed ("900x500,maximised").
inline constexpr char kWindowSizeKey[] = "Window";
// Another: "Icons=bundled" keeps the icon servers unasked, for a machine without a network or
// a user who does not want it asked.
inline constexpr char kIconsKey[] = "Icons";
inline constexpr char kBundledIconsValue[] = "bundled";
// Another: "AutoSave=1" has the desktop program save the logs the save folder does not hold
// yet each time the device is plugged in; anything else, or nothing, leaves it off.
inline constexpr char kAutoSaveKey[] = "AutoSave";

// The settings file in `folder` (the program's current folder).
std::filesystem::path SettingsFilePath(const std::filesystem::path& folder);

// Where the settings are read from and written to.
struct SettingsLocation {
    std::filesystem::path readFrom;
    std::filesystem::path writeTo;
};

// The file is kept in the user's own settings folder: %APPDATA%\KVD2730\KVD2730.ini on
// Windows (the Roaming known folder when the variable is unset), elsewhere
// $XDG_CONFIG_HOME/kvd2730/KVD2730.ini ($HOME/.config when XDG_CONFIG_HOME is unset or not
// absolute). While nothing is there yet, the current folder's file, where earlier versions
// kept it, is still read, so that no saved folder is lost; the first write starts from it.
// Both are the current folder's file when the system names no settings folder at all.
SettingsLocation LocateSettingsFile(const std::filesystem::path& currentFolder);

// The save folder of a first run, before the user picked one: KVD-2730 in the user's
// documents (Documents\KVD-2730 on Windows; $XDG_DOCUMENTS_DIR/KVD-2730 elsewhere, as the
// environment or user-dirs.dirs names it, else ~/KVD-2730), never the program's own folder,
// which may be read-only. Not made here: the first get makes it. None when the system names
// no such folder.
std::optional<std::filesystem::path> DefaultSaveFolder();

// The save folder kept in the settings, UTF-8, taken whole; DefaultSaveFolder() (the current
// folder when there is none) when the file, its key or the value is missing or empty, or the
// file is not one to read (a folder, a pipe, a file over kLargestSettingsFile).
std::string ReadSaveFolder(const std::filesystem::path& currentFolder);

// Why the settings file the program reads is not read (a file over kLargestSettingsFile, a
// folder, a pipe, one the system will not read), in the language of langId: the file and the
// cause, and that the defaults stand in. None when it reads or is missing. Asked once as the
// program starts, so that a saved folder that is not used is not a silent surprise.
std::optional<std::string> SettingsFileProblem(const std::filesystem::path& currentFolder,
                                               uint16_t langId);

// Keeps a picked save folder in the settings, creating the folder they live in. The first
// write to a new location starts from the file it was read from, keeping its other keys.
// False with error a sentence saying why, the system's cause included.
bool WriteSaveFolder(const std::filesystem::path& currentFolder, std::string_view saveFolder,
                     std::string& error);

// The formats the window saves logs in; KML when the key is missing or not understood.
OutputFormats ReadSaveFormats(const std::filesystem::path& currentFolder);

// Keeps the window's formats beside the save folder, as WriteSaveFolder keeps the folder.
bool WriteSaveFormats(const std::filesystem::path& currentFolder, const OutputFormats& formats,
                      std::string& error);

// The transfer window's size as the settings keep it; empty when it is not kept.
std::string ReadWindowSize(const std::filesystem::path& currentFolder);
// Keeps the transfer window's size, as WriteSaveFolder keeps the folder.
bool WriteWindowSize(const std::filesystem::path& currentFolder, std::string_view size,
                     std::string& error);

// Whether the settings ask for the bundled icons always (Icons=bundled, any case).
bool ReadBundledIconsOnly(const std::filesystem::path& currentFolder);

// Whether saving on plug-in is on (AutoSave=1); off unless the settings say so.
bool ReadAutoSave(const std::filesystem::path& currentFolder);
// Keeps the choice, as WriteSaveFolder keeps the folder.
bool WriteAutoSave(const std::filesystem::path& currentFolder, bool on, std::string& error);

// The first file (never a folder) in `folder` whose extension, from the last dot of its name,
// equals `extension` (".FPT") regardless of case; none when there is none.
std::optional<std::filesystem::path> FindLocalFile(const std::filesystem::path& folder,
                                                   std::string_view extension);

// One kind of file a chooser offers: its description and its pattern ("*.FPT").
struct ChooserFilterEntry {
    std::string description;
    std::string pattern;

    bool operator==(const ChooserFilterEntry&) const = default;
};

// A chooser filter of the catalogue ("desc |*.EXT||", pairs of fields ended by an empty one)
// as its entries; each front end writes them in its toolkit's own form.
std::vector<ChooserFilterEntry> SplitChooserFilter(std::string_view catalogueFilter);

}  // namespace kvd
