/*
 * Raises the thread's last system error, and shows an error's message and detail, two carriage
 * returns apart, in a task-modal warning box.
 */
#include "UError.h"
#include "Win.h"

void _FailLastWinError(const char *inFile, u32 inLine)
{
	_FailWinError((s32)::GetLastError(), inFile, inLine);
}

void UError::Alert(const SError &inError)
{
	if (inError.silent) return;
	char text[255 + 2 + 128 + 1];
	u32 n = GetMessage(inError, text, 255);
	text[n++] = 13;
	text[n++] = 13;
	n += GetDetailMessage(inError, text + n, 128);
	text[n] = 0;
	::MessageBoxA(nullptr, text, "ERROR", MB_TASKMODAL | MB_ICONWARNING | MB_OK);
}
