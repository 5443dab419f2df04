# shellcheck shell=bash
# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the scripts that reach Debian's archive themselves (a fresh root, source
# packages): they take the archive's address from this machine's own apt sources, never a
# written-in host.

# Prints "URI SUITE" for every enabled binary source of this machine's apt, in both the
# one-line (.list) and the deb822 (.sources) format.
host_apt_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -r "$f" ] || continue
    sed -e 's/#.*//' "$f" | awk '
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }  # skip [ options ]
        if ($(i + 1) != "") print $i, $(i + 1)
      }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    awk '
      function flush(   nu, ns, u, s, U, S) {
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no") {
          nu = split(uris, U, /[ \t]+/)
          ns = split(suites, S, /[ \t]+/)
          for (u = 1; u <= nu; u++)
            for (s = 1; s <= ns; s++)
              if (U[u] != "" && S[s] != "") print U[u], S[s]
        }
        types = uris = suites = enabled = key = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ {  # a folded continuation of the field before
        if (key == "types") types = types " " $0
        else if (key == "uris") uris = uris " " $0
        else if (key == "suites") suites = suites " " $0
        next
      }
      {
        key = tolower(substr($0, 1, index($0, ":") - 1))
        value = substr($0, index($0, ":") + 1)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "suites") suites = value
        else if (key == "enabled") { enabled = tolower(value); gsub(/[ \t]/, "", enabled) }
      }
      END { flush() }' "$f"
  done
}

# The first URI that serves the given suite, without a trailing slash.
uri_for_suite() {
  host_apt_sources | awk -v suite="$1" '$2 == suite { sub(/\/+$/, "", $1); print $1; exit }'
}

# debian_mirror SUITE: the archive this machine's apt uses for SUITE, or GRADWANDLER_DEBIAN_MIRROR
# where set. Prints nothing when neither is known.
debian_mirror() {
  if [ -n "${GRADWANDLER_DEBIAN_MIRROR:-}" ]; then
    echo "${GRADWANDLER_DEBIAN_MIRROR%/}"
  else
    uri_for_suite "$1"
  fi
}
