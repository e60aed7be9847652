// Loopback throughput of the transport against plain blocking Winsock, transaction round trips per second, and the
// cost of server requests left pending incomplete.
#include <winsock2.h>
#include "BenchTrace.h"
#include "CTestPeer.h"
#include "UApplication.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UTransact.h"
#include "UTransport.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const u32 kTotal = 256u * 1024 * 1024;
const u32 kChunk = 64 * 1024;
const u32 kRoundTrips = 2000;

struct SListener {
	SOCKET socket;
	u16 port;
};

sockaddr_in LoopbackSocketAddress(u16 inPort)
{
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_port = ::htons(inPort);
	a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
	return a;
}

SListener Listen()
{
	SListener l;
	l.socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	sockaddr_in a = LoopbackSocketAddress(0);
	::bind(l.socket, (sockaddr *)&a, sizeof(a));
	::listen(l.socket, 1);
	int size = sizeof(a);
	::getsockname(l.socket, (sockaddr *)&a, &size);
	l.port = ::ntohs(a.sin_port);
	return l;
}

void Sink(SOCKET inListen)
{
	SOCKET s = ::accept(inListen, nullptr, nullptr);
	std::vector<char> buffer(kChunk);
	u64 got = 0;
	while (got < kTotal) {
		int n = ::recv(s, buffer.data(), (int)buffer.size(), 0);
		if (n <= 0) break;
		got += (u32)n;
	}
	::closesocket(s);
}

void Source(SOCKET inListen)
{
	SOCKET s = ::accept(inListen, nullptr, nullptr);
	std::vector<char> buffer(kChunk, 'x');
	for (u32 sent = 0; sent < kTotal; sent += kChunk)
		if (::send(s, buffer.data(), (int)kChunk, 0) != (int)kChunk) break;
	::shutdown(s, SD_SEND);
	::closesocket(s);
}

double Seconds(LARGE_INTEGER inStart)
{
	LARGE_INTEGER now, frequency;
	::QueryPerformanceCounter(&now);
	::QueryPerformanceFrequency(&frequency);
	return (double)(now.QuadPart - inStart.QuadPart) / (double)frequency.QuadPart;
}

LARGE_INTEGER Now()
{
	LARGE_INTEGER t;
	::QueryPerformanceCounter(&t);
	return t;
}

// User-mode CPU seconds of this process: the layer's own work, without the time the socket calls spend in Wine's
// server and the kernel.
double UserSeconds()
{
	FILETIME created, exited, kernel, user;
	::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
	return (double)(((u64)user.dwHighDateTime << 32) | user.dwLowDateTime) / 1e7;
}

struct SFlags {
	bool established = false;
	bool closed = false;
	u32 readyToSend = 0;
	u32 dataArrived = 0;
};

// Where a wait's time goes: in the loop's sleep (blocked for the next native message, then its dispatch, where
// socket events reach the transport); the rest is the framework's passes and the condition's own calls.
struct SLoopTimes {
	double sleeping = 0;
	u32 sleeps = 0;
};

// Looks at the condition between running the framework's messages and sleeping, as the application's modal loops
// do: ProcessAndSleep would sleep on after the very message that fulfilled it.
template <class TCondition>
void WaitUntil(TCondition inDone, SLoopTimes *ioTimes = nullptr)
{
	while (!inDone()) {
		UApplication::Process();
		if (inDone()) break;
		LARGE_INTEGER before = BenchNow();
		UApplication::Sleep();
		if (!ioTimes) continue;
		ioTimes->sleeping += BenchSeconds(before, BenchNow());
		ioTimes->sleeps++;
	}
}

void IgnoreProc(void *, void *, u32, const void *, u32) {}

void FlagProc(void *inContext, void *, u32 inMsg, const void *, u32)
{
	SFlags *f = (SFlags *)inContext;
	if (inMsg == msg_ConnectionEstablished) f->established = true;
	if (inMsg == msg_ConnectionClosed) f->closed = true;
	if (inMsg == msg_ReadyToSend) f->readyToSend++;
	if (inMsg == msg_DataArrived) f->dataArrived++;
}

TTransport Connect(u16 inPort, SFlags &outFlags)
{
	TTransport t = UTransport::New(transport_TCP, true, 0);
	UTransport::SetMessageHandler(t, FlagProc, &outFlags);
	SIPAddress a = {};
	a.type = addressType_IP;
	a.port = inPort;
	a.address = ::htonl(INADDR_LOOPBACK);
	UTransport::StartConnect(t, &a, sizeof(a), 0);
	WaitUntil([&] { return outFlags.established; });
	return t;
}

double TransportSend()
{
	SListener l = Listen();
	std::thread sink(Sink, l.socket);
	SFlags flags;
	TTransport t = Connect(l.port, flags);
	LARGE_INTEGER start = Now();
	u32 queued = 0;
	while (queued < kTotal) {
		while (queued < kTotal && UTransport::GetUnsentSize(t) < 4 * kChunk) {
			void *b = UTransport::NewBuffer(kChunk);
			UMemory::Fill(b, kChunk, 'x');
			UTransport::SendBuffer(t, b);
			queued += kChunk;
		}
		u32 seen = flags.readyToSend;
		UTransport::NotifyReadyToSend(t);
		WaitUntil([&] { return flags.readyToSend != seen; });
	}
	WaitUntil([&] { return !UTransport::GetUnsentSize(t); });
	sink.join();
	double s = Seconds(start);
	UTransport::Dispose(t);
	::closesocket(l.socket);
	return kTotal / s;
}

double TransportReceive()
{
	SListener l = Listen();
	std::thread source(Source, l.socket);
	SFlags flags;
	TTransport t = Connect(l.port, flags);
	LARGE_INTEGER start = Now();
	std::vector<u8> buffer(kChunk);
	u64 got = 0;
	while (got < kTotal) {
		u32 n = UTransport::Receive(t, buffer.data(), kChunk);
		got += n;
		if (!n) {
			u32 seen = flags.dataArrived;
			WaitUntil([&] { return flags.dataArrived != seen || flags.closed; });
		}
	}
	double s = Seconds(start);
	source.join();
	UTransport::Dispose(t);
	::closesocket(l.socket);
	return kTotal / s;
}

double PlainWinsock()
{
	SListener l = Listen();
	std::thread sink(Sink, l.socket);
	SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	int size = 65536;
	::setsockopt(s, SOL_SOCKET, SO_SNDBUF, (const char *)&size, sizeof(size));
	sockaddr_in a = LoopbackSocketAddress(l.port);
	::connect(s, (sockaddr *)&a, sizeof(a));
	std::vector<char> buffer(kChunk, 'x');
	LARGE_INTEGER start = Now();
	for (u32 sent = 0; sent < kTotal; sent += kChunk)
		if (::send(s, buffer.data(), (int)kChunk, 0) != (int)kChunk) break;
	sink.join();
	double seconds = Seconds(start);
	::closesocket(s);
	::closesocket(l.socket);
	return kTotal / seconds;
}

// The peer accepts the handshake and answers so many requests with an empty list.
void ScriptEchoPeer(CTestPeer &ioPeer, u32 inEchoes = kRoundTrips)
{
	ioPeer.ExpectHandshake();
	TBytes reply;
	PeerPut32(reply, 0x54525450);
	PeerPut32(reply, 0);
	ioPeer.SendBytes(reply);
	if (inEchoes) ioPeer.Echo(inEchoes);
}

TTransact ConnectTransact(u16 inPort)
{
	TTransact c = UTransact::New(transport_TCP, true, 0);
	UTransact::SetMessageHandler(c, IgnoreProc, nullptr);
	UTransact::SetVersion(c, 0x4352564E, 2);
	SIPAddress a = {};
	a.type = addressType_IP;
	a.port = inPort;
	a.address = ::htonl(INADDR_LOOPBACK);
	UTransact::StartConnect(c, &a, sizeof(a), 0);
	WaitUntil([&] { return UTransact::GetConnectStatus(c) == 3; });
	return c;
}

// One side's round trips: the rate, and per round trip the microseconds spent sending, waiting for the answer
// (plain: blocked in its receive; ours: in the loop's sleep, the answer's socket event dispatched in it), and the
// rest (the framework's passes, the session's own calls).
struct STrips {
	double rate = 0;
	double send = 0, waiting = 0, rest = 0;
	double sleeps = 0;
};

STrips RoundTrips(u32 inCount = kRoundTrips)
{
	CTestPeer peer;
	ScriptEchoPeer(peer, inCount);
	TTransact c = ConnectTransact(peer.Port());
	StFieldData list;
	UFieldData::AddInteger(list, 101, 1);
	SLoopTimes loop;
	double sending = 0;
	LARGE_INTEGER start = Now();
	{
		StBenchStep step("UTransact round trip", inCount);
		for (u32 i = 0; i < inCount; i++) {
			LARGE_INTEGER before = BenchNow();
			TTransactSession s = UTransact::NewSendSession(c, 107);
			UTransact::SendSessionData(s, list);
			sending += BenchSeconds(before, BenchNow());
			WaitUntil([&] { return UTransact::IsSessionReceiveComplete(s); }, &loop);
			UTransact::DisposeSession(s);
		}
	}
	double seconds = Seconds(start);
	UTransact::Dispose(c);
	STrips t;
	t.rate = inCount / seconds;
	t.send = 1e6 * sending / inCount;
	t.waiting = 1e6 * loop.sleeping / inCount;
	t.rest = 1e6 * seconds / inCount - t.send - t.waiting;
	t.sleeps = (double)loop.sleeps / inCount;
	return t;
}

// The same exchange with plain blocking Winsock, for what the peer and the machine allow.
STrips PlainRoundTrips(u32 inCount = kRoundTrips)
{
	CTestPeer peer;
	ScriptEchoPeer(peer, inCount);
	SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	sockaddr_in a = LoopbackSocketAddress(peer.Port());
	::connect(s, (sockaddr *)&a, sizeof(a));
	const u8 handshake[12] = {'T', 'R', 'T', 'P', 'C', 'R', 'V', 'N', 0, 1, 0, 2};
	u8 in[64];
	::send(s, (const char *)handshake, sizeof(handshake), 0);
	auto recvExact = [&](u32 inSize) {
		for (u32 got = 0; got < inSize;) {
			int n = ::recv(s, (char *)in + got, (int)(inSize - got), 0);
			if (n <= 0) return false;
			got += (u32)n;
		}
		return true;
	};
	recvExact(8);
	SPeerHeader h;
	h.type = 107;
	h.total = h.size = 8;
	double sending = 0;
	LARGE_INTEGER start = Now();
	{
		StBenchStep step("plain round trip", inCount);
		for (u32 i = 0; i < inCount; i++) {
			h.id = i + 1;
			TBytes request = PeerHeaderBytes(h);
			const u8 field[8] = {0, 1, 0, 101, 0, 2, 0, 1};
			request.insert(request.end(), field, field + 8);
			LARGE_INTEGER before = BenchNow();
			::send(s, (const char *)request.data(), (int)request.size(), 0);
			sending += BenchSeconds(before, BenchNow());
			if (!recvExact(22)) break;
		}
	}
	double seconds = Seconds(start);
	::closesocket(s);
	STrips t;
	t.rate = inCount / seconds;
	t.send = 1e6 * sending / inCount;
	t.waiting = 1e6 * seconds / inCount - t.send;	// in the blocking receive
	return t;
}

// Claims complete requests after every message, the way the application does.
void ClaimProc(void *inContext, void *, u32 inMsg, const void *, u32)
{
	if (inMsg != msg_DataArrived) return;
	TTransact c = (TTransact)inContext;
	while (TTransactSession s = UTransact::NewReceiveSession(c, 0, transactMode_Complete)) UTransact::DisposeSession(s);
}

// Once it has the client's request the peer starts inCount requests that each announce 100 bytes and send 1, then
// answers: the time runs from the request until the client has the answer.
struct SPendingTimes {
	double wall;
	double user;
};

SPendingTimes PendingRequests(u32 inCount)
{
	CTestPeer peer;
	ScriptEchoPeer(peer, 0);
	peer.ReadTransaction();
	TBytes flood;
	SPeerHeader h;
	h.type = 300;
	h.total = 100;
	h.size = 1;
	for (u32 i = 0; i < inCount; i++) {
		h.id = 1000 + i;
		TBytes b = PeerHeaderBytes(h);
		flood.insert(flood.end(), b.begin(), b.end());
		flood.push_back(0);
	}
	SPeerHeader reply;
	reply.isReply = 1;
	reply.id = 1;
	reply.total = reply.size = 2;
	TBytes b = PeerHeaderBytes(reply);
	flood.insert(flood.end(), b.begin(), b.end());
	flood.insert(flood.end(), {0, 0});
	peer.SendBytes(flood);
	TTransact c = ConnectTransact(peer.Port());
	UTransact::SetMessageHandler(c, ClaimProc, c);
	StFieldData list;
	LARGE_INTEGER start = Now();
	double startUser = UserSeconds();
	TTransactSession s = UTransact::NewSendSession(c, 107);
	UTransact::SendSessionData(s, list);
	WaitUntil([&] { return UTransact::IsSessionReceiveComplete(s); });
	SPendingTimes times = {Seconds(start), UserSeconds() - startUser};
	UTransact::DisposeSession(s);
	UTransact::Dispose(c);
	return times;
}

// The sides take turns in every round, so that a burst of other load on the machine falls on both; each figure is
// the median of the rounds with their range, each ratio the median of the rounds' own ratios.
const int kRounds = 5;
const int kPendingRounds = 3;
const int kPendingSizes = 3;
const u32 kPendingCounts[kPendingSizes] = {10000, 20000, 40000};
const u32 kTracedRoundTrips = 200;

struct SSeries {
	std::vector<double> values;
	void Add(double inValue) { values.push_back(inValue); }
	double Median() const { return BenchMedian(values); }
};

void RateLine(const char *inWhat, const SSeries &inOurs, const SSeries *inRatio, double inScale, const char *inUnit)
{
	std::printf("  %-36s %8.1f %s (%.1f-%.1f)", inWhat, inOurs.Median() / inScale, inUnit,
		BenchMin(inOurs.values) / inScale, BenchMax(inOurs.values) / inScale);
	if (inRatio)
		std::printf("  ratio %.2f (%.2f-%.2f)", inRatio->Median(), BenchMin(inRatio->values), BenchMax(inRatio->values));
	std::printf("\n");
}

void TripLine(const char *inWhat, const std::vector<STrips> &inTrips)
{
	SSeries send, waiting, rest, sleeps;
	for (const STrips &t : inTrips) {
		send.Add(t.send);
		waiting.Add(t.waiting);
		rest.Add(t.rest);
		sleeps.Add(t.sleeps);
	}
	std::printf("  %-36s send %6.1f  waiting %7.1f  rest %6.1f us  (%.2f sleeps)\n", inWhat, send.Median(),
		waiting.Median(), rest.Median(), sleeps.Median());
}

// Only the steps bench/trace.sh counts, a few of each.
void Trace()
{
	for (int i = 0; i < 2; i++) {
		PlainRoundTrips(kTracedRoundTrips);
		RoundTrips(kTracedRoundTrips);
	}
}

}

int main(int argc, char **argv)
{
	try {
		UApplication::Init();
		UTransport::Init();
		_UTMaxIncompleteRequests = 100000;	// above the largest count measured
		if (BenchTracing(argc, argv)) {
			Trace();
			return 0;
		}
		// --trips: the round trips alone, for a quick look on a loaded machine.
		bool tripsOnly = argc > 1 && std::strcmp(argv[1], "--trips") == 0;
		const double MiB = 1024.0 * 1024.0;
		SSeries plain, sent, received, sentRatio, receivedRatio, trips, plainTrips, tripRatio;
		std::vector<STrips> ourTrips, theirTrips;
		for (int round = 0; round < kRounds; round++) {
			if (!tripsOnly) {
				double p = PlainWinsock(), s = TransportSend(), r = TransportReceive();
				plain.Add(p);
				sent.Add(s);
				received.Add(r);
				sentRatio.Add(s / p);
				receivedRatio.Add(r / p);
			}
			STrips t = RoundTrips(), pt = PlainRoundTrips();
			trips.Add(t.rate);
			plainTrips.Add(pt.rate);
			tripRatio.Add(t.rate / pt.rate);
			ourTrips.push_back(t);
			theirTrips.push_back(pt);
		}
		if (!tripsOnly) {
			std::printf("256 MiB over loopback, medians of %d rounds (range)\n", kRounds);
			RateLine("plain blocking Winsock send/recv", plain, nullptr, MiB, "MiB/s");
			RateLine("UTransport SendBuffer (event loop)", sent, &sentRatio, MiB, "MiB/s");
			RateLine("UTransport Receive (event loop)", received, &receivedRatio, MiB, "MiB/s");
		}
		std::printf("round trips against the test peer (%u requests each), medians of %d rounds (range)\n", kRoundTrips,
			kRounds);
		RateLine("plain blocking Winsock", plainTrips, nullptr, 1, "per second");
		RateLine("UTransact sessions (event loop)", trips, &tripRatio, 1, "per second");
		std::printf("  where a round trip's time goes, medians:\n");
		TripLine("plain blocking Winsock", theirTrips);
		TripLine("UTransact sessions", ourTrips);
		if (tripsOnly) return 0;
		SPendingTimes pending[kPendingSizes] = {};
		for (int round = 0; round < kPendingRounds; round++)
			for (int i = 0; i < kPendingSizes; i++) {
				SPendingTimes t = PendingRequests(kPendingCounts[i]);
				pending[i].wall = round ? std::min(pending[i].wall, t.wall) : t.wall;
				pending[i].user = round ? std::min(pending[i].user, t.user) : t.user;
			}
		std::printf("server requests left pending incomplete (100 bytes announced, 1 sent), best of %d rounds\n",
			kPendingRounds);
		for (int i = 0; i < kPendingSizes; i++)
			std::printf("  %6u requests  %8.3f s elapsed  %8.3f s user CPU\n", kPendingCounts[i], pending[i].wall,
				pending[i].user);
		std::printf("  ratio 20k/10k %.2f  40k/20k %.2f elapsed, %.2f  %.2f user CPU  (linear growth: about 2)\n",
			pending[1].wall / pending[0].wall, pending[2].wall / pending[1].wall, pending[1].user / pending[0].user,
			pending[2].user / pending[1].user);
	} catch (const SError &e) {
		std::printf("failed: (%d, %d)\n", e.type, e.id);
		return 1;
	}
	return 0;
}
