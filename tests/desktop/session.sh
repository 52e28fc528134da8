# What the shell-driven desktop tests share, sourced by them: a scratch
# folder removed on exit, the check counter, a bare Xvfb, a PulseAudio server
# of the test's own whose only output is a null sink, and the window.
# Expects $exe (the program) to be set.
out=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; pulseaudio --kill 2>/dev/null || true; rm -rf "$out"' EXIT
pass=0; fail=0
check() { if eval "$2"; then pass=$((pass+1)); echo "ok - $1"; else fail=$((fail+1)); echo "not ok - $1"; fi; }

# A bare Xvfb (no window manager) as $DISPLAY, with $out as home.
start_display() {
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=$display HOME=$out XDG_RUNTIME_DIR=$out
  chmod 700 "$out"
}

start_sound() {
  pulseaudio -n --daemonize=yes --exit-idle-time=-1 --load="module-null-sink sink_name=null" \
    --load=module-native-protocol-unix >/dev/null 2>&1 || true
}

# Starts the program and sets $win to its window once it shows ("" if never).
# No GPU here: WebKit draws in software.
open_window() {
  export WEBKIT_DISABLE_COMPOSITING_MODE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1
  dbus-run-session -- "$exe" >"$out/log" 2>&1 &
  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name '^Ondaleum$' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.2
  done
}
