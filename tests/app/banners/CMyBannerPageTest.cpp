/*
 * Checks how a banner page's text is read: the timing comment, the Refresh meta tag, the image tag
 * with its link, and the update marker, plus how CheckURL makes addresses absolute against the
 * page's own address. Strings passed to and read back from the page functions carry their length
 * in the first byte, which Text and SetText convert. The fixture fixes the time bounds at 1000 to
 * 3600000 and restores the earlier bounds after each test, so that clamping here does not leak
 * into other tests.
 */
#include <gtest/gtest.h>
#include "CMyBannerPage.h"
#include <string>

namespace {

// Reads a length-prefixed string: the first byte is the count, and the characters follow it.
std::string Text(const u8 *inText) { return std::string((const char *)inText + 1, inText[0]); }

// Writes the length byte, then the characters. For example, "ab" becomes 2, 'a', 'b'.
void SetText(u8 *outText, const std::string &inText)
{
	outText[0] = (u8)inText.size();
	std::copy(inText.begin(), inText.end(), outText + 1);
}

const char *const kPage = "http://banners.test/cgi-bin/network/banner.cgi";

// The page address every test resolves against is kPage, whose folder is /cgi-bin/network/.
class CMyBannerPageTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The current bounds are saved before being replaced, so that TearDown can put them back.
		_GetBannerTimeBounds(mMin, mMax);
		_SetBannerTimeBounds(1000, 3600000);
		SetText(mPage, kPage);
	}
	void TearDown() override { _SetBannerTimeBounds(mMin, mMax); }
	u32 mMin = 0, mMax = 0;
	u8 mPage[256];
};

// These are marker values, so a field that keeps its marker was left untouched by the search.
const SMyBannerTimes kBefore = {1, 2, 3, 4, 5};

TEST_F(CMyBannerPageTest, TheTimingCommentIsReadInOrderUntilItsFirstMissingValue)
{
	// The expected rows show several rules. Seconds are multiplied by 1000 and ratios are kept as
	// they are. The tag matches in any case. Numbers follow C prefixes, so "010" gives 8000 and
	// "0x14" gives 20000. A zero, negative, non-numeric, overlong or out-of-order value stops the
	// reading, and the fields after it keep kBefore. A tag that is found but unreadable still
	// returns true. Times are clamped to the bounds: 99999999999 s becomes 3600000 and TRAK 1 s
	// becomes 1000. A ratio of 1000 becomes 100.
	const struct {
		const char *body;
		bool found;
		SMyBannerTimes times;
	} kCases[] = {
		{"<!-- CVBANNERTIME APP=\"300\" SERV=\"300\" TRAK=\"300\" SERV_RATIO=\"3\" TRAK_RATIO=\"6\" -->", true,
			{300000, 300000, 300000, 3, 6}},
		{"x<!-- cvbannertime app=\"20\" serv=\"30\" trak=\"40\" serv_ratio=\"2\" trak_ratio=\"9\" -->", true,
			{20000, 30000, 40000, 2, 9}},
		{"<!-- CVBANNERTIME APP=\"010\" SERV=\"0x14\" TRAK=\"0\" SERV_RATIO=\"3\" -->", true, {8000, 20000, 3, 4, 5}},
		{"<!-- CVBANNERTIME APP=\"0\" SERV=\"30\" -->", true, kBefore},
		{"<!-- CVBANNERTIME SERV=\"20\" APP=\"30\" TRAK=\"40\" -->", true, {30000, 2, 3, 4, 5}},
		{"<!-- CVBANNERTIME APP=\"-5\" SERV=\"30\" -->", true, kBefore},
		{"<!-- CVBANNERTIME APP=\"x\" SERV=\"30\" -->", true, kBefore},
		{"<!-- CVBANNERTIME APP=\"99999999999\" SERV=\"2147483\" TRAK=\"1\" SERV_RATIO=\"1000\" "
			"TRAK_RATIO=\"1\" -->", true, {3600000, 3600000, 1000, 100, 1}},
		{"<!-- CVBANNERTIME APP=\"1234567890123456\" -->", true, kBefore},
		{"<!-- CVBANNERTIME                              APP=\"30\" -->", true, kBefore},
		{"<!-- CVBANNERTIME APP=\"30\" SERV =\"40\" -->", true, {30000, 2, 3, 4, 5}},
		{"<!-- CVBANNERTIME APP=\"30", true, kBefore},
		{"<!-- CVBANNER APP=\"30\" -->", false, kBefore},
		{"", false, kBefore},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.body);
		// Each case starts from the markers, so the expected row shows exactly which fields were
		// written.
		SMyBannerTimes times = kBefore;
		std::string body = c.body;
		EXPECT_EQ(CMyBannerPage::SearchCVBannerTimeTag(body.data(), (u32)body.size(), times), c.found);
		EXPECT_EQ(times.appTime, c.times.appTime);
		EXPECT_EQ(times.servTime, c.times.servTime);
		EXPECT_EQ(times.trakTime, c.times.trakTime);
		EXPECT_EQ(times.servRatio, c.times.servRatio);
		EXPECT_EQ(times.trakRatio, c.times.trakRatio);
	}
}

TEST_F(CMyBannerPageTest, TimesStayWithinTheirBounds)
{
	// The bounds become 60000 to 600000. APP 1 s gives 1000, which is raised to the minimum 60000,
	// while TRAK 100 s gives 100000, which already fits.
	_SetBannerTimeBounds(60000, 600000);
	SMyBannerTimes times = kBefore;
	std::string body = "<!-- CVBANNERTIME APP=\"1\" SERV=\"4294968\" TRAK=\"100\" -->";
	CMyBannerPage::SearchCVBannerTimeTag(body.data(), (u32)body.size(), times);
	EXPECT_EQ(times.appTime, 60000u);
	EXPECT_EQ(times.servTime, 600000u);	// seconds times 1000 would wrap to 32
	EXPECT_EQ(times.trakTime, 100000u);
}

TEST_F(CMyBannerPageTest, AddressesAreMadeAbsoluteAgainstThePage)
{
	const struct {
		const char *address;
		bool others;
		// Refused addresses are emptied. Relative addresses resolve into the page's folder, and
		// ".." steps out of that folder. Leading blanks are skipped, reading stops at the next
		// blank, and the control byte becomes 'x'. The others flag lets mailto and corvane
		// through. file, javascript and https are refused whatever the flag, as is an empty or
		// blank address.
		const char *result;	// null: refused
	} kCases[] = {
		{"next.html", false, "http://banners.test/cgi-bin/network/next.html"},
		{"../x.html", true, "http://banners.test/cgi-bin/x.html"},
		// Rooted addresses go under the page's parent as well, as pages written for the rotation expect.
		{"/x.html", true, "http://banners.test/cgi-bin/x.html"},
		{"HTTP://Other.test/a", false, "HTTP://Other.test/a"},
		{"  spaced.html and more", false, "http://banners.test/cgi-bin/network/spaced.html"},
		{"a\x01" "b.html", false, "http://banners.test/cgi-bin/network/axb.html"},
		{"mailto:someone@banners.test", true, "mailto:someone@banners.test"},
		{"corvane:///server.test", true, "corvane:///server.test"},
		{"mailto:someone@banners.test", false, nullptr},
		{"corvane:///server.test", false, nullptr},
		{"file:///C:/Windows/notepad.exe", true, nullptr},
		{"javascript:alert(1)", true, nullptr},
		{"https://secure.test/", true, nullptr},
		{"http://", false, nullptr},
		{"", true, nullptr},
		{"   ", true, nullptr},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.address);
		u8 address[256];
		SetText(address, c.address);
		EXPECT_EQ(CMyBannerPage::CheckURL(address, mPage, c.others), c.result != nullptr);
		EXPECT_EQ(Text(address), c.result ? c.result : "");
	}
	const struct {
		const char *page, *address, *result;
	} kPages[] = {
		{"http://host.test", "a.html", "http://host.test/a.html"},
		{"http://host.test", "/a.html", "http://host.test/a.html"},
		{"http://host.test/", "../a.html", "http://host.test/a.html"},
		{"HTTP://host.test/x/y", "a.html", nullptr},	// the page must start with the exact text
		{"ftp://host.test/x", "a.html", nullptr},
		// Found by the fuzz target: the page's own part is cleaned too, and a blank in it leaves no address.
		{"http://host.te\x97" "st/x/banner.cgi", "a.html", "http://host.texst/x/a.html"},
		{"http:// host.test/x/banner.cgi", "a.html", nullptr},
		{"", "a.html", nullptr},
	};
	for (const auto &c : kPages) {
		SCOPED_TRACE(std::string(c.page) + " " + c.address);
		u8 page[256], address[256];
		SetText(page, c.page);
		SetText(address, c.address);
		EXPECT_EQ(CMyBannerPage::CheckURL(address, page, false), c.result != nullptr);
		EXPECT_EQ(Text(address), c.result ? c.result : "");
	}
}

TEST_F(CMyBannerPageTest, TheMetaRefreshNamesTheNextHttpPage)
{
	// The first META with Refresh is used even when another META comes before it. Its URL goes
	// through CheckURL without the others flag, so mailto and corvane give nothing. A missing URL
	// part, an unterminated tag or a missing CONTENT also give nothing.
	const struct {
		const char *body;
		const char *next;	// null: none
	} kCases[] = {
		{"<META HTTP-EQUIV=\"Refresh\" CONTENT=\"300; URL=next.html\">",
			"http://banners.test/cgi-bin/network/next.html"},
		{"<meta http-equiv=\"refresh\" content=\"5;url=http://other.test/p.cgi\">", "http://other.test/p.cgi"},
		{"<META HTTP-EQUIV=\"Expires\" CONTENT=\"0\"><META HTTP-EQUIV=\"Refresh\" CONTENT=\"1; URL=b.html\">",
			"http://banners.test/cgi-bin/network/b.html"},
		{"<META HTTP-EQUIV=\"Refresh\" CONTENT=\"1; URL=mailto:a@b.test\">", nullptr},
		{"<META HTTP-EQUIV=\"Refresh\" CONTENT=\"1; URL=corvane:///server.test\">", nullptr},
		{"<META HTTP-EQUIV=\"Refresh\" CONTENT=\"300\">", nullptr},
		{"<META HTTP-EQUIV=\"Refresh\" CONTENT=\"1; URL=next.html", nullptr},
		{"<META HTTP-EQUIV=\"Refresh\">", nullptr},
		{"no tags at all", nullptr},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.body);
		u8 next[256];
		std::string body = c.body;
		EXPECT_EQ(CMyBannerPage::SearchMetaTag(body.data(), (u32)body.size(), mPage, next), c.next != nullptr);
		EXPECT_EQ(Text(next), c.next ? c.next : "");
	}
}

TEST_F(CMyBannerPageTest, TheImageTagGivesItsSourceLinkLevelAndTooltip)
{
	// src is kept as written, while href is resolved against the page and refused schemes leave it
	// empty. A resolvelevel of 99 is capped to kMaxResolveLevel. The link counts only from an <a>
	// still open around the img, so <abbr> and an already closed </a> give none. An alt too far
	// after src is not read. Without src, or with src unterminated, nothing is found and every
	// field stays empty.
	const struct {
		const char *body;
		bool found;
		const char *src, *href, *comment;
		u8 level;
		bool noCache;
	} kCases[] = {
		{"<a href=\"http://ads.test/go\" resolvelevel=\"3\" nocache><img src=\"/img/b.jpg\" alt=\"Tip\"></a>", true,
			"/img/b.jpg", "http://ads.test/go", "Tip", 3, true},
		{"<img src=\"b.gif\">", true, "b.gif", "", "", 0, false},
		{"<A HREF=\"x.html\"><IMG SRC=\"b.bmp\" ALT=\"Hi there\"></A>", true, "b.bmp",
			"http://banners.test/cgi-bin/network/x.html", "Hi there", 0, false},
		{"<a href=\"mailto:me@ads.test\"><img src=\"b.jpg\"></a>", true, "b.jpg", "mailto:me@ads.test", "", 0, false},
		{"<a href=\"file:///C:/x.exe\"><img src=\"b.jpg\"></a>", true, "b.jpg", "", "", 0, false},
		{"<a href=\"x\" resolvelevel=\"99\"><img src=\"b.jpg\"></a>", true, "b.jpg",
			"http://banners.test/cgi-bin/network/x", "", kMaxResolveLevel, false},
		{"<abbr title=\"t\"><img src=\"b.jpg\"></abbr>", true, "b.jpg", "", "", 0, false},
		{"<a href=\"x\"></a><b><img src=\"b.jpg\"></b>", true, "b.jpg", "", "", 0, false},
		{"<img src=\"b.jpg\"                              alt=\"too far\">", true, "b.jpg", "", "", 0, false},
		{"<img alt=\"only\">", false, "", "", "", 0, false},
		{"<img src=\"unclosed.jpg>", false, "", "", "", 0, false},
		{"", false, "", "", "", 0, false},
	};
	for (const auto &c : kCases) {
		SCOPED_TRACE(c.body);
		SMyImageTag tag;
		std::string body = c.body;
		EXPECT_EQ(CMyBannerPage::SearchImageTag(body.data(), (u32)body.size(), mPage, tag), c.found);
		EXPECT_EQ(Text(tag.src), c.src);
		EXPECT_EQ(Text(tag.href), c.href);
		EXPECT_EQ(Text(tag.comment), c.comment);
		EXPECT_EQ(tag.resolveLevel, c.level);
		EXPECT_EQ(tag.noCache, c.noCache);
	}
}

TEST_F(CMyBannerPageTest, TheUpdateMarkerIsMatchedExactly)
{
	// The marker is matched case-sensitively and only with its closing '>'.
	for (const auto &c : {std::make_pair("x<UPDATE_CORVANE_VERSION>y", true),
			 std::make_pair("<update_corvane_version>", false), std::make_pair("<UPDATE_CORVANE_VERSION", false)}) {
		std::string body = c.first;
		EXPECT_EQ(CMyBannerPage::HasUpdateMarker(body.data(), (u32)body.size()), c.second) << body;
	}
}

}
