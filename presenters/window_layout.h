// Where the desktop program's controls lie, in pixels at 96 dots per inch, for every front
// end: the windows are designed in dialog units, at 1.5 pixels per unit in both directions.
// A front end scales these by its screen's density.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace kvd::layout {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Size {
    int width = 0;
    int height = 0;
};

constexpr int Units(int units) { return units * 3 / 2; }

constexpr Rect UnitRect(int x, int y, int width, int height) {
    return {Units(x), Units(y), Units(width), Units(height)};
}

// Labels get a little more height than their design, so that wider fonts fit.
constexpr Rect LabelRect(int x, int y, int width, int height) {
    const Rect area = UnitRect(x, y, width, height);
    return {area.x, area.y - 2, area.width, area.height + 5};
}

// The wide buttons grow to the left, where the window is empty, so that their texts fit.
constexpr Rect WideButtonRect(int x, int y, int width, int height) {
    const Rect area = UnitRect(x, y, width, height);
    return {area.x - 40, area.y, area.width + 40, area.height};
}

namespace start {
inline constexpr Size kClient{360, 230};
inline constexpr Rect kModeButton = UnitRect(84, 57, 66, 20);
inline constexpr Rect kEndButton = UnitRect(177, 102, 50, 14);
inline constexpr Rect kStatus = UnitRect(7, 97, 160, 27);
}  // namespace start

namespace transfer {
// The GPS-log window is as wide as its list's columns need, the trip columns included.
inline constexpr int kTripColumnsWidth = 124 + 64 + 72;  // start, duration, distance
inline constexpr Size kGpsLogClient{640 + kTripColumnsWidth, 350};
inline constexpr Size kUpdateClient{400, 350};
inline constexpr Rect kHeaderLabel = LabelRect(7, 57, 147, 8);
inline constexpr Rect kPathLabel = LabelRect(15, 69, 133, 11);
inline constexpr Rect kPathEdit = UnitRect(15, 81, 168, 13);
inline constexpr Rect kSelectButton = UnitRect(187, 80, 28, 14);
inline constexpr Rect kGetButton = WideButtonRect(146, 100, 69, 14);
inline constexpr Rect kFormatChoice = UnitRect(15, 100, 64, 14);  // left of the get button
inline constexpr Rect kVoiceLabel = LabelRect(7, 123, 128, 8);
inline constexpr Rect kVoicePathLabel = LabelRect(15, 136, 130, 8);
inline constexpr Rect kVoicePathEdit = UnitRect(15, 146, 168, 13);
inline constexpr Rect kSelectVoiceButton = UnitRect(187, 145, 28, 14);
inline constexpr Rect kUpdateVoiceButton = WideButtonRect(146, 166, 69, 14);
inline constexpr Rect kListLabel = LabelRect(7, 148, 125, 8);
inline constexpr Rect kSelectAllBox{23, 236, 15, 16};
inline constexpr Rect kSelectAllLabel{40, 236, 224 + 76, 17};  // reaches to the list
inline constexpr Rect kDeleteButton = WideButtonRect(146, 174, 69, 14);
inline constexpr Rect kCloseButton = UnitRect(15, 189, 50, 14);
// The outline of the log selected lies under the list, as wide as it, kOutlineHeight high and
// kOutlineGap below it; the list gives up that much of its design height.
inline constexpr int kOutlineHeight = 96;
inline constexpr int kOutlineGap = 6;
inline constexpr Rect kList{Units(228), 0, Units(180) + kTripColumnsWidth,
                            Units(217) - kOutlineHeight - kOutlineGap};
// The list's columns (tick, name, size, "new", then the trip's start, duration and distance)
// and its rows.
inline constexpr int kColumnWidths[] = {50, 116, 58, 40, 124, 64, 72};
inline constexpr std::size_t kColumnCount = std::size(kColumnWidths);
inline constexpr int kRowHeight = 18;

// The GPS-log window can be resized and maximised, never below its design: the controls left
// of the list keep their places, and the list takes the room beyond the design, keeping its
// margins on the right and at the bottom. (The update window has no list and keeps its size.)
inline constexpr int kListRightMargin = kGpsLogClient.width - (kList.x + kList.width);
inline constexpr int kListBottomMargin = kGpsLogClient.height - (kList.y + kList.height);

constexpr Size GpsLogClient(Size wanted) {
    return {std::max(wanted.width, kGpsLogClient.width),
            std::max(wanted.height, kGpsLogClient.height)};
}

constexpr Rect ListRect(Size client) {
    const Size size = GpsLogClient(client);
    return {kList.x, kList.y, size.width - kList.x - kListRightMargin,
            size.height - kList.y - kListBottomMargin};
}

// The columns of a list `listWidth` wide: the name column takes what the design's width lacks.
constexpr std::array<int, kColumnCount> ColumnWidthsFor(int listWidth) {
    std::array<int, kColumnCount> widths{};
    for (std::size_t k = 0; k < kColumnCount; ++k) widths[k] = kColumnWidths[k];
    widths[1] += std::max(0, listWidth - kList.width);
    return widths;
}

// The outline's pane of a window `client` large: under the list, as wide as it.
constexpr Rect OutlineRect(Size client) {
    const Rect list = ListRect(client);
    return {list.x, list.y + list.height + kOutlineGap, list.width, kOutlineHeight};
}

// The format choice as wide as its widest entry needs (`needed`: text, arrow and edges, in
// pixels at 96 dpi), never narrower than its design and never into the get button; what
// still does not fit shows in the open list, which the front ends make as wide as `needed`.
inline constexpr int kFormatChoiceGap = 6;  // between the choice and the get button
constexpr Rect FormatChoiceRect(int needed) {
    const int widest = kGetButton.x - kFormatChoiceGap - kFormatChoice.x;
    return {kFormatChoice.x, kFormatChoice.y, std::clamp(needed, kFormatChoice.width, widest),
            kFormatChoice.height};
}

// The window's size as the settings keep it, in pixels at 96 dpi: "900x500", with
// ",maximised" when it was closed maximised. None for anything else, or a size beyond
// any screen; a size below the design is raised to it.
struct Placement {
    Size client = kGpsLogClient;
    bool maximised = false;

    bool operator==(const Placement& other) const {
        return client.width == other.client.width && client.height == other.client.height &&
               maximised == other.maximised;
    }
};
std::optional<Placement> ParsePlacement(std::string_view text);
std::string PlacementText(const Placement& placement);
}  // namespace transfer

namespace progress {
// The bar with its timing text.
inline constexpr Size kPercentClient{474, 182};
inline constexpr Rect kPercentMessage{74, 11, 314, 52};
inline constexpr Rect kPercentBar{30, 76, 416, 21};
inline constexpr Rect kPercentCancel{194, 120, 75, 23};
// The endless bar: a caption, centred on its owner; the message as wide as the bar.
inline constexpr Size kMarqueeWindow{450, 200};
inline constexpr Rect kMarqueeMessage{60, 40, 320, 20};
inline constexpr Rect kMarqueeBar{60, 80, 320, 20};
inline constexpr Rect kMarqueeCancel{176, 140, 90, 20};
}  // namespace progress

}  // namespace kvd::layout
