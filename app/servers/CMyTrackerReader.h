#pragma once
// The tracker listing protocol from the client's side, without a transport: the 6-byte greeting, then messages of
// a 4-byte header {u16 type, u16 length} and their data, and the server records of type-1 messages.
#include "Base.h"

enum : u32 {
	kTrackerMagic = 0x4352544B,	// 'CRTK'
	kTrackerVersion = 1,
	kTrackerGreetingSize = 6,
	kTrackerHeaderSize = 4,
	kTrackerListMsg = 1,
	kTrackerListHeadSize = 4,	// u16 total, two unused bytes
	kServerRecordMinSize = 12
};

// One server record as it lies in the data; the texts point into it and are length-prefixed.
struct SMyServerRecord {
	u32 address;	// network order, as received: its four bytes first to last are the dotted quad
	u16 port;
	u16 users;
	const u8 *name;
	const u8 *desc;
};
typedef void (*TServerRecordProc)(void *inContext, const SMyServerRecord &inRecord);

// The greeting the client sends: "CRTK" and version 1.
void _MakeTrackerGreeting(u8 *outBytes);	// kTrackerGreetingSize bytes
// Calls inProc for every whole record while at least 12 bytes remain; stops at a record whose description length
// byte or description lies past the end. Answers the number of records.
u32 _ParseServerRecords(const void *inData, u32 inSize, TServerRecordProc inProc, void *inContext);

// A complete message: its type and data (valid until the next Take).
struct SMyTrackerMsg {
	u16 type;
	u16 size;
	const u8 *data;
};

// Takes the tracker's bytes as they arrive, in pieces of any size, and hands out whole messages.
class CMyTrackerReader {
public:
	CMyTrackerReader();
	~CMyTrackerReader();

	// Takes bytes from ioData up to the end of the next whole message, which it answers (true). A greeting of
	// another magic raises (1, 8), of another version (1, 7). A message of length 0 is whole at its header.
	bool Take(const u8 *&ioData, u32 &ioSize, SMyTrackerMsg &outMsg);
	// How many more bytes the greeting or the current header or message needs.
	u32 GetMissingSize() const;
	// 0 waiting for the greeting, 1 for a message header, 2 for a message's data.
	u8 GetStage() const { return mStage; }

private:
	enum { kStage_Greeting, kStage_Header, kStage_Data };
	u32 Fill(u8 *outBuffer, u32 inWanted, const u8 *&ioData, u32 &ioSize);

	u8 mStage;
	u8 mHead[kTrackerGreetingSize];
	u32 mHeadSize;
	u16 mMsgType;
	u32 mMsgDataSize;
	u32 mRcvdSize;
	TPtr mMsgData;	// grown to the largest message yet, at most 65535 bytes
	u32 mMsgDataRoom;

	CMyTrackerReader(const CMyTrackerReader &) = delete;
	CMyTrackerReader &operator=(const CMyTrackerReader &) = delete;
};
