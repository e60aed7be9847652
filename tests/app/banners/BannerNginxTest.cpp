// Page banners fetched from nginx on loopback: pages of the banner grammar, images of each type, redirect chains,
// a body slower than the fetch's time-out and the cache's 304s. tests/app_banner_pages.sh starts nginx, makes the
// images and passes the port, the folder it serves and its access log (status, method, address, the Last-Modified
// sent and the If-Modified-Since received, "-" for none, of each request).
#include "../AppTest.h"
#include "CMyBannerPage.h"
#include "CMyGetBannerTask.h"
#include "CIconButtonView.h"
#include "CorvaneToolbarWin.h"
#include "CTempFile.h"
#include "UDateTime.h"
#include "UMemory.h"
#include "UTimer.h"
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const u32 kTypeJPEG = 0x4A504547, kTypeGIF = 0x47494666, kTypeBMP = 0x424D5020;

std::string Env(const char *inName)
{
	const char *v = std::getenv(inName);
	return v ? v : "";
}

class BannerNginx : public AppTest {
protected:
	void SetUp() override
	{
		mPort = Env("CORVANE_BANNER_NGINX_PORT");
		if (mPort.empty()) GTEST_SKIP() << "run by tests/app_banner_pages.sh";
		AppTest::SetUp();
		mWww = Env("CORVANE_BANNER_NGINX_WWW");
		mLog = Env("CORVANE_BANNER_NGINX_LOG");
		mTimeout = _GetBannerFetchTimeout();
		mPage0 = PText(_GetBannerPageAddress(0));
		_SetBannerPageAddress(0, P(Url("/cgi-bin/network/banner.cgi").c_str()));
	}
	void TearDown() override
	{
		if (mPort.empty()) return;
		_SetBannerFetchTimeout(mTimeout);
		_SetBannerPageAddress(0, P(mPage0.c_str()));
		if (mApp) {
			UTimer::Stop(mApp->mBannerTimer);
			mApp->DeleteAllTempBanner();
		}
		AppTest::TearDown();
	}
	std::string Url(const std::string &inPath) const { return "http://127.0.0.1:" + mPort + inPath; }
	// A page under cgi-bin/network/ of the served folder.
	std::string Page(const std::string &inName, const std::string &inBody)
	{
		std::ofstream(mWww + "\\cgi-bin\\network\\" + inName, std::ios::binary) << inBody;
		return Url("/cgi-bin/network/" + inName);
	}
	// The page task alone (no message), until it is gone.
	void FetchPage(const std::string &inAddress)
	{
		new CMyGetBannerTask(nullptr, P(inAddress.c_str()), 0);
		ASSERT_TRUE(Loop([&] { return mApp->mBannerTasks == 0; }));
	}
	// The rotation's fetch of the page, until its message has put a banner up.
	void FetchAndShow(const std::string &inAddress)
	{
		_CopyPString(mApp->mBannerURL, P(inAddress.c_str()), 255);
		mApp->mBannerStartTime = 0;
		mApp->GetRemoteBanner();
		ASSERT_TRUE(Loop([&] { return mApp->mBannerTasks == 0 && mApp->mBannerStartTime != 0; }));
	}
	// The access log's lines for an address: "STATUS LAST-MODIFIED|IF-MODIFIED-SINCE" each.
	std::vector<std::string> Requests(const std::string &inPath)
	{
		std::vector<std::string> out;
		std::ifstream in(mLog);
		std::string line;
		while (std::getline(in, line)) {
			std::istringstream words(line);
			std::string status, method, path;
			words >> status >> method >> path;
			std::string dates;
			std::getline(words, dates);
			if (path == inPath) out.push_back(status + dates);
		}
		return out;
	}
	u32 CountRequests(const std::string &inPath) { return (u32)Requests(inPath).size(); }

	std::string mPort, mWww, mLog, mPage0;
	u32 mTimeout = 0;
};

// Each page's timing comment, refresh, image tag and link, read through a real fetch of the page and its image.
TEST_F(BannerNginx, PagesGiveTheirTimesNextPageAndImage)
{
	const std::string kTimes = "<!-- CVBANNERTIME APP=\"20\" SERV=\"30\" TRAK=\"40\" SERV_RATIO=\"010\" TRAK_RATIO=\"7\" -->";
	const std::string kBuiltIn = "(built-in)";
	struct {
		const char *name;
		std::string body;
		u32 app, serv, trak, servRatio, trakRatio;	// 0: the value before, 11000 12000 13000 4 5
		std::string next;	// the next page; kBuiltIn: the built-in page the rotation is at
		u32 type, width, height;	// 0: no image
		std::string link, tooltip;
		u8 level;
		bool cached;
	} cases[] = {
		{"all.html", "<html>" + kTimes + "<img src=\"/img/green.jpg\"></html>", 20000, 30000, 40000, 8, 7, kBuiltIn,
			kTypeJPEG, 200, 60, "", "", 0, true},
		{"order.html", "<!-- CVBANNERTIME SERV=\"30\" APP=\"20\" TRAK=\"40\" SERV_RATIO=\"3\" TRAK_RATIO=\"6\" -->", 20000,
			0, 0, 0, 0, kBuiltIn, 0, 0, 0, "", "", 0, false},
		{"zero.html", "<!-- cvbannertime APP=\"25\" SERV=\"0\" TRAK=\"40\" -->", 25000, 0, 0, 0, 0, kBuiltIn, 0, 0, 0, "",
			"", 0, false},
		{"relative.html", "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0; URL=next.html\">",
			0, 0, 0, 0, 0, Url("/cgi-bin/network/next.html"), 0, 0, 0, "", "", 0, false},
		{"absolute.html", "<meta http-equiv=\"refresh\" content=\"5; url=" + Url("/other/page.html") + "\">",
			0, 0, 0, 0, 0, Url("/other/page.html"), 0, 0, 0, "", "", 0, false},
		{"mailto.html", "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0; URL=mailto:ads@corvane.example\">",
			0, 0, 0, 0, 0, kBuiltIn, 0, 0, 0, "", "", 0, false},
		{"scheme.html", "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"0; URL=corvane://127.0.0.1/\">",
			0, 0, 0, 0, 0, kBuiltIn, 0, 0, 0, "", "", 0, false},
		{"linked.html", "<a href=\"/x.html\" resolvelevel=\"3\"><img src=\"/img/green.jpg\" alt=\"Green tip\"></a>",
			0, 0, 0, 0, 0, kBuiltIn, kTypeJPEG, 200, 60, Url("/cgi-bin/x.html"), "Green tip", 3, true},
		{"up.html", "<a href=\"../y.html\"><img src=\"/img/blue.gif\"></a>",
			0, 0, 0, 0, 0, kBuiltIn, kTypeGIF, 120, 40, Url("/cgi-bin/y.html"), "", 0, true},
		{"bare.html", "<img src=\"/img/red.bmp\" alt=\"Red\">", 0, 0, 0, 0, 0, kBuiltIn, kTypeBMP, 100, 50, "", "Red", 0, true},
		{"nocache.html", "<a href=\"mailto:ads@corvane.example\" nocache><img src=\"" + Url("/img/red.bmp") + "\"></a>",
			0, 0, 0, 0, 0, kBuiltIn, kTypeBMP, 100, 50, "mailto:ads@corvane.example", "", 0, false},
		{"deep.html", "<a href=\"corvane://127.0.0.1:1/\" resolvelevel=\"99\"><img src=\"/img/green.jpg\"></a>",
			0, 0, 0, 0, 0, kBuiltIn, kTypeJPEG, 200, 60, "corvane://127.0.0.1:1/", "", kMaxResolveLevel, true},
		{"notimage.html", "<img src=\"/cgi-bin/network/all.html\">", 0, 0, 0, 0, 0, kBuiltIn, 0, 0, 0, "", "", 0, false},
		{"missing.html", "<img src=\"/img/none.jpg\">", 0, 0, 0, 0, 0, kBuiltIn, 0, 0, 0, "", "", 0, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		mApp->DeleteAllTempBanner();
		mApp->ClearBannerImage();
		mApp->mBannerURL[0] = 0;
		mApp->mAppTime = 11000, mApp->mServTime = 12000, mApp->mTrakTime = 13000;
		mApp->mServRatio = 4, mApp->mTrakRatio = 5;
		FetchPage(Page(c.name, c.body));
		EXPECT_EQ(mApp->mAppTime, c.app ? c.app : 11000u);
		EXPECT_EQ(mApp->mServTime, c.serv ? c.serv : 12000u);
		EXPECT_EQ(mApp->mTrakTime, c.trak ? c.trak : 13000u);
		EXPECT_EQ(mApp->mServRatio, c.servRatio ? c.servRatio : 4u);
		EXPECT_EQ(mApp->mTrakRatio, c.trakRatio ? c.trakRatio : 5u);
		std::string next = c.next == kBuiltIn ? PText(_GetBannerPageAddress(mApp->mDefaultBannerCount)) : c.next;
		EXPECT_EQ(PText(mApp->mBannerURL), next);
		EXPECT_EQ(mApp->mBannerImageType, c.type);
		EXPECT_EQ(mApp->mTempBannerList.GetItemCount(), c.cached ? 1u : 0u);
		if (!c.type) {
			EXPECT_FALSE(mApp->mBannerImage);
			continue;
		}
		EXPECT_EQ(PText(mApp->mBannerImageURL), c.link);
		EXPECT_EQ(PText(mApp->mBannerImageComment), c.tooltip);
		EXPECT_EQ(mApp->mBannerResolveLevel, c.level);
		// The image shows in the main window at its size, with its link, tooltip and level.
		ASSERT_TRUE(mApp->mBannerImage);
		ASSERT_TRUE(mApp->mToolsWin->SetImageHdl(mApp->mBannerImage, c.type, mApp->mBannerImageURL,
			mApp->mBannerImageComment, mApp->mBannerResolveLevel));
		CImageView *view = mApp->mToolsWin->mImageView;
		ASSERT_TRUE(view);
		EXPECT_EQ(view->mWidth, c.width);
		EXPECT_EQ(view->mHeight, c.height);
		EXPECT_EQ(c.type == kTypeGIF, dynamic_cast<CMyAnimatedGifView *>(view) != nullptr);
	}
	EXPECT_TRUE(mApp->errors.empty());
}

// Only our own pages' marker asks for the update: a configured page does, a page elsewhere on the same server
// does not.
TEST_F(BannerNginx, OnlyAConfiguredPageAsksForTheUpdate)
{
	const std::string body = "<html><UPDATE_CORVANE_VERSION><img src=\"/img/green.jpg\"></html>";
	Page("banner.cgi", "<html><update_corvane_version></html>");	// the marker is exact
	FetchPage(Url("/cgi-bin/network/banner.cgi"));
	EXPECT_FALSE(mApp->mUpdateRequested);
	FetchPage(Page("elsewhere.html", body));
	EXPECT_FALSE(mApp->mUpdateRequested);
	EXPECT_TRUE(mApp->mBannerImage);	// the page's banner is taken all the same
	Page("banner.cgi", body);
	FetchPage(Url("/cgi-bin/network/banner.cgi"));
	EXPECT_TRUE(mApp->mUpdateRequested);
}

// Image Locations are followed to the image, three in a row; a loop ends after the bound with no image, and the
// task still ends and posts.
TEST_F(BannerNginx, ImageRedirectsAreFollowedUpToTheBound)
{
	FetchPage(Page("chain.html", "<img src=\"/r/1\">"));
	EXPECT_EQ(mApp->mBannerImageType, kTypeJPEG);
	ASSERT_EQ(mApp->mTempBannerList.GetItemCount(), 1u);
	u8 info[64];
	u32 size = 0;
	EXPECT_TRUE(mApp->SearchTempBanner(P(Url("/img/green.jpg").c_str()), nullptr, nullptr, 0, info, size));
	for (const char *hop : {"/r/1", "/r/2", "/r/3"}) EXPECT_EQ(Requests(hop), std::vector<std::string>{"302 -|-"}) << hop;

	mApp->ClearBannerImage();
	FetchAndShow(Page("loop.html", "<img src=\"/loop\">"));
	EXPECT_EQ(CountRequests("/loop"), 1u + kMaxResolveLevel);
	EXPECT_EQ(mApp->mBannerTasks, 0u);
	EXPECT_TRUE(mApp->errors.empty());
}

// A page slower than the fetch's time-out ends by the timer: no image, the Next Ad button back, the message still
// posted (the rotation moved to its next page), and the timing comment at its end never read.
TEST_F(BannerNginx, ASlowPageEndsByTheFetchTimer)
{
	_SetBannerFetchTimeout(1500);
	mApp->mAppTime = 11000;
	u8 before = mApp->mDefaultBannerCount;
	CImageView *shown = mApp->mToolsWin->mImageView;
	u32 start = UDateTime::GetMilliseconds();
	_CopyPString(mApp->mBannerURL, P(Url("/slow/page.html").c_str()), 255);
	mApp->GetRemoteBanner();
	EXPECT_FALSE(mApp->mToolsWin->mViews.bannerNextBtn->IsEnabled());
	ASSERT_TRUE(Loop([&] { return mApp->mBannerTasks == 0 && mApp->mDefaultBannerCount != before; }));
	u32 took = UDateTime::GetMilliseconds() - start;
	EXPECT_LT(took, 40000u) << "the body alone takes a minute";
	EXPECT_TRUE(mApp->mToolsWin->mViews.bannerNextBtn->IsEnabled());
	EXPECT_EQ(mApp->mAppTime, 11000u);
	EXPECT_EQ(mApp->mToolsWin->mImageView, shown);
	EXPECT_TRUE(mApp->errors.empty());
}

// The second fetch of an image asks with the cached Last-Modified, nginx answers 304, and the cached copy is the
// banner shown, with the link and tooltip of the page that names it now.
TEST_F(BannerNginx, AnUnchangedImageComesFromTheCacheOn304)
{
	FetchAndShow(Page("first.html", "<a href=\"http://127.0.0.1:1/a\"><img src=\"/img/cached.jpg\" alt=\"A\"></a>"));
	CImageView *view = mApp->mToolsWin->mImageView;
	ASSERT_TRUE(view);
	EXPECT_EQ(view->mWidth, 200u);
	EXPECT_EQ(mApp->mTempBannerList.GetItemCount(), 1u);
	FetchAndShow(Page("second.html", "<a href=\"http://127.0.0.1:1/b\" resolvelevel=\"2\"><img src=\"/img/cached.jpg\" "
		"alt=\"B\"></a>"));
	// Asked with the date it was sent with, and the cached size.
	std::vector<std::string> requests = Requests("/img/cached.jpg");
	ASSERT_EQ(requests.size(), 2u);
	size_t bar = requests[0].find('|');
	ASSERT_NE(bar, std::string::npos);
	std::string sent = requests[0].substr(4, bar - 4);
	EXPECT_EQ(requests[0], "200 " + sent + "|-");
	EXPECT_EQ(requests[1].substr(0, 4), "304 ") << requests[1];
	EXPECT_EQ(requests[1].substr(requests[1].find('|') + 1, sent.size() + 9), sent + "; length=") << requests[1];
	view = mApp->mToolsWin->mImageView;
	ASSERT_TRUE(view);
	EXPECT_EQ(view->mWidth, 200u);
	EXPECT_EQ(view->mHeight, 60u);
	ASSERT_TRUE(view->mURL);
	EXPECT_EQ(std::string((const char *)UMemory::Lock(view->mURL), UMemory::GetSize(view->mURL)), "http://127.0.0.1:1/b");
	UMemory::Unlock(view->mURL);
	ASSERT_TRUE(dynamic_cast<CMyImageView *>(view));
	EXPECT_EQ(static_cast<CMyImageView *>(view)->mResolveLevel, 2);
	EXPECT_EQ(mApp->mTempBannerList.GetItemCount(), 1u);
	EXPECT_TRUE(mApp->errors.empty());
}

}
