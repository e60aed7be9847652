/*
 * Builds a fixed-size floating message window holding a box, an icon, a label and a default OK
 * button, all inside one visible container. Show creates such a window, sets its title and
 * message, makes it visible and returns it without waiting. If any of those steps throws, the
 * window is deleted before the error goes on. InstallErrorDisplay sends error messages to Show.
 */
#include "CMsgWin.h"
#include "CBoxView.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CDecompressImage.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "UWindow.h"

namespace {

enum { kWidth = 270, kHeight = 120, kFloatingLayer = 3, kCentredCode = 2, kCentredLayer = 4 };
enum { kBoxStyle = 3, kIconID = 1001, kOKViewID = 1023 };

const u8 kTitle[] = "\x0BImage Error";
const u8 kOK[] = "\x02OK";

void DisplayInWindow(const u8 *inMessage)
{
	CMsgWin::Show(inMessage);
}

template <class T> T *Visible(T *inView)
{
	inView->SetVisible(true);
	return inView;
}

}

CMsgWin::CMsgWin() : CWindow(SRect(0, 0, kWidth, kHeight), kFloatingLayer, 0, 0), mLabel(nullptr)
{
	SetAutoBounds(kCentredCode, kCentredLayer);
	CContainerView *root = Visible(new CContainerView(this, SRect(0, 0, kWidth, kHeight)));
	Visible(new CBoxView(root, SRect(5, 5, 265, 85), kBoxStyle, nullptr, nullptr));
	Visible(new CIconView(root, SRect(14, 14, 46, 46)))->SetIconID(kIconID);
	mLabel = Visible(new CLabelView(root, SRect(60, 15, 255, 75)));
	CButtonView *button = Visible(new CButtonView(root, SRect(100, 90, 170, 114)));
	// kOK is length-prefixed: byte 0 is the count and the text follows it, so the title is the two
	// bytes "OK".
	button->SetTitle(kOK + 1, kOK[0]);
	button->SetDefault(true);
	button->mID = kOKViewID;
	root->mDefaultView = button;
}

CMsgWin::~CMsgWin() {}

void CMsgWin::InstallErrorDisplay()
{
	CErrorMessage::SetDisplayProc(DisplayInWindow);
}

CMsgWin *CMsgWin::Show(const u8 *inMessage)
{
	CMsgWin *window = new CMsgWin();
	try {
		UWindow::SetTitle(window->mWindow, kTitle);
		// The message is length-prefixed in the same way as kOK.
		window->mLabel->SetText(inMessage + 1, inMessage[0]);
		UWindow::SetVisible(window->mWindow, 1);
	} catch (...) {
		delete window;
		throw;
	}
	return window;
}
