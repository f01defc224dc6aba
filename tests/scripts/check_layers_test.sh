#!/usr/bin/env bash
# check_layers_test.sh CHECK: runs the layering check CHECK on a small tree of its own, clean and
# then with one include planted at a time, and expects it to pass or to name the planted line.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# An include of one of the toolkit's headers, as a source would write it (SPACE after the "#").
toolkit_include() { printf '#%sinclude <%s>' "${2:-}" "$1"; }

# A clean tree: each layer includes what lies below it, the window layer includes the toolkit.
clean() {
  rm -rf "$tree"/*
  mkdir -p "$tree"/{platform/classes,platform/streams,platform/ui,platform/designer,core,binding,controls,accounting,tools,tests/core}
  printf '#pragma once\n' >"$tree/platform/classes/Classes.h"
  printf '#pragma once\n' >"$tree/platform/classes/ClassesInternal.h"
  printf '#include "platform/classes/ClassesInternal.h"\n' >"$tree/platform/streams/Reader.cpp"
  printf '%s\n#include "platform/classes/Classes.h"\n' "$(toolkit_include QWidget)" >"$tree/platform/ui/Controls.cpp"
  printf '#include <vector>\n#include "platform/classes/Classes.h"\n' >"$tree/core/DataObj.h"
  printf '#include "core/DataObj.h"\n' >"$tree/binding/Kiv.h"
  printf '#include "Kiv.h"\n' >"$tree/binding/Selectors.cpp"
  printf '#include "binding/Kiv.h"\n' >"$tree/accounting/FiscCls.h"
  printf '#include "accounting/FiscCls.h"\n' >"$tree/tools/Main.cpp"
  printf '#pragma once\n' >"$tree/controls/ControlsInternal.h"
  printf '#include "controls/ControlsInternal.h"\n#include "platform/ui/Controls.h"\n' >"$tree/controls/KivGrid.cpp"
  printf '#include "platform/classes/Classes.h"\n' >"$tree/platform/designer/Designer.h"
  printf '#include "platform/classes/ClassesInternal.h"\n#include "binding/Kiv.h"\n' >"$tree/tests/core/x_test.cpp"
}

failures=0
# expect pass|fail FILE LINE: plants LINE as the second line of FILE in a clean tree.
expect() {
  local want=$1 file=$2 line=$3 out rc=0
  clean
  if [ -n "$file" ]; then
    mkdir -p "$(dirname "$tree/$file")"
    printf '// planted\n%s\n' "$line" >>"$tree/$file.tmp"
    mv "$tree/$file.tmp" "$tree/$file"
  fi
  out=$(bash "$check" "$tree" 2>&1) || rc=$?
  if [ "$want" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL: ${file:-clean tree} with '$line' should pass, got: $out"
    failures=$((failures + 1))
  elif [ "$want" = fail ] && { [ $rc -ne 1 ] || [[ $out != *"$file:2: "* ]]; }; then
    echo "FAIL: $file with '$line' should fail at $file:2, got ($rc): $out"
    failures=$((failures + 1))
  fi
}

expect pass "" ""
expect fail core/Upward.cpp '#include "binding/Kiv.h"'
expect fail platform/classes/Up.cpp '#include "platform/streams/Streams.h"'
expect fail binding/Beside.cpp '#include "accounting/FiscCls.h"'
expect fail tools/Window.cpp '#include "platform/ui/Controls.h"'
expect fail tools/Grid.cpp '#include "controls/KivGrid.h"'
expect fail core/Parent.cpp '#include "../binding/Kiv.h"'
expect fail accounting/Toolkit.cpp "$(toolkit_include QtWidgets/QWidget)"
expect fail tests/core/toolkit_test.cpp "$(toolkit_include QApplication '  ')"
# A header internal to another deliverable, whatever the layers would allow; tests may.
expect fail binding/Peek.cpp '#include "platform/classes/ClassesInternal.h"'
expect fail design/Peek.cpp '#include "controls/ControlsInternal.h"'
expect fail sample/Peek.cpp '#include "platform/ui/UiInternal.h"'
expect pass platform/classes/Same.cpp '#include "platform/classes/ClassesInternal.h"'
expect pass tests/controls/peek_test.cpp '#include "controls/ControlsInternal.h"'
# The designer's interface library is headless: not even the window layer below it.
expect fail platform/designer/Window.cpp '#include "platform/ui/Controls.h"'
expect pass designer/Window.cpp '#include "platform/ui/Controls.h"'
# Benchmarks and fuzz targets reach every layer, but not the toolkit.
expect fail fuzz/toolkit_fuzz.cpp "$(toolkit_include QtCore/QString)"
expect pass fuzz/read_fuzz.cpp '#include "platform/streams/Streams.h"'
expect pass depreciation/Deprec.h '#include "accounting/FiscCls.h"'
expect pass bench/b.cpp '#include "tools/KivTool.h"'

[ $failures -eq 0 ] && echo "check-layers: every planted case as expected"
exit $((failures > 0))
