/*
 * Builds the information window for one server item and moves its texts in and out. The
 * constructor places an icon, a one-line name field, a caption column beside a label for
 * server-given details, a scrolling comment box and a Save button that starts disabled. SetInfo
 * fills the views from length-prefixed texts and marks both boxes unchanged. GetInfo copies the
 * edited texts back out, and EnableSave is the only code here that turns Save on. The destructor
 * frees the path block that is placed in mPathData after construction.
 */
#include "CMyFileInfoWin.h"
#include "Corvane.h"
#include "CButtonView.h"
#include "CContainerView.h"
#include "CIconView.h"
#include "CLabelView.h"
#include "CScrollerView.h"
#include "CTextView.h"
#include "UMemory.h"

namespace {

enum { kWidth = 280, kHeight = 240, kOptions = 1, kAutoCentred = 2, kAutoReference = 4 };
// The five captions match the five lines MakeFileInfoText writes into the info label. After a
// blank line, Comments labels the box below.
const char kCaptions[] = "Type:\rCreator:\rSize:\rCreated:\rModified:\r\rComments:";

CScrollerView *MakeBox(CContainerView *inContainer, const SRect &inBounds, u16 inOptions, CTextView *&outText,
	bool inOneLine)
{
	CScrollerView *box = inOneLine ? CTextView::MakeTextFieldView(inContainer, inBounds, inOptions, &outText)
		: CTextView::MakeTextBoxView(inContainer, inBounds, inOptions, &outText);
	outText->SetFont(fd_Default9);
	// Both boxes share this hit ID, so an edit in either one reports the same hit.
	outText->mID = kHit_FileInfoEdited;
	box->SetVisible(true);
	return box;
}

// A zero length byte, used wherever a null text is passed.
const u8 kEmpty[1] = {0};

void SetBoxText(CTextView *inView, const u8 *inText)
{
	if (!inText) inText = kEmpty;
	// Texts are length-prefixed: byte 0 holds the count and the characters follow it.
	inView->SetText(inText + 1, inText[0]);
	// Cleared so that filling the box does not count as the user's edit.
	inView->SetHasChanged(false);
}

void CopyBoxText(const CTextView *inView, u8 *outText)
{
	// Copies at most 255 bytes, the most a length byte can count. The returned count becomes that
	// byte.
	if (outText) outText[0] = (u8)UEditText::GetText(inView->mText, outText + 1, 255);
}

}	// namespace

CMyFileInfoWin::CMyFileInfoWin(bool inIsFolder)
	: CWindow(SRect(0, 0, kWidth, kHeight), windowLayer_Document, kOptions), mViews(), mPathData(nullptr),
	  mPathSize(0), mIsFolder(inIsFolder)
{
	mOrigName[0] = 0;
	CContainerView *c = new CContainerView(this, SRect(0, 0, kWidth, kHeight));
	c->SetVisible(true);
	mViews.icon = new CIconView(c, SRect(10, 13, 26, 29));
	mViews.icon->SetVisible(true);
	CScrollerView *nameBox = MakeBox(c, SRect(40, 10, 270, 36), scrollerOpt_StandardBox, mViews.nameText, true);
	mViews.nameText->SetEnterKeyAction(0, 0);	// Return presses Save
	CLabelView *captions = new CLabelView(c, SRect(10, 40, 75, 130), nullptr, fd_Default9BoldRight);
	captions->SetText(kCaptions, sizeof(kCaptions) - 1);
	captions->SetVisible(true);
	mViews.infoText = new CLabelView(c, SRect(80, 40, 270, 130), nullptr, fd_Default9);
	mViews.infoText->SetVisible(true);
	// Only the text view of the comment box is kept; its scroller is reached through the
	// container.
	MakeBox(c, SRect(10, 130, 270, 200), scrollerOpt_StandardBox | scrollerOpt_VertBar, mViews.commentText, false);
	mViews.saveBtn = new CButtonView(c, SRect(210, 208, 268, 232), kCmd_FileSaveInfo, (const u8 *)"\x04" "Save", true,
		nullptr);
	mViews.saveBtn->mID = kCmd_FileSaveInfo;
	mViews.saveBtn->SetEnable(false);
	mViews.saveBtn->SetVisible(true);
	c->mDefaultView = mViews.saveBtn;
	// Focus goes to the name field's scroller, so typing starts in the name.
	c->SetFocusView(nameBox);
	SetAutoBounds(kAutoCentred, kAutoReference);
}

CMyFileInfoWin::~CMyFileInfoWin()
{
	// mPathData is null unless the get-info task handed over its path block.
	UMemory::Dispose(mPathData);
}

void CMyFileInfoWin::SetInfo(const u8 *inName, const u8 *inComment, const u8 *inInfoText, s32 inIconID)
{
	SetBoxText(mViews.nameText, inName);
	SetBoxText(mViews.commentText, inComment);
	if (!inInfoText) inInfoText = kEmpty;
	mViews.infoText->SetText(inInfoText + 1, inInfoText[0]);
	mViews.icon->SetIconID(inIconID);
}

void CMyFileInfoWin::GetInfo(u8 *outName, u8 *outComment) const
{
	CopyBoxText(mViews.nameText, outName);
	CopyBoxText(mViews.commentText, outComment);
}

void CMyFileInfoWin::EnableSave()
{
	mViews.saveBtn->SetEnable(true);
}
