/*
 * Builds test pictures byte by byte and scripts one HTTP exchange on the test peer, with answers
 * made by HttpAnswer or HttpRedirect. StBannerAddresses saves the app's banner page addresses and
 * community prefix, sets a test's own, and puts the saved ones back in its destructor.
 */
#include "BannerTest.h"
#include "../AppTest.h"

namespace {

// Little-endian, low byte first, as BMP stores its fields; values above 16 bits are cut, so Put32
// passes each half separately.
void Put16(std::vector<u8> &ioOut, u32 inValue)
{
	ioOut.push_back((u8)inValue);
	ioOut.push_back((u8)(inValue >> 8));
}

void Put32(std::vector<u8> &ioOut, u32 inValue)
{
	Put16(ioOut, inValue & 0xFFFF);
	Put16(ioOut, inValue >> 16);
}

}

std::vector<u8> OnePixelGif()
{
	return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0x21, 0xF9, 4, 0, 0, 0, 0, 0, 0x2C,
		0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
}

std::vector<u8> SolidBmp(u32 inWidth, u32 inHeight, u32 inRGB)
{
	// Each row is padded to a multiple of four bytes: a width of 5 gives 15 pixel bytes, and (15 +
	// 3) & ~3 gives 16, so one zero byte pads each row. The file size is the 54 header bytes
	// written below plus the pixel data.
	u32 rowBytes = (inWidth * 3 + 3) & ~3u, dataSize = rowBytes * inHeight;
	std::vector<u8> b = {'B', 'M'};
	Put32(b, 54 + dataSize);
	Put32(b, 0);
	Put32(b, 54);
	Put32(b, 40);
	Put32(b, inWidth);
	Put32(b, inHeight);
	Put16(b, 1);
	Put16(b, 24);
	Put32(b, 0);
	Put32(b, dataSize);
	Put32(b, 2835);
	Put32(b, 2835);
	Put32(b, 0);
	Put32(b, 0);
	for (u32 y = 0; y < inHeight; y++) {
		for (u32 x = 0; x < inWidth; x++) {
			// Pixel bytes go out low byte first, so 0xRRGGBB is written as blue, green, red.
			b.push_back((u8)inRGB);
			b.push_back((u8)(inRGB >> 8));
			b.push_back((u8)(inRGB >> 16));
		}
		for (u32 pad = inWidth * 3; pad < rowBytes; pad++) b.push_back(0);
	}
	return b;
}

void ServeHttp(CTestPeer &ioPeer, const std::string &inAnswer, std::vector<std::string> *outRequests)
{
	ioPeer.Run([inAnswer, outRequests](CTestPeer &p) {
		if (!p.EnsureConnection()) return p.MarkFailed();
		std::string request;
		u8 c;
		// Reads one byte at a time until the request ends in a blank line, so a request body is
		// never read; a connection that closes first marks the peer failed.
		while (request.size() < 4 || request.compare(request.size() - 4, 4, "\r\n\r\n") != 0) {
			if (!p.RecvExact(&c, 1)) return p.MarkFailed();
			request += (char)c;
		}
		if (outRequests) outRequests->push_back(request);
		p.SendAllBytes((const u8 *)inAnswer.data(), (u32)inAnswer.size());
		p.CloseConnection();
	});
}

std::string HttpAnswer(const std::string &inType, const std::string &inBody, const std::string &inExtra)
{
	std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + inType + "\r\nContent-Length: " +
		std::to_string(inBody.size()) + "\r\nConnection: close\r\n" + inExtra + "\r\n";
	return head + inBody;
}

std::string HttpRedirect(const std::string &inLocation)
{
	return "HTTP/1.1 302 Found\r\nLocation: " + inLocation + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

StBannerAddresses::StBannerAddresses(const std::vector<std::string> &inPages, const std::string &inCommunityPrefix)
{
	// Each address is saved before it is replaced. Page i takes inPages[i % size], so with two
	// pages given they alternate; an empty list sets every page to an empty address.
	for (u32 i = 0; i < kBannerPageCount; i++) {
		_CopyPString(mPages[i], _GetBannerPageAddress(i), 255);
		_SetBannerPageAddress(i, P(inPages.empty() ? "" : inPages[i % inPages.size()].c_str()));
	}
	_CopyPString(mPrefix, _GetCommunityBannerPrefix(), 255);
	_SetCommunityBannerPrefix(P(inCommunityPrefix.c_str()));
}

StBannerAddresses::~StBannerAddresses()
{
	// Restores the saved addresses and prefix from the copies the constructor took.
	for (u32 i = 0; i < kBannerPageCount; i++) _SetBannerPageAddress(i, mPages[i]);
	_SetCommunityBannerPrefix(mPrefix);
}
