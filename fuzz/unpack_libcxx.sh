#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Unpacks Debian's libc++ 16 for another architecture into a folder of its own, for a clang
# cross build of the fuzz targets: those packages would replace the host's files if installed.
#
#   fuzz/unpack_libcxx.sh ARCH DEST      e.g. fuzz/unpack_libcxx.sh arm64 build/libcxx-arm64
#
# Needs ARCH among dpkg's architectures (dpkg --add-architecture ARCH, then apt-get update).
# Does nothing when DEST already holds the headers.
set -euo pipefail
arch=$1
dest=$2
[ -f "$dest/usr/lib/llvm-16/include/c++/v1/expected" ] && exit 0
packages=(libc++-16-dev libc++1-16 libc++abi-16-dev libc++abi1-16 libunwind-16-dev libunwind-16)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download "${packages[@]/%/:$arch}")
mkdir -p "$dest"
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$dest"; done
