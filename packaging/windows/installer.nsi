; The Windows installer: Wayfold for the installing user alone, without an
; administrator, in %LOCALAPPDATA%\Programs\Wayfold, with a Start-menu
; shortcut, a "Send To" shortcut (files sent to it are converted as a
; command-line batch, whose window closes by itself) and an uninstaller
; registered under the user's own key. Installing again reuses the folder of
; the earlier install; the settings in %APPDATA%\wayfold stay. /S installs
; and uninstalls silently; a silent setup fails (exit status 2) while Wayfold
; runs, rather than leave a mix of two versions.
;   makensis -DVERSION=x.y.z -DSOURCE=<folder with the files> -DICON=<wayfold.ico> -DOUTFILE=<setup.exe> installer.nsi
Unicode true
; A 64-bit installer for a 64-bit program (and one that runs where only
; 64-bit Windows programs can, such as a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Wayfold"

Name "Wayfold ${VERSION}"
BrandingText "Wayfold ${VERSION}"
OutFile "${OUTFILE}"
; A standard user installs for themself: the Start menu and Send To in their
; own profile (an elevated setup would write them into the administrator's).
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Wayfold"
InstallDirRegKey HKCU "${KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Wayfold"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Wayfold installer"
VIAddVersionKey "LegalCopyright" "Copyright © 2026 The Wayfold developers"
VIAddVersionKey "Comments" "MIT License"

; Modern UI 2's pages, with Wayfold's icon for the setup and the uninstaller.
; The finish page offers to start Wayfold and to open README.txt, as the
; user (the setup runs as the user, so the program does too).
!include MUI2.nsh
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_CUSTOMFUNCTION_GUIINIT WidenButtons
!define MUI_CUSTOMFUNCTION_UNGUIINIT un.WidenButtons
!define MUI_FINISHPAGE_RUN "$INSTDIR\wayfold.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
; Wayfold's picture on the welcome and finish pages, not NSIS's: drawn for
; 144 DPI (finish-picture), and fitted to the page's place at any DPI.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_WELCOMEFINISHPAGE_BITMAP_STRETCH FitControl
!define MUI_UNWELCOMEFINISHPAGE_BITMAP_STRETCH FitControl
; Modern UI's own texts speak of closing every application, updating system
; files and restarting the computer, which a setup for one user does not
; do; the finish page says where Wayfold now is.
!define MUI_WELCOMEPAGE_TEXT $(WelcomeText)
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_SUBTEXT $(DirectorySubtitle)
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT $(FinishText)
!define MUI_FINISHPAGE_RUN_TEXT $(FinishRun)
!define MUI_FINISHPAGE_SHOWREADME_TEXT $(FinishReadme)
!insertmacro MUI_PAGE_FINISH
; 「アンインストール元:」 is cut beside the folder: a shorter label.
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION $(UninstallFolder)
!define MUI_PAGE_HEADER_SUBTEXT $(UninstallSubtitle)
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The pages in the user's language: Japanese on a Japanese Windows, English
; (the first loaded) elsewhere. "/LANG=1033" or "/LANG=1041" chooses one; the
; uninstaller speaks the language the setup spoke.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
; NSIS's Japanese strings write 「フォルダ」, 「コンピュータ」, 「クリックし」 and a
; half-width 「ｱﾝｲﾝｽﾄｰﾙ」: Wayfold's texts write 「フォルダー」 and 「押す」,
; full width, as Windows' own do.
LangString ^UninstallBtn ${LANG_JAPANESE} "アンインストール(&U)"
LangString ^DirSubCaption ${LANG_JAPANESE} ": インストール フォルダー"
LangString ^DirText ${LANG_JAPANESE} "$(^NameDA) を次のフォルダーにインストールします。別のフォルダーにインストールするには、「参照」を押してフォルダーを選んでください。$_CLICK"
LangString ^DirSubText ${LANG_JAPANESE} "インストール先のフォルダー"
LangString ^DirBrowseText ${LANG_JAPANESE} "$(^NameDA) をインストールするフォルダーを選んでください:"
LangString ^ClickNext ${LANG_JAPANESE} "「次へ」を押して続けてください。"
LangString ^ClickInstall ${LANG_JAPANESE} "「インストール」を押すと、インストールを始めます。"
LangString ^ClickUninstall ${LANG_JAPANESE} "「アンインストール」を押すと、アンインストールを始めます。"
LangString WelcomeText ${LANG_ENGLISH} "Setup will install $(^NameDA) for this user alone. It needs no administrator rights, and it changes no system file.$\r$\n$\r$\n$_CLICK"
LangString WelcomeText ${LANG_JAPANESE} "$(^NameDA) を、このユーザーだけが使えるようにインストールします。管理者権限は必要ありません。システム ファイルは変更しません。$\r$\n$\r$\n$_CLICK"
LangString DirectorySubtitle ${LANG_ENGLISH} "Choose the folder in which to install $(^NameDA)."
LangString DirectorySubtitle ${LANG_JAPANESE} "$(^NameDA) をインストールするフォルダーを選んでください。"
LangString FinishText ${LANG_ENGLISH} "$(^NameDA) has been installed. Start it from the Start menu, or send files to it with Send To.$\r$\n$\r$\nClick Finish to close Setup."
LangString FinishText ${LANG_JAPANESE} "$(^NameDA) をインストールしました。スタート メニューと「送る」から使えます。$\r$\n$\r$\n「完了」を押すと、セットアップを閉じます。"
LangString FinishRun ${LANG_ENGLISH} "&Start Wayfold"
LangString FinishRun ${LANG_JAPANESE} "Wayfold を起動する(&R)"
LangString FinishReadme ${LANG_ENGLISH} "&Show README.txt"
LangString FinishReadme ${LANG_JAPANESE} "README.txt を表示する(&S)"
LangString ^UninstallingText ${LANG_ENGLISH} "$(^NameDA) will be uninstalled from the following folder. Your settings in %APPDATA%\wayfold stay. $_CLICK"
LangString ^UninstallingText ${LANG_JAPANESE} "$(^NameDA) を次のフォルダーからアンインストールします。設定 (%APPDATA%\wayfold) は削除されません。$_CLICK"
LangString UninstallSubtitle ${LANG_ENGLISH} "Remove $(^NameDA) from this user's programs."
LangString UninstallSubtitle ${LANG_JAPANESE} "$(^NameDA) を削除します。"
LangString UninstallFolder ${LANG_ENGLISH} "Folder:"
LangString UninstallFolder ${LANG_JAPANESE} "フォルダー:"
!include FileFunc.nsh

; NSIS's buttons are sized for English: 「インストール(I)」 and
; 「アンインストール(U)」 are cut. The Install button grows by half its width to
; the left, and the Back button moves with it; in pixels of the window as
; laid out, so the same at any DPI.
!macro WidenButtons un
Function ${un}WidenButtons
    GetDlgItem $0 $HWNDPARENT 1
    System::Call '*(i, i, i, i) p .r9'
    System::Call 'user32::GetWindowRect(p r0, p r9)'
    System::Call 'user32::MapWindowPoints(p 0, p $HWNDPARENT, p r9, i 2)'
    System::Call '*$9(i .r1, i .r2, i .r3, i .r4)'
    IntOp $5 $3 - $1 ; the width
    IntOp $6 $5 / 2 ; the growth
    IntOp $4 $4 - $2 ; the height
    IntOp $1 $1 - $6
    IntOp $5 $5 + $6
    System::Call 'user32::SetWindowPos(p r0, p 0, i r1, i r2, i r5, i r4, i 0x14)'
    GetDlgItem $0 $HWNDPARENT 3
    System::Call 'user32::GetWindowRect(p r0, p r9)'
    System::Call 'user32::MapWindowPoints(p 0, p $HWNDPARENT, p r9, i 2)'
    System::Call '*$9(i .r1, i .r2, i .r3, i .r4)'
    IntOp $1 $1 - $6
    System::Call 'user32::SetWindowPos(p r0, p 0, i r1, i r2, i 0, i 0, i 0x15)'
    System::Free $9
FunctionEnd
!macroend
!insertmacro WidenButtons ""
!insertmacro WidenButtons "un."

; Both programs hold the mutex "WayfoldRunning" while they run. The user is
; asked to close them; a silent setup ends with exit status 2. A Wayfold run
; as administrator holds a mutex that this setup may not open (access
; denied, 5): it runs too.
!macro WaitUntilWayfoldEnds un
Function ${un}WaitUntilWayfoldEnds
    check:
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "WayfoldRunning") p .r0 ?e'
        Pop $1
        IntPtrCmp $0 0 0 running running
        IntCmp $1 5 running done done
    running:
        IntPtrCmp $0 0 +2
        System::Call 'kernel32::CloseHandle(p r0)'
        IfSilent 0 ask
            SetErrorLevel 2
            Quit
    ask:
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Wayfold が実行中です。閉じてから [再試行] を押してください。$\r$\nWayfold is running. Close it, then press Retry." \
            /SD IDCANCEL IDRETRY check
        SetErrorLevel 2
        Quit
    done:
FunctionEnd
!macroend
!insertmacro WaitUntilWayfoldEnds ""
!insertmacro WaitUntilWayfoldEnds "un."

Function .onInit
    SetShellVarContext current
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/LANG=" $R1
    IfErrors +2
        StrCpy $LANGUAGE $R1
    Call WaitUntilWayfoldEnds
FunctionEnd

Function un.onInit
    SetShellVarContext current
    ReadRegStr $R0 HKCU "${KEY}" "Installer Language"
    StrCmp $R0 "" +2
        StrCpy $LANGUAGE $R0
    Call un.WaitUntilWayfoldEnds
FunctionEnd

Section "Wayfold"
    SetOutPath "$INSTDIR"
    File "${SOURCE}\wayfold.exe"
    File "${SOURCE}\wayfold-cli.exe"
    File "${SOURCE}\README.txt"
    File "${SOURCE}\LICENSE.txt"
    File "${SOURCE}\THIRD-PARTY-NOTICES.txt"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\Wayfold.lnk" "$INSTDIR\wayfold.exe"
    CreateShortcut "$SENDTO\Wayfold.lnk" "$INSTDIR\wayfold.exe"

    WriteRegStr HKCU "${KEY}" "DisplayName" "Wayfold"
    WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${KEY}" "Publisher" "Wayfold developers"
    WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\wayfold.exe"
    WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
    WriteRegStr HKCU "${KEY}" "Installer Language" $LANGUAGE
SectionEnd

; The user's settings in %APPDATA%\wayfold stay.
Section "Uninstall"
    Delete "$INSTDIR\wayfold.exe"
    Delete "$INSTDIR\wayfold-cli.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Wayfold.lnk"
    Delete "$SENDTO\Wayfold.lnk"
    DeleteRegKey HKCU "${KEY}"
SectionEnd
