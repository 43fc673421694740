#!/usr/bin/env bash
# Sourced by scripts/test.sh and scripts/bench-history.sh: start_test_postgres
# and stop_test_postgres, logging to $LOGS.
#
# A PostgreSQL server for the history tests and benchmarks: a cluster made
# by initdb in a temporary folder (as the postgres user when root, since
# the server refuses to run as root), listening on a Unix socket in that
# folder only, no TCP, with trust for its one local user. start exports
# QXCAM_TEST_POSTGRES, the URL of its postgres database; stop ends the
# server and removes the folder (the caller traps EXIT to it).
PG_DIR=""
PG_AS=()
PG_BIN=""

postgres_bin() {
    local dir
    if command -v initdb >/dev/null 2>&1 && command -v pg_ctl >/dev/null 2>&1; then
        dirname "$(command -v initdb)"
        return 0
    fi
    for dir in /usr/lib/postgresql/*/bin; do
        if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then
            echo "$dir"
            return 0
        fi
    done
    return 1
}

start_test_postgres() {
    [ -n "$PG_DIR" ] && return 0
    local bin
    if ! bin=$(postgres_bin); then
        echo "--- PostgreSQL's initdb and pg_ctl are not installed (Debian's postgresql)"
        return 1
    fi
    PG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qxcam-pg.XXXXXX") || return 1
    PG_AS=()
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$PG_DIR" || return 1
        PG_AS=(runuser -u postgres --)
    fi
    local log=$LOGS/postgres.log
    echo "--- starting a PostgreSQL server for the tests in $PG_DIR (log: $log)"
    if ! { "${PG_AS[@]}" "$bin/initdb" -D "$PG_DIR/data" -U postgres --auth=trust -E UTF8 \
        --no-locale &&
        "${PG_AS[@]}" "$bin/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
            -o "-c listen_addresses='' -c unix_socket_directories='$PG_DIR' -c fsync=off" start; } \
        >"$log" 2>&1; then
        echo "--- the PostgreSQL server did not start; the end of $log:"
        tail -n 20 "$log"
        [ -f "$PG_DIR/server.log" ] && tail -n 20 "$PG_DIR/server.log"
        stop_test_postgres
        return 1
    fi
    PG_BIN=$bin
    export QXCAM_TEST_POSTGRES="postgresql://postgres@/postgres?host=$PG_DIR"
}

stop_test_postgres() {
    [ -n "$PG_DIR" ] || return 0
    if [ -n "$PG_BIN" ] && [ -f "$PG_DIR/data/postmaster.pid" ]; then
        "${PG_AS[@]}" "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m fast -w stop >>"$LOGS/postgres.log" 2>&1
    fi
    [ -f "$PG_DIR/server.log" ] && cp "$PG_DIR/server.log" "$LOGS/postgres.server.log"
    rm -rf "$PG_DIR"
    PG_DIR=""
    unset QXCAM_TEST_POSTGRES
}
