// Shows one of the desktop program's upload questions as kvd2730.exe shows it (the same task
// dialog, the same texts from the presenters' texts), so that a test under Wine can see and
// picture the box: the transfer window's update mode has no way in from the start dialog.
//   question_box.exe LANGID (1|2) FILE
// LANGID 1041 is Japanese. 1 is the question with the facts, 2 the one for a file whose
// extension is not .FPT. Exits with 1 when the user chose yes, 0 for no, 2 for a file that
// cannot be sent.
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "presenters/desktop_texts.h"
#include "transfer/upload_question.h"
#include "win32/prompts.h"
#include "win32/wide_text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr || count != 4) return 3;
    const auto language = static_cast<uint16_t>(std::wcstol(args[1], nullptr, 10));
    const bool second = std::wstring(args[2]) == L"2";
    kvd::UploadFacts facts;
    if (!kvd::DescribeUpload(kvd::UploadKind::GpsPointData, kvd::win32::Utf8(args[3]), facts)
             .Succeeded())
        return 2;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const std::string text = second ? kvd::UnusualExtensionQuestion(facts, language)
                                    : kvd::UploadQuestion(facts, language);
    const std::string yes(kvd::Say(second ? kvd::kTextSendAnyway : kvd::kTextReplace, language));
    const std::string no(kvd::Say(kvd::kTextCancel, language));
    return kvd::win32::AskQuestion(nullptr, text, yes, no) ? 1 : 0;
}
