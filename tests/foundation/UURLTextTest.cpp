#include <gtest/gtest.h>
#include "UURLText.h"
#include <cstring>
#include <string>

TEST(UURLText, URLAddresses)
{
	struct { const char *url; bool ok; const char *address; } rows[] = {
		{"corvane://srv:5500/Files/x", true, "srv:5500"}, {"corvane:srv", true, "srv"},
		{"corvane:/srv/x", true, "srv"}, {"corvane:\\srv", false, ""}, {"corvane:s", false, ""},
		{"nocolon", false, ""},
	};
	for (const auto &row : rows) {
		u32 offset = 99, length = 99;
		bool ok = _GetURLAddress(row.url, (u32)std::strlen(row.url), offset, length);
		EXPECT_EQ(row.ok, ok) << row.url;
		if (ok) {
			EXPECT_EQ(row.address, std::string(row.url + offset, length)) << row.url;
		}
	}
	u32 out[8];
	const char *full = "corvane://me:secret@host:5500/News/x";
	ASSERT_TRUE(_GetLoginPassURLAddress(full, (u32)std::strlen(full), out[0], out[1], out[2], out[3], out[4], out[5],
		out[6], out[7]));
	EXPECT_EQ("me", std::string(full + out[0], out[1]));
	EXPECT_EQ("secret", std::string(full + out[2], out[3]));
	EXPECT_EQ("host:5500", std::string(full + out[4], out[5]));
	EXPECT_EQ("News/x", std::string(full + out[6], out[7]));
	const char *bare = "corvane://host";
	ASSERT_TRUE(_GetLoginPassURLAddress(bare, (u32)std::strlen(bare), out[0], out[1], out[2], out[3], out[4], out[5],
		out[6], out[7]));
	EXPECT_EQ(10u, out[4]);
	EXPECT_EQ(4u, out[5]);
	for (int i : {0, 1, 2, 3, 6, 7}) EXPECT_EQ(0u, out[i]) << i;
}
