/*
 * Runs a loopback TCP server for tests on a worker thread. The constructor binds and listens, then
 * starts Loop, which takes queued steps from mSteps under mLock and runs them one at a time. The
 * public step methods only wrap their work in a lambda and call Queue, so they return at once
 * while the socket work happens later, in queue order. Steps accept the first client lazily
 * through EnsureConnection and store what they read in vectors that the getters copy out under
 * mLock. Once mFailed is set, Loop skips every later step but still counts it in mStepsDone.
 */
#include <winsock2.h>
#include "Win.h"
#include "CTestPeer.h"

namespace {

// Length of one WaitReadable slice, so a stop request is seen within about this many milliseconds.
const u32 kPollMillisecs = 50;
// Default for mReadTimeout. ReadUntilClosed waits with this constant directly.
const u32 kReadTimeoutMillisecs = 15000;
const u32 kMaxTransactionSize = 16 * 1024 * 1024;	// far past anything a test sends; a larger one is refused

}

// High byte first: 0x1234 appends 0x12, then 0x34.
void PeerPut16(TBytes &ioBytes, u16 inValue)
{
	ioBytes.push_back((u8)(inValue >> 8));
	ioBytes.push_back((u8)inValue);
}

// Two big-endian halves, so 0x01020304 appends 01 02 03 04.
void PeerPut32(TBytes &ioBytes, u32 inValue)
{
	PeerPut16(ioBytes, (u16)(inValue >> 16));
	PeerPut16(ioBytes, (u16)inValue);
}

u16 PeerGet16(const u8 *inBytes)
{
	// Needs two readable bytes at inBytes; the caller checks the bounds.
	return (u16)(inBytes[0] * 256 + inBytes[1]);
}

u32 PeerGet32(const u8 *inBytes)
{
	return (u32)PeerGet16(inBytes) << 16 | PeerGet16(inBytes + 2);
}

// Fields keep call order, and a repeated id becomes a second field. Returning *this lets calls
// chain.
CPeerFields &CPeerFields::Add(u16 inID, const TBytes &inData)
{
	mFields.push_back({inID, inData});
	return *this;
}

CPeerFields &CPeerFields::Add(u16 inID, const std::string &inText)
{
	return Add(inID, TBytes(inText.begin(), inText.end()));
}

TBytes CPeerFields::Bytes() const
{
	TBytes out;
	// The count and each size are cast to u16, so more than 65535 fields or bytes wrap on the
	// wire.
	PeerPut16(out, (u16)mFields.size());
	for (const auto &f : mFields) {
		PeerPut16(out, f.first);
		PeerPut16(out, (u16)f.second.size());
		out.insert(out.end(), f.second.begin(), f.second.end());
	}
	return out;
}

// Example: 00 01 00 07 00 02 41 42 gives one field with id 7 and data 41 42; at ends at 8, equal
// to the size, so the parse returns true.
bool PeerParseFields(const TBytes &inBytes, std::vector<std::pair<u16, TBytes>> &outFields)
{
	// Cleared first. On false it holds only the fields parsed before the point where the input ran
	// short.
	outFields.clear();
	if (inBytes.size() < 2) return false;
	u32 count = PeerGet16(&inBytes[0]), at = 2;
	for (u32 i = 0; i < count; i++) {
		if (at + 4 > inBytes.size()) return false;
		u16 id = PeerGet16(&inBytes[at]);
		u32 size = PeerGet16(&inBytes[at + 2]);
		if (at + 4 + size > inBytes.size()) return false;
		outFields.push_back({id, TBytes(inBytes.begin() + at + 4, inBytes.begin() + at + 4 + size)});
		at += 4 + size;
	}
	// Bytes left after the last declared field make the parse fail.
	return at == inBytes.size();
}

// Writes the 20-byte layout: flags, isReply, a u16 type, then id, error, total and size as
// big-endian u32s. ReadOneTransaction decodes the same offsets.
TBytes PeerHeaderBytes(const SPeerHeader &inHeader)
{
	TBytes out;
	out.push_back(inHeader.flags);
	out.push_back(inHeader.isReply);
	PeerPut16(out, inHeader.type);
	PeerPut32(out, inHeader.id);
	PeerPut32(out, inHeader.error);
	PeerPut32(out, inHeader.total);
	PeerPut32(out, inHeader.size);
	return out;
}

CTestPeer::CTestPeer() : CTestPeer(0)
{
}

// If socket, bind, listen or getsockname fails, mPort stays 0, yet the thread still starts.
CTestPeer::CTestPeer(u16 inPort)
	: mListen((uintptr_t)INVALID_SOCKET), mConnection((uintptr_t)INVALID_SOCKET), mPort(0), mStepsDone(0),
	  mFailed(false), mStop(false), mReadTimeout(kReadTimeoutMillisecs)
{
	WSADATA data;
	::WSAStartup(MAKEWORD(2, 2), &data);
	SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
	a.sin_port = ::htons(inPort);
	int size = sizeof(a);
	// getsockname reads back the port the system chose when inPort was 0.
	if (::bind(s, (sockaddr *)&a, sizeof(a)) == 0 && ::listen(s, 4) == 0 && ::getsockname(s, (sockaddr *)&a, &size) == 0)
		mPort = ::ntohs(a.sin_port);
	mListen = (uintptr_t)s;
	mThread = std::thread([this] { Loop(); });
}

// mStop is set under mLock so that Loop's wait cannot miss it. WaitReadable also checks mStop on
// every slice, so a step waiting in a read returns before join.
CTestPeer::~CTestPeer()
{
	{
		std::lock_guard<std::mutex> g(mLock);
		mStop = true;
	}
	mWake.notify_all();
	mThread.join();
	// Sockets are closed only after join, so the worker thread never touches a closed handle.
	if ((SOCKET)mConnection != INVALID_SOCKET) ::closesocket((SOCKET)mConnection);
	::closesocket((SOCKET)mListen);
	::WSACleanup();
}

void CTestPeer::Queue(std::function<void()> inStep)
{
	{
		std::lock_guard<std::mutex> g(mLock);
		mSteps.push_back(inStep);
	}
	mWake.notify_all();
}

void CTestPeer::Loop()
{
	for (;;) {
		std::function<void()> step;
		{
			std::unique_lock<std::mutex> g(mLock);
			// A stop wins over pending steps, so steps still queued at destruction never run.
			mWake.wait(g, [this] { return mStop || !mSteps.empty(); });
			if (mStop) return;
			step = mSteps.front();
			mSteps.pop_front();
		}
		// Runs outside mLock, so getters and Queue stay usable during long waits. Skipped steps
		// are still counted, so a full StepsDone does not mean success.
		if (!mFailed) step();
		std::lock_guard<std::mutex> g(mLock);
		mStepsDone++;
	}
}

// Waits in short slices so that the destructor can always stop the thread.
static bool WaitReadable(SOCKET inSocket, const std::atomic<bool> &inStop, u32 inMillisecs)
{
	// With 15000 ms this makes up to 300 selects of 50 ms each; a timeout of 0 returns false
	// without polling.
	for (u32 waited = 0; waited < inMillisecs && !inStop; waited += kPollMillisecs) {
		fd_set set;
		FD_ZERO(&set);
		FD_SET(inSocket, &set);
		timeval t = {0, (long)kPollMillisecs * 1000};
		// Winsock ignores the first argument. Readable also covers a pending accept and the
		// client's end of stream.
		if (::select(0, &set, nullptr, nullptr, &t) > 0) return true;
	}
	return false;
}

bool CTestPeer::EnsureConnection()
{
	// Only one connection at a time. After CloseConnection, the next call accepts a new one.
	if ((SOCKET)mConnection != INVALID_SOCKET) return true;
	if (!WaitReadable((SOCKET)mListen, mStop, mReadTimeout)) return false;
	SOCKET s = ::accept((SOCKET)mListen, nullptr, nullptr);
	if (s == INVALID_SOCKET) return false;
	BOOL on = TRUE;
	::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char *)&on, sizeof(on));
	mConnection = (uintptr_t)s;
	return true;
}

bool CTestPeer::WaitForData(u32 inMillisecs)
{
	// Never accepts. It returns false at once when there is no connection.
	return (SOCKET)mConnection != INVALID_SOCKET && WaitReadable((SOCKET)mConnection, mStop, inMillisecs);
}

bool CTestPeer::RecvExact(u8 *outData, u32 inSize)
{
	if (!EnsureConnection()) return false;
	u32 got = 0;
	while (got < inSize) {
		if (!WaitReadable((SOCKET)mConnection, mStop, mReadTimeout)) return false;
		int n = ::recv((SOCKET)mConnection, (char *)outData + got, (int)(inSize - got), 0);
		// 0 is the client's close and a negative value is an error. Either one fails the read,
		// even after partial data.
		if (n <= 0) return false;
		got += (u32)n;
	}
	return true;
}

u32 CTestPeer::RecvSome(u8 *outData, u32 inMaxSize)
{
	// A 0 result can mean no connection, a time-out, end of stream or an error.
	if (!inMaxSize || !EnsureConnection() || !WaitReadable((SOCKET)mConnection, mStop, mReadTimeout)) return 0;
	int n = ::recv((SOCKET)mConnection, (char *)outData, (int)inMaxSize, 0);
	return n > 0 ? (u32)n : 0;
}

bool CTestPeer::SendAllBytes(const u8 *inData, u32 inSize)
{
	if (!EnsureConnection()) return false;
	u32 sent = 0;
	while (sent < inSize) {
		int n = ::send((SOCKET)mConnection, (const char *)inData + sent, (int)(inSize - sent), 0);
		if (n <= 0) return false;
		sent += (u32)n;
	}
	return true;
}

bool CTestPeer::ReadOneTransaction(SPeerTransaction &outTransaction)
{
	u8 h[20];
	if (!RecvExact(h, 20)) return false;
	SPeerHeader &header = outTransaction.header;
	header.flags = h[0];
	header.isReply = h[1];
	header.type = PeerGet16(h + 2);
	header.id = PeerGet32(h + 4);
	header.error = PeerGet32(h + 8);
	header.total = PeerGet32(h + 12);
	header.size = PeerGet32(h + 16);
	// Refused before the resize, so a corrupt size cannot force a huge allocation.
	if (header.size > kMaxTransactionSize) return false;
	outTransaction.data.resize(header.size);
	return !header.size || RecvExact(outTransaction.data.data(), header.size);
}

void CTestPeer::Accept()
{
	// Forces the accept to happen at this point in the script rather than at the first read or
	// write.
	Queue([this] { mFailed = !EnsureConnection(); });
}

void CTestPeer::ExpectHandshake()
{
	Queue([this] {
		TBytes b(12);
		if (!RecvExact(b.data(), 12)) {
			mFailed = true;
			return;
		}
		std::lock_guard<std::mutex> g(mLock);
		mHandshake = b;
	});
}

void CTestPeer::ReplyHandshake(u32 inMagic, u32 inError)
{
	TBytes b;
	PeerPut32(b, inMagic);
	PeerPut32(b, inError);
	SendBytes(b);
}

void CTestPeer::ReadTransaction()
{
	Queue([this] {
		SPeerTransaction t;
		if (!ReadOneTransaction(t)) {
			mFailed = true;
			return;
		}
		std::lock_guard<std::mutex> g(mLock);
		// Stored under mLock because Transactions() copies this vector from the test thread.
		mTransactions.push_back(t);
	});
}

void CTestPeer::ReadBytes(u32 inCount)
{
	Queue([this, inCount] {
		TBytes b(inCount);
		if (!RecvExact(b.data(), inCount)) {
			mFailed = true;
			return;
		}
		std::lock_guard<std::mutex> g(mLock);
		mRawReads.push_back(b);
	});
}

void CTestPeer::ReadUntilClosed()
{
	Queue([this] {
		if (!EnsureConnection()) {
			mFailed = true;
			return;
		}
		TBytes all;
		u8 piece[65536];
		for (;;) {
			if (!WaitReadable((SOCKET)mConnection, mStop, kReadTimeoutMillisecs)) {
				mFailed = true;
				return;
			}
			int n = ::recv((SOCKET)mConnection, (char *)piece, sizeof(piece), 0);
			if (n < 0) {
				mFailed = true;
				return;
			}
			// Only the client's orderly close stores what was collected; a time-out or an error
			// stores nothing.
			if (n == 0) break;
			all.insert(all.end(), piece, piece + n);
		}
		std::lock_guard<std::mutex> g(mLock);
		mRawReads.push_back(all);
	});
}

void CTestPeer::SendBytes(const TBytes &inBytes)
{
	Queue([this, inBytes] { mFailed = !SendAllBytes(inBytes.data(), (u32)inBytes.size()); });
}

void CTestPeer::SendInPieces(const TBytes &inBytes, u32 inPieceSize, u32 inPauseMillisecs)
{
	Queue([this, inBytes, inPieceSize, inPauseMillisecs] {
		// Each piece is followed by a pause, so 10 bytes with a piece size of 4 go out as 4, 4 and
		// 2 bytes, spread over time.
		for (u32 at = 0; at < inBytes.size() && !mFailed; at += inPieceSize) {
			u32 n = (u32)inBytes.size() - at < inPieceSize ? (u32)inBytes.size() - at : inPieceSize;
			mFailed = !SendAllBytes(inBytes.data() + at, n);
			::Sleep(inPauseMillisecs);
		}
	});
}

void CTestPeer::SendPacket(const SPeerHeader &inHeader, const TBytes &inData)
{
	SPeerHeader h = inHeader;
	// Only size is overwritten. total stays as given, so a test can send a total that differs from
	// size.
	h.size = (u32)inData.size();
	TBytes b = PeerHeaderBytes(h);
	b.insert(b.end(), inData.begin(), inData.end());
	SendBytes(b);
}

// The id is taken when the step runs, so it matches the last transaction read by earlier steps.
void CTestPeer::ReplyToLast(u16 inType, const TBytes &inData, u32 inError)
{
	Queue([this, inType, inData, inError] {
		SPeerHeader h;
		{
			std::lock_guard<std::mutex> g(mLock);
			if (mTransactions.empty()) {
				mFailed = true;
				return;
			}
			h.id = mTransactions.back().header.id;
		}
		h.isReply = 1;
		h.type = inType;
		h.error = inError;
		h.total = h.size = (u32)inData.size();
		TBytes b = PeerHeaderBytes(h);
		b.insert(b.end(), inData.begin(), inData.end());
		mFailed = !SendAllBytes(b.data(), (u32)b.size());
	});
}

// Each reply copies the request's flags, type, id and error, sets isReply 1, and sends 2 data
// bytes, 00 00, which is a field list with a count of zero.
void CTestPeer::Echo(u32 inCount)
{
	Queue([this, inCount] {
		for (u32 i = 0; i < inCount && !mFailed; i++) {
			SPeerTransaction t;
			if (!ReadOneTransaction(t)) {
				mFailed = true;
				return;
			}
			SPeerHeader h = t.header;
			h.isReply = 1;
			h.total = h.size = 2;
			TBytes b = PeerHeaderBytes(h);
			PeerPut16(b, 0);
			mFailed = !SendAllBytes(b.data(), (u32)b.size());
		}
	});
}

void CTestPeer::Pause(u32 inMillisecs)
{
	Queue([inMillisecs] { ::Sleep(inMillisecs); });
}

void CTestPeer::Close()
{
	Queue([this] { CloseConnection(); });
}

// Sends shutdown before closesocket so the client sees an orderly end of stream. Resetting
// mConnection makes the next EnsureConnection accept again.
void CTestPeer::CloseConnection()
{
	if ((SOCKET)mConnection == INVALID_SOCKET) return;
	::shutdown((SOCKET)mConnection, SD_SEND);
	::closesocket((SOCKET)mConnection);
	mConnection = (uintptr_t)INVALID_SOCKET;
}

void CTestPeer::Run(std::function<void(CTestPeer &)> inStep)
{
	// The step is given the peer, so it can call the public socket helpers on the worker thread.
	Queue([this, inStep] { inStep(*this); });
}

TBytes CTestPeer::Handshake()
{
	std::lock_guard<std::mutex> g(mLock);
	return mHandshake;
}

std::vector<SPeerTransaction> CTestPeer::Transactions()
{
	std::lock_guard<std::mutex> g(mLock);
	return mTransactions;
}

std::vector<TBytes> CTestPeer::RawReads()
{
	std::lock_guard<std::mutex> g(mLock);
	return mRawReads;
}

u32 CTestPeer::StepsDone()
{
	std::lock_guard<std::mutex> g(mLock);
	return mStepsDone;
}

bool CTestPeer::Failed()
{
	return mFailed;
}
