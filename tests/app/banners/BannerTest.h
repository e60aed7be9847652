#pragma once
// What the banner tests share: pictures written from the format's headers and a one-exchange HTTP server on the
// scripted peer.
#include "CMyBannerPage.h"
#include "CTestPeer.h"
#include <string>
#include <vector>

// A 24-bit bottom-up BMP of one colour (0xRRGGBB).
std::vector<u8> SolidBmp(u32 inWidth, u32 inHeight, u32 inRGB);
// One red pixel, GIF89a with a two-colour table.
std::vector<u8> OnePixelGif();
// One HTTP exchange on the peer: the request up to its blank line (kept in outRequests when given), then the
// answer as written, then the close.
void ServeHttp(CTestPeer &ioPeer, const std::string &inAnswer, std::vector<std::string> *outRequests);
// A 200 answer with the type, the body's length and "Connection: close"; inExtra: more header lines.
std::string HttpAnswer(const std::string &inType, const std::string &inBody, const std::string &inExtra = "");
// A 302 answer to inLocation.
std::string HttpRedirect(const std::string &inLocation);

// The banner addresses for one test: the six pages (the list taken in turn, as the settings take it) and the
// community prefix; what was set before comes back when it ends.
class StBannerAddresses {
public:
	StBannerAddresses(const std::vector<std::string> &inPages, const std::string &inCommunityPrefix);
	~StBannerAddresses();

private:
	u8 mPages[kBannerPageCount][256];
	u8 mPrefix[256];
};
