#pragma once
// The user's protected credential store of the system: secrets of this user kept under a target text.
#include "Base.h"

class UCredentialStore {
public:
	// Targets are NUL-ended texts. False when the store refuses; nothing is kept then.
	static bool Write(const char *inTarget, const void *inSecret, u32 inSize);
	// At most inMaxSize bytes, their count in outSize; false, with 0, when nothing is kept under the target.
	static bool Read(const char *inTarget, void *outSecret, u32 inMaxSize, u32 &outSize);
	static void Delete(const char *inTarget);	// nothing kept under it is no error
};
