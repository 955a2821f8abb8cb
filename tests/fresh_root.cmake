# Gives a scenario a fresh copy of the test root folder to run in, so the
# stored files it writes stay in the build tree and no run sees those of the
# last one. Called with -DSOURCE=folder -DDESTINATION=folder.
file(REMOVE_RECURSE "${DESTINATION}")
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
