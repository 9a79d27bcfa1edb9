; The installer of talven for 64-bit Windows, made by the Windows build's
; windows-dist target (packaging/windows/windows.cmake, dist.cmake):
;
;   makensis -DVERSION=1.0 -DVERSION_4=1.0.0.0 -DSTAGE=DIR -DOUTFILE=SETUP.EXE talven.nsi
;
; with DIR holding what `cmake --install` of the build put there.  The
; installer, in this order:
;
;   1. copies the programs, MESSAGES.TXT and README-Windows.txt into
;      Program Files (C:\Program Files\talven) and registers the
;      uninstaller in Windows' list of programs;
;   2. lays the callbook out in the folder it asked for (by default
;      %ProgramData%\talven\calls) with talven-book.exe init and the own
;      call it asked for; on a callbook that is there already with
;      init --repair, which keeps the books and takes the call given;
;   3. sets what the daily update takes (talven-book.exe settings: Canada's
;      list or not, the public sites or a mirror);
;   4. lets the installing account write in the callbook's folder, which
;      its daily task updates without the administrator's rights;
;   5. makes the callbook's talven.CFG the computer's default,
;      %ProgramData%\talven\talven.CFG, which talven.exe reads last, so a
;      logger running in any folder under any account finds it;
;   6. registers the daily update in the Task Scheduler (talven-book.exe
;      schedule), and
;   7. starts the first update in the background, hidden, and ends.
;
; What each step printed is kept in setup.log beside the programs.  The
; uninstaller deletes the daily task, the programs and its entry in the
; list of programs; it keeps the callbook and the computer's default
; unless asked (its page's box, or /REMOVEDATA), and then
; deletes only what the tools make in the callbook's folder.
;
; Silent use:
;
;   talven-VERSION-windows-x64-setup.exe /S /CALL=K3ABC [/ROOT=FOLDER]
;       [/CANADA[=yes|no]] [/SOURCE=URL] [/D=C:\Program Files\talven]
;   "C:\Program Files\talven\uninstall.exe" /S [/REMOVEDATA]
;
; /ROOT= is the callbook's folder (quoted where it has spaces:
; /ROOT="C:\Ham Radio\calls"); /CANADA takes Canada's list too, /CANADA=no
; not, and without either it is as the installation before; /SOURCE= is a
; mirror of the public sites (without it the source is kept); /D= (NSIS's
; own, for the programs' folder) comes last and unquoted.  Left out, the
; call and the folder are the earlier installation's.  A silent
; installation without a call, or with one that is no call, installs
; nothing and ends with status 2; one whose callbook could not be laid
; out ends with status 1.  The other steps are judged by what they leave:
; talven-book.exe status FOLDER tells the daily task and the first update,
; setup.log what each step printed.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!ifndef VERSION | VERSION_4 | STAGE | OUTFILE
  !error "give -DVERSION=1.0 -DVERSION_4=1.0.0.0 -DSTAGE=DIR -DOUTFILE=FILE"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include x64.nsh
!include nsDialogs.nsh

; The installation's own key, and its entry in the list of programs.
!define REGKEY "Software\talven"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\talven"
; The longest callbook folder that talven.CFG can name (talven-book init).
!define ROOT_LONGEST 68

Name "talven ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\talven"
InstallDirRegKey HKLM "${REGKEY}" "InstallDir"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_4}"
VIAddVersionKey /LANG=1033 "ProductName" "talven"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "talven ${VERSION} setup: amateur-radio callbook lookup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "talven maintainers"

Var Call        ; the station's own call
Var Root        ; the callbook's folder
Var Canada      ; 1: the daily update takes Canada's list too
Var Source      ; a mirror of the public sites, or ""
Var RemoveData  ; 1: the uninstaller deletes the callbook too
Var CallField
Var CanadaBox
Var DataBox
Var Log         ; the handle of setup.log
Var Failed      ; 1 once a step that the callbook needs has failed

; ------------------------------------------------------------------ pages

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs talven ${VERSION}, which looks amateur-radio calls up in a callbook on this computer for a logging program, and talven-book, which makes the callbook from the public US licence data and brings it up to date every day.$\r$\n$\r$\nThe callbook is laid out for every account of the computer, and its first update starts at the end."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
Page custom StationPage StationPageLeave
!define MUI_PAGE_HEADER_TEXT "The callbook's folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where the books and their daily updates are kept."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The callbook is kept in this folder, read by talven for every account of the computer and brought up to date every day. An existing callbook there is kept, with the call just given.$\r$\n$\r$\nThe folder's path may have at most ${ROOT_LONGEST} characters, and no ; or #."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Callbook folder"
!define MUI_DIRECTORYPAGE_VARIABLE $Root
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE RootPageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The details stay on the screen until Next.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_TITLE "talven is installed"
!define MUI_FINISHPAGE_TEXT "Your logger's callbook program is$\r$\n$INSTDIR\talven.exe$\r$\n$\r$\nThe first update runs in the background now; talven-book.exe status shows how it went."
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.DataPage un.DataPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ------------------------------------------------------------------ checks

; $0: "" when $Call is a call talven-book init takes (letters and digits
; only), else what is wrong with it.  $Call is put in capitals.
Function CheckCall
  StrCpy $0 ""
  ${If} $Call == ""
    StrCpy $0 "Give your own call: it heads every record talven prints."
    Return
  ${EndIf}
  ${StrFilter} "$Call" "+12" "" "" $1
  ; StrCmp does not tell capitals from small letters, so only a character
  ; that is neither a letter nor a digit (which the filter dropped) makes
  ; the two differ.
  ${If} $1 != $Call
    StrCpy $0 "The call $\"$Call$\" holds other characters than letters and digits."
    Return
  ${EndIf}
  StrCpy $Call $1
FunctionEnd

; $0: "" when $Root is a folder talven.CFG can name, else why not.
Function CheckRoot
  StrCpy $0 ""
  StrLen $1 $Root
  ${StrFilter} "$Root" "" "" ";#" $2
  ${If} $1 == 0
    StrCpy $0 "Give the callbook's folder."
  ${ElseIf} $1 > ${ROOT_LONGEST}
    StrCpy $0 "The callbook's folder $\"$Root$\" has $1 characters; talven.CFG can name one of at most ${ROOT_LONGEST}."
  ${ElseIf} $2 != $Root
    StrCpy $0 "The callbook's folder $\"$Root$\" holds ; or #, which end a value of talven.CFG."
  ${Else}
    StrCpy $1 $Root 2 1
    ${If} $1 != ":\"
      StrCpy $0 "Give the callbook's folder with its drive, as C:\ProgramData\talven\calls."
    ${EndIf}
  ${EndIf}
FunctionEnd

; ------------------------------------------------------------------ switches

; Reads the command line as Windows' C runtime splits it into arguments
; (CommandLineToArgvW), so /ROOT="C:\Ham Radio\calls" and
; "/ROOT=C:\Ham Radio\calls" are the same switch and a value may hold '/'
; (FileFunc's GetOptions ends a value at the first '/').  Each switch's name
; is taken in any case; the others, NSIS's own among them, are left alone.
; Sets $Call, $Root, $Source, $Canada and $RemoveData from the ones given.
!macro READ_SWITCHES un
Function ${un}ReadSwitches
  System::Call 'kernel32::GetCommandLineW() w .r0'
  System::Call 'shell32::CommandLineToArgvW(w r0, *i .r1) p .r2'
  ${If} $2 P= 0
    Return
  ${EndIf}
  StrCpy $3 1
  ${While} $3 < $1
    IntPtrOp $4 $3 * ${NSIS_PTR_SIZE}
    IntPtrOp $4 $2 + $4
    System::Call '*$4(p .r5)'
    System::Call '*$5(&w${NSIS_MAX_STRLEN} .r6)'
    StrCpy $7 $6 6
    StrCpy $8 $6 "" 6
    ${If} $7 == "/CALL="
      StrCpy $Call $8
    ${ElseIf} $7 == "/ROOT="
      StrCpy $Root $8
    ${EndIf}
    StrCpy $7 $6 8
    StrCpy $8 $6 "" 8
    ${If} $7 == "/SOURCE="
      StrCpy $Source $8
    ${EndIf}
    ${If} $6 == "/CANADA"
    ${OrIf} $6 == "/CANADA=yes"
      StrCpy $Canada 1
    ${ElseIf} $6 == "/CANADA=no"
      StrCpy $Canada 0
    ${ElseIf} $6 == "/REMOVEDATA"
      StrCpy $RemoveData 1
    ${EndIf}
    IntOp $3 $3 + 1
  ${EndWhile}
  System::Call 'kernel32::LocalFree(p r2)'
FunctionEnd
!macroend
!insertmacro READ_SWITCHES ""
!insertmacro READ_SWITCHES "un."

; ------------------------------------------------------------------ installer

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "talven ${VERSION} is for 64-bit Windows." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  SetRegView 64
  ; $APPDATA is %ProgramData% from here on: the computer's, not the
  ; installing account's.
  SetShellVarContext all
  ; An earlier installation's answers, else the defaults.
  ReadRegStr $Call HKLM "${REGKEY}" "Call"
  ReadRegStr $Root HKLM "${REGKEY}" "Root"
  ${If} $Root == ""
    StrCpy $Root "$APPDATA\talven\calls"
  ${EndIf}
  ReadRegDWORD $Canada HKLM "${REGKEY}" "Canada"
  ${If} $Canada != 1
    StrCpy $Canada 0
  ${EndIf}
  StrCpy $Source ""
  Call ReadSwitches

  ; Without the pages, what they would have checked is checked here.
  ${If} ${Silent}
    Call CheckCall
    ${If} $0 == ""
      Call CheckRoot
    ${EndIf}
    ${If} $0 != ""
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function StationPage
  !insertmacro MUI_HEADER_TEXT "Your station" "The call every record's heading names."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 20u "Your own call, which heads every record talven prints (letters and digits):"
  Pop $0
  ${NSD_CreateText} 0 22u 35% 12u "$Call"
  Pop $CallField
  ${NSD_CreateCheckbox} 0 48u 100% 20u "Canada's list of amateur stations too: the daily update takes it beside the US licence data."
  Pop $CanadaBox
  ${If} $Canada == 1
    ${NSD_Check} $CanadaBox
  ${EndIf}
  ${NSD_SetFocus} $CallField
  nsDialogs::Show
FunctionEnd

Function StationPageLeave
  ${NSD_GetText} $CallField $Call
  ${NSD_GetState} $CanadaBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $Canada 1
  ${Else}
    StrCpy $Canada 0
  ${EndIf}
  Call CheckCall
  ${If} $0 != ""
    MessageBox MB_ICONEXCLAMATION "$0"
    Abort
  ${EndIf}
FunctionEnd

Function RootPageLeave
  Call CheckRoot
  ${If} $0 != ""
    MessageBox MB_ICONEXCLAMATION "$0"
    Abort
  ${EndIf}
FunctionEnd

; Runs the command line $0 hidden, waiting for it, and writes it, what it
; printed and its exit status into setup.log and the details.  $1: the
; exit status ("error" when it could not be started).
Function Run
  DetailPrint "> $0"
  FileWrite $Log "> $0$\r$\n"
  nsExec::ExecToStack $0
  Pop $1
  Pop $2
  ; The output, as much of it as a string of NSIS holds (1024 characters);
  ; each FileWrite takes one such string too.
  DetailPrint "$2"
  FileWrite $Log "$2"
  StrLen $3 $2
  ${If} $3 >= 1023
    FileWrite $Log " [...]"
  ${EndIf}
  FileWrite $Log "$\r$\nexit status $1$\r$\n$\r$\n"
FunctionEnd

; Copies $0 to $1 whole: into a file beside it first, then over it in one
; rename, so a lookup starting meanwhile reads the old file or the new
; one.  $2: 0 when it was copied.
Function CopyWhole
  Delete "$1.new"
  ClearErrors
  CopyFiles /SILENT /FILESONLY "$0" "$1.new"
  ${If} ${Errors}
    StrCpy $2 1
    Return
  ${EndIf}
  ; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
  System::Call 'kernel32::MoveFileExW(w "$1.new", w "$1", i 9) i .r3'
  ${If} $3 == 0
    Delete "$1.new"
    StrCpy $2 1
  ${Else}
    StrCpy $2 0
  ${EndIf}
FunctionEnd

Section "talven"
  SectionIn RO
  StrCpy $Failed 0
  SetOutPath "$INSTDIR"
  File "${STAGE}/talven.exe"
  File "${STAGE}/talven-book.exe"
  File "${STAGE}/MESSAGES.TXT"
  File "${STAGE}/README-Windows.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  FileOpen $Log "$INSTDIR\setup.log" w
  FileWrite $Log "talven ${VERSION}: the callbook $Root for $Call$\r$\n$\r$\n"

  WriteRegStr HKLM "${REGKEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${REGKEY}" "Root" "$Root"
  WriteRegStr HKLM "${REGKEY}" "Call" "$Call"
  WriteRegDWORD HKLM "${REGKEY}" "Canada" $Canada
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "talven ${VERSION} (callbook lookup)"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "talven maintainers"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\talven-book.exe"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" "$0"

  ; The callbook: a new one, or the one there with the call given.  The
  ; installing account's own default (%APPDATA%) is left alone: the
  ; computer's, below, serves every account.
  StrCpy $R9 "$\"$INSTDIR\talven-book.exe$\""
  StrCpy $R8 '--call $Call --no-default'
  ${If} ${FileExists} "$Root\STATION.DAT"
    StrCpy $0 '$R9 init "$Root" --repair $R8'
  ${Else}
    StrCpy $0 '$R9 init "$Root" $R8'
  ${EndIf}
  Call Run
  ${If} $1 != 0
    StrCpy $Failed 1
  ${EndIf}

  ${If} $Failed == 0
    ${If} $Canada == 1
      StrCpy $0 '$R9 settings "$Root" --canada yes'
    ${Else}
      StrCpy $0 '$R9 settings "$Root" --canada no'
    ${EndIf}
    ${If} $Source != ""
      StrCpy $0 '$0 --source "$Source"'
    ${EndIf}
    Call Run

    ; The daily task runs as the installing account, without the
    ; administrator's rights this installer has; the files the installer's
    ; steps made belong to the administrators, so the account is let
    ; change them.
    ReadEnvStr $2 USERDOMAIN
    ReadEnvStr $3 USERNAME
    ${If} $3 != ""
      ${If} $2 != ""
        StrCpy $3 "$2\$3"
      ${EndIf}
      StrCpy $0 '"$SYSDIR\icacls.exe" "$Root" /grant "$3:(OI)(CI)M" /T /Q'
      Call Run
    ${EndIf}

    ; The computer's default configuration, for every account.
    CreateDirectory "$APPDATA\talven"
    StrCpy $0 "$Root\talven.CFG"
    StrCpy $1 "$APPDATA\talven\talven.CFG"
    Call CopyWhole
    ${If} $2 == 0
      DetailPrint "made $1 a copy of $0, so talven started under any account finds this callbook"
      FileWrite $Log "made $1 a copy of $0$\r$\n$\r$\n"
    ${Else}
      DetailPrint "could not make $1 a copy of $0"
      FileWrite $Log "could not make $1 a copy of $0$\r$\n$\r$\n"
      StrCpy $Failed 1
    ${EndIf}

    StrCpy $0 '$R9 schedule "$Root"'
    Call Run
    ${If} $1 != 0
      MessageBox MB_ICONEXCLAMATION "The daily update of $Root could not be registered with the Task Scheduler; $INSTDIR\setup.log says why. talven-book.exe schedule $\"$Root$\" registers it later." /SD IDOK
    ${EndIf}

    ; The first update, in the background and hidden: it downloads the
    ; whole weekly file, which may take minutes, and status tells how it
    ; went.
    ExecShell "open" "$INSTDIR\talven-book.exe" 'update "$Root"' SW_HIDE
    FileWrite $Log "started: $R9 update $\"$Root$\"$\r$\n"
  ${EndIf}
  FileClose $Log

  ${If} $Failed == 1
    MessageBox MB_ICONSTOP "The callbook in $Root could not be made; $INSTDIR\setup.log says why." /SD IDOK
    SetErrorLevel 1
  ${EndIf}
SectionEnd

; ------------------------------------------------------------------ uninstaller

; Only what the tools make in the callbook's folder goes: a file of the
; user's own there is kept, and the folder with it.
Function un.RemoveData
  ${If} $Root != ""
  ${AndIf} ${FileExists} "$Root\talven.CFG"
    Delete "$Root\talven.CFG"
    Delete "$Root\STATION.DAT"
    Delete "$Root\MESSAGES.TXT"
    Delete "$Root\update.conf"
    Delete "$Root\update.log"
    RMDir /r "$Root\CALLBK"
    RMDir /r "$Root\DXBOOKS"
    RMDir /r "$Root\wp"
    RMDir /r "$Root\cache"
    ; The previous generations and the leftovers of a write cut short:
    ; the tools' hidden names, each beginning with '.'.
    FindFirst $0 $1 "$Root\.*"
    ${DoWhile} $1 != ""
      ${If} $1 != "."
      ${AndIf} $1 != ".."
        RMDir /r "$Root\$1"
        Delete "$Root\$1"
      ${EndIf}
      FindNext $0 $1
    ${Loop}
    FindClose $0
    RMDir "$Root"
  ${EndIf}
  Delete "$APPDATA\talven\talven.CFG"
  RMDir "$APPDATA\talven"
FunctionEnd

Section "-un.talven"
  ; The daily task first, while the tool that deletes it is there.
  ${If} $Root != ""
    nsExec::ExecToLog '"$INSTDIR\talven-book.exe" schedule "$Root" --off'
    Pop $0
  ${EndIf}
  Delete "$INSTDIR\talven.exe"
  Delete "$INSTDIR\talven-book.exe"
  Delete "$INSTDIR\MESSAGES.TXT"
  Delete "$INSTDIR\README-Windows.txt"
  Delete "$INSTDIR\setup.log"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTKEY}"
  DeleteRegKey HKLM "${REGKEY}"
  ${If} $RemoveData == 1
    Call un.RemoveData
  ${EndIf}
SectionEnd

Function un.DataPage
  !insertmacro MUI_HEADER_TEXT "The callbook" "The programs and the daily update are removed."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
  ${OrIf} $Root == ""
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 36u "The callbook in $Root is kept, with the computer's default that names it, unless you tick the box: a later installation takes it up again."
  Pop $0
  ${NSD_CreateCheckbox} 0 44u 100% 24u "Remove the callbook too: its books, downloads and configuration (files of your own there are kept)"
  Pop $DataBox
  ${If} $RemoveData == 1
    ${NSD_Check} $DataBox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function un.DataPageLeave
  ${NSD_GetState} $DataBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RemoveData 1
  ${Else}
    StrCpy $RemoveData 0
  ${EndIf}
FunctionEnd


Function un.onInit
  SetRegView 64
  SetShellVarContext all
  ReadRegStr $Root HKLM "${REGKEY}" "Root"
  StrCpy $RemoveData 0
  Call un.ReadSwitches
FunctionEnd
