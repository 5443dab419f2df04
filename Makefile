# SPDX-FileCopyrightText: 2026 The Gradwandler developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The two set-up commands on a fresh Debian 12 machine:
#   make run    install what is missing, build the program, start Gradwandler
#   make test   install what is missing, build, run every test
# and for whoever changes the sources:
#   make quick  the edit-test loop: build, every test but the Xvfb windows and the fuzz runs
#   make lint   clang-format and clang-tidy over the sources, the links of the documents
PRESET ?= default
JOBS ?= $(shell nproc)

# Through `sudo make ...` in a checkout of the user who called sudo: the packages are installed
# as root, everything else runs as that user (runuser), so that the build trees stay theirs and
# the tests run as on their own login. Plain root (CI, a root shell in a checkout of root's)
# builds as root.
ifneq ($(SUDO_USER),)
ifeq ($(shell id -u),0)
ifeq ($(shell stat -c %u .),$(SUDO_UID))
AS_USER := runuser -u $(SUDO_USER) --
override HOME := $(shell getent passwd $(SUDO_USER) | cut -d: -f6)
endif
endif
endif

# The system tests (tests/system: the package, Windows and newcomer tests) run outside ctest;
# their drivers find the drivers' library, tests/support/gwtest, through PYTHONPATH as every
# Python test under ctest does. By hand: PYTHONPATH=tests/support tests/system/windows/run.py
SYSTEM_TEST := env PYTHONPATH=$(CURDIR)/tests/support

# Which packages `deps` installs (scripts/install-deps): `make run` and `make wetterdienst` only
# what building and starting the program takes, every other target what the tests take.
DEPS_SET ?= test

.PHONY: windows windows-zip windows-installer windows-test run test quick test-software-extended build deps configure asan tsan fuzz package package-test clean \
        format lint tidy wetterdienst bench newcomer-test

deps:
	@scripts/install-deps $(DEPS_SET)

# In CI every compiler warning is an error.
WERROR := $(if $(CI),ON,OFF)

# A build tree that belongs to someone else (root's, after a `sudo make` of an older checkout) is
# named before CMake fails in it.
configure: deps
	@$(AS_USER) scripts/check-build-tree $(PRESET)
	@$(AS_USER) cmake --preset $(PRESET) -DGRADWANDLER_WERROR=$(WERROR) >/dev/null

build: configure
	@$(AS_USER) cmake --build --preset $(PRESET) -j $(JOBS)

# Only what scripts/run starts: the program, and the screenshot tool that scripts/xvfb-screenshot
# uses when there is no display. The tests, benchmarks and fuzzers wait for `make test`.
run: DEPS_SET := run
run: configure
	@$(AS_USER) cmake --build --preset $(PRESET) -j $(JOBS) --target gradwandler gradwandler_screenshot
	@$(AS_USER) scripts/run

# The weather service in the foreground on this machine's port 80, where the program's button
# asks, in front of Open-Meteo. A port below 1024 needs root: started through sudo, the service
# binds and then runs as nobody. WETTERDIENST_PORT picks another port, WETTERDIENST_FLAGS adds
# flags (see build/gradwandler-wetterdienst --help).
WETTERDIENST_PORT ?= 80
wetterdienst: DEPS_SET := run
wetterdienst: configure
	@$(AS_USER) cmake --build --preset $(PRESET) -j $(JOBS) --target gradwandler-wetterdienst
	@set -- build/gradwandler-wetterdienst --listen 127.0.0.1 --port $(WETTERDIENST_PORT) $(WETTERDIENST_FLAGS); \
	if [ "$(WETTERDIENST_PORT)" -lt 1024 ] && [ "$$(id -u)" -ne 0 ]; then set -- sudo "$$@"; fi; \
	exec "$$@"

test: build
	@$(AS_USER) ctest --preset $(PRESET) -j $(JOBS)
ifeq ($(PRESET),default)
	@$(MAKE) --no-print-directory test-software-extended
endif

# The model and gauge tests once more, with Boost's software 80-bit type in place of the
# x87 long double: the arithmetic every target without the x87 format takes.
test-software-extended: deps
	@$(AS_USER) scripts/check-build-tree software-extended
	@$(AS_USER) cmake --preset software-extended -DGRADWANDLER_WERROR=$(WERROR) >/dev/null
	@$(AS_USER) cmake --build --preset software-extended -j $(JOBS)
	@$(AS_USER) ctest --preset software-extended -j $(JOBS)

# The edit-test loop: every test but the Xvfb windows and the fuzz runs.
quick: build
	@$(AS_USER) ctest --preset quick -j $(JOBS)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# The weather service's unit and socket tests under ThreadSanitizer: its network thread, the
# Redis link's and curl's threads, and the tests' own. Only their executables are built.
tsan:
	@$(MAKE) --no-print-directory test PRESET=tsan

# Every fuzz target under libFuzzer for FUZZ_SECONDS each (default 180).
fuzz: deps
	@$(AS_USER) scripts/check-build-tree fuzz
	@$(AS_USER) cmake --preset fuzz >/dev/null
	@$(AS_USER) cmake --build --preset fuzz -j $(JOBS)
	@$(AS_USER) scripts/fuzz build-fuzz $(FUZZ_SECONDS)

# The Debian packages (build/gradwandler_VERSION_ARCH.deb and
# build/gradwandler-wetterdienst_VERSION_ARCH.deb).
package: build
	@cd build && $(AS_USER) cpack

# Installs the package with apt-get on a fresh Debian 12 root and starts it there (as root:
# `sudo make package-test` builds as the user, then runs the test as root).
package-test: DEPS_SET := package
package-test: package
	@scripts/install-deps package
	@$(SYSTEM_TEST) tests/system/package/run.py build

# Windows, cross-compiled here: Qt, libcurl and GoogleTest are built once from Debian's source
# packages into GRADWANDLER_WINDOWS_SDK (about an hour the first time), then the program.
export GRADWANDLER_WINDOWS_SDK ?= $(HOME)/.cache/gradwandler/windows-sdk

windows:
	@scripts/install-deps windows
	@$(AS_USER) scripts/check-build-tree windows
	@$(AS_USER) scripts/windows-sdk "$(GRADWANDLER_WINDOWS_SDK)"
	@$(AS_USER) cmake --preset windows -DGRADWANDLER_WERROR=$(WERROR) >/dev/null
	@$(AS_USER) cmake --build --preset windows -j $(JOBS)

# build-windows/gradwandler-VERSION-windows-x86_64.zip: the executable, the README and its
# Windows page, the licences.
windows-zip: windows
	@cd build-windows && $(AS_USER) cpack -G ZIP

# build-windows/gradwandler-VERSION-setup.exe: the installer of the program and its weather
# service (NSIS; /S installs or uninstalls silently).
windows-installer: windows
	@$(AS_USER) cmake --build --preset windows --target installer

# The Windows tests, the executable and the installer's round trip under Wine on Xvfb.
windows-test: windows-installer build
	@$(AS_USER) $(SYSTEM_TEST) tests/system/windows/run.py build-windows build

format:
	@git ls-files '*.cpp' '*.h' | $(AS_USER) xargs clang-format -i

# The benchmark executables in build/bench (their figures: docs/benchmarks.md); they are no tests.
bench: configure
	@$(AS_USER) cmake --build --preset $(PRESET) -j $(JOBS) --target benchmarks

# Style and lint of the sources, apart from the tests: the relative links of README.md and
# docs/*.md, the formatting of every tracked C++ file, then clang-tidy over the program's
# sources. clang-tidy checks again only the sources that changed (with what they include) since
# they last passed; see scripts/check-tidy. The site service's page is on its way.
lint: build
	@$(AS_USER) python3 docs/check_links.py
	@$(AS_USER) scripts/check-format
	@$(AS_USER) scripts/check-tidy build

tidy: build
	@$(AS_USER) scripts/check-tidy build

clean:
	@rm -rf build build-dev build-asan build-tsan build-fuzz build-soft build-windows build-windows-loopback

# As a newcomer on a fresh Debian 12 (debootstrap, as root): clones this checkout's commit as a
# normal user with sudo, runs `make run` and `make test`, checks the build trees' owner, the
# skipped tests and the daemons, and reports what each command installed.
newcomer-test:
	@$(SYSTEM_TEST) tests/system/newcomer/run.py $(NEWCOMER_FLAGS)
