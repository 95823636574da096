# Flying below 1e-300 as a user does: Mirabo starts on the shipped Far Minibrot (formula 1, a
# view 1e-997 high on a minibrot of about 1e-1001) and flies past 1e+1001, where the minibrot's
# rings fill most of the view (tests/e2e/far_flight.bash).
# Set DEEP_SHOTS to a folder to keep the screenshots.
source "$(dirname "$0")/lib.bash"
in_xvfb "$0" "$@"
source "$(dirname "$0")/far_flight.bash"

far_flight Far_Minibrot 1001 6 4
