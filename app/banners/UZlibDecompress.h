#pragma once
// A streaming wrapper over zlib's inflate: each call gives back all the output its input yields, bounded by what
// the caller still expects, and damaged or over-long streams raise instead of growing.
#include "Base.h"

typedef struct TZDecompressObj *TZDecompress;

class UZlibDecompress {
public:
	static TZDecompress New();	// the caller Disposes it
	static void Dispose(TZDecompress inObj);	// null raises (1, 2)
	// A new block with the output of this input (the caller disposes it), or null with outSize 0 when it yields
	// none. Output past inMaxOutput, bytes after the stream's end and every inflate error raise (1, 8).
	static TPtr Decompress(TZDecompress inObj, const void *inData, u32 inSize, u32 &outSize, u64 inMaxOutput);
	// Inflates into ioBlock from ioFill on, until the input is used up or the block is full (call again on a full
	// block: more output may be pending); ioData and ioSize move past the input read. ioFill counts the output also
	// when this raises: what came before the damage stands. Limits and errors as Decompress.
	static void DecompressInto(TZDecompress inObj, const u8 *&ioData, u32 &ioSize, u8 *ioBlock, u32 inBlockSize,
		u32 &ioFill, u64 inMaxOutput);
	static bool IsStreamEnd(TZDecompress inObj);	// the stream's end was read
	static u64 GetTotalOut(TZDecompress inObj);
	static u64 GetTotalIn(TZDecompress inObj);
};

class StZDecompress {
public:
	explicit StZDecompress(TZDecompress inObj) : mObj(inObj) {}
	~StZDecompress() { if (mObj) UZlibDecompress::Dispose(mObj); }
	StZDecompress(const StZDecompress &) = delete;
	StZDecompress &operator=(const StZDecompress &) = delete;
	TZDecompress mObj;
};
