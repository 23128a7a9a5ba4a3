#!/usr/bin/env bash
# Variants of the companion for bench/run --experiments, printed as program lines
# ("label|environment|command") for bench/startup.sh.
#
#   experiments.sh REPO EXPDIR
#
# Environment variants need nothing built. Patched variants are copies of the program's
# sources under EXPDIR, edited there by bench/patch.py and built in Release; the working
# tree is never touched. A patch whose anchor text is no longer in the sources is skipped
# with a note on stderr (the code moved on; the figure would mean nothing).
# "@BUS@" in an environment stands for the address of a session bus that bench/startup.sh
# starts for the run.
set -euo pipefail
repo=$1
exp=$2
main=$repo/build-bench/vespalia

# Environment: what the toolkit's optional start-up work costs.
cat <<EOF
env: QT_XCB_GL_INTEGRATION=none|QT_XCB_GL_INTEGRATION=none|$main
env: no XInput2 (QT_XCB_NO_XI2=1)|QT_XCB_NO_XI2=1|$main
env: no input method (QT_IM_MODULE=none)|QT_IM_MODULE=none|$main
env: Qt's own event loop (QT_NO_GLIB=1)|QT_NO_GLIB=1|$main
env: bus address that fails at once|DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent|$main
EOF

# Patched copies.
for name in $(python3 "$repo/bench/patch.py" --list); do
    dir=$exp/$name
    rm -rf "$dir"
    mkdir -p "$dir/src"
    cp -r "$repo/CMakeLists.txt" "$repo/border_layout" "$repo/companion" "$dir/src/"
    if ! label=$(python3 "$repo/bench/patch.py" "$name" "$dir/src"); then
        echo "experiments: $name skipped: $label" >&2
        continue
    fi
    if ! { cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DVESPALIA_TESTS=OFF \
        -DVESPALIA_BENCH=OFF >/dev/null && cmake --build "$dir/build" -j"$(nproc)" >/dev/null; } 2>"$dir/build.log"; then
        echo "experiments: $name does not build, skipped (see $dir/build.log)" >&2
        continue
    fi
    echo "$label||$dir/build/vespalia"
    # The icon's probes differ most with a bus there.
    if [[ $name == tray-* ]]; then
        echo "$label (bus)|DBUS_SESSION_BUS_ADDRESS=@BUS@|$dir/build/vespalia"
    fi
done
