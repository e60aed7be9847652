/*
 * Lays out, builds and runs small modal message boxes. Layout computes every rectangle from an
 * SMsgBox, BuildViews creates the views inside a new window, and Track runs the window's modal
 * loop until a button id arrives. Run adds the sound and deletes the window once it is answered.
 * The resource overload decodes a stored item and may format its message with the caller's
 * arguments before taking the same path.
 */
#include "MsgBox.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CPictureView.h"
#include "CWindow.h"
#include "CWindowList.h"
#include "UApplication.h"
#include "UError.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "URez.h"
#include "USound.h"
#include "UText.h"

namespace {

enum { kMessageMax = 255 };
enum { kTextWidth = 275, kPictureSide = 100, kMargin = 10, kIconSide = 32, kIconTextLeft = 60 };
enum { kRowTop = 70, kRowHeight = 20, kTextRoom = 50, kDefaultWidth = 90, kOtherWidth = 84, kButtonGap = 16 };
enum { kLabelID = 4 };

const u8 kOK[] = "\x02OK";

struct SLayout {
	SRect content, icon, text, button[3];
	bool hasButton[3];
};

bool IsPresent(const u8 *inText)
{
	return inText && inText[0];
}

// The message is length-prefixed; its height is measured with the default font, wrapped to the
// width of inBox.
s32 TextHeight(const u8 *inMessage, const SRect &inBox)
{
	TImage image = UGraphics::GetDummyImage();
	UGraphics::SetFont(image, (TFontDesc) nullptr);
	return (s32)UGraphics::GetTextBoxHeight(image, inBox, inMessage + 1, inMessage[0], 0, 0);
}

SLayout Layout(const SMsgBox &inBox)
{
	SLayout l = {};
	l.icon = SRect(kMargin, kMargin, kMargin + kIconSide, kMargin + kIconSide);
	s32 left = inBox.icon ? kIconTextLeft : kMargin;
	if (IsPresent(inBox.message)) {
		// The text box starts with zero height so it can be measured, and then gets the measured
		// height plus 6.
		l.text = SRect(left, kMargin, left + kTextWidth, kMargin);
		l.text.bottom = kMargin + TextHeight(inBox.message, l.text) + 6;
	} else if (inBox.picture) {
		l.text = SRect(left, kMargin, left + kPictureSide, kMargin + kPictureSide);
	} else {
		// A box needs a message or a picture.
		__Fail(errorType_General, 2);
	}
	// Short content puts the button row at a fixed 70. A text 20 high ends at 36, and 26 is under
	// 50, so the row is at 70; a text 80 high ends at 96, so the row starts at 106.
	s32 rowTop = l.text.bottom - kMargin < kTextRoom ? kRowTop : l.text.bottom + kMargin;
	s32 rowBottom = rowTop + kRowHeight;
	l.hasButton[0] = true;
	l.hasButton[1] = IsPresent(inBox.button2);
	l.hasButton[2] = l.hasButton[1] && IsPresent(inBox.button3);
	// The default button is right-aligned to the text, 90 wide, and 3 pixels taller at top and
	// bottom than the row.
	l.button[0] = SRect(l.text.right - kDefaultWidth, rowTop - 3, l.text.right, rowBottom + 3);
	if (!inBox.icon && !l.hasButton[1]) l.button[0].CenterHoriz(l.text);
	// Rectangles for buttons 2 and 3 are always computed, stepping left 84 wide with a 16 gap.
	// With an icon, text.right is 335, so button 1 spans 245 to 335, button 2 spans 145 to 229,
	// and button 3 spans 45 to 129.
	for (int i = 1; i < 3; i++) {
		s32 right = l.button[i - 1].left - kButtonGap;
		l.button[i] = SRect(right - kOtherWidth, rowTop, right, rowBottom);
	}
	l.content = SRect(0, 0, l.text.right + kMargin, rowBottom + kMargin);
	return l;
}

void BuildViews(CWindow *inWindow, const SMsgBox &inBox, const SLayout &inLayout)
{
	CContainerView *root = new CContainerView(inWindow, inLayout.content);
	root->SetVisible(true);
	if (inBox.icon) {
		CIconView *icon = new CIconView(root, inLayout.icon);
		icon->SetIconID(inBox.icon);
		icon->SetVisible(true);
	}
	if (IsPresent(inBox.message)) {
		CLabelView *label = new CLabelView(root, inLayout.text, inBox.message, nullptr);
		label->mID = kLabelID;
		label->SetVisible(true);
	} else {
		CPictureView *picture = new CPictureView(root, inLayout.text, inBox.picture);
		picture->Refresh();
		picture->SetVisible(true);
	}
	// An empty or null first title falls back to "OK".
	const u8 *titles[3] = {IsPresent(inBox.button1) ? inBox.button1 : kOK, inBox.button2, inBox.button3};
	for (u32 i = 0; i < 3; i++) {
		if (!inLayout.hasButton[i]) continue;
		CButtonView *button = new CButtonView(root, inLayout.button[i]);
		button->SetDefault(i == 0);
		button->SetTitle(titles[i] + 1, titles[i][0]);
		button->SetVisible(true);
		// Ids 1 to 3 make a button's hit id equal to the answer MsgBox returns.
		button->mID = i + 1;
		if (i == 0) root->mDefaultView = button;
		else root->mCancelView = button;
	}
}

// What Escape would choose: the cancel button, else the default.
u16 EscapeAnswer(CWindow *inWindow)
{
	CContainerView *root = dynamic_cast<CContainerView *>(inWindow->mView);
	return root && root->mCancelView ? (u16)root->mCancelView->mID : 1;
}

u16 Track(CWindow *inWindow, bool &outAlive)
{
	outAlive = true;
	Require(inWindow);
	UWindow::SetVisible(inWindow->mWindow, 1);
	// This is read before the loop because after ProcessModal reports the window deleted, its
	// views must not be touched.
	u16 escape = EscapeAnswer(inWindow);
	for (;;) {
		if (!inWindow->ProcessModal()) {
			outAlive = false;
			return escape;
		}
		u32 id = inWindow->GetHitID();
		// Ids outside 1 to 3 keep the loop waiting; an id of 0 only ends it while the application
		// is quitting.
		if (id >= 1 && id <= 3) return (u16)id;
		if (!id && UApplication::IsQuitting()) return escape;
	}
}

void PlaySound(s32 inSound)
{
	// 0 plays nothing, 1 beeps, and any other value is passed on as a sound id.
	if (inSound == 1) USound::Beep();
	else if (inSound) USound::Play(nullptr, inSound);
}

u16 Run(CWindow *inWindow, s32 inSound)
{
	bool alive = true;
	try {
		PlaySound(inSound);
		u16 answer = Track(inWindow, alive);
		if (alive) delete inWindow;
		return answer;
	} catch (...) {
		// A window that a handler already deleted is not deleted again: alive must be true and the
		// window must still be listed.
		if (alive && gWindowList.IsWindow(inWindow)) delete inWindow;
		throw;
	}
}

}

CWindow *MakeMsgBoxWin(const SMsgBox &inBox)
{
	SLayout layout = Layout(inBox);
	CWindow *window = new CWindow(layout.content, windowLayer_Modal, 0, 0);
	try {
		// Until the views are built, the window must be deleted here if anything throws, since the
		// caller never receives it.
		window->SetAutoBounds(5, windowLayer_Document);
		if (inBox.title) UWindow::SetTitle(window->mWindow, inBox.title);
		BuildViews(window, inBox, layout);
	} catch (...) {
		delete window;
		throw;
	}
	return window;
}

CWindow *MakeMsgBoxWin(s32 inID, s32 *outSound, va_list *inArgs)
{
	StRezLoader item(kMsgBoxRezType, inID);
	// A missing resource raises a resource error instead of returning null.
	if (!item.hdl) __Fail(errorType_Rez, 101);
	StHandleLocker lock(item.hdl);
	SMsgBox box;
	_DecodeMsgBox(lock.Data(), UMemory::GetSize(item.hdl), box);
	u8 message[1 + kMessageMax];
	if (inArgs && box.message) {
		char format[1 + kMessageMax];
		// The stored message is length-prefixed; the format routine needs a zero-terminated copy.
		UMemory::Copy(format, box.message + 1, box.message[0]);
		format[box.message[0]] = 0;
		message[0] = (u8)UText::FormatArg(message + 1, kMessageMax, format, *inArgs);
		// box.message now points at this stack buffer, which stays valid through the MakeMsgBoxWin
		// call below.
		box.message = message;
	}
	if (outSound) *outSound = box.sound;
	return MakeMsgBoxWin(box);
}

u16 TrackMsgBoxWin(CWindow *inWindow)
{
	bool alive;
	return Track(inWindow, alive);
}

u16 MsgBox(const SMsgBox &inBox)
{
	return Run(MakeMsgBoxWin(inBox), inBox.sound);
}

u16 MsgBox(s32 inID, ...)
{
	va_list args;
	va_start(args, inID);
	s32 sound = 0;
	CWindow *window;
	try {
		window = MakeMsgBoxWin(inID, &sound, &args);
	} catch (...) {
		// va_end must run on the failing path too, before the exception leaves.
		va_end(args);
		throw;
	}
	va_end(args);
	return Run(window, sound);
}
