/*
 * Measures and rewrites Windows paths as plain text. SplitFullPath cuts a drive, share or
 * long-form path into a root and its names, resolving "." and "..". JoinPath puts them back
 * together, with or without the "\\?\" prefix. JudgeWindowsPath counts UTF-16 units for each name,
 * then for the classic form, then for the long form. The remaining functions convert between the
 * two forms.
 */
#include "common/windows_path.h"

#include <vector>

#include "common/utf8.h"

namespace kvd {
namespace {

constexpr std::string_view kLongPrefix = "\\\\?\\";
constexpr std::string_view kLongSharePrefix = "\\\\?\\UNC\\";

bool IsPathSlash(char c) { return c == '/' || c == '\\'; }

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDriveLetter(char c) { return UpperLetter(c) >= 'A' && UpperLetter(c) <= 'Z'; }

bool StartsWithPrefix(std::string_view path, std::string_view prefix) {
    if (path.size() < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        const char a = path[k];
        const char b = prefix[k];
        // A slash in the prefix matches either slash, and letters match in any case, so "//?/unc/"
        // is taken as the long share prefix.
        if (IsPathSlash(b) ? !IsPathSlash(a) : UpperLetter(a) != UpperLetter(b)) return false;
    }
    return true;
}

// A full path cut into its root ("C:" or "UNC\server\share", as the long form spells it) and
// its names, resolved. false when the path is not full.
struct FullPath {
    std::string root;
    bool share = false;
    std::vector<std::string_view> names;
};

bool SplitFullPath(std::string_view path, FullPath& full) {
    std::string_view rest;
    // The share prefix is tested first because the plain long prefix is its start. Otherwise
    // "\\?\UNC\srv\x" would be read as a drive path and fail on "UNC".
    if (StartsWithPrefix(path, kLongSharePrefix)) {
        path.remove_prefix(kLongSharePrefix.size());
        full.share = true;
    } else if (StartsWithPrefix(path, kLongPrefix)) {
        path.remove_prefix(kLongPrefix.size());
    } else if (path.size() >= 2 && IsPathSlash(path[0]) && IsPathSlash(path[1])) {
        // A third character of "?" or "." that the prefixes above did not match, as in "\\.\COM1",
        // marks a device path rather than a share.
        if (path.size() >= 3 && (path[2] == '?' || path[2] == '.')) return false;  // a device
        path.remove_prefix(2);
        full.share = true;
    }
    if (full.share) {
        // The server and the share: both needed, neither resolved away.
        std::size_t at = 0;
        std::string root = "UNC";
        for (int part = 0; part < 2; ++part) {
            while (at < path.size() && IsPathSlash(path[at])) ++at;
            const std::size_t start = at;
            while (at < path.size() && !IsPathSlash(path[at])) ++at;
            // Both the server and the share must be non-empty, so "\\srv" alone is not full.
            // "\\srv\share\a" gives root "UNC\srv\share" and rest "\a".
            if (at == start) return false;
            root += "\\" + std::string(path.substr(start, at - start));
        }
        full.root = root;
        rest = path.substr(at);
    } else {
        if (path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != ':' || !IsPathSlash(path[2]))
            return false;
        full.root = std::string(1, UpperLetter(path[0])) + ":";
        // The rest keeps the backslash after "C:"; the loop skips it as an empty name.
        rest = path.substr(2);
    }
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsPathSlash(rest[end])) ++end;
        const std::string_view name = rest.substr(0, end);
        // Steps past the separator, except when the name ran to the end.
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // A ".." at the root is dropped, as the system drops it: "C:\..\a" gives the names
            // {a}.
            if (!full.names.empty()) full.names.pop_back();
            continue;
        }
        full.names.push_back(name);
    }
    return true;
}

std::string JoinPath(const FullPath& full, std::string_view prefix) {
    std::string text(prefix);
    text += full.root;
    // A bare drive needs its trailing backslash ("C:\"), while a share root stands without one.
    if (full.names.empty() && !full.share) text += "\\";
    for (const std::string_view name : full.names) {
        text += "\\";
        text += name;
    }
    return text;
}

}  // namespace

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    // A code point above U+FFFF takes a surrogate pair, so it counts as two units.
    for (std::size_t pos = 0; pos < utf8.size();) units += DecodeUtf8(utf8, pos) > 0xFFFF ? 2 : 1;
    return units;
}

WindowsPathJudgement JudgeWindowsPath(std::string_view path, WindowsPathKind kind) {
    WindowsPathJudgement judged;
    FullPath full;
    const bool isFull = SplitFullPath(path, full);
    if (!isFull) {
        // Not a full path: measured as it is written.
        full = {};
        // Names are split on either slash with empty ones skipped, but "." and ".." are left
        // unresolved; the whole length is measured on the path as written.
        for (std::size_t at = 0; at < path.size();) {
            std::size_t end = at;
            while (end < path.size() && !IsPathSlash(path[end])) ++end;
            if (end > at) full.names.push_back(path.substr(at, end - at));
            at = end + 1;
        }
    }
    // A name that is too long is reported before any length of the whole path.
    for (const std::string_view name : full.names) {
        if (const std::size_t length = Utf16Length(name); length > kWindowsNameLimit) {
            judged.fit = WindowsPathFit::NameTooLong;
            judged.length = length;
            judged.limit = kWindowsNameLimit;
            judged.name = std::string(name);
            return judged;
        }
    }
    // The classic form of a share starts with two backslashes where the long form has "UNC".
    const std::string classic = !isFull      ? std::string(path)
                                : full.share ? "\\\\" + JoinPath(full, "").substr(4)
                                             : JoinPath(full, "");
    judged.length = Utf16Length(classic);
    judged.limit = kind == WindowsPathKind::Folder ? kWindowsFolderLimit : kWindowsFileLimit;
    // Within the limit, the result stays Fits, with its length and limit filled in.
    if (judged.length <= judged.limit) return judged;
    const std::size_t longLength = Utf16Length(JoinPath(full, kLongPrefix));
    if (longLength > kWindowsLongPathLimit) {
        judged.fit = WindowsPathFit::TooLong;
        judged.limit = kWindowsLongPathLimit;
        return judged;
    }
    judged.fit = WindowsPathFit::NeedsLongForm;
    return judged;
}

std::string WindowsLongPath(std::string_view path) {
    if (StartsWithPrefix(path, kLongPrefix)) return std::string(path);
    FullPath full;
    // A path that is not full, including a device path, comes back unchanged.
    if (!SplitFullPath(path, full)) return std::string(path);
    return JoinPath(full, kLongPrefix);
}

std::string WithoutLongPathPrefix(std::string_view path) {
    if (StartsWithPrefix(path, kLongSharePrefix))
        return "\\\\" + std::string(path.substr(kLongSharePrefix.size()));
    if (StartsWithPrefix(path, kLongPrefix)) return std::string(path.substr(kLongPrefix.size()));
    return std::string(path);
}

std::string WindowsDriveOf(std::string_view path) {
    const std::string plain = WithoutLongPathPrefix(path);
    // For example, "\\?\c:\x" becomes "c:\x" and yields "C:"; "\\srv\share" has no drive and
    // yields an empty string.
    if (plain.size() < 2 || !IsDriveLetter(plain[0]) || plain[1] != ':') return {};
    return std::string(1, UpperLetter(plain[0])) + ":";
}

}  // namespace kvd
