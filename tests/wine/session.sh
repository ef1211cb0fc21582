#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts or ends the Wine session that the Windows tests run in, one per test run:
#   session.sh start PREFIX LOADER SERVER   a fresh prefix, a persistent server, a booted prefix
#   session.sh stop PREFIX LOADER SERVER    the server ended and the prefix removed
# LOADER and SERVER are Wine's loader and its own server, as the build names them.
# The server is started before any test captures output: a server that a captured run starts
# inherits its pipes and keeps them open, and the run hangs.
set -eu
action=$1
export WINEPREFIX="$2" WINEDEBUG=-all
loader=$3
server=$4
case $action in
  start)
    # A server left over from an earlier run is ended first, as at the stop.
    "$server" -k </dev/null >/dev/null 2>&1 || true
    "$server" -w </dev/null >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$server" -p </dev/null >/dev/null 2>&1
    "$loader" wineboot -i </dev/null >/dev/null 2>&1
    ;;
  stop)
    # The server writes the registry into the prefix as it ends: wait for it, then remove it.
    "$server" -k </dev/null >/dev/null 2>&1 || true
    "$server" -w </dev/null >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    ;;
  *)
    echo "usage: session.sh start|stop PREFIX LOADER SERVER" >&2
    exit 2
    ;;
esac
