// Loopback throughput of the HTTP tunnel against a direct transport, measured in one run. The client's figure is
// the tunnel into a sink as cheap as the direct one: it walks the frames where they lie in its receive buffer,
// counts the data frames' content and keeps nothing. Both go once in 64 KiB Send pieces and once in 1 MiB blocks
// handed over with SendBuffer, as an upload sends. Beside them: the tunnel into the test peer's tunnel side (which
// keeps and parses every frame), and each sink fed by a plain blocking Winsock client, which shows what a sink can
// take at most. CPU times split the work between the client's thread and the sink's threads.
#include <winsock2.h>
#include "BenchTrace.h"
#include "CTunnelPeer.h"
#include "UApplication.h"
#include "UByteOrder.h"
#include "UTransport.h"
#include <atomic>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

u32 gTotal = 64u * 1024 * 1024;
const char *gStep = nullptr;	// the step traced, when tracing
const u32 kChunk = 64 * 1024;
const u32 kHandedBlock = 1024 * 1024;
const u32 kMaxUnsent = 1024 * 1024;
const u32 kRounds = 5;
const u32 kBlock = 14336;
const char kResponse[] = "HTTP/1.0 200 OK\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 999999999\r\n"
	"Content-Type: corvane/protocol\r\n\r\n";

double CPUSeconds(const FILETIME &inKernel, const FILETIME &inUser)
{
	auto value = [](const FILETIME &inTime) { return ((u64)inTime.dwHighDateTime << 32) | inTime.dwLowDateTime; };
	return (double)(value(inKernel) + value(inUser)) / 1e7;
}

// CPU seconds of the process and of the calling thread; the sinks' threads make up the difference.
struct SCPU {
	double process = 0, thread = 0;
	static SCPU Now()
	{
		FILETIME created, exited, kernel, user;
		SCPU c;
		::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
		c.process = CPUSeconds(kernel, user);
		::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
		c.thread = CPUSeconds(kernel, user);
		return c;
	}
};

// One measured transfer: MiB/s, and CPU milliseconds per MiB of the sending thread and of the sink.
struct SRate {
	double rate = 0, senderCPU = 0, sinkCPU = 0;
	double sending = 0, blocked = 0;	// client only: seconds in Send calls and in the loop's sleep
};

struct SClock {
	LARGE_INTEGER start = BenchNow();
	SCPU cpu = SCPU::Now();
	SRate Stop() const
	{
		SCPU end = SCPU::Now();
		double mib = gTotal / (1024.0 * 1024.0);
		SRate r;
		r.rate = mib / BenchSeconds(start, BenchNow());
		r.senderCPU = 1000 * (end.thread - cpu.thread) / mib;
		r.sinkCPU = 1000 * ((end.process - cpu.process) - (end.thread - cpu.thread)) / mib;
		return r;
	}
};

template <class TCondition>
void WaitUntil(TCondition inDone, double *ioBlocked = nullptr)
{
	while (!inDone()) {
		UApplication::Process();
		if (inDone()) break;
		LARGE_INTEGER before = BenchNow();
		UApplication::Sleep();
		if (ioBlocked) *ioBlocked += BenchSeconds(before, BenchNow());
	}
}

struct SFlags {
	bool established = false;
};

void FlagProc(void *inContext, void *, u32 inMsg, const void *, u32)
{
	if (inMsg == msg_ConnectionEstablished) ((SFlags *)inContext)->established = true;
}

SOCKET ListenOnLoopback(u16 &outPort)
{
	SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
	::bind(s, (sockaddr *)&a, sizeof(a));
	::listen(s, 4);
	int size = sizeof(a);
	::getsockname(s, (sockaddr *)&a, &size);
	outPort = ::ntohs(a.sin_port);
	return s;
}

SOCKET ConnectToLoopback(u16 inPort)
{
	SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_port = ::htons(inPort);
	a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
	::connect(s, (sockaddr *)&a, sizeof(a));
	return s;
}

bool SendAllBytes(SOCKET inSocket, const void *inData, u32 inSize)
{
	for (u32 sent = 0; sent < inSize;) {
		int n = ::send(inSocket, (const char *)inData + sent, (int)(inSize - sent), 0);
		if (n <= 0) return false;
		sent += (u32)n;
	}
	return true;
}

// A plain listener that counts what arrives, for the direct transport. Like the tunnel sink, it has its receive
// buffer before the client connects, so neither side's figure holds the sink's first page faults.
struct SSink {
	SOCKET listen;
	u16 port;
	std::atomic<u64> got{0};
	std::vector<char> buffer;
	std::thread thread;

	SSink() : buffer(kChunk)
	{
		listen = ListenOnLoopback(port);
		thread = std::thread([this] {
			SOCKET s = ::accept(listen, nullptr, nullptr);
			if (s == INVALID_SOCKET) return;
			for (int n; (n = ::recv(s, buffer.data(), (int)buffer.size(), 0)) > 0;) got += (u32)n;
			::closesocket(s);
		});
	}
	~SSink()
	{
		thread.join();
		::closesocket(listen);
	}
	u64 Arrived() const { return got; }
};

// The tunnel's server side at the direct sink's cost: one GET answered with the response and a padding frame, one
// POST whose frames are walked in the receive buffer, the content of data frames counted.
struct STunnelSink {
	SOCKET listen;
	u16 port;
	std::atomic<u64> got{0};
	std::vector<u8> buffers[2];	// one for each connection, made before the client connects
	std::vector<u8> reply;
	std::thread acceptor;
	std::vector<std::thread> servers;	// touched by the acceptor only, until it ended

	// The client connects both sides at once: one thread accepts both, in whichever order they come, and each is
	// served on a thread of its own.
	STunnelSink() : buffers{std::vector<u8>(kChunk), std::vector<u8>(kChunk)}, reply(Reply())
	{
		listen = ListenOnLoopback(port);
		acceptor = std::thread([this] {
			for (int i = 0; i < 2; i++) {
				SOCKET s = ::accept(listen, nullptr, nullptr);
				if (s == INVALID_SOCKET) return;
				servers.emplace_back([this, s, i] {
					Serve(s, buffers[i]);
					::closesocket(s);
				});
			}
		});
	}
	// The GET's answer: the response header and a first padding frame.
	static std::vector<u8> Reply()
	{
		const u32 headerSize = sizeof(kResponse) - 1;
		std::vector<u8> reply(headerSize + kBlock, 0);
		std::memcpy(reply.data(), kResponse, headerSize);
		WriteBE32(reply.data() + headerSize, 2);
		WriteBE32(reply.data() + headerSize + 4, kBlock - 8);
		return reply;
	}
	void Serve(SOCKET inSocket, std::vector<u8> &ioBuffer)
	{
		std::string header;
		u32 have = 0;
		size_t end;
		for (;;) {
			int n = ::recv(inSocket, (char *)ioBuffer.data() + have, (int)(ioBuffer.size() - have), 0);
			if (n <= 0) return;
			have += (u32)n;
			header.assign((const char *)ioBuffer.data(), have);
			if ((end = header.find("\r\n\r\n")) != std::string::npos) break;
		}
		u32 body = (u32)end + 4;
		if (header.compare(0, 4, "GET ") == 0) {
			SendAllBytes(inSocket, reply.data(), (u32)reply.size());
			while (::recv(inSocket, (char *)ioBuffer.data(), (int)ioBuffer.size(), 0) > 0) {}
			return;
		}
		CountFrames(inSocket, ioBuffer, body, have);
	}
	void CountFrames(SOCKET inSocket, std::vector<u8> &ioBuffer, u32 inAt, u32 inHave)
	{
		u8 frame[8];
		u32 frameBytes = 0, remaining = 0;
		bool isData = false;
		for (;;) {
			for (u32 at = inAt; at < inHave;) {
				if (frameBytes < 8) {
					frame[frameBytes++] = ioBuffer[at++];
					if (frameBytes < 8) continue;
					isData = frame[3] == 1 && !frame[0] && !frame[1] && !frame[2];
					remaining = (u32)frame[4] << 24 | (u32)frame[5] << 16 | (u32)frame[6] << 8 | frame[7];
					if (remaining) continue;
					frameBytes = 0;
					continue;
				}
				u32 n = std::min(remaining, inHave - at);
				if (isData) got += n;
				at += n;
				remaining -= n;
				if (!remaining) frameBytes = 0;
			}
			int n = ::recv(inSocket, (char *)ioBuffer.data(), (int)ioBuffer.size(), 0);
			if (n <= 0) return;
			inAt = 0;
			inHave = (u32)n;
		}
	}
	~STunnelSink()
	{
		::closesocket(listen);
		acceptor.join();
		for (std::thread &t : servers) t.join();
	}
	u64 Arrived() const { return got; }
};

// Sends in 64 KiB Send pieces, or in 1 MiB blocks each new, filled and handed over with SendBuffer.
SRate SendAll(TTransport inTransport, const std::function<u64()> &inArrived, bool inHandOver = false)
{
	u32 piece = inHandOver ? kHandedBlock : kChunk;
	std::vector<u8> chunk(kChunk, 'x');
	if (gStep) BenchMark("begin", gStep, gTotal / piece);
	SClock clock;
	double sending = 0, blocked = 0;
	for (u32 sent = 0; sent < gTotal; sent += piece) {
		WaitUntil([&] { return UTransport::GetUnsentSize(inTransport) < kMaxUnsent; }, &blocked);
		LARGE_INTEGER before = BenchNow();
		if (inHandOver) {
			void *block = UTransport::NewBuffer(piece);
			std::memset(block, 'x', piece);
			UTransport::SendBuffer(inTransport, block);
		} else UTransport::Send(inTransport, chunk.data(), kChunk);
		sending += BenchSeconds(before, BenchNow());
	}
	// The sink's count grows on its own threads, without a message to wake the loop: look at it often.
	while (inArrived() < gTotal) {
		UApplication::Process();
		::Sleep(1);
	}
	SRate r = clock.Stop();
	if (gStep) BenchMark("end", gStep, 0);
	r.sending = sending;
	r.blocked = blocked;
	return r;
}

TTransport Open(bool inIsRegular, u16 inPort)
{
	SFlags flags;
	TTransport t = UTransport::New(transport_TCP, inIsRegular, 0);
	UTransport::SetMessageHandler(t, FlagProc, &flags);
	SIPAddress a = {};
	a.type = addressType_IP;
	a.port = inPort;
	a.address = ::htonl(INADDR_LOOPBACK);
	UTransport::StartConnect(t, &a, sizeof(a), 0);
	WaitUntil([&] { return flags.established; });
	UTransport::SetMessageHandler(t, nullptr, nullptr);
	return t;
}

void Close(TTransport inTransport)
{
	UTransport::Disconnect(inTransport);
	UApplication::Process();
	UTransport::Dispose(inTransport);
}

SRate Direct(bool inHandOver = false)
{
	SSink sink;
	TTransport t = Open(true, sink.port);
	SRate r = SendAll(t, [&] { return sink.Arrived(); }, inHandOver);
	Close(t);
	return r;
}

SRate TunnelToPeer()
{
	CTunnelPeer peer;
	TTransport t = Open(false, peer.Port());
	SRate r = SendAll(t, [&] { return (u64)peer.ReceivedSize(); });
	Close(t);
	return r;
}

SRate TunnelToSink(bool inHandOver = false)
{
	STunnelSink sink;
	TTransport t = Open(false, sink.port);
	SRate r = SendAll(t, [&] { return sink.Arrived(); }, inHandOver);
	Close(t);
	return r;
}

void WaitForArrival(const std::function<u64()> &inArrived)
{
	while (inArrived() < gTotal) ::Sleep(1);
}

// The same bytes from a plain blocking Winsock client, in 64 KiB pieces.
SRate PlainDirect()
{
	SSink sink;
	SOCKET s = ConnectToLoopback(sink.port);
	std::vector<u8> chunk(kChunk, 'x');
	SClock clock;
	for (u32 sent = 0; sent < gTotal; sent += kChunk) SendAllBytes(s, chunk.data(), kChunk);
	WaitForArrival([&] { return sink.Arrived(); });
	SRate r = clock.Stop();
	::closesocket(s);
	return r;
}

// A plain blocking Winsock client of the tunnel: the GET and its answer, the POST with its padding, then one data
// frame for each 64 KiB piece.
SRate PlainTunnel(u16 inPort, const std::function<u64()> &inArrived)
{
	const std::string session = "00000000-0000-0000-0000-000000000001";
	std::string host = "127.0.0.1:" + std::to_string(inPort);
	std::string get = "GET http://" + host + "/" + session + " HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n"
		"Pragma: no-cache\r\nHost: " + host + "\r\nAccept: corvane/protocol\r\n\r\n";
	std::string post = "POST http://" + host + "/" + session + " HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n"
		"Pragma: no-cache\r\nHost: " + host + "\r\nContent-Length: 999999999\r\nContent-Type: corvane/protocol\r\n\r\n";
	SOCKET g = ConnectToLoopback(inPort);
	SendAllBytes(g, get.data(), (u32)get.size());
	std::string answer;
	char c;
	while (answer.find("\r\n\r\n") == std::string::npos && ::recv(g, &c, 1, 0) == 1) answer += c;
	std::vector<u8> first(kBlock);
	for (u32 got = 0; got < kBlock;) {
		int n = ::recv(g, (char *)first.data() + got, (int)(kBlock - got), 0);
		if (n <= 0) break;
		got += (u32)n;
	}
	SOCKET p = ConnectToLoopback(inPort);
	std::vector<u8> start(post.begin(), post.end());
	auto pad = [&start](u32 inFrameSize) {
		u32 content = inFrameSize - 8;
		const u8 header[8] = {0, 0, 0, 2, (u8)(content >> 24), (u8)(content >> 16), (u8)(content >> 8), (u8)content};
		start.insert(start.end(), header, header + 8);
		start.resize(start.size() + content, 0);
	};
	pad(kBlock - (u32)post.size());
	for (int i = 0; i < 3; i++) pad(kBlock);
	SendAllBytes(p, start.data(), (u32)start.size());
	std::vector<u8> frame(8 + kChunk, 'x');
	const u8 header[8] = {0, 0, 0, 1, (u8)(kChunk >> 24), (u8)(kChunk >> 16), (u8)(kChunk >> 8), (u8)kChunk};
	std::copy(header, header + 8, frame.begin());
	SClock clock;
	for (u32 sent = 0; sent < gTotal; sent += kChunk) SendAllBytes(p, frame.data(), (u32)frame.size());
	WaitForArrival(inArrived);
	SRate r = clock.Stop();
	::closesocket(p);
	::closesocket(g);
	return r;
}

SRate PlainToPeer()
{
	CTunnelPeer peer;
	return PlainTunnel(peer.Port(), [&] { return (u64)peer.ReceivedSize(); });
}

SRate PlainToSink()
{
	STunnelSink sink;
	return PlainTunnel(sink.port, [&] { return sink.Arrived(); });
}

struct SSeries {
	std::vector<double> rate, senderCPU, sinkCPU, sending, blocked;
	void Add(const SRate &inRate)
	{
		rate.push_back(inRate.rate);
		senderCPU.push_back(inRate.senderCPU);
		sinkCPU.push_back(inRate.sinkCPU);
		sending.push_back(inRate.sending);
		blocked.push_back(inRate.blocked);
	}
};

void Line(const char *inWhat, const SSeries &inSeries, bool inClient)
{
	std::printf("  %-44s %7.1f MiB/s (%.1f-%.1f)  CPU ms/MiB: sender %5.2f  sink %5.2f", inWhat,
		BenchMedian(inSeries.rate), BenchMin(inSeries.rate), BenchMax(inSeries.rate), BenchMedian(inSeries.senderCPU),
		BenchMedian(inSeries.sinkCPU));
	if (inClient)
		std::printf("  (%.2f s in Send, %.2f s asleep)", BenchMedian(inSeries.sending), BenchMedian(inSeries.blocked));
	std::printf("\n");
}

void RatioLine(const char *inWhat, const std::vector<double> &inRatios)
{
	std::printf("  %-44s %.2f (%.2f-%.2f)\n", inWhat, BenchMedian(inRatios), BenchMin(inRatios), BenchMax(inRatios));
}

void Trace()
{
	gTotal = 8u * 1024 * 1024;
	for (int i = 0; i < 2; i++) {
		gStep = "direct, a 64 KiB piece";
		Direct();
		gStep = "tunnel into the cheap sink, a 64 KiB piece";
		TunnelToSink();
		gStep = "tunnel into the test peer, a 64 KiB piece";
		TunnelToPeer();
		gStep = "direct, a 1 MiB block handed over";
		Direct(true);
		gStep = "tunnel into the cheap sink, a 1 MiB block handed over";
		TunnelToSink(true);
	}
}

}

int main(int argc, char **argv)
{
	UApplication::Init();
	UTransport::Init();
	if (BenchTracing(argc, argv)) {
		Trace();
		return 0;
	}
	SSeries direct, tunnel, tunnelPeer, directBlocks, tunnelBlocks, plainDirect, plainSink, plainPeer;
	std::vector<double> ratio, peerRatio, blockRatio;
	// The kinds take turns in every round, so that a burst of other load on the machine falls on all.
	for (u32 round = 0; round < kRounds; round++) {
		SRate d = Direct(), t = TunnelToSink(), tp = TunnelToPeer();
		direct.Add(d);
		tunnel.Add(t);
		tunnelPeer.Add(tp);
		SRate db = Direct(true), tb = TunnelToSink(true);
		directBlocks.Add(db);
		tunnelBlocks.Add(tb);
		blockRatio.push_back(tb.rate / db.rate);
		plainDirect.Add(PlainDirect());
		plainSink.Add(PlainToSink());
		plainPeer.Add(PlainToPeer());
		ratio.push_back(t.rate / d.rate);
		peerRatio.push_back(tp.rate / d.rate);
	}
	std::printf("sending %u MiB in %u KiB pieces over loopback, medians of %u rounds (range)\n", gTotal >> 20,
		kChunk >> 10, kRounds);
	Line("UTransport direct, into the plain sink", direct, true);
	Line("UTransport tunnel, into the cheap tunnel sink", tunnel, true);
	Line("UTransport tunnel, into the test peer", tunnelPeer, true);
	std::printf("the same %u MiB in %u KiB blocks handed over (SendBuffer):\n", gTotal >> 20, kHandedBlock >> 10);
	Line("UTransport direct, into the plain sink", directBlocks, true);
	Line("UTransport tunnel, into the cheap tunnel sink", tunnelBlocks, true);
	std::printf("the sinks alone, fed by plain blocking Winsock:\n");
	Line("plain sink", plainDirect, false);
	Line("cheap tunnel sink", plainSink, false);
	Line("test peer's tunnel side", plainPeer, false);
	std::printf("ratios, the medians of the rounds' own:\n");
	RatioLine("tunnel into the cheap sink / direct", ratio);
	RatioLine("tunnel into the test peer / direct", peerRatio);
	RatioLine("tunnel / direct, 1 MiB blocks handed over", blockRatio);
	return 0;
}
