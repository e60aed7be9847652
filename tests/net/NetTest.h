#pragma once
// Shared pieces of the network tests: start-up, a recorder of transport messages and address records.
#include <gtest/gtest.h>
#include "Base.h"
#include "TestLoop.h"
#include "UError.h"
#include "UTransport.h"
#include <functional>
#include <string>
#include <vector>

// Records every message the code under test posts to its owner.
struct SMessageLog {
	std::vector<u32> messages;
	void *lastObject = nullptr;
	u32 Count(u32 inMsg) const;
	static void Proc(void *inContext, void *inObject, u32 inMsg, const void *, u32);
};

class NetTest : public ::testing::Test {
protected:
	void SetUp() override;
	SMessageLog mLog;
};

SIPAddress LoopbackAddress(u16 inPort);
SInternetNameAddress NameAddress(const std::string &inText, u16 inPort);
u32 NameAddressSize(const SInternetNameAddress &inAddress);
// Runs the framework loop until done or the milliseconds ran out (a watchdog: generous, as a loaded machine is slow).
bool LoopUntil(const std::function<bool()> &inDone, u32 inMillisecs = kTestPatience);

#define EXPECT_SERROR(errType, errID, statement) \
	do { \
		try { \
			statement; \
			ADD_FAILURE() << "no error from " #statement; \
		} catch (const SError &e_) { \
			EXPECT_EQ((s16)(errType), e_.type); \
			EXPECT_EQ((s16)(errID), e_.id); \
		} \
	} while (0)
