/*
 * Builds quoted command lines and quoted values naming a program. AppendQuoted wraps text in
 * double quotes without a terminator, and its callers add the terminator. MakeQuotedValue checks
 * for room first, while the two line builders leave buffer sizing to the caller.
 */
#include "UExternalApp.h"
#include "UMemory.h"

namespace {

u32 AppendQuoted(char *outText, const char *inText, u32 inSize)
{
	outText[0] = '"';
	UMemory::Copy(outText + 1, inText, inSize);
	outText[inSize + 1] = '"';
	return inSize + 2;
}

// Writes the text quoted and the tail after it when both fit; 0 when they do not.
u32 MakeQuotedValue(const char *inPath, u32 inPathSize, const char *inTail, u32 inTailSize, char *outValue,
	u32 inMaxSize)
{
	// The room needed is the path plus the tail plus two quotes and the NUL, summed in 64 bits so
	// large sizes cannot wrap.
	if (!inPath || !outValue || (u64)inPathSize + inTailSize + 3 > inMaxSize) return 0;
	u32 n = AppendQuoted(outValue, inPath, inPathSize);
	UMemory::Copy(outValue + n, inTail, inTailSize);
	n += inTailSize;
	outValue[n] = 0;
	return n;
}

}

const char *_gEAProgramPath = nullptr;

u32 _EABuildCommandLine(const char *inCommand, u32 inCommandSize, const char *inArg, u32 inArgSize, char *outLine)
{
	u32 n = UMemory::Copy(outLine, inCommand, inCommandSize);
	if (inArg && inArgSize) {
		// A '%' in the command marks where the argument goes, and the argument replaces it and
		// everything after it. For example, the command "app" "%1" with the argument x gives "app"
		// "x", because the quote before the % is closed again.
		const char *percent = static_cast<const char *>(UMemory::SearchByte('%', inCommand, inCommandSize));
		if (percent) {
			n = (u32)(percent - inCommand);
			bool quoted = n > 0 && inCommand[n - 1] == '"';
			n += UMemory::Copy(outLine + n, inArg, inArgSize);
			if (quoted) outLine[n++] = '"';
		} else {
			outLine[n++] = ' ';
			n += AppendQuoted(outLine + n, inArg, inArgSize);
		}
	}
	outLine[n] = 0;
	return n;
}

u32 _EABuildProgramLine(const char *inPath, u32 inPathSize, const char *inArg, u32 inArgSize, char *outLine)
{
	u32 n = AppendQuoted(outLine, inPath, inPathSize);
	if (inArg && inArgSize) {
		outLine[n++] = ' ';
		n += AppendQuoted(outLine + n, inArg, inArgSize);
	}
	outLine[n] = 0;
	return n;
}

u32 _EAMakeIconValue(const char *inPath, u32 inPathSize, char *outValue, u32 inMaxSize)
{
	return MakeQuotedValue(inPath, inPathSize, ",0", 2, outValue, inMaxSize);
}

u32 _EAMakeOpenCommand(const char *inPath, u32 inPathSize, char *outValue, u32 inMaxSize)
{
	return MakeQuotedValue(inPath, inPathSize, " \"%l\"", 5, outValue, inMaxSize);
}
