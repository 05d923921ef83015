; The Windows installer: kvd2730-setup-VERSION.exe, made by scripts/package-windows with
; makensis from the same files as the zip. It installs for the signed-in user alone, without
; administrator rights, under %LOCALAPPDATA%\Programs\KVD2730:
;   - kvd2730.exe, kvd2730-cli.exe, README.txt and uninstall.exe;
;   - the Start menu entry KVD-2730;
;   - when chosen, the user's Run value KVD2730, which starts the program at sign-in;
;   - the entry among the installed apps (the user's Uninstall key KVD2730).
; Installing again over an installed copy upgrades it in place: the folder is kept, and so is
; the choice about the Run value unless it is changed. The settings (%APPDATA%\KVD2730) are
; never touched, by the installer or by the uninstaller.
;
; Silent: setup.exe /S installs; /AUTOSTART=1 or /AUTOSTART=0 says whether the program starts
; at sign-in (without it: no on a first install, as before on an upgrade); /D=FOLDER, the
; last option, names another folder. uninstall.exe /S removes it again. Exit status 0 done,
; 2 not done: a copy of the program is running, or an option was not understood.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=0.1.0 -DSTAGE=DIR -DICON=FILE.ico -DWIZARD=FILE.bmp
;          -DOUTFILE=FILE.exe kvd2730-setup.nsi
; STAGE holds kvd2730.exe, kvd2730-cli.exe and README.txt; WIZARD is the 164 x 314 picture of
; the last page.

!ifndef VERSION | STAGE | ICON | WIZARD | OUTFILE
  !error "VERSION, STAGE, ICON, WIZARD and OUTFILE must be defined (-DVERSION=... and so on)"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PROGRAM_KEY "KVD2730"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PROGRAM_KEY}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The program holds this mutex while it runs (one copy per sign-in).
!define PROGRAM_MUTEX "KVD2730"
!define SHORTCUT "$SMPROGRAMS\KVD-2730.lnk"

Name "KVD-2730"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\KVD2730"
; An installed copy is upgraded where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "KVD-2730 ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "KVD-2730 companion"
VIAddVersionKey /LANG=1033 "FileDescription" "KVD-2730 companion setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "2026 The kvd2730 maintainers"

Var Autostart        ; "1" or "0": what /AUTOSTART said, empty without it
Var PreviousFolder   ; where an installed copy is, empty when there is none

; --- pages ---------------------------------------------------------------------------------

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_COMPONENTSPAGE_TEXT_TOP "$(ComponentsTop)"
!insertmacro MUI_PAGE_COMPONENTS
; An upgrade stays in the installed folder: no folder to choose.
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\kvd2730.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(RunNow)"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(UninstallKeeps)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The language is the user's: Japanese on a Japanese Windows, English elsewhere.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

; --- texts ---------------------------------------------------------------------------------

LangString ProgramSection ${LANG_ENGLISH} "KVD-2730 (required)"
LangString ProgramSection ${LANG_JAPANESE} "KVD-2730 (必須)"
LangString ProgramDescription ${LANG_ENGLISH} "kvd2730.exe, kvd2730-cli.exe, the Start menu entry and the uninstaller."
LangString ProgramDescription ${LANG_JAPANESE} "kvd2730.exe、kvd2730-cli.exe、スタートメニューの項目とアンインストーラー。"
LangString AutostartSection ${LANG_ENGLISH} "Start when I sign in"
LangString AutostartSection ${LANG_JAPANESE} "サインイン時に起動する"
LangString AutostartDescription ${LANG_ENGLISH} "Starts KVD-2730 in the notification area each time you sign in to Windows."
LangString AutostartDescription ${LANG_JAPANESE} "Windows にサインインするたびに KVD-2730 を通知領域で起動します。"
LangString ComponentsTop ${LANG_ENGLISH} "KVD-2730 is installed for you alone; no administrator rights are needed."
LangString ComponentsTop ${LANG_JAPANESE} "KVD-2730 はこのユーザーにだけインストールされます。管理者の権限は要りません。"
LangString RunNow ${LANG_ENGLISH} "Start KVD-2730 now"
LangString RunNow ${LANG_JAPANESE} "KVD-2730 を今すぐ起動する"
LangString ShortcutComment ${LANG_ENGLISH} "Get the GPS logs of the KVD-2730 as KML files"
LangString ShortcutComment ${LANG_JAPANESE} "KVD-2730 の GPS ログを KML ファイルとして取得します"
LangString Running ${LANG_ENGLISH} "KVD-2730 is running. End it (right-click its icon in the notification area, then End) and choose Retry."
LangString Running ${LANG_JAPANESE} "KVD-2730 が起動しています。通知領域のアイコンを右クリックして「終了」を選び、「再試行」を押してください。"
LangString RunningNothingDone ${LANG_ENGLISH} "KVD-2730 is running; nothing was changed."
LangString RunningNothingDone ${LANG_JAPANESE} "KVD-2730 が起動しているため、何も変更しませんでした。"
LangString BadAutostart ${LANG_ENGLISH} "/AUTOSTART takes 1 (start when I sign in) or 0 (do not); nothing was installed."
LangString BadAutostart ${LANG_JAPANESE} "/AUTOSTART には 1 (サインイン時に起動する) か 0 (起動しない) を指定してください。何もインストールしませんでした。"
LangString UninstallKeeps ${LANG_ENGLISH} "KVD-2730 will be removed. Your settings ($APPDATA\KVD2730) and the files you saved stay."
LangString UninstallKeeps ${LANG_JAPANESE} "KVD-2730 を削除します。設定 ($APPDATA\KVD2730) と保存したファイルは残ります。"

; --- shared --------------------------------------------------------------------------------

; Waits until no copy of the program runs, asking the user to end it; a silent run or Cancel
; stops with exit status 2 before anything is changed. A running program's file cannot be
; replaced or deleted, and a half-replaced install is worse than none.
!macro WaitUntilProgramEnded
  ${Do}
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${PROGRAM_MUTEX}") p .r0'
    ${If} $0 P= 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY retry
    DetailPrint "$(RunningNothingDone)"
    SetErrorLevel 2
    Abort "$(RunningNothingDone)"
    retry:
  ${Loop}
!macroend

; Removes what an install put into a folder: only our own files, and the folder once it is
; empty, so that anything else kept there (a settings file of an older version, the user's
; own files) stays.
!macro RemoveProgramFiles folder
  Delete "${folder}\kvd2730.exe"
  Delete "${folder}\kvd2730-cli.exe"
  Delete "${folder}\README.txt"
  Delete "${folder}\uninstall.exe"
  RMDir "${folder}"
!macroend

; --- install -------------------------------------------------------------------------------

Section "$(ProgramSection)" ProgramSectionId
  SectionIn RO
  !insertmacro WaitUntilProgramEnded
  ; An upgrade to another folder (/D) takes the program away from the old one.
  ${If} $PreviousFolder != ""
  ${AndIf} $PreviousFolder != $INSTDIR
    !insertmacro RemoveProgramFiles "$PreviousFolder"
  ${EndIf}
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${STAGE}\kvd2730.exe"
  File "${STAGE}\kvd2730-cli.exe"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Started from the Start menu, the program's current folder is its own.
  CreateShortcut "${SHORTCUT}" "$INSTDIR\kvd2730.exe" "" "$INSTDIR\kvd2730.exe" 0 \
    SW_SHOWNORMAL "" "$(ShortcutComment)"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "KVD-2730"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kvd2730.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "$(AutostartSection)" AutostartSectionId
SectionEnd

; The Run value follows the choice: written when chosen, removed when not (an upgrade that
; unticks it stops the start at sign-in).
Section "-autostart"
  ${If} ${SectionIsSelected} ${AutostartSectionId}
    WriteRegStr HKCU "${RUN_KEY}" "${PROGRAM_KEY}" '"$INSTDIR\kvd2730.exe"'
  ${Else}
    DeleteRegValue HKCU "${RUN_KEY}" "${PROGRAM_KEY}"
  ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${ProgramSectionId} "$(ProgramDescription)"
  !insertmacro MUI_DESCRIPTION_TEXT ${AutostartSectionId} "$(AutostartDescription)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ReadRegStr $PreviousFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART=" $Autostart
  ${If} ${Errors}
    StrCpy $Autostart ""
  ${ElseIf} $Autostart != "1"
  ${AndIf} $Autostart != "0"
    MessageBox MB_OK|MB_ICONSTOP "$(BadAutostart)" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ; Without the option an upgrade keeps what the installed copy does at sign-in.
  ${If} $Autostart == ""
  ${AndIf} $PreviousFolder != ""
    ClearErrors
    ReadRegStr $0 HKCU "${RUN_KEY}" "${PROGRAM_KEY}"
    ${IfNot} ${Errors}
      StrCpy $Autostart "1"
    ${EndIf}
  ${EndIf}
  ${If} $Autostart == "1"
    !insertmacro SelectSection ${AutostartSectionId}
  ${EndIf}
FunctionEnd

Function SkipFolderOnUpgrade
  ${If} $PreviousFolder != ""
    Abort
  ${EndIf}
FunctionEnd

; --- uninstall -----------------------------------------------------------------------------

Section "Uninstall"
  !insertmacro WaitUntilProgramEnded
  ; The value is ours whatever folder it names: only the installer writes it.
  DeleteRegValue HKCU "${RUN_KEY}" "${PROGRAM_KEY}"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  !insertmacro RemoveProgramFiles "$INSTDIR"
SectionEnd
