#pragma once
// TEMP until merged with the text module.
#include "Base.h"
#include <cstdarg>
class UText {
public:
	static s32 CompareInsensitive(const void *inA, const void *inB, u32 inSize, u32 inScript = 0);
	static u32 Format(void *outText, u32 inMaxSize, const char *inFormat, ...);
};
