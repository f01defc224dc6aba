#!/usr/bin/env bash
# ten_changes_test.sh KIVDESIGNER SAMPLE-DIR BOOK: the designer as shipped, offscreen, played from
# scripts on the ledger browser's own modules. Ten changes to the main form (a move, a size, an
# alignment, a paste, a delete, a property, key moves, key sizes, a same width, a rubber band moved
# by the grid), each one step; all ten undone give back the stored form byte for byte, all ten
# redone give back what was saved after them, and that file opened again and saved unchanged stays
# byte for byte the same. The browser's three modules saved unchanged stay byte for byte the same.
set -euo pipefail
designer=$1
sample=$2
book=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/kivdesigner-play.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "ten_changes_test: $*" >&2
  exit 1
}
# play SCRIPT FILE...: one session; every box it showed is in $work/boxes.
play() {
  local script=$1
  shift
  (cd "$work" && XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen timeout 60 "$designer" --play "$script" "$@") \
    2>"$work/boxes" || { cat "$work/boxes" >&2; fail "$script did not play through"; }
}
same() { cmp -s "$1" "$2" || { diff "$1" "$2" | head -20 >&2; fail "$3"; }; }

# The data module on the book built beside the designer, as the browser's tests give it.
sed "s|^    DataFile = .*|    DataFile = '$book'|" "$sample/Unit3.txt" >"$work/Unit3.txt"
cp "$sample/Unit1.txt" "$sample/Unit2.txt" "$work/"
for f in Unit1 Unit2 Unit3; do cp "$work/$f.txt" "$work/$f.orig"; done

cat >"$work/ten.kds" <<'SCRIPT'
# 1 a move by the mouse (it snaps to the grid)
drag Label4 16 8
# 2 a size by the bottom right handle
select KivEdit1
size KivEdit1 16 0
# 3 tops lined up with the first selected
select Label4 Label5
menu フォーム 上端を揃える
# 4 a copy pasted beside its original, renamed
select Label8
key C ctrl
key V ctrl
# 5 a delete
select Label5
key Delete
# 6 a property typed into the inspector
select Button1
set Caption 閉じる
# 7 three key moves: one step
key Right
key Right
key Right
# 8 two key sizes: one step
key Down shift
key Down shift
# 9 the same width as the first selected
select KivText1 KivEdit1
menu フォーム 幅を揃える
# 10 a rubber band inside a panel, then a move by the grid
band Panel2 380 2 470 30
key Right ctrl
expect-steps Form1 10 0
file after10.txt
menu ファイル 名前を付けて保存...
SCRIPT
for i in $(seq 10); do echo "key Z ctrl"; done >>"$work/ten.kds"
cat >>"$work/ten.kds" <<'SCRIPT'
expect-steps Form1 0 10
key Z ctrl
expect-steps Form1 0 10
file undone.txt
menu ファイル 名前を付けて保存...
file redone.txt
key S ctrl shift
SCRIPT
for i in $(seq 9); do echo "key Y ctrl"; done >>"$work/ten.kds"
cat >>"$work/ten.kds" <<'SCRIPT'
key Z ctrl shift
expect-steps Form1 10 0
key S ctrl
expect-saved Form1 yes
SCRIPT
play ten.kds Unit3.txt Unit1.txt
# The book loads with the data module and every reference resolves: no box on the way.
! grep -q "box:" "$work/boxes" || fail "the session showed boxes: $(grep box: "$work/boxes")"
same "$work/Unit1.orig" "$work/undone.txt" "all ten undone is not the stored form"
same "$work/after10.txt" "$work/redone.txt" "all ten redone is not what was saved after the ten"
same "$work/Unit1.orig" "$work/Unit1.txt" "the stored form changed without a save to it"
grep -q "Button1" "$work/after10.txt" && grep -q "閉じる" "$work/after10.txt" || fail "the property is not saved"
! grep -q "Label5" "$work/after10.txt" || fail "the deleted label is still saved"
grep -q "object Label1: TLabel" "$work/after10.txt" || fail "the pasted label is not saved under a new name"

printf 'file reopened.txt\nmenu ファイル 名前を付けて保存...\n' >"$work/reopen.kds"
play reopen.kds Unit3.txt redone.txt
same "$work/after10.txt" "$work/reopened.txt" "the file saved after the ten changes does not save back unchanged"

printf 'show DataModule3\nkey S ctrl\nshow Form1\nkey S ctrl\nshow Form2\nkey S ctrl\nmenu ファイル すべて保存\n' >"$work/unchanged.kds"
play unchanged.kds Unit3.txt Unit1.txt Unit2.txt
for f in Unit1 Unit2 Unit3; do same "$work/$f.orig" "$work/$f.txt" "$f saved unchanged is not byte for byte the same"; done

# Components placed from the palette: into the container named at its client point (on the grid),
# else onto the form, each under the first free name of its kind.
printf 'place TButton Panel3 16 8\nplace TLabel 300 200\nfile placed.txt\nmenu ファイル 名前を付けて保存...\n' >"$work/place.kds"
play place.kds Unit3.txt Unit1.txt
diff "$work/Unit1.orig" "$work/placed.txt" >"$work/placed.diff" || true
grep -A3 "^>       object Button2: TButton" "$work/placed.diff" | tr -d '> ' | tr '\n' ' ' | grep -q "objectButton2:TButton Left=16 Top=8" ||
  fail "the button is not placed in Panel3 at 16, 8: $(cat "$work/placed.diff")"
grep -A2 "^>   object Label1: TLabel" "$work/placed.diff" | tr -d '> ' | tr '\n' ' ' | grep -q "Left=304 Top=200" ||
  fail "the label is not placed on the form at 304, 200 (the grid's point): $(cat "$work/placed.diff")"
printf 'place TNoSuchClass 1 1\n' >"$work/noclass.kds"
if (cd "$work" && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config timeout 60 "$designer" --play noclass.kds Unit1.txt) 2>"$work/err"; then
  fail "a class on no palette page was placed"
fi
grep -q "noclass.kds:1: no palette item TNoSuchClass" "$work/err" || fail "the unknown class is not told: $(cat "$work/err")"

# A line that cannot run ends the play with its place told.
printf 'select NoSuchLabel\n' >"$work/bad.kds"
if (cd "$work" && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config timeout 60 "$designer" --play bad.kds Unit1.txt) 2>"$work/err"; then
  fail "a script naming a missing control played through"
fi
grep -q "bad.kds:1: no control NoSuchLabel" "$work/err" || fail "the bad line is not told: $(cat "$work/err")"
echo "ten_changes_test: ok"
