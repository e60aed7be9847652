#include "UError.h"
#include "Win.h"

void _FailLastWinError(const char *inFile, u32 inLine)
{
	_FailWinError((s32)::GetLastError(), inFile, inLine);
}
