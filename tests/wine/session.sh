#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts or ends the Wine session that the Windows tests run in, one per test run:
#   session.sh start SERVER LOADER...   a fresh prefix, a persistent server, a booted prefix
#   session.sh stop SERVER LOADER...    the server ended and the prefix removed
# SERVER is Wine's server; LOADER... the command that starts a Windows program, as the tests
# start theirs (the loader under `setarch -R`). The environment gives WINEPREFIX and WINEDEBUG.
# The server is started before any test captures output: a server that a captured run starts
# inherits its pipes and keeps them open, and the run hangs.
set -eu
action=$1
server=$2
shift 2
: "${WINEPREFIX:?}" "${WINEDEBUG:?}"
case $action in
  start)
    # A server left over from an earlier run is ended first, as at the stop.
    "$server" -k </dev/null >/dev/null 2>&1 || true
    "$server" -w </dev/null >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$server" -p </dev/null >/dev/null 2>&1
    # The services that the boot starts outlive it and would hold a pipe open, so its messages
    # go to a file, shown when the boot fails.
    if ! "$@" wineboot -i </dev/null >/dev/null 2>"$WINEPREFIX/boot.log"; then
      cat "$WINEPREFIX/boot.log" >&2
      exit 1
    fi
    ;;
  stop)
    # The server writes the registry into the prefix as it ends: wait for it, then remove it.
    "$server" -k </dev/null >/dev/null 2>&1 || true
    "$server" -w </dev/null >/dev/null 2>&1
    rm -rf "$WINEPREFIX"
    ;;
  *)
    echo "usage: session.sh start|stop SERVER LOADER..." >&2
    exit 2
    ;;
esac
