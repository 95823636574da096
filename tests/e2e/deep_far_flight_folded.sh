# Flying below 1e-300 with a folded formula as a user does: Mirabo starts on the shipped Far
# Folds (formula 115, whose step folds the plane by absolute values, 1e-997 high on a point
# whose orbit falls onto a cycle) and flies past 1e+1000 (tests/e2e/far_flight.bash).
# Set DEEP_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"
source "$(dirname "$0")/far_flight.bash"

far_flight Far_Folds 1000 6 12
