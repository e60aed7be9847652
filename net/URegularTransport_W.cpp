/*
 * The Winsock side of the transport, in which each transport wraps one non-blocking socket. Each
 * socket is registered with WSAAsyncSelect on a hidden window, whose procedure routes its events
 * to OnRead, OnWrite, OnConnect and OnClose; these post messages to the owner's handler. Host
 * lookups run asynchronously on a second hidden window and resume the connect when they finish.
 * Outgoing bytes go straight to the socket when nothing is queued, and what the socket does not
 * take waits in a linked queue of buffers with a hidden header, flushed on write events. Incoming
 * bytes may be read ahead to meet a requested size, and a peer's close is held back until the
 * owner has read them. Every live transport sits in one global list that each event searches.
 */
#include <winsock2.h>
#include "Win.h"
#include <wininet.h>
#include <shellapi.h>
#include "URegularTransport.h"
#include "UTransport.h"
#include "UApplication.h"
#include "UError.h"
#include "UMemory.h"
#include "UOleAutomation.h"
#include "UProgramCleanup.h"
#include "UText.h"
#include "UTimer.h"
#include "UByteOrder.h"
#include "UHiddenWindow_W.h"
#include "UFileSys.h"
#include "URegistry_W.h"
#include <cstring>

namespace {

// Each socket reports under a message of its own from this range: events of a closed socket still queued then
// cannot reach a later socket to which the system gave the same handle (it reuses them at once).
const UINT kFirstSocketEvent = 0x8100, kSocketEventCount = 0x3E00;

// Private window messages. The lookup ones arrive on the async window with the lookup handle in
// wparam; the deferred close arrives on the socket window.
enum {
	wm_DeferredClose = 0x374,	// on the socket window; wparam: the transport
	wm_LookupDone = 0x373,
	wm_TargetLookupDone = 0x375,
	wm_FirewallLookupDone = 0x376
};

// Bits of SFirewall::state. Both lookup bits may be set at once while two names resolve, and the
// connect to the firewall starts only when both are clear.
enum {
	fw_FirewallLookup = 1,
	fw_TargetLookup = 2,
	fw_RequestSent = 16,
	fw_Granted = 32
};

// The status while a connect is under way; 0 means no error, and any other value is the Winsock
// code of a failure.
const u16 kStatusConnecting = 0xFFFF;
const u32 kLookupBufferSize = 1024;
const u32 kFaultPieceSize = 32768;
const u32 kSocksRequestSize = 10;
const u32 kSocksReplySize = 8;
const u32 kReadAheadPiece = 4096;	// a read for a requested size takes up to this much: a small reply comes whole

// A header placed just before every buffer NewBuffer returns. sent counts the bytes the socket
// already took, so a partly sent buffer resumes where it stopped.
struct SSendBuffer {
	SSendBuffer *next;
	u32 sent;
	u32 size;
};

// The state of one connect through a SOCKS 4 server, allocated per attempt and freed by
// DisposeFirewall; addresses are in network order.
struct SFirewall {
	u32 firewallAddress;
	u32 targetAddress;
	HANDLE targetLookup;
	TPtr targetBuffer;
	u32 timeout;
	u16 targetPort;
	u16 state;
	TTimer timer;	// enforces the time-out until access is granted
	// The request is kept so that a send cut short can resume from requestSent on a write event.
	u8 request[kSocksRequestSize];
	u32 requestSent;
	// The reply is kept across reads until all of it is there.
	u8 reply[kSocksReplySize];
	u32 replyCount;
};

}

// One per socket, linked in gTransports so that event and lookup messages can find it;
// NewForSocket creates it zeroed.
struct TRegularTransportObj {
	TRegularTransportObj *next;
	SOCKET socket;
	UINT eventMsg;	// the socket's own event message
	SSendBuffer *queue;
	TMessageProc proc;
	void *context;
	void *object;
	HANDLE lookup;
	TPtr lookupBuffer;
	// Bind binds to this address only when it is not INADDR_ANY, which is zero, as NewClear leaves
	// it.
	u32 localAddress;
	SFirewall *firewall;
	// readAhead holds the bytes read before the owner asked for them: offset to end is unread, and
	// capacity is the allocated size.
	u8 *readAhead;
	u32 capacity, end, offset;
	// The size the owner asked to be told of through NotifyReceivedSize; 0 while no request is
	// open.
	u32 requested;
	u16 port;
	u16 status;
	bool connected;
	bool wantsReady;
	bool disconnectPending;
	bool isStream;
	// The socket held nothing more at the last read or query. Any byte arriving since brings a read event (a read
	// enables the next one), so the socket need not be asked again until that event is handled.
	bool drained;
	// A data-arrived message is posted and the owner has not asked for bytes since: the read events queued behind
	// it (each read that leaves bytes brings one) need no query and no message of their own.
	bool announced;
	// The peer closed while read-ahead bytes were unread. The system tells a close only once its own buffer has
	// been read; so does this transport, once the read-ahead is used up (or cannot grow any more), through its
	// window, after the owner's current messages.
	bool closeDeferred;
	// A deferred-close message is already posted, so RepostClose does not post another.
	bool closeReposted;
	bool shutDown;	// this side shut down: a close is told at once
	bool gathered;	// its queue holds what an open send batch gathered, not yet offered to the socket
	// This lookup is kept on the transport rather than in SFirewall, so it needs its own cancel.
	HANDLE firewallLookup;
	TPtr firewallBuffer;
};

namespace {

// The window procedures search this list, so a transport must be unlinked before it is freed.
TRegularTransportObj *gTransports = nullptr;
// The nesting depth of BeginSendBatch and EndSendBatch; while it is nonzero, a first send to an
// empty queue is gathered instead of sent.
u32 gSendBatchDepth = 0;
HWND gSocketWindow = nullptr;
HWND gAsyncWindow = nullptr;
bool gStarted = false;

[[noreturn]] void FailWinsock(int inCode)
{
	_FailWinError(inCode, __FILE__, __LINE__);
}

// NewBuffer hands out the address just past the header, so stepping back one header finds it; this
// holds only for NewBuffer blocks.
SSendBuffer *HeaderOf(void *inBuffer)
{
	return (SSendBuffer *)((u8 *)inBuffer - sizeof(SSendBuffer));
}

u8 *DataOf(SSendBuffer *inBuffer)
{
	return (u8 *)inBuffer + sizeof(SSendBuffer);
}

// Dropped without a trace while no handler is set.
void Post(TRegularTransportObj *inT, u32 inMsg)
{
	if (inT->proc) UApplication::PostMessage(inMsg, nullptr, 0, 0, inT->proc, inT->context, inT->object);
}

// Both socket and message must match, so a reused handle met with a stale message finds nothing.
TRegularTransportObj *FindBySocket(SOCKET inSocket, UINT inEventMsg)
{
	for (TRegularTransportObj *t = gTransports; t; t = t->next)
		if (t->socket == inSocket && t->eventMsg == inEventMsg) return t;
	return nullptr;
}

// The next message of the range that no open socket uses.
UINT NewSocketEventMessage()
{
	// Rotates through the range, so a message just freed is the last to be reused; when every
	// message of the range is taken, it fails as out of memory.
	static UINT sNext = 0;
	for (UINT tries = 0; tries < kSocketEventCount; tries++) {
		UINT msg = kFirstSocketEvent + sNext;
		sNext = (sNext + 1) % kSocketEventCount;
		bool used = false;
		for (TRegularTransportObj *t = gTransports; t && !used; t = t->next) used = t->eventMsg == msg;
		if (!used) return msg;
	}
	__Fail(errorType_Memory, 1);
}

void Unlink(TRegularTransportObj *inT)
{
	for (TRegularTransportObj **p = &gTransports; *p; p = &(*p)->next)
		if (*p == inT) {
			*p = inT->next;
			return;
		}
}

// A null handle is not cancelled. Cancelling comes first, so the system stops writing into the
// buffer before it is freed.
void CancelLookup(HANDLE &ioHandle, TPtr &ioBuffer)
{
	if (ioHandle) ::WSACancelAsyncRequest(ioHandle);
	ioHandle = nullptr;
	UMemory::Dispose(ioBuffer);
	ioBuffer = nullptr;
}

void DropQueue(TRegularTransportObj *inT)
{
	while (inT->queue) {
		SSendBuffer *b = inT->queue;
		inT->queue = b->next;
		UMemory::Dispose((TPtr)b);
	}
}

// Counted in full each time; ready to send means at most one buffer is queued.
u32 QueueCount(TRegularTransportObj *inT)
{
	u32 n = 0;
	for (SSendBuffer *b = inT->queue; b; b = b->next) n++;
	return n;
}

// Appends at the tail, so bytes leave in the order they were handed over.
void Enqueue(TRegularTransportObj *inT, SSendBuffer *inBuffer)
{
	inBuffer->next = nullptr;
	SSendBuffer **p = &inT->queue;
	while (*p) p = &(*p)->next;
	*p = inBuffer;
}

// Sends until everything went or the socket would block: after a partial send no write event need follow.
// Returns false when the socket stopped taking bytes.
bool SendAll(SOCKET inSocket, const u8 *inData, u32 inSize, u32 &ioSent)
{
	// Starts at the largest int size; after WSAEFAULT the pieces shrink to 32 KB and stay that
	// size.
	u32 limit = 0x7FFFFFFF;
	while (ioSent < inSize) {
		u32 piece = inSize - ioSent;
		if (piece > limit) piece = limit;
		int n = ::send(inSocket, (const char *)inData + ioSent, (int)piece, 0);
		if (n == SOCKET_ERROR) {
			// Too much offered at once reads as a bad address: retry in smaller pieces.
			if (::WSAGetLastError() == WSAEFAULT && limit > kFaultPieceSize) {
				limit = kFaultPieceSize;
				continue;
			}
			// Any other error, would-block included, stops here, and ioSent keeps the count so the
			// next write event resumes.
			return false;
		}
		// A zero-byte send is taken as the socket taking nothing and ends the loop like an error.
		if (n == 0) return false;
		ioSent += (u32)n;
	}
	return true;
}

// A head and its data in one gathering call, one request to the system instead of two; what it leaves goes as
// SendAll sends it. The counts tell what went.
void SendPieces(SOCKET inSocket, const u8 *inHead, u32 inHeadSize, const u8 *inData, u32 inDataSize, u32 &ioHeadSent,
	u32 &ioDataSent)
{
	WSABUF pieces[2];
	pieces[0].len = inHeadSize;
	pieces[0].buf = (char *)inHead;
	pieces[1].len = inDataSize;
	pieces[1].buf = (char *)inData;
	DWORD n = 0;
	if (::WSASend(inSocket, pieces, 2, &n, 0, nullptr, nullptr) == 0) {
		// Splits the byte count between head and data: 10 bytes sent of a 4-byte head and 100-byte
		// data give headSent 4 and dataSent 6.
		ioHeadSent = n < inHeadSize ? (u32)n : inHeadSize;
		ioDataSent = (u32)n - ioHeadSent;
		if (ioHeadSent == inHeadSize && ioDataSent == inDataSize) return;
	} else if (::WSAGetLastError() != WSAEFAULT) return;
	// Reached after a short gathering send or WSAEFAULT. The data follows only once the whole head
	// went, which keeps the order.
	if (SendAll(inSocket, inHead, inHeadSize, ioHeadSent)) SendAll(inSocket, inData, inDataSize, ioDataSent);
}

void Flush(TRegularTransportObj *inT);
const u32 kMaxGatheredPieces = 16;

// What a batch gathered, offered to the socket in one gathering call; what that leaves goes as Flush sends it.
void SendGathered(TRegularTransportObj *inT)
{
	// Cleared first, so the Flush below and later calls do not gather the same queue again.
	if (!inT->gathered) return;
	inT->gathered = false;
	WSABUF pieces[kMaxGatheredPieces];
	DWORD count = 0;
	// At most 16 buffers go into the gathering call; any beyond wait for Flush.
	for (SSendBuffer *b = inT->queue; b && count < kMaxGatheredPieces; b = b->next, count++) {
		pieces[count].len = b->size - b->sent;
		pieces[count].buf = (char *)DataOf(b) + b->sent;
	}
	DWORD n = 0;
	// A single buffer gains nothing from gathering and goes straight to Flush.
	if (count > 1 && ::WSASend(inT->socket, pieces, count, &n, 0, nullptr, nullptr) == 0) {
		// Frees each buffer the count covers whole, and the remainder becomes the sent part of the
		// first one left. Example: sizes 5 and 8 with n of 9 free the first and leave sent 4 on
		// the second.
		while (inT->queue && n >= inT->queue->size - inT->queue->sent) {
			SSendBuffer *b = inT->queue;
			n -= b->size - b->sent;
			inT->queue = b->next;
			UMemory::Dispose((TPtr)b);
		}
		if (inT->queue) inT->queue->sent += n;
	}
	// Whatever the gathering call left, or all of it when that call failed or was skipped, goes
	// through Flush.
	Flush(inT);
}

void Flush(TRegularTransportObj *inT)
{
	// Stops at the first buffer the socket will not finish; its sent count stays for the next
	// write event.
	while (inT->queue) {
		SSendBuffer *b = inT->queue;
		if (!SendAll(inT->socket, DataOf(b), b->size, b->sent)) return;
		inT->queue = b->next;
		UMemory::Dispose((TPtr)b);
	}
}

void RepostClose(TRegularTransportObj *inT)
{
	// Posts only when a close was held back, and at most once for it.
	if (!inT->closeDeferred || inT->closeReposted) return;
	// When posting fails, closeReposted stays false and a later call tries again.
	inT->closeReposted = ::PostMessageA(gSocketWindow, wm_DeferredClose, (WPARAM)inT, 0) != 0;
}

// Both directions shut down, so a held-back close is reported now and OnClose will not defer after
// this.
void Shutdown(TRegularTransportObj *inT)
{
	::shutdown(inT->socket, SD_BOTH);
	inT->disconnectPending = false;
	inT->shutDown = true;
	RepostClose(inT);
}

u32 Buffered(TRegularTransportObj *inT)
{
	return inT->end - inT->offset;
}

// A drained socket is not asked and gives 0 with outOK true; a FIONREAD of 0 marks it drained
// until the next read event.
u32 SocketReadable(TRegularTransportObj *inT, bool &outOK)
{
	outOK = true;
	if (inT->drained) return 0;
	u_long n = 0;
	outOK = ::ioctlsocket(inT->socket, FIONREAD, &n) == 0;
	if (outOK && !n) inT->drained = true;
	return outOK ? (u32)n : 0;
}

// A read short of what was asked and of a piece (nothing there, an error, the end, a small reply) leaves the socket
// drained. A longer short read is a stream still coming: the next read asks again rather than wait a loop pass for
// the read event of bytes that are likely there already.
u32 ReadSocket(TRegularTransportObj *inT, u8 *outData, u32 inMaxSize)
{
	int n = ::recv(inT->socket, (char *)outData, (int)inMaxSize, 0);
	u32 got = n > 0 ? (u32)n : 0;
	// Example: asking for 10000 and getting 6000 leaves drained false, since a piece or more came;
	// getting 1000 marks the socket drained. A failed recv counts as 0.
	if (got < inMaxSize && got < kReadAheadPiece) inT->drained = true;
	return got;
}

void GrowReadAhead(TRegularTransportObj *inT, u32 inNeeded)
{
	// An emptied buffer is rewound first, so its whole capacity is reused rather than grown.
	if (inT->offset && inT->offset == inT->end) inT->offset = inT->end = 0;
	if (inT->end + inNeeded <= inT->capacity) return;
	// Grows to just what is needed, at least 4096; offset is kept, so unread bytes stay where they
	// are.
	u32 capacity = inT->end + inNeeded;
	if (capacity < 4096) capacity = 4096;
	TPtr p = inT->readAhead ? UMemory::Reallocate((TPtr)inT->readAhead, capacity) : UMemory::New(capacity);
	inT->readAhead = (u8 *)p;
	inT->capacity = capacity;
}

// Reads past the missing bytes, up to a piece: the rest of a small packet comes in the same read, and no read event
// is left over for it.
void ReadAheadStep(TRegularTransportObj *inT)
{
	u32 have = Buffered(inT);
	// Reads at most once per step; the read event that follows tops up the rest.
	if (have < inT->requested && !inT->drained) {
		u32 want = inT->requested - have;
		// Example: with 10 requested and 3 buffered, want 7 is raised to 4096, so a small reply
		// comes whole.
		if (want < kReadAheadPiece) want = kReadAheadPiece;
		GrowReadAhead(inT, want);
		inT->end += ReadSocket(inT, inT->readAhead + inT->end, want);
	}
	// The request is met, so it is closed and the owner told once.
	if (Buffered(inT) >= inT->requested) {
		inT->requested = 0;
		Post(inT, msg_DataArrived);
	}
}

u32 TakeReadAhead(TRegularTransportObj *inT, u8 *outData, u32 inMax)
{
	u32 n = Buffered(inT);
	if (n > inMax) n = inMax;
	if (n) UMemory::Copy(outData, inT->readAhead + inT->offset, n);
	inT->offset += n;
	// The buffer is freed once empty, and only then may a held-back close go out, because the
	// owner has read every byte that came before it.
	if (inT->readAhead && inT->offset == inT->end) {
		UMemory::Dispose((TPtr)inT->readAhead);
		inT->readAhead = nullptr;
		inT->capacity = inT->end = inT->offset = 0;
		RepostClose(inT);
	}
	return n;
}

void Fail(TRegularTransportObj *inT, u16 inCode)
{
	// status keeps the code, so GetConnectStatus can raise it later.
	inT->status = inCode;
	Post(inT, msg_ConnectionFailed);
}

// The connect binds to any local address at a free port by itself: only another address needs a call of its own,
// which costs two requests to the system on every connection.
void Bind(TRegularTransportObj *inT)
{
	if (inT->localAddress == INADDR_ANY) return;
	sockaddr_in local = {};
	local.sin_family = AF_INET;
	local.sin_addr.s_addr = inT->localAddress;
	if (::bind(inT->socket, (sockaddr *)&local, sizeof(local)) == SOCKET_ERROR) FailWinsock(::WSAGetLastError());
}

// Starts the non-blocking connect; false with the code when it failed at once.
bool ConnectTo(TRegularTransportObj *inT, u32 inAddress, int &outCode)
{
	sockaddr_in remote = {};
	remote.sin_family = AF_INET;
	// port is the target's, or the firewall's on a firewall connect.
	remote.sin_port = ::htons(inT->port);
	remote.sin_addr.s_addr = inAddress;
	inT->status = kStatusConnecting;
	outCode = 0;
	// WSAEWOULDBLOCK is the normal reply of a non-blocking connect, and the outcome arrives later
	// as an FD_CONNECT event.
	if (::connect(inT->socket, (sockaddr *)&remote, sizeof(remote)) == SOCKET_ERROR) {
		int code = ::WSAGetLastError();
		if (code != WSAEWOULDBLOCK) {
			inT->status = 0;
			outCode = code;
			return false;
		}
	}
	return true;
}

void ConnectOrRaise(TRegularTransportObj *inT, u32 inAddress)
{
	// Used from the public connect calls, where a failure is thrown to the caller.
	Bind(inT);
	int code;
	if (!ConnectTo(inT, inAddress, code)) FailWinsock(code);
}

// Used from lookup handlers, where a throw would reach no caller. A failure becomes a failure
// message carrying the error's special code, or WSAEINVAL when it has none.
void ConnectOrPost(TRegularTransportObj *inT, u32 inAddress)
{
	int code = 0;
	try {
		Bind(inT);
		if (ConnectTo(inT, inAddress, code)) return;
	} catch (const SError &e) {
		code = e.special ? e.special : WSAEINVAL;
	}
	Fail(inT, (u16)code);
}

HANDLE StartLookup(UINT inMsg, const char *inHost, TPtr &outBuffer)
{
	// The buffer must outlive the request, so the caller keeps it beside the handle and frees it
	// on completion or cancel.
	outBuffer = UMemory::New(kLookupBufferSize);
	HANDLE h = ::WSAAsyncGetHostByName(gAsyncWindow, inMsg, inHost, (char *)outBuffer, kLookupBufferSize);
	if (!h) {
		int code = ::WSAGetLastError();
		UMemory::Dispose(outBuffer);
		outBuffer = nullptr;
		FailWinsock(code);
	}
	return h;
}

// The first address of the reply, or 0 when there is none, which OnLookupDone treats as host not
// found.
u32 FirstHostAddress(TPtr inBuffer)
{
	hostent *entry = (hostent *)inBuffer;
	u32 address = 0;
	if (entry->h_addr_list && entry->h_addr_list[0]) UMemory::Copy(&address, entry->h_addr_list[0], 4);
	return address;
}

void CheckCanConnect(TRegularTransportObj *inT)
{
	if (inT->connected) {
		UDebug::DebugBreak("URegularTransport - already connected");
		__Fail(errorType_General, 3);
	}
	// A lookup, a connect under way or either firewall lookup bit (state & 3) blocks a second
	// attempt, whose handles and state would overwrite the first.
	if (inT->lookup || inT->status == kStatusConnecting || (inT->firewall && inT->firewall->state & 3)) {
		UDebug::DebugBreak("URegularTransport - already connecting");
		__Fail(errorType_General, 3);
	}
}

void DisposeFirewall(TRegularTransportObj *inT)
{
	SFirewall *fw = inT->firewall;
	if (!fw) return;
	CancelLookup(fw->targetLookup, fw->targetBuffer);
	UTimer::Dispose(fw->timer);
	UMemory::Dispose((TPtr)fw);
	inT->firewall = nullptr;
}

// Waits until both lookups are done, so the one that finishes last starts the connect to the
// firewall.
void ConnectFirewallWhenReady(TRegularTransportObj *inT)
{
	SFirewall *fw = inT->firewall;
	if (fw->state & (fw_FirewallLookup | fw_TargetLookup)) return;
	// state 0 is what OnConnect checks before sending the SOCKS request.
	fw->state = 0;
	ConnectOrPost(inT, fw->firewallAddress);
}

void SendSocksRequest(TRegularTransportObj *inT)
{
	SFirewall *fw = inT->firewall;
	fw->state = fw_RequestSent;
	u8 *r = fw->request;
	// A SOCKS 4 connect request: version 4, command 1, the port big-endian, the target's IPv4
	// address, then a one-character user id ended by a zero byte.
	r[0] = 4;
	r[1] = 1;
	WriteBE16(r + 2, fw->targetPort);
	UMemory::Copy(r + 4, &fw->targetAddress, 4);
	r[8] = 'x';
	r[9] = 0;
	// On would-block the rest is left to OnWrite, which resumes from requestSent.
	if (!SendAll(inT->socket, r, kSocksRequestSize, fw->requestSent) && ::WSAGetLastError() != WSAEWOULDBLOCK)
		Fail(inT, WSAECONNREFUSED);
}

// The 8-byte reply may arrive over several reads: collect it before judging it.
void ReadSocksReply(TRegularTransportObj *inT)
{
	SFirewall *fw = inT->firewall;
	int n = ::recv(inT->socket, (char *)fw->reply + fw->replyCount, (int)(kSocksReplySize - fw->replyCount), 0);
	if (n <= 0) return;
	fw->replyCount += (u32)n;
	if (fw->replyCount < kSocksReplySize) return;
	// Reply code 90 is the SOCKS 4 grant; the first byte is accepted as 0 or 4.
	if ((fw->reply[0] == 0 || fw->reply[0] == 4) && fw->reply[1] == 90) {
		inT->status = 0;
		inT->connected = true;
		fw->state = fw_Granted;
		// The timer guards only the handshake, so it stops at the grant.
		UTimer::Stop(fw->timer);
		Post(inT, msg_ConnectionEstablished);
	} else {
		fw->state = 0;
		Fail(inT, WSAECONNREFUSED);
	}
}

void FirewallTimeout(void *inContext, void *, u32, const void *, u32)
{
	TRegularTransportObj *t = (TRegularTransportObj *)inContext;
	// Firing after success, or with no firewall left, does nothing.
	if (t->connected || !t->firewall || t->firewall->state & fw_Granted) return;
	if (t->status != kStatusConnecting && t->status != 0) return;	// already failed
	CancelLookup(t->lookup, t->lookupBuffer);
	CancelLookup(t->firewallLookup, t->firewallBuffer);
	CancelLookup(t->firewall->targetLookup, t->firewall->targetBuffer);
	t->firewall->state = 0;
	::shutdown(t->socket, SD_BOTH);
	Fail(t, WSAETIMEDOUT);
}

void OnRead(TRegularTransportObj *inT)
{
	if (!inT->proc) return;
	// Datagram sockets pass every read event on; they have no read-ahead.
	if (!inT->isStream) {
		Post(inT, msg_DataArrived);
		return;
	}
	if (!inT->connected) {
		// Before the grant, readable bytes can only be the SOCKS reply.
		if (inT->firewall && inT->firewall->state == fw_RequestSent) ReadSocksReply(inT);
		return;
	}
	// A read event means bytes may have come since the last drained mark.
	inT->drained = false;
	if (inT->requested) {
		ReadAheadStep(inT);	// its read enables the next read event, as the zero-length one below does
		return;
	}
	if (inT->announced) return;
	bool ok;
	u32 available = SocketReadable(inT, ok);
	if (!ok) return;
	// With nothing there, a zero-length recv enables read events again, so the next byte still
	// brings one.
	if (!available) {
		char none;
		::recv(inT->socket, &none, 0, 0);
		return;
	}
	// Set before posting, so the read events queued behind this one post nothing until the owner
	// reads.
	inT->announced = true;
	Post(inT, msg_DataArrived);
}

void OnWrite(TRegularTransportObj *inT)
{
	// While the SOCKS request is partly unsent, write events serve only it.
	if (inT->firewall && inT->firewall->state == fw_RequestSent && inT->firewall->requestSent < kSocksRequestSize) {
		if (!SendAll(inT->socket, inT->firewall->request, kSocksRequestSize, inT->firewall->requestSent)
			&& ::WSAGetLastError() != WSAEWOULDBLOCK)
			Fail(inT, WSAECONNREFUSED);
		return;
	}
	Flush(inT);
	// A pending disconnect shuts down once the queue is empty; otherwise a waiting ReadyToSend
	// goes out when at most one buffer is left.
	if (!inT->queue && inT->disconnectPending) Shutdown(inT);
	else if (inT->wantsReady && QueueCount(inT) <= 1) {
		inT->wantsReady = false;
		Post(inT, msg_ReadyToSend);
	}
}

void OnConnect(TRegularTransportObj *inT, u16 inError)
{
	if (inError) {
		Fail(inT, inError);
		return;
	}
	if (inT->firewall) {
		// With a firewall, the connect reaches only the SOCKS server. The request is sent now, and
		// the owner is told of the connection only after the grant.
		if (inT->firewall->state == 0) SendSocksRequest(inT);
		return;
	}
	inT->status = 0;
	inT->connected = true;
	// Nothing was read yet, and the first byte to come brings a read event: no need to ask the socket before.
	inT->drained = true;
	Post(inT, msg_ConnectionEstablished);
}

void TellClose(TRegularTransportObj *inT)
{
	inT->closeDeferred = false;
	inT->connected = false;
	Post(inT, msg_ConnectionClosed);
}

void OnClose(TRegularTransportObj *inT)
{
	// Cleared, so a later Receive asks the socket again for any bytes it still holds.
	inT->drained = false;
	// Deferred only for bytes the owner has been told of: bytes short of a request will not grow any more.
	if (Buffered(inT) && !inT->requested && !inT->shutDown) inT->closeDeferred = true;
	else TellClose(inT);
}

void OnSocketEvent(UINT inMsg, SOCKET inSocket, u16 inEvent, u16 inError)
{
	// Events for a disposed socket, or for a handle now carrying another message, find no
	// transport and are dropped.
	TRegularTransportObj *t = FindBySocket(inSocket, inMsg);
	if (!t) return;
	try {
		switch (inEvent) {
			case FD_READ: OnRead(t); break;
			case FD_WRITE: OnWrite(t); break;
			case FD_ACCEPT: Post(t, msg_ConnectionRequest); break;
			case FD_CONNECT: OnConnect(t, inError); break;
			case FD_CLOSE: OnClose(t); break;
		}
	} catch (const SError &) {
		// A failure inside the window procedure has nobody to report to; the owner sees the state.
	}
}

TRegularTransportObj *FindByLookup(UINT inMsg, HANDLE inHandle)
{
	for (TRegularTransportObj *t = gTransports; t; t = t->next) {
		if (inMsg == wm_LookupDone && t->lookup == inHandle) return t;
		if (inMsg == wm_FirewallLookupDone && t->firewallLookup == inHandle) return t;
		if (inMsg == wm_TargetLookupDone && t->firewall && t->firewall->targetLookup == inHandle) return t;
	}
	return nullptr;
}

void OnLookupDone(UINT inMsg, HANDLE inHandle, u16 inError)
{
	TRegularTransportObj *t = FindByLookup(inMsg, inHandle);
	if (!t) return;
	// Picks the handle and buffer slots of this kind of lookup, so one path clears them all.
	HANDLE &handle = inMsg == wm_LookupDone ? t->lookup
		: inMsg == wm_FirewallLookupDone ? t->firewallLookup : t->firewall->targetLookup;
	TPtr &buffer = inMsg == wm_LookupDone ? t->lookupBuffer
		: inMsg == wm_FirewallLookupDone ? t->firewallBuffer : t->firewall->targetBuffer;
	// The address is read before the buffer is freed below.
	u32 address = inError ? 0 : FirstHostAddress(buffer);
	handle = nullptr;
	UMemory::Dispose(buffer);
	buffer = nullptr;
	// A failed lookup fails the whole connect, and clearing the firewall state lets a new connect
	// pass CheckCanConnect.
	if (inError || !address) {
		if (t->firewall) t->firewall->state = 0;
		Fail(t, inError ? inError : (u16)WSAHOST_NOT_FOUND);
		return;
	}
	if (inMsg == wm_LookupDone) {
		// A connect already under way is not started a second time.
		if (t->status != kStatusConnecting) ConnectOrPost(t, address);
		return;
	}
	if (inMsg == wm_FirewallLookupDone) {
		t->firewall->firewallAddress = address;
		t->firewall->state &= ~fw_FirewallLookup;
	} else {
		t->firewall->targetAddress = address;
		t->firewall->state &= ~fw_TargetLookup;
	}
	ConnectFirewallWhenReady(t);
}

LRESULT CALLBACK SocketWindowProc(HWND inWindow, UINT inMsg, WPARAM inW, LPARAM inL)
{
	// The socket rides in wparam, and the event with its error is packed in lparam.
	if (inMsg >= kFirstSocketEvent && inMsg < kFirstSocketEvent + kSocketEventCount) {
		OnSocketEvent(inMsg, (SOCKET)inW, WSAGETSELECTEVENT(inL), WSAGETSELECTERROR(inL));
		return 0;
	}
	if (inMsg == wm_DeferredClose) {
		// The pointer is matched against the live list, so a message for a transport disposed
		// meanwhile is ignored.
		for (TRegularTransportObj *t = gTransports; t; t = t->next)
			if (t == (TRegularTransportObj *)inW && t->closeDeferred) TellClose(t);
		return 0;
	}
	return ::DefWindowProcA(inWindow, inMsg, inW, inL);
}

LRESULT CALLBACK AsyncWindowProc(HWND inWindow, UINT inMsg, WPARAM inW, LPARAM inL)
{
	if (inMsg == wm_LookupDone || inMsg == wm_TargetLookupDone || inMsg == wm_FirewallLookupDone) {
		OnLookupDone(inMsg, (HANDLE)inW, WSAGETASYNCERROR(inL));
		return 0;
	}
	return ::DefWindowProcA(inWindow, inMsg, inW, inL);
}

// Sets the socket up and links a new transport for it; the caller closes the socket on a throw.
TRegularTransportObj *NewForSocket(SOCKET inSocket, bool inIsStream)
{
	int size = (int)_TRSendBufSize;
	// The message is taken before setup and the object linked only after it, so a failed setup
	// leaves the list unchanged.
	UINT eventMsg = NewSocketEventMessage();
	if (::setsockopt(inSocket, SOL_SOCKET, SO_SNDBUF, (const char *)&size, sizeof(size)) == SOCKET_ERROR
		|| ::WSAAsyncSelect(inSocket, gSocketWindow, eventMsg,
			FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE) == SOCKET_ERROR)
		FailWinsock(::WSAGetLastError());
	// Zeroed, so every flag is false, the queue and buffers are null and status is 0.
	TRegularTransportObj *t = (TRegularTransportObj *)UMemory::NewClear(sizeof(TRegularTransportObj));
	t->socket = inSocket;
	t->eventMsg = eventMsg;
	t->isStream = inIsStream;
	t->next = gTransports;
	gTransports = t;
	return t;
}

void CleanupWinsock()
{
	::WSACleanup();
}

}

void URegularTransport::Init()
{
	// Calls after the first success do nothing.
	if (gStarted) return;
	gSocketWindow = _NewHiddenWindow("URegularTransport-sock", SocketWindowProc);
	gAsyncWindow = _NewHiddenWindow("URegularTransport-async", AsyncWindowProc);
	WSADATA data;
	// Asks for Winsock version 1.1; WSACleanup is registered to run at program cleanup.
	int code = ::WSAStartup(MAKEWORD(1, 1), &data);
	if (code) FailWinsock(code);
	UProgramCleanup::InstallSystem(CleanupWinsock);
	gStarted = true;
}

bool URegularTransport::HasTCP()
{
	return true;
}

TRegularTransport URegularTransport::New(u32 inKind, u32)
{
	// Only TCP and UDP sockets are made; other kinds fail.
	if (inKind != transport_TCP && inKind != transport_UDP) __Fail(errorType_Transport, 107);
	bool stream = inKind == transport_TCP;
	SOCKET s = ::socket(AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM, stream ? IPPROTO_TCP : IPPROTO_UDP);
	if (s == INVALID_SOCKET) FailWinsock(::WSAGetLastError());
	// On a failed setup the socket is closed before the error goes on.
	try {
		return NewForSocket(s, stream);
	} catch (...) {
		::closesocket(s);
		throw;
	}
}

void URegularTransport::Dispose(TRegularTransport inT)
{
	if (!inT) return;
	// Gathered bytes are offered once more before the socket closes.
	SendGathered(inT);
	// Unlinked before closing, so no later event or lookup message can find it.
	Unlink(inT);
	::closesocket(inT->socket);
	CancelLookup(inT->lookup, inT->lookupBuffer);
	CancelLookup(inT->firewallLookup, inT->firewallBuffer);
	DisposeFirewall(inT);
	UMemory::Dispose((TPtr)inT->readAhead);
	DropQueue(inT);
	// Messages already posted for this transport are flushed, so none reaches the owner after it
	// is gone.
	if (inT->proc) UApplication::FlushMessages(inT->proc, inT->context, inT->object);
	UMemory::Dispose((TPtr)inT);
}

void URegularTransport::SetMessageHandler(TRegularTransport inT, TMessageProc inProc, void *inContext, void *inObject)
{
	Require(inT);
	inT->proc = inProc;
	inT->context = inContext;
	inT->object = inObject;
}

void URegularTransport::PostMessage(TRegularTransport inT, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority)
{
	Require(inT);
	if (inT->proc)
		UApplication::PostMessage(inMsg, inData, inDataSize, inPriority, inT->proc, inT->context, inT->object);
}

bool URegularTransport::IsConnected(TRegularTransport inT)
{
	return inT && inT->connected;
}

void URegularTransport::StartConnect(TRegularTransport inT, const void *inAddress, u32 inAddressSize, u32)
{
	Require(inT);
	CheckCanConnect(inT);
	STRTarget target;
	if (!_TRConvertAddress(inAddress, inAddressSize, target)) __Fail(errorType_Transport, 101);
	// A plain connect drops any firewall state left by an earlier attempt.
	DisposeFirewall(inT);
	inT->port = target.port;
	// A name is looked up first and OnLookupDone starts the connect; a dotted address connects at
	// once and throws on failure.
	if (target.isName) inT->lookup = StartLookup(wm_LookupDone, target.host, inT->lookupBuffer);
	else ConnectOrRaise(inT, target.address);
}

void URegularTransport::StartConnectThruFirewall(TRegularTransport inT, const void *inAddress, u32 inAddressSize,
	const void *inFirewall, u32 inFirewallSize, u32 inSeconds, u32)
{
	Require(inT);
	CheckCanConnect(inT);
	STRTarget target, firewall;
	if (!_TRConvertAddress(inAddress, inAddressSize, target)) __Fail(errorType_Transport, 101);
	if (!_TRConvertAddress(inFirewall, inFirewallSize, firewall)) __Fail(errorType_Transport, 101);
	DisposeFirewall(inT);
	SFirewall *fw = (SFirewall *)UMemory::NewClear(sizeof(SFirewall));
	inT->firewall = fw;
	// inSeconds of 0 means a 30-second time-out.
	fw->timeout = inSeconds ? inSeconds * 1000 : 30000;
	fw->timer = UTimer::New(FirewallTimeout, inT);
	fw->targetPort = target.port;
	fw->targetAddress = target.address;
	inT->port = firewall.port;
	fw->firewallAddress = firewall.address;
	// status 0 with a firewall present reads as under way in GetConnectStatus.
	inT->status = 0;
	try {
		if (target.isName) {
			fw->targetLookup = StartLookup(wm_TargetLookupDone, target.host, fw->targetBuffer);
			fw->state |= fw_TargetLookup;
		}
		if (firewall.isName) {
			inT->firewallLookup = StartLookup(wm_FirewallLookupDone, firewall.host, inT->firewallBuffer);
			fw->state |= fw_FirewallLookup;
		}
		// The timer starts before any connect, so lookup time counts toward the time-out.
		UTimer::Start(fw->timer, fw->timeout, 0);
		// With no name to look up, the connect starts now; otherwise the last lookup to finish
		// starts it.
		if (!(fw->state & (fw_FirewallLookup | fw_TargetLookup))) ConnectOrRaise(inT, fw->firewallAddress);
	} catch (...) {
		// firewallLookup is cancelled here, and DisposeFirewall cancels the target lookup.
		CancelLookup(inT->firewallLookup, inT->firewallBuffer);
		DisposeFirewall(inT);
		throw;
	}
}

u16 URegularTransport::GetConnectStatus(TRegularTransport inT)
{
	Require(inT);
	// Returns 3 for connected and 1 for under way; a failure is thrown as the stored Winsock code
	// instead of returned.
	if (inT->connected) return 3;
	if (inT->lookup || inT->status == kStatusConnecting) return 1;
	if (inT->firewall) {
		if (inT->firewall->state & fw_Granted) return 3;
		// A refusal or a time-out is a failure, not a connect still under way.
		if (inT->status == 0) return 1;
	}
	_FailWinError(inT->status, __FILE__, __LINE__);
}

void URegularTransport::Disconnect(TRegularTransport inT)
{
	if (!inT) return;
	SendGathered(inT);	// what was handed over before the disconnect still goes
	// The shutdown comes before the queue is dropped, so bytes still queued never go; only
	// StartDisconnect waits for them.
	Shutdown(inT);
	CancelLookup(inT->lookup, inT->lookupBuffer);
	DropQueue(inT);
}

void URegularTransport::StartDisconnect(TRegularTransport inT)
{
	if (!inT) return;
	SendGathered(inT);
	// With nothing queued it disconnects at once; otherwise OnWrite shuts down once the queue is
	// empty.
	if (!inT->queue) {
		Disconnect(inT);
		return;
	}
	CancelLookup(inT->lookup, inT->lookupBuffer);
	inT->disconnectPending = true;
}

TRegularTransport URegularTransport::Accept(TRegularTransport inT, void *outAddress, u32 *ioAddressSize)
{
	if (!inT) return nullptr;
	sockaddr_in peer = {};
	int size = sizeof(peer);
	// With no connection waiting, accept fails and null is returned.
	SOCKET s = ::accept(inT->socket, (sockaddr *)&peer, &size);
	if (s == INVALID_SOCKET) return nullptr;
	TRegularTransportObj *t;
	try {
		t = NewForSocket(s, true);
	} catch (...) {
		::closesocket(s);
		throw;
	}
	// It starts connected, with no FD_CONNECT to wait for; NewForSocket gave it an event message
	// of its own.
	t->connected = true;
	// The peer is written only when the room holds a whole SIPAddress; otherwise the size comes
	// back 0.
	if (outAddress && ioAddressSize && *ioAddressSize >= sizeof(SIPAddress)) {
		SIPAddress a = {};
		a.type = addressType_IP;
		a.port = ::ntohs(peer.sin_port);
		a.address = peer.sin_addr.s_addr;
		UMemory::Copy(outAddress, &a, sizeof(a));
		*ioAddressSize = sizeof(a);
	} else if (ioAddressSize) *ioAddressSize = 0;
	return t;
}

void _TRGetUnsentData(TRegularTransport inT, CPtrList<SSendData> &ioList)
{
	Require(inT);
	while (inT->queue) {
		SSendBuffer *b = inT->queue;
		// A partly sent buffer cannot be handed over whole, so it is dropped.
		if (b->sent) {
			inT->queue = b->next;
			UMemory::Dispose((TPtr)b);
			continue;
		}
		// The entry joins the list before the buffer leaves the queue, so a failing AddItem leaves
		// the buffer queued and nothing lost.
		SSendData *entry = (SSendData *)UMemory::New(sizeof(SSendData));
		try {
			ioList.AddItem(entry);
		} catch (...) {
			UMemory::Dispose((TPtr)entry);
			throw;
		}
		inT->queue = b->next;
		// data points past the hidden header, and the entry now holds the whole NewBuffer block.
		entry->data = DataOf(b);
		entry->size = b->size;
		entry->owned = false;
	}
}

void _TRSendJoined(TRegularTransport inT, const void *inHead, u32 inHeadSize, const void *inData, u32 inDataSize)
{
	Require(inT);
	u32 headSent = 0, dataSent = 0;
	// Sent straight only when nothing is queued, so these bytes never overtake queued ones.
	if (!inT->queue)
		SendPieces(inT->socket, (const u8 *)inHead, inHeadSize, (const u8 *)inData, inDataSize, headSent, dataSent);
	if (headSent == inHeadSize && dataSent == inDataSize) return;
	// Only the unsent parts are copied, and sent marks the rest so Flush resumes after it.
	// Example: a head of 8 and data of 100 with 20 sent give headSent 8, dataSent 12 and sent 20.
	u8 *b = (u8 *)URegularTransport::NewBuffer(inHeadSize + inDataSize);
	UMemory::Copy(b + headSent, (const u8 *)inHead + headSent, inHeadSize - headSent);
	UMemory::Copy(b + inHeadSize + dataSent, (const u8 *)inData + dataSent, inDataSize - dataSent);
	HeaderOf(b)->sent = headSent + dataSent;
	Enqueue(inT, HeaderOf(b));
}

u16 _TRListenOnLoopback(TRegularTransport inT)
{
	Require(inT);
	sockaddr_in local = {};
	local.sin_family = AF_INET;
	local.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
	int size = sizeof(local);
	// local leaves the port at 0, so the system picks a free one, which getsockname reads back.
	if (::bind(inT->socket, (sockaddr *)&local, sizeof(local)) == SOCKET_ERROR
		|| ::listen(inT->socket, SOMAXCONN) == SOCKET_ERROR
		|| ::getsockname(inT->socket, (sockaddr *)&local, &size) == SOCKET_ERROR)
		FailWinsock(::WSAGetLastError());
	return ::ntohs(local.sin_port);
}

void *URegularTransport::NewBuffer(u32 inSize)
{
	SSendBuffer *b = (SSendBuffer *)UMemory::New(sizeof(SSendBuffer) + inSize);
	b->next = nullptr;
	b->sent = 0;
	b->size = inSize;
	return DataOf(b);
}

u32 URegularTransport::GetBufferSize(const void *inBuffer)
{
	return inBuffer ? HeaderOf((void *)inBuffer)->size : 0;
}

void URegularTransport::DisposeBuffer(void *inBuffer)
{
	if (inBuffer) UMemory::Dispose((TPtr)HeaderOf(inBuffer));
}

void URegularTransport::SendBuffer(TRegularTransport inT, void *inBuffer)
{
	Require(inT);
	Require(inBuffer);
	SSendBuffer *b = HeaderOf(inBuffer);
	// sent is reset, so a buffer handed over always goes from its start.
	b->sent = 0;
	bool wasEmpty = !inT->queue;
	Enqueue(inT, b);
	// The first buffer of a batch marks the queue gathered; with a nonempty queue, a buffer just
	// waits for the next flush.
	if (wasEmpty && gSendBatchDepth) inT->gathered = true;
	else if (wasEmpty) Flush(inT);
}

void URegularTransport::Send(TRegularTransport inT, const void *inData, u32 inSize)
{
	Require(inT);
	if (!inSize) return;
	u32 sent = 0;
	// Inside a batch the bytes are copied into the queue instead of sent.
	if (!inT->queue && gSendBatchDepth) inT->gathered = true;
	else if (!inT->queue) SendAll(inT->socket, (const u8 *)inData, inSize, sent);
	if (sent == inSize) return;
	void *rest = NewBuffer(inSize - sent);
	UMemory::Copy(rest, (const u8 *)inData + sent, inSize - sent);
	Enqueue(inT, HeaderOf(rest));
}

bool URegularTransport::ReceiveBuffer(TRegularTransport inT, void *&outBuffer, u32 &outSize)
{
	outBuffer = nullptr;
	outSize = 0;
	Require(inT);
	// Sized to what is buffered plus what the socket reports; the size is cut down when Receive
	// gets less.
	u32 total = GetReceiveSize(inT);
	if (!total) return false;
	u8 *buffer = (u8 *)NewBuffer(total);
	u32 n = Receive(inT, buffer, total);
	if (!n) {
		DisposeBuffer(buffer);
		return false;
	}
	HeaderOf(buffer)->size = n;
	outBuffer = buffer;
	outSize = n;
	return true;
}

u32 URegularTransport::Receive(TRegularTransport inT, void *outData, u32 inMaxSize)
{
	if (!inT || !inMaxSize) return 0;
	// Reading closes any open request and announcement, since the owner is now asking for bytes
	// itself.
	inT->requested = 0;
	inT->announced = false;
	u32 n = TakeReadAhead(inT, (u8 *)outData, inMaxSize);
	// The socket is asked only when the read-ahead left room and the socket may hold more.
	if (n < inMaxSize && !inT->drained) n += ReadSocket(inT, (u8 *)outData + n, inMaxSize - n);
	return n;
}

u32 URegularTransport::GetReceiveSize(TRegularTransport inT)
{
	if (!inT) return 0;
	// Asking the size counts as the owner attending, so the next read event may announce again.
	inT->announced = false;
	bool ok;
	return Buffered(inT) + SocketReadable(inT, ok);
}

u32 URegularTransport::GetUnsentSize(TRegularTransport inT)
{
	if (!inT) return 0;
	u32 n = 0;
	for (SSendBuffer *b = inT->queue; b; b = b->next) n += b->size - b->sent;
	return n;
}

namespace {

void SendAllGathered()
{
	for (TRegularTransportObj *t = gTransports; t; t = t->next) SendGathered(t);
}

}

void URegularTransport::BeginSendBatch()
{
	_UAAddBeforeWait(SendAllGathered);
	gSendBatchDepth++;
}

void URegularTransport::EndSendBatch()
{
	// Only the outermost end sends; an end without a begin does nothing.
	if (gSendBatchDepth && !--gSendBatchDepth) SendAllGathered();
}

void URegularTransport::NotifyReceivedSize(TRegularTransport inT, u32 inSize)
{
	Require(inT);
	inT->requested = inSize;
	inT->announced = false;
	// A size of 0 cancels the request.
	if (!inSize) return;
	bool ok;
	// Reads ahead at once when the bytes are already buffered or the socket has some; otherwise
	// the next read event does it.
	if (Buffered(inT) >= inSize || SocketReadable(inT, ok)) ReadAheadStep(inT);
	if (inT->requested) RepostClose(inT);	// closed: no more bytes will come for the request
}

void URegularTransport::NotifyReadyToSend(TRegularTransport inT)
{
	Require(inT);
	// Ready means at most one buffer queued. It is told now, or by OnWrite once the queue shrinks
	// to one.
	if (QueueCount(inT) <= 1) Post(inT, msg_ReadyToSend);
	else inT->wantsReady = true;
}

bool URegularTransport::IsReadyToSend(TRegularTransport inT)
{
	return inT && QueueCount(inT) <= 1;
}

u32 URegularTransport::GetLocalAddress(TRegularTransport inT, void *outAddress, u32 inMaxSize)
{
	Require(inT);
	// At least 16 bytes of room are required.
	if (!outAddress || inMaxSize < 16) __Fail(errorType_General, 2);
	sockaddr_in local = {};
	int size = sizeof(local);
	if (::getsockname(inT->socket, (sockaddr *)&local, &size) == SOCKET_ERROR) FailWinsock(::WSAGetLastError());
	u32 address = local.sin_addr.s_addr;
	// A socket bound to any address reports 0, so the first address found by looking up this
	// machine's own name is given instead.
	if (!address) {
		char name[256];
		if (::gethostname(name, sizeof(name)) == SOCKET_ERROR) FailWinsock(::WSAGetLastError());
		hostent *entry = ::gethostbyname(name);
		if (!entry) FailWinsock(::WSAGetLastError());
		if (entry->h_addr_list && entry->h_addr_list[0]) UMemory::Copy(&address, entry->h_addr_list[0], 4);
	}
	SIPAddress out = {};
	out.type = addressType_IP;
	out.port = ::ntohs(local.sin_port);
	out.address = address;
	UMemory::Copy(outAddress, &out, sizeof(out));
	return sizeof(out);
}

u32 URegularTransport::GetProxyServerAddress(u16 inKind, void *outText, u32 inMaxSize, const void *inHost, u32 inHostSize)
{
	// A first try uses 512 bytes; on ERROR_INSUFFICIENT_BUFFER, size holds the need and a buffer
	// of that size is queried.
	DWORD size = 512;
	TPtr buffer = UMemory::NewClear(size);
	StPtr holder(buffer);
	if (!::InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, buffer, &size)) {
		if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || !size) return 0;
		TPtr bigger = UMemory::NewClear(size);
		StPtr biggerHolder(bigger);
		if (!::InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, bigger, &size)) return 0;
		INTERNET_PROXY_INFO *info = (INTERNET_PROXY_INFO *)bigger;
		// Only a proxy configuration yields a proxy; any other access type gives none.
		if (info->dwAccessType != INTERNET_OPEN_TYPE_PROXY) return 0;
		// The proxy texts point into the buffer, so the choice is made before the holder frees it.
		return _TRChooseProxy(inKind, (const char *)info->lpszProxy, (const char *)info->lpszProxyBypass,
			inHost, inHostSize, outText, inMaxSize);
	}
	INTERNET_PROXY_INFO *info = (INTERNET_PROXY_INFO *)buffer;
	if (info->dwAccessType != INTERNET_OPEN_TYPE_PROXY) return 0;
	return _TRChooseProxy(inKind, (const char *)info->lpszProxy, (const char *)info->lpszProxyBypass,
		inHost, inHostSize, outText, inMaxSize);
}

namespace {

const char kNetscapeProtocolsKey[] = "Software\\Netscape\\Netscape Navigator\\Automation Protocols";
const u32 kCommandBufferSize = 2048;
const u32 kProgIDBufferSize = 256;
const u32 kMaxWideSize = 128;
const u32 kMaxLaunchSize = 511;

class StDispatch {
public:
	explicit StDispatch(TOleDispatch inDispatch) : mDispatch(inDispatch) {}
	~StDispatch() { UOleAutomation::Release(mDispatch); }
private:
	TOleDispatch mDispatch;
	StDispatch(const StDispatch &) = delete;
	StDispatch &operator=(const StDispatch &) = delete;
};

// A length-prefixed scheme as a zero-terminated text; false for a missing or empty one.
bool SchemeText(const u8 *inScheme, char (&outText)[256])
{
	// The length byte is at most 255, so the text and its terminator fit the 256 bytes.
	if (!inScheme || !inScheme[0]) return false;
	UMemory::Copy(outText, inScheme + 1, inScheme[0]);
	outText[inScheme[0]] = 0;
	return true;
}

// The quoted program path and "%1", so a path with blanks cannot be read as a program plus arguments.
bool ShellCommand(char (&outCommand)[kCommandBufferSize + 8])
{
	char path[kCommandBufferSize];
	if (!_FSGetModulePath(path, sizeof(path))) return false;
	u32 size = UText::Format(outCommand, sizeof(outCommand) - 1, "\"%s\" \"%%1\"", path);
	outCommand[size] = 0;
	return true;
}

bool IsShellRegistered(const char *inScheme)
{
	char keyName[300], command[kCommandBufferSize + 8], value[kCommandBufferSize + 1];
	// The key holds the command run for the scheme, and it counts as registered only when it
	// equals this program's command exactly.
	u32 n = UText::Format(keyName, sizeof(keyName) - 1, "%s\\shell\\open\\command", inScheme);
	keyName[n] = 0;
	if (!ShellCommand(command)) return false;
	StRegKey key;
	if (!key.Open(HKEY_CLASSES_ROOT, keyName, KEY_QUERY_VALUE)) return false;
	if (_RegReadString(key, nullptr, value, sizeof(value)) < 0) return false;
	return std::strcmp(value, command) == 0;
}

// No browser list (the browser is not installed) counts as registered.
bool IsNetscapeRegistered(const char *inScheme)
{
	StRegKey key;
	if (!key.Open(HKEY_CURRENT_USER, kNetscapeProtocolsKey, KEY_QUERY_VALUE)) return true;
	char value[kProgIDBufferSize + 1];
	if (_RegReadString(key, inScheme, value, sizeof(value)) < 0) return false;
	// Registered only when the browser's entry names this program's handler id.
	return std::strcmp(value, gProgID_Protocol_Handler) == 0;
}

bool WriteShellEntries(const u8 *inScheme, const char *inSchemeText)
{
	char description[300], command[kCommandBufferSize + 8];
	u32 n = UText::Format(description, sizeof(description) - 1, "URL:%#s Protocol", inScheme);
	description[n] = 0;
	if (!ShellCommand(command)) return false;
	StRegKey key, commandKey;
	if (!key.Create(HKEY_CLASSES_ROOT, inSchemeText)) return false;
	// An empty "URL Protocol" value marks the key as a URL scheme for the shell.
	if (!_RegWriteString(key, nullptr, description) || !_RegWriteString(key, "URL Protocol", "")) return false;
	if (!commandKey.Create(key, "shell\\open\\command")) return false;
	return _RegWriteString(commandKey, nullptr, command);
}

bool ToWide(const char *inText, wchar_t (&outText)[kMaxWideSize])
{
	// At most 127 characters are converted, leaving room for the terminator; an empty text gives
	// an empty result rather than a failure.
	int n = ::MultiByteToWideChar(CP_ACP, 0, inText, (int)::strnlen(inText, kMaxWideSize - 1), outText,
		kMaxWideSize - 1);
	if (n <= 0 && *inText) return false;
	outText[n] = 0;
	return true;
}

// Through the browser's own automation object: only the browser writes its list.
bool RegisterWithNetscape(const char *inSchemeText)
{
	TOleDispatch dispatch = nullptr;
	// Fails when the automation object cannot be created.
	if (!UOleAutomation::CreateObject(L"Netscape.Registry.1", dispatch)) return false;
	StDispatch holder(dispatch);
	wchar_t scheme[kMaxWideSize], progID[kMaxWideSize];
	if (!ToWide(inSchemeText, scheme) || !ToWide(gProgID_Protocol_Handler, progID)) return false;
	SOleVariant result = SOleVariant();
	bool ok = UOleAutomation::Invoke(dispatch, kOleDispatchMethod, &result, L"RegisterProtocol", "ss", scheme, progID);
	// Success needs both the call and a nonzero result value.
	ok = ok && result.value != 0;
	UOleAutomation::ClearVariant(result);
	return ok;
}

}

bool URegularTransport::IsRegisteredForProtocol(const u8 *inScheme)
{
	char scheme[256];
	if (!SchemeText(inScheme, scheme) || !IsShellRegistered(scheme)) return false;
	// Without a handler id, only the shell entry is checked.
	return !gProgID_Protocol_Handler || IsNetscapeRegistered(scheme);
}

bool URegularTransport::RegisterProtocol(const u8 *inScheme)
{
	char scheme[256];
	if (!SchemeText(inScheme, scheme)) return false;
	// Existing shell entries are left as they are. The browser step runs either way, and its
	// failure fails the whole call.
	bool ok = IsShellRegistered(scheme) || WriteShellEntries(inScheme, scheme);
	if (gProgID_Protocol_Handler && !IsNetscapeRegistered(scheme) && !RegisterWithNetscape(scheme)) ok = false;
	return ok;
}

bool URegularTransport::LaunchURL(const void *inText, u32 inSize, u32 *ioStart, u32 *outEnd)
{
	u32 start, end;
	// The run is searched around *ioStart, or around 0 when no start is given.
	if (!_TRFindURLRun(inText, inSize, ioStart ? *ioStart : 0, start, end)) return false;
	char url[kMaxLaunchSize + 1];
	// Cut to 511 characters, though the reported end is still that of the full run.
	u32 n = end - start < kMaxLaunchSize ? end - start : kMaxLaunchSize;
	UMemory::Copy(url, (const u8 *)inText + start, n);
	url[n] = 0;
	// The cut copy, not the source text, is what is checked and launched.
	if (!_TRIsLaunchableURL(url, n)) return false;
	HINSTANCE result = ::ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
	// ShellExecute returns a value above 32 on success, and ioStart and outEnd change only then.
	if ((INT_PTR)result <= 32) return false;
	if (ioStart) *ioStart = start;
	if (outEnd) *outEnd = end;
	return true;
}
