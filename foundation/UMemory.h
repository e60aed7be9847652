#pragma once
// Pointer blocks from the framework's pool, relocatable handles, and byte utilities.
#include "Base.h"

class UMemory {
public:
	static void Init();

	// Pointer blocks: what New returns, the caller Disposes. The global new and delete use the same pool.
	static TPtr New(size_t inSize);
	static TPtr New(const void *inData, size_t inSize);
	static TPtr NewClear(size_t inSize);
	static void Dispose(TPtr inPtr);
	static TPtr Reallocate(TPtr inPtr, size_t inSize);

	// Relocatable handles: what NewHandle and Clone return, the caller Disposes.
	static THdl NewHandle(u32 inSize, u32 inFlags = 0);
	static THdl NewHandle(const void *inData, u32 inSize, u32 inFlags = 0);
	static THdl NewHandleClear(u32 inSize, u32 inFlags = 0);
	static THdl Clone(THdl inHdl);
	static void Dispose(THdl inHdl);
	static void SetSize(THdl inHdl, u32 inSize);
	static u32 GetSize(THdl inHdl);
	static void Reallocate(THdl inHdl, u32 inSize);
	static void ReallocateClear(THdl inHdl, u32 inSize);
	static void *Lock(THdl inHdl);
	static void Unlock(THdl inHdl);
	static void SetDiscardable(THdl inHdl);
	static bool ClearDiscardable(THdl inHdl);
	static void Set(THdl inHdl, const void *inData, u32 inSize);
	static void Append(THdl inHdl, const void *inData, u32 inSize);
	static u32 Insert(THdl inHdl, u32 inOffset, const void *inData, u32 inSize);
	static u32 Remove(THdl inHdl, u32 inOffset, u32 inSize);
	static u32 Replace(THdl inHdl, u32 inOffset, u32 inOldSize, const void *inData, u32 inSize);
	static u32 Read(THdl inHdl, u32 inOffset, void *outData, u32 inSize);
	static u32 ReadLong(THdl inHdl, u32 inOffset);
	static void WriteLong(THdl inHdl, u32 inOffset, u32 inValue);
	static u16 ReadWord(THdl inHdl, u32 inOffset);
	static u32 SearchAndReplaceAll(THdl inHdl, u32 inOffset, const void *inPattern, u32 inPatternSize,
		const void *inReplacement, u32 inReplacementSize);

	// Bytes.
	static void Fill(void *outData, u32 inSize, u8 inByte);
	static void Clear(void *outData, u32 inSize);
	static u32 Copy(void *outDest, const void *inSource, u32 inSize);
	static bool Equal(const void *inA, const void *inB, u32 inSize);
	static s32 Compare(const void *inA, const void *inB, u32 inSize);
	static s32 Compare(const void *inA, u32 inSizeA, const void *inB, u32 inSizeB);
	static void *Search(const void *inPattern, u32 inPatternSize, const void *inData, u32 inDataSize);
	static void *SearchByte(u8 inByte, const void *inData, u32 inSize);
	static void *SearchByteBackwards(u8 inByte, const void *inData, u32 inSize);
	static u32 *SearchLongArray(u32 inValue, const u32 *inArray, u32 inCount);
	static u32 Checksum(const void *inData, u32 inSize);
	static u32 CRC(const void *inData, u32 inSize, u32 inInitial);
	static u32 AdlerSum(const void *inData, u32 inSize, u32 inInitial);
	static bool Token(const void *inData, u32 inSize, const char *inDelimiters, u32 &ioOffset, u32 &ioLength);
	static u32 HexToData(const void *inText, u32 inSize, void *outData, u32 inMaxSize);
};

void __copy_mem(void *outDest, const void *inSource, u32 inSize);
void __move_mem(void *outDest, const void *inSource, u32 inSize);
// Hands the handle's block to Windows (the clipboard): the handle is no framework handle afterwards.
void *_HdlToWinHdl(THdl inHdl, u32 &outSize);

// Disposes its pointer block on scope exit, unless released.
class StPtr {
public:
	explicit StPtr(TPtr inPtr) : mPtr(inPtr) {}
	~StPtr() { UMemory::Dispose(mPtr); }
	StPtr(const StPtr &) = delete;
	StPtr &operator=(const StPtr &) = delete;
	operator TPtr() const { return mPtr; }
	TPtr Release() { TPtr p = mPtr; mPtr = nullptr; return p; }
private:
	TPtr mPtr;
};

// Disposes its handle on scope exit, unless released.
class StHdl {
public:
	explicit StHdl(THdl inHdl) : mHdl(inHdl) {}
	~StHdl() { UMemory::Dispose(mHdl); }
	StHdl(const StHdl &) = delete;
	StHdl &operator=(const StHdl &) = delete;
	operator THdl() const { return mHdl; }
	THdl Release() { THdl h = mHdl; mHdl = nullptr; return h; }
private:
	THdl mHdl;
};

// Keeps a handle locked for its scope; Data() is the handle's data.
class StHandleLocker {
public:
	explicit StHandleLocker(THdl inHdl) : mHdl(inHdl), mData(UMemory::Lock(inHdl)) {}
	~StHandleLocker() { UMemory::Unlock(mHdl); }
	StHandleLocker(const StHandleLocker &) = delete;
	StHandleLocker &operator=(const StHandleLocker &) = delete;
	void *Data() const { return mData; }
private:
	THdl mHdl;
	void *mData;
};
