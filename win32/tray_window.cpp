/*
 * Keeps a window that is never shown, to carry the program's icon in the notification area and
 * receive its clicks, menu commands, timers and shell broadcasts, and hands each of them to the
 * DesktopSession. Run creates and registers the window, attaches it to the UI queue and then gives
 * control to the session for the rest of the program. Whenever the session asks, RunStartDialog
 * pumps messages until the start dialog has ended, and it keeps startDialog_ pointing at that
 * dialog meanwhile. TopWindow and Owner use that pointer to find the window on top of the dialog's
 * stack, which is where boxes, progress dialogs and raised windows go.
 */
#include "win32/tray_window.h"

#include <cwchar>

#include "win32/layout_report.h"
#include "win32/message_loop.h"
#include "win32/progress_dialog.h"
#include "win32/prompts.h"
#include "win32/resource_ids.h"
#include "win32/stall_report.h"
#include "win32/start_dialog.h"
#include "win32/wide_text.h"

namespace kvd::win32 {
namespace {

const wchar_t kClassName[] = L"Configure";

// Copies `text` into a fixed field of the icon's record, cut to fit.
template <size_t N>
void CopyField(wchar_t (&field)[N], const std::wstring& text) {
    // wcsncpy leaves the field unterminated when the text fills it. With szTip's 128 characters, a
    // 200-character tip is cut to 127 characters and closed by the next line.
    wcsncpy(field, text.c_str(), N - 1);
    field[N - 1] = L'\0';
}

}  // namespace

// session_ is declared last, so it is built after the other members, which it may already use
// through *this.
TrayWindow::TrayWindow(InstanceLock& lock, const DesktopContext& context, TransferWindowMode mode)
    : session_(*this, lock, context, mode) {}

TrayWindow::~TrayWindow() {
    // The queue loses its window before the window is destroyed.
    queue_.SetWindow(nullptr);
    if (window_ != nullptr) DestroyWindow(window_);
}

int TrayWindow::Run() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &TrayWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_PROGRAM));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    // The result is not checked here, because a failed registration shows up as a null window
    // below.
    RegisterClassExW(&windowClass);
    // Never shown: it only carries the icon and takes the icon's messages.
    window_ = CreateWindowExW(WS_EX_OVERLAPPEDWINDOW, kClassName, kClassName,
                              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                              nullptr, instance, this);
    // Without a window the session never runs, and the program exits with status 1.
    if (window_ == nullptr) return 1;
    RegisterWindow(window_, WindowRole::Tray);
    queue_.SetWindow(window_);
    // RegisterWindowMessageW returns 0 on failure. Handle therefore tests for 0 first, so that the
    // WM_NULL posted by ShowIconMenu is not taken for one of these messages.
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    secondStart_ = RegisterWindowMessageW(InstanceLock::kSecondStartMessage);
    StartLayoutReport(window_);
    StartStallReport(window_);
    return session_.Run();
}

LRESULT CALLBACK TrayWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // `this` comes from CreateWindowExW's last argument. Messages sent before WM_NCCREATE find
        // no pointer and go to DefWindowProcW.
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* self = reinterpret_cast<TrayWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_DESTROY) UnregisterWindow(window);
    // window_ is set only once CreateWindowExW returns, so messages sent during creation get
    // default handling.
    if (self == nullptr || self->window_ != window)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT TrayWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // The low word of lParam holds the mouse or balloon event that happened on the icon.
    if (message == kTrayIconMessage) {
        // The right button opens the menu; the left one, clicked or double-clicked, brings
        // the program's windows to the front.
        if (LOWORD(lParam) == WM_RBUTTONDOWN) ShowIconMenu();
        if (LOWORD(lParam) == WM_LBUTTONUP || LOWORD(lParam) == WM_LBUTTONDBLCLK)
            session_.OnIconClicked();
        if (LOWORD(lParam) == NIN_BALLOONUSERCLICK) session_.OnNotificationClicked();
        return 0;
    }
    // This runs the tasks that PostToUi handed to the queue, here on the window's thread.
    if (message == kRunPostedMessage) {
        queue_.RunPosted();
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDM_EXIT) {
        session_.ExitCommand();
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDM_AUTO_SAVE) {
        // The choice flips the current setting.
        session_.OnAutoSaveChosen(!session_.AutoSaveOn());
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDM_CONVERT) {
        session_.OnConvertChosen();
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDM_ABOUT) {
        session_.AboutCommand();
        return 0;
    }
    if (message == WM_TIMER && wParam == kLayoutReportTimer) {
        WriteLayoutReport(startDialog_ != nullptr ? startDialog_->Presenter().State()
                                                  : StartState::Ended);
        return 0;
    }
    if (message == WM_TIMER && wParam == kStallReportTimer) {
        NoteStallTick();
        return 0;
    }
    if (taskbarCreated_ != 0 && message == taskbarCreated_) {
        // The shell forgets every icon when it restarts. The icon is added again only if it was
        // showing, so a hidden icon stays hidden.
        if (iconShown_) AddIcon();
        return 0;
    }
    if (secondStart_ != 0 && message == secondStart_) {
        RaiseWindows();
        return 0;
    }
    if (message == WM_CLOSE) return 0;  // the program ends through its start dialog
    return DefWindowProcW(window_, message, wParam, lParam);
}

bool TrayWindow::AddIcon() {
    // The record is zeroed first, so that nothing is left over from an earlier add.
    icon_ = {};
    icon_.cbSize = sizeof icon_;
    icon_.hWnd = window_;
    icon_.uID = 0;
    icon_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon_.uCallbackMessage = kTrayIconMessage;
    icon_.hIcon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    CopyField(icon_.szTip, L"KVD-2730");
    return Shell_NotifyIconW(NIM_ADD, &icon_) != FALSE;
}

void TrayWindow::ShowIconMenu() {
    if (!session_.MayOpenMenu()) return;
    POINT at{};
    GetCursorPos(&at);
    HMENU menu = CreatePopupMenu();
    // Until ShowMenuItems gives texts, the menu has only About and Exit.
    if (!autoSaveText_.empty()) {
        AppendMenuW(menu, MF_STRING | (session_.AutoSaveOn() ? MF_CHECKED : MF_UNCHECKED),
                    IDM_AUTO_SAVE, autoSaveText_.c_str());
        AppendMenuW(menu, MF_STRING, IDM_CONVERT, convertText_.c_str());
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenuW(menu, MF_STRING, IDM_ABOUT, aboutText_.c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, IDM_EXIT, exitText_.c_str());
    // The menu closes when the user clicks elsewhere only if its owner is in front.
    SetForegroundWindow(window_);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
    // Posting this empty message is the usual way to keep a notification-area menu closing and
    // reopening properly after TrackPopupMenu returns.
    PostMessageW(window_, WM_NULL, 0, 0);
    // The chosen item has already been sent as WM_COMMAND to window_, so the menu can go. It is
    // rebuilt on every opening.
    DestroyMenu(menu);
}

void TrayWindow::ShowAlreadyRunning(const std::string& systemText, const std::string& line) {
    // Above the first copy's windows, which come to the front meanwhile: this process waits
    // for the box, and a box behind them would look like a program that hangs.
    MessageBoxW(nullptr, Wide(systemText + "\n" + line).c_str(), L"ERROR",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

void TrayWindow::ShowAbout(const std::string& title, const std::string& text) {
    HWND owner = TopWindow();
    MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(),
                MB_OK | MB_ICONINFORMATION | (owner == nullptr ? MB_SETFOREGROUND : 0));
}

void TrayWindow::ShowSettingsProblem(const std::string& text, const std::string& detail) {
    ShowMessageBox(nullptr, text, detail);
}

void TrayWindow::ShowIcon(const std::string& exitText, const std::string& aboutText) {
    exitText_ = Wide(exitText);
    aboutText_ = Wide(aboutText);
    // Without a notification area the program works all the same, without its icon.
    iconShown_ = AddIcon();
}

void TrayWindow::HideIcon() {
    if (iconShown_) Shell_NotifyIconW(NIM_DELETE, &icon_);
    iconShown_ = false;
}

void TrayWindow::RunStartDialog(TransferWindowMode mode) {
    StartDialog dialog(session_.Context(), mode);
    // The dialog lives only for this call, and startDialog_ points to it just that long. It is
    // cleared after OnStartDialogClosed, so Owner still finds the dialog during that call.
    startDialog_ = &dialog;
    session_.OnStartDialogOpened(dialog.Presenter());
    // If Open fails, no messages are pumped, but the session is still told that the dialog closed.
    if (dialog.Open()) RunMessagesUntil([&dialog] { return dialog.Ended(); });
    session_.OnStartDialogClosed();
    startDialog_ = nullptr;
}

void TrayWindow::PostToUi(std::function<void()> task) { queue_.Post(std::move(task)); }

HWND TrayWindow::TopWindow() const {
    if (startDialog_ == nullptr || startDialog_->Window() == nullptr) return nullptr;
    // The window on top of the dialog's stack: a box, the progress dialog, the transfer
    // window or the dialog itself.
    HWND top = startDialog_->Window();
    // GetLastActivePopup returns its argument when nothing is above it. For example, from the
    // dialog the loop steps to the transfer window, then to a box over it, and stops when the box
    // returns itself.
    for (HWND popup = GetLastActivePopup(top); popup != top; popup = GetLastActivePopup(top))
        top = popup;
    return top;
}

void TrayWindow::RaiseWindows() {
    HWND top = TopWindow();
    if (top == nullptr) return;
    // A minimised start dialog comes back first, with the windows it owns.
    HWND dialog = startDialog_->Window();
    // The dialog is restored before the top window, because minimising the dialog also hid the
    // windows it owns.
    if (IsIconic(dialog)) ShowWindow(dialog, SW_RESTORE);
    if (IsIconic(top)) ShowWindow(top, SW_RESTORE);
    SetForegroundWindow(top);
}

// WM_QUIT goes to this thread's queue.
void TrayWindow::Quit() { PostQuitMessage(0); }

bool TrayWindow::CanNotify() const { return iconShown_; }

void TrayWindow::ShowNotification(const std::string& title, const std::string& text) {
    if (!iconShown_) return;
    // The copy keeps hWnd and uID, so it names the same icon. With only NIF_INFO set, the icon and
    // tip are left as they are.
    NOTIFYICONDATAW balloon = icon_;
    balloon.uFlags = NIF_INFO;
    CopyField(balloon.szInfoTitle, Wide(title));
    CopyField(balloon.szInfo, Wide(text));
    balloon.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &balloon);
}

void TrayWindow::ShowMenuItems(const std::string& autoSaveText, bool,
                               const std::string& convertText) {
    // The menu is made afresh each time it opens, its tick from the session.
    autoSaveText_ = Wide(autoSaveText);
    convertText_ = Wide(convertText);
}

HWND TrayWindow::Owner() const {
    if (startDialog_ == nullptr || startDialog_->Window() == nullptr) return nullptr;
    // The window on top of the dialog's stack: a modal loop over one below it would enable
    // that one again on its end while the window above still runs.
    HWND top = startDialog_->Window();
    for (HWND popup = GetLastActivePopup(top); popup != top; popup = GetLastActivePopup(top))
        top = popup;
    return top;
}

void TrayWindow::OpenFolder(const std::string& folder) { OpenFolderWindow(folder); }

std::vector<std::string> TrayWindow::ChooseFiles(const std::string& catalogueFilter,
                                                 const std::string& startFolder) {
    // The owner is null when no start dialog shows, and the dialog then stands on its own.
    return ChooseFilesDialog(Owner(), catalogueFilter, startFolder);
}

void TrayWindow::RunProgress(ProgressRun& run, std::function<void()> operation) {
    ProgressDialog::Run(Owner(), run, std::move(operation));
}

bool TrayWindow::ShowMessageOffering(const std::string& text, const std::string& detail,
                                     const std::string& offer) {
    if (offer.empty()) {
        // With nothing offered, a plain box is shown and the offer counts as not taken.
        ShowMessageBox(Owner(), text, detail);
        return false;
    }
    return ShowMessageBoxOffering(Owner(), text, detail, offer);
}

}  // namespace kvd::win32
