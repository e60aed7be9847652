// When a session asks for a page banner: after logging in to an old server, when the agreement is over, and when
// the session ends; never while an application banner is up, nor when the server's own banner takes the turn.
// The pages sit on a server that takes connections and never answers, so a fetch stays in the task list to be
// looked at.
#include "../AppTest.h"
#include "BannerTest.h"
#include "CIconButtonView.h"
#include "CImageView.h"
#include "CMyGetBannerTask.h"
#include "CSessionPeer.h"
#include "CorvaneAgreementWin.h"
#include "CorvaneToolbarWin.h"
#include <memory>
#include <string>
#include <vector>

namespace {

struct SFetch {
	std::string address;
	u32 msg;
	bool operator==(const SFetch &inOther) const { return address == inOther.address && msg == inOther.msg; }
};

std::ostream &operator<<(std::ostream &ioOut, const SFetch &inFetch)
{
	return ioOut << inFetch.address << " (" << inFetch.msg << ")";
}

class CorvaneBannerTurnsTest : public AppTest {
protected:
	void SetUp() override
	{
		AppTest::SetUp();
		ASSERT_TRUE(UseProgramRez());
		mAddresses = std::make_unique<StBannerAddresses>(
			std::vector<std::string>{Site("/cgi-bin/network/banner.cgi"), Site("/cgi-bin/network/second.cgi")},
			Site("/cgi-bin/community.cgi?id="));
		mApp->GetResourceBanner();
		ASSERT_TRUE(mApp->mToolsWin->mImageView);
		mBuiltInWidth = mApp->mToolsWin->mImageView->mWidth;
	}
	void TearDown() override
	{
		AppTest::TearDown();
		mAddresses.reset();
	}
	std::string Site(const std::string &inPath) const
	{
		return "http://127.0.0.1:" + std::to_string(mWeb.Port()) + inPath;
	}
	// The rotation's page fetches alive (the agreement's and the server's own are not the rotation's).
	std::vector<SFetch> PageFetches()
	{
		std::vector<SFetch> out;
		for (u32 i = 1; i <= mApp->mTaskList.GetItemCount(); i++)
			if (CMyGetBannerTask *t = dynamic_cast<CMyGetBannerTask *>(mApp->mTaskList.GetItem(i)))
				if (!t->mIsFinished && (t->mMsg == msg_ShowBanner || t->mMsg == msg_ShowCommunityBanner))
					out.push_back({PText(t->mAddress), t->mMsg});
		return out;
	}
	std::vector<SFetch> FirstPage() { return {{Site("/cgi-bin/network/banner.cgi"), msg_ShowBanner}}; }
	u32 ShownWidth() { return mApp->mToolsWin->mImageView ? mApp->mToolsWin->mImageView->mWidth : 0; }
	void EndSession()
	{
		mApp->DoDisconnect();
		mApp->KillAllTasks();
	}

	CTestPeer mWeb;	// listens and never accepts: a request waits for its answer
	std::unique_ptr<StBannerAddresses> mAddresses;
	u32 mBuiltInWidth = 0;
};

TEST_F(CorvaneBannerTurnsTest, LoggingInToAnOldServerFetchesAPageUnlessAnApplicationBannerIsUp)
{
	const struct {
		const char *name;
		bool appBanner;
		bool fetched;
	} kRows[] = {
		{"the built-in banner up", false, true},
		{"an application banner up", true, false},
	};
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		mApp->mIsAppBanner = row.appBanner;
		CSessionPeer peer;
		ConnectGuest(peer);
		EXPECT_EQ(PageFetches(), row.fetched ? FirstPage() : std::vector<SFetch>());
		EXPECT_EQ(mApp->mToolsWin->mViews.bannerNextBtn->IsEnabled(), !row.fetched);	// disabled while it runs
		mApp->mIsAppBanner = true;	// the session's end fetches nothing here
		EndSession();
	}
	EXPECT_TRUE(mApp->errors.empty());
}

// A current server: nothing at the login; when the agreement is over, a page, unless an application banner is up
// or the server's image goes up instead. A community server's page carries its id and reports as the community's.
TEST_F(CorvaneBannerTurnsTest, TheAgreementsEndFetchesAPageUnlessTheServersBannerTakesTheTurn)
{
	TBytes image = SolidBmp(64, 20, 0x3060C0);
	const std::string kCommunityPage = Site("/cgi-bin/community.cgi?id=42");
	const struct {
		const char *name;
		bool hasText;
		s64 noAgreement;
		bool hasImage;
		bool appBanner;
		s64 bannerID;
		bool window;	// the agreement window comes up and is agreed to
		bool serverBanner;	// the server's image goes up in the main window
		std::vector<SFetch> fetches;
	} kRows[] = {
		{"a text, agreed", true, -1, false, false, -1, true, false, FirstPage()},
		{"a text, agreed, an application banner up", true, -1, false, true, -1, true, false, {}},
		{"nothing to agree to", true, 1, false, false, -1, false, false, FirstPage()},
		{"nothing to agree to, with an image", true, 1, true, false, -1, false, true, {}},
		{"neither text nor image", false, -1, false, false, -1, false, false, FirstPage()},
		{"an image, agreed", false, -1, true, false, -1, true, true, {}},
		{"a community server, agreed", true, -1, false, true, 42, true, false,
			{{kCommunityPage, msg_ShowCommunityBanner}}},
	};
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		mApp->mIsAppBanner = row.appBanner;
		mApp->mBannerStartTime = 0;
		mApp->mBannerURL[0] = 0;
		mApp->mToolsWin->SetImageHdl(nullptr, 0, nullptr, nullptr, 0);
		CSessionPeer peer;
		peer.AcceptHandshake();
		peer.ExpectLogin();
		SPeerLoginReply reply;
		reply.bannerID = row.bannerID;
		peer.ReplyLogin(reply);
		SPeerAgreement agreement;
		agreement.hasText = row.hasText;
		agreement.noAgreement = row.noAgreement;
		if (row.hasImage) {
			agreement.imageType = PeerInteger(5);
			agreement.image = image;
		}
		peer.SendAgreement(agreement);
		peer.ExpectAgreed();
		peer.ReplyAgreed();
		peer.ExpectUserList();
		peer.ReplyUserList({});
		u32 windows = 0, builtInShown = 0;
		std::vector<SFetch> beforeAgree;
		SModalProbe probe([&](CWindow *inWin) {
			if (!dynamic_cast<CMyAgreementWin *>(inWin)) return;
			windows++;
			beforeAgree = PageFetches();
			builtInShown += ShownWidth() == mBuiltInWidth;
			SendHit(inWin, 1);
		});
		std::string address = "127.0.0.1:" + std::to_string(peer.Port());
		mApp->DoConnect(P(address.c_str()), nullptr, P("guest"), P(""), false);
		ASSERT_TRUE(Loop([&] { return mApp->mIsAgreed && peer.StepsDone() >= 8; })) << peer.StepsDone();
		EXPECT_FALSE(peer.Failed());
		EXPECT_EQ(windows != 0, row.window);
		EXPECT_TRUE(beforeAgree.empty());	// nothing at the login of a current server
		EXPECT_EQ(builtInShown != 0, row.bannerID > 0) << "only a community session starts from the built-in banner";
		EXPECT_EQ(PageFetches(), row.fetches);
		if (row.serverBanner) {
			EXPECT_EQ(ShownWidth(), 64u);
			EXPECT_FALSE(mApp->mIsAppBanner);
			EXPECT_NE(mApp->mBannerStartTime, 0u);
		}
		mApp->mIsAppBanner = true;
		EndSession();
	}
	EXPECT_TRUE(mApp->errors.empty());
}

// The session's end: the built-in banner back in place of the server's, and a page of the rotation fetched,
// the next one a refresh named or else the built-in list's; nothing while an application banner is up.
TEST_F(CorvaneBannerTurnsTest, TheSessionsEndPutsTheBuiltInBannerBackAndFetchesAPage)
{
	TBytes image = SolidBmp(64, 20, 0x3060C0);
	enum EBanner { kBuiltIn, kServer, kApplication };
	const std::string kNext = Site("/cgi-bin/network/next.html");
	const struct {
		const char *name;
		EBanner up;
		const char *nextPage;	// what a refresh named, or none
		u32 communityID;
		std::vector<SFetch> fetches;
	} kRows[] = {
		{"the built-in banner up", kBuiltIn, nullptr, 0, FirstPage()},
		{"the server's banner up", kServer, nullptr, 0, FirstPage()},
		{"a refresh named the next page", kBuiltIn, "/cgi-bin/network/next.html", 0, {{kNext, msg_ShowBanner}}},
		{"a community session", kBuiltIn, "/cgi-bin/community.cgi?id=42", 42, FirstPage()},
		{"an application banner up", kApplication, nullptr, 0, {}},
	};
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		mApp->mIsAppBanner = false;
		CSessionPeer peer;
		ConnectGuest(peer);
		mApp->KillAllTasks();	// the login's own fetch
		mApp->mCommunityBannerID = row.communityID;
		_CopyPString(mApp->mBannerURL, P(row.nextPage ? Site(row.nextPage).c_str() : ""), 255);
		if (row.up == kServer) {
			mApp->SetAgreementImage(image.data(), (u32)image.size(), kImageType_BMP, nullptr, nullptr, 0);
			mApp->DoShowServerBannerToolbar();
			ASSERT_EQ(ShownWidth(), 64u);
		}
		if (row.up == kApplication) {
			mApp->mToolsWin->SetImageHdl(nullptr, 0, nullptr, nullptr, 0);	// stands for the page's image
			mApp->mIsAppBanner = true;
			mApp->mBannerStartTime = 777;
		}
		mApp->DoDisconnect();
		EXPECT_EQ(PageFetches(), row.fetches);
		EXPECT_EQ(ShownWidth(), row.up == kApplication ? 0u : mBuiltInWidth);
		EXPECT_EQ(mApp->mBannerStartTime, row.up == kApplication ? 777u : 0u);
		mApp->KillAllTasks();
	}
	for (const SError &e : mApp->errors) ADD_FAILURE() << "error " << e.type << "/" << e.id;
	EXPECT_TRUE(mApp->errors.empty());
}

}
