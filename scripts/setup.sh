#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the lab:
# Debian packages (only those missing) and the npm packages of package-lock.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config git ca-certificates
  libgtest-dev libbenchmark-dev libfftw3-dev
  emscripten nodejs
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev libsndfile1-dev
  chromium xvfb xdotool x11-utils xauth dbus-daemon imagemagick fonts-dejavu-core
  # The desktop window decodes audio files through GStreamer (WAV, FLAC and
  # MP3 in -good, Ogg Vorbis in -base) and plays through PulseAudio; the
  # desktop test listens on a PulseAudio null sink.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio pulseaudio pulseaudio-utils
  # The desktop tests drive the window through WebDriver and look at the
  # program's listening sockets with ss.
  webkit2gtk-driver iproute2
  # The install test validates the desktop entry, the AppStream metadata and
  # the manual page; scripts/package.sh builds the Debian package (CPack reads
  # the binaries with file and dpkg-shlibdeps) and checks it with lintian.
  desktop-file-utils appstream man-db file dpkg-dev lintian
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Some machines carry a Node.js build that bundles npm; Debian's npm would
# conflict with it.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Browsers come from Debian; no npm package may fetch one of its own.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
