/*
 * Shows the program's messages and questions as task dialogs centred on their owner, and runs the
 * system's open dialog to choose a folder, a file or several files as UTF-8 paths. RunTaskDialog
 * builds every task dialog and falls back to a plain message box, which a thread hook centres
 * using two file-scope variables. RunOpenDialog serves all three choosers, with First keeping one
 * path for the single-choice ones. Every call blocks on this thread until the user answers.
 */
#include "win32/prompts.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <vector>

#include "transfer/default_paths.h"
#include "win32/screen_scale.h"
#include "win32/wide_text.h"

namespace kvd::win32 {
namespace {

// The one title used on every box.
const wchar_t kCaption[] = L"Message";

// Centres a box on its window as it opens: the system places a task dialog where its owner's
// corner is, or in the middle of the screen.
HRESULT CALLBACK CentreOnOwner(HWND box, UINT notification, WPARAM, LPARAM, LONG_PTR owner) {
    // Called for every notification but acts only once, on TDN_CREATED; the owner arrives through
    // lpCallbackData.
    if (notification == TDN_CREATED) CentreOn(box, reinterpret_cast<HWND>(owner));
    return S_OK;
}

// The same for the plain box, which has no callback: a hook on the thread's next activation.
// UI thread only.
HWND boxOwner = nullptr;
// Shared by CentredMessageBox and CentreNextBox; set while a box is open and null otherwise.
HHOOK boxHook = nullptr;

// The first activation on the thread is taken to be the box's own; the hook removes itself so that
// later activations pass untouched, and returning 0 lets the activation go ahead.
LRESULT CALLBACK CentreNextBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        CentreOn(reinterpret_cast<HWND>(wParam), boxOwner);
        UnhookWindowsHookEx(boxHook);
        boxHook = nullptr;
        return 0;
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

// Hooks only when there is an owner to centre on; the unhook after MessageBoxW covers a box that
// never reached HCBT_ACTIVATE.
int CentredMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    if (owner != nullptr) {
        boxOwner = owner;
        boxHook = SetWindowsHookExW(WH_CBT, CentreNextBox, nullptr, GetCurrentThreadId());
    }
    const int chosen = MessageBoxW(owner, text, caption, type);
    if (boxHook != nullptr) {
        UnhookWindowsHookEx(boxHook);
        boxHook = nullptr;
    }
    return chosen;
}

// A task dialog with `buttons` beside the common ones; returns the chosen id. The cause
// stands under the text, where it is seen without another click.
int RunTaskDialog(HWND owner, const std::string& text, const std::string& detail,
                  const std::vector<TASKDIALOG_BUTTON>& buttons, int defaultButton,
                  TASKDIALOG_COMMON_BUTTON_FLAGS common) {
    // The cause follows a blank line, e.g. "Could not read" with "Access denied" gives "Could not
    // read\n\nAccess denied".
    const std::wstring content = Wide(detail.empty() ? text : text + "\n\n" + detail);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Allowing cancellation makes Escape and the close box answer IDCANCEL, even without a Cancel
    // button.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = common;
    config.pszWindowTitle = kCaption;
    config.pszContent = content.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.empty() ? nullptr : buttons.data();
    config.nDefaultButton = defaultButton;
    if (owner != nullptr) {
        config.pfCallback = &CentreOnOwner;
        config.lpCallbackData = reinterpret_cast<LONG_PTR>(owner);
    }
    int chosen = IDCANCEL;
    // The fallback answers IDOK, so AskQuestion returns false and an offer is never taken.
    if (FAILED(TaskDialogIndirect(&config, &chosen, nullptr, nullptr))) {
        // Without task dialogs (an old common-controls library): a plain box, OK only.
        CentredMessageBox(owner, content.c_str(), kCaption, MB_OK);
        return IDOK;
    }
    return chosen;
}

// The filter entries in the chooser's form.
struct FilterSpec {
    // Owns the strings; entries points into them, so it is filled only after texts has stopped
    // growing, because growth can move short strings.
    std::vector<std::wstring> texts;  // description, pattern, description, pattern...
    std::vector<COMDLG_FILTERSPEC> entries;
};

FilterSpec MakeFilter(const std::string& catalogueFilter) {
    FilterSpec spec;
    for (const ChooserFilterEntry& entry : SplitChooserFilter(catalogueFilter)) {
        spec.texts.push_back(Wide(entry.description));
        spec.texts.push_back(Wide(entry.pattern));
    }
    // Walks the texts in pairs; a trailing unpaired text is left out.
    for (size_t k = 0; k + 1 < spec.texts.size(); k += 2)
        spec.entries.push_back({spec.texts[k].c_str(), spec.texts[k + 1].c_str()});
    return spec;
}

// The file-system path of a chosen item; none when it has none.
std::optional<std::string> ItemPath(IShellItem* item) {
    wchar_t* path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
    std::string chosen = Utf8(path);
    CoTaskMemFree(path);
    return chosen;
}

// One run of the system's open dialog: what the user chose (several with
// FOS_ALLOWMULTISELECT), nothing when the user cancelled or it failed.
std::vector<std::string> RunOpenDialog(HWND owner, DWORD options, const std::wstring& title,
                                       const FilterSpec* filter, const std::string& startFolder) {
    // Needs COM on this thread; if creation fails, the result is an empty list.
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog))))
        return {};
    DWORD current = 0;
    dialog->GetOptions(&current);
    // Keeps the dialog's own options; FOS_FORCEFILESYSTEM admits only items that have a path.
    dialog->SetOptions(current | options | FOS_FORCEFILESYSTEM);
    if (!title.empty()) dialog->SetTitle(title.c_str());
    if (filter != nullptr && !filter->entries.empty())
        dialog->SetFileTypes(static_cast<UINT>(filter->entries.size()), filter->entries.data());
    // If the start folder cannot be parsed, the dialog opens wherever it chooses.
    if (!startFolder.empty()) {
        IShellItem* folder = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(Wide(startFolder).c_str(), nullptr,
                                                  IID_PPV_ARGS(&folder)))) {
            dialog->SetFolder(folder);
            folder->Release();
        }
    }
    std::vector<std::string> chosen;
    // Show fails both on cancel and on error; either way nothing is chosen.
    if (SUCCEEDED(dialog->Show(owner))) {
        // With several choices, items that fail to load or have no path are skipped, so the list
        // can be shorter than the count.
        if ((options & FOS_ALLOWMULTISELECT) != 0) {
            IShellItemArray* items = nullptr;
            DWORD count = 0;
            if (SUCCEEDED(dialog->GetResults(&items))) {
                if (SUCCEEDED(items->GetCount(&count)))
                    for (DWORD k = 0; k < count; ++k) {
                        IShellItem* item = nullptr;
                        if (FAILED(items->GetItemAt(k, &item))) continue;
                        if (auto path = ItemPath(item)) chosen.push_back(std::move(*path));
                        item->Release();
                    }
                items->Release();
            }
        } else {
            IShellItem* item = nullptr;
            if (SUCCEEDED(dialog->GetResult(&item))) {
                if (auto path = ItemPath(item)) chosen.push_back(std::move(*path));
                item->Release();
            }
        }
    }
    dialog->Release();
    return chosen;
}

// Keeps only the first path; an empty list gives no value.
std::optional<std::string> First(std::vector<std::string> chosen) {
    if (chosen.empty()) return std::nullopt;
    return std::move(chosen.front());
}

}  // namespace

void ShowMessageBox(HWND owner, const std::string& text, const std::string& detail) {
    RunTaskDialog(owner, text, detail, {}, IDOK, TDCBF_OK_BUTTON);
}

bool ShowMessageBoxOffering(HWND owner, const std::string& text, const std::string& detail,
                            const std::string& offer) {
    const std::wstring offerText = Wide(offer);
    // Only the offer button returns true; OK, Escape and the close box return false.
    const std::vector<TASKDIALOG_BUTTON> buttons{{kOfferButtonId, offerText.c_str()}};
    return RunTaskDialog(owner, text, detail, buttons, IDOK, TDCBF_OK_BUTTON) == kOfferButtonId;
}

bool AskQuestion(HWND owner, const std::string& text, const std::string& yes,
                 const std::string& no) {
    const std::wstring yesText = Wide(yes);
    const std::wstring noText = Wide(no);
    // "No" answers IDCANCEL, as Escape and the close box do: the safe choice.
    const std::vector<TASKDIALOG_BUTTON> buttons{{kYesButtonId, yesText.c_str()},
                                                 {IDCANCEL, noText.c_str()}};
    // No common buttons; the default is "No" (IDCANCEL), so Enter on the fresh box declines.
    return RunTaskDialog(owner, text, {}, buttons, IDCANCEL, 0) == kYesButtonId;
}

// The result of ShellExecuteW is not checked; a failure shows nothing.
void OpenFolderWindow(const std::string& folder) {
    ShellExecuteW(nullptr, L"open", Wide(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::optional<std::string> ChooseFolderDialog(HWND owner, const std::string& title,
                                              const std::string& startFolder) {
    return First(RunOpenDialog(owner, FOS_PICKFOLDERS, Wide(title), nullptr, startFolder));
}

std::optional<std::string> ChooseFileDialog(HWND owner, const std::string& catalogueFilter,
                                            const std::string& startFolder) {
    const FilterSpec filter = MakeFilter(catalogueFilter);
    // With no title, the dialog shows its own; a chosen file must exist.
    return First(RunOpenDialog(owner, FOS_FILEMUSTEXIST, {}, &filter, startFolder));
}

std::vector<std::string> ChooseFilesDialog(HWND owner, const std::string& catalogueFilter,
                                           const std::string& startFolder) {
    const FilterSpec filter = MakeFilter(catalogueFilter);
    return RunOpenDialog(owner, FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT, {}, &filter, startFolder);
}

}  // namespace kvd::win32
