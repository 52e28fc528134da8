#!/usr/bin/env bash
# Builds the Debian package from the install rules (cpack -G DEB in build/),
# checks it with lintian, installs it with apt as a user would, runs the
# installed program, and purges the package again, so it shadows no build.
# Needs root or sudo for apt. The package is left in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

cd build
rm -f ondaleum_*.deb
cpack -G DEB | tail -1
deb=$(ls ondaleum_*.deb)
echo "== $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
echo "== lintian"
lintian --fail-on error "$deb" && echo "lintian: no errors"

echo "== apt install ./$deb"
trap '$SUDO apt-get purge -y -q ondaleum >/dev/null 2>&1 || true' EXIT
DEBIAN_FRONTEND=noninteractive $SUDO apt install -y -q "./$deb" 2>&1 | grep -v '^WARNING: apt does not have a stable' | tail -3
echo "== $(command -v ondaleum)"
/usr/bin/ondaleum --version
/usr/bin/ondaleum analyze --self-test
echo "== apt purge ondaleum"
DEBIAN_FRONTEND=noninteractive $SUDO apt purge -y -q ondaleum 2>&1 | grep -v '^WARNING: apt does not have a stable' | tail -1
trap - EXIT
if [ -e /usr/bin/ondaleum ] || dpkg-query -W ondaleum >/dev/null 2>&1; then echo "ondaleum is still installed"; exit 1; fi
echo "removed"
