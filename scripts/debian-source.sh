#!/usr/bin/env bash
# Fetches and unpacks the source of one of Debian's packages into DEST/src, for the Windows cross builds.
#   scripts/debian-source.sh BUILD PACKAGE DEST
# The source comes through apt with a source list of its own in BUILD/apt, so the machine's apt
# configuration is left as it is. DEST is emptied first.
set -euo pipefail
build="$(realpath -m "$1")"
package="$2"
work="$(realpath -m "$3")"
apt="$build/apt"
rm -rf "$work"
mkdir -p "$work" "$apt/lists/partial" "$apt/cache/archives/partial"

# The deb-src twin of every deb line of the system's lists.
sources="$apt/sources.list"
: >"$sources"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$sources"
done
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt/$(basename "$file")"
done
options=(-o "Dir::Etc::SourceList=$sources" -o "Dir::Etc::SourceParts=$apt" -o "Dir::State::Lists=$apt/lists"
         -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=$(id -un)" -o "Debug::NoLocking=1")
apt-get "${options[@]}" update -qq
(cd "$work" && apt-get "${options[@]}" source -qq --download-only "$package")
(cd "$work" && dpkg-source -x --no-check ./*.dsc src >/dev/null)
