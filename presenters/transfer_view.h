// What a front end's transfer window does for its presenter: show and fill its controls, show
// boxes and choosers, run a progress dialog, close. Texts are UTF-8; the view converts them at
// its edge. The view holds no decision: it forwards every click to the presenter.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

class ProgressRun;

enum TransferWindowMode : int32_t {
    ModeGpsLog = 1,  // the device's GPS logs: get, delete
    ModeUpdate = 2,  // upload GPS point data and voice-synthesis data
};

// The window's controls that the presenter changes.
enum class TransferControl {
    HeaderLabel,        // the window's heading
    PathLabel,          // above the first path
    PathEdit,           // the save folder (GPS logs) or the point-data file (update)
    SelectButton,       // the first path's chooser
    GetButton,          // get the ticked logs, or upload the point data
    VoiceLabel,         // the second update section's heading
    VoicePathLabel,     // above the voice-data path
    VoicePathEdit,      // the voice-synthesis data file
    SelectVoiceButton,  // the voice-data chooser
    UpdateVoiceButton,  // upload the voice data
    ListLabel,          // above the list
    SelectAllBox,       // ticks every valid row
    SelectAllLabel,
    DeleteButton,
    List,
    FormatChoice,  // the formats a get saves logs in
};

// The list's columns a heading click sorts by (the tick column sorts nothing).
enum class ListColumn { Name, Size, New, Start, Duration, Distance };

// The trip columns of one row: what the folder's record notes of a saved log; empty for a
// log not saved there (and for an empty slot).
struct TripTexts {
    std::string start;     // "2013-08-23 17:21", local time
    std::string duration;  // "1:02:05"
    std::string distance;  // "12.34 km"

    bool operator==(const TripTexts&) const = default;
};

// How both front ends draw an outline, in 8-bit RGB: the pane, its frame, the track, the
// start and end dots; sizes in pixels at 96 dpi.
struct OutlineStyle {
    struct Rgb {
        int r, g, b;
    };
    static constexpr Rgb kBackground{250, 250, 250};
    static constexpr Rgb kFrame{200, 200, 200};
    static constexpr Rgb kLine{30, 80, 200};
    static constexpr Rgb kStart{0, 160, 0};
    static constexpr Rgb kEnd{210, 0, 0};
    static constexpr int kMargin = 8;
    static constexpr int kDotRadius = 4;
};

// A track outline ready to scale into a pane: positions in a unit square (x east, y south,
// 0 to 1), the longer side of the track spanning it and the shorter centred, so that the
// shape keeps its proportions. Each line is drawn as a polyline; a new line starts after a
// loss of signal, whose stretch is not drawn. Empty: nothing to show.
struct OutlinePicture {
    struct Point {
        double x = 0.0;
        double y = 0.0;

        bool operator==(const Point&) const = default;
    };
    std::vector<std::vector<Point>> lines;
    Point start;  // the first point of the first line
    Point end;    // the last point of the last line

    bool Empty() const { return lines.empty(); }
    // A point of the picture in a pane of width x height pixels, margin pixels kept clear on
    // every side, proportions kept and the picture centred.
    Point InPane(const Point& point, double width, double height, double margin) const;

    bool operator==(const OutlinePicture&) const = default;
};

// One row of the list as shown.
struct ListRow {
    std::string name;     // empty for an invalid row
    std::string size;     // decimal, or empty
    bool invalid = true;  // its box is disabled
    bool isNew = false;   // the save folder does not hold this log yet
};

class TransferView {
  public:
    virtual ~TransferView() = default;

    virtual void SetText(TransferControl control, const std::string& text) = 0;
    // What the user typed or dropped into an edit.
    virtual std::string Text(TransferControl control) const = 0;
    virtual void SetVisible(TransferControl control, bool visible) = 0;
    virtual void SetEnabled(TransferControl control, bool enabled) = 0;
    // The select-all box.
    virtual void SetChecked(TransferControl control, bool checked) = 0;
    // The format choice: its items and the one chosen.
    virtual void SetChoices(TransferControl control, const std::vector<std::string>& items,
                            int chosen) = 0;
    // The window's size and what stays the same for the mode's life.
    virtual void SetLayout(TransferWindowMode mode) = 0;

    // Headings of the columns: tick, name, size, "new".
    virtual void SetListHeadings(const std::vector<std::string>& headings) = 0;
    // Rebuilds every row with its box unticked; no rows at all when `rows` is empty.
    virtual void SetRows(const std::vector<ListRow>& rows) = 0;
    // A sentence shown in the list's area in place of rows (the device holds no log); empty:
    // none, the rows show.
    virtual void SetListNotice(const std::string& text) = 0;
    // Only the "new" column of each row.
    virtual void SetNewMarks(const std::vector<bool>& marks, const std::string& mark) = 0;
    virtual void SetTicks(const std::vector<bool>& ticks) = 0;

    // The trip columns, added once the window can show them: their headings (start, duration,
    // distance), each row's texts in the order of SetRows, the column the rows are sorted by
    // and which way, and the outline of the log selected. A front end that shows none of
    // them leaves these as they are.
    virtual void SetTripHeadings(const std::vector<std::string>& /*headings*/) {}
    virtual void SetTripTexts(const std::vector<TripTexts>& /*rows*/) {}
    virtual void SetSortMark(ListColumn /*column*/, bool /*ascending*/) {}
    virtual void ShowOutline(const OutlinePicture& /*picture*/) {}

    // A modal box captioned "Message" with one OK button; `detail`, when not empty, is the
    // cause, shown as the box's details.
    virtual void ShowMessage(const std::string& text, const std::string& detail) = 0;
    // ShowMessage with a second button, `offer`, beside OK; true when the user chose it.
    virtual bool ShowMessageOffering(const std::string& text, const std::string& detail,
                                     const std::string& offer) = 0;
    // Shows the folder in the desktop's file manager.
    virtual void OpenFolder(const std::string& folder) = 0;
    // A modal question with two buttons; true for `yes`.
    virtual bool Ask(const std::string& text, const std::string& yes, const std::string& no) = 0;
    // An existing folder, or none when the user cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& title,
                                                    const std::string& startFolder) = 0;
    // A file to open, or none. `catalogueFilter` is "desc |*.EXT||"; the view turns it into
    // its toolkit's own form and matches it without regard to case.
    virtual std::optional<std::string> ChooseFile(const std::string& catalogueFilter,
                                                  const std::string& startFolder) = 0;

    // Shows the run's progress dialog modally over the window, starts `operation` on the
    // run's worker once the dialog is up, and returns when the dialog has closed.
    virtual void RunProgress(ProgressRun& run, std::function<void()> operation) = 0;

    // Ends the window as its Close button does.
    virtual void CloseWindow() = 0;
};

}  // namespace kvd
