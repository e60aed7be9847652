#pragma once
// Inside UFileSys only: the reference record and the platform primitives the portable part calls.
#include "Base.h"

struct SFlattenState;
struct SUnflattenState;

struct TFileSysRefObj {
	void *file;		// the open file; null while closed
	u32 pathLength;
	char *path;		// NUL-terminated Windows path
	SFlattenState *flatten;
	SUnflattenState *unflatten;
};

TFileSysRef _FSNewRef(const char *inPath, u32 inLength);
void _FSReplacePath(TFileSysRef inRef, const char *inPath, u32 inLength);
// Root value or parent reference to its path; false when the root has none.
u32 _FSRootPath(TFileSysRef inRoot, char *outPath, u32 inMaxSize);
// Checks the path against the options and resolves shortcuts; false asks New for null. The path may change.
bool _FSCheckAndResolve(char *ioPath, u32 inMaxSize, u32 inOptions, u16 *outType, bool inMayResolve);
// The platform's part of it: the item's type, resolving shortcuts as the options ask. A broken shortcut sets
// outBrokenIsNull when the options ask for null, and raises otherwise.
u16 _FSGetItemType(char *ioPath, u32 inMaxSize, u32 inOptions, bool inMayResolve, bool &outBrokenIsNull);
void _FSFreeStreams(TFileSysRef inRef);
bool _FSIsFolder(const char *inPath);
// Opens for a stream: flattening reads sequentially, unflattening reads and writes; both share only reading.
void _FSOpenForStream(TFileSysRef inRef, bool inWrite);
