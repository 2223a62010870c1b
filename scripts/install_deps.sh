#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only those missing.
set -euo pipefail
packages=(
  cmake ninja-build g++          # the build
  clang libclang-rt-14-dev       # sanitizer and libFuzzer runtimes for the test build
  lld                            # links the test build's many programs in a fraction of ld's time
  libgtest-dev libgmock-dev      # unit tests
  libbenchmark-dev               # benchmarks
  python3                        # the include-layering and class-name checks
  locales                        # the source of the decimal-comma locale the tests compile
  clang-format git               # the format check (of tracked files)
  # The sample AVR database is checked against the compiler's own register and vector
  # definitions (avr-gcc -mmcu=atmega328p on <avr/io.h>), and the sources the sample drivers
  # generate are built with their makefile; those tests fail without these.
  gcc-avr avr-libc binutils-avr make
  # The sample project's end-to-end test: a harness on simavr's library runs the built program
  # (pkg-config finds simavr; its .pc file needs libelf).
  libsimavr-dev libelf-dev pkg-config
  # The debugger library for avr-gcc programs reads their DWARF (pkg-config libdw); its tests
  # compare it with binutils-avr (avr-objdump, avr-addr2line, avr-nm, avr-objcopy).
  libdw-dev
  libbenchmark-dev libexpat1-dev libpugixml-dev zlib1g-dev  # benchmarks (bench/)
  python3-jinja2                 # the macro benchmark's second reference (bench/jinja_reference.py)
  qt6-base-dev                   # the windowed program and its GUI tests (offscreen platform)
  libqscintilla2-qt6-dev         # the source editor's text control (QScintilla on Qt 6)
  # The editor's fonts: "Courier New" is shown as Liberation Mono, the rest as DejaVu, so the
  # screenshots look alike on every machine.
  fonts-liberation2 fonts-dejavu-core
  xvfb xauth                     # a virtual display for scripts/screenshots.sh
  poppler-utils                  # the manual search: pdftotext converts, pdftoppm shows pages
  # The automation server's test runs the program on a session bus of its own
  # (dbus-run-session) and drives it with a bus client (gdbus).
  dbus-daemon libglib2.0-bin
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "All the packages building and testing need are present."
fi
