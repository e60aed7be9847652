// Responses one after another on one HTTP client, as a banner fetch follows them: each Location is requested next,
// resolved against the last request, and the cookies the responses set go out in the next requests. Fed whole and
// in pieces, the requests sent must agree; each is a well-formed request whose Cookie line holds only stored
// cookies that match its host and path.
#include "FuzzPlatform.h"
#include "UApplication.h"
#include "UError.h"
#include "UHttpResponse.h"
#include "UHttpTransact.h"
#include "UMemory.h"
#include "UText.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum {
	choice_Close = 1,	// the server closes after each response
	choice_KeepAlive = 2,
	choice_OldVersion = 4	// HTTP/1.0 requests
};

const u32 kMaxResponses = 6;
const u8 kFirstURL[] = "\x1f" "http://www.example.com/a/b.html";
const s64 kNow = 1700000000;

struct SOutcome {
	std::vector<std::string> requests;
	std::vector<std::string> locations;
	std::string lastBody;
	bool operator!=(const SOutcome &o) const
	{
		return requests != o.requests || locations != o.locations || lastBody != o.lastBody;
	}
};

void Owner(void *, void *, u32, const void *, u32) {}

std::string Lower(std::string inText)
{
	if (!inText.empty()) UText::MakeLowercase(&inText[0], (u32)inText.size());
	return inText;
}

bool EndsWith(const std::string &inText, const std::string &inEnd)
{
	return inText.size() >= inEnd.size() && inText.compare(inText.size() - inEnd.size(), inEnd.size(), inEnd) == 0;
}

// Every piece of the line is a stored cookie that is not secure, whose domain ends the host and whose path begins
// the request's path, case aside.
void CheckCookieLine(const std::string &inLine, const std::string &inHost, const std::string &inPath)
{
	std::string host = Lower(inHost.substr(0, inHost.find(':'))), path = Lower(inPath);
	for (size_t at = 0; at <= inLine.size();) {
		size_t end = inLine.find("; ", at);
		if (end == std::string::npos) end = inLine.size();
		std::string piece = inLine.substr(at, end - at);
		bool found = false;
		SHttpCookie *c;
		for (u32 i = 0; !found && _gCookieList.GetNextCookie(c, i);) {
			std::string domain = Lower(std::string((const char *)c->domain + 1, c->domain[0]));
			std::string cpath = Lower(std::string((const char *)c->path + 1, c->path[0]));
			found = std::string((const char *)(TPtr)c->data, c->dataSize) == piece && !(c->flags & 1) &&
				EndsWith(host, domain) && path.compare(0, cpath.size(), cpath) == 0;
		}
		if (!found) {
			std::fprintf(stderr, "the Cookie line holds \"%s\", no stored cookie of %s%s\n", piece.c_str(),
				inHost.c_str(), inPath.c_str());
			std::abort();
		}
		at = end + 2;
	}
}

// A request is lines that end in CR LF, none holding another CR or LF, the first "GET /... HTTP/1.x".
void CheckRequest(const std::string &inRequest)
{
	if (!EndsWith(inRequest, "\r\n\r\n")) std::abort();
	std::vector<std::string> lines;
	for (size_t at = 0; at + 2 < inRequest.size();) {
		size_t end = inRequest.find("\r\n", at);
		lines.push_back(inRequest.substr(at, end - at));
		at = end + 2;
	}
	std::string host, path, cookies;
	for (const std::string &line : lines) {
		if (line.find_first_of("\r\n") != std::string::npos) {
			std::fprintf(stderr, "a request line holds a line break: %s\n", line.c_str());
			std::abort();
		}
		if (line.compare(0, 6, "Host: ") == 0) host = line.substr(6);
		if (line.compare(0, 8, "Cookie: ") == 0) cookies = line.substr(8);
	}
	const std::string &first = lines.front();
	if (first.compare(0, 5, "GET /") != 0 || (!EndsWith(first, " HTTP/1.1") && !EndsWith(first, " HTTP/1.0")))
		std::abort();
	path = first.substr(4, first.size() - 13);
	if (host.empty() || path.size() > 255) std::abort();
	if (!cookies.empty()) CheckCookieLine(cookies, host, path);
}

// What the transport was given since the last look.
std::string TakeSent(TRegularTransport inTransport, size_t &ioSeen)
{
	const std::vector<u8> &sent = FuzzPlatform::GetSent(inTransport);
	std::string text(sent.begin() + (long)ioSeen, sent.end());
	ioSeen = sent.size();
	return text;
}

SOutcome Follow(const std::vector<std::pair<const u8 *, u32>> &inResponses, u8 inChoices, u8 inPieces)
{
	_gCookieList.RemoveAll();
	SOutcome out;
	THttpTransact http = UHttpTransact::New();
	UHttpTransact::SetMessageHandler(http, Owner, nullptr);
	u8 version = inChoices & choice_OldVersion ? 1 : 2;
	bool keepAlive = inChoices & choice_KeepAlive;
	TRegularTransport transport = nullptr;
	size_t seen = 0;
	u32 seed = inPieces;
	try {
		if (!UHttpTransact::StartConnect(http, kFirstURL, version, keepAlive, 0)) std::abort();
		for (const auto &response : inResponses) {
			if (FuzzPlatform::GetLastTransport() != transport) {
				transport = FuzzPlatform::GetLastTransport();
				if (!transport) std::abort();
				seen = 0;
				FuzzPlatform::Establish(transport);
			}
			UApplication::Process();
			std::string request = TakeSent(transport, seen);
			CheckRequest(request);
			out.requests.push_back(request);
			// The client drops its connection itself once a response ends without keep-alive.
			auto alive = [&] { return FuzzPlatform::GetLastTransport() == transport; };
			for (u32 at = 0; at < response.second && alive();) {
				u32 n = inPieces ? 1 + (seed = seed * 1103515245 + 12345) % (1 + inPieces % 64) : response.second;
				if (n > response.second - at) n = response.second - at;
				FuzzPlatform::Deliver(transport, response.first + at, n);
				UApplication::Process();
				at += n;
			}
			if ((inChoices & choice_Close) && alive()) {
				FuzzPlatform::CloseByPeer(transport);
				UApplication::Process();
			}
			if (!UHttpTransact::IsComplete(http)) break;
			u32 size, type;
			const void *body = UHttpTransact::ReceiveHttpData(http, size, type);
			out.lastBody.assign(body ? (const char *)body : "", body ? size : 0);
			u8 location[256];
			if (!UHttpTransact::GetLocation(http, location, sizeof(location)) || !location[0]) break;
			out.locations.emplace_back((const char *)location + 1, location[0]);
			if (!UHttpTransact::StartConnect(http, location, version, keepAlive, 0)) break;
		}
	} catch (const SError &) {
		out.requests.push_back("raised");
	}
	UHttpTransact::Dispose(http);
	UApplication::Process();
	_gCookieList.RemoveAll();
	return out;
}

void Exercise(CFuzzInput &ioInput)
{
	u8 choices = ioInput.TakeByte();
	u8 pieces = ioInput.TakeByte();
	std::vector<std::pair<const u8 *, u32>> responses;
	while (!ioInput.IsEmpty() && responses.size() < kMaxResponses) {
		u32 size;
		const u8 *bytes = ioInput.Take(ioInput.TakeWord(), size);
		responses.emplace_back(bytes, size);
	}
	_UHNowForTests = kNow;
	SOutcome whole = Follow(responses, choices, 0);
	SOutcome inPieces = Follow(responses, choices, pieces | 1);
	_UHNowForTests = 0;
	if (whole != inPieces) std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
