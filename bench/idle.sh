# What bench/startup.sh and bench/profile.sh take for a process at rest.
# shellcheck shell=bash

# cpu_ns PID: time on the CPU of all the process's threads so far, in nanoseconds.
cpu_ns()
{
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'
}

# wait_idle PID SECONDS: returns once no thread of PID has run for 300 ms in a row, or after
# SECONDS anyway (a program that never rests shows that in its figures).
wait_idle()
{
    local pid=$1 last now quiet=0 deadline=$(($(date +%s%N) + $2 * 1000000000))
    last=$(cpu_ns "$pid")
    while ((quiet < 3)) && (($(date +%s%N) < deadline)); do
        sleep 0.1
        now=$(cpu_ns "$pid")
        if [[ $now == "$last" ]]; then ((quiet += 1)); else quiet=0; fi
        last=$now
    done
}
