#pragma once
// Registry keys and string values for the platform modules: a guard that closes a key, and strings written with
// their terminating NUL counted in their length, as the registry expects.
#include "Base.h"
#include "Win.h"

class StRegKey {
public:
	StRegKey() : mKey(nullptr) {}
	~StRegKey();
	bool Open(HKEY inRoot, const char *inName, REGSAM inAccess);
	bool Create(HKEY inRoot, const char *inName, REGSAM inAccess = KEY_ALL_ACCESS);
	operator HKEY() const { return mKey; }

private:
	HKEY mKey;
	StRegKey(const StRegKey &) = delete;
	StRegKey &operator=(const StRegKey &) = delete;
};

// A string value, zero-terminated in the buffer: its length, or -1 when it is missing, too long or no string.
s32 _RegReadString(HKEY inKey, const char *inValueName, char *outText, u32 inBufferSize);
bool _RegWriteString(HKEY inKey, const char *inValueName, const char *inText);
