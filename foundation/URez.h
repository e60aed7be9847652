#pragma once
// The resource data file: a map read once, items loaded by (type, id) into shared handles, a search chain.
#include "Base.h"

typedef u32 (*TRezReadProc)(void *inContext, u32 inOffset, void *outData, u32 inSize);
typedef u32 (*TRezWriteProc)(void *inContext, u32 inOffset, const void *inData, u32 inSize);
typedef u32 (*TRezGetSizeProc)(void *inContext);
typedef void (*TRezSetSizeProc)(void *inContext, u32 inSize);
typedef TFileSysRef (*TRezControlProc)(void *inContext, u32 inCode, void *inOther);

#define kRezDataFileName "\x11" "Data//corvane.dat"

struct SRezStub {
	TRez rez;
	THdl hdl;
	u32 type;
	s32 id;
};

class URez {
public:
	// A bad file raises and gives no object.
	static TRez New(TRezReadProc inRead, TRezWriteProc inWrite, TRezGetSizeProc inGetSize, TRezSetSizeProc inSetSize,
		TRezControlProc inControl, void *inContext, bool inEmpty);
	static void Dispose(TRez inRez);
	static void AddSearchChainEnd(TRez inRez, u32 inUnused = 0);
	// The file stays open until the object is disposed.
	static TRez AddProgramFileToSearchChain(const u8 *inRelativePath);
	static TRez SearchChain(u32 inType, s32 inID, u32 inUnused = 0);

	// The handle is shared: every load takes a reference that ReleaseItem gives back.
	static THdl LoadItem(TRez inRez, u32 inType, s32 inID, bool inMayFail = false);
	static void ReleaseItem(TRez inRez, u32 inType, s32 inID);
	static THdl Reload(SRezStub &ioStub, u32 inType, s32 inID);

	// An item added to the tables in memory; an id of 0 takes the next free one, which is returned.
	static s32 AddItem(TRez inRez, u32 inType, s32 inID, u32 inAttributes, u32 inSize, u32 inOffset, bool inReplace);
};

// Loads (type, id) from the search chain; hdl is null when no file holds it. Releases it on scope exit.
class StRezLoader : public SRezStub {
public:
	StRezLoader(u32 inType, s32 inID);
	~StRezLoader();
	StRezLoader(const StRezLoader &) = delete;
	StRezLoader &operator=(const StRezLoader &) = delete;
};
