#!/usr/bin/env bash
# Starts the real window backend under Xvfb, lets it run, closes it the way a
# window manager's close does (SDL turns SIGTERM into a quit event) and
# expects a normal shutdown with exit status 0.
set -uo pipefail
exe="$1"
out="$(mktemp -d)"
mkdir -p "$out/home"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  HOME="'"$out"'/home" "'"$exe"'" --drive C="'"$out"'/home" >"'"$out"'/log" 2>&1 &
  pid=$!
  sleep 3
  kill -TERM $pid
  wait $pid
  echo "exit=$?" >>"'"$out"'/log"
'
cat "$out/log"
if grep -q "^exit=0$" "$out/log" && grep -q "Thank You for using Quenzor Manager." "$out/log"; then
  echo "smoke: ok"; rm -rf "$out"; exit 0
fi
echo "smoke: FAILED"; exit 1
