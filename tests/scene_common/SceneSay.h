#pragma once
// The scene programs' one way of talking to their scripts: a line on standard output, flushed at once, since the
// script reads it while the program runs.
__attribute__((format(printf, 1, 2))) void Say(const char *inFormat, ...);
