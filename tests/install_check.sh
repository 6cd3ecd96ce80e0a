#!/usr/bin/env bash
# Installs the build into a scratch folder and checks the installed desktop entry, AppStream
# metainfo and file type with their validators; then builds the Debian package, unpacks it and
# runs the programs from it.
#   install_check.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
share=$scratch/usr/share
for f in "$scratch/usr/bin/tav" "$scratch/usr/bin/tavsim" \
         "$share/applications/org.tav.TAV.desktop" \
         "$share/icons/hicolor/scalable/apps/org.tav.TAV.svg" \
         "$share/metainfo/org.tav.TAV.metainfo.xml" "$share/mime/packages/org.tav.TAV.xml"; do
  [ -e "$f" ] || { echo "not installed: ${f#"$scratch"}"; exit 1; }
done
desktop-file-validate "$share/applications/org.tav.TAV.desktop"
appstreamcli validate --no-net --pedantic "$share/metainfo/org.tav.TAV.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$share/metainfo/org.tav.TAV.metainfo.xml"
grep -q '^MimeType=application/x-tav;$' "$share/applications/org.tav.TAV.desktop"
update-mime-database "$share/mime" 2>/dev/null
grep -q 'application/x-tav:\*\.tav' "$share/mime/globs" || { echo "no *.tav glob"; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/tav_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6widgets6 qt6-qpa-plugins; do
  case "$depends" in *"$need"*) ;; *) echo "the package does not depend on $need: $depends"; exit 1;; esac
done
dpkg-deb -x "$deb" "$scratch/root"
QT_QPA_PLATFORM=offscreen "$scratch/root/usr/bin/tav" --version | grep -q '^TAV 2\.1'
"$scratch/root/usr/bin/tavsim" --help >/dev/null
echo "installed files valid; $(basename "$deb") runs"
