/*
 * Runs the test side of the HTTP tunnel on a loopback port that the system picks: an accept thread
 * hands each connection to a thread of its own, which reads the request header, files the
 * connection under the session id at the end of its target, and serves it as a GET or a POST. A
 * GET gets the fixed response header and a first frame, then stays open so the test's Send calls
 * can write frames on it. A POST's frames are read and recorded, with a session's POSTs read one
 * at a time in accept order. Shared records sit behind mLock, and writes on a session's GET socket
 * sit behind its sendLock.
 */
#include <winsock2.h>
#include "Win.h"
#include "CTunnelPeer.h"
#include <algorithm>

namespace {

// The size every data frame is padded up to, and the size of the lone padding frame that opens a
// GET body.
const u32 kBlock = 14336;
// A request header that reaches this many bytes without its empty line counts as no request.
const u32 kMaxRequest = 4096;
const u32 kPieceGapMillisecs = 60;
const char kResponse[] = "HTTP/1.0 200 OK\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 999999999\r\n"
	"Content-Type: corvane/protocol\r\n\r\n";

bool RecvAll(SOCKET inSocket, u8 *outData, u32 inSize)
{
	for (u32 got = 0; got < inSize;) {
		int n = ::recv(inSocket, (char *)outData + got, (int)(inSize - got), 0);
		if (n <= 0) return false;
		got += (u32)n;
	}
	return true;
}

bool SendAll(SOCKET inSocket, const u8 *inData, u32 inSize)
{
	for (u32 sent = 0; sent < inSize;) {
		int n = ::send(inSocket, (const char *)inData + sent, (int)(inSize - sent), 0);
		if (n <= 0) return false;
		sent += (u32)n;
	}
	return true;
}

// The request header up to its empty line; empty when the connection ends first.
std::string ReadRequest(SOCKET inSocket)
{
	std::string text;
	char c;
	while (text.size() < kMaxRequest && ::recv(inSocket, &c, 1, 0) == 1) {
		text += c;
		if (text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0) return text;
	}
	return std::string();
}

// The session id is the last part of the request target.
std::string SessionOf(const std::string &inRequest)
{
	size_t space = inRequest.find(' ');
	size_t end = inRequest.find(' ', space + 1);
	if (space == std::string::npos || end == std::string::npos) return std::string();
	std::string target = inRequest.substr(space + 1, end - space - 1);
	return target.substr(target.rfind('/') + 1);
}

}

// The 8 header bytes count in inFrameSize, so PeerPaddingFrame(kBlock) is 14336 bytes whose length
// word is 14328.
TBytes PeerPaddingFrame(u32 inFrameSize)
{
	TBytes b;
	PeerPut32(b, 2);
	PeerPut32(b, inFrameSize - 8);
	b.resize(inFrameSize, 0);
	return b;
}

TBytes PeerDataFrame(const TBytes &inData)
{
	TBytes b;
	PeerPut32(b, 1);
	PeerPut32(b, (u32)inData.size());
	b.insert(b.end(), inData.begin(), inData.end());
	// Padding is added only when a padding frame's own 8 header bytes still fit below kBlock. With
	// 10 data bytes the frame is 18 bytes and the padding 14318, for exactly 14336. With 14320
	// data bytes the frame is 14328, 14328 + 8 is not below 14336, and it goes out unpadded.
	if (b.size() + 8 < kBlock) {
		TBytes pad = PeerPaddingFrame(kBlock - (u32)b.size());
		b.insert(b.end(), pad.begin(), pad.end());
	}
	return b;
}

CTunnelPeer::CTunnelPeer()
	: mListen((uintptr_t)INVALID_SOCKET), mPort(0), mStop(false), mEcho(false), mPieceSize(0),
	  mFirstFrameData(false), mHoldPost(false), mKeepBody(false), mPosts(0), mGets(0)
{
	WSADATA data;
	::WSAStartup(MAKEWORD(2, 2), &data);
	// Port 0 from the zeroed address lets the system choose a free port, which getsockname then
	// reads back.
	SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
	::bind(s, (sockaddr *)&a, sizeof(a));
	::listen(s, 8);
	int size = sizeof(a);
	::getsockname(s, (sockaddr *)&a, &size);
	mPort = ::ntohs(a.sin_port);
	mListen = (uintptr_t)s;
	mAcceptThread = std::thread([this] { AcceptLoop(); });
}

CTunnelPeer::~CTunnelPeer()
{
	// Closing the listening socket makes the blocked accept fail so AcceptLoop returns. Its thread
	// is joined before mThreads is walked, so no thread is added meanwhile.
	mStop = true;
	::closesocket((SOCKET)mListen);
	mAcceptThread.join();
	{
		std::lock_guard<std::mutex> g(mLock);
		// Shutdown wakes every serving thread blocked in recv; the POST wait loops also end on
		// mStop.
		for (uintptr_t s : mSockets) ::shutdown((SOCKET)s, SD_BOTH);
	}
	for (std::thread &t : mThreads) t.join();
	for (uintptr_t s : mSockets) ::closesocket((SOCKET)s);
	for (auto &s : mSessions) delete s.second;
	::WSACleanup();
}

void CTunnelPeer::AcceptLoop()
{
	while (!mStop) {
		SOCKET s = ::accept((SOCKET)mListen, nullptr, nullptr);
		if (s == INVALID_SOCKET) return;
		BOOL on = TRUE;
		::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char *)&on, sizeof(on));
		std::lock_guard<std::mutex> g(mLock);
		// The index is the accept order that mKnown and openPosts use; the connection stays
		// unknown until its request is read.
		u32 index = (u32)mSockets.size();
		mSockets.push_back((uintptr_t)s);
		mKnown.push_back(false);
		mThreads.emplace_back([this, s, index] { Serve((uintptr_t)s, index); });
	}
}

void CTunnelPeer::Serve(uintptr_t inSocket, u32 inIndex)
{
	std::string request = ReadRequest((SOCKET)inSocket);
	std::string id = SessionOf(request);
	bool isGet = request.compare(0, 4, "GET ") == 0;
	SSession *session;
	{
		std::lock_guard<std::mutex> g(mLock);
		// Marked known even when no id was found, so a later POST waiting in PostsBeforeDone is
		// not held by it.
		mKnown[inIndex] = true;
		if (id.empty()) return;
		mRequests.push_back(request);
		SSession *&s = mSessions[id];
		if (!s) s = new SSession;
		session = s;
		mLatest = id;
		(isGet ? mGets : mPosts)++;
		// The POST is registered before it starts waiting, so later POSTs of the same session wait
		// for it.
		if (!isGet) session->openPosts.push_back(inIndex);
	}
	if (isGet) ServeGet(inSocket, *session);
	else ServePost(inSocket, *session, inIndex);
}

void CTunnelPeer::ServeGet(uintptr_t inSocket, SSession &ioSession)
{
	TBytes header(kResponse, kResponse + sizeof(kResponse) - 1);
	TBytes first = mFirstFrameData ? PeerDataFrame(TBytes(10, 'x')) : PeerPaddingFrame(kBlock);
	{
		// The lock keeps a test's SendOnGet from slipping bytes between the header pieces and the
		// first frame.
		std::lock_guard<std::mutex> g(ioSession.sendLock);
		ioSession.get = inSocket;
		u32 piece = mPieceSize ? (u32)mPieceSize : (u32)header.size();
		for (u32 at = 0; at < header.size(); at += piece) {
			u32 n = (u32)header.size() - at < piece ? (u32)header.size() - at : piece;
			if (!SendAll((SOCKET)inSocket, header.data() + at, n)) return;
			if (mPieceSize) ::Sleep(kPieceGapMillisecs);
		}
		if (!SendAll((SOCKET)inSocket, first.data(), (u32)first.size())) return;
	}
	u8 sink[4096];
	// Drains until the client closes. The handle is cleared only if it is still this socket,
	// because DropGet or a newer GET may already have replaced it.
	while (::recv((SOCKET)inSocket, (char *)sink, sizeof(sink), 0) > 0) {}
	std::lock_guard<std::mutex> g(ioSession.sendLock);
	if (ioSession.get == inSocket) ioSession.get = ~(uintptr_t)0;
}

// True once every connection accepted before this one has had its request read, and no earlier
// POST of this session is still open.
bool CTunnelPeer::PostsBeforeDone(SSession &ioSession, u32 inIndex)
{
	std::lock_guard<std::mutex> g(mLock);
	for (u32 i = 0; i < inIndex; i++)
		if (!mKnown[i]) return false;
	for (u32 i : ioSession.openPosts)
		if (i < inIndex) return false;
	return true;
}

void CTunnelPeer::ServePost(uintptr_t inSocket, SSession &ioSession, u32 inIndex)
{
	while (!PostsBeforeDone(ioSession, inIndex) && !mStop) ::Sleep(5);
	ioSession.post = inSocket;
	u8 header[8];
	TBytes content;
	for (;;) {
		while (mHoldPost && !mStop) ::Sleep(10);
		if (!RecvAll((SOCKET)inSocket, header, 8)) break;
		SPeerFrame f = {PeerGet32(header), PeerGet32(header + 4)};
		content.resize(f.length);
		if (f.length && !RecvAll((SOCKET)inSocket, content.data(), f.length)) break;
		bool echo = false;
		{
			std::lock_guard<std::mutex> g(mLock);
			ioSession.frames.push_back(f);
			ioSession.bodyBytes += 8 + f.length;
			if (mKeepBody) {
				ioSession.body.insert(ioSession.body.end(), header, header + 8);
				ioSession.body.insert(ioSession.body.end(), content.begin(), content.end());
			}
			if (f.type == 1) {
				ioSession.received.insert(ioSession.received.end(), content.begin(), content.end());
				echo = mEcho;
			} else if (f.type != 2) ioSession.closeFrame = true;
		}
		// The echo is sent outside mLock, since SendOnGet takes the session's sendLock and may
		// block on the socket.
		if (echo) SendOnGet(ioSession, PeerDataFrame(content));
	}
	ioSession.post = ~(uintptr_t)0;
	std::lock_guard<std::mutex> g(mLock);
	// Removing this index lets the next POST of the session leave its wait in ServePost.
	ioSession.openPosts.erase(std::find(ioSession.openPosts.begin(), ioSession.openPosts.end(), inIndex));
}

// The latest session is the one named by the most recent request that had an id, GET or POST.
CTunnelPeer::SSession *CTunnelPeer::Latest()
{
	std::lock_guard<std::mutex> g(mLock);
	auto found = mSessions.find(mLatest);
	return found == mSessions.end() ? nullptr : found->second;
}

bool CTunnelPeer::SendOnGet(SSession &ioSession, const TBytes &inBytes)
{
	std::lock_guard<std::mutex> g(ioSession.sendLock);
	if (ioSession.get == ~(uintptr_t)0) return false;
	return SendAll((SOCKET)ioSession.get, inBytes.data(), (u32)inBytes.size());
}

bool CTunnelPeer::SendData(const TBytes &inData)
{
	SSession *s = Latest();
	return s && SendOnGet(*s, PeerDataFrame(inData));
}

bool CTunnelPeer::SendRaw(const TBytes &inBytes)
{
	SSession *s = Latest();
	return s && SendOnGet(*s, inBytes);
}

bool CTunnelPeer::SendCloseFrame()
{
	return SendRaw(TBytes(8, 0));
}

bool CTunnelPeer::DropGet()
{
	SSession *s = Latest();
	if (!s) return false;
	std::lock_guard<std::mutex> g(s->sendLock);
	if (s->get == ~(uintptr_t)0) return false;
	::shutdown((SOCKET)s->get, SD_BOTH);
	// ServeGet's drain then ends, and it leaves the handle alone because it no longer matches.
	s->get = ~(uintptr_t)0;
	return true;
}

bool CTunnelPeer::DropPost()
{
	SSession *s = Latest();
	// The handle is not cleared here; ServePost clears it once its read fails after the shutdown.
	if (!s || s->post == ~(uintptr_t)0) return false;
	::shutdown((SOCKET)s->post, SD_BOTH);
	return true;
}

u32 CTunnelPeer::SessionCount()
{
	std::lock_guard<std::mutex> g(mLock);
	return (u32)mSessions.size();
}

u32 CTunnelPeer::PostCount()
{
	std::lock_guard<std::mutex> g(mLock);
	return mPosts;
}

u32 CTunnelPeer::GetCount()
{
	std::lock_guard<std::mutex> g(mLock);
	return mGets;
}

std::vector<std::string> CTunnelPeer::Requests()
{
	std::lock_guard<std::mutex> g(mLock);
	return mRequests;
}

std::string CTunnelPeer::SessionID()
{
	std::lock_guard<std::mutex> g(mLock);
	return mLatest;
}

TBytes CTunnelPeer::Received()
{
	// Latest releases mLock before returning, so the lock is taken again to copy the session's
	// records.
	SSession *s = Latest();
	std::lock_guard<std::mutex> g(mLock);
	return s ? s->received : TBytes();
}

u32 CTunnelPeer::ReceivedSize()
{
	SSession *s = Latest();
	std::lock_guard<std::mutex> g(mLock);
	return s ? (u32)s->received.size() : 0;
}

std::vector<SPeerFrame> CTunnelPeer::Frames()
{
	SSession *s = Latest();
	std::lock_guard<std::mutex> g(mLock);
	return s ? s->frames : std::vector<SPeerFrame>();
}

bool CTunnelPeer::SawCloseFrame()
{
	SSession *s = Latest();
	std::lock_guard<std::mutex> g(mLock);
	return s && s->closeFrame;
}

TBytes CTunnelPeer::Body()
{
	SSession *s = Latest();
	std::lock_guard<std::mutex> g(mLock);
	return s ? s->body : TBytes();
}

u32 CTunnelPeer::BodyBytes()
{
	SSession *s = Latest();
	std::lock_guard<std::mutex> g(mLock);
	return s ? s->bodyBytes : 0;
}
