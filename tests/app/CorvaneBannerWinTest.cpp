#include "AppTest.h"
#include "banners/BannerTest.h"
#include "CMyLaunchUrlTask.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "GraphicsTest.h"
#include "UMemory.h"
#include <algorithm>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> Bytes;

THdl Handle(const Bytes &inBytes)
{
	return UMemory::NewHandle(inBytes.data(), (u32)inBytes.size());
}

SRect Bounds(CWindow *inWindow)
{
	SRect b;
	UWindow::GetBounds(inWindow->mWindow, b);
	return b;
}

// The window's views drawn into an image of its size: what the screen shows of them.
u32 DrawnPixel(CMyBannerWin *inWindow, s32 inX, s32 inY)
{
	SRect b = Bounds(inWindow);
	StImage image(b.GetWidth(), b.GetHeight());
	Clear(image, kWhite);
	SRect all(0, 0, b.GetWidth(), b.GetHeight());
	inWindow->mContainerView->Draw(image, all, 32);
	return PixelAt(image, inX, inY);
}

const u32 kBmpGreen = 0x20C040;	// 0xRRGGBB
const u32 kDrawnGreen = 0x40C020;	// as a screen pixel, 0xBBGGRR

}

typedef AppTest CMyBannerWinTest;

// The window takes the image's width (400 at least, the scroller's 500 at most) and the scroller fits the image,
// with scroll bars only past 500 by 150.
TEST_F(CMyBannerWinTest, TheScrollerAndTheWindowFitTheImage)
{
	struct {
		u32 w, h;
		s32 windowWidth;
		SRect scroller;
		bool hBar, vBar;
	} cases[] = {
		{100, 40, 400, SRect(148, 33, 252, 33 + 44), false, false},	// narrow: centred in 400
		{450, 150, 454, SRect(0, 33, 454, 33 + 154), false, false},
		{600, 100, 504, SRect(0, 33, 504, 33 + 119), true, false},	// wide: 500 + the frame, a bar of 15 under it
		{300, 200, 400, SRect(40, 33, 359, 33 + 154), false, true},	// tall: a bar beside it
		{10, 5, 400, SRect(183, 33, 217, 33 + 34), false, false},	// each side at least 30
	};
	for (const auto &c : cases) {
		CMyNewToolbarWin *w = new CMyNewToolbarWin;
		w->mButtonsTop = true;
		ASSERT_TRUE(w->SetImageHdl(Handle(SolidBmp(c.w, c.h, kBmpGreen)), kImageType_BMP, nullptr, nullptr, 0))
			<< c.w << " x " << c.h;
		EXPECT_EQ(Bounds(w).GetWidth(), c.windowWidth) << c.w;
		EXPECT_EQ(w->mImageScrollerView->mBounds, c.scroller) << c.w << " x " << c.h;
		EXPECT_EQ((w->mImageScrollerView->GetOptions() & scrollerOpt_HorizBar) != 0, c.hBar) << c.w;
		EXPECT_EQ((w->mImageScrollerView->GetOptions() & scrollerOpt_VertBar) != 0, c.vBar) << c.w;
		EXPECT_EQ(Bounds(w).GetHeight(), c.scroller.GetHeight() + 48);
		EXPECT_EQ(w->mImageView->mWidth, c.w);
		// What has no bar shows whole.
		u32 shownW = w->mImageScrollerView->GetVisibleContentWidth(), shownH = w->mImageScrollerView->GetVisibleContentHeight();
		EXPECT_TRUE(c.hBar || shownW >= std::max(c.w, 30u)) << c.w << ": " << shownW;
		EXPECT_TRUE(c.vBar || shownH >= std::max(c.h, 30u)) << c.h << ": " << shownH;
		delete w;
	}
}

// The toolbar's layout: buttons every 28 from 6, four from the right edge less 5, the status line the bottom 15;
// with the buttons at the bottom a taller banner grows the window upwards.
TEST_F(CMyBannerWinTest, TheToolbarLaysOutAroundTheBanner)
{
	for (bool top : {false, true}) {
		CMyNewToolbarWin *w = new CMyNewToolbarWin;
		w->mButtonsTop = top;
		w->SetBounds(SRect(100, 300, 500, 346));
		ASSERT_TRUE(w->SetImageHdl(Handle(SolidBmp(450, 100, kBmpGreen)), kImageType_BMP, nullptr, nullptr, 0));
		SRect b = Bounds(w);
		EXPECT_EQ(b.GetHeight(), 104 + 48);
		if (top) {
			EXPECT_EQ(b.top, 300);
		} else {
			EXPECT_EQ(b.bottom, 346);
		}
		s32 row = top ? 5 : 104 + 5;
		EXPECT_EQ(w->mImageScrollerView->mBounds.top, top ? 33 : 0);
		CView *left[] = {w->mViews.optionsBtn, w->mViews.serversBtn, w->mViews.usersBtn, w->mViews.chatBtn,
			w->mViews.newsBtn, w->mViews.filesBtn, w->mViews.tasksBtn, w->mViews.broadcastBtn, w->mViews.newUserBtn,
			w->mViews.openUserBtn};
		for (s32 i = 0; i < 10; i++) EXPECT_EQ(left[i]->mBounds, SRect(6 + 28 * i, row, 30 + 28 * i, row + 24)) << i;
		CView *right[] = {w->mViews.quitBtn, w->mViews.aboutBtn, w->mViews.bannerNextBtn, w->mViews.disconnectBtn};
		for (s32 i = 0; i < 4; i++) {
			s32 r = b.GetWidth() - 5 - 28 * i;
			EXPECT_EQ(right[i]->mBounds, SRect(r - 24, row, r, row + 24)) << i;
		}
		EXPECT_EQ(w->mViews.connectInfo->mBounds, SRect(0, b.GetHeight() - 15, b.GetWidth(), b.GetHeight()));
		// The banner's own pixels show inside the scroller's two-pixel frame.
		s32 imageTop = w->mImageScrollerView->mBounds.top;
		EXPECT_EQ(DrawnPixel(w, 2 + 10, imageTop + 2 + 10), kDrawnGreen);
		EXPECT_EQ(DrawnPixel(w, 2 + 449, imageTop + 2 + 99), kDrawnGreen);
		// Switched over by the option: the image and the buttons change places.
		w->mButtonsTop = !top;
		w->SetViewsPosition();
		EXPECT_EQ(w->mImageScrollerView->mBounds.top, top ? 0 : 33);
		EXPECT_EQ(w->mViews.optionsBtn->mBounds.top, top ? 104 + 5 : 5);
		delete w;
	}
}

// A damaged image, an unknown type or no data leave the banner shown before as it was.
TEST_F(CMyBannerWinTest, AnImageThatDoesNotDecodeChangesNothing)
{
	CMyNewToolbarWin *w = new CMyNewToolbarWin;
	ASSERT_TRUE(w->SetImageHdl(Handle(SolidBmp(120, 60, kBmpGreen)), kImageType_BMP, nullptr, nullptr, 0));
	CImageView *shown = w->mImageView;
	SRect before = Bounds(w);
	Bytes cut = SolidBmp(200, 80, kBmpGreen);
	cut.resize(cut.size() / 2);
	Bytes garbage(300, 0x5A);
	struct {
		const char *what;
		Bytes data;
		u32 type;
	} cases[] = {{"cut in half", cut, kImageType_BMP}, {"not an image", garbage, kImageType_JPEG},
		{"a BMP called a GIF", SolidBmp(20, 20, 0), kImageType_GIF}, {"an unknown type", SolidBmp(20, 20, 0), 0x54455854},
		{"an address, not an image", SolidBmp(20, 20, 0), kImageType_URL}, {"empty", Bytes(), kImageType_BMP}};
	for (const auto &c : cases) {
		THdl h = Handle(c.data);
		EXPECT_FALSE(w->SetImageHdl(h, c.type, nullptr, nullptr, 0)) << c.what;
		UMemory::Dispose(h);
		EXPECT_EQ(w->mImageView, shown) << c.what;
		EXPECT_EQ(Bounds(w), before) << c.what;
	}
	// A GIF takes an animated view and is shown.
	ASSERT_TRUE(w->SetImageHdl(Handle(OnePixelGif()), kImageType_GIF, nullptr, nullptr, 0));
	EXPECT_NE(dynamic_cast<CMyAnimatedGifView *>(w->mImageView), nullptr);
	EXPECT_EQ(w->mImageScrollerView->mBounds.GetWidth(), 34);
	delete w;
}

// A click opens the link at once only at level 0, through the allow-list; other levels start the task that
// follows the link's redirects first, and an image without a link opens nothing. corvane: links only fill in the
// Connect window (held here behind a modal level, so that it is not shown).
TEST_F(CMyBannerWinTest, ImageLinksFollowTheirResolveLevel)
{
	struct {
		const char *link;
		u8 level;
		const char *launched;	// null: nothing reaches the system
		const char *task;	// the launch task's address, null: no task
		const char *connect;	// the Connect window's address, null: none
	} cases[] = {
		{"http://127.0.0.1:9/ad", 2, nullptr, "http://127.0.0.1:9/ad", nullptr},
		{nullptr, 3, nullptr, nullptr, nullptr},
		{"file:///c:/windows/notepad.exe", 0, nullptr, nullptr, nullptr},
		{"C:\\windows\\notepad.exe", 0, nullptr, nullptr, nullptr},
		{"http://ads.test/go", 0, "http://ads.test/go", nullptr, nullptr},
		{"HTTPS://ads.test/go", 0, "HTTPS://ads.test/go", nullptr, nullptr},
		{"mailto:ads@ads.test", 0, "mailto:ads@ads.test", nullptr, nullptr},
		{"ftp://ads.test/x", 0, nullptr, nullptr, nullptr},
		{"corvane://guest@srv.test:5600/", 0, nullptr, nullptr, "srv.test:5600"},
	};
	mApp->mModalDepth++;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.link ? c.link : "no link");
		mApp->launches.clear();
		mApp->KillAllTasks();
		UMemory::Clear(&mApp->mPendingURL, sizeof(mApp->mPendingURL));
		CMyNewToolbarWin *w = new CMyNewToolbarWin;
		ASSERT_TRUE(w->SetImageHdl(Handle(SolidBmp(50, 50, kBmpGreen)), kImageType_BMP, c.link ? P(c.link) : nullptr,
			P("An advert"), c.level));
		EXPECT_EQ(static_cast<CMyImageView *>(w->mImageView)->mResolveLevel, c.level);
		SMouseMsgData up = {};
		up.button = mouseButton_Left;
		w->mImageView->MouseUp(up);
		if (c.connect) { EXPECT_TRUE(Loop([&] { return mApp->mPendingURL.address[0] != 0; })); }
		EXPECT_EQ(PText(mApp->mPendingURL.address), c.connect ? c.connect : "");
		EXPECT_EQ(mApp->launches, c.launched ? std::vector<std::string>{c.launched} : std::vector<std::string>{});
		CMyLaunchUrlTask *task = mApp->mTaskList.GetItemCount() ?
			dynamic_cast<CMyLaunchUrlTask *>(mApp->mTaskList.GetItem(1)) : nullptr;
		EXPECT_EQ(mApp->mTaskList.GetItemCount(), c.task ? 1u : 0u);
		if (c.task && task) {
			EXPECT_EQ(PText(task->mAddress), c.task);
			EXPECT_EQ(task->mResolveLevel, c.level);
		}
		delete w;
	}
	mApp->mModalDepth--;
	mApp->KillAllTasks();
}

// An agreement with an image and a text: the image at the top, the text below it, Agree at the text's end and
// Disagree at the bottom; with an image alone both buttons sit under it.
TEST_F(CMyBannerWinTest, TheAgreementShowsItsImageAboveItsText)
{
	CMyAgreementWin *alone = new CMyAgreementWin;
	ASSERT_TRUE(alone->SetImageHdl(Handle(SolidBmp(200, 60, kBmpGreen)), kImageType_BMP, nullptr, nullptr, 0));
	SRect b = Bounds(alone);
	s32 c = b.GetWidth() / 2, h = b.GetHeight();
	EXPECT_EQ(alone->mImageScrollerView->mBounds.top, 10);
	EXPECT_EQ(h, alone->mImageScrollerView->mBounds.bottom + 50);
	EXPECT_EQ(alone->mAgreeBtn->mBounds, SRect(c - 87, h - 36, c - 15, h - 12));
	EXPECT_EQ(alone->mDisagreeBtn->mBounds, SRect(c + 15, h - 36, c + 87, h - 12));
	delete alone;

	CMyAgreementWin *w = new CMyAgreementWin;
	ASSERT_TRUE(w->SetImageHdl(Handle(SolidBmp(200, 60, kBmpGreen)), kImageType_BMP, nullptr, nullptr, 0));
	std::string text = "Rule one.\rRule two.\r";
	w->SetTextHdl(UMemory::NewHandle(text.data(), (u32)text.size()));
	b = Bounds(w);
	c = b.GetWidth() / 2;
	h = b.GetHeight();
	SRect image = w->mImageScrollerView->mBounds;
	EXPECT_EQ(image.top, 62);
	EXPECT_EQ(image.GetHeight(), 64);
	EXPECT_EQ(w->mTextScrollerView->mBounds.top, image.bottom + 10);
	EXPECT_EQ(w->mTextScrollerView->mBounds.bottom, h - 50);
	EXPECT_EQ(w->mAgreeBtn->mHandler, w->mTextView->mHandler);	// reached only by scrolling to the end
	EXPECT_EQ(w->mDisagreeBtn->mBounds, SRect(c - 36, h - 36, c + 36, h - 12));
	u32 agrees = 0;
	CContainerView *root = w->mContainerView;
	for (u32 i = 1; i <= root->mViewList.GetItemCount(); i++)
		agrees += root->mViewList.GetItem(i) == w->mAgreeBtn;
	EXPECT_EQ(agrees, 0u) << "the Agree under the image went";
	EXPECT_EQ(DrawnPixel(w, image.left + 2 + 5, image.top + 2 + 5), kDrawnGreen);
	delete w;
}
