/*
 * Formats with vprintf, then ends the line and flushes stdout.
 */
#include "SceneSay.h"
#include <cstdarg>
#include <cstdio>

void Say(const char *inFormat, ...)
{
	va_list args;
	va_start(args, inFormat);
	std::vprintf(inFormat, args);
	va_end(args);
	std::putchar('\n');
	std::fflush(stdout);
}
