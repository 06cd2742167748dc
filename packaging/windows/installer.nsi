; The Windows installer of the HLX-520 updater (makensis, from scripts/package-windows.sh): the programs in
; one folder, Start menu entries for the updater and the station with the updater's icon, the command line
; added to PATH on request, and an uninstaller listed in Apps & features.
;   makensis -DVERSION=<package version> -DFILE_VERSION=<a.b.c.d> -DSTAGE=<folder with the programs>
;            -DOUTFILE=<setup.exe> [-DSIGN=<signing script>] installer.nsi
; VERSION is the updater's and the firmware's (1.0.0+E1.02.00), shown in Apps & features; SIGN, a program
; that signs the file it is given in place, signs the uninstaller as it is made and the installer last.
; Installing: setup.exe [/S] [/ADDTOPATH] [/D=<folder>]; /ADDTOPATH adds the folder to the machine's PATH
; (in the dialog, the "Command line on PATH" component does the same).
; A 64-bit installer for 64-bit programs (and Wine without its 32-bit half runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "StrFunc.nsh"
!include "x64.nsh"
!include "WinMessages.nsh"
${StrRep}
${UnStrRep}

!define PRODUCT "HLX-520 Updater"
!define STATION "HLX-520 Station"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\HLX520Updater"
!define ENV_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
Icon "${STAGE}\hlx520-updater.ico"
UninstallIcon "${STAGE}\hlx520-updater.ico"
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"'
  !finalize '"${SIGN}" "%1"'
!endif
VIProductVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${FILE_VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "HLX-520 updater developers"

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  ; /ADDTOPATH on the command line selects the PATH component, for silent installs.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  ${IfNot} ${Errors}
    SectionGetFlags 1 $2
    IntOp $2 $2 | ${SF_SELECTED}
    SectionSetFlags 1 $2
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "${PRODUCT}" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\hlx520-updater.exe" "" "$INSTDIR\hlx520-updater.exe" 0
  ; The station carries no icon of its own: its entry shows the updater's.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${STATION}.lnk" "$INSTDIR\hlx520-station.exe" "" "$INSTDIR\hlx520-updater.ico" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} manual.lnk" "$INSTDIR\manual\README.html"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\hlx520-updater.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "HLX-520 updater developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Command line on PATH" SecPath
  ReadRegStr $0 HKLM "${ENV_KEY}" "Path"
  ; Added once: a second install into the same folder leaves PATH as it is.
  ${StrRep} $1 ";$0;" ";$INSTDIR;" ""
  ${If} $1 == ";$0;"
    ${If} $0 == ""
      StrCpy $0 "$INSTDIR"
    ${Else}
      StrCpy $0 "$0;$INSTDIR"
    ${EndIf}
    WriteRegExpandStr HKLM "${ENV_KEY}" "Path" "$0"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AddedToPath" 1
SectionEnd

Section "Uninstall"
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $0 == 1
    ReadRegStr $1 HKLM "${ENV_KEY}" "Path"
    ${UnStrRep} $1 ";$1;" ";$INSTDIR;" ";"
    ; Back without the separators that wrapped it.
    StrCpy $1 $1 "" 1
    StrCpy $1 $1 -1
    WriteRegExpandStr HKLM "${ENV_KEY}" "Path" "$1"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
  ${EndIf}
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${STATION}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} manual.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\hlx520-updater.exe"
  Delete "$INSTDIR\hlx520-flash.exe"
  Delete "$INSTDIR\hlx520-station.exe"
  Delete "$INSTDIR\hlx520-updater.ico"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\copyright.txt"
  RMDir /r "$INSTDIR\manual"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
