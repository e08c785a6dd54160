#!/usr/bin/env bash
# Takes screenshots of both pages of the real window under Xvfb, for the README and for looking
# at the window after a visible change. Needs xvfb, xauth, xdotool and ImageMagick.
#   tools/screenshot.sh [build-dir] [out-dir]
set -euo pipefail
build=${1:-build}
out=${2:-docs}
program="$build/app/verdanth"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
mkdir -p "$out"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
export program out

xvfb-run -a -s "-screen 0 640x700x24" bash -c '
    set -euo pipefail
    "$program" &
    pid=$!
    window=""
    for _ in $(seq 50); do
        window=$(xdotool search --name "Verdanth大全2013" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "the window did not appear" >&2; kill $pid; exit 1; }
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # Lookup page: pick the category 补血, then click the second name in the list.
    xdotool mousemove $((X + 96)) $((Y + 130 + 22 + 56)) click 1
    sleep 0.3
    xdotool mousemove $((X + 60)) $((Y + 130 + 22 + 56 + 38)) click 1
    sleep 0.5
    xdotool mousemove $((X + 80)) $((Y + 130 + 22 + 72 + 40)) click 1
    sleep 0.5
    import -window "$window" "$out/screenshot-lookup.png"
    # About page.
    xdotool mousemove $((X + 110)) $((Y + 142)) click 1
    sleep 0.5
    import -window "$window" "$out/screenshot-about.png"
    # The exit button: the real shut-down, which removes the working copy.
    xdotool mousemove $((X + 500)) $((Y + 570)) click 1
    wait $pid || true
'
rm -rf "$runtime"
echo "wrote $out/screenshot-lookup.png and $out/screenshot-about.png"
