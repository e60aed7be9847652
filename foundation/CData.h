#pragma once
// Random-access byte stores: over a handle, over constant memory, or as a window onto another store.
#include "Base.h"

class CData {
public:
	virtual bool SetLock(bool inLock) const;	// returns the previous lock state
	virtual ~CData();
	virtual void SetSize(u32 inSize) = 0;
	virtual u32 GetSize() const = 0;
	virtual bool SupportsDataPtr() const;
	virtual const void *GetDataPtr() const;
	virtual void *GetDataPtr();
	virtual bool IsReadOnly() const;
	virtual u32 GetMaxSize() const;
	virtual void Save();

	// Range-checked access: offsets at or past the size do nothing, counts are cut to the size.
	u32 Read(u32 inOffset, void *outData, u32 inCount) const;
	u32 Write(u32 inOffset, const void *inData, u32 inCount);
	void Copy(u32 inDestOffset, u32 inSourceOffset, u32 inCount);

protected:
	virtual void IntCopy(u32 inDestOffset, u32 inSourceOffset, u32 inCount);
	virtual u32 IntRead(u32 inOffset, void *outData, u32 inCount) const = 0;
	virtual u32 IntWrite(u32 inOffset, const void *inData, u32 inCount) = 0;
};

// Locks a store for the scope and restores the lock state it found.
class StObjectLocker {
public:
	explicit StObjectLocker(const CData &inData);
	~StObjectLocker();

private:
	const CData &mData;
	bool mWasLocked;
	StObjectLocker(const StObjectLocker &) = delete;
	StObjectLocker &operator=(const StObjectLocker &) = delete;
};

// A store over a handle that someone else disposes.
class CHandleDataND : public CData {
public:
	explicit CHandleDataND(THdl inHdl);
	void SetSize(u32 inSize) override;
	u32 GetSize() const override;

protected:
	THdl mHdl;
	u32 mSize;

	void IntCopy(u32 inDestOffset, u32 inSourceOffset, u32 inCount) override;
	u32 IntRead(u32 inOffset, void *outData, u32 inCount) const override;
	u32 IntWrite(u32 inOffset, const void *inData, u32 inCount) override;
};

// A store that owns its handle: the handle is disposed with the store.
class CHandleData : public CHandleDataND {
public:
	explicit CHandleData(THdl inHdl);
	~CHandleData() override;
};

// A read-only store over memory that outlives it.
class CConstData : public CData {
public:
	CConstData(const void *inData, u32 inSize);
	void SetSize(u32 inSize) override;
	u32 GetSize() const override;
	bool SupportsDataPtr() const override;
	const void *GetDataPtr() const override;
	void *GetDataPtr() override;
	bool IsReadOnly() const override;
	u32 GetMaxSize() const override;

protected:
	const void *mData;
	u32 mSize;

	void IntCopy(u32 inDestOffset, u32 inSourceOffset, u32 inCount) override;
	u32 IntRead(u32 inOffset, void *outData, u32 inCount) const override;
	u32 IntWrite(u32 inOffset, const void *inData, u32 inCount) override;
};

// The window [start, start + size) of another store, which must outlive it.
class CDataSection : public CData {
public:
	CDataSection(CData *inData, u32 inStart, u32 inSize);
	bool SetLock(bool inLock) const override;
	void SetSize(u32 inSize) override;
	u32 GetSize() const override;
	bool SupportsDataPtr() const override;
	const void *GetDataPtr() const override;
	void *GetDataPtr() override;

protected:
	CData *mData;
	u32 mStart;
	u32 mSize;

	void IntCopy(u32 inDestOffset, u32 inSourceOffset, u32 inCount) override;
	u32 IntRead(u32 inOffset, void *outData, u32 inCount) const override;
	u32 IntWrite(u32 inOffset, const void *inData, u32 inCount) override;

private:
	u32 UnderlyingOffset(u32 inOffset, u32 &ioCount) const;
};

// Orders two stores: the smaller size first, then by content.
class CDataComparator {
public:
	virtual ~CDataComparator();
	virtual s32 Compare(const CData &inA, const CData &inB) const;
	virtual bool IsEqual(const CData &inA, const CData &inB) const;
};
