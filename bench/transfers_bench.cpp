// Transfers through the application object against the test peer's transfer port: a 256 MiB download from the
// reply to the file closed, beside a plain blocking Winsock copy of the same stream from the same peer into a file
// (reading as much at a time as the client, and 64 KiB at a time); and a folder upload of many small files, beside
// copying them locally with CopyFile, with the peer's count of exchanges per file. Medians of three, sides taking
// turns.
#include "BenchApp.h"
#include "BenchSupport.h"
#include "CMyDownloadFileTask.h"
#include "CMyUploadFldrTask.h"
#include "CSessionPeer.h"
#include "CTransferPeer.h"
#include "Corvane.h"
#include "CorvanePrefs.h"
#include "CorvaneWindows.h"
#include "UApplication.h"
#include "UError.h"
#include "UFileSys.h"
#include "UTransact.h"
#include "UTransport.h"
#include <winsock2.h>
#include "Win.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const u32 kRef = 0x00A1B2C3;
u32 kBigSize = 256u * 1024 * 1024;
const int kRuns = 3;
const u32 kWaitMillisecs = 120000;

std::string Folder()
{
	char path[MAX_PATH];
	DWORD n = ::GetTempPathA(sizeof(path), path);
	return std::string(path, n) + "corvane_transfers_bench";
}

void RemoveTree(const std::string &inPath)
{
	StFileSysRef ref(_FSNewRefFromWinPath(inPath.c_str(), (u32)inPath.size()));
	UFileSys::DeleteFolderContents(ref.mRef);
}

void Connect(CBenchApp &ioApp, SPeerPair &ioPeers)
{
	CSessionPeer &s = *ioPeers.session;
	BenchScriptOldLogin(s);
	BenchConnectAsGuest(ioApp, s.Port());
	BenchWaitUntil([&] { return ioApp.mIsAgreed && s.StepsDone() >= 6; }, 20000);
}

const u64 kNoFile = ~0ull;

u64 FileSize(const std::string &inPath)
{
	WIN32_FILE_ATTRIBUTE_DATA data;
	if (!::GetFileAttributesExA(inPath.c_str(), GetFileExInfoStandard, &data)) return kNoFile;
	return (u64)data.nFileSizeHigh << 32 | data.nFileSizeLow;
}

// Failed runs (0) are left out of the figures and counted.
std::vector<double> Succeeded(const std::vector<double> &inRuns)
{
	std::vector<double> out;
	for (double v : inRuns)
		if (v > 0) out.push_back(v);
	return out;
}

// Processor time of the whole process over the last download's timed part (the peer's sending thread included):
// steadier than the wall clock on a loaded machine.
double gCpuMillisecs = 0;

// When the client's request left, counted from the peers' steps queued; -1 when it never did.
double gRequestAfter = -1;

// From the reply to the file closed under its own name, in seconds; 0 when it failed. The task is made before the
// peers' steps are queued: their read time-outs run from there, and the request goes out only from the event loop.
double ClientDownload(CBenchApp &ioApp, SPeerPair &ioPeers, const std::shared_ptr<const TBytes> &inStream,
	const std::string &inPath)
{
	::DeleteFileA(inPath.c_str());
	StFileSysRef target(_FSNewRefFromWinPath(inPath.c_str(), (u32)inPath.size()));
	CMyDownloadFileTask *task = new CMyDownloadFileTask(nullptr, 0, (const u8 *)"\x07" "big.bin", (const u8 *)"\x07" "big.bin",
		target.mRef, false, false, true, nullptr);
	double waiting = BenchWallMillisecs(), sent = 0;
	ioPeers.session->ExpectTransfer(202);
	SPeerTransferReply r;
	r.refNum = kRef;
	r.size = (u32)inStream->size();
	ioPeers.session->ReplyTransfer(r);
	ioPeers.transfer->ExpectHeader(kRef, 0, 0);
	ioPeers.transfer->ServeBytes(inStream);
	double start = 0, cpu = 0;
	bool done = BenchWaitUntil([&] {
		if (!ioApp.mTaskList.GetItemIndex(task)) return true;
		if (!sent && task->mStage >= 2) sent = BenchWallMillisecs();
		if (!start && task->mStage >= 3) start = BenchWallMillisecs(), cpu = BenchProcessCpuMillisecs();
		return (bool)task->mIsFinished;
	}, kWaitMillisecs);
	double end = BenchWallMillisecs();
	gCpuMillisecs = BenchProcessCpuMillisecs() - cpu;
	gRequestAfter = sent ? (sent - waiting) / 1000 : -1.0;
	if (!done) {
		std::vector<SPeerTransaction> seen = ioPeers.session->Transactions();
		std::fprintf(stderr, "download stalled at step %u, %u of %u bytes; the client holds %u unsent bytes; the "
			"session peer read %u transactions (last type %u), failed %d, steps %u, bytes unread %d; transfer peer failed %d; "
			"the request went out %.1f s after the peer began to wait\n",
			task->mStage, task->mDownloadedSize, task->mTotalSize,
			UTransport::GetUnsentSize(UTransact::GetTransport(ioApp.mTpt)), (u32)seen.size(),
			seen.empty() ? 0 : seen.back().header.type, (int)ioPeers.session->Failed(), ioPeers.session->StepsDone(),
			(int)ioPeers.session->WaitForData(1), (int)ioPeers.transfer->Failed(), gRequestAfter);
	}
	// The task may be finished and deleted by the task timer within one pass of the loop: the file tells.
	u64 size = FileSize(inPath);
	if (!done || size != kBigSize || FileSize(inPath + ".cpf") != kNoFile) return 0;
	return (end - start) / 1000;
}

// The same stream over a plain blocking socket into a file, inPiece bytes a read, from the header sent to the file
// closed.
double PlainDownload(SPeerPair &ioPeers, const std::shared_ptr<const TBytes> &inStream, const std::string &inPath,
	u32 inPiece)
{
	ioPeers.transfer->ExpectHeader(kRef, 0, 0);
	ioPeers.transfer->ServeBytes(inStream);
	SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
	a.sin_port = ::htons(ioPeers.transfer->Port());
	DWORD timeout = 60000;	// a peer that failed sends nothing: the run fails instead of hanging
	::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char *)&timeout, sizeof(timeout));
	if (::connect(s, (sockaddr *)&a, sizeof(a)) != 0) return 0;
	double start = BenchWallMillisecs(), cpu = BenchProcessCpuMillisecs();
	TBytes header = PeerTransferHeader(kRef, 0, 0);
	::send(s, (const char *)header.data(), (int)header.size(), 0);
	HANDLE f = ::CreateFileA(inPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	std::vector<char> buffer(inPiece);
	u64 got = 0;
	for (;;) {
		int n = ::recv(s, buffer.data(), (int)buffer.size(), 0);
		if (n <= 0) break;
		DWORD written;
		::WriteFile(f, buffer.data(), (DWORD)n, &written, nullptr);
		got += (u64)n;
	}
	::CloseHandle(f);
	double end = BenchWallMillisecs();
	gCpuMillisecs = BenchProcessCpuMillisecs() - cpu;
	::closesocket(s);
	return got == inStream->size() ? (end - start) / 1000 : 0;
}

void PrintDownloadFigures(const std::vector<double> &inClientRuns, const std::vector<double> &inPlainRuns,
	const std::vector<double> &inPlain64Runs)
{
	std::vector<double> client = Succeeded(inClientRuns), plain = Succeeded(inPlainRuns),
		plain64 = Succeeded(inPlain64Runs);
	if (client.size() < inClientRuns.size() || plain.size() < inPlainRuns.size() ||
		plain64.size() < inPlain64Runs.size())
		std::printf("failed runs, left out: client %u, plain %u, plain with 64 KiB reads %u\n",
			(u32)(inClientRuns.size() - client.size()), (u32)(inPlainRuns.size() - plain.size()),
			(u32)(inPlain64Runs.size() - plain64.size()));
	double mib = kBigSize / 1048576.0;
	double c = BenchMedian(client), p = BenchMedian(plain), q = BenchMedian(plain64);
	std::printf("download of %.0f MiB, reply to file closed, median of %d (min-max): client %.3f s (%.3f-%.3f, "
		"%.1f MiB/s); plain Winsock, %u KiB reads as the client's: %.3f s (%.3f-%.3f, %.1f MiB/s); the client's "
		"throughput %.2f x the plain copy's (goal >= 0.9)\n", mib, kRuns, c, BenchMin(client), BenchMax(client),
		c ? mib / c : 0, (unsigned)(kReceiveChunk / 1024), p, BenchMin(plain), BenchMax(plain), p ? mib / p : 0,
		c ? p / c : 0);
	std::printf("  beside plain Winsock with 64 KiB reads: %.3f s (%.3f-%.3f, %.1f MiB/s): the client's throughput "
		"%.2f x\n", q, BenchMin(plain64), BenchMax(plain64), q ? mib / q : 0, c ? q / c : 0);
}

void MakeFiles(const std::string &inFolder, u32 inCount)
{
	RemoveTree(inFolder);
	::CreateDirectoryA(inFolder.c_str(), nullptr);
	TBytes data = PeerPattern(1024, 9);
	for (u32 i = 0; i < inCount; i++) {
		std::string p = inFolder + "\\f" + std::to_string(i) + ".dat";
		HANDLE h = ::CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
		DWORD n;
		::WriteFile(h, data.data(), (DWORD)data.size(), &n, nullptr);
		::CloseHandle(h);
	}
}

// The whole upload, from the task made (the walk included) to the server's close taken; exchanges per file.
double ClientFolderUpload(CBenchApp &ioApp, SPeerPair &ioPeers, const std::string &inFolder, u32 inCount,
	double &outExchanges)
{
	u32 before = ioPeers.transfer->Exchanges();
	ioPeers.session->ExpectTransfer(213);
	SPeerTransferReply r;
	r.refNum = kRef;
	ioPeers.session->ReplyTransfer(r);
	ioPeers.transfer->ExpectHeader(kRef, 0, 1);
	ioPeers.transfer->DriveFolderUpload([](const std::vector<std::string> &, u32 &) -> u16 { return 1; });
	u32 steps = ioPeers.transfer->StepsDone() + 2;
	double start = BenchWallMillisecs();
	StFileSysRef folder(_FSNewRefFromWinPath(inFolder.c_str(), (u32)inFolder.size()));
	CMyUploadFldrTask *task = new CMyUploadFldrTask(nullptr, 0, folder.mRef, false, false);
	bool done = BenchWaitUntil([&] { return !ioApp.mTaskList.GetItemIndex(task) || task->mIsFinished; }, 600000) &&
		BenchWaitUntil([&] { return ioPeers.transfer->StepsDone() >= steps; }, 60000);
	double end = BenchWallMillisecs();
	outExchanges = (double)(ioPeers.transfer->Exchanges() - before) / inCount;
	if (!done || ioPeers.transfer->Failed()) return 0;
	return (end - start) / 1000;
}

double PlainCopy(const std::string &inFolder, u32 inCount)
{
	std::string to = inFolder + "_copy";
	RemoveTree(to);
	double start = BenchWallMillisecs();
	::CreateDirectoryA(to.c_str(), nullptr);
	bool copied = true;
	for (u32 i = 0; i < inCount; i++) {
		std::string name = "\\f" + std::to_string(i) + ".dat";
		copied = ::CopyFileA((inFolder + name).c_str(), (to + name).c_str(), FALSE) && copied;
	}
	double end = BenchWallMillisecs();
	RemoveTree(to);
	return copied ? (end - start) / 1000 : 0;
}

}

int main()
{
	try {
		BenchInitFramework();
		CBenchApp *app = new CBenchApp;
		BenchStartApp(*app);
		app->mOptions.bQueueTransfers = false;
		if (const char *mb = std::getenv("CORVANE_BENCH_MB")) kBigSize = (u32)std::atoi(mb) * 1024 * 1024;
		SPeerPair peers = PeerAdjacentPorts();
		if (!peers.session) return 1;
		// A loaded machine may keep the client longer than the peers' usual 15 s from one step to the next.
		peers.session->SetReadTimeout(kWaitMillisecs);
		peers.transfer->SetReadTimeout(kWaitMillisecs);
		Connect(*app, peers);
		std::fprintf(stderr, "connected: %d, session steps %u\n", (int)app->mIsAgreed, peers.session->StepsDone());
		std::string folder = Folder();
		RemoveTree(folder);
		::CreateDirectoryA(folder.c_str(), nullptr);
		std::shared_ptr<const TBytes> stream =
			std::make_shared<const TBytes>(PeerFlatStream("big.bin", PeerPattern(kBigSize, 5)));
		// A round outside the figures for each side: the first writes of 256 MiB into new files and the first
		// touch of the buffers cost both sides more than any later round.
		std::fprintf(stderr, "warm-up: client %.3f s, plain %.3f s, plain with 64 KiB reads %.3f s\n",
			ClientDownload(*app, peers, stream, folder + "\\big.bin"),
			PlainDownload(peers, stream, folder + "\\plain.bin", kReceiveChunk),
			PlainDownload(peers, stream, folder + "\\plain.bin", 65536));
		std::vector<double> client, plain, plain64, clientCpu, plainCpu, plain64Cpu;
		for (int run = 0; run < kRuns; run++) {
			client.push_back(ClientDownload(*app, peers, stream, folder + "\\big.bin"));
			clientCpu.push_back(client.back() ? gCpuMillisecs : 0);
			plain.push_back(PlainDownload(peers, stream, folder + "\\plain.bin", kReceiveChunk));
			plainCpu.push_back(plain.back() ? gCpuMillisecs : 0);
			plain64.push_back(PlainDownload(peers, stream, folder + "\\plain.bin", 65536));
			plain64Cpu.push_back(plain64.back() ? gCpuMillisecs : 0);
			std::fprintf(stderr, "run %d: client %.3f s (its request %.3f s after the peers' steps), plain %.3f s, "
				"plain with 64 KiB reads %.3f s (peer failed: %d %d)\n", run, client.back(), gRequestAfter, plain.back(),
				plain64.back(), (int)peers.session->Failed(), (int)peers.transfer->Failed());
		}
		PrintDownloadFigures(client, plain, plain64);
		std::printf("  processor time of the process over the same parts, medians: client %.0f ms, plain %.0f ms, "
			"plain with 64 KiB reads %.0f ms\n", BenchMedian(Succeeded(clientCpu)), BenchMedian(Succeeded(plainCpu)),
			BenchMedian(Succeeded(plain64Cpu)));
		stream.reset();
		bool uploads = !std::getenv("CORVANE_BENCH_NO_UPLOAD");
		double perFile[2] = {0, 0};
		for (u32 count : {1000u, 4000u}) {
			if (!uploads) break;
			std::string up = folder + "\\up" + std::to_string(count);
			MakeFiles(up, count);
			std::vector<double> uploadRuns, copyRuns, exchangeRuns;
			for (int run = 0; run < kRuns; run++) {
				double exchanges = 0;
				uploadRuns.push_back(ClientFolderUpload(*app, peers, up, count, exchanges));
				if (uploadRuns.back() > 0) exchangeRuns.push_back(exchanges);
				copyRuns.push_back(PlainCopy(up, count));
			}
			std::vector<double> uploads = Succeeded(uploadRuns), copies = Succeeded(copyRuns);
			if (uploads.size() < uploadRuns.size() || copies.size() < copyRuns.size())
				std::printf("failed runs of %u files, left out: upload %u, CopyFile %u\n", count,
					(u32)(uploadRuns.size() - uploads.size()), (u32)(copyRuns.size() - copies.size()));
			double u = BenchMedian(uploads), k = BenchMedian(copies);
			perFile[count == 1000u ? 0 : 1] = 1000 * u / count;
			std::printf("folder upload of %u files of 1 KiB, median of %u (min-max): client %.3f s (%.3f-%.3f; %.3f ms "
				"a file), CopyFile %.3f s (%.3f-%.3f): the upload takes %.2f x the copy's time; %.2f exchanges a file at "
				"the peer\n", count, (u32)uploads.size(), u, BenchMin(uploads), BenchMax(uploads), 1000 * u / count, k,
				BenchMin(copies), BenchMax(copies), k ? u / k : 0, BenchMedian(exchangeRuns));
		}
		// Linear growth keeps the time a file: a ratio near 1.
		if (perFile[0] > 0 && perFile[1] > 0)
			std::printf("folder upload, time a file of 4,000 files against 1,000: %.2f x (%.3f ms against %.3f ms)\n",
				perFile[1] / perFile[0], perFile[1], perFile[0]);
		RemoveTree(folder);
		std::printf("boxes or errors during the runs: %u\n", app->boxes);
		app->KillAllTasks();
		delete app;
		gApp = nullptr;
	} catch (const SError &err) {
		std::printf("failed: error %d/%d\n", err.type, err.id);
		return 1;
	}
	return 0;
}
