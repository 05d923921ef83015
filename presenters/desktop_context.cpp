/*
 * Builds the running process's context from the user's default language and the current folder
 * ("." when it cannot be read), plus the icon check its settings choose.
 */
#include "presenters/desktop_context.h"

#include "transfer/default_paths.h"

namespace kvd {

DesktopContext DesktopContext::OfThisProcess() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) folder = ".";
    std::shared_ptr<IconReachability> icons = ChooseIconReachability(ReadBundledIconsOnly(folder));
    return {ReadUserDefaultLangId(), folder, std::move(icons)};
}

}  // namespace kvd
