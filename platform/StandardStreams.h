#pragma once

// First thing in main: standard input, output and error that the caller
// left closed become the null device, so that the next file the program
// opens can't take their place (and get the reads and writes meant for them).
void OpenClosedStandardStreams();
