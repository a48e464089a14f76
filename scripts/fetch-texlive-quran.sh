#!/usr/bin/env bash
# Fetches the Debian package texlive-lang-arabic (pinned version, checked against its sha256) and
# unpacks only its `quran` TeX files into .cache/texlive-lang-arabic/. The package is never
# installed: the resource builder reads the English translation file from there.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGE=texlive-lang-arabic
VERSION=2022.20230122-1
SHA256=f19fc0968f7a72482a974de53d655a9de529a0402cf0f37a79a1f8191647f5f2
DEST=.cache/texlive-lang-arabic
WANTED="$DEST/quran/qurantext-en.translation.def"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

if [ -f "$WANTED" ] && [ "$(cat "$DEST/VERSION" 2>/dev/null)" = "$VERSION" ]; then
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
chown _apt "$work" 2>/dev/null || true  # lets apt download without its unsandboxed warning

if ! (cd "$work" && apt-get download "$PACKAGE=$VERSION"); then
  # The package lists may be missing on a fresh machine.
  $SUDO apt-get update
  (cd "$work" && apt-get download "$PACKAGE=$VERSION")
fi

deb="$work/${PACKAGE}_${VERSION}_all.deb"
echo "$SHA256  $deb" | sha256sum --check --status || {
  echo "fetch-texlive-quran: checksum mismatch for $deb" >&2
  exit 1
}

dpkg-deb -x "$deb" "$work/root"
rm -rf "$DEST"
mkdir -p "$DEST/quran"
cp "$work/root/usr/share/texlive/texmf-dist/tex/latex/quran/"* "$DEST/quran/"
cp "$work/root/usr/share/doc/texlive-doc/latex/quran/README" "$DEST/quran/README"
echo "$VERSION" > "$DEST/VERSION"
echo "fetch-texlive-quran: $PACKAGE $VERSION unpacked into $DEST"
