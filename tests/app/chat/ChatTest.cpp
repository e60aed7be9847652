#include "ChatTest.h"
#include "CMyUserList.h"
#include "UFieldData.h"
#include "UMemory.h"

TBytes UserRecordBytes(u16 inID, s16 inIcon, u16 inFlags, const std::string &inName, s32 inSizeField)
{
	u16 size = inSizeField < 0 ? (u16)inName.size() : (u16)inSizeField;
	TBytes r;
	for (u16 v : {inID, (u16)inIcon, inFlags, size}) PeerPut16(r, v);
	for (char c : inName) r.push_back((u8)c);
	return r;
}

TBytes FieldListBytes(const std::vector<std::pair<u16, TBytes>> &inFields)
{
	TBytes wire;
	PeerPut16(wire, (u16)inFields.size());
	for (const auto &f : inFields) {
		PeerPut16(wire, f.first);
		PeerPut16(wire, (u16)f.second.size());
		for (u8 b : f.second) wire.push_back(b);
	}
	return wire;
}

TFieldData NewFieldList(const TBytes &inWire)
{
	return UFieldData::New(UMemory::NewHandle(inWire.data(), (u32)inWire.size()), 0);
}

TBytes Bytes(const std::string &inText) { return TBytes(inText.begin(), inText.end()); }

std::string ItemName(const SMyUserListItem *inItem)
{
	return inItem ? std::string((const char *)inItem->name + 1, inItem->name[0]) : std::string();
}

void SendHit(CWindow *inWindow, u32 inID, u32 inType, u32 inParam, const TBytes &inData)
{
	SHitMsgData hit = {};
	hit.id = inID;
	hit.type = inType;
	hit.param = inParam;
	hit.dataSize = (u16)inData.size();
	if (!inData.empty()) UMemory::Copy(hit.data, inData.data(), (u32)inData.size());
	gApp->WindowHit(inWindow, hit);
}

SMyUserAccess AccessOf(std::initializer_list<u32> inBits)
{
	SMyUserAccess a;
	CMyAccess::ClearAll(a);
	for (u32 bit : inBits) CMyAccess::SetAccess(a, bit, true);
	return a;
}
