#pragma once
// The listing of one tracker's servers: a short-lived connection of its own, the greeting, then type-1 messages
// of server records until the announced total has come. It is stand-alone: a disconnection does not end it.
#include "CMyTrackerReader.h"
#include "CorvaneTasks.h"
#include "UTransport.h"

class CMyGetTrackServListTask : public CMyTransactTask {
public:
	// The tracker's address as typed: without a port it is reached on the tracker port.
	CMyGetTrackServListTask(const u8 *inAddress, const u8 *inName, u16 inTrackerID);
	~CMyGetTrackServListTask() override;
	void Process() override;
	u32 GetShortDesc(u8 *outText, u32 inMaxSize) override;
	u16 GetTrackerID() const { return mTrackerID; }

	enum : u16 { kStage_Connect = 1, kStage_WaitConnect, kStage_Greeting, kStage_Header, kStage_Data };

	u8 mName[256];
	TTransport mTpt;
	u32 mCount;	// records read so far
	u32 mTotalCount;	// announced in the latest type-1 message
	CMyTrackerReader mReader;	// the current message, its size and what has come of it
	u8 mLoginHeader[kTrackerGreetingSize];
	SInternetNameAddress mTrackerAddress;
	u16 mTrackerID;
	TTimer mIdleTimer;	// a tracker silent this long is given up
	bool mTimedOut;

	// Settings: the tracker port (tunnelled one below it), and how long a connection or a silence may last.
	static u16 sTrackerPort;
	static u16 sTunnelPort;
	static u32 sConnectSeconds;
	static u32 sIdleMillisecs;

private:
	void ReadMessages();	// everything waiting first, so records sent with the close still count
	void TakeMessage(const SMyTrackerMsg &inMsg);
	void Refused();
	void RestartIdleTimer();
	static void IdleHandler(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inSize);
};
