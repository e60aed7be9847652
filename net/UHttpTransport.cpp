/*
 * Carries a two-way byte stream over HTTP as a tunnel, using one POST connection for sending and
 * one GET connection for receiving, both sharing one session GUID in their URLs. Outgoing data
 * travels in typed frames: each has a big-endian type and length head, and short frames are padded
 * out to a whole block. Incoming responses are parsed by CTunnelFrameReader, which keeps only
 * data-frame bytes until the owner reads them. Each side is reopened on its own when it drops:
 * unsent frames are rescued and queued for the next POST, and a new POST is started before the
 * announced body length runs out. One timer per tunnel does two jobs: it closes the tunnel if a
 * side stays down too long, and it sends padding keep-alives while both sides are up. Connections
 * that are still closing are parked in a global list, swept by a timer, and drained at program
 * cleanup.
 */
#include "UHttpTransport.h"
#include "URegularTransport.h"
#include "UTransport.h"
#include "UApplication.h"
#include "UByteOrder.h"
#include "UDateTime.h"
#include "UError.h"
#include "UGUID.h"
#include "UMemory.h"
#include "UProgramCleanup.h"
#include "UTimer.h"
#include "CPtrList.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

// Millisecond tunables, read at each use: how long a side may stay down, the first and later
// keep-alive delays, the sweep period for parked connections, the drain time at cleanup and the
// reopen retry delay.
u32 _HTConnectMillisecs = 20000;
u32 _HTFirstKeepAliveMillisecs = 2000;
u32 _HTKeepAliveMillisecs = 40000;
u32 _HTSweepMillisecs = 120000;
u32 _HTDrainMillisecs = 2000;
u32 _HTRetryMillisecs = 500;
// POST body bytes allowed before a fresh POST is opened; four blocks below the announced
// Content-Length, the size of the padding sent right after the request header.
u32 _HTPostBodyLimit = kTunnelPostLength - 4 * kTunnelBlockSize;

namespace {

// Stack buffer size for each Receive call on a connection.
const u32 kReadPiece = 16384;
const u32 kMaxRequestHeader = 1024;
// Address records are copied into fixed arrays of this size, so longer records are cut short.
const u32 kMaxRecord = sizeof(SInternetNameAddress);
// Starting capacity of the reader's kept-data buffer, which is doubled from here as needed.
const u32 kInitialKept = 16384;
const char kContentType[] = "corvane/protocol";
// Written to the receive connection just before its zeroed frame header when the tunnel closes.
const char kCloseText[] = "HTTP/1.0 302 Found\r\nConnection: close\r\nContent-Length: 8\r\n"
	"Content-Type: corvane/protocol\r\n\r\n";

}

// The state of one tunnel. The handle types the public calls take point to this struct. It is
// zero-filled by New before it is constructed.
struct THttpTransportObj {
	TRegularTransport send, recv;
	// Set while a connection's connect is in progress; cleared by the connection's
	// msg_ConnectionEstablished handler.
	bool sendConnecting, recvConnecting;
	// Set from the start of a connect or reopen until that side works again: the send side after
	// its POST header is handed over, the receive side once its response has reached the streaming
	// state.
	bool sendDown, recvDown;
	// established is set once the owner has been told the tunnel is up; closed is set once and
	// stops all further handling.
	bool established, closed;
	// Set when Pump stops reading because the reader holds kTunnelMaxKept bytes; Receive clears it
	// and restarts pumping.
	bool readPaused;
	// Owner callback with its context and object; every message to the owner goes through these.
	TMessageProc proc;
	void *context;
	void *object;
	// Counts down the connect time-out while a side is down, and the keep-alive delay otherwise.
	TTimer timer;
	TTimer retryTimer;
	bool sendFailed, recvFailed;	// a reopen's connect failed: tried again shortly, until the time-out
	u8 address[kMaxRecord];
	u32 addressSize;
	bool viaFirewall;
	u8 firewall[kMaxRecord];
	u32 firewallSize, seconds, firewallOptions;
	// Passed to URegularTransport::New for every connection this tunnel opens, including reopens.
	u32 kind, options;
	// Appears in every request URL, so the server can match all the POSTs and GETs of one tunnel.
	SGUID session;
	CTunnelFrameReader reader;
	// Bytes the owner asked to wait for through NotifyReceivedSize; zero means report any data at
	// once.
	u32 requested;
	// Frames waiting for a send connection, in send order.
	CPtrList<SSendData> queued;
	u64 handed;	// bytes given to the current send connection, its request header included
	// Length of the HTTP request text at the start of the current POST's first buffer.
	u32 headerSize;
	// Body bytes counted against _HTPostBodyLimit for the current POST.
	u64 bodySent;
	// Frames handed to the current POST after its header blocks; zero lets the next frame go
	// regardless of size.
	u32 framesOnPost;
	bool awaitsQuiet;	// the timer counts to the first keep-alive after data sent
	u32 lastSent;	// when data last went out, while it does
	u64 *blockStarts;	// where handed-over blocks begin on the send connection (after their heads), ascending
	u32 blockCount, blockCapacity;
};

namespace {

// Every tunnel created after Init; entries are only added and removed here.
CPtrList<THttpTransportObj> *gTunnels = nullptr;
// Connections handed over while still connected; SweepMessage and Cleanup dispose of them.
CPtrList<TRegularTransportObj> *gClosing = nullptr;
TTimer gSweepTimer = nullptr;

void ConnectionMessage(void *inContext, void *inObject, u32 inMsg, const void *, u32);

void PostToOwner(THttpTransportObj *inT, u32 inMsg)
{
	// Posted rather than called directly, so the owner's handler never runs inside this file's
	// handlers.
	if (inT->proc) UApplication::PostMessage(inMsg, nullptr, 0, 0, inT->proc, inT->context, inT->object);
}

void PostToSelf(THttpTransportObj *inT)
{
	// Queues a data-arrived message to this tunnel's own handler, so Pump runs later from the
	// message loop and picks up any bytes that were left unread.
	if (inT->recv) UApplication::PostMessage(msg_DataArrived, nullptr, 0, 0, ConnectionMessage, inT, inT->recv);
}

void RestartTimer(THttpTransportObj *inT, u32 inMillisecs)
{
	// Any restart ends a pending first-keep-alive wait; callers that start that wait set the flag
	// again afterwards.
	inT->awaitsQuiet = false;
	UTimer::Stop(inT->timer);
	UTimer::Start(inT->timer, inMillisecs, 0);
}

// The first keep-alive follows the last data sent. Sends in a row leave the running timer alone and only note the
// time (restarting a system timer on every send costs as much as a small send); the timer looks again when it fires.
void KeepAliveAfterData(THttpTransportObj *inT)
{
	// Example: with a 2000 ms first delay, sends at 0, 900 and 1700 ms leave the timer started at
	// 0; when it fires at 2000, KeepAliveNotDue sees only 300 ms of quiet and re-arms it for 1700
	// more.
	inT->lastSent = UDateTime::GetMilliseconds();
	if (inT->awaitsQuiet) return;
	RestartTimer(inT, _HTFirstKeepAliveMillisecs);
	inT->awaitsQuiet = true;
}

// True when the timer fired before the quiet after the last data was long enough; it then runs on for the rest.
bool KeepAliveNotDue(THttpTransportObj *inT)
{
	// A timer started by RestartTimer alone, with no pending first-keep-alive wait, is always due.
	if (!inT->awaitsQuiet) return false;
	u32 quiet = UDateTime::GetMilliseconds() - inT->lastSent;
	if (quiet >= _HTFirstKeepAliveMillisecs) return false;
	RestartTimer(inT, _HTFirstKeepAliveMillisecs - quiet);
	inT->awaitsQuiet = true;
	return true;
}

void DisposeQueued(CPtrList<SSendData> &ioList)
{
	// Removes from the end, disposing of each buffer and then its list entry.
	while (ioList.GetItemCount()) {
		SSendData *entry = ioList.RemoveItem(ioList.GetItemCount());
		URegularTransport::DisposeBuffer(entry->data);
		UMemory::Dispose((TPtr)entry);
	}
}

void SendText(TRegularTransport inConnection, const char *inText)
{
	URegularTransport::Send(inConnection, inText, (u32)std::strlen(inText));
}

// The connection gets no more messages; it is disposed once closed, or at once when it never connected.
void HandOver(THttpTransportObj *inT, TRegularTransport &ioConnection)
{
	// Clearing the caller's field first means the tunnel no longer sees this connection, so a late
	// message from it matches neither side in ConnectionMessage.
	if (!ioConnection) return;
	TRegularTransport c = ioConnection;
	ioConnection = nullptr;
	UApplication::FlushMessages(ConnectionMessage, inT, c);
	URegularTransport::SetMessageHandler(c, nullptr, nullptr, nullptr);
	// A connection that is not connected has nothing left to flush and is disposed now; so is
	// every connection when Init never ran, since gClosing is then null.
	if (!URegularTransport::IsConnected(c) || !gClosing) {
		URegularTransport::Dispose(c);
		return;
	}
	try {
		gClosing->AddItem(c);
	} catch (...) {
		URegularTransport::Dispose(c);
	}
}

void CloseConnections(THttpTransportObj *inT)
{
	// The send side gets a zeroed frame header ahead of the disconnect; the receive side first
	// gets kCloseText, then the same zeroed header.
	if (inT->send && URegularTransport::IsConnected(inT->send)) {
		u8 closeFrame[kTunnelFrameHeaderSize] = {};
		URegularTransport::Send(inT->send, closeFrame, sizeof(closeFrame));
		URegularTransport::StartDisconnect(inT->send);
	}
	if (inT->recv && URegularTransport::IsConnected(inT->recv)) {
		u8 closeFrame[kTunnelFrameHeaderSize] = {};
		SendText(inT->recv, kCloseText);
		URegularTransport::Send(inT->recv, closeFrame, sizeof(closeFrame));
		URegularTransport::StartDisconnect(inT->recv);
	}
	// Handed over only after the disconnects start, so queued bytes can still drain while the
	// connections wait in gClosing.
	HandOver(inT, inT->send);
	HandOver(inT, inT->recv);
}

void CloseTunnel(THttpTransportObj *inT)
{
	// Makes closing happen once: later calls and all queued messages are ignored because of this
	// flag.
	if (inT->closed) return;
	inT->closed = true;
	UTimer::Stop(inT->timer);
	UTimer::Stop(inT->retryTimer);
	try {
		CloseConnections(inT);
	} catch (...) {
		// If closing threw part way, the connections are still detached so that none outlives the
		// tunnel with a handler attached.
		HandOver(inT, inT->send);
		HandOver(inT, inT->recv);
	}
	PostToOwner(inT, msg_ConnectionClosed);
}

// The system proxy for http when one is set, else the server itself.
void ConnectSide(THttpTransportObj *inT, TRegularTransport inConnection)
{
	const void *target = inT->address;
	u32 targetSize = inT->addressSize;
	char proxy[256];
	u8 proxyRecord[kMaxRecord];
	u32 proxySize;
	// One byte of the buffer is held back; when a proxy text is returned, _HTProxyAddress turns it
	// into an internet-name record that the connect uses in place of the server's.
	u32 n = URegularTransport::GetProxyServerAddress(1, proxy, sizeof(proxy) - 1, nullptr, 0);
	if (n && _HTProxyAddress(proxy, n, proxyRecord, proxySize)) {
		target = proxyRecord;
		targetSize = proxySize;
	}
	if (inT->viaFirewall)
		URegularTransport::StartConnectThruFirewall(inConnection, target, targetSize, inT->firewall,
			inT->firewallSize, inT->seconds, inT->firewallOptions);
	else URegularTransport::StartConnect(inConnection, target, targetSize, inT->seconds);
}

TRegularTransport NewConnection(THttpTransportObj *inT)
{
	TRegularTransport c = URegularTransport::New(inT->kind, inT->options);
	URegularTransport::SetMessageHandler(c, ConnectionMessage, inT, c);
	return c;
}

// A fresh connection for one side; a failure closes the tunnel, since no caller is there to take it.
bool ReopenSide(THttpTransportObj *inT, bool inIsSend)
{
	// Stored in the side's field before the connect starts, so a connect that throws leaves the
	// new connection there for CloseTunnel to hand over.
	TRegularTransport &side = inIsSend ? inT->send : inT->recv;
	try {
		side = NewConnection(inT);
		(inIsSend ? inT->sendConnecting : inT->recvConnecting) = true;
		ConnectSide(inT, side);
	} catch (...) {
		CloseTunnel(inT);
		return false;
	}
	return true;
}

void RequestHeader(THttpTransportObj *inT, TRegularTransport inConnection, bool inIsPost, char *outText, u32 &outSize)
{
	u8 local[16];
	const void *localAddress = nullptr;
	if (_HTIsLoopbackServer(inT->address, inT->addressSize)) {
		try {
			URegularTransport::GetLocalAddress(inConnection, local, sizeof(local));
			localAddress = local;
		} catch (...) {
		}
	}
	char host[300];
	_HTHostText(inT->address, inT->addressSize, localAddress, host, sizeof(host));
	char session[kGUIDTextSize + 1] = {};
	UGUID::ToText(inT->session, session, kGUIDTextSize);
	// The text is cut to fit kMaxRequestHeader bytes, and outSize gives the length actually
	// written.
	outSize = _HTRequestHeader(inIsPost, host, session, outText, kMaxRequestHeader);
}

void NoteHanded(THttpTransportObj *inT, u32 inFrameSize)
{
	// handed tracks positions on the wire for rescue and block starts, bodySent is checked against
	// the POST limit, and framesOnPost lets the first frame of a POST go unconditionally.
	inT->handed += inFrameSize;
	inT->bodySent += inFrameSize;
	inT->framesOnPost++;
}

void HandToSend(THttpTransportObj *inT, void *inBuffer)
{
	NoteHanded(inT, URegularTransport::GetBufferSize(inBuffer));
	URegularTransport::SendBuffer(inT->send, inBuffer);
}

// A POST takes frames up to the limit; its first frame always goes, however long.
bool Fits(THttpTransportObj *inT, u32 inSize)
{
	return !inT->framesOnPost || inT->bodySent + inSize <= _HTPostBodyLimit;
}

void RenewSend(THttpTransportObj *inT);

void SendQueued(THttpTransportObj *inT)
{
	// Frames go out from the front. A frame that does not fit starts a new POST, and RenewSend
	// sets sendDown, so the rest wait for SendConnected.
	while (inT->queued.GetItemCount() && inT->send && !inT->sendDown) {
		if (!Fits(inT, inT->queued.GetItem(1)->size)) {
			RenewSend(inT);
			return;
		}
		SSendData *entry = inT->queued.RemoveItem((u32)1);
		void *data = entry->data;
		UMemory::Dispose((TPtr)entry);
		HandToSend(inT, data);
	}
}

void SendPostHeader(THttpTransportObj *inT)
{
	char header[kMaxRequestHeader];
	u32 size;
	RequestHeader(inT, inT->send, true, header, size);
	// Four blocks: the HTTP request text followed by a padding frame filling the first block, then
	// three blocks of padding. The server's first frame check expects padding.
	u8 *b = (u8 *)URegularTransport::NewBuffer(4 * kTunnelBlockSize);
	UMemory::Copy(b, header, size);
	_HTWritePaddingFrame(kTunnelBlockSize - size, b + size);
	for (u32 i = 1; i < 4; i++) _HTWritePaddingFrame(kTunnelBlockSize, b + i * kTunnelBlockSize);
	// The counters restart for the new connection; block starts refer to positions on the old one,
	// so they are dropped.
	inT->handed = 0;
	inT->bodySent = 0;
	inT->blockCount = 0;
	inT->headerSize = size;
	HandToSend(inT, b);
	// The request text is not part of the HTTP body, so bodySent ends up as the body length of the
	// four blocks minus that text.
	inT->bodySent -= size;
	inT->framesOnPost = 0;
}

void ReadyCheck(THttpTransportObj *inT)
{
	// Runs only when both sides are connected and working; any reopen in progress puts this off
	// until the last side comes up.
	if (inT->closed || inT->sendConnecting || inT->recvConnecting || inT->sendDown || inT->recvDown) return;
	if (!inT->established) {
		inT->established = true;
		PostToOwner(inT, msg_ConnectionEstablished);
	}
	// Replaces the connect time-out, and the pumping message reads anything that arrived while a
	// side was still coming up.
	RestartTimer(inT, _HTKeepAliveMillisecs);
	PostToSelf(inT);
}

void PostDataToOwner(THttpTransportObj *inT)
{
	u32 available = inT->reader.GetAvailable();
	if (!inT->established || !available) return;
	// Example: after NotifyReceivedSize(100), 60 bytes available posts nothing; at 120 bytes the
	// owner is told and the threshold is cleared.
	if (inT->requested) {
		if (available < inT->requested) return;
		inT->requested = 0;
	}
	PostToOwner(inT, msg_DataArrived);
}

void Pump(THttpTransportObj *inT)
{
	u8 piece[kReadPiece];
	inT->readPaused = false;
	while (inT->recv) {
		// Stops reading from the socket once kTunnelMaxKept bytes are waiting; Receive resumes
		// reading once the owner brings the count below that.
		if (inT->reader.GetAvailable() >= kTunnelMaxKept) {
			inT->readPaused = true;
			break;
		}
		u32 n = URegularTransport::Receive(inT->recv, piece, sizeof(piece));
		if (!n) break;
		inT->reader.Feed(piece, n);
	}
	if (inT->reader.GetState() == CTunnelFrameReader::state_Closed) {
		CloseTunnel(inT);
		return;
	}
	// A reopened receive side counts as up only after the new response header and its padding
	// first frame have been parsed.
	if (inT->recvDown && inT->reader.GetState() == CTunnelFrameReader::state_Streaming) {
		inT->recvDown = false;
		ReadyCheck(inT);
	}
	PostDataToOwner(inT);
}

// Frames still queued on a lost send connection go out again on the next one, a handed-over block joined to its head
// again; a frame cut short cannot.
bool RescueUnsent(THttpTransportObj *inT)
{
	// Bytes not yet sent on the connection, compared below with the total of the whole buffers
	// that can be taken back.
	u64 unsent = URegularTransport::GetUnsentSize(inT->send);
	CPtrList<SSendData> rescued;
	try {
		_TRGetUnsentData(inT->send, rescued);
	} catch (...) {
		DisposeQueued(rescued);
		return false;
	}
	u64 total = 0;
	for (u32 i = 1; i <= rescued.GetItemCount(); i++) total += rescued.GetItem(i)->size;
	// Accepted when the whole buffers cover every unsent byte, or when they add up to everything
	// handed after the request text, which means only part of that text had gone out.
	bool headerCut = unsent != total && total == inT->handed - inT->headerSize;
	if (unsent != total && !headerCut) {
		DisposeQueued(rescued);
		return false;
	}
	// When nothing at all went out, the first buffer is the old POST's header blocks; the new
	// connection sends its own, so it is dropped.
	if (total == inT->handed && rescued.GetItemCount()) {
		SSendData *header = rescued.RemoveItem((u32)1);
		URegularTransport::DisposeBuffer(header->data);
		UMemory::Dispose((TPtr)header);
	}
	bool whole = false;
	try {
		whole = _HTJoinPairs(rescued, inT->handed, inT->blockStarts, inT->blockCount);
	} catch (...) {
	}
	if (!whole) {
		DisposeQueued(rescued);
		return false;
	}
	// Taking from the end and inserting at the front keeps the rescued frames in order, ahead of
	// frames queued later.
	while (rescued.GetItemCount()) {
		SSendData *entry = rescued.RemoveItem(rescued.GetItemCount());
		inT->queued.InsertItem(1, entry);
	}
	return true;
}

void LostSend(THttpTransportObj *inT)
{
	// The connect time-out starts now, so the tunnel closes if the send side is still down when it
	// fires.
	RestartTimer(inT, _HTConnectMillisecs);
	inT->sendDown = true;
	// Data that cannot be rescued would leave a gap in the stream, so the tunnel closes instead.
	if (!RescueUnsent(inT)) {
		CloseTunnel(inT);
		return;
	}
	UApplication::FlushMessages(ConnectionMessage, inT, inT->send);
	URegularTransport::Dispose(inT->send);
	inT->send = nullptr;
	ReopenSide(inT, true);
}

void LostReceive(THttpTransportObj *inT)
{
	u8 piece[kReadPiece];
	while (u32 n = URegularTransport::Receive(inT->recv, piece, sizeof(piece))) inT->reader.Feed(piece, n);
	// If a data frame stops part way its remaining bytes are lost for good, so the tunnel closes;
	// bytes already kept stay in the reader, since Restart does not clear them.
	if (inT->reader.GetState() == CTunnelFrameReader::state_Closed || inT->reader.IsInDataFrame()) {
		CloseTunnel(inT);
		return;
	}
	PostDataToOwner(inT);
	RestartTimer(inT, _HTConnectMillisecs);
	inT->recvDown = true;
	UApplication::FlushMessages(ConnectionMessage, inT, inT->recv);
	URegularTransport::Dispose(inT->recv);
	inT->recv = nullptr;
	// The new GET's response starts with a fresh HTTP header and first frame.
	inT->reader.Restart();
	ReopenSide(inT, false);
}

// A proxy restarting refuses connections for a moment: a side being reopened tries again until the time-out.
void ReopenFailed(THttpTransportObj *inT, bool inIsSend, u32 inMsg)
{
	PostToOwner(inT, inMsg);
	// A failure is retried only while reopening a side of an established tunnel; a failed first
	// connect is only reported and then ends with the connect time-out.
	if (!inT->established || !(inIsSend ? inT->sendDown : inT->recvDown)) return;
	(inIsSend ? inT->sendFailed : inT->recvFailed) = true;
	UTimer::Stop(inT->retryTimer);
	UTimer::Start(inT->retryTimer, _HTRetryMillisecs, 0);
}

void RetryMessage(void *inContext, void *, u32, const void *, u32)
{
	THttpTransportObj *t = (THttpTransportObj *)inContext;
	// Each failed side gets a new connection in turn; if a reopen fails the tunnel is already
	// closed, so the other side is left alone.
	if (t->closed) return;
	for (bool isSend : {true, false}) {
		bool &failed = isSend ? t->sendFailed : t->recvFailed;
		if (!failed) continue;
		failed = false;
		TRegularTransport &side = isSend ? t->send : t->recv;
		UApplication::FlushMessages(ConnectionMessage, t, side);
		URegularTransport::Dispose(side);
		side = nullptr;
		if (!ReopenSide(t, isSend)) return;
	}
}

void SendConnected(THttpTransportObj *inT)
{
	inT->sendConnecting = false;
	// The POST header must be handed over before any queued frame, and sendDown is cleared only
	// afterwards so that SendQueued can run.
	SendPostHeader(inT);
	inT->sendDown = false;
	SendQueued(inT);
	// Starts the first keep-alive wait; ReadyCheck replaces it with the normal interval if the
	// receive side is also fully up.
	if (!inT->sendDown && !inT->recvDown) RestartTimer(inT, _HTFirstKeepAliveMillisecs);
	ReadyCheck(inT);
}

void ReceiveConnected(THttpTransportObj *inT)
{
	inT->recvConnecting = false;
	char header[kMaxRequestHeader];
	u32 size;
	RequestHeader(inT, inT->recv, false, header, size);
	// The receive side stays down after this; Pump brings it up once the response reaches the
	// streaming state.
	URegularTransport::Send(inT->recv, header, size);
}

void OnSendMessage(THttpTransportObj *inT, u32 inMsg)
{
	switch (inMsg) {
		case msg_ConnectionEstablished: SendConnected(inT); break;
		case msg_ConnectionClosed: LostSend(inT); break;
		case msg_ConnectionFailed: ReopenFailed(inT, true, inMsg); break;
		case msg_DataArrived: {
			u8 piece[kReadPiece];
			// Anything arriving on the POST connection is read and thrown away so it does not pile
			// up.
			while (inT->send && URegularTransport::Receive(inT->send, piece, sizeof(piece))) {}
			break;
		}
		default: PostToOwner(inT, inMsg); break;
	}
}

void OnReceiveMessage(THttpTransportObj *inT, u32 inMsg)
{
	switch (inMsg) {
		case msg_ConnectionEstablished: ReceiveConnected(inT); break;
		case msg_ConnectionClosed: LostReceive(inT); break;
		case msg_ConnectionFailed: ReopenFailed(inT, false, inMsg); break;
		case msg_DataArrived: Pump(inT); break;
		default: PostToOwner(inT, inMsg); break;
	}
}

void ConnectionMessage(void *inContext, void *inObject, u32 inMsg, const void *, u32)
{
	THttpTransportObj *t = (THttpTransportObj *)inContext;
	// Messages that arrive after closing, or from connections that are no longer the tunnel's send
	// or receive side, are ignored; any exception in handling closes the tunnel.
	if (t->closed) return;
	try {
		if (inObject == t->send) OnSendMessage(t, inMsg);
		else if (inObject == t->recv) OnReceiveMessage(t, inMsg);
	} catch (...) {
		CloseTunnel(t);
	}
}

// The POST's announced length is near: the next frames go on a new POST under the same session.
void RenewSend(THttpTransportObj *inT)
{
	// Unlike LostSend, the old POST keeps its unsent bytes and finishes them from gClosing; only
	// new frames go on the next POST.
	URegularTransport::StartDisconnect(inT->send);
	HandOver(inT, inT->send);
	inT->sendDown = true;
	RestartTimer(inT, _HTConnectMillisecs);
	ReopenSide(inT, true);
}

void Queue(THttpTransportObj *inT, void *inFrame)
{
	SSendData *entry = (SSendData *)UMemory::New(sizeof(SSendData));
	entry->data = inFrame;
	entry->size = URegularTransport::GetBufferSize(inFrame);
	// Queued frames are owned by the tunnel and freed in DisposeQueued or on sending.
	entry->owned = false;
	try {
		inT->queued.AddItem(entry);
	} catch (...) {
		UMemory::Dispose((TPtr)entry);
		// The caller still owns inFrame after this throw, which is why SendFrame frees it there.
		throw;
	}
}

void SendFrame(THttpTransportObj *inT, void *inFrame)
{
	// A new POST is started before the frame is placed, so a frame that would exceed the limit
	// goes on the next POST.
	if (!inT->sendDown && inT->send && !Fits(inT, URegularTransport::GetBufferSize(inFrame))) RenewSend(inT);
	if (inT->sendDown || !inT->send) {
		try {
			Queue(inT, inFrame);
		} catch (...) {
			URegularTransport::DisposeBuffer(inFrame);
			throw;
		}
		return;
	}
	HandToSend(inT, inFrame);
	// Keep-alive timing is left alone while the receive side is reopening, because the connect
	// time-out is running on the same timer.
	if (!inT->recvDown) KeepAliveAfterData(inT);
}

// A frame long enough to need no padding goes out from the caller's bytes when its send side is up: made whole
// first, it would be copied into a fresh block on every send, and a fresh block of that size costs page faults.
bool SendUnjoined(THttpTransportObj *inT, const void *inData, u32 inSize)
{
	// Only a frame with no padding can be sent as a head plus the caller's bytes without being
	// built whole.
	u32 frameSize = _HTDataFrameSize(inSize);
	if (frameSize != kTunnelFrameHeaderSize + inSize || inT->sendDown || !inT->send || !Fits(inT, frameSize))
		return false;
	u8 head[kTunnelFrameHeaderSize];
	WriteBE32(head, tunnelFrame_Data);
	WriteBE32(head + 4, inSize);
	// Counted before the send so that handed matches what the connection holds.
	NoteHanded(inT, frameSize);
	_TRSendJoined(inT->send, head, sizeof(head), inData, inSize);
	if (!inT->recvDown) KeepAliveAfterData(inT);
	return true;
}

// Blocks of which any byte went are dropped first: a rescue never finds them among whole unsent buffers.
void NoteBlockStart(THttpTransportObj *inT, u64 inStart)
{
	// sent is the byte position on this connection up to which data has gone out; every block
	// starting before it is dropped.
	u64 sent = inT->handed - URegularTransport::GetUnsentSize(inT->send);
	u32 done = 0;
	while (done < inT->blockCount && inT->blockStarts[done] < sent) done++;
	if (done) {
		std::memmove(inT->blockStarts, inT->blockStarts + done, (inT->blockCount - done) * sizeof(u64));
		inT->blockCount -= done;
	}
	if (inT->blockCount == inT->blockCapacity) {
		// Capacity doubles starting from 16. A throw here leaves blockStarts and blockCount as
		// they were.
		u32 capacity = inT->blockCapacity ? 2 * inT->blockCapacity : 16;
		inT->blockStarts = (u64 *)(inT->blockStarts ? UMemory::Reallocate((TPtr)inT->blockStarts, capacity * sizeof(u64))
			: UMemory::New(capacity * sizeof(u64)));
		inT->blockCapacity = capacity;
	}
	inT->blockStarts[inT->blockCount++] = inStart;
}

// A handed-over block that needs no padding goes out as it is, after a head buffer of its own: joined into one
// frame it would be copied whenever the socket does not take it at once. Nothing throws once the head is handed.
bool HandOverBlock(THttpTransportObj *inT, void *inBlock)
{
	u32 size = URegularTransport::GetBufferSize(inBlock);
	u32 frameSize = _HTDataFrameSize(size);
	// A false result sends the caller back to Send, which copies the data into a padded frame.
	if (frameSize != kTunnelFrameHeaderSize + size || inT->closed || inT->sendDown || !inT->send || !Fits(inT, frameSize))
		return false;
	u8 *head = (u8 *)URegularTransport::NewBuffer(kTunnelFrameHeaderSize);
	try {
		// The recorded start is the block's own position, just after its head, which is what
		// _HTJoinPairs looks up.
		NoteBlockStart(inT, inT->handed + kTunnelFrameHeaderSize);
	} catch (...) {
		URegularTransport::DisposeBuffer(head);
		throw;
	}
	WriteBE32(head, tunnelFrame_Data);
	WriteBE32(head + 4, size);
	NoteHanded(inT, frameSize);
	URegularTransport::SendBuffer(inT->send, head);
	URegularTransport::SendBuffer(inT->send, inBlock);
	return true;
}

void TimerMessage(void *inContext, void *, u32, const void *, u32)
{
	THttpTransportObj *t = (THttpTransportObj *)inContext;
	if (t->closed) return;
	// Firing while a side is down means the connect time-out ran out.
	if (t->sendDown || t->recvDown) {
		CloseTunnel(t);
		return;
	}
	try {
		if (KeepAliveNotDue(t)) return;
		t->awaitsQuiet = false;
		if (t->send && URegularTransport::IsConnected(t->send)) {
			void *b = URegularTransport::NewBuffer(kTunnelBlockSize);
			_HTWritePaddingFrame(kTunnelBlockSize, b);
			// SendFrame may start a new POST, which sets sendDown and starts the connect time-out;
			// the keep-alive restart below is skipped then.
			SendFrame(t, b);
		}
		if (!t->sendDown) RestartTimer(t, _HTKeepAliveMillisecs);
	} catch (...) {
		CloseTunnel(t);
	}
}

void SweepMessage(void *, void *, u32, const void *, u32)
{
	if (!gClosing) return;
	// Walks backwards so that removing an item does not move the items still to be visited.
	for (u32 i = gClosing->GetItemCount(); i > 0; i--) {
		TRegularTransport c = gClosing->GetItem(i);
		if (URegularTransport::IsConnected(c)) continue;
		gClosing->RemoveItem(i);
		URegularTransport::Dispose(c);
	}
}

void Cleanup()
{
	if (gSweepTimer) UTimer::Dispose(gSweepTimer);
	gSweepTimer = nullptr;
	if (!gClosing) return;
	while (gClosing->GetItemCount()) {
		TRegularTransport c = gClosing->RemoveItem(gClosing->GetItemCount());
		u32 start = UDateTime::GetMilliseconds();
		// Each parked connection gets up to _HTDrainMillisecs to send what it holds, with events
		// processed meanwhile, before it is disposed.
		while (URegularTransport::GetUnsentSize(c) && UDateTime::GetMilliseconds() - start < _HTDrainMillisecs)
			UApplication::ProcessAndSleep();
		URegularTransport::Dispose(c);
	}
}

THttpTransportObj *Checked(THttpTransport inTunnel)
{
	Require(inTunnel);
	return inTunnel;
}

bool KeepRecord(const void *inAddress, u32 inSize, u8 *outRecord, u32 &outSize)
{
	// Only IP and internet-name records are kept; any other input makes the connect calls return
	// without doing anything.
	if (!inAddress || inSize < 2) return false;
	u16 type;
	UMemory::Copy(&type, inAddress, 2);
	if (type != addressType_IP && type != addressType_InternetName) return false;
	// Records longer than kMaxRecord are cut short, and the rest of the array is zeroed.
	outSize = inSize < kMaxRecord ? inSize : kMaxRecord;
	UMemory::Clear(outRecord, kMaxRecord);
	UMemory::Copy(outRecord, inAddress, outSize);
	return true;
}

void StartBoth(THttpTransportObj *inT)
{
	// Both sides count as down until they come up, so the time-out closes the tunnel if either
	// fails to connect in time.
	inT->sendDown = inT->recvDown = true;
	ConnectSide(inT, inT->send);
	ConnectSide(inT, inT->recv);
	RestartTimer(inT, _HTConnectMillisecs);
}

}

CTunnelFrameReader::CTunnelFrameReader()
	: mData(nullptr), mCapacity(0), mEnd(0), mOffset(0)
{
	Restart();
}

CTunnelFrameReader::~CTunnelFrameReader()
{
	if (mData) UMemory::Dispose((TPtr)mData);
}

// Resets parsing only; kept data and its offsets survive, so bytes received before a reconnect can
// still be read.
void CTunnelFrameReader::Restart()
{
	mState = state_Header;
	mHeaderSize = mLineLength = 0;
	mFrameHeaderSize = 0;
	mFrameType = 0;
	mRemaining = 0;
}

bool CTunnelFrameReader::IsInDataFrame() const
{
	// True only part way through a data frame's payload, after its whole head was read.
	return mState == state_Streaming && mFrameHeaderSize == kTunnelFrameHeaderSize
		&& mFrameType == tunnelFrame_Data && mRemaining > 0;
}

void CTunnelFrameReader::Feed(const void *inData, u32 inSize)
{
	const u8 *p = (const u8 *)inData;
	// Each pass takes one header step or one frame; Failed or Closed stops it with the remaining
	// bytes unread.
	while (inSize) {
		if (mState == state_Header) FeedHeader(p, inSize);
		else if (mState == state_FirstFrame || mState == state_Streaming) FeedFrames(p, inSize);
		else return;
	}
}

// Lines end with LF (CR before it optional); an empty line ends the header.
void CTunnelFrameReader::FeedHeader(const u8 *&ioData, u32 &ioSize)
{
	while (ioSize) {
		u8 c = *ioData++;
		ioSize--;
		// mHeaderSize counts every byte of the header, CR and LF included; mLineLength counts a
		// line without CR. Example: "HTTP/1.0 200 OK\r\n\r\n" ends at the second LF, where the
		// line length is zero.
		if (++mHeaderSize > kTunnelMaxResponseHeader) {
			mState = state_Failed;
			return;
		}
		if (c == '\n') {
			if (!mLineLength) {
				mState = state_FirstFrame;
				return;
			}
			mLineLength = 0;
		} else if (c != '\r' && ++mLineLength > kTunnelMaxHeaderLine) {
			mState = state_Failed;
			return;
		}
	}
}

void CTunnelFrameReader::FeedFrames(const u8 *&ioData, u32 &ioSize)
{
	// The 8-byte head may arrive split over several Feed calls; it is collected in mFrameHeader
	// first.
	if (mFrameHeaderSize < kTunnelFrameHeaderSize) {
		u32 n = kTunnelFrameHeaderSize - mFrameHeaderSize;
		if (n > ioSize) n = ioSize;
		UMemory::Copy(mFrameHeader + mFrameHeaderSize, ioData, n);
		mFrameHeaderSize += n;
		ioData += n;
		ioSize -= n;
		if (mFrameHeaderSize < kTunnelFrameHeaderSize) return;
		mFrameType = ReadBE32(mFrameHeader);
		mRemaining = ReadBE32(mFrameHeader + 4);
		// A response must begin with a padding frame; any other first frame marks the stream as
		// failed.
		if (mState == state_FirstFrame && mFrameType != tunnelFrame_Padding) {
			mState = state_Failed;
			return;
		}
		// Any type other than data or padding marks the stream as closed.
		if (mFrameType != tunnelFrame_Data && mFrameType != tunnelFrame_Padding) {
			mState = state_Closed;
			return;
		}
	}
	u32 n = mRemaining < ioSize ? mRemaining : ioSize;
	// Only data payloads are kept; padding bytes are skipped.
	if (mFrameType == tunnelFrame_Data) Keep(ioData, n);
	ioData += n;
	ioSize -= n;
	mRemaining -= n;
	if (mRemaining) return;
	// Resetting the head count makes the next call start a new frame.
	mFrameHeaderSize = 0;
	if (mState == state_FirstFrame) mState = state_Streaming;
}

void CTunnelFrameReader::Keep(const u8 *inData, u32 inSize)
{
	if (!inSize) return;
	// Moves unread bytes to the front before growing. Example: capacity 16384, end 16000, offset
	// 10000, 2000 new bytes: 6000 bytes move down, end becomes 8000 after the copy, with no
	// reallocation.
	if (mOffset && mEnd + inSize > mCapacity) {
		std::memmove(mData, mData + mOffset, mEnd - mOffset);
		mEnd -= mOffset;
		mOffset = 0;
	}
	if (mEnd + inSize > mCapacity) {
		u32 capacity = mCapacity ? mCapacity : kInitialKept;
		while (capacity < mEnd + inSize) capacity *= 2;
		mData = mData ? (u8 *)UMemory::Reallocate((TPtr)mData, capacity) : (u8 *)UMemory::New(capacity);
		mCapacity = capacity;
	}
	UMemory::Copy(mData + mEnd, inData, inSize);
	mEnd += inSize;
}

u32 CTunnelFrameReader::Read(void *outData, u32 inMaxSize)
{
	u32 n = GetAvailable() < inMaxSize ? GetAvailable() : inMaxSize;
	if (!n) return 0;
	UMemory::Copy(outData, mData + mOffset, n);
	mOffset += n;
	// When everything has been read the buffer restarts at the front, so compaction is seldom
	// needed.
	if (mOffset == mEnd) mOffset = mEnd = 0;
	return n;
}

u32 _HTDataFrameSize(u32 inDataSize)
{
	u32 size = kTunnelFrameHeaderSize + inDataSize;
	// With head size h and block size B, d data bytes take h+d bytes, or a whole block when h+d+h
	// < B; a shorter remainder could not hold a padding head, so it is left unpadded.
	return size + kTunnelFrameHeaderSize < kTunnelBlockSize ? (u32)kTunnelBlockSize : size;
}

void _HTWriteDataFrame(const void *inData, u32 inDataSize, void *outFrame)
{
	u8 *p = (u8 *)outFrame;
	WriteBE32(p, tunnelFrame_Data);
	WriteBE32(p + 4, inDataSize);
	UMemory::Copy(p + kTunnelFrameHeaderSize, inData, inDataSize);
	u32 used = kTunnelFrameHeaderSize + inDataSize;
	u32 total = _HTDataFrameSize(inDataSize);
	if (total > used) _HTWritePaddingFrame(total - used, p + used);
}

void _HTWritePaddingFrame(u32 inFrameSize, void *outFrame)
{
	u8 *p = (u8 *)outFrame;
	WriteBE32(p, tunnelFrame_Padding);
	// The length field excludes the head, so inFrameSize must be at least kTunnelFrameHeaderSize.
	WriteBE32(p + 4, inFrameSize - kTunnelFrameHeaderSize);
	UMemory::Clear(p + kTunnelFrameHeaderSize, inFrameSize - kTunnelFrameHeaderSize);
}

bool _HTJoinPairs(CPtrList<SSendData> &ioList, u64 inEnd, const u64 *inBlockStarts, u32 inCount)
{
	// Walks back from the end position, giving each buffer its start offset on the connection.
	// Example: inEnd 100 with a last buffer of 40 gives 60; if 60 is a noted block start, the
	// buffer before it must be an 8-byte head, and the two become one frame starting at 52.
	u64 at = inEnd;
	for (u32 i = ioList.GetItemCount(); i > 0; i--) {
		SSendData *block = ioList.GetItem(i);
		at -= block->size;
		if (!std::binary_search(inBlockStarts, inBlockStarts + inCount, at)) continue;
		SSendData *head = i > 1 ? ioList.GetItem(i - 1) : nullptr;
		// A noted block without its head in front of it cannot be rebuilt, so the rescue fails.
		if (!head || head->size != kTunnelFrameHeaderSize) return false;
		u8 *frame = (u8 *)URegularTransport::NewBuffer(head->size + block->size);
		UMemory::Copy(frame, head->data, head->size);
		UMemory::Copy(frame + head->size, block->data, block->size);
		URegularTransport::DisposeBuffer(head->data);
		URegularTransport::DisposeBuffer(block->data);
		head->data = frame;
		head->size += block->size;
		ioList.RemoveItem(i);
		UMemory::Dispose((TPtr)block);
		at -= kTunnelFrameHeaderSize;
		i--;
	}
	return true;
}

bool _HTIsLoopbackServer(const void *inAddress, u32 inSize)
{
	const u8 *a = (const u8 *)inAddress;
	if (!a || inSize < 5) return false;
	u16 type;
	UMemory::Copy(&type, a, 2);
	// IP records hold the address bytes at offsets 4 to 7; name records hold a length byte at 4
	// followed by the name text, clipped to the record size.
	if (type == addressType_IP) return inSize >= 12 && a[4] == 127 && a[5] == 0 && a[6] == 0 && a[7] == 1;
	if (type != addressType_InternetName) return false;
	u32 length = a[4] < inSize - 5 ? a[4] : inSize - 5;
	const u8 *colon = (const u8 *)UMemory::SearchByte(':', a + 5, length);
	u32 hostLength = colon ? (u32)(colon - (a + 5)) : length;
	return hostLength == 9 && UMemory::Equal(a + 5, "127.0.0.1", 9);
}

u32 _HTHostText(const void *inAddress, u32 inSize, const void *inLocal, char *outText, u32 inMaxSize)
{
	const u8 *a = (const u8 *)inAddress;
	if (!a || inSize < 5 || !inMaxSize) return 0;
	u16 type, port;
	UMemory::Copy(&type, a, 2);
	UMemory::Copy(&port, a + 2, 2);
	// The local address is used only for a loopback server; its address bytes follow the 4-byte
	// record head.
	const u8 *local = inLocal && _HTIsLoopbackServer(inAddress, inSize) ? (const u8 *)inLocal + 4 : nullptr;
	int n = 0;
	if (type == addressType_IP && inSize >= 12) {
		const u8 *b = local ? local : a + 4;
		n = port ? std::snprintf(outText, inMaxSize, "%d.%d.%d.%d:%hu", b[0], b[1], b[2], b[3], port)
			: std::snprintf(outText, inMaxSize, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
	} else if (type == addressType_InternetName) {
		u32 length = a[4] < inSize - 5 ? a[4] : inSize - 5;
		const char *text = (const char *)a + 5;
		const char *colon = (const char *)UMemory::SearchByte(':', text, length);
		// With a local address, a numeric port wins over any port in the name text; without one, a
		// name that already contains a colon is written as it stands.
		if (local) {
			const char *textPort = colon ? colon + 1 : "";
			int textPortLength = colon ? (int)(text + length - textPort) : 0;
			if (port) n = std::snprintf(outText, inMaxSize, "%d.%d.%d.%d:%hu", local[0], local[1], local[2], local[3], port);
			else if (textPortLength) n = std::snprintf(outText, inMaxSize, "%d.%d.%d.%d:%.*s", local[0], local[1],
				local[2], local[3], textPortLength, textPort);
			else n = std::snprintf(outText, inMaxSize, "%d.%d.%d.%d", local[0], local[1], local[2], local[3]);
		} else if (!port || colon) n = std::snprintf(outText, inMaxSize, "%.*s", (int)length, text);
		else n = std::snprintf(outText, inMaxSize, "%.*s:%hu", (int)length, text, port);
	} else outText[0] = 0;
	if (n < 0) n = 0;
	// snprintf reports the untruncated length, so the result is clipped to what fits. Example:
	// inMaxSize 10 with 14 characters returns 9.
	return (u32)n < inMaxSize ? (u32)n : inMaxSize - 1;
}

u32 _HTRequestHeader(bool inIsPost, const char *inHostText, const char *inSessionText, char *outText, u32 inMaxSize)
{
	int n = inIsPost
		? std::snprintf(outText, inMaxSize, "POST http://%s/%s HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n"
			"Pragma: no-cache\r\nHost: %s\r\nContent-Length: %u\r\nContent-Type: %s\r\n\r\n",
			inHostText, inSessionText, inHostText, kTunnelPostLength, kContentType)
		: std::snprintf(outText, inMaxSize, "GET http://%s/%s HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n"
			"Pragma: no-cache\r\nHost: %s\r\nAccept: %s\r\n\r\n", inHostText, inSessionText, inHostText, kContentType);
	if (n < 0) return 0;
	return (u32)n < inMaxSize ? (u32)n : inMaxSize - 1;
}

bool _HTProxyAddress(const char *inText, u32 inSize, void *outAddress, u32 &outSize)
{
	if (!inSize || inSize > 255) return false;
	SInternetNameAddress a = {};
	a.type = addressType_InternetName;
	// A text without a colon gets port 80; one with a colon keeps its port in the text and leaves
	// the numeric port zero.
	a.port = UMemory::SearchByte(':', inText, inSize) ? 0 : 80;
	a.name[0] = (u8)inSize;
	UMemory::Copy(a.name + 1, inText, inSize);
	// Two bytes of type, two of port and one length byte come before the name; this is also why
	// the name is limited to 255 bytes.
	outSize = inSize + 5;
	UMemory::Copy(outAddress, &a, outSize);
	return true;
}

void UHttpTransport::Init()
{
	// Repeat calls do nothing once the sweep timer exists; the lists are created only once.
	if (gSweepTimer) return;
	if (!gTunnels) gTunnels = new CPtrList<THttpTransportObj>;
	if (!gClosing) gClosing = new CPtrList<TRegularTransportObj>;
	gSweepTimer = UTimer::StartNew(SweepMessage, nullptr, _HTSweepMillisecs, _HTSweepMillisecs);
	UProgramCleanup::InstallAppl(Cleanup);
}

THttpTransport UHttpTransport::New(u32 inKind, u32 inOptions)
{
	// Zero-filled first, so the cleanup path can tell which timers exist from null fields.
	void *block = UMemory::NewClear(sizeof(THttpTransportObj));
	THttpTransportObj *t = new (block) THttpTransportObj();
	try {
		t->kind = inKind;
		t->options = inOptions;
		t->send = NewConnection(t);
		t->recv = NewConnection(t);
		t->sendConnecting = t->recvConnecting = true;
		t->timer = UTimer::New(TimerMessage, t);
		t->retryTimer = UTimer::New(RetryMessage, t);
		UGUID::Generate(t->session);
		if (gTunnels) gTunnels->AddItem(t);
	} catch (...) {
		if (t->timer) UTimer::Dispose(t->timer);
		if (t->retryTimer) UTimer::Dispose(t->retryTimer);
		URegularTransport::Dispose(t->send);
		URegularTransport::Dispose(t->recv);
		t->~THttpTransportObj();
		UMemory::Dispose((TPtr)block);
		throw;
	}
	return t;
}

void UHttpTransport::Dispose(THttpTransport inT)
{
	if (!inT) return;
	if (gTunnels) gTunnels->RemoveItem(inT);
	// Pending messages for this tunnel and its owner are removed before the memory is freed, so
	// none run on a disposed object.
	UApplication::FlushMessages(ConnectionMessage, inT, nullptr);
	if (inT->proc) UApplication::FlushMessages(inT->proc, inT->context, inT->object);
	UTimer::Dispose(inT->timer);
	UTimer::Dispose(inT->retryTimer);
	try {
		// Closes the connections unless CloseTunnel already did; the HandOver calls then detach
		// anything left after a throw.
		if (!inT->closed) CloseConnections(inT);
	} catch (...) {
	}
	HandOver(inT, inT->send);
	HandOver(inT, inT->recv);
	DisposeQueued(inT->queued);
	if (inT->blockStarts) UMemory::Dispose((TPtr)inT->blockStarts);
	inT->~THttpTransportObj();
	UMemory::Dispose((TPtr)inT);
}

void UHttpTransport::SetMessageHandler(THttpTransport inT, TMessageProc inProc, void *inContext, void *inObject)
{
	Checked(inT);
	inT->proc = inProc;
	inT->context = inContext;
	inT->object = inObject;
}

void UHttpTransport::PostMessage(THttpTransport inT, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority)
{
	Checked(inT);
	if (inT->proc) UApplication::PostMessage(inMsg, inData, inDataSize, inPriority, inT->proc, inT->context, inT->object);
}

bool UHttpTransport::IsConnected(THttpTransport inT)
{
	return Checked(inT)->established && !inT->closed;
}

void UHttpTransport::StartConnect(THttpTransport inT, const void *inAddress, u32 inAddressSize, u32 inSeconds)
{
	Checked(inT);
	if (!KeepRecord(inAddress, inAddressSize, inT->address, inT->addressSize)) return;
	inT->viaFirewall = false;
	inT->seconds = inSeconds;
	StartBoth(inT);
}

void UHttpTransport::StartConnectThruFirewall(THttpTransport inT, const void *inAddress, u32 inAddressSize,
	const void *inFirewall, u32 inFirewallSize, u32 inSeconds, u32 inOptions)
{
	Checked(inT);
	if (!KeepRecord(inAddress, inAddressSize, inT->address, inT->addressSize)) return;
	if (!KeepRecord(inFirewall, inFirewallSize, inT->firewall, inT->firewallSize)) __Fail(errorType_Transport, 101);
	inT->viaFirewall = true;
	inT->seconds = inSeconds;
	inT->firewallOptions = inOptions;
	StartBoth(inT);
}

u16 UHttpTransport::GetConnectStatus(THttpTransport inT)
{
	Checked(inT);
	// Returns 2 while a side is down, and fails instead once the tunnel is closed; otherwise 3
	// when established, or 1 before that.
	if (inT->sendDown || inT->recvDown) {
		if (inT->closed) __Fail(errorType_Transport, 111);
		return 2;
	}
	return inT->established ? 3 : 1;
}

void UHttpTransport::Disconnect(THttpTransport inT)
{
	CloseTunnel(Checked(inT));
}

void UHttpTransport::SendBuffer(THttpTransport inT, void *inBuffer)
{
	bool handedOver;
	try {
		// Every path takes ownership of inBuffer: it is handed over as a block, or copied by Send
		// and freed here, or freed before the exception is rethrown.
		handedOver = inBuffer && HandOverBlock(Checked(inT), inBuffer);
		if (!handedOver) Send(inT, inBuffer, URegularTransport::GetBufferSize(inBuffer));
	} catch (...) {
		URegularTransport::DisposeBuffer(inBuffer);
		throw;
	}
	if (!handedOver) URegularTransport::DisposeBuffer(inBuffer);
	else if (!inT->recvDown) KeepAliveAfterData(inT);
}

void UHttpTransport::Send(THttpTransport inT, const void *inData, u32 inSize)
{
	Checked(inT);
	// Data is dropped after closing, or when there is no send connection and none is being
	// reopened.
	if (!inSize || !inData || inT->closed || (!inT->send && !inT->sendDown)) return;
	if (SendUnjoined(inT, inData, inSize)) return;
	void *frame = URegularTransport::NewBuffer(_HTDataFrameSize(inSize));
	_HTWriteDataFrame(inData, inSize, frame);
	SendFrame(inT, frame);
}

bool UHttpTransport::ReceiveBuffer(THttpTransport inT, void *&outBuffer, u32 &outSize)
{
	outBuffer = nullptr;
	outSize = 0;
	u32 available = Checked(inT)->reader.GetAvailable();
	if (!available) return false;
	outBuffer = URegularTransport::NewBuffer(available);
	// The returned buffer is sized to everything the reader held at that moment.
	outSize = Receive(inT, outBuffer, available);
	return true;
}

u32 UHttpTransport::Receive(THttpTransport inT, void *outData, u32 inMaxSize)
{
	if (!inT || !outData) return 0;
	// Any read clears a NotifyReceivedSize threshold.
	inT->requested = 0;
	u32 n = inT->reader.Read(outData, inMaxSize);
	// Once the kept bytes fall below kTunnelMaxKept after a pause, pumping resumes through a
	// queued message.
	if (n && inT->readPaused && inT->reader.GetAvailable() < kTunnelMaxKept) {
		inT->readPaused = false;
		PostToSelf(inT);
	}
	return n;
}

u32 UHttpTransport::GetReceiveSize(THttpTransport inT)
{
	return inT ? inT->reader.GetAvailable() : 0;
}

u32 UHttpTransport::GetUnsentSize(THttpTransport inT)
{
	Checked(inT);
	// While the send side is down, the sizes of the queued frames are counted instead, padding
	// included.
	if (!inT->sendDown && inT->send) return URegularTransport::GetUnsentSize(inT->send);
	u32 total = 0;
	for (u32 i = 1; i <= inT->queued.GetItemCount(); i++) total += inT->queued.GetItem(i)->size;
	return total;
}

void UHttpTransport::NotifyReceivedSize(THttpTransport inT, u32 inSize)
{
	// A size of zero only clears the threshold; a nonzero size reports at once if enough data is
	// already waiting.
	Checked(inT)->requested = inSize;
	if (inSize) PostDataToOwner(inT);
}

void UHttpTransport::NotifyReadyToSend(THttpTransport inT)
{
	Checked(inT);
	if (!inT->sendDown && inT->send) URegularTransport::NotifyReadyToSend(inT->send);
}

bool UHttpTransport::IsReadyToSend(THttpTransport inT)
{
	Checked(inT);
	return !inT->sendDown && inT->send && URegularTransport::IsReadyToSend(inT->send);
}
