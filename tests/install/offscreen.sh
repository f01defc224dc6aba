# Sourced by the install tests: window programs started offscreen from an installed tree.

# runs_offscreen LOG PROGRAM [ARGS...]: starts the program offscreen and stops it after a few
# seconds; it must still be in its event loop then, as an exit of its own is a failed start. The
# loader's log of the files it opens goes to LOG, and so do the files the program opens, where the
# system lets a program be traced.
runs_offscreen() {
  local log=$1 status=0
  shift
  local trace=()
  if strace -o /dev/null true 2>/dev/null; then trace=(strace -f -e trace=openat -o "$log.opened"); fi
  QT_QPA_PLATFORM=offscreen LD_DEBUG=files timeout -s TERM 6 "${trace[@]}" "$@" >"$log" 2>&1 || status=$?
  [ $status -eq 124 ] || { grep -v "^ *[0-9]*:" "$log"; fail "$1 ended ($status) before it was stopped"; }
}

# plugin_loaded LOG FILE: the program of LOG loaded and started the plug-in FILE, and kept it.
plugin_loaded() {
  grep -Fq "calling init: $2" "$1" || fail "the designer did not load $2: $(grep -F 'KivDesign' "$1" | head -3)"
  ! grep -Fq "calling fini: $2" "$1" || fail "the designer let $2 go again: $(tail -5 "$1")"
}

# file_opened LOG FILE: the program of LOG opened FILE (not checked where it cannot be traced).
file_opened() {
  if [ -f "$1.opened" ]; then
    # Opened with success, by whatever path leads there (the browser goes through bin/..).
    local want opened
    want=$(realpath -m "$2")
    opened=$(grep -v '= -1 ' "$1.opened" | sed -n 's/^.*openat([^"]*"\([^"]*\)".*$/\1/p' | xargs -r -d '\n' realpath -m)
    grep -Fxq "$want" <<<"$opened" || fail "$2 was not opened: $(grep -F "$(basename "$2")" "$1.opened" | head -3)"
  else
    echo "-- (not traced: cannot check that $2 was opened)"
  fi
}

# designer_opens_sample DESIGNER DIR WORK: the designer opens the browser's three modules in DIR
# with the book loaded (the bound edit shows an account's name, the tree nodes, no reading problem)
# and saves copies of them back byte for byte.
designer_opens_sample() {
  local designer=$1 dir=$2 work=$3 u
  for u in Unit3 Unit1 Unit2; do [ -f "$dir/$u.txt" ] || fail "$dir/$u.txt is not installed"; done
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work "$designer" --print "$dir/Unit3.txt" "$dir/Unit1.txt" \
    "$dir/Unit2.txt" >"$work/print.out" 2>"$work/print.err" || fail "kivdesigner --print failed: $(cat "$work/print.err")"
  ! grep -v '^QStandardPaths' "$work/print.err" | grep -q . || fail "the designer told of problems: $(cat "$work/print.err")"
  grep -q $'^Form1.KivEdit1: TKivEdit\t.' "$work/print.out" || fail "the bound edit shows nothing: $(cat "$work/print.out")"
  ! grep -q $'^Form1.KivTreeView1: TKivTreeView\t0 nodes' "$work/print.out" || fail "the bound tree is empty"
  mkdir -p "$work/copies"
  cp "$dir"/Unit[123].txt "$work/copies/"
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work "$designer" --save "$work"/copies/Unit[312].txt 2>"$work/save.err" ||
    fail "kivdesigner --save failed: $(cat "$work/save.err")"
  for u in Unit1 Unit2 Unit3; do cmp "$dir/$u.txt" "$work/copies/$u.txt" || fail "$u.txt saved unchanged differs"; done
}
