/*
 * Formats through the Windows wvsprintfA and returns the count it reports.
 */
#include "ANSI.h"
#include "Win.h"
#include <cstdarg>

int ANSI::sprintf(char *outText, const char *inFormat, ...)
{
	va_list args;
	va_start(args, inFormat);
	int count = ::wvsprintfA(outText, inFormat, args);
	va_end(args);
	return count;
}
