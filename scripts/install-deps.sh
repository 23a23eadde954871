#!/bin/sh
# Installs the Debian or Ubuntu packages that building quillpix needs and that are missing:
#   scripts/install-deps.sh           cmake, a C++ compiler, make, libpng's development files
#   scripts/install-deps.sh --tests   also GoogleTest and valgrind, for the tests
# On a machine that has them all it installs nothing and asks for nothing. Packages are installed
# directly when run as root, else through sudo.
set -eu

packages="cmake g++ make libpng-dev"
case "${1:-}" in
  --tests) packages="$packages libgtest-dev valgrind" ;;
  "") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "$0: not a Debian or Ubuntu system; install by hand: $packages" >&2
  exit 1
fi

missing=""
for package in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  case "$status" in
    *" installed") ;;
    *) missing="$missing $package" ;;
  esac
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "$0: missing packages:$missing; run as root or install sudo" >&2
  exit 1
fi
echo "Installing:$missing"
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086  # one word a package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
