/*
 * Gives the benchmark application its counted boxes and the helpers that start the framework,
 * build length-prefixed texts, script an old server's login and connect as guest.
 */
#include "BenchApp.h"
#include "CSessionPeer.h"
#include "CorvanePrefs.h"
#include "UApplication.h"
#include "UTransport.h"
#include "UError.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void CBenchApp::Error(const SError &inError)
{
	boxes++;
	if (mTell)
		std::printf("error %d/%d at %s:%d\n", (int)inError.type, (int)inError.id, inError.file ? inError.file : "",
			(int)inError.line);
}

void CBenchApp::ShowMessageBox(s32, const u8 *)
{
	boxes++;
}

void CBenchApp::DisplayStandardMessage(const u8 *, const u8 *inText, s32, s32)
{
	boxes++;
	// The first byte bounds the printed characters; a null text prints nothing.
	if (mTell) std::printf("box: %.*s\n", inText ? inText[0] : 0, inText ? (const char *)inText + 1 : "");
}

void BenchInitFramework()
{
	UApplication::Init();
	UTransport::Init();
	// As in the tests: no banner page and no community prefix unless the environment names them, so a login or
	// a disconnect starts no fetch from the built-in hosts inside the figures.
	_TakeBannerSettings([](const char *inName) -> const char * {
		if (const char *value = std::getenv(inName)) return value;
		// Only these two names default to "none"; any other unset name stays unset.
		bool address = !std::strcmp(inName, "CORVANE_BANNER_PAGES") || !std::strcmp(inName, "CORVANE_COMMUNITY_BANNER");
		return address ? "none" : nullptr;
	});
}

void BenchStartApp(CMyApplication &ioApp)
{
	gApp = &ioApp;
	SMyPrefs prefs;
	CMyPrefs::SetDefaultRecord(prefs);
	ioApp.MakePermanentWindows(prefs);
}

const u8 *BenchPText(const std::string &inText, u8 (&outText)[256])
{
	// A 300-character text keeps its first 255 bytes and a length byte of 255.
	size_t n = std::min<size_t>(inText.size(), 255);
	outText[0] = (u8)n;
	std::memcpy(outText + 1, inText.data(), n);
	return outText;
}

void BenchScriptOldLogin(CSessionPeer &ioPeer)
{
	ioPeer.AcceptHandshake();
	ioPeer.ExpectLogin();
	SPeerLoginReply reply;
	reply.version = 149;
	ioPeer.ReplyLogin(reply);
	ioPeer.ExpectSetUserInfo();
	ioPeer.ExpectUserList();
	ioPeer.ReplyUserList({});
}

void BenchConnectAsGuest(CMyApplication &ioApp, u16 inPort)
{
	u8 address[256];
	BenchPText("127.0.0.1:" + std::to_string(inPort), address);
	// A login of 5 bytes and a password of length 0.
	ioApp.DoConnect(address, nullptr, (const u8 *)"\x05" "guest", (const u8 *)"\x00", false);
}
