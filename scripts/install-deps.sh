#!/bin/sh
# Installs the Debian or Ubuntu packages that building quillpix needs and that are missing:
#   scripts/install-deps.sh           cmake, a C++ compiler, make, libpng's development files
#   scripts/install-deps.sh --web     also what the page needs (scripts/build-web.sh): Emscripten,
#                                     Node.js and npm, Chromium, zlib's and libpng's sources
#                                     (Debian's source packages, unpacked under web/third_party/)
#                                     and playwright-core (npm, into web/node_modules/)
#   scripts/install-deps.sh --tests   everything above, GoogleTest and valgrind, for the tests
# On a machine that has them all it installs nothing and asks for nothing. Packages are installed
# directly when run as root, else through sudo.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
packages="cmake g++ make libpng-dev"
web=false
case "${1:-}" in
  --tests) packages="$packages libgtest-dev valgrind" web=true ;;
  --web) web=true ;;
  "") ;;
  *) echo "usage: $0 [--tests|--web]" >&2; exit 2 ;;
esac
if $web; then
  # dpkg-dev unpacks the source packages.
  packages="$packages emscripten chromium dpkg-dev"
  # Node.js may come from elsewhere than Debian (its npm with it): only a missing command counts.
  command -v node >/dev/null 2>&1 || packages="$packages nodejs"
  command -v npm >/dev/null 2>&1 || packages="$packages npm"
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "$0: not a Debian or Ubuntu system; install by hand: $packages" >&2
  exit 1
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    env DEBIAN_FRONTEND=noninteractive "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo env DEBIAN_FRONTEND=noninteractive "$@"
  else
    echo "$0: needs root for: $*; run as root or install sudo" >&2
    exit 1
  fi
}

missing=""
for package in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  case "$status" in
    *" installed") ;;
    *) missing="$missing $package" ;;
  esac
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  as_root apt-get update -q
  # shellcheck disable=SC2086  # one word a package
  as_root apt-get install -y -q --no-install-recommends $missing
fi
$web || exit 0

# The page's engine links zlib and libpng compiled to WebAssembly from Debian's own sources, of
# the versions the native build links where the archive still has them, so that both write the
# same PNG bytes. Nothing is fetched at build time.
third_party="$root/web/third_party"

# Adds deb-src lines beside the archive's deb lines, once, when no source package can be found.
enable_sources() {
  apt-cache showsrc zlib 2>/dev/null | grep -q '^Package:' && return 0
  list=$(mktemp)
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # Each stanza of an archive (Debian's or Ubuntu's) again, as source lines.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         {
           n = split($0, lines, "\n"); binary = 0; archive = 0
           for (i = 1; i <= n; i++) {
             if (lines[i] ~ /^Types:.*deb/) binary = 1
             if (lines[i] ~ /^URIs:.*(debian|ubuntu)/) archive = 1
           }
           if (!binary || !archive) next
           stanza = ""
           for (i = 1; i <= n; i++) stanza = stanza (lines[i] ~ /^Types:/ ? "Types: deb-src" : lines[i]) "\n"
           printf "%s\n", stanza
         }' "$file" >>"$list"
  done
  if [ -s "$list" ]; then
    as_root cp "$list" /etc/apt/sources.list.d/quillpix-deb-src.sources
  else
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -n 's/^deb \(.*\(debian\|ubuntu\).*\)/deb-src \1/p' >"$list"
    [ -s "$list" ] || { rm -f "$list"; echo "$0: no Debian archive to take sources from" >&2; exit 1; }
    as_root cp "$list" /etc/apt/sources.list.d/quillpix-deb-src.list
  fi
  rm -f "$list"
  as_root chmod 644 /etc/apt/sources.list.d/quillpix-deb-src.*
  as_root apt-get update -q
}

# Unpacks source package $1 into web/third_party/$2: the version of installed binary package $3
# when the archive has it, else the newest version whose files can be had.
fetch_source() {
  [ -f "$third_party/$2/.debian-version" ] && return 0
  enable_sources
  installed=$(dpkg-query -W -f='${source:Version}' "$3" 2>/dev/null || true)
  listed=$(apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -r -V)
  work=$(mktemp -d)
  log=$(mktemp)
  unpacked=""
  for version in $installed $listed; do
    rm -rf "${work:?}"/*
    if (cd "$work" && apt-get source -q "$1=$version") >"$log" 2>&1; then
      unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      break
    fi
  done
  if [ -z "$unpacked" ]; then
    cat "$log" >&2
    rm -rf "$work" "$log"
    echo "$0: no version of the source package $1 could be fetched" >&2
    exit 1
  fi
  mkdir -p "$third_party"
  rm -rf "${third_party:?}/$2"
  mv "$unpacked" "$third_party/$2"
  (cd "$third_party/$2" && dpkg-parsechangelog -S Version) >"$third_party/$2/.debian-version"
  echo "Unpacked $1 $(cat "$third_party/$2/.debian-version") into web/third_party/$2"
  rm -rf "$work" "$log"
}
fetch_source zlib zlib zlib1g
fetch_source libpng1.6 libpng libpng16-16

# playwright-core drives the Chromium installed above; it downloads no browser of its own.
wanted=$(sed -n 's/.*"playwright-core": *"\([^"]*\)".*/\1/p' "$root/web/package.json")
have=$(sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' \
  "$root/web/node_modules/playwright-core/package.json" 2>/dev/null || true)
if [ "$have" != "$wanted" ]; then
  echo "Installing playwright-core $wanted into web/node_modules"
  (cd "$root/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
