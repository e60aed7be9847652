/*
 * Tests that message boxes are built and run correctly. Boxes are built from SMsgBox values and
 * from resource items, and the tests check the views' layout against the measured text, how items
 * decode, and how resource messages are formatted. Running boxes are driven through CTimedSteps:
 * steps queued before MsgBox or TrackMsgBoxWin run inside its modal loop, where they send keys,
 * close messages or deletions to the front window in gWindowList. A watchdog step answers any box
 * still open after kTestPatience, so a loop that never ends fails rather than hangs. Quitting is
 * tested in child processes, and a last test nests a modal loop that raises.
 */
#include "ControlTest.h"
#include "CButtonView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CPictureView.h"
#include "CWindowList.h"
#include "MsgBox.h"
#include "TestChild.h"
#include "TestLoop.h"
#include "UError.h"
#include "UIcon.h"
#include "UMemory.h"
#include "Win.h"
#include <cstring>
#include <stdexcept>

namespace {

const u32 kWatchdogAnswer = 3;	// boxes under test have no third button

// The box's views sorted by kind. The button array is indexed by ID, so slot 0 always stays null.
struct SBoxViews {
	CContainerView *root = nullptr;
	CButtonView *button[4] = {};
	CLabelView *label = nullptr;
	CIconView *icon = nullptr;
	CPictureView *picture = nullptr;
};

// Walks the root container's 1-based view list once, and a later view of the same kind replaces an
// earlier one. A window whose view is not a container yields all nulls.
SBoxViews ViewsOf(CWindow *inWindow)
{
	SBoxViews v;
	v.root = dynamic_cast<CContainerView *>(inWindow->mView);
	if (!v.root) return v;
	for (u32 i = 1; i <= v.root->mViewList.GetItemCount(); i++) {
		CView *view = v.root->mViewList.GetItem(i);
		if (auto *b = dynamic_cast<CButtonView *>(view)) {
			// IDs outside 1 to 3 are dropped, which keeps the index within the array's four slots.
			if (b->mID >= 1 && b->mID <= 3) v.button[b->mID] = b;
		} else if (auto *l = dynamic_cast<CLabelView *>(view)) {
			v.label = l;
		} else if (auto *c = dynamic_cast<CIconView *>(view)) {
			v.icon = c;
		} else if (auto *p = dynamic_cast<CPictureView *>(view)) {
			v.picture = p;
		}
	}
	return v;
}

std::string Text(THdl inHdl)
{
	// A null handle gives an empty string. The string takes exactly the handle's size, with no
	// terminator expected.
	std::string s(inHdl ? UMemory::GetSize(inHdl) : 0, 0);
	if (!s.empty()) UMemory::Read(inHdl, 0, &s[0], (u32)s.size());
	return s;
}

// Measures the text the way the box must wrap its label: the default font, in a 275-pixel-wide box
// starting at inLeft. Top and bottom are both 10, so only the width limits the wrapping.
s32 WrappedHeight(const std::string &inText, s32 inLeft)
{
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, (TFontDesc) nullptr);
	return (s32)UGraphics::GetTextBoxHeight(image, SRect(inLeft, 10, inLeft + 275, 10), inText.data(),
		(u32)inText.size(), 0, 0);
}

SMsgBox Box(const u8 *inMessage, const u8 *inButton1 = nullptr, const u8 *inButton2 = nullptr,
	const u8 *inButton3 = nullptr, s16 inIcon = 0)
{
	// Zero-initialised, so the fields not passed in, such as title, picture and sound, are null or
	// 0.
	SMsgBox b = {};
	b.icon = inIcon;
	b.message = inMessage;
	b.button1 = inButton1;
	b.button2 = inButton2;
	b.button3 = inButton3;
	return b;
}

SRect ContentOf(CWindow *inWindow)
{
	SRect b;
	UWindow::GetBounds(inWindow->mWindow, b);
	return SRect(0, 0, b.GetWidth(), b.GetHeight());
}

// Passes its variadic arguments on as a va_list, for MakeMsgBoxWin to format the resource's
// message with. va_end runs on both the normal path and the throwing path.
CWindow *FromRez(s32 inID, s32 *outSound, ...)
{
	va_list args;
	va_start(args, outSound);
	CWindow *w = nullptr;
	try {
		w = MakeMsgBoxWin(inID, outSound, &args);
	} catch (...) {
		va_end(args);
		throw;
	}
	va_end(args);
	return w;
}

// An 'MSGB' item written field by field.
Bytes MsgBoxItem(s16 inIcon, s16 inPicture, s16 inSound, const std::vector<std::string> &inStrings)
{
	Bytes b;
	// Six big-endian 16-bit fields, the last three of them zero, which makes a 12-byte header. For
	// example, -1 is written as FF FF.
	for (s16 v : {inIcon, inPicture, inSound, (s16)0, (s16)0, (s16)0}) {
		b.push_back((u8)((u16)v >> 8));
		b.push_back((u8)v);
	}
	for (const std::string &s : inStrings) {
		// Each string is a single length byte followed by its characters.
		b.push_back((u8)s.size());
		b.insert(b.end(), s.begin(), s.end());
	}
	return b;
}

std::string PStr(const u8 *inText)
{
	// A null string maps to "(null)", so absent fields can be compared inside the expected
	// vectors.
	return inText ? std::string((const char *)inText + 1, inText[0]) : "(null)";
}

// Queues the watchdog's answer in the box so a loop that does not end fails instead of hanging.
void ArmWatchdog(CTimedSteps &ioSteps, bool &outFired)
{
	// Cleared before arming, so fired tells only whether this watchdog ran. outFired and ioSteps
	// are captured by reference and must outlive the steps.
	outFired = false;
	ioSteps.At(kTestPatience, [&outFired] {
		outFired = true;
		// Every modal window gets the answer, so nested boxes are ended as well.
		for (u32 i = 1; i <= gWindowList.GetCount(); i++) {
			CWindow *w = gWindowList.GetWindow(i);
			if (!w->mIsModal) continue;
			SHitMsgData hit = {};
			hit.id = kWatchdogAnswer;
			w->Hit(hit);
		}
	});
}

CWindow *FrontBox()
{
	// The last window in the list is taken as the newest box. The result is null when the list is
	// empty.
	return gWindowList.GetCount() ? gWindowList.GetWindow(gWindowList.GetCount()) : nullptr;
}

bool IsBoxReady()
{
	CWindow *w = FrontBox();
	return w && w->mView && w->mView->mState == viewState_Focused;
}

// Runs the step once the box has the focus (a busy machine may be slow to show it), looking every 50 ms.
void WhenReady(CTimedSteps &ioSteps, std::function<void()> inStep)
{
	// The step reschedules itself every 50 ms until the box is ready, copying inStep into each new
	// step.
	ioSteps.At(50, [&ioSteps, inStep] {
		if (IsBoxReady()) inStep();
		else WhenReady(ioSteps, inStep);
	});
}

void SendKey(u16 inCode, u16 inChar)
{
	SKeyMsgData k = Key(inCode, inChar);
	// The key goes straight to the front window's message handler, not through the system's queue.
	if (CWindow *w = FrontBox()) w->HandleMessage(nullptr, msg_KeyDown, &k, sizeof(k));
}

}

TEST(MsgBox, LayoutFollowsTheMeasuredText)
{
	TestApp();
	StTestRez rez;
	rez.Add(kIconRezType, 30401, SolidPixmap(32, 32, 0x808080));
	const std::string shortText = "Short.";
	std::string longText;
	while (WrappedHeight(longText, 60) + 6 < 50) longText += "Many words that wrap over several lines. ";
	struct SCase {
		std::string text;
		s16 icon;
		bool two, three;
	} cases[] = {{shortText, 0, false, false}, {shortText, 30401, false, false}, {longText, 30401, true, false},
		{longText, 0, true, true}, {shortText, 0, true, true}};
	for (const SCase &c : cases) {
		SPStr message(c.text);
		SPStr two("No"), three("Maybe");
		CWindow *w = MakeMsgBoxWin(Box(message, nullptr, c.two ? (const u8 *)two : nullptr,
			c.three ? (const u8 *)three : nullptr, c.icon));
		SBoxViews v = ViewsOf(w);
		ASSERT_TRUE(v.root && v.label && v.button[1]);
		// An icon pushes the text to the right: 60 pixels with one, 10 without.
		s32 left = c.icon ? 60 : 10;
		s32 h = WrappedHeight(c.text, left);
		SRect text(left, 10, left + 275, 10 + h + 6);
		EXPECT_EQ(v.label->mBounds, text);
		EXPECT_EQ(v.label->mID, 4u);
		EXPECT_EQ(Text(v.label->mText), c.text);
		// The button row is fixed at 70 for short text, or else sits 10 below the label. For
		// example, h = 20 gives 26 < 50, so row 70, and OK spans 67 to 93.
		s32 row = h + 6 < 50 ? 70 : text.bottom + 10;
		SRect one(text.right - 90, row - 3, text.right, row + 23);
		// Only a lone OK with no icon is centred under the text. With an icon or other buttons, OK
		// stays at the right.
		if (!c.icon && !c.two) one.CenterHoriz(text);
		EXPECT_EQ(v.button[1]->mBounds, one) << c.text.size() << " " << c.icon;
		EXPECT_TRUE(v.button[1]->mIsDefault);
		EXPECT_EQ(Text(v.button[1]->mTitle), "OK");
		EXPECT_EQ(v.root->mDefaultView, v.button[1]);
		if (c.two) {
			// Secondary buttons are 84 by 20 and sit on the row itself, while OK is 3 pixels
			// higher and 26 tall. Each further button steps 100 pixels to the left.
			EXPECT_EQ(v.button[2]->mBounds, SRect(one.left - 100, row, one.left - 16, row + 20));
		}
		if (c.three) {
			EXPECT_EQ(v.button[3]->mBounds, SRect(one.left - 200, row, one.left - 116, row + 20));
		}
		// The cancel view is the third button when there is one, otherwise the second, otherwise
		// none.
		EXPECT_EQ(v.root->mCancelView, c.three ? v.button[3] : c.two ? v.button[2] : nullptr);
		EXPECT_EQ(v.icon != nullptr, c.icon != 0);
		if (v.icon) {
			EXPECT_EQ(v.icon->mBounds, SRect(10, 10, 42, 42));
			EXPECT_EQ(UIcon::GetID(v.icon->mIcon), c.icon);
		}
		// The content ends 10 pixels right of the text and 30 below the row, so row 70 gives a
		// height of 100.
		EXPECT_EQ(ContentOf(w), SRect(0, 0, text.right + 10, row + 30));
		EXPECT_EQ(v.root->mBounds, ContentOf(w));
		EXPECT_EQ(UWindow::GetLayer(w->mWindow), windowLayer_Modal);
		EXPECT_FALSE(UWindow::IsVisible(w->mWindow));
		delete w;
	}
}

TEST(MsgBox, TheButtonRowFollowsTheTextHeightAtTheFiftyPixelMark)
{
	TestApp();
	std::string text;
	s32 lastRow = 0;
	for (int lines = 0; lines < 7; lines++) {
		text += "Words that fill the box's width. ";
		CWindow *w = MakeMsgBoxWin(Box(SPStr(text)));
		SBoxViews v = ViewsOf(w);
		s32 bottom = v.label->mBounds.bottom;
		s32 row = v.button[1]->mBounds.top + 3;
		// Both branches meet at the mark: a label bottom of 60 gives 50, which is not below 50, so
		// row = 60 + 10 = 70, the same as the fixed row.
		EXPECT_EQ(row, bottom - 10 < 50 ? 70 : bottom + 10) << bottom;
		// The row must never move up as the text grows.
		EXPECT_GE(row, lastRow);
		lastRow = row;
		delete w;
	}
	EXPECT_GT(lastRow, 70) << "the long texts pushed the row down";
}

TEST(MsgBox, APictureBoxWithoutMessageAndNeitherIsAnError)
{
	TestApp();
	StTestRez rez;
	rez.Add(kPixmapRezType, 30501, SolidPixmap(40, 40, 0x00FF00));
	SMsgBox b = Box(nullptr);
	b.picture = 30501;
	CWindow *w = MakeMsgBoxWin(b);
	SBoxViews v = ViewsOf(w);
	ASSERT_NE(v.picture, nullptr);
	EXPECT_EQ(v.label, nullptr);
	// The 40 by 40 pixmap still gets a 100-pixel square. Its bottom of 110 gives row 120, so OK's
	// top is at 117.
	EXPECT_EQ(v.picture->mBounds, SRect(10, 10, 110, 110));
	EXPECT_NE(v.picture->mRez.hdl, nullptr);
	EXPECT_EQ(v.button[1]->mBounds.top, 117);
	delete w;

	u32 windows = gWindowList.GetCount();
	// Neither a message nor a picture, an empty message, and a null window all fail with error 1,
	// 2. None of them may leave a window in the list.
	ExpectError(1, 2, [] { MakeMsgBoxWin(Box(nullptr)); });
	ExpectError(1, 2, [] { MakeMsgBoxWin(Box(SPStr(""))); });
	ExpectError(1, 2, [] { TrackMsgBoxWin(nullptr); });
	EXPECT_EQ(gWindowList.GetCount(), windows);
}

TEST(MsgBox, ItemsDecodeUpToTheFirstStringThatDoesNotFit)
{
	struct SCase {
		Bytes item;
		std::vector<std::string> expected;	// title, message, button1, button2, button3
	} cases[] = {
		{MsgBoxItem(1, 2, 3, {"T", "Msg", "OK", "No", "Maybe"}), {"T", "Msg", "OK", "No", "Maybe"}},
		{MsgBoxItem(1, 2, 3, {}), {"(null)", "(null)", "(null)", "(null)", "(null)"}},
		{MsgBoxItem(1, 2, 3, {"Title"}), {"Title", "(null)", "(null)", "(null)", "(null)"}},
		{MsgBoxItem(1, 2, 3, {"", "", "OK"}), {"", "", "OK", "(null)", "(null)"}},
	};
	for (const SCase &c : cases) {
		SMsgBox box;
		// The strings are decoded in order: title, message, then the three buttons. A string is
		// absent when no bytes are left for it.
		_DecodeMsgBox(c.item.data(), (u32)c.item.size(), box);
		std::vector<std::string> got = {PStr(box.title), PStr(box.message), PStr(box.button1), PStr(box.button2),
			PStr(box.button3)};
		EXPECT_EQ(got, c.expected);
	}
	// The message's length byte runs one past the end: it and everything after it are absent.
	Bytes cut = MsgBoxItem(-1, 2, -3, {"Title", "Message"});
	cut.pop_back();
	SMsgBox box;
	_DecodeMsgBox(cut.data(), (u32)cut.size(), box);
	EXPECT_EQ(box.icon, -1);
	EXPECT_EQ(box.picture, 2);
	EXPECT_EQ(box.sound, -3);
	EXPECT_EQ(PStr(box.title), "Title");
	EXPECT_EQ(box.message, nullptr);
	EXPECT_EQ(box.button1, nullptr);
	Bytes lengthOnly = MsgBoxItem(0, 0, 0, {});
	lengthOnly.push_back(0);	// an empty title whose length byte is the last byte
	_DecodeMsgBox(lengthOnly.data(), (u32)lengthOnly.size(), box);
	EXPECT_EQ(PStr(box.title), "");
	Bytes tooShort = MsgBoxItem(0, 0, 0, {});
	// Eleven bytes is one short of the 12-byte header, and this raises error 1, 9.
	tooShort.pop_back();
	ExpectError(1, 9, [&] { _DecodeMsgBox(tooShort.data(), 11, box); });
}

TEST(MsgBox, ResourceMessagesAreFormatStrings)
{
	TestApp();
	StTestRez rez;
	// The message is a format string: %% gives a percent sign, %d takes the 3, and %#s takes a
	// length-prefixed string.
	rez.Add(kMsgBoxRezType, 30601, MsgBoxItem(0, 0, -2, {"Caption", "100%% of %d files from %#s", "Go"}));
	rez.Add(kMsgBoxRezType, 30602, MsgBoxItem(0, 0, 0, {"Only a title"}));
	// Eleven zero bytes are too short for the header, so building from this resource fails as
	// decoding does.
	rez.Add(kMsgBoxRezType, 30603, Bytes(11, 0));
	s32 sound = 0;
	CWindow *w = FromRez(30601, &sound, 3, (const u8 *)SPStr("srv"));
	SBoxViews v = ViewsOf(w);
	ASSERT_NE(v.label, nullptr);
	EXPECT_EQ(Text(v.label->mText), "100% of 3 files from srv");
	EXPECT_EQ(sound, -2);
	EXPECT_EQ(Text(v.button[1]->mTitle), "Go");
	char caption[64] = {};
	UWindow::GetTitle(w->mWindow, caption, sizeof(caption));
	EXPECT_STREQ(caption, "Caption");
	delete w;

	// Without a va_list, the message is shown as written, percent signs and all.
	CWindow *unformatted = MakeMsgBoxWin(30601, nullptr, nullptr);
	EXPECT_EQ(Text(ViewsOf(unformatted).label->mText), "100%% of %d files from %#s");
	delete unformatted;

	u32 windows = gWindowList.GetCount();
	// A title alone has no message and fails like an empty box. The missing resource 30604 fails
	// both when building and in MsgBox.
	ExpectError(1, 2, [] { FromRez(30602, nullptr); });
	ExpectError(1, 9, [] { FromRez(30603, nullptr); });
	ExpectError(6, 101, [] { FromRez(30604, nullptr); });
	ExpectError(6, 101, [] { MsgBox(30604); });
	EXPECT_EQ(gWindowList.GetCount(), windows);
}

TEST(MsgBox, EscapeChoosesTheCancelButtonOnlyWhenThereIsOne)
{
	TestApp();
	struct SCase {
		bool two;
		u16 code, ch;
		u16 answer;
	} cases[] = {{true, kKey_Escape, 27, 2}, {true, kKey_Return, 13, 1}, {true, kKey_Enter, 3, 1},
		{false, kKey_Escape, 27, 1}};
	for (const SCase &c : cases) {
		CTimedSteps steps;
		bool fired, stillUp = false;
		ArmWatchdog(steps, fired);
		// A box that ignored the key is still up 600 ms later; Return then answers 1.
		WhenReady(steps, [&] {
			SendKey(c.code, c.ch);
			steps.At(600, [&] {
				stillUp = true;
				SendKey(kKey_Return, 13);
			});
		});
		u32 windows = gWindowList.GetCount();
		// MsgBox runs the modal loop, and the steps queued above run inside it.
		u16 answer = MsgBox(Box(SPStr("Proceed?"), SPStr("Yes"), c.two ? (const u8 *)SPStr("No") : nullptr));
		EXPECT_FALSE(fired);
		EXPECT_EQ(answer, c.answer) << c.code;
		// With no cancel button, Escape is ignored, so the box is still up for the later Return,
		// which answers 1.
		EXPECT_EQ(stillUp, !c.two) << c.code;
		EXPECT_EQ(gWindowList.GetCount(), windows) << "the box is deleted";
	}
}

TEST(MsgBox, TheCloseBoxChangesNothing)
{
	TestApp();
	CTimedSteps steps;
	bool fired, stillUp = false;
	ArmWatchdog(steps, fired);
	WhenReady(steps, [&] {
		SMouseMsgData m = MouseAt(0, 0, 0);
		if (CWindow *w = FrontBox()) w->HandleMessage(nullptr, msg_Close, &m, sizeof(m));
		steps.At(600, [&] {
			stillUp = true;
			SendKey(kKey_Escape, 27);
		});
	});
	// The close message leaves the box open, and the Escape sent 600 ms later picks button 2 as
	// the cancel.
	EXPECT_EQ(MsgBox(Box(SPStr("Close me?"), nullptr, SPStr("Cancel"))), 2);
	EXPECT_FALSE(fired);
	EXPECT_TRUE(stillUp);
}

TEST(MsgBox, AHandlerDeletingTheBoxAnswersAsEscapeWould)
{
	TestApp();
	for (bool two : {true, false}) {
		CTimedSteps steps;
		bool fired, deleted = false;
		ArmWatchdog(steps, fired);
		u32 windows = gWindowList.GetCount();
		// Deleting the box at 300 ms ends the loop. The answer is then the cancel button, or 1
		// when there is none.
		steps.At(300, [&] {
			delete FrontBox();
			deleted = true;
		});
		u16 answer = MsgBox(Box(SPStr("Going away"), nullptr, two ? (const u8 *)SPStr("Stop") : nullptr));
		EXPECT_TRUE(deleted);
		EXPECT_FALSE(fired);
		EXPECT_EQ(answer, two ? 2 : 1);
		EXPECT_EQ(gWindowList.GetCount(), windows);
	}
	// The same through the tracker alone.
	CTimedSteps steps;
	bool fired;
	ArmWatchdog(steps, fired);
	CWindow *w = MakeMsgBoxWin(Box(SPStr("Tracked"), nullptr, SPStr("No"), SPStr("Later")));
	steps.At(300, [w] { delete w; });
	// With buttons 2 and 3, the cancel is 3, so deleting the tracked window answers 3.
	EXPECT_EQ(TrackMsgBoxWin(w), 3);
	EXPECT_FALSE(fired);
}

namespace {

// Exit code: the answer, or 99 when the watchdog ended the box.
void QuitWhileABoxIsUp(bool inTwo)
{
	TestApp();
	CTimedSteps steps;
	bool fired;
	ArmWatchdog(steps, fired);
	// Quit arrives at 300 ms, while MsgBox's loop is running.
	steps.At(300, [] { UApplication::Quit(); });
	u32 windows = gWindowList.GetCount();
	// Runs in a child process because Quit ends the application. The exit code carries the answer,
	// or 99 if the watchdog fired or a window was left behind.
	u16 answer = MsgBox(Box(SPStr("Quitting"), nullptr, inTwo ? (const u8 *)SPStr("Cancel") : nullptr));
	::ExitProcess(fired || gWindowList.GetCount() != windows ? 99 : answer);
}

// Registered during static initialisation, so RunChild can start a process in either mode by name.
bool gQuitTwo = RegisterChildMode("msgbox-quit-two", [] { QuitWhileABoxIsUp(true); });
bool gQuitOne = RegisterChildMode("msgbox-quit-one", [] { QuitWhileABoxIsUp(false); });

}

TEST(MsgBox, QuittingWhileABoxIsUpAnswersAsEscapeWould)
{
	EXPECT_EQ(RunChild("msgbox-quit-two"), 2u);
	EXPECT_EQ(RunChild("msgbox-quit-one"), 1u);
}

namespace {

// Shared with the posted handlers, which receive no context of their own.
CWindow *gNested;
bool gInnerRaised;

// Framework errors become error messages; anything else leaves the loop.
void Raise(void *, void *, u32, const void *, u32)
{
	throw std::runtime_error("raised in a handler");
}

void DeleteNested(void *, void *, u32, const void *, u32)
{
	delete gNested;
}

// Runs a nested modal loop that raises, then has the window deleted while the outer loop runs.
void NestAndRaise(void *, void *, u32, const void *, u32)
{
	// Posted before the nested loop starts, so it is handled inside that loop and throws out of
	// it.
	UApplication::PostMessage(1001, nullptr, 0, 0, Raise, nullptr, nullptr);
	try {
		gNested->ProcessModal();
	} catch (const std::runtime_error &) {
		gInnerRaised = true;
	}
	// Posted after the nested loop has ended, so the outer loop is already running again when the
	// window is deleted.
	UApplication::PostMessage(1002, nullptr, 0, 0, DeleteNested, nullptr, nullptr);
}

}

TEST(Window, AModalLoopThatRaisesLeavesTheOuterLoopWatchingItsWindow)
{
	TestApp();
	gNested = new CWindow(SRect(100, 100, 200, 200), windowLayer_Modal);
	new CView(gNested, SRect(0, 0, 100, 100));
	gInnerRaised = false;
	CTimedSteps steps;
	bool fired;
	ArmWatchdog(steps, fired);
	// Message 1000 is handled inside the outer ProcessModal below. That loop must return false
	// once DeleteNested has removed its window.
	UApplication::PostMessage(1000, nullptr, 0, 0, NestAndRaise, nullptr, nullptr);
	EXPECT_FALSE(gNested->ProcessModal()) << "the outer loop saw its window go";
	EXPECT_TRUE(gInnerRaised);
	EXPECT_FALSE(fired);
}
