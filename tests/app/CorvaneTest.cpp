#include "Corvane.h"
#include <gtest/gtest.h>
#include <cstring>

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
