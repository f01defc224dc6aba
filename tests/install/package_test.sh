#!/usr/bin/env bash
# package_test.sh BUILD SOURCE: makes the Debian packages of the build with cpack, checks each
# package's dependencies and contents, unpacks them all into one folder and runs the programs
# from there, as they run once installed.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kiv-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package_test: $*" >&2
  exit 1
}
step() { echo "-- $*"; }

step "cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
release=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
full=$version-$release
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
lib=./usr/lib/$multiarch

packages=(kiv kiv-dev)
ui=no
if compgen -G "$build/lib/libKivUi.so*" >/dev/null; then
  ui=yes
  packages+=(kiv-ui kiv-ui-dev)
fi

deb() { echo "$work/out/${1}_${full}_$arch.deb"; }
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
contents() { dpkg-deb -c "$(deb "$1")" | awk '{print $6}'; }
has() { # PACKAGE REGEX...: each pattern matches a path of the package
  local p=$1 list
  shift
  list=$(contents "$p")
  for re in "$@"; do
    echo "$list" | grep -Eq "^$re\$" || fail "$p has no path matching $re"
  done
}
lacks() { # PACKAGE REGEX: no path of the package matches
  local hit
  hit=$(contents "$1" | grep -E "$2" || true)
  [ -z "$hit" ] || fail "$1 must not hold: $hit"
}
depends_on() { # PACKAGE DEPENDENCY...
  local d
  d=$(field "$1" Depends)
  for want in "${@:2}"; do
    echo "$d" | tr ',' '\n' | sed 's/^ *//' | grep -Fxq "$want" ||
      echo "$d" | tr ',' '\n' | sed 's/^ *//;s/ (.*//' | grep -Fxq "$want" ||
      fail "$1 does not depend on $want: $d"
  done
}

for p in "${packages[@]}"; do
  [ -f "$(deb "$p")" ] || { ls "$work/out"; fail "no package $p"; }
done
made=$(cd "$work/out" && ls *.deb | wc -l)
[ "$made" -eq ${#packages[@]} ] || fail "cpack made $made packages, expected ${packages[*]}"

step "dependencies"
depends_on kiv libc6 libstdc++6
! field kiv Depends | grep -qi qt || fail "the headless package depends on Qt: $(field kiv Depends)"
depends_on kiv-dev "kiv (= $full)"
if [ $ui = yes ]; then
  depends_on kiv-ui "kiv (= $full)" libqt6widgets6 libqt6gui6 libqt6core6 fonts-ipafont-gothic
  depends_on kiv-ui-dev "kiv-ui (= $full)" "kiv-dev (= $full)" qt6-base-dev
fi

step "contents"
# The headers internal to a library stay out of every package, by the suffix the install knows.
internal=$(head -n 1 "$src/cmake/InternalHeaderSuffix.txt")
internal="${internal//./\\.}\$"
has kiv ./usr/bin/kivtool "$lib/libKivPlatform\.so\.$version" "$lib/libKivCore\.so\.$version" \
  "$lib/libFisc\.so\.$version" "$lib/libKivDesigner\.so\.$version"
lacks kiv '^\./usr/include/|\.so$|/cmake/'
has kiv-dev ./usr/include/kiv/core/DataObj\.h ./usr/include/kiv/binding/Kiv\.h \
  ./usr/include/kiv/accounting/FiscCls\.h "$lib/cmake/Kiv/KivConfig\.cmake" \
  "$lib/cmake/Kiv/KivTargets\.cmake" "$lib/libKivCore\.so"
lacks kiv-dev "\\.so\\.|^\\./usr/bin/|$internal|/include/kiv/tools/"
if [ $ui = yes ]; then
  has kiv-ui "$lib/libKivUi\.so\.$version"
  if compgen -G "$build/lib/libKivControls.so*" >/dev/null; then
    has kiv-ui "$lib/libKivControls\.so\.$version"
  fi
  if compgen -G "$build/lib/libKivDesign.so" >/dev/null; then
    has kiv-ui "$lib/kiv/plugins/libKivDesign\.so"
  fi
  # A plug-in is opened by its file name and carries no version; the unversioned links stay out.
  lacks kiv-ui '^\./usr/include/|^\./usr/lib/[^/]+/[^/]+\.so$|/cmake/'
  has kiv-ui-dev "$lib/cmake/Kiv/KivUiTargets\.cmake" "$lib/libKivUi\.so"
  lacks kiv-ui-dev "\\.so\\.|^\\./usr/bin/|$internal"
fi
# dpkg refuses to install two packages that hold the same file.
for p in "${packages[@]}"; do contents "$p" | grep -v '/$'; done | sort | uniq -d >"$work/twice"
[ ! -s "$work/twice" ] || fail "files in more than one package: $(cat "$work/twice")"

step "programs run from the unpacked packages"
root=$work/root
for p in "${packages[@]}"; do dpkg-deb -x "$(deb "$p")" "$root"; done
"$root/usr/bin/kivtool" --help | grep -q '^usage: kivtool' || fail "the packaged kivtool --help failed"
ldd "$root/usr/bin/kivtool" | grep -q "libFisc.so.$version => $root/" ||
  fail "the packaged kivtool does not load the packaged libraries: $(ldd "$root/usr/bin/kivtool")"

# The window programs, started offscreen from the unpacked tree: the designer with its plug-in
# from the package's plug-in folder, the browser with the book beside its folder.
. "$(dirname "$0")/offscreen.sh"
if [ $ui = yes ] && contents kiv-ui | grep -qx ./usr/bin/kivdesigner; then
  step "the packaged designer runs offscreen with its plug-in"
  runs_offscreen "$work/designer.log" "$root/usr/bin/kivdesigner"
  if contents kiv-ui | grep -q '/kiv/plugins/libKivDesign\.so$'; then
    plugin_loaded "$work/designer.log" "$root/${lib#./}/kiv/plugins/libKivDesign.so"
  fi
fi
if [ $ui = yes ] && contents kiv-ui | grep -qx ./usr/bin/LedgerBrowser; then
  step "the packaged browser runs offscreen"
  has kiv-ui ./usr/share/kiv/SampleBook\.kiv ./usr/share/applications/ledgerbrowser\.desktop
  (cd / && runs_offscreen "$work/browser.log" "$root/usr/bin/LedgerBrowser")
  file_opened "$work/browser.log" "$root/usr/share/kiv/SampleBook.kiv"
fi
if [ $ui = yes ] && contents kiv-ui | grep -qx ./usr/bin/kivbooks; then
  step "the packaged kivbooks runs offscreen with its desktop entry"
  has kiv-ui ./usr/share/applications/kivbooks\.desktop ./usr/share/kiv/kivbooks/MainForm\.txt
  grep -qx 'Exec=kivbooks %f' "$root/usr/share/applications/kivbooks.desktop" || fail "kivbooks' desktop entry does not start it"
  (cd / && export XDG_CONFIG_HOME="$work/config" && runs_offscreen "$work/kivbooks.log" "$root/usr/bin/kivbooks")
fi
if [ $ui = yes ] && contents kiv-ui | grep -qx ./usr/bin/kivdesigner && contents kiv-ui | grep -qx ./usr/share/kiv/Unit3.txt; then
  step "the packaged designer opens the browser's modules"
  has kiv-ui ./usr/share/kiv/Unit1\.txt ./usr/share/kiv/Unit2\.txt
  grep -Fq "DataFile = '/usr/share/kiv/SampleBook.kiv'" "$root/usr/share/kiv/Unit3.txt" ||
    fail "the packaged data module does not name the packaged book: $(grep DataFile "$root/usr/share/kiv/Unit3.txt")"
  # Unpacked elsewhere, the book lies under the unpacked tree: a copy of the module names it there.
  mkdir -p "$work/forms" "$work/designer"
  cp "$root/usr/share/kiv/Unit1.txt" "$root/usr/share/kiv/Unit2.txt" "$work/forms/"
  sed "s#'/usr/share/kiv/SampleBook.kiv'#'$root/usr/share/kiv/SampleBook.kiv'#" "$root/usr/share/kiv/Unit3.txt" >"$work/forms/Unit3.txt"
  designer_opens_sample "$root/usr/bin/kivdesigner" "$work/forms" "$work/designer"
fi

echo "package_test: passed"
