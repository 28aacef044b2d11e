// Standard error as the folding programs set it up: buffered, so that the
// thousands of progress and energy lines a search writes cost no write each.
#pragma once

// Buffers standard error (C and C++ streams). The lines keep their text and
// stream and go out when the buffer fills, at std::endl, at exit and before
// anything is written to standard output (cout waits for cerr), so a log of
// both streams keeps its order. Call before anything is written.
void bufferStandardError();
