#pragma once
// Errors: every failure is an SError thrown by value.
#include "Base.h"

enum {
	errorType_General = 1,
	errorType_Memory = 3,
	errorType_FileSys = 4,
	errorType_Rez = 6,
	errorType_Transport = 8
};

struct SError {
	s16 type;
	s16 id;
	const char *file;	// source file, never null after construction
	u32 line;
	s32 special;		// the raw system code when translated from one
	u8 fatal : 1;
	u8 silent : 1;

	SError(s16 inType, s16 inID);
	SError(s16 inType, s16 inID, const char *inFile, u32 inLine, bool inFatal, bool inSilent);
};

[[noreturn]] void __Fail(s16 inType, s16 inID);
[[noreturn]] void __Fail(s16 inType, s16 inID, const char *inFile, u32 inLine, bool inFatal, bool inSilent);
[[noreturn]] void _FailLastWinError(const char *inFile, u32 inLine);
[[noreturn]] void _FailWinError(s32 inCode, const char *inFile, u32 inLine);
// Raises a translated system code, keeping the code itself as the error's special value.
typedef void (*TErrorTranslator)(s32 inCode, s16 &outType, s16 &outID);
[[noreturn]] void _FailTranslated(TErrorTranslator inTranslate, s32 inCode, const char *inFile, u32 inLine);
void _WinToGenError(s32 inCode, s16 &outType, s16 &outID);

// Raises (1, 2) when a required object is missing.
#define Require(obj) do { if (!(obj)) __Fail(errorType_General, 2); } while (0)

class UError {
public:
	static void Init();
	static u32 GetMessage(const SError &inError, void *outText, u32 inMaxSize);
	static u32 GetDetailMessage(const SError &inError, void *outText, u32 inMaxSize);
	static void Alert(const SError &inError);	// shows nothing for a silent error
};

// The framework's debug texts go here and nowhere: it does nothing.
class UDebug {
public:
	static void DebugBreak(const char *inFormat, ...);
};
