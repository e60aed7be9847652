#include "Corvane.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

TEST(Corvane, TestQuitSwitchReadsItsMilliseconds)
{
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
	struct { const char *line; bool taken; const char *address; } cases[] = {
		{"-CommunityServer 127.0.0.1:5500", true, "127.0.0.1:5500"},
		{"-CommunityServer h.example more", true, "h.example"},
		{"-CommunityServer ", false, ""}, {"-CommunityServer", false, ""}, {"-communityserver h", false, ""},
		{"\"-CommunityServer h\"", false, ""}, {"corvane://h -CommunityServer x", false, ""},
		{"-QuitAfter 5", false, ""},
	};
	for (const auto &c : cases) {
		u8 address[256];
		address[0] = 77;
		EXPECT_EQ(c.taken, _GetTestCommunityServer(c.line, (u32)std::strlen(c.line), address)) << c.line;
		EXPECT_EQ(c.address, std::string((const char *)address + 1, address[0])) << c.line;
	}
	// An address too long for the setting is refused whole, not cut to another server.
	std::string line = "-CommunityServer " + std::string(256, 'h');
	u8 address[256];
	EXPECT_FALSE(_GetTestCommunityServer(line.c_str(), (u32)line.size(), address));
	line.pop_back();
	EXPECT_TRUE(_GetTestCommunityServer(line.c_str(), (u32)line.size(), address));
	EXPECT_EQ(255, address[0]);
	u8 none[256];
	EXPECT_FALSE(_GetTestCommunityServer(nullptr, 0, none));
}
