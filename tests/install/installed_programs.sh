#!/bin/sh
# Installs the build to a temporary prefix, moves a copy of the prefix
# elsewhere and runs the programs from a folder of their own, as a user of an
# installed copy would: nothing they load or read may come from the checkout.
#   installed_programs.sh BUILD_DIR SOURCE_DIR VERSION LINK_LIBQV(0|1)
set -eu
BUILD=$(realpath "$1")
SOURCE=$(realpath "$2")
VERSION=$3
LINK_LIBQV=$4

SCRATCH=$(mktemp -d /tmp/pixmate-install.XXXXXX)
trap 'rm -rf "$SCRATCH"' EXIT
# The programs' home is the scratch folder's, never the user's.
export HOME="$SCRATCH/home"
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME PIXMATE_HOME
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# expect_output WHAT EXPECTED ACTUAL
expect_output() {
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

cmake --install "$BUILD" --prefix "$SCRATCH/installed" >/dev/null
# The programs take nothing from the first prefix (kept for the libqv build below).
cp -a "$SCRATCH/installed" "$SCRATCH/moved"
P=$SCRATCH/moved
LIB=$P/lib
mkdir -p "$SCRATCH/work"
cd "$SCRATCH/work"

for file in bin/qv bin/pixmate include/pixmate/qv_c_api.h lib/pkgconfig/libqv.pc \
    share/man/man1/pixmate.1 share/man/man1/qv.1 share/applications/pixmate.desktop \
    share/pixmate/PIXMATE.GIF share/pixmate/QV_8X13.FNT share/icons/hicolor/64x64/apps/pixmate.png; do
    [ -s "$P/$file" ] || fail "$file is not installed"
done
ls "$LIB"/libqv.so* >/dev/null 2>&1 || fail "libqv is not installed"

# Run paths are relative to the object itself; ldd finds every library of
# ours in the moved prefix, and none anywhere in the checkout.
for object in "$P"/bin/* "$LIB"/*.so*; do
    [ -L "$object" ] && continue
    readelf -d "$object" | grep -E 'R(UN)?PATH' | grep -v '\[\$ORIGIN' | sed "s|^|$object: |" | grep . &&
        fail "$object has a run path not relative to itself"
    ldd "$object" | grep -F -e "$SOURCE" -e "$BUILD" -e "$SCRATCH/installed" && fail "$object loads a library from the checkout or the first prefix"
    ldd "$object" | grep 'not found' && fail "$object misses a library"
    for found in $(ldd "$object" | awk '/libpixmate_|libqv/ { print $3 }'); do
        [ "$(dirname "$(realpath "$found")")" = "$(realpath "$LIB")" ] || fail "$object loads $found"
    done
done
LD_DEBUG=libs "$P/bin/qv" --version 2>"$SCRATCH/ld.log" >/dev/null
grep -F -e "$SOURCE" -e "$BUILD" -e "$SCRATCH/installed" "$SCRATCH/ld.log" && fail "the dynamic loader searched the checkout or the first prefix"

expect_output "qv --version" "qv $VERSION" "$("$P/bin/qv" --version)"
expect_output "pixmate --version" "pixmate $VERSION" "$("$P/bin/pixmate" --version)"
"$P/bin/qv" -h | grep -q 'QV_PRANY' || fail "qv -h lists no entries"
"$P/bin/pixmate" -h | grep -q 'CTRL+F8' || fail "pixmate -h lists no keys"

# A view with a screenshot, and a print to a file, of a picture ImageMagick drew.
convert -size 64x48 gradient:red-blue PHOTO.GIF
expect_output "qv ANY" "00000000" "$("$P/bin/qv" --screenshot shot.png ANY '/NPHOTO.GIF /SB')"
expect_output "screenshot" "640x480" "$(identify -format '%wx%h' shot.png)"
expect_output "qv PRANY" "00" "$(PIXMATE_PRN=photo.prn "$P/bin/qv" PRANY '/NPHOTO.GIF /OD0')"
[ -s photo.prn ] || fail "the print wrote nothing"
# The installed data files serve a folder that has none: the logo, and the
# Hercules mode's font.
expect_output "logo" "00 GIF 0640 0480 08 001 " "$("$P/bin/qv" ANYID '/NPIXMATE.GIF')"
expect_output "Hercules font" "00000000" "$("$P/bin/qv" --video herc ANY '/NPHOTO.GIF /M99 /R')"

# pixmate headless on a demo folder, past its logo; the keys end the run.
mkdir -p demo/PIX-MATE
cp PHOTO.GIF demo/PIX-MATE/
"$P/bin/pixmate" --backend headless --keys 'SPACE' --text-dump screen.txt demo/PIX-MATE 2>pixmate.err ||
    fail "pixmate ended with status $?: $(cat pixmate.err)"
[ -s pixmate.err ] && fail "pixmate said: $(cat pixmate.err)"
grep -q 'PHOTO' screen.txt || fail "pixmate's browser lists no PHOTO: $(cat screen.txt)"
# Its own files went to its home, none to the picture folder.
[ -s "$HOME/.config/pixmate/SYSTEM.DBF" ] || fail "no SYSTEM.DBF in ~/.config/pixmate"
[ "$(ls -A demo/PIX-MATE)" = "PHOTO.GIF" ] || fail "pixmate wrote into the picture folder: $(ls -A demo/PIX-MATE)"

# A data file missing from the prefix is named.
cp -a "$P" "$SCRATCH/broken"
rm "$SCRATCH/broken/share/pixmate/QV_8X13.FNT"
"$SCRATCH/broken/bin/qv" ANYID '/NPHOTO.GIF' >/dev/null 2>broken.err
expect_output "missing font" "qv: $SCRATCH/broken/share/pixmate/QV_8X13.FNT is missing (install the program again)" \
    "$(cat broken.err)"

# A C program built against the installed library through its pkg-config file.
if [ "$LINK_LIBQV" = 1 ]; then
    printf '#include <stdio.h>\n#include <qv_c_api.h>\nint main(void) { puts(QV_ANYID("/NPHOTO.GIF")); return 0; }\n' >use_libqv.c
    flags=$(PKG_CONFIG_PATH=$SCRATCH/installed/lib/pkgconfig pkg-config --cflags --libs libqv)
    cc use_libqv.c $flags -Wl,-rpath,"$SCRATCH/installed/lib" -o use_libqv || fail "cannot build against libqv"
    expect_output "libqv" "00 GIF 0064 0048 08 001 " "$(./use_libqv)"
fi

# Every option, setting, entry and key that --help names is in the man page.
for program in qv pixmate; do
    page=$(sed 's/\\-/-/g' "$P/share/man/man1/$program.1")
    for word in $("$P/bin/$program" --help |
        grep -oE -- '--[a-z-]+|PIXMATE_[A-Z0-9_]+|QV_[A-Z]+|(CTRL|ALT)\+[A-Z0-9]+' | sort -u); do
        case $page in
        *"$word"*) ;;
        *) fail "$program.1 does not name $word" ;;
        esac
    done
done

# The man pages and the desktop entry pass their linters.
for page in "$P"/share/man/man1/*.1; do
    if command -v mandoc >/dev/null; then
        mandoc -Tlint -Wwarning "$page" || fail "mandoc: $page"
    elif command -v groff >/dev/null; then
        [ -z "$(groff -man -ww -z "$page" 2>&1)" ] || fail "groff: $page: $(groff -man -ww -z "$page" 2>&1)"
    else
        echo "skipped: neither mandoc nor groff to check $page"
    fi
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$P/share/applications/pixmate.desktop" || fail "desktop-file-validate"
else
    echo "skipped: desktop-file-validate is absent (Debian package desktop-file-utils)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed programs run from $P"
