/*
 * Implements the Qt view of a TransferPresenter. CreateControls builds every widget at its design
 * rectangle and turns clicks, format choices, ticks, heading clicks and settled path edits into
 * presenter calls. The presenter drives the window back by TransferControl values, which Control()
 * maps to widgets; SetText and the other setters then act by the widget's actual type. The first
 * show sets up the list and defers the presenter's OnOpened until the window is on screen. Message
 * boxes and choosers go through TransferPrompts, and done() hands the window's placement to the
 * presenter before closing.
 */
#include "qt/transfer_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include "presenters/keyboard.h"
#include "qt/artwork.h"
#include "qt/catalogue_text.h"
#include "qt/controls.h"
#include "qt/outline_pane.h"
#include "transfer/default_paths.h"

namespace kvd {
namespace {

QLabel* MakeLabel(QWidget* parent, const QRect& area) {
    auto* label = new QLabel(parent);
    label->setGeometry(area);
    label->setAttribute(Qt::WA_TranslucentBackground);  // banner and white show through
    return label;
}

// Uses the catalogue text for both of the button's texts, unlike the start dialog's mode button.
CustomButton* MakeButton(QWidget* parent, const QRect& area, MessageEntry text, uint16_t language) {
    auto* button = new CustomButton(parent);
    button->setGeometry(area);
    // This window gives both states the same text.
    button->SetTexts(CatalogueText(text, language), CatalogueText(text, language));
    return button;
}

// fromStdString reads the bytes as UTF-8.
QString Qt8(const std::string& text) { return QString::fromStdString(text); }

// The list's column of each column a heading click sorts by, in the list's order after the
// tick column.
constexpr ListColumn kSortColumns[] = {ListColumn::Name,     ListColumn::Size,
                                       ListColumn::New,      ListColumn::Start,
                                       ListColumn::Duration, ListColumn::Distance};

// Returns the table position plus one, because column 0 of the list is the tick column; for
// example Size at position 1 gives 2, the column SetRows fills with sizes. A column not in the
// table gives -1.
int ListIndexOf(ListColumn column) {
    for (std::size_t k = 0; k < std::size(kSortColumns); ++k)
        if (kSortColumns[k] == column) return static_cast<int>(k) + 1;
    return -1;
}

}  // namespace

// A null `prompts` points m_pPrompts at this window's own DesktopPrompts member.
TransferWindow::TransferWindow(QWidget* parent, TransferWindowMode mode,
                               const DesktopContext& context, const std::string& port,
                               ConnectionCheck* connectionCheck, ProgressDialogRunner progress,
                               TransferPrompts* prompts)
    : QDialog(parent),
      m_presenter(*this, mode, context, port, connectionCheck),
      m_runProgress(std::move(progress)),
      m_pPrompts(prompts != nullptr ? prompts : &m_desktopPrompts) {
    setWindowIcon(ProgramIcon());
    setWindowTitle(QStringLiteral("RW-T356 GPS Log"));
    // The GPS-log window can be maximised (set before it shows: a flag set later hides it).
    if (mode == ModeGpsLog) setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Runs after the presenter is built, since the control texts use its language.
    CreateControls();
}

TransferWindow::~TransferWindow() = default;

void TransferWindow::CreateControls() {
    const uint16_t language = m_presenter.Context().language;
    QFont windowFont = font();
    windowFont.setPointSize(9);
    setFont(windowFont);

    namespace design = layout::transfer;
    m_labelHeader = MakeLabel(this, ToQRect(design::kHeaderLabel));
    m_labelPath = MakeLabel(this, ToQRect(design::kPathLabel));
    m_editPath = new DropEdit(this);
    m_editPath->setGeometry(ToQRect(design::kPathEdit));
    m_btnSelect = MakeButton(this, ToQRect(design::kSelectButton), MsgSelect, language);
    m_btnGet = MakeButton(this, ToQRect(design::kGetButton), MsgGetSelected, language);
    m_comboFormat = new QComboBox(this);
    m_comboFormat->setGeometry(ToQRect(design::kFormatChoice));
    m_labelVoice = MakeLabel(this, ToQRect(design::kVoiceLabel));
    m_labelVoicePath = MakeLabel(this, ToQRect(design::kVoicePathLabel));
    m_editVoicePath = new DropEdit(this);
    m_editVoicePath->setGeometry(ToQRect(design::kVoicePathEdit));
    m_btnSelectVoice = MakeButton(this, ToQRect(design::kSelectVoiceButton), MsgSelect, language);
    m_btnUpdateVoice = MakeButton(this, ToQRect(design::kUpdateVoiceButton), MsgUpdate, language);
    m_labelList = MakeLabel(this, ToQRect(design::kListLabel));
    m_selectAll = new QCheckBox(this);
    m_selectAll->setGeometry(ToQRect(design::kSelectAllBox));
    m_labelSelectAll = MakeLabel(this, ToQRect(design::kSelectAllLabel));
    m_btnDelete = MakeButton(this, ToQRect(design::kDeleteButton), MsgDeleteSelected, language);
    m_btnClose = new CustomButton(this);
    m_btnClose->setGeometry(ToQRect(design::kCloseButton));
    const QString close = QString::fromStdString(
        WithAccessKey(MessageText(MsgClose, language), kCloseAccessKey, language));
    m_btnClose->SetTexts(close, close);
    m_list = new CheckList(this);
    m_list->setGeometry(ToQRect(design::kList));
    m_outline = new OutlinePane(this);
    // Placed for the design size first; resizeEvent moves it in the GPS-log mode.
    m_outline->setGeometry(ToQRect(design::OutlineRect(design::kGpsLogClient)));
    // Only heading columns 1 to 6 sort: column 3, for example, gives kSortColumns[2], New. The
    // tick column and any column beyond the table are ignored.
    m_list->SetHeadingHook([this](int column) {
        if (column >= 1 && column <= static_cast<int>(std::size(kSortColumns)))
            m_presenter.OnHeadingClicked(kSortColumns[static_cast<std::size_t>(column - 1)]);
    });
    m_list->SetSelectedHook([this](int row) { m_presenter.OnRowSelected(row); });
    // A label's access key takes the keyboard to the field after it.
    m_labelPath->setBuddy(m_editPath);
    m_labelVoicePath->setBuddy(m_editVoicePath);
    m_labelList->setBuddy(m_list);
    m_labelSelectAll->setBuddy(m_selectAll);
    // Enter presses the get (the point data's upload in the update mode) while it is enabled.
    m_btnGet->setDefault(true);
    // Lets sizeHint follow the widest entry, which SetChoices relies on.
    m_comboFormat->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    connect(m_btnGet, &QPushButton::clicked, this, [this] { m_presenter.OnGet(); });
    connect(m_btnUpdateVoice, &QPushButton::clicked, this, [this] { m_presenter.OnUpdateVoice(); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { m_presenter.OnDelete(); });
    connect(m_btnSelect, &QPushButton::clicked, this, [this] {
        m_presenter.OnSelect();
        m_btnSelect->setFocus();
    });
    connect(m_btnSelectVoice, &QPushButton::clicked, this, [this] { m_presenter.OnSelectVoice(); });
    // activated is emitted only for the user's choice, not for setCurrentIndex in SetChoices, so
    // the presenter is not called back for a choice it set itself.
    connect(m_comboFormat, &QComboBox::activated, this,
            [this](int index) { m_presenter.OnFormatChosen(index); });
    // clicked, unlike toggled, is not emitted by setChecked, so SetChecked does not reach the
    // presenter.
    connect(m_selectAll, &QCheckBox::clicked, this,
            [this](bool checked) { m_presenter.OnSelectAll(checked); });
    connect(m_btnClose, &QPushButton::clicked, this, &TransferWindow::reject);
    // The "new" column follows a folder typed or dropped into the field, once it settles.
    m_pathSettle = new QTimer(this);
    m_pathSettle->setSingleShot(true);
    m_pathSettle->setInterval(TransferPresenter::kPathSettleMs);
    connect(m_editPath, &QLineEdit::textChanged, m_pathSettle, qOverload<>(&QTimer::start));
    connect(m_pathSettle, &QTimer::timeout, this, [this] { m_presenter.OnPathEdited(); });
}

void TransferWindow::setVisible(bool visible) {
    // True only on the first show; hiding and showing again repeats none of this.
    const bool first = visible && !m_bInitialised;
    if (first) {
        m_bInitialised = true;
        m_banner = Banner();
        // The first hook returns the negation of the presenter's MayTick for the row; the second
        // passes the row's new tick state to OnRowTicked.
        m_list->Setup(
            {}, {}, [this](int row) { return !m_presenter.MayTick(row); },
            [this](int row) { m_presenter.OnRowTicked(row, m_list->IsChecked(row)); });
    }
    QDialog::setVisible(visible);
    // The list is asked for once the window shows, under its own progress dialog.
    if (first)
        QTimer::singleShot(0, this, [this] {
            m_presenter.OnOpened();
            emit Opened();
        });
}

void TransferWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills the whole current rectangle, since the GPS-log window can grow beyond the design.
    painter.fillRect(rect(), Qt::white);
    painter.drawPixmap(QPoint(0, 0), m_banner, QRect(0, 0, 600, 100));
}

void TransferWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Other modes have a fixed size and keep their design layout.
    if (m_presenter.Mode() != ModeGpsLog) return;
    // The list takes the room beyond the design.
    const layout::Size client{width(), height()};
    m_list->setGeometry(ToQRect(layout::transfer::ListRect(client)));
    m_outline->setGeometry(ToQRect(layout::transfer::OutlineRect(client)));
    // Widths are recomputed from the list's new width each time it changes.
    m_list->SetColumnWidths(
        layout::transfer::ColumnWidthsFor(layout::transfer::ListRect(client).width));
}

void TransferWindow::done(int result) {
    // Only a visible window records its placement, so a done() on a hidden window saves nothing.
    if (isVisible()) {
        layout::transfer::Placement placement;
        placement.maximised = isMaximized();
        // A maximised window saves its normal size, so the next one opens at that size and then
        // maximises rather than taking the full-screen size as its normal one.
        const QSize size = placement.maximised ? normalGeometry().size() : this->size();
        placement.client = {size.width(), size.height()};
        m_presenter.OnWindowClosing(placement);
    }
    QDialog::done(result);
}

QWidget* TransferWindow::Control(TransferControl control) const {
    switch (control) {
        case TransferControl::HeaderLabel:
            return m_labelHeader;
        case TransferControl::PathLabel:
            return m_labelPath;
        case TransferControl::PathEdit:
            return m_editPath;
        case TransferControl::SelectButton:
            return m_btnSelect;
        case TransferControl::GetButton:
            return m_btnGet;
        case TransferControl::VoiceLabel:
            return m_labelVoice;
        case TransferControl::VoicePathLabel:
            return m_labelVoicePath;
        case TransferControl::VoicePathEdit:
            return m_editVoicePath;
        case TransferControl::SelectVoiceButton:
            return m_btnSelectVoice;
        case TransferControl::UpdateVoiceButton:
            return m_btnUpdateVoice;
        case TransferControl::ListLabel:
            return m_labelList;
        case TransferControl::SelectAllBox:
            return m_selectAll;
        case TransferControl::SelectAllLabel:
            return m_labelSelectAll;
        case TransferControl::DeleteButton:
            return m_btnDelete;
        case TransferControl::List:
            return m_list;
        case TransferControl::FormatChoice:
            return m_comboFormat;
    }
    // Reached only for a value the switch does not list.
    return nullptr;
}

void TransferWindow::SetText(TransferControl control, const std::string& text) {
    QWidget* widget = Control(control);
    // Labels take the text as it is, path fields in native separators, buttons as both texts; any
    // other widget type ignores the call.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(Qt8(text));
    } else if (auto* edit = qobject_cast<DropEdit*>(widget)) {
        // Paths as the system writes them.
        edit->setText(QDir::toNativeSeparators(Qt8(text)));
    } else if (auto* button = qobject_cast<CustomButton*>(widget)) {
        button->SetTexts(Qt8(text), Qt8(text));
    }
}

std::string TransferWindow::Text(TransferControl control) const {
    // Only the path fields have text to give; every other control yields an empty string.
    if (auto* edit = qobject_cast<DropEdit*>(Control(control))) return edit->text().toStdString();
    return {};
}

void TransferWindow::SetVisible(TransferControl control, bool visible) {
    Control(control)->setVisible(visible);
}

void TransferWindow::SetEnabled(TransferControl control, bool enabled) {
    Control(control)->setEnabled(enabled);
}

void TransferWindow::SetChecked(TransferControl control, bool checked) {
    // Only a check box takes this; other controls are left unchanged.
    if (auto* box = qobject_cast<QCheckBox*>(Control(control))) box->setChecked(checked);
}

void TransferWindow::SetChoices(TransferControl control, const std::vector<std::string>& items,
                                int chosen) {
    auto* combo = qobject_cast<QComboBox*>(Control(control));
    // Only the format choice is a combo box; for any other control the call does nothing.
    if (combo == nullptr) return;
    combo->clear();
    for (const std::string& item : items) combo->addItem(Qt8(item));
    combo->setCurrentIndex(chosen);
    // As wide as its widest entry: the box where there is room, the open list always.
    const int needed = combo->sizeHint().width();
    // The box gets as much of that width as FormatChoiceRect allows, while the drop-down list
    // always gets the full width.
    combo->setGeometry(ToQRect(layout::transfer::FormatChoiceRect(needed)));
    combo->view()->setMinimumWidth(needed);
}

void TransferWindow::SetLayout(TransferWindowMode mode) {
    if (mode != ModeGpsLog) {
        m_outline->hide();  // no list, no trips
        // Fixed at the update size, so the user cannot resize it.
        setFixedSize(kUpdateSize);
        return;
    }
    // The GPS-log window grows, never below its design, and opens as it last closed.
    setMinimumSize(kGpsLogSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const layout::transfer::Placement& placement = m_presenter.WindowPlacement();
    // Restores the saved client size that done() reported at the last close.
    resize(ToQSize(placement.client));
    if (placement.maximised) showMaximized();
}

void TransferWindow::SetListHeadings(const std::vector<std::string>& headings) {
    m_headings.clear();
    for (const std::string& heading : headings) m_headings << Qt8(heading);
    ShowHeadings();
}

void TransferWindow::SetTripHeadings(const std::vector<std::string>& headings) {
    m_tripHeadings.clear();
    for (const std::string& heading : headings) m_tripHeadings << Qt8(heading);
    ShowHeadings();
}

void TransferWindow::ShowHeadings() {
    // The trip columns follow the first four once those have their headings.
    QStringList texts = m_headings;
    // The trip headings follow only when the list has exactly four headings, so they start at
    // index 4, the column SetTripTexts fills with the start.
    if (texts.size() == 4) texts << m_tripHeadings;
    m_list->SetHeadings(texts);
    m_list->SetColumnWidths(layout::transfer::ColumnWidthsFor(m_list->width()));
}

void TransferWindow::SetTripTexts(const std::vector<TripTexts>& rows) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int shown = static_cast<int>(row);
        // Columns 4, 5 and 6 match ListIndexOf for Start, Duration and Distance.
        m_list->SetCellText(shown, 4, Qt8(rows[row].start));
        m_list->SetCellText(shown, 5, Qt8(rows[row].duration));
        m_list->SetCellText(shown, 6, Qt8(rows[row].distance));
    }
}

void TransferWindow::SetSortMark(ListColumn column, bool ascending) {
    // A column outside kSortColumns passes -1 to the list.
    m_list->SetSortMark(ListIndexOf(column), ascending);
}

void TransferWindow::ShowOutline(const OutlinePicture& picture) { m_outline->SetPicture(picture); }

void TransferWindow::SetRows(const std::vector<ListRow>& rows) {
    QStringList names;
    for (const ListRow& row : rows) names << Qt8(row.name);
    // FillRows rebuilds the rows from the names, so the sizes are set afterwards into column 2.
    m_list->FillRows(names);
    for (std::size_t row = 0; row < rows.size(); ++row)
        m_list->SetCellText(static_cast<int>(row), 2, Qt8(rows[row].size));
}

void TransferWindow::SetListNotice(const std::string& text) { m_list->SetNotice(Qt8(text)); }

void TransferWindow::SetNewMarks(const std::vector<bool>& marks, const std::string& mark) {
    for (std::size_t row = 0; row < marks.size(); ++row)
        m_list->SetCellText(static_cast<int>(row), 3, marks[row] ? Qt8(mark) : QString());
}

void TransferWindow::SetTicks(const std::vector<bool>& ticks) {
    for (std::size_t row = 0; row < ticks.size(); ++row)
        if (QCheckBox* box = m_list->CheckBox(static_cast<int>(row))) box->setChecked(ticks[row]);
}

void TransferWindow::ShowMessage(const std::string& text, const std::string& detail) {
    m_pPrompts->ShowMessage(this, Qt8(text), Qt8(detail));
}

bool TransferWindow::ShowMessageOffering(const std::string& text, const std::string& detail,
                                         const std::string& offer) {
    // Without a box of its own, the prompts object shows the plain message and reports the offer
    // as not taken.
    return m_pPrompts->ShowMessageOffering(this, Qt8(text), Qt8(detail), Qt8(offer));
}

void TransferWindow::OpenFolder(const std::string& folder) { m_pPrompts->OpenFolder(Qt8(folder)); }

bool TransferWindow::Ask(const std::string& text, const std::string& yes, const std::string& no) {
    return m_pPrompts->Ask(this, Qt8(text), Qt8(yes), Qt8(no));
}

std::optional<std::string> TransferWindow::ChooseFolder(const std::string& title,
                                                        const std::string& startFolder) {
    const auto folder = m_pPrompts->ChooseFolder(this, Qt8(title), Qt8(startFolder));
    if (!folder) return std::nullopt;
    return folder->toStdString();
}

std::optional<std::string> TransferWindow::ChooseFile(const std::string& catalogueFilter,
                                                      const std::string& startFolder) {
    // QtFilter turns the catalogue's filter into Qt's "desc (*.EXT)" form.
    const auto file = m_pPrompts->ChooseFile(this, QtFilter(catalogueFilter), Qt8(startFolder));
    if (!file) return std::nullopt;
    return file->toStdString();
}

void TransferWindow::RunProgress(ProgressRun& run, std::function<void()> operation) {
    // The runner comes from whoever opened the window; the start dialog passes
    // ProgressDialog::RunModal.
    m_runProgress(this, run, std::move(operation));
}

void TransferWindow::CloseWindow() {
    // An operation nested in another (the list fetched again after a delete) may ask again
    // once the window has closed; a second reject() would report the end a second time.
    if (isVisible()) reject();
}

}  // namespace kvd
