/*
 * Handles registry keys and string values. StRegKey owns one key handle, opens or creates it at
 * most once, and closes it in its destructor. The two helpers read and write REG_SZ values through
 * a key the caller passes.
 */
#include "URegistry_W.h"
#include <cstring>

StRegKey::~StRegKey()
{
	if (mKey) ::RegCloseKey(mKey);
}

bool StRegKey::Open(HKEY inRoot, const char *inName, REGSAM inAccess)
{
	return !mKey && ::RegOpenKeyExA(inRoot, inName, 0, inAccess, &mKey) == ERROR_SUCCESS;
}

bool StRegKey::Create(HKEY inRoot, const char *inName, REGSAM inAccess)
{
	return !mKey && ::RegCreateKeyExA(inRoot, inName, 0, nullptr, REG_OPTION_NON_VOLATILE, inAccess, nullptr, &mKey,
		nullptr) == ERROR_SUCCESS;
}

s32 _RegReadString(HKEY inKey, const char *inValueName, char *outText, u32 inBufferSize)
{
	if (!inBufferSize) return -1;
	// One byte is held back so the terminator can always be written: a buffer of 8 reads at most 7
	// bytes. strlen then gives the length even when the stored value already ends in NUL.
	DWORD type = 0, size = inBufferSize - 1;
	if (::RegQueryValueExA(inKey, inValueName, nullptr, &type, (BYTE *)outText, &size) != ERROR_SUCCESS ||
		type != REG_SZ)
		return -1;
	outText[size] = 0;
	return (s32)std::strlen(outText);
}

bool _RegWriteString(HKEY inKey, const char *inValueName, const char *inText)
{
	DWORD size = (DWORD)std::strlen(inText) + 1;
	return ::RegSetValueExA(inKey, inValueName, 0, REG_SZ, (const BYTE *)inText, size) == ERROR_SUCCESS;
}
