// The server address a user types, a bookmark or a corvane: URL holds, read into a host and a port. The host is the
// text's own (or the loopback for "0"), holds no ':' and fits its 255; written back as host:port it reads the same.
#include "CorvaneAddress.h"
#include "FuzzPlatform.h"
#include "UText.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string kLoopback = "127.0.0.1";

std::string Host(const u8 *inHost) { return std::string((const char *)inHost + 1, inHost[0]); }

void Parse(const std::string &inText, std::string &outHost, u16 &outPort)
{
	u8 text[256], host[256];
	text[0] = (u8)inText.size();
	std::memcpy(text + 1, inText.data(), inText.size());
	std::memset(host, 0xEE, sizeof(host));
	outPort = 0xBEEF;
	_ParseServerAddress(text, host, outPort);
	outHost = Host(host);
}

void Exercise(CFuzzInput &ioInput)
{
	u32 size;
	const u8 *bytes = ioInput.Take(255, size);
	std::string text((const char *)bytes, size), host;
	u16 port;
	Parse(text, host, port);
	if (port == 0xBEEF && text.find(':') == std::string::npos) std::abort();	// the port is always set
	if (host != kLoopback && text.find(host) == std::string::npos) {
		std::fprintf(stderr, "the host \"%s\" is not the text's own\n", host.c_str());
		std::abort();
	}
	if (host.find(':') != std::string::npos && host != kLoopback) std::abort();
	// Read back: a host that is not the loopback's short form, and that with the colon after it names no scheme
	// (searched anywhere in the text), gives itself and the port again.
	std::string lower = host + ":";
	UText::MakeLowercase(&lower[0], (u32)lower.size());
	if (host.empty() || host[0] == '0' || lower.find("corvane:") != std::string::npos) return;
	std::string again = port ? host + ":" + std::to_string(port) : host, host2;
	u16 port2;
	Parse(again, host2, port2);
	if (host2 != host || port2 != port) {
		std::fprintf(stderr, "\"%s\" read back as \"%s\" %u, not \"%s\" %u\n", again.c_str(), host2.c_str(), port2,
			host.c_str(), port);
		std::abort();
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
