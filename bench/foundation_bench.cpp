// Times the framework's foundation against what it replaces. One function per section; main runs them in turn.
#include "UApplication.h"
#include "UFileSys.h"
#include "Win.h"
#include "UMemory.h"
#include "UMessageSys.h"
#include "URez.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef void *(*TAllocProc)(size_t inSize);
typedef void (*TFreeProc)(void *inPtr);

void *PoolAlloc(size_t inSize) { return UMemory::New(inSize); }
void PoolFree(void *inPtr) { UMemory::Dispose((TPtr)inPtr); }
void *CAlloc(size_t inSize) { return std::malloc(inSize); }
void CFree(void *inPtr) { std::free(inPtr); }

const u32 kOperations = 2000000;
const u32 kSlots = 4096;

// The same fixed-seed mix for every allocator: each operation picks a slot of the working set at random and frees
// its block, or fills the empty slot with a new block of 16 to 256 bytes. Returns nanoseconds per operation.
double TimeMix(TAllocProc inAlloc, TFreeProc inFree, u32 inOperations)
{
	std::vector<void *> slots(kSlots, nullptr);
	u32 seed = 20240601;
	auto next = [&seed]() { seed = seed * 1664525 + 1013904223; return seed >> 8; };
	auto start = std::chrono::steady_clock::now();
	for (u32 i = 0; i < inOperations; i++) {
		void *&slot = slots[next() % kSlots];
		if (slot) {
			inFree(slot);
			slot = nullptr;
		} else {
			size_t size = 16 + next() % 241;
			slot = inAlloc(size);
			*(volatile u8 *)slot = u8(size);
		}
	}
	for (void *p : slots)
		if (p) inFree(p);
	std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
	return elapsed.count() / inOperations;
}

// The better of a few runs, after a warm-up, so that a stray pause of the host does not decide the figure.
double BestOf(TAllocProc inAlloc, TFreeProc inFree)
{
	TimeMix(inAlloc, inFree, kOperations / 10);
	double best = 0;
	for (int run = 0; run < 3; run++) {
		double ns = TimeMix(inAlloc, inFree, kOperations);
		if (run == 0 || ns < best) best = ns;
	}
	return best;
}

void BenchMemoryPool()
{
	std::printf("memory pool: %lu operations on blocks of 16 to 256 bytes, working set of %lu\n",
		(unsigned long)kOperations, (unsigned long)kSlots);
	double pool = BestOf(PoolAlloc, PoolFree);
	double crt = BestOf(CAlloc, CFree);
	std::printf("pool: %.1f ns per operation\n", pool);
	std::printf("CRT: %.1f ns per operation\n", crt);
	std::printf("pool/CRT ratio: %.2f\n", pool / crt);
}

const u32 kMessages = 1000000;
u32 gHandled = 0;

void CountProc(void *, void *, u32, const void *, u32 inDataSize)
{
	gHandled += inDataSize;
}

// Posts and executes kMessages messages of 8 data bytes, inBatch at a time; nanoseconds per message.
double TimeMessages(u32 inBatch)
{
	const u8 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	gHandled = 0;
	auto start = std::chrono::steady_clock::now();
	for (u32 done = 0; done < kMessages; done += inBatch) {
		for (u32 i = 0; i < inBatch; i++)
			UApplication::PostMessage(1100, data, sizeof(data), (s16)(i % 3 ? 0 : 10), CountProc, nullptr, nullptr);
		while (UMessageSys::Execute(UApplication::GetQueue(), nullptr)) {}
	}
	std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
	if (gHandled != kMessages * sizeof(data)) std::printf("lost messages: %lu bytes handled\n", (unsigned long)gHandled);
	return elapsed.count() / kMessages;
}

void BenchMessages()
{
	UApplication::Init();
	std::printf("framework messages: %lu posted and executed\n", (unsigned long)kMessages);
	std::printf("one at a time: %.1f ns per message\n", TimeMessages(1));
	std::printf("1000 at a time: %.1f ns per message\n", TimeMessages(1000));
	// What the event loop adds per pass: asking Windows for its messages goes through Wine's server.
	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < 10000; i++) UApplication::Process();
	std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
	std::printf("one idle loop pass: %.1f ns\n", elapsed.count() / 10000);
}

double Seconds(std::chrono::steady_clock::time_point inStart)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - inStart).count();
}

// A 256 MiB file sent through the flattened stream (64 KiB chunks, as a transfer would) against a plain copy.
void BenchFlatten()
{
	const u32 kFileSize = 256u << 20, kChunk = 65536;
	char temp[MAX_PATH];
	::GetTempPathA(sizeof(temp), temp);
	std::string dir = std::string(temp) + "corvane-bench-" + std::to_string(::GetCurrentProcessId());
	std::string src = dir + "\\src.bin", flat = dir + "\\flat.bin", copy = dir + "\\copy.bin";
	::CreateDirectoryA(dir.c_str(), nullptr);
	std::vector<u8> chunk(kChunk);
	for (u32 i = 0; i < kChunk; i++) chunk[i] = (u8)(i * 31 + 7);
	{
		StFileSysRef ref(_FSNewRefFromWinPath(src.c_str(), (u32)src.size()));
		UFileSys::CreateFileAndOpen(ref.mRef, 0, 0, kFSCreateAlways, kFSPerm_ReadWrite);
		for (u32 at = 0; at < kFileSize; at += kChunk) UFileSys::Write(ref.mRef, at, chunk.data(), kChunk);
		UFileSys::Close(ref.mRef);
	}
	double best = 0, bestCopy = 0;
	for (int run = 0; run < 3; run++) {
		auto start = std::chrono::steady_clock::now();
		{
			StFileSysRef in(_FSNewRefFromWinPath(src.c_str(), (u32)src.size()));
			StFileSysRef out(_FSNewRefFromWinPath(flat.c_str(), (u32)flat.size()));
			UFileSys::CreateFileAndOpen(out.mRef, 0, 0, kFSCreateAlways, kFSPerm_ReadWrite);
			UFileSys::Close(out.mRef);
			UFileSys::StartFlatten(in.mRef);
			UFileSys::StartUnflatten(out.mRef);
			while (u32 n = UFileSys::ProcessFlatten(in.mRef, chunk.data(), kChunk))
				UFileSys::ProcessUnflatten(out.mRef, chunk.data(), n);
		}
		double ours = Seconds(start);
		start = std::chrono::steady_clock::now();
		if (!::CopyFileA(src.c_str(), copy.c_str(), FALSE)) std::printf("CopyFile failed\n");
		double theirs = Seconds(start);
		if (run == 0 || ours < best) best = ours;
		if (run == 0 || theirs < bestCopy) bestCopy = theirs;
		::DeleteFileA(flat.c_str());
		::DeleteFileA(copy.c_str());
	}
	std::printf("flattened stream: 256 MiB flattened and unflattened in 64 KiB chunks, best of 3\n");
	std::printf("flatten + unflatten: %.3f s (%.0f MiB/s)\n", best, 256 / best);
	std::printf("CopyFile: %.3f s (%.0f MiB/s)\n", bestCopy, 256 / bestCopy);
	std::printf("speed ratio (CopyFile time / stream time): %.2f\n", bestCopy / best);
	::DeleteFileA(src.c_str());
	::RemoveDirectoryA(dir.c_str());
}

u32 RezRead(void *inContext, u32 inOffset, void *outData, u32 inSize)
{
	const std::vector<u8> &file = *static_cast<const std::vector<u8> *>(inContext);
	u32 n = inOffset < file.size() ? (u32)std::min<size_t>(inSize, file.size() - inOffset) : 0;
	if (n) std::memcpy(outData, file.data() + inOffset, n);
	return n;
}

u32 RezSize(void *inContext) { return (u32) static_cast<const std::vector<u8> *>(inContext)->size(); }

void Put32(std::vector<u8> &ioOut, u32 inValue)
{
	for (int shift = 24; shift >= 0; shift -= 8) ioOut.push_back((u8)(inValue >> shift));
}

// A data file of one type whose map lists the items in no order, as a local file may.
std::vector<u8> ShuffledRezFile(u32 inCount)
{
	std::vector<u8> file = {'K', 'L', 'R', 'Z', 0, 1}, map;
	file.resize(24, 0);
	Put32(map, 33);
	Put32(map, 1);
	Put32(map, 0x54455354);
	Put32(map, inCount);
	u32 seed = 99;
	for (u32 i = 0; i < inCount; i++) {
		Put32(map, (seed = seed * 1103515245u + 12345u) | 1);
		Put32(map, 0);
		Put32(map, 1);
		Put32(map, 32);
	}
	Put32(file, (u32)map.size());
	Put32(file, 1);
	file.push_back(0);
	file.insert(file.end(), map.begin(), map.end());
	return file;
}

// Reading the resource map: the time per entry must stay flat as the map doubles.
void BenchRezMap()
{
	std::printf("resource map: items in no order, best of 3\n");
	for (u32 count : {10000u, 20000u, 40000u, 80000u}) {
		std::vector<u8> file = ShuffledRezFile(count);
		double best = 0;
		for (int run = 0; run < 3; run++) {
			auto start = std::chrono::steady_clock::now();
			TRez rez = URez::New(RezRead, nullptr, RezSize, nullptr, nullptr, &file, false);
			double took = Seconds(start);
			URez::Dispose(rez);
			if (run == 0 || took < best) best = took;
		}
		std::printf("%6u items: %.4f s (%.3f us an item)\n", count, best, best * 1e6 / count);
	}
}

}

int main()
{
	BenchMemoryPool();
	BenchMessages();
	BenchRezMap();
	BenchFlatten();
	return 0;
}
