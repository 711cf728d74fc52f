#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need.
# Only missing packages are installed, so a second run costs a dpkg query.
set -euo pipefail

BUILD=(g++ cmake ninja-build pkg-config ccache lld make qt6-base-dev qt6-base-private-dev
       qt6-declarative-dev qt6-declarative-private-dev libqt6opengl6-dev libmpv-dev zlib1g-dev libexpat1-dev
       libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libsimdjson-dev qcoro-qt6-dev
       libsqlite3-dev libfontconfig-dev
       # the Windows host, cross-built (not the mingw-w64 metapackage: it adds the i686 half)
       g++-mingw-w64-x86-64-posix)
RUN=(libmpv2 qt6-qpa-plugins qml6-module-qtquick qml6-module-qtquick-window
     qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
     qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtqml
     qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qt5compat-graphicaleffects
     qml6-module-qtquick-shapes libgl1-mesa-dri libegl-mesa0 libglx-mesa0
     fonts-inter fonts-noto-cjk fonts-dejavu-core fonts-material-design-icons-iconfont
     fonts-noto-color-emoji ffmpeg)
TEST=(xvfb xauth imagemagick x11-utils xdotool python3
      openssl # test certificate authorities for the loopback HTTPS servers
      wine wine64) # the Windows host's tests
# Only with --sanitize: the clang tree of scripts/sanitize-tests.sh and of the fuzz targets.
SANITIZE=(clang-14 libclang-rt-14-dev)

wanted=("${BUILD[@]}" "${RUN[@]}" "${TEST[@]}")
[ "${1:-}" = "--sanitize" ] && wanted+=("${SANITIZE[@]}")
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
