#pragma once
// The server side of the HTTP tunnel for the tests, written from the frame table: accepts POST and GET
// connections on loopback, pairs them by the session id at the end of the request target, answers each GET,
// reads the POST frames, and on script misbehaves. Every connection has its own thread with blocking Winsock.
#include "CTestPeer.h"
#include <map>

// One frame as the peer read it from a POST body.
struct SPeerFrame {
	u32 type;
	u32 length;
};

class CTunnelPeer {
public:
	CTunnelPeer();
	~CTunnelPeer();

	u16 Port() const { return mPort; }

	// Script, set before the client connects.
	void SetEcho(bool inOn) { mEcho = inOn; }	// data read on a POST comes back as data frames on its GET
	void SetResponsePieces(u32 inPieceSize) { mPieceSize = inPieceSize; }	// the GET response header in pieces
	void SetFirstFrameData(bool inOn) { mFirstFrameData = inOn; }	// the body starts with a data frame
	void HoldPost(bool inOn) { mHoldPost = inOn; }	// POST bodies are left unread meanwhile
	void SetKeepBody(bool inOn) { mKeepBody = inOn; }	// POST body bytes are kept as they came

	// Actions on the latest session, from the test's thread; false when there is no such connection.
	bool SendData(const TBytes &inData);	// a data frame and its padding on the GET
	bool SendRaw(const TBytes &inBytes);	// bytes as they are on the GET
	bool SendCloseFrame();
	bool DropGet();
	bool DropPost();

	// What the peer saw.
	u32 SessionCount();
	u32 PostCount();	// POST requests over all sessions
	u32 GetCount();
	std::vector<std::string> Requests();	// every request header, in arrival order
	std::string SessionID();	// of the latest session
	TBytes Received();	// data-frame content of the latest session, in order
	u32 ReceivedSize();
	std::vector<SPeerFrame> Frames();	// every POST frame of the latest session
	bool SawCloseFrame();
	u32 BodyBytes();	// POST body bytes read over the latest session
	TBytes Body();	// the latest session's POST bodies, in order, while kept

private:
	struct SSession {
		uintptr_t get = ~(uintptr_t)0;
		std::atomic<uintptr_t> post{~(uintptr_t)0};
		std::vector<u32> openPosts;	// accept order: a POST is read once those before it ended
		TBytes received;
		TBytes body;
		std::vector<SPeerFrame> frames;
		bool closeFrame = false;
		u32 bodyBytes = 0;
		std::mutex sendLock;
	};

	void AcceptLoop();
	void Serve(uintptr_t inSocket, u32 inIndex);
	void ServeGet(uintptr_t inSocket, SSession &ioSession);
	void ServePost(uintptr_t inSocket, SSession &ioSession, u32 inIndex);
	bool PostsBeforeDone(SSession &ioSession, u32 inIndex);
	SSession *Latest();
	bool SendOnGet(SSession &ioSession, const TBytes &inBytes);

	uintptr_t mListen;
	u16 mPort;
	std::atomic<bool> mStop;
	std::atomic<bool> mEcho;
	std::atomic<u32> mPieceSize;
	std::atomic<bool> mFirstFrameData;
	std::atomic<bool> mHoldPost;
	std::atomic<bool> mKeepBody;
	std::mutex mLock;
	std::map<std::string, SSession *> mSessions;
	std::string mLatest;
	std::vector<std::string> mRequests;
	u32 mPosts, mGets;
	std::vector<uintptr_t> mSockets;
	std::vector<bool> mKnown;	// by accept order: the connection's request was read
	std::vector<std::thread> mThreads;
	std::thread mAcceptThread;
};

// Frame bytes written by the peer's own code.
TBytes PeerDataFrame(const TBytes &inData);	// with its padding frame
TBytes PeerPaddingFrame(u32 inFrameSize);
