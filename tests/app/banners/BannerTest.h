#pragma once
// What the banner tests share: pictures written from the format's headers and a one-exchange HTTP server on the
// scripted peer.
#include "CTestPeer.h"
#include <string>
#include <vector>

// A 24-bit bottom-up BMP of one colour (0xRRGGBB).
std::vector<u8> SolidBmp(u32 inWidth, u32 inHeight, u32 inRGB);
// One HTTP exchange on the peer: the request up to its blank line (kept in outRequests when given), then the
// answer as written, then the close.
void ServeHttp(CTestPeer &ioPeer, const std::string &inAnswer, std::vector<std::string> *outRequests);
// A 200 answer with the type, the body's length and "Connection: close"; inExtra: more header lines.
std::string HttpAnswer(const std::string &inType, const std::string &inBody, const std::string &inExtra = "");
// A 302 answer to inLocation.
std::string HttpRedirect(const std::string &inLocation);
