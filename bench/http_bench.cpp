// A 64 MiB GET from nginx on loopback through the HTTP client, against a plain blocking Winsock GET in the same
// program; bench/run.sh starts nginx and passes its port.
#include <winsock2.h>
#include "Win.h"
#include "BenchSupport.h"
#include "UApplication.h"
#include "UError.h"
#include "UHttpResponse.h"
#include "UHttpTransact.h"
#include "UTransport.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Both GETs must return a body of exactly this many bytes, or their time counts as a failure.
const u32 kFileSize = 64u * 1024 * 1024;
const u32 kRuns = 3;
// Each recv asks for up to this many bytes, and the buffer doubles whenever less than this much
// room is left, so a recv never writes past its end.
const u32 kRecvSize = 256 * 1024;

double Seconds(std::chrono::steady_clock::time_point inStart)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - inStart).count();
}

struct SOwner {
	bool done = false;
	// Each message from the transaction stores whether it is complete; ClientGet's wait loop ends
	// at the first true.
	static void Proc(void *inContext, void *inObject, u32, const void *, u32)
	{
		((SOwner *)inContext)->done = UHttpTransact::IsComplete((THttpTransact)inObject);
	}
};

// Seconds for one GET, or a negative number when the body did not come whole.
double ClientGet(u16 inPort)
{
	THttpTransact http = UHttpTransact::New();
	SOwner owner;
	UHttpTransact::SetMessageHandler(http, SOwner::Proc, &owner);
	std::string url = "http://127.0.0.1:" + std::to_string(inPort) + "/big.bin";
	u8 text[256];
	text[0] = (u8)url.size();
	std::memcpy(text + 1, url.data(), url.size());
	auto start = std::chrono::steady_clock::now();
	if (!UHttpTransact::StartConnect(http, text, 1, false, 10)) return -1;
	while (!owner.done) {
		UApplication::Process();
		// Sleeps only while still waiting, so the time does not end with a needless sleep.
		if (!owner.done) UApplication::Sleep();
	}
	double s = Seconds(start);
	u32 size, type;
	// The clock has already stopped, so fetching the size and disposing are not timed.
	UHttpTransact::ReceiveHttpData(http, size, type);
	UHttpTransact::Dispose(http);
	return size == kFileSize ? s : -1;
}

double PlainGet(u16 inPort)
{
	auto start = std::chrono::steady_clock::now();
	SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_port = ::htons(inPort);
	a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
	if (::connect(s, (sockaddr *)&a, sizeof(a)) != 0) return -1;
	// HTTP/1.0 has nginx close the connection after the body, which is what makes recv return 0
	// and end the loop.
	const char request[] = "GET /big.bin HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
	::send(s, request, (int)std::strlen(request), 0);
	std::vector<char> data(kRecvSize);
	size_t length = 0;
	for (;;) {
		// For example, after a first full recv of 256 KiB no room is left and the buffer grows to
		// 512 KiB.
		if (data.size() - length < kRecvSize) data.resize(data.size() * 2);
		int n = ::recv(s, data.data() + length, kRecvSize, 0);
		if (n <= 0) break;
		length += (size_t)n;
	}
	::closesocket(s);
	double seconds = Seconds(start);
	const char *end = std::search(data.data(), data.data() + length, "\r\n\r\n", "\r\n\r\n" + 4);
	// The body is everything after the first blank line; with no blank line it counts as 0 and the
	// run fails.
	size_t body = end == data.data() + length ? 0 : length - (size_t)(end + 4 - data.data());
	return body == kFileSize ? seconds : -1;
}
}

int main()
{
	const char *port = std::getenv("CORVANE_HTTP_NGINX_PORT");
	if (!port) {
		std::printf("http_bench: set CORVANE_HTTP_NGINX_PORT (bench/run.sh starts nginx)\n");
		return 1;
	}
	u16 p = (u16)std::atoi(port);
	try {
		UApplication::Init();
		UTransport::Init();
		// Sets the HTTP body limit to 128 MiB, above the 64 MiB these GETs fetch.
		_UHMaxBodySize = 2 * kFileSize;
		std::vector<double> client, plain;
		// The two GETs alternate each run, so a burst of host load touches both alike.
		for (u32 i = 0; i < kRuns; i++) {
			plain.push_back(PlainGet(p));
			client.push_back(ClientGet(p));
		}
		for (u32 i = 0; i < kRuns; i++) {
			if (client[i] < 0 || plain[i] < 0) {
				std::printf("http_bench: a GET did not bring the whole file\n");
				return 1;
			}
			std::printf("run %u: client %.3f s (%.0f MB/s), plain Winsock %.3f s (%.0f MB/s)\n", i + 1, client[i],
				kFileSize / 1e6 / client[i], plain[i], kFileSize / 1e6 / plain[i]);
		}
		// w / c above 1 means the client was faster than plain Winsock.
		double c = BenchMedian(client), w = BenchMedian(plain);
		std::printf("64 MiB GET, median of %u: client %.3f s, plain Winsock %.3f s, client speed %.2fx of plain\n",
			kRuns, c, w, w / c);
	} catch (const SError &e) {
		std::printf("http_bench: error (%d, %d)\n", e.type, e.id);
		return 1;
	}
	return 0;
}
