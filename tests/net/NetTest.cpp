/*
 * Implements the shared network test pieces. SMessageLog::Proc is the handler the code under test
 * calls, with the log passed as its context; it appends each message and keeps the last object.
 * NetTest::SetUp starts the application and transport layers before each test. The address helpers
 * build a loopback record and a name record for a port.
 */
#include "NetTest.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UMemory.h"
#include <algorithm>

u32 SMessageLog::Count(u32 inMsg) const
{
	return (u32)std::count(messages.begin(), messages.end(), inMsg);
}

void SMessageLog::Proc(void *inContext, void *inObject, u32 inMsg, const void *, u32)
{
	SMessageLog *log = (SMessageLog *)inContext;
	log->messages.push_back(inMsg);
	log->lastObject = inObject;
}

void NetTest::SetUp()
{
	try {
		UApplication::Init();
		UTransport::Init();
		UApplication::Process();
	} catch (const SError &e) {
		// A start-up SError becomes a test failure that names its type, id, special value and
		// source place, rather than escaping the fixture.
		FAIL() << "start-up failed: (" << e.type << ", " << e.id << ") special " << e.special << " at " << e.file << ":" << e.line;
	}
}

SIPAddress LoopbackAddress(u16 inPort)
{
	SIPAddress a = {};
	a.type = addressType_IP;
	a.port = inPort;
	const u8 loopback[4] = {127, 0, 0, 1};
	UMemory::Copy(&a.address, loopback, 4);
	return a;
}

SInternetNameAddress NameAddress(const std::string &inText, u16 inPort)
{
	SInternetNameAddress a = {};
	a.type = addressType_InternetName;
	a.port = inPort;
	a.name[0] = (u8)inText.size();
	UMemory::Copy(a.name + 1, inText.data(), (u32)inText.size());
	return a;
}

u32 NameAddressSize(const SInternetNameAddress &inAddress)
{
	// The size is the name's length byte plus five; for "abc" that is 3 + 5 = 8.
	return inAddress.name[0] + 5u;
}

bool LoopUntil(const std::function<bool()> &inDone, u32 inMillisecs)
{
	return RunLoopUntil(inDone, inMillisecs);
}
