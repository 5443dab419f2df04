# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""1. gradwandler.exe is one GUI executable and gradwandler-wetterdienst.exe one console
executable, neither needing a DLL beside it, both hardened; the program's icon and manifest."""

import os
import re
import subprocess

from gwtest.report import expect


SYSTEM_DLLS = re.compile(
    r"^(kernel32|user32|gdi32|shell32|shcore|ole32|oleaut32|advapi32|ws2_32|mswsock|winmm|imm32|"
    r"uxtheme|dwmapi|shlwapi|version|comdlg32|netapi32|userenv|uiautomationcore|d3d9|dxgi|d3d11|"
    r"dwrite|setupapi|msvcrt|crypt32|bcrypt|wtsapi32|mpr|winspool\.drv|authz|iphlpapi|comctl32|"
    r"secur32|normaliz|wldap32|rpcrt4|api-ms-win-.*)\.dll$")


def check(run):
    def objdump(path):
        return subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True,
                              text=True, check=True).stdout

    def subsystem(path):
        found = re.search(r"^Subsystem\s.*\((.*)\)", objdump(path), re.M)
        return found.group(1) if found else "(none)"

    def foreign_dlls(path):
        names = [m.lower() for m in re.findall(r"DLL Name: (\S+)", objdump(path))]
        return " ".join(n for n in names if not SYSTEM_DLLS.match(n)) or "none"

    def subsystem_of_the_program():
        return expect(subsystem(run.exe), "Windows GUI")

    def subsystem_of_the_service():
        return expect(subsystem(run.service_exe), "Windows CUI")

    def dlls_beyond_the_systems_program():
        return expect(foreign_dlls(run.exe), "none")

    def dlls_beyond_the_systems_service():
        return expect(foreign_dlls(run.service_exe), "none")

    def icon():
        ico = os.path.join(run.work, "icon.ico")
        subprocess.run(["wrestool", "-x", "-t", "14", run.exe, "-o", ico],
                       capture_output=True, check=False)
        listed = subprocess.run(["icotool", "-l", ico], capture_output=True, text=True,
                                check=False).stdout.strip()
        listed = re.sub(r"--index=\d+ | --palette-size=\d+", "", listed)
        return expect(listed, "--icon --width=64 --height=64 --bit-depth=8")

    def manifest_asks_for_common_controls_6():
        raw = subprocess.run(["wrestool", "-x", "--raw", "-t", "24", run.exe],
                             capture_output=True, check=False).stdout.decode("utf-8", "replace")
        found = re.search(r'name="Microsoft\.Windows\.Common-Controls" version="[0-9.]*"', raw)
        return expect(found.group(0) if found else "nothing",
                      'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"')

    def hardening(path):
        """How often the code calls the stack protector's and the checked functions' ends,
        linked in (GCC's libssp), not taken from a DLL."""
        code = subprocess.run(["x86_64-w64-mingw32-objdump", "-d", "--no-show-raw-insn", path],
                              capture_output=True, text=True, check=True).stdout
        calls = lambda pattern: len(re.findall(r"\bcall\s+\S+\s+<" + pattern + ">", code))
        imported = "libssp" in foreign_dlls(path)
        return (f"{'calls' if calls('__stack_chk_fail') else 'no calls'} of __stack_chk_fail, "
                f"{'calls' if calls('__[a-z]+_chk') else 'no calls'} of checked functions, "
                f"libssp {'imported' if imported else 'linked in'}")

    hardened = "calls of __stack_chk_fail, calls of checked functions, libssp linked in"

    def stack_protector_and_fortify_program():
        return expect(hardening(run.exe), hardened)

    def stack_protector_and_fortify_service():
        return expect(hardening(run.service_exe), hardened)

    for check in (subsystem_of_the_program, subsystem_of_the_service,
                  dlls_beyond_the_systems_program, dlls_beyond_the_systems_service, icon,
                  manifest_asks_for_common_controls_6, stack_protector_and_fortify_program,
                  stack_protector_and_fortify_service):
        run.check(check)
