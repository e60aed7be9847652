#pragma once
// Runs parts of a test in a copy of the test program, for what ends or poisons a process.
#include "Base.h"

// Registers a child mode at static initialisation; in a child started with that mode, runs it there and then.
// The procedure must end the process. Declare the registration after the statics the procedure uses.
bool RegisterChildMode(const char *inMode, void (*inRun)());

// Starts this program (or a copy of it at inProgram) as a child in the mode and returns its exit code
// (0xFFFFFFFF when it could not start, 0xFFFFFFFE when it did not end within a minute).
u32 RunChild(const char *inMode, const char *inProgram = nullptr);
