#!/usr/bin/env bash
# Takes screenshots of both pages of the real window under Xvfb, of a text with a character
# beyond the basic plane, of the names suggested under the search box and of two reader windows
# beside the main one, for the README and for looking at the window after a visible change.
# Needs xvfb, xauth, xdotool, ImageMagick and openbox.
#   tools/screenshot.sh [build-dir] [out-dir]
# VERDANTH_SCALE=2 takes them on a screen at 200 % (QT_SCALE_FACTOR=2), named *-200.png.
set -euo pipefail
build=${1:-build}
out=${2:-docs}
scale=${VERDANTH_SCALE:-1}
program="$build/app/verdanth"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
mkdir -p "$out"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
suffix=""
if [ "$scale" != 1 ]; then
    export QT_SCALE_FACTOR=$scale
    suffix="-$((scale * 100))"
fi
export program out scale suffix

# For both displays below, which run under the sh of xvfb-run and so get these as text: xdotool counts
# in screen pixels, the layout in window pixels; and the program started, its window found as
# $window and its process as $pid.
helpers='
    at() { echo $(($1 * scale)); }
    start_program() {
        "$program" &
        pid=$!
        window=""
        for _ in $(seq 50); do
            window=$(xdotool search --name "Verdanth大全2013" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
            sleep 0.1
        done
        [ -n "$window" ] || { echo "the window did not appear" >&2; kill $pid; exit 1; }
        sleep 0.5
    }
'
export helpers

xvfb-run -a -s "-screen 0 $((640 * scale))x$((700 * scale))x24" bash -c '
    set -euo pipefail
    eval "$helpers"
    start_program
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # Lookup page: pick the category 补血 (the second item) from the opened list, then click the
    # second name in the list.
    xdotool mousemove $((X + $(at 96))) $((Y + $(at $((130 + 22 + 56))))) click 1
    sleep 0.3
    # Out of the way first: an item under the pointer would be the current one. Home, since
    # the list may open with no current item or on the first.
    xdotool mousemove $((X + $(at 500))) $((Y + $(at 20)))
    xdotool key Home Down Return
    sleep 0.5
    xdotool mousemove $((X + $(at 80))) $((Y + $(at $((130 + 22 + 72 + 40))))) click 1
    sleep 0.5
    import -window "$window" "$out/screenshot-lookup$suffix.png"
    # A character beyond the basic plane: search for U+20000 (a click empties the search box),
    # then click the one name found, whose text starts with it.
    xdotool mousemove $((X + $(at 100))) $((Y + $(at $((130 + 22 + 29))))) click 1
    xdotool type --delay 100 "𠀀"
    xdotool mousemove $((X + $(at 330))) $((Y + $(at $((130 + 22 + 28))))) click 1
    sleep 0.5
    xdotool mousemove $((X + $(at 80))) $((Y + $(at $((130 + 22 + 72 + 22))))) click 1
    sleep 0.5
    import -window "$window" "$out/screenshot-rare$suffix.png"
    # The names suggested for pinyin initials typed into the search box (a click empties it),
    # the second one current.
    xdotool mousemove $((X + $(at 100))) $((Y + $(at $((130 + 22 + 29))))) click 1
    xdotool type --delay 100 "bu"
    sleep 0.5
    xdotool key Down Down
    sleep 0.5
    # The list is a window of its own over the main one: taken from the screen, where both show.
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/screenshot-suggest$suffix.png"
    xdotool key Escape
    # About page.
    xdotool mousemove $((X + $(at 110))) $((Y + $(at 142))) click 1
    sleep 0.5
    import -window "$window" "$out/screenshot-about$suffix.png"
    # The exit button: the real shut-down, which removes the working copy.
    xdotool mousemove $((X + $(at 500))) $((Y + $(at 570))) click 1
    wait $pid || true
'
# Two prescriptions in reader windows beside the main window, on a screen with room for the three
# and a window manager's frames: 当归 searched, the first name clicked, then each of the first two
# opened from the list's menu by the Menu key; the screen taken without its empty margins.
xvfb-run -a -s "-screen 0 $((1600 * scale))x$((760 * scale))x24" bash -c '
    set -euo pipefail
    eval "$helpers"
    openbox --sm-disable >/dev/null 2>&1 &
    sleep 1
    start_program
    # Under a window manager xdotool gives a position off the client by the frame: xwininfo gives the client itself.
    X=$(xwininfo -id "$window" | awk "/Absolute upper-left X/ { print \$4 }")
    Y=$(xwininfo -id "$window" | awk "/Absolute upper-left Y/ { print \$4 }")
    xdotool mousemove $((X + $(at 100))) $((Y + $(at $((130 + 22 + 29))))) click 1
    xdotool type --delay 100 "当归"
    xdotool mousemove $((X + $(at 330))) $((Y + $(at $((130 + 22 + 28))))) click 1
    sleep 0.5
    xdotool mousemove $((X + $(at 80))) $((Y + $(at $((130 + 22 + 72 + 22))))) click 1
    sleep 0.3
    xdotool key Menu Return
    sleep 1
    xdotool windowactivate --sync "$window"
    xdotool mousemove $((X + $(at 80))) $((Y + $(at $((130 + 22 + 72 + 40))))) click 1
    sleep 0.3
    xdotool key Menu Return
    sleep 1
    import -window root -trim +repage "$out/screenshot-reader$suffix.png"
    xdotool windowactivate --sync "$window"
    xdotool mousemove $((X + $(at 500))) $((Y + $(at 570))) click 1
    wait $pid || true
'
rm -rf "$runtime"
echo "wrote $out/screenshot-{lookup,rare,suggest,about,reader}$suffix.png"
