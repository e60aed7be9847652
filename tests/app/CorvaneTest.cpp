/*
 * Checks the parsers for the test-only command-line switches and the banner settings read from the
 * environment. _GetTestQuitDelay and _GetTestCommunityServer are given lines with their lengths.
 * _TakeBannerSettings is given LookUp, which reads a fake environment map. SSavedBannerSettings
 * saves the built-in banner values when built and writes them back when destroyed, so each case
 * starts from them.
 */
#include "Corvane.h"
#include "CMyBannerPage.h"
#include "CMyGetBannerTask.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>

TEST(Corvane, TestQuitSwitchReadsItsMilliseconds)
{
	// The switch matches only at the start of the line and with this exact letter case; digits are
	// read up to the first other character, and a value past 600000 is capped there.
	struct { const char *line; u32 ms; } cases[] = {
		{"-QuitAfter 2500", 2500}, {"-QuitAfter 0", 0}, {"-QuitAfter ", 0}, {"-QuitAfter", 0},
		{"-QuitAfter 12x", 12}, {"-quitafter 5", 0}, {"x -QuitAfter 5", 0}, {"-QuitAfter 99999999999", 600000},
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.ms, _GetTestQuitDelay(c.line, (u32)std::strlen(c.line))) << c.line;
	EXPECT_EQ(0u, _GetTestQuitDelay(nullptr, 0));
}

TEST(Corvane, TestCommunityServerSwitchReadsItsAddress)
{
	// Taken only when the switch starts the line in this letter case and has a value; the address
	// ends at the next space.
	struct { const char *line; bool taken; const char *address; } cases[] = {
		{"-CommunityServer 127.0.0.1:5500", true, "127.0.0.1:5500"},
		{"-CommunityServer h.example more", true, "h.example"},
		{"-CommunityServer ", false, ""}, {"-CommunityServer", false, ""}, {"-communityserver h", false, ""},
		{"\"-CommunityServer h\"", false, ""}, {"corvane://h -CommunityServer x", false, ""},
		{"-QuitAfter 5", false, ""},
	};
	for (const auto &c : cases) {
		u8 address[256];
		// 77 marks an untouched buffer; a refused case must still leave length 0.
		address[0] = 77;
		EXPECT_EQ(c.taken, _GetTestCommunityServer(c.line, (u32)std::strlen(c.line), address)) << c.line;
		EXPECT_EQ(c.address, std::string((const char *)address + 1, address[0])) << c.line;
	}
	// An address too long for the setting is refused whole, not cut to another server.
	std::string line = "-CommunityServer " + std::string(256, 'h');
	u8 address[256];
	EXPECT_FALSE(_GetTestCommunityServer(line.c_str(), (u32)line.size(), address));
	// 255 characters fit the length byte, 256 do not.
	line.pop_back();
	EXPECT_TRUE(_GetTestCommunityServer(line.c_str(), (u32)line.size(), address));
	EXPECT_EQ(255, address[0]);
	u8 none[256];
	EXPECT_FALSE(_GetTestCommunityServer(nullptr, 0, none));
}

namespace {

// A name missing from this map reads as unset through LookUp.
std::map<std::string, std::string> gEnvironment;

const char *LookUp(const char *inName)
{
	auto found = gEnvironment.find(inName);
	return found == gEnvironment.end() ? nullptr : found->second.c_str();
}

// Turns a length-prefixed string into a std::string.
std::string Text(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

// The built-in values come back after each case, whatever it set.
struct SSavedBannerSettings {
	SSavedBannerSettings()
	{
		for (u32 i = 0; i < kBannerPageCount; i++) pages.push_back(Text(_GetBannerPageAddress(i)));
		community = Text(_GetCommunityBannerPrefix());
		update = Text(_GetUpdatePageAddress());
		timeout = _GetBannerFetchTimeout();
		_GetBannerTimeBounds(least, most);
	}
	~SSavedBannerSettings()
	{
		u8 text[256];
		for (u32 i = 0; i < kBannerPageCount; i++) _SetBannerPageAddress(i, P(pages[i], text));
		_SetCommunityBannerPrefix(P(community, text));
		_SetUpdatePageAddress(P(update, text));
		_SetBannerFetchTimeout(timeout);
		_SetBannerTimeBounds(least, most);
	}
	// Writes a length-prefixed copy; outText must hold the length byte plus the text.
	static const u8 *P(const std::string &inText, u8 *outText)
	{
		outText[0] = (u8)inText.size();
		std::memcpy(outText + 1, inText.data(), inText.size());
		return outText;
	}
	std::vector<std::string> pages;
	std::string community, update;
	u32 timeout, least, most;
};

}

// The harness points the banners at loopback, or at nothing ("none": no page is ever requested); names not set
// keep the built-in values.
TEST(Corvane, BannerSettingsComeFromTheEnvironment)
{
	const std::string a = "http://127.0.0.1:8080/a.html", b = "http://127.0.0.1:8080/b.html";
	// PAGES is split on spaces and its addresses repeated to fill all six pages; "none" or an
	// empty value empties them. A bad timeout, or TIMES with a single number, keeps the built-in
	// values, and an overflowing timeout becomes 0xFFFFFFFF.
	struct {
		std::map<std::string, std::string> env;
		std::vector<std::string> pages;	// empty: the built-in ones
		std::string community;	// "=": the built-in one
		u32 timeout, least, most;	// 0: the built-in ones
	} cases[] = {
		{{}, {}, "=", 0, 0, 0},
		{{{"CORVANE_BANNER_PAGES", "none"}, {"CORVANE_COMMUNITY_BANNER", "none"}}, {"", "", "", "", "", ""}, "", 0, 0, 0},
		{{{"CORVANE_BANNER_PAGES", a}}, {a, a, a, a, a, a}, "=", 0, 0, 0},
		{{{"CORVANE_BANNER_PAGES", "  " + a + "  " + b + " "}}, {a, b, a, b, a, b}, "=", 0, 0, 0},
		{{{"CORVANE_BANNER_PAGES", ""}}, {"", "", "", "", "", ""}, "=", 0, 0, 0},
		{{{"CORVANE_COMMUNITY_BANNER", "http://127.0.0.1:1/c?id="}}, {}, "http://127.0.0.1:1/c?id=", 0, 0, 0},
		{{{"CORVANE_BANNER_TIMEOUT", "1500"}, {"CORVANE_BANNER_TIMES", "200 5000"}}, {}, "=", 1500, 200, 5000},
		{{{"CORVANE_BANNER_TIMEOUT", "x"}, {"CORVANE_BANNER_TIMES", "200"}}, {}, "=", 0, 0, 0},
		{{{"CORVANE_BANNER_TIMEOUT", "99999999999"}}, {}, "=", 0xFFFFFFFF, 0, 0},
	};
	for (const auto &c : cases) {
		SSavedBannerSettings saved;
		gEnvironment = c.env;
		_TakeBannerSettings(LookUp);
		for (u32 i = 0; i < kBannerPageCount; i++)
			EXPECT_EQ(c.pages.empty() ? saved.pages[i] : c.pages[i], Text(_GetBannerPageAddress(i))) << i;
		EXPECT_EQ(c.community == "=" ? saved.community : c.community, Text(_GetCommunityBannerPrefix()));
		EXPECT_EQ(saved.update, Text(_GetUpdatePageAddress()));
		EXPECT_EQ(c.timeout ? c.timeout : saved.timeout, _GetBannerFetchTimeout());
		u32 least, most;
		_GetBannerTimeBounds(least, most);
		EXPECT_EQ(c.least ? c.least : saved.least, least);
		EXPECT_EQ(c.most ? c.most : saved.most, most);
	}
	SSavedBannerSettings saved;
	// A 300-character page address is cut to 255, and the update page is taken as well.
	gEnvironment = {{"CORVANE_UPDATE_PAGE", "http://127.0.0.1:2/update.html"}, {"CORVANE_BANNER_PAGES", std::string(300, 'h')}};
	_TakeBannerSettings(LookUp);
	EXPECT_EQ("http://127.0.0.1:2/update.html", Text(_GetUpdatePageAddress()));
	EXPECT_EQ(255u, _GetBannerPageAddress(0)[0]);
}
