#include <gtest/gtest.h>
#include "TestChild.h"
#include "UError.h"
#include "UOperatingSystem.h"
#include "Win.h"
#include <objbase.h>

namespace {

TEST(UOperatingSystem, VersionGate)
{
	const struct { bool ok; u32 platform; u32 major; bool accepted; } cases[] = {
		{true, 0, 3, false},	// Win32s
		{true, 2, 3, false},	// NT 3.51
		{true, 2, 4, true},
		{true, 2, 10, true},
		{true, 1, 4, true},	// the 95 family, whatever the version
		{true, 1, 0, true},
		{false, 2, 10, false},	// the query failed
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.accepted, _IsWindowsVersionAccepted(c.ok, c.platform, c.major)) << c.platform << "." << c.major;
}

}

namespace {

// OLE that another apartment already holds refuses to start: the start-up raises (1, 1).
void RunOLERefusedChild()
{
	::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
	try {
		_SafeOLEInit();
	} catch (const SError &err) {
		::ExitProcess(err.type == 1 && err.id == 1 ? 11 : 13);
	}
	::ExitProcess(12);
}

[[maybe_unused]] const bool kChildModes = RegisterChildMode("ole-refused", RunOLERefusedChild);

TEST(UOperatingSystem, RefusedOLERaises)
{
	EXPECT_EQ(11u, RunChild("ole-refused"));
}

}
