#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# when any of them is missing. Uses sudo when not run as root.
set -euo pipefail
PKGS=(build-essential cmake ninja-build ccache pkg-config libsdl2-dev libvterm-dev zlib1g-dev libfuse3-dev fuse3
      googletest libgtest-dev libgmock-dev libbenchmark-dev
      xvfb xauth clang console-setup-linux
      dpkg-dev lintian desktop-file-utils file
      nano hexedit zip unzip arj unar nlohmann-json3-dev xdg-utils mpg123 alsa-utils)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
