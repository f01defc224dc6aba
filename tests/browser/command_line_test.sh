#!/bin/bash
# The browser's command line, on the programs as built: LedgerBrowser [BOOK] and the pictures
# program that starts it the same way offscreen. A book of other identifiers opens on its own
# asset group; a file whose root is no book is refused with one message.
set -u
browser=$1 pictures=$2 kivtool=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

out=$("$browser" --help) || fail "--help exited $?"
grep -q '^usage: LedgerBrowser \[BOOK\]' <<<"$out" || fail "--help: $out"
"$browser" a b 2>"$dir/err" && fail "two books were taken"
[ $? -eq 2 ] || fail "two books: exit status"
grep -q '^usage:' "$dir/err" || fail "two books: $(cat "$dir/err")"

"$kivtool" sample "$dir/seed5.kiv" --slips 40 --seed 5 || fail "kivtool sample"
mkdir "$dir/p"
QT_QPA_PLATFORM=offscreen timeout 30 "$pictures" "$dir/p" "$dir/seed5.kiv" >"$dir/out" 2>"$dir/err" ||
  fail "pictures of another book: $(cat "$dir/err")"
[ -s "$dir/p/Form1.png" ] && [ -s "$dir/p/Form2.png" ] || fail "no pictures of another book"
! grep -q 'box:' "$dir/err" || fail "another book told of: $(grep 'box:' "$dir/err")"

# The text form of that book with the root of another class: one error, no warning box.
"$kivtool" convert "$dir/seed5.kiv" "$dir/book.txt" || fail "kivtool convert"
sed '1s/TAccountBook/TFiscProperty/' "$dir/book.txt" >"$dir/group.txt"
QT_QPA_PLATFORM=offscreen timeout 30 "$pictures" "$dir/p" "$dir/group.txt" >"$dir/out" 2>"$dir/err"
[ $? -eq 1 ] || fail "a book of another root was not refused"
[ "$(grep -c . "$dir/err" | head -1)" -le 2 ] || fail "more than one message: $(cat "$dir/err")"
grep -Fq "$dir/group.txt: 帳簿 (TAccountBook) ではありません: TFiscProperty のデータです" "$dir/err" ||
  fail "the refusal: $(cat "$dir/err")"

# The program itself says so on stderr too, then waits in its box until it is answered.
QT_QPA_PLATFORM=offscreen timeout 5 "$browser" "$dir/group.txt" >"$dir/out" 2>"$dir/err"
grep -Fq "LedgerBrowser: $dir/group.txt: 帳簿 (TAccountBook) ではありません" "$dir/err" ||
  fail "the program's refusal: $(cat "$dir/err")"

[ $failed -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $failed
