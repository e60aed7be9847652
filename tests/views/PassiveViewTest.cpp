/*
 * Tests the views that mostly display something: boxes, colour swatches, icons, labels and
 * pictures. Drawing is checked by rendering a view into one image and the expected UUserInterface
 * or UGraphics drawing into another, then comparing pixels, or by counting pixels in known
 * rectangles. A CRecordingHandler attached to each view records refreshes, so the tests can tell
 * which setters redraw. The colour chooser is answered from a second thread that finds the
 * process's own dialog and posts OK or Cancel to it.
 */
#include "ControlTest.h"
#include "CBoxView.h"
#include "CColorView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CPictureView.h"
#include "TestDialogs.h"
#include "TestLoop.h"
#include "UFontDesc.h"
#include "UIcon.h"
#include "UMemory.h"
#include "UPixmap.h"
#include "UUserInterface.h"
#include "Win.h"
#include <atomic>
#include <cstring>
#include <thread>

namespace {

// A 100 by 60 area inset 10 pixels inside the 130 by 90 test images, so any drawing outside it
// would show in the comparison.
const SRect kArea(10, 10, 110, 70);

// The view drawn into one image and the expected drawing into another: the same pixels.
bool DrawsLike(CView *inView, const std::function<void(TImage)> &inExpected)
{
	StImage view(130, 90), expected(130, 90);
	// Both images start white, so pixels that neither drawing touches compare equal.
	Clear(view, kWhite);
	Clear(expected, kWhite);
	inView->Draw(view, inView->mBounds, 32);
	inExpected(expected);
	return SamePixels(view, expected, SRect(0, 0, 130, 90));
}

}

TEST(BoxView, StylesDrawTheirFrames)
{
	struct SCase {
		u16 style;
		std::function<void(TImage)> expected;
	} cases[] = {
		{0, [](TImage i) { UUserInterface::DrawEtchedBox(i, kArea, nullptr, 0); }},
		{1, [](TImage i) { UUserInterface::DrawSunkenBox(i, kArea, nullptr); }},
		{2, [](TImage i) { UUserInterface::DrawRaisedBox(i, kArea, nullptr); }},
		{3, [](TImage i) { UUserInterface::DrawBarBox(i, kArea); }},
		{4, [](TImage i) { UUserInterface::DrawRaisedBox(i, kArea, nullptr); }},
		{7, [](TImage i) { UUserInterface::DrawEtchedBox(i, kArea, nullptr, 0); }},
	};
	// Styles 4 and 7 draw like 2 and 0, as the expected drawings in the table show.
	for (const SCase &c : cases) {
		CBoxView box(nullptr, kArea);
		box.SetStyle(c.style);
		EXPECT_TRUE(DrawsLike(&box, c.expected)) << c.style;
	}
	CBoxView titled(nullptr, kArea, 7, SPStr("Group"), UFontDesc::New(FontID(fontID_Arial), 0, 14, 0));
	EXPECT_TRUE(DrawsLike(&titled, [](TImage i) {
		TFontDesc font = UFontDesc::New(FontID(fontID_Arial), 0, 14, 0);
		UGraphics::SetFont(i, font);
		UUserInterface::DrawEtchedBox(i, kArea, "Group", 5);
		UFontDesc::Dispose(font);
	}));
	// The title must change the picture, so the titled box cannot match a plain etched box.
	EXPECT_FALSE(DrawsLike(&titled, [](TImage i) { UUserInterface::DrawEtchedBox(i, kArea, nullptr, 0); }));
}

TEST(BoxView, StyleChangesRefreshOnlyWhenTheyChangeSomething)
{
	CRecordingHandler h;
	CBoxView box(&h, kArea);
	Activate(&box);
	h.refreshes.clear();
	// Style 0 is the starting style, and a pattern is ignored on it, so neither call refreshes and
	// mPattern stays null.
	box.SetStyle(0);
	box.SetPattern(5);
	EXPECT_TRUE(h.refreshes.empty());
	EXPECT_EQ(box.mPattern, nullptr);
	box.SetStyle(3);
	EXPECT_EQ(h.refreshes.size(), 1u);
	box.SetHandler(nullptr);
}

TEST(ColorView, DrawsTheColourInsideAWhiteFrame)
{
	CRecordingHandler h;
	CColorView v(&h, kArea);
	Activate(&v);
	v.SetColor(SColor{0xFFFF, 0, 0});
	StImage image(130, 90);
	Clear(image, kBlue);
	v.Draw(image, kArea, 32);
	// The colour fills everything from 4 pixels in: 14 to 106 across and 14 to 66 down. The ring
	// from 2 to 4 pixels in is white.
	EXPECT_EQ(CountOther(image, SRect(14, 14, 106, 66), kRed), 0u) << "the colour, 4 pixels in";
	EXPECT_EQ(CountOther(image, SRect(12, 12, 108, 14), kWhite), 0u) << "2 pixels of white";
	EXPECT_EQ(CountOther(image, SRect(12, 66, 108, 68), kWhite), 0u);
	EXPECT_EQ(CountOther(image, SRect(12, 12, 14, 68), kWhite), 0u);
	EXPECT_EQ(CountOther(image, SRect(106, 12, 108, 68), kWhite), 0u);
	StImage box(130, 90);
	Clear(box, kBlue);
	UUserInterface::DrawStandardBox(box, kArea, nullptr, false, false, false);
	// The outer edge must match the standard sunken box along the top row.
	for (s32 x = 10; x < 110; x++) EXPECT_EQ(PixelAt(image, x, 10), PixelAt(box, x, 10)) << "the sunken edge";

	v.MouseDown(MouseAt(50, 50));
	ASSERT_TRUE(v.mIsHilited);
	Clear(image, kBlue);
	v.Draw(image, kArea, 32);
	EXPECT_EQ(CountOther(image, SRect(12, 12, 108, 13), kBlack), 0u) << "the pressed frame";
	EXPECT_EQ(CountOther(image, SRect(13, 13, 107, 14), kWhite), 0u);

	// Disabling drops the hilite, and the frame then matches DrawStandardBox's disabled drawing.
	v.SetEnable(false);
	EXPECT_FALSE(v.mIsHilited) << "disabling drops the press";
	Clear(image, kBlue);
	v.Draw(image, kArea, 32);
	EXPECT_EQ(CountOther(image, SRect(12, 12, 108, 13), kWhite), 0u);
	Clear(box, kBlue);
	UUserInterface::DrawStandardBox(box, kArea, nullptr, true, false, false);
	for (s32 x = 10; x < 110; x++) EXPECT_EQ(PixelAt(image, x, 10), PixelAt(box, x, 10)) << "drawn disabled";
	v.SetHandler(nullptr);
}

TEST(ColorView, SameColourDoesNotRedrawAndStatesDropThePress)
{
	CRecordingHandler h;
	CColorView v(&h, kArea);
	Activate(&v);
	EXPECT_EQ(v.mColor, color_White);
	h.refreshes.clear();
	v.SetColor(color_White);
	EXPECT_TRUE(h.refreshes.empty());
	// A colour one step away from white counts as a change and refreshes once.
	v.SetColor(SColor{0xFFFF, 0xFFFF, 0xFFFE});
	EXPECT_EQ(h.refreshes.size(), 1u);
	v.MouseDown(MouseAt(50, 50));
	EXPECT_TRUE(v.mIsHilited);
	// Focus keeps the press, but Blocked drops it and also refuses new presses.
	v.ChangeState(viewState_Focused);
	EXPECT_TRUE(v.mIsHilited);
	v.ChangeState(viewState_Blocked);
	EXPECT_FALSE(v.mIsHilited);
	v.MouseDown(MouseAt(50, 50));
	EXPECT_FALSE(v.mIsHilited) << "blocked";
	v.SetHandler(nullptr);
}

namespace {

// Finds the colour chooser of this process and presses OK or Cancel, as a user would.
class ChooserDriver {
public:
	// The thread starts in the constructor and is joined in the destructor, so a scope around the
	// click waits until the chooser is answered or the wait runs out.
	explicit ChooserDriver(bool inOK, u32 inWaitMillisecs = kTestPatience)
		: mThread([this, inOK, inWaitMillisecs] { Run(inOK, inWaitMillisecs); })
	{
	}
	~ChooserDriver() { mThread.join(); }
	// Atomic because the driver thread writes it while the test thread reads it. It is declared
	// before mThread, so it is built before the thread starts.
	std::atomic<bool> mFound{false};

private:
	void Run(bool inOK, u32 inWaitMillisecs)
	{
		// Returns without posting anything when no dialog appears within the wait. Otherwise it
		// waits 200 ms and then sends the button's command.
		HWND dialog = WaitForOwnDialog(inWaitMillisecs);
		if (!dialog) return;
		mFound = true;
		::Sleep(200);
		::PostMessageA(dialog, WM_COMMAND, inOK ? IDOK : IDCANCEL, 0);
	}
	std::thread mThread;
};

}

TEST(ColorView, AClickOpensTheChooserAndOKReportsTheColour)
{
	StControlWindow w;
	CColorView *v = new CColorView(w.root, SRect(20, 20, 80, 50));
	v->mID = 9;
	v->SetVisible(true);
	v->SetColor(SColor{0x3333, 0x6666, 0x9999});
	{
		ChooserDriver driver(true);
		w.Mouse(msg_MouseDown, 30, 30);
		w.Mouse(msg_MouseUp, 30, 30);
		// Read before the join, so the chooser must already have been found by the time the
		// mouse-up returns.
		EXPECT_TRUE(driver.mFound);
	}
	std::vector<SHitMsgData> hits = w.HitsWithin(kTestPatience);
	ASSERT_EQ(hits.size(), 1u);
	EXPECT_EQ(hits[0].id, 9u);
	EXPECT_EQ(hits[0].type, 1u);
	EXPECT_EQ(hits[0].part, 1u);
	// OK reports a hit but leaves the colour the chooser opened on.
	EXPECT_EQ(v->mColor, (SColor{0x3333, 0x6666, 0x9999})) << "OK keeps the colour it was opened on";

	{
		ChooserDriver driver(false);
		w.Mouse(msg_MouseDown, 30, 30);
		w.Mouse(msg_MouseUp, 30, 30);
		EXPECT_TRUE(driver.mFound);
	}
	EXPECT_TRUE(w.HitsWithin(300).empty()) << "cancelled";
	EXPECT_FALSE(v->mIsHilited);

	{
		// A short wait, since no chooser should appear: the release lands outside the view, and
		// the press is dropped.
		ChooserDriver driver(false, 600);
		w.Mouse(msg_MouseDown, 30, 30);
		w.Mouse(msg_MouseMove, 200, 200);
		w.Mouse(msg_MouseUp, 200, 200);
		EXPECT_FALSE(v->mIsHilited);
	}
	EXPECT_TRUE(w.HitsWithin(300).empty()) << "released outside: no chooser";
}

TEST(IconView, ShowsItsIconCentredAndLetsItGo)
{
	StTestRez rez;
	rez.Add(kIconRezType, 30201, SolidPixmap(32, 32, 0x0000C0));
	CRecordingHandler h;
	CIconView v(&h, SRect(0, 0, 60, 40));
	Activate(&v);
	h.refreshes.clear();
	// Loading the icon refreshes once, and setting the icon the view already holds does not
	// refresh again.
	v.SetIconID(30201);
	ASSERT_NE(v.mIcon, nullptr);
	EXPECT_EQ(h.refreshes.size(), 1u);
	StImage image(60, 40);
	Clear(image, kWhite);
	v.Draw(image, v.mBounds, 32);
	// The 32 by 32 icon is centred in the 60 by 40 view: x from 14 to 46, y from 4 to 36.
	EXPECT_EQ(CountPixels(image, SRect(14, 4, 46, 36), 0xC00000), 32u * 32);
	v.SetIcon(v.mIcon);
	EXPECT_EQ(h.refreshes.size(), 1u) << "the icon it holds";
	v.SetIconID(30202);
	// An ID with no resource clears the icon, and the view then draws nothing.
	EXPECT_EQ(v.mIcon, nullptr) << "no such icon clears it";
	Clear(image, kWhite);
	v.Draw(image, v.mBounds, 32);
	EXPECT_EQ(CountOther(image, SRect(0, 0, 60, 40), kWhite), 0u);
	v.SetIconID(30201);
	v.SetHandler(nullptr);
}

TEST(LabelView, DrawsItsTextWrappedAndNothingWithoutOne)
{
	CRecordingHandler h;
	CLabelView label(&h, kArea);
	Activate(&label);
	StImage image(130, 90);
	Clear(image, kWhite);
	label.Draw(image, kArea, 32);
	EXPECT_EQ(CountOther(image, SRect(0, 0, 130, 90), kWhite), 0u);

	h.refreshes.clear();
	// Appending to a view with no text does nothing. SetText with length 0 makes an empty handle
	// and refreshes once.
	label.AppendText("x", 0);
	EXPECT_EQ(label.mText, nullptr);
	EXPECT_TRUE(h.refreshes.empty());
	label.SetText("ignored", 0);
	ASSERT_NE(label.mText, nullptr);
	EXPECT_EQ(UMemory::GetSize(label.mText), 0u);
	EXPECT_EQ(h.refreshes.size(), 1u);
	label.Draw(image, kArea, 32);
	EXPECT_EQ(CountOther(image, SRect(0, 0, 130, 90), kWhite), 0u) << "an empty text";

	label.SetText("Some words that ", 16);
	label.AppendText("wrap in the box", 15);
	EXPECT_EQ(UMemory::GetSize(label.mText), 31u);
	h.refreshes.clear();
	// Appending zero bytes does not refresh.
	label.AppendText("!", 0);
	EXPECT_TRUE(h.refreshes.empty());
	EXPECT_TRUE(DrawsLike(&label, [](TImage i) {
		UGraphics::SetFont(i, (TFontDesc) nullptr);
		UGraphics::DrawTextBox(i, kArea, kArea, "Some words that wrap in the box", 31, 0, 0);
	}));
	label.SetHandler(nullptr);

	TFontDesc font = UFontDesc::New(FontID(fontID_Arial), 0, 12, 0);
	UFontDesc::SetAlign(font, 3);
	CLabelView centred(nullptr, kArea, SPStr("Mid"), font);
	EXPECT_TRUE(DrawsLike(&centred, [](TImage i) {
		TFontDesc f = UFontDesc::New(FontID(fontID_Arial), 0, 12, 0);
		UGraphics::SetFont(i, f);
		// The font's alignment, 3, reaches DrawTextBox as its last argument.
		UGraphics::DrawTextBox(i, kArea, kArea, "Mid", 3, 0, 3);
		UFontDesc::Dispose(f);
	}));
}

TEST(PictureView, ShowsItsPixmapCentredOrTheCrossedBox)
{
	StTestRez rez;
	rez.Add(kPixmapRezType, 30301, SolidPixmap(20, 10, 0xC00000));
	CPictureView picture(nullptr, kArea, 30301);
	ASSERT_NE(picture.mRez.hdl, nullptr);
	StImage image(130, 90);
	Clear(image, kWhite);
	picture.Draw(image, kArea, 32);
	// The 20 by 10 pixmap is centred in kArea: x from 50 to 70, y from 35 to 45, 200 pixels in
	// all. The part of the area above it stays white.
	EXPECT_EQ(CountPixels(image, SRect(50, 35, 70, 45), 0x0000C0), 200u);
	EXPECT_EQ(CountOther(image, SRect(10, 10, 110, 35), kWhite), 0u);

	CPictureView missing(nullptr, kArea, 30302);
	EXPECT_EQ(missing.mRez.hdl, nullptr);
	CPictureView empty(nullptr, kArea);
	// A missing resource and no resource at all both draw as UPixmap::Draw of a null pixmap.
	for (CPictureView *v : {&missing, &empty})
		EXPECT_TRUE(DrawsLike(v, [](TImage i) { UPixmap::Draw(nullptr, 0, i, kArea, 0x60, 0); }));
}
