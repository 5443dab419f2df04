# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Warning flags every project target gets; -Werror only where a preset asks for it.
function(gradwandler_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
    if(GRADWANDLER_WERROR)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(GRADWANDLER_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# The temperature arithmetic must round after every single operation: no fused
# multiply-add, no reassociation.
function(gradwandler_strict_fp target)
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE -ffp-contract=off -fno-fast-math)
  else()
    target_compile_options(${target} PRIVATE /fp:precise)
  endif()
endfunction()
