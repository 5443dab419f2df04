# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows installer: Gradwandler and its weather service under Program Files, the service
# registered and started (automatic start, LocalService, loopback port 80 only), a Start-menu
# shortcut, and an entry under installed apps whose uninstaller takes all of it away again.
# /S installs or uninstalls silently.
#
#   makensis -DVERSION=0.1.0 -DSTAGE=<installed files> -DSOURCE=<source tree> -DOUTFILE=<setup.exe>
#
# STAGE holds what `cmake --install` puts there: gradwandler.exe, gradwandler-wetterdienst.exe,
# README.md and the licences folder.

!macro Require NAME
  !ifndef ${NAME}
    !error "${NAME} is not defined (makensis -D${NAME}=...; see the head of this file)"
  !endif
!macroend
!insertmacro Require VERSION
!insertmacro Require STAGE
!insertmacro Require SOURCE
!insertmacro Require OUTFILE

!define PRODUCT "Gradwandler"
!define PUBLISHER "The Gradwandler developers"
!define SERVICE "gradwandler-wetterdienst"
!define SERVICE_NAME "Gradwandler-Wetterdienst"
!define SERVICE_ARGUMENTS "--windows-service --listen 127.0.0.1 --listen ::1 --port 80"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Unicode true
# A 64-bit installer: its programs are 64-bit, and Wine's 64-bit prefix runs only this stub.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "FileDescription" "${PRODUCT} ${VERSION} Installation"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "GPL-3.0-or-later"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "StrFunc.nsh"
${StrStr}
${UnStrStr}

!define MUI_ICON "${SOURCE}\assets\gradwandler.ico"
!define MUI_UNICON "${SOURCE}\assets\gradwandler.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\gradwandler.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Gradwandler starten"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSES\GPL-3.0-or-later.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

# Waits up to 15 s until the service has stopped (or does not exist); the installer must not
# replace or remove its executable while it runs. PREFIX is "" in the installer and "Un" in the
# uninstaller, which has its own copy of StrStr.
!macro WaitForServiceStop PREFIX
  Push $0
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    nsExec::ExecToStack 'sc query ${SERVICE}'
    Pop $0  # sc's exit code: 1060 when there is no such service
    Pop $1  # its output
    ${If} $0 != 0
      ${Break}
    ${EndIf}
    ${${PREFIX}StrStr} $0 $1 "STOPPED"
    ${If} $0 != ""
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
    ${If} $2 > 30
      DetailPrint "Der Dienst ${SERVICE} hält nicht an."
      ${Break}
    ${EndIf}
    Sleep 500
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
!macroend

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Gradwandler" SecMain
  SectionIn RO

  # An earlier installation's service holds its executable: stop it before replacing files.
  nsExec::ExecToStack 'sc query ${SERVICE}'
  Pop $0
  Pop $1
  StrCpy $R0 $0  # 0: the service exists already
  ${If} $R0 == 0
    nsExec::ExecToLog 'sc stop ${SERVICE}'
    Pop $0
    !insertmacro WaitForServiceStop ""
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE}\gradwandler.exe"
  File "${STAGE}\gradwandler-wetterdienst.exe"
  File "${STAGE}\README.md"
  SetOutPath "$INSTDIR\licences"
  File /r "${STAGE}\licences\*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\gradwandler.exe" "" \
    "$INSTDIR\gradwandler.exe" 0 SW_SHOWNORMAL "" "Temperaturen umrechnen"

  # The weather service the program's button asks: loopback port 80 only, as LocalService
  # (no rights beyond its own), started at boot and now, restarted after a failure.
  StrCpy $1 'binPath= "\"$INSTDIR\gradwandler-wetterdienst.exe\" ${SERVICE_ARGUMENTS}"'
  ${If} $R0 == 0
    nsExec::ExecToLog 'sc config ${SERVICE} $1 start= auto obj= "NT AUTHORITY\LocalService" DisplayName= "${SERVICE_NAME}"'
  ${Else}
    nsExec::ExecToLog 'sc create ${SERVICE} $1 start= auto obj= "NT AUTHORITY\LocalService" DisplayName= "${SERVICE_NAME}"'
  ${EndIf}
  Pop $0
  ${If} $0 != 0
    DetailPrint "Der Dienst ${SERVICE} ließ sich nicht einrichten (sc: $0)."
    SetErrors
  ${EndIf}
  nsExec::ExecToLog 'sc description ${SERVICE} "Beantwortet die Wetterabfrage von Gradwandler mit der aktuellen Lufttemperatur von Open-Meteo (nur auf diesem Rechner, Port 80)."'
  Pop $0
  nsExec::ExecToLog 'sc failure ${SERVICE} reset= 86400 actions= restart/5000/restart/5000//'
  Pop $0
  nsExec::ExecToLog 'sc start ${SERVICE}'
  Pop $0
  ${If} $0 != 0
    # Port 80 may belong to another web server; the program then shows that server's answer.
    DetailPrint "Der Dienst ${SERVICE} ließ sich nicht starten (sc: $0); ist Port 80 belegt?"
  ${EndIf}

  # The entry under installed apps.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\gradwandler.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  nsExec::ExecToLog 'sc stop ${SERVICE}'
  Pop $0
  !insertmacro WaitForServiceStop "Un"
  nsExec::ExecToLog 'sc delete ${SERVICE}'
  Pop $0

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\gradwandler.exe"
  Delete "$INSTDIR\gradwandler-wetterdienst.exe"
  Delete "$INSTDIR\README.md"
  # Our own folder of licence texts; the installation folder itself only goes when empty, so a
  # folder the user chose keeps whatever else it holds.
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
