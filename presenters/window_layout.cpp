#include "presenters/window_layout.h"

#include <charconv>
#include <system_error>

namespace kvd::layout::transfer {
namespace {

// Larger than any screen: a value beyond it was written by hand or damaged.
constexpr int kLargestSide = 20000;

// A whole number of 1 to 5 digits at the front of `text`, taken off it.
std::optional<int> TakeNumber(std::string_view& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const auto digits = static_cast<std::size_t>(end - text.data());
    if (error != std::errc() || digits == 0 || digits > 5 || text.front() == '-') return {};
    text.remove_prefix(digits);
    return value;
}

}  // namespace

std::optional<Placement> ParsePlacement(std::string_view text) {
    const auto width = TakeNumber(text);
    if (!width || text.empty() || text.front() != 'x') return std::nullopt;
    text.remove_prefix(1);
    const auto height = TakeNumber(text);
    if (!height) return std::nullopt;
    Placement placement;
    if (text == ",maximised") {
        placement.maximised = true;
    } else if (!text.empty()) {
        return std::nullopt;
    }
    if (*width > kLargestSide || *height > kLargestSide) return std::nullopt;
    placement.client = GpsLogClient({*width, *height});
    return placement;
}

std::string PlacementText(const Placement& placement) {
    return std::to_string(placement.client.width) + "x" + std::to_string(placement.client.height) +
           (placement.maximised ? ",maximised" : "");
}

}  // namespace kvd::layout::transfer
