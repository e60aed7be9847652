/*
 * Builds the broadcast dialog on the shared message frame and keeps only the frame's text view,
 * which is where the typed message is read.
 */
#include "CMyBroadcastWin.h"
#include "UWindow.h"

namespace {

enum : s32 { kWidth = 340, kHeight = 264, kAutoCentred = 2, kAutoReference = 4 };

}	// namespace

CMyBroadcastWin::CMyBroadcastWin() : CMyDialogWin(SRect(0, 0, kWidth, kHeight)), mViews()
{
	UWindow::SetTitle(mWindow, (const u8 *)"\x09" "Broadcast");
	SMyMessageFrame frame;
	BuildMessageFrame(this, "Enter a message to display to all connected users and click the 'Send' button", frame);
	mViews.msgText = frame.msgText;
	SetAutoBounds(kAutoCentred, kAutoReference);
}
