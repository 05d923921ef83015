// The transfer window: the Qt view of a TransferPresenter. It lists the device's GPS logs,
// with the buttons that get and delete them, or offers the two uploads in its update mode;
// every click goes to the presenter, which decides.
//
// How an opener (the start dialog) uses it:
//
//     TransferWindow window(parent, ModeGpsLog, &connectionCheck, &ProgressDialog::RunModal);
//     window.open();               // the list is fetched once it shows
//
// - The presenter pauses the opener's connection check while an operation talks to the
//   device, and closes the window after an operation when the program is ending.
// - Presenter().CancelOperation() stops a running operation at its next block.
// - Presenter().IsSelecting() is true while one of its choosers is open.
// - reject() closes it as the Close button does.
// - Boxes and choosers go through `prompts` (null: the real ones), so that tests never block.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>

#include "presenters/connection_check.h"
#include "presenters/transfer_presenter.h"
#include "presenters/transfer_view.h"
#include "qt/layout_rect.h"
#include "qt/prompts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;

namespace kvd {

class CheckList;
class CustomButton;
class DropEdit;
class OutlinePane;

// Shows the shell's progress dialog over `owner` for `run` and returns when it has closed.
using ProgressDialogRunner =
    std::function<void(QWidget* owner, ProgressRun& run, std::function<void()> operation)>;

class TransferWindow : public QDialog, public TransferView {
    Q_OBJECT

  public:
    static constexpr QSize kGpsLogSize = ToQSize(layout::transfer::kGpsLogClient);
    static constexpr QSize kUpdateSize = ToQSize(layout::transfer::kUpdateClient);

    // `port`: where the opener found the device.
    TransferWindow(QWidget* parent, TransferWindowMode mode, const DesktopContext& context,
                   const std::string& port, ConnectionCheck* connectionCheck,
                   ProgressDialogRunner progress, TransferPrompts* prompts = nullptr);
    ~TransferWindow() override;

    // The first show runs the set-up; the list is fetched once the window is on screen.
    void setVisible(bool visible) override;

    TransferPresenter& Presenter() { return m_presenter; }
    TransferWindowMode Mode() const { return m_presenter.Mode(); }

    // The controls, for tests and screenshots.
    CheckList* List() const { return m_list; }
    OutlinePane* Outline() const { return m_outline; }
    DropEdit* PathEdit() const { return m_editPath; }
    DropEdit* VoicePathEdit() const { return m_editVoicePath; }
    QCheckBox* SelectAllBox() const { return m_selectAll; }
    QComboBox* FormatChoice() const { return m_comboFormat; }
    CustomButton* GetButton() const { return m_btnGet; }
    CustomButton* DeleteButton() const { return m_btnDelete; }
    CustomButton* UpdateVoiceButton() const { return m_btnUpdateVoice; }
    CustomButton* SelectButton() const { return m_btnSelect; }
    CustomButton* SelectVoiceButton() const { return m_btnSelectVoice; }
    CustomButton* CloseButton() const { return m_btnClose; }

  signals:
    // The set-up's list fetch has ended (for tests and screenshots).
    void Opened();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  public slots:
    // Closing keeps the window's size for its next opening.
    void done(int result) override;

  private:
    void CreateControls();
    QWidget* Control(TransferControl control) const;

    // TransferView
    void SetText(TransferControl control, const std::string& text) override;
    std::string Text(TransferControl control) const override;
    void SetVisible(TransferControl control, bool visible) override;
    void SetEnabled(TransferControl control, bool enabled) override;
    void SetChecked(TransferControl control, bool checked) override;
    void SetChoices(TransferControl control, const std::vector<std::string>& items,
                    int chosen) override;
    void SetLayout(TransferWindowMode mode) override;
    void SetListHeadings(const std::vector<std::string>& headings) override;
    void SetRows(const std::vector<ListRow>& rows) override;
    void SetListNotice(const std::string& text) override;
    void SetNewMarks(const std::vector<bool>& marks, const std::string& mark) override;
    void SetTicks(const std::vector<bool>& ticks) override;
    void SetTripHeadings(const std::vector<std::string>& headings) override;
    void SetTripTexts(const std::vector<TripTexts>& rows) override;
    void SetSortMark(ListColumn column, bool ascending) override;
    void ShowOutline(const OutlinePicture& picture) override;
    void ShowHeadings();
    void ShowMessage(const std::string& text, const std::string& detail) override;
    bool ShowMessageOffering(const std::string& text, const std::string& detail,
                             const std::string& offer) override;
    void OpenFolder(const std::string& folder) override;
    bool Ask(const std::string& text, const std::string& yes, const std::string& no) override;
    std::optional<std::string> ChooseFolder(const std::string& title,
                                            const std::string& startFolder) override;
    std::optional<std::string> ChooseFile(const std::string& catalogueFilter,
                                          const std::string& startFolder) override;
    void RunProgress(ProgressRun& run, std::function<void()> operation) override;
    void CloseWindow() override;

    TransferPresenter m_presenter;
    ProgressDialogRunner m_runProgress;
    TransferPrompts* m_pPrompts;
    DesktopPrompts m_desktopPrompts;
    bool m_bInitialised = false;
    QPixmap m_banner;

    CheckList* m_list = nullptr;
    OutlinePane* m_outline = nullptr;
    QStringList m_headings;      // tick, name, size, "new"
    QStringList m_tripHeadings;  // start, duration, distance
    DropEdit* m_editPath = nullptr;
    DropEdit* m_editVoicePath = nullptr;
    CustomButton* m_btnDelete = nullptr;
    CustomButton* m_btnSelect = nullptr;
    CustomButton* m_btnGet = nullptr;
    CustomButton* m_btnSelectVoice = nullptr;
    CustomButton* m_btnUpdateVoice = nullptr;
    CustomButton* m_btnClose = nullptr;
    QLabel* m_labelHeader = nullptr;     // 1026
    QLabel* m_labelPath = nullptr;       // 1027
    QLabel* m_labelVoice = nullptr;      // 1023
    QLabel* m_labelVoicePath = nullptr;  // 1028
    QLabel* m_labelList = nullptr;       // 1018
    QLabel* m_labelSelectAll = nullptr;  // 1025
    QCheckBox* m_selectAll = nullptr;    // 1013
    QComboBox* m_comboFormat = nullptr;
    QTimer* m_pathSettle = nullptr;  // the field has stayed unchanged long enough
};

}  // namespace kvd
