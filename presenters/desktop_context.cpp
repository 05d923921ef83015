#include "presenters/desktop_context.h"

namespace kvd {

DesktopContext DesktopContext::OfThisProcess() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) folder = ".";
    return {ReadUserDefaultLangId(), folder};
}

}  // namespace kvd
