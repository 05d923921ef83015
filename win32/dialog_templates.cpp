/*
 * Builds a dialog, modeless or modal, from a template in the program's own resources, picked by
 * the language given rather than by the thread's. FindTemplate tries the matching language first,
 * then the system's own choice, and returns null when neither exists; both callers turn that null
 * into their failure value.
 */
#include "win32/dialog_templates.h"

#include "gpslog/message_catalogue.h"

namespace kvd::win32 {
namespace {

const DLGTEMPLATE* FindTemplate(int templateId, uint16_t languageId) {
    HMODULE module = GetModuleHandleW(nullptr);
    // Every language other than kLangIdJapanese maps to US English.
    const WORD language = languageId == kLangIdJapanese
                              ? MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)
                              : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    HRSRC resource = FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(templateId), language);
    if (resource == nullptr)
        resource = FindResourceW(module, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    if (resource == nullptr) return nullptr;
    HGLOBAL loaded = LoadResource(module, resource);
    return loaded != nullptr ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
}

}  // namespace

HWND CreateDialogInLanguage(int templateId, uint16_t language, HWND owner, DLGPROC procedure,
                            LPARAM parameter) {
    const DLGTEMPLATE* dialog = FindTemplate(templateId, language);
    if (dialog == nullptr) return nullptr;
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialog, owner, procedure,
                                      parameter);
}

INT_PTR RunDialogInLanguage(int templateId, uint16_t language, HWND owner, DLGPROC procedure,
                            LPARAM parameter) {
    const DLGTEMPLATE* dialog = FindTemplate(templateId, language);
    // -1 matches what DialogBoxIndirectParamW returns when it cannot make the dialog, so callers
    // test for one failure value.
    if (dialog == nullptr) return -1;
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog, owner, procedure, parameter);
}

}  // namespace kvd::win32
