#!/usr/bin/env bash
# Installs, when missing, every Debian package that the build, the demo and the
# tests need. Does nothing when they are all present.
set -euo pipefail

packages=(
  cmake
  ninja-build
  g++-mingw-w64-x86-64-posix      # C++ cross compiler, posix threads
  gfortran-mingw-w64-x86-64-posix # Fortran cross compiler for the engines
  wine64                          # runs the Windows executables
  googletest                      # GoogleTest sources, built by the cross compiler
  nlohmann-json3-dev              # JSON for the dialog stand-in's script and log
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
