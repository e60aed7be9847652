/*
 * Checks that application cleanup handlers run in install order, that a throwing handler does not
 * stop later ones, and that a second CleanupAppl runs nothing because the list was emptied.
 */
#include <gtest/gtest.h>
#include "UError.h"
#include "UProgramCleanup.h"
#include <vector>

namespace {

std::vector<int> gRuns;

TEST(UProgramCleanup, ApplicationListRunsInOrderPastThrowsAndOnce)
{
	gRuns.clear();
	UProgramCleanup::InstallAppl([] { gRuns.push_back(1); });
	UProgramCleanup::InstallAppl([] {
		gRuns.push_back(2);
		__Fail(1, 1);
	});
	UProgramCleanup::InstallAppl([] { gRuns.push_back(3); });
	UProgramCleanup::CleanupAppl();
	EXPECT_EQ((std::vector<int>{1, 2, 3}), gRuns);
	UProgramCleanup::CleanupAppl();
	EXPECT_EQ(3u, gRuns.size());
	EXPECT_EQ(0, UProgramCleanup::gProgramCleanup.mApplCount);
	EXPECT_EQ(nullptr, UProgramCleanup::gProgramCleanup.mApplList);
}

}
