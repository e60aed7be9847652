#pragma once
// A scripted server for the network tests: listens on loopback, runs the steps the test queues, one after the
// other on its own thread with plain blocking Winsock, and records what it read. It has its own wire code and
// shares nothing with the client's encoders and decoders.
#include "Base.h"
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef std::vector<u8> TBytes;

// Wire bytes written by the peer's own small helpers.
void PeerPut16(TBytes &ioBytes, u16 inValue);
void PeerPut32(TBytes &ioBytes, u32 inValue);
u16 PeerGet16(const u8 *inBytes);
u32 PeerGet32(const u8 *inBytes);

// A field list in wire form: u16 count, then {u16 id, u16 size, data} per field.
class CPeerFields {
public:
	CPeerFields &Add(u16 inID, const TBytes &inData);
	CPeerFields &Add(u16 inID, const std::string &inText);
	TBytes Bytes() const;
	std::vector<std::pair<u16, TBytes>> mFields;
};
// Reads a field list; false when it is cut short or has bytes left over.
bool PeerParseFields(const TBytes &inBytes, std::vector<std::pair<u16, TBytes>> &outFields);

// A transaction header, 20 bytes.
struct SPeerHeader {
	u8 flags = 0;
	u8 isReply = 0;
	u16 type = 0;
	u32 id = 0;
	u32 error = 0;
	u32 total = 0;
	u32 size = 0;
};
TBytes PeerHeaderBytes(const SPeerHeader &inHeader);

// A transaction the peer read: its header and its data.
struct SPeerTransaction {
	SPeerHeader header;
	TBytes data;
};

class CTestPeer {
public:
	CTestPeer();	// listening on 127.0.0.1 at a free port
	explicit CTestPeer(u16 inPort);	// at that port (0: a free one); Port() is 0 when it could not listen
	~CTestPeer();	// stops the thread and closes its sockets

	u16 Port() const { return mPort; }

	// Steps, run in the order queued; the first step that needs a connection accepts one.
	void Accept();
	void ExpectHandshake();	// reads 12 bytes into Handshake()
	void ReplyHandshake(u32 inMagic, u32 inError);
	void ReadTransaction();	// one header and its data, into Transactions()
	void ReadBytes(u32 inCount);	// into RawReads()
	void ReadUntilClosed();	// everything up to the client's end of stream, as one entry of RawReads()
	void SendBytes(const TBytes &inBytes);
	void SendInPieces(const TBytes &inBytes, u32 inPieceSize, u32 inPauseMillisecs);
	void SendPacket(const SPeerHeader &inHeader, const TBytes &inData);	// the header's size is set from the data
	void ReplyToLast(u16 inType, const TBytes &inData, u32 inError = 0);	// same id as the last transaction read
	void Echo(u32 inCount);	// reads a request and answers it with an empty list, so many times
	void Pause(u32 inMillisecs);
	void Close();
	void Run(std::function<void(CTestPeer &)> inStep);	// any other step, on the peer's thread

	// What the peer received so far, and whether every step ran.
	TBytes Handshake();
	std::vector<SPeerTransaction> Transactions();
	std::vector<TBytes> RawReads();
	u32 StepsDone();
	bool Failed();	// a step could not complete (the connection closed, a read timed out)

	// Plain blocking socket work for steps run with Run.
	bool RecvExact(u8 *outData, u32 inSize);
	u32 RecvSome(u8 *outData, u32 inMaxSize);	// what one read brings, at most inMaxSize; 0 at the end or a time-out
	bool SendAllBytes(const u8 *inData, u32 inSize);
	bool EnsureConnection();	// accepts a connection when there is none
	bool ReadOneTransaction(SPeerTransaction &outTransaction);	// not recorded in Transactions()
	void CloseConnection();	// at once; the next read accepts a new connection
	bool WaitForData(u32 inMillisecs);	// true once the connection has bytes or its end to read
	void MarkFailed() { mFailed = true; }
	bool Stopping() const { return mStop; }
	// How long a read or an accept waits; a standalone server waits for a person at the keyboard.
	void SetReadTimeout(u32 inMillisecs) { mReadTimeout = inMillisecs; }

private:
	void Queue(std::function<void()> inStep);
	void Loop();

	uintptr_t mListen;
	uintptr_t mConnection;
	u16 mPort;
	std::mutex mLock;
	std::condition_variable mWake;
	std::deque<std::function<void()>> mSteps;
	TBytes mHandshake;
	std::vector<SPeerTransaction> mTransactions;
	std::vector<TBytes> mRawReads;
	u32 mStepsDone;
	std::atomic<bool> mFailed;
	std::atomic<bool> mStop;
	std::atomic<u32> mReadTimeout;
	std::thread mThread;
};
