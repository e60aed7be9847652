// Banner links with a resolve level: the launch task follows the redirects an HTTP peer gives, at most the level
// (and never more than five), then hands the address it arrived at to the allow-list.
#include "../AppTest.h"
#include "BannerTest.h"
#include "CMyBannerPage.h"
#include "CMyGetBannerTask.h"
#include "CMyLaunchUrlTask.h"
#include "UMemory.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

THdl LinkHandle(const std::string &inLink)
{
	return UMemory::NewHandle(inLink.data(), (u32)inLink.size());
}

class CMyLaunchUrlTaskTest : public AppTest {
protected:
	void SetUp() override
	{
		AppTest::SetUp();
		mTimeout = _GetBannerFetchTimeout();
	}
	void TearDown() override
	{
		_SetBannerFetchTimeout(mTimeout);
		AppTest::TearDown();
	}
	std::string Url(const std::string &inPath) { return "http://127.0.0.1:" + std::to_string(mWeb.Port()) + inPath; }
	// Runs a click's launch to its end.
	bool Launch(const std::string &inLink, u8 inLevel)
	{
		StHdl link(LinkHandle(inLink));
		mApp->LaunchUrl(link, inLevel);
		return Loop([&] {
			for (u32 i = 1; i <= mApp->mTaskList.GetItemCount(); i++)
				if (!mApp->mTaskList.GetItem(i)->mIsFinished) return false;
			return true;
		});
	}
	std::vector<std::string> Paths() const
	{
		std::vector<std::string> out;
		for (const std::string &r : mRequests) out.push_back(r.substr(0, r.find(' ', 4)));
		return out;
	}

	CTestPeer mWeb;
	std::vector<std::string> mRequests;
	u32 mTimeout = 0;
};

// Three redirects (from the root, absolute, from the folder): each level follows one more, five at most; the
// address each redirect names is asked for before the next is judged.
TEST_F(CMyLaunchUrlTaskTest, RedirectsAreFollowedUpToTheLevel)
{
	const struct {
		u8 level;
		std::vector<std::string> requests;
		const char *opened;
	} kRows[] = {
		{1, {"GET /ads/a", "GET /ads/b"}, "/ads/b"},
		{2, {"GET /ads/a", "GET /ads/b", "GET /c/d"}, "/c/d"},
		{3, {"GET /ads/a", "GET /ads/b", "GET /c/d", "GET /c/e.html"}, "/c/e.html"},
		{4, {"GET /ads/a", "GET /ads/b", "GET /c/d", "GET /c/e.html"}, "/c/e.html"},
		{200, {"GET /ads/a", "GET /ads/b", "GET /c/d", "GET /c/e.html"}, "/c/e.html"},
	};
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.level);
		mRequests.clear();
		mApp->launches.clear();
		const std::string answers[] = {HttpRedirect("/ads/b"), HttpRedirect(Url("/c/d")), HttpRedirect("e.html"),
			HttpAnswer("text/html", "<html>landed</html>")};
		for (size_t i = 0; i < row.requests.size(); i++) ServeHttp(mWeb, answers[i], &mRequests);
		ASSERT_TRUE(Launch(Url("/ads/a"), row.level));
		EXPECT_FALSE(mWeb.Failed());
		EXPECT_EQ(Paths(), row.requests);
		EXPECT_EQ(mApp->launches, std::vector<std::string>{Url(row.opened)});
		for (const std::string &r : mRequests) EXPECT_EQ(r.find("Referer:"), std::string::npos) << r;
	}
}

// A loop of redirects ends after five, at the address it reached; where a redirect leads decides what opens: the
// allow-list, or the Connect window for corvane: (held here behind a modal level, so that it is not shown).
TEST_F(CMyLaunchUrlTaskTest, WhereTheRedirectsLeadDecidesWhatOpens)
{
	const struct {
		const char *name;
		std::string location;
		u32 requests;
		const char *opened;	// "/..." on the peer, or as it is; null: nothing reaches the system
		const char *connect;	// the Connect window's address, null: none
	} kRows[] = {
		{"a loop", "/loop", 6, "/loop", nullptr},
		{"to https, which cannot be asked here", "https://secure.test/x", 1, "https://secure.test/x", nullptr},
		{"to a file", "file:///c:/windows/notepad.exe", 1, nullptr, nullptr},
		{"to a program's path", "C:\\windows\\notepad.exe", 1, nullptr, nullptr},
		{"to mail", "mailto:ads@ads.test", 1, "mailto:ads@ads.test", nullptr},
		{"to a server", "corvane://guest@srv.test:5600/", 1, nullptr, "srv.test:5600"},
	};
	mApp->mModalDepth++;
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		mRequests.clear();
		mApp->launches.clear();
		UMemory::Clear(&mApp->mPendingURL, sizeof(mApp->mPendingURL));
		for (u32 i = 0; i < row.requests; i++) ServeHttp(mWeb, HttpRedirect(row.location), &mRequests);
		ASSERT_TRUE(Launch(Url("/loop"), 9));
		if (row.connect) { EXPECT_TRUE(Loop([&] { return mApp->mPendingURL.address[0] != 0; })); }
		EXPECT_EQ(mRequests.size(), row.requests);
		std::vector<std::string> opened;
		if (row.opened) opened.push_back(row.opened[0] == '/' ? Url(row.opened) : row.opened);
		EXPECT_EQ(mApp->launches, opened);
		EXPECT_EQ(PText(mApp->mPendingURL.address), row.connect ? row.connect : "");
	}
	mApp->mModalDepth--;
	EXPECT_FALSE(mWeb.Failed());
}

// Links that start no request, and a server that never answers, open nothing.
TEST_F(CMyLaunchUrlTaskTest, ALinkThatCannotBeFollowedOpensNothing)
{
	_SetBannerFetchTimeout(300);
	mWeb.Run([](CTestPeer &p) {
		if (!p.EnsureConnection()) return p.MarkFailed();
		u8 byte;
		while (!p.Stopping() && p.RecvExact(&byte, 1)) {
		}
	});
	const struct {
		const char *name;
		std::string link;
		u8 level;
	} kRows[] = {
		{"no address", "", 3},
		{"mail, which cannot be asked for", "mailto:ads@ads.test", 2},
		{"a file", "file:///c:/windows/notepad.exe", 2},
		{"a server that never answers", Url("/slow"), 2},
		{"level 0: not the task's", Url("/never"), 0},
	};
	for (const auto &row : kRows) {
		SCOPED_TRACE(row.name);
		ASSERT_TRUE(Launch(row.link, row.level));
		EXPECT_TRUE(mApp->launches.empty());
		EXPECT_TRUE(mApp->errors.empty());
	}
}

// The address a link's redirect names, made absolute against where it came from.
TEST(ResolveLocation, MakesTheAddressAbsolute)
{
	const struct {
		const char *address, *location, *result;
	} kRows[] = {
		{"http://h.test/a/b/c.html", "d.html", "http://h.test/a/b/d.html"},
		{"http://h.test/a/b/c.html", "/d.html", "http://h.test/d.html"},
		{"http://h.test", "d.html", "http://h.test/d.html"},
		{"http://h.test:8080/a", "/x", "http://h.test:8080/x"},
		{"http://h.test/a", "https://o.test/y", "https://o.test/y"},
		{"http://h.test/a", "mailto:x@y", "mailto:x@y"},
		{"http://h.test/a", "  /spaced  ", "http://h.test/spaced"},
		{"http://h.test/a", "", ""},
		{"not absolute", "d.html", ""},
	};
	for (const auto &row : kRows) {
		SCOPED_TRACE(std::string(row.address) + " + " + row.location);
		u8 out[256];
		bool made = ResolveLocation(P(row.address), P(row.location), out);
		EXPECT_EQ(made, row.result[0] != 0);
		EXPECT_EQ(PText(out), row.result);
	}
}

// What a click may open, by scheme and case; nothing else reaches the system.
TEST(ClassifyBannerLink, OnlyTheAllowedSchemesPass)
{
	const struct {
		const char *link;
		EBannerLink kind;
	} kRows[] = {
		{"http://a.test/", kBannerLink_System}, {"HTTPS://a.test/", kBannerLink_System},
		{"mailto:x@a.test", kBannerLink_System}, {"corvane://a.test", kBannerLink_Corvane},
		{"CorVane:a.test", kBannerLink_Corvane}, {"ftp://a.test/", kBannerLink_Refused},
		{"file:///c:/x", kBannerLink_Refused}, {"\\\\server\\share\\x.exe", kBannerLink_Refused},
		{"C:\\windows\\notepad.exe", kBannerLink_Refused}, {"notepad.exe", kBannerLink_Refused},
		{"javascript:alert(1)", kBannerLink_Refused}, {"http", kBannerLink_Refused}, {"", kBannerLink_Refused},
		{"httpx://a.test", kBannerLink_Refused}, {":http", kBannerLink_Refused},
	};
	for (const auto &row : kRows)
		EXPECT_EQ(ClassifyBannerLink(row.link, (u32)std::strlen(row.link)), row.kind) << row.link;
}

}
