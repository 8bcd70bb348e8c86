#!/usr/bin/env bash
# Builds the Debian package and checks it as Debian would: lintian with no
# error or warning (run as an unprivileged user, since it refuses root) and
# the software centres' metadata valid by appstreamcli.
# Usage: scripts/package-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target simbalanza simbalanza-cli package_files
(cd build/default && cpack -G DEB >/dev/null)
deb=$(ls -t build/default/simbalanza_*.deb | head -n1)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deb" "$work/"
chmod 755 "$work"
chmod 644 "$work/$(basename "$deb")"

echo "== lintian $(basename "$deb")"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
HOME="$work" TMPDIR="$work" "${as_user[@]}" \
  lintian --fail-on error,warning "$work/$(basename "$deb")"

echo "== appstreamcli validate-tree: the metadata and the menu entry it launches"
dpkg-deb -x "$deb" "$work/root"
appstreamcli validate-tree --no-net --explain "$work/root"
echo "package checks passed"
