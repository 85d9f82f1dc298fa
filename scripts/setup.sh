#!/bin/sh
# Installs the Debian packages the build, the program and its tests need.
# Runs as root on a fresh machine; does nothing when everything is present.
set -eu

PACKAGES="
build-essential make cmake ninja-build pkg-config clang libclang-rt-dev
libgtest-dev
libsdl2-dev libpng-dev libjpeg62-turbo-dev libjpeg-turbo-progs zlib1g-dev libwebp-dev libheif-dev libdav1d-dev libshp-dev libncurses-dev libchafa-dev console-data
imagemagick netpbm ghostscript giflib-tools libtiff-tools webp libheif-examples libavif-bin fonts-dejavu-core
libtiff-dev libspng-dev valgrind
tmux xvfb xauth x11-apps xterm xdotool openbox python3 python3-dbfread time desktop-file-utils procps trash-cli
cups-core-drivers groff-base
libcups2-dev libpaper-dev cups-daemon cups-client cups cups-ppdc cups-filters
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "setup: installing$missing"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
