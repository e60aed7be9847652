#include "UZlibDecompress.h"
#include "UError.h"
#include "UMemory.h"
#include <zlib.h>

struct TZDecompressObj {
	z_stream stream;
	u64 totalIn;
	u64 totalOut;
	bool ended;
};

namespace {

const u32 kMinGrowth = 1024;

voidpf ZAlloc(voidpf, uInt inItems, uInt inSize)
{
	u64 size = (u64)inItems * inSize;
	if (size > 0x7FFFFFFF) return Z_NULL;
	try {
		return UMemory::New(size ? (size_t)size : 1);
	} catch (const SError &) {
		return Z_NULL;
	}
}

void ZFree(voidpf, voidpf inBlock)
{
	if (inBlock) UMemory::Dispose((TPtr)inBlock);
}

[[noreturn]] void FailDamaged()
{
	__Fail(errorType_General, 8);
}

// The next block size: the output so far scaled by the ratio seen, at least 1 KiB more, never past the bound.
u32 NextBlockSize(const TZDecompressObj *inObj, u32 inCurrent, u32 inConsumed, u32 inWritten, u64 inMaxOutput)
{
	u64 ratioOut = inObj->totalOut + inWritten, ratioIn = inObj->totalIn + inConsumed + 1;
	u64 guess = (u64)inCurrent + kMinGrowth + (ratioOut / ratioIn) * inConsumed;
	u64 cap = inMaxOutput + 1;	// one byte past the bound tells an over-long stream
	if (guess > cap) guess = cap;
	if (guess > 0x7FFFFFFF) guess = 0x7FFFFFFF;
	if (guess <= inCurrent) FailDamaged();
	return (u32)guess;
}

u64 RoomLeft(const TZDecompressObj *inObj, u64 inMaxOutput)
{
	return inMaxOutput >= inObj->totalOut ? inMaxOutput - inObj->totalOut : 0;
}

// One inflate of the stream's input into the space, adding the bytes written to ioWritten before any check raises.
// inRoom is the output still allowed; a byte of space past it shows an over-long stream (and is not counted).
void InflateStep(TZDecompressObj *ioObj, u8 *outSpace, u32 inSpace, u64 inRoom, u32 &ioWritten)
{
	z_stream &z = ioObj->stream;
	u32 space = inSpace <= inRoom ? inSpace : (u32)(inRoom + 1);
	z.next_out = outSpace;
	z.avail_out = space;
	int result = inflate(&z, Z_NO_FLUSH);
	u32 written = space - z.avail_out;
	ioWritten += written <= inRoom ? written : (u32)inRoom;
	if (written > inRoom) FailDamaged();
	if (result == Z_STREAM_END) {
		ioObj->ended = true;
		if (z.avail_in) FailDamaged();	// bytes after the stream's end
		return;
	}
	if (result != Z_OK && result != Z_BUF_ERROR) FailDamaged();
	if (z.avail_in && z.avail_out) FailDamaged();	// input left, room left, and inflate stopped
}

}

TZDecompress UZlibDecompress::New()
{
	TZDecompressObj *obj = (TZDecompressObj *)UMemory::NewClear(sizeof(TZDecompressObj));
	obj->stream.zalloc = ZAlloc;
	obj->stream.zfree = ZFree;
	if (inflateInit(&obj->stream) != Z_OK) {
		UMemory::Dispose((TPtr)obj);
		__Fail(errorType_Memory, 1);
	}
	return obj;
}

void UZlibDecompress::Dispose(TZDecompress inObj)
{
	Require(inObj);
	inflateEnd(&inObj->stream);
	UMemory::Dispose((TPtr)inObj);
}

bool UZlibDecompress::IsStreamEnd(TZDecompress inObj)
{
	Require(inObj);
	return inObj->ended;
}

u64 UZlibDecompress::GetTotalOut(TZDecompress inObj)
{
	Require(inObj);
	return inObj->totalOut;
}

u64 UZlibDecompress::GetTotalIn(TZDecompress inObj)
{
	Require(inObj);
	return inObj->totalIn;
}

TPtr UZlibDecompress::Decompress(TZDecompress inObj, const void *inData, u32 inSize, u32 &outSize, u64 inMaxOutput)
{
	Require(inObj);
	outSize = 0;
	if (!inSize) return nullptr;
	Require(inData);
	if (inObj->ended) FailDamaged();	// bytes after the stream's end, in a later call
	u64 room = RoomLeft(inObj, inMaxOutput);
	z_stream &z = inObj->stream;
	z.next_in = (Bytef *)inData;
	z.avail_in = inSize;
	u64 first = (u64)inSize * 4 + kMinGrowth;
	u32 blockSize = (u32)(first < room + 1 ? first : room + 1);
	TPtr block = UMemory::New(blockSize);
	u32 written = 0;
	try {
		for (;;) {
			InflateStep(inObj, (u8 *)block + written, blockSize - written, room - written, written);
			if (inObj->ended || z.avail_out) break;
			u32 next = NextBlockSize(inObj, blockSize, inSize - z.avail_in, written, room);
			block = UMemory::Reallocate(block, next);
			blockSize = next;
		}
	} catch (...) {
		UMemory::Dispose(block);
		throw;
	}
	inObj->totalIn += inSize - z.avail_in;
	inObj->totalOut += written;
	if (!written) {
		UMemory::Dispose(block);
		return nullptr;
	}
	outSize = written;
	return written == blockSize ? block : UMemory::Reallocate(block, written);
}

void UZlibDecompress::DecompressInto(TZDecompress inObj, const u8 *&ioData, u32 &ioSize, u8 *ioBlock, u32 inBlockSize,
	u32 &ioFill, u64 inMaxOutput)
{
	Require(inObj);
	Require(ioBlock && ioFill < inBlockSize);
	if (ioSize) {
		Require(ioData);
		if (inObj->ended) FailDamaged();	// bytes after the stream's end, in a later call
	} else if (inObj->ended) {
		return;
	}
	z_stream &z = inObj->stream;
	z.next_in = (Bytef *)ioData;
	z.avail_in = ioSize;
	u32 before = ioFill;
	auto account = [&] {
		inObj->totalIn += ioSize - z.avail_in;
		inObj->totalOut += ioFill - before;
		ioData += ioSize - z.avail_in;
		ioSize = z.avail_in;
	};
	try {
		InflateStep(inObj, ioBlock + ioFill, inBlockSize - ioFill, RoomLeft(inObj, inMaxOutput), ioFill);
	} catch (...) {
		account();
		throw;
	}
	account();
}
