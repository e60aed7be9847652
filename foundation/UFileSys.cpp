#include "UFileSys.h"
#include "UError.h"
#include "UMemory.h"
#include <cstring>

struct TFileSysRefObj {
	u32 pathLength;
	char *path;	// NUL-terminated
};

TFileSysRef _FSNewRefFromWinPath(const char *inPath, u32 inLength)
{
	Require(inPath);
	TFileSysRef ref = (TFileSysRef)UMemory::NewClear(sizeof(TFileSysRefObj));
	try {
		ref->path = (char *)UMemory::New((size_t)inLength + 1);
	} catch (...) {
		UMemory::Dispose((TPtr)ref);
		throw;
	}
	std::memcpy(ref->path, inPath, inLength);
	ref->path[inLength] = 0;
	ref->pathLength = inLength;
	return ref;
}

void UFileSys::Dispose(TFileSysRef inRef)
{
	if (!inRef) return;
	UMemory::Dispose((TPtr)inRef->path);
	UMemory::Dispose((TPtr)inRef);
}

u32 _GetWinPath(TFileSysRef inRef, void *outPath, u32 inMaxSize)
{
	Require(inRef);
	Require(outPath);
	u32 n = inRef->pathLength < inMaxSize ? inRef->pathLength : inMaxSize;
	std::memcpy(outPath, inRef->path, n);
	return n;
}
