/*
 * Carves chunks from the system allocator into blocks, each starting with a 4-byte header word of
 * size and two flag bits. A free block also holds its free-list links after the header and its
 * size again in a footer, so a freed block can absorb a free neighbour on either side. Allocation
 * takes the next fit from the rover and splits off the excess. Freeing merges neighbours and
 * returns a chunk that has become one free block. Marker words bracket each chunk's blocks and are
 * never free, so merging stops at chunk edges; _MEPoolCheck re-derives all these rules.
 */
#include "MemPool.h"
#include <cstring>

namespace {

const u32 kUsed = 1;		// bit 0: this block is in use
// This bit lets a used block go without a footer: a block reads the word before it as a footer
// only when this bit is clear.
const u32 kPrevUsed = 2;	// bit 1: the block before is in use
const u32 kFlags = kUsed | kPrevUsed;
const u32 kMarker = 0xFFFFFFFC;	// -4: no block on that side
// The first header sits here, so the first payload starts at the chunk plus kMEChunkOverhead, a
// multiple of kMEAlign; with 8-byte pointers these are 28 and 32.
const size_t kFirstHeader = kMEChunkOverhead - 4;
const size_t kLink = sizeof(void *);

// Words and links are read through memcpy: blocks are raw bytes, and the sentinel need not be aligned.
inline u32 Word(const u8 *p) { u32 w; std::memcpy(&w, p, 4); return w; }
inline void SetWord(u8 *p, u32 w) { std::memcpy(p, &w, 4); }
inline u8 *Link(const u8 *p) { u8 *q; std::memcpy(&q, p, kLink); return q; }
inline void SetLink(u8 *p, u8 *q) { std::memcpy(p, &q, kLink); }

// Markers are told by value, so that a block of 2 GB or more is not taken for one.
inline bool IsMarker(u32 w) { return (w | kFlags) == 0xFFFFFFFF; }
inline u32 SizeOf(const u8 *b) { return Word(b) & ~kFlags; }
inline bool IsFree(const u8 *b) { u32 h = Word(b); return !IsMarker(h) && !(h & kUsed); }
inline void SetBits(u8 *b, u32 bits) { SetWord(b, Word(b) | bits); }
inline void ClearBits(u8 *b, u32 bits) { SetWord(b, Word(b) & ~bits); }

// The sentinel freeHead has this same layout of header, next link, previous link.
inline u8 *NextFree(const u8 *b) { return Link(b + 4); }
inline u8 *PrevFree(const u8 *b) { return Link(b + 4 + kLink); }
inline void SetNextFree(u8 *b, u8 *n) { SetLink(b + 4, n); }
inline void SetPrevFree(u8 *b, u8 *p) { SetLink(b + 4 + kLink, p); }

inline u8 *NextChunk(const u8 *c) { return Link(c); }
inline u8 *PrevChunk(const u8 *c) { return Link(c + kLink); }

void MakeFreeBlock(u8 *b, u32 inSize, u32 inPrevUsed)
{
	// Only free blocks carry a footer; _MEPoolFree subtracts it to step back to this header.
	SetWord(b, inSize | inPrevUsed);
	SetWord(b + inSize - 4, inSize);
}

void Unlink(mem_pool_obj *ioPool, u8 *b)
{
	u8 *next = NextFree(b), *prev = PrevFree(b);
	SetNextFree(prev, next);
	SetPrevFree(next, prev);
	// The rover must stay on the list, so it moves to the successor, which may be the sentinel.
	if (ioPool->rover == b) ioPool->rover = next;
}

void InsertAtTail(mem_pool_obj *ioPool, u8 *b)
{
	u8 *head = ioPool->freeHead, *last = PrevFree(head);
	SetNextFree(b, head);
	SetPrevFree(b, last);
	SetNextFree(last, b);
	SetPrevFree(head, b);
}

// Header plus payload rounded up to the alignment, at least the minimum block; 0 when no block can hold it.
u32 BlockSizeFor(size_t inSize)
{
	if (inSize == 0 || inSize > kMEMaxSize) return 0;
	// With 8-byte pointers, 20 bytes give (20+4+15)&~15 = 32, and 1 byte gives 16, raised to the
	// 32-byte minimum.
	u32 b = u32((inSize + 4 + kMEAlign - 1) & ~(kMEAlign - 1));
	return b < kMEMinBlock ? kMEMinBlock : b;
}

// A chunk holding one free block of inBlockSize, linked at the tail of the chunk list; returns that block.
u8 *NewChunk(mem_pool_obj *ioPool, u32 inBlockSize)
{
	if (!ioPool->sysAlloc) return nullptr;
	ioPool->sysAllocCount++;
	// The block is not put on the free list here; the caller splits or claims it.
	u8 *c = (u8 *)ioPool->sysAlloc(size_t(inBlockSize) + kMEChunkOverhead);
	if (!c) return nullptr;
	ioPool->chunkCount++;
	SetLink(c, nullptr);
	SetLink(c + kLink, ioPool->lastChunk);
	if (ioPool->lastChunk) SetLink(ioPool->lastChunk, c);
	ioPool->lastChunk = c;
	u8 *b = c + kFirstHeader;
	SetWord(b - 4, kMarker);
	// The first block follows a marker, so bit 1 stays clear; _MEPoolFree and CheckChunk rely on
	// that.
	MakeFreeBlock(b, inBlockSize, 0);
	SetWord(b + inBlockSize, kMarker);
	return b;
}

void FreeChunk(mem_pool_obj *ioPool, u8 *inFirstBlock)
{
	u8 *c = inFirstBlock - kFirstHeader;
	u8 *next = NextChunk(c), *prev = PrevChunk(c);
	if (prev) SetLink(prev, next);
	if (next) SetLink(next + kLink, prev);
	if (ioPool->lastChunk == c) ioPool->lastChunk = prev;
	ioPool->chunkCount--;
	ioPool->sysFreeCount++;
	ioPool->sysFree(c);
}

// Next fit: the first block from the rover on that holds inSize; it leaves the list and the rover moves past it.
u8 *TakeFit(mem_pool_obj *ioPool, u32 inSize)
{
	u8 *start = ioPool->rover, *b = start;
	do {
		// The sentinel has size 0 and inSize is at least kMEMinBlock, so it never fits; a full lap
		// with no fit returns null.
		if (SizeOf(b) >= inSize) {
			u8 *next = NextFree(b);
			Unlink(ioPool, b);
			// Unlink moves the rover only when it pointed at b; this always resumes the next
			// search past the block taken.
			ioPool->rover = next;
			return b;
		}
		b = NextFree(b);
	} while (b != start);
	return nullptr;
}

// Keeps inKeep bytes of the block; the rest, merged with a free block after it, becomes a free block.
void Split(mem_pool_obj *ioPool, u8 *b, u32 inKeep)
{
	u32 header = Word(b), size = header & ~kFlags;
	u8 *next = b + size;
	u32 rest;
	// A free neighbour is merged even when nothing is cut from b, so no two free blocks ever lie
	// side by side.
	if (IsFree(next)) {
		Unlink(ioPool, next);
		rest = size - inKeep + SizeOf(next);
	} else if (size - inKeep < kMEMinBlock) {
		return;
	} else {
		rest = size - inKeep;
	}
	SetWord(b, inKeep | (header & kFlags));
	u8 *r = b + inKeep;
	// During allocation b is not yet marked used, so the remainder starts with bit 1 clear and
	// Claim sets it; in a shrinking realloc b is used and the bit is set here.
	MakeFreeBlock(r, rest, (header & kUsed) ? kPrevUsed : 0);
	ClearBits(r + rest, kPrevUsed);
	InsertAtTail(ioPool, r);
}

u8 *Claim(u8 *b)
{
	SetBits(b, kUsed);
	// Called after Split, so this marks the remainder or end marker that now follows b.
	SetBits(b + SizeOf(b), kPrevUsed);
	return b + 4;
}

// How often b is on the free list, walking at most inLimit entries.
u32 ListCount(const mem_pool_obj *inPool, const u8 *b, u32 inLimit)
{
	u32 count = 0;
	const u8 *head = inPool->freeHead;
	// The post-decrement stops after inLimit entries, so a ring that never returns to its head
	// cannot loop forever.
	for (const u8 *e = NextFree(head); e != head && inLimit--; e = NextFree(e))
		if (e == b) count++;
	return count;
}

const char *CheckChunk(const mem_pool_obj *inPool, const u8 *c, u32 inListLength, SMEPoolCensus &ioCensus)
{
	if (uintptr_t(c) % kMEAlign) return "chunk not aligned";
	const u8 *b = c + kFirstHeader;
	if (Word(b - 4) != kMarker) return "start marker damaged";
	bool prevUsed = false, prevFree = false;
	for (;;) {
		u32 header = Word(b);
		if (IsMarker(header)) return bool(header & kPrevUsed) == prevUsed ? nullptr : "end marker's bit 1 wrong";
		u32 size = header & ~kFlags;
		if (size < kMEMinBlock || size % kMEAlign) return "block size malformed";
		if (bool(header & kPrevUsed) != prevUsed) return "bit 1 does not match the block before";
		if (header & kUsed) {
			ioCensus.usedBlocks++;
		} else {
			if (prevFree) return "two adjacent free blocks";
			if (Word(b + size - 4) != size) return "footer does not match the header";
			if (PrevFree(NextFree(b)) != b || NextFree(PrevFree(b)) != b) return "free links broken";
			if (ListCount(inPool, b, inListLength) != 1) return "free block not on the free list exactly once";
			ioCensus.freeBlocks++;
			ioCensus.freeBytes += size;
		}
		prevUsed = header & kUsed;
		prevFree = !prevUsed;
		b += size;
	}
}

}

void _MEInitPool(mem_pool_obj *outPool, TMESysAllocProc inAlloc, TMESysFreeProc inFree)
{
	std::memset(outPool, 0, sizeof *outPool);
	// The memset leaves the sentinel's header 0, so no fit picks it; links to itself make an empty
	// ring.
	SetNextFree(outPool->freeHead, outPool->freeHead);
	SetPrevFree(outPool->freeHead, outPool->freeHead);
	outPool->rover = outPool->freeHead;
	outPool->sysAlloc = inAlloc;
	outPool->sysFree = inFree;
	outPool->chunkSize = kMEChunkSize;
}

void *_MEPoolAlloc(mem_pool_obj *ioPool, size_t inSize)
{
	u32 size = BlockSizeFor(inSize);
	if (!size) return nullptr;
	// A block of chunkSize or more gets its own chunk, sized exactly and claimed whole, so freeing
	// it hands the chunk straight back.
	if (size >= ioPool->chunkSize && ioPool->sysAlloc && !ioPool->poolLargeRequests) {
		u8 *b = NewChunk(ioPool, size);
		return b ? Claim(b) : nullptr;
	}
	u8 *b = TakeFit(ioPool, size);
	if (!b) b = NewChunk(ioPool, size > ioPool->chunkSize ? size : ioPool->chunkSize);
	if (!b) return nullptr;
	Split(ioPool, b, size);
	return Claim(b);
}

void *_MEPoolAllocClear(mem_pool_obj *ioPool, size_t inSize)
{
	if (inSize > kMEMaxSize) return nullptr;
	// The block is sized for the rounded count, so clearing it stays inside; the check above keeps
	// the +7 from wrapping.
	size_t size = (inSize + 7) & ~size_t(7);
	void *p = _MEPoolAlloc(ioPool, size);
	if (p) std::memset(p, 0, size);
	return p;
}

void _MEPoolFree(mem_pool_obj *ioPool, void *inPtr)
{
	if (!inPtr) return;
	u8 *b = (u8 *)inPtr - 4;
	u32 header = Word(b) & ~kUsed, size = header & ~kFlags;
	u8 *next = b + size;
	// This also works on an end marker, which IsMarker recognises whatever its flag bits.
	ClearBits(next, kPrevUsed);
	if (IsFree(next)) {
		Unlink(ioPool, next);
		size += SizeOf(next);
	}
	if (!(header & kPrevUsed)) {
		u32 footer = Word(b - 4);
		if (!IsMarker(footer)) {
			b -= footer;
			Unlink(ioPool, b);
			size += footer;
			// The merged block takes the predecessor's header, whose bit 1 describes the block
			// before it.
			header = Word(b);
		}
	}
	MakeFreeBlock(b, size, header & kPrevUsed);
	// Bit 1 is tested first: when it is set, the word before b lies in a used payload, not a
	// marker.
	bool wholeChunk = !(header & kPrevUsed) && IsMarker(Word(b - 4)) && IsMarker(Word(b + size));
	if (wholeChunk && ioPool->sysFree) FreeChunk(ioPool, b);
	else InsertAtTail(ioPool, b);
}

void *_MEPoolRealloc(mem_pool_obj *ioPool, void *inPtr, size_t inSize)
{
	if (!inPtr) return _MEPoolAlloc(ioPool, inSize);
	if (!inSize) {
		_MEPoolFree(ioPool, inPtr);
		return nullptr;
	}
	u32 size = BlockSizeFor(inSize);
	if (!size) return nullptr;
	u8 *b = (u8 *)inPtr - 4;
	u32 oldSize = SizeOf(b);
	if (size == oldSize) return inPtr;
	if (size < oldSize) {
		// When the cut-off part is too small and no free block follows, the block keeps its old
		// size.
		Split(ioPool, b, size);
		return inPtr;
	}
	u8 *next = b + oldSize;
	if (IsFree(next) && oldSize + SizeOf(next) >= size) {
		Unlink(ioPool, next);
		u32 merged = oldSize + SizeOf(next);
		SetWord(b, merged | (Word(b) & kFlags));
		// The block after the absorbed one now follows a used block.
		SetBits(b + merged, kPrevUsed);
		Split(ioPool, b, size);
		return inPtr;
	}
	// size is a multiple of kMEAlign, so size - 4 bytes yield a block of exactly size; on failure
	// the old block stays valid.
	void *p = _MEPoolAlloc(ioPool, size - 4);
	if (!p) return nullptr;
	std::memcpy(p, inPtr, oldSize - 4);
	_MEPoolFree(ioPool, inPtr);
	return p;
}

u32 _MEBlockSize(const void *inPtr)
{
	// The size counts the header, so 4 fewer bytes are usable.
	return SizeOf((const u8 *)inPtr - 4);
}

const char *_MEPoolCheck(const mem_pool_obj *inPool, SMEPoolCensus *outCensus)
{
	const u32 kListLimit = 1u << 24;
	const u8 *head = inPool->freeHead;
	u32 listLength = 0;
	// The rover may rest on the sentinel, as after init or after Unlink.
	bool roverSeen = inPool->rover == head;
	for (const u8 *e = NextFree(head); e != head; e = NextFree(e)) {
		if (++listLength > kListLimit) return "free list does not come back to its head";
		if (NextFree(PrevFree(e)) != e) return "free list links broken";
		if (!IsFree(e)) return "block on the free list is in use";
		roverSeen = roverSeen || e == inPool->rover;
	}
	if (!roverSeen) return "rover not on the free list";

	SMEPoolCensus census = {};
	// Counting against chunkCount ends the walk on a cyclic chain.
	for (const u8 *c = inPool->lastChunk; c; c = PrevChunk(c)) {
		if (++census.chunks > inPool->chunkCount) return "more chunks linked than counted";
		const u8 *prev = PrevChunk(c);
		if (prev && NextChunk(prev) != c) return "chunk links broken";
		if (const char *fault = CheckChunk(inPool, c, listLength, census)) return fault;
	}
	if (inPool->lastChunk && NextChunk(inPool->lastChunk)) return "last chunk has a successor";
	if (census.chunks != inPool->chunkCount) return "fewer chunks linked than counted";
	// Every chunk's free blocks were each found on the list once, so a shorter count means listed
	// blocks lie in no chunk.
	if (census.freeBlocks != listLength) return "free list holds blocks of no chunk";
	if (outCensus) *outCensus = census;
	return nullptr;
}
