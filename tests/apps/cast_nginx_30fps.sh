#!/usr/bin/env bash
# display: x11 wayland
# lecture cast --http at 30 frames a second through nginx: the viewer stays within 2 frames of the
# newest (support/cast_rate.sh).
exec bash "$2/tests/apps/support/cast_rate.sh" 30 "$@"
