#pragma once
// Text over byte strings with explicit lengths: comparison, case, classes, numbers as text, and the bounded formatter.
// Text is 8-bit; classes and case maps cover ASCII only. Output functions write no terminator and return the count.
#include "Base.h"
#include <cstdarg>

// A length-prefixed literal, its length byte written out: PSTR("\x05" "hello").
#define PSTR(s) ((const u8 *)(s))

// Class bits by byte: 0x01 control, 0x02 white-space control, 0x04 blank, 0x08 punctuation, 0x10 digit,
// 0x20 hexadecimal digit, 0x40 lower case, 0x80 upper case.
extern const u8 ___ctype_map[256];
extern const u8 ___lower_map[256];
extern const u8 ___upper_map[256];

class UText {
public:
	// Comparison and search. Compare orders the shorter text first, then bytes unsigned; results are -1, 0 or 1.
	static bool Equal(const void *inA, u32 inSizeA, const void *inB, u32 inSizeB, u32 inScript = 0, u32 inOptions = 0);
	static s32 Compare(const void *inA, u32 inSizeA, const void *inB, u32 inSizeB, u32 inScript = 0);
	static s32 CompareInsensitive(const void *inA, u32 inSizeA, const void *inB, u32 inSizeB, u32 inScript = 0);
	static s32 CompareInsensitive(const void *inA, const void *inB, u32 inSize, u32 inScript = 0);
	static void *SearchInsensitive(const void *inPattern, u32 inPatternSize, const void *inText, u32 inTextSize, u32 inScript = 0);

	// Case and classes.
	static void MakeLowercase(void *ioText, u32 inSize, u32 inScript = 0);
	static void MakeUppercase(void *ioText, u32 inSize, u32 inScript = 0);
	static bool IsAlphaNumeric(u32 inChar, u32 inScript = 0);
	static bool IsGraph(u32 inChar, u32 inScript = 0);
	static bool IsPrinting(u32 inChar, u32 inScript = 0);
	static bool IsSpace(u32 inChar, u32 inScript = 0);
	static void ReplaceNonPrinting(void *ioText, u32 inSize, u32 inScript, u8 inReplacement, u32 inOptions = 0);
	static u32 GetVisibleLength(const void *inText, u32 inSize, u32 inScript = 0);
	static bool FindWord(const void *inText, u32 inSize, u32 inScript, u32 inOffset, u32 &outStart, u32 &outLength);

	// Numbers, sizes and durations as text.
	static u32 IntegerToText(void *outText, u32 inMaxSize, s32 inValue, u32 inOptions = 0);
	static u32 SizeToText(u32 inSize, void *outText, u32 inMaxSize, u32 inOptions = 0);
	static u32 SecondsToText(u32 inSeconds, void *outText, u32 inMaxSize);
	static s32 TextToInteger(const void *inText, u32 inSize, u32 inScript = 0, u32 inBase = 0);
	static u32 TextToUInteger(const void *inText, u32 inSize, u32 inScript = 0, u32 inBase = 0);

	// The bounded formatter: at most inMaxSize bytes; "%#s" prints a length-prefixed string.
	static u32 Format(void *outText, u32 inMaxSize, const char *inFormat, ...);
	static u32 FormatArg(void *outText, u32 inMaxSize, const char *inFormat, va_list inArgs);

	static u32 GetCaretTime();
};
