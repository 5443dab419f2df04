# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows executables with the stack protector and the checked string and memory functions
# (_FORTIFY_SOURCE=2, which MinGW-w64's headers turn into GCC's __*_chk builtins where
# optimisation is on). Both call into GCC's libssp (__stack_chk_fail, __memcpy_chk, ...):
# -fstack-protector-strong at the link adds it, and the toolchain's -static links it in, so no
# libssp-0.dll has to lie beside the executables or in the installer. The libraries of the SDK
# (Qt, libcurl, Boost) are built as scripts/windows-sdk builds them; this covers our own code.
if(MINGW)
  add_compile_options(-fstack-protector-strong)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_link_options(-fstack-protector-strong)
endif()
