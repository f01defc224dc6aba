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
