/*
 * Builds window pieces the shell shares: icon buttons with tooltips and picture windows that
 * report a click. MakeClickPicWin puts a CMyClickPicView directly into the window. With a caption,
 * it instead uses a container holding the picture and a white 9-point system label over the top 16
 * pixels. MakeAboutWin uses it for picture 130 and centres the result.
 */
#include "CorvaneWindows.h"
#include "CBoxView.h"
#include "CContainerView.h"
#include "CIconButtonView.h"
#include "CLabelView.h"
#include "CPictureView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UApplication.h"
#include "UFieldData.h"
#include "UFontDesc.h"
#include "UGraphics.h"
#include "UMemory.h"
#include "UUserInterface.h"
#include <algorithm>
#include <initializer_list>

namespace {

enum { kAutoCentred = 2, kAutoReference = 4 };
enum : u16 { kFieldUser = 300 };

const s32 kMaxLimit = 0x7FFF;


CContainerView *MakeRoot(CWindow *inWindow, s32 inWidth, s32 inHeight)
{
	CContainerView *c = new CContainerView(inWindow, SRect(0, 0, inWidth, inHeight));
	c->SetVisible(true);
	return c;
}

}

CIconButtonView *_MakeShellIconButton(CContainerView *inContainer, const SRect &inBounds, s32 inIcon, u32 inID,
	const char *inTooltip, const char *inTooltip2)
{
	CIconButtonView *b = new CIconButtonView(inContainer, inBounds, inID, nullptr, inIcon, 0, nullptr);
	// The id goes both to the constructor and to mID.
	b->mID = inID;
	b->SetTooltipMsg((const u8 *)inTooltip, (const u8 *)inTooltip2);
	b->SetVisible(true);
	return b;
}

// ---- Picture windows ----

CMyClickPicView::CMyClickPicView(CViewHandler *inHandler, const SRect &inBounds, s32 inPictureID)
	: CPictureView(inHandler, inBounds, inPictureID)
{
}

void CMyClickPicView::MouseUp(const SMouseMsgData &inMsg)
{
	CPictureView::MouseUp(inMsg);
	// After the base class handles the release, each release reports a hit of type 1 to the
	// handler.
	Hit(1);
}

CWindow *MakeClickPicWin(const SRect &inBounds, s32 inPictureID, const u8 *inCaption)
{
	CWindow *win = new CWindow(inBounds, windowLayer_Modal);
	try {
		SRect all(0, 0, inBounds.GetWidth(), inBounds.GetHeight());
		// Without a caption no container is needed: the picture alone fills the window.
		if (!inCaption) {
			(new CMyClickPicView(win, all, inPictureID))->SetVisible(true);
			return win;
		}
		// With a caption, the picture and then the label go into one container sized to the
		// window.
		CContainerView *c = MakeRoot(win, all.right, all.bottom);
		(new CMyClickPicView(c, all, inPictureID))->SetVisible(true);
		TFontDesc font = UFontDesc::New(FontID(fontID_System), 0, 9, 0);
		UFontDesc::SetColor(font, SColor{0xFFFF, 0xFFFF, 0xFFFF});
		(new CLabelView(c, SRect(0, 0, all.right, 16), inCaption, font))->SetVisible(true);
	} catch (...) {
		// A failure while adding views deletes the half-built window before rethrowing, so the
		// caller gets either a finished window or the exception.
		delete win;
		throw;
	}
	return win;
}

CWindow *MakeAboutWin(const u8 *inVersion)
{
	CWindow *win = MakeClickPicWin(SRect(0, 0, 216, 333), 130, inVersion);
	// Only the about box is centred; MakeClickPicWin keeps the bounds it was given.
	win->SetAutoBounds(kAutoCentred, kAutoReference);
	return win;
}
