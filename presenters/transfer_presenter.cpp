// The transfer window's set-up, its list and the list's selection rules.
#include "presenters/transfer_presenter.h"

#include <algorithm>
#include <filesystem>

#include "common/path_text.h"
#include "devicelink/devicelink.h"
#include "gpslog/output_formats.h"
#include "presenters/desktop_texts.h"
#include "presenters/keyboard.h"
#include "presenters/trip_list.h"
#include "transfer/default_paths.h"
#include "transfer/outcome_text.h"
#include "transfer/saved_in_folder.h"

namespace kvd {
namespace {

// What each mode lists and the captions it writes at every refresh.
struct ModeRecord {
    std::optional<MessageEntry> listCaption;  // none: left unchanged
    MessageEntry headerCaption;
    std::optional<MessageEntry> updateCaption;  // none: left unchanged
    const char* listCommand;
    int rowCount;
};

constexpr ModeRecord kGpsLogModeRecord{MsgGpsLogDataList, MsgGetGpsLogData, std::nullopt,
                                       command_line::kLogList, kGpsLogRowCount};
constexpr ModeRecord kUpdateModeRecord{std::nullopt, MsgUpdateGpsPointData, MsgUpdateVoiceData,
                                       command_line::kRecordList, kUpdateRowCount};

// Marks the window as choosing for as long as a chooser is open.
class SelectingScope {
  public:
    explicit SelectingScope(std::atomic<bool>& selecting) : selecting_(selecting) {
        selecting_ = true;
    }
    ~SelectingScope() { selecting_ = false; }
    SelectingScope(const SelectingScope&) = delete;
    SelectingScope& operator=(const SelectingScope&) = delete;

  private:
    std::atomic<bool>& selecting_;
};

// The first choices and their labels; every other format of the table follows on its own,
// labelled as the table labels it.
constexpr OutputFormats kFirstChoices[] = {
    {true, false, false}, {false, true, false}, {true, true, false}, {false, false, true}};
constexpr MessagePair kFirstChoiceLabels[] = {kTextFormatKml, kTextFormatGpx, kTextFormatBoth,
                                              kTextFormatKmz};

std::vector<std::string> FormatChoiceLabels(uint16_t language) {
    std::vector<std::string> labels;
    const auto& choices = TransferPresenter::FormatChoices();
    for (std::size_t k = 0; k < choices.size(); ++k) {
        labels.emplace_back(k < std::size(kFirstChoiceLabels)
                                ? Say(kFirstChoiceLabels[k], language)
                                : Say(ChosenFormats(choices[k]).front()->label, language));
    }
    return labels;
}

}  // namespace

const std::vector<OutputFormats>& TransferPresenter::FormatChoices() {
    static const std::vector<OutputFormats> choices = [] {
        std::vector<OutputFormats> list(std::begin(kFirstChoices), std::end(kFirstChoices));
        for (const OutputFormatInfo& format : OutputFormatTable()) {
            OutputFormats alone{.kml = false};
            alone.*format.chosen = true;
            if (std::find(list.begin(), list.end(), alone) == list.end()) list.push_back(alone);
        }
        return list;
    }();
    return choices;
}

TransferPresenter::TransferPresenter(TransferView& view, TransferWindowMode mode,
                                     DesktopContext context, std::string port,
                                     ConnectionCheck* check)
    : view_(view),
      mode_(mode),
      context_(std::move(context)),
      port_(std::move(port)),
      check_(check) {}

void TransferPresenter::OnOpened() {
    using enum TransferControl;
    if (mode_ == ModeGpsLog)
        placement_ = layout::transfer::ParsePlacement(ReadWindowSize(context_.startFolder))
                         .value_or(layout::transfer::Placement{});
    view_.SetLayout(mode_);
    view_.SetListHeadings({Text(MsgSelect), Text(MsgFileName), Text(MsgSize),
                           std::string(Say(kTextNewMark, context_.language))});
    if (mode_ == ModeGpsLog)
        view_.SetTripHeadings({std::string(Say(kTextTripStart, context_.language)),
                               std::string(Say(kTextTripDuration, context_.language)),
                               std::string(Say(kTextTripDistance, context_.language))});
    for (TransferControl control : {List, UpdateVoiceButton, GetButton, DeleteButton})
        view_.SetVisible(control, false);
    SetCaption(SelectAllLabel, Text(MsgSelectAllValid));
    SetCaption(VoicePathLabel, Text(MsgDataFilePath));
    SetCaption(SelectButton, Text(MsgSelect));
    SetCaption(SelectVoiceButton, Text(MsgSelect));
    SetCaption(UpdateVoiceButton, Text(MsgUpdate));
    SetCaption(DeleteButton, Text(MsgDeleteSelected));

    const std::filesystem::path current = context_.startFolder;
    if (mode_ == ModeGpsLog) {
        path_ = ReadSaveFolder(current);
        formats_ = ReadSaveFormats(current);
        const auto& choices = FormatChoices();
        const auto chosen = std::find(choices.begin(), choices.end(), formats_);
        if (chosen == choices.end()) formats_ = choices.front();
        view_.SetChoices(FormatChoice, FormatChoiceLabels(context_.language),
                         chosen == choices.end() ? 0 : static_cast<int>(chosen - choices.begin()));
        SetCaption(PathLabel, Text(MsgFolderPath));
        SetCaption(GetButton, Text(MsgGetSelected));
    } else {
        SetCaption(PathLabel, Text(MsgDataFilePath));
        if (const auto file = FindLocalFile(current, ".FPT")) path_ = PathToUtf8(*file);
        if (const auto file = FindLocalFile(current, ".mem")) voicePath_ = PathToUtf8(*file);
        SetCaption(GetButton, Text(MsgUpdate));
    }
    view_.SetText(PathEdit, path_);
    view_.SetText(VoicePathEdit, voicePath_);
    RefreshList();
}

void TransferPresenter::OnWindowClosing(const layout::transfer::Placement& placement) {
    if (mode_ != ModeGpsLog) return;
    layout::transfer::Placement shown = placement;
    shown.client = layout::transfer::GpsLogClient(shown.client);
    if (shown == placement_) return;
    placement_ = shown;
    // A size that cannot be kept is not worth a box: the window opens at its design instead.
    std::string error;
    WriteWindowSize(context_.startFolder, layout::transfer::PlacementText(shown), error);
}

void TransferPresenter::SetCaption(TransferControl control, const std::string& text) {
    view_.SetText(control, WithAccessKey(text, AccessKey(control, mode_), context_.language));
}

void TransferPresenter::RefreshList() {
    using enum TransferControl;
    const bool gpsLog = mode_ == ModeGpsLog;
    rows_.clear();
    deviceEmpty_ = false;
    ShowRows();
    view_.SetChecked(SelectAllBox, false);
    for (TransferControl control : {List, SelectAllBox, UpdateVoiceButton, GetButton, DeleteButton})
        view_.SetVisible(control, true);
    if (gpsLog) EnableGetAndDelete(false);
    for (TransferControl control :
         {ListLabel, SelectAllBox, SelectAllLabel, DeleteButton, List, FormatChoice})
        view_.SetVisible(control, gpsLog);
    for (TransferControl control :
         {VoiceLabel, VoicePathEdit, SelectVoiceButton, UpdateVoiceButton, VoicePathLabel})
        view_.SetVisible(control, !gpsLog);

    const ModeRecord& record = gpsLog ? kGpsLogModeRecord : kUpdateModeRecord;
    if (record.listCaption) SetCaption(ListLabel, Text(*record.listCaption));
    SetCaption(HeaderLabel, Text(record.headerCaption));
    view_.SetVisible(HeaderLabel, true);
    if (record.updateCaption) SetCaption(VoiceLabel, Text(*record.updateCaption));

    // Asked on a worker, as any exchange with the device, so that no window stops answering
    // while a device that does not answer runs into its time-out.
    BeginOperation();
    std::vector<RowEntry> rows;
    OperationReport report;
    RunWithProgress(ProgressStyle::Endless(Text(MsgPleaseWait), true), [&] {
        report = FetchList(OperationSettings(nullptr), record.listCommand, record.rowCount, rows);
    });
    if (report.Succeeded()) {
        rows_ = std::move(rows);
        // An empty device is said in the list's place rather than shown as ten blank rows;
        // with no rows there is nothing to tick, get or delete.
        deviceEmpty_ = gpsLog && std::none_of(rows_.begin(), rows_.end(),
                                              [](const RowEntry& row) { return !row.invalid; });
        if (deviceEmpty_) rows_.clear();
        ShowRows();
    } else if (check_ == nullptr || !check_->ExitRequested()) {
        // Ten empty rows would look like an empty device. (A program that is ending closes
        // the window instead.)
        view_.ShowMessage(std::string(Say(kTextListUnreadable, context_.language)),
                          DescribeFailure(report, port_, context_.language));
    }
    EndOperation();
}

void TransferPresenter::ShowRows() {
    ticks_.assign(rows_.size(), false);
    new_.assign(rows_.size(), false);
    trips_.assign(rows_.size(), std::nullopt);
    outlines_.assign(rows_.size(), {});
    if (mode_ == ModeGpsLog) ReadFolderRecord();
    PresentRows(true);
    view_.SetListNotice(deviceEmpty_ ? std::string(Say(kTextNoLogs, context_.language))
                                     : std::string());
}

void TransferPresenter::MarkNewRows() {
    ReadFolderRecord();
    PresentRows(false);
}

void TransferPresenter::ReadFolderRecord() {
    // What `get --new` would take: the logs the record of the folder in the field does not
    // hold (that folder is the one a get saves into and a delete asks about). The others show
    // the trip the record notes of them.
    markedFolder_ = view_.Text(TransferControl::PathEdit);
    if (rows_.empty()) return;
    std::string damage;
    const SavedLogRecord record = SavedLogRecord::Load(PathFromUtf8(*markedFolder_), damage);
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const RowEntry& entry = rows_[row];
        new_[row] = !entry.invalid && IsNewLog(record, entry, formats_);
        trips_[row] = std::nullopt;
        outlines_[row].clear();
        if (entry.invalid || new_[row] || entry.size < 0) continue;
        if (const SavedLogEntry* saved =
                record.Find(entry.name, static_cast<uint64_t>(entry.size))) {
            trips_[row] = saved->trip;
            outlines_[row] = saved->outline;
        }
    }
}

void TransferPresenter::PresentRows(bool rebuilt) {
    std::vector<int> order;
    if (sortColumn_) {
        order = SortedRowOrder(rows_, new_, trips_, *sortColumn_, ascending_);
    } else {
        for (std::size_t k = 0; k < rows_.size(); ++k) order.push_back(static_cast<int>(k));
    }
    if (rebuilt || order != order_) {
        order_ = std::move(order);
        std::vector<ListRow> rows;
        for (const int slot : order_) {
            const RowEntry& entry = rows_[static_cast<std::size_t>(slot)];
            rows.push_back({entry.name, entry.size < 0 ? std::string() : std::to_string(entry.size),
                            entry.invalid, false});
        }
        view_.SetRows(rows);
        if (std::find(ticks_.begin(), ticks_.end(), true) != ticks_.end())
            view_.SetTicks(InShownOrder(ticks_));
        view_.ShowOutline({});  // the rows are new: none is selected
    }
    if (mode_ != ModeGpsLog) return;
    view_.SetNewMarks(InShownOrder(new_), std::string(Say(kTextNewMark, context_.language)));
    std::vector<TripTexts> trips;
    for (const int slot : order_)
        trips.push_back(TripTextsOf(trips_[static_cast<std::size_t>(slot)], context_.zone));
    view_.SetTripTexts(trips);
}

int TransferPresenter::SlotOf(int shownRow) const {
    return shownRow >= 0 && static_cast<std::size_t>(shownRow) < order_.size()
               ? order_[static_cast<std::size_t>(shownRow)]
               : -1;
}

std::vector<bool> TransferPresenter::InShownOrder(const std::vector<bool>& perSlot) const {
    std::vector<bool> shown;
    for (const int slot : order_) shown.push_back(perSlot[static_cast<std::size_t>(slot)]);
    return shown;
}

void TransferPresenter::OnHeadingClicked(ListColumn column) {
    ascending_ = sortColumn_ == column ? !ascending_ : true;
    sortColumn_ = column;
    PresentRows(false);
    view_.SetSortMark(column, ascending_);
}

void TransferPresenter::OnRowSelected(int row) {
    const int slot = SlotOf(row);
    if (slot < 0 || mode_ != ModeGpsLog) {
        view_.ShowOutline({});
        return;
    }
    view_.ShowOutline(MakeOutlinePicture(outlines_[static_cast<std::size_t>(slot)]));
}

void TransferPresenter::OnPathEdited() {
    if (mode_ != ModeGpsLog || view_.Text(TransferControl::PathEdit) == markedFolder_) return;
    MarkNewRows();
}

std::optional<std::string> TransferPresenter::RememberFolder(const std::string& folder) const {
    // Only a folder that is there: a name mistyped for a delete is not worth keeping.
    std::error_code code;
    const std::filesystem::path path = PathFromUtf8(folder);
    if (folder.empty() || !std::filesystem::is_directory(path, code)) return std::nullopt;
    // Kept whole, so that a program started elsewhere finds the same folder.
    const std::string kept = PathToUtf8(std::filesystem::absolute(path, code));
    if (code || ReadSaveFolder(context_.startFolder) == kept) return std::nullopt;
    std::string error;
    if (WriteSaveFolder(context_.startFolder, kept, error)) return std::nullopt;
    return std::string(Say(kTextSettingsNotKept, context_.language)) + ": " + error;
}

bool TransferPresenter::MayTick(int row) const {
    const int slot = SlotOf(row);
    return slot >= 0 && !rows_[static_cast<std::size_t>(slot)].invalid;
}

void TransferPresenter::OnRowTicked(int row, bool ticked) {
    if (!MayTick(row)) {
        view_.SetTicks(
            InShownOrder(ticks_));  // a box that should not have taken the tick gives it back
        return;
    }
    ticks_[static_cast<std::size_t>(SlotOf(row))] = ticked;
    if (mode_ == ModeGpsLog) EnableGetAndDelete(!TickedRows().empty());
}

void TransferPresenter::OnSelectAll(bool checked) {
    bool anyValid = false;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].invalid) continue;
        ticks_[row] = checked;
        anyValid = true;
    }
    view_.SetTicks(InShownOrder(ticks_));
    EnableGetAndDelete(checked && anyValid);
}

std::vector<int> TransferPresenter::TickedRows() const {
    std::vector<int> rows;
    for (std::size_t row = 0; row < ticks_.size(); ++row)
        if (ticks_[row]) rows.push_back(static_cast<int>(row));
    return rows;
}

void TransferPresenter::EnableGetAndDelete(bool enable) {
    view_.SetEnabled(TransferControl::GetButton, enable);
    view_.SetEnabled(TransferControl::DeleteButton, enable);
}

void TransferPresenter::OnSelect() {
    SelectingScope selecting(selecting_);
    const std::string current = PathToUtf8(context_.startFolder);
    if (mode_ == ModeGpsLog) {
        // The chooser opens where logs go now, or at the nearest folder above it that is there
        // (the documents, before the first get has made the first save folder); where the
        // program runs when the field names no such place.
        const std::string typed = view_.Text(TransferControl::PathEdit);
        std::string start = current;
        std::error_code code;
        for (std::filesystem::path at = PathFromUtf8(typed); !at.empty();) {
            if (std::filesystem::is_directory(at, code)) {
                start = at == PathFromUtf8(typed) ? typed : PathToUtf8(at);
                break;
            }
            const std::filesystem::path up = at.parent_path();
            if (up == at) break;  // a root that is not there
            at = up;
        }
        const auto folder = view_.ChooseFolder(Text(MsgSelectStoreFolder), start);
        if (!folder) return;
        path_ = *folder;
        view_.SetText(TransferControl::PathEdit, path_);
        MarkNewRows();
        std::string error;
        // It is used now all the same; the user learns that it will not be kept.
        if (!WriteSaveFolder(PathFromUtf8(current), path_, error))
            view_.ShowMessage(std::string(Say(kTextSettingsNotKept, context_.language)), error);
    } else if (const auto file = view_.ChooseFile(Text(MsgFilterFpt), current)) {
        path_ = *file;
        view_.SetText(TransferControl::PathEdit, path_);
    }
}

void TransferPresenter::OnFormatChosen(int index) {
    const auto& choices = FormatChoices();
    if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
    formats_ = choices[static_cast<std::size_t>(index)];
    MarkNewRows();  // what is new depends on the formats wanted
    std::string error;
    if (!WriteSaveFormats(context_.startFolder, formats_, error))
        view_.ShowMessage(std::string(Say(kTextFormatsNotKept, context_.language)), error);
}

void TransferPresenter::OnSelectVoice() {
    SelectingScope selecting(selecting_);
    if (const auto file =
            view_.ChooseFile(Text(MsgFilterVoice), PathToUtf8(context_.startFolder))) {
        voicePath_ = *file;
        view_.SetText(TransferControl::VoicePathEdit, voicePath_);
    }
}

}  // namespace kvd
