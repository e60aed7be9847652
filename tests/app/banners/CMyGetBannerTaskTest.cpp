/*
 * Runs whole banner fetches against local test peers and checks what the application holds
 * afterwards: the times, the next page, the image and its link, the task count and the Next Ad
 * button. Each task is created with new and not kept by the test; FetchesDone waits until
 * mApp->mBannerTasks is back to 0. The fixture saves and restores the fetch timeout, and deletes
 * the temporary banners so cached files do not carry into the next test. The cache test calls
 * SetBannerImage and SearchTempBanner directly, without any network.
 */
#include "../AppTest.h"
#include "BannerTest.h"
#include "CMyBannerPage.h"
#include "CMyGetBannerTask.h"
#include "CIconButtonView.h"
#include "CorvaneToolbarWin.h"
#include "CTempFile.h"
#include "CTestPeer.h"
#include "UMemory.h"
#include <fstream>
#include <sstream>

namespace {

// Returns the whole file as bytes, or an empty string when it cannot be opened, which the picture
// test treats as a reason to skip.
std::string ReadFile(const std::string &inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

class CMyGetBannerTaskTest : public AppTest {
protected:
	void SetUp() override
	{
		AppTest::SetUp();
		mTimeout = _GetBannerFetchTimeout();
	}
	void TearDown() override
	{
		_SetBannerFetchTimeout(mTimeout);
		if (mApp) mApp->DeleteAllTempBanner();
		AppTest::TearDown();
	}
	std::string PageURL(const CTestPeer &inPeer, const std::string &inPath)
	{
		return "http://127.0.0.1:" + std::to_string(inPeer.Port()) + inPath;
	}
	bool FetchesDone()
	{
		// This waits, with a limit of 30000, until every banner task has ended.
		return Loop([&] { return mApp->mBannerTasks == 0; }, 30000);
	}
	u32 mTimeout = 0;
	// Pages the rotation moves through without fetching them here.
	StBannerAddresses mAddresses{{"http://127.0.0.1:1/cgi-bin/network/banner.cgi", "http://127.0.0.1:1/next.cgi"}, ""};
};

// A page that never answers is ended by the finish timer through the task list: the count goes back to 0, the
// Next Ad button comes back, and the message is still posted.
TEST_F(CMyGetBannerTaskTest, AFetchThatHangsEndsByItsTimerAndStillPosts)
{
	// The peer accepts the connection and keeps reading without ever answering, so only the 300
	// timeout can end the fetch.
	_SetBannerFetchTimeout(300);
	CTestPeer peer;
	peer.Run([](CTestPeer &p) {
		if (!p.EnsureConnection()) return p.MarkFailed();
		u8 byte;
		while (!p.Stopping() && p.RecvExact(&byte, 1)) {
		}
	});
	std::string url = PageURL(peer, "/slow.html");
	// While the fetch runs, the count is 1 and Next Ad is disabled.
	new CMyGetBannerTask(nullptr, P(url.c_str()), msg_ShowBanner);
	EXPECT_EQ(mApp->mBannerTasks, 1u);
	EXPECT_FALSE(mApp->mToolsWin->mViews.bannerNextBtn->IsEnabled());
	ASSERT_TRUE(FetchesDone());
	EXPECT_TRUE(mApp->mToolsWin->mViews.bannerNextBtn->IsEnabled());
	EXPECT_TRUE(mApp->errors.empty());
	// The message came: without an image the rotation moves to the next page, which waits for the next turn.
	ASSERT_TRUE(Loop([&] { return mApp->mDefaultBannerCount == 1; }, 30000));
	// Address 1 of mAddresses is the rotation's second page, which the rotation moves to when no
	// image arrived.
	EXPECT_EQ(PText(mApp->mBannerURL), PText(_GetBannerPageAddress(1)));
	EXPECT_EQ(mApp->mBannerTasks, 0u);
}

TEST_F(CMyGetBannerTaskTest, APageWithAnImageSetsTheBannerTheTimesAndTheNextPage)
{
	std::string jpeg = ReadFile(ProgramFolder() + "\\..\\..\\..\\resources\\banners\\banner.jpg");
	if (jpeg.empty()) GTEST_SKIP() << "no banner picture";
	CTestPeer peer;
	std::vector<std::string> requests;
	// The page gives the times in seconds, which are checked below as 20000 and 30000. The
	// relative next.html resolves against the page's folder, and the relative src "/img/b.jpg" is
	// what the second request asks for.
	std::string page = "<html><!-- CVBANNERTIME APP=\"20\" SERV=\"30\" TRAK=\"40\" SERV_RATIO=\"2\" TRAK_RATIO=\"5\" -->"
		"<META HTTP-EQUIV=\"Refresh\" CONTENT=\"20; URL=next.html\">"
		"<a href=\"http://ads.test/go\" resolvelevel=\"2\"><img src=\"/img/b.jpg\" alt=\"Our tip\"></a></html>";
	ServeHttp(peer, HttpAnswer("text/html", page), &requests);
	ServeHttp(peer, HttpAnswer("image/jpeg", jpeg, "Last-Modified: Tue, 15 Dec 2026 10:00:00 GMT\r\n"), &requests);
	std::string url = PageURL(peer, "/cgi-bin/network/banner.cgi");
	new CMyGetBannerTask(nullptr, P(url.c_str()), 0);
	ASSERT_TRUE(FetchesDone());
	EXPECT_EQ(mApp->mAppTime, 20000u);
	EXPECT_EQ(mApp->mServTime, 30000u);
	EXPECT_EQ(mApp->mServRatio, 2u);
	EXPECT_EQ(mApp->mTrakRatio, 5u);
	EXPECT_EQ(PText(mApp->mBannerURL), PageURL(peer, "/cgi-bin/network/next.html"));
	ASSERT_TRUE(mApp->mBannerImage);
	EXPECT_EQ(UMemory::GetSize(mApp->mBannerImage), jpeg.size());
	EXPECT_EQ(mApp->mBannerImageType, 0x4A504547u);
	EXPECT_EQ(PText(mApp->mBannerImageURL), "http://ads.test/go");
	EXPECT_EQ(PText(mApp->mBannerImageComment), "Our tip");
	EXPECT_EQ(mApp->mBannerResolveLevel, 2);
	ASSERT_EQ(requests.size(), 2u);
	// rfind with position 0 tests that the request starts with the given line.
	EXPECT_EQ(requests[0].rfind("GET /cgi-bin/network/banner.cgi ", 0), 0u) << requests[0];
	EXPECT_NE(requests[0].find("User-Agent: Corvane/"), std::string::npos);
	EXPECT_EQ(requests[1].rfind("GET /img/b.jpg ", 0), 0u) << requests[1];
	// One image fetched over HTTP leaves exactly one cache entry.
	EXPECT_EQ(mApp->mTempBannerList.GetItemCount(), 1u);
	EXPECT_FALSE(mApp->mUpdateRequested);	// no marker
}

// A redirect whose address holds a line break is not followed: the next request would carry lines the server wrote.
TEST_F(CMyGetBannerTaskTest, ARedirectWhoseAddressBreaksTheLineIsNotFollowed)
{
	CTestPeer peer;
	std::vector<std::string> requests;
	ServeHttp(peer, HttpAnswer("text/html", "<html><img src=\"/img/a.gif\"></html>"), &requests);
	ServeHttp(peer, HttpRedirect("b.gif\nX-Injected: 1"), &requests);
	// Only two requests are expected, so the third answer going unrequested shows the redirect was
	// dropped, and no image is set.
	ServeHttp(peer, HttpAnswer("image/gif", "GIF89a"), &requests);	// reached only when followed
	std::string url = PageURL(peer, "/banner.html");
	new CMyGetBannerTask(nullptr, P(url.c_str()), 0);
	ASSERT_TRUE(FetchesDone());
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_EQ(requests[1].rfind("GET /img/a.gif ", 0), 0u) << requests[1];
	for (const std::string &request : requests) EXPECT_EQ(request.find("X-Injected"), std::string::npos) << request;
	EXPECT_FALSE(mApp->mBannerImage);
}

// The cache keeps one copy an address and at most its bound; images marked nocache are shown, not kept.
TEST_F(CMyGetBannerTaskTest, TheCacheIsBoundedAndKeepsOneCopyAnAddress)
{
	const u8 bytes[] = {1, 2, 3, 4};
	// Five more addresses than the bound are stored, yet the count stays at kMaxCachedBanners, and
	// 0.jpg, the first stored, is no longer found.
	for (u32 i = 0; i < kMaxCachedBanners + 5; i++) {
		std::string address = "http://img.test/" + std::to_string(i) + ".jpg";
		mApp->SetBannerImage(bytes, sizeof(bytes), 0x4A504547, P(address.c_str()), nullptr, nullptr, 0, false,
			P("Tue"));
	}
	EXPECT_EQ(mApp->mTempBannerList.GetItemCount(), (u32)kMaxCachedBanners);
	// Storing an address again with 2 bytes and the info "Wed" keeps the count unchanged, and a
	// later lookup returns these new values.
	mApp->SetBannerImage(bytes, 2, 0x4A504547, P("http://img.test/20.jpg"), nullptr, nullptr, 0, false, P("Wed"));
	EXPECT_EQ(mApp->mTempBannerList.GetItemCount(), (u32)kMaxCachedBanners);
	// With nocache set, the 3 bytes become the shown image but are not added, so new.jpg is not
	// found later.
	mApp->SetBannerImage(bytes, 3, 0x4A504547, P("http://img.test/new.jpg"), nullptr, nullptr, 0, true, P("Thu"));
	EXPECT_EQ(mApp->mTempBannerList.GetItemCount(), (u32)kMaxCachedBanners);
	ASSERT_TRUE(mApp->mBannerImage);
	EXPECT_EQ(UMemory::GetSize(mApp->mBannerImage), 3u);
	const struct {
		const char *address;
		bool found;
		u32 size;
		const char *info;
	} kCases[] = {
		{"http://img.test/20.jpg", true, 2, "Wed"},
		{"http://img.test/19.jpg", true, 4, "Tue"},
		{"http://img.test/0.jpg", false, 0, ""},
		{"http://img.test/new.jpg", false, 0, ""},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.address);
		u8 info[64];
		u32 size = 0;
		// A hit loads the cached bytes into mBannerImage, takes the link passed here and returns
		// the stored info. A miss returns empty info.
		EXPECT_EQ(mApp->SearchTempBanner(P(c.address), P("http://link.test"), nullptr, 1, info, size), c.found);
		EXPECT_EQ(PText(info), c.info);
		if (!c.found) continue;
		ASSERT_TRUE(mApp->mBannerImage);
		EXPECT_EQ(UMemory::GetSize(mApp->mBannerImage), c.size);
		EXPECT_EQ(PText(mApp->mBannerImageURL), "http://link.test");
	}
}

}
