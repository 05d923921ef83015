/*
 * The Windows view of a TransferPresenter: a dialog owned by the start window, built from the
 * transfer template. The presenter drives its controls through TransferControl values mapped to
 * control ids, and the window passes commands, timers, list notifications and the owner-drawn
 * outline pane back to it. Open disables the owner. Every way of closing goes through RequestEnd,
 * which waits until no call into the presenter is under way (depth_) and then hides the window and
 * posts kTransferEndedMessage to the owner, which destroys it. Sizes are kept in 96-dpi design
 * units and scaled by dpi_. In the GPS-log mode the window becomes resizable, and the list and
 * outline take the extra room.
 */
#include "win32/transfer_window.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "presenters/keyboard.h"
#include "presenters/window_layout.h"
#include "win32/custom_button.h"
#include "win32/dialog_templates.h"
#include "win32/drop_edit.h"
#include "win32/message_loop.h"
#include "win32/progress_dialog.h"
#include "win32/prompts.h"
#include "win32/resource_ids.h"
#include "win32/screen_scale.h"
#include "win32/wide_text.h"
#include "win32/window_paint.h"

namespace kvd::win32 {
namespace {

// A control's id with its rectangle in design units.
struct ControlPlace {
    int id;
    layout::Rect area;
};

// Where each control lies in the design.
constexpr ControlPlace kPlaces[] = {
    {IDC_HEADER, layout::transfer::kHeaderLabel},
    {IDC_PATH_LABEL, layout::transfer::kPathLabel},
    {IDC_PATH, layout::transfer::kPathEdit},
    {IDC_SELECT, layout::transfer::kSelectButton},
    {IDC_GET, layout::transfer::kGetButton},
    {IDC_VOICE_LABEL, layout::transfer::kVoiceLabel},
    {IDC_VOICE_PATH_LABEL, layout::transfer::kVoicePathLabel},
    {IDC_VOICE_PATH, layout::transfer::kVoicePathEdit},
    {IDC_SELECT_VOICE, layout::transfer::kSelectVoiceButton},
    {IDC_UPDATE_VOICE, layout::transfer::kUpdateVoiceButton},
    {IDC_LIST_LABEL, layout::transfer::kListLabel},
    {IDC_SELECT_ALL, layout::transfer::kSelectAllBox},
    {IDC_SELECT_ALL_LABEL, layout::transfer::kSelectAllLabel},
    {IDC_DELETE, layout::transfer::kDeleteButton},
    {IDCANCEL, layout::transfer::kCloseButton},
};

// These controls are drawn as custom buttons and take their texts through SetButtonTexts; the
// others take plain window text.
constexpr int kButtons[] = {IDC_SELECT,       IDC_GET,    IDC_SELECT_VOICE,
                            IDC_UPDATE_VOICE, IDC_DELETE, IDCANCEL};

int ControlId(TransferControl control) {
    switch (control) {
        case TransferControl::HeaderLabel:
            return IDC_HEADER;
        case TransferControl::PathLabel:
            return IDC_PATH_LABEL;
        case TransferControl::PathEdit:
            return IDC_PATH;
        case TransferControl::SelectButton:
            return IDC_SELECT;
        case TransferControl::GetButton:
            return IDC_GET;
        case TransferControl::VoiceLabel:
            return IDC_VOICE_LABEL;
        case TransferControl::VoicePathLabel:
            return IDC_VOICE_PATH_LABEL;
        case TransferControl::VoicePathEdit:
            return IDC_VOICE_PATH;
        case TransferControl::SelectVoiceButton:
            return IDC_SELECT_VOICE;
        case TransferControl::UpdateVoiceButton:
            return IDC_UPDATE_VOICE;
        case TransferControl::ListLabel:
            return IDC_LIST_LABEL;
        case TransferControl::SelectAllBox:
            return IDC_SELECT_ALL;
        case TransferControl::SelectAllLabel:
            return IDC_SELECT_ALL_LABEL;
        case TransferControl::DeleteButton:
            return IDC_DELETE;
        case TransferControl::List:
            return IDC_LIST;
        case TransferControl::FormatChoice:
            return IDC_FORMAT;
    }
    // A value missing from the switch maps to 0, which none of the ids above uses.
    return 0;
}

// The wait after the last change of the save folder's field.
constexpr UINT_PTR kPathSettleTimer = 1;

// The list's column of each column a heading click sorts by, after the tick column.
constexpr ListColumn kSortColumns[] = {ListColumn::Name,     ListColumn::Size,
                                       ListColumn::New,      ListColumn::Start,
                                       ListColumn::Duration, ListColumn::Distance};

// The outline's colours: its lines, a green start and a red end.
constexpr COLORREF ColourRef(OutlineStyle::Rgb rgb) { return RGB(rgb.r, rgb.g, rgb.b); }
// The shared OutlineStyle colours, turned into GDI colour values once at compile time.
constexpr COLORREF kOutlineBackground = ColourRef(OutlineStyle::kBackground);
constexpr COLORREF kOutlineFrame = ColourRef(OutlineStyle::kFrame);
constexpr COLORREF kOutlineLine = ColourRef(OutlineStyle::kLine);
constexpr COLORREF kOutlineStart = ColourRef(OutlineStyle::kStart);
constexpr COLORREF kOutlineEnd = ColourRef(OutlineStyle::kEnd);
// The margin and dot radius are in design pixels and are scaled at drawing time.
constexpr int kOutlineMargin = OutlineStyle::kMargin;
constexpr int kOutlineDot = OutlineStyle::kDotRadius;

// A linear search over the six button ids.
bool IsButton(int id) {
    for (int button : kButtons)
        if (button == id) return true;
    return false;
}

}  // namespace

TransferWindow::TransferWindow(HWND owner, TransferWindowMode mode, const DesktopContext& context,
                               const std::string& port, ConnectionCheck* check)
    : DialogWindow(WindowRole::Transfer),
      owner_(owner),
      presenter_(*this, mode, context, port, check) {}

// The window is destroyed here, not when it ends: ending only hides it, and the owner drops this
// object after the posted message arrives.
TransferWindow::~TransferWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
    if (banner_ != nullptr) DeleteObject(banner_);
}

bool TransferWindow::Open() {
    if (CreateDialogInLanguage(IDD_TRANSFER, presenter_.Context().language, owner_,
                               &DialogWindow::Procedure, Parameter()) == nullptr)
        return false;
    // Modal over its owner.
    EnableWindow(owner_, FALSE);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    // The presenter's OnOpened runs from the message loop after the window is visible, not inside
    // Open.
    PostMessageW(window_, kTransferOpenedMessage, 0, 0);
    return true;
}

void TransferWindow::RequestEnd() {
    // The flag outlives this call, so a request made during a presenter call is carried out when
    // the outermost Handle returns.
    endRequested_ = true;
    EndIfRequested();
}

void TransferWindow::EndIfRequested() {
    // Not while a call into the presenter is under way: it would come back to a window that
    // is gone. The procedure's outermost call ends it instead.
    if (!endRequested_ || ended_ || depth_ > 0) return;
    // ended_ is set first, so a Handle call made by the steps below cannot run them a second time.
    ended_ = true;
    // The placement is read while the window still has its size and is not yet hidden.
    presenter_.OnWindowClosing(CurrentPlacement());
    // The owner first, so that it takes the focus back instead of another program.
    EnableWindow(owner_, TRUE);
    // The window is hidden, not destroyed. The owner destroys it when it handles the posted
    // message, after this call stack has unwound.
    ShowWindow(window_, SW_HIDE);
    PostMessageW(owner_, kTransferEndedMessage, 0, 0);
}

INT_PTR TransferWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // depth_ counts nested calls. A presenter call that shows a message box or chooser runs a
    // nested message loop, which comes back in here.
    ++depth_;
    const INT_PTR result = HandleMessage(message, wParam, lParam);
    --depth_;
    // Each exit tries to end the window, but only the one that brings depth_ back to zero can act.
    EndIfRequested();
    return result;
}

void TransferWindow::OnInit() {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    for (int id : kButtons) AttachCustomButton(GetDlgItem(window_, id));
    AttachDropEdit(GetDlgItem(window_, IDC_PATH));
    AttachDropEdit(GetDlgItem(window_, IDC_VOICE_PATH));
    const uint16_t language = presenter_.Context().language;
    const std::wstring close =
        Wide(WithAccessKey(MessageText(MsgClose, language), kCloseAccessKey, language));
    SetButtonTexts(GetDlgItem(window_, IDCANCEL), close, close);
    dpi_ = WindowDpi(window_);
    UseMessageFont(window_, dpi_);
    // The list asks the presenter whether a row may be ticked, and reports each tick back to it.
    list_.Attach(
        GetDlgItem(window_, IDC_LIST), dpi_, [this](int row) { return presenter_.MayTick(row); },
        [this](int row, bool ticked) { presenter_.OnRowTicked(row, ticked); });
    list_.OnHeadingClicked([this](int column) {
        // Column 0 is the tick column, so heading 1 maps to Name and heading 6 to Distance; clicks
        // on any other column are ignored.
        if (column >= 1 && column <= static_cast<int>(std::size(kSortColumns)))
            presenter_.OnHeadingClicked(kSortColumns[static_cast<size_t>(column - 1)]);
    });
    list_.OnSelected([this](int row) { presenter_.OnRowSelected(row); });
    banner_ = LoadBanner();
    LayOut(dpi_);
}

void TransferWindow::LayOut(UINT dpi) {
    for (const ControlPlace& place : kPlaces) PlaceControl(window_, place.id, place.area, dpi);
    // The format chooser's width is formatWidth_, which SetChoices measures from its entries.
    PlaceControl(window_, IDC_FORMAT, layout::transfer::FormatChoiceRect(formatWidth_), dpi);
    // The list takes the room the window has beyond its design.
    const layout::Size client = ClientSize();
    PlaceControl(window_, IDC_LIST, layout::transfer::ListRect(client), dpi);
    PlaceControl(window_, IDC_OUTLINE, layout::transfer::OutlineRect(client), dpi);
    // Column widths are worked out from the list's width in design units, then each one is scaled.
    const auto widths = layout::transfer::ColumnWidthsFor(layout::transfer::ListRect(client).width);
    HWND list = GetDlgItem(window_, IDC_LIST);
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        ListView_SetColumnWidth(list, column, Scaled(widths[static_cast<size_t>(column)], dpi));
}

layout::Size TransferWindow::ClientSize() const {
    RECT client{};
    GetClientRect(window_, &client);
    const int dpi = static_cast<int>(dpi_);
    // Client pixels are turned back into design units: 300 pixels at 144 dpi give 200.
    return {MulDiv(client.right, 96, dpi), MulDiv(client.bottom, 96, dpi)};
}

layout::transfer::Placement TransferWindow::CurrentPlacement() const {
    layout::transfer::Placement placement;
    WINDOWPLACEMENT where{};
    where.length = sizeof where;
    GetWindowPlacement(window_, &where);
    // While minimised, showCmd is not SW_SHOWMAXIMIZED, so the current client size is kept.
    placement.maximised = where.showCmd == SW_SHOWMAXIMIZED;
    if (!placement.maximised) {
        placement.client = ClientSize();
        return placement;
    }
    // Maximised, the size to keep is the one it has when restored.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    const RECT& normal = where.rcNormalPosition;
    const int dpi = static_cast<int>(dpi_);
    // The normal rectangle includes the frame. The empty rectangle run through AdjustWindowRectEx
    // gives the frame's own size, which is taken off. Worked: 1000 pixels restored, with a
    // 16-pixel frame at 120 dpi, gives 984 × 96 / 120 = 787 design units.
    placement.client = {MulDiv((normal.right - normal.left) - (frame.right - frame.left), 96, dpi),
                        MulDiv((normal.bottom - normal.top) - (frame.bottom - frame.top), 96, dpi)};
    return placement;
}

INT_PTR TransferWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    // The outline's pane before the buttons, which the shared painting draws.
    if (message == WM_DRAWITEM &&
        reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlID == IDC_OUTLINE) {
        DrawOutline(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    if (HandlePaintMessage(window_, message, wParam, lParam, banner_, dpi_, result)) return result;
    switch (message) {
        case kTransferOpenedMessage:
            presenter_.OnOpened();
            return TRUE;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_TIMER:
            // Timers other than the path wait fall to the default handling.
            if (wParam != kPathSettleTimer) return FALSE;
            // The timer fires once: it is killed here, so the presenter hears once per pause in
            // typing.
            KillTimer(window_, kPathSettleTimer);
            presenter_.OnPathEdited();
            return TRUE;
        case DM_GETDEFID:
            return AnswerDefaultButton(window_, IDC_GET);
        case WM_SIZE:
            // Before SetLayout makes the window resizable, sizes come from the design. A minimised
            // window's zero client size would squeeze the list to nothing, so it is not laid out.
            if (wParam != SIZE_MINIMIZED && resizable_) {
                LayOut(dpi_);
                InvalidateRect(window_, nullptr, TRUE);
            }
            return TRUE;
        case WM_GETMINMAXINFO: {
            // Only the resizable GPS-log window sets a minimum; the update window keeps the
            // default handling.
            if (!resizable_) return FALSE;
            // Never smaller than the design.
            RECT frame{0, 0, Scaled(layout::transfer::kGpsLogClient.width, dpi_),
                       Scaled(layout::transfer::kGpsLogClient.height, dpi_)};
            AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)),
                               FALSE, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
            return TRUE;
        }
        case WM_NOTIFY: {
            LRESULT answer = 0;
            if (!list_.OnNotify(*reinterpret_cast<const NMHDR*>(lParam), answer)) return FALSE;
            // A dialog procedure hands a notification's answer back through DWLP_MSGRESULT; its
            // return value only says the message was handled.
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, answer);
            return TRUE;
        }
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wParam);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            // Unlike the start dialog, this takes the whole suggested rectangle, size included,
            // and then lays the controls out again at the new density.
            SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            LayOut(dpi_);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

void TransferWindow::OnCommand(int id, int code) {
    switch (id) {
        case IDC_GET:
            presenter_.OnGet();
            break;
        case IDC_UPDATE_VOICE:
            presenter_.OnUpdateVoice();
            break;
        case IDC_DELETE:
            presenter_.OnDelete();
            break;
        case IDC_SELECT:
            presenter_.OnSelect();
            break;
        case IDC_SELECT_VOICE:
            presenter_.OnSelectVoice();
            break;
        case IDC_SELECT_ALL:
            // Only clicks change the tick-all state; other notifications from the box are ignored.
            if (code == BN_CLICKED)
                presenter_.OnSelectAll(IsDlgButtonChecked(window_, IDC_SELECT_ALL) == BST_CHECKED);
            break;
        case IDC_PATH:
            // The "new" column follows a folder typed or dropped into the field, once it
            // settles; each change starts the wait again.
            if (code == EN_CHANGE)
                SetTimer(window_, kPathSettleTimer, TransferPresenter::kPathSettleMs, nullptr);
            break;
        case IDC_FORMAT:
            if (code == CBN_SELCHANGE)
                presenter_.OnFormatChosen(
                    static_cast<int>(SendDlgItemMessageW(window_, IDC_FORMAT, CB_GETCURSEL, 0, 0)));
            break;
        case IDCANCEL:  // Close, Escape, the close box
            RequestEnd();
            break;
        default:
            break;
    }
}

HWND TransferWindow::Control(TransferControl control) const {
    return GetDlgItem(window_, ControlId(control));
}

void TransferWindow::SetText(TransferControl control, const std::string& text) {
    const int id = ControlId(control);
    const std::wstring wide = Wide(text);
    if (IsButton(id)) {
        // Custom buttons draw the text they hold for each state, so a plain SetWindowText would
        // not show.
        SetButtonTexts(GetDlgItem(window_, id), wide, wide);  // both states alike here
        return;
    }
    SetDlgItemTextW(window_, id, wide.c_str());
}

std::string TransferWindow::Text(TransferControl control) const {
    return Utf8(WindowText(Control(control)));
}

void TransferWindow::SetVisible(TransferControl control, bool visible) {
    ShowWindow(Control(control), visible ? SW_SHOW : SW_HIDE);
}

void TransferWindow::SetEnabled(TransferControl control, bool enabled) {
    EnableWindow(Control(control), enabled ? TRUE : FALSE);
}

void TransferWindow::SetChecked(TransferControl control, bool checked) {
    CheckDlgButton(window_, ControlId(control), checked ? BST_CHECKED : BST_UNCHECKED);
}

void TransferWindow::SetChoices(TransferControl control, const std::vector<std::string>& items,
                                int chosen) {
    HWND combo = Control(control);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    // A chosen value of -1 leaves no entry selected.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    // As wide as its widest entry: the box where there is room, the open list always.
    HDC dc = GetDC(combo);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const std::string& item : items) {
        const std::wstring text = Wide(item);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        widest = std::max(widest, static_cast<int>(extent.cx));
    }
    SelectObject(dc, previous);
    ReleaseDC(combo, dc);
    // The text, the arrow and the edges around them.
    const int needed =
        widest + GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE) + Scaled(6, dpi_);
    // formatWidth_ is kept in design units, so LayOut can place the chooser again after a resize
    // or a density change.
    formatWidth_ = MulDiv(needed, 96, static_cast<int>(dpi_));
    PlaceControl(window_, IDC_FORMAT, layout::transfer::FormatChoiceRect(formatWidth_), dpi_);
    // The open list gets the full pixel width, whatever width FormatChoiceRect gives the closed
    // box.
    SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(needed), 0);
}

void TransferWindow::SetLayout(TransferWindowMode mode) {
    // Every mode other than GPS log gets the fixed update design, without the outline pane, and
    // never becomes resizable.
    if (mode != ModeGpsLog) {
        ShowWindow(GetDlgItem(window_, IDC_OUTLINE), SW_HIDE);  // no list, no trips
        SizeClientArea(window_, layout::transfer::kUpdateClient, dpi_);
        CentreOn(window_, owner_);
        return;
    }
    // The GPS-log window grows: a sizing frame and the maximise box.
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    SetWindowLongPtrW(window_, GWL_STYLE, style | WS_THICKFRAME | WS_MAXIMIZEBOX);
    // SWP_FRAMECHANGED makes the new style's frame take effect.
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // resizable_ is set before the sizing calls, so the WM_SIZE they cause runs LayOut and the
    // size limit applies.
    resizable_ = true;
    const layout::transfer::Placement& placement = presenter_.WindowPlacement();
    // The kept size is in design units, the same form CurrentPlacement reports on closing.
    SizeClientArea(window_, placement.client, dpi_);
    CentreOn(window_, owner_);
    LayOut(dpi_);
    // Maximising comes last, so the size set above is the one a later restore returns to.
    if (placement.maximised) ShowWindow(window_, SW_MAXIMIZE);
}

void TransferWindow::SetListHeadings(const std::vector<std::string>& headings) {
    headings_.clear();
    for (const std::string& heading : headings) headings_.push_back(Wide(heading));
    ShowHeadings();
}

void TransferWindow::SetTripHeadings(const std::vector<std::string>& headings) {
    tripHeadings_.clear();
    for (const std::string& heading : headings) tripHeadings_.push_back(Wide(heading));
    ShowHeadings();
}

void TransferWindow::ShowHeadings() {
    // The trip columns follow the first four once those have their headings.
    std::vector<std::wstring> texts = headings_;
    // The trip headings are added only when exactly four list headings are present, and
    // kColumnCount caps the total.
    if (texts.size() == 4) texts.insert(texts.end(), tripHeadings_.begin(), tripHeadings_.end());
    if (texts.size() > layout::transfer::kColumnCount) texts.resize(layout::transfer::kColumnCount);
    const auto widths =
        layout::transfer::ColumnWidthsFor(layout::transfer::ListRect(ClientSize()).width);
    list_.SetHeadings(texts, widths.data(), dpi_);
}

void TransferWindow::SetTripTexts(const std::vector<TripTexts>& rows) {
    for (size_t row = 0; row < rows.size(); ++row) {
        const int shown = static_cast<int>(row);
        // Columns 4 to 6 hold the trip's start, duration and distance, one vector entry per shown
        // row, in order.
        list_.SetCell(shown, 4, Wide(rows[row].start));
        list_.SetCell(shown, 5, Wide(rows[row].duration));
        list_.SetCell(shown, 6, Wide(rows[row].distance));
    }
}

void TransferWindow::SetSortMark(ListColumn column, bool ascending) {
    int index = -1;
    for (size_t k = 0; k < std::size(kSortColumns); ++k)
        if (kSortColumns[k] == column) index = static_cast<int>(k) + 1;
    list_.SetSortMark(index, ascending);
}

void TransferWindow::ShowOutline(const OutlinePicture& picture) {
    // The picture is copied and the pane only invalidated; the drawing happens when the pane's
    // WM_DRAWITEM arrives.
    outline_ = picture;
    InvalidateRect(GetDlgItem(window_, IDC_OUTLINE), nullptr, TRUE);
}

void TransferWindow::DrawOutline(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    const RECT& area = item.rcItem;
    HBRUSH background = CreateSolidBrush(kOutlineBackground);
    FillRect(dc, &area, background);
    DeleteObject(background);
    HBRUSH frame = CreateSolidBrush(kOutlineFrame);
    FrameRect(dc, &area, frame);
    DeleteObject(frame);
    // With nothing to draw, the pane shows only its background and frame.
    if (outline_.Empty()) return;

    const double width = area.right - area.left;
    const double height = area.bottom - area.top;
    const double margin = Scaled(kOutlineMargin, dpi_);
    const auto at = [&](const OutlinePicture::Point& point) {
        const OutlinePicture::Point pixel = outline_.InPane(point, width, height, margin);
        // Adding 0.5 before truncating rounds positive coordinates to the nearest pixel.
        return POINT{area.left + static_cast<LONG>(pixel.x + 0.5),
                     area.top + static_cast<LONG>(pixel.y + 0.5)};
    };
    // The pen is 2 design pixels scaled, times 3/4, and at least 1: 96 dpi gives 1, 192 dpi gives
    // 3.
    HPEN pen = CreatePen(PS_SOLID, std::max(1, Scaled(2, dpi_) * 3 / 4), kOutlineLine);
    HGDIOBJ previousPen = SelectObject(dc, pen);
    std::vector<POINT> points;
    for (const auto& line : outline_.lines) {
        points.clear();
        for (const auto& point : line) points.push_back(at(point));
        // A one-point line gets its point twice, so that Polyline has the two points it needs.
        if (points.size() == 1) points.push_back(points.front());
        if (!points.empty()) Polyline(dc, points.data(), static_cast<int>(points.size()));
    }
    // The null pen goes in so the dots have no outline, and so the line pen is no longer selected
    // when it is deleted.
    SelectObject(dc, GetStockObject(NULL_PEN));
    DeleteObject(pen);
    const int dot = Scaled(kOutlineDot, dpi_);
    // The end first: a trip that comes back where it began shows its start.
    for (const auto& [point, colour] :
         {std::pair{outline_.end, kOutlineEnd}, std::pair{outline_.start, kOutlineStart}}) {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ previousBrush = SelectObject(dc, brush);
        const POINT centre = at(point);
        // Ellipse leaves out the right and bottom edges, hence the +1: a radius of 3 gives a dot 7
        // pixels across.
        Ellipse(dc, centre.x - dot, centre.y - dot, centre.x + dot + 1, centre.y + dot + 1);
        SelectObject(dc, previousBrush);
        DeleteObject(brush);
    }
    // The original pen goes back; each brush was already put back inside the loop.
    SelectObject(dc, previousPen);
}

void TransferWindow::SetRows(const std::vector<ListRow>& rows) {
    std::vector<std::wstring> names;
    for (const ListRow& row : rows) names.push_back(Wide(row.name));
    // The rows are rebuilt from the names, then each row's size goes into column 2.
    list_.SetRows(names);
    for (size_t row = 0; row < rows.size(); ++row)
        list_.SetCell(static_cast<int>(row), 2, Wide(rows[row].size));
}

void TransferWindow::SetListNotice(const std::string& text) { list_.SetNotice(Wide(text)); }

void TransferWindow::SetNewMarks(const std::vector<bool>& marks, const std::string& mark) {
    const std::wstring text = Wide(mark);
    for (size_t row = 0; row < marks.size(); ++row)
        list_.SetCell(static_cast<int>(row), 3, marks[row] ? text : std::wstring());
}

void TransferWindow::SetTicks(const std::vector<bool>& ticks) { list_.SetTicks(ticks); }

void TransferWindow::ShowMessage(const std::string& text, const std::string& detail) {
    // The boxes and choosers below are all owned by this window, so they stay in front of it while
    // they are open.
    ShowMessageBox(window_, text, detail);
}

bool TransferWindow::ShowMessageOffering(const std::string& text, const std::string& detail,
                                         const std::string& offer) {
    return ShowMessageBoxOffering(window_, text, detail, offer);
}

void TransferWindow::OpenFolder(const std::string& folder) { OpenFolderWindow(folder); }

bool TransferWindow::Ask(const std::string& text, const std::string& yes, const std::string& no) {
    return AskQuestion(window_, text, yes, no);
}

std::optional<std::string> TransferWindow::ChooseFolder(const std::string& title,
                                                        const std::string& startFolder) {
    return ChooseFolderDialog(window_, title, startFolder);
}

std::optional<std::string> TransferWindow::ChooseFile(const std::string& catalogueFilter,
                                                      const std::string& startFolder) {
    return ChooseFileDialog(window_, catalogueFilter, startFolder);
}

void TransferWindow::RunProgress(ProgressRun& run, std::function<void()> operation) {
    // The progress dialog is owned by this window, and the operation is moved into it.
    ProgressDialog::Run(window_, run, std::move(operation));
}

// The presenter's close takes the same deferred path as the Close button, so a close asked for
// inside a presenter call waits until that call returns.
void TransferWindow::CloseWindow() { RequestEnd(); }

}  // namespace kvd::win32
