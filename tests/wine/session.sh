#!/bin/sh
# Starts or ends the Wine session that the Windows tests run in, one per test run:
#   session.sh start PREFIX   a fresh prefix, a persistent server and a booted prefix
#   session.sh stop PREFIX    the server ended and the prefix removed
# The server is started before any test captures output: a server that a captured run starts
# inherits its pipes and keeps them open, and the run hangs.
set -eu
action=$1
export WINEPREFIX="$2" WINEDEBUG=-all
# The wine64 package's own server, as its loader expects; the plain name where that is absent.
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=wineserver
case $action in
  start)
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$server" -p </dev/null >/dev/null 2>&1
    /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1
    ;;
  stop)
    "$server" -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    ;;
  *)
    echo "usage: session.sh start|stop PREFIX" >&2
    exit 2
    ;;
esac
