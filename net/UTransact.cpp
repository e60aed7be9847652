/*
 * Runs a numbered request-and-reply protocol over a transport: after a 12-byte handshake and its
 * 8-byte reply, every packet is a 20-byte big-endian header followed by its data. Each direction
 * of a transaction is an entry on one connection-wide list; awaited replies and incoming requests
 * are also kept in a seeded hash by id, and complete unclaimed incoming requests are kept in a
 * heap ordered by arrival. Pump reads headers and bodies from the transport, and CompletePacket
 * hands each finished packet to its entry, creating entries for new requests. Sessions pair an
 * outgoing entry with an incoming one, and a single timer serves the handshake's time-out and
 * every session's reply time-out. The caller calls StartConnect, then polls GetConnectStatus until
 * it returns 3, and only then uses sessions.
 */
#include "UTransact.h"
#include "UTransport.h"
#include "UFieldData.h"
#include "UApplication.h"
#include "UError.h"
#include "UMemory.h"
#include "UTimer.h"
#include "UByteOrder.h"
#include "UDateTime.h"
#include <new>

// Read at each SendHandshake, so a change takes effect at the next handshake.
u32 _UTHandshakeTimeout = 20000;
// Copied into a connection at New and from there into each new session, so a change only reaches
// connections made afterwards.
u32 _UTSessionTimeout = 200000;
// Settle checks it each time an incoming request first counts as incomplete.
u32 _UTMaxIncompleteRequests = kTransactMaxIncompleteRequests;

namespace {

// Only the last two kinds are indexed by id (IsIndexed), because only they are looked up when a
// packet arrives.
enum {
	kind_OutgoingRequest = 1,
	kind_OutgoingReply = 2,
	kind_IncomingRequest = 3,
	kind_AwaitedReply = 4
};

enum {
	// Set by SessionTimerProc; from then on IsSessionReceiveComplete raises a transport error.
	session_TimedOut = 1,
	session_ReplyAwaited = 2	// counted among the replies the event loop holds painting for
};

enum {
	// Claimed: a receive session took the request. GotPacket: at least one data packet reached the
	// entry. CountedIncomplete: the entry is counted in incompleteCount.
	entry_Claimed = 2,
	entry_GotPacket = 4,
	entry_CountedIncomplete = 8
};

// Header bytes as WritePacket writes them: 0 is zero, 1 is the reply flag, 2-3 the type, 4-7 the
// id, 8-11 the error, 12-15 the transaction's total and 16-19 this packet's data size.
const u32 kHeaderSize = 20;
const u32 kHandshakeSize = 12;
const u32 kHandshakeReplySize = 8;
// The first word of both the handshake and its reply.
const u32 kMagicTRTP = 0x54525450;
// Must be a power of two, because BucketOf masks with bucketCount - 1.
const u32 kFirstBucketCount = 64;

// One direction of one transaction, on the connection's list from Append until Unlink or the
// connection's Dispose; data collects the bytes received so far.
struct STransactEntry {
	STransactEntry *next;
	STransactEntry *prev;
	STransactEntry *sameBucket;	// the next entry of its bucket of the id lookup, in list order
	THdl data;
	// The announced size of the whole transaction; transferred counts the bytes seen, so the entry
	// is complete once transferred >= total.
	u32 total;
	u32 transferred;
	u32 id;
	u32 error;
	u16 type;
	u16 kind;
	u8 flags;
	TTransactSessionObj *session;	// the session holding it, if any
	u64 arrival;	// incoming requests: their place in arrival order
	u32 readyPlace;	// 1-based place in the heap of complete unclaimed requests; 0 = not there
};

// The header of the packet being read: size is this packet's data, total is the whole
// transaction's.
struct SPacketHeader {
	bool isReply;
	u16 type;
	u32 id;
	u32 error;
	u32 total;
	u32 size;
};

}

// Created by placement new in zeroed memory, so every field starts at zero or null except failure.
struct TTransactObj {
	TTransport transport;
	TMessageProc proc;
	void *context;
	// The list keeps append order; for incoming requests this is also arrival order, because each
	// one is appended at its first packet.
	STransactEntry *entries;
	STransactEntry *lastEntry;
	// Awaited replies and incoming requests by id: buckets of a hash seeded per connection, so that a server
	// cannot choose ids that share one.
	STransactEntry **buckets;
	u32 bucketCount;	// a power of two
	// Indexed entries; when it exceeds twice bucketCount, the buckets grow.
	u32 indexedCount;
	u32 hashSeed;
	// Complete unclaimed requests, a heap by arrival: the claim the application makes takes the top.
	STransactEntry **ready;
	// readyCount is the heap's size and readyRoom the slots allocated; readyCount <= requestCount
	// <= readyRoom.
	u32 readyCount;
	u32 readyRoom;
	u32 requestCount;	// incoming request entries, for which the heap keeps room
	u32 incompleteCount;	// incoming requests whose data is still missing
	// 64 bits, so arrival numbers never wrap and never tie.
	u64 arrivals;
	// The body of the packet being read; on completion it is handed to its entry or kept for the
	// next packet.
	THdl packet;
	SPacketHeader header;
	// remaining == 0 means a header is read next; otherwise received bytes of the body are in
	// packet and remaining are still missing.
	u32 remaining;
	u32 received;
	u32 lastID;
	u32 protocolID;
	u16 subVersion;
	u32 handshakeDeadline;	// when the handshake times out, while handshakeTiming
	u32 sessionTimeout;
	// One timer for the reply time-outs of all sessions and for the handshake's, due no later than the earliest of
	// them: a system timer set and killed per request would cost more calls to the system than the request's own
	// send. A handshake answered in time leaves it running for the login's time-out, at no call.
	TTimer sessionTimer;
	// The deadline the timer was last started for, compared with wrap-around arithmetic.
	u32 sessionTimerDue;
	SError failure;	// why receiving stopped for good
	// Set only by a valid handshake reply; Pump does nothing until it is set.
	bool established;
	// The handshake was sent since the last StartConnect.
	bool requestSent;
	bool handshakeTimedOut;
	bool handshakeTiming;
	bool receiveFailed;
	bool headerAwaited;	// the transport will post 100 once a header's bytes are in: no need to tell it again
	// The handshake's reply is counted among the replies the event loop holds painting for, as a session's is:
	// the user waits for it, and it comes as promptly.
	bool handshakeAwaited;

	// failure gets a value here so that it is a valid error before any failure is recorded.
	TTransactObj() : failure(errorType_General, 1) {}
};

// A send session owns both of its entries; a receive session owns its outgoing reply and takes the
// claimed request as incoming. Both pointers and connection are null after DetachSession.
struct TTransactSessionObj {
	TTransact connection;
	u32 timeout;
	u32 deadline;	// when the reply time-out fires, while it runs
	bool timing;	// the reply time-out runs
	STransactEntry *outgoing;
	STransactEntry *incoming;
	u8 flags;	// session_ bits
};

namespace {

// Ids run from 1 to 0xFFFFFFFF and skip 0: a lastID of 5 gives 6, and 0xFFFFFFFF gives 1.
u32 NextID(TTransactObj *inC)
{
	inC->lastID = inC->lastID == 0xFFFFFFFF ? 1 : inC->lastID + 1;
	return inC->lastID;
}

// Zeroed, so the entry is unlinked, has no flags, no data and readyPlace 0; callers treat a failed
// allocation as a thrown error.
STransactEntry *NewEntry(u16 inKind, u32 inID, u16 inType)
{
	STransactEntry *e = (STransactEntry *)UMemory::NewClear(sizeof(STransactEntry));
	e->kind = inKind;
	e->id = inID;
	e->type = inType;
	return e;
}

bool IsIndexed(const STransactEntry *inEntry)
{
	return inEntry->kind == kind_IncomingRequest || inEntry->kind == kind_AwaitedReply;
}

// Mixes the id with the connection's seed through xor-shifts and multiplies, then keeps the low
// bits: with 64 buckets, the low 6 bits of the mixed value.
u32 BucketOf(const TTransactObj *inC, u32 inID)
{
	u32 h = inID ^ inC->hashSeed;
	h ^= h >> 16;
	h *= 0x85EBCA6B;
	h ^= h >> 13;
	h *= 0xC2B2AE35;
	h ^= h >> 16;
	return h & (inC->bucketCount - 1);
}

// Appends at the tail of the chain, so each chain keeps list order; the cost grows with the
// chain's length.
void AddToBucket(TTransactObj *inC, STransactEntry *inEntry)
{
	STransactEntry **p = &inC->buckets[BucketOf(inC, inEntry->id)];
	while (*p) p = &(*p)->sameBucket;
	*p = inEntry;
	inEntry->sameBucket = nullptr;
}

// Best effort: when there is no memory for more buckets the lookup stays right, only slower.
void GrowBuckets(TTransactObj *inC)
{
	STransactEntry **buckets;
	try {
		buckets = (STransactEntry **)UMemory::NewClear(sizeof(STransactEntry *) * inC->bucketCount * 4);
	} catch (const SError &) {
		return;
	}
	UMemory::Dispose((TPtr)inC->buckets);
	inC->buckets = buckets;
	inC->bucketCount *= 4;
	// Rebuilt by walking the list in order, so each chain stays in list order.
	for (STransactEntry *e = inC->entries; e; e = e->next)
		if (IsIndexed(e)) AddToBucket(inC, e);
}

// Adds at the tail. Kinds 3 and 4 are also hashed, and indexedCount is checked against twice
// bucketCount after each one.
void Append(TTransactObj *inC, STransactEntry *inEntry)
{
	inEntry->prev = inC->lastEntry;
	inEntry->next = nullptr;
	if (inC->lastEntry) inC->lastEntry->next = inEntry;
	else inC->entries = inEntry;
	inC->lastEntry = inEntry;
	if (!IsIndexed(inEntry)) return;
	AddToBucket(inC, inEntry);
	if (++inC->indexedCount > inC->bucketCount * 2) GrowBuckets(inC);
}

// Arrival numbers are unique, so this is a strict order with no ties.
bool ComesFirst(const STransactEntry *inA, const STransactEntry *inB)
{
	return inA->arrival < inB->arrival;
}

// Keeps readyPlace equal to the entry's slot + 1, so a readyPlace of 0 can mean "not in the heap".
void PlaceReady(TTransactObj *inC, u32 inPlace, STransactEntry *inEntry)
{
	inC->ready[inPlace - 1] = inEntry;
	inEntry->readyPlace = inPlace;
}

// Moves parents down into the hole until e's parent came earlier; the parent of place p is p / 2,
// so place 5 is compared with place 2 and then with place 1.
void SiftUp(TTransactObj *inC, u32 inPlace)
{
	STransactEntry *e = inC->ready[inPlace - 1];
	while (inPlace > 1 && ComesFirst(e, inC->ready[inPlace / 2 - 1])) {
		PlaceReady(inC, inPlace, inC->ready[inPlace / 2 - 1]);
		inPlace /= 2;
	}
	PlaceReady(inC, inPlace, e);
}

// Moves the earlier child up into the hole until neither child came before e; the children of
// place p are places 2p and 2p + 1.
void SiftDown(TTransactObj *inC, u32 inPlace)
{
	STransactEntry *e = inC->ready[inPlace - 1];
	for (;;) {
		u32 child = inPlace * 2;
		if (child > inC->readyCount) break;
		// child < readyCount means the right child exists.
		if (child < inC->readyCount && ComesFirst(inC->ready[child], inC->ready[child - 1])) child++;
		if (!ComesFirst(inC->ready[child - 1], e)) break;
		PlaceReady(inC, inPlace, inC->ready[child - 1]);
		inPlace = child;
	}
	PlaceReady(inC, inPlace, e);
}

// Never allocates: room for every incoming request was made when its entry was.
void AddReady(TTransactObj *inC, STransactEntry *inEntry)
{
	PlaceReady(inC, ++inC->readyCount, inEntry);
	SiftUp(inC, inC->readyCount);
}

// Fills the hole with the last element and sifts it both ways, because it may have come earlier or
// later than the hole's neighbours.
void RemoveReady(TTransactObj *inC, STransactEntry *inEntry)
{
	u32 place = inEntry->readyPlace;
	inEntry->readyPlace = 0;
	STransactEntry *last = inC->ready[--inC->readyCount];
	// The removed entry held the last slot, so shrinking the heap was enough.
	if (place > inC->readyCount) return;
	PlaceReady(inC, place, last);
	SiftUp(inC, place);
	// SiftUp may have moved last, so its current place is read back from the entry.
	SiftDown(inC, last->readyPlace);
}

// Makes room for one more request before its entry exists, doubling from 16 slots: a requestCount
// of 16 with 16 slots becomes 32 slots.
void MakeRoomForRequest(TTransactObj *inC)
{
	if (inC->requestCount < inC->readyRoom) return;
	u32 room = inC->readyRoom ? inC->readyRoom * 2 : 16;
	inC->ready = (STransactEntry **)UMemory::Reallocate((TPtr)inC->ready, sizeof(STransactEntry *) * room);
	inC->readyRoom = room;
}

[[noreturn]] void FailReceiving(TTransactObj *inC, const SError &inError);

// Counts a session at most once with the application; EndReplyWait undoes it.
void AwaitReply(TTransactSessionObj *inSession)
{
	if (inSession->flags & session_ReplyAwaited) return;
	inSession->flags |= session_ReplyAwaited;
	UApplication::NoteReplyAwaited();
}

void EndReplyWait(TTransactSessionObj *inSession)
{
	if (!inSession || !(inSession->flags & session_ReplyAwaited)) return;
	inSession->flags &= ~session_ReplyAwaited;
	UApplication::NoteReplyEnded();
}

// Keeps an incoming request's place among the incomplete ones (capped) and among the claimable complete ones.
void Settle(TTransactObj *inC, STransactEntry *inEntry)
{
	bool incomplete = inEntry->transferred < inEntry->total;
	bool counted = inEntry->flags & entry_CountedIncomplete;
	if (incomplete && !counted) {
		// Checked before counting, so FailReceiving throws while the entry is still uncounted and
		// the count stays exact.
		if (inC->incompleteCount >= _UTMaxIncompleteRequests)
			FailReceiving(inC, SError(errorType_Transport, errorID_TooManyIncompleteTransacts, __FILE__, __LINE__,
				false, false));
		inC->incompleteCount++;
		inEntry->flags |= entry_CountedIncomplete;
	} else if (!incomplete && counted) {
		inC->incompleteCount--;
		inEntry->flags &= ~entry_CountedIncomplete;
	}
	// Only complete requests that no session has claimed belong in the heap.
	bool claimable = !incomplete && !(inEntry->flags & entry_Claimed);
	if (claimable && !inEntry->readyPlace) AddReady(inC, inEntry);
	else if (!claimable && inEntry->readyPlace) RemoveReady(inC, inEntry);
}

// Removes the entry from its chain and, for incoming requests, from the heap, the incomplete count
// and requestCount. The id must be the one the entry was hashed with.
void Unindex(TTransactObj *inC, STransactEntry *inEntry)
{
	for (STransactEntry **p = &inC->buckets[BucketOf(inC, inEntry->id)]; *p; p = &(*p)->sameBucket)
		if (*p == inEntry) {
			*p = inEntry->sameBucket;
			break;
		}
	inC->indexedCount--;
	if (inEntry->kind != kind_IncomingRequest) return;
	if (inEntry->readyPlace) RemoveReady(inC, inEntry);
	if (inEntry->flags & entry_CountedIncomplete) inC->incompleteCount--;
	inC->requestCount--;
}

// Unindexing comes last; the list links are already cleared by then.
void Unlink(TTransactObj *inC, STransactEntry *inEntry)
{
	if (inEntry->prev) inEntry->prev->next = inEntry->next;
	else inC->entries = inEntry->next;
	if (inEntry->next) inEntry->next->prev = inEntry->prev;
	else inC->lastEntry = inEntry->prev;
	inEntry->next = inEntry->prev = nullptr;
	if (IsIndexed(inEntry)) Unindex(inC, inEntry);
}

// Accepts null. It also frees data, so callers that hand data elsewhere first set it to null.
void FreeEntry(STransactEntry *inEntry)
{
	if (!inEntry) return;
	UMemory::Dispose(inEntry->data);
	UMemory::Dispose((TPtr)inEntry);
}

// Matches kind as well as id, so a request and a reply with the same id stay apart; for duplicate
// ids it returns the earliest in list order.
STransactEntry *Find(TTransactObj *inC, u16 inKind, u32 inID)
{
	for (STransactEntry *e = inC->buckets[BucketOf(inC, inID)]; e; e = e->sameBucket)
		if (e->kind == inKind && e->id == inID) return e;
	return nullptr;
}

// Byte 0 is ignored, and any nonzero byte 1 marks a reply.
void ParseHeader(const u8 *inBytes, SPacketHeader &outHeader)
{
	outHeader.isReply = inBytes[1] != 0;
	outHeader.type = ReadBE16(inBytes + 2);
	outHeader.id = ReadBE32(inBytes + 4);
	outHeader.error = ReadBE32(inBytes + 8);
	outHeader.total = ReadBE32(inBytes + 12);
	outHeader.size = ReadBE32(inBytes + 16);
}

// Ends every reply wait, records the error, disconnects and throws; from then on every Pump
// rethrows the recorded error.
[[noreturn]] void FailReceiving(TTransactObj *inC, const SError &inError)
{
	for (STransactEntry *e = inC->entries; e; e = e->next)
		if (e->kind == kind_AwaitedReply) EndReplyWait(e->session);
	inC->receiveFailed = true;
	inC->failure = inError;
	UTransport::Disconnect(inC->transport);
	throw inError;
}

// Runs before the buffer is sized, so an announced size cannot make the connection allocate more
// than the limits allow.
void CheckSizes(TTransactObj *inC, const SPacketHeader &inHeader)
{
	if (inHeader.size > kTransactMaxPacketSize || inHeader.total > kTransactMaxTotalSize)
		FailReceiving(inC, SError(errorType_Transport, errorID_TransactTooLarge, __FILE__, __LINE__, false, false));
}

// Resizes the existing buffer instead of making a new one. An unread body cannot be skipped to
// reach the next header, so an allocation failure fails receiving.
void PreparePacketBuffer(TTransactObj *inC, u32 inSize)
{
	if (!inSize) return;
	try {
		if (inC->packet) UMemory::SetSize(inC->packet, inSize);
		else inC->packet = UMemory::NewHandle(inSize);
	} catch (const SError &e) {
		FailReceiving(inC, e);
	}
}

// The first packet's buffer becomes the entry's data with no copy; later packets are appended, and
// the summed size is checked against the total limit.
void TakePacket(TTransactObj *inC, STransactEntry *inEntry)
{
	if (!inEntry->data) {
		inEntry->data = inC->packet;
		inC->packet = nullptr;
		return;
	}
	u32 size = inC->header.size;
	if (UMemory::GetSize(inEntry->data) + size > kTransactMaxTotalSize)
		FailReceiving(inC, SError(errorType_Transport, errorID_TransactTooLarge, __FILE__, __LINE__, false, false));
	StHandleLocker lock(inC->packet);
	UMemory::Append(inEntry->data, lock.Data(), size);
}

// For a reply, Pump has already counted every read but the last, so only inLastRead is added. A
// 1000-byte reply read as 600 + 400 bytes gets 600 in Pump and 400 here. For a request, the whole
// size is added here.
void CompletePacket(TTransactObj *inC, u32 inLastRead)
{
	const SPacketHeader &h = inC->header;
	STransactEntry *e = Find(inC, h.isReply ? kind_AwaitedReply : kind_IncomingRequest, h.id);
	if (e) {
		e->error = h.error;
		e->type = h.type;
		// Each packet's header replaces the entry's total, type and error.
		e->total = h.total;
		e->flags |= entry_GotPacket;
		TakePacket(inC, e);
		e->transferred += h.isReply ? inLastRead : h.size;
		if (!h.isReply) Settle(inC, e);
		else if (e->transferred >= e->total) EndReplyWait(e->session);
		return;
	}
	// The packet stays in inC->packet and is reused for the next body.
	if (h.isReply) return;	// nobody waits for it
	// Room is made first, so AddReady never allocates; if this throws, no entry has been created
	// yet.
	MakeRoomForRequest(inC);
	e = NewEntry(kind_IncomingRequest, h.id, h.type);
	e->total = h.total;
	e->error = h.error;
	e->transferred = h.size;
	e->flags = entry_GotPacket;
	e->arrival = inC->arrivals++;
	e->data = inC->packet;
	inC->packet = nullptr;
	Append(inC, e);
	inC->requestCount++;
	// The entry is already listed and counted in requestCount, so if Settle throws on the cap,
	// Unindex and Dispose still balance.
	Settle(inC, e);
}

// Loops while the transport has bytes: remaining == 0 reads a header, otherwise it reads the body
// into packet at offset received. It returns quietly before the handshake and rethrows a recorded
// failure.
void Pump(TTransactObj *inC)
{
	if (!inC->established) return;
	if (inC->receiveFailed) throw inC->failure;
	for (;;) {
		if (inC->remaining == 0) {
			// While a header is awaited the transport posts 100 once its bytes are in, and it answers the size
			// without asking the system; bytes it holds already are taken at once, before that message runs.
			if (UTransport::GetReceiveSize(inC->transport) < kHeaderSize) {
				if (!inC->headerAwaited) UTransport::NotifyReceivedSize(inC->transport, kHeaderSize);
				inC->headerAwaited = true;
				return;
			}
			inC->headerAwaited = false;
			u8 bytes[kHeaderSize];
			if (UTransport::Receive(inC->transport, bytes, kHeaderSize) != kHeaderSize) return;
			ParseHeader(bytes, inC->header);
			CheckSizes(inC, inC->header);
			PreparePacketBuffer(inC, inC->header.size);
			inC->remaining = inC->header.size;
			inC->received = 0;
			continue;	// a packet of size 0 is consumed here without effect
		}
		u32 n;
		{
			StHandleLocker lock(inC->packet);
			n = UTransport::Receive(inC->transport, (u8 *)lock.Data() + inC->received, inC->remaining);
		}
		// Nothing is available now; remaining and received keep the position for the next call.
		if (!n) return;
		inC->received += n;
		inC->remaining -= n;
		if (inC->remaining) {
			// Awaited replies show progress before each packet ends, which
			// GetSessionReceiveTransferedSize reports.
			if (inC->header.isReply) {
				STransactEntry *e = Find(inC, kind_AwaitedReply, inC->header.id);
				if (e) {
					e->transferred += n;
					e->total = inC->header.total;
				}
			}
			continue;
		}
		CompletePacket(inC, n);
	}
}

// With no data only the header is sent; otherwise the header and the data are copied into one
// transport buffer. inTotal is whatever the caller announces.
void WritePacket(TTransactObj *inC, bool inIsReply, u16 inType, u32 inID, u32 inError, u32 inTotal, THdl inData)
{
	u32 size = inData ? UMemory::GetSize(inData) : 0;
	u8 header[kHeaderSize];
	header[0] = 0;
	header[1] = inIsReply ? 1 : 0;
	WriteBE16(header + 2, inType);
	WriteBE32(header + 4, inID);
	WriteBE32(header + 8, inError);
	WriteBE32(header + 12, inTotal);
	WriteBE32(header + 16, size);
	if (!size) {
		UTransport::Send(inC->transport, header, kHeaderSize);
		return;
	}
	u8 *buffer = (u8 *)UTransport::NewBuffer(kHeaderSize + size);
	UMemory::Copy(buffer, header, kHeaderSize);
	{
		StHandleLocker lock(inData);
		UMemory::Copy(buffer + kHeaderSize, lock.Data(), size);
	}
	UTransport::SendBuffer(inC->transport, buffer);
}

// Counts the handshake once with the application; EndHandshakeWait undoes it.
void AwaitHandshakeReply(TTransactObj *inC)
{
	if (inC->handshakeAwaited) return;
	inC->handshakeAwaited = true;
	UApplication::NoteReplyAwaited();
}

void EndHandshakeWait(TTransactObj *inC)
{
	if (!inC->handshakeAwaited) return;
	inC->handshakeAwaited = false;
	UApplication::NoteReplyEnded();
}

// Data arrival spends the transport's header notification, so headerAwaited is cleared before
// pumping. Every message, data arrival included, is then posted to the application's handler with
// the connection as its object.
void TransportMessage(void *inContext, void *, u32 inMsg, const void *, u32)
{
	TTransactObj *c = (TTransactObj *)inContext;
	if (inMsg == msg_DataArrived) {
		c->headerAwaited = false;
		try {
			Pump(c);
		} catch (const SError &) {
			// Kept in the connection: the next status or receive call raises it.
		}
	}
	if (c->proc) UApplication::PostMessage(inMsg, nullptr, 0, 0, c->proc, c->context, c);
}

// Wrap-around comparison: with deadline 0xFFFFFF00 and now 0x00000010, now - deadline is 0x110,
// which is positive, so the deadline is due. This holds while deadlines lie within 2^31 ms of now.
bool IsDue(u32 inDeadline, u32 inNow)
{
	return (s32)(inNow - inDeadline) >= 0;
}

// A deadline already past starts the timer with no delay.
void StartSessionTimer(TTransactObj *inC, u32 inDeadline, u32 inNow)
{
	UTimer::Start(inC->sessionTimer, IsDue(inDeadline, inNow) ? 0 : inDeadline - inNow, 0);
	inC->sessionTimerDue = inDeadline;
}

// Starts the time-out timer when it is not running or due later than the deadline.
void ArmTimeOut(TTransactObj *inC, u32 inDeadline, u32 inNow)
{
	// A new deadline replaces a running one only if it is earlier, so the timer always serves the
	// earliest deadline.
	if (!UTimer::IsRunning(inC->sessionTimer) || (s32)(inDeadline - inC->sessionTimerDue) < 0)
		StartSessionTimer(inC, inDeadline, inNow);
}

// Keeps the earliest of the deadlines it is given, by wrap-around comparison.
struct SNextDue {
	bool any = false;
	u32 deadline = 0;
	void Consider(u32 inDeadline)
	{
		if (!any || (s32)(inDeadline - deadline) < 0) deadline = inDeadline;
		any = true;
	}
};

// Times the handshake and the sessions out whose time has come, then waits for the earliest of the rest.
void SessionTimerProc(void *inContext, void *, u32, const void *, u32)
{
	TTransactObj *c = (TTransactObj *)inContext;
	u32 now = UDateTime::GetMilliseconds();
	SNextDue next;
	if (c->handshakeTiming && IsDue(c->handshakeDeadline, now)) {
		c->handshakeTiming = false;
		c->handshakeTimedOut = true;
		EndHandshakeWait(c);
		UTransport::PostMessage(c->transport, msg_TimeOut, nullptr, 0, 0);
	} else if (c->handshakeTiming) next.Consider(c->handshakeDeadline);
	for (STransactEntry *e = c->entries; e; e = e->next) {
		// Only outgoing-request entries carry a timed session, so each send session is checked
		// once.
		TTransactSessionObj *s = e->kind == kind_OutgoingRequest ? e->session : nullptr;
		if (!s || !s->timing) continue;
		if (IsDue(s->deadline, now)) {
			s->timing = false;
			s->flags |= session_TimedOut;
			EndReplyWait(s);
			// The application learns of the time-out through its usual handler, and the session's
			// next IsSessionReceiveComplete raises.
			UTransport::PostMessage(c->transport, msg_TimeOut, nullptr, 0, 0);
		} else next.Consider(s->deadline);
	}
	// With nothing left to time, the timer is not restarted.
	if (next.any) StartSessionTimer(c, next.deadline, now);
}

void StartSessionTimeOut(TTransactSessionObj *inSession)
{
	TTransactObj *c = inSession->connection;
	u32 now = UDateTime::GetMilliseconds();
	// The deadline is counted from the moment the request was fully sent; AwaitReply then counts
	// the session once.
	inSession->deadline = now + inSession->timeout;
	inSession->timing = true;
	AwaitReply(inSession);
	ArmTimeOut(c, inSession->deadline, now);
}

// Sends the handshake and times its reply on the shared session timer with a deadline of
// _UTHandshakeTimeout from now.
void SendHandshake(TTransactObj *inC)
{
	u8 request[kHandshakeSize];
	WriteBE32(request, kMagicTRTP);
	WriteBE32(request + 4, inC->protocolID);
	WriteBE16(request + 8, 1);
	WriteBE16(request + 10, inC->subVersion);
	UTransport::Send(inC->transport, request, kHandshakeSize);
	u32 now = UDateTime::GetMilliseconds();
	inC->handshakeDeadline = now + _UTHandshakeTimeout;
	inC->handshakeTiming = true;
	ArmTimeOut(inC, inC->handshakeDeadline, now);
	inC->requestSent = true;
	AwaitHandshakeReply(inC);
}

// Zeroed, so the session has no entries, no flags and no running timing; the reply time-out starts
// at the connection's default.
TTransactSessionObj *NewSession(TTransactObj *inC)
{
	TTransactSessionObj *s = (TTransactSessionObj *)UMemory::NewClear(sizeof(TTransactSessionObj));
	s->connection = inC;
	s->timeout = inC->sessionTimeout;
	return s;
}

// A session that outlives its connection keeps nothing of it: its calls raise, its disposal frees only itself.
void DetachSession(TTransactSessionObj *inSession)
{
	EndReplyWait(inSession);
	inSession->outgoing = inSession->incoming = nullptr;
	inSession->connection = nullptr;
	inSession->timing = false;
}

// Type 0 takes the heap's top. Any other type scans the heap for the earliest entry of that type,
// at a cost that grows with readyCount.
STransactEntry *FirstReady(TTransactObj *inC, u16 inType)
{
	if (!inType) return inC->readyCount ? inC->ready[0] : nullptr;
	STransactEntry *first = nullptr;
	for (u32 i = 0; i < inC->readyCount; i++) {
		STransactEntry *e = inC->ready[i];
		if (e->type == inType && (!first || ComesFirst(e, first))) first = e;
	}
	return first;
}

// Walks the list in arrival order and may return a request whose data is still arriving.
STransactEntry *FirstUnclaimed(TTransactObj *inC, u16 inType)
{
	for (STransactEntry *e = inC->entries; e; e = e->next)
		if (e->kind == kind_IncomingRequest && !(e->flags & entry_Claimed) && (!inType || e->type == inType))
			return e;
	return nullptr;
}

// Raises on a null session; a detached session returns null.
STransactEntry *Incoming(TTransactSession inSession)
{
	Require(inSession);
	return inSession->incoming;
}

}

// The transport comes first and is disposed if any later allocation fails.
TTransact UTransact::New(u32 inProtocol, bool inIsRegular, u32 inOptions)
{
	TTransport transport = UTransport::New(inProtocol, inIsRegular, inOptions);
	TTransactObj *c = nullptr;
	try {
		c = new (UMemory::NewClear(sizeof(TTransactObj))) TTransactObj();
		c->buckets = (STransactEntry **)UMemory::NewClear(sizeof(STransactEntry *) * kFirstBucketCount);
		c->sessionTimer = UTimer::New(SessionTimerProc, c);
	} catch (...) {
		if (c) {
			UMemory::Dispose((TPtr)c->buckets);
			c->~TTransactObj();
			UMemory::Dispose((TPtr)c);
		}
		UTransport::Dispose(transport);
		throw;
	}
	c->bucketCount = kFirstBucketCount;
	c->hashSeed = UDateTime::GetMilliseconds() * 0x9E3779B9u ^ (u32)(uintptr_t)c;
	c->transport = transport;
	c->sessionTimeout = _UTSessionTimeout;
	// The handler is installed last, once the connection is complete enough to pump.
	UTransport::SetMessageHandler(transport, TransportMessage, c);
	return c;
}

void UTransact::Dispose(TTransact inC)
{
	if (!inC) return;
	// Flushed first, so no queued message reaches the handler with a freed connection.
	if (inC->proc) UApplication::FlushMessages(inC->proc, inC->context, inC);
	while (inC->entries) {
		STransactEntry *e = inC->entries;
		inC->entries = e->next;
		// A send session owns two entries and is detached once for each; DetachSession only clears
		// fields. Entries are freed without Unlink because the lookup structures are freed with
		// them.
		if (e->session) DetachSession(e->session);
		FreeEntry(e);
	}
	UMemory::Dispose((TPtr)inC->buckets);
	UMemory::Dispose((TPtr)inC->ready);
	UMemory::Dispose(inC->packet);
	EndHandshakeWait(inC);
	UTimer::Dispose(inC->sessionTimer);
	UTransport::Dispose(inC->transport);
	inC->~TTransactObj();
	UMemory::Dispose((TPtr)inC);
}

TTransport UTransact::GetTransport(TTransact inC)
{
	Require(inC);
	return inC->transport;
}

void UTransact::SetMessageHandler(TTransact inC, TMessageProc inProc, void *inContext)
{
	Require(inC);
	inC->proc = inProc;
	inC->context = inContext;
}

void UTransact::SetVersion(TTransact inC, u32 inProtocolID, u16 inSubVersion)
{
	Require(inC);
	inC->protocolID = inProtocolID;
	inC->subVersion = inSubVersion;
}

bool UTransact::IsConnected(TTransact inC)
{
	Require(inC);
	return UTransport::IsConnected(inC->transport);
}

// Resets the handshake state, so GetConnectStatus sends a new handshake once the transport
// connects.
void UTransact::StartConnect(TTransact inC, const void *inAddress, u32 inAddressSize, u32 inSeconds)
{
	Require(inC);
	UTransport::StartConnect(inC->transport, inAddress, inAddressSize, inSeconds);
	EndHandshakeWait(inC);
	inC->handshakeTiming = false;
	inC->handshakeTimedOut = false;
	inC->requestSent = false;
}

// Polled: 1 while the transport connects, then the handshake is sent and 2 is returned until the
// 8-byte reply is read. The reply's first word must match the magic and its second word must be
// zero, otherwise it raises.
u16 UTransact::GetConnectStatus(TTransact inC)
{
	Require(inC);
	if (inC->established) return 3;
	if (!inC->requestSent) {
		if (UTransport::GetConnectStatus(inC->transport) != 3) return 1;
		SendHandshake(inC);
		// Asked for at once: the reply's read event then reads it, and whatever follows it, in one go.
		UTransport::NotifyReceivedSize(inC->transport, kHandshakeReplySize);
		return 2;
	}
	// The transport dropped during the handshake, so the wait is ended before raising.
	if (!UTransport::IsConnected(inC->transport)) {
		EndHandshakeWait(inC);
		__Fail(errorType_Transport, 102);
	}
	if (UTransport::GetReceiveSize(inC->transport) < kHandshakeReplySize)
		UTransport::NotifyReceivedSize(inC->transport, kHandshakeReplySize);
	else {
		u8 reply[kHandshakeReplySize];
		UTransport::Receive(inC->transport, reply, kHandshakeReplySize);
		inC->handshakeTiming = false;
		EndHandshakeWait(inC);
		if (ReadBE32(reply) != kMagicTRTP) __Fail(errorType_General, 8);
		if (ReadBE32(reply + 4) != 0) __Fail(errorType_General, 7);
		inC->established = true;
		return 3;
	}
	// Checked after the reply, so a reply that is readable at the deadline still wins.
	if (inC->handshakeTimedOut) {
		inC->handshakeTiming = false;
		__Fail(errorType_Transport, 111);
	}
	return 2;
}

// Entries and sessions stay; established = false makes Pump return without reading.
void UTransact::Disconnect(TTransact inC)
{
	if (!inC) return;
	UTransport::Disconnect(inC->transport);
	EndHandshakeWait(inC);
	inC->established = false;
}

// Both entries share one new id. The awaited reply is listed before anything is sent, so a prompt
// reply finds its entry.
TTransactSession UTransact::NewSendSession(TTransact inC, u16 inType)
{
	Require(inC);
	TTransactSessionObj *s = NewSession(inC);
	try {
		s->outgoing = NewEntry(kind_OutgoingRequest, NextID(inC), inType);
		s->incoming = NewEntry(kind_AwaitedReply, s->outgoing->id, inType);
	} catch (...) {
		FreeEntry(s->outgoing);
		UMemory::Dispose((TPtr)s);
		throw;
	}
	s->outgoing->session = s->incoming->session = s;
	Append(inC, s->outgoing);
	Append(inC, s->incoming);
	return s;
}

// Pumps first to collect pending requests. transactMode_Complete takes the earliest complete
// request from the heap; any other mode takes the earliest unclaimed one, which may still be
// incomplete.
TTransactSession UTransact::NewReceiveSession(TTransact inC, u16 inType, u16 inMode)
{
	Require(inC);
	Pump(inC);
	if (!inC->established) return nullptr;
	STransactEntry *e = inMode == transactMode_Complete ? FirstReady(inC, inType) : FirstUnclaimed(inC, inType);
	if (!e) return nullptr;
	TTransactSessionObj *s = NewSession(inC);
	try {
		s->outgoing = NewEntry(kind_OutgoingReply, e->id, e->type);
	} catch (...) {
		UMemory::Dispose((TPtr)s);
		throw;
	}
	e->flags |= entry_Claimed;
	// Marking the request as claimed and settling it takes it out of the heap.
	Settle(inC, e);
	s->incoming = e;
	s->outgoing->session = e->session = s;
	Append(inC, s->outgoing);
	return s;
}

void UTransact::SetSessionTimeout(TTransactSession inSession, u32 inMillisecs)
{
	Require(inSession);
	inSession->timeout = inMillisecs;
}

// With no total set, the first packet's size becomes the announced total; each send adds its size
// to transferred.
void UTransact::SendSessionData(TTransactSession inSession, TFieldData inList)
{
	Require(inSession);
	Require(inSession->outgoing);
	Require(inSession->connection);
	STransactEntry *out = inSession->outgoing;
	THdl data = UFieldData::GetDataHandle(inList);
	u32 size = UMemory::GetSize(data);
	if (!out->total) out->total = size;
	WritePacket(inSession->connection, out->kind == kind_OutgoingReply, out->type, out->id, out->error, out->total, data);
	out->transferred += size;
	// The reply time-out runs from the moment the whole request was handed to the transport.
	if (out->kind == kind_OutgoingRequest && out->transferred >= out->total) StartSessionTimeOut(inSession);
}

// Pump may raise the connection's recorded failure, and a timed-out session raises; until the
// first data packet the answer is false.
bool UTransact::IsSessionReceiveComplete(TTransactSession inSession)
{
	STransactEntry *in = Incoming(inSession);
	Require(in);
	Pump(inSession->connection);
	if (inSession->flags & session_TimedOut) __Fail(errorType_Transport, 111);
	if (!(in->flags & entry_GotPacket)) return false;
	return in->transferred >= in->total;
}

u16 UTransact::GetSessionReceiveType(TTransactSession inSession)
{
	STransactEntry *in = Incoming(inSession);
	return in ? in->type : 0;
}

u32 UTransact::GetSessionReceiveError(TTransactSession inSession)
{
	STransactEntry *in = Incoming(inSession);
	return in ? in->error : 0;
}

u32 UTransact::GetSessionReceiveSize(TTransactSession inSession)
{
	STransactEntry *in = Incoming(inSession);
	return in ? in->total : 0;
}

u32 UTransact::GetSessionReceiveTransferedSize(TTransactSession inSession)
{
	STransactEntry *in = Incoming(inSession);
	return in ? in->transferred : 0;
}

// Hands the data handle to outList, so a second call finds no data and empties the list.
void UTransact::ReceiveSessionData(TTransactSession inSession, TFieldData outList)
{
	STransactEntry *in = Incoming(inSession);
	Require(in);
	Require(outList);
	Pump(inSession->connection);
	if (!in->data) {
		UFieldData::DeleteAllFields(outList);
		return;
	}
	UFieldData::SetDataHandle(outList, in->data, 0);
	in->data = nullptr;
}

// Unlink also updates the heap, the incomplete count and requestCount; after DetachSession both
// entry pointers are null, so only the session is freed.
void UTransact::DisposeSession(TTransactSession inSession)
{
	if (!inSession) return;
	EndReplyWait(inSession);
	TTransactObj *c = inSession->connection;
	if (inSession->outgoing) Unlink(c, inSession->outgoing);
	if (inSession->incoming) Unlink(c, inSession->incoming);
	FreeEntry(inSession->outgoing);
	FreeEntry(inSession->incoming);
	UMemory::Dispose((TPtr)inSession);
}

// Sent with a fresh id but no entry, so CompletePacket drops any reply to it.
void UTransact::SendTransaction(TTransact inC, u16 inType, TFieldData inList)
{
	Require(inC);
	THdl data = UFieldData::GetDataHandle(inList);
	WritePacket(inC, false, inType, NextID(inC), 0, UMemory::GetSize(data), data);
}

// The next id issued is inID + 1, or 1 when inID is 0xFFFFFFFF.
void _UTSetLastID(TTransact inC, u32 inID)
{
	Require(inC);
	inC->lastID = inID;
}
