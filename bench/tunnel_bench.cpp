// Loopback throughput of the HTTP tunnel against a direct transport, both sending to the test peer in one run.
#include <winsock2.h>
#include "Win.h"
#include "CTunnelPeer.h"
#include "UApplication.h"
#include "UTransport.h"
#include <atomic>
#include <functional>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const u32 kTotal = 64u * 1024 * 1024;
const u32 kChunk = 64 * 1024;
const u32 kMaxUnsent = 1024 * 1024;
const u32 kRounds = 3;

LARGE_INTEGER Now()
{
	LARGE_INTEGER t;
	::QueryPerformanceCounter(&t);
	return t;
}

double Seconds(LARGE_INTEGER inStart)
{
	LARGE_INTEGER now = Now(), frequency;
	::QueryPerformanceFrequency(&frequency);
	return (double)(now.QuadPart - inStart.QuadPart) / (double)frequency.QuadPart;
}

template <class TCondition>
void WaitUntil(TCondition inDone)
{
	while (!inDone()) {
		UApplication::Process();
		if (inDone()) break;
		_UAWaitForWindowsMessage();
	}
}

struct SFlags {
	bool established = false;
};

void FlagProc(void *inContext, void *, u32 inMsg, const void *, u32)
{
	if (inMsg == msg_ConnectionEstablished) ((SFlags *)inContext)->established = true;
}

// A plain listener that counts what arrives, for the direct transport.
struct SSink {
	SOCKET listen;
	u16 port;
	std::atomic<u64> got{0};
	std::thread thread;

	SSink()
	{
		listen = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
		sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
		::bind(listen, (sockaddr *)&a, sizeof(a));
		::listen(listen, 1);
		int size = sizeof(a);
		::getsockname(listen, (sockaddr *)&a, &size);
		port = ::ntohs(a.sin_port);
		thread = std::thread([this] {
			SOCKET s = ::accept(listen, nullptr, nullptr);
			std::vector<char> buffer(kChunk);
			for (int n; (n = ::recv(s, buffer.data(), (int)buffer.size(), 0)) > 0;) got += (u32)n;
			::closesocket(s);
		});
	}
	~SSink()
	{
		thread.join();
		::closesocket(listen);
	}
};

double SendAll(TTransport inTransport, const std::function<u64()> &inArrived)
{
	std::vector<u8> chunk(kChunk, 'x');
	LARGE_INTEGER start = Now();
	for (u32 sent = 0; sent < kTotal; sent += kChunk) {
		WaitUntil([&] { return UTransport::GetUnsentSize(inTransport) < kMaxUnsent; });
		UTransport::Send(inTransport, chunk.data(), kChunk);
	}
	// The peer's count grows on its own threads, without a message to wake the loop: look at it often.
	while (inArrived() < kTotal) {
		UApplication::Process();
		::Sleep(1);
	}
	return kTotal / Seconds(start) / (1024 * 1024);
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

double Direct()
{
	SSink sink;
	TTransport t = Open(true, sink.port);
	double rate = SendAll(t, [&] { return (u64)sink.got; });
	UTransport::Disconnect(t);
	UTransport::Dispose(t);
	return rate;
}

double Tunnel()
{
	CTunnelPeer peer;
	TTransport t = Open(false, peer.Port());
	double rate = SendAll(t, [&] { return (u64)peer.ReceivedSize(); });
	UTransport::Disconnect(t);
	UApplication::Process();
	UTransport::Dispose(t);
	return rate;
}

}

int main()
{
	UApplication::Init();
	UTransport::Init();
	std::printf("sending %u MiB in %u KiB pieces over loopback, MiB/s\n", kTotal >> 20, kChunk >> 10);
	for (u32 round = 1; round <= kRounds; round++) {
		double direct = Direct(), tunnel = Tunnel();
		std::printf("round %u: direct %.1f  tunnel %.1f  ratio %.2f\n", round, direct, tunnel, tunnel / direct);
	}
	return 0;
}
