# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows installer: Gradwandler and its weather service under Program Files, the service
# registered and started (automatic start, LocalService with one privilege and a restricted
# service SID, loopback port 80 only, restarted after a failure with a back-off), its event
# source, a Start-menu shortcut, and an entry under installed apps whose uninstaller takes all of
# it away again. Run again, it upgrades: the files are replaced, the service keeps what an
# administrator made of it. /S installs or uninstalls silently.
#
# /SITESERVICE=URL (for a silent installation by software distribution): on the desktops of a
# site with its own weather service, that service's base URL, which the weather service asks
# instead of Open-Meteo. Stored under HKLM\Software\Gradwandler\Wetterdienst, value SiteService,
# where Group Policy preferences may set it as well; the service reads it at every start.
# Without the option an upgrade keeps the value there; /SITESERVICE= (empty) clears it.
#
# It runs as administrator, so it starts every system tool by its full path: CreateProcess looks
# for a bare "sc.exe" in the current folder before System32, and a setup opened by a double click
# in Downloads runs there, beside whatever anybody left there.
#
#   makensis -DVERSION=0.1.0 -DSTAGE=<installed files> -DSOURCE=<source tree> -DOUTFILE=<setup.exe>
#
# STAGE holds what `cmake --install` puts there: gradwandler.exe, gradwandler-wetterdienst.exe,
# README.md, the docs folder with the pages it links to for Windows and the service, and the
# licences folder.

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
!define SERVICE_KEY "SYSTEM\CurrentControlSet\Services\${SERVICE}"
!define EVENT_SOURCE_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\${SERVICE}"
!define SC '"$SYSDIR\sc.exe"'
!define SETTINGS_KEY "Software\Gradwandler\Wetterdienst"
# After a failure (a crash, or an exit with an error such as a port taken by another program)
# Windows restarts the service after 5 s, 1 min and 10 min, then no more until a day has passed
# without a failure: a fault that stays costs a handful of attempts and events a day.
!define FAILURE_RESET 86400
!define FAILURE_ACTIONS "restart/5000/restart/60000/restart/600000//0"
# The same as the service control manager keeps it in the service's key (SERVICE_FAILURE_ACTIONS
# with its pointers as placeholders): reset period, reboot message, command, 4 actions, then
# each action's type (1 restart, 0 none) and delay in ms.
!define FAILURE_ACTIONS_VALUE 805101000000000000000000040000001400000001000000881300000100000060ea000001000000c02709000000000000000000
# "SeChangeNotifyPrivilege" as a REG_MULTI_SZ, UTF-16 with two closing zeros (RestrictServiceToken).
!define SERVICE_PRIVILEGES_VALUE 53,00,65,00,43,00,68,00,61,00,6e,00,67,00,65,00,4e,00,6f,00,74,00,69,00,66,00,79,00,50,00,72,00,69,00,76,00,69,00,6c,00,65,00,67,00,65,00,00,00,00,00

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
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Gradwandler starten"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgramAsTheUser

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSES\GPL-3.0-or-later.txt"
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
    nsExec::ExecToStack '${SC} query ${SERVICE}'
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

Var ServiceExisted     # 1: an earlier installation's service is there
Var SiteService        # the value of /SITESERVICE=
Var SiteServiceGiven   # 1: the command line has /SITESERVICE= (empty or not)
Var ServiceWasRunning  # 1: it ran (or was starting) when this installer came

# Always under Program Files, also against /D=: only administrators may change what lies there,
# and the service runs its executable from there. In a folder that a user created, that user
# could replace the executable (and, as its owner, always set the folder's permissions back).
Function .onInit
  SetShellVarContext all
  SetRegView 64
  StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
FunctionEnd

# An upgrade keeps the service's command line, only pointing it at this installation's
# executable where it names another one (an earlier installation elsewhere, whose folder may be
# anybody's), or names it without quotes: the arguments after the program stay as an
# administrator left them.
Function PointServiceHere
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  ClearErrors
  ReadRegStr $0 HKLM "${SERVICE_KEY}" "ImagePath"
  ${IfNot} ${Errors}
    StrCpy $1 $0 1
    ${If} $1 == '"'
      # In quotes: the program up to the closing quote, the arguments after it.
      StrCpy $6 1
      StrCpy $4 1
      ${Do}
        StrCpy $1 $0 1 $4
        ${If} $1 == '"'
        ${OrIf} $1 == ""
          ${Break}
        ${EndIf}
        IntOp $4 $4 + 1
      ${Loop}
      IntOp $5 $4 - 1
      StrCpy $1 $0 $5 1  # the program
      IntOp $4 $4 + 1
    ${Else}
      # Without quotes, read as Windows reads it, a path with spaces included: the program ends
      # at the first ".exe" that a space or the end follows ("C:\Program Files\...\x.exe --port
      # 80"), failing that at the first space.
      StrCpy $6 0
      StrCpy $5 ""
      StrCpy $4 0
      ${Do}
        StrCpy $1 $0 4 $4
        ${If} $1 == ""
          ${Break}
        ${EndIf}
        ${If} $1 == ".exe"  # without case, as StrCmp compares
          IntOp $2 $4 + 4
          StrCpy $1 $0 1 $2
          ${If} $1 == " "
          ${OrIf} $1 == ""
            StrCpy $5 $2
            ${Break}
          ${EndIf}
        ${EndIf}
        IntOp $4 $4 + 1
      ${Loop}
      ${If} $5 == ""
        StrCpy $4 0
        ${Do}
          StrCpy $1 $0 1 $4
          ${If} $1 == " "
          ${OrIf} $1 == ""
            ${Break}
          ${EndIf}
          IntOp $4 $4 + 1
        ${Loop}
        StrCpy $5 $4
      ${EndIf}
      StrCpy $1 $0 $5  # the program
      StrCpy $4 $5
    ${EndIf}
    StrCpy $5 $0 "" $4  # the arguments, with the space before them
    ExpandEnvStrings $1 $1
    # An unquoted path with spaces also lets Windows try "C:\Program.exe" first: written anew in
    # quotes even where it names this installation's executable.
    ${If} $1 != "$INSTDIR\gradwandler-wetterdienst.exe"
    ${OrIf} $6 == 0
      StrCpy $5 '"$INSTDIR\gradwandler-wetterdienst.exe"$5'
      DetailPrint "Der Dienst ${SERVICE} startet nun $INSTDIR\gradwandler-wetterdienst.exe (statt $1)."
      # sc config would need the arguments' quotes escaped; the manager's own call takes them as
      # they are. SC_MANAGER_CONNECT, SERVICE_CHANGE_CONFIG, SERVICE_NO_CHANGE.
      System::Call 'advapi32::OpenSCManagerW(p 0, p 0, i 1) p .r2'
      System::Call 'advapi32::OpenServiceW(p r2, w "${SERVICE}", i 2) p .r3'
      System::Call 'advapi32::ChangeServiceConfigW(p r3, i -1, i -1, i -1, w r5, p 0, p 0, p 0, p 0, p 0, p 0) i .r4'
      System::Call 'advapi32::CloseServiceHandle(p r3)'
      System::Call 'advapi32::CloseServiceHandle(p r2)'
      ${If} $4 == 0
        DetailPrint "Der Dienst ${SERVICE} ließ sich nicht umstellen."
        SetErrors
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

# /SITESERVICE=VALUE on the command line, case aside: the value up to the next blank, or within
# the quotes that begin it (or that begin the whole option). FileFunc's GetOptions would end the
# value at the next "/", which every URL has.
Function ReadSiteServiceOption
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $SiteServiceGiven 0
  StrCpy $SiteService ""
  ${GetParameters} $0
  StrCpy $1 0
  ${Do}
    StrCpy $2 $0 13 $1
    ${If} $2 == ""
      ${Break}
    ${EndIf}
    # The option begins a word: at the start, after a blank, or after the quote of a quoted one.
    StrCpy $3 " "
    ${If} $1 > 0
      IntOp $3 $1 - 1
      StrCpy $3 $0 1 $3
    ${EndIf}
    ${If} $2 == "/SITESERVICE="
    ${AndIf} $3 != " "
    ${AndIf} $3 != '"'
      StrCpy $2 ""  # inside another word
    ${EndIf}
    ${If} $2 == "/SITESERVICE="
      StrCpy $SiteServiceGiven 1
      IntOp $1 $1 + 13
      StrCpy $2 $0 1 $1
      ${If} $3 == '"'
        # "/SITESERVICE=URL": up to the closing quote.
      ${ElseIf} $2 == '"'
        StrCpy $3 '"'
        IntOp $1 $1 + 1
      ${EndIf}
      ${Do}
        StrCpy $2 $0 1 $1
        ${If} $2 == $3
        ${OrIf} $2 == ""
          ${Break}
        ${EndIf}
        StrCpy $SiteService "$SiteService$2"
        IntOp $1 $1 + 1
      ${Loop}
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

# The service's token holds only the privilege it needs, SeChangeNotifyPrivilege (passing
# through folders it may not list, which every token has), instead of all of LocalService's,
# SeImpersonatePrivilege among them; and it carries a restricted service SID, which makes it
# write-restricted: it may write only where its own SID or everyone may. It writes nothing: it
# reads its executable's folder and its service key, listens on loopback (no privilege on
# Windows), reaches Open-Meteo and hands its events to the event log service. Set anew at every
# installation, as the recovery options are.
Function RestrictServiceToken
  Push $0
  nsExec::ExecToLog '${SC} privs ${SERVICE} SeChangeNotifyPrivilege'
  Pop $0
  ${If} $0 != 0
    # A service manager without them (Wine's sc knows neither privs nor sidtype, and Wine's
    # manager keeps neither): the values go into the service's key as the manager writes them,
    # RequiredPrivileges a REG_MULTI_SZ, ServiceSidType 3 for SERVICE_SID_TYPE_RESTRICTED.
    WriteRegMultiStr /REGEDIT5 HKLM "${SERVICE_KEY}" "RequiredPrivileges" ${SERVICE_PRIVILEGES_VALUE}
  ${EndIf}
  nsExec::ExecToLog '${SC} sidtype ${SERVICE} restricted'
  Pop $0
  ${If} $0 != 0
    WriteRegDWORD HKLM "${SERVICE_KEY}" "ServiceSidType" 3
  ${EndIf}
  Pop $0
FunctionEnd

# The finish page's "Gradwandler starten": the installer runs as administrator, and a program it
# started itself would run with that token, elevated, a user's settings and files then an
# administrator's. explorer.exe, given a program, hands it to the shell that is already running
# and returns; the shell starts it as the user who is logged on, without elevation (an
# administrator who entered other credentials for the setup gets the program as the logged-on
# user, whose desktop it is). The same start as a double click on the shortcut.
Function StartProgramAsTheUser
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\gradwandler.exe"'
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Gradwandler" SecMain
  SectionIn RO

  # An earlier installation's service holds its executable: stop it before replacing files,
  # noting whether it ran, so that it runs again afterwards, and only then.
  StrCpy $ServiceExisted 0
  StrCpy $ServiceWasRunning 0
  nsExec::ExecToStack '${SC} query ${SERVICE}'
  Pop $0
  Pop $1
  ${If} $0 == 0
    StrCpy $ServiceExisted 1
    ${StrStr} $2 $1 "RUNNING"
    ${StrStr} $3 $1 "START_PENDING"
    ${If} $2 != ""
    ${OrIf} $3 != ""
      StrCpy $ServiceWasRunning 1
      nsExec::ExecToLog '${SC} stop ${SERVICE}'
      Pop $0
      !insertmacro WaitForServiceStop ""
    ${EndIf}
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE}\gradwandler.exe"
  File "${STAGE}\gradwandler-wetterdienst.exe"
  File "${STAGE}\README.md"
  SetOutPath "$INSTDIR\docs"
  File "${STAGE}\docs\windows.md"
  File "${STAGE}\docs\wetterdienst.md"
  SetOutPath "$INSTDIR\licences"
  File /r "${STAGE}\licences\*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\gradwandler.exe" "" \
    "$INSTDIR\gradwandler.exe" 0 SW_SHOWNORMAL "" "Temperaturen umrechnen"

  # The weather service the program's button asks: loopback port 80 only, as LocalService
  # (no rights beyond its own), started at boot and now. An upgrade leaves its start type,
  # account and arguments as they are: an administrator may have changed them.
  ${If} $ServiceExisted == 0
    nsExec::ExecToLog '${SC} create ${SERVICE} binPath= "\"$INSTDIR\gradwandler-wetterdienst.exe\" ${SERVICE_ARGUMENTS}" start= auto obj= "NT AUTHORITY\LocalService" DisplayName= "${SERVICE_NAME}"'
    Pop $0
    ${If} $0 != 0
      DetailPrint "Der Dienst ${SERVICE} ließ sich nicht einrichten (sc: $0)."
      SetErrors
    ${EndIf}
  ${Else}
    Call PointServiceHere
  ${EndIf}
  Call RestrictServiceToken
  nsExec::ExecToLog '${SC} description ${SERVICE} "Beantwortet die Wetterabfrage von Gradwandler mit der aktuellen Lufttemperatur von Open-Meteo (nur auf diesem Rechner, Port 80)."'
  Pop $0
  nsExec::ExecToLog '${SC} failure ${SERVICE} reset= ${FAILURE_RESET} actions= ${FAILURE_ACTIONS}'
  Pop $0
  # The actions also when the service ends with an error of its own, not only when it crashes.
  nsExec::ExecToLog '${SC} failureflag ${SERVICE} 1'
  Pop $0
  ${If} $0 != 0
    # A service manager without the flag (Wine's sc knows no failureflag, and Wine's manager
    # keeps no failure actions): both go into the service's key as the manager writes them,
    # where it reads them when Windows starts.
    WriteRegBin HKLM "${SERVICE_KEY}" "FailureActions" ${FAILURE_ACTIONS_VALUE}
    WriteRegDWORD HKLM "${SERVICE_KEY}" "FailureActionsOnNonCrashFailures" 1
  ${EndIf}

  # The event source: Event Viewer finds the text of the service's events in the message table
  # of its executable (information, warning, error).
  WriteRegExpandStr HKLM "${EVENT_SOURCE_KEY}" "EventMessageFile" "$INSTDIR\gradwandler-wetterdienst.exe"
  WriteRegDWORD HKLM "${EVENT_SOURCE_KEY}" "TypesSupported" 7

  # The site's service, before the service starts and reads it. Kept as it is (an earlier
  # installation's, or a policy's) unless the command line names one.
  Call ReadSiteServiceOption
  ${If} $SiteServiceGiven == 1
    WriteRegStr HKLM "${SETTINGS_KEY}" "SiteService" "$SiteService"
    ${If} $SiteService == ""
      DetailPrint "Der Wetterdienst fragt Open-Meteo."
    ${Else}
      DetailPrint "Der Wetterdienst fragt den Wetterdienst des Standorts: $SiteService"
    ${EndIf}
  ${EndIf}

  # Started now on a fresh installation, and after an upgrade only if it ran before: one that
  # an administrator stopped or disabled stays so.
  ${If} $ServiceExisted == 0
  ${OrIf} $ServiceWasRunning == 1
    nsExec::ExecToLog '${SC} start ${SERVICE}'
    Pop $0
    ${If} $0 != 0
      # Port 80 may belong to another web server; the program then shows that server's answer,
      # and the service's event says who holds the port.
      DetailPrint "Der Dienst ${SERVICE} ließ sich nicht starten (sc: $0); ist Port 80 belegt?"
    ${EndIf}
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
  nsExec::ExecToLog '${SC} stop ${SERVICE}'
  Pop $0
  !insertmacro WaitForServiceStop "Un"
  nsExec::ExecToLog '${SC} delete ${SERVICE}'
  Pop $0
  DeleteRegKey HKLM "${EVENT_SOURCE_KEY}"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  # A program still running keeps its executable: it goes at the next start of Windows.
  Delete /REBOOTOK "$INSTDIR\gradwandler.exe"
  Delete /REBOOTOK "$INSTDIR\gradwandler-wetterdienst.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\docs\windows.md"
  Delete "$INSTDIR\docs\wetterdienst.md"
  RMDir "$INSTDIR\docs"
  # Our own folder of licence texts; the installation folder itself only goes when empty, so
  # that whatever an administrator put there stays.
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  # ${SETTINGS_KEY} stays: it is the administrator's (or a policy's), and a later installation
  # on this machine finds the site's service there again.
SectionEnd
