#pragma once
// File-system references. For now only what start-up needs: references to Windows paths.
#include "Base.h"

class UFileSys {
public:
	static void Dispose(TFileSysRef inRef);
};

TFileSysRef _FSNewRefFromWinPath(const char *inPath, u32 inLength);	// the caller disposes it
TFileSysRef _FSGetModuleRef();						// the caller disposes it
u32 _GetWinPath(TFileSysRef inRef, void *outPath, u32 inMaxSize);

class StFileSysRef {
public:
	explicit StFileSysRef(TFileSysRef inRef) : mRef(inRef) {}
	~StFileSysRef() { UFileSys::Dispose(mRef); }
	StFileSysRef(const StFileSysRef &) = delete;
	StFileSysRef &operator=(const StFileSysRef &) = delete;
	TFileSysRef mRef;
};
