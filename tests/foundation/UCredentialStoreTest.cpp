/*
 * Checks that UCredentialStore writes, reads back, replaces and deletes secrets under targets
 * named for this process, with reads cut to the caller's maximum and absent targets reported as
 * not found.
 */
#include <gtest/gtest.h>
#include "UCredentialStore.h"
#include "Win.h"
#include <string>

namespace {

// Targets of this run only, deleted again whatever the test's outcome.
class CredentialStoreTest : public ::testing::Test {
protected:
	std::string Target(const char *inName)
	{
		// The process id keeps the targets of concurrent runs apart, and each name is recorded so
		// TearDown deletes it.
		std::string t = "Corvane test " + std::to_string(::GetCurrentProcessId()) + " " + inName;
		mTargets.push_back(t);
		return t;
	}
	void TearDown() override
	{
		// Deleting a target that was never written is expected to raise no error.
		for (const std::string &t : mTargets) UCredentialStore::Delete(t.c_str());
	}
	static std::string Read(const std::string &inTarget, u32 inMax, bool *outFound = nullptr)
	{
		char buffer[64] = {};
		u32 n = 99;
		// The result is built from the n bytes reported, so a secret with a zero byte inside comes
		// back whole.
		bool found = UCredentialStore::Read(inTarget.c_str(), buffer, inMax, n);
		if (outFound) *outFound = found;
		return std::string(buffer, n);
	}
	std::vector<std::string> mTargets;
};

}

TEST_F(CredentialStoreTest, WhatIsWrittenReadsBackWithinTheCallersMaximum)
{
	std::string a = Target("a"), b = Target("b");
	const char secret[] = "open\0sesame";	// any bytes, a zero among them
	ASSERT_TRUE(UCredentialStore::Write(a.c_str(), secret, sizeof(secret) - 1));
	ASSERT_TRUE(UCredentialStore::Write(b.c_str(), "other", 5));
	// A maximum of 11 is exactly the secret's length, 4 cuts it to "open", and 0 gives nothing yet
	// still counts as found.
	struct { u32 max; std::string expected; } rows[] = {
		{64, std::string(secret, sizeof(secret) - 1)}, {11, std::string(secret, 11)}, {4, "open"}, {0, ""},
	};
	for (const auto &row : rows) {
		bool found = false;
		EXPECT_EQ(row.expected, Read(a, row.max, &found)) << row.max;
		EXPECT_TRUE(found) << row.max;
	}
	EXPECT_EQ("other", Read(b, 64));
	ASSERT_TRUE(UCredentialStore::Write(a.c_str(), "new", 3));	// replaces the old secret whole
	EXPECT_EQ("new", Read(a, 64));
}

TEST_F(CredentialStoreTest, NothingKeptReadsAsNotFoundAndDeletingItIsNoError)
{
	std::string a = Target("gone"), never = Target("never");
	bool found = true;
	// A target that was never written reads as empty and not found.
	EXPECT_EQ("", Read(never, 64, &found));
	EXPECT_FALSE(found);
	UCredentialStore::Delete(never.c_str());

	ASSERT_TRUE(UCredentialStore::Write(a.c_str(), "secret", 6));
	UCredentialStore::Delete(a.c_str());
	EXPECT_EQ("", Read(a, 64, &found));
	EXPECT_FALSE(found);
}
