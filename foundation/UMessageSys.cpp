/*
 * A priority message queue. Each record carries an id, a copy of the caller's data, a receiver and
 * a priority. Execute takes the first record of the highest priority that passes a filter, unlinks
 * it and calls its receiver or the queue's default one. Each record sits on a doubly linked list
 * in posting order and on its priority level's list; levels live in an array sorted by descending
 * priority, made on first use and never removed. Replace lets a replacement keep the pending
 * record's place, and Flush drops records by receiver.
 */
#include "UMessageSys.h"
#include "UError.h"
#include "UMemory.h"
#include <cstring>
#include <new>

// Records sit on one list in posting order and, for a fast choice, on the list of their priority level too.
// A record's sequence number is its place in posting order; a replacement keeps the number of the record it replaces.
namespace {

struct SMessage {
	SMessage *next, *prev;			// posting order
	SMessage *levelNext, *levelPrev;	// posting order within the priority level
	u64 seq;
	u32 id;
	s32 priority;
	TMessageProc proc;
	void *context;
	void *object;
	u32 dataSize;
	u32 pad;

	u8 *Data() { return reinterpret_cast<u8 *>(this + 1); }
};
static_assert(sizeof(SMessage) % 8 == 0, "message data stays aligned");

struct SLevel {
	s32 priority;
	SMessage *head, *tail;
};

}

struct TMessageSysObj {
	SMessage *first, *last;
	TMessageProc defaultProc;
	void *defaultContext;
	SLevel *levels;		// sorted by descending priority
	u32 levelCount, levelCapacity;
	u64 nextSeq;
	u32 count;
};

namespace {

// Finds or inserts the level for a priority, keeping the array in descending order. With levels
// 10, 0, -5 and priority 3, i stops at 1, the two lower levels move up one slot and 3 goes at
// index 1. Growing reallocates, so a reference from an earlier call is stale after any call that
// adds a level.
SLevel &LevelFor(TMessageSysObj *q, s32 priority)
{
	u32 i = 0;
	while (i < q->levelCount && q->levels[i].priority > priority) i++;
	if (i < q->levelCount && q->levels[i].priority == priority) return q->levels[i];
	if (q->levelCount == q->levelCapacity) {
		u32 capacity = q->levelCapacity ? q->levelCapacity * 2 : 8;
		q->levels = (SLevel *)UMemory::Reallocate((TPtr)q->levels, capacity * sizeof(SLevel));
		q->levelCapacity = capacity;
	}
	std::memmove(q->levels + i + 1, q->levels + i, (q->levelCount - i) * sizeof(SLevel));
	q->levels[i] = SLevel{priority, nullptr, nullptr};
	q->levelCount++;
	return q->levels[i];
}

// Links into the level by sequence number: at the tail for a new post, further in for a replacement.
void LinkLevel(SLevel &level, SMessage *m)
{
	SMessage *after = level.tail;
	while (after && after->seq > m->seq) after = after->levelPrev;
	m->levelPrev = after;
	m->levelNext = after ? after->levelNext : level.head;
	if (m->levelNext) m->levelNext->levelPrev = m;
	else level.tail = m;
	if (after) after->levelNext = m;
	else level.head = m;
}

void UnlinkLevel(TMessageSysObj *q, SMessage *m)
{
	// The level exists, since the record was linked through it, so this only looks it up.
	SLevel &level = LevelFor(q, m->priority);
	if (m->levelPrev) m->levelPrev->levelNext = m->levelNext;
	else level.head = m->levelNext;
	if (m->levelNext) m->levelNext->levelPrev = m->levelPrev;
	else level.tail = m->levelPrev;
}

void Unlink(TMessageSysObj *q, SMessage *m)
{
	UnlinkLevel(q, m);
	if (m->prev) m->prev->next = m->next;
	else q->first = m->next;
	if (m->next) m->next->prev = m->prev;
	else q->last = m->prev;
	q->count--;
}

// Puts m into the posting-order list after `after` (null: at the front) and into its level.
void LinkAfter(TMessageSysObj *q, SMessage *after, SMessage *m)
{
	SLevel &level = LevelFor(q, m->priority);	// may allocate: before anything is linked
	m->prev = after;
	m->next = after ? after->next : q->first;
	if (m->next) m->next->prev = m;
	else q->last = m;
	if (after) after->next = m;
	else q->first = m;
	LinkLevel(level, m);
	q->count++;
}

SMessage *NewRecord(u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority, TMessageProc inProc,
	void *inContext, void *inObject)
{
	SMessage *m = (SMessage *)UMemory::New(sizeof(SMessage) + (size_t)inDataSize);
	new (m) SMessage();
	m->id = inMsg;
	m->priority = inPriority;
	m->proc = inProc;
	m->context = inContext;
	m->object = inObject;
	m->dataSize = inDataSize;
	if (inData && inDataSize) std::memcpy(m->Data(), inData, inDataSize);
	return m;
}

bool Matches(const SMessage *m, TMessageProc inProc, void *inContext, void *inObject)
{
	return m->proc == inProc && m->context == inContext && (!inObject || m->object == inObject);
}

bool Passes(const SMessage *m, const u32 *inFilter)
{
	// A null filter, or one that starts with 0, takes any message.
	if (!inFilter || !*inFilter) return true;
	for (; *inFilter; inFilter++)
		if (*inFilter == m->id) return true;
	return false;
}

SMessage *Choose(TMessageSysObj *q, const u32 *inFilter)
{
	// Levels run from highest priority down, and each level in posting order, so the first passing
	// record is the one to run.
	for (u32 i = 0; i < q->levelCount; i++)
		for (SMessage *m = q->levels[i].head; m; m = m->levelNext)
			if (Passes(m, inFilter)) return m;
	return nullptr;
}

}

TMessageSys UMessageSys::New()
{
	return (TMessageSys)UMemory::NewClear(sizeof(TMessageSysObj));
}

void UMessageSys::SetDefaultProc(TMessageSys inQueue, TMessageProc inProc, void *inContext)
{
	Require(inQueue);
	inQueue->defaultProc = inProc;
	inQueue->defaultContext = inContext;
}

void UMessageSys::GetDefaultProc(TMessageSys inQueue, TMessageProc &outProc, void *&outContext)
{
	Require(inQueue);
	outProc = inQueue->defaultProc;
	outContext = inQueue->defaultContext;
}

void UMessageSys::Post(TMessageSys inQueue, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority,
	TMessageProc inProc, void *inContext, void *inObject)
{
	Require(inQueue);
	SMessage *m = NewRecord(inMsg, inData, inDataSize, inPriority, inProc, inContext, inObject);
	m->seq = inQueue->nextSeq++;
	// If linking fails because a level could not be allocated, the new record is freed and the
	// error passed on.
	try {
		LinkAfter(inQueue, inQueue->last, m);
	} catch (...) {
		UMemory::Dispose((TPtr)m);
		throw;
	}
}

void UMessageSys::Replace(TMessageSys inQueue, u32 inMsg, const void *inData, u32 inDataSize, s16 inPriority,
	TMessageProc inProc, void *inContext, void *inObject)
{
	Require(inQueue);
	SMessage *found = inQueue->first;
	while (found && !(found->id == inMsg && Matches(found, inProc, inContext, inObject))) found = found->next;
	if (!found) {
		Post(inQueue, inMsg, inData, inDataSize, inPriority, inProc, inContext, inObject);
		return;
	}
	// Level storage is made before anything is unlinked, so a failure leaves the queue as it was.
	LevelFor(inQueue, inPriority);
	// Same data size: the record is reused in place and keeps its posting-order links; only its
	// level link moves, since the priority may change.
	if (found->dataSize == inDataSize) {
		UnlinkLevel(inQueue, found);
		found->priority = inPriority;
		found->object = inObject;
		if (inData && inDataSize) std::memcpy(found->Data(), inData, inDataSize);
		LinkLevel(LevelFor(inQueue, inPriority), found);
		return;
	}
	SMessage *m = NewRecord(inMsg, inData, inDataSize, inPriority, inProc, inContext, inObject);
	// A different size needs a new record. It takes the old one's sequence number and its
	// neighbour in posting order, so it runs where the old message would have.
	m->seq = found->seq;
	SMessage *before = found->prev;
	Unlink(inQueue, found);
	UMemory::Dispose((TPtr)found);
	LinkAfter(inQueue, before, m);
}

void UMessageSys::Flush(TMessageSys inQueue, TMessageProc inProc, void *inContext, void *inObject)
{
	Require(inQueue);
	for (SMessage *m = inQueue->first; m;) {
		SMessage *next = m->next;
		if (Matches(m, inProc, inContext, inObject)) {
			Unlink(inQueue, m);
			UMemory::Dispose((TPtr)m);
		}
		m = next;
	}
}

bool UMessageSys::Execute(TMessageSys inQueue, const u32 *inFilter)
{
	Require(inQueue);
	SMessage *m = Choose(inQueue, inFilter);
	if (!m) return false;
	Unlink(inQueue, m);	// before the call: the receiver may post, flush or run the queue itself
	struct StRecord {
		SMessage *m;
		// Frees the record when Execute leaves, whether the receiver returns or throws.
		~StRecord() { UMemory::Dispose((TPtr)m); }
	} guard{m};

	TMessageProc proc = m->proc;
	void *context = m->context;
	if (!proc) {
		proc = inQueue->defaultProc;
		context = inQueue->defaultContext;
	}
	// With no receiver at all, the message is dropped and still counts as run.
	if (!proc) return true;
	try {
		proc(context, m->object, m->id, m->Data(), m->dataSize);
	} catch (const SError &err) {
		// An SError from the receiver becomes a msg_Error post at priority 10 carrying a copy of
		// the error. A failing msg_Error handler is not reposted, so errors cannot loop. Other
		// exceptions go on to the caller.
		if (m->id != msg_Error) Post(inQueue, msg_Error, &err, sizeof(err), 10, nullptr, nullptr, nullptr);
	}
	return true;
}

bool UMessageSys::HasPending(TMessageSys inQueue, s16 inMinPriority)
{
	Require(inQueue);
	// Levels are sorted descending, so the loop stops at the first one below inMinPriority.
	for (u32 i = 0; i < inQueue->levelCount && inQueue->levels[i].priority >= inMinPriority; i++)
		if (inQueue->levels[i].head) return true;
	return false;
}

u32 UMessageSys::GetCount(TMessageSys inQueue)
{
	Require(inQueue);
	return inQueue->count;
}
