/*
 * Writes a tab-separated snapshot of this thread's top-level windows, their direct child controls,
 * the transfer list's rows and the focus to the file named by an environment variable.
 * StartLayoutReport records the path and starts a timer. WriteLayoutReport builds the whole report
 * in one string through ReportWindow, ReportControl and ReportRows, compares it with the last one
 * written, and replaces the file through a temporary beside it. The path and the last report live
 * in function-local statics; an empty path means reporting is off.
 */
#include "win32/layout_report.h"

#include <commctrl.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "presenters/keyboard.h"
#include "win32/check_list.h"
#include "win32/message_loop.h"
#include "win32/resource_ids.h"
#include "win32/start_dialog.h"
#include "win32/wide_text.h"

namespace kvd::win32 {
namespace {

// Empty until StartLayoutReport sets it; WriteLayoutReport does nothing while it is empty.
std::wstring& ReportPath() {
    static std::wstring path;
    return path;
}

// Changes only after the rename succeeds, so a failed write is tried again on the next call.
std::string& LastReport() {
    static std::string report;
    return report;
}

// Lowercase hex without a prefix, e.g. handle 0x1A2B gives "1a2b"; the same string ties a window's
// record to those of its controls and rows.
std::string Hex(HWND window) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    return text;
}

// Tabs and line breaks become spaces so that no text can split a field or a record.
std::string TextOf(HWND window) {
    std::string utf8 = Utf8(WindowText(window));
    for (char& c : utf8)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return utf8;
}

// Class names longer than 63 characters are cut to fit the buffer.
std::string ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return Utf8(name);
}

// Turns right and bottom into width and height: {10, 20, 110, 50} gives "10\t20\t100\t30".
std::string Area(const RECT& area) {
    return std::to_string(area.left) + "\t" + std::to_string(area.top) + "\t" +
           std::to_string(area.right - area.left) + "\t" + std::to_string(area.bottom - area.top);
}

// A known role wins; otherwise "#32770" is the system dialog class, used by message boxes, and
// "#32768" the menu class.
const char* RoleName(HWND window) {
    WindowRole role{};
    if (RoleOf(window, role)) {
        switch (role) {
            case WindowRole::Tray:
                return "tray";
            case WindowRole::Start:
                return "start";
            case WindowRole::Transfer:
                return "transfer";
            case WindowRole::Progress:
                return "progress";
        }
    }
    const std::string name = ClassOf(window);
    if (name == "#32770") return "box";
    if (name == "#32768") return "menu";
    return "other";
}

// The first entry matching both role and id wins. Failing that, every static in a box is named
// "text", and anything else gets its id, e.g. 1005 gives "id1005".
std::string ControlName(const std::string& role, int id, const std::string& className) {
    struct Name {
        const char* role;
        int id;
        const char* name;
    };
    static const Name names[] = {
        {"start", IDC_MODE_BUTTON, "mode"},
        {"start", IDCANCEL, "end"},
        {"start", IDC_STATUS, "status"},
        {"transfer", IDC_HEADER, "header"},
        {"transfer", IDC_PATH_LABEL, "pathLabel"},
        {"transfer", IDC_PATH, "path"},
        {"transfer", IDC_SELECT, "select"},
        {"transfer", IDC_GET, "get"},
        {"transfer", IDC_FORMAT, "format"},
        {"transfer", IDC_VOICE_LABEL, "voiceLabel"},
        {"transfer", IDC_VOICE_PATH_LABEL, "voicePathLabel"},
        {"transfer", IDC_VOICE_PATH, "voicePath"},
        {"transfer", IDC_SELECT_VOICE, "selectVoice"},
        {"transfer", IDC_UPDATE_VOICE, "updateVoice"},
        {"transfer", IDC_LIST_LABEL, "listLabel"},
        {"transfer", IDC_SELECT_ALL, "selectAll"},
        {"transfer", IDC_SELECT_ALL_LABEL, "selectAllLabel"},
        {"transfer", IDC_DELETE, "delete"},
        {"transfer", IDCANCEL, "close"},
        {"transfer", IDC_LIST, "list"},
        {"transfer", IDC_OUTLINE, "outline"},
        {"progress", IDC_PROGRESS_MESSAGE, "message"},
        {"progress", IDC_PROGRESS_BAR, "bar"},
        {"progress", IDCANCEL, "cancel"},
        {"box", IDOK, "ok"},
        {"box", IDCANCEL, "cancel"},
        {"box", IDYES, "yes"},
        {"box", IDNO, "no"},
    };
    for (const Name& name : names)
        if (role == name.role && id == name.id) return name.name;
    if (role == "box" && className == "Static") return "text";
    return "id" + std::to_string(id);
}

// A row's box, its tick, whether it takes one, then the texts of its columns as shown: the
// name, size, "new", and the trip's start, duration and distance.
void ReportRows(HWND window, HWND list, std::string& out) {
    // One record per row; the header's column count bounds the cell loop.
    const int count = ListView_GetItemCount(list);
    const int columns = Header_GetItemCount(ListView_GetHeader(list));
    for (int row = 0; row < count; ++row) {
        // A refused row is written as not enabled ("0").
        out += "row\t" + Hex(window) + "\t" + std::to_string(row) + "\t" +
               Area(RowCheckBoxRect(list, row)) + "\t" + (IsRowTicked(list, row) ? "1" : "0") +
               "\t" + (IsRowRefused(list, row) ? "0" : "1");
        // Column 0 is skipped; each cell is read into 256 wide characters, so longer texts are
        // cut.
        for (int column = 1; column < columns; ++column) {
            wchar_t text[256] = {};
            ListView_GetItemText(list, row, column, text, 256);
            out += "\t" + Utf8(text);
        }
        out += "\n";
    }
}

// EnumChildWindows visits every descendant, hence the check that the parent is the top-level
// window itself.
BOOL CALLBACK ReportControl(HWND control, LPARAM parameter) {
    auto* out = reinterpret_cast<std::string*>(parameter);
    HWND window = GetAncestor(control, GA_ROOT);
    if (GetParent(control) != window) return TRUE;  // only the dialog's own controls
    const std::string role = RoleName(window);
    const std::string className = ClassOf(control);
    const int id = GetDlgCtrlID(control);
    RECT area{};
    GetWindowRect(control, &area);
    // Every control is sent BM_GETCHECK, but only the Button class can report a tick.
    const bool checked =
        SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED && className == "Button";
    // Our labels and buttons as they read: their access keys are marks, not letters.
    const bool marked = role != "box" && (className == "Button" || className == "Static");
    *out += "control\t" + Hex(window) + "\t" + ControlName(role, id, className) + "\t" +
            Area(area) + "\t" + (IsWindowVisible(control) ? "1" : "0") + "\t" +
            (IsWindowEnabled(control) ? "1" : "0") + "\t" + (checked ? "1" : "0") + "\t" +
            (marked ? WithoutAccessKey(TextOf(control)) : TextOf(control)) + "\n";
    // The rows follow the list's own control record.
    if (role == "transfer" && id == IDC_LIST) ReportRows(window, control, *out);
    return TRUE;
}

// Hidden windows of a known role are still reported, with visibility "0"; only unknown hidden ones
// are left out.
BOOL CALLBACK ReportWindow(HWND window, LPARAM parameter) {
    auto* out = reinterpret_cast<std::string*>(parameter);
    const std::string role = RoleName(window);
    if (role == "other" && !IsWindowVisible(window)) return TRUE;
    RECT area{};
    GetWindowRect(window, &area);
    *out += "window\t" + Hex(window) + "\t" + role + "\t" + Area(area) + "\t" +
            (IsWindowVisible(window) ? "1" : "0") + "\t" + (IsWindowEnabled(window) ? "1" : "0") +
            "\t" + TextOf(window) + "\n";
    // Tray and menu windows are listed without their children.
    if (role != "tray" && role != "menu") EnumChildWindows(window, ReportControl, parameter);
    return TRUE;
}

}  // namespace

// Nothing starts unless the variable is set and non-empty. An interval outside 1 to 1000, or text
// that is not a number (wcstol gives 0), keeps 100: "250" gives 250 and "5000" gives 100.
void StartLayoutReport(HWND window) {
    const wchar_t* path = _wgetenv(L"KVD2730_TEST_LAYOUT");
    if (path == nullptr || *path == L'\0') return;
    ReportPath() = path;
    // Benchmarks look more often than the tests need.
    UINT interval = 100;
    if (const wchar_t* milliseconds = _wgetenv(L"KVD2730_TEST_LAYOUT_MS")) {
        const long value = std::wcstol(milliseconds, nullptr, 10);
        if (value >= 1 && value <= 1000) interval = static_cast<UINT>(value);
    }
    // With no callback, each tick arrives as WM_TIMER with id kLayoutReportTimer in the window's
    // procedure.
    SetTimer(window, kLayoutReportTimer, interval, nullptr);
}

void WriteLayoutReport(StartState startState) {
    if (ReportPath().empty()) return;
    std::string report;
    // Records appear in the order the system enumerates the windows.
    EnumThreadWindows(GetCurrentThreadId(), ReportWindow, reinterpret_cast<LPARAM>(&report));
    report += std::string("state\tstart\t") + StartDialog::StateName(startState) + "\n";
    // Where the keyboard goes: the window's role, and the control's name ("window" for the
    // window itself, "none" when nothing has the focus).
    HWND focus = GetFocus();
    // The focus record names the focused window's top-level role, or "none" when nothing has the
    // focus.
    HWND root = focus != nullptr ? GetAncestor(focus, GA_ROOT) : nullptr;
    const std::string focusRole = root != nullptr ? RoleName(root) : "none";
    std::string focusName = "none";
    if (focus != nullptr && focus == root)
        focusName = "window";
    else if (focus != nullptr)
        focusName = ControlName(focusRole, GetDlgCtrlID(focus), ClassOf(focus));
    report += "focus\t" + focusRole + "\t" + focusName + "\n";
    // An unchanged report is not written again; the first call always writes, since the report
    // always has its state line and LastReport starts empty.
    if (report == LastReport()) return;
    const std::wstring temporary = ReportPath() + L".new";
    // CREATE_ALWAYS overwrites a temporary left over from an earlier failed attempt.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    CloseHandle(file);
    // On a short or failed write the temporary stays and the report file keeps its last whole
    // version.
    if (!wrote || written != report.size()) return;
    // The rename means a reader sees either the old file or the new one, never a part.
    if (MoveFileExW(temporary.c_str(), ReportPath().c_str(), MOVEFILE_REPLACE_EXISTING))
        LastReport() = report;
}

}  // namespace kvd::win32
