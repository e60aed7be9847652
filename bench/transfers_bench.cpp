// Transfers through the application object against the test peer's transfer port: a 256 MiB download from the
// reply to the file closed, beside a plain blocking Winsock copy of the same stream from the same peer into a file;
// and a folder upload of many small files, beside copying them locally with CopyFile, with the peer's count of
// exchanges per file. Medians of three, sides taking turns.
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

// From the reply to the file closed under its own name, in seconds; 0 when it failed.
double ClientDownload(CBenchApp &ioApp, SPeerPair &ioPeers, const TBytes &inStream, const std::string &inPath)
{
	::DeleteFileA(inPath.c_str());
	double waiting = BenchWallMillisecs(), sent = 0;	// the peer's read time-out runs from here
	ioPeers.session->ExpectTransfer(202);
	SPeerTransferReply r;
	r.refNum = kRef;
	r.size = inStream.size();
	ioPeers.session->ReplyTransfer(r);
	ioPeers.transfer->ExpectHeader(kRef, 0, 0);
	ioPeers.transfer->ServeBytes(inStream);
	StFileSysRef target(_FSNewRefFromWinPath(inPath.c_str(), (u32)inPath.size()));
	CMyDownloadFileTask *task = new CMyDownloadFileTask(nullptr, 0, (const u8 *)"\x07" "big.bin", (const u8 *)"\x07" "big.bin",
		target.mRef, false, false, true, nullptr);
	double start = 0;
	bool done = BenchWaitUntil([&] {
		if (!ioApp.mTaskList.GetItemIndex(task)) return true;
		if (!sent && task->mStage >= 2) sent = BenchWallMillisecs();
		if (!start && task->mStage >= 3) start = BenchWallMillisecs();
		return (bool)task->mIsFinished;
	}, kWaitMillisecs);
	double end = BenchWallMillisecs();
	if (!done) {
		std::vector<SPeerTransaction> seen = ioPeers.session->Transactions();
		std::fprintf(stderr, "download stalled at step %u, %u of %u bytes; the client holds %u unsent bytes; the "
			"session peer read %u transactions (last type %u), failed %d, steps %u, bytes unread %d; transfer peer failed %d; "
			"the request went out %.1f s after the peer began to wait\n",
			task->mStage, task->mDownloadedSize, task->mTotalSize,
			UTransport::GetUnsentSize(UTransact::GetTransport(ioApp.mTpt)), (u32)seen.size(),
			seen.empty() ? 0 : seen.back().header.type, (int)ioPeers.session->Failed(), ioPeers.session->StepsDone(),
			(int)ioPeers.session->WaitForData(0), (int)ioPeers.transfer->Failed(), sent ? (sent - waiting) / 1000 : -1.0);
	}
	if (!done || !ioApp.mTaskList.GetItemIndex(task) || !task->mIsFinished) return 0;
	return (end - start) / 1000;
}

// The same stream over a plain blocking socket into a file, from the header sent to the file closed.
double PlainDownload(SPeerPair &ioPeers, const TBytes &inStream, const std::string &inPath)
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
	double start = BenchWallMillisecs();
	TBytes header = PeerTransferHeader(kRef, 0, 0);
	::send(s, (const char *)header.data(), (int)header.size(), 0);
	HANDLE f = ::CreateFileA(inPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	std::vector<char> buffer(65536);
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
	::closesocket(s);
	return got == inStream.size() ? (end - start) / 1000 : 0;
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
	for (u32 i = 0; i < inCount; i++) {
		std::string name = "\\f" + std::to_string(i) + ".dat";
		::CopyFileA((inFolder + name).c_str(), (to + name).c_str(), FALSE);
	}
	double end = BenchWallMillisecs();
	RemoveTree(to);
	return (end - start) / 1000;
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
		Connect(*app, peers);
		std::fprintf(stderr, "connected: %d, session steps %u\n", (int)app->mIsAgreed, peers.session->StepsDone());
		std::string folder = Folder();
		RemoveTree(folder);
		::CreateDirectoryA(folder.c_str(), nullptr);
		TBytes stream = PeerFlatStream("big.bin", PeerPattern(kBigSize, 5));
		std::vector<double> client, plain;
		for (int run = 0; run < kRuns; run++) {
			client.push_back(ClientDownload(*app, peers, stream, folder + "\\big.bin"));
			plain.push_back(PlainDownload(peers, stream, folder + "\\plain.bin"));
			std::fprintf(stderr, "run %d: client %.3f s, plain %.3f s (peer failed: %d %d)\n", run, client.back(),
				plain.back(), (int)peers.session->Failed(), (int)peers.transfer->Failed());
		}
		double c = BenchMedian(client), p = BenchMedian(plain);
		double mib = kBigSize / 1048576.0;
		std::printf("download of %.0f MiB, reply to file closed (median of %d): client %.3f s (%.1f MiB/s), plain Winsock "
			"%.3f s (%.1f MiB/s): %.2f x the plain speed (goal >= 0.9)\n", mib, kRuns, c, mib / c, p, mib / p, p / c);
		stream.clear();
		stream.shrink_to_fit();
		bool uploads = !std::getenv("CORVANE_BENCH_NO_UPLOAD");
		for (u32 count : {1000u, 4000u}) {
			if (!uploads) break;
			std::string up = folder + "\\up" + std::to_string(count);
			MakeFiles(up, count);
			std::vector<double> uploads, copies;
			double exchanges = 0;
			for (int run = 0; run < kRuns; run++) {
				uploads.push_back(ClientFolderUpload(*app, peers, up, count, exchanges));
				copies.push_back(PlainCopy(up, count));
			}
			double u = BenchMedian(uploads), k = BenchMedian(copies);
			std::printf("folder upload of %u files of 1 KiB (median of %d): client %.3f s (%.3f ms a file), CopyFile "
				"%.3f s: %.2f x; %.2f exchanges a file at the peer\n", count, kRuns, u, 1000 * u / count, k, u / k,
				exchanges);
		}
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
