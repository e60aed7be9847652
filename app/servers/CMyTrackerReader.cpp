/*
 * Splits the bytes of a tracker listing connection into a checked greeting, then whole messages,
 * and walks the server records inside listing data. Take is a small state machine over mStage:
 * greeting, header, data, then back to header. Calls may pass pieces of any size, because partial
 * progress stays in mHead, mHeadSize and mRcvdSize between calls. Message data lands in one buffer
 * that only grows, so each message Take hands out is overwritten by the next one.
 */
#include "CMyTrackerReader.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UMemory.h"

void _MakeTrackerGreeting(u8 *outBytes)
{
	WriteBE32(outBytes, kTrackerMagic);
	WriteBE16(outBytes + 4, kTrackerVersion);
}

u32 _ParseServerRecords(const void *inData, u32 inSize, TServerRecordProc inProc, void *inContext)
{
	const u8 *p = static_cast<const u8 *>(inData);
	if (!p) return 0;
	const u32 kNameOffset = 10;
	u32 count = 0;
	while (inSize >= kServerRecordMinSize) {
		// Record layout as read here: 4 address bytes, the port at 4, users at 6, and the name's
		// length byte at 10. For example, a name of 5 puts the description's length byte at 16,
		// and a description of 3 ends the record at 20.
		u32 descOffset = kNameOffset + 1 + p[kNameOffset];
		// The description's length byte itself must lie inside the data, or the rest is left
		// unparsed.
		if (descOffset >= inSize) break;
		u32 end = descOffset + 1 + p[descOffset];
		if (end > inSize) break;
		SMyServerRecord r;
		UMemory::Copy(&r.address, p, 4);	// kept in the order received
		r.port = ReadBE16(p + 4);
		r.users = ReadBE16(p + 6);
		r.name = p + kNameOffset;
		r.desc = p + descOffset;
		if (inProc) inProc(inContext, r);
		count++;
		// Advances by the whole record, so a leftover tail shorter than 12 bytes ends the loop.
		p += end;
		inSize -= end;
	}
	return count;
}

CMyTrackerReader::CMyTrackerReader()
	: mStage(kStage_Greeting), mHeadSize(0), mMsgType(0), mMsgDataSize(0), mRcvdSize(0), mMsgData(nullptr),
	  mMsgDataRoom(0)
{
}

CMyTrackerReader::~CMyTrackerReader()
{
	UMemory::Dispose(mMsgData);
}

u32 CMyTrackerReader::GetMissingSize() const
{
	switch (mStage) {
		case kStage_Greeting: return kTrackerGreetingSize - mHeadSize;
		case kStage_Header: return kTrackerHeaderSize - mHeadSize;
		default: return mMsgDataSize - mRcvdSize;
	}
}

u32 CMyTrackerReader::Fill(u8 *outBuffer, u32 inWanted, const u8 *&ioData, u32 &ioSize)
{
	u32 n = inWanted < ioSize ? inWanted : ioSize;
	if (n) UMemory::Copy(outBuffer, ioData, n);
	ioData += n;
	ioSize -= n;
	return n;
}

bool CMyTrackerReader::Take(const u8 *&ioData, u32 &ioSize, SMyTrackerMsg &outMsg)
{
	for (;;) {
		if (mStage == kStage_Greeting) {
			// Fill copies only what is available, so a greeting split across calls is gathered
			// over several; false asks the caller for more bytes.
			mHeadSize += Fill(mHead + mHeadSize, kTrackerGreetingSize - mHeadSize, ioData, ioSize);
			if (mHeadSize < kTrackerGreetingSize) return false;
			if (ReadBE32(mHead) != kTrackerMagic) __Fail(errorType_General, 8);
			if (ReadBE16(mHead + 4) != kTrackerVersion) __Fail(errorType_General, 7);
			mStage = kStage_Header;
			// mHead is reused for the 4-byte header, so its count starts again.
			mHeadSize = 0;
		}
		if (mStage == kStage_Header) {
			mHeadSize += Fill(mHead + mHeadSize, kTrackerHeaderSize - mHeadSize, ioData, ioSize);
			if (mHeadSize < kTrackerHeaderSize) return false;
			mMsgType = ReadBE16(mHead);
			mMsgDataSize = ReadBE16(mHead + 2);
			mRcvdSize = 0;
			mHeadSize = 0;
			// The buffer is replaced only when a longer message arrives. The fields are cleared
			// before New, so a failing allocation leaves no stale pointer or room behind.
			if (mMsgDataSize > mMsgDataRoom) {
				UMemory::Dispose(mMsgData);
				mMsgData = nullptr;
				mMsgDataRoom = 0;
				mMsgData = UMemory::New(mMsgDataSize);
				mMsgDataRoom = mMsgDataSize;
			}
			mStage = kStage_Data;
		}
		// With a length of 0 nothing is copied, and the message is whole at once.
		mRcvdSize += Fill((u8 *)mMsgData + mRcvdSize, mMsgDataSize - mRcvdSize, ioData, ioSize);
		if (mRcvdSize < mMsgDataSize) return false;
		// The stage returns to header before answering, so the next call starts on the next
		// message; bytes not yet taken stay in ioData.
		mStage = kStage_Header;
		outMsg.type = mMsgType;
		outMsg.size = (u16)mMsgDataSize;
		outMsg.data = (const u8 *)mMsgData;
		return true;
	}
}
