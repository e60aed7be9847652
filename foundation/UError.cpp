/*
 * Builds, raises and describes errors. __Fail and _FailTranslated throw SError by value, and
 * system codes are mapped to a type and id through a sorted table. GetMessage and GetDetailMessage
 * turn an error into text. GetMessage looks the text up in resources by type and then by id, and
 * falls back to built-in texts when the lookup yields nothing or throws.
 */
#include "UError.h"
#include "UText.h"
#include "UIDVarArray.h"
#include "UMemory.h"
#include "URez.h"
#include <cstring>

namespace {

// A system code with the error type and id it is raised as; the types are errorType values.
struct SWinErrorRow {
	s32 code;
	s16 type;
	s16 id;
};

// Sorted by code: the lookup is a binary search.
const SWinErrorRow kWinErrors[] = {
	{2, 4, 103}, {3, 4, 102}, {5, 4, 117}, {8, 3, 101}, {14, 3, 101}, {15, 4, 105}, {17, 4, 129},
	{19, 4, 111}, {32, 4, 116}, {50, 4, 110}, {52, 4, 115}, {80, 4, 115}, {108, 4, 112}, {112, 4, 101},
	{120, 4, 110}, {123, 4, 119}, {161, 4, 119}, {183, 4, 115}, {206, 4, 119}, {1393, 4, 106},
	{1400, 3, 102}, {1413, 1, 11}, {10048, 8, 112}, {10049, 8, 112}, {10050, 8, 106}, {10051, 8, 106},
	{10052, 8, 106}, {10053, 8, 100}, {10054, 8, 100}, {10055, 8, 100}, {10056, 8, 100}, {10057, 8, 100},
	{10058, 8, 100}, {10059, 8, 100}, {10060, 8, 103}, {10061, 8, 104}, {10062, 8, 100}, {10063, 8, 100},
	{10064, 8, 103}, {10065, 8, 106}, {11001, 8, 101}, {11002, 8, 101}
};
const s32 kWinErrorCount = sizeof(kWinErrors) / sizeof(kWinErrors[0]);

}

SError::SError(s16 inType, s16 inID)
	: type(inType), id(inID), file(""), line(0), special(0), fatal(0), silent(0) {}

SError::SError(s16 inType, s16 inID, const char *inFile, u32 inLine, bool inFatal, bool inSilent)
	: type(inType), id(inID), file(inFile ? inFile : ""), line(inLine), special(0), fatal(inFatal), silent(inSilent) {}

void __Fail(s16 inType, s16 inID)
{
	throw SError(inType, inID);
}

void __Fail(s16 inType, s16 inID, const char *inFile, u32 inLine, bool inFatal, bool inSilent)
{
	throw SError(inType, inID, inFile, inLine, inFatal, inSilent);
}

void _WinToGenError(s32 inCode, s16 &outType, s16 &outID)
{
	s32 low = 0, high = kWinErrorCount - 1;
	while (low <= high) {
		s32 middle = (low + high) / 2;
		const SWinErrorRow &row = kWinErrors[middle];
		if (inCode == row.code) {
			outType = row.type;
			outID = row.id;
			return;
		}
		if (inCode < row.code) high = middle - 1;
		else low = middle + 1;
	}
	// Any code not in the table becomes the general error 1/1.
	outType = errorType_General;
	outID = 1;
}

void _FailTranslated(TErrorTranslator inTranslate, s32 inCode, const char *inFile, u32 inLine)
{
	s16 type, id;
	inTranslate(inCode, type, id);
	SError err(type, id, inFile, inLine, false, false);
	// The raw code is kept so the detail text can show it in brackets.
	err.special = inCode;
	throw err;
}

void _FailWinError(s32 inCode, const char *inFile, u32 inLine)
{
	_FailTranslated(_WinToGenError, inCode, inFile, inLine);
}

void UError::Init() {}

u32 UError::GetMessage(const SError &inError, void *outText, u32 inMaxSize)
{
	const u32 kErrorTextType = 0x454D5347;	// 'EMSG'
	u32 n = 0;
	try {
		// The resource is chosen by the error type, and within it the error id picks one text.
		TRez rez = URez::SearchChain(kErrorTextType, inError.type);
		if (rez) {
			THdl blob = URez::LoadItem(rez, kErrorTextType, inError.type);
			{
				StHandleLocker lock(blob);
				n = UIDVarArray::GetItem(lock.Data(), UMemory::GetSize(blob), (u32)inError.id, outText, inMaxSize);
			}
			URez::ReleaseItem(rez, kErrorTextType, inError.type);
		}
	} catch (...) {
		n = 0;
	}
	if (n) return n;
	const char *text = inError.type == errorType_Memory && inError.id == 101
		? "Not enough memory.  Try closing windows." : "An unknown error has occured.";
	n = (u32)std::strlen(text);
	// The fallback text is cut to inMaxSize with no terminator, like the resource text.
	if (n > inMaxSize) n = inMaxSize;
	std::memcpy(outText, text, n);
	return n;
}

u32 UError::GetDetailMessage(const SError &inError, void *outText, u32 inMaxSize)
{
	if (inError.file && *inError.file) {
		if (inError.special)
			return UText::Format(outText, inMaxSize, "ID %hi/%hi [%li] @ %s #%lu", inError.type, inError.id,
				(long)inError.special, inError.file, (unsigned long)inError.line);
		return UText::Format(outText, inMaxSize, "ID %hi/%hi @ %s #%lu", inError.type, inError.id, inError.file,
			(unsigned long)inError.line);
	}
	if (inError.special)
		return UText::Format(outText, inMaxSize, "ID %hi/%hi [%li]", inError.type, inError.id, (long)inError.special);
	return UText::Format(outText, inMaxSize, "ID %hi/%hi", inError.type, inError.id);
}

void UDebug::DebugBreak(const char *, ...) {}
