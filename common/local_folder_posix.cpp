/*
 * Answers the local folder questions on POSIX systems through single system calls: resolving a
 * folder to an absolute path, testing for a directory, creating one and removing an empty one.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/local_folder.h"
#include "common/system_text.h"

namespace kvd {

LocalFolderFacts LookAtLocalFolder(const std::string& folder) {
    LocalFolderFacts facts;
    std::error_code code;
    const std::filesystem::path full =
        std::filesystem::absolute(folder.empty() ? "." : folder, code);
    // If absolute() fails, the folder comes back as written. An empty folder is resolved as the
    // current directory ".".
    facts.full = code ? folder : full.string();
    return facts;
}

bool IsLocalFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool MakeLocalFolder(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    error = ErrnoText(errno);
    return false;
}

bool RemoveEmptyLocalFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

}  // namespace kvd
