#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run Corvane.
# Safe to run again: installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-serialport-dev libgl-dev
  libcurl4-openssl-dev zlib1g-dev libdtl-dev
  xvfb xauth python3-pyftpdlib poppler-utils libqt6svg6
  # fonts a desktop with ImageMagick or Ghostscript has: the fixed-pitch
  # stand-in for the controller's faces must hold with them installed
  fonts-dejavu-core fonts-urw-base35 gsfonts fonts-noto-mono
  # the Ansible collection (ansible/): ansible-test's sanity tests (their
  # requirements from Debian, not PyPI), ansible-lint, git for the backup
  # role, Chromium to look at the drift report
  ansible-core ansible-lint python3-voluptuous python3-pycodestyle pylint yamllint git chromium
  # the fuzz build: clang, its libFuzzer and sanitizer runtimes (only
  # recommended by clang, so named here), llvm-symbolizer for the reports
  clang libclang-rt-14-dev llvm
  # the manual pages, shell completion and Debian package and their checks:
  # man -l, bash and zsh, dpkg-shlibdeps, desktop-file-validate, appstreamcli
  man-db groff-base bash-completion zsh dpkg-dev desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
