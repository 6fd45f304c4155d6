# Real processes for the tests that drive the app from outside: a JACK server with its dummy
# driver, and the app under xvfb-run with a HOME of its own. Source it from a bash script that
# runs with `set -euo pipefail`, then:
#
#   session_begin                 a temporary folder ($SESSION_DIR); everything started is
#                                 stopped, by id, when the script exits
#   jack_start RATE PERIOD        a JACK server of this session's own ($JACK_DEFAULT_SERVER)
#   app_start HOME [ARG]...       the app ($TORLYN_APP) on a virtual display; sets APP_PID (the app
#                                 itself), APP_DISPLAY and APP_XAUTHORITY (for X clients such as
#                                 xdotool or import) and APP_LOG
#   app_stop SIGNAL               sends SIGNAL to the app, waits for it; sets APP_STATUS
#   wait_until SECONDS WHAT CMD.. runs CMD until it succeeds; fails after SECONDS
#
# A tool that is missing is a failure, never a reason to skip.

session_fail() {
    echo "session: $*" >&2
    exit 1
}

session_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || session_fail "$tool is missing (scripts/setup installs it)"
    done
}

session_begin() {
    SESSION_DIR="$(mktemp -d -t torlyn-session.XXXXXX)"
    SESSION_PIDS=()
    SESSION_APPS=0
    trap session_end EXIT
}

session_track() {
    SESSION_PIDS+=("$1")
}

# Stops whatever is still running, newest first: TERM, then KILL for what will not go.
session_end() {
    local status=$? i pid
    for ((i = ${#SESSION_PIDS[@]} - 1; i >= 0; i--)); do
        pid="${SESSION_PIDS[i]}"
        session_gone "$pid" && continue
        kill -TERM "$pid" 2>/dev/null || true
        wait_until 10 "process $pid to end" session_gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ]; then
        for log in "$SESSION_DIR"/*.log; do
            [ -s "$log" ] || continue
            echo "----- $(basename "$log")" >&2
            tail -n 40 "$log" >&2
        done
    fi
    rm -rf "$SESSION_DIR"
    exit "$status"
}

# Gone, or a child of ours that has ended and only waits to be reaped.
session_gone() {
    local stat
    stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 0
    stat="${stat##*) }"
    [ "${stat%% *}" = Z ]
}

wait_until() {
    local seconds="$1" what="$2"
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "session: timed out after ${seconds} s waiting for $what" >&2
            return 1
        fi
        sleep 0.05
    done
}

jack_start() {
    local rate="$1" period="$2"
    session_require jackd jack_wait
    # A name of its own, so that sessions side by side never share a server.
    export JACK_DEFAULT_SERVER="torlyn-session-$$"
    jackd --name "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r "$rate" -p "$period" \
        >"$SESSION_DIR/jackd.log" 2>&1 &
    JACK_PID=$!
    session_track "$JACK_PID"
    wait_until 60 "the JACK server" jack_ready
}

jack_ready() {
    session_gone "$JACK_PID" && session_fail "the JACK server ended at start"
    jack_wait --check --server "$JACK_DEFAULT_SERVER" >/dev/null 2>&1
}

app_start() {
    local home="$1"
    shift
    session_require xvfb-run xauth Xvfb
    [ -x "$TORLYN_APP" ] || session_fail "no app at $TORLYN_APP"
    mkdir -p "$home"

    # Inside xvfb-run, a shell notes its own id and the display, then becomes the app: the id
    # is the app's, so that a signal reaches the app and not the wrapper.
    SESSION_APPS=$((SESSION_APPS + 1))
    APP_INFO="$SESSION_DIR/app-$SESSION_APPS.info"
    APP_LOG="$SESSION_DIR/app.log"
    HOME="$home" xvfb-run --auto-servernum --error-file="$SESSION_DIR/xvfb.log" \
        --server-args="-screen 0 1920x1280x24" \
        sh -c 'printf "%s %s %s\n" "$$" "$DISPLAY" "$XAUTHORITY" >"$0.part" && mv "$0.part" "$0" && exec "$@"' \
        "$APP_INFO" "$TORLYN_APP" "$@" >>"$APP_LOG" 2>&1 &
    APP_RUNNER_PID=$!
    session_track "$APP_RUNNER_PID"
    wait_until 60 "the app to start" app_launched
    read -r APP_PID APP_DISPLAY APP_XAUTHORITY <"$APP_INFO"
    session_track "$APP_PID"
}

app_launched() {
    session_gone "$APP_RUNNER_PID" && session_fail "the app or its display ended at start"
    [ -s "$APP_INFO" ]
}

app_stop() {
    kill -s "$1" "$APP_PID"
    wait_until 60 "the app to end on SIG$1" session_gone "$APP_RUNNER_PID" || session_fail "the app did not end on SIG$1"
    APP_STATUS=0
    wait "$APP_RUNNER_PID" || APP_STATUS=$?
}
