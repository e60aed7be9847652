#pragma once
// Field lists: a counted run of tagged fields {u16 id, u16 size, data}, kept in one handle in wire form.
#include "Base.h"

class UFieldData {
public:
	static TFieldData New(THdl inData, u32 inHeaderSize);	// takes the handle; the caller Disposes the list
	static void Dispose(TFieldData inList);
	static void DeleteAllFields(TFieldData inList);
	static THdl GetDataHandle(TFieldData inList);	// still owned by the list
	static THdl DetachDataHandle(TFieldData inList);	// the caller disposes it
	static void SetDataHandle(TFieldData inList, THdl inData, u32 inHeaderSize);	// the list owns the handle from here on

	static void AddField(TFieldData inList, u16 inID, const void *inData, u32 inSize);
	static void AddInteger(TFieldData inList, u16 inID, s32 inValue);
	static void AddPString(TFieldData inList, u16 inID, const u8 *inText);
	static void AddCString(TFieldData inList, u16 inID, const char *inText);

	static u16 GetFieldCount(TFieldData inList);
	static u16 GetFieldID(TFieldData inList, u32 inIndex);
	static u32 GetFieldSizeByIndex(TFieldData inList, u32 inIndex);
	static u32 ReadFieldByIndex(TFieldData inList, u32 inIndex, u32 inOffset, void *outData, u32 inMaxSize);
	static u32 GetFieldByIndex(TFieldData inList, u32 inIndex, void *outData, u32 inMaxSize);

	static u32 GetFieldSize(TFieldData inList, u16 inID);
	static u32 GetField(TFieldData inList, u16 inID, void *outData, u32 inMaxSize);
	static u32 ReadField(TFieldData inList, u16 inID, u32 inOffset, void *outData, u32 inMaxSize);
	static s32 GetInteger(TFieldData inList, u16 inID);
	static void GetPString(TFieldData inList, u16 inID, u8 *outText, u32 inMaxSize);
	static void GetCString(TFieldData inList, u16 inID, char *outText, u32 inMaxSize);
};

// Disposes its list on scope exit.
class StFieldData {
public:
	StFieldData() : mRef(UFieldData::New(nullptr, 0)) {}
	~StFieldData() { UFieldData::Dispose(mRef); }
	StFieldData(const StFieldData &) = delete;
	StFieldData &operator=(const StFieldData &) = delete;
	operator TFieldData() const { return mRef; }
	TFieldData mRef;
};
