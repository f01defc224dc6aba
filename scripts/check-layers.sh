#!/usr/bin/env bash
# check-layers.sh [ROOT]: fails when a source file of the tree at ROOT (default: this repository)
# includes a header of a layer above its own or beside it, a header internal to another deliverable
# (*Internal.h, the suffix the install leaves out too: cmake/InternalHeaderSuffix.txt), or a Qt
# header outside the window layer. Tests, benchmarks and fuzz targets may include any layer, but no
# Qt header either. One line per fault on stderr. The layers and their directions are drawn in
# docs/architecture.md.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$here}
internal_suffix=$(head -n 1 "$here/cmake/InternalHeaderSuffix.txt")
cd "$root"

# What each layer may include besides itself; the picture in docs/architecture.md, read bottom up.
# The designer's interface library is built headless: no window layer below it.
platform="platform/rtl platform/classes platform/streams"
declare -A below=(
  [platform/rtl]=""
  [platform/classes]="platform/rtl"
  [platform/streams]="platform/rtl platform/classes"
  [platform/ui]="$platform"
  [platform/designer]="$platform"
  [core]="$platform"
  [binding]="$platform core"
  [controls]="$platform platform/ui core binding"
  [accounting]="$platform core binding"
  [depreciation]="$platform core binding accounting"
  [design]="$platform platform/ui platform/designer core binding controls"
  [sample]="$platform platform/ui core binding controls accounting depreciation"
  [tools]="$platform core binding accounting depreciation"
  [designer]="$platform platform/ui platform/designer"
  [books]="$platform platform/ui core binding controls accounting depreciation"
)
declare -A deliverable=(
  [platform/rtl]=KivPlatform [platform/classes]=KivPlatform [platform/streams]=KivPlatform
  [platform/ui]=KivUi [platform/designer]=KivDesigner [core]=KivCore [binding]=KivCore
  [controls]=KivControls [accounting]=Fisc [depreciation]=Fisc [design]=KivDesign
  [sample]=LedgerBrowser [tools]=kivtool [designer]=kivdesigner [books]=kivbooks
)
qt_layer=platform/ui
free="tests bench fuzz"  # may include every layer

# The layer a path lies in, or nothing.
layer_of() {
  local p=$1 l
  case $p in
    platform/*/*) l=${p#platform/}; l=platform/${l%%/*} ;;
    */*) l=${p%%/*} ;;
    *) return 0 ;;
  esac
  [ -n "${below[$l]+set}" ] && echo "$l"
  return 0
}

is_qt() {
  [[ $1 =~ ^Qt[A-Za-z]*(/|$) || $1 =~ ^Q[A-Za-z0-9_]*$ || $1 =~ ^qpa/ ]]
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
faults=0
fault() {
  echo "$1" >&2
  faults=$((faults + 1))
}

mapfile -t files < <(
  for d in platform core binding controls accounting depreciation design designer sample tools books $free; do
    [ -d "$d" ] && find "$d" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inl' -o -name '*.inc' \)
  done | sort
)
for file in "${files[@]}"; do
  own=$(layer_of "$file")
  top=${file%%/*}
  while IFS=: read -r line text; do
    [[ $text =~ $include_re ]] || continue
    delim=${BASH_REMATCH[1]} inc=${BASH_REMATCH[2]}
    if is_qt "$inc" && [ "$own" != "$qt_layer" ]; then
      fault "$file:$line: includes the Qt header <$inc>; only $qt_layer may"
      continue
    fi
    [ "$delim" = '"' ] || continue
    # A name beside the file is found there first, as the compiler finds it.
    target=$inc
    if [ -f "$(dirname "$file")/$inc" ]; then
      target=$(realpath -m --relative-to=. "$(dirname "$file")/$inc")
    fi
    to=$(layer_of "$target")
    [ -n "$to" ] || continue
    name=$(basename "$target")
    if [[ $name == *"$internal_suffix" ]] && [[ " $free " != *" $top "* ]] &&
       [ "${deliverable[$to]}" != "${deliverable[$own]:-}" ]; then
      fault "$file:$line: includes $target, internal to ${deliverable[$to]}"
      continue
    fi
    [ -n "$own" ] && [ "$own" != "$to" ] || continue
    if [[ " ${below[$own]} " != *" $to "* ]]; then
      fault "$file:$line: includes $target; $own may include only ${below[$own]:-itself}"
    fi
  done < <(grep -n '#[[:space:]]*include' "$file" || true)
done

if [ "$faults" -gt 0 ]; then
  echo "check-layers: $faults include(s) against the layers" >&2
  exit 1
fi
