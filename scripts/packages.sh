# Package lists shared by ./run, ./test and bench/run.
# shellcheck shell=bash
RUN_PACKAGES=(g++ cmake make pkg-config qt6-base-dev libgl-dev fonts-ipafont-gothic)
TEST_PACKAGES=(xvfb xauth openbox fluxbox fvwm trayer xdotool x11-utils x11-xserver-utils wmctrl xclip
    imagemagick inotify-tools libx11-dev libxext-dev libbenchmark-dev util-linux procps tzdata)
# The fuzzer's runtime follows the default clang, whatever version that is.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# bench/run's beyond the tests' own: the reference programs, the launch timer's X extensions,
# callgrind, a session bus, the table's Python; and the profilers of --profile.
BENCH_PACKAGES=(python3 dbus-daemon valgrind libxres-dev libxdamage-dev xteddy xcowsay)
PROFILE_PACKAGES=(strace linux-perf)
