; The Windows installer (make windows; see make-installer.sh beside it, which gives the defines
; below): a per-user setup that needs no administrator. It puts what the zip holds into the
; user's programs folder, a Start menu shortcut that starts in the user's Documents folder (the
; editor's file dialogs open in the folder it starts in), an uninstaller with its entry in
; "Apps & features", and on request deftool's folder on the user's PATH. No file association:
; ".def" is also the extension of the linker's module-definition files.
;
;   VERSION  PRODUCT  COMPANY  COPYRIGHT  URL     the release's names
;   STAGE    the folder the zip is made of        FILES  the list of its files (an .nsh)
;   ICON     the program's icon                   OUTFILE  the setup to write
;
; Silent use: setup.exe /S [/AddToPath] [/D=FOLDER], and uninstall.exe /S.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS Win10
ManifestDPIAware true

!include FileFunc.nsh
!include LogicLib.nsh
!include MUI2.nsh
!include WinMessages.nsh
!include ${FILES}

; The longest string NSIS holds whole
!define /math PATH_LIMIT ${NSIS_MAX_STRLEN} - 1
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KarvoEditor"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; FOLDERID_UserProgramFiles: where Windows puts programs installed for one user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartEditor
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; --- The user's PATH --------------------------------------------------------------------------
; HKCU\Environment's Path, read and written whole. NSIS's strings hold NSIS_MAX_STRLEN - 1
; characters, and a longer value reads as none at all: such a Path is never written, since
; writing it would lose the user's folders.

!macro PATH_FUNCTIONS un
; ReadUserPath: $R0 the user's Path ("" where there is none); $R8 1 where it could be read whole
; (or there is none), 0 where it is too long to change safely.
Function ${un}ReadUserPath
  Push $0
  Push $1
  StrCpy $R8 1
  ClearErrors
  ReadRegStr $R0 HKCU "Environment" "Path"
  ${If} ${Errors}
    ; No Path at all, or one NSIS could not read: it is there if a value of that name is.
    StrCpy $R0 ""
    StrCpy $0 0
    ${Do}
      EnumRegValue $1 HKCU "Environment" $0
      ${IfThen} $1 == "" ${|} ${ExitDo} ${|}
      ${If} $1 == "Path"
        StrCpy $R8 0
        ${ExitDo}
      ${EndIf}
      IntOp $0 $0 + 1
    ${Loop}
  ${Else}
    StrLen $0 $R0
    ${IfThen} $0 >= ${PATH_LIMIT} ${|} StrCpy $R8 0 ${|}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; PathWithout: $R0 a Path, $R1 a folder; gives $R2, the Path without the entries that name the
; folder (compared as Windows compares names, without case, a closing backslash or not).
Function ${un}PathWithout
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  Push $R7
  StrCpy $R2 ""
  StrCpy $R4 $R0  ; what is left to read
  StrCpy $R7 1    ; the next entry kept is the first
  ${DoWhile} $R4 != ""
    StrCpy $R5 0
    ${Do}
      StrCpy $R3 $R4 1 $R5
      ${If} $R3 == ";"
      ${OrIf} $R3 == ""
        ${ExitDo}
      ${EndIf}
      IntOp $R5 $R5 + 1
    ${Loop}
    StrCpy $R3 $R4 $R5  ; the entry
    IntOp $R5 $R5 + 1
    StrCpy $R4 $R4 "" $R5  ; after its semicolon
    StrCpy $R6 $R3 "" -1
    ${If} $R6 == "\"
      StrCpy $R6 $R3 -1
    ${Else}
      StrCpy $R6 $R3
    ${EndIf}
    ${If} $R6 != $R1
      ${If} $R7 = 1
        StrCpy $R2 $R3
        StrCpy $R7 0
      ${Else}
        StrCpy $R2 "$R2;$R3"
      ${EndIf}
    ${EndIf}
  ${Loop}
  Pop $R7
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
FunctionEnd
!macroend
!insertmacro PATH_FUNCTIONS ""
!insertmacro PATH_FUNCTIONS "un."

!macro TELL_PATH_CHANGED
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

!define PATH_TOO_LONG "Your PATH is too long for the setup to change it safely.$\r$\nAdd this folder to it yourself to run deftool from any folder:$\r$\n"

Function AddToPath
  Call ReadUserPath
  ${If} $R8 = 0
    DetailPrint "Your PATH is too long for the setup to change it: add $INSTDIR to it yourself."
    MessageBox MB_ICONEXCLAMATION "${PATH_TOO_LONG}$INSTDIR" /SD IDOK
    Return
  ${EndIf}
  StrCpy $R1 $INSTDIR
  Call PathWithout
  ${If} $R2 != $R0
    DetailPrint "deftool's folder is on your PATH already."
    Return
  ${EndIf}
  StrCpy $0 $R0 "" -1
  ${If} $R0 == ""
    StrCpy $R2 $INSTDIR
  ${ElseIf} $0 == ";"
    StrCpy $R2 "$R0$INSTDIR"
  ${Else}
    StrCpy $R2 "$R0;$INSTDIR"
  ${EndIf}
  StrLen $0 $R2
  ${If} $0 >= ${PATH_LIMIT}
    DetailPrint "Your PATH is too long for the setup to change it: add $INSTDIR to it yourself."
    MessageBox MB_ICONEXCLAMATION "${PATH_TOO_LONG}$INSTDIR" /SD IDOK
    Return
  ${EndIf}
  WriteRegExpandStr HKCU "Environment" "Path" $R2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "AddedToPath" 1
  !insertmacro TELL_PATH_CHANGED
  DetailPrint "Added $INSTDIR to your PATH: deftool runs from any new command prompt."
FunctionEnd

Function un.RemoveFromPath
  Call un.ReadUserPath
  ${If} $R8 = 0
    DetailPrint "Your PATH is too long to change safely: remove $INSTDIR from it yourself."
    Return
  ${EndIf}
  StrCpy $R1 $INSTDIR
  Call un.PathWithout
  ${IfThen} $R2 == $R0 ${|} Return ${|}
  ${If} $R2 == ""
    DeleteRegValue HKCU "Environment" "Path"
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" $R2
  ${EndIf}
  !insertmacro TELL_PATH_CHANGED
  DetailPrint "Removed $INSTDIR from your PATH."
FunctionEnd

; --- Installing -------------------------------------------------------------------------------

Section "${PRODUCT} and deftool" SectionPrograms
  SectionIn RO
  !insertmacro KARVO_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut's start folder is the folder set last.
  SetOutPath "$DOCUMENTS"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\KarvoEditor.exe" "" "$INSTDIR\KarvoEditor.exe" 0 \
    SW_SHOWNORMAL "" "Edit the game's string tables"
  SetOutPath "$INSTDIR"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\KarvoEditor.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${URL}/issues"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Run deftool from any command prompt (adds its folder to your PATH)" SectionPath
  Call AddToPath
SectionEnd

Function .onInit
  ; /AddToPath on the command line chooses the PATH too (for silent installs).
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AddToPath" $1
  ${IfNot} ${Errors}
    SectionGetFlags ${SectionPath} $1
    IntOp $1 $1 | ${SF_SELECTED}
    SectionSetFlags ${SectionPath} $1
  ${EndIf}
FunctionEnd

; From the finish page: the editor starts in Documents, as from its shortcut.
Function StartEditor
  SetOutPath "$DOCUMENTS"
  Exec '"$INSTDIR\KarvoEditor.exe"'
  SetOutPath "$INSTDIR"
FunctionEnd

; --- Uninstalling ----------------------------------------------------------------------------
; Only what the setup put there goes: a folder the user chose that holds files of their own
; keeps them.

; NOT_RUNNING PROGRAM: waits until PROGRAM (a file of the installation) is not running, asking
; the user to close it; cancelled (and in a silent uninstall) the uninstall stops before it has
; removed anything. A running program's file can't be removed: without this, the uninstaller
; would take everything else, the entry in "Apps & features" too, and leave the program behind.
!macro NOT_RUNNING PROGRAM
  ${Do}
    ClearErrors
    ${IfNot} ${FileExists} "$INSTDIR\${PROGRAM}"
      ${ExitDo}
    ${EndIf}
    ; Windows lets no one write to the file of a program that runs.
    FileOpen $0 "$INSTDIR\${PROGRAM}" a
    ${IfNot} ${Errors}
      FileClose $0
      ${ExitDo}
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PROGRAM} is running. Close it, then choose Retry." /SD IDCANCEL IDCANCEL`
      SetErrorLevel 2
      Abort "${PROGRAM} is running: nothing was removed."
    ${EndIf}
  ${Loop}
!macroend

Section "Uninstall"
  !insertmacro NOT_RUNNING KarvoEditor.exe
  !insertmacro NOT_RUNNING deftool.exe
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $0 = 1
    Call un.RemoveFromPath
  ${EndIf}
  Delete "${SHORTCUT}"
  !insertmacro KARVO_DELETE_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
