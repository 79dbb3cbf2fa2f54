#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks the layout: the
# programs and the library in their folders, the polkit action and the desktop
# entry naming the installed paths and the icon, and the run paths of the binaries.
#   install_layout_test.sh <build folder> <yes|no: the application target exists>
set -euo pipefail
build=$1
has_application=$2

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" >/dev/null 2>&1 || fail "$what"; }

if ! cmake --install "$build" --prefix "$prefix" >/dev/null; then
  echo "FAIL: cmake --install into $prefix (the all_tests target builds what it installs)" >&2
  exit 1
fi

# The library with its SONAME link; the helper outside PATH.
check "lib/libtakecodec.so.0.0.0 is a file" test -f "$prefix/lib/libtakecodec.so.0.0.0"
[ "$(readlink "$prefix/lib/libtakecodec.so.0" || true)" = libtakecodec.so.0.0.0 ] \
  || fail "lib/libtakecodec.so.0 links to libtakecodec.so.0.0.0"
[ "$(readelf -d "$prefix/lib/libtakecodec.so.0.0.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = libtakecodec.so.0 ] \
  || fail "libtakecodec's SONAME is libtakecodec.so.0"
check "libexec/tapegrove/discreader is executable" test -x "$prefix/libexec/tapegrove/discreader"
check "discreader is not in bin/" test ! -e "$prefix/bin/discreader"
# It runs as root: no run path may point it at other libraries.
if readelf -d "$prefix/libexec/tapegrove/discreader" | grep -Eq '\((RUNPATH|RPATH)\)'; then
  fail "discreader has no run path"
fi

# The polkit action.
policy="$prefix/share/polkit-1/actions/org.tapegrove.discreader.policy"
check "the polkit action is well-formed XML" xmllint --noout "$policy"
xpath() { xmllint --xpath "string($1)" "$policy"; }
[ "$(xpath '//action[@id="org.tapegrove.discreader"]/annotate[@key="org.freedesktop.policykit.exec.path"]')" \
  = "$prefix/libexec/tapegrove/discreader" ] || fail "the polkit exec path names the installed discreader"
[ "$(xpath '//action/defaults/allow_active')" = auth_admin_keep ] || fail "active sessions: auth_admin_keep"
[ "$(xpath '//action/defaults/allow_inactive')" = auth_admin ] || fail "inactive sessions: auth_admin"
[ "$(xpath '//action/defaults/allow_any')" = auth_admin ] || fail "any session: auth_admin"
# Outputs are read whole before matching: with pipefail, a grep -q that stops
# early would fail the pipeline through its writer's SIGPIPE.
if grep -qx 'yes' <<<"$(xmllint --xpath '//defaults/*/text()' "$policy" 2>/dev/null)"; then
  fail "no session is allowed without authentication"
fi

# The desktop entry.
desktop="$prefix/share/applications/tapegrove.desktop"
check "the desktop entry exists" test -f "$desktop"
[ "$(head -n 1 "$desktop")" = "[Desktop Entry]" ] || fail "the desktop entry opens with its group"
for line in "Type=Application" "Name=Tapegrove" "Exec=$prefix/bin/tapegrove %F" "Icon=tapegrove" "Terminal=false"; do
  grep -qxF "$line" "$desktop" || fail "desktop entry line: $line"
done

# The icon the entry names, where the desktop's icon theme looks for it: a
# scalable drawing with its own view box.
icon="$prefix/share/icons/hicolor/scalable/apps/tapegrove.svg"
check "the icon is installed under hicolor/scalable/apps" test -f "$icon"
check "the icon is well-formed XML" xmllint --noout "$icon"
svg() { xmllint --xpath "string($1)" "$icon" 2>/dev/null; }
[ "$(svg 'local-name(/*)')" = svg ] || fail "the icon is an SVG drawing"
[ -n "$(svg '/*/@viewBox')" ] || fail "the icon has a view box, so it scales"
if command -v desktop-file-validate >/dev/null; then
  check "desktop-file-validate accepts the entry" desktop-file-validate "$desktop"
fi

# The application, once its target exists: in bin/, finding the library in
# ../lib once installed and in the library's build folder before.
if [ "$has_application" = yes ]; then
  check "bin/tapegrove is executable" test -x "$prefix/bin/tapegrove"
  runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
  [ "$(runpath "$prefix/bin/tapegrove")" = '$ORIGIN/../lib' ] || fail "installed RUNPATH is \$ORIGIN/../lib"
  grep -q 'NEEDED.*\[libtakecodec.so.0\]' <<<"$(readelf -d "$prefix/bin/tapegrove")" || fail "tapegrove needs libtakecodec.so.0"
  case ":$(runpath "$build/ui/tapegrove"):" in
    *':$ORIGIN/../takecodec:'*) ;;
    *) fail "build-tree RUNPATH holds \$ORIGIN/../takecodec" ;;
  esac
  # The loader resolves the library through that run path in both places.
  grep -q "libtakecodec.so.0 => $prefix/bin/../lib/" <<<"$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/tapegrove")" \
    || fail "the installed application loads the installed library"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "install layout: all checks passed"
