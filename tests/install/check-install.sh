#!/bin/sh
# check-install.sh BUILD BINDIR DATADIR VERSION
set -u
build=$1 bindir=$2 datadir=$3 version=$4
for tool in desktop-file-validate appstreamcli; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (Debian packages desktop-file-utils, appstream)"
    exit 77
  fi
done
root=$(mktemp -d) || exit 1
trap 'rm -rf "$root"' EXIT
fail=0
check() { if ! "$@"; then echo "FAIL: $*"; fail=1; fi; }

DESTDIR=$root cmake --install "$build" --prefix /usr >"$root.log" 2>&1 || { cat "$root.log"; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
prefix=$root/usr
for f in $bindir/corvane $bindir/corvane-db; do check test -x "$prefix/$f"; done
for f in Corvane.qch qrduser.qch Corvane.qr2 requirement.qr2 TEMPLATES.md; do
  check test -f "$prefix/$datadir/corvane/$f"
done
check test -f "$prefix/$datadir/icons/hicolor/scalable/apps/corvane.svg"
check test -f "$prefix/$datadir/icons/hicolor/128x128/apps/corvane.png"
# Nothing but programs in bin.
for f in "$prefix/$bindir"/*; do
  case $(basename "$f") in corvane|corvane-db) ;; *) echo "FAIL: $f in $bindir"; fail=1 ;; esac
done
check desktop-file-validate "$prefix/$datadir/applications/org.corvane.corvane.desktop"
check appstreamcli validate --no-net "$prefix/$datadir/metainfo/org.corvane.corvane.metainfo.xml"
check grep -q "release version=\"$version\"" "$prefix/$datadir/metainfo/org.corvane.corvane.metainfo.xml"
# The installed program still carries its version stamp for the About window.
check grep -qa "CorvaneFileVersion=$version" "$prefix/$bindir/corvane"
# The installed tools find their templates in share/corvane: with the template loaded, the
# report of a shop without tool lists fails on the missing tool list, not on the template.
"$prefix/$bindir/corvane-db" create "$root/shop" >/dev/null 2>&1
out=$(QT_QPA_PLATFORM=offscreen "$prefix/$bindir/corvane-db" report "$root/shop" --part NONE \
      --pdf "$root/sheet.pdf" 2>&1)
case $out in
  *"no tool list"*) ;;
  *) echo "FAIL: the installed corvane-db did not get as far as the tool list: $out"; fail=1 ;;
esac
[ $fail -eq 0 ] && echo "installed layout is complete"
exit $fail
