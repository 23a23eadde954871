#!/usr/bin/env bash
# Peer for the picture-quality benchmark: reduces pictures to a palette the way a GIMP user does
# with Image > Mode > Indexed, run headless, and saves them as 8-bit palette PNGs that quillpix
# reads index for index.
#   bench/gimp_reduce.sh IN OUT [IN OUT ...] --colors N [--dither D]
#   bench/gimp_reduce.sh IN OUT [IN OUT ...] --palette PAL.gpl [--dither D]
#     --colors N       optimum palette of at most N colours (2 to 256) made from the picture
#     --palette FILE   the colours of a GIMP .gpl file, in its order, unused ones kept (1 to 256)
#     --dither D       fs (Floyd-Steinberg, default), fs-lowbleed (Floyd-Steinberg with reduced
#                      colour bleeding), positioned, none
# Several IN OUT pairs are reduced in one GIMP session, which saves GIMP's start-up (seconds) for
# every picture after the first.
#
# Transparency is kept as GIMP keeps it: alpha is cut at half (no alpha dithering), the colours
# come from the opaque pixels, and GIMP's PNG export gives the transparent pixels an index of
# their own at 0 with a tRNS entry of 0, shifting the others up by one (so a picture with
# transparent pixels may have one entry more than asked for).
# GIMP writes palette PNGs of 1, 2 or 4 bits when the palette is small; they are rewritten here
# as 8-bit ones with the same palette and indices (IHDR, PLTE, tRNS, IDAT, IEND only).
# GIMP runs with a throwaway profile in a temporary folder, removed on exit.
set -euo pipefail

me=gimp_reduce.sh
die() {
  echo "$me: $*" >&2
  exit 1
}

usage="usage: $me IN OUT [IN OUT ...] (--colors N | --palette PAL.gpl)"
usage+=" [--dither fs|fs-lowbleed|positioned|none]"

colors="" palette_file="" dither=fs
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --colors) [ $# -ge 2 ] || die "$usage"; colors=$2; shift 2 ;;
    --colors=*) colors=${1#*=}; shift ;;
    --palette) [ $# -ge 2 ] || die "$usage"; palette_file=$2; shift 2 ;;
    --palette=*) palette_file=${1#*=}; shift ;;
    --dither) [ $# -ge 2 ] || die "$usage"; dither=$2; shift 2 ;;
    --dither=*) dither=${1#*=}; shift ;;
    -h | --help) echo "$usage"; exit 0 ;;
    --) shift; files+=("$@"); break ;;
    -*) die "unknown option $1; $usage" ;;
    *) files+=("$1"); shift ;;
  esac
done

if [ ${#files[@]} -lt 2 ] || [ $((${#files[@]} % 2)) -ne 0 ]; then die "$usage"; fi
if [ -n "$colors" ] && [ -n "$palette_file" ]; then die "--colors and --palette exclude each other"; fi
if [ -z "$colors" ] && [ -z "$palette_file" ]; then die "$usage"; fi
if [ -n "$colors" ]; then
  if ! [[ $colors =~ ^[0-9]{1,3}$ ]] || [ "$colors" -lt 2 ] || [ "$colors" -gt 256 ]; then
    die "--colors takes a number from 2 to 256, not '$colors'"
  fi
fi
case $dither in
  fs) dither_type=CONVERT-DITHER-FS ;;
  fs-lowbleed) dither_type=CONVERT-DITHER-FS-LOWBLEED ;;
  positioned) dither_type=CONVERT-DITHER-FIXED ;;
  none) dither_type=CONVERT-DITHER-NONE ;;
  *) die "--dither takes fs, fs-lowbleed, positioned or none, not '$dither'" ;;
esac
command -v gimp >/dev/null 2>&1 || die "gimp is not installed"
command -v python3 >/dev/null 2>&1 || die "python3 is not installed"

for ((i = 0; i < ${#files[@]}; i += 2)); do
  if [ ! -f "${files[i]}" ] || [ ! -r "${files[i]}" ]; then die "cannot read ${files[i]}"; fi
  out_dir=$(dirname -- "${files[i + 1]}")
  if [ ! -d "$out_dir" ] || [ ! -w "$out_dir" ]; then die "cannot write into $out_dir"; fi
done

# The palette's colours, "r g b" a line: a .gpl file holds a header line, Name:, Columns: and
# comment lines, then one colour a line (three values, then an optional name).
palette_lines=""
if [ -n "$palette_file" ]; then
  if [ ! -f "$palette_file" ] || [ ! -r "$palette_file" ]; then die "cannot read $palette_file"; fi
  head -n 1 -- "$palette_file" | grep -q '^GIMP Palette' || die "$palette_file is not a GIMP palette"
  palette_lines=$(awk 'NR > 1 && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && $3 ~ /^[0-9]+$/ {
      if ($1 > 255 || $2 > 255 || $3 > 255) { bad = 1; exit }
      print $1 + 0, $2 + 0, $3 + 0 }
    END { if (bad) exit 1 }' "$palette_file") || die "$palette_file has a value above 255"
  count=$(printf '%s' "$palette_lines" | grep -c . || true)
  if [ "$count" -lt 1 ] || [ "$count" -gt 256 ]; then
    die "$palette_file holds $count colours; a palette takes 1 to 256"
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/gimp_reduce.XXXXXX") || die "cannot make a temporary folder"
gimp_pid=""
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  if [ -n "$gimp_pid" ]; then kill "$gimp_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# GIMP saves palettes and gradients into the profile on quitting.
mkdir -p "$work/home" "$work/gimp/palettes" "$work/gimp/gradients" "$work/tmp"
# Nothing but the picture goes into the file: no colour profile, no metadata.
cat >"$work/gimp/gimprc" <<'EOF'
(export-color-profile no)
(export-metadata-exif no)
(export-metadata-xmp no)
(export-metadata-iptc no)
EOF

# A Scheme string literal.
scheme_string() {
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  printf '"%s"' "$s"
}

# Inputs are copied to plain names (extension kept: GIMP picks the loader by it), so that odd
# characters in the callers' paths never reach Script-Fu.
{
  if [ -n "$colors" ]; then
    echo "(define qp-palette-type CONVERT-PALETTE-GENERATE)"
    echo "(define qp-colors $colors)"
    echo '(define qp-palette "")'
  else
    echo "(define qp-palette-type CONVERT-PALETTE-CUSTOM)"
    echo "(define qp-colors 0)"
    echo '(define qp-palette (car (gimp-palette-new "gimp-reduce")))'
    while read -r r g b; do
      echo "(gimp-palette-add-entry qp-palette \"\" '($r $g $b))"
    done <<<"$palette_lines"
  fi
  cat <<EOF
(define (qp-reduce k in out)
  (display (string-append "qp-begin " k)) (newline)
  (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE in in))))
    (if (> (car (gimp-image-get-layers image)) 1)
        (gimp-image-merge-visible-layers image CLIP-TO-IMAGE))
    (gimp-layer-resize-to-image-size (car (gimp-image-get-active-layer image)))
    (if (= (car (gimp-image-base-type image)) INDEXED) (gimp-image-convert-rgb image))
    (if (not (= (car (gimp-image-get-precision image)) PRECISION-U8-GAMMA))
        (gimp-image-convert-precision image PRECISION-U8-GAMMA))
    ; as the Indexed dialog does: no alpha dithering, unused custom colours kept
    (gimp-image-convert-indexed image $dither_type qp-palette-type qp-colors FALSE FALSE qp-palette)
    ; interlace off, compression 9, no bKGD, gAMA, oFFs, pHYs, tIME or comment
    (file-png-save2 RUN-NONINTERACTIVE image (car (gimp-image-get-active-drawable image))
                    out out 0 9 0 0 0 0 0 0 0)
    (gimp-image-delete image))
  (display (string-append "qp-done " k)) (newline))
EOF
  for ((i = 0; i < ${#files[@]}; i += 2)); do
    k=$((i / 2))
    name=$(basename -- "${files[i]}")
    ext=""
    if [[ $name == *.* ]]; then ext=.$(tr '[:upper:]' '[:lower:]' <<<"${name##*.}"); fi
    [[ $ext =~ ^\.[a-z0-9]+$ ]] || ext=""
    cp -- "${files[i]}" "$work/in-$k$ext"
    echo "(qp-reduce \"$k\" $(scheme_string "$work/in-$k$ext") $(scheme_string "$work/out-$k.png"))"
  done
  echo "(gimp-quit 0)"
} >"$work/batch.scm"

# No data (brushes, palettes, ...) and no fonts are loaded: the conversion needs none of them.
pairs=$((${#files[@]} / 2))
(
  cd "$work"
  export HOME="$work/home" GIMP2_DIRECTORY="$work/gimp" TMPDIR="$work/tmp"
  export XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
  export XDG_DATA_HOME="$work/home/.local/share"
  unset DISPLAY WAYLAND_DISPLAY
  exec timeout -k 10 $((120 + 30 * pairs)) gimp -i -d -f -b - <batch.scm >gimp.log 2>&1
) &
gimp_pid=$!
status=0
wait "$gimp_pid" || status=$?
gimp_pid=""
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then die "GIMP took too long; gave up"; fi

# The first error GIMP printed for picture k, on one line.
gimp_error() {
  awk -v k="$1" '$0 ~ ("qp-begin " k "$") { on = 1; next }
    on && /qp-(begin|done) / { exit }
    on && /[Ee]rror/ { sub(/^ts> /, ""); print; exit }' "$work/gimp.log" | cut -c1-200
}

# Checks GIMP's palette PNG and writes it as an 8-bit palette PNG with the same palette and
# indices; prints "<entries> <transparent entries>".
repack='
import struct, sys, zlib

src, dst = sys.argv[1], sys.argv[2]
data = open(src, "rb").read()
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("not a PNG file")
at, idat, plte, trns, ihdr = 8, [], None, None, None
while at + 12 <= len(data):
    (length,) = struct.unpack(">I", data[at:at + 4])
    kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
    at += 12 + length
    if kind == b"IHDR":
        ihdr = body
    elif kind == b"PLTE":
        plte = body
    elif kind == b"tRNS":
        trns = body
    elif kind == b"IDAT":
        idat.append(body)
    elif kind == b"IEND":
        break
if ihdr is None:
    sys.exit("no IHDR chunk")
width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", ihdr)
if colour_type != 3 or plte is None:
    sys.exit("GIMP wrote no palette PNG")
if interlace != 0:
    sys.exit("GIMP wrote an interlaced PNG")
entries = len(plte) // 3
raw = zlib.decompress(b"".join(idat))
stride = (width * depth + 7) // 8
if len(raw) < height * (stride + 1):
    sys.exit("the image data is short")

def unfilter(kind, line, prior):
    # one byte a pixel or less: the left neighbour is one byte back
    if kind == 0:
        return line
    out = bytearray(line)
    for i in range(len(out)):
        left = out[i - 1] if i else 0
        up = prior[i]
        corner = prior[i - 1] if i else 0
        if kind == 1:
            out[i] = (out[i] + left) & 255
        elif kind == 2:
            out[i] = (out[i] + up) & 255
        elif kind == 3:
            out[i] = (out[i] + (left + up) // 2) & 255
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
            out[i] = (out[i] + pred) & 255
        else:
            sys.exit("unknown row filter %d" % kind)
    return bytes(out)

per_byte = 8 // depth
mask = (1 << depth) - 1
spread = [bytes((b >> (8 - depth * (j + 1))) & mask for j in range(per_byte)) for b in range(256)]
rows, prior, used = [], bytes(stride), 0
for y in range(height):
    start = y * (stride + 1)
    line = unfilter(raw[start], raw[start + 1:start + 1 + stride], prior)
    prior = line
    pixels = line if depth == 8 else b"".join(spread[b] for b in line)[:width]
    used = max(used, max(pixels))
    rows.append(b"\0" + pixels)
if used >= entries:
    sys.exit("an index points past the palette")

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

# GIMP leaves the colour of the index it adds for transparent pixels unset (it changes from run
# to run); black makes the file reproducible.
plte = bytearray(plte)
for i, alpha in enumerate((trns or b"")[:entries]):
    if alpha == 0:
        plte[3 * i:3 * i + 3] = b"\0\0\0"
plte = bytes(plte)

out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
out += chunk(b"PLTE", plte)
if trns:
    out += chunk(b"tRNS", trns)
out += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(dst, "wb").write(out)
print(entries, sum(1 for a in (trns or b"") if a == 0))
'

for ((i = 0; i < ${#files[@]}; i += 2)); do
  k=$((i / 2))
  in=${files[i]} out=${files[i + 1]}
  if ! grep -q "qp-done $k\$" "$work/gimp.log" || [ ! -s "$work/out-$k.png" ]; then
    why=$(gimp_error "$k")
    die "GIMP could not reduce $in${why:+: $why}"
  fi
  if ! result=$(python3 -c "$repack" "$work/out-$k.png" "$work/final-$k.png" 2>&1); then
    die "$in: $(tail -n 1 <<<"$result")"
  fi
  mv -f -- "$work/final-$k.png" "$out" || die "cannot write $out"
done
# GIMP's export keeps opacity rather than transparency when no palette index is left for it.
if grep -q "losslessly save transparency" "$work/gimp.log"; then
  echo "$me: note: GIMP found no free index for transparent pixels and saved them opaque" >&2
fi
exit 0
